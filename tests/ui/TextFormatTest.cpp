/*
 * Tests FormatWithName, which puts the one name in place of every %s, turns %% into a single %,
 * and copies every other conversion unchanged. It writes into a fixed buffer and returns the
 * length written. A cut always keeps whole characters, judged as UTF-8 or by the active
 * double-byte table.
 */
#include "ui/TextFormat.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Dbcs.h"

namespace {

TEST(TextFormat, OnlyPercentSAndPercentPercentAct) {
  struct Case {
    const char* format;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"无法打开 %s", "a.txt", "无法打开 a.txt"},
      {"%s CRC 失败。", "x", "x CRC 失败。"},
      {"文件关闭错误", "ignored", "文件关闭错误"},
      {"%s and %s", "n", "n and n"},
      {"100%% of %s", "it", "100% of it"},
      {"%d %x %n %p %ls %1$s %", "N", "%d %x %n %p %ls %1$s %"},
      {"%s", "%s%n%x", "%s%n%x"},
      {"%s", nullptr, ""},
      {"", "x", ""},
      {"%%s", "x", "%s"},
      {"%%%s", "x", "%x"},
  };
  for (const Case& c : cases) {
    char out[128];
    // The returned length always equals the length of the text written.
    size_t n = FormatWithName(out, sizeof out, c.format, c.name);
    EXPECT_STREQ(out, c.expected) << c.format;
    EXPECT_EQ(n, std::string(c.expected).size());
  }
}

TEST(TextFormat, CutsToTheBufferOnWholeCharacters) {
  char out[8];
  // 8 bytes hold 7 characters and the NUL, so the closing bracket is lost.
  EXPECT_EQ(FormatWithName(out, sizeof out, "[%s]", "abcdefghij"), 7u);
  EXPECT_STREQ(out, "[abcdef");
#ifndef _WIN32
  // Each character is 3 bytes of UTF-8: 5 bytes of room keep "[" and one whole character.
  char six[6];
  EXPECT_EQ(FormatWithName(six, sizeof six, "[%s]", "错误错误"), 4u);
  EXPECT_STREQ(six, "[错");
#endif
  char one[1];
  // A 1-byte buffer has room only for the NUL.
  EXPECT_EQ(FormatWithName(one, sizeof one, "%s", "x"), 0u);
  EXPECT_STREQ(one, "");
}

TEST(TextFormat, DoubleByteCharactersAreWholeUnits) {
  // The process table is saved and restored before the checks, so later tests see the table they
  // expect.
  DbcsTable saved = processDbcsTable;
  ASSERT_TRUE(LoadDbcsTableForCodePage(936));
  // 0xB4 0xED is one character; 0x95 0x25 is one character whose trail byte is '%'.
  char out[4];
  // 4 bytes keep "a", one two-byte character and the NUL. The second character would be split, so
  // it is dropped.
  FormatWithName(out, sizeof out, "%s", "a\xB4\xED\xB4\xED");
  std::string cut = out;
  char formatted[32];
  FormatWithName(formatted, sizeof formatted, "\x95%s", "N");  // "\x95%" is a character, then 's'
  std::string literal = formatted;
  SetDbcsTable(saved);
  EXPECT_EQ(cut, "a\xB4\xED");
  // The '%' is the trail byte of a character, so "%s" is no conversion and the name is not
  // inserted.
  EXPECT_EQ(literal, "\x95%s");
}

}  // namespace
