// DiskFile: creation and clean-up, the open-file table, 64-bit positions, the error policy.
#include "run/DiskFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/FileTestSupport.h"
#include "run/RunState.h"
#include "run/OpenFileTable.h"

namespace {

using filetest::FileTest;
using filetest::RunEnded;

// Adds nothing to FileTest; the tests use its Path, hooks and file helpers directly.
class DiskFileTest : public FileTest {};

// Copies each byte to one UTF-16 unit, which gives the same text only while the string is ASCII.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The object is destroyed at the end of the inner block while its file is still being created, so
// the file must be gone afterwards and its table entry freed.
TEST_F(DiskFileTest, UnfinishedCreatedFileIsDeletedWhenDestroyed) {
  const std::string name = Path("part.bin");
  {
    DiskFile f;
    ASSERT_TRUE(f.CreateNew(name.c_str()));
    EXPECT_TRUE(f.CreatedHere());
    f.Write("abc", 3);
    EXPECT_EQ(OpenFileCount(), 1u);
  }
  EXPECT_FALSE(Exists(name));
  EXPECT_EQ(OpenFileCount(), 0u);
}

// Destruction deletes only unfinished created files: a created file that was closed and a file
// that was opened rather than created both keep their contents.
TEST_F(DiskFileTest, ClosedOrOpenedFilesStayWhenDestroyed) {
  const std::string made = Path("made.bin");
  const std::string old = Path("old.bin");
  WriteWhole(old, "old");
  {
    DiskFile a;
    ASSERT_TRUE(a.CreateNew(made.c_str()));
    a.Write("done", 4);
    EXPECT_TRUE(a.Close());
    DiskFile b;
    ASSERT_TRUE(b.OpenExisting(old.c_str()));
    EXPECT_FALSE(b.CreatedHere());
  }
  EXPECT_EQ(ReadWhole(made), "done");
  EXPECT_EQ(ReadWhole(old), "old");
}

TEST_F(DiskFileTest, CloseAllFilesDeletesOnlyFilesStillBeingCreated) {
  const std::string unfinished = Path("unfinished.bin");
  const std::string reading = Path("reading.bin");
  const std::string finished = Path("finished.bin");
  WriteWhole(reading, "r");
  // a is unfinished, b is only being read and c is finished; closing c took it out of the table,
  // hence the count of 2.
  DiskFile a, b, c;
  ASSERT_TRUE(a.CreateNew(unfinished.c_str()));
  a.Write("xx", 2);
  ASSERT_TRUE(b.OpenExisting(reading.c_str()));
  ASSERT_TRUE(c.CreateNew(finished.c_str()));
  c.Write("f", 1);
  ASSERT_TRUE(c.Close());
  EXPECT_EQ(OpenFileCount(), 2u);

  // CloseAllFiles closes the listed files, deletes only the one still being created, and turns off
  // reportErrors on those it closed.
  EXPECT_TRUE(CloseAllFiles());
  EXPECT_EQ(OpenFileCount(), 0u);
  EXPECT_FALSE(a.IsOpen());
  EXPECT_FALSE(b.IsOpen());
  EXPECT_FALSE(Exists(unfinished));
  EXPECT_EQ(ReadWhole(reading), "r");
  EXPECT_EQ(ReadWhole(finished), "f");
  EXPECT_FALSE(a.reportErrors);
  EXPECT_FALSE(b.reportErrors);
  EXPECT_TRUE(c.reportErrors);  // no longer listed, so untouched
}

TEST_F(DiskFileTest, FileBeyondTheTableWorksButIsNotClosedByCloseAllFiles) {
  std::vector<std::unique_ptr<DiskFile>> files;
  // Fills the table: one created file per slot.
  for (size_t i = 0; i < kOpenFileSlots; ++i) {
    files.push_back(std::make_unique<DiskFile>());
    ASSERT_TRUE(files.back()->CreateNew(Path("t" + std::to_string(i)).c_str())) << i;
  }
  EXPECT_EQ(OpenFileCount(), kOpenFileSlots);
  // One more file still opens and writes but gets no slot, so the count stays at kOpenFileSlots.
  DiskFile extra;
  ASSERT_TRUE(extra.CreateNew(Path("extra").c_str()));
  extra.Write("e", 1);
  EXPECT_EQ(OpenFileCount(), kOpenFileSlots);

  // Only files with slots are closed: t0 was unfinished and is deleted, while extra stays open and
  // on disk.
  EXPECT_TRUE(CloseAllFiles());
  EXPECT_FALSE(Exists(Path("t0")));
  EXPECT_TRUE(extra.IsOpen());
  EXPECT_TRUE(Exists(Path("extra")));
  // Closed slots take files again.
  DiskFile later;
  // Freed slots are reused; extra is still outside the table, so only later is counted.
  ASSERT_TRUE(later.CreateNew(Path("later").c_str()));
  EXPECT_EQ(OpenFileCount(), 1u);
}

TEST_F(DiskFileTest, ReopeningAnOpenObjectClosesTheFirstFile) {
  WriteWhole(Path("one"), "1");
  WriteWhole(Path("two"), "2");
  DiskFile f;
  ASSERT_TRUE(f.OpenExisting(Path("one").c_str()));
  // Opening again closes the first file through Close, which counts one call and leaves one table
  // entry; reads and the name then come from the second file.
  ASSERT_TRUE(f.OpenExisting(Path("two").c_str()));
  EXPECT_EQ(OpenFileCount(), 1u);
  EXPECT_EQ(f.CloseCount(), 1);
  EXPECT_EQ(f.ReadOneByte(), '2');
  EXPECT_STREQ(f.NarrowName(), Path("two").c_str());
}

TEST_F(DiskFileTest, CloseCountsEveryCallAndCloseAndDeleteRemovesTheFile) {
  DiskFile f;
  // Close on an object that never opened anything succeeds and still counts.
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(f.CloseCount(), 1);
  ASSERT_TRUE(f.CreateNew(Path("gone").c_str()));
  // CloseAndDelete counts as a close too, bringing the count to 2.
  EXPECT_TRUE(f.CloseAndDelete());
  EXPECT_EQ(f.CloseCount(), 2);
  EXPECT_FALSE(Exists(Path("gone")));
  EXPECT_FALSE(f.CloseAndDelete());  // nothing left to delete
}

TEST_F(DiskFileTest, PositionsBeyondFourGigabytesOnASparseFile) {
  // 5 << 30 is 5368709120, one 4 GiB step plus 1073741824, so far has high word 1 and low word
  // 1073741947.
  const uint64_t far = (5ull << 30) + 123;  // past 4 GiB, with a low word that matters
  DiskFile f;
  ASSERT_TRUE(f.CreateNew(Path("sparse.bin").c_str()));
  // Seeking past the end of a new file and writing there leaves a sparse gap; the length becomes
  // far + 4.
  f.Seek(static_cast<int64_t>(far), SeekBegin);
  EXPECT_EQ(f.Tell(), far);
  f.Write("tail", 4);
  EXPECT_EQ(f.Tell(), far + 4);
  f.Seek(100, SeekBegin);
  EXPECT_EQ(f.Length(), far + 4);
  EXPECT_EQ(f.Tell(), 100u);  // Length leaves the position alone

  // Length far + 4 minus 4 gives far back.
  f.Seek(-4, SeekEnd);
  EXPECT_EQ(f.Tell(), far);
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "tail");
  // After the 4-byte read the position is far + 4; going back 3 gives far + 1.
  f.Seek(-3, SeekCurrent);
  EXPECT_EQ(f.Tell(), far + 1);
  f.Seek(static_cast<int64_t>(1ull << 32), SeekCurrent);  // only the high word moves
  EXPECT_EQ(f.Tell(), far + 1 + (1ull << 32));
  // Length far + 4 minus far leaves 4.
  f.Seek(-static_cast<int64_t>(far), SeekEnd);
  EXPECT_EQ(f.Tell(), 4u);
  // A position whose low word is all ones is a success, not the failure value.
  const uint64_t lowAllOnes = (1ull << 33) - 1;
  EXPECT_TRUE(f.SeekQuiet(static_cast<int64_t>(lowAllOnes), SeekBegin));
  EXPECT_EQ(f.Tell(), lowAllOnes);
  // Stepping back one moves only the low word, to 0xFFFFFFFE.
  f.Seek(-1, SeekCurrent);
  EXPECT_EQ(f.Tell(), lowAllOnes - 1);
  EXPECT_TRUE(f.CloseAndDelete());
}

