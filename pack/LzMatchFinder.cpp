/*
 * Allocates the match finder's hash heads, window links and 2-byte pair table, all zero-filled,
 * and clears them back to position 0.
 */
#include "pack/LzMatchFinder.h"

#include <new>

bool LzMatchFinder::Allocate(uint32_t hashBits) {
  if (hashBits < 12) hashBits = 12;
  if (hashBits > 20) hashBits = 20;
  // Hash3 keeps the top hashBits bits of its 32-bit product.
  hashShift = 32 - hashBits;
  this->hashBits = hashBits;
  heads.reset(new (std::nothrow) uint32_t[size_t(1) << hashBits]());
  links.reset(new (std::nothrow) uint32_t[kWindowSize]());
  pairs.reset(new (std::nothrow) uint32_t[65536]());
  // If any allocation fails, all three tables are released, so Ready() stays false.
  if (!heads || !links || !pairs) {
    heads.reset();
    links.reset();
    pairs.reset();
    return false;
  }
  return true;
}

void LzMatchFinder::Clear() {
  std::memset(heads.get(), 0, sizeof(uint32_t) << hashBits);
  std::memset(links.get(), 0, sizeof(uint32_t) * kWindowSize);
  std::memset(pairs.get(), 0, sizeof(uint32_t) * 65536);
}
