/*
 * Checks the UTF-8 name decoder. Code points of every length become UTF-16, with a surrogate pair
 * above U+FFFF. Decoding stops at the first malformed sequence and keeps only what came before it.
 * The output never passes the unit limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "archive/Utf8Name.h"

namespace {

// The first maxUnits + 1 slots hold the name and its terminating zero. The four extra slots start
// as 0x7777 and must keep that value, so any write past the limit shows up.
std::u16string Decode(const std::string& utf8, size_t maxUnits = 1022) {
  std::vector<WideChar> out(maxUnits + 1 + 4, 0x7777);
  const size_t n = DecodeUtf8Name(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(),
                                  out.data(), maxUnits);
  EXPECT_EQ(out[n], 0);
  for (size_t i = maxUnits + 1; i < out.size(); ++i) EXPECT_EQ(out[i], 0x7777);
  return std::u16string(out.data(), n);
}

TEST(Utf8Name, DecodesEveryLength) {
  EXPECT_EQ(Decode("a\xC3\xA9\xE6\x97\xA5"), u"a\u00e9\u65e5");
  // Above U+FFFF: a surrogate pair.
  EXPECT_EQ(Decode("emoji_\xF0\x9F\x98\x80.txt"), u"emoji_\U0001F600.txt");
  // U+10FFFF, the highest code point, still decodes, as the pair DBFF DFFF.
  EXPECT_EQ(Decode("\xF4\x8F\xBF\xBF"), u"\U0010FFFF");
}

TEST(Utf8Name, StopsAtTheFirstMalformedSequence) {
  const struct {
    const char* what;
    std::string input;
    std::u16string expected;
  } cases[] = {
      {"invalid byte", "good\xFF" "bad.txt", u"good"},
      {"stray continuation", "ab\x80z", u"ab"},
      {"missing continuation", "ab\xC3z", u"ab"},
      {"cut at the end", "ab\xE6\x97", u"ab"},
      {"overlong dot", "x\xC0\xAE\xC0\xAE/y", u"x"},
      {"overlong three bytes", "x\xE0\x80\xAF", u"x"},
      {"encoded surrogate", "x\xED\xA0\x80", u"x"},
      {"beyond U+10FFFF", "x\xF4\x90\x80\x80", u"x"},
      {"five-byte lead", "x\xF8\x88\x80\x80\x80", u"x"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.input), c.expected) << c.what;
}

TEST(Utf8Name, KeepsToTheUnitLimit) {
  // 2000 one-byte letters are cut at the default limit of 1022 units.
  EXPECT_EQ(Decode(std::string(2000, 'a')).size(), 1022u);
  // A pair that would pass the limit is left out whole.
  EXPECT_EQ(Decode("ab\xF0\x9F\x98\x80", 3), u"ab");
  EXPECT_EQ(Decode("ab\xF0\x9F\x98\x80", 4), u"ab\U0001F600");
}

}  // namespace
