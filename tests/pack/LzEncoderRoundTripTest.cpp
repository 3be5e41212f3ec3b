// LZ entries from the packer's encoder through the extractor's decoder and through an
// independent reading of the format: every level, text, headers, x86 code, noise, runs,
// solid runs of entries, entries larger than the window, and the filters.
#include <gtest/gtest.h>

#include <vector>

#include "crypt/Crc32.h"
#include "tests/pack/LzTestSupport.h"
#include "pack/LzEncoder.h"
#include "pack/LzEntryEncoder.h"

namespace {

using lzenc::DecoderRun;

struct Sample {
  const char* name;
  std::vector<uint8_t> (*make)(size_t);
};

std::vector<uint8_t> TextSample(size_t n) { return ppmtest::Text(n); }
std::vector<uint8_t> NoiseSample(size_t n) { return ppmtest::Noise(n); }

const Sample kSamples[] = {
    {"text", TextSample},          {"source", ppmtest::SourceCode}, {"x86", lzenc::X86Code},
    {"noise", NoiseSample},        {"runs", lzenc::Runs},           {"sound", lzenc::Sound},
    {"records", ppmtest::Binary},
};

// Encodes one entry, handing the data over in pieces of `piece` bytes.
std::vector<uint8_t> EncodeEntry(LzEncoder& encoder, const std::vector<uint8_t>& data, bool solid,
                                 size_t piece = 100003) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(encoder.Allocate());
  encoder.BeginEntry(solid);
  for (size_t at = 0; at < data.size(); at += piece)
    encoder.Encode(data.data() + at, std::min(piece, data.size() - at), out);
  encoder.FinishEntry(out);
  return out;
}

// The decoder's output, its CRC-32 against the input's, and the independent reading.
void ExpectDecodes(DecoderRun& run, lzenc::RefState* ref, const std::vector<uint8_t>& packed,
                   const std::vector<uint8_t>& data, bool solid, const std::string& what) {
  std::vector<uint8_t> out = run.Entry(packed, data.size(), solid);
  ASSERT_EQ(data.size(), out.size()) << what;
  EXPECT_EQ(Crc32(data.data(), data.size()), Crc32(out.data(), out.size())) << what;
  EXPECT_TRUE(out == data) << what;
  if (ref != nullptr) {
    std::vector<uint8_t> refOut;
    ASSERT_TRUE(lzenc::RefDecodeEntry(packed, *ref, solid, refOut)) << what;
    EXPECT_TRUE(refOut == data) << what;
  }
}

TEST(LzEncoderRoundTrip, EveryLevelEveryKindOfData) {
  for (const Sample& sample : kSamples) {
    const std::vector<uint8_t> data = sample.make(300000);
    size_t previousSize = SIZE_MAX;
    for (int level = 1; level <= 5; ++level) {
      LzEncodeOptions options;
      options.level = level;
      LzEncoder encoder(options);
      std::vector<uint8_t> packed = EncodeEntry(encoder, data, false);
      const std::string what = std::string(sample.name) + " level " + std::to_string(level);
      DecoderRun run;
      lzenc::RefState ref;
      ExpectDecodes(run, &ref, packed, data, false, what);
      EXPECT_LE(encoder.Stats().maxCodeLength, 15u) << what;
      if (std::string(sample.name) != "noise") {
        EXPECT_LT(packed.size(), data.size()) << what;
      } else {
        EXPECT_LT(packed.size(), data.size() + data.size() / 50 + 600) << what;
      }
      // Higher levels never do much worse than lower ones.
      EXPECT_LT(packed.size(), previousSize + previousSize / 20 + 64) << what;
      previousSize = packed.size();
    }
  }
}

TEST(LzEncoderRoundTrip, EmptyAndTinyEntries) {
  const std::vector<std::vector<uint8_t>> entries = {
      {}, {'a'}, {'a', 'b'}, {'a', 'a', 'a'}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 1, 2, 1, 2, 1}};
  for (bool solid : {false, true}) {
    LzEncoder encoder;
    DecoderRun run;
    lzenc::RefState ref;
    for (size_t i = 0; i < entries.size(); ++i) {
      const bool entrySolid = solid && i > 0;
      std::vector<uint8_t> packed = EncodeEntry(encoder, entries[i], entrySolid);
      ExpectDecodes(run, &ref, packed, entries[i], entrySolid,
                    "entry " + std::to_string(i) + (solid ? " solid" : ""));
    }
  }
}

