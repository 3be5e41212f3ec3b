#include "pack/AutoEntryEncoder.h"

#include <algorithm>

#include "run/ErrorReport.h"

namespace {

constexpr size_t kInputPiece = 1u << 18;  // LZ input per step, keeping the pending output small
constexpr size_t kDrainSize = 1u << 16;
constexpr size_t kTrialSample = 1u << 20;  // bytes of an entry packed both ways
constexpr uint64_t kTrialMinimum = 16u << 10;  // smaller entries follow the entry before
// PPM is taken when its sample is at least this much smaller (in 1/64): it decodes several
// times slower than LZ, so a near tie goes to LZ. (The first 256 KiB of a tar of locale
// sources: PPM 3.8 % smaller; its first MiB: 10.8 %; all of it: 8 %.)
constexpr uint64_t kPpmMargin = 62;

// Text, possibly in a tar or with some binary framing: few control bytes other than the
// white space ones, and not too many zero bytes (tar headers and their padding have them).
bool LooksLikeText(const uint8_t* data, size_t size) {
  if (size == 0) return false;
  size_t zeros = 0, controls = 0;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    if (b == 0) {
      ++zeros;
    } else if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') || b == 0x7F) {
      ++controls;
    }
  }
  return controls * 50 <= size && zeros * 5 <= size;
}

}  // namespace

AutoEntryEncoder::AutoEntryEncoder(const LzEncodeOptions& lzOptions,
                                   const PpmEncodeOptions& ppmOptions)
    : lz(lzOptions),
      ppm(ppmOptions, static_cast<uint8_t>(MethodStored + lzOptions.level)),
      ppmOptions(ppmOptions),
      trialLz([&] {
        LzEncodeOptions o = lzOptions;
        o.autoFilters = false;
        o.filter = LzFilterNone;
        return o;
      }()),
      trialMinimum(kTrialMinimum) {}

bool AutoEntryEncoder::BeginEntry(uint64_t size, bool solid, PackedSink&) {
  if (!lz.Allocate()) return false;
  switching = false;
  if (!solid) ppm.NoteNonSolidStart();
  lz.BeginEntry(solid, size);
  entrySize = size;
  solidEntry = solid;
  chosen = false;
  usePpm = false;
  return true;
}

// The sample packed by a fresh model with `options`, literals only; 0 when no pool.
size_t AutoEntryEncoder::TrialFixedPpm(const uint8_t* data, size_t size,
                                       const PpmEncodeOptions& options) {
  std::vector<uint8_t> out;
  PpmEncodeOptions o = options;
  o.minMatch = 0;
  trialPpm.ResetEscape();
  if (!trialPpm.StartNewModel(out, o, PpmEncoder::ChooseEscape(data, size))) return 0;
  trialPpm.EncodeLiterals(data, size);
  trialPpm.EndEntry();
  return out.size();
}

// The sample's PPM size; `newModel`: the entry would start a new model (with chosenOptions
// when the parameters are searched).
size_t AutoEntryEncoder::TrialPpmSize(const uint8_t* data, size_t size, bool& newModel) {
  newModel = !solidEntry || !ppm.HasModel();
  if (!searchParameters) return TrialFixedPpm(data, size, ppmOptions);
  size_t packed = 0;
  if (!newModel) {
    // Going on with the model pays unless the entry would run it out of memory.
    packed = TrialFixedPpm(data, size, ppm.Options());
    const PpmModel& model = ppm.Model();
    const uint64_t growth = PpmParameterChoice::PredictPoolBytes(
        PpmParameterChoice::UsedBytes(trialPpm.Model()), trialPpm.Model().Pool().TextPos(), size,
        entrySize);
    newModel = packed == 0 ||
               PpmParameterChoice::UsedBytes(model) + growth > uint64_t(model.Pool().Size());
    if (!newModel) return packed;
  }
  PpmParameterTrial trial;
  if (!PpmParameterChoice::Choose(data, size, entrySize, parameterLimits, trial)) return 0;
  chosenOptions = trial.options;
  return trial.packedSample;
}

