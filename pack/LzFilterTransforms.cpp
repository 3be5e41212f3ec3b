#include "pack/LzFilterTransforms.h"

#include <cstring>
#include <vector>

#include "platform/Endian.h"
#include "unpack/AudioPredictor.h"

uint32_t LzFilterBlockSize(LzFilterKind kind, uint32_t param) {
  if (kind == LzFilterE8 || kind == LzFilterE8E9) return kX86FilterBlockLimit - 1;
  uint32_t unit = param == 0 ? 1 : param;
  if (unit >= kDeltaFilterBlockLimit) unit = kind == LzFilterRgb ? 3 : 1;
  return (kDeltaFilterBlockLimit - 1) / unit * unit;
}

uint32_t UndoX86Operand(uint32_t value, uint32_t offset) {
  const int32_t address = static_cast<int32_t>(value);
  if (address < 0) {
    if (static_cast<int32_t>(value + offset) >= 0) return value + 0x1000000u;
    return value;
  }
  if (address < 0x1000000) return value - offset;
  return value;
}

bool ApplyX86Filter(uint8_t* data, uint32_t size, uint32_t fileOffset, bool jumpsToo) {
  if (size < 5) return true;
  const uint8_t second = jumpsToo ? 0xE9 : 0xE8;
  // The extractor scans the filtered bytes, but opcodes are never rewritten and operands are
  // skipped, so the same positions come up when scanning the original bytes.
  struct Change {
    uint32_t pos;
    uint32_t value;
  };
  std::vector<Change> changes;
  const uint32_t end = size - 4;
  for (uint32_t p = 0; p < end;) {
    const uint8_t b = data[p++];
    if (b != 0xE8 && b != second) continue;
    const uint32_t offset = p + fileOffset;
    const uint32_t original = LoadLe32(data + p);
    // The routine's preimages: the relative form plus the offset, the wrapped form, or the
    // value itself; take the first one that maps back.
    const uint32_t tries[3] = {original + offset, original - 0x1000000u, original};
    bool found = false;
    for (uint32_t t : tries) {
      if (UndoX86Operand(t, offset) == original) {
        if (t != original) changes.push_back({p, t});
        found = true;
        break;
      }
    }
    if (!found) return false;
    p += 4;
  }
  for (const Change& c : changes) StoreLe32(data + c.pos, c.value);
  return true;
}

void ApplyDeltaFilter(const uint8_t* src, uint8_t* dest, uint32_t size, uint32_t channels) {
  if (channels == 0) return;
  uint32_t out = 0;
  for (uint32_t c = 0; c < channels; ++c) {
    uint8_t prev = 0;
    for (uint32_t i = c; i < size; i += channels) {
      dest[out++] = static_cast<uint8_t>(prev - src[i]);
      prev = src[i];
    }
  }
}

namespace {

inline int32_t Distance(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

// The predictor of the RGB routine: left, or where a row above exists the nearest of left,
// up and up-left to left + up - up-left (ties go in that order).
inline uint8_t PredictPixelByte(uint8_t left, uint8_t up, uint8_t upLeft) {
  const int32_t pa = Distance(up, upLeft);
  const int32_t pb = Distance(left, upLeft);
  const int32_t pc = Distance(left + up, 2 * upLeft);
  if (pa <= pb && pa <= pc) return left;
  return pb <= pc ? up : upLeft;
}

}  // namespace

bool ApplyRgbFilter(const uint8_t* src, uint8_t* dest, uint32_t size, uint32_t width, uint32_t posR) {
  if (width == 0 || width % 3 != 0) return false;
  // What the routine rebuilds before adding green back.
  std::vector<uint8_t> plain(src, src + size);
  for (uint64_t i = posR; i + 2 < size; i += 3) {
    plain[i] = static_cast<uint8_t>(plain[i] - plain[i + 1]);
    plain[i + 2] = static_cast<uint8_t>(plain[i + 2] - plain[i + 1]);
  }
  uint32_t out = 0;
  for (uint32_t c = 0; c < 3; ++c) {
    uint8_t left = 0;
    for (uint32_t i = c; i < size; i += 3) {
      uint8_t predicted = left;
      if (uint64_t(i) >= uint64_t(width) + 3)
        predicted = PredictPixelByte(left, plain[i - width], plain[i - width - 3]);
      dest[out++] = static_cast<uint8_t>(predicted - plain[i]);
      left = plain[i];
    }
  }
  return true;
}

void ApplyAudioFilter(const uint8_t* src, uint8_t* dest, uint32_t size, uint32_t channels) {
  if (channels == 0) return;
  if (channels > size) channels = size;
  uint32_t out = 0;
  for (uint32_t c = 0; c < channels; ++c) {
    // The predictor adapts to the coded bytes the extractor sees.
    AudioPredictor predictor;
    for (uint32_t i = c; i < size; i += channels) {
      const uint32_t value = src[i];
      const uint32_t x = (predictor.Predict() - value) & 0xFF;
      dest[out++] = static_cast<uint8_t>(x);
      predictor.Update(value, x);
    }
  }
}
