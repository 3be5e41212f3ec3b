// DiskFile on POSIX: writes that fail part-way (a file-size limit stands in for a full
// disk), pipes and devices, backslash names, read errors.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/FileTestSupport.h"
#include "run/RunState.h"
#include "run/DiskFile.h"
#include "run/OpenFileTable.h"

namespace {

using filetest::FileTest;
using filetest::RunEnded;

// Limits the size of files this process may write, as a full disk would; restored on exit.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored so a write past the limit fails with an error instead of killing the
  // process.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    oldHandler = signal(SIGXFSZ, SIG_IGN);
    Set(bytes);
  }
  // Restores both the saved limit and the old signal handler.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
  }
  // Changes only the soft limit, so the hard limit stays and Lift can raise it again.
  void Set(rlim_t bytes) {
    struct rlimit r = saved;
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  // Puts the saved limit back but leaves SIGXFSZ ignored until destruction.
  void Lift() { setrlimit(RLIMIT_FSIZE, &saved); }

 private:
  struct rlimit saved;
  void (*oldHandler)(int);
};

// Deterministic bytes from a linear congruential step, each taken from bits 16 to 23 of the state,
// so blocks with different seeds differ and a misplaced byte shows.
std::string Pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = static_cast<char>(seed >> 16);
  }
  return s;
}

class DiskFilePosixTest : public FileTest {};

TEST_F(DiskFilePosixTest, RetryAfterAPartialWriteLeavesTheSameFile) {
  const std::string first = Pattern(5000, 1), second = Pattern(7000, 2), third = Pattern(300, 3);
  DiskFile f;
  ASSERT_TRUE(f.CreateNew(Path("out.bin").c_str()));
  {
    // 5000 bytes fit under 8192, but only 3192 of the next 7000 do, so the second write stops
    // part-way.
    FileSizeLimit limit(8192);  // the second block fills the "disk" part-way
    f.Write(first.data(), first.size());
    hooks.retryAnswers = {true};
    // The limit is lifted during the prompt, so the retried write must add the remaining bytes
    // without repeating or losing any.
    hooks.onRetryAsked = [&] { limit.Lift(); };  // space was freed before Retry
    f.Write(second.data(), second.size());
    f.Write(third.data(), third.size());
  }
  ASSERT_EQ(hooks.retryNames.size(), 1u);
  EXPECT_EQ(hooks.retryNames[0], Path("out.bin"));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadWhole(Path("out.bin")), first + second + third);
  // A retry that succeeds logs no line.
  EXPECT_TRUE(hooks.errors.empty());
}

TEST_F(DiskFilePosixTest, RetryThenCancelOnAFullDiskDeletesTheUnfinishedFile) {
  const std::string block = Pattern(6000, 4);
  DiskFile f;
  ASSERT_TRUE(f.CreateNew(Path("full.bin").c_str()));
  // 6000 bytes against 4096: both attempts fail part-way.
  FileSizeLimit limit(4096);
  hooks.retryAnswers = {true, false};
  try {
    f.Write(block.data(), block.size());
    FAIL() << "Cancel must end the run";
  } catch (const RunEnded& e) {
    EXPECT_EQ(e.code, ExitWriteFailed);
  }
  limit.Lift();
  EXPECT_EQ(hooks.retryNames.size(), 2u);
  // One wait before the run ended, so the user can read the log.
  EXPECT_EQ(hooks.waits, 1);
  ASSERT_EQ(hooks.errors.size(), 1u);
  EXPECT_EQ(hooks.errors[0], "文件 " + Path("full.bin") + " 写入错误。磁盘可能已满");
  EXPECT_FALSE(f.IsOpen());
  // The file was still being created, so ending the run deleted it and freed its slot.
  EXPECT_FALSE(Exists(Path("full.bin")));
  EXPECT_EQ(OpenFileCount(), 0u);
}

