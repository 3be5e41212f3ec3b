// The packer's method 2.9 LZ encoder: hash-chain matching with lazy evaluation over a 4 MiB
// history (levels 1-4) or optimal parsing over a binary tree's matches (level 5), Huffman
// blocks with code lengths limited to 15 bits (level 5: ended where the statistics change),
// the repeat distances, the last-match and short-distance codes, the low-distance repeat
// code, and filter records for the standard x86, delta, RGB and audio filters. It mirrors the
// decoder's state (distances, last match,
// previous code lengths, tables, filter slots) so a solid entry goes on where the one before
// stopped, exactly as the decoder does.
//
// Use:
//   LzEncoder encoder(options);            // Allocate() once (false: no memory)
//   encoder.BeginEntry(solid);             // solid: continue the previous entry's state
//   encoder.Encode(piece, n, out);         // any number of pieces; whole bytes appended
//   encoder.FinishEntry(out);              // end code, padding to a byte
// or EncodeLzEntry(encoder, data, size, solid, out) for a whole entry in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "pack/CodeSections.h"
#include "pack/LzBinaryTree.h"
#include "pack/LzBitWriter.h"
#include "pack/LzFilterTransforms.h"
#include "pack/LzMatchFinder.h"
#include "pack/LzTreeFeeder.h"
#include "unpack/LzTables.h"

struct LzEncodeOptions {
  int level = 3;                    // 1 fastest .. 5 best
  LzFilterKind filter = LzFilterNone;
  uint32_t deltaChannels = 1;       // delta and audio filters: 1 to kMaxDeltaChannels
  uint32_t rgbRowBytes = 0;         // RGB filter: bytes a row, a multiple of 3
  uint32_t blockTokens = 0;         // tokens per Huffman block; 0: the level's default
  // With no filter forced: the x86 filter on the code sections of PE and ELF files, found in
  // the entry's first piece (which must hold the headers; the archive builder's pieces do);
  // from level 3 on also the media filters on bitmap and wave files, and delta on the blocks
  // of the rest where a trial finds it pays (FilterDetect.h).
  bool autoFilters = true;
  // Level 5: the binary tree searches on a thread of its own, ahead of the parser (the bytes
  // are the same either way; LzTreeFeeder.h).
  bool matchThread = false;
};

// Parses "e8", "e8e9", "delta:N" or "audio:N" (N channels, 1 to 32) or "rgb:N" (N bytes a
// row, a multiple of 3, up to 5 digits) into options. False for anything else.
bool ParseLzFilter(const char* text, LzEncodeOptions& options);

// Counters for tests and the report.
struct LzEncodeStats {
  uint64_t blocks = 0;          // Huffman blocks with their own header
  uint64_t reusedTables = 0;    // solid entries that went on with the previous tables
  uint64_t filterRecords = 0;
  uint64_t literals = 0;
  uint64_t longMatches = 0;
  uint64_t repeatMatches = 0;   // kSymbolRepeat and the three after it
  uint64_t lastMatches = 0;     // kSymbolLastMatch
  uint64_t shortMatches = 0;    // kSymbolShortMatch and the seven after it
  uint64_t lowRepeats = 0;      // low-distance symbol 16
  uint32_t maxCodeLength = 0;   // longest code of any table written
};

class LzEncoder {
 public:
  static constexpr uint32_t kWindowSize = kLzWindowSize;
  static constexpr uint32_t kMaxDistance = kWindowSize - 1;

  explicit LzEncoder(const LzEncodeOptions& options = LzEncodeOptions());
  LzEncoder(const LzEncoder&) = delete;
  LzEncoder& operator=(const LzEncoder&) = delete;

  // Allocates the history and the match finder (about 25 MiB; level 5 about 42 MiB). False
  // when out of memory.
  bool Allocate();
  bool Ready() const {
    return (useTree ? tree.Ready() : matchFinder.Ready()) && history != nullptr;
  }

