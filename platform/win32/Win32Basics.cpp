/*
 * The family test runs once, on the first call, and the answer is kept for the rest of the
 * process.
 */
#include "platform/win32/Win32Basics.h"

bool IsNtFamily() {
  static const bool nt = (GetVersion() & 0x80000000u) == 0;
  return nt;
}
