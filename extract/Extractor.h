// The extraction driver: turns the entries of the request's archives into files and folders
// below the destination (or, for the test command, decodes and checks them without writing).
//
// The module builds an ExtractRequest (command 'X', mask "*", its own path) and calls
// ExtractAll on an Extractor; the kiv tool calls ExtractArchive. The outcome is the run's
// merged exit code (Run().errorState) and the log lines written through the hooks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include "crypt/SecureWipe.h"
#include "extract/ExtractOptions.h"
#include "platform/Types.h"
#include "platform/Wildcard.h"
#include "unpack/UnpackStream.h"

class ArchiveReader;
class DiskFile;
class LzDecoder;
struct EntryBlock;

class Extractor {
 public:
  Extractor();
  ~Extractor();
  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;

  // The whole run over every archive of the request. At the end: ExitMinor when nothing was
  // created or decoded, and when error lines were logged while no code was recorded.
  void ExtractAll(ExtractRequest& request);
  // One archive: the one ExtractAll has just named.
  void ExtractOneArchive(ExtractRequest& request);
  // Handles the block FetchHeader just read (headerSize is its result); false ends the
  // current archive.
  bool ExtractEntry(ExtractRequest& request, ArchiveReader& reader, int32_t headerSize);

  int32_t FileCount() const { return fileCount; }
  const char* TargetName() const { return targetName; }

 private:
  // The names an entry is shown and created under.
  struct EntryNames {
    char work[kPathCapacity];     // the narrow name: shown, and joined to the destination
    WideChar wide[kPathCapacity]; // the wide name when it is usable, else empty
    bool usable;                  // the name may name a target
    bool fromWide;                // work is the exact narrow form of the wide name
  };

  // Opens the next volume when the archive goes on there; false (logged) when it is missing.
  bool GoOnInNextVolume(ArchiveReader& reader);
  // Stop markers, service data and end blocks; false ends the current archive.
  bool HandleOtherBlock(ExtractRequest& request, ArchiveReader& reader);
  void HandleServiceBlock(ExtractRequest& request, ArchiveReader& reader);
  // An end block that marks a further volume leads on to it.
  bool GoOnAfterEndBlock(ArchiveReader& reader);
  // One entry from its header to its end: false ends the current archive.
  bool HandleEntry(ExtractRequest& request, ArchiveReader& reader);
  // Fills the entry's working names; true when the request's masks want the entry.
  bool ResolveEntryName(const EntryBlock& entry, EntryNames& names) const;
  static void TakeWideName(const EntryBlock& entry, EntryNames& names);
  // False (logged) when no password is known or given for an encrypted entry.
  bool AskEntryPassword(const char* workName);
  // Sets targetName and wideTargetName (empty when the name cannot name a target).
  void ResolveTargets(const ExtractRequest& request, const EntryBlock& entry, EntryNames& names);
  // Sets wideTargetName; false when the entry cannot be created under the wide name.
  bool ResolveWideTarget(const ExtractRequest& request, const EntryNames& names);
  bool IsMethodKnown(const EntryBlock& entry, const char* workName);
  bool ExtractFolderEntry(ExtractRequest& request, ArchiveReader& reader, const EntryNames& names,
                          bool wanted, bool testCommand);
  void ExtractFolder(ExtractRequest& request, ArchiveReader& reader, bool nameUsable,
                     const char* workName);
  // Creates the output file at targetName; false (reported unless the user skipped it)
  // when the entry is not to be written.
  bool CreateTargetFile(ExtractRequest& request, const EntryBlock& entry, const char* workName,
                        bool nameUsable, DiskFile& output);
  bool RetryWithCleanName(ExtractRequest& request, const EntryBlock& entry, const char* workName,
                          DiskFile& output);
  [[noreturn]] void RefuseDeviceTarget(DiskFile& output);
  // Points the stream at the entry's packed data and the output (none when testing).
  void StartStream(ArchiveReader& reader, const EntryBlock& entry, DiskFile& output,
                   bool testOnly, bool skipSolid);
  // Reserves the output file's space through the stream when the sizes make it worthwhile.
  void ReserveSpace(ArchiveReader& reader, const EntryBlock& entry, bool testOnly);
  void DecodeOrCopy(const EntryBlock& entry);
  // Keeps the written file when its data is whole and its CRC matches; deletes it otherwise.
  void KeepOrDiscard(const EntryBlock& entry, DiskFile& output, const char* workName,
                     bool testOnly, bool skipSolid);
  // The end of an entry (decoded: its data went through the stream): false when the archive
  // must end here.
  bool FinishEntry(ArchiveReader& reader, bool decoded);
  void BuildMaskLists(ExtractRequest& request);

  // First, so that the stream lies at the extractor's own address (shorter code in the
  // size-limited module); before the decoder, which reads and writes through it.
  UnpackStream stream;
  std::unique_ptr<LzDecoder> decoder;
  char archiveName[kPathCapacity] = {};
  WideChar wideArchiveName[kPathCapacity] = {};
  char commandLetter = 0;
  // The last entry met goes on in the next volume (after decoding: its last part read does).
  bool entryContinues = false;
  int32_t fileCount = 0;
  char entryPassword[kPasswordCapacity] = {};
  SecretRegion passwordRegion{entryPassword, sizeof entryPassword};  // wiped at the end
  bool lastExtracted = false;
  bool stopAtNextEntry = false;
  char targetName[kPathCapacity] = {};
  WideChar wideTargetName[kPathCapacity] = {};
  // The request's masks as the matcher takes them (pointers into maskStore).
  std::unique_ptr<char[]> maskStore;
  std::unique_ptr<const char*[]> maskPointers;
  MaskLists maskLists;
};

// The kiv tool's and the tests' way in: one archive, one run.
struct ExtractSettings {
  const char* destination = nullptr;  // folder for the targets; null or empty: current folder
  const char* password = nullptr;     // null or empty: asked through the hooks when needed
  int32_t overwriteMode = OverwriteAsk;
  bool testOnly = false;              // the test command: decode and check, write nothing
  bool restoreSecurity = false;
  const char* const* masks = nullptr; // names or wildcard masks; none: "*"
  size_t maskCount = 0;
};

// Extracts (or tests) the archive with a fresh Extractor and returns the run's exit code
// (Run().errorState.exitCode after the end-of-run rules). Fatal failures end the process
// through EndRun and the hooks, as everywhere. A destination that does not fit the path
// buffers is refused: TextCannotCreate with the destination, ExitCreateFailed.
int32_t ExtractArchive(const char* archivePath, const ExtractSettings& settings);
