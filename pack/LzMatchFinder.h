// Hash chains over the packer's history: the most recent position of every 3-byte hash, a
// link from each position to the previous one with the same hash (4 MiB of links, one per
// window position), and the most recent position of every 2-byte pair. Positions are 32-bit
// stream positions; a link is only trusted when its distance grows along the chain and stays
// within the window, and every candidate is checked byte by byte, so stale links cost time,
// never correctness.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>

#include "unpack/LzTables.h"

class LzMatchFinder {
 public:
  static constexpr uint32_t kWindowSize = kLzWindowSize;
  static constexpr uint32_t kWindowMask = kWindowSize - 1;

  // False when the tables cannot be allocated. hashBits 12 to 20.
  bool Allocate(uint32_t hashBits);
  bool Ready() const { return links != nullptr; }
  // Forgets every position: all tables hold position 0 again.
  void Clear();

  // Records the position `pos` whose bytes start at p (3 readable bytes).
  void Insert(const uint8_t* p, uint32_t pos) {
    const uint32_t h = Hash3(p);
    links[pos & kWindowMask] = heads[h];
    heads[h] = pos;
    pairs[Pair(p)] = pos;
  }
  uint32_t Head(const uint8_t* p) const { return heads[Hash3(p)]; }
  uint32_t Link(uint32_t pos) const { return links[pos & kWindowMask]; }
  uint32_t LastPair(const uint8_t* p) const { return pairs[Pair(p)]; }

 private:
  uint32_t Hash3(const uint8_t* p) const {
    const uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    return (v * 2654435761u) >> hashShift;
  }
  static uint32_t Pair(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }

  std::unique_ptr<uint32_t[]> heads;
  std::unique_ptr<uint32_t[]> links;
  std::unique_ptr<uint32_t[]> pairs;
  uint32_t hashShift = 16;
  uint32_t hashBits = 16;
};

// Length of the common prefix of p and q, at most `limit`; may read 7 bytes beyond limit.
inline uint32_t CommonLength(const uint8_t* p, const uint8_t* q, uint32_t limit) {
  uint32_t n = 0;
  while (n + 8 <= limit) {
    uint64_t a, b;
    std::memcpy(&a, p + n, 8);
    std::memcpy(&b, q + n, 8);
    const uint64_t x = a ^ b;
    if (x != 0) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      return n + static_cast<uint32_t>(__builtin_ctzll(x) >> 3);
#else
      while (p[n] == q[n]) ++n;
      return n;
#endif
    }
    n += 8;
  }
  while (n < limit && p[n] == q[n]) ++n;
  return n;
}
