/*
 * Builds and adapts the PPM context tree inside the pool. Start allocates the pool, and Restart
 * lays down an order-0 root holding all 256 symbols at frequency 1 and seeds the binary and SEE
 * tables. After each coded symbol, UpdateModel raises the symbol's count in the suffix context and
 * appends it to the text area. It then adds the symbol to every context from maxContext down to
 * minContext, and CreateSuccessors turns text references into real contexts. Rescale halves
 * frequencies once one passes kMaxFreq. Any failed allocation or text overflow rebuilds the model
 * through RestartAfterExhaustion.
 */
#include "unpack/PpmModel.h"

#include <utility>

namespace {

constexpr uint16_t kSingleSymbolInit[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3,
                                           0x64A1, 0x5ABC, 0x6632, 0x6051};

}  // namespace

// A failed allocation releases the whole model, so HasPool is false afterwards.
bool PpmModel::Start(int order, uint32_t poolBytes) {
  if (!pool.Allocate(poolBytes)) {
    Release();
    return false;
  }
  heap = pool.Base();
  // escCount starts at 1, so the zeros Restart writes into charMask mark no symbol as masked.
  escCount = 1;
  maxOrder = order;
  restartCount = 0;
  Restart();
  // fixedSee only serves 256-symbol contexts, where EscapeEstimate fixes the frequency at 1
  // without calling Mean; shift 7 keeps Update from changing it.
  fixedSee.summ = 0;
  fixedSee.shift = 7;
  fixedSee.count = 64;
  return true;
}

void PpmModel::Release() {
  pool.Release();
  heap = nullptr;
  minContext = maxContext = foundState = 0;
}

// Every field moves together with the pool, because heap and all offsets only make sense against
// that pool's memory.
void PpmModel::Swap(PpmModel& other) {
  pool.Swap(other.pool);
  std::swap(heap, other.heap);
  std::swap(minContext, other.minContext);
  std::swap(maxContext, other.maxContext);
  std::swap(foundState, other.foundState);
  std::swap(maxOrder, other.maxOrder);
  std::swap(orderFall, other.orderFall);
  std::swap(numMasked, other.numMasked);
  std::swap(initEsc, other.initEsc);
  std::swap(runLength, other.runLength);
  std::swap(initRunLength, other.initRunLength);
  std::swap(escCount, other.escCount);
  std::swap(prevSuccess, other.prevSuccess);
  std::swap(hiBitsFlag, other.hiBitsFlag);
  std::swap(charMask, other.charMask);
  std::swap(keepWeight, other.keepWeight);
  std::swap(seeContexts, other.seeContexts);
  std::swap(fixedSee, other.fixedSee);
  std::swap(binSumm, other.binSumm);
  std::swap(restartCount, other.restartCount);
}

// Restarting the counter at 1 over a zeroed charMask unmasks every symbol in one step.
void PpmModel::ClearMask() {
  escCount = 1;
  std::memset(charMask, 0, sizeof(charMask));
  KeepAll(true);
}

void PpmModel::Restart() {
  std::memset(charMask, 0, sizeof(charMask));
  KeepAll(escCount != 0);
  pool.Reset();
  // The run length starts at -(min(maxOrder, 12)) - 1: order 6 gives -7, order 40 gives -13.
  initRunLength = -(maxOrder < 12 ? maxOrder : 12) - 1;
  uint32_t root = pool.AllocContext();
  minContext = maxContext = root;
  SetSuffix(root, 0);
  orderFall = maxOrder;
  SetNumStats(root, 256);
  SetSummFreq(root, 257);
  // 256 states of 6 bytes fill 128 units of 12 bytes; foundState starts at symbol 0's state.
  uint32_t stats = pool.AllocUnits(256 / 2);
  SetStats(root, stats);
  foundState = stats;
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t s = stats + i * kStateSize;
    heap[s] = uint8_t(i);
    SetFreq(s, 1);
    SetSuccessor(s, 0);
  }
  runLength = initRunLength;
  prevSuccess = 0;
  // The column's low three bits pick the initial value, repeated in all eight columns equal modulo
  // 8. Rows with higher frequency subtract less, so they start nearer kBinScale.
  for (int i = 0; i < 128; ++i)
    for (int k = 0; k < 8; ++k)
      for (int j = 0; j < 64; j += 8)
        binSumm[i][k + j] = uint16_t(kBinScale - kSingleSymbolInit[k] / (i + 2));
  // Init stores value << 3, so Mean first returns 5*i + 10: 10 for row 0, 130 for row 24.
  for (int i = 0; i < 25; ++i)
    for (int k = 0; k < 16; ++k) seeContexts[i][k].Init(5 * i + 10);
}

