// An entry encoder's sink that keeps every packed byte, for tests and fuzz targets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/EntryEncoder.h"

namespace test_support {

struct VectorSink : PackedSink {
  void Put(const void* data, size_t size) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
    ++calls;
  }
  std::vector<uint8_t> bytes;
  int calls = 0;
};

}  // namespace test_support
