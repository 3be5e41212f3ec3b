// StripUnsafePrefix: what remains of an archive name must lie below the destination folder.
#include <gtest/gtest.h>
#include <string>
#include "platform/PathRules.h"
#include "platform/Types.h"
#include "tests/platform/DbcsTestScope.h"

namespace {

struct StripCase {
  const char* name;
  const char* expected;
};

const StripCase kStripCases[] = {
    {"C:\\..\\x", "x"},
    {"a\\..\\..\\b", "b"},
    {"..\\b", "b"},
    {"\\\\srv\\share\\dir\\f", "dir\\f"},
    {"//srv/share/x", "srv/share/x"},  // only backslashes make a share
    {"x\\..\\..", ""},
    {"..", ""},
    {"...x", "...x"},
    {"x\\..", "x\\.."},  // still inside the destination
    {"\\x", "x"},
    {"/x", "x"},
    {"\\/\\x", "x"},
    {"C:x", "x"},
    {"C:", ""},
    {"C:\\", ""},
    {"C:..", ""},
    {"C:C:\\x", "x"},
    {"a:b:c", "c"},
    {"c:/a/../b", "b"},
    {"a/..\\b", "b"},      // mixed slashes form a group too
    {"a\\../b", "b"},
    {".\\x", "x"},
    {"./../x", "x"},
    {"...\\x", "x"},
    {"\\\\srv", "srv"},
    {"\\\\srv\\share", "srv\\share"},  // no backslash after the share: nothing skipped
    {"\\\\srv\\share\\C:\\..\\..\\y", "y"},
    {"\\\\srv\\share\\\\\\srv2\\s2\\z", "srv2\\s2\\z"},
    {"a\\.. \\..\\..\\x", "x"},
    {"dir\\file.txt", "dir\\file.txt"},
    {"", ""},
};

std::u16string Widen(const char* s) {
  std::u16string w;
  for (; *s != 0; ++s) w.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
  return w;
}

}  // namespace

TEST(PathStrip, NarrowTable) {
  SingleByteScope single;
  for (const StripCase& c : kStripCases) {
    EXPECT_STREQ(StripUnsafePrefix(c.name), c.expected) << c.name;
    char out[kPathCapacity];
    ASSERT_TRUE(StripUnsafePrefix(c.name, out, sizeof out)) << c.name;
    EXPECT_STREQ(out, c.expected) << c.name;
  }
}

TEST(PathStrip, WideFormFollowsTheSameRules) {
  for (const StripCase& c : kStripCases) {
    std::u16string name = Widen(c.name);
    EXPECT_EQ(std::u16string(StripUnsafePrefix(name.c_str())), Widen(c.expected)) << c.name;
    WideChar out[kPathCapacity];
    ASSERT_TRUE(StripUnsafePrefix(name.c_str(), out, kPathCapacity)) << c.name;
    EXPECT_EQ(std::u16string(out), Widen(c.expected)) << c.name;
  }
  // Characters outside ASCII pass through as they are.
  const WideChar name[] = {u'C', u':', u'\\', u'.', u'.', u'\\', 0x4E2D, u'\\', u'f', 0};
  const WideChar expected[] = {0x4E2D, u'\\', u'f', 0};
  EXPECT_EQ(std::u16string(StripUnsafePrefix(name)), std::u16string(expected));
}

TEST(PathStrip, CopiesInPlace) {
  char buffer[kPathCapacity] = "\\\\srv\\share\\dir\\f";
  ASSERT_TRUE(StripUnsafePrefix(buffer, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "dir\\f");
  WideChar wide[kPathCapacity] = u"C:\\..\\x";
  ASSERT_TRUE(StripUnsafePrefix(wide, wide, kPathCapacity));
  EXPECT_EQ(std::u16string(wide), u"x");
}

TEST(PathStrip, RemainderThatDoesNotFitIsRefusedNotCut) {
  std::string name = "C:\\" + std::string(kPathCapacity, 'a');
  char out[kPathCapacity];
  out[0] = 'z';
  EXPECT_FALSE(StripUnsafePrefix(name.c_str(), out, sizeof out));
  EXPECT_STREQ(out, "");
  // Exactly 1023 characters fit.
  name = "C:\\" + std::string(kPathCapacity - 1, 'a');
  EXPECT_TRUE(StripUnsafePrefix(name.c_str(), out, sizeof out));
  EXPECT_EQ(std::string(out).size(), kPathCapacity - 1);
  std::u16string wide = u"\\" + std::u16string(kPathCapacity, u'b');
  WideChar wout[kPathCapacity];
  EXPECT_FALSE(StripUnsafePrefix(wide.c_str(), wout, kPathCapacity));
  EXPECT_EQ(wout[0], 0);
}

TEST(PathStrip, ShareNamesAreFoundDoubleByteAware) {
  // The server name holds a character whose trail byte is a backslash.
  const char* name = "\\\\s\x81\\v\\share\\f";
  {
    DbcsScope cp936(936);
    EXPECT_STREQ(StripUnsafePrefix(name), "f");
  }
  {
    SingleByteScope single;
    EXPECT_STREQ(StripUnsafePrefix(name), "share\\f");
  }
}

TEST(PathStrip, DotDotGroupsAreFoundByteWise) {
  // Byte-wise: a trail byte equal to a backslash that begins a "\..\" group strips more,
  // never less.
  DbcsScope cp936(936);
  EXPECT_STREQ(StripUnsafePrefix("\x81\\..\\x"), "x");
}
