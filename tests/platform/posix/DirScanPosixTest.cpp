// Directory scanning on POSIX: full names that do not fit, and symbolic links.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/DirScan.h"
#include "tests/common/FileTestSupport.h"

namespace {

// dir, Path and WriteWhole come from filetest::FileTest.
class DirScanPosixTest : public filetest::FileTest {};

TEST_F(DirScanPosixTest, AnEntryWhoseFullNameDoesNotFitIsPassedOver) {
  // A folder path of about 1000 bytes: a 2-byte entry fits, a 60-byte one does not.
  std::filesystem::path deep = dir;
  while (deep.string().size() < 1000 - 201) deep /= std::string(200, 'd');
  // The last component pads the folder to exactly 999 bytes. The full name of "s" is then 1001
  // bytes and that of the 60-byte entry 1060, which is past the 1023 that fit.
  deep /= std::string(1000 - deep.string().size() - 2, 'e');
  ASSERT_EQ(deep.string().size(), 999u);
  std::filesystem::create_directories(deep);
  WriteWhole((deep / std::string(60, 'L')).string(), "long");
  WriteWhole((deep / "s").string(), "short");

  DirScan scan;
  scan.SetMask((deep.string() + "/*").c_str());
  FoundFile f;
  // The long entry is passed over rather than truncated or treated as an error. Only "s" is
  // returned, with size 5.
  ASSERT_TRUE(scan.Next(f));
  EXPECT_EQ(std::string(f.name), deep.string() + "/s");
  EXPECT_EQ(f.size, 5u);
  EXPECT_FALSE(scan.Next(f));
  EXPECT_FALSE(FindOne((deep.string() + "/" + std::string(60, 'L')).c_str(), nullptr, f));
}

// Links are followed, so "link" reports the target's size of 4, and 0x400 marks every link. "loop"
// points back at dir, and a dangling link is still found but is not a directory. Removing owner
// write turns the attributes 0x20 into 0x21.
TEST_F(DirScanPosixTest, SymbolicLinksAreFollowedAndMarked) {
  WriteWhole(Path("target"), "0123");
  std::filesystem::create_directory_symlink(dir, dir / "loop");
  std::filesystem::create_symlink(dir / "target", dir / "link");
  std::filesystem::create_symlink(dir / "gone", dir / "dangling");
  FoundFile f;
  ASSERT_TRUE(FindOne(Path("link").c_str(), nullptr, f));
  EXPECT_EQ(f.size, 4u);
  EXPECT_EQ(f.attributes & 0x400u, 0x400u);
  ASSERT_TRUE(FindOne(Path("loop").c_str(), nullptr, f));
  EXPECT_TRUE(f.isDirectory);  // a walker must check 0x400 to avoid endless recursion
  EXPECT_EQ(f.attributes & 0x400u, 0x400u);
  ASSERT_TRUE(FindOne(Path("dangling").c_str(), nullptr, f));
  EXPECT_FALSE(f.isDirectory);
  ASSERT_TRUE(FindOne(Path("target").c_str(), nullptr, f));
  EXPECT_EQ(f.attributes, 0x20u);
  std::filesystem::permissions(Path("target"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  ASSERT_TRUE(FindOne(Path("target").c_str(), nullptr, f));
  EXPECT_EQ(f.attributes, 0x21u);
}

}  // namespace