TEST_F(DiskFileTest, ANegativePositionIsRefused) {
  WriteWhole(Path("ten"), "0123456789");
  DiskFile f;
  ASSERT_TRUE(f.OpenExisting(Path("ten").c_str()));
  // With length 10 and position 5, the next three seeks all land at -1 and are refused with no log
  // line and no end of the run; -5 from here reaches 0, which is allowed.
  f.Seek(5, SeekBegin);
  EXPECT_FALSE(f.SeekQuiet(-6, SeekCurrent));
  EXPECT_FALSE(f.SeekQuiet(-11, SeekEnd));
  EXPECT_FALSE(f.SeekQuiet(-1, SeekBegin));
  EXPECT_TRUE(f.SeekQuiet(-5, SeekCurrent));
  EXPECT_EQ(f.Tell(), 0u);
  EXPECT_TRUE(hooks.errors.empty());

  try {
    // This seek lands at 9 and succeeds; only the next one, 9 - 20 = -11, fails and ends the run.
    f.Seek(-1, SeekEnd);
    f.Seek(-20, SeekCurrent);
    FAIL() << "a seek before the start must end the run";
  } catch (const RunEnded& e) {
    EXPECT_EQ(e.code, ExitFatal);
  }
  EXPECT_TRUE(hooks.errors.empty());  // a seek failure has no log line
  // The fatal code is also recorded in the run state.
  EXPECT_EQ(::Run().errorState.exitCode, ExitFatal);
}

