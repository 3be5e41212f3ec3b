#include "pack/FilterDetect.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/Endian.h"

namespace {

// log2(x) in 1/256, for x >= 1, by integer arithmetic: the same on every machine.
uint64_t Log2Fixed(uint64_t x) {
  uint32_t whole = 0;
  while ((x >> whole) > 1) ++whole;
  // The mantissa in [1, 2) as a 31-bit fraction; each squaring gives one more bit.
  uint64_t m = whole >= 31 ? x >> (whole - 31) : x << (31 - whole);
  uint32_t fraction = 0;
  for (int bit = 7; bit >= 0; --bit) {
    m = (m * m) >> 31;
    if (m >= (uint64_t(1) << 32)) {
      m >>= 1;
      fraction |= 1u << bit;
    }
  }
  return uint64_t(whole) * 256 + fraction;
}

// Order-0 entropy of `count` bytes of these frequencies, in 1/256 bit.
uint64_t EntropyBits(const uint64_t* freq, uint64_t count) {
  if (count == 0) return 0;
  uint64_t bits = count * Log2Fixed(count);
  for (int b = 0; b < 256; ++b)
    if (freq[b] > 0) bits -= freq[b] * Log2Fixed(freq[b]);
  return bits;
}

constexpr uint32_t kHashBits = 16;
constexpr uint32_t kMatchMinimum = 4;
constexpr uint32_t kMatchLongest = 255;
// A match's length and distance slot, roughly (a new distance also pays its low bits).
constexpr uint64_t kMatchCost = 8 * 256;
constexpr uint64_t kRepeatMatchCost = 6 * 256;

// The trial runs on at most this much of a range, from its start.
constexpr size_t kTrialBytes = 0x1DFFF;
// A filter must save this share of the estimate (in 1/64) to be taken.
constexpr uint64_t kMediaMargin = 2;   // pictures and sound: the filter is made for them
constexpr uint64_t kTableMargin = 20;  // anything else: only a clear gain
// Shorter blocks are not tried for delta: too few bytes to tell.
constexpr size_t kTableTrialMinimum = 0x1000;
constexpr size_t kTableSample = 0x4000;

// Bitmap file: "BM", the pixel array offset at 10, the info header at 14.
constexpr size_t kBitmapFileHeader = 14;
constexpr uint32_t kBitmapCoreHeader = 12;
constexpr uint32_t kBitmapInfoHeader = 40;
constexpr uint32_t kBitmapUncompressed = 0;

// Wave file: "RIFF" size "WAVE", then chunks of a 4-byte name, a 4-byte size and the data
// padded to an even size.
constexpr uint32_t kWaveFormatPcm = 1;
constexpr uint32_t kWaveFormatExtensible = 0xFFFE;

struct Candidate {
  LzFilterKind kind;
  uint32_t param;
};

// Applies a candidate to a sample in the blocks the encoder would use.
bool Transform(const Candidate& c, const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  out.resize(size);
  const size_t block = LzFilterBlockSize(c.kind, c.param);
  for (size_t at = 0; at < size; at += block) {
    const uint32_t n = static_cast<uint32_t>(std::min(block, size - at));
    switch (c.kind) {
      case LzFilterRgb:
        if (!ApplyRgbFilter(data + at, out.data() + at, n, c.param, 0)) return false;
        break;
      case LzFilterAudio:
      case LzFilterDelta:
        // A last block shorter than a frame goes unfiltered, as the encoder sends it.
        if (n < c.param)
          std::memcpy(out.data() + at, data + at, n);
        else if (c.kind == LzFilterAudio)
          ApplyAudioFilter(data + at, out.data() + at, n, c.param);
        else
          ApplyDeltaFilter(data + at, out.data() + at, n, c.param);
        break;
      default:
        return false;
    }
  }
  return true;
}

// The candidate whose estimate beats the plain bytes' by the margin, the smallest such;
// kind LzFilterNone when none does.
Candidate ChooseFilter(const uint8_t* data, size_t size, const std::vector<Candidate>& candidates,
                       uint64_t margin, size_t context = 0) {
  Candidate best{LzFilterNone, 0};
  if (size == 0) return best;
  const uint64_t plain = EstimatePackedBits(data, size, context);
  uint64_t bestBits = plain - plain * margin / 64;
  std::vector<uint8_t> filtered;
  for (const Candidate& c : candidates) {
    if (!Transform(c, data, size, filtered)) continue;
    const uint64_t bits = EstimatePackedBits(filtered.data(), size);
    if (bits < bestBits) {
      bestBits = bits;
      best = c;
    }
  }
  return best;
}

void AddRange(const uint8_t* head, size_t size, uint64_t fileSize, uint64_t start, uint64_t length,
              const std::vector<Candidate>& candidates, std::vector<MediaRange>& out) {
  const uint64_t end = std::min(fileSize, start + length);
  if (start >= end || start >= size || candidates.empty()) return;
  const size_t sample = static_cast<size_t>(std::min<uint64_t>({end - start, size - start, kTrialBytes}));
  const Candidate c = ChooseFilter(head + start, sample, candidates, kMediaMargin);
  if (c.kind != LzFilterNone) out.push_back({start, end, c.kind, c.param});
}

void BitmapRanges(const uint8_t* h, size_t size, uint64_t fileSize, std::vector<MediaRange>& out) {
  if (size < kBitmapFileHeader + kBitmapCoreHeader || h[0] != 'B' || h[1] != 'M') return;
  const uint32_t pixels = LoadLe32(h + 10);
  const uint32_t header = LoadLe32(h + kBitmapFileHeader);
  const uint8_t* info = h + kBitmapFileHeader;
  int64_t width, height;
  uint32_t bits;
  if (header == kBitmapCoreHeader) {
    width = LoadLe16(info + 4);
    height = LoadLe16(info + 6);
    bits = LoadLe16(info + 10);
  } else if (header >= kBitmapInfoHeader && size >= kBitmapFileHeader + kBitmapInfoHeader) {
    width = static_cast<int32_t>(LoadLe32(info + 4));
    height = static_cast<int32_t>(LoadLe32(info + 8));
    bits = LoadLe16(info + 14);
    if (LoadLe32(info + 16) != kBitmapUncompressed) return;
  } else {
    return;
  }
  if (height < 0) height = -height;  // rows top down
  if (width <= 0 || height == 0 || pixels < kBitmapFileHeader + header) return;
  if (bits != 24 && bits != 32) return;
  const uint64_t stride = (uint64_t(width) * bits / 8 + 3) & ~uint64_t(3);
  std::vector<Candidate> candidates;
  if (bits == 24) {
    // Rows whose length is no multiple of a pixel shift the colours from row to row: the
    // RGB filter's rows need whole pixels.
    if (stride % 3 == 0 && stride < kDeltaFilterBlockLimit / 4)
      candidates.push_back({LzFilterRgb, static_cast<uint32_t>(stride)});
    candidates.push_back({LzFilterDelta, 3});
  } else {
    candidates.push_back({LzFilterDelta, 4});
  }
  AddRange(h, size, fileSize, pixels, stride * uint64_t(height), candidates, out);
}

void WaveRanges(const uint8_t* h, size_t size, uint64_t fileSize, std::vector<MediaRange>& out) {
  if (size < 12 || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0) return;
  uint32_t frame = 0;
  bool pcm = false;
  for (uint64_t at = 12; at + 8 <= size;) {
    const uint8_t* chunk = h + at;
    const uint32_t length = LoadLe32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16 && at + 8 + 16 <= size) {
      const uint32_t format = LoadLe16(chunk + 8);
      pcm = format == kWaveFormatPcm || format == kWaveFormatExtensible;
      const uint32_t channels = LoadLe16(chunk + 10);
      frame = LoadLe16(chunk + 20);
      if (channels == 0 || frame == 0 || frame % channels != 0) pcm = false;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!pcm || frame > kMaxDeltaChannels) return;
      std::vector<Candidate> candidates;
      // 8-bit samples: the audio predictor per channel or plain deltas. Wider samples: their
      // bytes as channels, the low ones noisy, the high ones smooth.
      candidates.push_back({LzFilterAudio, frame});
      candidates.push_back({LzFilterDelta, frame});
      AddRange(h, size, fileSize, at + 8, length, candidates, out);
      return;
    }
    at += 8 + uint64_t(length) + (length & 1);
  }
}

}  // namespace

