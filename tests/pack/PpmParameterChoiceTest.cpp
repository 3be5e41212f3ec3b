// The best level's choice of PPM order and memory: the prediction of the pool a whole entry
// needs, the order each kind of sample gets, and entries that go on with a model or start a
// new one when the one they would continue is too small, decoded by the extractor's decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pack/EntryTestSupport.h"
#include "tests/pack/LzTestSupport.h"
#include "tests/pack/PpmTestData.h"
#include "pack/AutoEntryEncoder.h"
#include "pack/PpmParameterChoice.h"

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

// Records of a 5-letter key (of `letters` letters), a fixed field and a value that depends
// only on the key: with the 8-byte field, a context of 8 bytes sees the field but not the key,
// one of 12 sees both. Every fourth record may start with a `mark` byte (the packer's escape
// byte is then another one).
std::vector<uint8_t> KeyedRecords(size_t size, uint32_t seed, int keyCount = 300, int mark = -1,
                                  const char* field = ";IGNORE;", uint32_t letters = 16) {
  uint32_t x = seed;
  std::vector<std::string> keys, values;
  for (int i = 0; i < keyCount; ++i) {
    std::string k, v;
    for (int j = 0; j < 5; ++j) k += char('a' + ppmtest::NextRandom(x) % letters);
    for (int j = 0; j < 12; ++j) v += char('A' + ppmtest::NextRandom(x) % 26);
    keys.push_back(k);
    values.push_back(v);
  }
  std::vector<uint8_t> out;
  for (int n = 0; out.size() < size; ++n) {
    const size_t i = ppmtest::NextRandom(x) % keys.size();
    std::string line = keys[i] + field + values[i] + "\n";
    if (mark >= 0 && n % 4 == 0) line.insert(line.begin(), char(mark));
    out.insert(out.end(), line.begin(), line.end());
  }
  out.resize(size);
  return out;
}

