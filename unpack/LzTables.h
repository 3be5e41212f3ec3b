// Constant tables of the method 2.9 LZ code: length slots, distance slots and short distances.
#pragma once
#include <cstdint>

constexpr uint32_t kMainSymbols = 299;
constexpr uint32_t kDistanceSymbols = 60;
constexpr uint32_t kLowDistanceSymbols = 17;
constexpr uint32_t kRepeatLengthSymbols = 28;
constexpr uint32_t kBitLengthSymbols = 20;
constexpr uint32_t kTableLengths =
    kMainSymbols + kDistanceSymbols + kLowDistanceSymbols + kRepeatLengthSymbols;  // 404

constexpr uint8_t LengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,   8,   10,  12,  14,  16,  20,
                                    24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr uint8_t LengthExtraBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                         2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};

constexpr uint8_t ShortDistanceBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr uint8_t ShortDistanceExtraBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// How many distance slots have b extra bits, for b = 0 to 18.
constexpr uint8_t DistanceSlotCounts[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                            2, 2, 2, 2, 2, 2, 14, 0, 12};

struct DistanceSlots {
  uint32_t base[kDistanceSymbols];
  uint8_t extraBits[kDistanceSymbols];
};

// Walks the bit counts upward: each slot gets the running base, which then grows by 2^b.
constexpr DistanceSlots MakeDistanceSlots() {
  DistanceSlots slots{};
  uint32_t base = 0;
  uint32_t slot = 0;
  for (uint32_t b = 0; b < 19; ++b) {
    for (uint32_t n = 0; n < DistanceSlotCounts[b]; ++n, ++slot) {
      slots.base[slot] = base;
      slots.extraBits[slot] = static_cast<uint8_t>(b);
      base += 1u << b;
    }
  }
  return slots;
}

// Built once, by the compiler.
constexpr DistanceSlots kDistanceSlots = MakeDistanceSlots();
static_assert(kDistanceSlots.base[59] == 3932160 && kDistanceSlots.extraBits[59] == 18, "slots");
static_assert(kDistanceSlots.base[33] == 98304 && kDistanceSlots.extraBits[33] == 15, "slots");
