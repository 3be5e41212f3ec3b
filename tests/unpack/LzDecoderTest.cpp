#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/unpack/LzStreamForTests.h"
#include "unpack/LzDecoder.h"

namespace {

using namespace lztest;

std::vector<uint8_t> Decode(const std::vector<uint8_t>& packed, int64_t target,
                            uint32_t version = 29, size_t piece = SIZE_MAX) {
  MemoryIo io(packed);
  io.maxPiece = piece;
  LzDecoder decoder(&io);
  decoder.AttachWindow(nullptr);
  decoder.unpackedTarget = target;
  decoder.Unpack(version, false);
  return io.output;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A stream built bit by bit from the code definitions, not through the test writer: a bit-length
// code with a zero run (15, then 13 + 2 zeros), length runs 19, and two matches.
TEST(LzDecoderTest, HandBuiltBlockDecodes) {
  BitWriterForTests w;
  w.Put(0, 1);  // LZ block
  w.Put(0, 1);  // lengths not relative to an earlier block
  // Bit lengths of the 20 bit-length symbols: 0, 2, 2, fifteen zeros, 3, 3.
  w.Put(0, 4);
  w.Put(2, 4);
  w.Put(2, 4);
  w.Put(15, 4);
  w.Put(13, 4);
  w.Put(3, 4);
  w.Put(3, 4);
  // Codes: 1 -> 00, 2 -> 01, 18 -> 100, 19 -> 101.
  auto zeros = [&w](uint32_t n) {  // n from 11 to 138
    w.Put(0x5, 3);
    w.Put(n - 11, 7);
  };
  zeros(97);    // 0..96
  w.Put(1, 2);  // 'a' = 97: length 2
  w.Put(1, 2);  // 'b' = 98: length 2
  zeros(138);   // 99..236
  zeros(19);    // 237..255
  w.Put(1, 2);  // 256: length 2
  zeros(14);    // 257..270
  w.Put(1, 2);  // 271: length 2
  zeros(27);    // 272..298
  w.Put(1, 2);  // distance slot 0 (distance 1): length 2
  w.Put(1, 2);  // distance slot 1 (distance 2): length 2
  zeros(103);   // 301..403
  // Main codes: a 00, b 01, 256 10, 271 11. Distance codes: slot 0 -> 0x, slot 1 -> 01.
  w.Put(0, 2);  // a
  w.Put(1, 2);  // b
  w.Put(3, 2);  // length 3 ...
  w.Put(1, 2);  // ... at distance 2: "aba"
  w.Put(3, 2);  // length 3 ...
  w.Put(0, 2);  // ... at distance 1: "aaa"
  w.Put(2, 2);  // end of block
  w.Put(0, 2);  // 00: end of entry
  EXPECT_EQ(Decode(w.Bytes(), 100), Bytes("ababaaaa"));
}

TEST(LzDecoderTest, RepeatDistancesShortMatchesAndLastMatch) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  s.Last();  // nothing to repeat yet: no output
  s.Literals("ABCDEFGHIJ");
  s.Short(10);
  s.Short(4);
  s.Short(7);
  s.Short(2);
  s.Repeat(3, 3);  // oldDistances[3] = 10 moves to the front
  s.Repeat(2, 2);  // 7
  s.Last();        // 7 again, 2 bytes
  s.Repeat(3, 2);  // 4
  s.EndEntry(true);
  ASSERT_FALSE(s.failed);
  std::vector<uint8_t> want = Bytes("ABCDEFGHIJABIJHIHIIJAHIHIHI");
  EXPECT_EQ(s.expected, want);
  EXPECT_EQ(Decode(s.Packed(), 1000), want);
}

TEST(LzDecoderTest, OverlappingCopies) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  s.Literals("xy");
  s.Match(10, 1);  // distance 1 repeats the last byte
  s.Match(9, 2);
  s.Match(40, 3);
  s.Match(200, 7);
  s.Match(258, 15);
  s.EndEntry(true);
  ASSERT_FALSE(s.failed);
  std::vector<uint8_t> out = Decode(s.Packed(), 1 << 20);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 12), "xyyyyyyyyyyy");
  EXPECT_EQ(out, s.expected);
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng() % 7 == 0 ? 'e' : rng());
  return v;
}

