// Constant tables of the method 2.9 LZ code: length slots, distance slots and short distances.
#pragma once
#include <cstdint>

// The window of the stream: the farthest a match reaches back is one byte less.
constexpr uint32_t kLzWindowSize = 0x400000;

constexpr uint32_t kMainSymbols = 299;
constexpr uint32_t kDistanceSymbols = 60;
constexpr uint32_t kLowDistanceSymbols = 17;
constexpr uint32_t kRepeatLengthSymbols = 28;
constexpr uint32_t kBitLengthSymbols = 20;
constexpr uint32_t kTableLengths =
    kMainSymbols + kDistanceSymbols + kLowDistanceSymbols + kRepeatLengthSymbols;  // 404

// The first byte of a filter record: which fields its body holds, and in the low three bits
// the body's length (0-5: length - 1; 6: one length byte follows, plus 7; 7: two bytes).
constexpr uint32_t kRecordSlotGiven = 0x80;       // a slot number + 1 leads (0: reset all)
constexpr uint32_t kRecordStartBeyond258 = 0x40;  // the block starts 258 further
constexpr uint32_t kRecordLengthGiven = 0x20;     // the block length (else the slot's last)
constexpr uint32_t kRecordRegistersGiven = 0x10;  // a 7-bit mask and the registers it names
constexpr uint32_t kRecordGlobalsGiven = 0x08;    // extra global data for the program
constexpr uint32_t kRecordLengthBits = 0x07;

// The main alphabet: literals 0-255, then these.
constexpr uint32_t kLiteralSymbols = 256;
constexpr uint32_t kSymbolEndOfBlock = 256;   // new tables, the end of the entry, or PPM next
constexpr uint32_t kSymbolFilter = 257;       // a filter record follows
constexpr uint32_t kSymbolLastMatch = 258;    // the last length and distance again
constexpr uint32_t kSymbolRepeat = 259;       // 259-262: one of the four last distances
constexpr uint32_t kRepeatSymbols = 4;
constexpr uint32_t kSymbolShortMatch = 263;   // 263-270: length 2 at a short distance
constexpr uint32_t kShortMatchSymbols = 8;
constexpr uint32_t kSymbolLongMatch = 271;    // 271-298: a length slot, then a distance
constexpr uint32_t kLengthSlotCount = 28;
static_assert(kSymbolRepeat + kRepeatSymbols == kSymbolShortMatch &&
                  kSymbolShortMatch + kShortMatchSymbols == kSymbolLongMatch &&
                  kSymbolLongMatch + kLengthSlotCount == kMainSymbols,
              "main alphabet");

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
