// The method 2.9 decoder (unpacking versions 29 and 36): LZ77 blocks with canonical Huffman
// codes and PPM blocks, sharing one 4 MiB window that is both dictionary and output buffer,
// and a queue of filters that rewrite window ranges before they are written out.
//
// Use: construct with the stream, AttachWindow once, then for each entry set unpackedTarget
// and call Unpack(version, solid). A solid entry continues the window, tables, PPM model and
// filters of the previous one. Unpack reports nothing: the stream's CRC tells success.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "unpack/FilterMachine.h"
#include "unpack/FilterQueue.h"
#include "unpack/HuffmanTable.h"
#include "unpack/LzLookup.h"
#include "unpack/LzTables.h"
#include "unpack/PackedInput.h"
#include "unpack/PpmDecoder.h"
#include "unpack/UnpackIo.h"

class LzDecoder {
 public:
  static constexpr uint32_t kWindowSize = kLzWindowSize;
  static constexpr uint32_t kWindowMask = kWindowSize - 1;
  // The window is written out when fewer free bytes than this are left before flushedPos:
  // enough for the longest match (PPM matches reach 287 bytes).
  static constexpr uint32_t kFlushMargin = 288;
  // Bounds on filter bookkeeping, so that hostile records cannot exhaust memory; a record
  // beyond them is treated as corrupt data.
  static constexpr size_t kMaxFilterSlots = 1024;
  static constexpr size_t kMaxPendingFilters = 8192;
  static constexpr size_t kMaxSlotCodeBytes = 1 << 20;      // program code of all slots
  static constexpr size_t kMaxPendingDataBytes = 64 << 20;  // global and static data waiting

  explicit LzDecoder(UnpackIo* stream);
  ~LzDecoder();
  LzDecoder(const LzDecoder&) = delete;
  LzDecoder& operator=(const LzDecoder&) = delete;

  // Uses the caller's window of kWindowSize bytes, or allocates one (zeroed) when none is
  // given, then resets for a non-solid start. Failing to allocate ends the run through
  // OutOfMemory.
  void AttachWindow(uint8_t* externalWindow);
  // Decodes one entry when the version is 29 or 36; otherwise returns at once.
  void Unpack(uint32_t version, bool solid);

  // The entry's unpacked size: plain window data beyond it is not written.
  int64_t unpackedTarget = 0;

  // Read-only views for tests.
  int64_t WrittenSize() const { return writtenSize; }
  uint32_t DecodePos() const { return decodePos; }
  bool TablesValid() const { return tablesValid; }
  size_t PendingFilterCount() const;
  size_t FilterSlotCount() const { return filterSlots.size(); }
  FilterMachine& Machine() { return machine; }

 private:
  enum ItemResult { ItemContinue, ItemStop };

  void ResetDecoder(bool solid);
  void ResetFilters();
  bool ReadBlockHeader();
  bool ReadTables();
  void BuildLookups();
  ItemResult DecodeLzItems();
  ItemResult DecodePpmItem();
  ItemResult EndOfBlock();
  void CopyMatchMasked(uint32_t length, uint32_t distance);

  // Filter records: the body comes from the bit input or from the PPM decoder.
  bool ReadFilterRecordFromBits();
  bool ReadFilterRecordFromPpm();
  bool ParseFilterRecord(uint32_t flags, const uint8_t* body, uint32_t bodyLength);
  void FlushWindow();
  void RunFilter(PendingFilter& filter);
  void DropPendingFilter(size_t index);
  void WriteWindowRange(uint32_t from, uint32_t to);
  void WriteClipped(const uint8_t* data, uint32_t size);

  PackedInput input;
  UnpackIo* stream;
  PpmDecoder ppm;
  int32_t ppmEscape = 2;
  FilterMachine machine;
  std::vector<std::unique_ptr<FilterSlot>> filterSlots;
  std::vector<std::unique_ptr<PendingFilter>> pendingFilters;
  std::vector<uint32_t> slotLengths;
  size_t slotCodeBytes = 0;     // program code prepared into the slots
  size_t pendingDataBytes = 0;  // global and static data of the pending filters
  uint32_t lastFilterSlot = 0;
  bool tablesValid = false;
  // Each lookup is built from the table above it, whose quick table has the lookup's width.
  HuffmanTable mainTable{LzMainLookup::kBits};
  HuffmanTable distanceTable{LzDistanceLookup::kBits};
  HuffmanTable lowDistanceTable{LzLowDistanceLookup::kBits};
  HuffmanTable repeatLengthTable{LzRepeatLengthLookup::kBits};
  LzMainLookup mainLookup;
  LzDistanceLookup distanceLookup;
  LzLowDistanceLookup lowDistanceLookup;
  LzRepeatLengthLookup repeatLengthLookup;
  HuffmanTable bitLengthTable{7};
  uint32_t oldDistances[4] = {};
  uint32_t lastDistance = 0;
  uint32_t lastLength = 0;
  uint32_t decodePos = 0;
  uint32_t flushedPos = 0;
  uint8_t previousLengths[kTableLengths] = {};
  int32_t blockMode = 0;  // 0 LZ, 1 PPM
  uint8_t* window = nullptr;
  bool externalWindow = false;
  int64_t writtenSize = 0;
  uint32_t previousLowDistance = 0;
  uint32_t lowDistanceRepeat = 0;
  std::vector<uint8_t> recordBody;  // a filter record's body as read
  BitReader recordReader;           // parses a copy of the body
};
