// The packer's PPM block encoder. It drives the same context model as the extractor's decoder
// (unpack/PpmModel.h) with a matching carry-less range encoder, so both sides restart the
// model at the same symbol when the pool runs out.
//
// A PPM block starts with its parameter bytes: flags (0x80 marker, 0x20 new model with the
// order in the low 5 bits, 0x40 new escape byte), the memory byte (pool size - 1 in MiB) after
// a new-model flag, the escape byte after 0x40. Inside the block a literal equal to the escape
// byte is sent as (escape, 1); (escape, 0) ends the block (another block header follows) and
// (escape, 2) ends the entry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "unpack/PpmModel.h"

class PpmRangeEncoder {
 public:
  void Start(std::vector<uint8_t>* sink) {
    out = sink;
    low = 0;
    range = 0xFFFFFFFF;
  }
  void Encode(uint32_t lowCount, uint32_t highCount, uint32_t total) {
    range /= total;
    low += range * lowCount;
    range *= highCount - lowCount;
  }
  void EncodeShift(uint32_t lowCount, uint32_t highCount, int bits) {
    range >>= bits;
    low += range * lowCount;
    range *= highCount - lowCount;
  }
  void Normalize() {
    for (;;) {
      if ((low ^ (low + range)) >= (1u << 24)) {
        if (range >= (1u << 15)) break;
        range = (0u - low) & ((1u << 15) - 1);
      }
      out->push_back(uint8_t(low >> 24));
      range <<= 8;
      low <<= 8;
    }
  }
  // Writes the four bytes the decoder has read ahead; it then stands right after them.
  void Flush() {
    for (int i = 0; i < 4; ++i) {
      out->push_back(uint8_t(low >> 24));
      low <<= 8;
    }
  }
 private:
  std::vector<uint8_t>* out = nullptr;
  uint32_t low = 0;
  uint32_t range = 0;
};

struct PpmEncodeOptions {
  int order = 6;             // lowered to the nearest order the flags can carry
  uint32_t memoryMb = 16;    // 1-256
  // Repeats at least this long (32-287) are sent as match escapes; 0 sends literals only.
  uint32_t minMatch = 48;
  // With matches, also pack with literals only and keep the smaller result.
  bool keepSmaller = true;
};

class PpmEncoder {
 public:
  // Codes after the escape byte.
  static constexpr uint8_t kEndBlock = 0;
  static constexpr uint8_t kLiteralEscape = 1;
  static constexpr uint8_t kEndEntry = 2;
  static constexpr uint8_t kMatch = 4;      // distance - 2 in 3 bytes (high first), length - 32
  static constexpr uint32_t kMinMatch = 32;
  static constexpr uint32_t kMaxMatch = 287;

  PpmEncoder() = default;
  PpmEncoder(const PpmEncoder&) = delete;
  PpmEncoder& operator=(const PpmEncoder&) = delete;

  // The largest order not above `order` that a flags byte can carry (2-16, 19, 22 ... 64).
  static int RepresentableOrder(int order);
  // The least frequent byte of the data: the cheapest escape byte.
  static uint8_t ChooseEscape(const uint8_t* data, size_t size);

  // Starts a block with a new model and appends its parameter bytes to `out`; the escape byte
  // is sent too when `escape` is not the one in use (2 after a non-solid start). False when
  // the pool cannot be allocated.
  bool StartNewModel(std::vector<uint8_t>& out, const PpmEncodeOptions& options, uint8_t escape);
  // Starts a block that goes on with the current model (only the range coder restarts).
  bool ContinueModel(std::vector<uint8_t>& out, uint8_t escape);
  // Forgets the escape byte in use, as a non-solid entry start does on the decoding side.
  void ResetEscape() { escapeInUse = 2; }

  // One literal of the entry; the escape byte is sent as (escape, 1).
  void EncodeLiteral(uint8_t byte);
  void EncodeLiterals(const uint8_t* data, size_t size);
  // A copy of `length` (32-287) bytes from `distance` (2 or more, inside the extractor's
  // window) back: (escape, 4, three distance bytes, length byte). The copied bytes do not pass
  // through the model, on either side.
  void EncodeMatch(uint32_t distance, uint32_t length);
  // (escape, 0) and a flush: the next block header follows at a byte boundary.
  void EndBlock();
  // (escape, 2) and a flush.
  void EndEntry();

  // A whole entry as one PPM block with its own escape byte and a new model, appended to
  // `out`; long repeats become matches when the options ask for them (and it pays).
  bool EncodeEntry(const uint8_t* data, size_t size, const PpmEncodeOptions& options,
                   std::vector<uint8_t>& out);

  // One symbol through the model (no escape handling).
  void EncodeSymbol(uint8_t symbol);

  const PpmModel& Model() const { return model; }

 private:
  void EncodeInMaskedContext(uint8_t symbol);
  bool EncodeOnce(const uint8_t* data, size_t size, const PpmEncodeOptions& options,
                  std::vector<uint8_t>& out);
  void WriteEscapeByte(std::vector<uint8_t>& out, uint8_t& flags, uint8_t escape);

  PpmRangeEncoder coder;
  PpmModel model;
  int escapeInUse = 2;
};
