// DirScan and FindOne over a small folder made by the test.
#include "platform/DirScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/common/FileTestSupport.h"
#include "run/DiskFile.h"

namespace {

using filetest::FileTest;

// Fixture with four files of 5, 0, 70000 and 1 bytes, one of them without an extension, and a
// folder sub holding inner.txt, all inside the scratch folder from FileTest.
class DirScanTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    WriteWhole(Path("a.txt"), "12345");
    WriteWhole(Path("B.TXT"), "");
    WriteWhole(Path("c.dat"), std::string(70000, 'c'));
    WriteWhole(Path("noext"), "n");
    // The folder must exist before inner.txt is written, because an ofstream does not create
    // folders.
    std::filesystem::create_directories(dir / "sub");
    WriteWhole(Path("sub") + sep + "inner.txt", "i");
  }
  std::string Mask(const std::string& leaf) const { return dir.string() + sep + leaf; }
  // Runs one scan over leafMask, checks that each reported name is a full path under the scratch
  // folder, strips that prefix and sorts, so the scan's own order is not tested; byte order puts
  // B.TXT before a.txt.
  std::vector<std::string> Leaves(const std::string& leafMask) {
    DirScan scan;
    scan.SetMask(Mask(leafMask).c_str());
    std::vector<std::string> out;
    FoundFile f;
    const std::string prefix = dir.string() + sep;
    while (scan.Next(f)) {
      std::string name = f.name;
      EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
      out.push_back(name.substr(prefix.size()));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
#ifdef _WIN32
  const std::string sep = "\\";
#else
  const std::string sep = "/";
#endif
};

using Names = std::vector<std::string>;

// Neither mask lists inner.txt, so the scan does not descend into sub; '*.*' also matches noext,
// which has no dot.
TEST_F(DirScanTest, StarListsEverythingButDotAndDotDot) {
  EXPECT_EQ(Leaves("*"), (Names{"B.TXT", "a.txt", "c.dat", "noext", "sub"}));
  EXPECT_EQ(Leaves("*.*"), (Names{"B.TXT", "a.txt", "c.dat", "noext", "sub"}));
}

TEST_F(DirScanTest, MasksMatchWithoutRegardToCase) {
  EXPECT_EQ(Leaves("*.txt"), (Names{"B.TXT", "a.txt"}));
  // '?' stands for exactly one character, and the extension matches in any case.
  EXPECT_EQ(Leaves("?.TxT"), (Names{"B.TXT", "a.txt"}));
  EXPECT_EQ(Leaves("c*"), (Names{"c.dat"}));
  EXPECT_EQ(Leaves("*.none"), Names{});
  EXPECT_EQ(Leaves("a.txt"), Names{"a.txt"});
}

TEST_F(DirScanTest, FoundFilesCarrySizeAttributesAndTimes) {
  DiskFile touch;
  ASSERT_TRUE(touch.OpenExisting(Path("c.dat").c_str(), nullptr, true));
  FileStamp when;
  when.year = 2019;
  when.month = 1;
  when.day = 2;
  when.hour = 3;
  when.minute = 4;
  // An even second, which the two-second DOS time can hold exactly.
  when.second = 6;
  touch.SetTimes(&when);
  ASSERT_TRUE(touch.Close());

  DirScan scan;
  scan.SetMask(Mask("*").c_str());
  FoundFile f;
  bool sawFile = false, sawFolder = false;
  while (scan.Next(f)) {
    // Skips the folder path and one separator to reach the leaf.
    std::string leaf = f.name + dir.string().size() + 1;
    EXPECT_EQ(f.wideName[0], 0) << leaf;  // printable ASCII: the narrow name is enough
    if (leaf == "c.dat") {
      sawFile = true;
      EXPECT_EQ(f.size, 70000u);
      EXPECT_FALSE(f.isDirectory);
      EXPECT_EQ(f.attributes & 0x10u, 0u);
      EXPECT_EQ(f.modified.year, 2019);
      EXPECT_EQ(f.modified.month, 1);
      EXPECT_EQ(f.modified.day, 2);
      EXPECT_EQ(f.modified.hour, 3);
      EXPECT_EQ(f.modified.minute, 4);
      EXPECT_EQ(f.modified.second, 6);
      // The raw time and the DOS time must each equal what the same stamp converts to.
      EXPECT_EQ(f.rawModified, when.ToFileTime());
      EXPECT_EQ(f.dosTime, when.ToDos());
    }
    if (leaf == "sub") {
      sawFolder = true;
      EXPECT_TRUE(f.isDirectory);
      EXPECT_NE(f.attributes & 0x10u, 0u);
    }
  }
  EXPECT_TRUE(sawFile);
  EXPECT_TRUE(sawFolder);
  EXPECT_FALSE(scan.Next(f));  // stays at the end
}

TEST_F(DirScanTest, FindOneLooksUpOneName) {
  FoundFile f;
  ASSERT_TRUE(FindOne(Path("a.txt").c_str(), nullptr, f));
  EXPECT_EQ(f.size, 5u);
  EXPECT_STREQ(f.name, Path("a.txt").c_str());
  EXPECT_FALSE(f.isDirectory);
  ASSERT_TRUE(FindOne(Path("sub").c_str(), nullptr, f));
  EXPECT_TRUE(f.isDirectory);
  EXPECT_FALSE(FindOne(Path("missing.txt").c_str(), nullptr, f));
  // FindOne looks up a single name: a '*' or a '?' in it, or an empty name, finds nothing.
  EXPECT_FALSE(FindOne(Path("a*.txt").c_str(), nullptr, f));
  EXPECT_FALSE(FindOne(Path("a.tx?").c_str(), nullptr, f));
  EXPECT_FALSE(FindOne("", nullptr, f));
  std::u16string wideMask;
  for (char c : Path("a*.txt")) wideMask += static_cast<char16_t>(c);
  EXPECT_FALSE(FindOne(Path("a.txt").c_str(), wideMask.c_str(), f));  // the wide name rules
}

TEST_F(DirScanTest, MissingFolderAndEmptyMaskFindNothing) {
  DirScan scan;
  FoundFile f;
  // Next before any SetMask returns false, and a mask in a missing folder keeps returning false.
  EXPECT_FALSE(scan.Next(f));
  scan.SetMask(Mask(std::string("nowhere") + sep + "*").c_str());
  EXPECT_FALSE(scan.Next(f));
  EXPECT_FALSE(scan.Next(f));
}

TEST_F(DirScanTest, ASecondMaskReplacesTheFirst) {
  DirScan scan;
  FoundFile f;
  scan.SetMask(Mask("*.dat").c_str());
  // The first mask finds c.dat; after the second SetMask the scan restarts and yields only noext,
  // then ends.
  ASSERT_TRUE(scan.Next(f));
  scan.SetMask(Mask("noext").c_str());
  ASSERT_TRUE(scan.Next(f));
  EXPECT_STREQ(f.name, Mask("noext").c_str());
  EXPECT_FALSE(scan.Next(f));
}

TEST_F(DirScanTest, AMaskThatDoesNotFitFindsNothing) {
  // The leaf alone is kPathCapacity characters long, so the scan, and FindOne without the '*',
  // both report nothing.
  std::string mask = Mask(std::string(kPathCapacity, 'x') + "*");
  DirScan scan;
  scan.SetMask(mask.c_str());
  FoundFile f;
  EXPECT_FALSE(scan.Next(f));
  EXPECT_FALSE(FindOne(mask.substr(0, mask.size() - 1).c_str(), nullptr, f));
}

TEST_F(DirScanTest, ChineseNamesKeepBothForms) {
  const std::u16string leaf = u"\u4e2d\u6587.txt";
  std::filesystem::path p = dir / std::filesystem::path(leaf);
  { std::ofstream(p, std::ios::binary) << "zh"; }
  if (!std::filesystem::exists(p)) {
    // Wine needs a UTF-8 Unix locale (zh_CN.UTF-8) to store such names.
    GTEST_SKIP() << "this system cannot store a Chinese file name";
  }
  DirScan scan;
  scan.SetMask(Mask("*.txt").c_str());
  FoundFile f;
  bool seen = false;
  while (scan.Next(f)) {
    // Entries with an empty wide name, such as a.txt and B.TXT, are skipped; only the Chinese name
    // is expected to carry a wide form.
    if (f.wideName[0] == 0) continue;
    seen = true;
    std::u16string wide(f.wideName);
    ASSERT_GE(wide.size(), leaf.size());
    // The wide name is a full path, so only its end is compared with the leaf.
    EXPECT_EQ(wide.substr(wide.size() - leaf.size()), leaf);
    EXPECT_EQ(f.size, 2u);
    // The narrow form still keeps the ASCII extension.
    EXPECT_NE(std::string(f.name).find(".txt"), std::string::npos);
    FoundFile again;
    // Passing both forms back to FindOne finds the same file.
    EXPECT_TRUE(FindOne(f.name, f.wideName, again));
    EXPECT_EQ(again.size, 2u);
  }
  EXPECT_TRUE(seen);
}

}  // namespace
