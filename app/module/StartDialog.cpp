#include "app/module/StartDialog.h"

#include <richedit.h>

#include <cstring>
#include <initializer_list>

#include "app/RunExtraction.h"
#include "app/ScriptLoad.h"
#include "app/SfxState.h"
#include "app/module/BrowseFolder.h"
#include "app/module/DialogIds.h"
#include "app/module/Destination.h"
#include "app/module/PathCommand.h"
#include "app/module/TempFolder.h"
#include "app/module/LicenseDialog.h"
#include "app/module/MessageLog.h"
#include "app/module/ScriptPasses.h"
#include "app/module/WindowText.h"
#include "run/ErrorReport.h"
#include "ui/Messages.h"
#include "ui/module/DialogHook.h"
#include "ui/module/HtmlView.h"

namespace {

// The log holds far more than an edit control's default 32 KB of text.
constexpr LPARAM kLogTextLimit = 4194304;
// The default intro text: a space and six strings, each at most one loaded text long.
constexpr size_t kDefaultIntroCapacity = 1 + 6 * kLoadedTextCapacity;

void EnableControl(HWND dialog, int id, bool enable) {
  EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

// Replaces the plain edit control 103 by a rich edit control of the same place, so that
// error lines can be bold and red. Without the rich edit library the plain one stays.
void ReplaceTextAreaByRichEdit(HWND dialog) {
  HWND plain = GetDlgItem(dialog, kIdTextArea);
  if (plain == nullptr) return;
  RECT rect;
  GetWindowRect(plain, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  SetWindowLongPtrA(plain, GWLP_ID, 0);
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | WS_TABSTOP |
                      ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY;
  HWND rich = CreateWindowExA(0, "RichEdit", "", style, rect.left, rect.top,
                              rect.right - rect.left + 1, rect.bottom - rect.top + 1, dialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdTextArea)),
                              Sfx().instance, nullptr);
  if (rich == nullptr) {
    SetWindowLongPtrA(plain, GWLP_ID, kIdTextArea);
    return;
  }
  SetWindowPos(rich, plain, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  DestroyWindow(plain);
  SendMessageA(rich, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), FALSE);
  SendMessageA(rich, EM_EXLIMITTEXT, 0, kLogTextLimit);
}

void ShowDefaultIntro(SfxState& state, HWND dialog) {
  char text[kDefaultIntroCapacity];
  size_t length = 0;
  text[length++] = ' ';
  for (TextId id : {TextHelpInstall, TextHelpBrowse, TextHelpItemEnd, TextHelpBreak,
                    TextHelpCreated, TextHelpEnd}) {
    const char* piece = LoadText(id);
    const size_t pieceLength = std::strlen(piece);
    std::memcpy(text + length, piece, pieceLength);
    length += pieceLength;
  }
  text[length] = '\0';
  if (state.introView != nullptr) {
    ShowHtmlText(state.introView, state.instance, GetDlgItem(dialog, kIdTextArea), text);
  }
}

void InitStartDialog(SfxState& state, HWND dialog) {
  state.startWindow = dialog;
  state.errorOwner = dialog;
  if (state.appIcon != nullptr) {
    SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state.appIcon));
  }
  if (state.appBitmap != nullptr) {
    SendDlgItemMessageA(dialog, kIdStartPicture, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(state.appBitmap));
  }
  ReplaceTextAreaByRichEdit(dialog);

  char folder[kPathCapacity];
  const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
  if (length > 0 && length < sizeof folder) SetDlgItemTextA(dialog, kIdDestination, folder);
  EnableAutoComplete(GetDlgItem(dialog, kIdDestination));

  state.logShown = false;
  if (state.startTooLong) {
    // Nothing is read or extracted on a cut path or command line: the log says why, and the
    // dialog waits for Close.
    LogError(LoadText(TextStartTooLong));
    EndRun(ExitFatal);
  }
  LoadScript(state.modulePath, &state.scriptText, &state.scriptLength);
  const bool hasScript = state.scriptLength > 0 && state.scriptText != nullptr;
  if (hasScript) RunScriptPass(dialog, PassPrescan);
  if (!state.logShown && state.silentMode == SilentNone) ShowDefaultIntro(state, dialog);

  if (hasScript) {
    RunScriptPass(dialog, PassIntro);
    if (state.introText != nullptr) {
      if (state.silentMode == SilentNone && state.introView != nullptr) {
        ShowHtmlText(state.introView, state.instance, GetDlgItem(dialog, kIdTextArea),
                     state.introText);
      }
      ReleaseScriptText(state.introText);
    }
    if (state.silentMode != SilentAtOnce && !RunLicenseDialog(dialog)) {
      state.run.stopState = StopCancelled;
      EndDialog(dialog, 1);
      return;
    }
    RunScriptPass(dialog, PassTempMode);
  }

  if (state.silentMode == SilentNoDestination) EnableControl(dialog, kIdDestination, false);
  if (state.tempMode) {
    EnableControl(dialog, kIdBrowse, false);
    EnableControl(dialog, kIdDestination, false);
  }
  if (state.silentMode != SilentNone && state.run.stopState == StopActive) {
    // Silent mode 1 extracts before the dialog is first shown; other modes show it and start.
    const WPARAM install = MAKEWPARAM(IDOK, BN_CLICKED);
    if (state.silentMode == SilentAtOnce) {
      SendMessageA(dialog, WM_COMMAND, install, 0);
    } else {
      // The dialog shows itself only once its queue is empty, which the posted Install
      // would not let happen before the extraction ends.
      ShowWindow(dialog, SW_SHOWNORMAL);
      PostMessageA(dialog, WM_COMMAND, install, 0);
    }
  }
  if (state.fatalStop) SetControlText(dialog, IDOK, TextClose);
}

