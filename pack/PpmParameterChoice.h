// The best level's choice of PPM order and model memory for text, by trial on a sample.
//
// A model that runs out of memory starts over from nothing on both sides, and a high order
// fills memory several times faster than a low one: on 13 MB of locale sources order 16
// packs 4 % smaller than order 8 when its 224 MiB suffice, and 1 % larger when a 128 MiB
// pool makes it restart once. So every candidate order packs the sample with a pool large
// enough for it, its use of the pool is scaled to the whole entry, and an order whose
// predicted need exceeds the largest pool is not taken. Of the orders that fit, the one
// with the smallest sample size weighted by the order's decoding cost wins.
//
// Decoding time grows steeply with the order, and it is what the people who run an
// installer wait for: PPM decodes text some ten times slower than LZ, so the best level
// must not spend it for little. Against order 5, on the kernel headers (6.2 MB):
//   order 6:  decoding 1.37 times as long, packed 3.5 % smaller
//   order 8:  decoding 1.95 times as long, packed 7.0 % smaller
//   order 12: decoding 2.58 times as long, packed 8.0 % smaller
//   order 16: decoding 2.95 times as long, packed 8.0 % smaller
// and on the locale sources the higher orders cost more still (order 12 takes 1.84 times as
// long as order 8 there, order 16 2.17 times). The weights price 10 % more decoding time
// like a 1 % larger sample, with the steeper locale figures averaged in for orders 12 and 16.
// The kernel headers and the locale sources get order 5 (on their first MiB order 6 is 2.9 %
// and 1.9 % smaller: a sample favours low orders, since a high order learns more slowly,
// which errs on the side of the faster decoding); records whose key lies beyond 8 bytes get
// order 12.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pack/PpmEncoder.h"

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
  static constexpr int kOrderCount = 5;
  static constexpr int kOrders[kOrderCount] = {5, 6, 8, 12, 16};
  static constexpr uint32_t kOrderWeights[kOrderCount] = {0, 38, 97, 213, 265};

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
