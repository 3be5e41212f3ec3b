// The compact Unicode form of entry names: a narrow name, a NUL, then bytes that rebuild the
// wide name from the narrow one (copy runs, runs with a shared high byte, literal units).
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/Types.h"

class WideNameDecoder {
 public:
  // Decodes `encoded` (count bytes) against `narrow` (narrowLength bytes; bytes at or beyond
  // its end read as 0) into `out` (capacity units, at least 1). Every read of the encoded
  // bytes is checked against their count. The result is always NUL-terminated; the return
  // value is the number of units before the terminator.
  static size_t Decode(const uint8_t* narrow, size_t narrowLength, const uint8_t* encoded,
                       size_t count, WideChar* out, size_t capacity);
};
