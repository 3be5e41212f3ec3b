/*
 * Reads one number in the forms that PutFilterNumber writes, chosen by the top two of 16 peeked
 * bits, and skips exactly the bits used.
 */
#include "unpack/FilterNumber.h"

#include "unpack/BitReader.h"

uint32_t ReadFilterNumber(BitReader& input) {
  uint32_t v = input.Peek16();
  switch (v & 0xC000) {
    case 0:
      input.Skip(6);
      return (v >> 10) & 0xF;
    case 0x4000:
      // Example: 01 0000 00000101 gives 0xFFFFFF05.
      if ((v & 0x3C00) == 0) {
        input.Skip(14);
        return 0xFFFFFF00u | ((v >> 2) & 0xFF);
      }
      input.Skip(10);
      return (v >> 6) & 0xFF;
    case 0x8000:
      input.Skip(2);
      v = input.Peek16();
      input.Skip(16);
      return v;
    default: {
      input.Skip(2);
      uint32_t high = input.Peek16();
      input.Skip(16);
      uint32_t low = input.Peek16();
      input.Skip(16);
      return (high << 16) | low;
    }
  }
}
