#include "pack/LzEncoder.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pack/FilterDetect.h"
#include "pack/FilterPrograms.h"
#include "pack/LzCodeShapes.h"
#include "pack/LzHuffmanCode.h"
#include "unpack/FilterMachine.h"
#include "unpack/FilterNumber.h"

namespace {

constexpr size_t kSlideRoom = 1u << 20;    // input taken between two history slides
constexpr size_t kSpareBytes = 16;         // CommonLength may read 7 bytes past its limit
constexpr uint32_t kLowAverageCost = 4;    // bits of a low-distance symbol, for matching
constexpr uint32_t kUnusedCost = 12;       // bits assumed for a symbol the last block lacked
constexpr uint64_t kBlockSwitchBits = 12;  // the end code, its bit and the header's alignment
// A cut must also save this much more: each block costs the decoder a table build, so cuts
// that save little are not worth it (about a third fewer blocks, for under 0.05 % in size).
constexpr uint64_t kBlockCutBits = 800;
constexpr uint64_t kCountWindow = 0x2000;  // symbols an alphabet's counts cover, about
constexpr uint64_t kCountWarm = 256;       // fewer: the prices stay those of the tables
// Bytes another block codes join the binary tree with this shallower search: they are rarely
// matched, and a full search for each would cost about as much as parsing them.
constexpr uint32_t kPassThroughDepth = 8;
constexpr size_t kSplitUnits = 8;          // the optimal parser's blocks may end at eighths

struct LevelSettings {
  uint32_t chainDepth;
  uint32_t lazySteps;
  uint32_t niceLength;
  uint32_t insertLimit;
  uint32_t hashBits;
  bool shortPairs;
  bool optimal;  // optimal parsing instead of lazy matching
  uint32_t blockTokens;
  uint32_t goodLength;  // once a match this long is found, the chain is searched 4x less deep
  uint32_t treeDepth;   // nodes of the binary tree visited per position; 0: hash chains
};

constexpr LevelSettings kLevels[5] = {
    {4, 0, 24, 16, 16, false, false, 0x10000, 8, 0},
    {8, 1, 32, 48, 17, true, false, 0x10000, 8, 0},
    {6, 1, 40, 260, 17, true, false, 0x20000, 8, 0},
    {64, 2, 160, 260, 19, true, false, 0x20000, 32, 0},
    {48, 0, 128, 260, 20, true, true, 0x20000, 32, 48},
};

// One code of the table header: a bit-length symbol and its extra bits.
struct TableItem {
  uint8_t symbol;
  uint8_t extraBits;
  uint8_t extra;
};

void BuildTableItems(const uint8_t* lengths, const uint8_t* base, std::vector<TableItem>& items) {
  items.clear();
  for (uint32_t i = 0; i < kTableLengths;) {
    uint32_t run = 1;
    if (lengths[i] == 0) {
      while (i + run < kTableLengths && run < 138 && lengths[i + run] == 0) ++run;
      if (run >= 3) {
        if (run <= 10) items.push_back({18, 3, uint8_t(run - 3)});
        else items.push_back({19, 7, uint8_t(run - 11)});
        i += run;
        continue;
      }
    } else if (i > 0 && lengths[i] == lengths[i - 1]) {
      run = 0;
      while (i + run < kTableLengths && run < 138 && lengths[i + run] == lengths[i - 1]) ++run;
      if (run >= 3) {
        if (run <= 10) items.push_back({16, 3, uint8_t(run - 3)});
        else items.push_back({17, 7, uint8_t(run - 11)});
        i += run;
        continue;
      }
    }
    items.push_back({uint8_t((lengths[i] - base[i]) & 15), 0, 0});
    ++i;
  }
}

// Bits of the 20 bit lengths as the header stores them (15 escaped, zero runs folded).
uint32_t BitLengthFieldBits(const uint8_t* bl, LzBitWriter* out) {
  uint32_t bitsUsed = 0;
  for (uint32_t i = 0; i < kBitLengthSymbols;) {
    if (bl[i] == 15) {
      if (out) {
        out->Put(15, 4);
        out->Put(0, 4);
      }
      bitsUsed += 8;
      ++i;
      continue;
    }
    if (bl[i] == 0) {
      uint32_t run = 1;
      while (i + run < kBitLengthSymbols && run < 17 && bl[i + run] == 0) ++run;
      if (run >= 3) {
        if (out) {
          out->Put(15, 4);
          out->Put(run - 2, 4);
        }
        bitsUsed += 8;
        i += run;
        continue;
      }
    }
    if (out) out->Put(bl[i], 4);
    bitsUsed += 4;
    ++i;
  }
  return bitsUsed;
}

// Bit lengths for the items and the cost of the items under them.
uint64_t ItemCost(const std::vector<TableItem>& items, uint8_t* bl) {
  uint32_t freq[kBitLengthSymbols] = {};
  for (const TableItem& it : items) ++freq[it.symbol];
  BuildLimitedCodeLengths(freq, kBitLengthSymbols, 15, bl);
  uint64_t cost = 2 + BitLengthFieldBits(bl, nullptr);
  for (const TableItem& it : items) cost += bl[it.symbol] + it.extraBits;
  return cost;
}

}  // namespace

namespace {

// The decimal number after `prefix` in `text`: at most `digits` digits, no sign; 0 when there
// is none.
uint32_t FilterCount(const char* text, const char* prefix, size_t digits) {
  const size_t n = std::strlen(prefix);
  if (std::strncmp(text, prefix, n) != 0) return 0;
  text += n;
  const size_t length = std::strlen(text);
  if (length == 0 || length > digits) return 0;
  uint32_t value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return 0;
    value = value * 10 + uint32_t(*c - '0');
  }
  return value;
}

}  // namespace

bool ParseLzFilter(const char* text, LzEncodeOptions& options) {
  if (text == nullptr) return false;
  if (std::strcmp(text, "e8") == 0) {
    options.filter = LzFilterE8;
    return true;
  }
  if (std::strcmp(text, "e8e9") == 0) {
    options.filter = LzFilterE8E9;
    return true;
  }
  for (LzFilterKind kind : {LzFilterDelta, LzFilterAudio}) {
    const uint32_t n = FilterCount(text, kind == LzFilterDelta ? "delta:" : "audio:", 2);
    if (n >= 1 && n <= kMaxDeltaChannels) {
      options.filter = kind;
      options.deltaChannels = n;
      return true;
    }
  }
  const uint32_t row = FilterCount(text, "rgb:", 5);
  if (row >= 3 && row % 3 == 0) {
    options.filter = LzFilterRgb;
    options.rgbRowBytes = row;
    return true;
  }
  return false;
}

