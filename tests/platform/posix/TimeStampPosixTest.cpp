// Local time on POSIX follows the process time zone (TZ), including daylight saving.
#include <stdlib.h>
#include <time.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/TimeStamp.h"

namespace {

// Saves TZ before each test and restores it afterwards, or unsets it if it was absent, and calls
// tzset each time so the C library reads the zone again; without this one test's zone would leak
// into the next.
class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    hadZone = tz != nullptr;
    if (hadZone) savedZone = tz;
  }
  void TearDown() override {
    if (hadZone) {
      setenv("TZ", savedZone.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void UseZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  bool hadZone = false;
  std::string savedZone;
};

// The same clock time in summer and in winter, so zones with daylight saving give a different
// offset for each.
constexpr uint32_t kJulyDos = 0x34EF6DAFu;     // 2006-07-15 13:45:30
constexpr uint32_t kJanuaryDos = 0x342F6DAFu;  // 2006-01-15 13:45:30
constexpr int64_t kJulyAsUtc = 1152971130;     // the same fields read as UTC
constexpr int64_t kJanuaryAsUtc = 1137332730;

TEST_F(ZoneTest, DosFieldsAreLocalTimeOfTheProcessZone) {
  struct Case {
    const char* zone;
    // EST5EDT as a worked case: July is daylight time, five hours minus one, so local 13:45:30 is
    // 4 hours behind UTC; January is 5 hours behind.
    int64_t julyOffset, januaryOffset;  // UTC minus local, seconds
  } cases[] = {
      {"UTC0", 0, 0},
      {"CST-8", -8 * 3600, -8 * 3600},
      {"EST5EDT,M3.2.0,M11.1.0", 4 * 3600, 5 * 3600},
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", -12 * 3600, -13 * 3600},
      {"<+0530>-5:30", -(5 * 3600 + 1800), -(5 * 3600 + 1800)},
  };
  for (const Case& c : cases) {
    UseZone(c.zone);
    EXPECT_EQ(UnixFromDos(kJulyDos), kJulyAsUtc + c.julyOffset) << c.zone;
    EXPECT_EQ(UnixFromDos(kJanuaryDos), kJanuaryAsUtc + c.januaryOffset) << c.zone;
    EXPECT_EQ(DosFromUnix(kJulyAsUtc + c.julyOffset), kJulyDos) << c.zone;
    EXPECT_EQ(DosFromUnix(kJanuaryAsUtc + c.januaryOffset), kJanuaryDos) << c.zone;

    FileStamp s;
    // 5000 ns is 50 units of 100 ns, and FileStamp keeps those units as the remainder below one
    // second.
    s.FromFileTime(FileTimeFromUnix(kJulyAsUtc + c.julyOffset, 5000));
    EXPECT_EQ(s.hour, 13) << c.zone;
    EXPECT_EQ(s.minute, 45) << c.zone;
    EXPECT_EQ(s.second, 30) << c.zone;
    EXPECT_EQ(s.remainder, 50) << c.zone;
  }
}

TEST_F(ZoneTest, FileTimesRoundTripAcrossTheYearInADaylightSavingZone) {
  UseZone("EST5EDT,M3.2.0,M11.1.0");
  // Every 7 hours and a bit through 2006, except the hour that repeats in autumn.
  const int64_t start = 1136073600;  // 2006-01-01 00:00 UTC
  // A step of 7 hours and 17 seconds shifts the clock time of each sample, so the year's samples
  // cover many different hours and minutes, not one time of day.
  for (int64_t t = start; t < start + 365 * 86400; t += 7 * 3600 + 17) {
    FileTime ft = FileTimeFromUnix(t, 123400);
    FileStamp s;
    s.FromFileTime(ft);
    // On the autumn change the local hour from 1:00 occurs twice, so converting back cannot know
    // which instant was meant.
    if (s.month == 11 && s.day == 5 && s.hour == 1) continue;  // ambiguous local hour
    ASSERT_EQ(s.ToFileTime(), ft) << t;
  }
}

TEST_F(ZoneTest, ZoneChangesTakeEffectAtOnce) {
  UseZone("UTC0");
  FileTime utcReading = FileTimeFromDos(kJulyDos);
  UseZone("CST-8");
  FileTime chinaReading = FileTimeFromDos(kJulyDos);
  // The DOS fields are read as local time; at UTC+8 the same fields name an instant 8 hours
  // earlier, hence the smaller file time.
  EXPECT_EQ(utcReading - chinaReading, 8ull * 3600 * kFileTimeUnitsPerSecond);
}

}  // namespace
