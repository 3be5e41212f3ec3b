#include "extract/Extractor.h"

#include <cstring>
#include <new>
#include "run/ErrorReport.h"
#include "run/RunState.h"
#include "archive/ArchiveReader.h"
#include "archive/HeaderParse.h"
#include "archive/VolumeName.h"
#include "archive/VolumeSwitch.h"
#include "extract/ExistingFiles.h"
#include "extract/ExtractTexts.h"
#include "extract/ServiceBlocks.h"
#include "platform/CodePage.h"
#include "run/DiskFile.h"
#include "platform/FileSystem.h"
#include "platform/PathRules.h"
#include "platform/StringUtil.h"
#include "run/RunHooks.h"
#include "platform/WriteGuard.h"
#include "unpack/LzDecoder.h"
#include "ui/Messages.h"
#include "ui/TextFormat.h"

namespace {

constexpr char kKivExtension[] = "kiv";
constexpr char kStopServiceName[] = "AV";
constexpr char kEveryName[] = "*";
// Preallocation: the packed data must be more than 1/2048 of the unpacked size, and a very
// large size is believed only when the archive is larger than the packed data.
constexpr uint64_t kPreallocRatio = 2048;
constexpr uint64_t kPreallocTrustedSize = 100000000;

// An ordinary line for an entry whose target was kept by choice (the user's No, or the
// policy never to overwrite): the line before it said the entry was being extracted.
void LogSkipped(const char* target) {
  char line[kLoadedTextCapacity + kPathCapacity];
  FormatWithName(line, sizeof line, LoadText(TextSkipping), target);
  if (line[0] != 0) Hooks().UiLogLine(line);
}

// out = prefix + name; false (out empty) when it does not fit kPathCapacity.
bool JoinPath(const char* prefix, const char* name, char* out) {
  const size_t a = std::strlen(prefix);
  const size_t b = std::strlen(name);
  out[0] = 0;
  if (a + b >= kPathCapacity) return false;
  std::memmove(out + a, name, b + 1);
  std::memcpy(out, prefix, a);
  return true;
}

bool JoinWidePath(const WideChar* prefix, const WideChar* name, WideChar* out) {
  const size_t a = WideLen(prefix);
  const size_t b = WideLen(name);
  out[0] = 0;
  if (a + b >= kPathCapacity) return false;
  std::memmove(out + a, name, (b + 1) * sizeof(WideChar));
  std::memcpy(out, prefix, a * sizeof(WideChar));
  return true;
}

const WideChar* WideOrNull(const WideChar* wide) { return wide[0] != 0 ? wide : nullptr; }

// True when the narrow text and the wide one name the same thing: each converts to exactly
// the other. A conversion that replaces what it cannot express (a byte that is not valid
// UTF-8, a character of no code page) gives a name of something else.
bool SameNarrowAndWide(const char* narrow, const WideChar* wide) {
  WideChar wideBack[kPathCapacity];
  char narrowBack[kPathCapacity];
  if (!ToWide(narrow, wideBack, kPathCapacity) || !ToNarrow(wide, narrowBack, kPathCapacity) ||
      std::strcmp(narrow, narrowBack) != 0) {
    return false;
  }
  for (size_t i = 0;; ++i) {
    if (wideBack[i] != wide[i]) return false;
    if (wide[i] == 0) return true;
  }
}

// True when the name's final component is empty, "." or "..": it names the destination or
// a folder above the entry's own, never an object of its own.
bool IsFolderOnlyName(const char* name) {
  const char* last = NameOfPath(name);
  return last[0] == 0 || std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0;
}
bool IsFolderOnlyName(const WideChar* name) {
  const WideChar* last = NameOfPath(name);
  return last[0] == 0 || (last[0] == u'.' && last[1] == 0) ||
         (last[0] == u'.' && last[1] == u'.' && last[2] == 0);
}

// The destination as a wide path; false when the narrow destination has no exact wide form.
bool WideDestination(const ExtractRequest& request, WideChar* wideFolder) {
  if (request.wideDestinationFolder[0] != 0) {
    std::memcpy(wideFolder, request.wideDestinationFolder, kPathCapacity * sizeof(WideChar));
    wideFolder[kPathCapacity - 1] = 0;
    return true;
  }
  return ToWide(request.destinationFolder, wideFolder, kPathCapacity) &&
         SameNarrowAndWide(request.destinationFolder, wideFolder);
}

// Guards the volumes that follow `first` on disk in one naming style, as long as they exist.
void GuardVolumeChain(const char* first, bool extensionStyle) {
  char name[kPathCapacity];
  std::memcpy(name, first, sizeof name);
  while (DeriveNextVolumeName(name, sizeof name, extensionStyle)) {
    const GuardResult guarded = GuardFileByName(name);
    if (guarded == GuardNoMemory) OutOfMemory();
    if (guarded != GuardAdded) break;
  }
}

// Guards the open archive and the volumes the switch may open after it: named in the style
// of the main block and, as the switch falls back to it, by extension.
void GuardVolumes(ArchiveReader& reader) {
  if (!GuardOpenFile(reader.Handle())) OutOfMemory();
  const bool numberStyle = (reader.mainBlock.head.blockFlags & NewVolumeNaming) != 0;
  GuardVolumeChain(reader.NarrowName(), !numberStyle);
  if (numberStyle) GuardVolumeChain(reader.NarrowName(), true);
}

}  // namespace

