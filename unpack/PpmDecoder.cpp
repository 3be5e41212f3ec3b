#include "unpack/PpmDecoder.h"

#include "app/ErrorReport.h"

bool PpmDecoder::StartBlock(PpmInput& in, int32_t& ppmEscape) {
  input = &in;
  uint8_t flags = in.NextByte();
  bool newModel = (flags & 0x20) != 0;
  uint8_t memoryByte = 0;
  if (newModel)
    memoryByte = in.NextByte();
  else if (!model.HasPool())
    return false;
  if (flags & 0x40) ppmEscape = in.NextByte();
  coder.Start(in);
  if (newModel) {
    int order = PpmOrderFromFlags(flags);
    if (order == 1) {
      model.Release();
      return false;
    }
    if (!model.Start(order, PpmPoolBytes(memoryByte))) OutOfMemory();
  }
  return model.HasContext();
}

void PpmDecoder::ReleaseMemory() { model.Release(); }

// The hot path: a symbol found in the first context whose successor is a built context. Every
// other case leaves through an out-of-line continuation, so this path stays short.
int32_t PpmDecoder::DecodeByte() {
  PpmModel& m = model;
  uint32_t context = m.minContext;
  if (!m.IsContext(context)) return -1;
  uint32_t numStats = m.NumStats(context);
  if (numStats == 1) {
    if (!m.IsContext(m.Suffix(context))) return -1;
    uint16_t* entry = m.BinaryEntry(context);
    uint32_t p = *entry;
    if (coder.ShiftCount(14) >= p) {
      coder.Consume(p, PpmModel::kBinScale);
      m.BinaryMiss(context, entry);
      return DecodeInSuffixes();
    }
    coder.Consume(0, p);
    m.BinaryHit(context, entry);
  } else {
    uint32_t s = m.Stats(context);
    if (!m.IsStateArray(s, numStats)) return -1;
    uint32_t total = m.SummFreq(context);
    uint32_t count = coder.Count(total);
    if (count >= total) return -1;
    uint32_t high = m.Freq(s);
    if (count >= high) return DecodeLaterState(count, high);
    coder.Consume(0, high);
    m.FoundFirstState(s, high, total);
  }
  uint32_t found = m.foundState;
  uint32_t successor = m.Successor(found);
  if (m.orderFall != 0 || successor <= m.Pool().TextPos()) return FinishWithUpdate();
  // The next context is this successor: start loading it.
  __builtin_prefetch(m.heap + successor);
  m.minContext = m.maxContext = successor;
  int32_t symbol = m.Symbol(found);
  coder.Normalize(*input);
  return symbol;
}

// The first context's first state did not match: walk the others, or escape.
int32_t PpmDecoder::DecodeLaterState(uint32_t count, uint32_t high) {
  PpmModel& m = model;
  if (!m.foundState) return -1;
  uint32_t context = m.minContext;
  uint32_t numStats = m.NumStats(context);
  uint32_t total = m.SummFreq(context);
  uint32_t s = m.Stats(context);
  m.prevSuccess = 0;
  for (uint32_t left = numStats - 1;;) {
    s += PpmModel::kStateSize;
    uint32_t f = m.Freq(s);
    high += f;
    if (high > count) {
      coder.Consume(high - f, high);
      m.FoundLaterState(s);
      return FinishWithUpdate();
    }
    if (--left == 0) {
      coder.Consume(high, total);
      m.EscapeFirstContext(context, numStats);
      return DecodeInSuffixes();
    }
  }
}

// Every symbol of the current context is masked: try the shorter contexts.
int32_t PpmDecoder::DecodeInSuffixes() {
  PpmModel& m = model;
  while (!m.foundState) {
    coder.Normalize(*input);
    if (!m.StepToSuffix()) return -1;
    if (!DecodeInMaskedContext()) return -1;
  }
  return FinishWithUpdate();
}

int32_t PpmDecoder::FinishWithUpdate() {
  PpmModel& m = model;
  int32_t symbol = m.Symbol(m.foundState);
  m.FinishSymbol();
  coder.Normalize(*input);
  return symbol;
}

bool PpmDecoder::DecodeInMaskedContext() {
  PpmModel& m = model;
  uint32_t context = m.minContext;
  uint32_t numStats = m.NumStats(context);
  uint32_t s = m.Stats(context);
  if (!m.IsStateArray(s, numStats)) return false;
  if (numStats != 256 && !m.IsContext(m.Suffix(context))) return false;
  uint32_t diff = numStats - m.numMasked;
  uint32_t escFreq;
  PpmSeeContext* see = m.EscapeEstimate(context, numStats, diff, escFreq);

  if (diff > 256) return false;
  // Collect the first `diff` unmasked states without a branch on the mask.
  uint32_t end = s + numStats * PpmModel::kStateSize;
  const uint8_t* heap = m.heap;
  const uint8_t esc = m.escCount;
  uint32_t sum = 0, n = 0;
  for (;; s += PpmModel::kStateSize) {
    if (s >= end) return false;
    uint32_t take = m.charMask[heap[s]] != esc;
    candidates[n] = s;
    sum += heap[s + 1] & (0u - take);
    n += take;
    if (n == diff) break;
  }
  uint32_t scale = sum + escFreq;
  uint32_t count = coder.Count(scale);
  if (count >= scale) return false;
  if (count < sum) {
    uint32_t k = 0;
    uint32_t high = m.Freq(candidates[0]);
    while (high <= count) high += m.Freq(candidates[++k]);
    s = candidates[k];
    coder.Consume(high - m.Freq(s), high);
    m.FoundMaskedState(see, s);
  } else {
    coder.Consume(sum, scale);
    for (uint32_t k = 0; k < diff; ++k) m.Mask(candidates[k]);
    m.EscapeMaskedContext(see, scale);
  }
  return true;
}
