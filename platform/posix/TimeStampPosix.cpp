// Local time on POSIX: the process time zone (TZ), with the rules in force at each date.
#define _FILE_OFFSET_BITS 64
#include <errno.h>
#include <time.h>

#include "platform/TimeStamp.h"

bool UtcToLocalFileTime(FileTime utc, FileTime* local) {
  uint32_t ns = 0;
  const time_t seconds = static_cast<time_t>(UnixFromFileTime(utc, &ns));
  struct tm fields;
  if (localtime_r(&seconds, &fields) == nullptr) return false;
  const int64_t offset = static_cast<int64_t>(fields.tm_gmtoff) * kFileTimeUnitsPerSecond;
  if (offset < 0 && utc < static_cast<uint64_t>(-offset)) return false;
  if (offset > 0 && utc > ~0ull - static_cast<uint64_t>(offset)) return false;
  *local = utc + static_cast<uint64_t>(offset);
  return true;
}

bool LocalToUtcFileTime(FileTime local, FileTime* utc) {
  uint32_t ns = 0;
  const time_t asIfUtc = static_cast<time_t>(UnixFromFileTime(local, &ns));
  struct tm fields;
  if (gmtime_r(&asIfUtc, &fields) == nullptr) return false;
  fields.tm_isdst = -1;  // let the zone's rules decide for that date
  errno = 0;
  const time_t seconds = mktime(&fields);
  if (seconds == static_cast<time_t>(-1) && errno != 0) return false;
  const FileTime t = FileTimeFromUnix(static_cast<int64_t>(seconds), ns);
  if (t == 0) return false;
  *utc = t;
  return true;
}