uint64_t EstimatePackedBits(const uint8_t* data, size_t size, size_t context) {
  std::unique_ptr<uint32_t[]> table(new uint32_t[size_t(1) << kHashBits]());
  // The context is only remembered: matches may reach back into it.
  data -= context;
  size += context;
  for (size_t i = 0; i + kMatchMinimum <= context; ++i)
    table[(LoadLe32(data + i) * 2654435761u) >> (32 - kHashBits)] = static_cast<uint32_t>(i + 1);
  uint64_t freq[256] = {};
  uint64_t literals = 0, bits = 0;
  size_t lastDistance = 0;
  size_t i = context;
  while (i < size) {
    if (i + kMatchMinimum <= size) {
      const uint32_t key = LoadLe32(data + i);
      const uint32_t slot = (key * 2654435761u) >> (32 - kHashBits);
      const uint32_t candidate = table[slot];
      table[slot] = static_cast<uint32_t>(i + 1);
      if (candidate != 0 && LoadLe32(data + candidate - 1) == key) {
        size_t length = kMatchMinimum;
        const size_t from = candidate - 1;
        while (i + length < size && length < kMatchLongest && data[from + length] == data[i + length])
          ++length;
        // A repeated distance is cheap; a new one costs its slot and its low bits.
        const size_t distance = i - from;
        bits += distance == lastDistance ? kRepeatMatchCost : kMatchCost + Log2Fixed(distance);
        lastDistance = distance;
        i += length;
        continue;
      }
    }
    ++freq[data[i++]];
    ++literals;
  }
  return bits + EntropyBits(freq, literals);
}