// Entries of a solid run refer to the ones before and reuse their tables when that is cheaper;
// a non-solid entry after them starts afresh and decodes with a fresh decoder.
TEST(LzEncoderRoundTrip, SolidEntriesContinueTheState) {
  const std::vector<uint8_t> text = ppmtest::Text(120000, 3);
  const std::vector<std::vector<uint8_t>> entries = {
      text,
      ppmtest::SourceCode(150000),
      std::vector<uint8_t>(text.begin() + 500, text.begin() + 800),
      {},
      lzenc::X86Code(200000),
      ppmtest::Text(30000, 4),
      ppmtest::Text(60, 5),
      text,
  };
  for (int level : {1, 3, 5}) {
    LzEncodeOptions options;
    options.level = level;
    LzEncoder encoder(options);
    DecoderRun run;
    lzenc::RefState ref;
    std::vector<size_t> sizes;
    for (size_t i = 0; i < entries.size(); ++i) {
      std::vector<uint8_t> packed = EncodeEntry(encoder, entries[i], i > 0);
      sizes.push_back(packed.size());
      ExpectDecodes(run, &ref, packed, entries[i], i > 0,
                    "level " + std::to_string(level) + " entry " + std::to_string(i));
    }
    // The repeated text is one long series of matches into the first entry.
    EXPECT_LT(sizes.back(), text.size() / 30) << level;
    EXPECT_LT(sizes[6], 60u) << level;

    // A non-solid entry after the run: a decoder that has seen nothing else reads it.
    std::vector<uint8_t> packed = EncodeEntry(encoder, text, false);
    DecoderRun fresh;
    ExpectDecodes(fresh, nullptr, packed, text, false, "non-solid after solid");
    EXPECT_GT(packed.size(), sizes.back() * 4);
  }
}

// Small text entries after a large one go on with its tables where those code every symbol
// for less than a new header would cost.
TEST(LzEncoderRoundTrip, SmallSolidEntriesKeepTheTables) {
  for (int level = 1; level <= 5; ++level) {
    LzEncodeOptions options;
    options.level = level;
    LzEncoder encoder(options);
    DecoderRun run;
    lzenc::RefState ref;
    for (uint32_t i = 0; i < 12; ++i) {
      std::vector<uint8_t> data = ppmtest::Text(i == 0 ? 200000 : 150, 20 + i);
      std::vector<uint8_t> packed = EncodeEntry(encoder, data, i > 0);
      ExpectDecodes(run, &ref, packed, data, i > 0,
                    "level " + std::to_string(level) + " entry " + std::to_string(i));
    }
    EXPECT_GT(encoder.Stats().reusedTables, 0u) << level;
  }
}

// More than the window: matches reach back almost the whole window and no further.
TEST(LzEncoderRoundTrip, LongerThanTheWindow) {
  const uint32_t period = LzEncoder::kWindowSize - 1000;
  std::vector<uint8_t> data = ppmtest::Noise(period, 77);
  data.insert(data.end(), data.begin(), data.begin() + period);  // distance window - 1000
  std::vector<uint8_t> tail = ppmtest::SourceCode(1500000);
  data.insert(data.end(), tail.begin(), tail.end());
  for (int level : {1, 5}) {
    LzEncodeOptions options;
    options.level = level;
    LzEncoder encoder(options);
    std::vector<uint8_t> packed = EncodeEntry(encoder, data, false, 1u << 20);
    DecoderRun run;
    ExpectDecodes(run, nullptr, packed, data, false, "level " + std::to_string(level));
    // The repeated noise costs next to nothing where the chains reach it.
    if (level == 5) {
      EXPECT_LT(packed.size(), size_t(period) + 1000000) << level;
    }
  }
}

