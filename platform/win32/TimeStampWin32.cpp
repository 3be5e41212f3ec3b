// Local time on Windows: the system's conversions (the current bias of the time zone).
#include <windows.h>

#include "platform/TimeStamp.h"
#include "platform/win32/Win32Basics.h"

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