LzEncoder::LzEncoder(const LzEncodeOptions& opts) : options(opts) {
  if (options.level < 1) options.level = 1;
  if (options.level > 5) options.level = 5;
  const LevelSettings& s = kLevels[options.level - 1];
  chainDepth = s.chainDepth;
  goodLength = s.goodLength;
  lazySteps = s.lazySteps;
  niceLength = s.niceLength;
  insertLimit = s.insertLimit;
  useShortPairs = s.shortPairs;
  optimalParse = s.optimal;
  useTree = s.optimal && s.treeDepth != 0;
  learnCosts = s.optimal;
  blockTokens = options.blockTokens != 0 ? options.blockTokens : s.blockTokens;
  if (options.filter == LzFilterDelta &&
      (options.deltaChannels < 1 || options.deltaChannels > kMaxDeltaChannels))
    options.filter = LzFilterNone;
  tokens.reserve(blockTokens + 1);
}

bool LzEncoder::Allocate() {
  if (Ready()) return true;
  historyCapacity = kWindowSize + kSlideRoom;
  history.reset(new (std::nothrow) uint8_t[historyCapacity + kSpareBytes]());
  if (!history) return false;
  const LevelSettings& s = kLevels[options.level - 1];
  const bool finder = useTree ? tree.Allocate(s.hashBits, s.treeDepth, niceLength)
                              : matchFinder.Allocate(s.hashBits);
  if (!finder) {
    history.reset();
    return false;
  }
  if (useTree && options.matchThread) {
    // Without the thread's memory the parser searches the tree itself, as fast as before.
    feeder.reset(new (std::nothrow) LzTreeFeeder());
    if (feeder && !feeder->Start(&tree, historyBase + insertedTo)) feeder.reset();
  }
  return true;
}

void LzEncoder::BeginEntry(bool solid, uint64_t size) {
  if (!solid || !started) {
    // The decoder's non-solid reset: distances, last match, code lengths, tables, filters.
    std::memset(oldDistances, 0, sizeof(oldDistances));
    lastDistance = 0;
    lastLength = 0;
    std::memset(previousLengths, 0, sizeof(previousLengths));
    tablesValid = false;
    previousLowDistance = 0;
    slotKinds.clear();
    slotLengths.clear();
    lastFilterSlot = 0;
    StartHistoryAfresh(size);
  }
  started = true;
  raw.clear();
  segments.clear();
  entryOffset = 0;
  entrySize = size;
  filterRanges.clear();
  rangeIndex = 0;
  filtersPlanned = false;
  blockTrial = true;
  tokens.clear();
  records.clear();
  // Default costs until a block has been coded.
  if (!tablesValid) {
    std::fill_n(costs.main, kMainSymbols, 8 * 16);
    costs.main[kSymbolLastMatch] = 6 * 16;
    costs.main[kSymbolRepeat] = 6 * 16;
    std::fill_n(costs.distance, kDistanceSymbols, 5 * 16);
    std::fill_n(costs.low, kLowDistanceSymbols, 4 * 16);
    std::fill_n(costs.repeat, kRepeatLengthSymbols, 3 * 16);
    costs.averageLiteral = 7 * 16;
  }
  if (!solid) std::memset(&counts, 0, sizeof(counts));
}

// A non-solid entry's bytes depend on its data and the options alone, whatever entries this
// encoder packed before (the archive builder packs entries on two threads, each with its own
// encoder). So the entry starts at the history buffer's start, where slides and parsing
// chunks fall at the same offsets every time, and at a stream position more than a window
// past everything the match finder holds, so that no old position is ever in reach. Its
// hash chains hold 32-bit positions: when the entry could run past 2^32, they are emptied and
// the entry starts at one window, the same place every time. (The best level's binary tree
// keeps 64-bit positions, which must only grow, and never reaches out of the distance limit.)
void LzEncoder::StartHistoryAfresh(uint64_t size) {
  constexpr uint64_t kPositionRange = uint64_t(1) << 32;
  uint64_t base = historyBase + end + kWindowSize;
  if (matchFinder.Ready() && (size >= kPositionRange || base + size >= kPositionRange)) {
    matchFinder.Clear();
    base = kWindowSize;  // an empty finder holds position 0: out of reach from here
  }
  historyBase = base;
  pos = end = insertedTo = 0;
  entryStart = base;
  if (feeder) {
    feeder->Sync();
    feeder->Restart(base);
  }
}

void LzEncoder::Encode(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  bits.SetSink(&out);
  if (!filtersPlanned) PlanFilters(data, size);
  if (filterRanges.empty()) {
    AppendData(data, size);
    entryOffset += size;
  } else {
    TakeRaw(data, size, false);
  }
}

void LzEncoder::FinishEntry(std::vector<uint8_t>& out) {
  bits.SetSink(&out);
  if (!filterRanges.empty()) TakeRaw(nullptr, 0, true);
  Tokenize(true);
  FinishBlock(true);
  // End of the entry; "00" keeps the tables for a solid entry that follows.
  PutMain(kSymbolEndOfBlock);
  bits.Put(0, 2);
  bits.Flush();
}

void LzEncoder::LeaveForOtherBlock(std::vector<uint8_t>& out) {
  bits.SetSink(&out);
  if (tablesValid) {
    PutMain(kSymbolEndOfBlock);
    bits.PutBit(1);
    tablesValid = false;
  }
  bits.Flush();
}

size_t LzEncoder::TakeIntoHistory(const uint8_t* data, size_t size) {
  if (feeder) feeder->SettleInsertions();  // they read up to the old end and past it
  if (end == historyCapacity) SlideHistory();
  const size_t n = std::min(size, historyCapacity - end);
  std::memcpy(history.get() + end, data, n);
  end += n;
  return n;
}

void LzEncoder::PassThrough(const uint8_t* data, size_t size) {
  while (size > 0) {
    const size_t n = TakeIntoHistory(data, size);
    data += n;
    size -= n;
    if (feeder) {
      // The thread inserts them while the caller codes its next piece.
      feeder->InsertOnly({history.get(), historyBase, entryStart, historyBase + end,
                          historyBase + end, kPassThroughDepth});
      insertedTo = end;
    } else {
      InsertUpTo(end, kPassThroughDepth);
    }
    pos = end;
  }
}

