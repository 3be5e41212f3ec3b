// UTF-8 <-> UTF-16 (the POSIX ANSI code page) and the byte forms of wide names.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/CodePage.h"

namespace {

std::u16string ToU16(const char* utf8, size_t units = 64) {
  std::vector<WideChar> out(units);
  if (!Utf8ToUtf16(utf8, out.data(), out.size())) return u"<fail>";
  return std::u16string(out.data());
}

std::string ToU8(const std::u16string& wide, size_t size = 64) {
  std::vector<char> out(size);
  if (!Utf16ToUtf8(wide.c_str(), out.data(), out.size())) return "<fail>";
  return std::string(out.data());
}

}  // namespace

TEST(CodePageUtf, WellFormedRoundTrip) {
  // A, U+4E2D, U+00E9, U+1F600 (a surrogate pair).
  const char* utf8 = "A\xE4\xB8\xAD\xC3\xA9\xF0\x9F\x98\x80";
  const std::u16string wide = {u'A', 0x4E2D, 0x00E9, 0xD83D, 0xDE00};
  EXPECT_EQ(ToU16(utf8), wide);
  EXPECT_EQ(ToU8(wide), utf8);
  // The extremes of each length.
  const char* edges = "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF";
  const std::u16string edgeUnits = {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0xD800, 0xDC00, 0xDBFF, 0xDFFF};
  EXPECT_EQ(ToU16(edges), edgeUnits);
  EXPECT_EQ(ToU8(edgeUnits), edges);
}

TEST(CodePageUtf, IllFormedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* bytes;
    std::u16string units;
  } cases[] = {
      {"\xC0\x80", {0xFFFD, 0xFFFD}},                        // overlong NUL
      {"\xE4\xB8", {0xFFFD}},                                // cut at the end: one
      {"\xE4\xB8Z", {0xFFFD, u'Z'}},                         // cut before a letter
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},            // an encoded surrogate
      {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}}, // above U+10FFFF
      {"\xF0\x9F\x98" "A", {0xFFFD, u'A'}},
      {"\x80\xBF", {0xFFFD, 0xFFFD}},                        // lone continuation bytes
      {"\xFF\xFE", {0xFFFD, 0xFFFD}},
      {"\xE0\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD}},            // overlong three-byte form
      {"a\xC3", {u'a', 0xFFFD}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToU16(c.bytes), c.units) << c.bytes;
}

TEST(CodePageUtf, LoneSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(ToU8({0xD800, u'A'}), "\xEF\xBF\xBD" "A");
  EXPECT_EQ(ToU8({0xDC00}), "\xEF\xBF\xBD");
  EXPECT_EQ(ToU8({u'x', 0xD83D}), "x\xEF\xBF\xBD");  // a high surrogate at the end
  EXPECT_EQ(ToU8({0xDE00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD");  // pair in the wrong order
}

TEST(CodePageUtf, OutputThatDoesNotFitFailsWhole) {
  WideChar wide[3];
  EXPECT_TRUE(Utf8ToUtf16("ab", wide, 3));
  EXPECT_FALSE(Utf8ToUtf16("abc", wide, 3));
  EXPECT_EQ(wide[0], 0);
  // A surrogate pair needs two units and the terminator.
  EXPECT_FALSE(Utf8ToUtf16("a\xF0\x9F\x98\x80", wide, 3));
  EXPECT_TRUE(Utf8ToUtf16("\xF0\x9F\x98\x80", wide, 3));
  EXPECT_FALSE(Utf8ToUtf16("", wide, 0));
  char narrow[4];
  EXPECT_TRUE(Utf16ToUtf8(u"\x4E2D", narrow, 4));
  EXPECT_FALSE(Utf16ToUtf8(u"\x4E2D", narrow, 3));
  EXPECT_EQ(narrow[0], 0);
}

TEST(CodePageUtf, NextUtf8CodePoint) {
  size_t length = 0;
  EXPECT_EQ(NextUtf8CodePoint("\xE4\xB8\xAD", &length), 0x4E2Du);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(NextUtf8CodePoint("\xE4\xB8", &length), 0xFFFDu);
  EXPECT_EQ(length, 2u);
}
