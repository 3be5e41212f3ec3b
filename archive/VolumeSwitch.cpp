// The volume switch: closes the volume the reader has open, opens the next one into the same
// reader and positions it at the continuation. Called by the stream inside an entry's packed
// data and by the extractor at the end of a volume.
#include <cstring>

#include "run/ErrorReport.h"
#include "archive/ArchiveReader.h"
#include "archive/HeaderParse.h"
#include "archive/NameCharsets.h"
#include "archive/VolumeName.h"
#include "archive/VolumeSwitch.h"
#include "platform/PathRules.h"
#include "run/RunHooks.h"
#include "platform/WriteGuard.h"
#include "ui/Messages.h"
#include "ui/TextFormat.h"
#include "unpack/UnpackStream.h"

namespace {

constexpr uint32_t kNoDataCrc = 0xFFFFFFFFu;

// A packed part that continues in the next volume carries the CRC of its packed bytes.
void CheckPackedPart(ArchiveReader& reader, const EntryBlock& header, const UnpackStream& stream) {
  if (header.unpackVersion < VersionStored || header.dataCrc == kNoDataCrc) return;
  if (stream.packedCrc == (header.dataCrc ^ 0xFFFFFFFFu)) return;
  char shown[kPathCapacity];
  OemNameToAnsi(header.name, shown, sizeof shown);
  UiError(reader.NarrowName(), TextPackedCrcFailed, shown);
}

void LogExtractingFrom(const char* volumeName) {
  const char* format = LoadText(TextExtractingFrom);
  if (format[0] == 0) return;
  char line[kPathCapacity + 256];
  FormatWithName(line, sizeof line, format, NameOfPath(volumeName));
  Hooks().UiLogLine(line);
}

}  // namespace

bool SwitchToNextVolume(ArchiveReader& reader, UnpackStream* stream, char commandLetter) {
  (void)commandLetter;  // the messages of the switch are the same for every command
  // 1. The block the reader holds decides whether an entry's data goes on.
  const int32_t type = reader.currentType;
  const bool isEntryType = type == BlockEntry || type == BlockService;
  const bool split = isEntryType && reader.CurrentHeader().Has(ContinuesInNext);

  // 2. The packed part just read is checked; the switch goes on regardless.
  if (stream != nullptr && split) CheckPackedPart(reader, reader.CurrentHeader(), *stream);

  // 3.-4. The next name, in the style the open volume's main block asks for.
  char oldName[kPathCapacity];
  WideChar oldWide[kPathCapacity];
  std::memcpy(oldName, reader.NarrowName(), sizeof oldName);
  std::memcpy(oldWide, reader.WideName(), sizeof oldWide);
  const bool extensionStyle = (reader.mainBlock.head.blockFlags & NewVolumeNaming) == 0;
  char nextName[kPathCapacity];
  std::memcpy(nextName, oldName, sizeof nextName);
  // A name that cannot be formed (it would not fit, or has no number) names no volume.
  const bool derived = DeriveNextVolumeName(nextName, sizeof nextName, extensionStyle);
  const uint64_t position = reader.Tell();
  reader.Close();

  // 5. Quietly: a missing volume is the prompt's business.
  bool opened = derived && reader.OpenExisting(nextName);
  // 6. Once: a set named by number may go on with extension-style names (setup.k00 beside
  // setup.exe).
  if (!opened && !extensionStyle) {
    char fallback[kPathCapacity];
    std::memcpy(fallback, oldName, sizeof fallback);
    if (DeriveNextVolumeName(fallback, sizeof fallback, true)) {
      if (reader.OpenExisting(fallback)) {
        opened = true;
        std::memcpy(nextName, fallback, sizeof nextName);
      } else if (!derived) {
        std::memcpy(nextName, fallback, sizeof nextName);
      }
    }
  }
  const bool haveName = derived || std::strcmp(nextName, oldName) != 0;
  // 7. The user may name the volume or give up.
  while (!opened && haveName) {
    if (!Hooks().UiAskNextVolume(nextName)) break;
    nextName[sizeof nextName - 1] = 0;
    opened = reader.OpenExisting(nextName);
  }
  // 8. Missing: back to the old volume where it stood.
  if (!opened) {
    UiError(oldName, TextVolumeMissing, haveName ? nextName : oldName);
    if (reader.OpenExisting(oldName, oldWide[0] != 0 ? oldWide : nullptr)) {
      reader.Seek(static_cast<int64_t>(position), SeekBegin);
    }
    return false;
  }

  // 9.-10. The new volume decides everything from its own main block on. A volume the user
  // named is guarded against writing like the ones found by name.
  if (!GuardOpenFile(reader.Handle())) OutOfMemory();
  reader.OpenOrEnd(true);
  LogExtractingFrom(reader.NarrowName());

  // 11. The continuation of a split entry, or the first block after the main block.
  const int32_t found = split ? reader.FindBlockOfType(static_cast<uint8_t>(type))
                              : reader.FetchHeader();
  const bool atHeader = found > 0 && (reader.currentType == BlockEntry ||
                                      (split && reader.currentType == BlockService));
  // 12.
  if (found > 0 && reader.currentType == BlockEntry) NormaliseHostAttributes(reader.entry);
  if (atHeader) reader.SeekToPackedData();

  // 13. The stream reads on from the new part; when the continuation is not there, it has
  // nothing more to read (the entry then fails its CRC check).
  if (stream != nullptr) {
    const bool continued = split && atHeader;
    const EntryBlock& header = reader.CurrentHeader();
    stream->continuesInNextVolume = continued && header.Has(ContinuesInNext);
    stream->packedLeft = continued ? static_cast<int64_t>(header.fullPackedSize) : 0;
    stream->archiveSize = static_cast<int64_t>(reader.Length());
    stream->packedRead = 0;
    stream->packedCrc = 0xFFFFFFFFu;
  }
  return true;
}

bool ArchiveReader::SwitchVolume(UnpackStream* stream, char commandLetter) {
  return SwitchToNextVolume(*this, stream, commandLetter);
}