// Pictures and sound are looked for, and other data tried for the delta filter, from this
// level on: the trials cost time, and the faster levels are for speed.
constexpr int kMediaFilterLevel = 3;

// The filtered ranges of the entry: all of it for a forced filter, else the code of an x86
// executable, or the pixels of a bitmap or the samples of a wave file that pack smaller
// through a filter, found from the headers in `head`; from the media level on, the stretches
// between them (all of the entry when there are none) go through the block trial.
void LzEncoder::PlanFilters(const uint8_t* head, size_t size) {
  filtersPlanned = true;
  if (options.filter != LzFilterNone) {
    const bool rgb = options.filter == LzFilterRgb;
    const uint32_t param = rgb ? options.rgbRowBytes : options.deltaChannels;
    const bool valid = rgb ? param >= 3 && param % 3 == 0 : param >= 1 && param <= kMaxDeltaChannels;
    if (valid || options.filter == LzFilterE8 || options.filter == LzFilterE8E9)
      filterRanges.push_back({0, UINT64_MAX, options.filter, param});
    return;
  }
  if (!options.autoFilters || size == 0) return;
  for (const FileRange& r : FindX86CodeRanges(head, size, entrySize))
    filterRanges.push_back({r.start, r.end, LzFilterE8E9, 0});
  if (options.level < kMediaFilterLevel) return;
  if (filterRanges.empty()) {
    for (const MediaRange& r : FindMediaRanges(head, size, entrySize))
      filterRanges.push_back({r.start, r.end, r.kind, r.param});
  }
  // The rest goes by blocks through a trial of the delta filter, unless the entry may change
  // to PPM blocks at its pieces (a block being filtered cannot be left).
  if (!blockTrial) return;
  std::vector<FilterRange> all;
  uint64_t at = 0;
  for (const FilterRange& r : filterRanges) {
    if (r.start > at) all.push_back({at, r.start, LzFilterDeltaTrial, 0});
    all.push_back(r);
    at = r.end;
  }
  if (at < entrySize) all.push_back({at, entrySize, LzFilterDeltaTrial, 0});
  filterRanges.swap(all);
}

void LzEncoder::AppendData(const uint8_t* data, size_t size) {
  while (size > 0) {
    const size_t n = TakeIntoHistory(data, size);
    data += n;
    size -= n;
    Tokenize(false);
  }
}

// Keeps the last window of history before the encoding position and the look-ahead after it.
void LzEncoder::SlideHistory() {
  const size_t from = pos > kWindowSize ? pos - kWindowSize : 0;
  if (from == 0) return;
  if (feeder) feeder->Sync();  // the thread reads the history
  std::memmove(history.get(), history.get() + from, end - from);
  historyBase += from;
  pos -= from;
  end -= from;
  insertedTo = insertedTo > from ? insertedTo - from : 0;
}

// Passes the entry on: bytes outside the filtered ranges as they are, the ranges' bytes in
// blocks the extractor's routine takes, each block transformed and announced by its record.
void LzEncoder::TakeRaw(const uint8_t* data, size_t size, bool final) {
  while (size > 0) {
    const uint64_t at = entryOffset + raw.size();  // the entry offset of data[0]
    while (rangeIndex < filterRanges.size() && filterRanges[rangeIndex].end <= at) ++rangeIndex;
    size_t n;
    if (rangeIndex == filterRanges.size() || at < filterRanges[rangeIndex].start) {
      const uint64_t plain =
          rangeIndex == filterRanges.size() ? UINT64_MAX : filterRanges[rangeIndex].start - at;
      n = static_cast<size_t>(std::min<uint64_t>(size, plain));
      AppendData(data, n);
      entryOffset += n;
    } else if (filterRanges[rangeIndex].kind == LzFilterDeltaTrial) {
      // Tried block by block straight from the piece: blocks the trial turns down go on
      // together, as the piece came, and cost nothing but the trial.
      n = static_cast<size_t>(std::min<uint64_t>(size, filterRanges[rangeIndex].end - at));
      size_t plainFrom = 0;
      for (size_t block = 0; block < n; block += kDeltaTrialBlock) {
        const size_t length = std::min<size_t>(kDeltaTrialBlock, n - block);
        // The trial sees the stream before the block: the history's end, then this piece.
        const size_t fromPiece = std::min(block, kDeltaTrialContext);
        const size_t fromHistory = std::min(end, kDeltaTrialContext - fromPiece);
        trial.assign(history.get() + end - fromHistory, history.get() + end);
        trial.insert(trial.end(), data + block - fromPiece, data + block + length);
        const uint32_t channels =
            ChooseDeltaChannels(trial.data() + fromHistory + fromPiece, length, fromHistory + fromPiece);
        if (channels == 0) continue;
        AppendData(data + plainFrom, block - plainFrom);
        entryOffset += block - plainFrom;
        FilterSegment(data + block, static_cast<uint32_t>(length),
                      {at + block, at + block + length, LzFilterDelta, channels});
        plainFrom = block + length;
      }
      AppendData(data + plainFrom, n - plainFrom);
      entryOffset += n - plainFrom;
    } else {
      const FilterRange& r = filterRanges[rangeIndex];
      const uint32_t blockSize = LzFilterBlockSize(r.kind, r.param);
      n = static_cast<size_t>(std::min<uint64_t>({uint64_t(size), r.end - at, blockSize - raw.size()}));
      raw.insert(raw.end(), data, data + n);
      if (raw.size() == blockSize || at + n == r.end) {
        FilterSegment(raw.data(), static_cast<uint32_t>(raw.size()), r);
        raw.clear();
      }
    }
    data += n;
    size -= n;
  }
  if (final && !raw.empty()) {
    FilterSegment(raw.data(), static_cast<uint32_t>(raw.size()), filterRanges[rangeIndex]);
    raw.clear();
  }
}

