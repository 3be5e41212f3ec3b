// The best level's choice of PPM order and model memory for text, by trial on a sample.
//
// A model that runs out of memory starts over from nothing on both sides, and a high order
// fills memory several times faster than a low one: on 13 MB of locale sources order 16
// packs 4 % smaller than order 8 when its 224 MiB suffice, and 1 % larger when a 128 MiB
// pool makes it restart once. So every candidate order packs the sample with a pool large
// enough for it, its use of the pool is scaled to the whole entry, and an order whose
// predicted need exceeds the largest pool is not taken. Of the orders that fit, the one
// with the smallest sample size weighted by the order's decoding cost wins, since decoding
// time grows steeply with the order (locale sources: order 6 0.57 s, 8 0.81 s, 12 1.49 s,
// 16 1.76 s for sizes +8.9 %, 0, -2.0 %, -4.3 %): the locale sources get order 16, the
// kernel headers (order 12 only 1 % smaller) stay at order 8. Order 8 is the lowest tried:
// lower orders look better on a sample than they end up on a whole entry.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tools/pack/PpmEncoder.h"

struct PpmParameterLimits {
  uint32_t minMemoryMb = 64;   // a model never gets less (later solid entries fill it too)
  uint32_t maxMemoryMb = 256;  // the decoder's pool never exceeds this
  // The trials run on two threads (the choice is the same; two trial pools at once).
  bool twoThreads = false;
};

struct PpmParameterTrial {
  PpmEncodeOptions options;  // the chosen order and memory (minMatch 0)
  size_t packedSample = 0;   // the sample's packed size with them (fresh model, literals)
  uint64_t predictedBytes = 0;  // the model's predicted pool use for the whole entry
};

class PpmParameterChoice {
 public:
  // The orders tried, lowest first, and the weight of each one's decoding cost: its sample
  // size counts (1024 + weight) / 1024 times.
  static constexpr int kOrderCount = 3;
  static constexpr int kOrders[kOrderCount] = {8, 12, 16};
  static constexpr uint32_t kOrderWeights[kOrderCount] = {0, 31, 41};

  // The pool bytes a model that used `usedBytes` of its pool (text area `textBytes` of it)
  // on `sampleSize` bytes will need for `entrySize` bytes, with a margin for the error of
  // the linear extrapolation.
  static uint64_t PredictPoolBytes(uint64_t usedBytes, uint64_t textBytes, size_t sampleSize,
                                   uint64_t entrySize);
  // The pool bytes in use by a model (text area, contexts and state arrays) and its text area.
  static uint64_t UsedBytes(const PpmModel& model);

  // Packs `sample` (the entry's first bytes; `entrySize` in all) at each order and picks one.
  // False when no trial pool can be allocated.
  static bool Choose(const uint8_t* sample, size_t sampleSize, uint64_t entrySize,
                     const PpmParameterLimits& limits, PpmParameterTrial& result);
};
