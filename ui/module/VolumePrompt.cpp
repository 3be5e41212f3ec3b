// ASKNEXTVOL: the full name of the volume that is needed, a field to change it and a file
// chooser behind Browse.
#include "ui/module/Prompts.h"

#include <cderr.h>
#include <commdlg.h>

#include <cstring>

#include "platform/PathRules.h"
#include "platform/Types.h"
#include "ui/module/DialogHook.h"

namespace {

struct VolumeRequest {
  char* name;
  const char* title;
  const char* allFiles;
  HINSTANCE instance;
};

void Browse(HWND dialog, const VolumeRequest& request) {
  // The chooser starts from what the field holds now (the user may have typed a folder).
  char chosen[kPathCapacity];
  GetDlgItemTextA(dialog, kIdVolumeName, chosen, sizeof chosen);
  char pattern[kPathCapacity];
  std::strcpy(pattern, NameOfPath(chosen));
  if (ChooseFile(request.instance, dialog, request.title, chosen, pattern, request.allFiles)) {
    SetDlgItemTextA(dialog, kIdVolumeName, chosen);
  }
}

INT_PTR CALLBACK VolumeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogHook(dialog, message, kNextVolumeDialogName);
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      const VolumeRequest* request = reinterpret_cast<const VolumeRequest*>(lParam);
      SendDlgItemMessageA(dialog, kIdVolumeName, EM_LIMITTEXT, kPathCapacity - 1, 0);
      SetDlgItemTextA(dialog, kIdVolumeName, request->name);
      // The focus on OK: retrying is the usual answer once the volume is back in place.
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    }
    case WM_COMMAND: {
      const VolumeRequest* request =
          reinterpret_cast<const VolumeRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
      switch (LOWORD(wParam)) {
        case kIdVolumeBrowse:
          Browse(dialog, *request);
          return TRUE;
        case IDOK:
          GetDlgItemTextA(dialog, kIdVolumeName, request->name, kPathCapacity);
          EndDialog(dialog, PromptOk);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, PromptCancelled);
          return TRUE;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
  return FALSE;
}

// Appends text and its terminator to a filter list at *at; false when it does not fit.
bool AddFilterPart(char* list, size_t capacity, size_t* at, const char* text) {
  const size_t length = std::strlen(text) + 1;
  if (*at + length >= capacity) return false;
  std::memcpy(list + *at, text, length);
  *at += length;
  return true;
}

}  // namespace

PromptResult AskVolumeName(HINSTANCE instance, HWND owner, char* name, const char* title,
                           const char* allFiles) {
  VolumeRequest request{name, title, allFiles, instance};
  const INT_PTR result = DialogBoxParamA(instance, kNextVolumeDialogName, owner,
                                         VolumeDialogProc, reinterpret_cast<LPARAM>(&request));
  if (result == PromptOk || result == PromptCancelled) return static_cast<PromptResult>(result);
  return PromptFailed;
}

bool ChooseFile(HINSTANCE instance, HWND owner, const char* title, char* name,
                const char* pattern, const char* allFiles) {
  // Pairs of description and pattern, the list ended by an empty one.
  char filters[2 * kPathCapacity + 2 * kPathCapacity / 4];
  size_t at = 0;
  if (pattern != nullptr && pattern[0] != '\0') {
    if (!AddFilterPart(filters, sizeof filters, &at, pattern) ||
        !AddFilterPart(filters, sizeof filters, &at, pattern)) {
      at = 0;
    }
  }
  AddFilterPart(filters, sizeof filters, &at, allFiles);
  AddFilterPart(filters, sizeof filters, &at, "*");
  filters[at] = '\0';

  // The chooser works on a copy: a cancelled dialog leaves the caller's name alone.
  char chosen[kPathCapacity];
  std::memcpy(chosen, name, kPathCapacity);
  chosen[kPathCapacity - 1] = '\0';
  char current[kPathCapacity];
  OPENFILENAMEA dialog = {};
  // The older, shorter structure: every system the module runs on accepts it.
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = owner;
  dialog.hInstance = instance;
  dialog.lpstrFilter = filters;
  dialog.lpstrFile = chosen;
  dialog.nMaxFile = kPathCapacity;
  dialog.lpstrTitle = title;
  dialog.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE;
  // A bare name: the chooser starts in the process's current folder.
  if (NameOfPath(chosen) == chosen) {
    const DWORD length = GetCurrentDirectoryA(sizeof current, current);
    if (length > 0 && length < sizeof current) dialog.lpstrInitialDir = current;
  }
  BOOL ok = GetOpenFileNameA(&dialog);
  if (!ok && CommDlgExtendedError() == FNERR_INVALIDFILENAME) {
    // A name the chooser refuses: once more with none.
    chosen[0] = '\0';
    ok = GetOpenFileNameA(&dialog);
  }
  if (!ok) return false;
  std::memcpy(name, chosen, kPathCapacity);
  return true;
}
