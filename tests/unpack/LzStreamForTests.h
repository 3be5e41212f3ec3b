// Test support for the LZ decoder: the shared memory stream, and a writer that builds packed streams
// token by token (block headers, literals, every kind of match, end codes, filter records)
// while keeping the bytes a correct decoder must produce.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/common/LzFormatTables.h"
#include "tests/unpack/BitWriterForTests.h"
#include "tests/common/MemoryIo.h"

namespace lztest {

using test_support::MemoryIo;

// The format's constant tables, written out independently of the decoder's copy.
using lzformat::kDistanceBase;
using lzformat::kDistanceBits;
using lzformat::kLengthBase;
using lzformat::kLengthBits;
using lzformat::kShortBase;
using lzformat::kShortBits;

// Code lengths of the four LZ alphabets (404 in all).
struct LzCodeLengths {
  std::vector<uint8_t> main = std::vector<uint8_t>(299, 9);
  std::vector<uint8_t> distance = std::vector<uint8_t>(60, 6);
  std::vector<uint8_t> low = std::vector<uint8_t>(17, 5);
  std::vector<uint8_t> repeat = std::vector<uint8_t>(28, 5);

  std::vector<uint8_t> All() const {
    std::vector<uint8_t> all = main;
    all.insert(all.end(), distance.begin(), distance.end());
    all.insert(all.end(), low.begin(), low.end());
    all.insert(all.end(), repeat.begin(), repeat.end());
    return all;
  }
};

class LzStreamWriter {
 public:
  // Writes an LZ block header. keepPrevious: the lengths are coded as changes to the previous
  // block's; useRuns: runs of repeated and zero lengths use codes 16 to 19.
  void BlockHeader(const LzCodeLengths& lengths, bool keepPrevious = false, bool useRuns = true) {
    bits.AlignToByte();
    bits.PutBit(0);  // LZ
    bits.PutBit(keepPrevious ? 1 : 0);
    if (!keepPrevious) previous.assign(404, 0);
    // The bit-length code: every one of its 20 symbols 5 bits long (codes = symbol numbers).
    for (int i = 0; i < 20; ++i) bits.Put(5, 4);
    std::vector<uint8_t> all = lengths.All();
    for (size_t i = 0; i < all.size();) {
      size_t run = 1;
      while (i + run < all.size() && all[i + run] == all[i]) ++run;
      if (useRuns && all[i] == 0 && run >= 3) {
        size_t n = std::min<size_t>(run, 138);
        if (n >= 11) {
          bits.Put(19, 5);
          bits.Put(static_cast<uint32_t>(n - 11), 7);
        } else {
          bits.Put(18, 5);
          bits.Put(static_cast<uint32_t>(n - 3), 3);
        }
        i += n;
        continue;
      }
      if (useRuns && i > 0 && all[i] == all[i - 1] && run >= 3) {
        size_t n = std::min<size_t>(run, 138);
        if (n >= 11) {
          bits.Put(17, 5);
          bits.Put(static_cast<uint32_t>(n - 11), 7);
        } else {
          bits.Put(16, 5);
          bits.Put(static_cast<uint32_t>(n - 3), 3);
        }
        i += n;
        continue;
      }
      bits.Put((all[i] - previous[i]) & 15, 5);
      ++i;
    }
    previous = all;
    SetCodes(lengths);
    lowRepeat = 0;
    previousLow = 0;
  }
  // Takes the codes of a header written by hand.
  void SetCodes(const LzCodeLengths& lengths) {
    mainCodes = CanonicalCodes(lengths.main);
    distanceCodes = CanonicalCodes(lengths.distance);
    lowCodes = CanonicalCodes(lengths.low);
    repeatCodes = CanonicalCodes(lengths.repeat);
  }

