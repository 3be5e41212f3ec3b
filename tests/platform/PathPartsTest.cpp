// Taking paths apart: final component, folder part, extension, root, volume number.
#include <gtest/gtest.h>
#include <string>
#include "platform/PathRules.h"
#include "tests/platform/DbcsTestScope.h"

// NameOfPath returns a pointer into its argument where the final component begins. A backslash, a
// slash or a drive colon ends the folder part. With none of them, the whole string is the name.
// For example, in "C:\\d\\n" the last backslash is at index 4, so the name starts at 5.
TEST(PathParts, NameOfPath) {
  SingleByteScope single;
  struct Case {
    const char* path;
    size_t offset;
  } cases[] = {
      {"C:name", 2}, {"name", 0}, {"a\\b/c", 4}, {"a\\", 2}, {"", 0}, {"\\x", 1}, {"C:\\d\\n", 5},
      {"\x81:x", 2},  // a single-byte table: the colon is a drive colon
  };
  for (const Case& c : cases) EXPECT_EQ(NameOfPath(c.path), c.path + c.offset) << c.path;
}

// Under code page 936 the scan steps over whole double-byte characters, so a backslash or colon
// that is the second byte of a pair never splits the name. In "dir\\\x81\\" only the real
// backslash at index 3 counts, and the name starts at 4.
TEST(PathParts, NameOfPathDoubleByte) {
  DbcsScope cp936(936);
  const char* trail = "dir\\\x81\\";  // the last byte is a trail byte, not a separator
  EXPECT_EQ(NameOfPath(trail), trail + 4);
  const char* whole = "\x81\\name";
  EXPECT_EQ(NameOfPath(whole), whole);
  // A name that starts with a double-byte character is never split after its second byte.
  const char* colon = "\x81:x";
  EXPECT_EQ(NameOfPath(colon), colon);
}

// The wide overload has no double-byte rules, so either slash kind and a drive colon separate. In
// "a/b\\cd" the backslash at index 3 puts the name at 4.
TEST(PathParts, NameOfPathWide) {
  const WideChar* a = u"C:name";
  EXPECT_EQ(NameOfPath(a), a + 2);
  const WideChar* b = u"a/b\\cd";
  EXPECT_EQ(NameOfPath(b), b + 4);
  const WideChar* c = u"plain";
  EXPECT_EQ(NameOfPath(c), c);
  const WideChar* d = u"";
  EXPECT_EQ(NameOfPath(d), d);
}