  // Starts an entry of `size` bytes (unknown: UINT64_MAX). Not solid (or the first entry):
  // everything starts afresh, as the decoder's non-solid reset does. Solid: history,
  // distances, tables and filters go on.
  void BeginEntry(bool solid, uint64_t size = UINT64_MAX);
  // Takes the next piece of the entry; appends finished packed bytes to `out`.
  void Encode(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
  // Encodes what is left, writes the end-of-entry code and pads to a byte boundary.
  void FinishEntry(std::vector<uint8_t>& out);

  // For an entry (begun with BeginEntry) that goes out as a PPM block instead: the decoder
  // leaves LZ for the block header that follows (kSymbolEndOfBlock and a 1 bit, then padding to a
  // byte), when it holds LZ tables; without them it reads a header anyway. The LZ tables are
  // gone afterwards on both sides.
  void LeaveForOtherBlock(std::vector<uint8_t>& out);
  // For the current entry (before its first piece): no delta trial on blocks outside the
  // ranges found from the headers, so that the entry may change to PPM blocks at a piece.
  void SkipBlockTrial() { blockTrial = false; }
  // In the middle of an entry: codes everything taken so far, then leaves as
  // LeaveForOtherBlock does, so that a PPM block can follow (LzBlockSwitch.cpp). False, with
  // nothing done, when the entry goes through a filter (its blocks cannot be cut).
  bool EndForOtherBlock(std::vector<uint8_t>& out);
  // Bytes the decoder gets from a PPM block: they join the history for later matches.
  void PassThrough(const uint8_t* data, size_t size);

  const LzEncodeStats& Stats() const { return stats; }
  bool MatchThreadRunning() const { return feeder != nullptr; }
  const LzEncodeOptions& Options() const { return options; }

 private:
  struct Token {
    uint16_t symbol;  // main symbol, plus kLowStart / kLowRepeat for long matches
    uint16_t length;  // long: coded length (0-255); repeat: length - 2; short: extra bits
    uint32_t distance;  // long: distance; literal: 0; filter record: index in records
  };
  struct Segment {  // a filtered block of the history, in stream positions
    uint64_t start;
    uint32_t length;
    uint32_t kind;  // StandardE8, StandardE8E9, StandardDelta, StandardRgb or StandardAudio
    uint32_t r0;    // delta and audio: channels; RGB: width + 3
  };
  struct FilterRange {  // entry offsets that go through a filter
    uint64_t start;
    uint64_t end;
    LzFilterKind kind;
    uint32_t param;  // delta and audio: channels; RGB: bytes a row (a multiple of 3)
  };
  struct Candidate {
    uint32_t length = 0;
    uint32_t distance = 0;
    int32_t gain = 0;  // bits saved against literals, in 1/16 bit
  };
  struct PathState {  // what the decoder remembers of the matches before a position
    uint32_t reps[4];
    uint32_t lastDistance;
    uint32_t lastLength;
  };
  struct Match {
    uint32_t length;
    uint32_t distance;
  };
  struct ParseNode {  // the cheapest known way to reach one position of a chunk
    uint32_t cost;      // 1/16 bit
    uint32_t from;      // the chunk position it comes from
    uint32_t length;    // 0: a literal
    uint32_t distance;
    uint32_t repLength; // not 0: the match is followed by a literal and repLength bytes
                        // at the same distance again
    PathState state;    // after this step (set when the node is expanded)
  };
  struct CostModel {  // 1/16 bit
    uint16_t main[kMainSymbols];
    uint16_t distance[kDistanceSymbols];
    uint16_t low[kLowDistanceSymbols];
    uint16_t repeat[kRepeatLengthSymbols];
    int32_t averageLiteral;
  };
  struct SymbolCounts {  // recent symbol counts, for the optimal parser's prices
    uint32_t main[kMainSymbols];
    uint32_t distance[kDistanceSymbols];
    uint32_t low[kLowDistanceSymbols];
    uint32_t repeat[kRepeatLengthSymbols];
  };

  static constexpr uint16_t kLowStart = 0x8000;   // low bits coded as symbol 16
  static constexpr uint16_t kLowRepeat = 0x4000;  // low bits implied by an earlier 16
  static constexpr uint16_t kSymbolMask = 0x3FF;

  void AppendData(const uint8_t* data, size_t size);
  void SlideHistory();
  // Copies as much of data as fits after the history's end (sliding it first when full);
  // returns the bytes taken.
  size_t TakeIntoHistory(const uint8_t* data, size_t size);
  void PlanFilters(const uint8_t* head, size_t size);
  void StartHistoryAfresh(uint64_t size);
  void TakeRaw(const uint8_t* data, size_t size, bool final);
  void FilterSegment(const uint8_t* data, uint32_t size, const FilterRange& range);
  void Tokenize(bool final);
  Candidate FindBest(size_t index, uint32_t maxLength, uint32_t depthLimit);
  // Enters the positions before index into the match finder (the binary tree searching at
  // most treeDepth nodes for each).
  void InsertUpTo(size_t index, uint32_t treeDepth = UINT32_MAX);
  uint32_t MaxDistanceAt(size_t index) const {  // the farthest a match at index may reach
    return LzReachableDistance(historyBase + index, historyBase, entryStart);
  }
  void EmitLiteral(uint8_t byte);
  void EmitMatch(uint32_t length, uint32_t distance);
  void EmitFilterRecord(const Segment& segment);
  int32_t MatchCost(uint32_t length, uint32_t distance) const;
  int32_t PriceMatch(uint32_t length, uint32_t distance, const PathState& state) const;
  // The optimal parser (LzOptimalParse.cpp): the cheapest path through chunks of positions
  // under the current tables' prices, with every match length, the repeat distances, the
  // last-match code and the short codes priced by the state each path leaves.
  void TokenizeOptimal(bool final);
  void ParseChunk(size_t chunkEnd);
  static PathState AfterMatch(PathState s, uint32_t len, uint32_t d);
  void FindMatches(size_t index, uint32_t maxLength, std::vector<Match>& out);
  void FindTreeMatches(size_t index, uint32_t maxLength, std::vector<Match>& out);
  // Lets the match thread search the positions the parser may reach next (final: all of the
  // data).
  void AdvanceFeeder(bool final);

  void FinishBlock(bool entryEnd);
  void CountSymbols(size_t first, size_t last, uint32_t* freq) const;
  uint64_t EstimateBlockBits(const uint32_t* freq);
  // Codes all tokens as one block; moreFollow: the filter records stay for blocks that follow.
  void CodeBlock(bool entryEnd, bool moreFollow = false);
  uint32_t AssignLowCodes(uint32_t previousLow, uint32_t* lowFreq);
  uint64_t PlanTables(const uint32_t* const freqs[4], bool mayFill, uint8_t* lengths);
  uint64_t WriteTablesHeader(const uint8_t* lengths, bool dryRun);
  void WriteTokens();
  void StartNewTables(const uint8_t* lengths);
  void UpdateCostModel();
  // Counts tokens[first..] and prices the symbols by their recent frequencies.
  void LearnCosts(size_t first);
  void PutMain(uint32_t symbol) { bits.Put(mainCodes[symbol], mainLengths[symbol]); }

  LzEncodeOptions options;
  LzEncodeStats stats;
  // Level settings.
  uint32_t chainDepth = 32;
  uint32_t goodLength = 16;
  uint32_t lazySteps = 1;
  uint32_t niceLength = 128;
  uint32_t insertLimit = 260;  // positions inside a longer match are not hashed
  bool useShortPairs = true;
  bool optimalParse = false;
  bool useTree = false;  // the binary tree finds the matches (optimal parsing only)
  uint32_t blockTokens = 0x20000;

  // History: buffer index i holds stream position historyBase + i.
  std::unique_ptr<uint8_t[]> history;
  size_t historyCapacity = 0;
  uint64_t historyBase = 0;
  size_t pos = 0;          // next position to encode
  size_t end = 0;          // end of the data
  size_t insertedTo = 0;   // positions below this are in the match finder
  uint64_t entryStart = 0; // the first stream position the current entry may refer to
  LzMatchFinder matchFinder;
  LzBinaryTree tree;
  std::vector<LzFoundMatch> found;
  std::unique_ptr<LzTreeFeeder> feeder;  // the tree's thread (declared after what it reads)

  // Filters.
  std::vector<uint8_t> raw;  // input waiting for a whole filter block
  std::vector<uint8_t> filtered;
  std::vector<uint8_t> trial;    // a block after the stream before it, for the delta trial
  std::deque<Segment> segments;  // filtered blocks not yet reached by the tokenizer
  uint64_t entryOffset = 0;      // bytes of the entry passed on (file offset for x86)
  uint64_t entrySize = UINT64_MAX;
  std::vector<FilterRange> filterRanges;  // of the current entry, sorted
  size_t rangeIndex = 0;                  // the first range not yet passed
  bool filtersPlanned = false;
  bool blockTrial = true;     // the current entry's blocks may go through the delta trial
  std::vector<uint32_t> slotKinds;    // the decoder's filter slots, by number
  std::vector<uint32_t> slotLengths;  // the block length each slot gave last
  uint32_t lastFilterSlot = 0;
  std::vector<std::vector<uint8_t>> records;  // filter records of the current block

  // The decoder's state as the encoder mirrors it.
  uint32_t oldDistances[4] = {};
  uint32_t lastDistance = 0;
  uint32_t lastLength = 0;
  uint8_t previousLengths[kTableLengths] = {};
  bool tablesValid = false;  // current codes are the decoder's tables
  uint32_t previousLowDistance = 0;

  // The current block and its codes.
  std::vector<Token> tokens;
  uint8_t mainLengths[kMainSymbols] = {};
  uint16_t mainCodes[kMainSymbols] = {};
  uint8_t distanceLengths[kDistanceSymbols] = {};
  uint16_t distanceCodes[kDistanceSymbols] = {};
  uint8_t lowLengths[kLowDistanceSymbols] = {};
  uint16_t lowCodes[kLowDistanceSymbols] = {};
  uint8_t repeatLengths[kRepeatLengthSymbols] = {};
  uint16_t repeatCodes[kRepeatLengthSymbols] = {};
  CostModel costs;
  SymbolCounts counts;
  bool learnCosts = false;
  std::vector<ParseNode> nodes;  // the optimal parser's chunk
  std::vector<Match> matches;
  std::vector<uint32_t> pathNodes;

  bool started = false;  // an entry has begun: a solid one may continue its state
  LzBitWriter bits;
};

// A whole entry in memory: BeginEntry, Encode, FinishEntry. False when the encoder has no
// memory (Allocate failed).
bool EncodeLzEntry(LzEncoder& encoder, const uint8_t* data, size_t size, bool solid,
                   std::vector<uint8_t>& out);
