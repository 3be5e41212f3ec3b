#include <gtest/gtest.h>
#include <cstring>
#include <string>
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

TEST(StringRoutines, CopyBoundedAddsNoTerminatorWhenCut) {
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  StrCopyBounded(buffer, "abc", 3);
  EXPECT_EQ(std::string(buffer, 4), "abc#");
  std::memset(buffer, '#', sizeof buffer);
  StrCopyBounded(buffer, "ab", 6);
  EXPECT_EQ(std::string(buffer, 4), std::string("ab\0#", 4));  // stops after the NUL
}

TEST(StringRoutines, FindAndCompare) {
  const char* s = "a.b.c";
  EXPECT_EQ(StrFind(s, '.'), s + 1);
  EXPECT_EQ(StrFindLast(s, '.'), s + 3);
  EXPECT_EQ(StrFind(s, 'x'), nullptr);
  EXPECT_EQ(StrFind(s, 0), s + 5);
  EXPECT_EQ(StrFindAny(s, "cb"), s + 2);
  EXPECT_EQ(StrFindAny(s, ""), nullptr);
  EXPECT_EQ(SameText("a", "b"), -1);
  EXPECT_EQ(SameText("b", "a"), -1);
  EXPECT_EQ(SameText("ab", "ab"), 0);
  EXPECT_EQ(SameTextN("abX", "abY", 2), 0);
  EXPECT_EQ(SameTextN("ab", "abc", 5), -1);
  EXPECT_EQ(SameBytes("ab\0x", "ab\0x", 4), 0);
  EXPECT_EQ(SameBytes("ab\0x", "ab\0y", 4), -1);
}

TEST(StringRoutines, MoveBytesOverlapsBothWays) {
  char buffer[] = "abcdef";
  MoveBytes(buffer + 2, buffer, 4);
  EXPECT_STREQ(buffer, "ababcd");
  char other[] = "abcdef";
  MoveBytes(other, other + 2, 4);
  EXPECT_STREQ(other, "cdefef");
}

TEST(StringRoutines, Decimals) {
  EXPECT_EQ(ParseDecimal("123x"), 123u);
  EXPECT_EQ(ParseDecimal("x1"), 0u);
  EXPECT_EQ(ParseDecimal(""), 0u);
  EXPECT_EQ(ParseDecimal("-5"), 0u);
  EXPECT_EQ(ParseDecimal("4294967295"), 4294967295u);
  EXPECT_EQ(ParseDecimal("99999999999"), 4294967295u);
  EXPECT_EQ(ParseWideDecimal(u"0042z"), 42u);
  EXPECT_EQ(ParseWideDecimal(u"\xFF10"), 0u);  // a full-width digit is not a digit
}

TEST(StringRoutines, FormatTextCutsToTheBuffer) {
  char buffer[8];
  EXPECT_EQ(FormatText(buffer, sizeof buffer, "%s-%d", "ab", 12), 5);
  EXPECT_STREQ(buffer, "ab-12");
  EXPECT_EQ(FormatText(buffer, sizeof buffer, "%s", "0123456789"), 7);
  EXPECT_STREQ(buffer, "0123456");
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
  EXPECT_TRUE(IsPrintableAscii("Hello ~\x7F"));
  EXPECT_FALSE(IsPrintableAscii("tab\t"));
  EXPECT_FALSE(IsPrintableAscii("\x80"));
  EXPECT_TRUE(IsPrintableAscii(u"abc"));
  EXPECT_FALSE(IsPrintableAscii(u"\x4E2D"));
  EXPECT_FALSE(IsPrintableAscii(u"\x1F"));
}

TEST(StringRoutines, WideCopies) {
  WideChar buffer[4];
  EXPECT_EQ(WideCopy(buffer, 4, u"abc"), buffer + 4);  // after the copied NUL
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(WideCopy(buffer, 4, u"abcd"), nullptr);
  EXPECT_EQ(buffer[0], 0);
  WideChar cut[4] = {u'#', u'#', u'#', u'#'};
  WideCopyBounded(cut, u"xyz", 0);
  EXPECT_EQ(cut[0], u'#');
  WideCopyBounded(cut, u"xyz", 2);
  EXPECT_EQ(cut[1], u'y');
  EXPECT_EQ(cut[2], u'#');
  WideChar joined[6] = u"ab";
  EXPECT_EQ(WideAppend(joined, 6, u"cd"), joined + 4);
  EXPECT_EQ(WideAppend(joined, 6, u"ef"), nullptr);
  EXPECT_EQ(std::u16string(joined), u"abcd");
  const WideChar* s = u"a\\b\\c";
  EXPECT_EQ(WideLen(s), 5u);
  EXPECT_EQ(WideFind(s, u'\\'), s + 1);
  EXPECT_EQ(WideFindLast(s, u'\\'), s + 3);
  EXPECT_EQ(WideFindAny(s, u"cb"), s + 2);
  EXPECT_EQ(WideFind(s, u'x'), nullptr);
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
