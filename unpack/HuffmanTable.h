// Canonical Huffman tables built from code lengths, and symbol decoding.
// The result of a decode is fixed by `limits`, `firstIndex` and `symbols` (the comparison
// search in DecodeExact); a lookup table on the first `quickBits` bits gives the same
// result in one step for every prefix where that result does not depend on later bits.
#pragma once
#include <cstdint>

#include "unpack/BitReader.h"

class HuffmanTable {
 public:
  static constexpr uint32_t kMaxSymbols = 299;  // the main alphabet, the largest one

  // quickBits: width of the lookup table index, 1 to 12.
  explicit HuffmanTable(uint32_t quickBits = 10);
  HuffmanTable(const HuffmanTable&) = delete;
  HuffmanTable& operator=(const HuffmanTable&) = delete;

  // Decodes from 16 peeked bits; stores the code length (1 to 15) in *length.
  uint32_t Decode(uint32_t bits16, uint32_t* length) const {
    uint32_t entry = quick[bits16 >> quickShift];
    if (entry != 0) {
      *length = entry >> 12;
      return entry & 0xFFF;
    }
    return DecodeExact(bits16, length);
  }
  // The comparison search: the smallest L from 1 to 14 with v < limits[L] (else 15), then the
  // symbol at firstIndex[L] + offset, or symbols[0] for an index outside the table.
  uint32_t DecodeExact(uint32_t bits16, uint32_t* length) const;

  uint32_t QuickBits() const { return quickBits; }
  // The quick entry for a quickBits-bit prefix: (length << 12) | symbol, or 0 when the prefix
  // does not decide the symbol.
  uint32_t QuickEntry(uint32_t prefix) const { return quick[prefix]; }

  uint32_t symbolCount = 0;
  uint32_t limits[16] = {};
  uint32_t firstIndex[16] = {};
  uint16_t symbols[kMaxSymbols] = {};

 private:
  friend void BuildHuffmanTable(const uint8_t* lengths, uint32_t count, HuffmanTable& table);
  void BuildQuickTable();
  // Code index before the out-of-table rule, and the code length.
  uint32_t ExactIndex(uint32_t bits16, uint32_t* length) const;

  uint32_t quickBits;
  uint32_t quickShift;
  // (length << 12) | symbol; 0 when the first quickBits bits do not decide the symbol.
  uint16_t quick[1u << 12] = {};
};

// Builds the table from one code length per symbol; each length is taken modulo 16 and 0 means
// no code. Over-full and incomplete sets are accepted. count is at most kMaxSymbols.
void BuildHuffmanTable(const uint8_t* lengths, uint32_t count, HuffmanTable& table);

// Reads one symbol from the bit input.
inline uint32_t DecodeSymbol(BitReader& input, const HuffmanTable& table) {
  uint32_t length;
  uint32_t symbol = table.Decode(input.Peek16(), &length);
  input.Skip(length);
  return symbol;
}
