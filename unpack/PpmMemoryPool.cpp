/*
 * Hands out blocks of the PPM model's byte pool by offset, with 0 standing for none. Reset leaves
 * the low eighth of the pool for text, which grows up from textPos, and makes the rest a units
 * area: AllocContext takes single units down from hiUnit and AllocUnits takes blocks up from
 * loUnit. Freed blocks go to per-class free lists, and every request is rounded up to a class
 * size. When the free list and the gap both fail, AllocUnitsRare may merge free neighbours, split
 * a bigger free block or take units from just below the units area.
 */
#include "unpack/PpmMemoryPool.h"

#include "unpack/PpmPoolMemory.h"

#include <utility>

namespace {

// Free blocks are stamped during the merge: stamp 16 bits, unit count 16 bits, then the links
// of the merge list. The stamp cannot occur at the start of a live record (a context's symbol
// count or a state's symbol and frequency).
constexpr uint16_t kFreeStamp = 0xFFFF;

}  // namespace

// Class sizes in units: steps of 1 up to 4, then 2 up to 12, 3 up to 24 and 4 up to 128.
const uint8_t PpmMemoryPool::classToUnits[kClassCount] = {
    1,  2,  3,  4,  6,  8,  10, 12, 15, 18, 21, 24,  28,  32,  36,  40,  44,  48,  52,
    56, 60, 64, 68, 72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 112, 116, 120, 124, 128};

// Indexed by units - 1. For example, 5 units gives class 4, whose blocks hold 6 units.
const uint8_t PpmMemoryPool::unitsToClass[kMaxClassUnits] = {
    // smallest class holding at least n units, n = 1 ... 128
    0,  1,  2,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8,  8,  8,  9,  9,  9,  10, 10, 10, 11,
    11, 11, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15, 16, 16, 16, 16,
    17, 17, 17, 17, 18, 18, 18, 18, 19, 19, 19, 19, 20, 20, 20, 20, 21, 21, 21, 21, 22, 22,
    22, 22, 23, 23, 23, 23, 24, 24, 24, 24, 25, 25, 25, 25, 26, 26, 26, 26, 27, 27, 27, 27,
    28, 28, 28, 28, 29, 29, 29, 29, 30, 30, 30, 30, 31, 31, 31, 31, 32, 32, 32, 32, 33, 33,
    33, 33, 34, 34, 34, 34, 35, 35, 35, 35, 36, 36, 36, 36, 37, 37, 37, 37};

bool PpmMemoryPool::Allocate(uint32_t bytes) {
  // A pool that already has this size is kept with its contents; it is not reset.
  if (heap && size == bytes) return true;
  Release();
  if (bytes < 16 * kUnitSize || bytes > kMaxBytes) return false;
  heap = static_cast<uint8_t*>(AllocatePoolMemory(AllocatedBytes(bytes)));
  if (!heap) return false;
  size = bytes;
  Reset();
  return true;
}

void PpmMemoryPool::Release() {
  if (heap) FreePoolMemory(heap, AllocatedBytes(size));
  heap = nullptr;
  size = 0;
  textPos = unitsStart = loUnit = hiUnit = 0;
  glueCount = 0;
  std::memset(freeList, 0, sizeof(freeList));
}

void PpmMemoryPool::Swap(PpmMemoryPool& other) {
  std::swap(heap, other.heap);
  std::swap(size, other.size);
  std::swap(textPos, other.textPos);
  std::swap(unitsStart, other.unitsStart);
  std::swap(loUnit, other.loUnit);
  std::swap(hiUnit, other.hiUnit);
  std::swap(glueCount, other.glueCount);
  std::swap(freeList, other.freeList);
}

void PpmMemoryPool::Reset() {
  std::memset(freeList, 0, sizeof(freeList));
  // Seven eighths of the size, in whole units: size / 8 / kUnitSize units per eighth, times 7.
  uint32_t unitsBytes = kUnitSize * 7 * (size / 8 / kUnitSize);
  textPos = 0;
  unitsStart = loUnit = size - unitsBytes;
  hiUnit = size;
  glueCount = 0;
  // The store lands at offset size, so the merge's look at the unit after the last block finds no
  // free stamp there.
  Store16(size, 0);  // the unit after the units area is never free
}

uint32_t PpmMemoryPool::FreeCount(int sizeClass) const {
  uint32_t count = 0;
  // Free blocks are chained through the 32-bit offset 4 bytes into each block.
  for (uint32_t block = freeList[sizeClass]; block; block = Load32(block + 4)) ++count;
  return count;
}

// Returns the units beyond newClass to the free lists. If the rest is not a class size, it is
// split into the next class below plus the remainder. Example: 10 units split to 3 leaves 7, which
// becomes 6 units plus 1.
void PpmMemoryPool::SplitBlock(uint32_t block, int oldClass, int newClass) {
  uint32_t rest = classToUnits[oldClass] - classToUnits[newClass];
  uint32_t piece = block + kUnitSize * classToUnits[newClass];
  int restClass = unitsToClass[rest - 1];
  if (classToUnits[restClass] != rest) {
    --restClass;
    InsertNode(piece, restClass);
    piece += kUnitSize * classToUnits[restClass];
    rest -= classToUnits[restClass];
  }
  InsertNode(piece, unitsToClass[rest - 1]);
}

