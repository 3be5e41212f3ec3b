/*
 * Looks up the standard filter table by kind, or by a program's length and CRC-32; the CRC is
 * computed at most once, and only when some length matches.
 */
#include "unpack/StandardFilters.h"

#include "crypt/Crc32.h"

const StandardFilterSignature* StandardFilterOf(uint32_t kind) {
  for (const StandardFilterSignature& s : kStandardFilters) {
    if (s.kind == kind) return &s;
  }
  return nullptr;
}

uint32_t FindStandardFilter(const uint8_t* code, size_t length) {
  uint32_t crc = 0;
  bool crcDone = false;
  for (const StandardFilterSignature& s : kStandardFilters) {
    if (s.length != length) continue;
    if (!crcDone) {
      crc = Crc32(code, length);
      crcDone = true;
    }
    if (s.crc == crc) return s.kind;
  }
  return StandardNone;
}
