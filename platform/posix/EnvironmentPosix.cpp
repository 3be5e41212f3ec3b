/*
 * Expands %NAME% references in a text from the process environment into a fixed buffer of capacity
 * bytes. Plain runs are copied as they are, and an unset or empty name stays as written. The
 * result is false when the output and its NUL would not fit.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Environment.h"

bool ExpandEnvironmentText(const char* text, char* out, size_t capacity) {
  if (capacity == 0) return false;
  size_t length = 0;
  // Appends n bytes; false when they and the final NUL no longer fit.
  auto put = [&](const char* s, size_t n) {
    // Compared this way so nothing wraps, since length never passes capacity - 1.
    if (n > capacity - 1 - length) return false;
    std::memcpy(out + length, s, n);
    length += n;
    return true;
  };
  const char* p = text;
  while (*p != '\0') {
    if (*p != '%') {
      const char* next = std::strchr(p, '%');
      const size_t n = next != nullptr ? static_cast<size_t>(next - p) : std::strlen(p);
      if (!put(p, n)) return false;
      p += n;
      continue;
    }
    const char* close = std::strchr(p + 1, '%');
    if (close == nullptr) {  // no closing percent sign: the rest stays as written
      if (!put(p, std::strlen(p))) return false;
      break;
    }
    const std::string name(p + 1, static_cast<size_t>(close - p - 1));
    const char* valueOfName = name.empty() ? nullptr : std::getenv(name.c_str());
    if (valueOfName != nullptr) {
      if (!put(valueOfName, std::strlen(valueOfName))) return false;
    } else if (!put(p, static_cast<size_t>(close - p) + 1)) {
      return false;
    }
    p = close + 1;
  }
  out[length] = '\0';
  return true;
}
