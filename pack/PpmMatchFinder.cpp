/*
 * Finds long repeats with hash chains: head maps a hash of the next 8 bytes to the newest position
 * + 1, and chain links each position, by its slot in a power-of-two ring, to the previous one with
 * that hash. Positions must be inserted in order; Find walks at most kMaxChain candidates newest
 * first, stopping at kMaxDistance, at a long enough match, or at a link the ring has overwritten.
 */
#include "pack/PpmMatchFinder.h"

#include <cstring>
#include <new>

bool PpmMatchFinder::Reset(const uint8_t* bytes, size_t count) {
  data = bytes;
  size = count;
  // The ring need not be longer than the data.
  size_t ring = 1024;
  while (ring < count && ring < kWindow) ring <<= 1;
  chainMask = ring - 1;
  head.assign(size_t(1) << kHashBits, 0);
  chain.assign(ring, 0);
  return true;
}

uint32_t PpmMatchFinder::Hash(size_t pos) const {
  uint64_t v;
  std::memcpy(&v, data + pos, 8);
  return uint32_t((v * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
}

void PpmMatchFinder::Insert(size_t pos) {
  // Hash reads 8 bytes, so the last 7 positions never join a chain.
  if (pos + 8 > size) return;
  uint32_t h = Hash(pos);
  chain[pos & chainMask] = head[h];
  head[h] = uint32_t(pos + 1);
}

uint32_t PpmMatchFinder::Find(size_t pos, uint32_t minLength, uint32_t maxLength,
                              uint32_t& distance) const {
  if (pos + minLength > size || pos + 8 > size) return 0;
  if (maxLength > size - pos) maxLength = uint32_t(size - pos);
  uint32_t best = 0;
  uint32_t candidate = head[Hash(pos)];
  for (int depth = 0; candidate != 0 && depth < kMaxChain; ++depth) {
    size_t from = candidate - 1;
    if (from >= pos || pos - from > kMaxDistance) break;
    // A better match must at least agree at the byte that makes it better.
    uint32_t probe = best ? best : minLength - 1;
    if (data[from + probe] == data[pos + probe]) {
      uint32_t n = 0;
      while (n + 8 <= maxLength) {
        uint64_t a, b;
        std::memcpy(&a, data + from + n, 8);
        std::memcpy(&b, data + pos + n, 8);
        if (a != b) break;
        n += 8;
      }
      while (n < maxLength && data[from + n] == data[pos + n]) ++n;
      if (n > best) {
        best = n;
        distance = uint32_t(pos - from);
        if (n == maxLength || n >= kGoodLength) break;
      }
    }
    uint32_t previous = chain[from & chainMask];
    if (previous == 0 || previous - 1 >= from) break;  // older than the ring keeps
    candidate = previous;
  }
  return best >= minLength ? best : 0;
}
