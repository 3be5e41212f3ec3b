// Parts of the LZ encoder: length-limited code lengths, canonical codes against the
// decoder's tables, the bit writer, the x86 and delta transforms against the extractor's
// routines, and the filter option.
#include <gtest/gtest.h>

#include <cstring>
#include <queue>
#include <vector>

#include "tests/pack/PpmTestData.h"
#include "pack/LzBitWriter.h"
#include "pack/LzEncoder.h"
#include "pack/LzFilterTransforms.h"
#include "pack/LzHuffmanCode.h"
#include "unpack/BitReader.h"
#include "unpack/FilterBuiltins.h"
#include "unpack/FilterMachine.h"
#include "unpack/HuffmanTable.h"

namespace {

// Kraft sum scaled by 2^15.
uint64_t KraftSum(const std::vector<uint8_t>& lengths) {
  uint64_t sum = 0;
  for (uint8_t l : lengths)
    if (l) sum += uint64_t(1) << (15 - l);
  return sum;
}

// Cost of an unrestricted Huffman code (the sum of merged weights).
uint64_t HuffmanCost(const std::vector<uint32_t>& freq) {
  // A min-heap repeatedly merges the two smallest weights; the sum of all merged weights equals
  // the weighted path length of an optimal tree, e.g. weights 1,1,2 cost (1+1)+(2+2)=6, the same
  // as lengths 2,2,1.
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<uint64_t>> q;
  for (uint32_t f : freq)
    if (f) q.push(f);
  // One used symbol gets cost equal to its weight, i.e. a 1-bit code; with no used symbols the
  // loop is skipped and the cost is 0.
  if (q.size() == 1) return q.top();
  uint64_t cost = 0;
  while (q.size() > 1) {
    uint64_t a = q.top();
    q.pop();
    uint64_t b = q.top();
    q.pop();
    cost += a + b;
    q.push(a + b);
  }
  return cost;
}

// Total bits for the given lengths; lengths must have at least freq.size() entries.
uint64_t Cost(const std::vector<uint32_t>& freq, const std::vector<uint8_t>& lengths) {
  uint64_t c = 0;
  for (size_t i = 0; i < freq.size(); ++i) c += uint64_t(freq[i]) * lengths[i];
  return c;
}

TEST(LzHuffmanCode, FibonacciFrequenciesStayWithinFifteenBits) {
  std::vector<uint32_t> freq(40);
  // Fibonacci weights make the unrestricted Huffman tree a chain about 39 deep for 40 symbols, so
  // the 15-bit limit must bind here.
  uint32_t a = 1, b = 1;
  for (auto& f : freq) {
    f = a;
    uint32_t c = a + b;
    a = b;
    b = c;
  }
  std::vector<uint8_t> lengths(freq.size());
  BuildLimitedCodeLengths(freq.data(), uint32_t(freq.size()), 15, lengths.data());
  for (uint8_t l : lengths) {
    EXPECT_GE(l, 1);
    EXPECT_LE(l, 15);
  }
  EXPECT_EQ(uint64_t(1) << 15, KraftSum(lengths));  // complete
  // A length-limited code can only match or exceed the unrestricted optimum.
  EXPECT_GE(Cost(freq, lengths), HuffmanCost(freq));
}

TEST(LzHuffmanCode, OptimalWhenTheLimitDoesNotBind) {
  uint32_t x = 7;
  for (int round = 0; round < 200; ++round) {
    // Between 2 and 299 symbols; about a quarter of the frequencies are forced to zero, and the
    // rest are small.
    const uint32_t n = 2 + ppmtest::NextRandom(x) % 298;
    std::vector<uint32_t> freq(n);
    for (auto& f : freq) {
      uint32_t r = ppmtest::NextRandom(x);
      f = (r & 3) == 0 ? 0 : (r >> 8) % (1 + (r & 0xF0));
    }
    // Symbols 0 and n-1 are always used, so at least two symbols exist and the code must be
    // complete rather than the single-symbol case.
    freq[0] = 1 + freq[0];
    freq[n - 1] = 1 + freq[n - 1];
    std::vector<uint8_t> lengths(n);
    BuildLimitedCodeLengths(freq.data(), n, 15, lengths.data());
    EXPECT_EQ(uint64_t(1) << 15, KraftSum(lengths)) << round;
    // A symbol gets a length exactly when it occurs.
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(freq[i] == 0, lengths[i] == 0) << round;
    EXPECT_EQ(HuffmanCost(freq), Cost(freq, lengths)) << round;
  }
}

TEST(LzHuffmanCode, SingleAndNoSymbols) {
  uint32_t freq[5] = {0, 0, 9, 0, 0};
  uint8_t lengths[5];
  BuildLimitedCodeLengths(freq, 5, 15, lengths);
  // A lone used symbol still gets a 1-bit code so it can be written.
  EXPECT_EQ(1, lengths[2]);
  EXPECT_EQ(0, lengths[0] + lengths[1] + lengths[3] + lengths[4]);
  uint32_t none[3] = {};
  BuildLimitedCodeLengths(none, 3, 15, lengths);
  EXPECT_EQ(0, lengths[0] + lengths[1] + lengths[2]);
}

// Codes written with MakeCanonicalCodes read back through the decoder's own table.
TEST(LzHuffmanCode, CanonicalCodesMatchTheDecodersTables) {
  uint32_t x = 99;
  for (int round = 0; round < 50; ++round) {
    const uint32_t n = 299;
    std::vector<uint32_t> freq(n);
    for (auto& f : freq) {
      uint32_t r = ppmtest::NextRandom(x);
      // Half the symbols are unused; the used weights spread over about 2^19, which pushes rare
      // symbols toward long codes.
      f = (r & 1) ? 0 : (1u << ((r >> 4) % 20)) + (r >> 24);
    }
    // Two weight-1 symbols guarantee at least two used symbols and a pair at the bottom of the
    // tree.
    freq[5] = 1;
    freq[6] = 1;
    std::vector<uint8_t> lengths(n);
    BuildLimitedCodeLengths(freq.data(), n, 15, lengths.data());
    std::vector<uint16_t> codes(n);
    MakeCanonicalCodes(lengths.data(), n, codes.data());
    HuffmanTable table;
    BuildHuffmanTable(lengths.data(), n, table);

    std::vector<uint8_t> packed;
    LzBitWriter w(&packed);
    std::vector<uint32_t> sent;
    // Each used symbol is written once in ascending order; reading back the same order requires
    // the canonical codes and the decoder's table to agree bit for bit.
    for (uint32_t s = 0; s < n; ++s) {
      if (!lengths[s]) continue;
      w.Put(codes[s], lengths[s]);
      sent.push_back(s);
    }
    w.Flush();
    BitReader reader;
    reader.Load(packed.data(), packed.size());
    for (uint32_t s : sent) ASSERT_EQ(s, DecodeSymbol(reader, table)) << round;
  }
}

TEST(LzBitWriter, WritesMostSignificantBitFirst) {
  std::vector<uint8_t> out;
  LzBitWriter w(&out);
  w.Put(1, 1);
  w.Put(0, 2);
  w.Put(0x1F, 5);            // 1001 1111
  w.Put(0xABCDE, 20);        // 1010 1011 1100 1101 1110
  w.Put(0xFFFFFFFFu, 32);
  w.Put(0x12345678u, 32);
  w.Put(3, 2);
  w.Flush();
  // Traced: 1, 00 and 11111 give 0x9F; the 20 bits of 0xABCDE fill AB CD and the high nibble E;
  // the 32 ones complete EF FF FF FF plus a nibble F; 0x12345678 gives F1 23 45 67 and a nibble 8;
  // the final 11 makes 1000 11, padded with zeros to 0x8C.
  const std::vector<uint8_t> expected = {0x9F, 0xAB, 0xCD, 0xEF, 0xFF, 0xFF, 0xFF,
                                         0xF1, 0x23, 0x45, 0x67, 0x8C};
  EXPECT_EQ(expected, out);
}

// ---- transforms against the extractor's routines ----

std::vector<uint8_t> RunBuiltin(uint32_t kind, const std::vector<uint8_t>& block,
                                uint32_t fileOffset, uint32_t r0 = 0) {
  // Memory is laid out the way the extractor runs a filter: the block at address 0, r0 as the
  // routine's parameter, r3 the globals address, r4 the block size, r6 the file offset, r7 the
  // memory size; the routine's output address and length are then read back from the globals.
  std::vector<uint8_t> memory(kFilterMemorySize + kFilterMemorySpare, 0);
  std::memcpy(memory.data(), block.data(), block.size());
  uint32_t regs[8] = {r0, 0, 0, kFilterGlobalAddress, uint32_t(block.size()), 0, fileOffset,
                      kFilterMemorySize};
  uint8_t* g = memory.data() + kFilterGlobalAddress;
  const uint32_t size = uint32_t(block.size());
  std::memcpy(g + kFilterGlobalBlockLength, &size, 4);
  RunStandardFilter(kind, memory.data(), regs);
  uint32_t outSize, outAddress;
  std::memcpy(&outSize, g + kFilterGlobalBlockLength, 4);
  std::memcpy(&outAddress, g + kFilterGlobalOutputAddress, 4);
  return std::vector<uint8_t>(memory.begin() + outAddress, memory.begin() + outAddress + outSize);
}

TEST(LzFilterTransforms, X86ExampleFromTheFormat) {
  // The extractor turns E8 10 00 00 00 at offset 0 into E8 0F 00 00 00.
  std::vector<uint8_t> block = {0xE8, 0x0F, 0x00, 0x00, 0x00};
  // The packer adds the position after the opcode (0+1) to the operand 0x0F, giving 0x10, the
  // inverse of the extractor's step.
  ASSERT_TRUE(ApplyX86Filter(block.data(), 5, 0, false));
  EXPECT_EQ((std::vector<uint8_t>{0xE8, 0x10, 0x00, 0x00, 0x00}), block);
  // Values the routine leaves alone stay as they are.
  std::vector<uint8_t> big = {0xE8, 0x00, 0x00, 0x00, 0x01, 0x90, 0x90};
  ASSERT_TRUE(ApplyX86Filter(big.data(), 7, 0, false));
  EXPECT_EQ((std::vector<uint8_t>{0xE8, 0x00, 0x00, 0x00, 0x01, 0x90, 0x90}), big);
}

TEST(LzFilterTransforms, X86RoundTripsThroughTheBuiltinRoutine) {
  uint32_t x = 31337;
  for (int round = 0; round < 300; ++round) {
    const uint32_t size = 5 + ppmtest::NextRandom(x) % 5000;
    std::vector<uint8_t> original(size);
    for (auto& b : original) {
      uint32_t r = ppmtest::NextRandom(x);
      b = (r & 7) == 0 ? ((r & 8) ? 0xE8 : 0xE9) : uint8_t(r >> 13);
      if ((r & 0x70) == 0) b = 0xFF;  // negative operands
      if ((r & 0x70) == 0x10) b = 0x00;
    }
    // Odd rounds also convert E9 jumps; every third round uses offset 0, the others a random
    // offset below 0x2000000.
    const bool jumps = round & 1;
    const uint32_t offset = round % 3 == 0 ? 0 : ppmtest::NextRandom(x) % 0x2000000;
    std::vector<uint8_t> filtered = original;
    ASSERT_TRUE(ApplyX86Filter(filtered.data(), size, offset, jumps));
    // The filtered block run through the extractor's routine must give back the original bytes.
    EXPECT_EQ(original, RunBuiltin(jumps ? StandardE8E9 : StandardE8, filtered, offset)) << round;
  }
}

TEST(LzFilterTransforms, DeltaExampleAndRoundTrips) {
  // The extractor turns 01 02 03 04 with two channels into FF FD FD F9.
  const std::vector<uint8_t> original = {0xFF, 0xFD, 0xFD, 0xF9};
  std::vector<uint8_t> filtered(4);
  // The output groups channels: channel 0's differences (1, 2) come first, then channel 1's (3,
  // 4); each is the previous byte of that channel minus the current one, e.g. 0-FF=01, FF-FD=02,
  // 0-FD=03, FD-F9=04.
  ApplyDeltaFilter(original.data(), filtered.data(), 4, 2);
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), filtered);

  uint32_t x = 5;
  for (uint32_t channels = 1; channels <= kMaxDeltaChannels; ++channels) {
    // At least one byte per channel; the channel count reaches the routine through r0.
    const uint32_t size = channels + ppmtest::NextRandom(x) % 3000;
    std::vector<uint8_t> data = ppmtest::Noise(size, channels);
    std::vector<uint8_t> out(size);
    ApplyDeltaFilter(data.data(), out.data(), size, channels);
    EXPECT_EQ(data, RunBuiltin(StandardDelta, out, 0, channels)) << channels;
  }
}

