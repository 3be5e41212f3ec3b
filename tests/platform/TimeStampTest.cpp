// FileStamp and the DOS / file time / Unix time conversions. Results that depend on the
// local time zone are compared through the zone-free DOS fields or round trips here; the
// POSIX tests pin the zone (tests/platform/posix/TimeStampPosixTest.cpp).
#include "platform/TimeStamp.h"

#include <gtest/gtest.h>

namespace {

FileStamp Stamp(int y, int mo, int d, int h, int mi, int s, int rem = 0) {
  FileStamp st;
  st.year = y;
  st.month = mo;
  st.day = d;
  st.hour = h;
  st.minute = mi;
  st.second = s;
  st.remainder = rem;
  return st;
}

void ExpectFields(const FileStamp& s, int y, int mo, int d, int h, int mi, int sec) {
  EXPECT_EQ(s.year, y);
  EXPECT_EQ(s.month, mo);
  EXPECT_EQ(s.day, d);
  EXPECT_EQ(s.hour, h);
  EXPECT_EQ(s.minute, mi);
  EXPECT_EQ(s.second, sec);
}

TEST(TimeStampTest, DosValuesFromHandPackedBits) {
  struct Case {
    uint32_t dos;
    int y, mo, d, h, mi, s;
  } cases[] = {
      {0x34EF6DAFu, 2006, 7, 15, 13, 45, 30},
      {0x00210000u, 1980, 1, 1, 0, 0, 0},      // first DOS time
      {0xFF9FBF7Du, 2107, 12, 31, 23, 59, 58}, // last DOS time
      {0x58B40000u | (12u << 11) | 1u, 2024, 5, 20, 12, 0, 2},
  };
  for (const Case& c : cases) {
    FileStamp s;
    s.remainder = 77;
    s.FromDos(c.dos);
    ExpectFields(s, c.y, c.mo, c.d, c.h, c.mi, c.s);
    EXPECT_EQ(s.remainder, 0);
    EXPECT_EQ(Stamp(c.y, c.mo, c.d, c.h, c.mi, c.s).ToDos(), c.dos);
  }
}

TEST(TimeStampTest, FromDosGivesEvenSecondsAndToDosKeepsEveryBit) {
  for (uint32_t twoSeconds = 0; twoSeconds < 32; ++twoSeconds) {
    FileStamp s;
    s.FromDos(0x34EF6DA0u | twoSeconds);
    EXPECT_EQ(s.second, static_cast<int32_t>(twoSeconds * 2));
  }
  // Every 32-bit value survives FromDos then ToDos, valid date or not.
  const uint32_t samples[] = {0u, 1u, 0x1Fu, 0xFFFFFFFFu, 0x80000000u, 0x0000FFFFu,
                              0x7FFFFFFFu, 0x12345678u, 0xDEADBEEFu};
  for (uint32_t v : samples) {
    FileStamp s;
    s.FromDos(v);
    EXPECT_EQ(s.ToDos(), v) << std::hex << v;
  }
  uint32_t x = 12345;
  for (int i = 0; i < 100000; ++i) {
    x = x * 1664525u + 1013904223u;
    FileStamp s;
    s.FromDos(x);
    ASSERT_EQ(s.ToDos(), x) << std::hex << x;
  }
}

TEST(TimeStampTest, EveryValidDateFrom1980To2107RoundTrips) {
  for (int y = 1980; y <= 2107; ++y) {
    for (int mo = 1; mo <= 12; ++mo) {
      for (int d = 1; d <= 31; ++d) {
        FileStamp s = Stamp(y, mo, d, (d * 7) % 24, (d * 13) % 60, (d * 2) % 60);
        if (!s.IsValid()) continue;
        uint32_t dos = s.ToDos();
        FileStamp back;
        back.FromDos(dos);
        ASSERT_EQ(back.ToDos(), dos);
        ExpectFields(back, s.year, s.month, s.day, s.hour, s.minute, s.second);
        // Through the file system's form and back, in whatever zone this process has.
        FileTime t = back.ToFileTime();
        ASSERT_NE(t, 0u) << y << "-" << mo << "-" << d;
        if (mo == 1 || mo == 7) {  // away from daylight-saving switches
          ASSERT_EQ(DosFromFileTime(t), dos) << y << "-" << mo << "-" << d;
        }
      }
    }
  }
}

TEST(TimeStampTest, ToDosClampsYearsAndMasksFields) {
  EXPECT_EQ(FileStamp().ToDos(), 0u);  // not set
  EXPECT_EQ(Stamp(1979, 12, 31, 23, 59, 59).ToDos(), 0x00210000u);
  EXPECT_EQ(Stamp(1601, 1, 1, 0, 0, 0).ToDos(), 0x00210000u);
  EXPECT_EQ(Stamp(2108, 1, 1, 0, 0, 0).ToDos(), 0xFF9FBF7Du);
  EXPECT_EQ(Stamp(30000, 1, 1, 0, 0, 0).ToDos(), 0xFF9FBF7Du);
  EXPECT_EQ(Stamp(-5, 1, 1, 0, 0, 0).ToDos(), 0x00210000u);
  // Out-of-range fields stay inside their own bits.
  FileStamp wild = Stamp(2006, 7, 15, 13, 45, 30);
  wild.minute = 64;  // 0b1000000: only the low 6 bits are kept
  EXPECT_EQ(wild.ToDos(), 0x34EF6DAFu & ~(0x3Fu << 5));
  wild = Stamp(2006, 16, 15, 13, 45, 30);  // month 16 masks to 0
  EXPECT_EQ(wild.ToDos(), 0x34EF6DAFu & ~(0xFu << 21));
  wild = Stamp(2006, 7, 15, 13, 45, -2);
  EXPECT_EQ(wild.ToDos() & ~0x1Fu, 0x34EF6DAFu & ~0x1Fu);
}

TEST(TimeStampTest, InvalidFieldsGiveNoFileTime) {
  struct Case {
    uint32_t dos;
    const char* why;
  } cases[] = {
      {0x00000000u, "month and day 0"},
      {0x00010000u, "month 0"},
      {0x00200000u, "day 0"},
      {0x01A10000u, "month 13"},
      {0x005E0000u, "February 30"},
      {0x34EF0000u | (24u << 11), "hour 24"},
      {0x34EF0000u | (60u << 5), "minute 60"},
      {0x34EF0000u | 30u, "second 60"},
      {0xFFFFFFFFu, "all fields at their maximum"},
  };
  for (const Case& c : cases) {
    FileStamp s;
    s.FromDos(c.dos);
    EXPECT_FALSE(s.IsValid()) << c.why;
    EXPECT_EQ(s.ToFileTime(), 0u) << c.why;
    EXPECT_EQ(FileTimeFromDos(c.dos), 0u) << c.why;
    EXPECT_EQ(UnixFromDos(c.dos), -1) << c.why;
  }
  EXPECT_EQ(FileStamp().ToFileTime(), 0u);
  FileStamp r = Stamp(2006, 7, 15, 13, 45, 30, 10000000);
  EXPECT_EQ(r.ToFileTime(), 0u);  // remainder past one second
}

TEST(TimeStampTest, LeapYearsFollowTheGregorianRules) {
  EXPECT_TRUE(Stamp(2000, 2, 29, 0, 0, 0).IsValid());
  EXPECT_TRUE(Stamp(2024, 2, 29, 0, 0, 0).IsValid());
  EXPECT_FALSE(Stamp(1900, 2, 29, 0, 0, 0).IsValid());
  EXPECT_FALSE(Stamp(2100, 2, 29, 0, 0, 0).IsValid());
  EXPECT_FALSE(Stamp(2023, 2, 29, 0, 0, 0).IsValid());
  EXPECT_FALSE(Stamp(2023, 4, 31, 0, 0, 0).IsValid());
  EXPECT_FALSE(Stamp(1600, 12, 31, 0, 0, 0).IsValid());
  EXPECT_TRUE(Stamp(30827, 12, 31, 23, 59, 59, 9999999).IsValid());
}

TEST(TimeStampTest, FileTimeRoundTripKeepsTheSubSecondPart) {
  const FileTime times[] = {
      FileTimeFromUnix(1137332730, 123456700),  // January
      FileTimeFromUnix(1152971130, 999999900),  // July
      FileTimeFromUnix(315532800, 100),         // 1980-01-01 (UTC)
      FileTimeFromUnix(4102444800 + 3600 * 12, 0),
  };
  for (FileTime t : times) {
    FileStamp s;
    s.FromFileTime(t);
    ASSERT_TRUE(s.IsSet());
    EXPECT_TRUE(s.IsValid());
    EXPECT_EQ(s.remainder, static_cast<int32_t>(t % kFileTimeUnitsPerSecond));
    EXPECT_EQ(s.ToFileTime(), t);
  }
  FileStamp zero;
  zero.year = 2000;
  zero.FromFileTime(0);
  EXPECT_FALSE(zero.IsSet());
}

TEST(TimeStampTest, FieldsRoundTripAtBothEndsOfTheCalendar) {
  // A day inside each end, so that no local zone pushes the time out of range.
  const FileStamp stamps[] = {
      Stamp(1601, 1, 2, 0, 0, 0, 1),
      Stamp(1700, 3, 1, 6, 7, 8),     // a century year that is not a leap year
      Stamp(2000, 2, 29, 23, 59, 59, 9999999),
      Stamp(30827, 12, 30, 23, 59, 59, 9999999),
  };
  for (const FileStamp& st : stamps) {
    const FileTime t = st.ToFileTime();
    ASSERT_NE(t, 0u) << st.year;
    FileStamp back;
    back.FromFileTime(t);
    ExpectFields(back, st.year, st.month, st.day, st.hour, st.minute, st.second);
    EXPECT_EQ(back.remainder, st.remainder);
  }
}

TEST(TimeStampTest, UnixAndFileTimeConversions) {
  EXPECT_EQ(FileTimeFromUnix(0), kUnixEpochAsFileTime);
  EXPECT_EQ(FileTimeFromUnix(-1), kUnixEpochAsFileTime - kFileTimeUnitsPerSecond);
  EXPECT_EQ(FileTimeFromUnix(1, 999999999), kUnixEpochAsFileTime + 19999999);
  EXPECT_EQ(FileTimeFromUnix(1, 4000000000u), kUnixEpochAsFileTime + 19999999);
  EXPECT_EQ(FileTimeFromUnix(-11644473601ll), 0u);  // before 1601
  EXPECT_EQ(FileTimeFromUnix(INT64_MAX), ~0ull);
  uint32_t ns = 1;
  EXPECT_EQ(UnixFromFileTime(kUnixEpochAsFileTime + 15, &ns), 0);
  EXPECT_EQ(ns, 1500u);
  EXPECT_EQ(UnixFromFileTime(kUnixEpochAsFileTime - 1, &ns), -1);
  EXPECT_EQ(ns, 999999900u);
  EXPECT_EQ(UnixFromFileTime(0), -11644473600ll);
  for (int64_t t : {int64_t{0}, int64_t{1152971130}, int64_t{-86400 * 365}, int64_t{4354819198}}) {
    EXPECT_EQ(UnixFromFileTime(FileTimeFromUnix(t, 250)), t);
  }
}

TEST(TimeStampTest, DosAndUnixThroughLocalTime) {
  // In any zone: a DOS time and back, and a Unix time rounded down to even seconds.
  const uint32_t dos = 0x342F6DAFu;  // 2006-01-15 13:45:30 local
  int64_t unix = UnixFromDos(dos);
  ASSERT_NE(unix, -1);
  EXPECT_EQ(DosFromUnix(unix), dos);
  EXPECT_EQ(DosFromUnix(unix + 1), dos);  // odd second drops to the even one
  EXPECT_EQ(DosFromFileTime(0), 0u);
}

}  // namespace
