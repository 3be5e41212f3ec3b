// The PPM model's memory: one block per block parameter, handed out in 12-byte units.
// The low end holds the text area (raw symbols that later contexts point into); the last 7/8
// is the units area, where contexts are taken from the top down and state arrays from the
// bottom up. Freed blocks go to one LIFO list per size class; when an allocation cannot be
// served, free blocks are merged ("glued") at most once per 255 such allocations.
//
// References are 32-bit byte offsets from the start of the block (0 is no reference), so the
// records keep their 12-byte layout on every build.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/CompilerHints.h"

class PpmMemoryPool {
 public:
  static constexpr uint32_t kUnitSize = 12;
  static constexpr int kClassCount = 38;
  static constexpr uint32_t kMaxClassUnits = 128;
  static constexpr uint32_t kMaxBytes = 1u << 28;  // 256 MiB, the largest a block asks for

  PpmMemoryPool() = default;
  ~PpmMemoryPool() { Release(); }
  PpmMemoryPool(const PpmMemoryPool&) = delete;
  PpmMemoryPool& operator=(const PpmMemoryPool&) = delete;

  // Makes the pool `bytes` large (kept when it already is). False when memory is short or
  // `bytes` is above kMaxBytes.
  bool Allocate(uint32_t bytes);
  void Release();
  void Swap(PpmMemoryPool& other);
  bool IsAllocated() const { return heap != nullptr; }
  uint32_t Size() const { return size; }

  // Empties the text area, the units area and the free lists; the glue countdown becomes 0.
  void Reset();

  uint8_t* Base() const { return heap; }

  // Each returns 0 when the pool is exhausted.
  uint32_t AllocContext();
  uint32_t AllocUnits(uint32_t units);
  // Grows an array of `oldUnits` units by one unit (moving it when its class changes).
  uint32_t ExpandUnits(uint32_t block, uint32_t oldUnits);
  uint32_t ShrinkUnits(uint32_t block, uint32_t oldUnits, uint32_t newUnits);
  void FreeUnits(uint32_t block, uint32_t units) { InsertNode(block, unitsToClass[units - 1]); }

  // The text area grows upward from offset 0; false once it would reach the units area.
  bool PushText(uint8_t symbol) {
    heap[textPos++] = symbol;
    return textPos < unitsStart;
  }
  uint32_t TextPos() const { return textPos; }
  void UnpushText() { --textPos; }

  // A record of `bytes` bytes at `ref` lies above the text area and inside the pool. One
  // comparison: a reference at or below the text position wraps to 2^32 - 2^28 or more
  // (pools are at most kMaxBytes = 2^28), which no record end reaches.
  bool HoldsRecord(uint32_t ref, uint32_t bytes) const {
    return int64_t(uint32_t(ref - textPos - 1)) + int64_t(bytes) <=
           int64_t(size) - int64_t(textPos) - 1;
  }

  static uint32_t ClassUnits(int sizeClass) { return classToUnits[sizeClass]; }
  static int ClassOf(uint32_t units) { return unitsToClass[units - 1]; }

  // For tests: the number of blocks on one free list, and the units area's ends.
  uint32_t FreeCount(int sizeClass) const;
  uint32_t LowUnit() const { return loUnit; }
  uint32_t HighUnit() const { return hiUnit; }
  uint32_t UnitsStart() const { return unitsStart; }

 private:
  static const uint8_t classToUnits[kClassCount];
  static const uint8_t unitsToClass[kMaxClassUnits];

  // Two spare units after the used part: the merge reads the stamp of the unit that follows
  // the topmost free block, and finds 0 there.
  static size_t AllocatedBytes(uint32_t bytes) {
    return size_t(bytes) / kUnitSize * kUnitSize + 2 * kUnitSize;
  }

  uint32_t Load32(uint32_t at) const { uint32_t v; std::memcpy(&v, heap + at, 4); return v; }
  void Store32(uint32_t at, uint32_t v) { std::memcpy(heap + at, &v, 4); }
  uint16_t Load16(uint32_t at) const { uint16_t v; std::memcpy(&v, heap + at, 2); return v; }
  void Store16(uint32_t at, uint16_t v) { std::memcpy(heap + at, &v, 2); }

  void InsertNode(uint32_t block, int sizeClass) {
    Store32(block + 4, freeList[sizeClass]);
    freeList[sizeClass] = block;
  }
  uint32_t RemoveNode(int sizeClass) {
    uint32_t block = freeList[sizeClass];
    uint32_t next = Load32(block + 4);
    freeList[sizeClass] = next;
    // The next removal from this list reads that block's link: start loading it.
    KIV_PREFETCH(heap + next);
    return block;
  }
  void SplitBlock(uint32_t block, int oldClass, int newClass);
  void GlueFreeBlocks();
  uint32_t AllocUnitsRare(int sizeClass);

  uint8_t* heap = nullptr;
  uint32_t size = 0;        // bytes in use: the units area ends here
  uint32_t textPos = 0;     // next free byte of the text area
  uint32_t unitsStart = 0;  // bottom of the units area (moves down when units are borrowed)
  uint32_t loUnit = 0;      // state arrays are taken upward from here
  uint32_t hiUnit = 0;      // contexts are taken downward from here
  uint32_t glueCount = 0;
  uint32_t freeList[kClassCount] = {};
};
