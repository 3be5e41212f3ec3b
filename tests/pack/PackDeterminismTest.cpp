// Packing is a function of the input and the options: the entry encoders of every level give
// the same bytes for the same entries, solid and not, from a fresh encoder and from one that
// packed other data before (which a non-solid start must forget entirely).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/pack/LzTestSupport.h"
#include "pack/AutoEntryEncoder.h"
#include "pack/EntryEncoder.h"

namespace {

struct BytesSink : PackedSink {
  void Put(const void* data, size_t size) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  std::vector<uint8_t> bytes;
};

// Each entry's packed bytes, the data handed over in uneven pieces.
std::vector<std::vector<uint8_t>> Pack(EntryEncoder& encoder,
                                       const std::vector<std::vector<uint8_t>>& entries, bool solid) {
  std::vector<std::vector<uint8_t>> packed;
  for (size_t e = 0; e < entries.size(); ++e) {
    const std::vector<uint8_t>& data = entries[e];
    BytesSink sink;
    EXPECT_TRUE(encoder.BeginEntry(data.size(), solid && e > 0 && encoder.CanContinue(), sink));
    size_t at = 0, piece = 1000;
    while (at < data.size()) {
      const size_t n = std::min(piece, data.size() - at);
      encoder.Encode(data.data() + at, n, sink);
      at += n;
      piece = piece * 5 + 7;
    }
    encoder.FinishEntry(sink);
    packed.push_back(sink.bytes);
  }
  return packed;
}

TEST(PackDeterminism, SameInputSameOptionsSameBytes) {
  const std::vector<std::vector<uint8_t>> entries = {
      ppmtest::Text(150000), lzenc::X86Code(120000), ppmtest::Binary(90000),
      lzenc::Runs(200000), ppmtest::SourceCode(60000)};
  const std::vector<std::vector<uint8_t>> other = {ppmtest::Noise(50000, 3), ppmtest::Text(70000, 99)};
  for (int level = 1; level <= 5; ++level) {
    for (bool solid : {false, true}) {
      const std::string what = "level " + std::to_string(level) + (solid ? " solid" : "");
      EncoderSettings settings;
      settings.level = level;
      std::unique_ptr<EntryEncoder> first = MakeEntryEncoder(settings);
      std::unique_ptr<EntryEncoder> second = MakeEntryEncoder(settings);
      ASSERT_TRUE(first && second) << what;
      const auto a = Pack(*first, entries, solid);
      const auto b = Pack(*second, entries, solid);
      EXPECT_TRUE(a == b) << what;
      // The first encoder again, after other data: the first entry starts afresh.
      Pack(*first, other, solid);
      const auto c = Pack(*first, entries, solid);
      EXPECT_TRUE(a == c) << what << " after other entries";
    }
  }
}

// The best level's match finder on a thread of its own changes nothing: solid entries through
// history slides (more than the window and its slide room in all), entries that start afresh,
// PPM entries whose bytes join the tree in between, and an entry that changes kind at its
// pieces.
TEST(PackDeterminism, MatchThreadGivesTheSameBytes) {
  std::vector<uint8_t> mixed = ppmtest::Text(300000, 5);
  const std::vector<uint8_t> code = lzenc::X86Code(300000);
  mixed.insert(mixed.end(), code.begin(), code.end());
  const std::vector<uint8_t> text = ppmtest::Text(300000, 6);
  mixed.insert(mixed.end(), text.begin(), text.end());
  const std::vector<std::vector<uint8_t>> entries = {
      ppmtest::Text(150000), lzenc::Runs(3500000), ppmtest::Binary(700000), ppmtest::SourceCode(60000),
      ppmtest::Noise(1300000, 4), lzenc::X86Code(120000), ppmtest::Text(20, 3), mixed};
  {
    LzEncodeOptions lz;
    lz.level = 5;
    lz.matchThread = true;
    LzEncoder encoder(lz);
    ASSERT_TRUE(encoder.Allocate());
    ASSERT_TRUE(encoder.MatchThreadRunning());  // else the comparison below proves nothing
  }
  // Solid through the slides, then each entry afresh, then an entry that changes kind.
  const std::vector<std::vector<uint8_t>> small(entries.begin() + 3, entries.end() - 1);
  const std::vector<std::vector<uint8_t>> changing = {mixed};
  struct Case {
    const std::vector<std::vector<uint8_t>>& entries;
    bool solid;
    bool switching;
  } cases[] = {{entries, true, false}, {small, false, false}, {changing, false, true}};
  for (const Case& c : cases) {
    std::vector<std::vector<uint8_t>> packed[2];
    for (bool thread : {false, true}) {
      LzEncodeOptions lz;
      lz.level = 5;
      lz.matchThread = thread;
      PpmEncodeOptions ppm;
      ppm.order = 8;
      ppm.memoryMb = 16;
      AutoEntryEncoder encoder(lz, ppm);
      encoder.SetPieceSwitching(c.switching);
      packed[thread] = Pack(encoder, c.entries, c.solid);
    }
    EXPECT_TRUE(packed[0] == packed[1]) << (c.solid ? "solid" : "not solid")
                                        << (c.switching ? ", switching" : "");
  }
}

}  // namespace
