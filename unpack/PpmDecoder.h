// The PPM block decoder: reads a block's parameters, then decodes one byte at a time with the
// shared context model (PpmModel) and a carry-less range decoder. The LZ decoder owns one and
// keeps it across blocks and solid entries.
#pragma once
#include <cstdint>

#include "unpack/PpmModel.h"
#include "unpack/PpmRangeDecoder.h"

// Where the range decoder takes its bytes from. The LZ decoder's bit reader implements it
// (NextByte refills its buffer as needed); tests implement it over a byte buffer. Reading past
// the end of the data must still return some byte: corrupt input is caught by the model checks.
class PpmInput {
 public:
  virtual ~PpmInput() = default;
  virtual uint8_t NextByte() = 0;
};

class PpmDecoder {
 public:
  PpmDecoder() = default;
  ~PpmDecoder() = default;
  PpmDecoder(const PpmDecoder&) = delete;
  PpmDecoder& operator=(const PpmDecoder&) = delete;

  // Reads the block parameter bytes from `input` (which must outlive the block: DecodeByte reads
  // from it too) and restarts the range decoder. Flag 0x20 starts a new model (pool of
  // memory byte + 1 MiB; failing to allocate it ends the run through OutOfMemory), flag 0x40
  // sets `ppmEscape` to the next byte. Returns whether the model is usable; false for order 1
  // (the pool is freed) and for a continuing block when no model exists.
  bool StartBlock(PpmInput& input, int32_t& ppmEscape);

  // The next decoded byte (0-255), or -1 for corrupt data.
  int32_t DecodeByte();

  // DecodeRun's result when it stopped for room or input rather than at the stop byte.
  static constexpr int32_t kRunPaused = 256;
  // Decodes bytes into out[0 .. room) until a byte equal to `stop` comes. Returns that byte
  // (not stored), -1 for corrupt data, or kRunPaused once `room` bytes are stored or, after a
  // byte, `inputPos` (the caller's read position, which the input advances) has passed
  // `inputMark`; `stored` receives the number of bytes stored. Gives the bytes of as many
  // DecodeByte calls; room 0 decodes nothing.
  int32_t DecodeRun(uint8_t* out, uint32_t room, int32_t stop, uint32_t& stored,
                    const int32_t& inputPos, int32_t inputMark);
  int32_t DecodeRun(uint8_t* out, uint32_t room, int32_t stop, uint32_t& stored);

  // Frees the model's pool; a later block must start a new model.
  void ReleaseMemory();

  // For tests and diagnostics.
  const PpmModel& Model() const { return model; }

 private:
  using Coder = PpmRangeDecoderT<PpmInput>;
  int32_t DecodeSymbol(Coder& c);
  // Runs an out-of-line step, which works on the member `coder`, for a caller that holds the
  // range decoder in its local copy `c`: hands the state over and takes it back.
  template <typename Step>
  int32_t WithMemberCoder(Coder& c, Step step) {
    coder = c;
    const int32_t symbol = step();
    c = coder;
    return symbol;
  }
  int32_t DecodeLaterState(uint32_t count, uint32_t high);
  int32_t DecodeInSuffixes();
  int32_t FinishWithUpdate();
  bool DecodeInMaskedContext();

  PpmInput* input = nullptr;
  Coder coder;
  PpmModel model;
};
