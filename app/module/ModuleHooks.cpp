#include "app/module/ModuleHooks.h"

#include <windows.h>

#include <cstring>

#include <commctrl.h>

#include "app/ProgressPercent.h"
#include "app/SfxState.h"
#include "app/module/DialogIds.h"
#include "app/module/MessageLog.h"
#include "app/module/TempFolder.h"
#include "app/module/WindowText.h"
#include "ui/Messages.h"
#include "ui/TextFormat.h"

namespace {

// The retry question is formatted into this many bytes.
constexpr size_t kRetryTextCapacity = 1280;
// A log line: a loaded text with a file name.
constexpr size_t kLogLineCapacity = kLoadedTextCapacity + kPathCapacity;

ModuleHooks moduleHooks;

}  // namespace

ModuleHooks& TheModuleHooks() { return moduleHooks; }

bool ModuleHooks::UiFileStart(const char* name, bool skipping) {
  char line[kLogLineCapacity];
  FormatWithName(line, sizeof line, LoadText(skipping ? TextSkipping : TextExtracting), name);
  AppendLogLine(false, line);
  PumpOneMessage();
  return Run().stopState == StopActive;
}

void ModuleHooks::UiProgress(uint64_t total, uint64_t done) {
  HWND dialog = Sfx().startWindow;
  if (dialog != nullptr) {
    SendDlgItemMessageA(dialog, kIdProgress, PBM_SETPOS, ToPercentOf(done, total), 0);
  }
  PumpOneMessage();
}

void ModuleHooks::UiLogLine(const char* text) { AppendLogLine(false, text); }

void ModuleHooks::AppendErrorLine(const char* text) { AppendLogLine(true, text); }

ReplaceAnswer ModuleHooks::UiAskReplace(char*, uint32_t, bool, uint64_t) {
  // The replace dialog does not exist yet: as when it fails to open, the target is kept.
  return ReplaceNotShown;
}

bool ModuleHooks::UiAskNextVolume(char*) { return false; }

bool ModuleHooks::AskPassword(PasswordPurpose, const char*, char* out, size_t capacity) {
  // Nobody to ask: no password, and the run goes on (encrypted entries fail on their own).
  if (capacity > 0) out[0] = '\0';
  return false;
}

bool ModuleHooks::AskRetryWrite(const char* fileName) {
  char text[kRetryTextCapacity];
  FormatWithName(text, sizeof text, LoadText(TextWriteError), fileName);
  const int answer = ShowMessage(Sfx().errorOwner, text, TextErrorCaption,
                                 MB_ICONWARNING | MB_RETRYCANCEL);
  return answer == IDRETRY;
}

void ModuleHooks::PumpOneMessage() {
  MSG message;
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) return;
  if (GetMessageA(&message, nullptr, 0, 0) <= 0) return;
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

void ModuleHooks::WaitForClose() {
  SfxState& state = Sfx();
  state.closeOnly = 1;
  HWND dialog = state.startWindow;
  if (dialog != nullptr) SetControlText(dialog, IDOK, TextClose);
  state.extracting = 0;
  state.fatalStop = 1;
  // Without a start dialog there is no log to read and nothing to wait for.
  if (dialog == nullptr) {
    RemoveTempFolder(state);
    return;
  }
  // Also from inside the dialog's initialisation, while it is still hidden (silent mode 1).
  ShowWindow(dialog, SW_SHOWNORMAL);
  if (state.scriptLength == 0 && !state.logShown) {
    // Nothing to read: Install, which now only closes.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  // Sleep until a message comes rather than spin: the user may take a while to read.
  while (state.run.stopState != StopDismissed && IsWindow(dialog)) {
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) WaitMessage();
    PumpOneMessage();
  }
  RemoveTempFolder(state);
}

void ModuleHooks::EndProcess(int32_t code) {
  SecureZeroMemory(Run().password, sizeof Run().password);
  ExitProcess(static_cast<UINT>(code));
}
