// Finds long repeats for the PPM encoder's match escapes: hash chains over the last 4 MiB
// (the extractor's window), keyed by the next 8 bytes, searched to a bounded depth.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "unpack/LzTables.h"

class PpmMatchFinder {
 public:
  static constexpr uint32_t kWindow = kLzWindowSize;
  static constexpr uint32_t kMaxDistance = kWindow - 300;  // clear of the window's flush margin

  // Starts over on `data`; every position must then be inserted in order.
  bool Reset(const uint8_t* data, size_t size);
  void Insert(size_t pos);
  // The longest repeat at `pos` of `minLength` to `maxLength` bytes, with its distance; 0 when
  // none is that long. Positions before `pos` must have been inserted.
  uint32_t Find(size_t pos, uint32_t minLength, uint32_t maxLength, uint32_t& distance) const;

 private:
  static constexpr int kHashBits = 18;
  static constexpr int kMaxChain = 16;
  static constexpr uint32_t kGoodLength = 160;  // long enough: stop searching
  uint32_t Hash(size_t pos) const;

  const uint8_t* data = nullptr;
  size_t size = 0;
  std::vector<uint32_t> head;   // position + 1 of the newest entry per hash, 0 for none
  std::vector<uint32_t> chain;  // by position modulo the ring: position + 1 of the previous
  size_t chainMask = 0;
};
