// Entry encoders under test: a sink that keeps the packed bytes, and an entry packed in the
// archive builder's 1 MiB pieces.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pack/EntryEncoder.h"

namespace entrytest {

struct VectorSink : PackedSink {
  void Put(const void* data, size_t size) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> Pack(EntryEncoder& encoder, const std::vector<uint8_t>& data,
                                 bool solid) {
  VectorSink sink;
  EXPECT_TRUE(encoder.BeginEntry(data.size(), solid, sink));
  constexpr size_t kPiece = 1u << 20;  // the archive builder's pieces
  for (size_t at = 0; at < data.size(); at += kPiece)
    encoder.Encode(data.data() + at, std::min(kPiece, data.size() - at), sink);
  encoder.FinishEntry(sink);
  return sink.bytes;
}

}  // namespace entrytest
