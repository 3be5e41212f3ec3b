#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/common/LzFormatTables.h"
#include "unpack/LzLookup.h"

namespace {

using namespace lzentry;

struct Expected {
  uint32_t kind;
  uint32_t value;
  uint32_t extra;
};

// What each symbol means, from the tests' own copy of the format tables.
Expected Meaning(LzLookupAlphabet alphabet, uint32_t s) {
  using namespace lzformat;
  switch (alphabet) {
    case LzAlphabetMain:
      if (s < 256) return {KindLiteral, s, 0};
      if (s <= 257) return {KindControl, s, 0};
      if (s == 258) return {KindLastMatch, 0, 0};
      if (s <= 262) return {KindRepeat, s - 259, 0};
      if (s <= 270) return {KindShortMatch, kShortBase[s - 263] + 1, kShortBits[s - 263]};
      return {KindLongMatch, kLengthBase[s - 271] + 3, kLengthBits[s - 271]};
    case LzAlphabetDistance:
      if (s <= 9) return {KindLiteral, kDistanceBase[s] + 1, kDistanceBits[s]};
      return {KindWithLowBits, kDistanceBase[s] / 16, kDistanceBits[s] - 4};
    case LzAlphabetLowDistance:
      return {KindLiteral, s, 0};
    default:
      return {KindLiteral, kLengthBase[s] + 2, kLengthBits[s]};
  }
}

// Lengths and distances, whose entries the decoder reads through Taken.
bool HasExtraBitsAdded(LzLookupAlphabet alphabet, uint32_t kind) {
  if (alphabet == LzAlphabetMain) return kind == KindLongMatch || kind == KindShortMatch;
  return alphabet != LzAlphabetLowDistance;
}

template <uint32_t Bits>
void CheckEveryInput(LzLookupAlphabet alphabet, uint32_t symbols, std::mt19937& rng) {
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> lengths(symbols);
    for (auto& l : lengths) {
      switch (round % 3) {
        case 0: l = static_cast<uint8_t>(rng() % 16); break;          // mostly over-full
        case 1: l = static_cast<uint8_t>(rng() % 3 ? 0 : 1 + rng() % 15); break;  // sparse
        default: l = static_cast<uint8_t>(8 + rng() % 8); break;       // long codes
      }
    }
    HuffmanTable table(Bits);
    BuildHuffmanTable(lengths.data(), symbols, table);
    LzLookup<Bits> lookup;
    BuildLzLookup(table, alphabet, lookup);
    for (uint32_t v = 0; v < 0x10000; ++v) {
      uint32_t e = lookup.entries[v >> (16 - Bits)];
      if (KindOf(e) == KindBits(KindSlow)) e = SlowLookupEntry(table, alphabet, v);
      uint32_t length;
      uint32_t symbol = table.DecodeExact(v, &length);
      Expected x = Meaning(alphabet, symbol);
      ASSERT_EQ(KindOf(e), KindBits(Kind(x.kind))) << "v " << v << " symbol " << symbol;
      ASSERT_EQ(Extra(e), x.extra) << "v " << v << " symbol " << symbol;
      ASSERT_EQ(Total(e), length + x.extra) << "v " << v << " symbol " << symbol;
      if (HasExtraBitsAdded(alphabet, x.kind)) {
        // The top `total` input bits (the code, then any extra bits) added to the entry give
        // the value plus the extra bits' number.
        const uint64_t input = (uint64_t(v) << 48) | (uint64_t(rng()) << 16) | (rng() & 0xFFFF);
        const uint32_t extraBits =
            x.extra ? static_cast<uint32_t>((input << length) >> (64 - x.extra)) : 0;
        ASSERT_EQ(Taken(e, static_cast<uint32_t>(input >> (64 - Total(e)))), x.value + extraBits)
            << "v " << v << " symbol " << symbol;
      } else {
        ASSERT_EQ(Value(e), x.value) << "v " << v << " symbol " << symbol;
      }
    }
  }
}

// Every 16-bit input gives, through the one-step entry or its exact fallback, the symbol the
// comparison search decodes, with the format's meaning of that symbol.
TEST(LzLookupTest, EntriesAgreeWithTheExactDecodeAndTheFormatTables) {
  std::mt19937 rng(777);
  CheckEveryInput<LzMainLookup::kBits>(LzAlphabetMain, 299, rng);
  CheckEveryInput<LzDistanceLookup::kBits>(LzAlphabetDistance, 60, rng);
  CheckEveryInput<LzLowDistanceLookup::kBits>(LzAlphabetLowDistance, 17, rng);
  CheckEveryInput<LzRepeatLengthLookup::kBits>(LzAlphabetRepeatLength, 28, rng);
}

// Without tables every input takes the exact path, which decodes symbol 0 with 15 bits.
TEST(LzLookupTest, EmptyTablesTakeTheExactPath) {
  HuffmanTable table(LzMainLookup::kBits);
  LzMainLookup lookup;
  BuildLzLookup(table, LzAlphabetMain, lookup);
  for (uint32_t e : lookup.entries) ASSERT_EQ(KindOf(e), KindBits(KindSlow));
  uint32_t e = SlowLookupEntry(table, LzAlphabetMain, 0x1234);
  EXPECT_EQ(KindOf(e), KindBits(KindLiteral));
  EXPECT_EQ(Value(e), 0u);
  EXPECT_EQ(Total(e), 15u);
}

}  // namespace
