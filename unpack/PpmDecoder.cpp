#include "unpack/PpmDecoder.h"

#include "platform/CompilerHints.h"
#include "run/ErrorReport.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool PpmDecoder::StartBlock(PpmInput& in, int32_t& ppmEscape) {
  input = &in;
  uint8_t flags = in.NextByte();
  bool newModel = (flags & kPpmNewModel) != 0;
  uint8_t memoryByte = 0;
  if (newModel)
    memoryByte = in.NextByte();
  else if (!model.HasPool())
    return false;
  if (flags & kPpmNewEscape) ppmEscape = in.NextByte();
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
// other case leaves through an out-of-line continuation, so this path stays short. It works on
// `c`, the caller's local copy of the range decoder (held in registers: the model's byte
// stores could alias the member), and hands it over to the member around those calls.
KIV_ALWAYS_INLINE int32_t PpmDecoder::DecodeSymbol(Coder& c) {
  PpmModel& m = model;
  uint32_t context = m.minContext;
  if (!m.IsContext(context)) return -1;
  uint32_t numStats = m.NumStats(context);
  if (numStats == 1) {
    // The likely next context is the state's successor: start loading it while this symbol
    // is decoded.
    KIV_PREFETCH(m.heap + m.Successor(PpmModel::OneState(context)));
    if (!m.IsContext(m.Suffix(context))) return -1;
    uint16_t* entry = m.BinaryEntry(context);
    uint32_t p = *entry;  // below kBinScale, so p * width fits the range
    uint32_t width = c.ShiftRange(14);
    if (c.Offset() >= p * width) {
      c.Consume(p, PpmModel::kBinScale);
      m.BinaryMiss(context, entry);
      return WithMemberCoder(c, [&] { return DecodeInSuffixes(); });
    }
    c.Consume(0, p);
    m.BinaryHit(context, entry);
  } else {
    uint32_t s = m.Stats(context);
    if (!m.IsStateArray(s, numStats)) return -1;
    KIV_PREFETCH(m.heap + m.Successor(s));  // the first state is the likely one
    uint32_t total = m.SummFreq(context);
    uint32_t width = c.SplitRange(total);
    if (width == 0) return -1;
    uint32_t high = m.Freq(s);
    // The count is below both the first state's frequency and the total (checked this way
    // round, no product exceeds the range): the first state, found without a division.
    uint32_t bound = high < total ? high : total;
    if (c.Offset() >= bound * width) {
      uint32_t count = c.Offset() / width;
      if (count >= total) return -1;
      return WithMemberCoder(c, [&] { return DecodeLaterState(count, high); });
    }
    c.Consume(0, high);
    m.FoundFirstState(s, high, total);
  }
  uint32_t found = m.foundState;
  uint32_t successor = m.Successor(found);
  if (m.orderFall != 0 || successor <= m.Pool().TextPos())
    return WithMemberCoder(c, [&] { return FinishWithUpdate(); });
  // The next context is this successor: start loading it.
  KIV_PREFETCH(m.heap + successor);
  m.minContext = m.maxContext = successor;
  const int32_t symbol = m.Symbol(found);
  if (!c.IsNormal()) {
    WithMemberCoder(c, [&] {
      coder.NormalizeSlow(*input);
      return 0;
    });
  }
  return symbol;
}

int32_t PpmDecoder::DecodeByte() {
  uint8_t byte;
  uint32_t stored;
  int32_t symbol = DecodeRun(&byte, 1, -1, stored);
  return stored ? byte : symbol;
}

int32_t PpmDecoder::DecodeRun(uint8_t* out, uint32_t room, int32_t stop, uint32_t& stored,
                              const int32_t& inputPos, int32_t inputMark) {
  Coder c = coder;
  uint32_t n = 0;
  int32_t symbol = kRunPaused;
  while (n < room) {
    int32_t decoded = DecodeSymbol(c);
    if (decoded < 0 || decoded == stop) {
      symbol = decoded;
      break;
    }
    out[n++] = uint8_t(decoded);
    if (inputPos > inputMark) break;
  }
  coder = c;
  stored = n;
  return symbol;
}

int32_t PpmDecoder::DecodeRun(uint8_t* out, uint32_t room, int32_t stop, uint32_t& stored) {
  const int32_t never = 0;
  return DecodeRun(out, room, stop, stored, never, 0);
}

