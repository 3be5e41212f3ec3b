// REPLACEFILEDLG: the existing file (name, icon, size, time) beside the new one (size, time),
// and six buttons; RENAMEDLG for the new name.
#include "ui/module/Prompts.h"

#include <cstring>
#include <initializer_list>

#include "platform/TimeStamp.h"
#include "platform/Types.h"
#include "platform/win32/Win32Basics.h"
#include "ui/PromptText.h"
#include "ui/module/DialogHook.h"

namespace {

// Everything the replace dialog needs, passed as its creation parameter; it lives on
// AskReplaceChoice's stack while the modal dialog runs.
struct ReplaceRequest {
  const char* name;
  uint64_t newSize;
  uint32_t newDosTime;
  ReplaceTexts texts;
};

// A line of the prompt: the parts joined by single spaces, cut to capacity.
void JoinParts(char* out, size_t capacity, std::initializer_list<const char*> parts) {
  size_t length = 0;
  bool first = true;
  for (const char* part : parts) {
    const size_t partLength = std::strlen(part);
    // A part that does not fit whole, with its space and the terminator, ends the line, and later
    // parts are dropped even if shorter. With capacity 10 and parts "1,024" and "bytes", the first
    // takes 5 characters; the second needs 5 + 5 + 1 = 11 >= 10, so the line is "1,024".
    if (length + partLength + (first ? 0 : 1) >= capacity) break;
    if (!first) out[length++] = ' ';
    std::memcpy(out + length, part, partLength);
    length += partLength;
    first = false;
  }
  // A first part that does not fit leaves an empty line.
  out[length] = '\0';
}

// "修改于 DATE TIME" with the user's date format and time format without seconds; the stamp
// holds local time already.
void ShowTime(HWND dialog, int id, const FileStamp& stamp, const char* label) {
  char date[kDateTextCapacity];
  char time[kDateTextCapacity];
  // Zeroed first, so the day of week and milliseconds, which the stamp does not give, are 0.
  SYSTEMTIME system = {};
  system.wYear = static_cast<WORD>(stamp.year);
  system.wMonth = static_cast<WORD>(stamp.month);
  system.wDay = static_cast<WORD>(stamp.day);
  system.wHour = static_cast<WORD>(stamp.hour);
  system.wMinute = static_cast<WORD>(stamp.minute);
  system.wSecond = static_cast<WORD>(stamp.second);
  // A damaged header's time is no date the system can format: the plain form says so.
  if (!stamp.IsValid() ||
      GetDateFormatA(LOCALE_USER_DEFAULT, 0, &system, nullptr, date, sizeof date) == 0) {
    FormatStampDate(stamp, date, sizeof date);
  }
  if (!stamp.IsValid() ||
      GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &system, nullptr, time, sizeof time) == 0) {
    FormatStampTime(stamp, time, sizeof time);
  }
  char line[3 * kDateTextCapacity + 256];
  JoinParts(line, sizeof line, {label, date, time});
  SetDlgItemTextA(dialog, id, line);
}

// Writes the size grouped by FormatNumber, followed by the unit, into the control.
void ShowSize(HWND dialog, int id, uint64_t size, const char* unit) {
  char number[kNumberTextCapacity];
  FormatNumber(size, number, sizeof number);
  char line[kNumberTextCapacity + 256];
  JoinParts(line, sizeof line, {number, unit});
  SetDlgItemTextA(dialog, id, line);
}

void InitReplaceDialog(HWND dialog, const ReplaceRequest& request) {
  char name[kPathCapacity];
  // strncpy leaves a name of kPathCapacity - 1 characters or more unterminated; the next line cuts
  // it there.
  std::strncpy(name, request.name, sizeof name - 1);
  name[sizeof name - 1] = '\0';
  // Each '/' becomes '\\', so the name is shown and looked up with Windows separators.
  for (char* at = name; *at != '\0'; ++at) {
    if (*at == '/') *at = '\\';
  }
  SetDlgItemTextA(dialog, kIdReplaceName, name);

  const ReplaceTexts& texts = request.texts;
  if (texts.icon != nullptr) {
    SendDlgItemMessageA(dialog, kIdReplaceOldIcon, STM_SETICON,
                        reinterpret_cast<WPARAM>(texts.icon), 0);
  }
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(name, &found);
  // When the existing file cannot be found, the dialog shows only the name and the old icon:
  // neither file's size or time is set, nor the new icon.
  if (search == INVALID_HANDLE_VALUE) return;
  FindClose(search);

  FileStamp stamp;
  stamp.FromFileTime(FromFiletime(found.ftLastWriteTime));
  ShowTime(dialog, kIdReplaceOldTime, stamp, texts.modified);
  // For a folder, the existing side shows no size, and the new side shows one only when newSize is
  // not 0.
  const bool existingIsFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!existingIsFolder) {
    // The whole size: a file of 4 GiB or more is not shown by its low 32 bits.
    ShowSize(dialog, kIdReplaceOldSize,
             (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
             texts.byteUnit);
  }
  if (texts.icon != nullptr) {
    SendDlgItemMessageA(dialog, kIdReplaceNewIcon, STM_SETICON,
                        reinterpret_cast<WPARAM>(texts.icon), 0);
  }
  stamp.FromDos(request.newDosTime);
  ShowTime(dialog, kIdReplaceNewTime, stamp, texts.modified);
  if (!existingIsFolder || request.newSize != 0) {
    ShowSize(dialog, kIdReplaceNewSize, request.newSize, texts.byteUnit);
  }
}

