// Small Windows helpers every backend and the module share: the system family test and the
// conversions between FILETIME and FileTime (both count 100 ns units since 1601; FILETIME keeps
// the two halves apart).
#pragma once
#include <windows.h>

#include "platform/TimeStamp.h"

// True on the NT family, where the wide (W) calls, security descriptors and alternate streams
// are available; the 9x family sets the top bit of GetVersion. Asked once per process.
bool IsNtFamily();

inline FILETIME ToFiletime(FileTime t) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(t);
  ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return ft;
}

inline FileTime FromFiletime(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
