// The PPM context model (variant H) shared by the block decoder and the packer's encoder.
// Coding a symbol walks the same steps on both sides; the coders only differ in how they pick
// the symbol (from a range count, or from the byte to encode), so every change of the model
// goes through the operations below.
//
// Records in the pool, at 32-bit byte offsets (0 is no reference):
//   state (6 bytes):    symbol u8 @0, frequency u8 @1, successor u32 @2
//   context (12 bytes): symbol count u16 @0; then either total frequency u16 @2 and state
//                       array u32 @4, or (one symbol) the state itself @2; suffix u32 @8
// A successor at or below the text position points into the text area (a context that is not
// built yet); above it, it is a context.
#pragma once
#include <cstdint>
#include <cstring>

#include "platform/CompilerHints.h"
#include "unpack/PpmMemoryPool.h"

// Secondary escape estimation: an adaptive mean of escape frequencies.
struct PpmSeeContext {
  uint16_t summ;
  uint8_t shift;
  uint8_t count;

  void Init(uint32_t value) {
    shift = 3;
    summ = uint16_t(value << shift);
    count = 4;
  }
  uint32_t Mean() {
    uint32_t r = summ >> shift;
    summ = uint16_t(summ - r);
    return r + (r == 0);
  }
  void Update() {
    if (shift < 7 && --count == 0) {
      summ = uint16_t(summ + summ);
      count = uint8_t(3 << shift++);
    }
  }
};

// The flags byte that opens a PPM block: the block-kind bit (set: PPM), whether a new model
// starts (its memory byte follows the flags) and whether a new escape byte follows, and in
// the low five bits the new model's order code.
constexpr uint8_t kPpmBlockBit = 0x80;
constexpr uint8_t kPpmNewEscape = 0x40;
constexpr uint8_t kPpmNewModel = 0x20;
constexpr uint8_t kPpmOrderBits = 0x1F;

// Block parameters: the order of a new model from its flags byte (orders 2-16 step 1, then
// 19, 22 ... 64; 1 means "no model"), and the pool size from its memory byte.
inline int PpmOrderFromFlags(uint8_t flags) {
  int order = (flags & kPpmOrderBits) + 1;
  return order > 16 ? 16 + (order - 16) * 3 : order;
}
inline uint32_t PpmPoolBytes(uint8_t memoryByte) { return (uint32_t(memoryByte) + 1) << 20; }

// Fixed index tables of the model.
struct PpmTables {
  uint8_t countClass[256];   // by a symbol count (minus 1): class of the escape contexts
  uint8_t singleClass[256];  // by the suffix's symbol count minus 1: single-symbol column
  uint8_t hiBitFlag[256];    // 0x08 for bytes 0x40 and above
  uint8_t escapeFromProbability[16];

  constexpr PpmTables() : countClass(), singleClass(), hiBitFlag(), escapeFromProbability() {
    int i = 0;
    for (; i < 3; ++i) countClass[i] = uint8_t(i);
    // then each value k from 3 on occurs k - 2 times
    for (int value = 3, left = 1, step = 1; i < 256; ++i) {
      countClass[i] = uint8_t(value);
      if (--left == 0) {
        left = ++step;
        ++value;
      }
    }
    for (i = 0; i < 256; ++i) singleClass[i] = uint8_t(i == 0 ? 0 : i == 1 ? 2 : i <= 10 ? 4 : 6);
    for (i = 0; i < 256; ++i) hiBitFlag[i] = uint8_t(i < 0x40 ? 0 : 0x08);
    const uint8_t escapes[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
    for (i = 0; i < 16; ++i) escapeFromProbability[i] = escapes[i];
  }
};

inline constexpr PpmTables kPpmTables{};

class PpmModel {
 public:
  static constexpr int kMaxOrder = 64;
  static constexpr uint32_t kMaxFreq = 124;
  static constexpr uint32_t kBinScale = 1 << 14;
  static constexpr uint32_t kStateSize = 6;
  static constexpr uint32_t kContextSize = 12;

  PpmModel() = default;
  PpmModel(const PpmModel&) = delete;
  PpmModel& operator=(const PpmModel&) = delete;

  // Makes the pool `poolBytes` large (kept when it already is) and starts a new model of
  // order `order` (2-64). False when the pool cannot be allocated.
  bool Start(int order, uint32_t poolBytes);
  void Release();
  // Exchanges the whole model, pool included (the packer keeps the better of two tries).
  void Swap(PpmModel& other);
  bool HasPool() const { return pool.IsAllocated(); }
  bool HasContext() const { return pool.IsAllocated() && minContext != 0; }
  const PpmMemoryPool& Pool() const { return pool; }

