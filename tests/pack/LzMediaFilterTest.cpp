// Pictures and sound: bitmap and wave files are found from their headers, their pixels or
// samples go through the RGB, audio or delta filter that the trial picks, and they pack
// smaller than without it and decode to their bytes. Other data gets a filter only where the
// trial finds a clear gain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/pack/LzTestSupport.h"
#include "pack/FilterDetect.h"
#include "pack/LzEncoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

uint32_t Noise(uint32_t& x) {
  x = x * 1103515245u + 12345u;
  return x >> 16;
}

// An uncompressed bitmap file of `bits` (24 or 32) per pixel, rows bottom up and padded to 4
// bytes: a shaded disc on gradients and fine vertical stripes, with a little noise. The
// stripes change fast from pixel to pixel but not from row to row, as the detail of a photo
// does: the picture predicts better from the row above than from the left.
Bytes MakeBitmap(int32_t width, int32_t height, uint32_t bits, uint32_t compression = 0) {
  const uint32_t stride = (uint32_t(width) * bits / 8 + 3) & ~3u;
  const uint32_t pixels = 54;
  Bytes b(pixels + size_t(stride) * uint32_t(std::abs(height)));
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, uint32_t(b.size()));
  Put32(b, 10, pixels);
  Put32(b, 14, 40);
  Put32(b, 18, uint32_t(width));
  Put32(b, 22, uint32_t(height));
  Put16(b, 26, 1);
  Put16(b, 28, bits);
  Put32(b, 30, compression);
  Put32(b, 34, uint32_t(b.size() - pixels));
  uint32_t x = 7;
  for (int32_t y = 0; y < std::abs(height); ++y)
    for (int32_t i = 0; i < width; ++i) {
      uint8_t* p = &b[pixels + size_t(y) * stride + size_t(i) * bits / 8];
      const double dx = i - width * 0.4, dy = y - std::abs(height) * 0.6;
      const double disc = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy) / (width * 0.3));
      for (int c = 0; c < 3; ++c)
        p[c] = uint8_t(40 + c * 30 + i * (c + 1) * 60 / width + y * 50 / std::abs(height) +
                       disc * 60 + 30 * std::sin(i * 0.9 + c) + Noise(x) % 5);
      if (bits == 32) p[3] = 255;
    }
  return b;
}

// A PCM wave file: `channels` channels of `bits` (8 or 16) per sample, a chord of two sines
// per channel with a little noise.
Bytes MakeWave(uint32_t channels, uint32_t bits, uint32_t frames, uint16_t format = 1) {
  const uint32_t frame = channels * bits / 8;
  Bytes b(44 + size_t(frames) * frame);
  std::memcpy(&b[0], "RIFF", 4);
  Put32(b, 4, uint32_t(b.size() - 8));
  std::memcpy(&b[8], "WAVEfmt ", 8);
  Put32(b, 16, 16);
  Put16(b, 20, format);
  Put16(b, 22, channels);
  Put32(b, 24, 22050);
  Put32(b, 28, 22050 * frame);
  Put16(b, 32, frame);
  Put16(b, 34, bits);
  std::memcpy(&b[36], "data", 4);
  Put32(b, 40, frames * frame);
  uint32_t x = 3;
  for (uint32_t n = 0; n < frames; ++n)
    for (uint32_t c = 0; c < channels; ++c) {
      const double t = n / 22050.0;
      const double v = 0.5 * std::sin(6.2832 * (220 + 110 * c) * t) + 0.3 * std::sin(6.2832 * 331 * t + c);
      uint8_t* p = &b[44 + size_t(n) * frame + c * bits / 8];
      if (bits == 8) {
        p[0] = uint8_t(128 + int32_t(v * 120) + int32_t(Noise(x) % 3) - 1);
      } else {
        const int32_t s = int32_t(v * 24000) + int32_t(Noise(x) % 64) - 32;
        p[0] = uint8_t(s);
        p[1] = uint8_t(s >> 8);
      }
    }
  return b;
}

struct Packed {
  Bytes bytes;
  uint64_t records = 0;
};

Packed Pack(const Bytes& data, int level, bool autoFilters) {
  LzEncodeOptions options;
  options.level = level;
  options.autoFilters = autoFilters;
  LzEncoder encoder(options);
  Packed p;
  EXPECT_TRUE(EncodeLzEntry(encoder, data.data(), data.size(), false, p.bytes));
  p.records = encoder.Stats().filterRecords;
  return p;
}

