/*
 * Encodes PPM blocks that the extractor's decoder reads back with the same model. A block starts
 * with StartNewModel or ContinueModel, which write its parameter bytes and restart the range
 * coder; literals, matches and end codes follow, and EndBlock or EndEntry flushes. Literals and
 * control codes go through EncodeSymbol, which codes in the current context and, after an escape,
 * in suffix contexts with the symbols already seen masked out. EncodeEntry may pack an entry
 * twice, with and without matches, and keep the smaller.
 */
#include "pack/PpmEncoder.h"

#include "pack/PpmMatchFinder.h"

#include <utility>

// Orders above 16 go in steps of 3 so they fit the 5-bit code: 20 becomes 16 + 4/3*3 = 19, and 17
// or 18 become 16.
int PpmEncoder::RepresentableOrder(int order) {
  if (order < 2) return 2;
  if (order <= 16) return order;
  if (order >= 64) return 64;
  return 16 + (order - 16) / 3 * 3;
}

uint8_t PpmEncoder::ChooseEscape(const uint8_t* data, size_t size) {
  size_t counts[256] = {};
  for (size_t i = 0; i < size; ++i) ++counts[data[i]];
  int best = 2;  // the default escape byte wins ties: it costs no parameter byte
  // Strict less keeps 2 on ties with it; among other equal counts the lowest byte wins.
  for (int b = 0; b < 256; ++b)
    if (counts[b] < counts[best]) best = b;
  return uint8_t(best);
}

bool PpmEncoder::StartNewModel(std::vector<uint8_t>& out, const PpmEncodeOptions& options,
                               uint8_t escape) {
  int order = RepresentableOrder(options.order);
  // Order 6 gives 5, order 19 gives 16, order 64 gives 16 + 48/3 - 1 = 31.
  int code = order <= 16 ? order - 1 : 16 + (order - 16) / 3 - 1;
  // Clamped to 1-256 so that memoryMb - 1 fits the memory byte; 0 becomes 1 and is written as 0.
  uint32_t memoryMb = options.memoryMb < 1 ? 1 : options.memoryMb > 256 ? 256 : options.memoryMb;
  if (!model.Start(order, PpmPoolBytes(uint8_t(memoryMb - 1)))) return false;
  uint8_t flags = uint8_t(kPpmBlockBit | kPpmNewModel | code);
  if (escape != escapeInUse) flags |= kPpmNewEscape;
  out.push_back(flags);
  out.push_back(uint8_t(memoryMb - 1));
  if (flags & kPpmNewEscape) out.push_back(escape);
  escapeInUse = escape;
  coder.Start(&out);
  return true;
}

bool PpmEncoder::ContinueModel(std::vector<uint8_t>& out, uint8_t escape) {
  // Going on needs a model already started; otherwise nothing is written.
  if (!model.HasContext()) return false;
  uint8_t flags = kPpmBlockBit;
  if (escape != escapeInUse) flags |= kPpmNewEscape;
  out.push_back(flags);
  if (flags & kPpmNewEscape) out.push_back(escape);
  escapeInUse = escape;
  coder.Start(&out);
  return true;
}

void PpmEncoder::EncodeLiteral(uint8_t byte) {
  EncodeSymbol(byte);
  if (byte == escapeInUse) EncodeSymbol(kLiteralEscape);
}

void PpmEncoder::EncodeLiterals(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) EncodeLiteral(data[i]);
}

void PpmEncoder::EncodeMatch(uint32_t distance, uint32_t length) {
  // Distance must be 2 or more; distance 70000 and length 40 send 0x01, 0x11, 0x6E and 8.
  uint32_t d = distance - 2;
  EncodeSymbol(uint8_t(escapeInUse));
  EncodeSymbol(kMatch);
  EncodeSymbol(uint8_t(d >> 16));
  EncodeSymbol(uint8_t(d >> 8));
  EncodeSymbol(uint8_t(d));
  EncodeSymbol(uint8_t(length - kMinMatch));
}

void PpmEncoder::EndBlock() {
  EncodeSymbol(uint8_t(escapeInUse));
  EncodeSymbol(kEndBlock);
  coder.Flush();
}

void PpmEncoder::EndEntry() {
  EncodeSymbol(uint8_t(escapeInUse));
  EncodeSymbol(kEndEntry);
  coder.Flush();
}

bool PpmEncoder::EncodeEntry(const uint8_t* data, size_t size, const PpmEncodeOptions& options,
                             std::vector<uint8_t>& out) {
  // Without matches, or when one pass is wanted, a single pass writes straight to `out`.
  if (options.minMatch == 0 || !options.keepSmaller) return EncodeOnce(data, size, options, out);
  // Matches pay on data with far repeats but cost the model its context; keep the smaller.
  std::vector<uint8_t> withMatches, literalsOnly;
  PpmEncodeOptions plain = options;
  plain.minMatch = 0;
  PpmEncoder other;
  if (!EncodeOnce(data, size, options, withMatches)) return false;
  if (!other.EncodeOnce(data, size, plain, literalsOnly)) return false;
  if (literalsOnly.size() < withMatches.size()) {
    // The model and escape byte are swapped too, so this encoder's state matches the bytes kept
    // for a later ContinueModel.
    model.Swap(other.model);
    std::swap(escapeInUse, other.escapeInUse);
    withMatches.swap(literalsOnly);
  }
  out.insert(out.end(), withMatches.begin(), withMatches.end());
  return true;
}

