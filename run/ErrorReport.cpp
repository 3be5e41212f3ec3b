#include "run/ErrorReport.h"

#include <cstdlib>

#include "run/LastError.h"
#include "run/RunState.h"
#include "crypt/SecureWipe.h"
#include "run/OpenFileTable.h"
#include "run/RunHooks.h"
#include "ui/Messages.h"
#include "ui/TextFormat.h"

namespace {

// An error line is formatted into this many bytes (longer lines are cut).
constexpr size_t kErrorLineCapacity = 1024;

}  // namespace

void ResetErrors() { Run().errorState.exitCode = ExitOk; }

void RecordExitCode(int32_t code) {
  int32_t& exitCode = Run().errorState.exitCode;
  switch (code) {
    case ExitMinor:
    case ExitUserBreak:
      if (exitCode == ExitOk) exitCode = code;
      break;
    case ExitFatal:
      if (exitCode == ExitOk || exitCode == ExitMinor) exitCode = code;
      break;
    default:
      exitCode = code;
      break;
  }
}

void EndRun(int32_t code) {
  RecordExitCode(code);
  CloseAllFiles();
  // The destructors of the owners never run on this way out: every password and key goes now.
  WipeAllSecrets();
  SecureWipe(Run().password, sizeof Run().password);
  Hooks().WaitForClose();
  // The code given here, not the merged one: a Cancel ends with 255 even after a CRC error.
  Hooks().EndProcess(code);
  std::abort();  // EndProcess must not return; never go on with the run if a hook does
}

int32_t FinishRunExitCode() {
  RunState& run = Run();
  if (run.errorCount > 0 && run.errorState.exitCode == ExitOk) RecordExitCode(ExitMinor);
  if (run.stopState != StopActive && run.errorState.exitCode == ExitOk) RecordExitCode(ExitUserBreak);
  return run.errorState.exitCode;
}

void LogError(const char* text) {
  RunState& run = Run();
  if (text == nullptr) {
    ++run.errorCount;
    return;
  }
  if (text[0] == 0) return;
  char line[kErrorLineCapacity];
  FormatWithName(line, sizeof line, "%s", text);  // a copy cut to the line's size
  Hooks().AppendErrorLine(line);
  ++run.errorCount;
}

void UiError(TextId textId, const char* name) {
  LastErrorKeeper keep;
  if (Run().stopState != StopActive) return;
  const char* format = LoadText(textId);
  if (format[0] == 0) return;
  char line[kErrorLineCapacity];
  FormatWithName(line, sizeof line, format, name);
  LogError(line);
}

void FailNoPassword(const char* name) {
  char line[kErrorLineCapacity];
  FormatWithName(line, sizeof line, LoadText(TextBadPassword), name);
  LogError(line);
  EndRun(ExitUserBreak);
}

void ReportOpenFailure(const char* fileName) {
  UiError(TextCannotOpen, fileName);
}

void ReportCreateFailure(const char* fileName) {
  UiError(TextCannotCreate, fileName);
}

void FailRead(const char* fileName) {
  UiError(TextReadError, fileName);
  EndRun(ExitFatal);
}

void FailWrite(const char* fileName) {
  UiError(TextWriteError, fileName);
  EndRun(ExitWriteFailed);
}

void FailClose(const char* fileName) {
  UiError(TextCloseError, fileName);
  EndRun(ExitFatal);
}

void FailSeek() {
  // The string table has no text for a seek failure: the run ends without a line.
  EndRun(ExitFatal);
}

void OutOfMemory() {
  // Through LogError, not UiError: shown and counted even when the run is stopping.
  LogError(LoadText(TextOutOfMemory));
  EndRun(ExitNoMemory);
}

bool AskRetryWrite(const char* fileName) {
  LastErrorKeeper keep;
  return Hooks().AskRetryWrite(fileName);
}
