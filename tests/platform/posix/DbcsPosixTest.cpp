#include <gtest/gtest.h>
#include "platform/Dbcs.h"
#include "tests/platform/DbcsTestScope.h"

// UTF-8 has no lead bytes in the double-byte sense: the table built on POSIX is all zero.
TEST(DbcsPosix, BuiltTableIsSingleByte) {
  DbcsScope keep(936);
  BuildDbcsTable();
  for (int c = 0; c < 257; ++c) EXPECT_EQ(processDbcsTable.entries[c], 0) << c;
}
