#include "pack/LzBinaryTree.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pack/LzMatchFinder.h"

namespace {

constexpr uint32_t kHash3Bits = 16;
constexpr uint32_t kMaxValue = 0xC0000000u;  // values this high move the origin first

uint32_t Read32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

bool LzBinaryTree::Allocate(uint32_t bits, uint32_t maxDepth, uint32_t length) {
  hashBits = std::min<uint32_t>(std::max<uint32_t>(bits, 12), 22);
  depth = std::max<uint32_t>(maxDepth, 1);
  treeLength = std::max<uint32_t>(length, 4);
  sons.reset(new (std::nothrow) uint32_t[size_t(2) * kWindowSize]());
  heads.reset(new (std::nothrow) uint32_t[size_t(1) << hashBits]());
  heads3.reset(new (std::nothrow) uint32_t[size_t(1) << kHash3Bits]());
  pairs.reset(new (std::nothrow) uint32_t[65536]());
  if (!sons || !heads || !heads3 || !pairs) {
    sons.reset();
    heads.reset();
    heads3.reset();
    pairs.reset();
    return false;
  }
  origin = 0;
  return true;
}

// Values count from origin + 1 (origin's own position would be 0, empty). The origin moves in
// whole windows, so a value's tree slot (value & kWindowMask) stays the same; values that would
// fall to 0 or below belong to positions out of the window and become empty.
uint32_t LzBinaryTree::ValueOf(uint64_t pos) {
  uint64_t v = pos + 1 - origin;
  if (v >= kMaxValue) {
    const uint32_t delta = static_cast<uint32_t>((v - kWindowSize) & ~uint64_t(kWindowMask));
    MoveOrigin(delta);
    v -= delta;
  }
  return static_cast<uint32_t>(v);
}

void LzBinaryTree::MoveOrigin(uint32_t delta) {
  auto shift = [delta](uint32_t* table, size_t n) {
    for (size_t i = 0; i < n; ++i) table[i] = table[i] > delta ? table[i] - delta : 0;
  };
  shift(sons.get(), size_t(2) * kWindowSize);
  shift(heads.get(), size_t(1) << hashBits);
  shift(heads3.get(), size_t(1) << kHash3Bits);
  shift(pairs.get(), 65536);
  origin += delta;
}

uint32_t LzBinaryTree::PairDistance(const uint8_t* p, uint64_t pos, uint32_t maxDist) const {
  const uint32_t stored = pairs[uint32_t(p[0]) | (uint32_t(p[1]) << 8)];
  if (stored == 0) return 0;
  const uint64_t d = pos + 1 - origin - stored;
  return d >= 1 && d <= maxDist ? static_cast<uint32_t>(d) : 0;
}

uint32_t LzBinaryTree::Walk(const uint8_t* p, uint64_t pos, uint32_t avail, uint32_t maxDist,
                            LzFoundMatch* out, uint32_t maxDepth) {
  if (avail < 2) return 0;
  const uint32_t cur = ValueOf(pos);
  uint32_t& pairHead = pairs[uint32_t(p[0]) | (uint32_t(p[1]) << 8)];
  if (avail < 3) {
    pairHead = cur;
    return 0;
  }
  const uint32_t word = Read32(p);
  uint32_t& head3 = heads3[((word & 0xFFFFFF) * 506832829u) >> (32 - kHash3Bits)];
  uint32_t& root = heads[(word * 2654435761u) >> (32 - hashBits)];
  const uint32_t limit = std::min(avail, treeLength);
  uint32_t count = 0;
  uint32_t bestLen = 2;

  // The nearest position with the same three bytes (as far as the hash tells).
  if (out != nullptr && head3 != 0) {
    const uint32_t d = cur - head3;
    const uint8_t* q = p - d;
    if (d >= 1 && d <= maxDist && q[0] == p[0] && q[1] == p[1] && q[2] == p[2]) {
      bestLen = CommonLength(p, q, limit);
      out[count++] = {bestLen, d};
    }
  }
  pairHead = cur;
  head3 = cur;

  if (avail < 4) return count;  // too short for the tree's hash
  const bool insert = avail >= treeLength;
  uint32_t cand = root;
  if (insert) root = cur;
  uint32_t* below = sons.get() + 2 * size_t(cur & kWindowMask);  // where the next smaller node goes
  uint32_t* above = below + 1;                                    // where the next larger one goes
  uint32_t lenBelow = 0, lenAbove = 0;
  uint32_t previousD = 0;
  for (uint32_t steps = maxDepth;; --steps) {
    const uint32_t d = cur - cand;
    if (cand == 0 || d <= previousD || d > maxDist || steps == 0) {
      if (insert) *below = *above = 0;
      break;
    }
    previousD = d;
    uint32_t* node = sons.get() + 2 * size_t(cand & kWindowMask);
    const uint8_t* q = p - d;
    uint32_t len = std::min(lenBelow, lenAbove);
    if (q[len] == p[len]) {
      len += CommonLength(p + len, q + len, limit - len);
      if (len > bestLen && out != nullptr && count < kMaxMatches) {
        bestLen = len;
        out[count++] = {len, d};
      }
      if (len >= limit) {
        // Equal as far as the tree orders: the new position takes the old one's place.
        if (insert) {
          *below = node[0];
          *above = node[1];
        }
        break;
      }
    }
    if (q[len] < p[len]) {
      if (insert) *below = cand;
      below = node + 1;
      cand = node[1];
      lenBelow = len;
    } else {
      if (insert) *above = cand;
      above = node;
      cand = node[0];
      lenAbove = len;
    }
  }
  return count;
}
