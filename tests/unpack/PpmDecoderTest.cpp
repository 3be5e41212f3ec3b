// PPM block decoder: block parameters, hand-built range-coded bytes, the escape-count wrap,
// and rejection of references that leave the pool.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pack/PpmEncoder.h"
#include "unpack/PpmDecoder.h"

namespace {

// Bytes from a buffer; zeros past its end (like a reader that runs out of data).
class BufferInput : public PpmInput {
 public:
  explicit BufferInput(std::vector<uint8_t> data) : bytes(std::move(data)) {}
  uint8_t NextByte() override {
    ++reads;
    return pos < bytes.size() ? bytes[pos++] : 0;
  }
  std::vector<uint8_t> bytes;
  size_t pos = 0;
  size_t reads = 0;
};

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<uint8_t> kCoderBytes = {0x11, 0x22, 0x33, 0x44};

struct BlockCase {
  const char* name;
  std::vector<uint8_t> earlier;  // a block that runs first (empty: none)
  std::vector<uint8_t> block;
  bool usable;
  int order;             // 0: no model expected after the block
  uint32_t poolBytes;
  int32_t escape;        // the escape byte after the block
  size_t bytesRead;      // parameter and coder bytes the block consumed
  bool modelKept;        // the earlier model (and its pool) goes on
};

TEST(PpmDecoder, BlockParameters) {
  const std::vector<uint8_t> order6 = Concat({0xA5, 0x00}, kCoderBytes);
  const BlockCase cases[] = {
      {"order 64 with an 8 MiB pool", {}, Concat({0xBF, 0x07}, kCoderBytes), true, 64,
       8u << 20, 2, 6, false},
      {"order 1 frees the pool", order6, Concat({0xA0, 0x00}, kCoderBytes), false, 0, 0, 2, 6,
       false},
      {"continuing block without a model", {}, Concat({0x80}, kCoderBytes), false, 0, 0, 2, 1,
       false},
      {"continuing block keeps the model, escape 7", order6, Concat({0xC5, 0x07}, kCoderBytes),
       true, 6, 1u << 20, 7, 6, true},
      {"order 16", {}, Concat({0xAF, 0x00}, kCoderBytes), true, 16, 1u << 20, 2, 6, false},
      {"order code 17 means 19", {}, Concat({0xB0, 0x01}, kCoderBytes), true, 19, 2u << 20, 2,
       6, false},
      {"new model with escape byte", {}, Concat({0xE1, 0x02, 0x99}, kCoderBytes), true, 2,
       3u << 20, 0x99, 7, false},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    PpmDecoder decoder;
    int32_t escape = 2;
    uint32_t contextBefore = 0;
    const uint8_t* heapBefore = nullptr;
    BufferInput earlier(c.earlier);
    if (!c.earlier.empty()) {
      ASSERT_TRUE(decoder.StartBlock(earlier, escape));
      ASSERT_GE(decoder.DecodeByte(), 0);  // the model moves on from its start
      contextBefore = decoder.Model().minContext;
      heapBefore = decoder.Model().heap;
    }
    BufferInput in(c.block);
    EXPECT_EQ(c.usable, decoder.StartBlock(in, escape));
    EXPECT_EQ(c.bytesRead, in.reads);
    EXPECT_EQ(c.escape, escape);
    if (c.order == 0) {
      EXPECT_FALSE(decoder.Model().HasPool());
      EXPECT_EQ(-1, decoder.DecodeByte());
      continue;
    }
    EXPECT_EQ(c.order, decoder.Model().maxOrder);
    EXPECT_EQ(c.poolBytes, decoder.Model().Pool().Size());
    if (c.modelKept) {
      EXPECT_EQ(heapBefore, decoder.Model().heap);
      EXPECT_EQ(contextBefore, decoder.Model().minContext);
    } else {
      // a fresh model: the root context with 256 symbols of frequency 1
      uint32_t root = decoder.Model().minContext;
      EXPECT_EQ(256u, decoder.Model().NumStats(root));
      EXPECT_EQ(257u, decoder.Model().SummFreq(root));
      EXPECT_EQ(0u, decoder.Model().Suffix(root));
    }
  }
}

// The first symbol of a new model comes from the root: 256 symbols of frequency 1 and a total
// of 257, so code value k × (0xFFFFFFFF / 257) stands for symbol k.
TEST(PpmDecoder, FirstSymbolFromHandBuiltCode) {
  const uint32_t step = 0xFFFFFFFFu / 257;
  for (uint32_t symbol : {0u, 1u, 0x41u, 0x7Fu, 0xFFu}) {
    SCOPED_TRACE(symbol);
    uint32_t code = symbol * step + step / 2;
    std::vector<uint8_t> block = {0xA5, 0x00, uint8_t(code >> 24), uint8_t(code >> 16),
                                  uint8_t(code >> 8), uint8_t(code)};
    BufferInput in(block);
    PpmDecoder decoder;
    int32_t escape = 2;
    ASSERT_TRUE(decoder.StartBlock(in, escape));
    EXPECT_EQ(int32_t(symbol), decoder.DecodeByte());
  }
  // A code value at the top of the range counts 257 or more: corrupt.
  BufferInput in({0xA5, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
  PpmDecoder decoder;
  int32_t escape = 2;
  ASSERT_TRUE(decoder.StartBlock(in, escape));
  EXPECT_EQ(-1, decoder.DecodeByte());
}

// Deterministic noise with a skew, so that symbols escape often and are found in suffixes.
std::vector<uint8_t> SkewedNoise(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  uint32_t x = seed;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = uint8_t((x & 0x3F) + ((x >> 8) & 0x30));
  }
  return out;
}

std::vector<uint8_t> EncodeSymbols(const std::vector<uint8_t>& data, int order) {
  PpmEncoder encoder;
  std::vector<uint8_t> packed;
  PpmEncodeOptions options;
  options.order = order;
  options.memoryMb = 1;
  EXPECT_TRUE(encoder.StartNewModel(packed, options, 2));
  for (uint8_t b : data) encoder.EncodeSymbol(b);
  encoder.EndEntry();
  return packed;
}

// The escape count is a byte: it grows by one for every symbol found in a suffix context after
// escapes; when it wraps to 0 the symbol mask is cleared once that symbol is done (count 1).
// The mask's weights follow it.
TEST(PpmDecoder, EscapeCountWrapsAndClearsMask) {
  std::vector<uint8_t> data = SkewedNoise(20000, 12345);
  std::vector<uint8_t> packed = EncodeSymbols(data, 4);
  BufferInput in(packed);
  PpmDecoder decoder;
  int32_t escape = 2;
  ASSERT_TRUE(decoder.StartBlock(in, escape));
  const PpmModel& m = decoder.Model();
  int wraps = 0;
  uint8_t before = m.escCount;
  for (size_t i = 0; i < data.size(); ++i) {
    ASSERT_EQ(data[i], decoder.DecodeByte()) << i;
    uint8_t after = m.escCount;
    ASSERT_NE(0, after) << i;
    // The weights that masked contexts sum with mirror the mask.
    for (int x = 0; x < 256; ++x)
      ASSERT_EQ(m.charMask[x] == after, m.keepWeight[x] == 0) << i << " symbol " << x;
    if (before == 255 && after == 1) {
      ++wraps;
      uint8_t zeros[256] = {};
      EXPECT_EQ(0, std::memcmp(zeros, m.charMask, sizeof(zeros))) << i;
    } else if (m.restartCount == 0) {
      ASSERT_TRUE(after == before || after == uint8_t(before + 1)) << i;
    }
    before = after;
  }
  EXPECT_GE(wraps, 3);
  EXPECT_EQ(0u, m.restartCount);
}

// Corrupt input never reads outside the pool and ends in -1 or in some bytes: every byte
// value decodes to something or fails, without hanging.
TEST(PpmDecoder, GarbageAfterHeaderStaysBounded) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    std::vector<uint8_t> block = {uint8_t(0xA0 | (seed % 31 + 1)), 0x00};
    std::vector<uint8_t> noise = SkewedNoise(4000, seed * 7919);
    block.insert(block.end(), noise.begin(), noise.end());
    BufferInput in(block);
    PpmDecoder decoder;
    int32_t escape = 2;
    ASSERT_TRUE(decoder.StartBlock(in, escape));
    for (int i = 0; i < 20000; ++i)
      if (decoder.DecodeByte() < 0) break;
  }
}

