/*
 * Rebuilds a wide name from the narrow name and encoded bytes: the first byte is a shared high
 * byte, and each flag byte then supplies four two-bit ops, read from its top bits down.
 */
#include "archive/WideNameDecoder.h"

size_t WideNameDecoder::Decode(const uint8_t* narrow, size_t narrowLength, const uint8_t* encoded,
                               size_t count, WideChar* out, size_t capacity) {
  if (capacity == 0) return 0;
  // Copy runs index the narrow name by output position j, and positions past its end read as 0.
  auto narrowAt = [&](size_t pos) -> uint32_t { return pos < narrowLength ? narrow[pos] : 0; };
  size_t j = 0;
  if (count == 0) {
    out[0] = 0;
    return 0;
  }
  const uint32_t high = encoded[0];
  size_t read = 1;
  uint32_t flags = 0;
  int pairsLeft = 0;
  while (read < count && j < capacity) {
    if (pairsLeft == 0) {
      flags = encoded[read++];
      pairsLeft = 4;
    }
    const uint32_t op = (flags >> 6) & 3;
    flags = (flags << 2) & 0xFF;
    --pairsLeft;
    switch (op) {
      case 0:
        if (read >= count) break;
        out[j++] = static_cast<WideChar>(encoded[read++]);
        break;
      case 1:
        if (read >= count) break;
        out[j++] = static_cast<WideChar>(high * 256 + encoded[read++]);
        break;
      case 2:
        // A literal unit needs two bytes; with only one left, read jumps to count and the loop
        // ends.
        if (read + 1 >= count) {
          read = count;
          break;
        }
        out[j++] = static_cast<WideChar>(encoded[read] + encoded[read + 1] * 256);
        read += 2;
        break;
      default: {
        if (read >= count) break;
        const uint32_t length = encoded[read++];
        // Bit 7 selects a run of narrow bytes plus correction, modulo 256, under the high byte:
        // length 0x83 gives 5 units.
        if (length & 0x80) {
          if (read >= count) {
            read = count;
            break;
          }
          const uint32_t correction = encoded[read++];
          for (uint32_t n = (length & 0x7F) + 2; n > 0 && j < capacity; --n, ++j) {
            out[j] = static_cast<WideChar>(((narrowAt(j) + correction) & 0xFF) + high * 256);
          }
        } else {
          for (uint32_t n = length + 2; n > 0 && j < capacity; --n, ++j) {
            out[j] = static_cast<WideChar>(narrowAt(j));
          }
        }
        break;
      }
    }
  }
  // A run can stop at j == capacity, so the last unit gives way to the terminator.
  if (j >= capacity) j = capacity - 1;
  out[j] = 0;
  return j;
}
