/*
 * Exercises the bounded string helpers, case-insensitive comparisons and wide-string helpers. On
 * success, copy and append return a pointer to the new terminator. When the result does not fit
 * they return nullptr instead of truncating.
 */
#include <gtest/gtest.h>
#include "platform/StringUtil.h"

// "abc" ends at buffer + 3. "abcd" needs 5 bytes, so the copy fails and the buffer is left "". A
// size of 0 always fails.
TEST(StringRoutines, CopyFailsWholeWhenItDoesNotFit) {
  char buffer[4] = "zzz";
  EXPECT_EQ(StrCopy(buffer, sizeof buffer, "abc"), buffer + 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(StrCopy(buffer, sizeof buffer, "abcd"), nullptr);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(StrCopy(buffer, 0, "a"), nullptr);
}

// After "cd", "abcd" uses 5 of 6 bytes, so "ef" fails and, unlike StrCopy, the destination is
// kept. "e" fills it exactly. A destination with no terminator within its size fails even for an
// empty source.
TEST(StringRoutines, AppendFailsWholeAndKeepsTheDestination) {
  char buffer[6] = "ab";
  EXPECT_EQ(StrAppend(buffer, sizeof buffer, "cd"), buffer + 4);
  EXPECT_EQ(StrAppend(buffer, sizeof buffer, "ef"), nullptr);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(StrAppend(buffer, sizeof buffer, "e"), buffer + 5);
  char unterminated[3] = {'x', 'y', 'z'};
  EXPECT_EQ(StrAppend(unterminated, sizeof unterminated, ""), nullptr);
}

// Searching for 0 finds the terminator at s + 5. StrFindAny returns the first byte of s found in
// the set, and nullptr for an empty set.
TEST(StringRoutines, Find) {
  const char* s = "a.b.c";
  EXPECT_EQ(StrFind(s, '.'), s + 1);
  EXPECT_EQ(StrFind(s, 'x'), nullptr);
  EXPECT_EQ(StrFind(s, 0), s + 5);
  EXPECT_EQ(StrFindAny(s, "cb"), s + 2);
  EXPECT_EQ(StrFindAny(s, ""), nullptr);
}

// CompareNoCaseN compares at most n bytes, so n 0 always gives equal.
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

// Only A to Z and a to z are folded. Every other byte must match exactly, and the lengths must
// match too.
TEST(StringRoutines, EqualsNoCaseFoldsOnlyAsciiLetters) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"EXE", "exe", true},
      {"SfX", "sFx", true},
      {"", "", true},
      {"kiv", "kiv1", false},     // a longer string is never equal
      {"kiv1", "kiv", false},
      {"[", "{", false},          // 0x5B and 0x7B: not letters, not folded
      {"\xc4", "\xe4", false},  // letters above ASCII stay as they are
  };
  for (const Case& c : cases) EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

// Accepted units run from 0x20 through 0x7F inclusive, so 0x1F and 0x80 fail.
TEST(StringRoutines, PrintableAscii) {
  EXPECT_TRUE(IsPrintableAscii(u"Hello ~\x7F"));
  EXPECT_TRUE(IsPrintableAscii(u"abc"));
  EXPECT_FALSE(IsPrintableAscii(u"\x4E2D"));
  EXPECT_FALSE(IsPrintableAscii(u"\x1F"));
  EXPECT_FALSE(IsPrintableAscii(u"\x80"));
}

// WideFindAny returns the first unit of s found in the set ("b" at 2), or nullptr.
TEST(StringRoutines, WideLengthAndFind) {
  const WideChar* s = u"a\\b\\c";
  EXPECT_EQ(WideLen(s), 5u);
  EXPECT_EQ(WideLen(u""), 0u);
  EXPECT_EQ(WideFindAny(s, u"cb"), s + 2);
  EXPECT_EQ(WideFindAny(s, u"xy"), nullptr);
}