// A non-solid entry packs to the same bytes whatever the encoder packed before: the archive
// builder shares entries between two encoders. The entry before is long enough that the
// history slides inside the entry after it, where it would not in a fresh encoder.
TEST(LzEncoderRoundTrip, NonSolidEntryIgnoresTheEntriesBefore) {
  std::vector<uint8_t> before = lzenc::Runs(LzEncoder::kWindowSize + 700001);
  const std::vector<uint8_t> entry = ppmtest::SourceCode(900000);
  for (int level = 1; level <= 5; ++level) {
    LzEncodeOptions options;
    options.level = level;
    LzEncoder fresh(options), used(options);
    const std::vector<uint8_t> alone = EncodeEntry(fresh, entry, false);
    EncodeEntry(used, before, false);
    EXPECT_TRUE(EncodeEntry(used, entry, false) == alone) << "level " << level;
  }
}

// A period just beyond the window cannot be matched; the output is still right.
TEST(LzEncoderRoundTrip, RepeatBeyondTheWindowIsNotReferenced) {
  const uint32_t period = LzEncoder::kWindowSize + 16;
  std::vector<uint8_t> data = ppmtest::Noise(period, 5);
  data.insert(data.end(), data.begin(), data.begin() + 300000);
  LzEncodeOptions options;
  options.level = 1;
  LzEncoder encoder(options);
  std::vector<uint8_t> packed = EncodeEntry(encoder, data, false, 1u << 20);
  DecoderRun run;
  ExpectDecodes(run, nullptr, packed, data, false, "beyond the window");
  EXPECT_GT(packed.size(), data.size() * 99 / 100);
}

// Many small blocks: tables change often, and some blocks go on with the tables before.
TEST(LzEncoderRoundTrip, ManyBlocksWithNewAndKeptTables) {
  std::vector<uint8_t> data = ppmtest::Text(200000, 11);
  std::vector<uint8_t> more = lzenc::X86Code(150000);
  data.insert(data.end(), more.begin(), more.end());
  std::vector<uint8_t> again = ppmtest::Text(200000, 12);
  data.insert(data.end(), again.begin(), again.end());
  LzEncodeOptions options;
  options.blockTokens = 600;
  LzEncoder encoder(options);
  std::vector<uint8_t> packed = EncodeEntry(encoder, data, false, 4099);
  EXPECT_GT(encoder.Stats().blocks, 20u);
  DecoderRun run;
  lzenc::RefState ref;
  ExpectDecodes(run, &ref, packed, data, false, "small blocks");
  // The input arriving in small pieces through the decoder changes nothing.
  DecoderRun slow;
  slow.io.maxPiece = 37;
  ExpectDecodes(slow, nullptr, packed, data, false, "small reads");
}

// Every match kind shows up on data made for it, and the reading agrees.
TEST(LzEncoderRoundTrip, EveryMatchKindIsUsed) {
  std::vector<uint8_t> data;
  uint32_t x = 4242;
  // Records of 16 bytes with fields copied from far back at aligned distances (low-distance
  // repeats), short repeats and runs.
  for (int i = 0; i < 20000; ++i) {
    uint32_t r = ppmtest::NextRandom(x);
    if (data.size() > 70000 && (r & 3) != 0) {
      size_t from = data.size() - 16 * (2000 + (r >> 20) % 2000);
      for (int k = 0; k < 16; ++k) data.push_back(data[from + k]);
    } else {
      for (int k = 0; k < 6; ++k) data.push_back(uint8_t(ppmtest::NextRandom(x)));
      data.push_back('a');
      data.push_back('b');
      data.push_back(uint8_t(r));
      data.push_back('a');
      data.push_back('b');
      for (int k = 0; k < 5; ++k) data.push_back(uint8_t(r >> 8));
    }
  }
  LzEncodeOptions options;
  options.level = 4;
  LzEncoder encoder(options);
  std::vector<uint8_t> packed = EncodeEntry(encoder, data, false);
  const LzEncodeStats& s = encoder.Stats();
  EXPECT_GT(s.longMatches, 0u);
  EXPECT_GT(s.repeatMatches, 0u);
  EXPECT_GT(s.shortMatches, 0u);
  EXPECT_GT(s.lastMatches, 0u);
  EXPECT_GT(s.lowRepeats, 0u);
  DecoderRun run;
  lzenc::RefState ref;
  ExpectDecodes(run, &ref, packed, data, false, "match kinds");
}

