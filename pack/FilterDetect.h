// Where an entry holds pictures or sound that pack smaller through the RGB, audio or delta
// filter: the pixel array of an uncompressed 24- or 32-bit bitmap file and the samples of a
// PCM wave file, found from the headers at the start of the file, with the filter and its
// parameter chosen by a trial on the bytes at hand; and, for data of no known format, a
// trial that tells whether a block's bytes are a table of fixed-size records that the delta
// filter makes clearly smaller.
//
// The trials estimate the packed size of a sample cheaply (a greedy parse with one match
// candidate a position, literals priced by their order-0 entropy) and take a filter only when
// it gains a clear margin over the bytes as they are: a wrong choice costs more than a
// missed one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/LzFilterTransforms.h"

struct MediaRange {
  uint64_t start;
  uint64_t end;  // exclusive
  LzFilterKind kind;
  uint32_t param;  // RGB: bytes a row; delta and audio: channels
};

// The filtered range of the file whose first `size` bytes are `head` (it must hold the
// headers and should hold a good part of the data: the trial runs on what it holds), cut to
// `fileSize`. Empty for other files, and when no filter wins the trial.
std::vector<MediaRange> FindMediaRanges(const uint8_t* head, size_t size, uint64_t fileSize);

// The delta channels (1 to 4, or 8) that make `size` bytes of data clearly smaller, or 0.
// The `context` bytes before data (the stream just before it) count as history that the
// bytes as they are may repeat.
uint32_t ChooseDeltaChannels(const uint8_t* data, size_t size, size_t context = 0);

// The trial's estimate of the packed size of `size` bytes after `context` bytes of history
// (before data), in 1/256 bit.
uint64_t EstimatePackedBits(const uint8_t* data, size_t size, size_t context = 0);

// History the block trial looks back on.
constexpr size_t kDeltaTrialContext = 0x30000;
