// The carry-less range decoder of PPM blocks (top 2^24, bottom 2^15).
#pragma once
#include <cstdint>

template <typename Input>
struct PpmRangeDecoderT {
  static constexpr uint32_t kTop = 1u << 24;
  static constexpr uint32_t kBottom = 1u << 15;

  uint32_t low = 0;
  uint32_t code = 0;
  uint32_t range = 0;

  void Start(Input& input) {
    low = 0;
    code = 0;
    range = 0xFFFFFFFF;
    for (int i = 0; i < 4; ++i) code = (code << 8) | input.NextByte();
  }
  // The count within `total` that the code stands for; `total` or more when the data cannot
  // be right (a total too large for the range included).
  uint32_t Count(uint32_t total) {
    range /= total;
    if (range == 0) return total;
    return (code - low) / range;
  }
  // Count's first step alone (or a shift for a power-of-two total): the range becomes the
  // width of one count. The count is below a bound `b` exactly when Offset() < b * width, so
  // the likely symbol is tested with a multiplication instead of a division.
  uint32_t SplitRange(uint32_t total) { return range /= total; }
  uint32_t ShiftRange(int bits) { return range >>= bits; }
  uint32_t Offset() const { return code - low; }
  void Consume(uint32_t lowCount, uint32_t highCount) {
    low += range * lowCount;
    range *= highCount - lowCount;
  }
  // Most symbols leave the range wide enough: one test, no loop.
  bool IsNormal() const {
    // Both tests worked out and joined, so that the caller branches once.
    return ((low ^ (low + range)) >= kTop) & (range >= kBottom);
  }
  void Normalize(Input& input) {
    if (!IsNormal()) NormalizeSlow(input);
  }
  void NormalizeSlow(Input& input) {
    if (range == 0) range = 1;  // an empty sub-range would never normalise
    for (;;) {
      if ((low ^ (low + range)) >= kTop) {
        if (range >= kBottom) break;
        range = (0u - low) & (kBottom - 1);
      }
      code = (code << 8) | input.NextByte();
      range <<= 8;
      low <<= 8;
    }
  }
};
