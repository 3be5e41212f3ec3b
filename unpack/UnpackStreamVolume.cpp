// The volume switch called by the stream (inside an entry's data) and by the extractor (at
// the end of a volume). Volumes are not read yet: there is never a next volume, so an entry
// that continues ends with nextVolumeMissing and the archive ends with ExitMinor. The volume
// code replaces this file with the real switch.
#include "unpack/UnpackStream.h"

bool SwitchToNextVolume(ArchiveReader& reader, UnpackStream* stream, char commandLetter) {
  (void)reader;
  (void)stream;
  (void)commandLetter;
  return false;
}
