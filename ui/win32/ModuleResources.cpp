// Windows: the module's own string table and dialog resources, converted with the ANSI code
// page. A program without a string table (the kiv tool, tests) uses the built-in texts.
#include "ui/ModuleResources.h"

#include <windows.h>

#include <cstring>

#include "platform/CodePage.h"
#include "ui/BuiltinTexts.h"
#include "ui/TextFormat.h"

namespace {

// Strings are at most 255 characters; twice that in bytes is room for any ANSI form.
constexpr int kWideCapacity = 256;
constexpr int kNarrowCapacity = 2 * kWideCapacity;

bool WideToAnsiCut(const wchar_t* wide, int units, char* out, size_t capacity) {
  char narrow[kNarrowCapacity];
  int n = WideCharToMultiByte(CP_ACP, 0, wide, units, narrow, sizeof narrow, nullptr, nullptr);
  if (n <= 0 && units > 0) return false;
  size_t length = CutAtCharacter(narrow, static_cast<size_t>(n), capacity - 1);
  std::memcpy(out, narrow, length);
  out[length] = 0;
  return true;
}

}  // namespace

bool LoadModuleString(uint32_t id, char* out, size_t capacity) {
  if (capacity == 0) return false;
  out[0] = 0;
  wchar_t wide[kWideCapacity];
  int units = LoadStringW(GetModuleHandleW(nullptr), id, wide, kWideCapacity);
  if (units > 0) return WideToAnsiCut(wide, units, out, capacity);
  const char* builtin = BuiltinText(id);
  if (builtin == nullptr) return false;
  WideChar utf16[kWideCapacity];
  if (!Utf8ToUtf16(builtin, utf16, kWideCapacity)) return false;
  static_assert(sizeof(WideChar) == sizeof(wchar_t), "UTF-16 units");
  const wchar_t* w = reinterpret_cast<const wchar_t*>(utf16);
  return WideToAnsiCut(w, static_cast<int>(wcslen(w)), out, capacity);
}

bool ModuleHasDialog(const char* name) {
  return FindResourceA(GetModuleHandleW(nullptr), name, MAKEINTRESOURCEA(5)) != nullptr;  // RT_DIALOG
}

bool ModuleFolder(char* out, size_t capacity) {
  if (capacity < 2) return false;
  DWORD n = GetModuleFileNameA(nullptr, out, static_cast<DWORD>(capacity));
  if (n == 0 || n >= capacity) return false;
  char* last = nullptr;
  for (char* p = out; *p != 0; p = CharNextA(p)) {
    if (*p == '\\' || *p == '/') last = p;
  }
  if (last == nullptr) return false;
  last[1] = 0;
  return true;
}
