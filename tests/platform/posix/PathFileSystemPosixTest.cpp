// File-system calls by name on POSIX, in a scratch folder (names use backslashes).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/TimeStamp.h"
#include "tests/common/ScratchFolder.h"
#include "tests/common/TestName.h"
#include "tests/platform/DbcsTestScope.h"

namespace {

// Each test gets its own scratch folder, named from the test name and the process id, and the
// folder is released in TearDown; names are given in archive form and checked on the host with
// slashes.
class PathFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = std::make_unique<test_support::ScratchFolder>(test_support::TestFileName("kivpname_") +
                                                            "_" + std::to_string(getpid()));
    root = scratch->Root().string();
  }
  void TearDown() override { scratch.reset(); }
  // The scratch folder joined with a name in archive form.
  std::string At(const std::string& name) { return root + "\\" + name; }
  // True only when stat succeeds and the entry is a directory; a missing path gives false, not an
  // error.
  bool IsDir(const std::string& hostPath) {
    struct stat st;
    return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  std::unique_ptr<test_support::ScratchFolder> scratch;
  std::string root;
};

}  // namespace

TEST_F(PathFileSystem, ChainMakesEachFolderOnceAndNotTheTrailingSeparatorAgain) {
  // The trailing backslash leaves an empty last part, so a, b and c are each created and nothing
  // is made after the final separator.
  EXPECT_EQ(CreateDirectoryChain(At("a\\b\\c\\").c_str(), nullptr, false), CreateDirOk);
  EXPECT_TRUE(IsDir(root + "/a"));
  EXPECT_TRUE(IsDir(root + "/a/b"));
  EXPECT_TRUE(IsDir(root + "/a/b/c"));
  // Without the trailing separator the last folder is created and its result returned:
  // it exists now, so that is a failure other than a missing parent.
  EXPECT_EQ(CreateDirectoryChain(At("a\\b\\c").c_str(), nullptr, false), CreateDirFailed);
}

TEST_F(PathFileSystem, ChainWithSkipLastLeavesTheFileName) {
  // With the last flag true, the final part is taken as a file name and only its parent folders
  // are made; the result is not checked here.
  CreateDirectoryChain(At("x\\y\\file.txt").c_str(), nullptr, true);
  EXPECT_TRUE(IsDir(root + "/x/y"));
  EXPECT_FALSE(PathExists(At("x\\y\\file.txt").c_str()));
}

TEST_F(PathFileSystem, ChainDrivenByTheWideName) {
  std::string base = At("");
  // Copying each byte into one UTF-16 unit is right only while the scratch path is ASCII.
  std::u16string wide(base.begin(), base.end());
  wide += u"\x4E2D\\\x6587\\f";
  // The narrow name is a dummy: when a wide name is given, the folders come from the wide one, as
  // the host check that follows shows.
  CreateDirectoryChain("ignored-narrow", wide.c_str(), true);
  EXPECT_TRUE(IsDir(root + "/\xE4\xB8\xAD/\xE6\x96\x87"));
  // Dropping the last two units ("\\f") leaves the name of the second folder.
  EXPECT_TRUE(PathExists("ignored", (wide.substr(0, wide.size() - 2)).c_str()));
}

TEST_F(PathFileSystem, ChainRefusesOverlongPaths) {
  // One part of kPathCapacity characters, plus the root, goes past the capacity, so the chain is
  // refused as a plain failure.
  std::string name = At(std::string(kPathCapacity, 'd'));
  EXPECT_EQ(CreateDirectoryChain(name.c_str(), nullptr, false), CreateDirFailed);
}

TEST_F(PathFileSystem, CreateOneDirectoryTellsAMissingParent) {
  EXPECT_EQ(CreateOneDirectory(At("p").c_str(), nullptr, 0), CreateDirOk);
  // A folder that already exists is CreateDirFailed, which is kept apart from CreateDirNoParent,
  // the result when the parent is missing.
  EXPECT_EQ(CreateOneDirectory(At("p").c_str(), nullptr, 0), CreateDirFailed);
  EXPECT_EQ(CreateOneDirectory(At("missing\\q").c_str(), nullptr, 0), CreateDirNoParent);
  // Read-only is not given to folders: extraction must still write into them.
  EXPECT_EQ(CreateOneDirectory(At("ro").c_str(), nullptr, kAttrReadOnly), CreateDirOk);
  // W_OK access shows the folder stayed writable although read-only was asked for.
  EXPECT_EQ(access((root + "/ro").c_str(), W_OK), 0);
  EXPECT_TRUE(IsDirectoryAttr(GetAttributes(At("ro").c_str())));
}