// Transforms one block, queues its filter record and hands the result to the tokenizer.
// Blocks the filter cannot take go in unchanged, without a record.
void LzEncoder::FilterSegment(const uint8_t* data, uint32_t size, const FilterRange& range) {
  Segment seg{historyBase + end, size, 0, range.param};
  bool ok = false;
  filtered.resize(size);
  switch (range.kind) {
    case LzFilterDelta:
      seg.kind = StandardDelta;
      ok = range.param >= 1 && size >= range.param;
      if (ok) ApplyDeltaFilter(data, filtered.data(), size, range.param);
      break;
    case LzFilterAudio:
      seg.kind = StandardAudio;
      ok = range.param >= 1 && size >= range.param;
      if (ok) ApplyAudioFilter(data, filtered.data(), size, range.param);
      break;
    case LzFilterRgb:
      seg.kind = StandardRgb;
      seg.r0 = range.param + 3;
      ok = size >= 1 && ApplyRgbFilter(data, filtered.data(), size, range.param, 0);
      break;
    default: {
      const bool jumps = range.kind == LzFilterE8E9;
      seg.kind = jumps ? StandardE8E9 : StandardE8;
      std::memcpy(filtered.data(), data, size);
      ok = size >= 5 && ApplyX86Filter(filtered.data(), size, static_cast<uint32_t>(entryOffset), jumps);
      break;
    }
  }
  entryOffset += size;
  if (ok) {
    segments.push_back(seg);
    AppendData(filtered.data(), size);
  } else {
    AppendData(data, size);
  }
}

void LzEncoder::InsertUpTo(size_t target, uint32_t treeDepth) {
  size_t i = insertedTo;
  if (feeder) {
    // The thread has searched (and so inserted) them already; PassThrough gives it the
    // shallower insertions.
    assert(treeDepth == UINT32_MAX);
    feeder->Skip(historyBase + std::min(target, end));
    if (target > insertedTo) insertedTo = target;
    return;
  }
  if (useTree) {
    const uint8_t* base = history.get();
    for (; i < target && i < end; ++i)
      tree.Insert(base + i, historyBase + i,
                  static_cast<uint32_t>(std::min<size_t>(end - i, kMaxLongMatch)), MaxDistanceAt(i),
                  treeDepth);
    if (target > insertedTo) insertedTo = target;
    return;
  }
  const size_t hashEnd = end >= 3 ? end - 2 : 0;  // positions with 3 bytes of data
  const size_t stop = std::min(target, hashEnd);
  const uint8_t* base = history.get();
  for (; i < stop; ++i) matchFinder.Insert(base + i, static_cast<uint32_t>(historyBase + i));
  if (target > insertedTo) insertedTo = target;
}

int32_t LzEncoder::MatchCost(uint32_t length, uint32_t distance) const {
  const PathState state = {{oldDistances[0], oldDistances[1], oldDistances[2], oldDistances[3]},
                           lastDistance, lastLength};
  return PriceMatch(length, distance, state);
}

// The bits of the code EmitMatch would choose in `state`, in 1/16 bit.
int32_t LzEncoder::PriceMatch(uint32_t length, uint32_t distance, const PathState& state) const {
  uint32_t cost;
  if (state.lastLength != 0 && distance == state.lastDistance && length == state.lastLength) {
    cost = costs.main[kSymbolLastMatch];
  } else if (length <= kMaxRepeatMatch &&
             (distance == state.reps[0] || distance == state.reps[1] ||
              distance == state.reps[2] || distance == state.reps[3])) {
    uint32_t k = 0;
    while (state.reps[k] != distance) ++k;
    const uint32_t rs = kLengthSlots.slot[length - 2];
    cost = costs.main[kSymbolRepeat + k] + costs.repeat[rs] + LengthExtraBits[rs] * 16u;
  } else if (length == 2) {
    const uint32_t k = ShortIndex(distance);
    cost = costs.main[kSymbolShortMatch + k] + ShortDistanceExtraBits[k] * 16u;
  } else {
    const uint32_t coded = length - 3 - DistanceBonus(distance);
    const uint32_t ls = kLengthSlots.slot[coded];
    const uint32_t slot = DistanceSlot(distance - 1);
    const uint32_t b = kDistanceSlots.extraBits[slot];
    cost = costs.main[kSymbolLongMatch + ls] + LengthExtraBits[ls] * 16u + costs.distance[slot];
    cost += ((slot > 9 && b > 0) ? b - 4 + kLowAverageCost : b) * 16u;
  }
  return static_cast<int32_t>(cost);
}

LzEncoder::Candidate LzEncoder::FindBest(size_t index, uint32_t maxLength, uint32_t depthLimit) {
  Candidate best;
  const uint8_t* p = history.get() + index;
  const uint64_t spos = historyBase + index;
  const uint64_t reachable = entryStart > historyBase ? spos - entryStart : index;
  const uint32_t maxDist = static_cast<uint32_t>(std::min<uint64_t>(kMaxDistance, reachable));
  if (maxDist == 0 || maxLength < 2) return best;
  const int32_t literal = costs.averageLiteral;

  auto consider = [&](uint32_t length, uint32_t distance) {
    const int32_t gain = static_cast<int32_t>(length) * literal - MatchCost(length, distance);
    if (gain > best.gain) {
      best.length = length;
      best.distance = distance;
      best.gain = gain;
    }
  };

  // The repeat distances: cheap to code, so they are tried first.
  const uint32_t repeatLimit = std::min(maxLength, kMaxRepeatMatch);
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t d = oldDistances[k];
    if (d == 0 || d > maxDist) continue;
    bool seen = false;
    for (uint32_t j = 0; j < k; ++j) seen |= oldDistances[j] == d;
    if (seen) continue;
    const uint8_t* q = p - d;
    if (q[0] != p[0] || q[1] != p[1]) continue;
    const uint32_t len = CommonLength(p, q, repeatLimit);
    consider(len, d);
    if (k == 0 && lastLength != 0 && d == lastDistance && len > lastLength) consider(lastLength, d);
  }

  // The hash chain: long matches of three bytes or more.
  if (maxLength >= 3 && index + 3 <= end && best.length < maxLength) {
    uint32_t bestLen = std::max<uint32_t>(best.length, 2);
    uint32_t cand = matchFinder.Head(p);
    uint32_t previousD = 0;
    const uint32_t pos32 = static_cast<uint32_t>(spos);
    uint32_t depth = depthLimit;
    if (bestLen >= goodLength && depth > chainDepth / 4) depth = chainDepth / 4 + 1;
    for (; depth > 0; --depth) {
      const uint32_t d = pos32 - cand;
      if (d <= previousD || d > maxDist) break;
      previousD = d;
      // The next link is loaded before this candidate's bytes: the two reads overlap.
      const uint32_t next = matchFinder.Link(cand);
      const uint8_t* q = p - d;
      if (q[bestLen] == p[bestLen] && q[0] == p[0] && q[1] == p[1] && q[2] == p[2]) {
        const uint32_t bonus = DistanceBonus(d);
        const uint32_t limit = std::min(maxLength, kMaxCodedMatch + bonus);
        const uint32_t len = CommonLength(p, q, limit);
        if (len > bestLen && len >= 3 + bonus) {
          if (d != oldDistances[0] && d != oldDistances[1] && d != oldDistances[2] &&
              d != oldDistances[3])
            consider(len, d);
          bestLen = len;
          if (len >= niceLength || len >= limit) break;
          if (len >= goodLength && depth > chainDepth / 4) depth = chainDepth / 4 + 1;
        }
      }
      cand = next;
    }
  }

  // Two bytes at a short distance.
  if (useShortPairs && best.length < 3) {
    const uint32_t d = static_cast<uint32_t>(spos) - matchFinder.LastPair(p);
    if (d >= 1 && d <= kMaxShortDistance && d <= maxDist && p[-int32_t(d)] == p[0] && p[1 - int32_t(d)] == p[1])
      consider(2, d);
  }
  return best;
}

