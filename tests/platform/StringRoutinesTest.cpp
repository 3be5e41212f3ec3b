#include <gtest/gtest.h>
#include "run/GrowArray.h"
#include "platform/StringUtil.h"

TEST(StringRoutines, CopyFailsWholeWhenItDoesNotFit) {
  char buffer[4] = "zzz";
  EXPECT_EQ(StrCopy(buffer, sizeof buffer, "abc"), buffer + 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(StrCopy(buffer, sizeof buffer, "abcd"), nullptr);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(StrCopy(buffer, 0, "a"), nullptr);
}

TEST(StringRoutines, AppendFailsWholeAndKeepsTheDestination) {
  char buffer[6] = "ab";
  EXPECT_EQ(StrAppend(buffer, sizeof buffer, "cd"), buffer + 4);
  EXPECT_EQ(StrAppend(buffer, sizeof buffer, "ef"), nullptr);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(StrAppend(buffer, sizeof buffer, "e"), buffer + 5);
  char unterminated[3] = {'x', 'y', 'z'};
  EXPECT_EQ(StrAppend(unterminated, sizeof unterminated, ""), nullptr);
}

TEST(StringRoutines, Find) {
  const char* s = "a.b.c";
  EXPECT_EQ(StrFind(s, '.'), s + 1);
  EXPECT_EQ(StrFind(s, 'x'), nullptr);
  EXPECT_EQ(StrFind(s, 0), s + 5);
  EXPECT_EQ(StrFindAny(s, "cb"), s + 2);
  EXPECT_EQ(StrFindAny(s, ""), nullptr);
}

TEST(StringRoutines, CompareNoCase) {
  EXPECT_EQ(CompareNoCase("ReadMe.TXT", "readme.txt"), 0);
  EXPECT_LT(CompareNoCase("a", "B"), 0);
  EXPECT_GT(CompareNoCase("b", "A"), 0);
  EXPECT_LT(CompareNoCase("ab", "abc"), 0);
  EXPECT_EQ(CompareNoCase("", ""), 0);
  EXPECT_EQ(CompareNoCaseN("abcX", "ABCY", 3), 0);
  EXPECT_NE(CompareNoCaseN("ab", "abc", 3), 0);  // the shorter string ends at its NUL
  EXPECT_EQ(CompareNoCaseN("x", "y", 0), 0);
  EXPECT_EQ(UpperAnsiChar('q'), 'Q');
  EXPECT_EQ(UpperAnsiChar('1'), '1');
}

TEST(StringRoutines, PrintableAscii) {
  EXPECT_TRUE(IsPrintableAscii(u"Hello ~\x7F"));
  EXPECT_TRUE(IsPrintableAscii(u"abc"));
  EXPECT_FALSE(IsPrintableAscii(u"\x4E2D"));
  EXPECT_FALSE(IsPrintableAscii(u"\x1F"));
  EXPECT_FALSE(IsPrintableAscii(u"\x80"));
}

TEST(StringRoutines, WideLengthAndFind) {
  const WideChar* s = u"a\\b\\c";
  EXPECT_EQ(WideLen(s), 5u);
  EXPECT_EQ(WideLen(u""), 0u);
  EXPECT_EQ(WideFindAny(s, u"cb"), s + 2);
  EXPECT_EQ(WideFindAny(s, u"xy"), nullptr);
}

TEST(StringMemory, GrowArrayGrowsByAQuarterPlus32) {
  GrowArray<uint8_t> bytes;
  EXPECT_EQ(bytes.items, nullptr);
  bytes.Extend(0);
  EXPECT_EQ(bytes.items, nullptr);
  EXPECT_EQ(bytes.capacity, 0u);
  bytes.Extend(1);
  EXPECT_EQ(bytes.capacity, 32u);
  bytes.Extend(32);
  EXPECT_EQ(bytes.capacity, 72u);
  bytes.Extend(40);
  EXPECT_EQ(bytes.capacity, 122u);
  EXPECT_EQ(bytes.count, 73u);
  bytes.Extend(1000);  // more than a step: exactly what is needed
  EXPECT_EQ(bytes.capacity, 1073u);
  for (size_t i = 0; i < bytes.count; ++i) bytes[i] = static_cast<uint8_t>(i);
  bytes.Extend(100);
  EXPECT_EQ(bytes.capacity, 1073u + 1073u / 4 + 32u);
  for (size_t i = 0; i < 1073; ++i) ASSERT_EQ(bytes[i], static_cast<uint8_t>(i));
  bytes.Clear();
  EXPECT_EQ(bytes.items, nullptr);
  EXPECT_EQ(bytes.count, 0u);
}

TEST(StringMemory, SetSizeAllocatesExactly) {
  GrowArray<int32_t> values;
  values.SetSize(5);
  EXPECT_EQ(values.count, 5u);
  EXPECT_EQ(values.capacity, 5u);
  values[4] = -1;
  values.SetSize(0);
  EXPECT_EQ(values.items, nullptr);
  GrowArray<WideChar> units;
  units.Extend(3);
  EXPECT_EQ(units.capacity, 32u);
}
