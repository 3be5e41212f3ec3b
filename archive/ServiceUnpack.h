// Service data that is packed, encrypted or continues in the next volume goes through the
// unpacking stream and a short-lived LZ decoder; stored data in one volume is copied directly.
#pragma once
#include <cstdint>
#include "archive/ArchiveReader.h"
#include "platform/DiskFile.h"
#include "platform/GrowArray.h"

struct ServiceUnpackResult {
  bool done = false;          // false: the data could not be unpacked at all
  uint32_t unpackedCrc = 0;   // raw CRC-32 register over the unpacked bytes (start all ones)
};

// Copies the stored data of the reader's current service block (one volume, not encrypted):
// the packed bytes, cut to the unpacked size, into out or into file.
ServiceUnpackResult CopyStoredServiceData(ArchiveReader& reader, GrowArray<uint8_t>* out,
                                          DiskFile* file);

// Unpacks through the reader's service stream: the stream reset, a temporary LZ decoder with
// its own window, decryption with the run's password when the block is encrypted, the packed
// size, the volume flag and the service header set, then the stored copy or Unpack with the
// block's version. Output to out (resized to the unpacked size) or to file.
ServiceUnpackResult UnpackServiceData(ArchiveReader& reader, GrowArray<uint8_t>* out,
                                      DiskFile* file);
