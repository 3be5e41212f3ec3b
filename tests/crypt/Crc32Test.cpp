/*
 * Checks every CRC-32 update routine (the default, the byte-wise, the sliced, and the carry-less
 * one when present) against a bit-at-a-time reference and fixed known values. AllPaths gathers the
 * routines so each test loops over all of them and names the failing one. The routines take and
 * return the raw register: callers start from 0xFFFFFFFF and complement the end themselves, while
 * Crc32 does both. The tests cover the table, empty input, long inputs, every length and
 * misalignment, and input split across calls.
 */
#include "crypt/Crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using UpdateFn = uint32_t (*)(uint32_t, const void*, size_t);

struct Path {
  const char* name;
  UpdateFn update;
};

std::vector<Path> AllPaths() {
  std::vector<Path> paths = {{"UpdateCrc", UpdateCrc},
                             {"bytewise", UpdateCrcBytewise},
                             {"sliced", UpdateCrcSliced}};
  // The carry-less routine joins only when CrcCarrylessAvailable reports it, so elsewhere three
  // routines are checked.
  if (CrcCarrylessAvailable()) paths.push_back({"carryless", UpdateCrcCarryless});
  return paths;
}

// Reference: the bit-at-a-time definition, independent of every table.
uint32_t BitwiseUpdate(uint32_t crc, const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    // Each byte is XORed into the low end, then eight right shifts follow, XORing the polynomial
    // in whenever the bit shifted out is 1.
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

// A fixed seed gives the same bytes on every run; each byte is the low 8 bits of one generator
// draw.
std::vector<unsigned char> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<unsigned char> v(n);
  for (auto& b : v) b = static_cast<unsigned char>(gen());
  return v;
}

TEST(Crc32, TableMatchesDefinition) {
  EXPECT_EQ(CrcTable()[0], 0u);
  EXPECT_EQ(CrcTable()[1], 0x77073096u);
  // Byte 0x80 from register 0: seven shifts drop zeros and leave 0x01; the eighth drops that 1,
  // giving 0 ^ 0xEDB88320.
  EXPECT_EQ(CrcTable()[128], 0xEDB88320u);
  for (uint32_t i = 0; i < 256; ++i) {
    unsigned char b = static_cast<unsigned char>(i);
    // Each table entry must equal the reference run over that single byte from register 0.
    EXPECT_EQ(CrcTable()[i], BitwiseUpdate(0, &b, 1)) << i;
  }
}

TEST(Crc32, KnownValues) {
  struct Case {
    const char* text;
    uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Path& path : AllPaths()) {
    for (const Case& c : cases) {
      // From all ones, complemented at the end, gives the standard CRC; for "" the register comes
      // back unchanged, and ~0xFFFFFFFF is 0.
      EXPECT_EQ(~path.update(0xFFFFFFFFu, c.text, std::strlen(c.text)), c.crc)
          << path.name << " \"" << c.text << "\"";
    }
  }
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  // Without the complements: the raw register from 0 over the check string.
  EXPECT_EQ(UpdateCrc(0, "123456789", 9), BitwiseUpdate(0, reinterpret_cast<const unsigned char*>("123456789"), 9));
}

TEST(Crc32, EmptyInputKeepsRegister) {
  for (const Path& path : AllPaths()) {
    // Zero length returns the register untouched whatever the pointer, null included.
    EXPECT_EQ(path.update(0x12345678u, "x", 0), 0x12345678u) << path.name;
    EXPECT_EQ(path.update(0xFFFFFFFFu, nullptr, 0), 0xFFFFFFFFu) << path.name;
  }
}

TEST(Crc32, KnownValuesOfLongerInputs) {
  // 1 MiB of zeros and of 0xFF: long enough for every folding stage.
  std::vector<unsigned char> zeros(1 << 20, 0), ones(1 << 20, 0xFF);
  // The reference values are computed once, outside the loop over routines.
  uint32_t zeroRef = ~BitwiseUpdate(0xFFFFFFFFu, zeros.data(), zeros.size());
  uint32_t oneRef = ~BitwiseUpdate(0xFFFFFFFFu, ones.data(), ones.size());
  for (const Path& path : AllPaths()) {
    EXPECT_EQ(~path.update(0xFFFFFFFFu, zeros.data(), zeros.size()), zeroRef) << path.name;
    EXPECT_EQ(~path.update(0xFFFFFFFFu, ones.data(), ones.size()), oneRef) << path.name;
  }
}

TEST(Crc32, AllPathsAgreeOnRandomDataOfEveryLengthAndAlignment) {
  std::vector<unsigned char> data = RandomBytes(4096 + 64, 7);
  // Lengths sit just below, at and above 8, 16, 64, 128 and 256 bytes; with offsets 0 to 15, the
  // largest read (offset 15 plus 4096) stays inside the 4160-byte buffer.
  const size_t lengths[] = {0, 1, 7, 8, 15, 16, 17, 31, 63, 64, 65, 79, 80, 127, 128, 129,
                            191, 255, 256, 1000, 1023, 4096};
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t len : lengths) {
      // The start register changes with offset and length, so a routine that ignored its input
      // register would fail.
      uint32_t start = 0x9E3779B9u * static_cast<uint32_t>(offset + 1 + len);
      uint32_t ref = BitwiseUpdate(start, data.data() + offset, len);
      for (const Path& path : AllPaths()) {
        // ASSERT stops at the first mismatch rather than reporting every one of the many
        // combinations.
        ASSERT_EQ(path.update(start, data.data() + offset, len), ref)
            << path.name << " offset " << offset << " length " << len;
      }
    }
  }
}

TEST(Crc32, SplitsAtEveryPointGiveTheSameRegister) {
  std::vector<unsigned char> data = RandomBytes(300, 11);
  const uint32_t whole = UpdateCrcBytewise(0xFFFFFFFFu, data.data(), data.size());
  for (const Path& path : AllPaths()) {
    // Two pieces split at every point.
    for (size_t cut = 0; cut <= data.size(); ++cut) {
      uint32_t crc = path.update(0xFFFFFFFFu, data.data(), cut);
      crc = path.update(crc, data.data() + cut, data.size() - cut);
      ASSERT_EQ(crc, whole) << path.name << " cut " << cut;
    }
    // Many pieces of varying lengths (1, 2, ..., 13, 1, 2, ...).
    uint32_t crc = 0xFFFFFFFFu;
    size_t pos = 0, step = 1;
    while (pos < data.size()) {
      size_t n = std::min(step, data.size() - pos);
      crc = path.update(crc, data.data() + pos, n);
      pos += n;
      // The step cycles 1 to 13 and back: 13 % 13 + 1 is 1.
      step = step % 13 + 1;
    }
    EXPECT_EQ(crc, whole) << path.name;
  }
}

TEST(Crc32, TextKeyConvention) {
  // A text key: one kind byte, then the text, from all ones, complemented.
  const std::string text = "s\xE9\x94\x99\xE8\xAF\xAF";
  // The kind byte and the rest of the text, fed in two calls, must give the same result as Crc32
  // over the whole string.
  uint32_t crc = UpdateCrc(0xFFFFFFFFu, "s", 1);
  crc = UpdateCrc(crc, text.data() + 1, text.size() - 1);
  EXPECT_EQ(~crc, Crc32(text.data(), text.size()));
}

}  // namespace
