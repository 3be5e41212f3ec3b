#include <windows.h>

#include <climits>

#include "platform/Environment.h"

bool ExpandEnvironmentText(const char* text, char* out, size_t capacity) {
  if (capacity == 0 || capacity > UINT_MAX) return false;
  const DWORD size = static_cast<DWORD>(capacity);
  // The count includes the NUL; a count above the room means nothing useful was written.
  const DWORD needed = ExpandEnvironmentStringsA(text, out, size);
  if (needed == 0 || needed > size) return false;
  out[capacity - 1] = '\0';
  return true;
}
