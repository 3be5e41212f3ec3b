#include "app/ProgressPercent.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressPercent, Rules) {
  struct Case {
    uint32_t done;
    uint32_t total;
    uint32_t percent;
  };
  const Case cases[] = {
      {0, 0, 0},                   // nothing to do yet
      {5, 0, 0},                   // an empty total gives 0 even with progress
      {0, 10, 0},
      {1, 3, 33},                  // rounded down
      {2, 3, 66},
      {11, 10, 100},               // past the total
      {1000000, 3000000, 33},      // not above 1000000: exact
      {1500000, 3000000, 50},      // above: both divided by 256 first
      {1000001, 1000000, 100},
      {4000000000u, 4294967295u, 93},
      {300, 255, 100},             // past a small total
      {2000000, 255, 100},         // still full, though the division would leave a total of 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToPercent(c.done, c.total), c.percent) << c.done << " of " << c.total;
  }
}

}  // namespace

namespace {

// Counts past 4 GiB scale down together instead of wrapping at 32 bits.
TEST(ProgressPercent, SixtyFourBitCountsKeepTheirRatio) {
  const uint64_t total = 10ull << 32;  // 40 GiB
  EXPECT_EQ(ToPercentOf(0, total), 0u);
  EXPECT_EQ(ToPercentOf(total / 2, total), 50u);
  EXPECT_EQ(ToPercentOf((1ull << 32) + 5, total), 10u);  // the low 32 bits alone would say 0
  EXPECT_EQ(ToPercentOf(total, total), 100u);
  EXPECT_EQ(ToPercentOf(total + 1, total), 100u);
  EXPECT_EQ(ToPercentOf(1, 3), 33u);                      // small counts as before
  EXPECT_EQ(ToPercentOf(~0ull, 5), 100u);
}

}  // namespace