bool PpmEncoder::EncodeOnce(const uint8_t* data, size_t size, const PpmEncodeOptions& options,
                            std::vector<uint8_t>& out) {
  // Compared against 2, as after a non-solid start, so the escape byte is written whenever the
  // chosen one differs.
  ResetEscape();
  if (!StartNewModel(out, options, ChooseEscape(data, size))) return false;
  if (options.minMatch == 0) {
    EncodeLiterals(data, size);
  } else {
    // Clamped to 32-287, the lengths the match length byte can carry.
    uint32_t minLength = options.minMatch < kMinMatch ? kMinMatch : options.minMatch;
    if (minLength > kMaxMatch) minLength = kMaxMatch;
    PpmMatchFinder finder;
    finder.Reset(data, size);
    for (size_t pos = 0; pos < size;) {
      uint32_t distance = 0;
      uint32_t length = finder.Find(pos, minLength, kMaxMatch, distance);
      if (length != 0 && distance >= 2) {
        EncodeMatch(distance, length);
        // Covered positions join the finder too, as it needs every position inserted in order.
        for (uint32_t i = 0; i < length; ++i) finder.Insert(pos + i);
        pos += length;
      } else {
        EncodeLiteral(data[pos]);
        finder.Insert(pos);
        ++pos;
      }
    }
  }
  EndEntry();
  return true;
}

void PpmEncoder::EncodeSymbol(uint8_t symbol) {
  PpmModel& m = model;
  uint32_t context = m.minContext;
  uint32_t numStats = m.NumStats(context);
  // With several states the first codes as [0, its frequency), later ones at the running sum
  // before them, and a miss codes the escape as [sum, total).
  if (numStats != 1) {
    uint32_t s = m.Stats(context);
    uint32_t total = m.SummFreq(context);
    uint32_t low = m.Freq(s);
    if (m.Symbol(s) == symbol) {
      coder.Encode(0, low, total);
      m.FoundFirstState(s, low, total);
    } else {
      m.prevSuccess = 0;
      for (uint32_t left = numStats - 1;;) {
        s += PpmModel::kStateSize;
        uint32_t f = m.Freq(s);
        if (m.Symbol(s) == symbol) {
          coder.Encode(low, low + f, total);
          m.FoundLaterState(s);
          break;
        }
        low += f;
        if (--left == 0) {
          coder.Encode(low, total, total);
          m.EscapeFirstContext(context, numStats);
          break;
        }
      }
    }
  } else {
    // One state: a 14-bit probability p gives [0, p) for a hit and [p, kBinScale) for a miss.
    uint16_t* entry = m.BinaryEntry(context);
    uint32_t p = *entry;
    if (m.Symbol(PpmModel::OneState(context)) == symbol) {
      coder.EncodeShift(0, p, 14);
      m.BinaryHit(context, entry);
    } else {
      coder.EncodeShift(p, PpmModel::kBinScale, 14);
      m.BinaryMiss(context, entry);
    }
  }
  while (!m.foundState) {
    coder.Normalize();
    // The root context holds every byte, so a suffix with the symbol always exists.
    if (!m.StepToSuffix()) return;
    EncodeInMaskedContext(symbol);
  }
  m.FinishSymbol();
  coder.Normalize();
}

void PpmEncoder::EncodeInMaskedContext(uint8_t symbol) {
  PpmModel& m = model;
  uint32_t context = m.minContext;
  uint32_t numStats = m.NumStats(context);
  uint32_t diff = numStats - m.numMasked;
  uint32_t escFreq;
  PpmSeeContext* see = m.EscapeEstimate(context, numStats, diff, escFreq);

  // As in the decoder: one pass of fixed length over the whole array, or, when the number of
  // unmasked states is not `diff`, the walk up to the diff-th unmasked state.
  const uint8_t* first = m.heap + m.Stats(context);
  const uint8_t* end = first + numStats * PpmModel::kStateSize;
  const uint8_t* found = nullptr;
  uint32_t sum = 0, n = 0, foundLow = 0;
  // Each unmasked state adds 0x10000 plus its frequency, kept by the weight, so the high half
  // counts states and the low half sums frequencies.
  if (numStats <= 256) {  // the sum fits the low 16 bits
    uint32_t both = 0;
    for (const uint8_t* p = first; p != end; p += PpmModel::kStateSize) {
      uint32_t weight = m.Weight(p[0]);
      if (p[0] == symbol && weight) {
        found = p;
        foundLow = both & 0xFFFF;
      }
      both += (p[1] + 0x10000u) & weight;
    }
    sum = both & 0xFFFF;
    n = both >> 16;
  }
  // When the count disagrees with diff, the slow walk stops at the diff-th unmasked state and
  // moves end there, which limits the masking below.
  if (n != diff) {
    found = nullptr;
    sum = n = 0;
    for (const uint8_t* p = first;; p += PpmModel::kStateSize) {
      if (!m.Weight(p[0])) continue;
      if (p[0] == symbol) {
        found = p;
        foundLow = sum;
      }
      sum += p[1];
      if (++n == diff) {
        end = p + PpmModel::kStateSize;
        break;
      }
    }
  }
  // The escape takes the top [sum, scale) of the range.
  uint32_t scale = sum + escFreq;
  if (found) {
    coder.Encode(foundLow, foundLow + found[1], scale);
    m.FoundMaskedState(see, uint32_t(found - m.heap));
  } else {
    coder.Encode(sum, scale, scale);
    // The states up to end are masked so suffix contexts leave their symbols out.
    for (const uint8_t* p = first; p != end; p += PpmModel::kStateSize) m.MaskSymbol(p[0]);
    m.EscapeMaskedContext(see, scale);
  }
}
