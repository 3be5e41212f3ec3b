// The stored form of an archive comment: UTF-8 scripts become UTF-16, ANSI bytes stay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/CommentForm.h"

namespace {

// Copies each char as one byte, embedded NULs included.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// ok is PrepareComment's expected return; wide and stored are the expected outputs and are checked
// only when ok holds.
struct FormCase {
  const char* what;
  std::string file;
  CommentForm form;
  bool ok;
  bool wide;
  std::string stored;
};

// "Title=中文" in UTF-8, and the same as UTF-16 little-endian units.
const std::string kUtf8 = "Title=\xE4\xB8\xAD\xE6\x96\x87";
// The length is given explicitly because the literal holds NUL bytes: six ASCII letters and two
// CJK characters at two bytes each make 16.
const std::string kUtf16("T\0i\0t\0l\0e\0=\0\x2D\x4E\x87\x65", 16);
// The same text in code page 936 (GBK): not valid UTF-8.
const std::string kGbk = "Title=\xD6\xD0\xCE\xC4";

// Only a mark or valid UTF-8 outside ASCII makes a comment wide; plain ASCII, GBK, cut and
// overlong sequences stay bytes. Forcing UTF-16 fails on bytes that are not valid UTF-8, and
// forcing bytes stores the input unchanged, mark included.
const FormCase kCases[] = {
    {"UTF-8 text", kUtf8, CommentAuto, true, true, kUtf16},
    {"UTF-8 with its mark", "\xEF\xBB\xBF" + kUtf8, CommentAuto, true, true, kUtf16},
    {"ASCII with a UTF-8 mark", "\xEF\xBB\xBFSilent", CommentAuto, true, true,
     std::string("S\0i\0l\0e\0n\0t\0", 12)},
    {"plain ASCII", "Silent\r\n", CommentAuto, true, false, "Silent\r\n"},
    {"GBK bytes", kGbk, CommentAuto, true, false, kGbk},
    {"UTF-16 with its mark", "\xFF\xFE" + kUtf16, CommentAuto, true, true, kUtf16},
    {"a truncated UTF-8 sequence", "Title=\xE4\xB8", CommentAuto, true, false, "Title=\xE4\xB8"},
    {"an overlong encoding", "a\xC0\xAF", CommentAuto, true, false, "a\xC0\xAF"},
    {"forced UTF-16 of ASCII", "Silent", CommentUtf16, true, true,
     std::string("S\0i\0l\0e\0n\0t\0", 12)},
    {"forced UTF-16 of GBK", kGbk, CommentUtf16, false, false, ""},
    {"forced bytes of UTF-8", kUtf8, CommentBytes, true, false, kUtf8},
    {"forced bytes keep a mark", "\xFF\xFE" "ab", CommentBytes, true, false, "\xFF\xFE" "ab"},
};

TEST(CommentForm, StoredForms) {
  for (const FormCase& c : kCases) {
    std::vector<uint8_t> stored;
    // Starts true so that a case expecting false proves PrepareComment cleared it.
    bool wide = true;
    ASSERT_EQ(PrepareComment(Bytes(c.file), c.form, stored, wide), c.ok) << c.what;
    if (!c.ok) continue;
    EXPECT_EQ(wide, c.wide) << c.what;
    EXPECT_EQ(std::string(stored.begin(), stored.end()), c.stored) << c.what;
  }
}

}  // namespace
