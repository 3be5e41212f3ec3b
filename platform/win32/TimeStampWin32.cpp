// Local time on Windows: the system's conversions (the current bias of the time zone).
#include <windows.h>

#include "platform/TimeStamp.h"

namespace {

FILETIME ToFiletime(FileTime t) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(t);
  ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return ft;
}

FileTime FromFiletime(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

}  // namespace

bool UtcToLocalFileTime(FileTime utc, FileTime* local) {
  FILETIME in = ToFiletime(utc), out;
  if (!FileTimeToLocalFileTime(&in, &out)) return false;
  *local = FromFiletime(out);
  return true;
}

bool LocalToUtcFileTime(FileTime local, FileTime* utc) {
  FILETIME in = ToFiletime(local), out;
  if (!LocalFileTimeToFileTime(&in, &out)) return false;
  *utc = FromFiletime(out);
  return true;
}