void PpmModel::RestartAfterExhaustion() {
  Restart();
  ++restartCount;
  escCount = 0;  // the mask is cleared once the current symbol is done
  KeepAll(false);  // meanwhile every symbol counts as masked
}

uint32_t PpmModel::FindState(uint32_t c, uint8_t symbol) const {
  uint32_t s = Stats(c);
  uint32_t end = s + NumStats(c) * kStateSize;
  // An end at or below the start (no states, or an array running past 2^32) finds nothing without
  // reading.
  if (end <= s) return 0;
  const uint8_t* p = heap + s;
  const uint8_t* stop = heap + end;
  for (; p != stop; p += kStateSize)
    if (*p == symbol) return uint32_t(p - heap);
  return 0;
}

void PpmModel::Rescale(uint32_t c) {
  uint32_t oldCount = NumStats(c);
  uint32_t stats = Stats(c);
  // The found state moves to the front.
  for (uint32_t s = foundState; s != stats; s -= kStateSize) SwapStates(s, s - kStateSize);
  SetFreq(stats, Freq(stats) + 4);
  uint32_t total = SummFreq(c) + 4;
  int escFreq = int(total) - int(Freq(stats));
  uint32_t adder = orderFall != 0;
  uint32_t f = (Freq(stats) + adder) >> 1;
  SetFreq(stats, f);
  total = f;
  uint32_t s = stats;
  for (uint32_t i = oldCount - 1; i; --i) {
    s += kStateSize;
    escFreq -= int(Freq(s));
    f = (Freq(s) + adder) >> 1;
    SetFreq(s, f);
    total += f;
    if (f > Freq(s - kStateSize)) {
      // Keep the states sorted: move this one up past every smaller one.
      uint8_t moving[kStateSize];
      std::memcpy(moving, heap + s, kStateSize);
      uint32_t to = s;
      do {
        CopyState(to, to - kStateSize);
        to -= kStateSize;
      } while (to != stats && f > Freq(to - kStateSize));
      std::memcpy(heap + to, moving, kStateSize);
    }
  }
  // States are sorted, so zero frequencies sit at the end; counting back from the last state finds
  // how many to drop.
  if (Freq(s) == 0) {
    uint32_t zeros = 0;
    do {
      ++zeros;
      s -= kStateSize;
    } while (Freq(s) == 0);
    escFreq += int(zeros);
    uint32_t count = oldCount - zeros;
    SetNumStats(c, count);
    if (count == 1) {
      // The state is copied out first: the free list writes its link at offset 4 of the array, and
      // the inline state at c+2 overwrites the count and array fields. Its frequency is halved
      // once per halving of escFreq down to 1; escFreq 6 gives two halvings.
      uint8_t state[kStateSize];
      std::memcpy(state, heap + stats, kStateSize);
      uint32_t freq = state[1];
      do {
        freq -= freq >> 1;
        escFreq >>= 1;
      } while (escFreq > 1);
      state[1] = uint8_t(freq);
      pool.FreeUnits(stats, (oldCount + 1) >> 1);
      foundState = OneState(c);
      std::memcpy(heap + foundState, state, kStateSize);
      return;
    }
  }
  // The escape frequency is halved, rounding up: 7 becomes 4.
  escFreq -= escFreq >> 1;
  SetSummFreq(c, total + uint32_t(escFreq));
  // Two states share a unit, so 5 states take 3 units.
  uint32_t oldUnits = (oldCount + 1) >> 1;
  uint32_t newUnits = (NumStats(c) + 1) >> 1;
  if (oldUnits != newUnits) SetStats(c, pool.ShrinkUnits(stats, oldUnits, newUnits));
  foundState = Stats(c);
}

