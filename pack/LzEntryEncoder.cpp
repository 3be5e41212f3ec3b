#include "pack/LzEntryEncoder.h"

namespace {
// Packed output is handed on in pieces of about this size; input is taken in pieces so that
// the pending output stays small.
constexpr size_t kDrainSize = 1u << 16;
constexpr size_t kInputPiece = 1u << 18;
}  // namespace

LzEntryEncoder::LzEntryEncoder(const LzEncodeOptions& options) : encoder(options) {}

bool LzEntryEncoder::BeginEntry(uint64_t size, bool solid, PackedSink&) {
  if (!encoder.Allocate()) return false;
  encoder.BeginEntry(solid, size);
  return true;
}

void LzEntryEncoder::Drain(PackedSink& sink) {
  if (!pending.empty()) sink.Put(pending.data(), pending.size());
  pending.clear();
}

void LzEntryEncoder::Encode(const uint8_t* data, size_t size, PackedSink& sink) {
  while (size > 0) {
    const size_t n = size < kInputPiece ? size : kInputPiece;
    encoder.Encode(data, n, pending);
    data += n;
    size -= n;
    if (pending.size() >= kDrainSize) Drain(sink);
  }
}

void LzEntryEncoder::FinishEntry(PackedSink& sink) {
  encoder.FinishEntry(pending);
  Drain(sink);
}
