#include "archive/NameCharsets.h"

#include <cstring>
#include "platform/CodePage.h"
#include "platform/Dbcs.h"

bool IsNameLeadByte(uint8_t c) { return IsDbcsActive() && IsLeadByte(static_cast<char>(c)); }

bool WideNameToOem(const WideChar* wide, char* out, size_t capacity) {
  if (capacity == 0) return false;
  // The ANSI form may take several bytes per unit before the OEM step shortens it again.
  char ansi[4 * kPathCapacity];
  if (!ToNarrow(wide, ansi, sizeof ansi) || !AnsiToOem(ansi, out, capacity)) {
    out[0] = 0;
    return false;
  }
  return true;
}

void OemNameToAnsi(const char* oem, char* out, size_t capacity) {
  if (capacity == 0) return;
  if (OemToAnsi(oem, out, capacity)) return;
  size_t n = 0;
  while (n + 1 < capacity && oem[n] != 0) ++n;
  std::memcpy(out, oem, n);
  out[n] = 0;
}