// Records copied from far back with one byte changed: the best level codes each as a match, a
// literal and the same distance again (a repeat), never larger than lazy matching.
TEST(LzEncoderRoundTrip, BestLevelTakesAMatchALiteralAndTheSameDistanceAgain) {
  std::vector<uint8_t> data = ppmtest::Noise(40000, 21);
  uint32_t x = 99;
  int copies = 0;
  while (data.size() < 400000) {
    const size_t from = 40 * (ppmtest::NextRandom(x) % (data.size() / 40 - 1));
    for (int k = 0; k < 40; ++k) data.push_back(data[from + k]);
    data[data.size() - 23] ^= uint8_t(1 + ppmtest::NextRandom(x) % 255);
    ++copies;
    for (int k = 0; k < 6; ++k) data.push_back(uint8_t(ppmtest::NextRandom(x)));
  }
  std::vector<size_t> sizes;
  for (int level : {4, 5}) {
    LzEncodeOptions options;
    options.level = level;
    LzEncoder encoder(options);
    std::vector<uint8_t> packed = EncodeEntry(encoder, data, false);
    DecoderRun run;
    lzenc::RefState ref;
    ExpectDecodes(run, &ref, packed, data, false, "level " + std::to_string(level));
    sizes.push_back(packed.size());
    if (level == 5) {
      EXPECT_GT(encoder.Stats().repeatMatches, uint64_t(copies) * 8 / 10);
    }
  }
  EXPECT_LE(sizes[1], sizes[0]);
}

// The best level ends a block where the statistics change and only there: data that switches
// between text and high binary bytes every 150 KB gets a block per part at least, uniform text
// of the same size hardly more than its token count asks for.
TEST(LzEncoderRoundTrip, BestLevelEndsBlocksWhereTheDataChanges) {
  std::vector<uint8_t> mixed;
  for (int part = 0; part < 6; ++part) {
    std::vector<uint8_t> piece = ppmtest::Text(150000, 30 + part);
    if (part % 2 == 1) {
      uint32_t x = 77 + part;
      for (auto& b : piece) b = uint8_t(0x80 | (ppmtest::NextRandom(x) % 24));
    }
    mixed.insert(mixed.end(), piece.begin(), piece.end());
  }
  const std::vector<uint8_t> uniform = ppmtest::Text(mixed.size(), 50);
  uint64_t blocks[2];
  int k = 0;
  const std::vector<uint8_t>* inputs[2] = {&mixed, &uniform};
  for (const std::vector<uint8_t>* data : inputs) {
    LzEncodeOptions options;
    options.level = 5;
    LzEncoder encoder(options);
    std::vector<uint8_t> packed = EncodeEntry(encoder, *data, false);
    DecoderRun run;
    lzenc::RefState ref;
    ExpectDecodes(run, &ref, packed, *data, false, k == 0 ? "mixed" : "uniform");
    blocks[k++] = encoder.Stats().blocks;
  }
  // Uniform: the blocks the token count ends (the early first one among them) and a cut or so
  // more; mixed: at least one per part.
  EXPECT_LE(blocks[1], 5u);
  EXPECT_GE(blocks[0], std::max<uint64_t>(6, blocks[1] + 5));
}

// The archive builder's face: method by level, pieces in, packed pieces out.
TEST(LzEncoderRoundTrip, EntryEncoderFace) {
  struct VectorSink : PackedSink {
    void Put(const void* data, size_t size) override {
      const uint8_t* p = static_cast<const uint8_t*>(data);
      bytes.insert(bytes.end(), p, p + size);
      ++calls;
    }
    std::vector<uint8_t> bytes;
    int calls = 0;
  };
  for (int level = 1; level <= 5; ++level) {
    LzEncodeOptions options;
    options.level = level;
    LzEntryEncoder encoder(options);
    EXPECT_EQ(0x30 + level, encoder.Method());
    EXPECT_EQ(29, encoder.UnpackVersion());
    EXPECT_TRUE(encoder.CanContinue());
  }
  LzEncodeOptions options;
  options.level = 2;
  LzEntryEncoder encoder(options);
  DecoderRun run;
  const std::vector<uint8_t> a = ppmtest::Noise(400000, 3);  // several blocks
  const std::vector<uint8_t> b = ppmtest::Text(90000, 8);
  for (int i = 0; i < 2; ++i) {
    const std::vector<uint8_t>& data = i == 0 ? a : b;
    VectorSink sink;
    ASSERT_TRUE(encoder.BeginEntry(data.size(), i > 0, sink));
    for (size_t at = 0; at < data.size(); at += 333333)
      encoder.Encode(data.data() + at, std::min<size_t>(333333, data.size() - at), sink);
    encoder.FinishEntry(sink);
    if (i == 0) {  // handed on in pieces, not held to the end
      EXPECT_GT(sink.calls, 1);
    }
    ExpectDecodes(run, nullptr, sink.bytes, data, i > 0, "entry " + std::to_string(i));
  }
}