// Maps a button id to its dialog result; IDCANCEL comes from Escape and the close box. Any other
// id gives ChoiceFailed, which the procedure leaves to default handling.
ReplaceChoice ChoiceOfButton(int id) {
  switch (id) {
    case kIdReplaceYes: return ChoiceYes;
    case kIdReplaceNo: return ChoiceNo;
    case kIdReplaceYesToAll: return ChoiceYesToAll;
    case kIdReplaceRename: return ChoiceRename;
    case kIdReplaceNoToAll: return ChoiceNoToAll;
    case kIdReplaceCancel:
    case IDCANCEL: return ChoiceCancel;
    default: return ChoiceFailed;
  }
}

INT_PTR CALLBACK ReplaceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogHook(dialog, message, kReplaceDialogName);
  switch (message) {
    case WM_INITDIALOG:
      // lParam is the ReplaceRequest from AskReplaceChoice; the procedure keeps no pointer to it
      // past this message.
      InitReplaceDialog(dialog, *reinterpret_cast<const ReplaceRequest*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      const ReplaceChoice choice = ChoiceOfButton(LOWORD(wParam));
      if (choice == ChoiceFailed) break;
      // One icon handle serves both icon controls: destroyed once.
      HICON icon = reinterpret_cast<HICON>(
          SendDlgItemMessageA(dialog, kIdReplaceOldIcon, STM_GETICON, 0, 0));
      if (icon != nullptr) DestroyIcon(icon);
      EndDialog(dialog, choice);
      return TRUE;
    }
    default:
      break;
  }
  return FALSE;
}

INT_PTR CALLBACK RenameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogHook(dialog, message, kRenameDialogName);
  switch (message) {
    case WM_INITDIALOG: {
      // Keeps the caller's buffer for the OK handler; the same text fills both fields.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      const char* name = reinterpret_cast<const char*>(lParam);
      SetDlgItemTextA(dialog, kIdRenameOld, name);
      SetDlgItemTextA(dialog, kIdRenameNew, name);
      // The focus on the new name, all of it selected: typing replaces it.
      SetFocus(GetDlgItem(dialog, kIdRenameNew));
      SendDlgItemMessageA(dialog, kIdRenameNew, EM_SETSEL, 0, -1);
      // FALSE because the focus was set above; TRUE would let the dialog manager put the focus on
      // its default control instead.
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        char* name = reinterpret_cast<char*>(GetWindowLongPtrA(dialog, DWLP_USER));
        // Room for kRenameLength characters and the terminator; GetDlgItemTextA cuts a longer
        // entry, so at most 80 bytes reach name.
        char typed[kRenameLength + 1];
        GetDlgItemTextA(dialog, kIdRenameNew, typed, sizeof typed);
        // An empty name would name the folder the file is in: as Cancel.
        if (typed[0] == '\0') {
          EndDialog(dialog, PromptCancelled);
          return TRUE;
        }
        // Copies the terminator too.
        std::memcpy(name, typed, std::strlen(typed) + 1);
        EndDialog(dialog, PromptOk);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, PromptCancelled);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

ReplaceChoice AskReplaceChoice(HINSTANCE instance, HWND owner, const char* name,
                               uint64_t newSize, uint32_t newDosTime, const ReplaceTexts& texts) {
  ReplaceRequest request{name, newSize, newDosTime, texts};
  const INT_PTR result = DialogBoxParamA(instance, kReplaceDialogName, owner, ReplaceDialogProc,
                                         reinterpret_cast<LPARAM>(&request));
  // DialogBoxParamA gives -1 or 0 when the dialog cannot be shown; those and any value outside 1
  // to 6 become ChoiceFailed.
  if (result < ChoiceYes || result > ChoiceNoToAll) return ChoiceFailed;
  return static_cast<ReplaceChoice>(result);
}

PromptResult AskNewName(HINSTANCE instance, HWND owner, char* name) {
  const INT_PTR result = DialogBoxParamA(instance, kRenameDialogName, owner, RenameDialogProc,
                                         reinterpret_cast<LPARAM>(name));
  // -1 from a failed DialogBoxParamA, or any other value, is PromptFailed.
  if (result == PromptOk || result == PromptCancelled) return static_cast<PromptResult>(result);
  return PromptFailed;
}

// Reads the separator once per run and leaves the grouping itself to GroupDigits.
void FormatNumber(uint64_t value, char* out, size_t capacity) {
  // The user's thousands separator, read once (its first character only).
  static char separator = 0;
  static bool known = false;
  if (!known) {
    char text[8];
    // A separator that starts a double-byte character cannot be held in one char. In that case
    // separator stays 0, as it does when the locale query fails.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, text, sizeof text) > 0 &&
        !IsDBCSLeadByte(static_cast<BYTE>(text[0]))) {
      separator = text[0];
    }
    // Set whether or not the query worked, so a failed lookup is not retried.
    known = true;
  }
  GroupDigits(value, separator, out, capacity);
}