Extractor::Extractor() {
  decoder.reset(new (std::nothrow) LzDecoder(&stream));
  if (!decoder) OutOfMemory();
  decoder->AttachWindow(nullptr);
}

Extractor::~Extractor() {
  decoder.reset();  // the password region wipes entryPassword
}

void Extractor::BuildMaskLists(ExtractRequest& request) {
  char name[kPathCapacity];
  size_t count = 0;
  size_t bytes = 0;
  request.masks.Rewind();
  while (request.masks.Next(name, nullptr)) {
    ++count;
    bytes += std::strlen(name) + 1;
  }
  if (count == 0) {
    bytes = sizeof kEveryName;
  }
  maskStore.reset(new (std::nothrow) char[bytes]);
  maskPointers.reset(new (std::nothrow) const char*[count == 0 ? 1 : count]);
  if (!maskStore || !maskPointers) OutOfMemory();
  if (count == 0) {
    std::memcpy(maskStore.get(), kEveryName, sizeof kEveryName);
    maskPointers[0] = maskStore.get();
    count = 1;
  } else {
    size_t at = 0;
    size_t i = 0;
    request.masks.Rewind();
    while (request.masks.Next(name, nullptr)) {
      const size_t length = std::strlen(name) + 1;
      std::memcpy(maskStore.get() + at, name, length);
      maskPointers[i++] = maskStore.get() + at;
      at += length;
    }
  }
  maskLists = MaskLists();
  maskLists.include.masks = maskPointers.get();
  maskLists.include.count = count;
}

void Extractor::ExtractAll(ExtractRequest& request) {
  commandLetter = request.commandLetter;
  BuildMaskLists(request);
  request.archives.Rewind();
  while (request.archives.Next(archiveName, wideArchiveName)) ExtractOneArchive(request);
  if (fileCount == 0) {
    UiError(TextNothingExtracted, archiveName);
    RecordExitCode(ExitMinor);
  }
  // A run that logged an error line never ends as a success.
  FinishRunExitCode();
}

