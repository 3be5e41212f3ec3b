// The LZ decoder's input: a bit reader refilled from the unpacking stream, also serving the
// PPM decoder byte by byte.
#pragma once
#include <cstdint>

#include "unpack/BitReader.h"
#include "unpack/PpmDecoder.h"
#include "unpack/UnpackIo.h"

class PackedInput : public BitReader, public PpmInput {
 public:
  // Unread bytes move to the front only once more than this many bytes have been consumed.
  static constexpr int32_t kCompactThreshold = 16384;
  // The decode loop refills when inputPos passes inputEnd - kRefillMargin; no single item reads
  // more than this many bytes (peeks included) beyond its start.
  static constexpr int32_t kRefillMargin = 30;

  explicit PackedInput(UnpackIo* io) : stream(io) {}

  void SetStream(UnpackIo* io) { stream = io; }
  // Starts an entry: empty buffer, position 0.
  void ResetInput() {
    inputPos = 0;
    bitPos = 0;
    inputEnd = 0;
    refillMark = 0;
  }
  // Moves unread bytes to the front when more than half the buffer is consumed and reads more
  // packed bytes. False when the stream failed or the reader has already run past its data.
  bool RefillInput();
  // The next whole byte for the PPM coder; bitPos is ignored. Refills when fewer than 30 bytes
  // of the buffer are left; when that refill fails it returns 0 and keeps the position, so it
  // never reads past the buffer. The decode loop notices the failure at its next refill.
  uint8_t NextByte() override {
    if (inputPos > kBufferSize - kRefillMargin && !RefillInput()) return 0;
    return buffer[inputPos++];
  }

  int32_t inputEnd = 0;    // one past the last valid byte
  int32_t refillMark = 0;  // inputEnd - kRefillMargin

 private:
  UnpackIo* stream;
};
