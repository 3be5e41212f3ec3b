// An entry that changes between LZ and PPM blocks at its pieces: LZ blocks end with the code
// for another block header, PPM blocks with (escape, 0), and the decoder keeps its window,
// model and escape byte across them, so the whole entry decodes to its bytes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/pack/EntryTestSupport.h"
#include "tests/pack/LzTestSupport.h"
#include "tests/pack/PpmTestData.h"
#include "pack/AutoEntryEncoder.h"

namespace {

constexpr size_t kPiece = 1u << 20;  // the archive builder's pieces

using entrytest::VectorSink;

// Text that LZ packs far better than a fresh PPM model: one paragraph over and over.
std::vector<uint8_t> Repeated(uint32_t seed) {
  const std::vector<uint8_t> paragraph = ppmtest::Text(40000, seed);
  std::vector<uint8_t> out;
  while (out.size() < kPiece) out.insert(out.end(), paragraph.begin(), paragraph.end());
  out.resize(kPiece);
  return out;
}

std::unique_ptr<AutoEntryEncoder> MakeSwitchingEncoder() {
  LzEncodeOptions lz;
  lz.level = 5;
  PpmEncodeOptions ppm;
  ppm.order = 6;
  ppm.memoryMb = 16;
  std::unique_ptr<AutoEntryEncoder> encoder(new AutoEntryEncoder(lz, ppm));
  encoder->SetPieceSwitching(true);
  return encoder;
}

std::vector<uint8_t> Pack(AutoEntryEncoder& encoder, const std::vector<std::vector<uint8_t>>& pieces,
                          bool solid, std::vector<uint8_t>& all) {
  all.clear();
  for (const auto& p : pieces) all.insert(all.end(), p.begin(), p.end());
  VectorSink sink;
  EXPECT_TRUE(encoder.BeginEntry(all.size(), solid, sink));
  for (const auto& p : pieces) encoder.Encode(p.data(), p.size(), sink);
  encoder.FinishEntry(sink);
  return sink.bytes;
}

TEST(AutoEntrySwitch, LzPpmLzInsideOneEntry) {
  std::unique_ptr<AutoEntryEncoder> encoder = MakeSwitchingEncoder();
  lzenc::DecoderRun run;
  std::vector<uint8_t> all;
  // Repeats (LZ), varied text with the escape byte's default value in it (PPM), the repeats
  // again (LZ, its matches reaching back across the PPM block).
  std::vector<uint8_t> text = ppmtest::Text(kPiece, 21);
  for (size_t i = 0; i < text.size(); i += 997) text[i] = 2;
  const std::vector<uint8_t> first = Repeated(5);
  const std::vector<uint8_t> packed = Pack(*encoder, {first, text, first}, false, all);
  EXPECT_EQ(1u, encoder->LzEntries());
  EXPECT_EQ(2u, encoder->KindSwitches());
  EXPECT_EQ(1u, encoder->PpmModels());
  EXPECT_TRUE(run.Entry(packed, all.size(), false) == all);
}

TEST(AutoEntrySwitch, PpmLzPpmAndTheNextSolidEntry) {
  std::unique_ptr<AutoEntryEncoder> encoder = MakeSwitchingEncoder();
  lzenc::DecoderRun run;
  std::vector<uint8_t> all;
  const std::vector<uint8_t> text = ppmtest::Text(kPiece, 31);
  const std::vector<uint8_t> tail = ppmtest::Text(300000, 32);
  const std::vector<uint8_t> packed = Pack(*encoder, {text, Repeated(6), tail}, false, all);
  EXPECT_EQ(1u, encoder->PpmEntries());
  EXPECT_EQ(2u, encoder->KindSwitches());
  EXPECT_TRUE(run.Entry(packed, all.size(), false) == all);
  // A solid entry after one that ended in a PPM block: LZ starts with new tables, and the
  // PPM model goes on in the entry after it.
  std::vector<uint8_t> records = ppmtest::Binary(200000), more;
  const std::vector<uint8_t> second = Pack(*encoder, {records}, true, more);
  EXPECT_TRUE(run.Entry(second, more.size(), true) == more);
  const std::vector<uint8_t> third = Pack(*encoder, {ppmtest::Text(200000, 33)}, true, more);
  EXPECT_TRUE(run.Entry(third, more.size(), true) == more);
  EXPECT_EQ(2u, encoder->PpmEntries());
  EXPECT_EQ(1u, encoder->PpmModels());
}

}  // namespace