void Extractor::ExtractOneArchive(ExtractRequest& request) {
  // Encrypted headers and service data use the request's password.
  ArchiveReader reader(request.password);
  if (!reader.OpenOrReport(archiveName, WideOrNull(wideArchiveName))) {
    RecordExitCode(ExitOpenFailed);
    return;
  }
  if (!reader.IdentifyArchive(true)) {
    if (HasExtension(archiveName, kKivExtension)) RecordExitCode(ExitMinor);
    return;
  }
  if (!reader.IsOpen()) return;  // a wrong header password closed it

  // The archive and its volumes are never written over while it is read.
  ArchiveWriteGuard writeGuard;
  GuardVolumes(reader);

  stream.BeginArchive(static_cast<int64_t>(reader.Length()), commandLetter);
  // The request's password, or the one typed for the headers (the run's remembered one):
  // the user is asked once per run.
  const char* known = request.password[0] != 0 ? request.password : Run().password;
  if (known[0] != 0) {
    std::memcpy(entryPassword, known, sizeof entryPassword);
    entryPassword[sizeof entryPassword - 1] = 0;
  }
  entryContinues = false;
  lastExtracted = false;
  stopAtNextEntry = false;
  for (;;) {
    const int32_t size = reader.FetchHeader();
    if (!ExtractEntry(request, reader, size)) break;
  }
}

bool Extractor::ExtractEntry(ExtractRequest& request, ArchiveReader& reader, int32_t headerSize) {
  // No further block: the archive ends unless its last entry goes on in the next volume.
  if (headerSize <= 0 && (!entryContinues || !GoOnInNextVolume(reader))) return false;
  if (reader.currentType != BlockEntry) return HandleOtherBlock(request, reader);
  lastExtracted = false;
  if (stopAtNextEntry) return false;
  return HandleEntry(request, reader);
}

bool Extractor::GoOnInNextVolume(ArchiveReader& reader) {
  if (!SwitchToNextVolume(reader, nullptr)) {
    RecordExitCode(ExitMinor);
    return false;
  }
  stopAtNextEntry = false;
  return true;
}

bool Extractor::HandleOtherBlock(ExtractRequest& request, ArchiveReader& reader) {
  switch (reader.currentType) {
    case BlockStopA:
    case BlockStopB:
      stopAtNextEntry = true;
      break;
    case BlockService:
      HandleServiceBlock(request, reader);
      break;
    case BlockEnd:
      return GoOnAfterEndBlock(reader);
    default:
      break;
  }
  reader.SkipToNextBlock();
  return true;
}

void Extractor::HandleServiceBlock(ExtractRequest& request, ArchiveReader& reader) {
  // The stop service ends the archive at the next entry.
  if (std::strcmp(reader.service.name, kStopServiceName) == 0) stopAtNextEntry = true;
  // Service data belongs to the entry before it, and only an entry that was created gets it.
  if (lastExtracted) {
    ApplyServiceBlock(request, reader, targetName, WideOrNull(wideTargetName));
  }
}

bool Extractor::GoOnAfterEndBlock(ArchiveReader& reader) {
  if ((reader.endBlock.head.blockFlags & NextVolume) == 0) return false;
  if (!GoOnInNextVolume(reader)) return false;
  // The switch has read the new volume's first block; the next fetch reads it again.
  reader.Seek(reader.currentBlockPos, SeekBegin);
  return true;
}

