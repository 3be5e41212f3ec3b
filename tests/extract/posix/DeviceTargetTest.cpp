// Targets that are not files: an existing FIFO, or a device reached through a symbolic link
// in the destination. Nothing is written to them; the run ends with ExitWriteFailed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/extract/ExtractTestSupport.h"

namespace extract_test {
namespace {

// Adds nothing to ExtractTest, which supplies dest, hooks and ended.
class DeviceTargetTest : public ExtractTest {};

// OverwriteAlways makes extraction open the existing special file without a replace prompt; each
// case must then fail with one write error and stop the run before after.txt.
TEST_F(DeviceTargetTest, PipeAndDeviceTargetsEndTheRun) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"fifo", [](const fs::path& p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0644)); }},
      {"link to /dev/null", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
      {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // State is reset by hand because the fixture is set up once for all three cases, and a
    // leftover target or error would spoil the next one.
    fs::remove_all(dest);
    fs::create_directories(dest);
    ::Run() = RunState();
    hooks = RecordingHooks();
    c.make(dest / "target.txt");
    ExtractSettings settings;
    settings.overwriteMode = OverwriteAlways;
    const Bytes archive = ArchiveBytes()
                              .Stored("target.txt", TextBytes("payload"))
                              .Stored("after.txt", TextBytes("a"))
                              .End();
    EXPECT_EQ(ExitWriteFailed, Extract(WriteArchive(archive), settings));
    EXPECT_TRUE(ended);
    EXPECT_EQ(ExitWriteFailed, ::Run().errorState.exitCode);
    ASSERT_EQ(1u, hooks.errors.size());
    EXPECT_EQ(Line("文件 %s 写入错误。磁盘可能已满", Target("target.txt")), hooks.errors[0]);
    EXPECT_FALSE(fs::exists(dest / "after.txt"));
    // The special file is still what it was.
    struct stat st;
    // stat follows the symbolic link, so a device target reports the device's mode and the FIFO
    // reports its own.
    ASSERT_EQ(0, stat((dest / "target.txt").c_str(), &st));
    EXPECT_FALSE(S_ISREG(st.st_mode));
  }
}

// Answering No means the FIFO is never opened for writing, so no error arises: the exit code is 0
// and the next entry is still extracted.
TEST_F(DeviceTargetTest, AnsweringNoLeavesThePipeAlone) {
  ASSERT_EQ(0, mkfifo((dest / "target.txt").c_str(), 0644));
  hooks.replaceAnswers = {ReplaceNo};
  const Bytes archive = ArchiveBytes()
                            .Stored("target.txt", TextBytes("payload"))
                            .Stored("after.txt", TextBytes("a"))
                            .End();
  EXPECT_EQ(0, Extract(WriteArchive(archive)));
  EXPECT_FALSE(ended);
  EXPECT_EQ(TextBytes("a"), ReadAll(dest / "after.txt"));
}

}  // namespace
}  // namespace extract_test