bool AutoEntryEncoder::TrialPrefersPpm(const uint8_t* data, size_t size) {
  size = std::min(size, kTrialSample);
  bool newModel = false;
  const size_t ppmSize = TrialPpmSize(data, size, newModel);
  if (ppmSize == 0) return false;
  std::vector<uint8_t> lzOut;
  if (!EncodeLzEntry(trialLz, data, size, false, lzOut)) return false;
  const bool prefer = uint64_t(ppmSize) * 64 < uint64_t(lzOut.size()) * kPpmMargin;
  if (prefer && newModel && searchParameters) {
    ppm.SetOptions(chosenOptions);
    if (solidEntry && ppm.HasModel()) {
      ppm.StartNewModelNext();
      newModelForced = true;
    }
  }
  return prefer;
}

void AutoEntryEncoder::Choose(const uint8_t* data, size_t size, PackedSink& sink) {
  chosen = true;
  newModelForced = false;
  if (LooksLikeText(data, std::min(size, kTrialSample))) {
    usePpm = entrySize < trialMinimum ? lastWasPpm && solidEntry : TrialPrefersPpm(data, size);
  }
  lastWasPpm = usePpm;
  // With piece switching on, a text entry of several pieces may change kind from piece to
  // piece; an entry through a forced filter cannot (its filter blocks span the pieces).
  switching = pieceSwitching && entrySize > size && lz.Options().filter == LzFilterNone &&
              LooksLikeText(data, std::min(size, kTrialSample));
  if (switching) lz.SkipBlockTrial();
  if (!usePpm) {
    ++lzEntries;
    return;
  }
  ++ppmEntries;
  if (!solidEntry || !ppm.HasModel() || newModelForced) ++ppmModels;
  lz.LeaveForOtherBlock(pending);
  Drain(sink);
  if (!ppm.BeginEntry(entrySize, solidEntry, sink)) OutOfMemory();
}

void AutoEntryEncoder::Drain(PackedSink& sink) {
  if (!pending.empty()) sink.Put(pending.data(), pending.size());
  pending.clear();
}

// A later piece of a switching entry: the kind that packs it smaller, by the same trial as
// the entry's first piece (fresh models on both sides). Pieces that do not look like text
// only leave PPM (they are tried while PPM is in use); short pieces keep the kind in use.
bool AutoEntryEncoder::PiecePrefersPpm(const uint8_t* data, size_t size) {
  if (size < trialMinimum) return usePpm;
  size = std::min(size, kTrialSample);
  if (!usePpm && !LooksLikeText(data, size)) return false;
  const size_t ppmSize = TrialFixedPpm(data, size, ppm.HasModel() ? ppm.Options() : ppmOptions);
  if (ppmSize == 0) return false;
  std::vector<uint8_t> lzOut;
  if (!EncodeLzEntry(trialLz, data, size, false, lzOut)) return usePpm;
  return uint64_t(ppmSize) * 64 < uint64_t(lzOut.size()) * kPpmMargin;
}

void AutoEntryEncoder::SwitchKind(bool toPpm, PackedSink& sink) {
  if (toPpm) {
    // The LZ blocks so far are coded and closed; a PPM block header follows.
    if (!lz.EndForOtherBlock(pending)) {
      switching = false;
      return;
    }
    Drain(sink);
    if (!ppm.HasModel()) ++ppmModels;
    ppm.BeginBlockInEntry();
  } else {
    // (escape, 0): an LZ block header with new tables follows.
    ppm.EndBlock(sink);
  }
  usePpm = toPpm;
  ++kindSwitches;
}

void AutoEntryEncoder::Encode(const uint8_t* data, size_t size, PackedSink& sink) {
  if (size == 0) return;
  if (!chosen) {
    Choose(data, size, sink);
  } else if (switching) {
    const bool toPpm = PiecePrefersPpm(data, size);
    if (toPpm != usePpm) SwitchKind(toPpm, sink);
  }
  if (usePpm) {
    ppm.Encode(data, size, sink);
    lz.PassThrough(data, size);
    return;
  }
  while (size > 0) {
    const size_t n = size < kInputPiece ? size : kInputPiece;
    lz.Encode(data, n, pending);
    data += n;
    size -= n;
    if (pending.size() >= kDrainSize) Drain(sink);
  }
}

void AutoEntryEncoder::FinishEntry(PackedSink& sink) {
  if (!chosen) {
    chosen = true;
    lastWasPpm = false;
    ++lzEntries;
  }
  if (usePpm) {
    ppm.FinishEntry(sink);
    return;
  }
  lz.FinishEntry(pending);
  Drain(sink);
}