bool Extractor::HandleEntry(ExtractRequest& request, ArchiveReader& reader) {
  const EntryBlock& entry = reader.entry;
  const bool testCommand = request.commandLetter == kCommandTest;
  EntryNames names;
  bool matched = ResolveEntryName(entry, names);
  // Volume labels are skipped silently.
  if (entry.hostSystem <= kLastAttributeHost && (entry.attributes & kAttrVolumeLabel) != 0) {
    reader.SkipToNextBlock();
    return true;
  }
  // An entry that carries a version suffix is an older copy: never wanted.
  if (entry.Has(VersionSuffix)) matched = false;
  // Attributes follow the host that stored them: permission bits of hosts 3 to 5 must never
  // be applied as attributes.
  NormaliseHostAttributes(reader.entry);
  entryContinues = entry.Has(ContinuesInNext);
  reader.SeekToPackedData();

  // Unwanted entries of a solid archive are still decoded to keep the solid state.
  if (!matched && !reader.isSolid) return FinishEntry(reader, false);
  bool skipSolid = !matched;
  if (!Hooks().UiFileStart(names.work, skipSolid)) return false;
  if (entry.Has(Encrypted) && !AskEntryPassword(names.work)) return false;
  ResolveTargets(request, entry, names);
  const bool methodKnown = IsMethodKnown(entry, names.work);
  // A continued part is never the start of a file: its start was in the previous volume.
  bool extract = methodKnown && !skipSolid && !entry.Has(ContinuedFromPrevious);
  if (entry.IsDirectory()) return ExtractFolderEntry(request, reader, names, extract, testCommand);

  DiskFile output;
  if (extract && !testCommand) extract = CreateTargetFile(request, entry, names.work,
                                                          names.usable, output);
  // In a solid archive every entry is decoded, written or not.
  bool testOnly = testCommand;
  if (!extract && reader.isSolid) skipSolid = testOnly = extract = true;
  if (!extract) return FinishEntry(reader, false);
  if (!skipSolid) {
    if (!testOnly && output.IsCharacterOrPipe()) RefuseDeviceTarget(output);
    ++fileCount;
  }
  StartStream(reader, entry, output, testOnly, skipSolid);
  ReserveSpace(reader, entry, testOnly);
  DecodeOrCopy(entry);
  // The stream followed the data across volumes: its last part decides whether the archive
  // goes on in the next volume.
  entryContinues = stream.ContinuesInNextVolume();
  if (reader.IsOpen()) reader.SkipToNextBlock();
  KeepOrDiscard(entry, output, names.work, testOnly, skipSolid);
  stream.EndData();
  return FinishEntry(reader, true);
}

bool Extractor::ResolveEntryName(const EntryBlock& entry, EntryNames& names) const {
  // A name that cannot be converted whole is shown as stored and never used for a target
  // (a cut name could name another file).
  names.wide[0] = 0;
  names.usable = OemToAnsi(entry.name, names.work, sizeof names.work);
  names.fromWide = false;
  if (!names.usable) std::memcpy(names.work, entry.name, sizeof names.work);
  names.work[sizeof names.work - 1] = 0;
  const bool hasWideName = entry.Has(UnicodeName);
  const bool matched = FindMatchingMask(names.work, hasWideName ? entry.wideName : nullptr,
                                        maskLists, nullptr) != 0;
  if (hasWideName) TakeWideName(entry, names);
  StripUnsafePrefix(names.work, names.work, sizeof names.work);
  return matched;
}

void Extractor::TakeWideName(const EntryBlock& entry, EntryNames& names) {
  // A wide name that strips to nothing would make the wide target the destination itself.
  if (!StripUnsafePrefix(entry.wideName, names.wide, kPathCapacity) ||
      IsFolderOnlyName(names.wide)) {
    names.wide[0] = 0;
  }
  // The wide name, converted safely, is the better narrow name too.
  char converted[kPathCapacity];
  if (ToNarrow(names.wide, converted, sizeof converted) && IsSafeFileName(converted)) {
    std::memcpy(names.work, converted, sizeof names.work);
    names.usable = true;
    names.fromWide = SameNarrowAndWide(converted, names.wide);
  }
}

bool Extractor::AskEntryPassword(const char* workName) {
  // Asked once per run: the password typed for one entry serves the rest.
  if (entryPassword[0] != 0) return true;
  if (!Hooks().AskPassword(PasswordForEntry, workName, entryPassword, sizeof entryPassword)) {
    entryPassword[0] = 0;
  }
  entryPassword[sizeof entryPassword - 1] = 0;
  if (entryPassword[0] != 0) return true;
  // Cancel in the prompt stops the run: nothing more is extracted, and the log says why.
  if (Run().stopState != StopActive) FailNoPassword(workName);
  LogError(nullptr);
  UiError(TextBadPassword, workName);
  RecordExitCode(ExitMinor);
  return false;
}