  // ---- record access ----
  uint8_t Symbol(uint32_t s) const { return heap[s]; }
  uint32_t Freq(uint32_t s) const { return heap[s + 1]; }
  void SetFreq(uint32_t s, uint32_t f) { heap[s + 1] = uint8_t(f); }
  uint32_t Successor(uint32_t s) const { return Load32(s + 2); }
  void SetSuccessor(uint32_t s, uint32_t v) { Store32(s + 2, v); }
  uint32_t NumStats(uint32_t c) const { return Load16(c); }
  void SetNumStats(uint32_t c, uint32_t n) { Store16(c, uint16_t(n)); }
  uint32_t SummFreq(uint32_t c) const { return Load16(c + 2); }
  void SetSummFreq(uint32_t c, uint32_t v) { Store16(c + 2, uint16_t(v)); }
  uint32_t Stats(uint32_t c) const { return Load32(c + 4); }
  void SetStats(uint32_t c, uint32_t v) { Store32(c + 4, v); }
  uint32_t Suffix(uint32_t c) const { return Load32(c + 8); }
  void SetSuffix(uint32_t c, uint32_t v) { Store32(c + 8, v); }
  static uint32_t OneState(uint32_t c) { return c + 2; }

  // A whole context, or a whole array of `count` states, lies inside the used pool.
  bool IsContext(uint32_t c) const { return pool.HoldsRecord(c, kContextSize); }
  bool IsStateArray(uint32_t s, uint32_t count) const {
    return pool.HoldsRecord(s, count * kStateSize);
  }

  // ---- coding steps in the first (unmasked) context ----

  // The first state of the current context was coded (its frequency `freq`, the total `total`).
  void FoundFirstState(uint32_t s, uint32_t freq, uint32_t total) {
    prevSuccess = 2 * freq > total;
    runLength += prevSuccess;
    foundState = s;
    SetFreq(s, freq + 4);
    SetSummFreq(minContext, total + 4);
    if (freq + 4 > kMaxFreq) Rescale(minContext);
  }
  // A later state `s` of the current context was coded (previous success already cleared).
  void FoundLaterState(uint32_t s) {
    uint32_t f = Freq(s) + 4;
    SetFreq(s, f);
    SetSummFreq(minContext, SummFreq(minContext) + 4);
    foundState = s;
    if (f > Freq(s - kStateSize)) {
      SwapStates(s, s - kStateSize);
      foundState = s - kStateSize;
      if (f > kMaxFreq) Rescale(minContext);
    }
  }
  // No state of the current context matched: mask them all.
  void EscapeFirstContext(uint32_t c, uint32_t numStats) {
    KIV_PREFETCH(heap + Suffix(c));  // the next context to try
    hiBitsFlag = kPpmTables.hiBitFlag[Symbol(foundState)];
    uint32_t s = Stats(c);
    for (uint32_t i = 0; i < numStats; ++i, s += kStateSize) Mask(s);
    numMasked = numStats;
    foundState = 0;
  }

  // The probability entry of a single-symbol context `c` (its suffix must be a valid context).
  uint16_t* BinaryEntry(uint32_t c) {
    uint32_t s = OneState(c);
    hiBitsFlag = kPpmTables.hiBitFlag[Symbol(foundState)];
    uint32_t f = Freq(s);
    uint32_t row = f > 128 ? 127 : (f ? f - 1 : 0);
    uint32_t col = prevSuccess + kPpmTables.singleClass[(NumStats(Suffix(c)) - 1) & 0xFF] + hiBitsFlag +
                   2 * kPpmTables.hiBitFlag[Symbol(s)] + (runLength < 0 ? 0x20 : 0);
    return &binSumm[row][col];
  }
  void BinaryHit(uint32_t c, uint16_t* entry) {
    uint32_t s = OneState(c);
    foundState = s;
    uint32_t f = Freq(s);
    SetFreq(s, f + (f < 128));
    uint32_t p = *entry;
    *entry = uint16_t(p + 128 - ((p + 32) >> 7));
    prevSuccess = 1;
    ++runLength;
  }
  void BinaryMiss(uint32_t c, uint16_t* entry) {
    KIV_PREFETCH(heap + Suffix(c));  // the next context to try
    uint32_t p = *entry;
    p = uint16_t(p - ((p + 32) >> 7));
    *entry = uint16_t(p);
    initEsc = kPpmTables.escapeFromProbability[p >> 10];
    numMasked = 1;
    Mask(OneState(c));
    prevSuccess = 0;
    foundState = 0;
  }

  // ---- coding steps in masked (suffix) contexts ----