// The summary of a run that logged errors, chosen by the exit code.
TextId SummaryTextId(int32_t exitCode) {
  if (exitCode == ExitCreateFailed) return TextNotCreated;
  if (exitCode == ExitDamaged) return TextDamaged;
  return TextSomeError;
}

void ShowOutcome(SfxState& state, HWND dialog) {
  if (state.run.errorCount == 0) {
    EndDialog(dialog, 1);
    return;
  }
  // The dialog stays open with the log; Install now only closes it.
  state.closeOnly = 1;
  SetControlText(dialog, IDOK, TextClose);
  char summary[kLoadedTextCapacity];
  std::strcpy(summary, LoadText(SummaryTextId(state.run.errorState.exitCode)));
  // The focus on Close: the dialog gives it back there when the box closes (given back to
  // the log, it would select the whole log).
  SetFocus(GetDlgItem(dialog, IDOK));
  ShowMessage(dialog, summary, TextErrorCaption, MB_ICONEXCLAMATION);
  LogCaretToEnd();
}

void Install(SfxState& state, HWND dialog) {
  // A second Install that reaches the dialog while the first extracts (a click posted before
  // the button was disabled, dispatched by the extraction's message pump) would extract again
  // inside the first, into a second temporary folder that nobody removes.
  if (state.extracting) return;
  char destination[kPathCapacity];
  GetDlgItemTextA(dialog, kIdDestination, destination, sizeof destination);
  if (state.closeOnly) {
    if (state.fatalStop) state.run.stopState = StopDismissed;
    EndDialog(dialog, 1);
    return;
  }
  if (state.fatalStop) {
    state.run.stopState = StopDismissed;
    ShowOutcome(state, dialog);
    return;
  }
  HWND log = GetDlgItem(dialog, kIdTextArea);
  if (state.run.errorCount == 0 && state.logShown) SetWindowTextA(log, "");
  SetFocus(log);
  // Temporary mode: a folder made now by this run, never one that happens to exist.
  if (state.tempMode && !CreateTempFolder(state, destination)) {
    ReportUnusableFolder(state, destination);
    EndDialog(dialog, 0);
    return;
  }
  if (state.tempMode) SetDlgItemTextA(dialog, kIdDestination, destination);
  if (!EnterDestination(state, destination)) {
    EndDialog(dialog, 0);
    return;
  }
  SaveRememberedPath(state, destination);

  state.extracting = 1;
  EnableControl(dialog, kIdBrowse, false);
  EnableControl(dialog, kIdDestination, false);
  EnableControl(dialog, IDOK, false);
  RunScriptPass(dialog, PassPresetup);
  RunScriptPass(dialog, PassDelete);
  // The extraction starts from a clean error state; a Delete command skipped before it still
  // keeps the run from ending with 0.
  const int32_t actionsExitCode = state.run.errorState.exitCode;
  RunExtraction(state.modulePath);
  if (actionsExitCode != ExitOk) RecordExitCode(actionsExitCode);
  // Also after a Cancel seen at the start of an entry: shortcuts of what was extracted.
  RunScriptPass(dialog, PassShortcut);
  EnableControl(dialog, IDOK, true);
  state.extracting = 0;
  ShowOutcome(state, dialog);
}

void Browse(HWND dialog) {
  char prompt[kLoadedTextCapacity];
  std::strcpy(prompt, LoadText(TextChooseFolder));
  char folder[kPathCapacity];
  if (BrowseForFolder(dialog, prompt, folder)) SetDlgItemTextA(dialog, kIdDestination, folder);
}

void Cancel(SfxState& state, HWND dialog) {
  // With errors on screen during extraction the dialog stays, so the log can be read; the
  // extraction stops at its next check.
  if (state.extracting && state.run.errorCount > 0) {
    state.run.stopState = StopCancelled;
    return;
  }
  state.run.stopState = StopDismissed;
  EndDialog(dialog, 0);
}

}  // namespace

INT_PTR CALLBACK StartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  DialogHook(dialog, message, kStartDialogName);
  SfxState& state = Sfx();
  switch (message) {
    case WM_INITDIALOG:
      InitStartDialog(state, dialog);
      // After a silent run with errors the focus stays on Close; the default (the first
      // control that takes it, the log, since the destination is disabled) would select the
      // whole log.
      return state.closeOnly ? FALSE : TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          Install(state, dialog);
          return TRUE;
        case IDCANCEL:
          Cancel(state, dialog);
          return TRUE;
        case kIdBrowse:
          Browse(dialog);
          return TRUE;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

INT_PTR RunStartDialog(HINSTANCE instance) {
  return DialogBoxParamA(instance, kStartDialogName, nullptr, StartDialogProc, 0);
}
