// OEM decoding on POSIX: tables of our own for 437, 850, 866 and 1252, iconv for 936.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "platform/CodePage.h"
#include "platform/posix/OemTables.h"

namespace {

// Selects a code page for the scope and restores the one in force before when it ends, so no test
// leaks its setting. ok records whether the selection was accepted.
class OemScope {
 public:
  explicit OemScope(uint32_t codePage) : saved_(OemCodePage()) {
    ok = SelectOemCodePage(codePage);
  }
  ~OemScope() { SelectOemCodePage(saved_); }
  bool ok;

 private:
  uint32_t saved_;
};

// "<fail>" cannot equal any expected text, so a failed conversion shows up in the comparison
// itself.
std::string Oem(const char* src) {
  char out[64];
  return OemToAnsi(src, out, sizeof out) ? std::string(out) : std::string("<fail>");
}

std::string Ansi(const char* src) {
  char out[64];
  return AnsiToOem(src, out, sizeof out) ? std::string(out) : std::string("<fail>");
}

}  // namespace

TEST(CodePageOem, DefaultIs437UnlessTheEnvironmentSaysOtherwise) {
  // The environment variable can choose another default, so the check runs only when it is unset.
  const char* env = std::getenv("KIV_OEM_CP");
  if (env == nullptr) {
    EXPECT_EQ(OemCodePage(), 437u);
  }
}

// Only the exact decimal text of a supported page is taken. Null, empty, unknown, signed, padded,
// suffixed or overflowing text all fall back to 437.
TEST(CodePageOem, EnvironmentSetting) {
  struct Case {
    const char* value;
    uint32_t codePage;
  } cases[] = {
      {nullptr, 437}, {"", 437},      {"850", 850}, {"866", 866},   {"1252", 1252},
      {"936", 936},   {"437", 437},   {"1234", 437}, {"850x", 437}, {"-850", 437},
      {" 850", 437},  {"99999999999999999999", 437},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OemCodePageFromSetting(c.value), c.codePage) << (c.value ? c.value : "(none)");
}

TEST(CodePageOem, SingleByteTables) {
  struct Case {
    uint32_t codePage;
    const char* oem;
    const char* utf8;
  } cases[] = {
      {437, "a\x80\x81\xE1\xFE", "a\xC3\x87\xC3\xBC\xC3\x9F\xE2\x96\xA0"},  // a Ç ü ß ■
      {850, "\x9B\xD5", "\xC3\xB8\xC4\xB1"},                                // ø ı
      {866, "\x80\xAF\xE0\xF1", "\xD0\x90\xD0\xBF\xD1\x80\xD1\x91"},        // А п р ё
      {1252, "\x80\x81\xE9", "\xE2\x82\xAC\xC2\x81\xC3\xA9"},               // € U+0081 é
  };
  // Each row is converted both ways, so for these bytes the decode and encode tables must be
  // inverses.
  for (const Case& c : cases) {
    OemScope scope(c.codePage);
    ASSERT_TRUE(scope.ok) << c.codePage;
    EXPECT_EQ(Oem(c.oem), c.utf8) << c.codePage;
    EXPECT_EQ(Ansi(c.utf8), c.oem) << c.codePage;
  }
}

// Each character the OEM page lacks becomes a single "?", whether it is a 3-byte or 4-byte UTF-8
// sequence or an incomplete one.
TEST(CodePageOem, CharactersTheOemCodePageLacksBecomeQuestionMarks) {
  OemScope scope(437);
  EXPECT_EQ(Ansi("x\xE4\xB8\xAD" "y"), "x?y");     // U+4E2D
  EXPECT_EQ(Ansi("\xF0\x9F\x98\x80"), "?");        // one character, one mark
  EXPECT_EQ(Ansi("\xC3"), "?");                    // broken UTF-8
}

// In-place conversion must not overwrite unread input while the output grows. Here 3 bytes become
// 5.
TEST(CodePageOem, InPlaceConversionGrowsSafely) {
  OemScope scope(437);
  char buffer[16] = "\x80-\x81";
  ASSERT_TRUE(OemToAnsi(buffer, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "\xC3\x87-\xC3\xBC");
  ASSERT_TRUE(AnsiToOem(buffer, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "\x80-\x81");
  // Five bytes of output and a terminator do not fit in five.
  char small[5] = "\x80-\x81";
  EXPECT_FALSE(OemToAnsi(small, small, sizeof small));
  EXPECT_STREQ(small, "");
}

// Each call returns the same buffer and overwrites the previous result, so a caller must copy the
// text before the next call.
TEST(CodePageOem, SharedBufferHoldsTheLastResult) {
  OemScope scope(866);
  const char* first = OemToAnsiShared("\x80");
  EXPECT_STREQ(first, "\xD0\x90");
  const char* second = OemToAnsiShared("\x81");
  EXPECT_EQ(first, second);
  EXPECT_STREQ(second, "\xD0\x91");
}

TEST(CodePageOem, UpperOemChar) {
  OemScope scope(437);
  EXPECT_EQ(UpperOemChar('c'), 'C');
  EXPECT_EQ(UpperOemChar('\x87'), '\x80');  // ç -> Ç
  EXPECT_EQ(UpperOemChar('\xE1'), '\xE1');  // ß has no single upper-case form here
  EXPECT_EQ(UpperOemChar('1'), '1');
  OemScope cyrillic(866);
  EXPECT_EQ(UpperOemChar('\xA0'), '\x80');  // а -> А
}

// A lone lead byte decodes to a replacement sequence instead of failing. UpperOemChar leaves a
// double-byte lead byte as it is.
TEST(CodePageOem, DoubleByteOemThroughIconv) {
  OemScope scope(936);
  ASSERT_TRUE(scope.ok);
  EXPECT_EQ(Oem("\xD6\xD0\xCE\xC4\\a.txt"), "\xE4\xB8\xAD\xE6\x96\x87\\a.txt");  // 中文
  EXPECT_EQ(Ansi("\xE4\xB8\xAD\xE6\x96\x87"), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(Oem("\xD6"), "\xEF\xBF\xBD");  // a lead byte without its trail byte
  EXPECT_EQ(Ansi("a\xF0\x9F\x98\x80" "b"), "a?b");  // no GBK form: one mark for the character
  EXPECT_EQ(Ansi("a\xC3" "b"), "a?b");
  EXPECT_EQ(UpperOemChar('\xD6'), '\xD6');
}

// A refused page leaves the current selection in place.
TEST(CodePageOem, UnknownCodePagesAreRefused) {
  uint32_t before = OemCodePage();
  EXPECT_FALSE(SelectOemCodePage(1234));
  EXPECT_EQ(OemCodePage(), before);
}

// On POSIX narrow text is UTF-8, and ToWide yields UTF-16 units.
TEST(CodePageOem, AnsiIsUtf8) {
  WideChar wide[8];
  ASSERT_TRUE(ToWide("\xE4\xB8\xAD", wide, 8));
  EXPECT_EQ(wide[0], 0x4E2D);
  char narrow[8];
  ASSERT_TRUE(ToNarrow(wide, narrow, sizeof narrow));
  EXPECT_STREQ(narrow, "\xE4\xB8\xAD");
}