std::vector<MediaRange> FindMediaRanges(const uint8_t* head, size_t size, uint64_t fileSize) {
  std::vector<MediaRange> out;
  if (head == nullptr || size == 0) return out;
  BitmapRanges(head, size, fileSize, out);
  WaveRanges(head, size, fileSize, out);
  return out;
}

uint32_t ChooseDeltaChannels(const uint8_t* data, size_t size, size_t context) {
  if (size < kTableTrialMinimum) return 0;
  // The quick looks go over a sample from the start of the block.
  const size_t sample = std::min(size, kTableSample);
  // Text packs well as it is, and its deltas look better to a byte count than they are.
  size_t plainText = 0;
  for (size_t i = 0; i < sample; ++i) {
    const uint8_t b = data[i];
    plainText += (b >= 0x20 && b < 0x7F) || b == '\n' || b == '\r' || b == '\t' ? 1 : 0;
  }
  if (plainText * 10 >= sample * 8) return 0;
  // The channel count whose deltas have the lowest order-0 entropy, if clearly below the
  // bytes' own; then the fuller estimate on the whole block must agree.
  static const uint32_t kChannels[] = {1, 2, 3, 4, 8};
  uint64_t freq[256] = {};
  for (size_t i = 0; i < sample; ++i) ++freq[data[i]];
  const uint64_t plain = EntropyBits(freq, sample);
  uint64_t bestBits = plain - plain * kTableMargin / 64;
  uint32_t best = 0;
  for (uint32_t channels : kChannels) {
    std::fill(freq, freq + 256, 0);
    for (size_t i = 0; i < sample; ++i)
      ++freq[static_cast<uint8_t>(data[i] - (i >= channels ? data[i - channels] : 0))];
    const uint64_t bits = EntropyBits(freq, sample);
    if (bits < bestBits) {
      bestBits = bits;
      best = channels;
    }
  }
  if (best == 0) return 0;
  // The bytes as they are may repeat what came before, which the filtered ones would not.
  const Candidate c = ChooseFilter(data, size, {{LzFilterDelta, best}}, kTableMargin, context);
  return c.kind == LzFilterDelta ? c.param : 0;
}
