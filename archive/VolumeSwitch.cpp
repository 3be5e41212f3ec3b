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
void CheckPackedPart(const EntryBlock& header, const UnpackStream& stream) {
  if (header.unpackVersion < VersionStored || header.dataCrc == kNoDataCrc) return;
  if (stream.PackedCrc() == (header.dataCrc ^ 0xFFFFFFFFu)) return;
  char shown[kPathCapacity];
  OemNameToAnsi(header.name, shown, sizeof shown);
  UiError(TextPackedCrcFailed, shown);
}

void LogExtractingFrom(const char* volumeName) {
  const char* format = LoadText(TextExtractingFrom);
  if (format[0] == 0) return;
  char line[kPathCapacity + 256];
  FormatWithName(line, sizeof line, format, NameOfPath(volumeName));
  Hooks().UiLogLine(line);
}

// The open volume's name and the name of the one after it.
struct VolumeNames {
  char oldName[kPathCapacity];
  WideChar oldWide[kPathCapacity];
  char nextName[kPathCapacity];
  bool extensionStyle;  // the open volume's main block asks for extension-style names
  bool derived;         // nextName was formed in that style
  bool haveName;        // nextName names a volume other than the open one
};

// The next name, in the style the open volume's main block asks for. A name that cannot be
// formed (it would not fit, or has no number) names no volume.
void NameNextVolume(ArchiveReader& reader, VolumeNames& names) {
  std::memcpy(names.oldName, reader.NarrowName(), sizeof names.oldName);
  std::memcpy(names.oldWide, reader.WideName(), sizeof names.oldWide);
  names.extensionStyle = (reader.mainBlock.head.blockFlags & NewVolumeNaming) == 0;
  std::memcpy(names.nextName, names.oldName, sizeof names.nextName);
  names.derived = DeriveNextVolumeName(names.nextName, sizeof names.nextName, names.extensionStyle);
  names.haveName = names.derived;
}

// A set named by number may go on with extension-style names (setup.k00 beside setup.exe).
bool OpenByExtension(ArchiveReader& reader, VolumeNames& names) {
  char fallback[kPathCapacity];
  std::memcpy(fallback, names.oldName, sizeof fallback);
  if (!DeriveNextVolumeName(fallback, sizeof fallback, true)) return false;
  const bool opened = reader.OpenExisting(fallback);
  if (opened || !names.derived) std::memcpy(names.nextName, fallback, sizeof names.nextName);
  return opened;
}

// The user may name the volume or give up.
bool AskForVolume(ArchiveReader& reader, VolumeNames& names) {
  if (!names.haveName) return false;
  while (Hooks().UiAskNextVolume(names.nextName)) {
    names.nextName[sizeof names.nextName - 1] = 0;
    if (reader.OpenExisting(names.nextName)) return true;
  }
  return false;
}

bool OpenNextVolume(ArchiveReader& reader, VolumeNames& names) {
  // Quietly at first: a missing volume is the prompt's business.
  bool opened = names.derived && reader.OpenExisting(names.nextName);
  // Only once: the extension-style fallback is tried a single time.
  if (!opened && !names.extensionStyle) opened = OpenByExtension(reader, names);
  names.haveName = names.derived || std::strcmp(names.nextName, names.oldName) != 0;
  return opened || AskForVolume(reader, names);
}

// A missing volume leaves the reader on the old volume where it stood.
void ReturnToOldVolume(ArchiveReader& reader, const VolumeNames& names, uint64_t position) {
  UiError(TextVolumeMissing, names.haveName ? names.nextName : names.oldName);
  if (reader.OpenExisting(names.oldName, names.oldWide[0] != 0 ? names.oldWide : nullptr)) {
    reader.Seek(static_cast<int64_t>(position), SeekBegin);
  }
}

// The new volume decides everything from its own main block on. A volume the user named is
// guarded against writing like the ones found by name.
void EnterNewVolume(ArchiveReader& reader) {
  if (!GuardOpenFile(reader.Handle())) OutOfMemory();
  reader.OpenOrEnd(true);
  LogExtractingFrom(reader.NarrowName());
}

// Finds the continuation of a split entry, or the first block after the main block; true
// when the reader then stands at the packed data of an entry (or of the continued service
// block).
bool FindContinuation(ArchiveReader& reader, int32_t type, bool split) {
  const int32_t found = split ? reader.FindBlockOfType(static_cast<uint8_t>(type))
                              : reader.FetchHeader();
  const bool atHeader = found > 0 && (reader.currentType == BlockEntry ||
                                      (split && reader.currentType == BlockService));
  // Attributes follow the host that stored them, as for every entry header read.
  if (found > 0 && reader.currentType == BlockEntry) NormaliseHostAttributes(reader.entry);
  if (atHeader) reader.SeekToPackedData();
  return atHeader;
}

// The stream reads on from the new part; when the continuation is not there, it has nothing
// more to read (the entry then fails its CRC check).
void HandStreamOn(UnpackStream& stream, ArchiveReader& reader, bool continued) {
  const EntryBlock& header = reader.CurrentHeader();
  stream.ReadOnInNextVolume(continued ? static_cast<int64_t>(header.fullPackedSize) : 0,
                            continued && header.Has(ContinuesInNext),
                            static_cast<int64_t>(reader.Length()));
}

}  // namespace

bool SwitchToNextVolume(ArchiveReader& reader, UnpackStream* stream) {
  // The block the reader holds decides whether an entry's data goes on.
  const int32_t type = reader.currentType;
  const bool isEntryType = type == BlockEntry || type == BlockService;
  const bool split = isEntryType && reader.CurrentHeader().Has(ContinuesInNext);
  // The packed part just read is checked; the switch goes on regardless.
  if (stream != nullptr && split) CheckPackedPart(reader.CurrentHeader(), *stream);

  VolumeNames names;
  NameNextVolume(reader, names);
  const uint64_t position = reader.Tell();
  reader.Close();
  if (!OpenNextVolume(reader, names)) {
    ReturnToOldVolume(reader, names, position);
    return false;
  }
  EnterNewVolume(reader);
  const bool atHeader = FindContinuation(reader, type, split);
  if (stream != nullptr) HandStreamOn(*stream, reader, split && atHeader);
  return true;
}

bool ArchiveReader::SwitchVolume(UnpackStream* stream, char /*commandLetter*/) {
  return SwitchToNextVolume(*this, stream);
}
