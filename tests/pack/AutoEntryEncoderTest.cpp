// The best levels' choice between LZ and PPM, entry by entry, in one solid stream through the
// extractor's decoder: text goes to PPM, code and records to LZ, small entries follow the
// entry before, and LZ matches reach into bytes that came from PPM blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pack/EntryTestSupport.h"
#include "tests/pack/LzTestSupport.h"
#include "pack/AutoEntryEncoder.h"

namespace {

using entrytest::Pack;
using entrytest::VectorSink;

AutoEntryEncoder MakeEncoder() {
  LzEncodeOptions lz;
  lz.level = 5;
  PpmEncodeOptions ppm;
  ppm.order = 6;
  ppm.memoryMb = 8;
  return AutoEntryEncoder(lz, ppm);
}

struct Step {
  const char* what;
  std::vector<uint8_t> data;
  bool ppm;  // the way it should go
};

void RunSteps(const std::vector<Step>& steps, bool solid) {
  AutoEntryEncoder encoder = MakeEncoder();
  lzenc::DecoderRun run;
  uint64_t ppmCount = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    const bool entrySolid = solid && i > 0;
    const uint64_t before = encoder.PpmEntries();
    const std::vector<uint8_t> packed = Pack(encoder, s.data, entrySolid);
    EXPECT_EQ(s.ppm, encoder.PpmEntries() > before) << s.what;
    ppmCount += s.ppm;
    const std::vector<uint8_t> out = run.Entry(packed, s.data.size(), entrySolid);
    EXPECT_TRUE(out == s.data) << s.what << (solid ? " (solid)" : "");
  }
  EXPECT_EQ(ppmCount, encoder.PpmEntries());
  EXPECT_EQ(steps.size() - ppmCount, encoder.LzEntries());
}

TEST(AutoEntryEncoder, ChoosesPerEntryAndSwitchesBothWays) {
  const std::vector<uint8_t> text = ppmtest::Text(300000, 3);
  std::vector<uint8_t> smallText = ppmtest::Text(5000, 9);
  const std::vector<Step> steps = {
      {"text", text, true},
      {"small text after PPM", smallText, true},
      {"records", ppmtest::Binary(200000), false},
      {"small text after LZ", smallText, false},
      {"source", ppmtest::SourceCode(200000), true},
      {"x86 code", lzenc::X86Code(300000), false},
      {"noise", ppmtest::Noise(100000, 5), false},
      {"more text", ppmtest::Text(150000, 4), true},
  };
  RunSteps(steps, true);
}

TEST(AutoEntryEncoder, NonSolidEntriesStartAfresh) {
  const std::vector<Step> steps = {
      {"text", ppmtest::Text(100000, 3), true},
      {"small text, not solid: LZ", ppmtest::Text(4000, 5), false},
      {"records", ppmtest::Binary(100000), false},
      {"source", ppmtest::SourceCode(100000), true},
  };
  RunSteps(steps, false);
}

TEST(AutoEntryEncoder, LzMatchesReachIntoPpmBytes) {
  AutoEntryEncoder encoder = MakeEncoder();
  lzenc::DecoderRun run;
  const std::vector<uint8_t> text = ppmtest::Text(200000, 11);
  std::vector<uint8_t> mixed = ppmtest::Noise(100000, 2);
  mixed.insert(mixed.end(), text.begin(), text.end());  // the text again, behind binary data
  const std::vector<uint8_t> first = Pack(encoder, text, false);
  EXPECT_EQ(1u, encoder.PpmEntries());
  ASSERT_TRUE(run.Entry(first, text.size(), false) == text);
  const std::vector<uint8_t> second = Pack(encoder, mixed, true);
  EXPECT_EQ(1u, encoder.LzEntries());
  EXPECT_TRUE(run.Entry(second, mixed.size(), true) == mixed);
  // The noise costs its size; the repeated text only a few matches.
  EXPECT_LT(second.size(), 100000u + 8000u);
}

}  // namespace
