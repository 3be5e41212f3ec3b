#include "app/module/TempFolder.h"

#include <cstring>

#include "app/SfxState.h"
#include "app/module/ActionLog.h"
#include "app/module/DialogIds.h"
#include "app/module/ShellLibrary.h"
#include "platform/FileSystem.h"
#include "platform/PathRules.h"
#include "platform/StringUtil.h"

namespace {

// Numbers tried after "KivSFX" before giving up.
constexpr int kTempNumberLimit = 100000;
// A setup program that has just ended may still hold its folder for a moment (its handles
// are closed after the end is signalled on some systems, and an emulated 32-bit system under
// load took more than two seconds): the removal is tried again, for up to ten seconds.
constexpr int kRemoveTries = 50;
constexpr DWORD kRemoveRetryMs = 200;

// The system's temporary folder with its backslash; false when unknown or too long.
bool TempRoot(char* root) {
  const DWORD length = GetTempPathA(kPathCapacity, root);
  if (length == 0 || length >= kPathCapacity - 16) return false;
  if (!IsPathSeparator(*LastCharOf(root))) StrAppend(root, kPathCapacity, "\\");
  return true;
}

void TempName(const char* root, int number, char* out) {
  // The root leaves room for the prefix and the number (TempRoot); wsprintfA writes at most
  // 1024 bytes, kPathCapacity.
  wsprintfA(out, "%s%s%d", root, kTempFolderPrefix, number);
}

}  // namespace

void ChooseTempFolder(HWND dialog) {
  char root[kPathCapacity];
  if (!TempRoot(root)) return;
  char name[kPathCapacity];
  for (int number = 0; number < kTempNumberLimit; ++number) {
    TempName(root, number, name);
    if (!PathExists(name)) {
      SetDlgItemTextA(dialog, kIdDestination, name);
      return;
    }
  }
}

bool CreateTempFolder(SfxState& state, char* folder) {
  char root[kPathCapacity];
  if (!TempRoot(root)) return false;
  CreateDirectoryChain(root, nullptr, false);
  for (int number = 0; number < kTempNumberLimit; ++number) {
    TempName(root, number, folder);
    // Made here or not at all: an existing folder of the name may belong to someone else.
    if (CreateDirectoryA(folder, nullptr)) {
      std::memcpy(state.tempFolder, folder, kPathCapacity);
      state.tempFolderCreated = true;
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

void RemoveTempFolder(SfxState& state) {
  if (!state.tempFolderCreated) return;
  state.tempFolderCreated = false;
  // Out of the folder first, so that it is not in use.
  char parent[kPathCapacity];
  std::memcpy(parent, state.tempFolder, sizeof parent);
  TruncateToFolder(parent);
  SetCurrentDirectoryA(parent);
  const ShellCalls* shell = ShellFunctions();
  if (shell == nullptr) {
    LogAction(true, TextCommandSkipped, state.tempFolder);
    return;
  }
  // The shell takes a list of names ended by an empty one.
  char names[kPathCapacity + 1];
  std::memcpy(names, state.tempFolder, kPathCapacity);
  names[StrLen(names) + 1] = '\0';
  for (int tries = 0; tries < kRemoveTries; ++tries) {
    if (tries > 0) Sleep(kRemoveRetryMs);
    SHFILEOPSTRUCTA operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = names;
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    shell->fileOperation(&operation);
    if (!PathExists(state.tempFolder)) return;
  }
  // A program still holds a file there: the folder stays behind, and the log says so.
  LogAction(true, TextCommandSkipped, state.tempFolder);
}
