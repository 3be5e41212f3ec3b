// The audio filter's predictor for one channel: the next byte is predicted from the last one
// and three weighted differences of the bytes before; every 32 bytes the weight whose change
// would have given the smallest sum of errors moves one step (within -17..16). The
// extractor's built-in routine and the packer's forward transform run this one predictor, so
// both sides always predict alike.
//
//   AudioPredictor p;
//   predicted = p.Predict();            // before each byte of the channel
//   x = (predicted - value) & 0xFF;      // the coded byte (the extractor knows x, not value)
//   p.Update(value, x);
#pragma once
#include <cstdint>

class AudioPredictor {
 public:
  uint32_t Predict() {
    d3 = d2;
    d2 = prevDelta - d1;
    d1 = prevDelta;
    const uint32_t sum = 8 * prev + static_cast<uint32_t>(k1 * d1 + k2 * d2 + k3 * d3);
    return (sum >> 3) & 0xFF;
  }

  void Update(uint32_t value, uint32_t x) {
    prevDelta = static_cast<int8_t>(static_cast<uint8_t>(value - prev));
    prev = value;
    const int32_t e = static_cast<int8_t>(static_cast<uint8_t>(x)) * 8;
    dif[0] += Abs(e);
    dif[1] += Abs(e - d1);
    dif[2] += Abs(e + d1);
    dif[3] += Abs(e - d2);
    dif[4] += Abs(e + d2);
    dif[5] += Abs(e - d3);
    dif[6] += Abs(e + d3);
    if ((count++ & 31) != 0) return;
    uint32_t best = 0;
    for (uint32_t j = 1; j < 7; ++j) {
      if (dif[j] < dif[best]) best = j;
    }
    for (uint32_t& v : dif) v = 0;
    if (best == 0) return;
    // Odd: the weight of that difference steps down, even: up.
    int32_t& k = best <= 2 ? k1 : best <= 4 ? k2 : k3;
    if ((best & 1) != 0) {
      if (k >= -16) --k;
    } else if (k < 16) {
      ++k;
    }
  }

 private:
  static uint32_t Abs(int32_t v) { return static_cast<uint32_t>(v < 0 ? -v : v); }

  uint32_t prev = 0;
  int32_t prevDelta = 0;
  int32_t d1 = 0, d2 = 0, d3 = 0;
  int32_t k1 = 0, k2 = 0, k3 = 0;
  uint32_t dif[7] = {};
  uint32_t count = 0;
};
