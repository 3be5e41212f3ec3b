// How the packer codes one match, derived from the decoder's tables (unpack/LzTables.h):
// the distance slot of a distance, the length slot of a length, the long-distance length
// bonus, the short-distance index. Shared by the greedy and the optimal parsers.
#pragma once
#include <cstdint>

#include "unpack/LzTables.h"

// The longest match a length slot codes: the last slot's base, the shortest long match (3)
// and its largest extra value.
constexpr uint32_t kMaxCodedMatch = LengthBase[kLengthSlotCount - 1] + 3 + 31;
constexpr uint32_t kMaxLongMatch = kMaxCodedMatch + 2;  // plus the two distance bonuses
constexpr uint32_t kMaxRepeatMatch = LengthBase[kLengthSlotCount - 1] + 2 + 31;
// The farthest a length-2 match reaches: the last short slot's base, 1, and its extra bits.
constexpr uint32_t kMaxShortDistance = ShortDistanceBase[kShortMatchSymbols - 1] +
                                       (1u << ShortDistanceExtraBits[kShortMatchSymbols - 1]);
static_assert(kMaxCodedMatch == 258 && kMaxRepeatMatch == 257 && kMaxShortDistance == 256,
              "match limits");
// Positions this close to the end of the data wait for more input before they are parsed
// (unless the entry ends), so that every match can reach its full length.
constexpr size_t kLookahead = kMaxLongMatch + 16;

inline uint32_t HighBit(uint32_t v) {  // v > 0
#if defined(__GNUC__)
  return 31u - static_cast<uint32_t>(__builtin_clz(v));
#else
  uint32_t b = 0;
  while (v >>= 1) ++b;
  return b;
#endif
}

// Distance slot of (distance - 1), the inverse of kDistanceSlots.
inline uint32_t DistanceSlot(uint32_t v) {
  if (v < 4) return v;
  if (v < 0x20000) {
    const uint32_t b = HighBit(v);
    return 2 * b + ((v >> (b - 1)) & 1);
  }
  if (v < 0x100000) return 34 + ((v - 0x20000) >> 16);
  return 48 + ((v - 0x100000) >> 18);
}

struct LengthSlots {
  uint8_t slot[256];
};
constexpr LengthSlots MakeLengthSlots() {
  LengthSlots t{};
  uint32_t s = 0;
  for (uint32_t v = 0; v < 256; ++v) {
    while (s + 1 < 28 && LengthBase[s + 1] <= v) ++s;
    t.slot[v] = static_cast<uint8_t>(s);
  }
  return t;
}
constexpr LengthSlots kLengthSlots = MakeLengthSlots();
static_assert(kLengthSlots.slot[255] == 27 && kLengthSlots.slot[8] == 8 &&
                  kLengthSlots.slot[9] == 8 && kLengthSlots.slot[224] == 27,
              "length slots");

inline uint32_t DistanceBonus(uint32_t d) { return (d >= 0x2000) + (d >= 0x40000); }

inline uint32_t ShortIndex(uint32_t d) {  // d 1 to 256
  uint32_t k = 7;
  while (ShortDistanceBase[k] + 1u > d) --k;
  return k;
}

