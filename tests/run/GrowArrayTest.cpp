// GrowArray: how it grows and what SetSize and Clear leave.
#include <gtest/gtest.h>

#include "platform/Types.h"
#include "run/GrowArray.h"

namespace {

TEST(GrowArray, GrowArrayGrowsByAQuarterPlus32) {
  GrowArray<uint8_t> bytes;
  EXPECT_EQ(bytes.items, nullptr);
  bytes.Extend(0);
  EXPECT_EQ(bytes.items, nullptr);
  EXPECT_EQ(bytes.capacity, 0u);
  bytes.Extend(1);
  EXPECT_EQ(bytes.capacity, 32u);
  bytes.Extend(32);
  EXPECT_EQ(bytes.capacity, 72u);
  bytes.Extend(40);
  EXPECT_EQ(bytes.capacity, 122u);
  EXPECT_EQ(bytes.count, 73u);
  bytes.Extend(1000);  // more than a step: exactly what is needed
  EXPECT_EQ(bytes.capacity, 1073u);
  for (size_t i = 0; i < bytes.count; ++i) bytes[i] = static_cast<uint8_t>(i);
  bytes.Extend(100);
  EXPECT_EQ(bytes.capacity, 1373u);  // 1073 and a quarter of it (268) and 32
  for (size_t i = 0; i < 1073; ++i) ASSERT_EQ(bytes[i], static_cast<uint8_t>(i));
  bytes.Clear();
  EXPECT_EQ(bytes.items, nullptr);
  EXPECT_EQ(bytes.count, 0u);
}

TEST(GrowArray, SetSizeAllocatesExactly) {
  GrowArray<int32_t> values;
  values.SetSize(5);
  EXPECT_EQ(values.count, 5u);
  EXPECT_EQ(values.capacity, 5u);
  values[4] = -1;
  values.SetSize(0);
  EXPECT_EQ(values.items, nullptr);
  GrowArray<WideChar> units;
  units.Extend(3);
  EXPECT_EQ(units.capacity, 32u);
}

}  // namespace