void Extractor::ResolveTargets(const ExtractRequest& request, const EntryBlock& entry,
                               EntryNames& names) {
  // A file needs a name of its own: one that strips to nothing, or ends in "." or "..",
  // would name the destination or a folder above the entry's.
  if (!entry.IsDirectory() && IsFolderOnlyName(names.work)) names.usable = false;
  if (names.usable && !JoinPath(request.destinationFolder, names.work, targetName)) {
    names.usable = false;
  }
  wideTargetName[0] = 0;
  if (names.usable && names.wide[0] != 0) names.usable = ResolveWideTarget(request, names);
  if (!names.usable) targetName[0] = 0;
}

bool Extractor::ResolveWideTarget(const ExtractRequest& request, const EntryNames& names) {
  // The wide target must lie in the destination the user gave. A narrow destination that has
  // no exact wide form (on POSIX: bytes that are not UTF-8) would give another folder: then
  // the narrow target serves when it is the exact form of the entry's name, and otherwise
  // the entry cannot be created.
  WideChar wideFolder[kPathCapacity];
  if (!WideDestination(request, wideFolder)) return names.fromWide;
  return JoinWidePath(wideFolder, names.wide, wideTargetName);
}

bool Extractor::IsMethodKnown(const EntryBlock& entry, const char* workName) {
  // Data of a method this decoder does not know is reported and never written.
  if (IsLzVersion(entry.unpackVersion) || entry.method == MethodStored) return true;
  UiError(TextUnknownMethod, workName);
  RecordExitCode(ExitMinor);
  return false;
}

bool Extractor::ExtractFolderEntry(ExtractRequest& request, ArchiveReader& reader,
                                   const EntryNames& names, bool wanted, bool testCommand) {
  // A folder whose name strips to nothing or ends in a dot component is the destination or a
  // folder that holds the entry: nothing to create, and its attributes and time must not be
  // given to that folder.
  if (wanted && !IsFolderOnlyName(names.work)) {
    ++fileCount;
    if (!testCommand) ExtractFolder(request, reader, names.usable, names.work);
  }
  // A folder has no data; a hostile header that claims some must not be read as blocks.
  reader.SkipToNextBlock();
  return true;
}

bool Extractor::CreateTargetFile(ExtractRequest& request, const EntryBlock& entry,
                                 const char* workName, bool nameUsable, DiskFile& output) {
  if (!nameUsable) {
    ReportCreateFailure(workName[0] != 0 ? workName : OemToAnsiShared(entry.name));
    RecordExitCode(ExitCreateFailed);
    return false;
  }
  bool skipped = false;
  if (PrepareOutputFile(&output, targetName, wideTargetName, entry.fullUnpackedSize,
                        entry.dosTime, &skipped, request.overwriteMode)) {
    return true;
  }
  if (skipped) {
    // Kept by choice: no error, but the log must not leave it as extracted.
    LogSkipped(targetName);
    return false;
  }
  ReportCreateFailure(targetName);
  RecordExitCode(ExitCreateFailed);
  return RetryWithCleanName(request, entry, workName, output);
}

bool Extractor::RetryWithCleanName(ExtractRequest& request, const EntryBlock& entry,
                                   const char* workName, DiskFile& output) {
  // One retry with the entry's own name cleaned. The destination the user gave is never
  // cleaned: characters that are unsafe in entry names may be legal in its folder names, and
  // a cleaned destination would be another folder.
  char cleanName[kPathCapacity];
  std::memcpy(cleanName, workName, sizeof cleanName);
  SanitizeFileName(cleanName, true);
  if (IsSafeFileName(workName) || !IsSafeFileName(cleanName) ||
      !JoinPath(request.destinationFolder, cleanName, targetName)) {
    return false;
  }
  UiError(TextRetrySafeName, targetName);
  wideTargetName[0] = 0;
  CreateDirectoryChain(targetName, nullptr, true);
  bool skipped = false;
  if (PrepareOutputFile(&output, targetName, nullptr, entry.fullUnpackedSize,
                        entry.dosTime, &skipped, request.overwriteMode)) {
    return true;
  }
  if (!skipped) ReportCreateFailure(targetName);
  return false;
}

