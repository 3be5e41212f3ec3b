// The higher LZ levels' entry encoder: each entry goes out as LZ or as PPM, whichever packs a
// sample of it smaller. Text-like entries are tried both ways on their first piece (a fresh
// model against a fresh LZ history); everything else, and small entries, go the way that
// suits them without a trial. One stream carries both kinds of block: a solid entry may
// switch, since the decoder keeps its window, PPM model and escape byte across blocks, and
// LZ matches may reach into bytes that came from PPM blocks.
//
// At the best level the PPM order and memory are chosen by trial too (PpmParameterChoice).
//
// How a switch is coded: into PPM, the LZ block ends with symbol 256 and a 1 bit when the
// decoder holds LZ tables (otherwise the entry starts with a block header anyway); every PPM
// entry starts with a PPM block header and leaves the decoder without LZ tables, so the next
// LZ entry starts with a new LZ header.
#pragma once
#include <cstdint>
#include <vector>

#include "pack/EntryEncoder.h"
#include "pack/LzEncoder.h"
#include "pack/PpmEncoder.h"
#include "pack/PpmParameterChoice.h"

class AutoEntryEncoder : public EntryEncoder {
 public:
  AutoEntryEncoder(const LzEncodeOptions& lzOptions, const PpmEncodeOptions& ppmOptions);
  uint8_t Method() const override {
    return static_cast<uint8_t>(MethodStored + lz.Options().level);
  }
  uint8_t UnpackVersion() const override { return VersionLz; }
  bool CanContinue() const override { return true; }
  bool BeginEntry(uint64_t size, bool solid, PackedSink& sink) override;
  void Encode(const uint8_t* data, size_t size, PackedSink& sink) override;
  void FinishEntry(PackedSink& sink) override;

  // Entries from this size on are tried both ways (for tests and fuzzing; 16 KiB by default).
  void SetTrialMinimum(uint64_t size) { trialMinimum = size; }
  // Each new PPM model gets the order and memory that pack the trial sample best
  // (PpmParameterChoice) instead of the fixed ones; a solid text entry that would overflow
  // the model it continues starts a new one.
  void SearchPpmParameters(const PpmParameterLimits& limits) {
    searchParameters = true;
    parameterLimits = limits;
  }

  // Entries packed each way so far (for tests and the report).
  uint64_t PpmEntries() const { return ppmEntries; }
  uint64_t LzEntries() const { return lzEntries; }
  // A text entry of several pieces may change between LZ and PPM at each piece, by a trial of
  // the piece with fresh models on both sides. Off by default: such trials cannot see what
  // each side gains from what came before (on the locale sources they moved 2 of 12 pieces
  // to LZ for 0.02 % and took 9 s more), so the kiv tool does not use it; it serves tests and
  // fuzzing of the switch itself until a choice that prices pieces in context exists.
  void SetPieceSwitching(bool on) { pieceSwitching = on; }
  // Changes between LZ and PPM inside entries so far.
  uint64_t KindSwitches() const { return kindSwitches; }
  // New PPM models started so far, and the order and memory of the latest.
  uint64_t PpmModels() const { return ppmModels; }
  const PpmEncodeOptions& PpmModelOptions() const { return ppm.Options(); }

 private:
  void Choose(const uint8_t* data, size_t size, PackedSink& sink);
  bool TrialPrefersPpm(const uint8_t* data, size_t size);
  size_t TrialPpmSize(const uint8_t* data, size_t size, bool& newModel);
  size_t TrialFixedPpm(const uint8_t* data, size_t size, const PpmEncodeOptions& options);
  bool PiecePrefersPpm(const uint8_t* data, size_t size);
  void SwitchKind(bool toPpm, PackedSink& sink);
  void Drain(PackedSink& sink);

  LzEncoder lz;
  PpmEntryEncoder ppm;
  PpmEncodeOptions ppmOptions;
  LzEncoder trialLz;
  PpmEncoder trialPpm;
  std::vector<uint8_t> pending;  // LZ bytes not yet handed to the sink
  uint64_t entrySize = 0;
  uint64_t trialMinimum;
  bool searchParameters = false;
  PpmParameterLimits parameterLimits;
  PpmEncodeOptions chosenOptions;  // of the last search
  bool solidEntry = false;
  bool chosen = false;
  bool usePpm = false;
  bool lastWasPpm = false;
  uint64_t ppmEntries = 0;
  uint64_t lzEntries = 0;
  uint64_t ppmModels = 0;
  uint64_t kindSwitches = 0;
  bool pieceSwitching = false;
  bool switching = false;  // the current entry may change kind at a piece
  bool newModelForced = false;  // this solid entry starts a new model
};
