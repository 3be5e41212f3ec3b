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
#include "run/RunHooks.h"
#include "platform/WriteGuard.h"
#include "unpack/LzDecoder.h"

namespace {

constexpr char kKivExtension[] = "kiv";
constexpr char kStopServiceName[] = "AV";
constexpr char kEveryName[] = "*";
// Preallocation: the packed data must be more than 1/2048 of the unpacked size, and a very
// large size is believed only when the archive is larger than the packed data.
constexpr uint64_t kPreallocRatio = 2048;
constexpr uint64_t kPreallocTrustedSize = 100000000;
// A volume label entry of the hosts that have them.

size_t WideLength(const WideChar* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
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
  const size_t a = WideLength(prefix);
  const size_t b = WideLength(name);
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
  decoder.reset(new (std::nothrow) LzDecoder(this));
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
    UiError(archiveName, TextNothingExtracted, archiveName);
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

  archiveSize = static_cast<int64_t>(reader.Length());
  // The request's password, or the one typed for the headers (the run's remembered one):
  // the user is asked once per run.
  const char* known = request.password[0] != 0 ? request.password : Run().password;
  if (known[0] != 0) {
    std::memcpy(entryPassword, known, sizeof entryPassword);
    entryPassword[sizeof entryPassword - 1] = 0;
  }
  continuesInNextVolume = false;
  lastExtracted = false;
  stopAtNextEntry = false;
  for (;;) {
    const int32_t size = reader.FetchHeader();
    if (!ExtractEntry(request, reader, size)) break;
  }
}

bool Extractor::ExtractEntry(ExtractRequest& request, ArchiveReader& reader, int32_t headerSize) {
  // 1. No further block: the archive ends unless its last entry goes on in the next volume.
  if (headerSize <= 0) {
    if (!continuesInNextVolume) return false;
    if (!SwitchToNextVolume(reader, nullptr, commandLetter)) {
      RecordExitCode(ExitMinor);
      return false;
    }
    stopAtNextEntry = false;
  }

  // 2. Blocks other than entries.
  if (reader.currentType != BlockEntry) {
    switch (reader.currentType) {
      case BlockStopA:
      case BlockStopB:
        stopAtNextEntry = true;
        break;
      case BlockService:
        if (std::strcmp(reader.service.name, kStopServiceName) == 0) stopAtNextEntry = true;
        if (lastExtracted) {
          ApplyServiceBlock(request, reader, targetName,
                            wideTargetName[0] != 0 ? wideTargetName : nullptr);
        }
        break;
      case BlockEnd:
        if ((reader.endBlock.head.blockFlags & NextVolume) == 0) return false;
        if (!SwitchToNextVolume(reader, nullptr, commandLetter)) {
          RecordExitCode(ExitMinor);
          return false;
        }
        stopAtNextEntry = false;
        reader.Seek(reader.currentBlockPos, SeekBegin);
        return true;
      default:
        break;
    }
    reader.SkipToNextBlock();
    return true;
  }

  // 3. An entry.
  lastExtracted = false;
  if (stopAtNextEntry) return false;
  const EntryBlock& entry = reader.entry;
  const bool testCommand = request.commandLetter == kCommandTest;

  // 4.-7. The working names. A name that cannot be converted whole is shown as stored and
  // never used for a target (a cut name could name another file).
  char workName[kPathCapacity];
  WideChar wideWork[kPathCapacity];
  wideWork[0] = 0;
  bool nameUsable = OemToAnsi(entry.name, workName, sizeof workName);
  bool nameFromWide = false;  // workName is the exact narrow form of the wide name
  if (!nameUsable) std::memcpy(workName, entry.name, sizeof workName);
  workName[sizeof workName - 1] = 0;
  const bool hasWideName = entry.Has(UnicodeName);
  bool matched = FindMatchingMask(workName, hasWideName ? entry.wideName : nullptr, maskLists,
                                  nullptr) != 0;
  if (hasWideName) {
    // A wide name that strips to nothing would make the wide target the destination itself.
    if (!StripUnsafePrefix(entry.wideName, wideWork, kPathCapacity) || IsFolderOnlyName(wideWork)) {
      wideWork[0] = 0;
    }
    char converted[kPathCapacity];
    if (ToNarrow(wideWork, converted, sizeof converted) && IsSafeFileName(converted)) {
      std::memcpy(workName, converted, sizeof workName);
      nameUsable = true;
      nameFromWide = SameNarrowAndWide(converted, wideWork);
    }
  }
  StripUnsafePrefix(workName, workName, sizeof workName);

  // 8. Volume labels are skipped silently.
  if (entry.hostSystem <= kLastAttributeHost && (entry.attributes & kAttrVolumeLabel) != 0) {
    reader.SkipToNextBlock();
    return true;
  }
  // 9.-12. Attributes follow the host that stored them: permission bits of hosts 3 to 5
  // must never be applied as attributes.
  if (entry.Has(VersionSuffix)) matched = false;
  NormaliseHostAttributes(reader.entry);
  continuesInNextVolume = entry.Has(ContinuesInNext);
  nextVolumeMissing = false;
  reader.SeekToPackedData();

  // 13. Unwanted entries of a solid archive are still decoded to keep the solid state.
  bool skipSolid = false;
  bool testOnly = testCommand;
  bool extract = false;
  DiskFile output;
  if (!matched) {
    if (!reader.isSolid) return FinishEntry(reader, extract);
    skipSolid = true;
  }

  // 14.
  if (!Hooks().UiFileStart(workName, skipSolid)) return false;

  // 15. The password, asked once per run.
  if (entry.Has(Encrypted) && entryPassword[0] == 0) {
    if (!Hooks().AskPassword(PasswordForEntry, workName, entryPassword, sizeof entryPassword)) {
      entryPassword[0] = 0;
    }
    entryPassword[sizeof entryPassword - 1] = 0;
    if (entryPassword[0] == 0) {
      LogError(nullptr);
      UiError(archiveName, TextBadPassword, workName);
      RecordExitCode(ExitMinor);
      return false;
    }
  }

  // 16. The targets. A file needs a name of its own: one that strips to nothing, or ends in
  // "." or "..", would name the destination or a folder above the entry's.
  if (!entry.IsDirectory() && IsFolderOnlyName(workName)) nameUsable = false;
  if (nameUsable && !JoinPath(request.destinationFolder, workName, targetName)) nameUsable = false;
  wideTargetName[0] = 0;
  if (nameUsable && wideWork[0] != 0) {
    // The wide target must lie in the destination the user gave. A narrow destination that
    // has no exact wide form (on POSIX: bytes that are not UTF-8) would give another folder:
    // then the narrow target serves when it is the exact form of the entry's name, and
    // otherwise the entry cannot be created.
    WideChar wideFolder[kPathCapacity];
    bool folderOk = true;
    if (request.wideDestinationFolder[0] != 0) {
      std::memcpy(wideFolder, request.wideDestinationFolder, sizeof wideFolder);
      wideFolder[kPathCapacity - 1] = 0;
    } else {
      folderOk = ToWide(request.destinationFolder, wideFolder, kPathCapacity) &&
                 SameNarrowAndWide(request.destinationFolder, wideFolder);
    }
    if (folderOk) {
      if (!JoinWidePath(wideFolder, wideWork, wideTargetName)) nameUsable = false;
    } else if (!nameFromWide) {
      nameUsable = false;
    }
  }
  if (!nameUsable) targetName[0] = 0;

  // 17.-18.
  extract = !skipSolid && !entry.Has(ContinuedFromPrevious);
  const bool knownVersion = IsLzVersion(entry.unpackVersion);
  if (!knownVersion && entry.method != MethodStored) {
    UiError(archiveName, TextUnknownMethod, workName);
    extract = false;
    RecordExitCode(ExitMinor);
  }

  // 19. Folders. One whose name strips to nothing or ends in a dot component is the
  // destination or a folder that holds the entry: nothing to create, and its attributes and
  // time must not be given to that folder.
  if (entry.IsDirectory()) {
    if (extract && !skipSolid && !IsFolderOnlyName(workName)) {
      ++fileCount;
      if (!testCommand) ExtractFolder(request, reader, nameUsable, workName);
    }
    // A folder has no data; a hostile header that claims some must not be read as blocks.
    reader.SkipToNextBlock();
    return true;
  }

  // 20. Files: settle the target and create the output file.
  if (extract && !testCommand) {
    bool skipped = false;
    if (!nameUsable) {
      extract = false;
      ReportCreateFailure(archiveName, workName[0] != 0 ? workName : OemToAnsiShared(entry.name));
      RecordExitCode(ExitCreateFailed);
    } else if (!PrepareOutputFile(request, &output, targetName, wideTargetName,
                                  entry.fullUnpackedSize, entry.dosTime, &skipped,
                                  request.overwriteMode)) {
      extract = false;
      if (!skipped) {
        ReportCreateFailure(archiveName, targetName);
        RecordExitCode(ExitCreateFailed);
        // One retry with the entry's own name cleaned. The destination the user gave is
        // never cleaned: characters that are unsafe in entry names may be legal in its
        // folder names, and a cleaned destination would be another folder.
        char cleanName[kPathCapacity];
        std::memcpy(cleanName, workName, sizeof cleanName);
        SanitizeFileName(cleanName, true);
        if (!IsSafeFileName(workName) && IsSafeFileName(cleanName) &&
            JoinPath(request.destinationFolder, cleanName, targetName)) {
          UiError(archiveName, TextRetrySafeName, targetName);
          wideTargetName[0] = 0;
          CreateDirectoryChain(targetName, nullptr, true);
          if (PrepareOutputFile(request, &output, targetName, nullptr, entry.fullUnpackedSize,
                                entry.dosTime, &skipped, request.overwriteMode)) {
            extract = true;
          } else if (!skipped) {
            ReportCreateFailure(archiveName, targetName);
          }
        }
      }
    }
  }

  // 21. In a solid archive every entry is decoded, written or not.
  if (!extract && reader.isSolid) skipSolid = testOnly = extract = true;
  if (!extract) return FinishEntry(reader, extract);

  // 22. A device or pipe is never written to: the run ends.
  if (!skipSolid) {
    if (!testOnly && output.IsCharacterOrPipe()) {
      UiError(archiveName, TextDeviceTarget, targetName);
      // Closed first: the end of the run deletes unfinished files, and this one was never
      // ours to delete (a pipe, or a link to a device).
      output.Close();
      FailWrite(archiveName, targetName);
    }
    ++fileCount;
  }

  // 23. The stream.
  packedRead = 0;
  unpackedCrc = 0xFFFFFFFFu;
  packedCrc = 0xFFFFFFFFu;
  SetDecryption(entry.Has(Encrypted) ? entry.unpackVersion : 0, entryPassword,
                entry.Has(Salted) ? entry.salt : nullptr, entry.unpackVersion >= VersionLzKeepHash);
  packedLeft = static_cast<int64_t>(entry.fullPackedSize);  // the reader keeps it below 2^63
  AttachFiles(&reader, testOnly ? nullptr : &output);
  if (testOnly) destination = nullptr;
  testMode = testOnly;
  skipUnpackedCrc = skipSolid;

  // 24. Reserve the file's space early, unless the sizes look implausible (the ratio is
  // tested by division, so a huge packed size cannot wrap the product). The declared size
  // alone is never trusted: at first no more than the packed size is reserved (all that
  // stored data can give), and for packed entries the reservation grows with the data that
  // arrives (WriteUnpackedData), up to the declared size. A damaged size field therefore
  // never reserves more than about twice what the data really produces.
  reserveLimit = 0;
  reservedSize = 0;
  writtenToFile = 0;
  if (!testOnly && !reader.brokenHeader &&
      entry.fullPackedSize > entry.fullUnpackedSize / kPreallocRatio &&
      (entry.fullUnpackedSize < kPreallocTrustedSize ||
       reader.Length() > entry.fullPackedSize)) {
    const uint64_t first = entry.fullPackedSize < entry.fullUnpackedSize
                               ? entry.fullPackedSize
                               : entry.fullUnpackedSize;
    if (first != 0) {
      output.Preallocate(first);
      reservedSize = first;
      reserveLimit = entry.method == MethodStored ? first : entry.fullUnpackedSize;
    }
  }

  // 25. Decode or copy.
  if (!entry.Has(ContinuedFromPrevious)) {
    if (entry.method == MethodStored) {
      CopyStoredData(entry.fullUnpackedSize);
    } else {
      decoder->unpackedTarget = static_cast<int64_t>(entry.fullUnpackedSize);
      decoder->Unpack(entry.unpackVersion, entry.Has(SolidEntry));
    }
  }
  if (reader.IsOpen()) reader.SkipToNextBlock();

  // 26. The CRC decides whether the file stays. A file whose next volume is missing is
  // incomplete, not damaged: TextVolumeMissing has been logged by the switch; it is not kept.
  if (nextVolumeMissing) {
    RecordExitCode(ExitMinor);
    if (!skipSolid && !testOnly) output.CloseAndDelete();
  } else if (!skipSolid) {
    if (unpackedCrc != (entry.dataCrc ^ 0xFFFFFFFFu)) {
      UiError(archiveName, entry.Has(Encrypted) ? TextEncryptedCrcFailed : TextCrcFailed,
              workName);
      RecordExitCode(ExitDamaged);
      if (!testOnly) output.CloseAndDelete();
    } else if (!testOnly) {
      // Damaged data may end early: the reserved tail is not kept.
      if (reservedSize != 0) output.TruncateHere();
      output.SetTimes(&entry.modified);
      output.Close();
      output.SetAttributesByName(entry.attributes);
      lastExtracted = true;
    }
  }
  destination = nullptr;
  reserveLimit = 0;
  return FinishEntry(reader, extract);
}

bool Extractor::FinishEntry(ArchiveReader& reader, bool extracted) {
  // 27.
  if (nextVolumeMissing || !reader.IsOpen()) return false;
  if (!extracted) {
    if (reader.isSolid) return false;
    reader.SkipToNextBlock();
  }
  return true;
}

void Extractor::ExtractFolder(ExtractRequest& request, ArchiveReader& reader, bool nameUsable,
                              const char* workName) {
  const EntryBlock& entry = reader.entry;
  if (!nameUsable) {
    UiError(archiveName, TextCannotCreateFolder, workName);
    RecordExitCode(ExitCreateFailed);
    return;
  }
  int32_t result = CreateOneDirectory(targetName, WideOrNull(wideTargetName), entry.attributes);
  bool existed = false;
  if (result != CreateDirOk) {
    existed = PathExists(targetName, WideOrNull(wideTargetName));
    if (existed && !IsDirectoryAttr(GetAttributes(targetName, WideOrNull(wideTargetName)))) {
      // A file holds the folder's name: the replace prompt decides whether it goes.
      PrepareOutputFile(request, nullptr, targetName, wideTargetName, entry.fullUnpackedSize,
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
    UiError(archiveName, TextCannotCreateFolder, targetName);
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
      ReportCreateFailure(archivePath, settings.destination);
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
