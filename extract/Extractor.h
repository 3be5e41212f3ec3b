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

class Extractor : public UnpackStream {
 public:
  Extractor();
  ~Extractor() override;

  // The whole run over every archive of the request. At the end: ExitMinor when nothing was
  // created or decoded, and when error lines were logged while no code was recorded.
  void ExtractAll(ExtractRequest& request);
  // One archive: archiveName must have been set (ExtractAll does it).
  void ExtractOneArchive(ExtractRequest& request);
  // Handles the block FetchHeader just read (headerSize is its result); false ends the
  // current archive.
  bool ExtractEntry(ExtractRequest& request, ArchiveReader& reader, int32_t headerSize);

  int32_t FileCount() const { return fileCount; }
  const char* TargetName() const { return targetName; }

  char archiveName[kPathCapacity] = {};
  WideChar wideArchiveName[kPathCapacity] = {};

 private:
  void ExtractFolder(ExtractRequest& request, ArchiveReader& reader, bool nameUsable,
                     const char* workName);
  // The end of an entry: false when the archive must end here.
  bool FinishEntry(ArchiveReader& reader, bool extracted);
  void BuildMaskLists(ExtractRequest& request);

  std::unique_ptr<LzDecoder> decoder;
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
