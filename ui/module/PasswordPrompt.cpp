// GETPASSWORD1: the name the password is for, and a box that hides what is typed.
#include "ui/module/Prompts.h"

#include "crypt/SecureWipe.h"
#include "ui/module/DialogHook.h"
#include "ui/module/PromptWipe.h"

namespace {

struct PasswordRequest {
  const char* name;
  char* out;
  size_t capacity;
};

INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogHook(dialog, message, kPasswordDialogName);
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      const PasswordRequest* request = reinterpret_cast<const PasswordRequest*>(lParam);
      SetDlgItemTextA(dialog, kIdPasswordName, request->name);
      SendDlgItemMessageA(dialog, kIdPasswordBox, EM_LIMITTEXT, request->capacity - 1, 0);
      return TRUE;  // the focus on the password box, the first control that takes it
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id != IDOK && id != IDCANCEL) break;
      const PasswordRequest* request =
          reinterpret_cast<const PasswordRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
      // Read straight into the caller's buffer: there is no other copy to wipe.
      if (id == IDOK) {
        GetDlgItemTextA(dialog, kIdPasswordBox, request->out, static_cast<int>(request->capacity));
      }
      WipeEditControl(GetDlgItem(dialog, kIdPasswordBox));
      EndDialog(dialog, id == IDOK ? PromptOk : PromptCancelled);
      return TRUE;
    }
    default:
      break;
  }
  return FALSE;
}

}  // namespace

PromptResult AskPasswordText(HINSTANCE instance, HWND owner, const char* name, char* out,
                             size_t capacity) {
  if (capacity == 0) return PromptFailed;
  out[0] = '\0';
  PasswordRequest request{name, out, capacity};
  const INT_PTR result = DialogBoxParamA(instance, kPasswordDialogName, owner, PasswordDialogProc,
                                         reinterpret_cast<LPARAM>(&request));
  out[capacity - 1] = '\0';
  if (result == PromptOk) return PromptOk;
  SecureWipe(out, capacity);
  return result == PromptCancelled ? PromptCancelled : PromptFailed;
}