TEST(PpmParameterChoice, PredictsThePoolForTheWholeEntry) {
  struct Case {
    uint64_t used, text;
    size_t sample;
    uint64_t entry, expected;
  };
  const Case cases[] = {
      // Use scales with the entry, plus a quarter.
      {4 * kMiB, 0, 1 << 20, 10 * kMiB, 50 * kMiB},
      // An entry no larger than the sample needs what the sample used.
      {4 * kMiB, 0, 1 << 20, 1000, 5 * kMiB},
      // The text area may fill only an eighth of the pool.
      {3 * kMiB, 2 * kMiB, 1 << 20, 2 * kMiB, 40 * kMiB},
      {0, 0, 0, 10 * kMiB, 0},
      // A huge entry saturates instead of wrapping.
      {200 * kMiB, 0, 1000, UINT64_MAX / 2, UINT64_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, PpmParameterChoice::PredictPoolBytes(c.used, c.text, c.sample, c.entry))
        << c.used << " " << c.text << " " << c.sample << " " << c.entry;
}

TEST(PpmParameterChoice, PicksTheOrderThatPaysForItsDecodingTime) {
  struct Case {
    const char* what;
    std::vector<uint8_t> sample;
    uint64_t entrySize;
    uint32_t maxMemoryMb;
    int order;
    uint32_t memoryMb;  // 0: follows the prediction (see the next test)
  };
  const std::vector<uint8_t> records = KeyedRecords(300000, 3);
  // Keys of four letters and a 3-byte field: order 8 sees the whole key, orders 5 and 6 two
  // or three of its letters, which 300 keys share in fives or more.
  const std::vector<uint8_t> shortField = KeyedRecords(300000, 5, 300, -1, ";I;", 4);
  const std::vector<Case> cases = {
      // Order 12 packs the records far smaller; order 16 no smaller than that.
      {"keyed records", records, records.size(), 256, 12, 0},
      {"keyed records, short field", shortField, shortField.size(), 256, 8, 0},
      // Sentences of a small vocabulary: higher orders gain too little.
      {"text", ppmtest::Text(300000, 5), 300000, 256, 5, 0},
      // The same records as the start of a large entry whose order-12 model would not fit:
      // orders 5 to 8 gain alike on them, and 5 decodes fastest.
      {"records, little memory", records, 200 * kMiB, 24, 5, 24},
      // Not even order 5 fits: it is taken anyway, with all the memory there is.
      {"records, far too little memory", records, 4000 * kMiB, 16, 5, 16},
  };
  for (const Case& c : cases) {
    PpmParameterLimits limits;
    limits.minMemoryMb = 1;
    limits.maxMemoryMb = c.maxMemoryMb;
    PpmParameterTrial trial;
    ASSERT_TRUE(PpmParameterChoice::Choose(c.sample.data(), c.sample.size(), c.entrySize, limits,
                                           trial))
        << c.what;
    EXPECT_EQ(c.order, trial.options.order) << c.what;
    if (c.memoryMb != 0) {
      EXPECT_EQ(c.memoryMb, trial.options.memoryMb) << c.what;
    }
    EXPECT_LE(trial.options.memoryMb, c.maxMemoryMb) << c.what;
    EXPECT_GT(trial.packedSample, 0u) << c.what;
    // The trials on two threads choose the same.
    limits.twoThreads = true;
    PpmParameterTrial beside;
    ASSERT_TRUE(PpmParameterChoice::Choose(c.sample.data(), c.sample.size(), c.entrySize, limits,
                                           beside))
        << c.what;
    EXPECT_EQ(trial.options.order, beside.options.order) << c.what;
    EXPECT_EQ(trial.options.memoryMb, beside.options.memoryMb) << c.what;
    EXPECT_EQ(trial.packedSample, beside.packedSample) << c.what;
    EXPECT_EQ(trial.predictedBytes, beside.predictedBytes) << c.what;
  }
}

TEST(PpmParameterChoice, MemoryFollowsThePredictionBetweenTheLimits) {
  const std::vector<uint8_t> text = ppmtest::Text(200000, 8);
  PpmParameterLimits limits;
  limits.minMemoryMb = 1;
  PpmParameterTrial small, large;
  ASSERT_TRUE(PpmParameterChoice::Choose(text.data(), text.size(), text.size(), limits, small));
  ASSERT_TRUE(PpmParameterChoice::Choose(text.data(), text.size(), 40 * text.size(), limits, large));
  EXPECT_EQ((small.predictedBytes + kMiB - 1) / kMiB, small.options.memoryMb);
  EXPECT_EQ((large.predictedBytes + kMiB - 1) / kMiB, large.options.memoryMb);
  EXPECT_GT(large.options.memoryMb, 10 * small.options.memoryMb);
  limits.minMemoryMb = 64;
  ASSERT_TRUE(PpmParameterChoice::Choose(text.data(), text.size(), text.size(), limits, small));
  EXPECT_EQ(64u, small.options.memoryMb);
}

using entrytest::Pack;
using entrytest::VectorSink;

std::unique_ptr<AutoEntryEncoder> MakeSearchingEncoder(uint32_t minMemoryMb) {
  LzEncodeOptions lz;
  lz.level = 5;
  PpmEncodeOptions ppm;
  ppm.order = 6;
  ppm.memoryMb = 8;
  std::unique_ptr<AutoEntryEncoder> encoder(new AutoEntryEncoder(lz, ppm));
  PpmParameterLimits limits;
  limits.minMemoryMb = minMemoryMb;
  encoder->SearchPpmParameters(limits);
  return encoder;
}

struct ModelStep {
  const char* what;
  std::vector<uint8_t> data;
  bool solid;
  bool newModel;  // the entry goes PPM and starts a new model
};

void RunModelSteps(uint32_t minMemoryMb, const std::vector<ModelStep>& steps, uint64_t ppmEntries) {
  std::unique_ptr<AutoEntryEncoder> encoder = MakeSearchingEncoder(minMemoryMb);
  lzenc::DecoderRun run;
  uint64_t models = 0;
  for (const ModelStep& s : steps) {
    const std::vector<uint8_t> packed = Pack(*encoder, s.data, s.solid);
    models += s.newModel;
    EXPECT_EQ(models, encoder->PpmModels()) << s.what;
    EXPECT_TRUE(run.Entry(packed, s.data.size(), s.solid) == s.data) << s.what;
  }
  EXPECT_EQ(ppmEntries, encoder->PpmEntries());
}

TEST(PpmParameterChoice, SolidEntriesGoOnWithTheModelWhileItHoldsThem) {
  RunModelSteps(64, {
      {"records with byte 2", KeyedRecords(150000, 1, 300, 2), false, true},
      {"more records, solid", KeyedRecords(150000, 2), true, false},
      {"binary, not solid: LZ, and the escape byte is the default again", ppmtest::Binary(60000),
       false, false},
      {"records with byte 2, solid: the model goes on after the LZ entry",
       KeyedRecords(150000, 4, 300, 2), true, false},
      {"text, not solid", ppmtest::Text(100000, 6), false, true},
  }, 4);
}

TEST(PpmParameterChoice, ASolidEntryTooLargeForTheModelStartsANewOne) {
  // With no lower limit the first model's pool is sized for the first entry alone.
  RunModelSteps(1, {
      // Escape byte 0 (byte 2 occurs); the next model keeps it as the decoder does, and
      // picks 2, which must then be sent, while byte 0 is a plain literal.
      {"records with byte 2", KeyedRecords(150000, 1, 300, 2), false, true},
      {"records with byte 0, solid: would overflow the pool", KeyedRecords(150000, 2, 300, 0),
       true, true},
      {"a small solid piece follows the entry before without a trial", KeyedRecords(8000, 3),
       true, false},
  }, 3);
}

TEST(PpmParameterChoice, TheChosenOrderReachesTheDecoder) {
  std::unique_ptr<AutoEntryEncoder> encoder = MakeSearchingEncoder(1);
  const std::vector<uint8_t> records = KeyedRecords(200000, 9);
  const std::vector<uint8_t> packed = Pack(*encoder, records, false);
  EXPECT_EQ(12, encoder->PpmModelOptions().order);
  // A non-solid PPM entry starts with the block's flags: new model (0x20), order 12 (code
  // 11), then the memory byte.
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(0x80 | 0x20 | 11, packed[0] & 0xBF);
  EXPECT_EQ(encoder->PpmModelOptions().memoryMb - 1, packed[1]);
  lzenc::DecoderRun run;
  EXPECT_TRUE(run.Entry(packed, records.size(), false) == records);
}

}  // namespace
