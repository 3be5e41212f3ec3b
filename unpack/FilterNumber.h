// The variable-length number of filter records and filter byte code, read and written most
// significant bit first. Two bits choose the form:
//   00 + 4 bits           0 to 15
//   01 + 8 bits           16 to 255 (the top four of the 8 bits are not all 0)
//   01 + 0000 + 8 bits    0xFFFFFF00 | the 8 bits ("negative": the top 256 values)
//   10 + 16 bits          the value
//   11 + 16 + 16 bits     high half, then low half
#pragma once
#include <cstdint>

class BitReader;

uint32_t ReadFilterNumber(BitReader& input);

// Writes `v` in its shortest form through any bit writer with Put(value, bitCount).
template <class BitWriter>
void PutFilterNumber(BitWriter& out, uint32_t v) {
  if (v < 16) {
    out.Put(0, 2);
    out.Put(v, 4);
  } else if (v < 256) {
    out.Put(1, 2);
    out.Put(v, 8);
  } else if (v >= 0xFFFFFF00u) {
    out.Put(1, 2);
    out.Put(0, 4);
    out.Put(v & 0xFF, 8);
  } else if (v < 0x10000) {
    out.Put(2, 2);
    out.Put(v, 16);
  } else {
    out.Put(3, 2);
    out.Put(v >> 16, 16);
    out.Put(v & 0xFFFF, 16);
  }
}
