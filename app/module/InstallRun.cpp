#include "app/module/InstallRun.h"

#include <windows.h>

#include <cstring>

#include "run/ErrorReport.h"
#include "app/RunExtraction.h"
#include "app/ScriptLoad.h"
#include "app/SfxState.h"
#include "app/module/ModuleHooks.h"
#include "platform/FileSystem.h"
#include "ui/Messages.h"

namespace {

// The summary of a run that logged errors, chosen by the exit code.
TextId SummaryTextId(int32_t exitCode) {
  if (exitCode == ExitCreateFailed) return TextNotCreated;
  if (exitCode == ExitDamaged) return TextDamaged;
  return TextSomeError;
}

}  // namespace

bool EnterDestination(SfxState& state, const char* folder) {
  CreateDirectoryChain(folder, nullptr, false);
  if (folder[0] != '\0' && SetCurrentDirectoryA(folder)) return true;

  // The folder in double quotes, a line feed, then the text.
  char text[kPathCapacity + kLoadedTextCapacity + 4];
  const size_t folderLength = strnlen(folder, kPathCapacity - 1);
  size_t at = 0;
  text[at++] = '"';
  std::memcpy(text + at, folder, folderLength);
  at += folderLength;
  text[at++] = '"';
  text[at++] = '\n';
  const char* reason = LoadText(TextFolderUnusable);
  std::memcpy(text + at, reason, std::strlen(reason) + 1);
  MessageBoxA(state.startWindow, text, LoadText(TextErrorCaption), MB_ICONEXCLAMATION);
  RecordExitCode(ExitMinor);
  ++state.run.errorCount;
  return false;
}

void RunWithoutDialog(SfxState& state) {
  state.logShown = false;
  LoadScript(state.modulePath, &state.scriptText, &state.scriptLength);
  if (state.run.stopState != StopActive) return;

  // Without a script Path the destination is the folder the module was started in.
  char destination[kPathCapacity];
  const DWORD length = GetCurrentDirectoryA(sizeof destination, destination);
  if (length == 0 || length >= sizeof destination) destination[0] = '\0';
  if (!EnterDestination(state, destination)) return;

  state.extracting = 1;
  RunExtraction(state.modulePath);
  state.extracting = 0;

  if (state.run.errorCount > 0) {
    // The dialog will show this summary and wait for Close; for now it goes to the debug
    // channel beside the error lines.
    state.closeOnly = 1;
    TheModuleHooks().UiLogLine(LoadText(SummaryTextId(state.run.errorState.exitCode)));
  }
}
