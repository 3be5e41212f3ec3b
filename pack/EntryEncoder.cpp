#include "pack/EntryEncoder.h"

#include "run/ErrorReport.h"
#include "pack/AutoEntryEncoder.h"
#include "pack/LzEntryEncoder.h"
#include "pack/PpmParameterChoice.h"

namespace {
constexpr int kFirstAutoPpmLevel = 4;
constexpr uint32_t kBestLevelPpmMemoryMb = 128;
// The range coder's output is handed on once this much has gathered.
constexpr size_t kDrainSize = 1u << 16;
}  // namespace

PpmEntryEncoder::PpmEntryEncoder(const PpmEncodeOptions& options, uint8_t method)
    : options(options), method(method) {}

bool PpmEntryEncoder::BeginEntry(uint64_t, bool solid, PackedSink&) {
  // The block's parameters wait for the first piece of data, which picks the escape byte.
  solidEntry = solid && started && !newModelNext;
  // Only a non-solid start resets the decoder's escape byte; a solid entry that starts a
  // new model keeps the one in use.
  resetEscape = !solid;
  newModelNext = false;
  blockOpen = false;
  return true;
}

void PpmEntryEncoder::Drain(PackedSink& sink) {
  if (!pending.empty()) sink.Put(pending.data(), pending.size());
  pending.clear();
}

void PpmEntryEncoder::Encode(const uint8_t* data, size_t size, PackedSink& sink) {
  if (!blockOpen) {
    if (solidEntry) {
      // The decoder keeps the escape byte across a solid start: no parameter byte for it.
      encoder.ContinueModel(pending, escape);
    } else {
      if (resetEscape) encoder.ResetEscape();
      escape = PpmEncoder::ChooseEscape(data, size);
      if (!encoder.StartNewModel(pending, options, escape)) {
        // The pool could not be allocated: a smaller one always can.
        PpmEncodeOptions small = options;
        small.memoryMb = 1;
        if (!encoder.StartNewModel(pending, small, escape)) OutOfMemory();
      }
      started = true;
    }
    blockOpen = true;
  }
  // Pieces keep the pending output short; the model sees one continuous stream.
  while (size > 0) {
    const size_t n = size < kDrainSize ? size : kDrainSize;
    encoder.EncodeLiterals(data, n);
    data += n;
    size -= n;
    if (pending.size() >= kDrainSize) Drain(sink);
  }
}

void PpmEntryEncoder::EndBlock(PackedSink& sink) {
  if (blockOpen) {
    encoder.EndBlock();
    blockOpen = false;
  }
  solidEntry = started;
  Drain(sink);
}

void PpmEntryEncoder::BeginBlockInEntry() {
  solidEntry = started;
  newModelNext = false;
  resetEscape = false;
  blockOpen = false;
}

void PpmEntryEncoder::FinishEntry(PackedSink& sink) {
  if (!blockOpen) {
    static const uint8_t kNothing = 0;
    Encode(&kNothing, 0, sink);
  }
  encoder.EndEntry();
  blockOpen = false;
  Drain(sink);
}

std::unique_ptr<EntryEncoder> MakeEntryEncoder(const EncoderSettings& settings) {
  if (settings.ppm) {
    PpmEncodeOptions options;
    options.order = settings.ppmOrder;
    options.memoryMb = static_cast<uint32_t>(settings.ppmMemoryMb);
    // The method byte tells the level; PPM entries are marked as the middle level.
    const int level = settings.level >= 1 && settings.level <= 5 ? settings.level : 3;
    return std::unique_ptr<EntryEncoder>(
        new PpmEntryEncoder(options, static_cast<uint8_t>(MethodStored + level)));
  }
  if (settings.level == 0) return std::unique_ptr<EntryEncoder>(new StoredEncoder());
  if (settings.level >= 1 && settings.level <= 5) {
    LzEncodeOptions options;
    options.level = settings.level;
    options.matchThread = settings.secondThread;
    if (!settings.lzFilter.empty() && !ParseLzFilter(settings.lzFilter.c_str(), options)) return nullptr;
    if (settings.level >= kFirstAutoPpmLevel) {
      // The best levels choose PPM for the entries it packs clearly smaller. Level 4 uses
      // the lowest order level 5 tries, the one its choice gives ordinary text, so that it
      // does not pack such text smaller than level 5 at a higher decoding cost.
      PpmEncodeOptions ppm;
      ppm.order = PpmParameterChoice::kOrders[0];
      ppm.memoryMb = settings.level == 5 ? 64 : 32;
      std::unique_ptr<AutoEntryEncoder> encoder(new AutoEntryEncoder(options, ppm));
      // The best level also picks the order and memory of each new model by trial.
      // Its models stay within 128 MiB: the extractor allocates the pool whole, and an
      // installer must still start in a 32-bit process on a small machine.
      if (settings.level == 5) {
        PpmParameterLimits limits;
        limits.maxMemoryMb = kBestLevelPpmMemoryMb;
        limits.twoThreads = settings.secondThread;
        encoder->SearchPpmParameters(limits);
      }
      return std::unique_ptr<EntryEncoder>(encoder.release());
    }
    return std::unique_ptr<EntryEncoder>(new LzEntryEncoder(options));
  }
  return nullptr;
}