  // Steps to the next shorter context with more symbols than are masked; false when a
  // reference is not a valid context.
  bool StepToSuffix() {
    do {
      ++orderFall;
      minContext = Suffix(minContext);
      if (!IsContext(minContext)) return false;
    } while (NumStats(minContext) <= numMasked);
    return true;
  }
  // The escape frequency of context `c` with `diff` unmasked symbols, and the adaptive
  // context that produced it. A context with fewer than 256 symbols needs a valid suffix.
  PpmSeeContext* EscapeEstimate(uint32_t c, uint32_t numStats, uint32_t diff, uint32_t& freq) {
    if (numStats == 256) {
      freq = 1;
      return &fixedSee;
    }
    int suffixStats = int(NumStats(Suffix(c)));
    PpmSeeContext* see = &seeContexts[kPpmTables.countClass[diff - 1]]
        [(int(diff) < suffixStats - int(numStats)) + 2 * (SummFreq(c) < 11 * numStats) +
         4 * (numMasked > diff) + hiBitsFlag];
    freq = see->Mean();
    return see;
  }
  void Mask(uint32_t s) { MaskSymbol(heap[s]); }
  void MaskSymbol(uint8_t symbol) {
    charMask[symbol] = escCount;
    keepWeight[symbol] = 0;
  }
  void FoundMaskedState(PpmSeeContext* see, uint32_t s) {
    see->Update();
    foundState = s;
    uint32_t f = Freq(s) + 4;
    SetFreq(s, f);
    SetSummFreq(minContext, SummFreq(minContext) + 4);
    if (f > kMaxFreq) Rescale(minContext);
    ++escCount;  // no symbol is masked now (a wrap to 0 clears the mask before it is read)
    KeepAll(true);
    runLength = initRunLength;
  }
  // The masked context escaped with total `scale`; the caller masked the remaining symbols.
  void EscapeMaskedContext(PpmSeeContext* see, uint32_t scale) {
    see->summ = uint16_t(see->summ + scale);
    numMasked = NumStats(minContext);
  }

  // After the symbol was coded: follow the found state to its successor, or update the model.
  void FinishSymbol() {
    uint32_t successor = Successor(foundState);
    // The next context is most often this successor: start loading it.
    KIV_PREFETCH(heap + successor);
    if (orderFall == 0 && successor > pool.TextPos()) {
      minContext = maxContext = successor;
    } else {
      UpdateModel();
      if (escCount == 0) ClearMask();
    }
  }

  // ---- state (public: the coders' hot loops read and write it directly) ----
  uint8_t* heap = nullptr;
  uint32_t minContext = 0;
  uint32_t maxContext = 0;
  uint32_t foundState = 0;
  int maxOrder = 0;
  int orderFall = 0;
  uint32_t numMasked = 0;
  uint32_t initEsc = 0;
  int runLength = 0;
  int initRunLength = 0;
  uint8_t escCount = 0;
  uint32_t prevSuccess = 0;
  uint32_t hiBitsFlag = 0;
  uint8_t charMask[256] = {};
  // The mask as weights: 0 for a masked symbol (charMask equal to escCount), else -1, which a
  // sign-extending load widens to all ones, so that masked contexts sum (frequency + 0x10000)
  // & Weight(symbol): unmasked frequencies in the low 16 bits, their number above.
  int8_t keepWeight[256] = {};
  uint32_t Weight(uint8_t symbol) const { return uint32_t(int32_t(keepWeight[symbol])); }
  PpmSeeContext seeContexts[25][16] = {};
  PpmSeeContext fixedSee = {};
  uint16_t binSumm[128][64] = {};
  uint32_t restartCount = 0;  // restarts after exhausted memory, since Start


 private:
  uint32_t Load32(uint32_t at) const { uint32_t v; std::memcpy(&v, heap + at, 4); return v; }
  void Store32(uint32_t at, uint32_t v) { std::memcpy(heap + at, &v, 4); }
  uint16_t Load16(uint32_t at) const { uint16_t v; std::memcpy(&v, heap + at, 2); return v; }
  void Store16(uint32_t at, uint16_t v) { std::memcpy(heap + at, &v, 2); }
  // Six bytes through registers (the library call a memmove becomes costs more than the copy).
  void CopyState(uint32_t to, uint32_t from) {
    uint32_t head = Load32(from);
    uint16_t tail = Load16(from + 4);
    Store32(to, head);
    Store16(to + 4, tail);
  }
  void SwapStates(uint32_t a, uint32_t b) {
    uint8_t t[kStateSize];
    std::memcpy(t, heap + a, kStateSize);
    std::memcpy(heap + a, heap + b, kStateSize);
    std::memcpy(heap + b, t, kStateSize);
  }
  uint32_t FindState(uint32_t c, uint8_t symbol) const;

  void Restart();
  void RestartAfterExhaustion();
  void ClearMask();
  void KeepAll(bool kept) { std::memset(keepWeight, kept ? -1 : 0, sizeof(keepWeight)); }
  void UpdateModel();
  uint32_t CreateSuccessors(bool skip, uint32_t suffixState);
  void Rescale(uint32_t c);

  PpmMemoryPool pool;
};