void Extractor::RefuseDeviceTarget(DiskFile& output) {
  // A device or pipe is never written to: the run ends.
  UiError(TextDeviceTarget, targetName);
  // Closed first: the end of the run deletes unfinished files, and this one was never ours
  // to delete (a pipe, or a link to a device).
  output.Close();
  FailWrite(targetName);
}

void Extractor::StartStream(ArchiveReader& reader, const EntryBlock& entry, DiskFile& output,
                            bool testOnly, bool skipSolid) {
  stream.SetDecryption(entry.Has(Encrypted) ? entry.unpackVersion : 0, entryPassword,
                       entry.Has(Salted) ? entry.salt : nullptr,
                       entry.unpackVersion >= VersionLzKeepHash);
  StreamData data;
  data.source = &reader;
  data.packedSize = static_cast<int64_t>(entry.fullPackedSize);  // the reader keeps it below 2^63
  data.continuesInNextVolume = entry.Has(ContinuesInNext);
  data.destination = testOnly ? nullptr : &output;
  data.testMode = testOnly;
  // A solid entry decoded only for the solid state has no CRC to check.
  data.skipUnpackedCrc = skipSolid;
  stream.BeginData(data);
}

void Extractor::ReserveSpace(ArchiveReader& reader, const EntryBlock& entry, bool testOnly) {
  // Reserve the file's space early, unless the sizes look implausible (the ratio is tested by
  // division, so a huge packed size cannot wrap the product). The declared size alone is
  // never trusted: at first no more than the packed size is reserved (all that stored data
  // can give), and for packed entries the reservation grows with the data that arrives
  // (WriteUnpackedData), up to the declared size. A damaged size field therefore never
  // reserves more than about twice what the data really produces.
  if (testOnly || reader.brokenHeader ||
      entry.fullPackedSize <= entry.fullUnpackedSize / kPreallocRatio ||
      (entry.fullUnpackedSize >= kPreallocTrustedSize &&
       reader.Length() <= entry.fullPackedSize)) {
    return;
  }
  const uint64_t first = entry.fullPackedSize < entry.fullUnpackedSize ? entry.fullPackedSize
                                                                       : entry.fullUnpackedSize;
  if (first == 0) return;
  stream.ReserveOutput(first, entry.method == MethodStored ? first : entry.fullUnpackedSize);
}

void Extractor::DecodeOrCopy(const EntryBlock& entry) {
  // A continued part has no start of its own to decode from.
  if (entry.Has(ContinuedFromPrevious)) return;
  if (entry.method == MethodStored) {
    stream.CopyStoredData(entry.fullUnpackedSize);
    return;
  }
  decoder->unpackedTarget = static_cast<int64_t>(entry.fullUnpackedSize);
  decoder->Unpack(entry.unpackVersion, entry.Has(SolidEntry));
}

void Extractor::KeepOrDiscard(const EntryBlock& entry, DiskFile& output, const char* workName,
                              bool testOnly, bool skipSolid) {
  // A file whose next volume is missing is incomplete, not damaged: TextVolumeMissing has been
  // logged by the switch; it is not kept.
  if (stream.NextVolumeMissing()) {
    RecordExitCode(ExitMinor);
    if (!skipSolid && !testOnly) output.CloseAndDelete();
    return;
  }
  if (skipSolid) return;
  // The CRC decides whether the file stays.
  if (stream.UnpackedCrc() != (entry.dataCrc ^ 0xFFFFFFFFu)) {
    UiError(entry.Has(Encrypted) ? TextEncryptedCrcFailed : TextCrcFailed, workName);
    RecordExitCode(ExitDamaged);
    if (!testOnly) output.CloseAndDelete();
    return;
  }
  if (testOnly) return;
  // Damaged data may end early: the reserved tail is not kept.
  if (stream.ReservedSize() != 0) output.TruncateHere();
  output.SetTimes(&entry.modified);
  output.Close();
  output.SetAttributesByName(entry.attributes);
  lastExtracted = true;
}