TEST_F(DiskFileTest, SeekOnAClosedFileDoesNothing) {
  DiskFile f;
  // With no file open, SeekQuiet reports success and Seek neither moves anything nor ends the run;
  // Tell then answers kBadPosition and Length 0.
  EXPECT_TRUE(f.SeekQuiet(10, SeekBegin));
  f.Seek(10, SeekBegin);
  EXPECT_EQ(f.Tell(), kBadPosition);
  EXPECT_EQ(f.Length(), 0u);
}

TEST_F(DiskFileTest, PreallocateGivesTheFinalSizeAndRewinds) {
  DiskFile f;
  ASSERT_TRUE(f.CreateNew(Path("pre.bin").c_str()));
  // The length becomes 100000 while the position stays at 0, where a new file starts.
  f.Preallocate(100000);
  EXPECT_EQ(f.Length(), 100000u);
  EXPECT_EQ(f.Tell(), 0u);
  f.Write("head", 4);
  f.Seek(50, SeekBegin);
  // The file is cut at position 50; bytes 4 to 49 were never written and read back as zeros.
  EXPECT_TRUE(f.TruncateHere());
  EXPECT_EQ(f.Length(), 50u);
  ASSERT_TRUE(f.Close());
  std::string data = ReadWhole(Path("pre.bin"));
  ASSERT_EQ(data.size(), 50u);
  EXPECT_EQ(data.substr(0, 4), "head");
  EXPECT_EQ(data[49], '\0');
}

TEST_F(DiskFileTest, PreallocateKeepsThePositionAndNeverShortens) {
  DiskFile f;
  ASSERT_TRUE(f.CreateNew(Path("grow.bin").c_str()));
  f.Write("0123456789", 10);
  f.Preallocate(4096);  // grown while data is being written: the next write goes on at 10
  EXPECT_EQ(f.Tell(), 10u);
  EXPECT_EQ(f.Length(), 4096u);
  f.Write("ab", 2);
  f.Preallocate(5);  // below the length: nothing is cut
  EXPECT_EQ(f.Length(), 4096u);
  EXPECT_EQ(f.Tell(), 12u);
  // Cutting at position 12 drops the preallocated tail, leaving only the written bytes.
  EXPECT_TRUE(f.TruncateHere());
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadWhole(Path("grow.bin")), "0123456789ab");
}

TEST_F(DiskFileTest, SavedPositionIgnoresAFileClosedInBetween) {
  WriteWhole(Path("a"), "aaaaaaaaaa");
  WriteWhole(Path("b"), "bbbbbbbbbb");
  DiskFile f;
  ASSERT_TRUE(f.OpenExisting(Path("a").c_str()));
  f.Seek(7, SeekBegin);
  {
    // The guard puts the position back when it leaves scope, so 2 is undone and 7 restored.
    SavedPosition kept(f);
    f.Seek(2, SeekBegin);
  }
  EXPECT_EQ(f.Tell(), 7u);
  {
    // Here the file is closed and another opened while the guard lives, so it leaves the new
    // file's position 3 in place.
    SavedPosition stale(f);
    ASSERT_TRUE(f.Close());
    ASSERT_TRUE(f.OpenExisting(Path("b").c_str()));
    f.Seek(3, SeekBegin);
  }
  EXPECT_EQ(f.Tell(), 3u);
}

