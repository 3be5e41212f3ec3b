// LZ entries (methods 0x31 to 0x35, VersionLz) for the archive builder: the
// EntryEncoder face of LzEncoder. Solid entries continue the encoder's window, distances,
// tables and filter slots, as the decoder continues its own.
#pragma once
#include <cstdint>
#include <vector>

#include "pack/EntryEncoder.h"
#include "pack/LzEncoder.h"

class LzEntryEncoder : public EntryEncoder {
 public:
  // options.level 1 to 5 gives the method 0x31 to 0x35.
  explicit LzEntryEncoder(const LzEncodeOptions& options);
  uint8_t Method() const override {
    return static_cast<uint8_t>(MethodStored + encoder.Options().level);
  }
  uint8_t UnpackVersion() const override { return VersionLz; }
  bool CanContinue() const override { return true; }
  bool BeginEntry(uint64_t size, bool solid, PackedSink& sink) override;
  void Encode(const uint8_t* data, size_t size, PackedSink& sink) override;
  void FinishEntry(PackedSink& sink) override;

  const LzEncodeStats& Stats() const { return encoder.Stats(); }

 private:
  void Drain(PackedSink& sink);

  LzEncoder encoder;
  std::vector<uint8_t> pending;  // packed bytes not yet handed to the sink
};
