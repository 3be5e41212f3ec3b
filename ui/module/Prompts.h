// The four prompts that extraction may need: the password (GETPASSWORD1), the next volume
// (ASKNEXTVOL), an existing file (REPLACEFILEDLG) and its new name (RENAMEDLG). Each is a
// modal resource dialog of the module whose procedure first hands every message to
// DialogHook. They only ask: remembering the password, the run-wide "all" choices and the
// stop after Cancel are the caller's (app/module/ModuleHooks.cpp).
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

constexpr char kPasswordDialogName[] = "GETPASSWORD1";
constexpr char kNextVolumeDialogName[] = "ASKNEXTVOL";
constexpr char kReplaceDialogName[] = "REPLACEFILEDLG";
constexpr char kRenameDialogName[] = "RENAMEDLG";

// Control ids, as resources/prompts.rc gives them.
constexpr int kIdPasswordBox = 101;
constexpr int kIdPasswordName = 102;
constexpr int kIdVolumeName = 101;
constexpr int kIdVolumeBrowse = 102;
constexpr int kIdReplaceName = 101;
constexpr int kIdReplaceOldIcon = 102;
constexpr int kIdReplaceNewIcon = 103;
constexpr int kIdReplaceOldSize = 104;
constexpr int kIdReplaceNewSize = 105;
constexpr int kIdReplaceOldTime = 106;
constexpr int kIdReplaceNewTime = 107;
constexpr int kIdReplaceYes = 108;
constexpr int kIdReplaceNo = 109;
constexpr int kIdReplaceRename = 110;
constexpr int kIdReplaceYesToAll = 111;
constexpr int kIdReplaceNoToAll = 112;
constexpr int kIdReplaceCancel = 113;
constexpr int kIdRenameOld = 101;
constexpr int kIdRenameNew = 102;

// How a prompt ended. PromptFailed: the dialog could not be shown (no resource, no memory).
enum PromptResult : int32_t { PromptFailed = -1, PromptCancelled = 0, PromptOk = 1 };

// GETPASSWORD1 for name (an entry, or the archive for its headers). OK writes the typed text
// (at most capacity - 1 characters, possibly empty) to out; otherwise out is emptied. The
// dialog's own copies of the text, and its edit control, are cleared before it ends.
PromptResult AskPasswordText(HINSTANCE instance, HWND owner, const char* name, char* out,
                             size_t capacity);

// ASKNEXTVOL with the volume's full name (name: in and out, kPathCapacity bytes). OK writes
// the name field back; Cancel leaves the buffer as it was. Browse opens ChooseFile with title.
PromptResult AskVolumeName(HINSTANCE instance, HWND owner, char* name, const char* title,
                           const char* allFiles);

// The open-file dialog: filters "pattern" (when not empty) and allFiles ("*"); name
// (kPathCapacity bytes) is the start and the result. True when the user chose a file.
bool ChooseFile(HINSTANCE instance, HWND owner, const char* title, char* name,
                const char* pattern, const char* allFiles);

// The buttons of REPLACEFILEDLG, as its dialog results.
enum ReplaceChoice : int32_t {
  ChoiceFailed = 0,  // the dialog could not be shown
  ChoiceYes = 1,
  ChoiceNo = 2,
  ChoiceYesToAll = 3,
  ChoiceRename = 4,
  ChoiceCancel = 5,  // also Escape and the close box
  ChoiceNoToAll = 6,
};

// What the replace prompt shows beside the files besides their names: the size unit
// ("字节"), the label of the times ("修改于"), and the existing file's icon (or null), which
// serves both icon controls and is destroyed when the prompt ends.
struct ReplaceTexts {
  const char* byteUnit;
  const char* modified;
  HICON icon;
};

// REPLACEFILEDLG for the existing file name, beside the new file's size and DOS time (local).
ReplaceChoice AskReplaceChoice(HINSTANCE instance, HWND owner, const char* name,
                               uint64_t newSize, uint32_t newDosTime, const ReplaceTexts& texts);

// RENAMEDLG: both fields start with name (kPathCapacity bytes). OK writes the new name (at most
// kRenameLength characters) to name; Cancel, or OK with an empty field, leaves name alone.
constexpr int kRenameLength = 79;
PromptResult AskNewName(HINSTANCE instance, HWND owner, char* name);

// Writes value with the user's thousands separator (read once from the locale) into out.
void FormatNumber(uint64_t value, char* out, size_t capacity);