TEST_F(DiskFileTest, ShortReadsAtTheEnd) {
  WriteWhole(Path("short"), "0123456789");
  DiskFile f;
  ASSERT_TRUE(f.OpenExisting(Path("short").c_str()));
  char buf[64];
  f.Seek(6, SeekBegin);
  // From 6 only 4 of 64 bytes remain; Read returns what it got, then 0 at the end, where
  // ReadOneByte also gives 0.
  EXPECT_EQ(f.Read(buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(f.Read(buf, sizeof buf), 0);
  EXPECT_EQ(f.ReadOneByte(), 0);
  f.Seek(0, SeekBegin);
  EXPECT_EQ(f.ReadOneByte(), '0');
  // A zero-byte read returns 0.
  EXPECT_EQ(f.Read(buf, 0), 0);
}

TEST_F(DiskFileTest, AFailedReadEndsTheRunOrReturnsMinusOne) {
  DiskFile f;
  // With reportErrors off, Read and ReadRaw on a closed object just return -1.
  f.reportErrors = false;
  char buf[4];
  EXPECT_EQ(f.Read(buf, sizeof buf), -1);
  EXPECT_EQ(f.ReadRaw(buf, sizeof buf), -1);
  f.reportErrors = true;
  // Created and closed again, the object is closed but now reports, so the read logs a line naming
  // the file and ends the run with ExitFatal.
  ASSERT_TRUE(f.CreateNew(Path("r").c_str()));
  ASSERT_TRUE(f.Close());
  try {
    f.Read(buf, sizeof buf);
    FAIL() << "a failed read must end the run";
  } catch (const RunEnded& e) {
    EXPECT_EQ(e.code, ExitFatal);
  }
  ASSERT_EQ(hooks.errors.size(), 1u);
  EXPECT_EQ(hooks.errors[0], filetest::Ansi("文件 " + Path("r") + " 读取错误"));
}

TEST_F(DiskFileTest, WritingZeroBytesDoesNothing) {
  DiskFile f;  // closed: any real write would fail and ask
  // With no bytes there is no write attempt, so no retry prompt appears although the object is
  // closed.
  f.Write("x", 0);
  EXPECT_TRUE(hooks.retryNames.empty());
}

TEST_F(DiskFileTest, FailedWriteAsksRetryThenCancelEndsWithFive) {
  const std::string name = Path("readonly.bin");
  WriteWhole(name, "keep");
  DiskFile f;
  ASSERT_TRUE(f.OpenExisting(name.c_str()));  // not for update: writes fail
  // Retry first, then Cancel: the write is tried twice before the run ends with ExitWriteFailed
  // and one log line.
  hooks.retryAnswers = {true, false};
  try {
    f.Write("data", 4);
    FAIL() << "Cancel must end the run";
  } catch (const RunEnded& e) {
    EXPECT_EQ(e.code, ExitWriteFailed);
  }
  ASSERT_EQ(hooks.retryNames.size(), 2u);
  EXPECT_EQ(hooks.retryNames[0], name);
  ASSERT_EQ(hooks.errors.size(), 1u);
  EXPECT_EQ(hooks.errors[0], filetest::Ansi("文件 " + name + " 写入错误。磁盘可能已满"));
  EXPECT_EQ(::Run().errorState.exitCode, ExitWriteFailed);
  EXPECT_FALSE(f.IsOpen());  // closed by the end of the run, and not deleted
  EXPECT_EQ(ReadWhole(name), "keep");
}

TEST_F(DiskFileTest, FailedWriteWithoutReportingIsIgnored) {
  WriteWhole(Path("ro"), "keep");
  DiskFile f;
  ASSERT_TRUE(f.OpenExisting(Path("ro").c_str()));
  // Without reporting, the failed write is dropped with no prompt and no end of the run.
  f.reportErrors = false;
  f.Write("data", 4);
  EXPECT_TRUE(hooks.retryNames.empty());
}

TEST_F(DiskFileTest, OpenAndCreateFailuresAreReported) {
  const std::string missing = Path("no/such/folder/file");
  DiskFile f;
  // OpenExisting fails silently, OpenOrReport logs the open-failure line but records no code, and
  // CreateOrReport logs and records ExitCreateFailed.
  EXPECT_FALSE(f.OpenExisting(missing.c_str()));
  EXPECT_TRUE(hooks.errors.empty());
  EXPECT_FALSE(f.OpenOrReport(missing.c_str()));
  EXPECT_EQ(::Run().errorState.exitCode, ExitOk);
  EXPECT_FALSE(f.CreateOrReport(missing.c_str()));
  EXPECT_EQ(::Run().errorState.exitCode, ExitCreateFailed);
  ASSERT_EQ(hooks.errors.size(), 2u);
  EXPECT_EQ(hooks.errors[0], filetest::Ansi("无法打开 " + missing));
  EXPECT_EQ(hooks.errors[1], filetest::Ansi("无法创建 " + missing));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(OpenFileCount(), 0u);
}

TEST_F(DiskFileTest, ANameThatDoesNotFitIsRefusedNotCut) {
  // The first 1023 bytes name a file that exists: a cut name would open it.
  std::string base = Path("");
  // longName is exactly 1023 bytes, so tooLong below is 1024.
  std::string longName = base + std::string(1023 - base.size(), 'n');
  std::string shortName = longName.substr(0, 200);  // most systems refuse 1023-byte leaves
  WriteWhole(shortName, "x");
  std::string tooLong = longName + "z";
  DiskFile f;
  // Each of the three openers refuses the 1024-byte name outright.
  EXPECT_FALSE(f.OpenExisting(tooLong.c_str()));
  EXPECT_FALSE(f.CreateNew(tooLong.c_str()));
  EXPECT_FALSE(f.CreateOrReport(tooLong.c_str()));
  EXPECT_EQ(::Run().errorState.exitCode, ExitCreateFailed);
  std::u16string wide(kPathCapacity, u'w');
  // A wide name of kPathCapacity units is refused too, as is an empty narrow name with no wide
  // one.
  EXPECT_FALSE(f.CreateNew(nullptr, wide.c_str()));
  EXPECT_FALSE(f.CreateNew("", nullptr));
  // None of the refused calls took a table slot.
  EXPECT_EQ(OpenFileCount(), 0u);
}

TEST_F(DiskFileTest, AWideNameAloneNamesTheFile) {
  // The folder path copied byte for byte, then two CJK characters and the extension.
  std::u16string wide = Widen(Path("")) + u"\u4e2d\u6587.txt";
  DiskFile f;
  // Only the wide name is given.
  if (!f.CreateNew(nullptr, wide.c_str())) {
    // Wine needs a UTF-8 Unix locale (zh_CN.UTF-8) to store such names.
    GTEST_SKIP() << "this system cannot store a Chinese file name";
  }
  f.Write("zh", 2);
  ASSERT_TRUE(f.Close());
  EXPECT_NE(f.NarrowName()[0], 0);  // made from the wide name for messages
  EXPECT_TRUE(std::u16string(f.WideName()) == wide);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(wide)));
  DiskFile g;
  // Reopening passes both names, the narrow one taken from f.
  ASSERT_TRUE(g.OpenExisting(f.NarrowName(), wide.c_str()));
  EXPECT_EQ(g.Length(), 2u);
  EXPECT_TRUE(g.CloseAndDelete());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(wide)));
}