TEST_F(PathFileSystem, AttributesOfFiles) {
  std::string file = At("f.txt");
  // A missing file reports kInvalidAttributes, and IsDirectoryAttr must not read a directory bit
  // out of that value.
  EXPECT_EQ(GetAttributes(file.c_str()), kInvalidAttributes);
  EXPECT_FALSE(IsDirectoryAttr(kInvalidAttributes));
  std::ofstream(root + "/f.txt") << "x";
  uint32_t attributes = GetAttributes(file.c_str());
  EXPECT_FALSE(IsDirectoryAttr(attributes));
  EXPECT_EQ(attributes & kAttrReadOnly, 0u);
  // Only the read-only bit is checked afterwards; the other bit rides along.
  ASSERT_TRUE(SetAttributes(file.c_str(), nullptr, kAttrReadOnly | 0x20));
  EXPECT_NE(GetAttributes(file.c_str()) & kAttrReadOnly, 0u);
  ASSERT_TRUE(SetAttributes(file.c_str(), nullptr, 0x20));
  EXPECT_EQ(GetAttributes(file.c_str()) & kAttrReadOnly, 0u);
  EXPECT_TRUE(DeleteOneFile(file.c_str()));
  EXPECT_FALSE(PathExists(file.c_str()));
  // After deletion, both a second delete and setting attributes on the gone file fail.
  EXPECT_FALSE(DeleteOneFile(file.c_str()));
  EXPECT_FALSE(SetAttributes(file.c_str(), nullptr, 0));
}

TEST_F(PathFileSystem, DirectoryModificationTime) {
  ASSERT_EQ(CreateOneDirectory(At("t").c_str(), nullptr, 0), CreateDirOk);
  FileStamp stamp;
  // Fields packed at the DOS date-time bit positions: year offset, month, day, hour, minute and
  // the two-second count.
  stamp.FromDos((26u << 25) | (6u << 21) | (15u << 16) | (12u << 11) | (30u << 5) | 10u);
  FileStamp unset;
  // The second stamp is left unset and the third is null, so only the modification time is
  // expected to change.
  SetDirectoryTimes(At("t").c_str(), &stamp, &unset, nullptr);
  struct stat st;
  ASSERT_EQ(stat((root + "/t").c_str(), &st), 0);
  // Both sides go through the same conversion of the stamp to a file time, so the local-time
  // reading of the DOS fields cancels out.
  EXPECT_EQ(static_cast<int64_t>(st.st_mtime), UnixFromFileTime(stamp.ToFileTime()));
  // A missing folder is passed over silently.
  SetDirectoryTimes(At("none").c_str(), &stamp, nullptr, nullptr);
}

TEST_F(PathFileSystem, FullPathResolvesDotsAgainstTheCurrentFolder) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  char out[kPathCapacity * 4];
  // Backslashes count as separators, and "." and ".." are folded: a\.\b\..\c becomes the current
  // folder plus "/a/c".
  ASSERT_TRUE(FullPathOf("a\\.\\b\\..\\c", out, sizeof out));
  EXPECT_EQ(std::string(out), std::string(cwd) + "/a/c");
  // ".." at the root stays at the root, and the trailing slash is kept.
  ASSERT_TRUE(FullPathOf("/x/../../y/", out, sizeof out));
  EXPECT_STREQ(out, "/y/");
  char small[4];
  // "abc" itself fits in four bytes, but its full path under the current folder does not, so the
  // call fails.
  EXPECT_FALSE(FullPathOf("abc", small, sizeof small));
  EXPECT_STREQ(small, "abc");  // the source, unchanged, when it fits
}

// Single-byte: 0x81 is an ordinary byte, so the backslash after it is a separator. Code page 936:
// 0x81 is a lead byte, so the backslash is its trail byte and stays.
TEST(PathHostName, BackslashesBecomeSlashesButTrailBytesStay) {
  char out[32];
  {
    SingleByteScope single;
    ASSERT_TRUE(ToHostPath("a\\b\x81\\c", nullptr, out, sizeof out));
    EXPECT_STREQ(out, "a/b\x81/c");
  }
  {
    DbcsScope cp936(936);
    ASSERT_TRUE(ToHostPath("a\\b\x81\\c", nullptr, out, sizeof out));
    EXPECT_STREQ(out, "a/b\x81\\c");
  }
  // With a wide name given, the narrow "narrow" is ignored; the wide name is converted and its
  // backslash turned into a slash.
  ASSERT_TRUE(ToHostPath("narrow", u"w\\\x4E2D", out, sizeof out));
  EXPECT_STREQ(out, "w/\xE4\xB8\xAD");
  // "toolong" needs eight bytes with its terminator, one more than 7; on failure the output is
  // left empty.
  EXPECT_FALSE(ToHostPath("toolong", nullptr, out, 7));
  EXPECT_STREQ(out, "");
}
