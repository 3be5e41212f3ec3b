/*
 * Keeps the Windows last error through GetLastError and SetLastError.
 */
#include "run/LastError.h"

#include <windows.h>

uint32_t SaveLastError() { return GetLastError(); }

void RestoreLastError(uint32_t value) { SetLastError(value); }
