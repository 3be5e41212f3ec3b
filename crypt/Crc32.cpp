// CRC-32 tables, the byte-wise and sliced update, and the choice of the fastest path.
#include "crypt/Crc32.h"

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// tables[0] is the byte-wise table; tables[k][i] is the register after feeding byte i
// followed by k zero bytes, which lets eight bytes be folded in one step.
struct SlicedTables {
  uint32_t tables[8][256];
};

constexpr SlicedTables MakeTables() {
  SlicedTables s{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
    s.tables[0][i] = c;
  }
  for (int k = 1; k < 8; ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = s.tables[k - 1][i];
      s.tables[k][i] = s.tables[0][c & 0xFF] ^ (c >> 8);
    }
  }
  return s;
}

constexpr SlicedTables kSliced = MakeTables();
static_assert(kSliced.tables[0][1] == 0x77073096u, "CRC table");
static_assert(kSliced.tables[0][255] == 0x2D02EF8Du, "CRC table");

inline uint32_t LoadLe32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

using UpdateFunction = uint32_t (*)(uint32_t, const void*, size_t);

UpdateFunction ChooseUpdate() {
  return CrcCarrylessAvailable() ? UpdateCrcCarryless : UpdateCrcSliced;
}

// Below this length the sliced loop wins over any set-up cost.
constexpr size_t kCarrylessThreshold = 64;

}  // namespace

const uint32_t (&CrcTable)[256] = kSliced.tables[0];

uint32_t UpdateCrcBytewise(uint32_t crc, const void* data, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < length; ++i) crc = kSliced.tables[0][(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t UpdateCrcSliced(uint32_t crc, const void* data, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  const auto& t = kSliced.tables;
  while (length > 0 && (reinterpret_cast<uintptr_t>(p) & 7) != 0) {
    crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    --length;
  }
  while (length >= 8) {
    uint32_t a = LoadLe32(p) ^ crc;
    uint32_t b = LoadLe32(p + 4);
    crc = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
          t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
    p += 8;
    length -= 8;
  }
  while (length > 0) {
    crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    --length;
  }
  return crc;
}

uint32_t UpdateCrc(uint32_t crc, const void* data, size_t length) {
  if (length < kCarrylessThreshold) return UpdateCrcSliced(crc, data, length);
  static const UpdateFunction update = ChooseUpdate();
  return update(crc, data, length);
}

uint32_t Crc32(const void* data, size_t length) {
  return ~UpdateCrc(0xFFFFFFFFu, data, length);
}