// ---- filters ----

struct FilterCase {
  const char* filter;
  std::vector<uint8_t> (*make)(size_t);
  size_t size;
};

TEST(LzEncoderFilters, EachFilterDecodesNativelyAndInterpreted) {
  const FilterCase cases[] = {
      {"e8", lzenc::X86Code, 700000},   {"e8e9", lzenc::X86Code, 700000},
      {"delta:4", lzenc::Sound, 500000}, {"delta:1", ppmtest::Binary, 300000},
      {"delta:3", TextSample, 1000},    {"e8", TextSample, 3},
  };
  for (const FilterCase& c : cases) {
    const std::vector<uint8_t> data = c.make(c.size);
    LzEncodeOptions options;
    ASSERT_TRUE(ParseLzFilter(c.filter, options)) << c.filter;
    LzEncoder encoder(options);
    std::vector<uint8_t> packed = EncodeEntry(encoder, data, false);
    if (c.size >= 1000) {
      EXPECT_GT(encoder.Stats().filterRecords, 0u) << c.filter;
    }
    DecoderRun native;
    lzenc::RefState ref;
    ExpectDecodes(native, &ref, packed, data, false, c.filter);
    DecoderRun interpreted;
    interpreted.decoder.Machine().SetStandardFiltersEnabled(false);
    ExpectDecodes(interpreted, nullptr, packed, data, false, std::string(c.filter) + " interpreted");
  }
}

// The filters pay on the data they are made for.
TEST(LzEncoderFilters, FiltersShrinkTheirData) {
  const std::vector<uint8_t> code = lzenc::ReadFile("/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll", 1500000);
  if (code.size() == 1500000) {
    LzEncodeOptions plain, e8;
    ASSERT_TRUE(ParseLzFilter("e8", e8));
    LzEncoder a(plain), b(e8);
    EXPECT_LT(EncodeEntry(b, code, false).size(), EncodeEntry(a, code, false).size());
  }
  const std::vector<uint8_t> sound = lzenc::Sound(600000);
  LzEncodeOptions plain, delta;
  plain.autoFilters = false;  // else the trial finds the table by itself
  ASSERT_TRUE(ParseLzFilter("delta:4", delta));
  LzEncoder a(plain), b(delta);
  EXPECT_LT(EncodeEntry(b, sound, false).size() * 10, EncodeEntry(a, sound, false).size() * 9);
}

// Filter slots live on across solid entries: later records name the slot without a program,
// and every block's file offset starts again at each entry.
TEST(LzEncoderFilters, SolidEntriesShareFilterSlots) {
  LzEncodeOptions options;
  ASSERT_TRUE(ParseLzFilter("e8e9", options));
  LzEncoder encoder(options);
  DecoderRun run;
  const std::vector<uint8_t> code = lzenc::X86Code(900000);
  std::vector<std::vector<uint8_t>> entries = {
      std::vector<uint8_t>(code.begin(), code.begin() + 400000),
      std::vector<uint8_t>(code.begin() + 400000, code.begin() + 410000),
      std::vector<uint8_t>(code.begin() + 410000, code.end()),
      std::vector<uint8_t>(code.begin(), code.begin() + 300000)};
  size_t previousRecords = 0;
  lzenc::RefState ref;
  for (size_t i = 0; i < entries.size(); ++i) {
    std::vector<uint8_t> packed = EncodeEntry(encoder, entries[i], i > 0, 65536);
    ExpectDecodes(run, &ref, packed, entries[i], i > 0, "entry " + std::to_string(i));
    EXPECT_GT(encoder.Stats().filterRecords, previousRecords) << i;
    previousRecords = encoder.Stats().filterRecords;
  }
  EXPECT_LE(run.decoder.FilterSlotCount(), 1u);
}

}  // namespace
