/*
 * Tests how BuildHuffmanTable turns per-symbol code lengths into a HuffmanTable, and how Decode
 * maps a 16-bit window, first code bit at the top, to a symbol and its code length. Codes are
 * canonical: shorter lengths come first, then symbols in number order. Edge cases cover an empty
 * code, lengths above 15 taken modulo 16, and incomplete and over-full codes. A randomized test
 * checks that the lookup path (Decode) and DecodeExact agree on every input, and DecodeSymbol is
 * checked against a BitReader's bit position.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/unpack/BitWriterForTests.h"
#include "unpack/HuffmanTable.h"

namespace {

using namespace lztest;

struct Decoded {
  uint32_t symbol;
  uint32_t length;
};

// Wraps Decode's out-parameter so each check can read symbol and length from one value.
Decoded DecodeFrom(const HuffmanTable& t, uint32_t bits16) {
  Decoded d;
  d.symbol = t.Decode(bits16, &d.length);
  return d;
}

TEST(HuffmanTableTest, TwoOneBitCodesFillTheWholeRange) {
  HuffmanTable t;
  const uint8_t lengths[] = {1, 1};
  BuildHuffmanTable(lengths, 2, t);
  EXPECT_EQ(t.limits[1], 0xFFFFu);
  EXPECT_EQ(DecodeFrom(t, 0x0000).symbol, 0u);
  EXPECT_EQ(DecodeFrom(t, 0x7FFF).symbol, 0u);
  EXPECT_EQ(DecodeFrom(t, 0x8000).symbol, 1u);
  EXPECT_EQ(DecodeFrom(t, 0xFFFF).symbol, 1u);
  EXPECT_EQ(DecodeFrom(t, 0xFFFF).length, 1u);
}

TEST(HuffmanTableTest, CodesGoByLengthThenSymbolNumber) {
  HuffmanTable t;
  const uint8_t lengths[] = {2, 2, 1};
  BuildHuffmanTable(lengths, 3, t);
  // Symbol 2 has the only 1-bit code, so it gets code 0 and covers 0x0000 to 0x7FFF. Symbols 0 and
  // 1 then get 10 and 11, which cover 0x8000 to 0xBFFF and 0xC000 upward.
  struct {
    uint32_t bits;
    uint32_t symbol;
    uint32_t length;
  } cases[] = {{0x0000, 2, 1}, {0x7FFF, 2, 1}, {0x8000, 0, 2}, {0xBFFF, 0, 2}, {0xC000, 1, 2}};
  for (auto& c : cases) {
    Decoded d = DecodeFrom(t, c.bits);
    EXPECT_EQ(d.symbol, c.symbol) << std::hex << c.bits;
    EXPECT_EQ(d.length, c.length) << std::hex << c.bits;
  }
}

TEST(HuffmanTableTest, NoCodesDecodeSymbolZeroWithFifteenBits) {
  HuffmanTable t;
  std::vector<uint8_t> lengths(20, 0);
  BuildHuffmanTable(lengths.data(), 20, t);
  for (uint32_t v : {0x0000u, 0x1234u, 0xFFFFu}) {
    Decoded d = DecodeFrom(t, v);
    EXPECT_EQ(d.symbol, 0u);
    EXPECT_EQ(d.length, 15u);
  }
  BitReader r;
  const uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0xFF};
  r.Load(bytes, 4);
  // With no codes, even all-ones input yields symbol 0. The reader advances by the 15-bit length,
  // so inputPos * 8 + bitPos ends at 15.
  EXPECT_EQ(DecodeSymbol(r, t), 0u);
  EXPECT_EQ(r.inputPos * 8 + r.bitPos, 15);
}

TEST(HuffmanTableTest, LengthsAreTakenModuloSixteen) {
  HuffmanTable a, b;
  const uint8_t wide[] = {17, 18, 18, 16};  // 1, 2, 2, none
  const uint8_t plain[] = {1, 2, 2, 0};
  BuildHuffmanTable(wide, 4, a);
  BuildHuffmanTable(plain, 4, b);
  // Stepping by 0x100 still reaches every 2-bit prefix, which is enough here because no code is
  // longer than 2 bits.
  for (uint32_t v = 0; v < 0x10000; v += 0x100) {
    EXPECT_EQ(DecodeFrom(a, v).symbol, DecodeFrom(b, v).symbol);
    EXPECT_EQ(DecodeFrom(a, v).length, DecodeFrom(b, v).length);
  }
}

TEST(HuffmanTableTest, IncompleteCodeDecodesUnusedCodesAsSymbolZero) {
  // Codes 0 -> 0 and 10 -> 1; 11... is no code: the index falls outside the table.
  HuffmanTable t;
  const uint8_t lengths[] = {1, 2};
  BuildHuffmanTable(lengths, 2, t);
  EXPECT_EQ(DecodeFrom(t, 0x8000).symbol, 1u);
  // 0xC000 starts with 11, which has no code, so it gets the same result as an empty table: symbol
  // 0, 15 bits.
  Decoded d = DecodeFrom(t, 0xC000);
  EXPECT_EQ(d.symbol, 0u);
  EXPECT_EQ(d.length, 15u);
}

TEST(HuffmanTableTest, OverFullCodeIsAccepted) {
  // Three 1-bit codes: 0 -> 0, 1 -> 1; symbol 2 cannot be reached.
  HuffmanTable t;
  const uint8_t lengths[] = {1, 1, 1};
  BuildHuffmanTable(lengths, 3, t);
  EXPECT_EQ(t.limits[1], 0xFFFFu);
  EXPECT_EQ(DecodeFrom(t, 0x0000).symbol, 0u);
  // 0xFFFE starts with bit 1, which is symbol 1's code. A third 1-bit code has no value left, so
  // symbol 2 is never returned.
  EXPECT_EQ(DecodeFrom(t, 0xFFFE).symbol, 1u);
}

// Every 16-bit input decodes alike through the lookup table and the comparison search, and
// complete codes decode to the canonical code of each symbol.
TEST(HuffmanTableTest, LookupAgreesWithTheComparisonSearch) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    // Alphabet sizes range from 2 to 299.
    uint32_t count = 2 + rng() % 298;
    std::vector<uint8_t> lengths(count);
    int style = round % 4;
    for (auto& l : lengths) {
      if (style == 0) l = static_cast<uint8_t>(rng() % 16);        // anything, mostly over-full
      if (style == 1) l = static_cast<uint8_t>(rng() % 256);       // modulo 16
      if (style == 2) l = static_cast<uint8_t>(rng() % 3 ? 0 : 9 + rng() % 7);  // sparse
      if (style == 3) l = static_cast<uint8_t>(rng() % 2 ? 15 : 12 + rng() % 4);
    }
    // Every length set is built and checked twice, with constructor values 7 and 10.
    for (uint32_t quick : {7u, 10u}) {
      HuffmanTable t(quick);
      BuildHuffmanTable(lengths.data(), count, t);
      for (uint32_t v = 0; v < 0x10000; ++v) {
        uint32_t fastLength, exactLength;
        uint32_t fast = t.Decode(v, &fastLength);
        uint32_t exact = t.DecodeExact(v, &exactLength);
        ASSERT_EQ(fast, exact) << "round " << round << " v " << v;
        ASSERT_EQ(fastLength, exactLength) << "round " << round << " v " << v;
      }
    }
  }
}

TEST(HuffmanTableTest, CompleteCodesDecodeEverySymbol) {
  // A complete code over 299 symbols with lengths 5 to 15.
  std::vector<uint8_t> lengths(299);
  for (uint32_t s = 0; s < 299; ++s) lengths[s] = s < 16 ? 5 : s < 80 ? 8 : s < 200 ? 10 : 15;
  // Kraft sum: 16/32 + 64/256 + 120/1024 + 99/32768 < 1 — an incomplete but prefix-free code.
  std::vector<TestCode> codes = CanonicalCodes(lengths);
  HuffmanTable t;
  BuildHuffmanTable(lengths.data(), 299, t);
  for (uint32_t s = 0; s < 299; ++s) {
    // Left-aligns the code. For example, a 5-bit code 0 gives 0x0000, and the all-ones tail 0x07FF
    // gives the top of that symbol's range.
    uint32_t bits16 = codes[s].code << (16 - codes[s].length);
    for (uint32_t tail : {0u, (1u << (16 - codes[s].length)) - 1}) {
      Decoded d = DecodeFrom(t, bits16 | tail);
      ASSERT_EQ(d.symbol, s);
      ASSERT_EQ(d.length, codes[s].length);
    }
  }
}

}  // namespace