// Every length slot with its smallest and largest extra value, every distance slot with its
// smallest, largest and a middle distance, with codes of mixed lengths (some longer than the
// lookup table reaches).
TEST(LzDecoderTest, EveryLengthAndDistanceSlot) {
  for (bool skewed : {false, true}) {
    LzCodeLengths lengths;
    if (skewed) {
      for (uint32_t i = 0; i < 299; ++i) lengths.main[i] = i < 256 ? (i % 3 ? 10 : 9) : 12;
      for (uint32_t i = 0; i < 60; ++i) lengths.distance[i] = i < 8 ? 4 : 15;
      for (uint32_t i = 0; i < 17; ++i) lengths.low[i] = 14;
      for (uint32_t i = 0; i < 28; ++i) lengths.repeat[i] = 13;
    }
    LzStreamWriter s;
    s.BlockHeader(lengths);
    for (uint8_t b : RandomBytes(0x48000, 7)) s.Literal(b);
    uint32_t lengthSlot = 0;
    for (uint32_t d = 0; d < 60; ++d) {
      uint32_t first = lztest::kDistanceBase[d] + 1;
      uint32_t last = first + (1u << lztest::kDistanceBits[d]) - 1;
      for (uint32_t distance : {first, (first + last) / 2, last}) {
        for (int k = 0; k < 2; ++k, ++lengthSlot) {
          uint32_t slot = lengthSlot % 28;
          uint32_t coded = lztest::kLengthBase[slot] + (k ? (1u << lztest::kLengthBits[slot]) - 1 : 0);
          uint32_t bonus = (distance >= 0x2000) + (distance >= 0x40000);
          s.Match(coded + 3 + bonus, distance);
        }
      }
    }
    s.EndEntry(true);
    ASSERT_FALSE(s.failed);
    ASSERT_LT(s.expected.size(), LzDecoder::kWindowSize);
    EXPECT_EQ(Decode(s.Packed(), static_cast<int64_t>(s.expected.size())), s.expected)
        << "skewed " << skewed;
  }
}

// Long matches at 0x2000 and 0x40000 are one and two bytes longer than coded; repeat matches at
// those distances are not.
TEST(LzDecoderTest, LengthBonusOnlyForLongMatches) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  for (uint8_t b : RandomBytes(0x41000, 3)) s.Literal(b);
  struct {
    uint32_t distance;
    uint32_t length;
  } cases[] = {{0x1FFF, 5}, {0x2000, 6}, {0x3FFFF, 6}, {0x40000, 7}, {0x40001, 9}};
  for (auto& c : cases) {
    s.Match(c.length, c.distance);
    s.Repeat(0, 4);
    s.Literal('|');
  }
  s.EndEntry(true);
  ASSERT_FALSE(s.failed);
  size_t prefix = 0x41000;
  std::vector<uint8_t> out = Decode(s.Packed(), static_cast<int64_t>(s.expected.size()));
  ASSERT_EQ(out, s.expected);
  // Each case adds its length, 4 repeat bytes and the separator.
  size_t added = 0;
  for (auto& c : cases) added += c.length + 4 + 1;
  EXPECT_EQ(out.size(), prefix + added);
}

TEST(LzDecoderTest, LowDistanceRepeatCoversSixteenDistances) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  for (uint8_t b : RandomBytes(0x3000, 5)) s.Literal(b);
  s.Match(4, 0x1005);  // low bits 4 ((0x1005 - 1) & 15)
  s.Match(4, 0x2105, true);  // symbol 16: this one and the next 15 reuse low bits 4
  for (uint32_t i = 0; i < 15; ++i) s.Match(5, 0x1005 + 16 * (i + 3));
  s.Match(4, 0x100B);  // a low symbol again
  s.Match(4, 0x24);    // slot 10 (4 extra bits): low part only
  s.EndEntry(true);
  ASSERT_FALSE(s.failed);
  EXPECT_EQ(Decode(s.Packed(), 1 << 20), s.expected);
}

