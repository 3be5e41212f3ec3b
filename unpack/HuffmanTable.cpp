#include "unpack/HuffmanTable.h"

#include <cstring>

HuffmanTable::HuffmanTable(uint32_t bits) {
  if (bits < 1) bits = 1;
  if (bits > 12) bits = 12;
  quickBits = bits;
  quickShift = 16 - bits;
}

uint32_t HuffmanTable::ExactIndex(uint32_t bits16, uint32_t* length) const {
  uint32_t v = bits16 & 0xFFFE;
  // limits never decrease, so this is the same length as a decision tree over them.
  uint32_t len = 1;
  while (len < 15 && v >= limits[len]) ++len;
  *length = len;
  return firstIndex[len] + ((v - limits[len - 1]) >> (16 - len));
}

uint32_t HuffmanTable::DecodeExact(uint32_t bits16, uint32_t* length) const {
  uint32_t index = ExactIndex(bits16, length);
  if (index >= symbolCount) index = 0;
  return symbols[index];
}

void HuffmanTable::BuildQuickTable() {
  uint32_t entries = 1u << quickBits;
  uint32_t span = 1u << quickShift;
  // Both ends of a prefix range only move up, and so do their code lengths: the lengths are
  // found by walking the limits along with them instead of a search per entry.
  uint32_t lowLength = 1;
  uint32_t highLength = 1;
  for (uint32_t p = 0; p < entries; ++p) {
    uint32_t low = (p << quickShift) & 0xFFFE;
    uint32_t high = ((p << quickShift) + span - 1) & 0xFFFE;
    while (lowLength < 15 && low >= limits[lowLength]) ++lowLength;
    while (highLength < 15 && high >= limits[highLength]) ++highLength;
    uint32_t lowIndex = firstIndex[lowLength] + ((low - limits[lowLength - 1]) >> (16 - lowLength));
    uint32_t highIndex =
        firstIndex[highLength] + ((high - limits[highLength - 1]) >> (16 - highLength));
    // The index never decreases at a fixed length, so equal ends mean the whole prefix range
    // decodes alike.
    bool decided = lowLength == highLength &&
                   (lowIndex == highIndex || lowIndex >= symbolCount);
    if (decided) {
      uint32_t symbol = symbols[lowIndex < symbolCount ? lowIndex : 0];
      quick[p] = static_cast<uint16_t>((lowLength << 12) | symbol);
    } else {
      quick[p] = 0;
    }
  }
}

void BuildHuffmanTable(const uint8_t* lengths, uint32_t count, HuffmanTable& table) {
  if (count > HuffmanTable::kMaxSymbols) count = HuffmanTable::kMaxSymbols;
  uint32_t lengthCount[16] = {};
  std::memset(table.symbols, 0, sizeof(table.symbols));
  for (uint32_t i = 0; i < count; ++i) ++lengthCount[lengths[i] & 15];
  lengthCount[0] = 0;

  table.limits[0] = 0;
  table.firstIndex[0] = 0;
  uint64_t code = 0;
  uint32_t next[16];
  next[0] = 0;
  for (uint32_t len = 1; len < 16; ++len) {
    code = 2 * (code + lengthCount[len]);
    uint64_t limit = code << (15 - len);
    table.limits[len] = limit > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(limit);
    table.firstIndex[len] = table.firstIndex[len - 1] + lengthCount[len - 1];
    next[len] = table.firstIndex[len];
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t len = lengths[i] & 15;
    if (len != 0) table.symbols[next[len]++] = static_cast<uint16_t>(i);
  }
  table.symbolCount = count;
  table.BuildQuickTable();
}