TEST(LzEncodeOptions, FilterNames) {
  struct Case {
    const char* text;
    bool ok;
    LzFilterKind kind;
    uint32_t channels;
  } cases[] = {
      {"e8", true, LzFilterE8, 1},          {"e8e9", true, LzFilterE8E9, 1},
      {"delta:1", true, LzFilterDelta, 1},  {"delta:32", true, LzFilterDelta, 32},
      {"delta:0", false, LzFilterNone, 1},  {"delta:33", false, LzFilterNone, 1},
      {"delta:", false, LzFilterNone, 1},   {"delta:4x", false, LzFilterNone, 1},
      {"E8", false, LzFilterNone, 1},       {"e9", false, LzFilterNone, 1},
      {"", false, LzFilterNone, 1},         {"delta:004", false, LzFilterNone, 1},
      {"audio:2", true, LzFilterAudio, 2},  {"audio:33", false, LzFilterNone, 1},
      {"rgb:12", true, LzFilterRgb, 1},     {"rgb:13", false, LzFilterNone, 1},
      {"rgb:0", false, LzFilterNone, 1},    {"rgb:123456", false, LzFilterNone, 1},
  };
  // On success only lowercase names with a decimal count of 1 to 32 and no leading zeros or
  // trailing text are accepted (of the rgb widths tried, only 12); on failure the filter stays
  // none, channels 1 and row bytes 0, and audio stores its count in deltaChannels.
  for (const Case& c : cases) {
    LzEncodeOptions o;
    EXPECT_EQ(c.ok, ParseLzFilter(c.text, o)) << c.text;
    EXPECT_EQ(c.kind, o.filter) << c.text;
    EXPECT_EQ(c.channels, o.deltaChannels) << c.text;
    EXPECT_EQ(c.kind == LzFilterRgb ? 12u : 0u, o.rgbRowBytes) << c.text;
  }
}

}  // namespace
