// The PPM context model shared by the block decoder and the packer's encoder (work in progress).
#pragma once
#include <cstdint>

struct PpmRangeDecoder {
  uint32_t low = 0;
  uint32_t code = 0;
  uint32_t range = 0;
};

class PpmModel {
 public:
  bool HasModel() const { return false; }
  void Release() {}
};
