// The decoders' view of the unpacking stream over buffers, for tests, fuzz targets and
// benchmarks: packed bytes come from a vector (in pieces of at most maxPiece bytes, and
// optionally a failure once they are used up), unpacked bytes go to a vector or, for runs
// whose output would be too large to keep, only into a count and a checksum.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "unpack/UnpackIo.h"

namespace test_support {

class MemoryIo : public UnpackIo {
 public:
  MemoryIo() = default;
  explicit MemoryIo(std::vector<uint8_t> data) : packed(std::move(data)) {}

  // New packed data, read from its start; the output so far stays.
  void SetPacked(std::vector<uint8_t> data) {
    packed = std::move(data);
    readPos = 0;
  }
  // The next entry's packed data; the output starts empty.
  void NextEntry(std::vector<uint8_t> data) {
    SetPacked(std::move(data));
    output.clear();
    written = 0;
  }

  int32_t ReadPackedData(uint8_t* buffer, int32_t count) override {
    ++readCalls;
    // Decoders ask for whole 16-byte units, so that decryption can work in place.
    if (wholeUnitsOnly && (count < 0 || count % 16 != 0)) std::abort();
    if (count < 0) return -1;
    const size_t left = packed.size() - readPos;
    if (left == 0 && failAtEnd) return -1;
    const size_t n = std::min<size_t>({left, static_cast<size_t>(count), maxPiece});
    if (n > 0) std::memcpy(buffer, packed.data() + readPos, n);
    readPos += n;
    return static_cast<int32_t>(n);
  }
  void WriteUnpackedData(const uint8_t* data, size_t size) override {
    ++writeCalls;
    written += size;
    if (keepOutput) {
      output.insert(output.end(), data, data + size);
    } else {
      // Every byte is still read, so that a read outside the decoder's memory is noticed.
      for (size_t i = 0; i < size; ++i) checksum = checksum * 31 + data[i];
    }
  }

  std::vector<uint8_t> packed;
  size_t readPos = 0;
  size_t maxPiece = SIZE_MAX;   // deliver at most this many bytes per read
  bool failAtEnd = false;       // return -1 instead of 0 once the data is used up
  bool wholeUnitsOnly = false;  // abort on a count that is not a multiple of 16
  bool keepOutput = true;       // else only `written` and `checksum` follow the output
  std::vector<uint8_t> output;
  uint64_t written = 0;
  uint32_t checksum = 0;
  int readCalls = 0;
  int writeCalls = 0;
};

}  // namespace test_support
