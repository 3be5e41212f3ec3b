/*
 * Keeps the POSIX last error in errno, cast through uint32_t.
 */
#include "run/LastError.h"

#include <cerrno>

uint32_t SaveLastError() { return static_cast<uint32_t>(errno); }

void RestoreLastError(uint32_t value) { errno = static_cast<int>(value); }
