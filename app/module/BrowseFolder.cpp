/*
 * Wraps two shell services for the start dialog. The folder chooser gets its shell functions
 * through ShellFunctions and runs with OLE set up on the calling thread only for the call.
 * File-system completion has its function looked up once per process in the already loaded utility
 * library, and applies it to an edit field or to the edit inside a combo box.
 */
#include "app/module/BrowseFolder.h"

#include <cstring>

#include "app/module/ShellLibrary.h"
#include "platform/SystemLibrary.h"
#include "platform/Types.h"

namespace {

#ifndef BIF_NEWDIALOGSTYLE
#define BIF_NEWDIALOGSTYLE 0x0040
#endif
constexpr DWORD kAutoCompleteFileSystemOnly = 0x00000010;  // file-system names only
constexpr int kClassNameCapacity = 81;

using AutoCompleteFn = HRESULT(WINAPI*)(HWND, DWORD);

}  // namespace

bool BrowseForFolder(HWND owner, const char* prompt, char* path) {
  const ShellCalls* shell = ShellFunctions();
  IMalloc* allocator = nullptr;
  // The allocator is only requested to confirm the shell works; its reference is dropped at once.
  if (shell == nullptr || FAILED(shell->getMalloc(&allocator))) return false;
  allocator->Release();
  BROWSEINFOA info = {};
  info.hwndOwner = owner;
  info.lpszTitle = prompt;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  // The resizable chooser is built of COM objects: it needs OLE on this thread.
  const OleCalls* ole = OleFunctions();
  const HRESULT initialised = ole != nullptr ? ole->initialize(nullptr) : E_FAIL;
  PIDLIST_ABSOLUTE items = shell->browseForFolder(&info);
  // OLE is released only when the initialise call succeeded, which keeps the two calls paired.
  if (SUCCEEDED(initialised)) ole->uninitialize();
  if (items == nullptr) return false;
  // The shell writes up to MAX_PATH bytes.
  char chosen[MAX_PATH + 1] = {};
  const bool converted = shell->pathFromIdList(items, chosen) != FALSE;
  FreeItemList(items);
  if (!converted || chosen[0] == '\0') return false;
  std::memcpy(path, chosen, sizeof chosen);
  return true;
}

void EnableAutoComplete(HWND control) {
  static bool looked = false;
  static AutoCompleteFn autoComplete = nullptr;
  // The lookup runs on the first call only; a failed lookup is not retried.
  if (!looked) {
    looked = true;
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    HMODULE utility = GetModuleHandleA("shlwapi.dll");
    if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
        version.dwMajorVersion >= 5 && utility != nullptr) {
      autoComplete = LibraryProcedure<AutoCompleteFn>(utility, "SHAutoComplete");
    }
  }
  if (autoComplete == nullptr || control == nullptr) return;
  char className[kClassNameCapacity] = {};
  GetClassNameA(control, className, kClassNameCapacity);
  // For a combo box the completion goes to its child edit field.
  HWND edit = lstrcmpiA(className, "EDIT") == 0 ? control
                                                 : FindWindowExA(control, nullptr, "EDIT", nullptr);
  if (edit != nullptr) autoComplete(edit, kAutoCompleteFileSystemOnly);
}
