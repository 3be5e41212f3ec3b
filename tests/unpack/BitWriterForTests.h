// Test support: writes bits most significant first, and the canonical code of a set of code
// lengths, so that tests can build packed streams by hand.
#pragma once
#include <cstdint>
#include <vector>

namespace lztest {

class BitWriterForTests {
 public:
  // Appends the low `count` bits of `value` (count 0 to 32), most significant first.
  void Put(uint32_t value, uint32_t count) {
    for (uint32_t i = count; i > 0; --i) PutBit((value >> (i - 1)) & 1);
  }
  void PutBit(uint32_t bit) {
    if (bitCount % 8 == 0) bytes.push_back(0);
    if (bit) bytes.back() |= static_cast<uint8_t>(0x80 >> (bitCount % 8));
    ++bitCount;
  }
  void PutByte(uint8_t b) { Put(b, 8); }
  void AlignToByte() {
    while (bitCount % 8 != 0) PutBit(0);
  }
  size_t BitCount() const { return bitCount; }
  // The bytes written, with `padding` zero bytes after them.
  std::vector<uint8_t> Bytes(size_t padding = 0) const {
    std::vector<uint8_t> out = bytes;
    out.resize(out.size() + padding, 0);
    return out;
  }

 private:
  std::vector<uint8_t> bytes;
  size_t bitCount = 0;
};

// One symbol's code: `length` bits of `code`.
struct TestCode {
  uint32_t code = 0;
  uint32_t length = 0;
};

// Canonical codes: shorter codes first, equal lengths in symbol order (lengths 0 have no code).
inline std::vector<TestCode> CanonicalCodes(const std::vector<uint8_t>& lengths) {
  std::vector<TestCode> codes(lengths.size());
  uint32_t code = 0;
  for (uint32_t len = 1; len <= 15; ++len) {
    for (size_t s = 0; s < lengths.size(); ++s) {
      if (lengths[s] == len) {
        codes[s].code = code++;
        codes[s].length = len;
      }
    }
    code <<= 1;
  }
  return codes;
}

}  // namespace lztest