// The first context's first state did not match: walk the others, or escape.
int32_t PpmDecoder::DecodeLaterState(uint32_t count, uint32_t high) {
  PpmModel& m = model;
  if (!m.foundState) return -1;
  uint32_t context = m.minContext;
  // Both an escape and the model update after a later state read the suffix next.
  KIV_PREFETCH(m.heap + m.Suffix(context));
  uint32_t numStats = m.NumStats(context);
  uint32_t total = m.SummFreq(context);
  const uint8_t* first = m.heap + m.Stats(context);
  const uint8_t* last = first + (numStats - 1) * PpmModel::kStateSize;
  m.prevSuccess = 0;
  for (const uint8_t* p = first; p != last;) {
    p += PpmModel::kStateSize;
    high += p[1];
    if (high > count) {
      coder.Consume(high - p[1], high);
      m.FoundLaterState(uint32_t(p - m.heap));
      return FinishWithUpdate();
    }
  }
  coder.Consume(high, total);
  m.EscapeFirstContext(context, numStats);
  return DecodeInSuffixes();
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

namespace {

// The index of the first entry of `high` above `count`; one must be.
inline uint32_t FirstAbove(const uint16_t* high, uint32_t count) {
#if defined(__SSE2__)
  // Eight entries per step, compared as signed after flipping the top bit.
  const __m128i flip = _mm_set1_epi16(int16_t(-32768));
  const __m128i bound = _mm_set1_epi16(int16_t(count ^ 0x8000));
  for (uint32_t i = 0;; i += 8) {
    __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(high + i)), flip);
    uint32_t above = uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi16(v, bound)));
    if (above) return i + uint32_t(__builtin_ctz(above)) / 2;
  }
#else
  uint32_t i = 0;
  while (high[i] <= count) ++i;
  return i;
#endif
}

}  // namespace

bool PpmDecoder::DecodeInMaskedContext() {
  PpmModel& m = model;
  uint32_t context = m.minContext;
  uint32_t numStats = m.NumStats(context);
  uint32_t s = m.Stats(context);
  if (!m.IsStateArray(s, numStats)) return false;
  if (numStats != 256 && !m.IsContext(m.Suffix(context))) return false;
  // The escape estimate reads the suffix: start loading it, and sum meanwhile.
  KIV_PREFETCH(m.heap + m.Suffix(context));
  uint32_t diff = numStats - m.numMasked;

  // One pass over the whole array with a fixed trip count: the sum of the unmasked
  // frequencies and their number, and the running sum after each state. The masked symbols
  // all come from longer contexts, which only hold symbols of this one, so the number is
  // `diff` and the pass equals a walk that stops at the diff-th unmasked state; when it is
  // not, that walk is taken instead.
  const uint8_t* first = m.heap + s;
  const uint8_t* end = first + numStats * PpmModel::kStateSize;
  uint16_t high[256 + 8];  // running sums, then entries above any count
  uint32_t sum = 0, n = 0;
  bool summed = numStats <= 256;  // the sums fit 16 bits
  if (summed) {
    // Two states per step. An odd array has a spare state in its last unit (and a state
    // array that ends the pool has the pool's spare bytes after it): that state is summed
    // too, then taken off again.
    uint32_t both = 0;
    const uint8_t* p = first;
    uint16_t* h = high;
    for (uint32_t pairs = (numStats + 1) / 2; pairs; --pairs, p += 2 * PpmModel::kStateSize) {
      both += (p[1] + 0x10000u) & m.Weight(p[0]);
      h[0] = uint16_t(both);
      both += (p[7] + 0x10000u) & m.Weight(p[6]);
      h[1] = uint16_t(both);
      h += 2;
    }
    both -= (p[-5] + 0x10000u) & m.Weight(p[-6]) & (0u - (numStats & 1));
    for (int i = 0; i < 8; ++i) high[numStats + i] = 0xFFFF;
    sum = both & 0xFFFF;
    n = both >> 16;
  }
  uint32_t escFreq;
  PpmSeeContext* see = m.EscapeEstimate(context, numStats, diff, escFreq);
  // Whether this context codes the symbol or escapes, the suffix's states come next (the
  // model update searches them): start loading them too.
  if (numStats != 256) KIV_PREFETCH(m.heap + m.Stats(m.Suffix(context)));
  if (diff > 256) return false;
  if (n != diff) {
    sum = n = 0;
    for (const uint8_t* p = first;; p += PpmModel::kStateSize) {
      if (p == end) return false;
      uint32_t weight = m.Weight(p[0]);
      sum += p[1] & weight;
      n += weight & 1;
      if (n == diff) {
        end = p + PpmModel::kStateSize;
        break;
      }
    }
  }
  uint32_t scale = sum + escFreq;
  uint32_t count = coder.Count(scale);
  if (count >= scale) return false;
  if (count < sum) {
    // The state where the running sum of unmasked frequencies passes the count; a masked
    // state adds nothing, so the one that passes it is unmasked.
    const uint8_t* p;
    uint32_t highCount;
    if (summed) {
      uint32_t i = FirstAbove(high, count);
      p = first + i * PpmModel::kStateSize;
      highCount = high[i];
    } else {
      p = first;
      highCount = 0;
      for (;; p += PpmModel::kStateSize) {
        highCount += p[1] & m.Weight(p[0]);
        if (highCount > count) break;
      }
    }
    coder.Consume(highCount - p[1], highCount);
    m.FoundMaskedState(see, uint32_t(p - m.heap));
  } else {
    coder.Consume(sum, scale);
    // Masking the masked ones again changes nothing.
    for (const uint8_t* p = first; p != end; p += PpmModel::kStateSize) m.MaskSymbol(p[0]);
    m.EscapeMaskedContext(see, scale);
  }
  return true;
}