// More than 8 MiB of output: the window wraps twice, a literal at the last window position is
// followed by position 0, and matches read and write across the window end.
TEST(LzDecoderTest, WindowWrapsAround) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  for (uint8_t b : RandomBytes(0x10000, 11)) s.Literal(b);
  std::mt19937 rng(99);
  while (s.expected.size() < LzDecoder::kWindowSize - 300) {
    uint32_t distance = 1 + rng() % static_cast<uint32_t>(s.expected.size());
    if (distance > 0x300000) distance = 0x300000;
    s.Match(200 + rng() % 50 + (distance >= 0x2000) + (distance >= 0x40000), distance);
  }
  while (s.expected.size() < LzDecoder::kWindowSize - 2) s.Literal('a');
  s.Literals("WXYZ");  // positions 4194302 .. 4194305
  s.Match(100, 0x3FFFF0);
  s.Match(258, LzDecoder::kWindowSize);  // a whole window back: the byte 4 MiB before
  for (int i = 0; i < 2000; ++i) s.Match(250, 0x200000 + rng() % 0x1FFF00);
  s.Short(3);
  // On to a second lap, with matches of every size crossing the window end.
  while (s.expected.size() < 2 * LzDecoder::kWindowSize + 100000) {
    uint32_t distance = 1 + rng() % 0x3FFFFF;
    s.Match(3 + rng() % 250 + (distance >= 0x2000) + (distance >= 0x40000), distance);
    if (rng() % 3 == 0) s.Literal(static_cast<uint8_t>(rng()));
  }
  s.EndEntry(true);
  ASSERT_FALSE(s.failed);
  ASSERT_GT(s.expected.size(), 2 * LzDecoder::kWindowSize);
  std::vector<uint8_t> out = Decode(s.Packed(), static_cast<int64_t>(s.expected.size()));
  ASSERT_EQ(out.size(), s.expected.size());
  EXPECT_TRUE(out == s.expected);
  // The same with the input arriving in small odd pieces.
  std::vector<uint8_t> pieces =
      Decode(s.Packed(), static_cast<int64_t>(s.expected.size()), 29, 37);
  EXPECT_TRUE(pieces == s.expected);
}

// Short matches are copied in wide pieces that run past their end and put the bytes there
// back. Those bytes are the oldest of the window: a match right after, from almost a whole
// window back, must still find them.
TEST(LzDecoderTest, BytesPastAMatchEndSurviveForTheOldestDistances) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  for (uint8_t b : RandomBytes(LzDecoder::kWindowSize, 31)) s.Literal(b);
  const uint32_t lengths[] = {3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 100};
  for (uint32_t k = 1; k <= 40; ++k) {
    for (uint32_t length : lengths) {
      s.Match(length, 16 + k * 7 + length);
      s.Match(5, LzDecoder::kWindowSize - k);    // reads k bytes past the previous match end
    }
  }
  s.EndEntry(true);
  ASSERT_FALSE(s.failed);
  std::vector<uint8_t> out = Decode(s.Packed(), static_cast<int64_t>(s.expected.size()));
  ASSERT_EQ(out.size(), s.expected.size());
  EXPECT_TRUE(out == s.expected);
}

// Highly compressed input: one input buffer holds three windows of output (symbol
// 258 with a one-bit code), so the decoder must stop and flush in the middle of a buffer.
TEST(LzDecoderTest, MoreThanAWindowFromOneInputBuffer) {
  LzCodeLengths lengths;
  lengths.main.assign(299, 10);
  lengths.main[258] = 1;
  LzStreamWriter s;
  s.BlockHeader(lengths);
  for (uint8_t b : RandomBytes(1000, 21)) s.Literal(b);
  s.Match(258, 1000);  // a period that does not divide the window size
  while (s.expected.size() < 3 * LzDecoder::kWindowSize + 5000) s.Last();
  s.EndEntry(true);
  ASSERT_FALSE(s.failed);
  ASSERT_LT(s.Packed().size(), 10000u);
  std::vector<uint8_t> out = Decode(s.Packed(), static_cast<int64_t>(s.expected.size()));
  ASSERT_EQ(out.size(), s.expected.size());
  EXPECT_TRUE(out == s.expected);
}

