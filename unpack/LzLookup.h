// One-step lookup tables for the LZ loop. An entry, indexed by the next kBits input bits, tells
// in one load what HuffmanTable would decode there and what follows it: how many bits the code
// and its extra bits take together (so the bit container moves with one shift), how many of
// them are extra bits, the kind of item and a value ready to use (a literal byte, a length or
// distance base). Prefixes whose code is longer than kBits hold the Slow kind: the caller
// decodes those with HuffmanTable::DecodeExact and SlowLookupEntry, which give the same entry.
//
// Entries whose value gets extra bits added (lengths and distances: main long and short
// matches, every distance and repeat length entry) hold in the value field the value less the
// entry's own code shifted above the extra bits, modulo 2^18. The top `total` input bits are
// that code followed by the extra bits, so adding them to the field (Taken) gives the value plus
// the extra bits' number; every such value is below 2^18. Entries stay 32 bits, so the four
// tables together take 14 KB of the first-level cache.
#pragma once
#include <cstdint>

#include "unpack/HuffmanTable.h"

namespace lzentry {
// Entry fields.
// Code length + extra bits (at most 29): the shift that consumes both. The field is six bits
// wide with the top one always clear, so Total(e) is the entry's low six bits, the count as a
// 64-bit shift takes it, and compilers for x86 emit `x << Total(e)` without the mask.
constexpr uint32_t kTotalMask = 0x3F;
constexpr uint32_t kExtraShift = 6;    // extra bit count, 0 to 18
constexpr uint32_t kExtraMask = 0x1F;
constexpr uint32_t kKindShift = 11;
constexpr uint32_t kKindMask = 7u << kKindShift;
constexpr uint32_t kValueShift = 14;   // 18 bits of value

// Kinds. Literal is 0, so the literal test is one AND.
enum Kind : uint32_t {
  KindLiteral = 0,      // main: value is the byte
  KindLongMatch = 1,    // main 271-298: value is the length base + 3
  KindShortMatch = 2,   // main 263-270: value is the short distance base + 1
  KindRepeat = 3,       // main 259-262: value is the repeat index 0-3
  KindLastMatch = 4,    // main 258
  KindControl = 5,      // main 256, 257: value is the symbol
  KindWithLowBits = 6,  // distance slots 10-59: the low 4 bits come from the low distance table
  KindSlow = 7,         // the code is longer than the table's index: decode it exactly
};
// Other tables use: distance slots 0-9 KindLiteral with the slot's base + 1 as value, slots
// 10-59 KindWithLowBits with the base / 16 (every such base is a multiple of 16); low distance
// and repeat length entries KindLiteral with the symbol's value.

constexpr uint32_t Make(uint32_t kind, uint32_t value, uint32_t extra) {
  return (value << kValueShift) | (kind << kKindShift) | (extra << kExtraShift) | extra;
}
inline uint32_t Total(uint32_t e) { return e & kTotalMask; }
inline uint32_t Extra(uint32_t e) { return (e >> kExtraShift) & kExtraMask; }
inline uint32_t KindOf(uint32_t e) { return e & kKindMask; }
inline uint32_t Value(uint32_t e) { return e >> kValueShift; }
// The value plus extra bits of a biased entry, from the top `total` input bits.
inline uint32_t Taken(uint32_t e, uint32_t bits) { return (e + (bits << kValueShift)) >> kValueShift; }
constexpr uint32_t KindBits(Kind k) { return uint32_t(k) << kKindShift; }
}  // namespace lzentry

// Entry templates per symbol: everything but the code length, which the build adds to the
// total. The main templates carry value and extra bits for lengths and short distances.
enum LzLookupAlphabet { LzAlphabetMain, LzAlphabetDistance, LzAlphabetLowDistance,
                        LzAlphabetRepeatLength };

template <uint32_t Bits>
struct LzLookup {
  static constexpr uint32_t kBits = Bits;
  static constexpr uint32_t kShift = 64 - Bits;  // index = container >> kShift
  uint32_t entries[1u << Bits];
};

using LzMainLookup = LzLookup<11>;
using LzDistanceLookup = LzLookup<10>;
using LzLowDistanceLookup = LzLookup<7>;
using LzRepeatLengthLookup = LzLookup<8>;

// The entry for a decoded symbol, its code length and the code itself.
uint32_t LookupEntryFor(LzLookupAlphabet alphabet, uint32_t symbol, uint32_t codeLength,
                        uint32_t code);

// Fills `entries` (2^bits of them) from `table`, whose quick table must have the same width.
void BuildLzLookup(const HuffmanTable& table, LzLookupAlphabet alphabet, uint32_t bits,
                   uint32_t* entries);

template <uint32_t Bits>
void BuildLzLookup(const HuffmanTable& table, LzLookupAlphabet alphabet, LzLookup<Bits>& out) {
  BuildLzLookup(table, alphabet, Bits, out.entries);
}

// The exact decode of a Slow prefix: `bits16` are the next 16 input bits.
inline uint32_t SlowLookupEntry(const HuffmanTable& table, LzLookupAlphabet alphabet,
                                uint32_t bits16) {
  uint32_t length;
  uint32_t symbol = table.DecodeExact(bits16, &length);
  return LookupEntryFor(alphabet, symbol, length, bits16 >> (16 - length));
}