// Records of four 16-bit counters that move slowly.
Bytes CounterTable(size_t records, uint32_t seed) {
  Bytes table;
  uint32_t x = seed;
  uint16_t v[4] = {1000, 20000, 300, 45000};
  for (size_t i = 0; i < records; ++i)
    for (int k = 0; k < 4; ++k) {
      v[k] = uint16_t(v[k] + 3 + k + Noise(x) % 4);
      table.push_back(uint8_t(v[k]));
      table.push_back(uint8_t(v[k] >> 8));
    }
  return table;
}

TEST(FilterDetect, FindsThePixelsAndSamplesAndPicksAFilter) {
  struct Case {
    const char* name;
    Bytes file;
    uint64_t start, end;
    std::vector<LzFilterKind> kinds;  // any of these
    uint32_t param;
  } cases[] = {
      {"24-bit, rows of whole pixels", MakeBitmap(200, 150, 24), 54, 54 + 600 * 150, {LzFilterRgb}, 600},
      {"24-bit, top down", MakeBitmap(200, -150, 24), 54, 54 + 600 * 150, {LzFilterRgb}, 600},
      {"24-bit, padded rows", MakeBitmap(201, 150, 24), 54, 54 + 604 * 150, {LzFilterDelta}, 3},
      {"32-bit", MakeBitmap(200, 100, 32), 54, 54 + 800 * 100, {LzFilterDelta}, 4},
      {"8-bit mono", MakeWave(1, 8, 60000), 44, 44 + 60000, {LzFilterAudio, LzFilterDelta}, 1},
      {"8-bit stereo", MakeWave(2, 8, 30000), 44, 44 + 60000, {LzFilterAudio, LzFilterDelta}, 2},
      {"16-bit stereo", MakeWave(2, 16, 30000), 44, 44 + 120000, {LzFilterAudio, LzFilterDelta}, 4},
  };
  for (const Case& c : cases) {
    const std::vector<MediaRange> r = FindMediaRanges(c.file.data(), c.file.size(), c.file.size());
    ASSERT_EQ(1u, r.size()) << c.name;
    EXPECT_EQ(c.start, r[0].start) << c.name;
    EXPECT_EQ(c.end, r[0].end) << c.name;
    EXPECT_NE(std::find(c.kinds.begin(), c.kinds.end(), r[0].kind), c.kinds.end()) << c.name;
    EXPECT_EQ(c.param, r[0].param) << c.name;
    // A head cut after the headers still finds the range; the file size cuts it.
    const std::vector<MediaRange> cut = FindMediaRanges(c.file.data(), 4096, c.file.size() - 10);
    ASSERT_EQ(1u, cut.size()) << c.name;
    EXPECT_EQ(c.end - 10, cut[0].end) << c.name;
  }
}

TEST(FilterDetect, LeavesOtherFilesAlone) {
  Bytes rle = MakeBitmap(200, 150, 24, 1);  // run-length coded pixels
  Bytes eight = MakeBitmap(200, 150, 24);
  Put16(eight, 28, 8);  // a palette picture
  Bytes floats = MakeWave(2, 16, 30000, 3);
  Bytes truncated = MakeBitmap(200, 150, 24);
  truncated.resize(20);
  Bytes noise = MakeBitmap(200, 150, 24);  // pixels that no filter helps
  uint32_t x = 1;
  for (size_t i = 54; i < noise.size(); ++i) noise[i] = uint8_t(Noise(x));
  const Bytes text = ppmtest::Text(100000, 3);
  const Bytes* files[] = {&rle, &eight, &floats, &truncated, &noise, &text};
  for (size_t i = 0; i < 6; ++i)
    EXPECT_TRUE(FindMediaRanges(files[i]->data(), files[i]->size(), files[i]->size()).empty()) << i;
}

