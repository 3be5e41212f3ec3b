// Wildcard masks and the name lists of extraction.
#include <gtest/gtest.h>
#include <string>
#include "platform/Types.h"
#include "platform/Wildcard.h"
#include "tests/platform/DbcsTestScope.h"

namespace {
// A table row: the mask, the name, and whether the mask is expected to match.
struct MatchCase {
  const char* mask;
  const char* name;
  bool match;
};
}  // namespace

// Matching ignores case. "?" takes exactly one character and "*" any run, including an empty one.
// A mask ending in "." or ".*" also matches a name with no dot. "*.txt" compares the part after
// the name's last dot as a whole, so "a.txtx" fails.
TEST(WildcardMatch, Table) {
  SingleByteScope single;
  const MatchCase cases[] = {
      {"*.*", "readme", true},
      {"*.*", "a.b.c", true},
      {"*.", "readme", true},
      {"*.", "readme.", true},
      {"*.", "readme.txt", false},
      {"*.txt", "A.TXT", true},        // extension comparison
      {"*.txt", "a.txtx", false},      // the extension comparison is final
      {"*.txt", "a.b.txt", true},      // second dot: general rule
      {"*.txt", "a.b.txtx", false},
      {"*.txt", "txt", false},
      {"abc.*", "abc", true},          // a mask dot facing the end of the name
      {"abc.", "abc", true},
      {"abc.*", "abcd", false},
      {"a?c", "ac", false},
      {"a?c", "abc", true},
      {"a?c", "aBC", true},
      {"?", "", false},
      {"*", "", true},
      {"*", "anything.at.all", true},
      {"", "", true},
      {"", "a", false},
      {"a", "", false},
      {"*a*b", "xaxxb", true},
      {"*a*b", "xaxxc", false},
      {"*b", "b", true},
      {"*b", "ab", true},
      {"*.t?t", "a.txt", true},        // a wildcard after the dot: general rule
      {"*.t?t", "a.tx", false},
      {"*.t*", "a.b.t", true},
      {"x*.kiv", "X1.KIV", true},
      {"x*.kiv", "y1.kiv", false},
      {"READ*", "readme.txt", true},
  };
  for (const MatchCase& c : cases)
    EXPECT_EQ(WildcardMatch(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
}

// Forty "*a" groups against 1000 letters, with no "b" anywhere, could try a vast number of splits.
// The test only expects a false result in finite time. The 20000 asterisks likewise need a matcher
// whose stack depth does not grow with each asterisk.
TEST(WildcardMatch, ManyAsterisksEndWithoutMatch) {
  // Each asterisk multiplies the positions tried; the matcher must still come back.
  std::string mask;
  for (int i = 0; i < 40; ++i) mask += "*a";
  mask += "*b";
  std::string name(1000, 'a');
  EXPECT_FALSE(WildcardMatch(mask.c_str(), name.c_str()));
  std::string deep(20000, '*');
  deep += "x";
  EXPECT_FALSE(WildcardMatch(deep.c_str(), "yyyy"));
}

// A mask matches from the start of the name, either wholly or as a folder prefix followed by a
// separator of either kind. A "*" can span backslashes ("sub\\*.txt" matches
// "sub\\deeper\\a.txt"). A final component starting with "__kiv_", in any case, is never matched.
TEST(MaskMatches, Table) {
  SingleByteScope single;
  const MatchCase cases[] = {
      {"docs", "docs", true},
      {"docs", "docs\\a.txt", true},
      {"DOCS", "docs/a.txt", true},
      {"docs", "docsx", false},
      {"docs\\", "docs\\a.txt", true},
      {"*.txt", "sub\\a.txt", true},
      {"*.txt", "sub\\a.doc", false},
      {"sub\\a.txt", "other\\sub\\a.txt", false},
      {"sub\\a.txt", "SUB\\A.TXT", true},
      {"sub\\*.txt", "sub\\deeper\\a.txt", true},
      {"sub\\*.txt", "other\\a.txt", false},
      {"s*\\a.txt", "sub\\a.txt", true},   // wildcard in the folder part: whole-name match
      {"s*\\a.txt", "x\\a.txt", false},
      {"abcdef", "abc", false},            // a mask longer than the name
      {"*", "__KIV_cmt", false},           // service names are never selected
      {"*", "dir\\__kiv_x", false},
      {"*", "__kiv", true},
      {"*", "__kiv_dir\\file", true},      // only the final component counts
      {"*", "dir\\file", true},
  };
  for (const MatchCase& c : cases)
    EXPECT_EQ(MaskMatches(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
}

// FindMatchingMask returns the 1-based index of the first include mask that matches. It returns 0
// when nothing matches, when an exclude mask matches, or when the required list is not empty and
// none of its masks matches. Masks and names are stripped alike, so "C:\\..\\*.doc" excludes a
// share-prefixed "b.doc".
TEST(FindMatchingMask, IncludeExcludeAndRequiredLists) {
  SingleByteScope single;
  const char* include[] = {"*.txt", "*"};
  MaskLists lists;
  lists.include = {include, 2};
  bool exact = true;
  EXPECT_EQ(FindMatchingMask("a.txt", nullptr, lists, &exact), 1);
  EXPECT_FALSE(exact);
  EXPECT_EQ(FindMatchingMask("b.doc", nullptr, lists, &exact), 2);
  EXPECT_EQ(FindMatchingMask("__kiv_x", nullptr, lists, &exact), 0);

  const char* exclude[] = {"C:\\..\\*.doc"};  // stripped like the names
  lists.exclude = {exclude, 1};
  EXPECT_EQ(FindMatchingMask("b.doc", nullptr, lists, &exact), 0);
  EXPECT_EQ(FindMatchingMask("\\\\srv\\share\\b.doc", nullptr, lists, &exact), 0);
  EXPECT_EQ(FindMatchingMask("b.txt", nullptr, lists, &exact), 1);

  const char* required[] = {"keep"};
  lists.required = {required, 1};
  EXPECT_EQ(FindMatchingMask("a.txt", nullptr, lists, &exact), 0);
  EXPECT_EQ(FindMatchingMask("keep\\a.txt", nullptr, lists, &exact), 1);
  EXPECT_EQ(FindMatchingMask("keep\\a.doc", nullptr, lists, &exact), 0);

  const char* oneMask[] = {"Dir\\A.TXT"};
  MaskLists one;
  one.include = {oneMask, 1};
  // exact is set to true only when the name equals the mask as a whole, ignoring case. A
  // folder-prefix match or a wildcard match sets it to false. Passing nullptr skips it.
  EXPECT_EQ(FindMatchingMask("dir\\a.txt", nullptr, one, &exact), 1);
  EXPECT_TRUE(exact);
  EXPECT_EQ(FindMatchingMask("dir\\a.txt\\b", nullptr, one, &exact), 1);
  EXPECT_FALSE(exact);
  EXPECT_EQ(FindMatchingMask("dir\\b.txt", nullptr, one, nullptr), 0);
}

// A name of kPathCapacity - 1 bytes is selected, but one byte more is not. A wide name, when
// given, is held to the same limit even if the narrow name is short.
TEST(FindMatchingMask, OverlongNamesAreNeverSelected) {
  const char* star[] = {"*"};
  MaskLists lists;
  lists.include = {star, 1};
  std::string name(kPathCapacity - 1, 'n');
  EXPECT_EQ(FindMatchingMask(name.c_str(), nullptr, lists, nullptr), 1);
  name.push_back('n');
  EXPECT_EQ(FindMatchingMask(name.c_str(), nullptr, lists, nullptr), 0);
  std::u16string wide(kPathCapacity, u'w');
  EXPECT_EQ(FindMatchingMask("short", wide.c_str(), lists, nullptr), 0);
  wide.pop_back();
  EXPECT_EQ(FindMatchingMask("short", wide.c_str(), lists, nullptr), 1);
}