void LzEncoder::EmitLiteral(uint8_t byte) {
  tokens.push_back({byte, 0, 0});
  ++stats.literals;
}

void LzEncoder::EmitMatch(uint32_t length, uint32_t distance) {
  if (lastLength != 0 && distance == lastDistance && length == lastLength) {
    tokens.push_back({kSymbolLastMatch, 0, 0});
    ++stats.lastMatches;
    return;
  }
  for (uint32_t k = 0; k < 4 && length <= kMaxRepeatMatch; ++k) {
    if (oldDistances[k] != distance) continue;
    for (uint32_t j = k; j > 0; --j) oldDistances[j] = oldDistances[j - 1];
    oldDistances[0] = distance;
    lastDistance = distance;
    lastLength = length;
    tokens.push_back({uint16_t(kSymbolRepeat + k), uint16_t(length - 2), 0});
    ++stats.repeatMatches;
    return;
  }
  oldDistances[3] = oldDistances[2];
  oldDistances[2] = oldDistances[1];
  oldDistances[1] = oldDistances[0];
  oldDistances[0] = distance;
  lastDistance = distance;
  lastLength = length;
  if (length == 2) {
    const uint32_t k = ShortIndex(distance);
    tokens.push_back(
        {uint16_t(kSymbolShortMatch + k), uint16_t(distance - 1 - ShortDistanceBase[k]), distance});
    ++stats.shortMatches;
    return;
  }
  const uint32_t coded = length - 3 - DistanceBonus(distance);
  tokens.push_back(
      {uint16_t(kSymbolLongMatch + kLengthSlots.slot[coded]), uint16_t(coded), distance});
  ++stats.longMatches;
}

void LzEncoder::EmitFilterRecord(const Segment& seg) {
  uint32_t slot = 0;
  while (slot < slotKinds.size() && slotKinds[slot] != seg.kind) ++slot;
  const bool newSlot = slot == slotKinds.size();

  std::vector<uint8_t> body;
  LzBitWriter w(&body);
  uint8_t flags = 0;
  if (newSlot || slot != lastFilterSlot) {
    flags |= kRecordSlotGiven;
    PutFilterNumber(w, slot + 1);
  }
  PutFilterNumber(w, 0);  // the block starts where the decoder stands
  const uint32_t previousLength = newSlot ? 0 : slotLengths[slot];
  if (seg.length != previousLength) {
    flags |= kRecordLengthGiven;
    PutFilterNumber(w, seg.length);
  }
  if (seg.kind == StandardDelta || seg.kind == StandardAudio) {
    flags |= kRecordRegistersGiven;
    w.Put(0x01, 7);  // R0 only: the channels
    PutFilterNumber(w, seg.r0);
  } else if (seg.kind == StandardRgb) {
    flags |= kRecordRegistersGiven;
    w.Put(0x03, 7);  // R0: width + 3; R1: posR, 0 as blocks start at a pixel
    PutFilterNumber(w, seg.r0);
    PutFilterNumber(w, 0);
  }
  if (newSlot) {
    const std::vector<uint8_t>& program = PackerFilterProgram(seg.kind);
    PutFilterNumber(w, static_cast<uint32_t>(program.size()));
    for (uint8_t b : program) w.PutByte(b);
  }
  w.Flush();

  std::vector<uint8_t> record;
  const size_t n = body.size();
  if (n <= 6) {
    record.push_back(static_cast<uint8_t>(flags | (n - 1)));
  } else if (n < 7 + 256) {
    record.push_back(static_cast<uint8_t>(flags | 6));
    record.push_back(static_cast<uint8_t>(n - 7));
  } else {
    record.push_back(static_cast<uint8_t>(flags | 7));
    record.push_back(static_cast<uint8_t>(n >> 8));
    record.push_back(static_cast<uint8_t>(n));
  }
  record.insert(record.end(), body.begin(), body.end());

  if (newSlot) {
    slotKinds.push_back(seg.kind);
    slotLengths.push_back(seg.length);
  } else {
    slotLengths[slot] = seg.length;
  }
  lastFilterSlot = slot;
  tokens.push_back({kSymbolFilter, 0, static_cast<uint32_t>(records.size())});
  records.push_back(std::move(record));
  ++stats.filterRecords;
}

void LzEncoder::Tokenize(bool final) {
  if (optimalParse) {
    TokenizeOptimal(final);
    return;
  }
  const size_t limit = final ? end : (end > kLookahead ? end - kLookahead : 0);
  while (pos < limit) {
    const uint64_t spos = historyBase + pos;
    if (!segments.empty() && segments.front().start == spos) {
      EmitFilterRecord(segments.front());
      segments.pop_front();
    }
    // A match may not run over the start of a filtered block: its record goes first.
    const uint64_t boundary = segments.empty() ? UINT64_MAX : segments.front().start;
    auto maxLengthAt = [&](size_t index) -> uint32_t {
      const uint64_t room = std::min<uint64_t>(end - index, boundary - (historyBase + index));
      return static_cast<uint32_t>(std::min<uint64_t>(room, kMaxLongMatch));
    };

    Candidate c = FindBest(pos, maxLengthAt(pos), chainDepth);
    InsertUpTo(pos + 1);
    if (c.gain <= 0) {
      EmitLiteral(history[pos]);
      ++pos;
    } else {
      // Lazy evaluation: a better match one byte later wins over this one.
      for (uint32_t step = 0; step < lazySteps && c.length < niceLength; ++step) {
        const size_t next = pos + 1;
        if (next >= limit || historyBase + next >= boundary) break;
        // A good match already in hand: look less deep for a better one.
        const Candidate n =
            FindBest(next, maxLengthAt(next), c.length >= goodLength ? chainDepth / 4 + 1 : chainDepth);
        InsertUpTo(next + 1);
        if (n.gain <= c.gain) break;
        EmitLiteral(history[pos]);
        pos = next;
        c = n;
      }
      EmitMatch(c.length, c.distance);
      const size_t matchEnd = pos + c.length;
      if (c.length > insertLimit) {
        if (matchEnd > insertedTo) insertedTo = matchEnd;
      } else {
        InsertUpTo(matchEnd);
      }
      pos = matchEnd;
    }
    if (tokens.size() >= blockTokens) FinishBlock(false);
  }
}