// Collects states whose successor still equals upBranch while walking suffixes, stopping at the
// first one with a different successor; that context becomes the parent. Returns the deepest new
// context, c itself when nothing was collected, or 0 when a lookup or allocation fails.
uint32_t PpmModel::CreateSuccessors(bool skip, uint32_t suffixState) {
  uint32_t chain[kMaxOrder + 2];
  int depth = 0;
  uint32_t c = minContext;
  uint32_t upBranch = Successor(foundState);
  uint8_t symbol = Symbol(foundState);
  bool walk = true;
  if (!skip) {
    chain[depth++] = foundState;
    if (!Suffix(c)) walk = false;
  }
  if (walk) {
    uint32_t s = 0;
    // A state UpdateModel already found in the first suffix is used without searching again.
    bool entered = suffixState != 0;
    if (entered) {
      s = suffixState;
      c = Suffix(c);
    }
    for (;;) {
      if (!entered) {
        c = Suffix(c);
        if (NumStats(c) != 1) {
          s = FindState(c, symbol);
          if (!s) return 0;
        } else {
          s = OneState(c);
        }
      }
      entered = false;
      if (Successor(s) != upBranch) {
        c = Successor(s);
        break;
      }
      // chain holds at most kMaxOrder + 2 states; a longer walk gives up with 0.
      if (depth == kMaxOrder + 2) return 0;
      chain[depth++] = s;
      if (!Suffix(c)) break;
    }
  }
  if (depth == 0) return c;

  // The new contexts hold the symbol that followed in the text, with a frequency inherited
  // from the context they grow from.
  uint8_t upSymbol = heap[upBranch];
  uint32_t upSuccessor = upBranch + 1;
  uint32_t upFreq;
  if (NumStats(c) != 1) {
    if (c <= pool.TextPos()) return 0;
    uint32_t s = FindState(c, upSymbol);
    if (!s) return 0;
    uint32_t cf = Freq(s) - 1;
    uint32_t s0 = SummFreq(c) - NumStats(c) - cf;
    if (s0 == 0) s0 = 1;
    // cf=3, s0=10 gives 2*cf <= s0 and 5*cf > s0, so upFreq 2. cf=20, s0=10 gives 1 + 69/20 = 4.
    upFreq = 1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((2 * cf + 3 * s0 - 1) / (2 * s0)));
  } else {
    upFreq = Freq(OneState(c));
  }
  // chain is unwound from its end, so the shortest context gets its child first and each deeper
  // child takes the previous one as suffix.
  do {
    uint32_t child = pool.AllocContext();
    if (!child) return 0;
    SetNumStats(child, 1);
    uint32_t s = OneState(child);
    heap[s] = upSymbol;
    SetFreq(s, upFreq);
    SetSuccessor(s, upSuccessor);
    SetSuffix(child, c);
    SetSuccessor(chain[--depth], child);
    c = child;
  } while (depth);
  return c;
}