TEST_F(DiskFileTest, SetTimesSkipsUnsetAndInvalidStamps) {
  DiskFile f;
  ASSERT_TRUE(f.CreateNew(Path("t").c_str()));
  FileStamp when;
  when.year = 2021;
  when.month = 3;
  when.day = 4;
  when.hour = 5;
  when.minute = 6;
  when.second = 8;
  when.remainder = 1234500;
  // The first and third stamps are set; the middle one is null and skipped.
  f.SetTimes(&when, nullptr, &when);
  FileTime m = 0, a = 0;
  ASSERT_TRUE(f.GetTimes(&m, nullptr, &a));
  EXPECT_EQ(m, when.ToFileTime());
  EXPECT_EQ(a, when.ToFileTime());

  // A default FileStamp is unset and day 30 of month 2 is not a valid date, so both are skipped
  // and the earlier times stay.
  FileStamp unset, invalid = when;
  invalid.day = 30;
  invalid.month = 2;
  f.SetTimes(&unset, nullptr, &invalid);
  ASSERT_TRUE(f.GetTimes(&m, nullptr, &a));
  EXPECT_EQ(m, when.ToFileTime());
  EXPECT_EQ(a, when.ToFileTime());
  ASSERT_TRUE(f.Close());
  // GetTimes fails once the file is closed.
  EXPECT_FALSE(f.GetTimes(&m, nullptr, nullptr));
}

}  // namespace