TEST_F(DiskFilePosixTest, DevFullAsksOnEveryAttempt) {
  DiskFile f;
  ASSERT_TRUE(f.OpenExisting("/dev/full", nullptr, true));
  EXPECT_TRUE(f.IsCharacterOrPipe());
  // Each write to /dev/full fails, so each Retry prompts again until the third answer cancels.
  hooks.retryAnswers = {true, true, false};
  EXPECT_THROW(f.Write("abc", 3), RunEnded);
  EXPECT_EQ(hooks.retryNames.size(), 3u);
}

TEST_F(DiskFilePosixTest, APipeGivesWhatItHasAndCountsAsAPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The read end is opened by name through /proc/self/fd.
  std::string name = "/proc/self/fd/" + std::to_string(fds[0]);
  DiskFile f;
  ASSERT_TRUE(f.OpenExisting(name.c_str()));
  EXPECT_TRUE(f.IsCharacterOrPipe());
  ASSERT_EQ(write(fds[1], "hello", 5), 5);
  char buf[30000];
  EXPECT_EQ(f.Read(buf, sizeof buf), 5);  // does not wait for the rest
  EXPECT_EQ(std::string(buf, 5), "hello");
  close(fds[1]);
  // With the write end closed, the pipe reads as end of file.
  EXPECT_EQ(f.Read(buf, sizeof buf), 0);
  close(fds[0]);

  DiskFile plain;
  ASSERT_TRUE(plain.CreateNew(Path("plain").c_str()));
  EXPECT_FALSE(plain.IsCharacterOrPipe());
  DiskFile null;
  ASSERT_TRUE(null.OpenExisting("/dev/null"));
  EXPECT_TRUE(null.IsCharacterOrPipe());
  // /dev/null also counts as a character device and reads as empty.
  EXPECT_EQ(null.Read(buf, sizeof buf), 0);
}

TEST_F(DiskFilePosixTest, AReadErrorEndsTheRunWithTwo) {
  DiskFile f;
  ASSERT_TRUE(f.OpenExisting("/proc/self/mem"));  // reading address 0 fails
  char buf[16];
  f.reportErrors = false;
  // Not reporting gives -1; reporting logs one line, records ExitFatal and ends the run.
  EXPECT_EQ(f.Read(buf, sizeof buf), -1);
  f.reportErrors = true;
  EXPECT_THROW(f.Read(buf, sizeof buf), RunEnded);
  ASSERT_EQ(hooks.errors.size(), 1u);
  EXPECT_EQ(hooks.errors[0], "文件 /proc/self/mem 读取错误");
  EXPECT_EQ(::Run().errorState.exitCode, ExitFatal);
}

TEST_F(DiskFilePosixTest, AFolderIsNotOpenedAsAFile) {
  DiskFile f;
  // A folder path is refused both for opening and for creating.
  EXPECT_FALSE(f.OpenExisting(dir.string().c_str()));
  EXPECT_FALSE(f.CreateNew(dir.string().c_str()));
}

TEST_F(DiskFilePosixTest, BackslashesSeparateFolders) {
  std::filesystem::create_directories(dir / "sub");
  // The name uses backslashes between folders.
  std::string name = dir.string() + "\\sub\\f.txt";
  DiskFile f;
  ASSERT_TRUE(f.CreateNew(name.c_str()));
  f.Write("b", 1);
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadWhole(Path("sub/f.txt")), "b");
  EXPECT_STREQ(f.NarrowName(), name.c_str());  // kept as given, for messages
}

TEST_F(DiskFilePosixTest, UnicodeNamesAreUtf8OnDisk) {
  std::u16string wide;
  for (char c : dir.string()) wide += static_cast<char16_t>(c);
  // U+1F600 takes a surrogate pair in UTF-16, so the conversion to UTF-8 has to join the pair.
  wide += u"/\u6587\u4ef6\U0001F600.txt";
  DiskFile f;
  ASSERT_TRUE(f.CreateNew(nullptr, wide.c_str()));
  ASSERT_TRUE(f.Close());
  // NarrowName holds the UTF-8 form, the same name as on disk.
  EXPECT_EQ(std::string(f.NarrowName()), Path("文件😀.txt"));
  EXPECT_TRUE(Exists(Path("文件😀.txt")));
}

}  // namespace
