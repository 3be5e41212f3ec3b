/*
 * Allocates and zeroes the buffer without throwing, so a failure shows as Valid false; Load keeps
 * at most kBufferSize bytes, zero-fills the rest through the spare bytes, and rewinds.
 */
#include "unpack/BitReader.h"

#include <new>

BitReader::BitReader() {
  buffer = new (std::nothrow) uint8_t[kBufferSize + kSpareBytes];
  if (buffer != nullptr) std::memset(buffer, 0, kBufferSize + kSpareBytes);
}

BitReader::~BitReader() { delete[] buffer; }

int32_t BitReader::Load(const uint8_t* data, size_t size) {
  size_t n = size < static_cast<size_t>(kBufferSize) ? size : static_cast<size_t>(kBufferSize);
  if (n > 0) std::memcpy(buffer, data, n);
  std::memset(buffer + n, 0, kBufferSize + kSpareBytes - n);
  loadedSize = static_cast<int32_t>(n);
  Rewind();
  return loadedSize;
}
