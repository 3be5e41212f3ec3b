// On POSIX "ACL" and "STM" blocks are skipped: one notice per run, the file itself intact,
// the exit code untouched.
#include <gtest/gtest.h>

#include "tests/extract/ExtractTestSupport.h"
#include "tests/extract/ServiceBlockSupport.h"

namespace {

using namespace extract_test;
using namespace service_test;

class ServiceBlockPosix : public ExtractTest {};

TEST_F(ServiceBlockPosix, BlocksAreSkippedWithOneNotice) {
  const Bytes data = {'h', 'i'};
  ArchiveBytes archive;
  archive.Stored("a.txt", data)
      .Raw(ServiceBlockBytes("STM", Utf16(u":meta"), {'s'}))
      .Raw(ServiceBlockBytes("ACL", {}, GoodDescriptor()))
      .Stored("b.txt", data)
      .Raw(ServiceBlockBytes("STM", Utf16(u"::$DATA"), {'x'}));
  ExtractSettings settings;
  settings.restoreSecurity = true;
  EXPECT_EQ(Extract(WriteArchive(archive.End()), settings), 0);
  ASSERT_EQ(hooks.lines.size(), 1u);
  EXPECT_NE(hooks.lines[0].find("skipped"), std::string::npos);
  EXPECT_EQ(ReadAll(dest / "a.txt"), data);
  EXPECT_EQ(ReadAll(dest / "b.txt"), data);
  EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 2);
}

}  // namespace
