// The PPM pool: size classes, the two ends of the units area, and the merge of free blocks.
#include <gtest/gtest.h>

#include <vector>

#include "unpack/PpmMemoryPool.h"

namespace {

TEST(PpmMemoryPool, SizeClasses) {
  const struct {
    uint32_t units;
    int sizeClass;
    uint32_t classUnits;
  } cases[] = {{1, 0, 1},    {4, 3, 4},     {5, 4, 6},     {6, 4, 6},    {7, 5, 8},
               {12, 7, 12},  {13, 8, 15},   {24, 11, 24},  {25, 12, 28}, {28, 12, 28},
               {29, 13, 32}, {127, 37, 128}, {128, 37, 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    EXPECT_EQ(c.sizeClass, PpmMemoryPool::ClassOf(c.units));
    EXPECT_EQ(c.classUnits, PpmMemoryPool::ClassUnits(c.sizeClass));
  }
  EXPECT_EQ(128u, PpmMemoryPool::ClassUnits(PpmMemoryPool::kClassCount - 1));
}

TEST(PpmMemoryPool, LayoutAfterReset) {
  PpmMemoryPool pool;
  ASSERT_TRUE(pool.Allocate(1u << 20));
  const uint32_t unitsBytes = 12 * 7 * ((1u << 20) / 8 / 12);
  EXPECT_EQ((1u << 20) - unitsBytes, pool.UnitsStart());
  EXPECT_EQ(pool.UnitsStart(), pool.LowUnit());
  EXPECT_EQ(1u << 20, pool.HighUnit());
  // contexts from the top down, arrays from the bottom up
  EXPECT_EQ((1u << 20) - 12, pool.AllocContext());
  EXPECT_EQ(pool.UnitsStart(), pool.AllocUnits(3));
  EXPECT_EQ(pool.UnitsStart() + 36, pool.AllocUnits(1));
  // A class change moves an array; growing within the class does not.
  uint32_t a = pool.AllocUnits(5);  // class of 6 units
  EXPECT_EQ(a, pool.ExpandUnits(a, 5));
  uint32_t b = pool.ExpandUnits(a, 6);
  EXPECT_NE(a, b);
  EXPECT_EQ(1u, pool.FreeCount(PpmMemoryPool::ClassOf(6)));
  // Shrinking with an empty target list splits the tail off in place.
  EXPECT_EQ(b, pool.ShrinkUnits(b, 7, 2));
  EXPECT_EQ(2u, pool.FreeCount(PpmMemoryPool::ClassOf(6)));  // the old block and 8 - 2 units
}

// Fills the units area with one-unit blocks from the bottom, so free blocks lie side by side.
std::vector<uint32_t> FillWithSingles(PpmMemoryPool& pool) {
  std::vector<uint32_t> blocks;
  while (pool.LowUnit() != pool.HighUnit()) blocks.push_back(pool.AllocUnits(1));
  return blocks;
}

TEST(PpmMemoryPool, GlueMergesNeighboursOncePer255Failures) {
  PpmMemoryPool pool;
  ASSERT_TRUE(pool.Allocate(1u << 20));
  std::vector<uint32_t> blocks = FillWithSingles(pool);
  ASSERT_GT(blocks.size(), 1000u);
  for (int i = 10; i < 14; ++i) pool.FreeUnits(blocks[i], 1);
  EXPECT_EQ(4u, pool.FreeCount(0));
  // No 4-unit block is free and the area is full: the merge joins the four neighbours.
  EXPECT_EQ(blocks[10], pool.AllocUnits(4));
  EXPECT_EQ(0u, pool.FreeCount(0));

  // Within the countdown no merge: two free neighbours stay apart, and the units come from
  // just below the units area.
  pool.FreeUnits(blocks[20], 1);
  pool.FreeUnits(blocks[21], 1);
  uint32_t start = pool.UnitsStart();
  EXPECT_EQ(start - 24, pool.AllocUnits(2));
  EXPECT_EQ(start - 24, pool.UnitsStart());
  EXPECT_EQ(2u, pool.FreeCount(0));
  // A larger free block is split to serve a smaller class.
  pool.FreeUnits(blocks[10], 4);
  EXPECT_EQ(blocks[10], pool.AllocUnits(3));
  EXPECT_EQ(3u, pool.FreeCount(0));
}

TEST(PpmMemoryPool, GlueSplitsLongRunsIntoLargestClasses) {
  PpmMemoryPool pool;
  ASSERT_TRUE(pool.Allocate(1u << 20));
  std::vector<uint32_t> blocks = FillWithSingles(pool);
  // 301 free neighbours = 128 + 128 + 44 + 1 after the merge.
  for (int i = 100; i < 401; ++i) pool.FreeUnits(blocks[i], 1);
  uint32_t got = pool.AllocUnits(128);
  EXPECT_TRUE(got == blocks[100] || got == blocks[228]);
  EXPECT_EQ(1u, pool.FreeCount(PpmMemoryPool::kClassCount - 1));
  EXPECT_EQ(1u, pool.FreeCount(PpmMemoryPool::ClassOf(44)));
  EXPECT_EQ(1u, pool.FreeCount(0));
  EXPECT_EQ(blocks[100] + 256 * 12 + 44 * 12, [&] {
    // the single unit is the last of the run
    return pool.AllocUnits(1);
  }());
}

TEST(PpmMemoryPool, TopmostFreeBlockDoesNotMergePastTheEnd) {
  PpmMemoryPool pool;
  ASSERT_TRUE(pool.Allocate(1u << 20));
  uint32_t top = pool.AllocContext();
  std::vector<uint32_t> blocks = FillWithSingles(pool);
  pool.FreeUnits(top, 1);
  // Nothing of two units is free: the merge runs, finds the top unit alone, and the request
  // is served from below the units area.
  uint32_t start = pool.UnitsStart();
  EXPECT_EQ(start - 24, pool.AllocUnits(2));
  EXPECT_EQ(1u, pool.FreeCount(0));
}

TEST(PpmMemoryPool, ExhaustionWhenTextLeavesNoRoom) {
  PpmMemoryPool pool;
  ASSERT_TRUE(pool.Allocate(1u << 20));
  FillWithSingles(pool);
  uint32_t allocated = 0;
  while (pool.AllocContext() != 0) ++allocated;  // borrows the text area's room, unit by unit
  EXPECT_GT(allocated, 10000u);
  EXPECT_LE(pool.UnitsStart() - pool.TextPos(), 12u);
  EXPECT_EQ(0u, pool.AllocUnits(1));
}

}  // namespace