// Chooses the low-distance codes of the block's long matches: symbol 16 where this and the
// next 15 low parts all equal the one before. Returns the last low part used.
uint32_t LzEncoder::AssignLowCodes(uint32_t previousLow, uint32_t* lowFreq) {
  std::memset(lowFreq, 0, sizeof(uint32_t) * kLowDistanceSymbols);
  std::vector<uint32_t> lows;  // token indexes of long matches with a coded low part
  for (size_t i = 0; i < tokens.size(); ++i) {
    Token& t = tokens[i];
    t.symbol &= kSymbolMask;
    if (t.symbol < kSymbolLongMatch) continue;
    const uint32_t slot = DistanceSlot(t.distance - 1);
    if (slot > 9) lows.push_back(static_cast<uint32_t>(i));
  }
  auto lowOf = [&](uint32_t i) {
    const Token& t = tokens[i];
    const uint32_t v = t.distance - 1;
    return (v - kDistanceSlots.base[DistanceSlot(v)]) & 15;
  };
  for (size_t i = 0; i < lows.size();) {
    bool run = i + 16 <= lows.size();
    for (size_t j = i; run && j < i + 16; ++j) run = lowOf(lows[j]) == previousLow;
    if (run) {
      tokens[lows[i]].symbol |= kLowStart;
      for (size_t j = i + 1; j < i + 16; ++j) tokens[lows[j]].symbol |= kLowRepeat;
      ++lowFreq[16];
      i += 16;
      continue;
    }
    previousLow = lowOf(lows[i]);
    ++lowFreq[previousLow];
    ++i;
  }
  return previousLow;
}

uint64_t LzEncoder::WriteTablesHeader(const uint8_t* lengths, bool dryRun) {
  static const uint8_t kZeros[kTableLengths] = {};
  std::vector<TableItem> delta, plain;
  uint8_t deltaBl[kBitLengthSymbols], plainBl[kBitLengthSymbols];
  BuildTableItems(lengths, previousLengths, delta);
  BuildTableItems(lengths, kZeros, plain);
  const uint64_t deltaCost = ItemCost(delta, deltaBl);
  const uint64_t plainCost = ItemCost(plain, plainBl);
  const bool keep = deltaCost < plainCost;
  if (dryRun) return keep ? deltaCost : plainCost;

  const std::vector<TableItem>& items = keep ? delta : plain;
  const uint8_t* bl = keep ? deltaBl : plainBl;
  bits.Flush();  // the header starts on a byte boundary
  bits.PutBit(0);  // LZ
  bits.PutBit(keep ? 1 : 0);
  BitLengthFieldBits(bl, &bits);
  uint16_t codes[kBitLengthSymbols];
  MakeCanonicalCodes(bl, kBitLengthSymbols, codes);
  for (const TableItem& it : items) {
    bits.Put(codes[it.symbol], bl[it.symbol]);
    bits.Put(it.extra, it.extraBits);
  }
  return keep ? deltaCost : plainCost;
}

void LzEncoder::StartNewTables(const uint8_t* lengths) {
  std::memcpy(mainLengths, lengths, kMainSymbols);
  std::memcpy(distanceLengths, lengths + kMainSymbols, kDistanceSymbols);
  std::memcpy(lowLengths, lengths + kMainSymbols + kDistanceSymbols, kLowDistanceSymbols);
  std::memcpy(repeatLengths, lengths + kMainSymbols + kDistanceSymbols + kLowDistanceSymbols,
              kRepeatLengthSymbols);
  MakeCanonicalCodes(mainLengths, kMainSymbols, mainCodes);
  MakeCanonicalCodes(distanceLengths, kDistanceSymbols, distanceCodes);
  MakeCanonicalCodes(lowLengths, kLowDistanceSymbols, lowCodes);
  MakeCanonicalCodes(repeatLengths, kRepeatLengthSymbols, repeatCodes);
  std::memcpy(previousLengths, lengths, kTableLengths);
  for (uint32_t i = 0; i < kTableLengths; ++i)
    stats.maxCodeLength = std::max<uint32_t>(stats.maxCodeLength, lengths[i]);
  tablesValid = true;
  previousLowDistance = 0;
  ++stats.blocks;
}

void LzEncoder::UpdateCostModel() {
  auto fill = [](uint16_t* cost, const uint8_t* lengths, uint32_t n) {
    for (uint32_t s = 0; s < n; ++s) cost[s] = uint16_t((lengths[s] ? lengths[s] : kUnusedCost) * 16);
  };
  fill(costs.main, mainLengths, kMainSymbols);
  fill(costs.distance, distanceLengths, kDistanceSymbols);
  fill(costs.low, lowLengths, kLowDistanceSymbols);
  fill(costs.repeat, repeatLengths, kRepeatLengthSymbols);
}

// The counts decay by half once an alphabet has seen kCountWindow symbols, so the prices
// follow the data about as closely as a block's tables do. A symbol costs log2(total / count)
// bits, at least one bit and at most the longest code; unseen symbols are priced as if seen
// half a time.
void LzEncoder::LearnCosts(size_t first) {
  for (size_t i = first; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    const uint32_t s = t.symbol & kSymbolMask;
    ++counts.main[s];
    if (s >= kSymbolLongMatch) {
      const uint32_t v = t.distance - 1;
      const uint32_t slot = DistanceSlot(v);
      ++counts.distance[slot];
      if (slot > 9) ++counts.low[(v - kDistanceSlots.base[slot]) & 15];
    } else if (s >= kSymbolRepeat && s < kSymbolShortMatch) {
      ++counts.repeat[kLengthSlots.slot[t.length]];
    }
  }
  auto price = [](uint32_t* count, uint16_t* cost, uint32_t n) {
    uint64_t total = 0;
    for (uint32_t s = 0; s < n; ++s) total += count[s];
    if (total < kCountWarm) return;
    if (total > kCountWindow) {
      total = 0;
      for (uint32_t s = 0; s < n; ++s) total += count[s] = (count[s] + 1) / 2;
    }
    const double all = std::log2(double(total));
    for (uint32_t s = 0; s < n; ++s) {
      const double bits = all - std::log2(count[s] != 0 ? double(count[s]) : 0.5);
      cost[s] = uint16_t(std::lround(std::min(std::max(bits, 1.0), 15.0) * 16));
    }
  };
  price(counts.main, costs.main, kMainSymbols);
  price(counts.distance, costs.distance, kDistanceSymbols);
  price(counts.low, costs.low, kLowDistanceSymbols);
  price(counts.repeat, costs.repeat, kRepeatLengthSymbols);
}

