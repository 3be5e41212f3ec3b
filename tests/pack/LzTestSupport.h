// Test support for the LZ encoder: sample data (text, headers, x86 libraries, noise, runs,
// sampled sound), decoding through the extractor's LzDecoder, and an independent reading of
// the format, bit by bit, written here from the format's rules and sharing no code with the
// extractor, so that a misreading common to the packer and the extractor shows.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crypt/Crc32.h"
#include "tests/common/LzFormatTables.h"
#include "tests/common/MemoryIo.h"
#include "tests/pack/PpmTestData.h"
#include "unpack/LzDecoder.h"
#include "unpack/StandardFilters.h"

namespace lzenc {

using EntryIo = test_support::MemoryIo;

// Decodes a sequence of entries with one decoder, as the extractor does for an archive.
class DecoderRun {
 public:
  // io is declared before decoder, so the decoder is built with the address of a member that
  // already exists, and both live as long as the run does.
  DecoderRun() : decoder(&io) { decoder.AttachWindow(nullptr); }
  // unpackedTarget gives the decoder this entry's size, so it stops at the entry's end. The same
  // decoder serves every call, so its state can carry into the next entry when solid is true.
  std::vector<uint8_t> Entry(const std::vector<uint8_t>& packed, size_t unpackedSize, bool solid) {
    io.NextEntry(packed);
    decoder.unpackedTarget = int64_t(unpackedSize);
    decoder.Unpack(29, solid);
    return io.output;
  }
  EntryIo io;
  LzDecoder decoder;
};

// A file that cannot be opened gives an empty vector. Reads go in 64 KiB chunks, so the last one
// can overshoot: a limit of 100000 reads 131072 bytes, then trims to 100000.
inline std::vector<uint8_t> ReadFile(const std::string& name, size_t limit = SIZE_MAX) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while (out.size() < limit && (n = std::fread(buf, 1, sizeof(buf), f)) > 0)
    out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  if (out.size() > limit) out.resize(limit);
  return out;
}

// x86 code: libraries of the Windows cross compilers, or other binary data when none is there.
inline std::vector<uint8_t> X86Code(size_t size) {
  // The files are tried in order, each asked only for the bytes still missing; absent files add
  // nothing.
  static const char* const files[] = {
      "/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll",
      "/usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++-6.dll",
      "/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libgfortran-5.dll",
      "/usr/lib/gcc/x86_64-w64-mingw32/12-win32/libstdc++-6.dll",
      "/usr/bin/cmake", "/usr/bin/gdb", "/bin/bash"};
  std::vector<uint8_t> out;
  for (const char* name : files) {
    std::vector<uint8_t> part = ReadFile(name, size - out.size());
    out.insert(out.end(), part.begin(), part.end());
    if (out.size() >= size) break;
  }
  // The fallback is used only when no file could be read; if the files found hold fewer than size
  // bytes, the shorter result is returned as is.
  if (out.empty()) return ppmtest::Binary(size);
  return out;
}

// Runs of 1 to 700 copies of one byte, the length from r % 700 and the byte from r's top 8 bits;
// the last run is cut to size.
inline std::vector<uint8_t> Runs(size_t size) {
  std::vector<uint8_t> out;
  uint32_t x = 12345;
  while (out.size() < size) {
    uint32_t r = ppmtest::NextRandom(x);
    out.insert(out.end(), 1 + (r % 700), uint8_t(r >> 24));
  }
  out.resize(size);
  return out;
}

// Two-channel 16-bit samples of a slow wave with a little noise.
inline std::vector<uint8_t> Sound(size_t size) {
  std::vector<uint8_t> out;
  uint32_t x = 99;
  // Each channel is a random walk on its slope, giving a slowly bending wave rather than noise.
  int32_t left = 0, right = 0, dl = 3, dr = -2;
  while (out.size() < size) {
    uint32_t r = ppmtest::NextRandom(x);
    // (r & 3) - 1 moves the slope by -1 to +2; beyond ±8000 a further 2 pulls it back, so at left
    // = 9000 the step is -3 to 0.
    dl += int32_t(r & 3) - 1 - (left > 8000) * 2 + (left < -8000) * 2;
    dr += int32_t((r >> 2) & 3) - 1 - (right > 8000) * 2 + (right < -8000) * 2;
    left += dl;
    right += dr;
    out.push_back(uint8_t(left));
    out.push_back(uint8_t(left >> 8));
    out.push_back(uint8_t(right));
    out.push_back(uint8_t(right >> 8));
  }
  // Frames are 4 bytes (left, right, little-endian), so a size not divisible by 4 cuts the last
  // frame.
  out.resize(size);
  return out;
}

