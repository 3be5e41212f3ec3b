#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "archive/WideNameDecoder.h"

namespace {

using Units = std::u16string;

Units Decode(const std::string& narrow, const std::vector<uint8_t>& encoded, size_t capacity = 1024) {
  std::vector<WideChar> out(capacity + 8, 0x7777);
  const size_t n = WideNameDecoder::Decode(reinterpret_cast<const uint8_t*>(narrow.data()),
                                           narrow.size(), encoded.data(), encoded.size(),
                                           out.data(), capacity);
  EXPECT_EQ(out[n], 0);
  // Nothing written beyond the capacity.
  for (size_t i = capacity; i < out.size(); ++i) EXPECT_EQ(out[i], 0x7777) << i;
  return Units(out.data(), n);
}

struct Case {
  const char* what;
  std::string narrow;
  std::vector<uint8_t> encoded;
  Units expected;
};

TEST(WideNameDecoder, EachOpcode) {
  const Case cases[] = {
      // high 0x04; flags 00 01 10 11: literal byte, high-byte unit, 16-bit unit, copy run.
      {"all four", "xyzabcd", {0x04, 0x1B, 'x', 0x35, 0x34, 0x12, 0x02}, u"x\u0435\u1234abcd"},
      // Run without 0x80: L + 2 units copied from the narrow name at the output position.
      {"copy run", "Cafe naive.txt", {0x00, 0xCC, 0x01, 0xE9, 0x01, 0xEF, 0xC0, 0x04},
       u"Caf\u00e9 na\u00efve.txt"},
      // Run with 0x80: each unit is (narrow byte + k) mod 256 plus high * 256.
      {"corrected run", "2%12_k.txt", {0x04, 0xF0, 0x82, 0x10, 0x04}, u"\u0442\u0435\u0441\u0442_k.txt"},
      {"correction wraps", "\xF0\xF1", {0x04, 0xC0, 0x80, 0x20}, u"\u0410\u0411"},
      // A flag byte is read again after four pairs.
      {"second flag byte", "", {0x00, 0x00, 'a', 'b', 'c', 'd', 0x40, 'e'}, u"abcd\u0065"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.narrow, c.encoded), c.expected) << c.what;
}

TEST(WideNameDecoder, NarrowBytesBeyondItsEndReadAsZero) {
  // A run of 5 over a narrow name of 2 bytes: the rest reads 0 (the name then ends there).
  EXPECT_EQ(Decode("ab", {0x00, 0xC0, 0x03}), Units(u"ab\0\0\0", 5));
  // Corrected run beyond the end: (0 + k) + high * 256.
  EXPECT_EQ(Decode("a", {0x01, 0xC0, 0x81, 0x01}), Units(u"\u0162\u0101\u0101"));
}

TEST(WideNameDecoder, EveryReadIsChecked) {
  // No bytes at all: empty output (the high byte is never read beyond the count).
  EXPECT_EQ(Decode("abc", {}), u"");
  // Only the high byte.
  EXPECT_EQ(Decode("abc", {0x04}), u"");
  // A flag byte whose operand is missing.
  EXPECT_EQ(Decode("abc", {0x00, 0x00}), u"");
  EXPECT_EQ(Decode("abc", {0x00, 0x40}), u"");
  // A 16-bit unit with only its low byte.
  EXPECT_EQ(Decode("abc", {0x00, 0x80, 0x41}), u"");
  // A run whose length byte is missing, and a corrected run whose k is missing.
  EXPECT_EQ(Decode("abc", {0x00, 0xC0}), u"");
  EXPECT_EQ(Decode("abc", {0x00, 0xC0, 0x81}), u"");
  // Whatever came before a cut operand stays.
  EXPECT_EQ(Decode("abc", {0x00, 0x20, 'x', 0x41}), u"x");
}

TEST(WideNameDecoder, OverflowEndsWithNulAtLastPosition) {
  // A long run into a small buffer: cut, terminator at capacity - 1.
  EXPECT_EQ(Decode("abcdefghij", {0x00, 0xC0, 0x7F}, 4), u"abc");
  EXPECT_EQ(Decode("abcdefghij", {0x00, 0xC0, 0xFF, 0x00}, 4), u"abc");
  // Literal units up to the capacity.
  EXPECT_EQ(Decode("", {0x00, 0x00, 'a', 'b', 'c', 'd', 0x00, 'e'}, 3), u"ab");
  // Capacity one holds only the terminator.
  EXPECT_EQ(Decode("abc", {0x00, 0x00, 'a'}, 1), u"");
}

TEST(WideNameDecoder, FullSizeNameFillsTheBuffer) {
  // 1023 units of runs plus a terminator fit a 1024-unit buffer exactly.
  std::string narrow(1100, 'q');
  std::vector<uint8_t> encoded = {0x00};
  size_t produced = 0;
  while (produced < 1100) {
    encoded.push_back(0xFF);
    for (int i = 0; i < 4; ++i) {
      encoded.push_back(0x7F);  // 129 units each
      produced += 129;
    }
  }
  const Units out = Decode(narrow, encoded, 1024);
  EXPECT_EQ(out.size(), 1023u);
  EXPECT_EQ(out, Units(1023, u'q'));
}

}  // namespace
