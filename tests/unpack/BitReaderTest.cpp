/*
 * Checks the bit reader and the packed input buffer that feeds it. Bits are taken most significant
 * first, and reads past the loaded bytes see zeros and drive BitsLeft below 0 without leaving the
 * buffer. PackedInput refills from a stream either by appending or by moving the unread tail to
 * the front, and fails only on a stream error or a position past the data.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/unpack/LzStreamForTests.h"
#include "unpack/BitReader.h"
#include "unpack/PackedInput.h"

namespace {

using namespace lztest;

// From bit 7 of 0x01 the 16 bits are 1, then 0xFF, then 1000000, giving 0xFFC0; Rewind goes back
// to bit 0.
TEST(BitReaderTest, PeekTakesSixteenBitsFromTheBitPosition) {
  BitReader r;
  const uint8_t bytes[] = {0x01, 0xFF, 0x80, 0x00};
  r.Load(bytes, sizeof(bytes));
  r.bitPos = 7;
  EXPECT_EQ(r.Peek16(), 0xFFC0u);
  r.Rewind();
  EXPECT_EQ(r.Peek16(), 0x01FFu);
}

// The first 3 bits of 0xA5 are 101. The next 7 are 00101 plus the top 00 of 0x3C, giving 0x14 and
// leaving the reader at byte 1, bit 2.
TEST(BitReaderTest, SkipAndReadCrossByteBoundaries) {
  BitReader r;
  const uint8_t bytes[] = {0xA5, 0x3C, 0x0F, 0xF0, 0x12, 0x34, 0x56, 0x78};
  r.Load(bytes, sizeof(bytes));
  EXPECT_EQ(r.ReadBits(3), 0x5u);    // 101
  EXPECT_EQ(r.ReadBits(7), 0x14u);   // 00101 00
  EXPECT_EQ(r.inputPos, 1);
  EXPECT_EQ(r.bitPos, 2);
  r.Skip(16);
  EXPECT_EQ(r.inputPos, 3);
  EXPECT_EQ(r.bitPos, 2);
  r.AlignToByte();
  EXPECT_EQ(r.inputPos, 4);
  EXPECT_EQ(r.bitPos, 0);
  r.AlignToByte();  // already aligned: no move
  EXPECT_EQ(r.inputPos, 4);
  EXPECT_EQ(r.ReadBits32(), 0x12345678u);
  EXPECT_EQ(r.BitsLeft(), 0);
  // A zero-bit read returns 0; the single bit after it is past the end and leaves BitsLeft below
  // 0.
  EXPECT_EQ(r.ReadBits(0), 0u);
  r.ReadBits(1);
  EXPECT_LT(r.BitsLeft(), 0);
}

TEST(BitReaderTest, ReadsPastTheBufferSeeZeroBits) {
  BitReader r;
  std::vector<uint8_t> ones(BitReader::kBufferSize + 100, 0xFF);
  // Load takes at most kBufferSize bytes and returns how many it took.
  EXPECT_EQ(r.Load(ones.data(), ones.size()), BitReader::kBufferSize);
  r.inputPos = BitReader::kBufferSize - 1;
  // The last buffered byte gives 0xFF and the missing byte after it reads as 0.
  EXPECT_EQ(r.Peek16(), 0xFF00u);
  r.inputPos = BitReader::kBufferSize + 5000;  // clamped, never read out of bounds
  EXPECT_EQ(r.Peek16(), 0u);
}

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  return v;
}

// The refill appends while the position is at most 16384 and otherwise moves the unread bytes to
// the front. With 20,000-byte pieces, position 16385 leaves 3615 unread bytes and a further 20,000
// follow them, 23615 in all. At 16384 or below the buffer grows to 32768. refillMark stays 30
// bytes before the end.
TEST(PackedInputTest, RefillAppendsBelowTheThresholdAndMovesAboveIt) {
  struct Case {
    int32_t pos;
    bool moves;
  } cases[] = {{16000, false}, {16384, false}, {16385, true}};
  for (const Case& c : cases) {
    std::vector<uint8_t> data = Pattern(60000);
    MemoryIo io(data);
    io.maxPiece = 20000;
    PackedInput in(&io);
    ASSERT_TRUE(in.RefillInput());
    EXPECT_EQ(in.inputEnd, 20000);
    EXPECT_EQ(in.refillMark, 20000 - 30);
    in.inputPos = c.pos;
    ASSERT_TRUE(in.RefillInput());
    if (c.moves) {
      EXPECT_EQ(in.inputPos, 0);
      EXPECT_EQ(in.Data()[0], data[c.pos]);
      EXPECT_EQ(in.inputEnd, 20000 - c.pos + 20000);
    } else {
      EXPECT_EQ(in.inputPos, c.pos);
      EXPECT_EQ(in.Data()[c.pos], data[c.pos]);
      // (32768 - 20000) rounded down to 16
      EXPECT_EQ(in.inputEnd, 20000 + 12768);
      EXPECT_EQ(in.Data()[25000], data[25000]);
    }
    EXPECT_EQ(in.refillMark, in.inputEnd - 30);
  }
}

TEST(PackedInputTest, RefillFailsOnStreamErrorOrWhenPastTheData) {
  MemoryIo io(Pattern(100));
  io.failAtEnd = true;
  PackedInput in(&io);
  ASSERT_TRUE(in.RefillInput());
  EXPECT_EQ(in.inputEnd, 100);
  EXPECT_FALSE(in.RefillInput());  // the stream answers -1

  MemoryIo quiet(Pattern(100));
  PackedInput in2(&quiet);
  ASSERT_TRUE(in2.RefillInput());
  EXPECT_TRUE(in2.RefillInput());  // exhausted: 0 bytes is not a failure
  in2.inputPos = 101;
  EXPECT_FALSE(in2.RefillInput());
}

TEST(PackedInputTest, NextByteRefillsNearTheEndAndNeverLeavesTheBuffer) {
  std::vector<uint8_t> data = Pattern(40000);
  MemoryIo io(data);
  PackedInput in(&io);
  ASSERT_TRUE(in.RefillInput());
  ASSERT_EQ(in.inputEnd, 32768);
  for (int i = 0; i < 40000; ++i) ASSERT_EQ(in.NextByte(), data[i]) << i;

  // Past the data: NextByte reads what the buffer holds, refills when near its end, and once
  // a refill fails it returns 0 without moving on.
  MemoryIo exhausted(Pattern(32768));
  PackedInput in2(&exhausted);
  ASSERT_TRUE(in2.RefillInput());
  for (int i = 0; i < 100000; ++i) {
    in2.NextByte();
    ASSERT_LE(in2.inputPos, BitReader::kBufferSize);
  }
  int32_t stuck = in2.inputPos;
  EXPECT_GT(stuck, BitReader::kBufferSize - 30);
  EXPECT_EQ(in2.NextByte(), 0);
  EXPECT_EQ(in2.inputPos, stuck);
}

}  // namespace