// TruncateToFolder cuts the buffer in place. It keeps the separator only when that separator is
// the root ("C:\\", "\\"), drops it otherwise ("a\\b\\c" becomes "a\\b"), keeps a bare drive "C:",
// and leaves "" when there is no separator.
TEST(PathParts, TruncateToFolder) {
  SingleByteScope single;
  struct Case {
    const char* path;
    const char* folder;
  } cases[] = {
      {"C:\\name", "C:\\"}, {"\\name", "\\"}, {"a\\b\\c", "a\\b"}, {"name", ""},
      {"C:name", "C:"},     {"C:\\d\\n", "C:\\d"}, {"a/b", "a"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    // The path is copied into a writable buffer because TruncateToFolder writes into its argument.
    std::snprintf(buffer, sizeof buffer, "%s", c.path);
    TruncateToFolder(buffer);
    EXPECT_STREQ(buffer, c.folder) << c.path;
  }
}

// Unlike TruncateToFolder, CopyFolderPart keeps the trailing separator. When the folder part and
// its terminator do not fit, it returns false and leaves "" rather than a cut prefix. "abcd\\"
// needs 6 bytes, so size 5 fails and size 6 succeeds.
TEST(PathParts, CopyFolderPartKeepsTheSeparatorAndRefusesSmallBuffers) {
  char out[16];
  ASSERT_TRUE(CopyFolderPart("a\\b\\c", out, sizeof out));
  EXPECT_STREQ(out, "a\\b\\");
  ASSERT_TRUE(CopyFolderPart("C:name", out, sizeof out));
  EXPECT_STREQ(out, "C:");
  ASSERT_TRUE(CopyFolderPart("name", out, sizeof out));
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(CopyFolderPart("abcd\\e", out, 5));
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(CopyFolderPart("abcd\\e", out, 6));
}

// LastCharOf points at the first byte of the last character. Under 936 the final backslash pairs
// with lead byte 0x81, giving offset 2. Single-byte gives 3. An empty string gives the string
// itself.
TEST(PathParts, LastCharOf) {
  {
    DbcsScope cp936(936);
    const char* s = "ab\x81\\";
    EXPECT_EQ(LastCharOf(s), s + 2);
  }
  SingleByteScope single;
  const char* s = "ab\x81\\";
  EXPECT_EQ(LastCharOf(s), s + 3);
  const char* empty = "";
  EXPECT_EQ(LastCharOf(empty), empty);
}

// ExtensionOf points at the last dot of the final component, offset 14 here. It gives nullptr when
// only a folder has a dot. HasExtension ignores case, needs that dot and compares the whole
// extension, so "kivx" and a bare "kiv" fail.
TEST(PathParts, Extensions) {
  SingleByteScope single;
  const char* a = "dir.x\\name.tar.GZ";
  EXPECT_EQ(ExtensionOf(a), a + 14);
  EXPECT_EQ(ExtensionOf("dir.x\\name"), nullptr);
  EXPECT_TRUE(HasExtension("Setup.KIV", "kiv"));
  EXPECT_FALSE(HasExtension("setup.kivx", "kiv"));
  EXPECT_FALSE(HasExtension("kiv", "kiv"));
  EXPECT_TRUE(HasWildcards("a*b"));
  EXPECT_TRUE(HasWildcards("a?b"));
  EXPECT_FALSE(HasWildcards("ab"));
  // The wide name decides when it is given and not empty.
  EXPECT_FALSE(HasWildcards("a*b", u"ab"));
  EXPECT_TRUE(HasWildcards("ab", u"a?"));
  EXPECT_TRUE(HasWildcards("a*b", u""));
}

// Only an ASCII letter followed by a colon makes a drive path. RootOfPath returns true for every
// case below, even when the root it writes is empty. A drive root always gains a backslash
// ("D:rel" gives "D:\\"). A share root keeps a backslash only if the path has one after the share.
TEST(PathParts, DriveLettersAndRoots) {
  EXPECT_TRUE(IsDriveLetterPath("c:\\x"));
  EXPECT_TRUE(IsDriveLetterPath("Z:"));
  EXPECT_FALSE(IsDriveLetterPath("1:"));
  EXPECT_FALSE(IsDriveLetterPath(":"));
  EXPECT_FALSE(IsDriveLetterPath(""));
  EXPECT_FALSE(IsDriveLetterPath("ab:"));
  struct Case {
    const char* path;
    const char* root;
  } cases[] = {
      {"c:\\x\\y", "c:\\"},
      {"D:rel", "D:\\"},
      {"\\\\srv\\share\\dir", "\\\\srv\\share\\"},
      {"\\\\srv\\share", "\\\\srv\\share"},
      {"\\\\srv", ""},
      {"x\\y", ""},
      {"//srv/share/x", ""},
  };
  for (const Case& c : cases) {
    // The "junk" prefill shows that an empty root is still written.
    char out[64] = "junk";
    EXPECT_TRUE(RootOfPath(c.path, out, sizeof out)) << c.path;
    EXPECT_STREQ(out, c.root) << c.path;
  }
  char small[8];
  // The root "\\\\server\\share\\" needs 16 bytes with its terminator, so 8 bytes is refused and
  // left as "".
  EXPECT_FALSE(RootOfPath("\\\\server\\share\\x", small, sizeof small));
  EXPECT_STREQ(small, "");
}

// The result is never null: a name without a digit, and the empty string, give their own start.
// Only the final component is searched, so "dir.d\\vol2_01" points at its last digit, offset 12.
TEST(PathParts, VolumeNumberEnd) {
  SingleByteScope single;
  struct Case {
    const char* name;
    size_t offset;
  } cases[] = {
      {"arc.part01.kiv", 9},  // the last digit of the number
      {"arc.k01", 6},
      {"vol.2_01", 4},        // a digit after the first dot, before the final number
      {"vol2_01", 6},         // no dot before it: the final number
      {"name", 0},
      {"dir.d\\vol2_01", 12},  // only the final component's dot counts
  };
  for (const Case& c : cases) EXPECT_EQ(VolumeNumberEnd(c.name), c.name + c.offset) << c.name;
  const char* empty = "";
  EXPECT_EQ(VolumeNumberEnd(empty), empty);
}

// In place, the call returns the buffer it changed. Under 936 the slash after lead byte 0x81
// belongs to that character and is kept.
TEST(PathParts, SlashesToBackslashes) {
  {
    SingleByteScope single;
    char buffer[] = "a/b/\x81/";
    EXPECT_STREQ(SlashesToBackslashes(buffer), "a\\b\\\x81\\");
  }
  {
    DbcsScope cp936(936);
    char buffer[] = "a/b/\x81/";
    EXPECT_STREQ(SlashesToBackslashes(buffer), "a\\b\\\x81/");  // the trail byte stays
  }
  char src[] = "x/y";
  char out[4] = "zzz";
  // The copying form leaves src unchanged and returns out.
  EXPECT_EQ(SlashesToBackslashes(src, out, sizeof out), out);
  EXPECT_STREQ(out, "x\\y");
  EXPECT_STREQ(src, "x/y");
  char tiny[3] = "zz";
  // "x\\y" needs 4 bytes, so a 3-byte buffer still comes back, holding "".
  EXPECT_EQ(SlashesToBackslashes(src, tiny, sizeof tiny), tiny);
  EXPECT_STREQ(tiny, "");
}

// A path passes only when it is relative and has no colon. Any component of dots and spaces other
// than a single "." is refused wherever it appears, even when it would stay inside ("a\\..",
// "sub/../x").
TEST(PathParts, ContainedRelativePath) {
  SingleByteScope single;
  struct Case {
    const char* path;
    bool contained;
  } cases[] = {
      {"*.old", true},        {"sub\\*.tmp", true},  {"a/b/c", true},     {"..x", true},
      {"x..", true},          {".hidden", true},     {"a\\.\\b", true},   {"", false},
      {"..", false},          {"..\\x", false},      {"sub\\..\\..\\x", false},
      {"sub/../x", false},    {"a\\..", false},      {"... ", false},     {"a\\. .\\b", false},
      {"\\x", false},         {"/x", false},         {"\\\\srv\\share\\x", false},
      {"C:\\x", false},       {"C:x", false},        {"file:stream", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsContainedRelativePath(c.path), c.contained) << c.path;
}

// "\x81\x40" is a complete pair, so the following backslash is real and the ".." after it is
// refused.
TEST(PathParts, ContainedRelativePathDoubleByte) {
  DbcsScope cp936(936);
  // A trail byte equal to a backslash does not start a component: "\x81\\.." is one name.
  EXPECT_TRUE(IsContainedRelativePath("\x81\\.."));
  EXPECT_FALSE(IsContainedRelativePath("\x81\x40\\..\\x"));
}
