// The best level's match finder: a binary search tree of the window's positions per 4-byte
// hash, ordered by the bytes that follow each position (up to treeLength of them), the newest
// position at the root. Inserting a position walks down from the root, splits the tree into the
// older positions that sort below and above it, and on the way meets the positions that share
// the longest prefixes with it: they are the matches, reported in order of growing length
// (each one longer than the last, so also nearer first for each length). Besides the tree:
// the most recent position of every 3-byte hash (length-3 matches, which only short distances
// can code) and of every 2-byte pair.
//
// Positions are 64-bit stream positions. The tables hold them as 32-bit values counted from an
// origin that moves forward, in whole windows, before the values would overflow; 0 is empty.
// A node is only followed while its distance grows and stays within the distance limit, so
// positions that slid out of the window (or lie before the limit) are never read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "unpack/LzTables.h"

struct LzFoundMatch {
  uint32_t length;
  uint32_t distance;
};

class LzBinaryTree {
 public:
  static constexpr uint32_t kWindowSize = kLzWindowSize;
  static constexpr uint32_t kWindowMask = kWindowSize - 1;
  // At most this many matches are reported for one position.
  static constexpr uint32_t kMaxMatches = 300;

  // hashBits 12 to 22; depth: tree nodes visited per position at most; treeLength: bytes the
  // tree orders by (4 or more), which is also the longest match reported. False when out of
  // memory.
  bool Allocate(uint32_t hashBits, uint32_t depth, uint32_t treeLength);
  bool Ready() const { return sons != nullptr; }
  uint32_t TreeLength() const { return treeLength; }

  // Finds the matches of the position `pos` whose bytes start at p, `avail` of them readable
  // (and 8 spare bytes after those), at distances 1 to maxDist, of 3 bytes or more, stores
  // them in out (room for kMaxMatches) in order of growing length and returns their count.
  // The position joins the tables; it joins the tree only when avail reaches treeLength (the
  // tree's order needs that many bytes). Positions must come in increasing order; some may be
  // left out.
  uint32_t FindAndInsert(const uint8_t* p, uint64_t pos, uint32_t avail, uint32_t maxDist,
                         LzFoundMatch* out) {
    return Walk(p, pos, avail, maxDist, out, depth);
  }
  // The same without reporting matches; maxDepth (1 or more) may visit fewer nodes than the
  // finder's depth, for speed, at the price of older positions dropping out of the tree.
  void Insert(const uint8_t* p, uint64_t pos, uint32_t avail, uint32_t maxDist,
              uint32_t maxDepth = UINT32_MAX) {
    Walk(p, pos, avail, maxDist, nullptr, maxDepth < depth ? maxDepth : depth);
  }
  // The distance to the most recent position with the same two bytes as p (inserted before
  // pos), or 0 when there is none or it is farther than maxDist.
  uint32_t PairDistance(const uint8_t* p, uint64_t pos, uint32_t maxDist) const;

 private:
  uint32_t Walk(const uint8_t* p, uint64_t pos, uint32_t avail, uint32_t maxDist,
                LzFoundMatch* out, uint32_t maxDepth);
  uint32_t ValueOf(uint64_t pos);  // moves the origin when needed
  void MoveOrigin(uint32_t delta);

  std::unique_ptr<uint32_t[]> sons;   // two per window position: below, above
  std::unique_ptr<uint32_t[]> heads;  // tree roots by 4-byte hash
  std::unique_ptr<uint32_t[]> heads3;
  std::unique_ptr<uint32_t[]> pairs;
  uint32_t hashBits = 20;
  uint32_t depth = 64;
  uint32_t treeLength = 128;
  uint64_t origin = 0;  // the stream position whose value is 0 (origin 0: pos + 1 is stored)
};
