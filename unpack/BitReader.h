// Bit input, most significant bit first, from an owned 32 KiB byte buffer.
// The LZ decoder fills the buffer from the unpacking stream (PackedInput); filter records and
// filter programs are parsed from copies loaded with Load.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

class BitReader {
 public:
  static constexpr int32_t kBufferSize = 32768;
  // Zero bytes after the buffer: a peek at or past the end reads from here, never beyond.
  static constexpr int32_t kSpareBytes = 64;

  BitReader();
  ~BitReader();
  BitReader(const BitReader&) = delete;
  BitReader& operator=(const BitReader&) = delete;

  // False when the buffer could not be allocated; no other operation may be used then.
  bool Valid() const { return buffer != nullptr; }
  uint8_t* Data() { return buffer; }
  const uint8_t* Data() const { return buffer; }

  // Copies at most kBufferSize bytes to the buffer, clears the rest of it and starts at bit 0.
  // Returns the number of bytes loaded (LoadedSize).
  int32_t Load(const uint8_t* data, size_t size);
  int32_t LoadedSize() const { return loadedSize; }
  // Bits left before the end of the loaded data (negative once a read has passed it).
  int64_t BitsLeft() const {
    return static_cast<int64_t>(loadedSize) * 8 - (static_cast<int64_t>(inputPos) * 8 + bitPos);
  }

  void Rewind() { inputPos = 0; bitPos = 0; }

  // The next 16 bits without consuming them. Positions past the buffer read as zero bits.
  uint32_t Peek16() const {
    uint32_t pos = static_cast<uint32_t>(inputPos);
    if (pos > static_cast<uint32_t>(kBufferSize)) pos = kBufferSize;
    const uint8_t* p = buffer + pos;
    uint32_t word = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                    (static_cast<uint32_t>(p[2]) << 8) | p[3];
    return (word << bitPos) >> 16;
  }
  // Consumes n bits, n from 0 to 16.
  void Skip(uint32_t n) {
    uint32_t bits = static_cast<uint32_t>(bitPos) + n;
    inputPos += static_cast<int32_t>(bits >> 3);
    bitPos = static_cast<int32_t>(bits & 7);
  }
  // Reads n bits (0 to 16) as a number.
  uint32_t ReadBits(uint32_t n) {
    uint32_t v = n == 0 ? 0 : Peek16() >> (16 - n);
    Skip(n);
    return v;
  }
  // Reads 32 bits as two 16-bit pieces, the more significant first.
  uint32_t ReadBits32() {
    uint32_t high = ReadBits(16);
    return (high << 16) | ReadBits(16);
  }
  // Moves to the next byte boundary (no change when already on one).
  void AlignToByte() {
    if (bitPos != 0) {
      bitPos = 0;
      ++inputPos;
    }
  }

  int32_t inputPos = 0;  // byte that holds the next unread bit
  int32_t bitPos = 0;    // bits of that byte already consumed, 0 to 7

 protected:
  uint8_t* buffer = nullptr;  // kBufferSize + kSpareBytes bytes
  int32_t loadedSize = 0;
};
