// CompareTextNoCase: the system's plain case-insensitive comparison used for script keywords.
#include <gtest/gtest.h>

#include "platform/StringUtil.h"

namespace {

// Only letter case is ignored. A leading or trailing space, or one string being a prefix of the
// other, makes them differ, and the shorter prefix sorts first.
TEST(TextCompare, LettersIgnoreCase) {
  EXPECT_EQ(CompareTextNoCase("SavePath", "savepath"), 0);
  EXPECT_EQ(CompareTextNoCase("TEMPMODE", "TempMode"), 0);
  EXPECT_EQ(CompareTextNoCase("", ""), 0);
  EXPECT_LT(CompareTextNoCase("a", "B"), 0);
  EXPECT_GT(CompareTextNoCase("b", "A"), 0);
  EXPECT_LT(CompareTextNoCase("Path", "Paths"), 0);
  EXPECT_GT(CompareTextNoCase("Path ", "Path"), 0);
  EXPECT_NE(CompareTextNoCase("Path", " Path"), 0);
  EXPECT_NE(CompareTextNoCase("Text", ""), 0);
}

}  // namespace
