#include "platform/SystemLibrary.h"

#include <cwchar>

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace {

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);

// Whether the search flags of LoadLibraryExW are understood (systems without them fail the
// call with ERROR_INVALID_PARAMETER).
bool searchFlagsKnown = false;

FARPROC KernelProc(const char* name) {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  return kernel != nullptr ? GetProcAddress(kernel, name) : nullptr;
}

}  // namespace

void RestrictDllSearch() {
  // Older systems lack these calls; both are looked up rather than imported.
  auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(KernelProc("SetDefaultDllDirectories")));
  if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) searchFlagsKnown = true;
  // An empty DLL directory takes the current folder out of the classic search order.
  auto setDirectory = reinterpret_cast<SetDllDirectoryFn>(
      reinterpret_cast<void*>(KernelProc("SetDllDirectoryW")));
  if (setDirectory != nullptr) setDirectory(L"");
}

HMODULE LoadSystemLibrary(const wchar_t* fileName) {
  if (fileName == nullptr || fileName[0] == L'\0') return nullptr;
  // Plain names only: a path would bypass the system-folder rule.
  for (const wchar_t* p = fileName; *p != L'\0'; ++p) {
    if (*p == L'\\' || *p == L'/' || *p == L':') return nullptr;
  }
  HMODULE module = LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module != nullptr || searchFlagsKnown) return module;
  if (GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;

  // Without the search flags: the full path in the system folder.
  wchar_t path[MAX_PATH];
  const UINT folderLength = GetSystemDirectoryW(path, MAX_PATH);
  const size_t nameLength = std::wcslen(fileName);
  if (folderLength == 0 || folderLength + 1 + nameLength >= MAX_PATH) return nullptr;
  path[folderLength] = L'\\';
  std::wmemcpy(path + folderLength + 1, fileName, nameLength + 1);
  return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