bool Extractor::FinishEntry(ArchiveReader& reader, bool decoded) {
  // A missing volume (met only while decoding) or a closed archive ends the archive; an entry
  // that was not decoded is stepped over, except in a solid archive, where a gap would break
  // the solid state.
  if ((decoded && stream.NextVolumeMissing()) || !reader.IsOpen()) return false;
  if (!decoded) {
    if (reader.isSolid) return false;
    reader.SkipToNextBlock();
  }
  return true;
}

void Extractor::ExtractFolder(ExtractRequest& request, ArchiveReader& reader, bool nameUsable,
                              const char* workName) {
  const EntryBlock& entry = reader.entry;
  if (!nameUsable) {
    UiError(TextCannotCreateFolder, workName);
    RecordExitCode(ExitCreateFailed);
    return;
  }
  int32_t result = CreateOneDirectory(targetName, WideOrNull(wideTargetName), entry.attributes);
  bool existed = false;
  if (result != CreateDirOk) {
    existed = PathExists(targetName, WideOrNull(wideTargetName));
    if (existed && !IsDirectoryAttr(GetAttributes(targetName, WideOrNull(wideTargetName)))) {
      // A file holds the folder's name: the replace prompt decides whether it goes.
      PrepareOutputFile(nullptr, targetName, wideTargetName, entry.fullUnpackedSize,
                        entry.dosTime, nullptr, request.overwriteMode);
      existed = false;
    }
    CreateDirectoryChain(targetName, WideOrNull(wideTargetName), true);
    result = CreateOneDirectory(targetName, WideOrNull(wideTargetName), entry.attributes);
  }
  if (result == CreateDirOk) {
    lastExtracted = true;
  } else if (existed) {
    SetAttributes(targetName, WideOrNull(wideTargetName), entry.attributes);
    lastExtracted = true;
  } else {
    UiError(TextCannotCreateFolder, targetName);
    RecordExitCode(ExitCreateFailed);
  }
  if (lastExtracted) {
    SetDirectoryTimes(targetName, &entry.modified, nullptr, nullptr, WideOrNull(wideTargetName));
  }
}

int32_t ExtractArchive(const char* archivePath, const ExtractSettings& settings) {
  ExtractRequest* request = new (std::nothrow) ExtractRequest;
  if (request == nullptr) OutOfMemory();
  std::unique_ptr<ExtractRequest> owned(request);
  SecretRegion requestPassword(request->password, sizeof request->password);  // wiped at the end
  request->commandLetter = settings.testOnly ? kCommandTest : kCommandExtract;
  request->overwriteMode = settings.overwriteMode;
  request->restoreSecurity = settings.restoreSecurity;
  if (settings.password != nullptr) {
    const size_t length = strnlen(settings.password, sizeof request->password - 1);
    std::memcpy(request->password, settings.password, length);
    request->password[length] = 0;
  }
  if (settings.destination != nullptr && settings.destination[0] != 0) {
    const size_t length = std::strlen(settings.destination);
    const bool hasSeparator = IsPathSeparator(settings.destination[length - 1]);
    if (length + (hasSeparator ? 0 : 1) >= sizeof request->destinationFolder) {
      ReportCreateFailure(settings.destination);
      RecordExitCode(ExitCreateFailed);
      return Run().errorState.exitCode;
    }
    // Backslashes throughout, as in entry names: folders are made at every backslash.
    SlashesToBackslashes(const_cast<char*>(settings.destination), request->destinationFolder,
                         sizeof request->destinationFolder);
    if (!hasSeparator) {
      request->destinationFolder[length] = '\\';
      request->destinationFolder[length + 1] = 0;
    }
  }
  for (size_t i = 0; i < settings.maskCount; ++i) request->masks.Add(settings.masks[i]);
  request->archives.Add(archivePath);

  Extractor* extractor = new (std::nothrow) Extractor;
  if (extractor == nullptr) OutOfMemory();
  std::unique_ptr<Extractor> ownedExtractor(extractor);
  extractor->ExtractAll(*request);
  return Run().errorState.exitCode;
}