void PpmMemoryPool::GlueFreeBlocks() {
  // The merge list is doubly linked through offsets 4 (next) and 8 (previous); 0 stands for
  // the list head, kept in these two locals.
  uint32_t headNext = 0, headPrev = 0;
  auto next = [&](uint32_t b) { return b ? Load32(b + 4) : headNext; };
  auto prev = [&](uint32_t b) { return b ? Load32(b + 8) : headPrev; };
  auto setNext = [&](uint32_t b, uint32_t v) { if (b) Store32(b + 4, v); else headNext = v; };
  auto setPrev = [&](uint32_t b, uint32_t v) { if (b) Store32(b + 8, v); else headPrev = v; };
  auto unlink = [&](uint32_t b) {
    uint32_t n = next(b), p = prev(b);
    setNext(p, n);
    setPrev(n, p);
  };

  // Writing 0 at loUnit keeps a block that ends there from merging with the unused gap.
  if (loUnit != hiUnit) Store16(loUnit, 0);  // the gap between the two ends is not free
  for (int c = 0; c < kClassCount; ++c) {
    while (freeList[c]) {
      uint32_t b = RemoveNode(c);
      uint32_t first = headNext;  // insert at the front of the merge list
      Store32(b + 4, first);
      Store32(b + 8, 0);
      setPrev(first, b);
      headNext = b;
      Store16(b, kFreeStamp);
      Store16(b + 2, classToUnits[c]);
    }
  }
  for (uint32_t b = headNext; b; b = next(b)) {
    for (;;) {
      uint32_t units = Load16(b + 2);
      uint32_t after = b + units * kUnitSize;
      // Only a block that starts with the stamp is free. The joined count must stay within 16
      // bits, and the absorbed block leaves the merge list, so it is never visited again.
      if (Load16(after) != kFreeStamp) break;
      uint32_t joined = units + Load16(after + 2);
      if (joined >= 0x10000) break;
      unlink(after);
      Store16(b + 2, uint16_t(joined));
    }
  }
  while (headNext) {
    uint32_t b = headNext;
    unlink(b);
    uint32_t units = Load16(b + 2);
    // Oversized runs are cut into top-class pieces of kMaxClassUnits units each.
    for (; units > kMaxClassUnits; units -= kMaxClassUnits, b += kMaxClassUnits * kUnitSize)
      InsertNode(b, kClassCount - 1);
    int c = unitsToClass[units - 1];
    // For a size between classes, the block takes the class below and the rest gets its own node.
    // For example, 11 units becomes 10 at b plus 1 at b + 10 units.
    if (classToUnits[c] != units) {
      --c;
      uint32_t rest = units - classToUnits[c];
      InsertNode(b + (units - rest) * kUnitSize, unitsToClass[rest - 1]);
    }
    InsertNode(b, c);
  }
}

uint32_t PpmMemoryPool::AllocUnitsRare(int sizeClass) {
  // The merge runs only when glueCount is 0. Each search that finds no larger free block lowers
  // the count, so the merge runs again only after 255 such searches.
  if (glueCount == 0) {
    glueCount = 255;
    GlueFreeBlocks();
    if (freeList[sizeClass]) return RemoveNode(sizeClass);
  }
  int c = sizeClass;
  do {
    if (++c == kClassCount) {
      // Borrow units from just below the units area while the text area leaves room.
      --glueCount;
      uint32_t bytes = kUnitSize * classToUnits[sizeClass];
      // The strict test keeps at least one byte between the text and the units.
      if (unitsStart - textPos > bytes) {
        unitsStart -= bytes;
        return unitsStart;
      }
      return 0;
    }
  } while (!freeList[c]);
  uint32_t block = RemoveNode(c);
  SplitBlock(block, c, sizeClass);
  return block;
}

uint32_t PpmMemoryPool::AllocContext() {
  // Single units come down from the top end of the gap first.
  if (hiUnit != loUnit) return hiUnit -= kUnitSize;
  if (freeList[0]) return RemoveNode(0);
  return AllocUnitsRare(0);
}

uint32_t PpmMemoryPool::AllocUnits(uint32_t units) {
  int c = unitsToClass[units - 1];
  if (freeList[c]) return RemoveNode(c);
  uint32_t bytes = kUnitSize * classToUnits[c];
  if (hiUnit - loUnit >= bytes) {
    uint32_t block = loUnit;
    loUnit += bytes;
    return block;
  }
  return AllocUnitsRare(c);
}

uint32_t PpmMemoryPool::ExpandUnits(uint32_t block, uint32_t oldUnits) {
  int oldClass = unitsToClass[oldUnits - 1];
  // unitsToClass[oldUnits] is the class for oldUnits + 1 units. If it is the same class, the block
  // already has room. Otherwise the contents move and the old block is freed; on failure 0 comes
  // back and the old block stays in use.
  if (oldClass == unitsToClass[oldUnits]) return block;
  uint32_t moved = AllocUnits(oldUnits + 1);
  if (moved) {
    std::memmove(heap + moved, heap + block, oldUnits * kUnitSize);
    InsertNode(block, oldClass);
  }
  return moved;
}

uint32_t PpmMemoryPool::ShrinkUnits(uint32_t block, uint32_t oldUnits, uint32_t newUnits) {
  int oldClass = unitsToClass[oldUnits - 1];
  int newClass = unitsToClass[newUnits - 1];
  // With no free block of the new class, the block shrinks in place and its tail is freed.
  if (oldClass == newClass) return block;
  if (freeList[newClass]) {
    uint32_t moved = RemoveNode(newClass);
    std::memmove(heap + moved, heap + block, newUnits * kUnitSize);
    InsertNode(block, oldClass);
    return moved;
  }
  SplitBlock(block, oldClass, newClass);
  return block;
}
