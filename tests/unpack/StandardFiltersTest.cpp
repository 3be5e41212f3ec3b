// The standard filter table: the seven signatures as the format fixes them, the lookup by
// kind, and recognition that needs length and CRC both.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>
#include "unpack/StandardFilters.h"

namespace {

TEST(StandardFilters, TableHoldsTheFormatsSignatures) {
  struct Expect {
    uint32_t kind, length, crc;
  } cases[] = {{1, 53, 0xAD576887},  {2, 57, 0x3CD7E57E},  {3, 120, 0x3769893F},
               {4, 149, 0x1C2C5DC8}, {5, 216, 0xBC85E701}, {6, 29, 0x0E06077D},
               {7, 40, 0x46B9C560}};
  ASSERT_EQ(sizeof kStandardFilters / sizeof kStandardFilters[0], 7u);
  for (const Expect& e : cases) {
    const StandardFilterSignature* s = StandardFilterOf(e.kind);
    ASSERT_NE(s, nullptr) << e.kind;
    EXPECT_EQ(s->kind, e.kind);
    EXPECT_EQ(s->length, e.length) << e.kind;
    EXPECT_EQ(s->crc, e.crc) << e.kind;
  }
  EXPECT_EQ(StandardFilterOf(StandardNone), nullptr);
  EXPECT_EQ(StandardFilterOf(8), nullptr);
}

TEST(StandardFilters, RecognitionNeedsLengthAndCrc) {
  // "123456789" has the CRC-32 0xCBF43926: no standard program, whatever its length.
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(FindStandardFilter(check, sizeof check), StandardNone);
  // The delta program's length with other bytes is not the delta program.
  const std::vector<uint8_t> zeros(29, 0);
  EXPECT_EQ(FindStandardFilter(zeros.data(), zeros.size()), StandardNone);
  EXPECT_EQ(FindStandardFilter(zeros.data(), 0), StandardNone);
}

}  // namespace