// Bytes from a buffer with a 32-bit read position, as the LZ decoder's input keeps it.
class PositionInput : public PpmInput {
 public:
  explicit PositionInput(const std::vector<uint8_t>& data) : bytes(data) {}
  uint8_t NextByte() override { return size_t(pos) < bytes.size() ? bytes[pos++] : 0; }
  const std::vector<uint8_t>& bytes;
  int32_t pos = 0;
};

// The decoded bytes of single DecodeByte calls, stopping at -1 or after `limit` bytes, and the
// input position after each.
std::vector<int32_t> DecodeSingly(const std::vector<uint8_t>& block, size_t limit,
                                  std::vector<int32_t>* positions) {
  PositionInput in(block);
  PpmDecoder decoder;
  int32_t escape = 2;
  EXPECT_TRUE(decoder.StartBlock(in, escape));
  std::vector<int32_t> out;
  while (out.size() < limit) {
    out.push_back(decoder.DecodeByte());
    if (positions) positions->push_back(in.pos);
    if (out.back() < 0) break;
  }
  return out;
}

// A run gives the bytes of single calls; it ends at the stop byte (consumed, not stored), at
// corrupt data, when the room is full, or after the byte that took the input past the mark.
TEST(PpmDecoder, RunsGiveTheBytesOfSingleCalls) {
  std::vector<uint8_t> data = SkewedNoise(30000, 99);
  std::vector<uint8_t> packed = EncodeSymbols(data, 6);
  std::vector<int32_t> positions;
  std::vector<int32_t> single = DecodeSingly(packed, data.size(), &positions);
  ASSERT_EQ(std::vector<int32_t>(data.begin(), data.end()), single);

  std::vector<uint8_t> noise = {0xA6, 0x00};
  std::vector<uint8_t> tail = SkewedNoise(3000, 4242);
  noise.insert(noise.end(), tail.begin(), tail.end());
  std::vector<int32_t> garbage = DecodeSingly(noise, 20000, nullptr);
  ASSERT_GT(garbage.size(), 100u);

  struct RunCase {
    const char* name;
    const std::vector<uint8_t>& block;
    const std::vector<int32_t>& expected;
    uint32_t room;
    int32_t stop;
    int32_t mark;  // the input mark; past the data: never reached
  };
  const int32_t kNever = 1 << 30;
  const RunCase cases[] = {
      {"one byte per run", packed, single, 1, -2, kNever},
      {"odd room, stop byte", packed, single, 7, data[100], kNever},
      {"room for all, stop byte", packed, single, 1u << 20, data[5], kNever},
      {"input mark inside the data", packed, single, 1u << 20, -2, int32_t(packed.size() / 3)},
      {"corrupt data, small room", noise, garbage, 5, -2, kNever},
      {"corrupt data, one run", noise, garbage, 1u << 20, -2, kNever},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    PositionInput in(c.block);
    PpmDecoder decoder;
    int32_t escape = 2;
    ASSERT_TRUE(decoder.StartBlock(in, escape));
    std::vector<int32_t> got;
    std::vector<uint8_t> out(c.room);
    for (int runs = 0; got.size() < c.expected.size(); ++runs) {
      ASSERT_LT(runs, 100000);
      uint32_t left = uint32_t(c.expected.size() - got.size());
      uint32_t room = c.room < left ? c.room : left;
      uint32_t stored = 99999;
      int32_t r = decoder.DecodeRun(out.data(), room, c.stop, stored, in.pos, c.mark);
      ASSERT_LE(stored, room);
      got.insert(got.end(), out.begin(), out.begin() + stored);
      if (r == PpmDecoder::kRunPaused) {
        ASSERT_GE(stored, 1u);
        bool past = positions.size() >= got.size() && c.mark != kNever &&
                    positions[got.size() - 1] > c.mark;
        EXPECT_TRUE(stored == room || past) << got.size();
        if (c.mark != kNever && stored < room) {  // paused at the first byte past the mark
          EXPECT_TRUE(stored == 1 || positions[got.size() - 2] <= c.mark) << got.size();
        }
        continue;
      }
      got.push_back(r);  // the stop byte or -1
      if (r < 0) break;
      EXPECT_EQ(c.stop, r);
    }
    EXPECT_EQ(c.expected, got);
  }

  // No room: nothing is decoded, nothing read.
  PositionInput in(packed);
  PpmDecoder decoder;
  int32_t escape = 2;
  ASSERT_TRUE(decoder.StartBlock(in, escape));
  int32_t before = in.pos;
  uint32_t stored = 99;
  uint8_t out = 0;
  EXPECT_EQ(PpmDecoder::kRunPaused, decoder.DecodeRun(&out, 0, -2, stored));
  EXPECT_EQ(0u, stored);
  EXPECT_EQ(before, in.pos);
  EXPECT_EQ(single[0], decoder.DecodeByte());
}

TEST(PpmModel, RecordMustLieWhollyInsideThePool) {
  PpmModel model;
  ASSERT_TRUE(model.Start(6, 1u << 20));
  const uint32_t size = model.Pool().Size();
  const uint32_t text = model.Pool().TextPos();
  struct Case {
    uint32_t ref;
    uint32_t states;  // 0: a context
    bool valid;
  } cases[] = {
      {size - 12, 0, true},      {size - 11, 0, false},  {size - 6, 0, false},
      {size, 0, false},          {size + 12, 0, false},  {0xFFFFFFF4u, 0, false},
      {text, 0, false},          {text + 1, 0, true},    {size - 12, 2, true},
      {size - 12, 3, false},     {size - 768, 128, true}, {size - 767, 128, false},
      {0xFFFFFFFFu - 5, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref);
    if (c.states == 0)
      EXPECT_EQ(c.valid, model.IsContext(c.ref));
    else
      EXPECT_EQ(c.valid, model.IsStateArray(c.ref, c.states));
  }
}

}  // namespace
