#include "app/module/Startup.h"

#include <windows.h>

#include "app/CommandLine.h"
#include "app/SfxState.h"
#include "crypt/SecureWipe.h"
#include "platform/Dbcs.h"
#include "platform/Memory.h"
#include "run/ErrorReport.h"
#include "ui/Messages.h"

namespace {

constexpr const char kModuleNameVariable[] = "sfxname";
constexpr WORD kIconId = 100;
constexpr WORD kBitmapId = 101;

}  // namespace

void StoreModulePath(SfxState& state) {
  const DWORD capacity = sizeof state.modulePath;
  const DWORD length = GetModuleFileNameA(nullptr, state.modulePath, capacity);
  // A cut path is not terminated on older systems and names another file on all of them.
  if (length >= capacity) state.startTooLong = true;
  if (length == 0 || length >= capacity) state.modulePath[0] = '\0';
  state.modulePath[capacity - 1] = '\0';
  SetEnvironmentVariableA(kModuleNameVariable, state.modulePath);
}

void LoadModuleImages(SfxState& state) {
  state.instance = GetModuleHandleA(nullptr);
  state.appIcon = LoadIconA(state.instance, MAKEINTRESOURCEA(kIconId));
  state.appBitmap = LoadBitmapA(state.instance, MAKEINTRESOURCEA(kBitmapId));
}

void StartUp(SfxState& state) {
  // The path and string functions rely on the lead-byte table from here on.
  BuildDbcsTable();
  ReadCommandLine(GetCommandLineA(), state);
  StoreModulePath(state);
  LoadModuleImages(state);
}

void LoadMessages(SfxState& state) {
  if (LoadMessageTable(state.messages, state.modulePath) == MessagesNoMemory) OutOfMemory();
  DetectReadingOrder(state.messages);
  UseMessageTable(&state.messages);
}

int FinishRun(SfxState& state) {
  RunState& run = state.run;
  SecureZeroMemory(run.password, sizeof run.password);
  // Keys derived during the run stay in the process-wide cache until wiped here.
  WipeAllSecrets();
  if (state.scriptLength > 0) MemFree(state.scriptText);
  state.scriptText = nullptr;
  state.scriptLength = 0;
  // Icon 100 comes from LoadIconA and is shared: the system frees it with the process.
  if (state.appBitmap != nullptr) DeleteObject(state.appBitmap);
  state.appBitmap = nullptr;
  // A stopped run with no other code ends as a user break (255 merges only over 0).
  if (run.errorState.exitCode == ExitOk && run.stopState != StopActive) {
    run.errorState.exitCode = ExitUserBreak;
  }
  run.stopState = StopDismissed;
  return run.errorState.exitCode;
}
