// A read cursor over the bytes held for one block header. Reads never go past the held bytes:
// a field that lies (partly) beyond them reads as 0, so a header whose sizes or name length
// claim more than it holds, or one cut by the end of the file, is parsed without touching
// memory outside it.
#pragma once
#include <cstddef>
#include <cstdint>

class HeaderBytes {
 public:
  HeaderBytes(const uint8_t* data, size_t held) : data(data), held(held) {}

  uint8_t Byte() {
    const uint8_t value = pos < held ? data[pos] : 0;
    Skip(1);
    return value;
  }
  uint16_t U16() {
    const uint32_t low = Byte();
    return static_cast<uint16_t>(low | (static_cast<uint32_t>(Byte()) << 8));
  }
  uint32_t U32() {
    const uint32_t low = U16();
    return low | (static_cast<uint32_t>(U16()) << 16);
  }
  // Copies n bytes (zeros for those beyond the held bytes).
  void Take(uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = Byte();
  }
  void Skip(size_t n) { pos = n > kFar - pos ? kFar : pos + n; }
  void SeekTo(size_t position) { pos = position; }

  // Bytes consumed so far, counting those read as 0 beyond the end.
  size_t Position() const { return pos; }
  // Held bytes consumed so far.
  size_t Consumed() const { return pos < held ? pos : held; }
  size_t Remaining() const { return pos < held ? held - pos : 0; }
  size_t Held() const { return held; }

 private:
  static constexpr size_t kFar = static_cast<size_t>(1) << 30;
  const uint8_t* data;
  size_t held;
  size_t pos = 0;
};
