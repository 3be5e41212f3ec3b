#include "pack/PpmParameterChoice.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;
// A trial pool: enough for any order on the largest sample without a restart.
constexpr uint32_t kTrialMemoryMb = 96;
// Extrapolated use times 5/4: on the locale and header tars the first MiB predicted the
// whole file's use within about 20 % either way.
constexpr uint64_t kMarginNumerator = 5;
constexpr uint64_t kMarginDenominator = 4;
// The text area may take at most an eighth of the pool before the model restarts.
constexpr uint64_t kTextShare = 8;

}  // namespace

constexpr int PpmParameterChoice::kOrders[];
constexpr uint32_t PpmParameterChoice::kOrderWeights[];

uint64_t PpmParameterChoice::UsedBytes(const PpmModel& model) {
  const PpmMemoryPool& pool = model.Pool();
  if (!pool.IsAllocated()) return 0;
  return uint64_t(pool.TextPos()) + (pool.LowUnit() - pool.UnitsStart()) +
         (pool.Size() - pool.HighUnit());
}

// a * b / c, saturating (a and c below 2^32): integers only, so that every build of the
// packer predicts, and so packs, the same.
static uint64_t MulDivSaturating(uint64_t a, uint64_t b, uint64_t c) {
  const uint64_t q = b / c, r = b % c;
  if (q != 0 && a > UINT64_MAX / q) return UINT64_MAX;
  const uint64_t whole = a * q, part = a * r / c;
  return whole > UINT64_MAX - part ? UINT64_MAX : whole + part;
}

uint64_t PpmParameterChoice::PredictPoolBytes(uint64_t usedBytes, uint64_t textBytes,
                                              size_t sampleSize, uint64_t entrySize) {
  if (sampleSize == 0) return 0;
  const uint64_t entry = std::max<uint64_t>(entrySize, sampleSize);
  const uint64_t all = MulDivSaturating(usedBytes, entry, sampleSize);
  const uint64_t text = MulDivSaturating(textBytes * kTextShare, entry, sampleSize);
  const uint64_t need = std::max(all, text);
  return need > UINT64_MAX / kMarginNumerator ? UINT64_MAX
                                              : need * kMarginNumerator / kMarginDenominator;
}

namespace {

struct TrialOutcome {
  bool ran = false;
  size_t packed = 0;
  uint64_t need = 0;  // predicted pool bytes for the entry; UINT64_MAX: more than any
};

// The sample packed by a fresh model of `order` in a trial pool.
TrialOutcome RunTrial(const uint8_t* sample, size_t sampleSize, uint64_t entrySize, int order,
                      uint8_t escape) {
  TrialOutcome outcome;
  PpmEncodeOptions options;
  options.order = order;
  options.memoryMb = kTrialMemoryMb;
  options.minMatch = 0;
  PpmEncoder trial;
  std::vector<uint8_t> out;
  if (!trial.StartNewModel(out, options, escape)) return outcome;
  trial.EncodeLiterals(sample, sampleSize);
  trial.EndEntry();
  const PpmModel& model = trial.Model();
  // A trial that restarted says nothing reliable about its need: it needs more than all.
  outcome.need = model.restartCount != 0 ? UINT64_MAX
                                         : PpmParameterChoice::PredictPoolBytes(
                                               PpmParameterChoice::UsedBytes(model),
                                               model.Pool().TextPos(), sampleSize, entrySize);
  outcome.packed = out.size();
  outcome.ran = true;
  return outcome;
}

}  // namespace

bool PpmParameterChoice::Choose(const uint8_t* sample, size_t sampleSize, uint64_t entrySize,
                                const PpmParameterLimits& limits, PpmParameterTrial& result) {
  const uint8_t escape = PpmEncoder::ChooseEscape(sample, sampleSize);
  TrialOutcome outcomes[kOrderCount];
  auto runTrial = [&](int i) {
    outcomes[i] = RunTrial(sample, sampleSize, entrySize, kOrders[i], escape);
  };
  if (limits.twoThreads) {
    // Orders 8 and 12 (indices 2 and 3) beside 5, 6 and 16, which take about as long.
    static_assert(kOrderCount == 5 && kOrders[2] == 8 && kOrders[3] == 12, "the split below");
    std::thread other([&] {
      runTrial(2);
      runTrial(3);
    });
    runTrial(0);
    runTrial(1);
    runTrial(4);
    other.join();
  } else {
    for (int i = 0; i < kOrderCount; ++i) runTrial(i);
  }
  bool any = false;
  uint64_t bestWeighted = 0;
  for (int i = 0; i < kOrderCount; ++i) {
    const TrialOutcome& o = outcomes[i];
    if (!o.ran) continue;
    const bool fits = o.need <= uint64_t(limits.maxMemoryMb) * kMiB;
    if (any && !fits) continue;  // the lowest order is kept even when nothing fits
    const uint64_t weighted = uint64_t(o.packed) * (1024 + kOrderWeights[i]);
    if (any && weighted >= bestWeighted) continue;
    any = true;
    bestWeighted = weighted;
    result.options = PpmEncodeOptions();
    result.options.order = kOrders[i];
    result.options.minMatch = 0;
    const uint64_t mb = o.need == UINT64_MAX ? limits.maxMemoryMb : (o.need + kMiB - 1) / kMiB;
    result.options.memoryMb =
        uint32_t(std::min<uint64_t>(limits.maxMemoryMb, std::max<uint64_t>(limits.minMemoryMb, mb)));
    result.packedSample = o.packed;
    result.predictedBytes = o.need;
  }
  return any;
}