void PpmModel::UpdateModel() {
  uint8_t fsSymbol = Symbol(foundState);
  uint32_t fsFreq = Freq(foundState);
  uint32_t fsSuccessor = Successor(foundState);
  uint32_t suffixState = 0;
  uint32_t c = Suffix(minContext);

  // The symbol's entry in the suffix context gains too.
  if (fsFreq < kMaxFreq / 4 && c != 0) {
    if (NumStats(c) != 1) {
      uint32_t s = Stats(c);
      if (Symbol(s) != fsSymbol) {
        s = FindState(c, fsSymbol);
        // A state that now ties or beats its predecessor swaps forward by one.
        if (s && Freq(s) >= Freq(s - kStateSize)) {
          SwapStates(s, s - kStateSize);
          s -= kStateSize;
        }
      }
      if (s && Freq(s) < kMaxFreq - 9) {
        SetFreq(s, Freq(s) + 2);
        SetSummFreq(c, SummFreq(c) + 2);
      }
      suffixState = s;
    } else {
      suffixState = OneState(c);
      if (Freq(suffixState) < 32) SetFreq(suffixState, Freq(suffixState) + 1);
    }
  }

  if (orderFall == 0) {
    // With orderFall 0, CreateSuccessors skips collecting the found state itself, and its result
    // becomes that state's successor.
    uint32_t next = CreateSuccessors(true, suffixState);
    SetSuccessor(foundState, next);
    if (!next) {
      RestartAfterExhaustion();
      return;
    }
    minContext = maxContext = next;
    return;
  }

  if (!pool.PushText(fsSymbol)) {
    RestartAfterExhaustion();
    return;
  }
  // The new text position becomes the successor of the states added below.
  uint32_t successor = pool.TextPos();
  if (fsSuccessor) {
    if (fsSuccessor <= pool.TextPos()) {
      fsSuccessor = CreateSuccessors(false, suffixState);
      if (!fsSuccessor) {
        RestartAfterExhaustion();
        return;
      }
    }
    // When orderFall reaches 0 the new states point at the real context, and the byte just pushed
    // is withdrawn when maxContext differs from minContext.
    if (--orderFall == 0) {
      successor = fsSuccessor;
      if (maxContext != minContext) pool.UnpushText();
    }
  } else {
    // A state with no successor gets the text position, and the model stays in the current
    // context.
    SetSuccessor(foundState, successor);
    fsSuccessor = minContext;
  }

  // Every context from the longest down to (not including) the current one gets the symbol.
  uint32_t ns = NumStats(minContext);
  // s0 is the current total less one per symbol and less the found frequency beyond 1.
  uint32_t s0 = SummFreq(minContext) - ns - (fsFreq - 1);
  for (c = maxContext; c != minContext; c = Suffix(c)) {
    uint32_t ns1 = NumStats(c);
    if (ns1 != 1) {
      // An even count fills its last unit, so the array grows by one; an odd count still has half
      // a unit spare.
      if ((ns1 & 1) == 0) {
        uint32_t grown = pool.ExpandUnits(Stats(c), ns1 >> 1);
        if (!grown) {
          RestartAfterExhaustion();
          return;
        }
        SetStats(c, grown);
      }
      uint32_t total = SummFreq(c);
      // For ns1=2, ns=10 and total 16: +1 because 4 < 10, then +2 because 8 <= 10 and 16 <= 16.
      total += (2 * ns1 < ns) + 2 * ((4 * ns1 <= ns) & (total <= 8 * ns1));
      SetSummFreq(c, total);
    } else {
      uint32_t stats = pool.AllocUnits(1);
      if (!stats) {
        RestartAfterExhaustion();
        return;
      }
      CopyState(stats, OneState(c));
      SetStats(c, stats);
      uint32_t f = Freq(stats);
      // Below 30 the frequency doubles; otherwise it becomes kMaxFreq - 4 = 120.
      f = f < kMaxFreq / 4 - 1 ? f + f : kMaxFreq - 4;
      SetFreq(stats, f);
      SetSummFreq(c, f + initEsc + (ns > 3));
    }
    uint32_t total = SummFreq(c);
    uint32_t cf = 2 * fsFreq * (total + 6);
    uint32_t sf = s0 + total;
    // fsFreq=4, total=10, s0=20 gives cf=128 and sf=30. 128 is under 180, so cf = 1 + 1 + 1 = 3
    // and the total gains 3.
    if (cf < 6 * sf) {
      cf = 1 + (cf > sf) + (cf >= 4 * sf);
      total += 3;
    } else {
      cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
      total += cf;
    }
    SetSummFreq(c, total);
    uint32_t s = Stats(c) + ns1 * kStateSize;
    heap[s] = fsSymbol;
    SetFreq(s, cf);
    SetSuccessor(s, successor);
    SetNumStats(c, ns1 + 1);
  }
  // fsSuccessor is a context in every branch (found, built, or minContext itself), so the next
  // symbol starts there.
  maxContext = minContext = fsSuccessor;
  KIV_PREFETCH(heap + fsSuccessor);
}