TEST(FilterDetect, DeltaOnlyForTablesThatGainClearly) {
  // Slowly moving 16-bit counters: delta by the record's bytes wins.
  const Bytes table = CounterTable(20000, 5);
  const uint32_t channels = ChooseDeltaChannels(table.data(), 0x1DFF8);
  EXPECT_TRUE(channels == 2 || channels == 4 || channels == 8) << channels;
  // The same table right after itself: the bytes as they are repeat their history, which
  // deltas would not.
  Bytes twice(table.begin(), table.begin() + 0x10000);
  twice.insert(twice.end(), table.begin(), table.begin() + 0x10000);
  EXPECT_NE(0u, ChooseDeltaChannels(twice.data() + 0x10000, 0x10000));
  EXPECT_EQ(0u, ChooseDeltaChannels(twice.data() + 0x10000, 0x10000, 0x10000));
  const Bytes text = ppmtest::Text(0x1DFFF, 9);
  EXPECT_EQ(0u, ChooseDeltaChannels(text.data(), text.size()));
  const Bytes code = lzenc::X86Code(0x1DFFF);
  EXPECT_EQ(0u, ChooseDeltaChannels(code.data(), code.size()));
  const Bytes runs = lzenc::Runs(0x1DFFF);
  EXPECT_EQ(0u, ChooseDeltaChannels(runs.data(), runs.size()));
}

TEST(LzMediaFilter, BitmapsAndWavesPackSmallerAndDecode) {
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {{"24-bit bitmap", MakeBitmap(320, 240, 24)},
               {"32-bit bitmap", MakeBitmap(160, 120, 32)},
               {"8-bit wave", MakeWave(1, 8, 150000)},
               {"16-bit stereo wave", MakeWave(2, 16, 60000)}};
  for (const Case& c : cases) {
    const Packed with = Pack(c.file, 3, true);
    const Packed without = Pack(c.file, 3, false);
    EXPECT_GT(with.records, 0u) << c.name;
    EXPECT_EQ(0u, without.records) << c.name;
    EXPECT_LT(with.bytes.size(), without.bytes.size()) << c.name;
    std::printf("%-20s %8zu bytes: %7zu with the filter, %7zu without\n", c.name, c.file.size(),
                with.bytes.size(), without.bytes.size());
    lzenc::DecoderRun run;
    EXPECT_TRUE(run.Entry(with.bytes, c.file.size(), false) == c.file) << c.name;
    // The faster levels do not look for them.
    EXPECT_EQ(0u, Pack(c.file, 2, true).records) << c.name;
  }
}

TEST(LzMediaFilter, TablesInsideOtherDataGetDeltaByTrial) {
  // Text, a table, text: only the table's blocks are filtered, and the whole packs smaller.
  const Bytes text = ppmtest::Text(300000, 4);
  const Bytes table = CounterTable(40000, 6);
  Bytes mixed(text.begin(), text.begin() + 150000);
  mixed.insert(mixed.end(), table.begin(), table.end());
  mixed.insert(mixed.end(), text.begin() + 150000, text.end());
  const Packed with = Pack(mixed, 3, true);
  const Packed without = Pack(mixed, 3, false);
  EXPECT_GE(with.records, 3u);
  EXPECT_LE(with.records, 6u);  // 320,000 table bytes: five 64 KiB blocks, give or take one
  EXPECT_LT(with.bytes.size() * 10, without.bytes.size() * 9);
  std::printf("text + table + text %7zu bytes: %7zu with the filter, %7zu without\n", mixed.size(),
              with.bytes.size(), without.bytes.size());
  lzenc::DecoderRun run;
  EXPECT_TRUE(run.Entry(with.bytes, mixed.size(), false) == mixed);
  // Text alone, and the table at a fast level, get no filter: the same bytes as without.
  EXPECT_EQ(Pack(text, 3, true).bytes, Pack(text, 3, false).bytes);
  EXPECT_EQ(0u, Pack(table, 2, true).records);
}

TEST(LzMediaFilter, SolidRunOfPicturesAndSoundDecodes) {
  // Filter slots of three kinds live side by side in one solid stream.
  const Bytes files[] = {MakeBitmap(100, 80, 24), MakeWave(1, 8, 40000), MakeWave(2, 16, 20000),
                         MakeBitmap(64, 64, 24), MakeWave(1, 8, 1000)};
  LzEncodeOptions options;
  options.level = 4;
  LzEncoder encoder(options);
  lzenc::DecoderRun run;
  bool solid = false;
  for (const Bytes& f : files) {
    Bytes packed;
    ASSERT_TRUE(EncodeLzEntry(encoder, f.data(), f.size(), solid, packed));
    EXPECT_TRUE(run.Entry(packed, f.size(), solid) == f);
    solid = true;
  }
  EXPECT_GE(encoder.Stats().filterRecords, 5u);
}

}  // namespace
