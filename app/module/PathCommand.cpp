/*
 * Fills the destination box from the Path command and keeps, per default path, the folder the user
 * last chose as a string value under the current user's registry key. ApplyPathCommand computes
 * the default from the script's value and the program folder, stores it in defaultPath and lets
 * LoadRememberedPath swap in a remembered folder. SaveRememberedPath later writes the chosen
 * destination under a name derived from that same defaultPath, so saving needs SavePath and a Path
 * command applied first.
 */
#include "app/module/PathCommand.h"

#include <cstring>

#include "app/DestinationRules.h"
#include "app/SfxState.h"
#include "app/module/DialogIds.h"
#include "platform/Types.h"

namespace {

constexpr char kWindowsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr char kProgramFolderValue[] = "ProgramFilesDir";

// A string value of an open key into out (kPathCapacity bytes). Only REG_SZ counts, and only
// whole: a value that does not fit is not used, and the text is terminated here whether or
// not the stored data ends with its NUL.
bool ReadStringValue(HKEY key, const char* name, char* out) {
  DWORD type = 0;
  // The buffer is offered one byte short, so even a value that fills it leaves room for the
  // terminator written below; a longer value fails the query and leaves out empty.
  DWORD size = kPathCapacity - 1;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ || size >= kPathCapacity) {
    out[0] = '\0';
    return false;
  }
  out[size] = '\0';
  return true;
}

bool ReadKeyString(HKEY root, const char* keyName, const char* name, char* out) {
  HKEY key;
  // Cleared before the open, so a missing key also leaves an empty string.
  out[0] = '\0';
  if (RegOpenKeyExA(root, keyName, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  const bool read = ReadStringValue(key, name, out);
  RegCloseKey(key);
  return read;
}

void AddToList(HWND box, const char* text) {
  SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

}  // namespace

void ApplyPathCommand(SfxState& state, HWND dialog, const char* value) {
  char programFolder[kPathCapacity];
  const bool known =
      ReadKeyString(HKEY_LOCAL_MACHINE, kWindowsKey, kProgramFolderValue, programFolder);
  char path[kPathCapacity];
  // Without a readable program folder ComputeDefaultPath gets null; when it refuses the value,
  // defaultPath and the box stay as they were.
  if (!ComputeDefaultPath(value, known ? programFolder : nullptr, path)) return;
  // defaultPath keeps the computed value before path may be replaced, because the remembered value
  // is named after the default, not after the folder shown.
  std::memcpy(state.defaultPath, path, sizeof path);
  LoadRememberedPath(state, path);
  HWND box = GetDlgItem(dialog, kIdDestination);
  SetWindowTextA(box, path);
  AddToList(box, state.defaultPath);
  // The list offers the default first, then the remembered folder only when it differs.
  if (std::strcmp(path, state.defaultPath) != 0) AddToList(box, path);
}

void LoadRememberedPath(const SfxState& state, char* path) {
  char name[kPathCapacity];
  if (!state.savePath || !RememberedValueName(path, name)) return;
  char remembered[kPathCapacity];
  if (ReadKeyString(HKEY_CURRENT_USER, kRememberedPathKey, name, remembered)) {
    std::memcpy(path, remembered, sizeof remembered);
  }
}

void SaveRememberedPath(const SfxState& state, const char* destination) {
  char name[kPathCapacity];
  // The value is named after defaultPath rather than destination, so LoadRememberedPath finds it
  // again from the same Path command.
  if (!state.savePath || state.defaultPath[0] == '\0' ||
      !RememberedValueName(state.defaultPath, name)) {
    return;
  }
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kRememberedPathKey, 0, nullptr, 0, KEY_SET_VALUE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(destination),
                 static_cast<DWORD>(std::strlen(destination) + 1));
  RegCloseKey(key);
}
