/*
 * Thin wrappers for the system's millisecond tick count and an immediate process exit.
 */
#include <windows.h>
#include "platform/Process.h"

uint32_t TickCount() { return GetTickCount(); }

void ExitNow(int32_t code) {
  ExitProcess(static_cast<UINT>(code));
  for (;;) {}
}