// The format's constant tables, written out from its description (shared with the decoder tests).
namespace lztest_ref_tables {
// These are references bound to the shared arrays, not copies.
inline constexpr const uint32_t (&kLength)[28] = lzformat::kLengthBase;
inline constexpr const uint32_t (&kLengthBits)[28] = lzformat::kLengthBits;
inline constexpr const uint32_t (&kDist)[60] = lzformat::kDistanceBase;
inline constexpr const uint32_t (&kDistBits)[60] = lzformat::kDistanceBits;
inline constexpr const uint32_t (&kShort)[8] = lzformat::kShortBase;
inline constexpr const uint32_t (&kShortBits)[8] = lzformat::kShortBits;
}  // namespace lztest_ref_tables

// ---- an independent reading of LZ blocks and filter records (no PPM) ----

class RefBits {
 public:
  // Only a reference is kept: the vector must outlive the reader.
  explicit RefBits(const std::vector<uint8_t>& d) : data(d) {}
  uint32_t Bit() {
    size_t byte = pos >> 3;
    // Bits are taken from the top of each byte down; reading beyond the data gives zeros rather
    // than failing, and Past reports it.
    uint32_t b = byte < data.size() ? (data[byte] >> (7 - (pos & 7))) & 1 : 0;
    ++pos;
    return b;
  }
  uint32_t Get(uint32_t n) {
    uint32_t v = 0;
    while (n-- > 0) v = (v << 1) | Bit();
    return v;
  }
  // Rounds up to the next byte: position 13 becomes 16, 16 stays 16.
  void Align() { pos = (pos + 7) & ~size_t(7); }
  // Reading exactly to the last bit is not past; only a bit beyond it is.
  bool Past() const { return pos > data.size() * 8; }

 private:
  const std::vector<uint8_t>& data;
  size_t pos = 0;
};

