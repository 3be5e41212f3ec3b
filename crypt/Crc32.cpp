// CRC-32 tables, the byte-wise and sliced update, and the choice of the fastest path.
#include "crypt/Crc32.h"

#include "platform/Endian.h"

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// The register after feeding byte i into 0, one bit at a time.
constexpr uint32_t ByteEntry(uint32_t i) {
  uint32_t c = i;
  for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
  return c;
}

// The register after feeding byte i followed by k zero bytes: one more zero byte is one more
// byte-wise step.
constexpr uint32_t SlicedEntry(int k, uint32_t i) {
  uint32_t c = ByteEntry(i);
  for (int z = 0; z < k; ++z) c = ByteEntry(c & 0xFF) ^ (c >> 8);
  return c;
}

static_assert(ByteEntry(1) == 0x77073096u, "CRC table");
static_assert(ByteEntry(128) == kPolynomial, "CRC table");
static_assert(ByteEntry(255) == 0x2D02EF8Du, "CRC table");
static_assert(SlicedEntry(1, 1) == 0x191B3141u, "CRC slice table");
static_assert(SlicedEntry(4, 128) == 0xB1E6B092u, "CRC slice table");
static_assert(SlicedEntry(7, 255) == 0x264B06E6u, "CRC slice table");

// tables[0] is the byte-wise table; tables[k][i] is SlicedEntry(k, i), which lets eight bytes
// be folded in one step.
struct SlicedTables {
  uint32_t tables[8][256];
};

// The tables are made at run time, once: stored, they would be 8 KB of the module file, and
// making them takes a few microseconds. Each slice follows from the one before.
const SlicedTables* MakeTables() {
  static SlicedTables s;
  for (uint32_t i = 0; i < 256; ++i) s.tables[0][i] = ByteEntry(i);
  for (int k = 1; k < 8; ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t c = s.tables[k - 1][i];
      s.tables[k][i] = s.tables[0][c & 0xFF] ^ (c >> 8);
    }
  }
  return &s;
}

const SlicedTables& Tables() {
  static const SlicedTables* const tables = MakeTables();
  return *tables;
}

using UpdateFunction = uint32_t (*)(uint32_t, const void*, size_t);

UpdateFunction ChooseUpdate() {
  return CrcCarrylessAvailable() ? UpdateCrcCarryless : UpdateCrcSliced;
}

// Below this length the sliced loop wins over any set-up cost.
constexpr size_t kCarrylessThreshold = 64;

}  // namespace

const uint32_t* CrcTable() { return Tables().tables[0]; }

uint32_t UpdateCrcBytewise(uint32_t crc, const void* data, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  const uint32_t* t = Tables().tables[0];
  for (size_t i = 0; i < length; ++i) crc = t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t UpdateCrcSliced(uint32_t crc, const void* data, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  const auto& t = Tables().tables;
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
