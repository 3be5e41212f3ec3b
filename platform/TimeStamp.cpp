// FileStamp conversions. The calendar arithmetic (proleptic Gregorian, as the system's
// SYSTEMTIME conversions use) is here; only UTC <-> local time is the backend's.
#include "platform/TimeStamp.h"

namespace {

constexpr uint32_t kSecondsPerDay = 86400;
constexpr int32_t kDays1601To1970 = 134774;
// 134774 days of 86400 seconds give these 11644473600 seconds between 1601 and 1970.
constexpr int64_t kUnixSecondsOf1601 = -11644473600ll;
constexpr uint64_t kMaxFileTime = ~0ull;

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int32_t DaysInMonth(int32_t year, int32_t month) {
  static const int8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a civil date. Every date a FileTime can hold lies within 2^31
// days, so 32-bit arithmetic suffices; it also keeps 64-bit signed division out of the
// 32-bit module.
int32_t DaysFromCivil(int32_t y, int32_t m, int32_t d) {
  // Counting years from March puts the leap day last, so the month lengths follow a fixed formula.
  y -= m <= 2;
  const int32_t era = (y >= 0 ? y : y - 399) / 400;
  const int32_t yoe = y - era * 400;
  // doy is the day within the March-based year: January (m + 9 = 10) gives (1530 + 2) / 5 = 306.
  // Traced for 1970-01-01: y is 1969, era 4, yoe 369, doe 135080, and 4 * 146097 + 135080 - 719468
  // = 0.
  const int32_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int32_t z, int32_t* y, int32_t* m, int32_t* d) {
  z += 719468;
  // Subtracting 146096 first makes the division round down for negative day counts.
  const int32_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int32_t doe = z - era * 146097;
  const int32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int32_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2);
}

}  // namespace

bool FileStamp::IsValid() const {
  // The range of the system's SYSTEMTIME conversions.
  if (year < 1601 || year > 30827) return false;
  if (month < 1 || month > 12) return false;
  // DaysInMonth gives February 29 days in leap years, so 1900-02-29 is refused and 2000-02-29 is
  // accepted.
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return false;
  }
  return remainder >= 0 && remainder < static_cast<int32_t>(kFileTimeUnitsPerSecond);
}

void FileStamp::FromFileTime(FileTime utc) {
  FileTime local = 0;
  // A zero time or a failed conversion leaves the stamp default-constructed.
  if (utc == 0 || !UtcToLocalFileTime(utc, &local)) {
    *this = FileStamp();
    return;
  }
  const uint64_t seconds = local / kFileTimeUnitsPerSecond;
  // Below 2^64 / 10^7 seconds: about 2.1 * 10^7 days, so the day count fits 32 bits.
  const int32_t days = static_cast<int32_t>(seconds / kSecondsPerDay);
  const uint32_t secondOfDay = static_cast<uint32_t>(seconds % kSecondsPerDay);
  // The day count runs from 1601, so subtracting kDays1601To1970 gives the 1970-based count that
  // CivilFromDays takes.
  CivilFromDays(days - kDays1601To1970, &year, &month, &day);
  hour = static_cast<int32_t>(secondOfDay / 3600);
  minute = static_cast<int32_t>(secondOfDay / 60 % 60);
  second = static_cast<int32_t>(secondOfDay % 60);
  remainder = static_cast<int32_t>(local % kFileTimeUnitsPerSecond);
}

FileTime FileStamp::ToFileTime() const {
  // Zero stands for no time here, as in FromFileTime.
  if (!IsSet() || !IsValid()) return 0;
  // Year 1601 to 30827 keeps every product below 2^63.
  const int64_t days = int64_t{DaysFromCivil(year, month, day)} + kDays1601To1970;
  const int64_t seconds = days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  const FileTime local = static_cast<uint64_t>(seconds) * kFileTimeUnitsPerSecond +
                         static_cast<uint64_t>(remainder);
  FileTime utc = 0;
  if (!LocalToUtcFileTime(local, &utc)) return 0;
  return utc;
}

