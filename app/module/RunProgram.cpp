#include "app/module/RunProgram.h"

#include "app/ProgramCommand.h"
#include "app/SfxState.h"
#include "app/module/ActionLog.h"
#include "app/module/ShellLibrary.h"
#include "platform/FileSystem.h"
#include "platform/PathRules.h"
#include "platform/StringUtil.h"
#include "run/ErrorReport.h"

namespace {

// Waiting for a program: the longest wait for it to take input, and the step between looks
// at the message queue while it runs.
constexpr DWORD kInputIdleMs = 2000;
constexpr DWORD kWaitStepMs = 100;
// Time given to a document opened through the shell before the module goes on.
constexpr DWORD kTempSetupDocumentMs = 7000;
constexpr DWORD kPresetupDocumentMs = 200;
constexpr DWORD kSetupDocumentMs = 1000;

constexpr ULONG kLaunchOptions =
    SEE_MASK_NOCLOSEPROCESS | SEE_MASK_CONNECTNETDRV | SEE_MASK_FLAG_DDEWAIT;

HANDLE Launch(const ShellCalls& shell, const char* file, const char* parameters, bool install,
              bool errorInterface) {
  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = kLaunchOptions | (errorInterface ? 0 : SEE_MASK_FLAG_NO_UI);
  info.lpVerb = install ? "Install" : nullptr;
  info.lpFile = file;
  info.lpParameters = parameters;
  info.nShow = SW_SHOWNORMAL;
  if (!shell.executeEx(&info)) return nullptr;
  // A document handed to a running program has no process of its own.
  return info.hProcess != nullptr ? info.hProcess : INVALID_HANDLE_VALUE;
}

// Waits for the program to end; the start dialog is hidden meanwhile and the messages that
// reach it are dropped, so that nobody presses its buttons.
void WaitForProgram(SfxState& state, HANDLE process) {
  HWND dialog = state.startWindow;
  const bool hide = dialog != nullptr && IsWindowVisible(dialog);
  if (hide) ShowWindow(dialog, SW_HIDE);
  WaitForInputIdle(process, kInputIdleMs);
  while (WaitForSingleObject(process, kWaitStepMs) == WAIT_TIMEOUT) {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
  }
  if (hide) ShowWindow(dialog, SW_SHOWNORMAL);
}

void NotStarted(bool presetup, const char* what) {
  LogAction(true, TextProgramNotStarted, what);
  if (!presetup) RecordExitCode(ExitMinor);
}

}  // namespace

void RunProgram(SfxState& state, char* command, bool presetup) {
  char written[kScriptLineCapacity];
  StrCopy(written, sizeof written, command);
  ProgramCommand parts;
  if (!SplitProgramCommand(command, kScriptLineCapacity, state.switchTail, parts)) {
    NotStarted(presetup, written);
    return;
  }
  char fullPath[kPathCapacity];
  const char* file = parts.file;
  const bool exists = PathExists(file);
  if (exists && FullPathOf(file, fullPath, sizeof fullPath)) file = fullPath;
  if (presetup && !exists) {
    char withExe[kPathCapacity];
    const bool exeExists = StrCopy(withExe, sizeof withExe, parts.file) != nullptr &&
                           StrAppend(withExe, sizeof withExe, ".exe") != nullptr &&
                           PathExists(withExe);
    if (!exeExists) {
      LogAction(false, TextCommandSkipped, written);
      return;
    }
  }
  const ShellCalls* shell = ShellFunctions();
  if (shell == nullptr) {
    NotStarted(presetup, written);
    return;
  }
  HANDLE process = Launch(*shell, file, parts.parameters, parts.install, false);
  // Once more as written, quote and all, with the shell's own error message allowed.
  if (process == nullptr) process = Launch(*shell, command, parts.parameters, parts.install, true);
  if (process == nullptr) {
    NotStarted(presetup, written);
    return;
  }
  if (process != INVALID_HANDLE_VALUE) {
    if (state.tempMode || presetup) WaitForProgram(state, process);
    CloseHandle(process);
  }
  if (HasExtension(parts.file, "exe")) return;
  Sleep(state.tempMode && !presetup ? kTempSetupDocumentMs
                                    : presetup ? kPresetupDocumentMs : kSetupDocumentMs);
}