// A second block keeps the first block's lengths as the base of its own, and a third block
// without the flag codes plain lengths again.
TEST(LzDecoderTest, BlocksWithAndWithoutPreviousLengths) {
  for (bool runs : {true, false}) {
    LzStreamWriter s;
    LzCodeLengths a;
    s.BlockHeader(a, false, runs);
    s.Literals("first block ");
    s.Match(6, 6);
    s.NewTables();
    LzCodeLengths b;  // literals 8 bits, the rest of the main alphabet 10
    for (uint32_t i = 0; i < 299; ++i) b.main[i] = i < 200 ? 8 : (i < 256 ? 10 : 9);
    for (uint32_t i = 0; i < 60; ++i) b.distance[i] = i < 30 ? 5 : 7;
    b.low.assign(17, 0);
    b.low[0] = 1;
    b.low[16] = 1;
    s.BlockHeader(b, true, runs);
    s.Literals("second ");
    s.Match(5, 13);
    s.NewTables();
    s.BlockHeader(a, false, runs);
    s.Literals("third");
    s.EndEntry(true);
    ASSERT_FALSE(s.failed);
    EXPECT_EQ(Decode(s.Packed(), 1000), s.expected) << "runs " << runs;
  }
}

struct EntryPart {
  std::vector<uint8_t> packed;
  std::vector<uint8_t> expected;
};

// Splits a writer's stream at the recorded byte and output boundaries.
std::vector<EntryPart> SplitEntries(const LzStreamWriter& s,
                                    const std::vector<std::pair<size_t, size_t>>& ends) {
  std::vector<uint8_t> all = s.Packed();
  std::vector<EntryPart> parts;
  size_t byteStart = 0, outStart = 0;
  for (auto& e : ends) {
    EntryPart p;
    p.packed.assign(all.begin() + byteStart, all.begin() + e.first);
    p.expected.assign(s.expected.begin() + outStart, s.expected.begin() + e.second);
    parts.push_back(p);
    byteStart = e.first;
    outStart = e.second;
  }
  return parts;
}

TEST(LzDecoderTest, SolidEntriesContinueWindowTablesAndDistances) {
  LzStreamWriter s;
  std::vector<std::pair<size_t, size_t>> ends;
  auto endEntry = [&](bool keep) {
    s.EndEntry(keep);
    s.bits.AlignToByte();
    ends.push_back({s.bits.BitCount() / 8, s.expected.size()});
  };
  s.BlockHeader(LzCodeLengths());
  s.Literals("Hello, solid world! ");
  s.Match(8, 0x123);  // zeros from the untouched window end
  endEntry(true);     // 00: the next entry has no block header
  s.Match(12, 28);    // copies from the first entry
  s.Literals(" more");
  endEntry(false);    // 01: the next entry starts with a header
  LzCodeLengths other;
  for (uint32_t i = 0; i < 299; ++i) other.main[i] = i < 128 ? 8 : 10;
  s.BlockHeader(other, true);
  s.Repeat(0, 6);  // the last distance of the second entry
  s.Last();
  endEntry(true);
  ASSERT_FALSE(s.failed);

  std::vector<EntryPart> parts = SplitEntries(s, ends);
  MemoryIo io;
  LzDecoder decoder(&io);
  decoder.AttachWindow(nullptr);
  for (size_t i = 0; i < parts.size(); ++i) {
    io.SetPacked(parts[i].packed);
    io.output.clear();
    decoder.unpackedTarget = static_cast<int64_t>(parts[i].expected.size());
    decoder.Unpack(29, i > 0);
    EXPECT_EQ(io.output, parts[i].expected) << "entry " << i;
  }
  EXPECT_TRUE(decoder.TablesValid());

  // Not solid: the second entry's stream alone has no header and decodes nothing sound.
  io.SetPacked(parts[1].packed);
  io.output.clear();
  decoder.unpackedTarget = static_cast<int64_t>(parts[1].expected.size());
  decoder.Unpack(29, false);
  EXPECT_NE(io.output, parts[1].expected);
}