void FileStamp::FromDos(uint32_t dosTime) {
  // DOS time packs halved seconds (bits 0-4), minute (5-10), hour (11-15), day (16-20), month
  // (21-24) and years since 1980 (25-31). Nothing is checked here, so FileTimeFromDos yields 0 for
  // an impossible date through ToFileTime's IsValid.
  second = static_cast<int32_t>(dosTime & 0x1f) * 2;
  minute = static_cast<int32_t>((dosTime >> 5) & 0x3f);
  hour = static_cast<int32_t>((dosTime >> 11) & 0x1f);
  day = static_cast<int32_t>((dosTime >> 16) & 0x1f);
  month = static_cast<int32_t>((dosTime >> 21) & 0x0f);
  year = static_cast<int32_t>(dosTime >> 25) + 1980;
  remainder = 0;
}

uint32_t FileStamp::ToDos() const {
  if (!IsSet()) return 0;
  // Years outside the DOS range are clamped: before 1980 to 1980-01-01 00:00:00, and after 2107 to
  // 2107-12-31 23:59:58, whose seconds field holds 29 halves.
  if (year < 1980) return (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
  if (year > 2107) {
    return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  }
  auto bits = [](int32_t v, uint32_t mask) { return static_cast<uint32_t>(v) & mask; };
  // Halving the seconds rounds odd seconds down.
  return bits(second / 2, 0x1f) | bits(minute, 0x3f) << 5 | bits(hour, 0x1f) << 11 |
         bits(day, 0x1f) << 16 | bits(month, 0x0f) << 21 |
         static_cast<uint32_t>(year - 1980) << 25;
}

FileTime FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
  // Times before 1601 have no FileTime and give 0.
  if (seconds < kUnixSecondsOf1601) return 0;
  if (nanoseconds > 999999999u) nanoseconds = 999999999u;
  // In unsigned arithmetic: seconds near INT64_MAX would overflow the signed difference.
  const uint64_t sinceOrigin =
      static_cast<uint64_t>(seconds) - static_cast<uint64_t>(kUnixSecondsOf1601);
  // The limit keeps sinceOrigin * 10^7 plus up to 9999999 units within 64 bits, and larger times
  // saturate. Unix time 0 gives 11644473600 * 10^7 = 116444736000000000.
  if (sinceOrigin > (kMaxFileTime - kFileTimeUnitsPerSecond) / kFileTimeUnitsPerSecond) {
    return kMaxFileTime;
  }
  return sinceOrigin * kFileTimeUnitsPerSecond + nanoseconds / 100;
}

int64_t UnixFromFileTime(FileTime utc, uint32_t* nanoseconds) {
  // The remainder is in 100-nanosecond units, hence the factor of 100.
  if (nanoseconds != nullptr) {
    *nanoseconds = static_cast<uint32_t>(utc % kFileTimeUnitsPerSecond) * 100;
  }
  // Adding the negative offset moves the 1601 origin back to 1970.
  return static_cast<int64_t>(utc / kFileTimeUnitsPerSecond) + kUnixSecondsOf1601;
}

FileTime FileTimeFromDos(uint32_t dosTime) {
  FileStamp stamp;
  stamp.FromDos(dosTime);
  return stamp.ToFileTime();
}

uint32_t DosFromFileTime(FileTime utc) {
  FileStamp stamp;
  stamp.FromFileTime(utc);
  return stamp.ToDos();
}

int64_t UnixFromDos(uint32_t dosTime) {
  FileTime t = FileTimeFromDos(dosTime);
  // -1 marks a DOS time whose date was invalid or could not be converted.
  return t == 0 ? -1 : UnixFromFileTime(t);
}

uint32_t DosFromUnix(int64_t seconds) { return DosFromFileTime(FileTimeFromUnix(seconds)); }
