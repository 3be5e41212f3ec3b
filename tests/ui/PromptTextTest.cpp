// Sizes and fallback times of the replace prompt.
#include "ui/PromptText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/TimeStamp.h"

namespace {

// GroupDigits writes the digits in groups of three from the right, joined by the separator.
// Separator 0 writes them ungrouped. It returns the length without the NUL.
TEST(PromptText, GroupDigitsByThreeFromTheRight) {
  struct Case {
    uint64_t value;
    char separator;
    const char* expected;
  };
  const Case cases[] = {
      {0, ',', "0"},
      {7, ',', "7"},
      {999, ',', "999"},
      {1000, ',', "1,000"},
      {12345, ',', "12,345"},
      {1234567, '.', "1.234.567"},
      {100000, ' ', "100 000"},
      {2147483648u, ',', "2,147,483,648"},   // past the signed 32-bit range
      {4294967296ull, ',', "4,294,967,296"},  // past 32 bits
      {18446744073709551615ull, ',', "18,446,744,073,709,551,615"},
      {1234567, 0, "1234567"},
  };
  for (const Case& c : cases) {
    char out[kNumberTextCapacity];
    // The buffer is filled with 'x' so the checks prove the function writes its own terminating
    // NUL.
    std::memset(out, 'x', sizeof out);
    const size_t length = GroupDigits(c.value, c.separator, out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.value;
    EXPECT_EQ(length, std::strlen(c.expected)) << c.value;
  }
}

// A number that does not fit is not cut: the output is empty and the length is 0.
TEST(PromptText, ANumberThatDoesNotFitIsNotCut) {
  char out[6];
  EXPECT_EQ(GroupDigits(12345, ',', out, sizeof out), 0u);  // "12,345" needs 7 bytes
  EXPECT_STREQ(out, "");
  // "1,234" is 5 bytes plus the NUL, exactly the 6 bytes of room.
  EXPECT_EQ(GroupDigits(1234, ',', out, sizeof out), 5u);
  EXPECT_STREQ(out, "1,234");
}

TEST(PromptText, StampsOfDosTimes) {
  struct Case {
    uint32_t dosTime;
    const char* date;
    const char* time;
  };
  // Date in the high half (years since 1980, month, day), time in the low half (hour,
  // minute, seconds / 2).
  const Case cases[] = {
      {0x5A8C6B3Au, "2025-04-12", "13:25"},  // 2025-04-12 13:25:52
      {0x00210000u, "1980-01-01", "00:00"},
      {0xFF9FBF7Du, "2107-12-31", "23:59"},
      {0x00000000u, "?", "?"},  // month 0, day 0: no date
      {0x5A8DC000u, "?", "?"},  // 2025-04-13 24:00: no time
  };
  for (const Case& c : cases) {
    FileStamp stamp;
    // FromDos splits the packed value into date and time fields. A date or time that is out of
    // range is shown as "?".
    stamp.FromDos(c.dosTime);
    char date[kDateTextCapacity];
    char time[kDateTextCapacity];
    FormatStampDate(stamp, date, sizeof date);
    FormatStampTime(stamp, time, sizeof time);
    EXPECT_STREQ(date, c.date) << std::hex << c.dosTime;
    EXPECT_STREQ(time, c.time) << std::hex << c.dosTime;
  }
}

TEST(PromptText, StampTextsAreCutToTheirRoom) {
  FileStamp stamp;
  stamp.FromDos(0x5A8C6B3Au);
  char small[5];
  // 5 bytes of room keep the four year digits and the NUL.
  FormatStampDate(stamp, small, sizeof small);
  EXPECT_STREQ(small, "2025");
  // Room 3 keeps the two hour digits and the NUL.
  FormatStampTime(stamp, small, 3);
  EXPECT_STREQ(small, "13");
}

}  // namespace