// Canonical decoding, one bit at a time.
struct RefCode {
  std::vector<uint8_t> lengths;
  // code holds the bits read so far and first the first code of the current length. With lengths
  // {1,2,2}: bit 0 gives symbol 0; bits 10 give code 2, first 2, symbol 1; bits 11 give symbol 2.
  // Length 0 never matches.
  int Decode(RefBits& in) const {
    uint32_t code = 0, first = 0;
    for (uint32_t len = 1; len <= 15; ++len) {
      code |= in.Bit();
      uint32_t count = 0;
      for (uint8_t l : lengths) count += l == len;
      if (code - first < count) {
        uint32_t k = code - first;
        for (size_t s = 0; s < lengths.size(); ++s)
          if (lengths[s] == len && k-- == 0) return int(s);
      }
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;  // not a code
  }
};

struct RefState {
  std::vector<uint8_t> history;  // everything decoded so far in this solid run
  uint32_t old[4] = {};
  uint32_t lastDistance = 0, lastLength = 0;
  // The last table's 404 code lengths; new tables are coded as changes to them.
  uint8_t previous[404] = {};
  bool tablesValid = false;
  RefCode main, distance, low, repeat;
  // The last low distance part, and how many more matches reuse it.
  uint32_t previousLow = 0, lowRepeat = 0;
  // Filter slots (kind by number, last length) and the filters of the current entry.
  std::vector<uint32_t> slotKinds, slotLengths;
  // The slot a record uses when it names none.
  uint32_t lastSlot = 0;
  struct Filter {
    size_t start;  // offset in the entry's output
    uint32_t length, kind, r0;
  };
  std::vector<Filter> filters;
};

// A filter record: flags, body length, body; the body read as the format describes it. Only the
// three standard programs are accepted, recognised by their length and CRC-32.
inline bool RefReadFilterRecord(RefBits& in, RefState& s, size_t entryOffset) {
  uint32_t f = in.Get(8);
  // Body length: values 1 to 6 stand as they are; 7 means 7 plus a byte, 8 means a 16-bit length.
  // With f & 7 = 6, n is Get(8) + 7.
  uint32_t n = (f & 7) + 1;
  if (n == 7) n = in.Get(8) + 7;
  else if (n == 8) n = in.Get(16);
  std::vector<uint8_t> body(n);
  for (auto& b : body) b = uint8_t(in.Get(8));
  RefBits b(body);
  bool bad = false;
  auto number = [&]() -> uint32_t {
    // A 2-bit selector picks a 4, 8, 16 or 32-bit field.
    switch (b.Get(2)) {
      case 0: return b.Get(4);
      case 1: {
        uint32_t v = b.Get(8);
        if (v < 16) bad = true;  // the negative form: never written by the packer
        return v;
      }
      case 2: return b.Get(16);
      default: return b.Get(32);
    }
  };
  uint32_t slot = s.lastSlot;
  // Number 0 drops every slot and starts at slot 0; k from 1 up means slot k - 1.
  if (f & 0x80) {
    uint32_t k = number();
    if (k == 0) {
      s.slotKinds.clear();
      s.slotLengths.clear();
      slot = 0;
    } else {
      slot = k - 1;
    }
  }
  // A slot may equal the slot count, which opens a new slot, but no more.
  if (slot > s.slotKinds.size()) return false;
  const bool newSlot = slot == s.slotKinds.size();
  uint32_t start = number();
  if (f & 0x40) start += 258;
  // Without flag 0x20 the slot's last length is reused, or 0 for a new slot.
  uint32_t length = (f & 0x20) ? number() : (newSlot ? 0 : s.slotLengths[slot]);
  uint32_t regs[7] = {0, 0, 0, 0x3C000, length, 0, 0};
  // Each of the 7 mask bits replaces one default register; only regs[0] is kept, as the delta
  // channel count.
  if (f & 0x10) {
    uint32_t mask = b.Get(7);
    for (int i = 0; i < 7; ++i)
      if (mask & (1u << i)) regs[i] = number();
  }
  uint32_t kind = newSlot ? 0 : s.slotKinds[slot];
  // A new slot must carry its program; it is accepted only if its length and CRC-32 match an E8,
  // E8E9 or delta signature, else kind stays 0 and the record is refused.
  if (newSlot) {
    uint32_t size = number();
    std::vector<uint8_t> code(size);
    for (auto& c : code) c = uint8_t(b.Get(8));
    uint32_t crc = Crc32(code.data(), code.size());
    for (const StandardFilterSignature& sig : kStandardFilters) {
      const bool readHere = sig.kind == StandardE8 || sig.kind == StandardE8E9 ||
                            sig.kind == StandardDelta;
      if (readHere && sig.length == size && sig.crc == crc) kind = sig.kind;
    }
    if (kind == 0) return false;
    s.slotKinds.push_back(kind);
    s.slotLengths.push_back(length);
  } else {
    s.slotLengths[slot] = length;
  }
  // Flag 0x08, the negative number form or a body read past its end all refuse the record.
  if ((f & 0x08) || bad || b.Past()) return false;
  s.lastSlot = slot;
  // entryOffset is what this entry decoded before the record, so start is relative to the entry's
  // output.
  s.filters.push_back({entryOffset + start, length, kind, regs[0]});
  return true;
}

// The standard routines, written out from their description, on one entry's output.
inline bool RefRunFilters(RefState& s, std::vector<uint8_t>& out) {
  for (const RefState::Filter& f : s.filters) {
    // A block reaching past the output fails the whole entry.
    if (f.start + f.length > out.size()) return false;
    uint8_t* blk = out.data() + f.start;
    const int32_t size = int32_t(f.length);
    if (f.kind == 1 || f.kind == 2) {
      if (size < 5 || size >= 0x3C000) continue;
      const uint8_t second = f.kind == 2 ? 0xE9 : 0xE8;
      // The loop stops 4 bytes before the end, so each operand fits.
      for (int32_t p = 0; p < size - 4;) {
        uint8_t op = blk[p++];
        if (op != 0xE8 && op != second) continue;
        // o is the operand's offset in the entry. At o = 100, 150 becomes 50; -30 has -30 + 100 >=
        // 0 and becomes 0x00FFFFE2; other values stay. The 4 operand bytes are always skipped.
        uint32_t o = uint32_t(p) + uint32_t(f.start);
        uint32_t v = uint32_t(blk[p]) | uint32_t(blk[p + 1]) << 8 | uint32_t(blk[p + 2]) << 16 |
                     uint32_t(blk[p + 3]) << 24;
        int32_t a = int32_t(v);
        bool store = false;
        if (a < 0) {
          if (int32_t(v + o) >= 0) {
            v += 0x1000000u;
            store = true;
          }
        } else if (a < 0x1000000) {
          v -= o;
          store = true;
        }
        if (store)
          for (int k = 0; k < 4; ++k) blk[p + k] = uint8_t(v >> (8 * k));
        p += 4;
      }
    } else if (f.kind == 6) {
      if (size >= 0x1E000 || f.r0 == 0) continue;
      // The source is copied because output goes to interleaved positions that would overwrite
      // unread source bytes.
      std::vector<uint8_t> src(blk, blk + size);
      size_t k = 0;
      // Source is stored channel by channel, each output byte the previous minus the source. With
      // r0 = 2 and bytes a b c d: blk[0] = -a, blk[2] = -a-b, blk[1] = -c, blk[3] = -c-d.
      for (uint32_t c = 0; c < f.r0; ++c) {
        uint8_t prev = 0;
        for (int32_t d = int32_t(c); d < size; d += int32_t(f.r0)) {
          prev = uint8_t(prev - src[k++]);
          blk[d] = prev;
        }
      }
    }
  }
  // Filters belong to one entry; slots stay for later solid entries.
  s.filters.clear();
  return true;
}

inline bool RefReadTables(RefBits& in, RefState& s) {
  in.Align();
  // A second bit of 0 makes the new lengths absolute rather than changes to the last table.
  if (in.Bit() != 0) return false;  // PPM: not read here
  if (in.Bit() == 0) std::memset(s.previous, 0, sizeof(s.previous));
  s.previousLow = 0;
  s.lowRepeat = 0;
  RefCode bl;
  bl.lengths.assign(20, 0);
  // Each of the 20 lengths takes 4 bits; 15 then 0 is a literal 15, and 15 then z gives z + 2
  // zeros: 15, 3 gives five.
  for (uint32_t i = 0; i < 20;) {
    uint32_t v = in.Get(4);
    if (v == 15) {
      uint32_t z = in.Get(4);
      if (z == 0) {
        bl.lengths[i++] = 15;
      } else {
        for (uint32_t k = 0; k < z + 2 && i < 20; ++k) bl.lengths[i++] = 0;
      }
    } else {
      bl.lengths[i++] = uint8_t(v);
    }
  }
  uint8_t lengths[404];
  for (uint32_t i = 0; i < 404;) {
    int t = bl.Decode(in);
    if (t < 0) return false;
    if (t < 16) {
      // Added modulo 16 to the previous length at this position: previous 14 and t = 5 give 3.
      lengths[i] = uint8_t((t + s.previous[i]) & 15);
      ++i;
    } else {
      // 16 and 18 repeat 3 to 10 times, 17 and 19 11 to 138 times; 16 and 17 repeat the last
      // length, 18 and 19 write zeros.
      uint32_t n = (t == 16 || t == 18) ? 3 + in.Get(3) : 11 + in.Get(7);
      if (t <= 17 && i == 0) return false;
      uint8_t v = t <= 17 ? lengths[i - 1] : 0;
      for (; n > 0 && i < 404; --n) lengths[i++] = v;
    }
  }
  std::memcpy(s.previous, lengths, 404);
  // The 404 lengths split 299 / 60 / 17 / 28 into main, distance, low and repeat codes.
  s.main.lengths.assign(lengths, lengths + 299);
  s.distance.lengths.assign(lengths + 299, lengths + 359);
  s.low.lengths.assign(lengths + 359, lengths + 376);
  s.repeat.lengths.assign(lengths + 376, lengths + 404);
  s.tablesValid = true;
  return !in.Past();
}

// Decodes one entry; false on anything this reading does not accept.
inline bool RefDecodeEntry(const std::vector<uint8_t>& packed, RefState& s, bool solid,
                           std::vector<uint8_t>& out) {
  using namespace lztest_ref_tables;
  out.clear();
  // A non-solid entry starts from empty history, slots and tables.
  if (!solid) s = RefState();
  const size_t startSize = s.history.size();
  RefBits in(packed);
  // Tables are read only when none are valid, so a solid entry reuses the last ones.
  if (!s.tablesValid && !RefReadTables(in, s)) return false;
  auto copy = [&](uint32_t length, uint32_t distance) -> bool {
    // Copying a byte at a time lets a match overlap itself: distance 1, length 5 repeats the last
    // byte five times.
    if (distance == 0 || distance > s.history.size()) return false;
    for (uint32_t i = 0; i < length; ++i) s.history.push_back(s.history[s.history.size() - distance]);
    return true;
  };
  auto push = [&](uint32_t d) {
    s.old[3] = s.old[2];
    s.old[2] = s.old[1];
    s.old[1] = s.old[0];
    s.old[0] = d;
  };
  for (;;) {
    if (in.Past()) return false;
    int sym = s.main.Decode(in);
    if (sym < 0) return false;
    if (sym < 256) {
      s.history.push_back(uint8_t(sym));
    } else if (sym == 256) {
      // A set bit brings new tables inside the entry; otherwise the entry ends, and a second set
      // bit makes the next solid entry read fresh tables.
      if (in.Bit()) {
        if (!RefReadTables(in, s)) return false;
        continue;
      }
      if (in.Bit()) s.tablesValid = false;
      break;
    } else if (sym == 257) {
      if (!RefReadFilterRecord(in, s, s.history.size() - startSize)) return false;
    } else if (sym == 258) {
      // Repeats the last match; does nothing before any match.
      if (s.lastLength != 0 && !copy(s.lastLength, s.lastDistance)) return false;
    } else if (sym < 263) {
      // Symbols 259 to 262 reuse old[k] and move it to the front.
      uint32_t k = uint32_t(sym - 259);
      uint32_t d = s.old[k];
      for (; k > 0; --k) s.old[k] = s.old[k - 1];
      s.old[0] = d;
      int r = s.repeat.Decode(in);
      if (r < 0) return false;
      uint32_t len = kLength[r] + 2 + in.Get(kLengthBits[r]);
      s.lastDistance = d;
      s.lastLength = len;
      if (!copy(len, d)) return false;
    } else if (sym < 271) {
      uint32_t k = uint32_t(sym - 263);
      // Symbols 263 to 270 are length-2 matches with a short distance, recorded as the newest old
      // distance.
      uint32_t d = kShort[k] + 1 + in.Get(kShortBits[k]);
      push(d);
      s.lastDistance = d;
      s.lastLength = 2;
      if (!copy(2, d)) return false;
    } else {
      uint32_t ls = uint32_t(sym - 271);
      uint32_t len = kLength[ls] + 3 + in.Get(kLengthBits[ls]);
      int slot = s.distance.Decode(in);
      if (slot < 0) return false;
      uint32_t d = kDist[slot] + 1;
      uint32_t b = kDistBits[slot];
      // Slots up to 9 read their extra bits whole; larger ones read the high bits and take the low
      // 4 from the low code.
      if (b > 0 && slot <= 9) {
        d += in.Get(b);
      } else if (b > 0) {
        if (b > 4) d += in.Get(b - 4) << 4;
        if (s.lowRepeat > 0) {
          --s.lowRepeat;
          d += s.previousLow;
        } else {
          int low = s.low.Decode(in);
          if (low < 0) return false;
          // Low symbol 16 reuses the previous low part for this match and the next 15.
          if (low == 16) {
            s.lowRepeat = 15;
            d += s.previousLow;
          } else {
            d += uint32_t(low);
            s.previousLow = uint32_t(low);
          }
        }
      }
      // Distant matches are one or two longer: at distance 0x50000 a coded length of 3 becomes 5.
      if (d >= 0x2000) ++len;
      if (d >= 0x40000) ++len;
      push(d);
      s.lastDistance = d;
      s.lastLength = len;
      if (!copy(len, d)) return false;
    }
  }
  // Filters run on this copy only; history keeps the unfiltered bytes that later matches copy
  // from.
  out.assign(s.history.begin() + long(startSize), s.history.end());
  if (!RefRunFilters(s, out)) return false;
  // Keep the last window only.
  if (s.history.size() > (8u << 20)) s.history.erase(s.history.begin(), s.history.end() - (4u << 20));
  return true;
}

}  // namespace lzenc
