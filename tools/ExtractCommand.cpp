// kiv x and kiv t: extraction and testing through the extraction driver.
#include <cstdio>
#include <string>

#include "run/ErrorReport.h"
#include "run/RunState.h"
#include "archive/ArchiveReader.h"
#include "archive/ArchiveTexts.h"
#include "extract/Extractor.h"
#include "platform/FileSystem.h"
#include "tools/Commands.h"

namespace {

// The driver treats a file without an archive as the module does (ExitMinor, no line: the module
// only ever opens itself). On the command line the user gets the reason: TextUnknownArchive with
// the file's name, and the same exit code. False when the file opens but holds no archive.
bool LooksLikeArchive(const char* path) {
  ArchiveReader probe;
  probe.reportErrors = false;
  if (!probe.OpenExisting(path)) return true;  // the driver reports the open failure
  if (probe.IdentifyArchive(true)) return true;
  if (Run().errorCount == 0) UiError(TextUnknownArchive, path);
  return false;
}

}  // namespace

int RunExtractCommand(const ToolOptions& options, TerminalHooks& hooks) {
  RunState& run = Run();
  if (options.overwrite == ChoiceReplaceAll) run.overwriteAll = 1;
  if (options.overwrite == ChoiceKeepAll) run.skipExisting = 1;

  if (!LooksLikeArchive(options.archive.c_str())) {
    RecordExitCode(ExitMinor);
    return FinishRunExitCode();
  }
  ExtractSettings settings;
  settings.testOnly = options.command == 't';
  settings.password = options.passwordGiven ? options.password.c_str() : nullptr;
  std::string destination;
  if (!settings.testOnly && !options.paths.empty()) {
    destination = options.paths[0];
    if (!IsDirectoryAttr(GetAttributes(destination.c_str())) &&
        CreateDirectoryChain(destination.c_str(), nullptr, false) != CreateDirOk &&
        !IsDirectoryAttr(GetAttributes(destination.c_str()))) {
      fprintf(stderr, "kiv: cannot create the destination folder %s\n", destination.c_str());
      RecordExitCode(ExitCreateFailed);
      return FinishRunExitCode();
    }
    settings.destination = destination.c_str();
  }
  const int32_t result = ExtractArchive(options.archive.c_str(), settings);
  if (result != ExitOk) RecordExitCode(result);
  const int32_t code = FinishRunExitCode();
  hooks.FinishProgress();
  if (settings.testOnly && code == ExitOk && !options.quiet) printf("kiv: all entries are sound\n");
  return code;
}