  void Literal(uint8_t b) {
    PutCode(mainCodes, b);
    expected.push_back(b);
  }
  void Literals(const char* text) {
    while (*text) Literal(static_cast<uint8_t>(*text++));
  }
  // A long match (symbols 271-298) of the final length `length` (the distance bonus included).
  // lowRepeatStart: code the low distance bits with symbol 16 (this and the next 15 long
  // distances reuse the previous low bits).
  void Match(uint32_t length, uint32_t distance, bool lowRepeatStart = false) {
    uint32_t bonus = (distance >= 0x2000) + (distance >= 0x40000);
    uint32_t coded = length - bonus - 3;
    uint32_t slot = LengthSlot(coded);
    PutCode(mainCodes, 271 + slot);
    if (lztest::kLengthBits[slot]) bits.Put(coded - lztest::kLengthBase[slot], lztest::kLengthBits[slot]);
    uint32_t v = distance - 1;
    uint32_t d = 59;
    while (lztest::kDistanceBase[d] > v) --d;
    PutCode(distanceCodes, d);
    uint32_t b = lztest::kDistanceBits[d];
    uint32_t extra = v - lztest::kDistanceBase[d];
    if (b > 0 && d <= 9) {
      bits.Put(extra, b);
    } else if (b > 0) {
      if (b > 4) bits.Put(extra >> 4, b - 4);
      uint32_t low = extra & 15;
      if (lowRepeat > 0) {
        if (low != previousLow) failed = true;
        --lowRepeat;
      } else if (lowRepeatStart) {
        if (low != previousLow) failed = true;
        PutCode(lowCodes, 16);
        lowRepeat = 15;
      } else {
        PutCode(lowCodes, low);
        previousLow = low;
      }
    }
    PushDistance(distance);
    Copy(length, distance);
  }
  // A match at oldDistances[k] (symbols 259-262), length 2 or more.
  void Repeat(uint32_t k, uint32_t length) {
    PutCode(mainCodes, 259 + k);
    uint32_t distance = old[k];
    for (uint32_t i = k; i > 0; --i) old[i] = old[i - 1];
    old[0] = distance;
    uint32_t coded = length - 2;
    uint32_t slot = LengthSlot(coded);
    PutCode(repeatCodes, slot);
    if (lztest::kLengthBits[slot]) bits.Put(coded - lztest::kLengthBase[slot], lztest::kLengthBits[slot]);
    Copy(length, distance);
  }
  // A two-byte match at a short distance (symbols 263-270), distance 1 to 255.
  void Short(uint32_t distance) {
    uint32_t k = 7;
    while (lztest::kShortBase[k] + 1 > distance) --k;
    PutCode(mainCodes, 263 + k);
    bits.Put(distance - 1 - lztest::kShortBase[k], lztest::kShortBits[k]);
    PushDistance(distance);
    Copy(2, distance);
  }
  // Symbol 258: the last match again.
  void Last() {
    PutCode(mainCodes, 258);
    if (lastLength != 0) Copy(lastLength, lastDistance, false);
  }
  // Symbol 256 with "1": a new block header must follow.
  void NewTables() {
    PutCode(mainCodes, 256);
    bits.PutBit(1);
  }
  // Symbol 256 with "00" (keepTables) or "01".
  void EndEntry(bool keepTables) {
    PutCode(mainCodes, 256);
    bits.PutBit(0);
    bits.PutBit(keepTables ? 0 : 1);
  }
  // Symbol 257 and a filter record: flags, body length, body.
  void FilterRecord(uint8_t flags, const std::vector<uint8_t>& body) {
    PutCode(mainCodes, 257);
    uint32_t n = static_cast<uint32_t>(body.size());
    if (n <= 6) {
      flags = static_cast<uint8_t>((flags & ~7) | (n - 1));
      bits.PutByte(flags);
    } else if (n < 7 + 256) {
      bits.PutByte(static_cast<uint8_t>((flags & ~7) | 6));
      bits.PutByte(static_cast<uint8_t>(n - 7));
    } else {
      bits.PutByte(static_cast<uint8_t>((flags & ~7) | 7));
      bits.Put(n, 16);
    }
    for (uint8_t b : body) bits.PutByte(b);
  }
  // Adds bytes to the expected output that a filter produced in place of the window data.
  std::vector<uint8_t>& Expected() { return expected; }

  // The packed stream with spare zero bytes so that a decoder's look-ahead stays in the data.
  std::vector<uint8_t> Packed(size_t padding = 0) const { return bits.Bytes(padding); }

  BitWriterForTests bits;
  std::vector<uint8_t> expected;  // what a correct decoder writes, in order
  bool failed = false;            // a token could not be coded as asked

 private:
  static uint32_t LengthSlot(uint32_t coded) {
    uint32_t slot = 27;
    while (lztest::kLengthBase[slot] > coded) --slot;
    return slot;
  }
  void PutCode(const std::vector<TestCode>& codes, uint32_t symbol) {
    if (symbol >= codes.size() || codes[symbol].length == 0) {
      failed = true;
      return;
    }
    bits.Put(codes[symbol].code, codes[symbol].length);
  }
  void PushDistance(uint32_t distance) {
    old[3] = old[2];
    old[2] = old[1];
    old[1] = old[0];
    old[0] = distance;
  }
  // The window before the first byte holds zeros.
  void Copy(uint32_t length, uint32_t distance, bool remember = true) {
    if (remember) {
      lastLength = length;
      lastDistance = distance;
    }
    for (uint32_t i = 0; i < length; ++i) {
      size_t n = expected.size();
      expected.push_back(distance <= n ? expected[n - distance] : 0);
    }
  }

  std::vector<uint8_t> previous = std::vector<uint8_t>(404, 0);
  std::vector<TestCode> mainCodes, distanceCodes, lowCodes, repeatCodes;
  uint32_t old[4] = {};
  uint32_t lastLength = 0;
  uint32_t lastDistance = 0;
  uint32_t lowRepeat = 0;
  uint32_t previousLow = 0;
};

}  // namespace lztest
