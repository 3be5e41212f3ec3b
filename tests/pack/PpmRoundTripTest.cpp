// PPM encoder against the extractor's PPM decoder: text, source code, binary and noise at
// orders 2 to 64 with pools of 1 to 4 MiB, so the model restarts many times on both sides.
#include <gtest/gtest.h>

#include <vector>

#include "tests/pack/PpmTestData.h"
#include "pack/PpmEncoder.h"
#include "unpack/PpmDecoder.h"

namespace {

class BufferInput : public PpmInput {
 public:
  explicit BufferInput(const std::vector<uint8_t>& data) : bytes(data) {}
  uint8_t NextByte() override { return pos < bytes.size() ? bytes[pos++] : 0; }
  const std::vector<uint8_t>& bytes;
  size_t pos = 0;
};

// Decodes PPM blocks the way the LZ decoder reads them: (escape, 1) is the escape byte as a
// literal, (escape, 0) starts the next block, (escape, 2) ends the entry, (escape, 4, d, d, d,
// n) copies n + 32 bytes from d + 2 back. False on -1 or on anything else after the escape.
bool DecodeEntry(PpmDecoder& decoder, BufferInput& in, int32_t& escape, size_t limit,
                 std::vector<uint8_t>& out) {
  if (!decoder.StartBlock(in, escape)) return false;
  while (out.size() <= limit) {
    int32_t c = decoder.DecodeByte();
    if (c < 0) return false;
    if (c != escape) {
      out.push_back(uint8_t(c));
      continue;
    }
    int32_t e = decoder.DecodeByte();
    if (e == PpmEncoder::kLiteralEscape) {
      out.push_back(uint8_t(c));
    } else if (e == PpmEncoder::kMatch) {
      uint32_t distance = 0;
      for (int i = 0; i < 3; ++i) distance = distance << 8 | uint32_t(decoder.DecodeByte());
      int32_t length = decoder.DecodeByte();
      if (length < 0 || distance + 2 > out.size()) return false;
      for (int32_t i = 0; i < length + 32; ++i) out.push_back(out[out.size() - distance - 2]);
    } else if (e == PpmEncoder::kEndBlock) {
      if (!decoder.StartBlock(in, escape)) return false;
    } else {
      return e == PpmEncoder::kEndEntry;
    }
  }
  return false;
}

struct Kind {
  const char* name;
  std::vector<uint8_t> (*make)(size_t);
};

std::vector<uint8_t> MakeText(size_t n) { return ppmtest::Text(n); }
std::vector<uint8_t> MakeNoise(size_t n) { return ppmtest::Noise(n); }

TEST(PpmRoundTrip, KindsOrdersAndPools) {
  const Kind kinds[] = {{"text", MakeText},
                        {"source", ppmtest::SourceCode},
                        {"binary", ppmtest::Binary},
                        {"noise", MakeNoise}};
  const int orders[] = {2, 4, 6, 8, 16, 32, 64};
  const size_t size = 320 * 1024;
  int variant = 0;
  uint32_t totalRestarts = 0;
  for (const Kind& kind : kinds) {
    std::vector<uint8_t> data = kind.make(size);
    for (int order : orders) {
      PpmEncodeOptions options;
      options.order = order;
      options.memoryMb = 1 + variant % 4;
      options.minMatch = variant++ % 2 ? 48 : 0;  // every other case with match escapes
      options.keepSmaller = false;
      SCOPED_TRACE(std::string(kind.name) + " order " + std::to_string(order) + " pool " +
                   std::to_string(options.memoryMb) + " MiB, matches from " +
                   std::to_string(options.minMatch));
      PpmEncoder encoder;
      std::vector<uint8_t> packed;
      ASSERT_TRUE(encoder.EncodeEntry(data.data(), data.size(), options, packed));

      PpmDecoder decoder;
      BufferInput in(packed);
      int32_t escape = 2;
      std::vector<uint8_t> out;
      ASSERT_TRUE(DecodeEntry(decoder, in, escape, data.size(), out));
      ASSERT_EQ(data.size(), out.size());
      ASSERT_TRUE(out == data);
      EXPECT_EQ(packed.size(), in.pos);  // the decoder stops exactly at the block's end
      EXPECT_EQ(encoder.Model().restartCount, decoder.Model().restartCount);
      EXPECT_EQ(PpmEncoder::RepresentableOrder(order), decoder.Model().maxOrder);
      totalRestarts += decoder.Model().restartCount;
      if (kind.make == MakeNoise) {
        EXPECT_GT(decoder.Model().restartCount, 0u);
      }
    }
  }
  EXPECT_GT(totalRestarts, 40u);
}

TEST(PpmRoundTrip, RepresentableOrders) {
  const struct {
    int asked, got;
  } cases[] = {{1, 2}, {2, 2}, {16, 16}, {17, 16}, {18, 16}, {19, 19},
               {32, 31}, {33, 31}, {34, 34}, {63, 61}, {64, 64}, {99, 64}};
  for (const auto& c : cases) EXPECT_EQ(c.got, PpmEncoder::RepresentableOrder(c.asked)) << c.asked;
}

// Several blocks: a new model, then blocks that go on with it, one of them with a new escape
// byte; the escape byte appears in the data and must come back as a literal.
TEST(PpmRoundTrip, BlocksContinueTheModel) {
  std::vector<uint8_t> data = ppmtest::Text(50000);
  for (size_t i = 0; i < data.size(); i += 97) data[i] = 2;
  for (size_t i = 0; i < data.size(); i += 89) data[i] = 0x7E;
  PpmEncoder encoder;
  std::vector<uint8_t> packed;
  PpmEncodeOptions options;
  options.order = 8;
  options.memoryMb = 1;
  ASSERT_TRUE(encoder.StartNewModel(packed, options, 2));
  encoder.EncodeLiterals(data.data(), 20000);
  encoder.EndBlock();
  ASSERT_TRUE(encoder.ContinueModel(packed, 0x7E));
  EXPECT_EQ(0xC0, packed[packed.size() - 2]);
  encoder.EncodeLiterals(data.data() + 20000, 20000);
  encoder.EndBlock();
  ASSERT_TRUE(encoder.ContinueModel(packed, 0x7E));
  EXPECT_EQ(0x80, packed.back());
  encoder.EncodeLiterals(data.data() + 40000, data.size() - 40000);
  encoder.EndEntry();

  PpmDecoder decoder;
  BufferInput in(packed);
  int32_t escape = 2;
  std::vector<uint8_t> out;
  ASSERT_TRUE(DecodeEntry(decoder, in, escape, data.size(), out));
  EXPECT_EQ(0x7E, escape);
  EXPECT_TRUE(out == data);
  EXPECT_EQ(packed.size(), in.pos);
}

// Long repeats as match escapes: the copied bytes skip the model on both sides.
TEST(PpmRoundTrip, MatchesForLongRepeats) {
  std::vector<uint8_t> data = ppmtest::SourceCode(400000);
  std::vector<uint8_t> repeat(data.begin() + 1000, data.begin() + 30000);
  data.insert(data.end(), repeat.begin(), repeat.end());  // a far repeat of 29000 bytes
  size_t literalsOnly = 0;
  for (uint32_t minMatch : {0u, 32u, 100u, 287u}) {
    SCOPED_TRACE(minMatch);
    PpmEncodeOptions options;
    options.order = 6;
    options.memoryMb = 1;
    options.minMatch = minMatch;
    options.keepSmaller = false;
    PpmEncoder encoder;
    std::vector<uint8_t> packed;
    ASSERT_TRUE(encoder.EncodeEntry(data.data(), data.size(), options, packed));
    PpmDecoder decoder;
    BufferInput in(packed);
    int32_t escape = 2;
    std::vector<uint8_t> out;
    ASSERT_TRUE(DecodeEntry(decoder, in, escape, data.size(), out));
    EXPECT_TRUE(out == data);
    if (minMatch == 0) literalsOnly = packed.size();
    if (minMatch == 32) {
      EXPECT_LT(packed.size(), literalsOnly);
    }
  }
  // keepSmaller picks literals when matches do not pay.
  std::vector<uint8_t> noise = ppmtest::Noise(100000);
  noise.insert(noise.end(), noise.begin(), noise.begin() + 3000);
  PpmEncodeOptions options;
  options.memoryMb = 1;
  PpmEncoder withChoice, plain;
  std::vector<uint8_t> chosen, literals;
  ASSERT_TRUE(withChoice.EncodeEntry(noise.data(), noise.size(), options, chosen));
  options.minMatch = 0;
  ASSERT_TRUE(plain.EncodeEntry(noise.data(), noise.size(), options, literals));
  EXPECT_LE(chosen.size(), literals.size());
}

TEST(PpmRoundTrip, ChoosesTheRarestEscape) {
  std::vector<uint8_t> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i % 200);  // 200-255 unused
  EXPECT_EQ(200, PpmEncoder::ChooseEscape(data.data(), data.size()));
  EXPECT_EQ(2, PpmEncoder::ChooseEscape(nullptr, 0));
}

// A corrupted stream fails or decodes to different bytes, never crashing.
TEST(PpmRoundTrip, FlippedBitsAreCaughtOrHarmless) {
  std::vector<uint8_t> data = ppmtest::Text(20000);
  PpmEncoder encoder;
  std::vector<uint8_t> packed;
  PpmEncodeOptions options;
  options.order = 6;
  options.memoryMb = 1;
  ASSERT_TRUE(encoder.EncodeEntry(data.data(), data.size(), options, packed));
  for (size_t at = 8; at < packed.size(); at += packed.size() / 23) {
    std::vector<uint8_t> bad = packed;
    bad[at] ^= 0x10;
    PpmDecoder decoder;
    BufferInput in(bad);
    int32_t escape = 2;
    std::vector<uint8_t> out;
    bool ok = DecodeEntry(decoder, in, escape, data.size() + 100, out);
    EXPECT_FALSE(ok && out == data) << at;
  }
}

}  // namespace
