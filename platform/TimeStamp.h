// File times: the broken-down local FileStamp, the UTC FileTime of the file system, and the
// 32-bit DOS date/time of archive headers.
#pragma once
#include <cstdint>

// 100-nanosecond intervals since 1601-01-01 00:00 UTC (the Windows FILETIME value joined into
// one 64-bit number). 0 means "no time".
using FileTime = uint64_t;

// Intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;
constexpr uint32_t kFileTimeUnitsPerSecond = 10000000u;

struct FileStamp {
  int32_t year = 0;       // full year; 0 means the stamp is not set
  int32_t month = 0;      // 1..12
  int32_t day = 0;        // 1..31
  int32_t hour = 0;       // 0..23
  int32_t minute = 0;     // 0..59
  int32_t second = 0;     // 0..59
  int32_t remainder = 0;  // beyond the whole second, in 100 ns units (0..9,999,999)

  void Reset() { year = 0; }
  bool IsSet() const { return year != 0; }
  // True when every field lies in its range and the day exists in that month.
  bool IsValid() const;

  // Fills all fields from a UTC file time, as local time of this process. A zero time
  // resets the stamp, and so does a time the system cannot convert.
  void FromFileTime(FileTime utc);
  // The UTC file time of these local fields; 0 when the stamp is not set or its fields are
  // not a valid date (for example from a damaged header).
  FileTime ToFileTime() const;

  // Unpacks a DOS date/time; any 32-bit value is accepted (fields may come out of range,
  // seconds always even). remainder = 0.
  void FromDos(uint32_t dosTime);
  // Packs into a DOS date/time. An unset stamp gives 0; years before 1980 give the first
  // DOS time (1980-01-01 00:00:00), years after 2107 the last (2107-12-31 23:59:58); each
  // field is masked to its bits so an out-of-range field never spills into its neighbour.
  uint32_t ToDos() const;
};

// Unix seconds (and nanoseconds within the second) <-> file time. Times before 1601 or past
// the FileTime range clamp to 0 (no time) or to the largest value.
FileTime FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds = 0);
// Whole Unix seconds (rounded toward minus infinity); the sub-second part goes to *nanoseconds.
int64_t UnixFromFileTime(FileTime utc, uint32_t* nanoseconds = nullptr);

// DOS date/time (local) <-> Unix seconds and file time, through FileStamp.
FileTime FileTimeFromDos(uint32_t dosTime);
uint32_t DosFromFileTime(FileTime utc);
int64_t UnixFromDos(uint32_t dosTime);  // -1 when the DOS value is not a valid date
uint32_t DosFromUnix(int64_t seconds);

// The system's local-time conversions (backend): UTC <-> local file time of this process.
// They fail (false) only when the system cannot represent the result.
bool UtcToLocalFileTime(FileTime utc, FileTime* local);
bool LocalToUtcFileTime(FileTime local, FileTime* utc);
