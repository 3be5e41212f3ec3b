// Bit output, most significant bit first, appended to a byte vector: the mirror of the
// decoder's bit input. Whole bytes go out as soon as 32 bits have gathered; Flush writes the
// rest, padded with zero bits to a byte boundary.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class LzBitWriter {
 public:
  explicit LzBitWriter(std::vector<uint8_t>* sink = nullptr) : out(sink) {}

  void SetSink(std::vector<uint8_t>* sink) { out = sink; }

  // Appends the low `count` bits of `value`, count 0 to 32.
  void Put(uint32_t value, uint32_t count) {
    if (count == 0) return;
    const uint64_t mask = (uint64_t(1) << count) - 1;
    acc = (acc << count) | (value & mask);
    held += count;
    if (held >= 32) {
      held -= 32;
      const uint32_t word = static_cast<uint32_t>(acc >> held);
      const uint8_t bytes[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8),
                                uint8_t(word)};
      out->insert(out->end(), bytes, bytes + 4);
    }
  }
  void PutBit(uint32_t bit) { Put(bit & 1, 1); }
  void PutByte(uint8_t b) { Put(b, 8); }

  // Pads with zero bits to the next byte boundary and writes every held byte.
  void Flush() {
    if (held % 8 != 0) Put(0, 8 - held % 8);
    while (held >= 8) {
      held -= 8;
      out->push_back(static_cast<uint8_t>(acc >> held));
    }
  }
  // Bits written so far that are not yet in the sink.
  uint32_t HeldBits() const { return held; }
  bool AtByteBoundary() const { return held % 8 == 0; }

 private:
  std::vector<uint8_t>* out;
  uint64_t acc = 0;   // the low `held` bits are pending
  uint32_t held = 0;  // below 32 between calls
};
