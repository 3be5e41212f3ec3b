// POSIX: the narrow code page is UTF-8, the strings are the built-in ones, and there are no
// dialog resources.
#include "ui/ModuleResources.h"

#include <unistd.h>

#include <cstring>

#include "ui/BuiltinTexts.h"
#include "ui/TextFormat.h"

bool LoadModuleString(uint32_t id, char* out, size_t capacity) {
  if (capacity == 0) return false;
  const char* text = BuiltinText(id);
  if (text == nullptr) {
    out[0] = 0;
    return false;
  }
  size_t n = CutAtCharacter(text, std::strlen(text), capacity - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
  return true;
}

bool ModuleHasDialog(const char*) { return false; }

bool ModuleFolder(char* out, size_t capacity) {
  if (capacity < 2) return false;
  ssize_t n = readlink("/proc/self/exe", out, capacity - 1);
  if (n <= 0 || static_cast<size_t>(n) >= capacity - 1) return false;
  out[n] = 0;
  char* slash = std::strrchr(out, '/');
  if (slash == nullptr) return false;
  slash[1] = 0;
  return true;
}
