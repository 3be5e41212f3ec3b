// What a decoder sees of the unpacking stream: packed bytes in, unpacked bytes out.
// UnpackStream implements it for files, memory and volumes; tests implement it over buffers.
#pragma once
#include <cstddef>
#include <cstdint>

class UnpackIo {
 public:
  virtual ~UnpackIo() = default;
  // Delivers up to `count` packed bytes (decrypted when the entry is encrypted); returns the
  // number delivered, 0 at the end of the entry's data, or -1 on failure. Callers ask for a
  // multiple of 16 bytes and leave room for rounding to 16 in the buffer.
  virtual int32_t ReadPackedData(uint8_t* buffer, int32_t count) = 0;
  // Takes unpacked bytes (written to the output and checksummed).
  virtual void WriteUnpackedData(const uint8_t* data, size_t size) = 0;
};
