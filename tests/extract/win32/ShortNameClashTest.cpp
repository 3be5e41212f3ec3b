// The short-name clash fix on Windows: a target that is only another file's 8.3 alias frees
// that alias without touching the file's data or long name.
#include <windows.h>

#include <gtest/gtest.h>

#include "extract/ExistingFiles.h"
#include "platform/DirScan.h"
#include "tests/extract/ExtractTestSupport.h"

namespace extract_test {
namespace {

class ShortNameClashTest : public ExtractTest {};

TEST_F(ShortNameClashTest, AliasTargetIsFreedAndTheFileKept) {
  const fs::path longPath = dest / "longname_document.txt";
  WriteAll(longPath, TextBytes("keep me"));
  FoundFile found;
  ASSERT_TRUE(FindOne(longPath.string().c_str(), nullptr, found));
  if (found.shortName[0] == 0) GTEST_SKIP() << "the file system keeps no short names";
  const std::string alias = (dest / found.shortName).string();

  EXPECT_FALSE(FixShortNameClash(longPath.string().c_str(), nullptr));  // its own name
  EXPECT_FALSE(FixShortNameClash((dest / "absent.txt").string().c_str(), nullptr));
  EXPECT_TRUE(FixShortNameClash(alias.c_str(), nullptr));

  EXPECT_EQ(TextBytes("keep me"), ReadAll(longPath));
  // No temporary name and no placeholder is left behind.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dest)) names.push_back(e.path().filename().string());
  EXPECT_EQ((std::vector<std::string>{"longname_document.txt"}), names);
}

}  // namespace
}  // namespace extract_test
