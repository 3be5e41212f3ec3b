#include "app/module/ModuleHooks.h"

#include <windows.h>

#include <cstring>

#include <commctrl.h>

#include "app/ProgressPercent.h"
#include "app/SfxState.h"
#include "app/module/DialogIds.h"
#include "app/module/MessageLog.h"
#include "app/module/ShellLibrary.h"
#include "app/module/TempFolder.h"
#include "app/module/WindowText.h"
#include "ui/Messages.h"
#include "ui/TextFormat.h"
#include "ui/module/Prompts.h"

namespace {

// The retry question is formatted into this many bytes.
constexpr size_t kRetryTextCapacity = 1280;
// A log line: a loaded text with a file name.
constexpr size_t kLogLineCapacity = kLoadedTextCapacity + kPathCapacity;

ModuleHooks moduleHooks;

// The shell's icon for a file (null when the shell cannot give one); the caller destroys it.
HICON FileIcon(const char* name) {
  const ShellCalls* shell = ShellFunctions();
  SHFILEINFOA info = {};
  if (shell == nullptr || shell->getFileInfo(name, 0, &info, sizeof info, SHGFI_ICON) == 0) {
    return nullptr;
  }
  return info.hIcon;
}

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

ReplaceAnswer ModuleHooks::UiAskReplace(char* name, uint32_t newDosTime, bool,
                                        uint64_t newSize) {
  SfxState& state = Sfx();
  for (;;) {
    const ReplaceTexts texts{LoadText(TextByteUnit), LoadText(TextModified), FileIcon(name)};
    const ReplaceChoice choice =
        AskReplaceChoice(state.instance, state.startWindow, name, newSize, newDosTime, texts);
    // A prompt that never opened did not take the icon.
    if (choice == ChoiceFailed && texts.icon != nullptr) DestroyIcon(texts.icon);
    switch (choice) {
      case ChoiceYes:
      case ChoiceYesToAll:
        // A read-only file the user agreed to replace is made writable first.
        SetFileAttributesA(name, FILE_ATTRIBUTE_NORMAL);
        return choice == ChoiceYes ? ReplaceYes : ReplaceAll;
      case ChoiceNo:
        return ReplaceNo;
      case ChoiceNoToAll:
        return ReplaceNone;
      case ChoiceCancel:
        return ReplaceCancel;
      case ChoiceRename:
        // Cancel in the rename prompt asks about the same file again.
        if (AskNewName(state.instance, state.startWindow, name) == PromptOk) return ReplaceRename;
        continue;
      case ChoiceFailed:
      default:
        return ReplaceNotShown;
    }
  }
}

bool ModuleHooks::UiAskNextVolume(char* volumeName) {
  SfxState& state = Sfx();
  return AskVolumeName(state.instance, state.startWindow, volumeName, LoadText(TextNextVolume),
                       LoadText(TextAllFiles)) == PromptOk;
}

bool ModuleHooks::AskPassword(PasswordPurpose purpose, const char* name, char* out,
                              size_t capacity) {
  if (capacity == 0) return false;
  SfxState& state = Sfx();
  RunState& run = Run();
  // Asked once per run: the first password typed serves every later request.
  if (run.password[0] == '\0') {
    HWND owner = state.startWindow;
    // The headers are read before the start dialog shows (its script): then it owns nothing.
    if (purpose == PasswordForHeaders && owner != nullptr && !IsWindowVisible(owner)) {
      owner = nullptr;
    }
    const PromptResult result =
        AskPasswordText(state.instance, owner, name, run.password, sizeof run.password);
    if (result == PromptCancelled) {
      out[0] = '\0';
      run.stopState = StopCancelled;
      return false;
    }
  }
  const size_t length = strnlen(run.password, capacity - 1);
  std::memcpy(out, run.password, length);
  out[length] = '\0';
  return length > 0;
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
  if (dialog != nullptr) {
    SetControlText(dialog, IDOK, TextClose);
    // Install was disabled while extracting; as Close it must be usable.
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
  }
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