// New code lengths for a block from its symbol counts; returns the bits of their header and
// of the block's symbols. Symbols the block does not use may still get codes of about the
// longest length (weighted 1/256 of one use): they take next to no code space from the
// symbols in use, and later blocks and solid entries can then more often go on with these
// tables. That form is taken for the last block of an entry (whose tables a solid entry
// after it inherits) unless it costs noticeably more now.
uint64_t LzEncoder::PlanTables(const uint32_t* const freqs[4], bool mayFill, uint8_t* lengths) {
  static const uint32_t counts[4] = {kMainSymbols, kDistanceSymbols, kLowDistanceSymbols,
                                     kRepeatLengthSymbols};
  uint8_t exact[kTableLengths], smooth[kTableLengths];
  uint32_t scaled[kMainSymbols];
  uint32_t offset = 0;
  for (int t = 0; t < 4; ++t) {
    BuildLimitedCodeLengths(freqs[t], counts[t], 15, exact + offset);
    for (uint32_t i = 0; i < counts[t]; ++i)
      scaled[i] = freqs[t][i] != 0 ? std::min<uint32_t>(freqs[t][i], 1u << 23) * 256 : 1;
    BuildLimitedCodeLengths(scaled, counts[t], 15, smooth + offset);
    offset += counts[t];
  }
  auto total = [&](const uint8_t* candidate) {
    uint64_t bitsUsed = WriteTablesHeader(candidate, true);
    uint32_t at = 0;
    for (int t = 0; t < 4; ++t) {
      for (uint32_t i = 0; i < counts[t]; ++i) bitsUsed += uint64_t(freqs[t][i]) * candidate[at + i];
      at += counts[t];
    }
    return bitsUsed;
  };
  const uint64_t exactCost = total(exact);
  const uint64_t smoothCost = total(smooth);
  const bool useSmooth =
      mayFill && smoothCost <= exactCost + std::max<uint64_t>(64, exactCost / 64);
  std::memcpy(lengths, useSmooth ? smooth : exact, kTableLengths);
  return useSmooth ? smoothCost : exactCost;
}

// Adds the symbols of tokens[first, last) to freq, laid out as the table lengths are (main,
// distance, low, repeat; low parts counted one by one).
void LzEncoder::CountSymbols(size_t first, size_t last, uint32_t* freq) const {
  uint32_t* mainFreq = freq;
  uint32_t* distanceFreq = mainFreq + kMainSymbols;
  uint32_t* lowFreq = distanceFreq + kDistanceSymbols;
  uint32_t* repeatFreq = lowFreq + kLowDistanceSymbols;
  for (size_t i = first; i < last; ++i) {
    const Token& t = tokens[i];
    const uint32_t s = t.symbol & kSymbolMask;
    ++mainFreq[s];
    if (s >= kSymbolLongMatch) {
      const uint32_t v = t.distance - 1;
      const uint32_t slot = DistanceSlot(v);
      ++distanceFreq[slot];
      if (slot > 9) ++lowFreq[(v - kDistanceSlots.base[slot]) & 15];
    } else if (s >= kSymbolRepeat && s < kSymbolShortMatch) {
      ++repeatFreq[kLengthSlots.slot[t.length]];
    }
  }
}

// Bits of a block with these symbol counts under new tables of its own, its header and the
// switch to it included, for choosing where blocks end.
uint64_t LzEncoder::EstimateBlockBits(const uint32_t* freq) {
  static const uint32_t sizes[4] = {kMainSymbols, kDistanceSymbols, kLowDistanceSymbols,
                                    kRepeatLengthSymbols};
  uint8_t lengths[kTableLengths];
  uint64_t bitsUsed = 0;
  uint32_t at = 0;
  for (int t = 0; t < 4; ++t) {
    BuildLimitedCodeLengths(freq + at, sizes[t], 15, lengths + at);
    for (uint32_t i = 0; i < sizes[t]; ++i) bitsUsed += uint64_t(freq[at + i]) * lengths[at + i];
    at += sizes[t];
  }
  return bitsUsed + WriteTablesHeader(lengths, true) + kBlockSwitchBits + kBlockCutBits;
}

// Ends the tokens gathered so far as one or more Huffman blocks. The optimal parser's tokens
// are cut where the statistics change: in units of an eighth of the block size, the cheapest
// partition by the estimate of each part under its own tables (a cut costs a header, so it is
// kept only where that is repaid).
void LzEncoder::FinishBlock(bool entryEnd) {
  const size_t unit = std::max<size_t>(blockTokens / kSplitUnits, 16);
  if (!optimalParse || tokens.size() < 2 * unit) {
    CodeBlock(entryEnd);
    return;
  }
  const size_t n = tokens.size();
  const size_t m = n / unit;  // the last unit takes the rest
  auto bound = [&](size_t k) { return k == m ? n : k * unit; };
  // The counts of units i..j-1 are prefix[j] - prefix[i].
  std::vector<uint32_t> prefix((m + 1) * kTableLengths, 0);
  for (size_t k = 0; k < m; ++k) {
    uint32_t* row = prefix.data() + (k + 1) * kTableLengths;
    std::memcpy(row, row - kTableLengths, kTableLengths * sizeof(uint32_t));
    CountSymbols(bound(k), bound(k + 1), row);
  }
  std::vector<uint64_t> best(m + 1, UINT64_MAX);
  std::vector<size_t> from(m + 1, 0);
  uint32_t freq[kTableLengths];
  best[0] = 0;
  for (size_t j = 1; j <= m; ++j) {
    for (size_t i = 0; i < j; ++i) {
      for (uint32_t s = 0; s < kTableLengths; ++s)
        freq[s] = prefix[j * kTableLengths + s] - prefix[i * kTableLengths + s];
      ++freq[kSymbolEndOfBlock];
      const uint64_t c = best[i] + EstimateBlockBits(freq);
      if (c < best[j]) {
        best[j] = c;
        from[j] = i;
      }
    }
  }
  std::vector<size_t> cuts;
  for (size_t j = m; j > 0; j = from[j]) cuts.push_back(bound(j));
  std::reverse(cuts.begin(), cuts.end());
  if (cuts.size() == 1) {
    CodeBlock(entryEnd);
    return;
  }
  std::vector<Token> all;
  all.swap(tokens);
  size_t start = 0;
  for (size_t k = 0; k < cuts.size(); ++k) {
    tokens.assign(all.begin() + start, all.begin() + cuts[k]);
    CodeBlock(entryEnd && k + 1 == cuts.size(), k + 1 < cuts.size());
    start = cuts[k];
  }
  all.clear();
  tokens.swap(all);  // keeps the larger buffer
  records.clear();
}

