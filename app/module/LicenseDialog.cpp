#include "app/module/LicenseDialog.h"

#include <richedit.h>

#include "app/SfxState.h"
#include "app/module/DialogIds.h"
#include "app/module/ScriptPasses.h"
#include "ui/module/DialogHook.h"
#include "ui/module/HtmlView.h"

namespace {

constexpr LPARAM kLicenseTextLimit = 65536;

void InitLicenseDialog(SfxState& state, HWND dialog) {
  if (state.appBitmap != nullptr) {
    SendDlgItemMessageA(dialog, kIdLicensePicture, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(state.appBitmap));
  }
  // Rich edit messages: a plain edit control ignores them.
  SendDlgItemMessageA(dialog, kIdLicenseArea, EM_EXLIMITTEXT, 0, kLicenseTextLimit);
  SendDlgItemMessageA(dialog, kIdLicenseArea, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_BTNFACE));
  RunScriptPass(dialog, PassLicense);
  if (state.licenseText == nullptr) {
    // Nothing to accept: the dialog ends before it is shown.
    EndDialog(dialog, 1);
    return;
  }
  if (state.licenseView != nullptr) {
    ShowHtmlText(state.licenseView, state.instance, GetDlgItem(dialog, kIdLicenseArea),
                 state.licenseText);
  }
  ReleaseScriptText(state.licenseText);
}

}  // namespace

INT_PTR CALLBACK LicenseDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  DialogHook(dialog, message, kLicenseDialogName);
  switch (message) {
    case WM_INITDIALOG:
      InitLicenseDialog(Sfx(), dialog);
      // The focus on Accept: given to the text, the dialog would select all of it.
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

bool RunLicenseDialog(HWND owner) {
  // A dialog that cannot be shown was not accepted.
  return DialogBoxParamA(Sfx().instance, kLicenseDialogName, owner, LicenseDialogProc, 0) == 1;
}