TEST(LzDecoderTest, OnlyVersions29And36Decode) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  s.Literals("version");
  s.EndEntry(true);
  EXPECT_EQ(Decode(s.Packed(), 100, 36), Bytes("version"));
  for (uint32_t v : {0u, 20u, 26u, 28u, 30u, 35u, 37u}) {
    MemoryIo io(s.Packed());
    LzDecoder decoder(&io);
    decoder.AttachWindow(nullptr);
    decoder.unpackedTarget = 100;
    decoder.Unpack(v, false);
    EXPECT_TRUE(io.output.empty());
    EXPECT_EQ(io.readCalls, 0) << v;
  }
}

TEST(LzDecoderTest, UnpackedTargetClipsWindowData) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  for (uint8_t b : RandomBytes(5000, 1)) s.Literal(b);
  s.Match(258, 4000);
  s.EndEntry(true);
  for (int64_t target : {0, 1, 100, 4999, 5258, 6000}) {
    std::vector<uint8_t> out = Decode(s.Packed(), target);
    size_t want = std::min<size_t>(static_cast<size_t>(target), s.expected.size());
    ASSERT_EQ(out.size(), want) << target;
    EXPECT_TRUE(std::equal(out.begin(), out.end(), s.expected.begin()));
  }
}

TEST(LzDecoderTest, RepeatLengthCodeFirstInTheTableIsRejected) {
  BitWriterForTests w;
  w.Put(0, 2);
  for (int i = 0; i < 20; ++i) w.Put(5, 4);
  w.Put(16, 5);  // repeat the previous length: there is none
  w.Put(7, 3);
  for (int i = 0; i < 400; ++i) w.Put(9, 5);
  EXPECT_TRUE(Decode(w.Bytes(64), 1000).empty());
}

// Streams cut short, failing streams and damaged streams end without a fault; everything coded
// before the damage is written.
TEST(LzDecoderTest, TruncatedAndDamagedInputStops) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  std::vector<std::pair<size_t, size_t>> marks;  // (bits written, output so far)
  std::mt19937 rng(5);
  std::vector<uint8_t> seed = RandomBytes(3000, 8);
  for (size_t i = 0; i < seed.size(); ++i) {
    s.Literal(seed[i]);
    if (i % 50 == 49) s.Match(20 + rng() % 200, 1 + rng() % static_cast<uint32_t>(s.expected.size()));
    marks.push_back({s.bits.BitCount(), s.expected.size()});
  }
  s.EndEntry(true);
  std::vector<uint8_t> packed = s.Packed();
  int64_t target = static_cast<int64_t>(s.expected.size());

  for (bool failing : {false, true}) {
    for (size_t cut = 0; cut < packed.size(); cut += (cut < 200 ? 1 : 61)) {
      MemoryIo io(std::vector<uint8_t>(packed.begin(), packed.begin() + cut));
      io.failAtEnd = failing;
      LzDecoder decoder(&io);
      decoder.AttachWindow(nullptr);
      decoder.unpackedTarget = target;
      decoder.Unpack(29, false);
      ASSERT_LE(io.output.size(), static_cast<size_t>(target));
      // Tokens that end 30 bytes before the cut are decoded whatever follows.
      size_t sure = 0;
      for (auto& m : marks) {
        if (m.first + 30 * 8 <= cut * 8) sure = m.second;
      }
      ASSERT_GE(io.output.size(), sure) << cut;
      ASSERT_TRUE(std::equal(io.output.begin(), io.output.begin() + sure, s.expected.begin()))
          << cut;
    }
  }
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> damaged = packed;
    for (int k = 0; k < 1 + round % 4; ++k) damaged[rng() % damaged.size()] ^= 1u << (rng() % 8);
    std::vector<uint8_t> out = Decode(damaged, target);
    ASSERT_LE(out.size(), static_cast<size_t>(target));
  }
}

}  // namespace
