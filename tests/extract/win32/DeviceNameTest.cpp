// An entry named after a device opens the device, not a file: the run ends with 5 and
// nothing is written.
#include <gtest/gtest.h>

#include "tests/extract/ExtractTestSupport.h"

namespace extract_test {
namespace {

class DeviceNameTest : public ExtractTest {};

TEST_F(DeviceNameTest, DeviceNamedEntryEndsTheRun) {
  for (const char* name : {"NUL", "sub\\nul.txt"}) {
    SCOPED_TRACE(name);
    fs::remove_all(dest);
    fs::create_directories(dest);
    ::Run() = RunState();
    hooks = RecordingHooks();
    // A device name "exists" everywhere: without this the replace prompt comes first.
    ExtractSettings settings;
    settings.overwriteMode = OverwriteAlways;
    const Bytes archive = ArchiveBytes()
                              .Stored(name, TextBytes("payload"))
                              .Stored("after.txt", TextBytes("a"))
                              .End();
    EXPECT_EQ(ExitWriteFailed, Extract(WriteArchive(archive), settings));
    EXPECT_TRUE(ended);
    EXPECT_FALSE(fs::exists(dest / "after.txt"));
  }
}

}  // namespace
}  // namespace extract_test