// Codes the block's tokens: with the current tables when they can code every symbol for fewer
// bits than new ones would take, else after a new table header (announced by kSymbolEndOfBlock
// and a 1 bit when the decoder holds tables).
void LzEncoder::CodeBlock(bool entryEnd, bool moreFollow) {
  if (tokens.empty() && (tablesValid || !entryEnd)) return;

  uint32_t mainFreq[kMainSymbols] = {};
  uint32_t distanceFreq[kDistanceSymbols] = {};
  uint32_t repeatFreq[kRepeatLengthSymbols] = {};
  uint32_t lowFreq[kLowDistanceSymbols];
  for (const Token& t : tokens) {
    const uint32_t s = t.symbol & kSymbolMask;
    ++mainFreq[s];
    if (s >= kSymbolLongMatch) ++distanceFreq[DistanceSlot(t.distance - 1)];
    else if (s >= kSymbolRepeat && s < kSymbolShortMatch) ++repeatFreq[kLengthSlots.slot[t.length]];
  }
  ++mainFreq[kSymbolEndOfBlock];  // the end code that follows the block
  uint64_t literalCount = 0, literalBits = 0;

  bool reuse = false;
  uint8_t lengths[kTableLengths];
  if (tablesValid) {
    AssignLowCodes(previousLowDistance, lowFreq);
    bool codable = true;
    uint64_t cost = 0;
    auto add = [&](const uint32_t* freq, const uint8_t* len, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) {
        if (freq[i] == 0) continue;
        if (len[i] == 0) codable = false;
        cost += uint64_t(freq[i]) * len[i];
      }
    };
    add(mainFreq, mainLengths, kMainSymbols);
    add(distanceFreq, distanceLengths, kDistanceSymbols);
    add(lowFreq, lowLengths, kLowDistanceSymbols);
    add(repeatFreq, repeatLengths, kRepeatLengthSymbols);
    if (codable) {
      // What new tables would cost: the switch code, their header and the symbols.
      uint32_t newLowFreq[kLowDistanceSymbols];
      AssignLowCodes(0, newLowFreq);
      const uint32_t* freqs[4] = {mainFreq, distanceFreq, newLowFreq, repeatFreq};
      const uint64_t fresh = PlanTables(freqs, entryEnd, lengths) +
                             mainLengths[kSymbolEndOfBlock] + 1 + 7;
      reuse = cost <= fresh;
      if (reuse) AssignLowCodes(previousLowDistance, lowFreq);
    }
  }

  if (!reuse) {
    AssignLowCodes(0, lowFreq);
    const uint32_t* freqs[4] = {mainFreq, distanceFreq, lowFreq, repeatFreq};
    PlanTables(freqs, entryEnd, lengths);
    if (tablesValid) {
      PutMain(kSymbolEndOfBlock);
      bits.PutBit(1);  // new tables follow in this entry
    }
    WriteTablesHeader(lengths, false);
    StartNewTables(lengths);
    UpdateCostModel();
  } else {
    ++stats.reusedTables;
  }
  for (uint32_t s = 0; s < kLiteralSymbols; ++s) {
    literalCount += mainFreq[s];
    literalBits += uint64_t(mainFreq[s]) * mainLengths[s];
  }
  if (literalCount != 0)
    costs.averageLiteral = static_cast<int32_t>(std::max<uint64_t>(16, literalBits * 16 / literalCount));
  WriteTokens();
  tokens.clear();
  if (!moreFollow) records.clear();
}

void LzEncoder::WriteTokens() {
  uint32_t previousLow = previousLowDistance;
  for (const Token& t : tokens) {
    const uint32_t s = t.symbol & kSymbolMask;
    PutMain(s);
    if (s < kLiteralSymbols || s == kSymbolLastMatch) continue;
    if (s == kSymbolFilter) {
      for (uint8_t b : records[t.distance]) bits.PutByte(b);
    } else if (s < kSymbolShortMatch) {
      const uint32_t rs = kLengthSlots.slot[t.length];
      bits.Put(repeatCodes[rs], repeatLengths[rs]);
      bits.Put(t.length - LengthBase[rs], LengthExtraBits[rs]);
    } else if (s < kSymbolLongMatch) {
      bits.Put(t.length, ShortDistanceExtraBits[s - kSymbolShortMatch]);
    } else {
      const uint32_t ls = s - kSymbolLongMatch;
      bits.Put(t.length - LengthBase[ls], LengthExtraBits[ls]);
      const uint32_t v = t.distance - 1;
      const uint32_t slot = DistanceSlot(v);
      bits.Put(distanceCodes[slot], distanceLengths[slot]);
      const uint32_t b = kDistanceSlots.extraBits[slot];
      const uint32_t extra = v - kDistanceSlots.base[slot];
      if (b == 0) continue;
      if (slot <= 9) {
        bits.Put(extra, b);
        continue;
      }
      if (b > 4) bits.Put(extra >> 4, b - 4);
      if (t.symbol & kLowStart) {
        bits.Put(lowCodes[16], lowLengths[16]);
        ++stats.lowRepeats;
      } else if ((t.symbol & kLowRepeat) == 0) {
        previousLow = extra & 15;
        bits.Put(lowCodes[previousLow], lowLengths[previousLow]);
      }
    }
  }
  previousLowDistance = previousLow;
}

bool EncodeLzEntry(LzEncoder& encoder, const uint8_t* data, size_t size, bool solid,
                   std::vector<uint8_t>& out) {
  if (!encoder.Allocate()) return false;
  encoder.BeginEntry(solid, size);
  encoder.Encode(data, size, out);
  encoder.FinishEntry(out);
  return true;
}
