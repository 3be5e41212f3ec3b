// Where the unpacking stream reads packed bytes: the open file of the archive's current volume,
// positioned in the packed data of an entry or service block. The archive reader is the one
// implementation; the stream learns from it whether the part it reads goes on in the next
// volume, and asks it to open that volume.
#pragma once
#include <cstdint>
#include "run/DiskFile.h"

class UnpackStream;
struct EntryBlock;

class PackedSource : public DiskFile {
 public:
  // True when the part being read continues in the next volume: by the flags of
  // serviceHeader when given, else of the current entry.
  virtual bool PartContinues(const EntryBlock* serviceHeader) const = 0;
  // Where the header of the current block begins in this volume (progress counts from there).
  virtual int64_t BlockStart() const = 0;
  // Opens the next volume and sets the stream (may be null) to read on there; false when the
  // next volume is missing (reported; the source is back on the old volume where it stood).
  virtual bool SwitchVolume(UnpackStream* stream, char commandLetter) = 0;
};
