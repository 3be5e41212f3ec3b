#include <gtest/gtest.h>
#include <cstring>
#include "platform/Dbcs.h"
#include "tests/platform/DbcsTestScope.h"

// "\x81\x5C" is one character in code page 936 whose trail byte is a backslash.
TEST(DbcsWalk, SingleByteTableWalksByteByByte) {
  SingleByteScope single;
  const char* s = "\x81\\a\\";
  EXPECT_EQ(NextCharPos(s), s + 1);
  EXPECT_EQ(FindCharDbcs(s, '\\'), s + 1);
  EXPECT_EQ(FindLastCharDbcs(s, '\\'), s + 3);
}

TEST(DbcsWalk, TrailByteIsNeverTakenForTheCharacterSought) {
  DbcsScope cp936(936);
  const char* s = "\x81\\a\\b";
  EXPECT_EQ(NextCharPos(s), s + 2);
  EXPECT_EQ(FindCharDbcs(s, '\\'), s + 3);
  EXPECT_EQ(FindLastCharDbcs(s, '\\'), s + 3);
  EXPECT_EQ(FindCharDbcs("\x81\\", '\\'), nullptr);
  EXPECT_EQ(FindLastCharDbcs("\x81\\\x81\\", '\\'), nullptr);
  // Searching for the terminator gives the end of the string.
  EXPECT_EQ(FindCharDbcs(s, 0), s + std::strlen(s));
}

TEST(DbcsWalk, LeadByteBeforeTheTerminatorDoesNotStepOverIt) {
  DbcsScope cp936(936);
  // A buffer with bytes after the NUL: a walk that stepped over it would find the 'x'.
  const char buffer[] = {'a', '\x81', 0, 'x', 0};
  EXPECT_EQ(NextCharPos(buffer + 1), buffer + 2);
  EXPECT_EQ(FindCharDbcs(buffer, 'x'), nullptr);
  EXPECT_EQ(FindLastCharDbcs(buffer, 'x'), nullptr);
}

TEST(DbcsWalk, KnownCodePagesFillTheirLeadByteRanges) {
  DbcsScope keep(0);  // restores whatever was there
  ASSERT_TRUE(LoadDbcsTableForCodePage(936));
  EXPECT_TRUE(IsDbcsActive());
  EXPECT_FALSE(IsLeadByte('\x80'));
  EXPECT_TRUE(IsLeadByte('\x81'));
  EXPECT_TRUE(IsLeadByte('\xFE'));
  EXPECT_FALSE(IsLeadByte('\xFF'));
  ASSERT_TRUE(LoadDbcsTableForCodePage(932));
  EXPECT_TRUE(IsLeadByte('\x9F'));
  EXPECT_FALSE(IsLeadByte('\xA0'));  // single-byte katakana
  EXPECT_TRUE(IsLeadByte('\xE0'));
  EXPECT_FALSE(LoadDbcsTableForCodePage(1252));
  EXPECT_FALSE(IsDbcsActive());
  EXPECT_FALSE(IsLeadByte('\x81'));
}
