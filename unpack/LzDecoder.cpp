#include "unpack/LzDecoder.h"

#include <cstring>
#include <new>

#include "platform/CompilerHints.h"
#include "platform/Endian.h"
#include "run/ErrorReport.h"
#include "unpack/UnpackVersion.h"

namespace {

// Copies a match whose source lies `gap` (at least 16) bytes behind `d`, with room for 64
// bytes past its end: 16-byte pieces, at least four, up to a multiple of 16 at or past the
// length; the 64 bytes past the match that they may overwrite are kept and put back. Each piece
// reads only bytes below its own start, so bytes within the match are final when read.
// The kept bytes are held in four 16-byte values rather than an array, so that they stay in
// registers instead of making a round trip through the stack.
struct Piece16 {
  uint64_t a, b;
};
inline Piece16 LoadPiece(const uint8_t* p) {
  Piece16 v;
  std::memcpy(&v, p, 16);
  return v;
}
inline void StorePiece(uint8_t* p, Piece16 v) { std::memcpy(p, &v, 16); }

inline void CopyBehind(uint8_t* d, uint32_t gap, uint32_t length) {
  const uint8_t* from = d - gap;
  uint8_t* const end = d + length;
  const Piece16 kept0 = LoadPiece(end), kept1 = LoadPiece(end + 16),
                kept2 = LoadPiece(end + 32), kept3 = LoadPiece(end + 48);
  std::memcpy(d, from, 16);
  std::memcpy(d + 16, from + 16, 16);
  std::memcpy(d + 32, from + 32, 16);
  std::memcpy(d + 48, from + 48, 16);
  for (uint32_t i = 64; i < length; i += 16) std::memcpy(d + i, from + i, 16);
  StorePiece(end, kept0);
  StorePiece(end + 16, kept1);
  StorePiece(end + 32, kept2);
  StorePiece(end + 48, kept3);
}

// Copies a match of `length` bytes from `distance` back, byte by byte in effect, so a distance
// below the length repeats the last bytes. Ranges that stay inside the window are copied with
// wide moves; a range that crosses the window end goes byte by byte with masked positions.
// Returns the position after the match, reduced modulo the window size. (A value, not a
// reference: the decoding loop keeps its position in a register.)
inline uint32_t CopyMatch(uint8_t* window, uint32_t pos, uint32_t length, uint32_t distance) {
  constexpr uint32_t kSize = LzDecoder::kWindowSize;
  constexpr uint32_t kMask = LzDecoder::kWindowMask;
  uint32_t from = (pos - distance) & kMask;
  if (pos + length <= kSize && from + length <= kSize) {
    uint8_t* d = window + pos;
    const uint8_t* s = window + from;
    if (from > pos) {
      // The source lies ahead: every byte is read before this copy reaches it.
      std::memmove(d, s, length);
      return (pos + length) & kMask;
    }
    uint32_t gap = static_cast<uint32_t>(d - s);
    if (gap >= 16 && pos + length + 64 <= kSize) {
      CopyBehind(d, gap, length);
      return (pos + length) & kMask;
    }
    // Each piece reads only bytes that are already final: pieces no wider than the gap. The
    // last piece ends with the match and may rewrite final bytes with the same values.
    if (gap >= 16 && length >= 16) {
      for (uint32_t i = 0; i + 16 < length; i += 16) std::memcpy(d + i, s + i, 16);
      std::memcpy(d + length - 16, s + length - 16, 16);
    } else if (gap >= 8 && length >= 8) {
      for (uint32_t i = 0; i + 8 < length; i += 8) std::memcpy(d + i, s + i, 8);
      std::memcpy(d + length - 8, s + length - 8, 8);
    } else if (gap >= 4 && length >= 4) {
      // length below 8 here unless the gap is 4 to 7.
      for (uint32_t i = 0; i + 4 < length; i += 4) std::memcpy(d + i, s + i, 4);
      std::memcpy(d + length - 4, s + length - 4, 4);
    } else if (gap >= 2 && length >= 2) {
      for (uint32_t i = 0; i + 2 < length; i += 2) std::memcpy(d + i, s + i, 2);
      std::memcpy(d + length - 2, s + length - 2, 2);
    } else if (gap == 1) {
      std::memset(d, d[-1], length);
    } else if (gap != 0) {
      for (uint32_t i = 0; i < length; ++i) d[i] = s[i];
    }
    // gap 0: a distance of a whole window copies every byte onto itself.
    return (pos + length) & kMask;
  }
  for (uint32_t i = 0; i < length; ++i) {
    window[pos] = window[(pos - distance) & kMask];
    pos = (pos + 1) & kMask;
  }
  return pos;
}

// A long match at a distance of 0x2000 or more is one byte longer than its code says, at
// 0x40000 or more two bytes: a lookup by the distance's highest set bit.
struct LengthBonusTable {
  uint8_t byTopBit[32];
  constexpr LengthBonusTable() : byTopBit() {
    for (int b = 0; b < 32; ++b) byTopBit[b] = uint8_t((b >= 13) + (b >= 18));
  }
};
constexpr LengthBonusTable kLengthBonus{};

inline uint32_t LengthBonus(uint32_t distance) {
#if defined(__GNUC__)
  return kLengthBonus.byTopBit[31 ^ __builtin_clz(distance | 1)];
#else
  return static_cast<uint32_t>(distance >= 0x2000) + (distance >= 0x40000);
#endif
}

}  // namespace

LzDecoder::LzDecoder(UnpackIo* io) : input(io), stream(io) {
  // Tables not yet read decode like the empty HuffmanTables: every prefix takes the exact path.
  BuildLookups();
}

void LzDecoder::BuildLookups() {
  BuildLzLookup(mainTable, LzAlphabetMain, mainLookup);
  BuildLzLookup(distanceTable, LzAlphabetDistance, distanceLookup);
  BuildLzLookup(lowDistanceTable, LzAlphabetLowDistance, lowDistanceLookup);
  BuildLzLookup(repeatLengthTable, LzAlphabetRepeatLength, repeatLengthLookup);
}

LzDecoder::~LzDecoder() {
  if (!externalWindow) delete[] window;
  ppm.ReleaseMemory();
}

void LzDecoder::AttachWindow(uint8_t* externalBuffer) {
  if (!externalWindow) delete[] window;
  window = nullptr;
  if (externalBuffer != nullptr) {
    window = externalBuffer;
    externalWindow = true;
  } else {
    window = new (std::nothrow) uint8_t[kWindowSize]();
    externalWindow = false;
  }
  if (window == nullptr || !input.Valid() || !recordReader.Valid()) OutOfMemory();
  ResetDecoder(false);
}

size_t LzDecoder::PendingFilterCount() const {
  size_t n = 0;
  for (const auto& f : pendingFilters) n += f != nullptr;
  return n;
}

void LzDecoder::ResetFilters() {
  slotLengths.clear();
  lastFilterSlot = 0;
  filterSlots.clear();
  pendingFilters.clear();
  slotCodeBytes = 0;
  pendingDataBytes = 0;
}

void LzDecoder::ResetDecoder(bool solid) {
  if (!solid) {
    tablesValid = false;
    std::memset(oldDistances, 0, sizeof(oldDistances));
    lastDistance = 0;
    lastLength = 0;
    std::memset(previousLengths, 0, sizeof(previousLengths));
    decodePos = 0;
    flushedPos = 0;
    ppmEscape = 2;
    ResetFilters();
  }
  input.ResetInput();
  writtenSize = 0;
}

void LzDecoder::Unpack(uint32_t version, bool solid) {
  if (!IsLzVersion(version)) return;
  if (window == nullptr) return;
  ResetDecoder(solid);
  if (!input.RefillInput()) return;
  if ((!solid || !tablesValid) && !ReadBlockHeader()) return;

  for (;;) {
    decodePos &= kWindowMask;
    if (input.inputPos > input.refillMark && !input.RefillInput()) break;
    if (flushedPos != decodePos && ((flushedPos - decodePos) & kWindowMask) < kFlushMargin) {
      FlushWindow();
      if (writtenSize > unpackedTarget) return;
    }
    ItemResult result = blockMode == 1 ? DecodePpmItem() : DecodeLzItems();
    if (result == ItemStop) break;
  }
  FlushWindow();
}

// Decodes LZ items until one of them needs the outer loop (end of block, filter record, a
// failure) or until the outer loop's checks would act: the input is near its refill mark, or
// the window is near the flush position or its end. The first item is always decoded: the
// outer loop has just made its checks.
LzDecoder::ItemResult LzDecoder::DecodeLzItems() {
  // Bits are taken from a 64-bit container: `buf` holds `count` unread bits at its top, the
  // stream bits just before byte `pos`; the bits below them are the bytes from `pos` on (a
  // refill ORs the same values in again). No read goes beyond the buffer's spare bytes: items
  // start no further than a few bytes past inputEnd.
  const uint8_t* in = input.Data();
  uint32_t pos = static_cast<uint32_t>(input.inputPos);
  uint64_t buf = 0;
  uint32_t count = 0;
  auto refill = [&]() {
    buf |= LoadBe64(in + pos) >> count;
    pos += (63 - count) >> 3;
    count |= 56;
  };
  refill();
  buf <<= input.bitPos;
  count -= static_cast<uint32_t>(input.bitPos);
  const int32_t refillMark = input.refillMark;
  uint8_t* const win = window;
  uint32_t dp = decodePos;
  // Match state in locals: window stores may alias any member, locals they cannot.
  uint32_t old0 = oldDistances[0], old1 = oldDistances[1], old2 = oldDistances[2],
           old3 = oldDistances[3];
  uint32_t lastDist = lastDistance;
  uint32_t lastLen = lastLength;
  uint32_t lowRepeat = lowDistanceRepeat;
  uint32_t prevLow = previousLowDistance;
  auto save = [&]() {
    uint32_t consumed = pos * 8 - count;
    input.inputPos = static_cast<int32_t>(consumed >> 3);
    input.bitPos = static_cast<int32_t>(consumed & 7);
    decodePos = dp & kWindowMask;
    oldDistances[0] = old0;
    oldDistances[1] = old1;
    oldDistances[2] = old2;
    oldDistances[3] = old3;
    lastDistance = lastDist;
    lastLength = lastLen;
    lowDistanceRepeat = lowRepeat;
    previousLowDistance = prevLow;
  };

  // Items may start without the outer checks while dp is below fastLimit: every item (at most
  // kFlushMargin - 1 bytes) then ends before the window end, so dp never wraps in the fast
  // loop, and at least kFlushMargin bytes stay free before flushedPos. Without room the limit
  // is 0, which also holds when the first item wraps dp around to the window start.
  uint32_t freeBytes = flushedPos == dp ? kWindowSize : ((flushedPos - dp) & kWindowMask);
  uint32_t fastLimit = 0;
  if (freeBytes > kFlushMargin && dp < kWindowSize - kFlushMargin) {
    uint32_t room = freeBytes - kFlushMargin;
    uint32_t toEnd = kWindowSize - kFlushMargin - dp;
    fastLimit = dp + (room < toEnd ? room : toEnd);
  }

  using namespace lzentry;
  const uint32_t* const mainEntries = mainLookup.entries;
  const uint32_t* const distanceEntries = distanceLookup.entries;
  // Consumes an entry's code and extra bits with one shift.
  auto consume = [&](uint32_t e) {
    buf <<= Total(e);
    count -= Total(e);
  };
  // Consumes them too and returns a biased entry's value plus the extra bits' number (every
  // entry that is not Slow has a total of 1 or more).
  auto take = [&](uint32_t e) -> uint32_t {
    const uint32_t bits = static_cast<uint32_t>(buf >> ((0u - e) & 63u));  // 64 - total
    buf <<= Total(e);
    count -= Total(e);
    return Taken(e, bits);
  };
  auto lookup = [&](const uint32_t* entries, uint64_t from, uint32_t shift,
                    const HuffmanTable& table, LzLookupAlphabet alphabet) -> uint32_t {
    uint32_t e = entries[from >> shift];
    if (KIV_UNLIKELY(KindOf(e) == KindBits(KindSlow)))
      e = SlowLookupEntry(table, alphabet, static_cast<uint32_t>(buf >> 48));
    return e;
  };

  ItemResult result = ItemContinue;
  do {
    // Refills are unconditional (a full container takes nothing): a branch on the bit count
    // would be mispredicted often. 56 bits cover the main code and any extra bits.
    // The lookup takes the container as it was before the refill, which adds only bits below
    // the ones held: at least 11 are held at every item start (see the bounds at each item's
    // end). So the lookup does not wait for the refill.
    uint64_t held = buf;
    refill();
    uint32_t e = mainEntries[held >> LzMainLookup::kShift];
    if (KindOf(e) == KindBits(KindLiteral)) {
      // A run of literals goes on without refills while the container holds a main code and
      // its extra bits. The input check waits for the loop's end: pos only moves on refills.
      bool more;
      do {
        buf <<= Total(e);
        count -= Total(e);
        win[dp++] = static_cast<uint8_t>(Value(e));
        more = count >= 32 && dp < fastLimit;
        if (!more) break;
        e = mainEntries[buf >> LzMainLookup::kShift];
      } while (KindOf(e) == KindBits(KindLiteral));
      if (!more) continue;
    }
    // Here e is not a literal entry and the container holds at least 32 bits.
    if (KIV_UNLIKELY(KindOf(e) == KindBits(KindSlow))) {
      e = SlowLookupEntry(mainTable, LzAlphabetMain, static_cast<uint32_t>(buf >> 48));
      if (KindOf(e) == KindBits(KindLiteral)) {
        consume(e);
        win[dp++] = static_cast<uint8_t>(Value(e));
        continue;
      }
    }
    const uint32_t kind = KindOf(e);
    uint32_t length, distance;
    if (kind == KindBits(KindLongMatch)) {
      length = take(e);
      // The distance code, up to 14 extra bits and the low distance code need a refill, which
      // also leaves at least 11 bits for the next item's lookup; at least 12 bits are held,
      // enough for the distance lookup.
      held = buf;
      refill();
      const uint32_t de = lookup(distanceEntries, held, LzDistanceLookup::kShift,
                                 distanceTable, LzAlphabetDistance);
      if (KindOf(de) == KindBits(KindLiteral)) {
        distance = take(de);
      } else {
        // The extra bits above the low 4, then the low 4 from their own table.
        distance = (take(de) << 4) + 1;
        if (lowRepeat > 0) {
          --lowRepeat;
          distance += prevLow;
        } else {
          const uint32_t le = lookup(lowDistanceLookup.entries, buf, LzLowDistanceLookup::kShift,
                                     lowDistanceTable, LzAlphabetLowDistance);
          consume(le);
          const uint32_t low = Value(le);
          if (low == 16) {
            lowRepeat = 15;
            distance += prevLow;
          } else {
            distance += low;
            prevLow = low;
          }
        }
      }
      length += LengthBonus(distance);
      old3 = old2;
      old2 = old1;
      old1 = old0;
      old0 = distance;
    } else if (kind == KindBits(KindShortMatch)) {
      distance = take(e);
      length = 2;
      old3 = old2;
      old2 = old1;
      old1 = old0;
      old0 = distance;
    } else if (kind == KindBits(KindRepeat)) {
      consume(e);
      // The chosen distance moves to the front; the ones before it move back by one.
      switch (Value(e)) {
        case 0:
          distance = old0;
          break;
        case 1:
          distance = old1;
          old1 = old0;
          break;
        case 2:
          distance = old2;
          old2 = old1;
          old1 = old0;
          break;
        default:
          distance = old3;
          old3 = old2;
          old2 = old1;
          old1 = old0;
          break;
      }
      old0 = distance;
      held = buf;  // at least 17 bits
      refill();
      const uint32_t re = lookup(repeatLengthLookup.entries, held, LzRepeatLengthLookup::kShift,
                                 repeatLengthTable, LzAlphabetRepeatLength);
      length = take(re);
    } else if (kind == KindBits(KindLastMatch)) {
      consume(e);
      if (lastLen != 0) dp = CopyMatch(win, dp, lastLen, lastDist);
      continue;
    } else {
      // End of block and filter records leave the fast loop: they read through the shared input.
      consume(e);
      save();
      if (Value(e) == kSymbolEndOfBlock) return EndOfBlock();
      return ReadFilterRecordFromBits() ? ItemContinue : ItemStop;
    }
    lastDist = distance;
    lastLen = length;
    if (distance >= 16 && distance <= dp && dp <= kWindowSize - kFlushMargin - 64) {
      // The common match: source behind in the same pass, room for the pieces' overrun.
      CopyBehind(win + dp, distance, length);
      dp += length;
      continue;
    }
    dp = CopyMatch(win, dp, length, distance);
    // pos is past the bytes in buf: a conservative stand-in for inputPos.
  } while (dp < fastLimit && static_cast<int32_t>(pos) <= refillMark);

  save();
  return result;
}

LzDecoder::ItemResult LzDecoder::EndOfBlock() {
  uint32_t v = input.Peek16();
  if (v & 0x8000) {
    // New tables follow within this entry.
    input.Skip(1);
    tablesValid = false;
    return ReadBlockHeader() ? ItemContinue : ItemStop;
  }
  input.Skip(2);
  // 01: the next solid entry starts with new tables; 00: it goes on with these.
  if (v & 0x4000) tablesValid = false;
  return ItemStop;
}

LzDecoder::ItemResult LzDecoder::DecodePpmItem() {
  // Literals up to the next escape byte in one call, into the room that the outer loop's
  // checks leave (as for LZ items: short of the window end and of kFlushMargin bytes before
  // flushedPos, else one byte); the run also returns once the input passes its refill mark.
  uint32_t freeBytes =
      flushedPos == decodePos ? kWindowSize : ((flushedPos - decodePos) & kWindowMask);
  uint32_t room = freeBytes > kFlushMargin ? freeBytes - kFlushMargin : 1;
  if (room > kWindowSize - decodePos) room = kWindowSize - decodePos;
  uint32_t stored = 0;
  int32_t c = ppm.DecodeRun(window + decodePos, room, ppmEscape, stored, input.inputPos,
                            input.refillMark);
  decodePos = (decodePos + stored) & kWindowMask;
  if (c < 0) return ItemStop;
  if (c != ppmEscape) return ItemContinue;
  int32_t e = ppm.DecodeByte();
  switch (e) {
    case 0:
      return ReadBlockHeader() ? ItemContinue : ItemStop;
    case 2:
    case -1:
      return ItemStop;
    case 3:
      return ReadFilterRecordFromPpm() ? ItemContinue : ItemStop;
    case 4: {
      uint32_t distance = 0;
      for (int i = 0; i < 3; ++i) {
        int32_t b = ppm.DecodeByte();
        if (b < 0) return ItemStop;
        distance = (distance << 8) | static_cast<uint32_t>(b);
      }
      int32_t length = ppm.DecodeByte();
      if (length < 0) return ItemStop;
      decodePos = CopyMatch(window, decodePos, static_cast<uint32_t>(length) + 32, distance + 2);
      return ItemContinue;
    }
    case 5: {
      int32_t length = ppm.DecodeByte();
      if (length < 0) return ItemStop;
      decodePos = CopyMatch(window, decodePos, static_cast<uint32_t>(length) + 4, 1);
      return ItemContinue;
    }
    default:
      window[decodePos] = static_cast<uint8_t>(ppmEscape);
      decodePos = (decodePos + 1) & kWindowMask;
      return ItemContinue;
  }
}

bool LzDecoder::ReadBlockHeader() {
  if (input.inputPos > input.inputEnd - 25 && !input.RefillInput()) return false;
  input.AlignToByte();
  uint32_t v = input.Peek16();
  if (v & 0x8000) {
    blockMode = 1;
    return ppm.StartBlock(input, ppmEscape);
  }
  blockMode = 0;
  previousLowDistance = 0;
  lowDistanceRepeat = 0;
  if ((v & 0x4000) == 0) std::memset(previousLengths, 0, sizeof(previousLengths));
  input.Skip(2);
  return ReadTables();
}

bool LzDecoder::ReadTables() {
  uint8_t bitLengths[kBitLengthSymbols];
  for (uint32_t i = 0; i < kBitLengthSymbols;) {
    uint32_t length = input.ReadBits(4);
    if (length == 15) {
      uint32_t zeros = input.ReadBits(4);
      if (zeros == 0) {
        bitLengths[i++] = 15;
      } else {
        for (zeros += 2; zeros > 0 && i < kBitLengthSymbols; --zeros) bitLengths[i++] = 0;
      }
    } else {
      bitLengths[i++] = static_cast<uint8_t>(length);
    }
  }
  BuildHuffmanTable(bitLengths, kBitLengthSymbols, bitLengthTable);

  uint8_t lengths[kTableLengths];
  for (uint32_t i = 0; i < kTableLengths;) {
    if (input.inputPos > input.inputEnd - 5 && !input.RefillInput()) return false;
    uint32_t t = DecodeSymbol(input, bitLengthTable);
    if (t < 16) {
      lengths[i] = static_cast<uint8_t>((t + previousLengths[i]) & 15);
      ++i;
    } else if (t < 18) {
      uint32_t count = t == 16 ? 3 + input.ReadBits(3) : 11 + input.ReadBits(7);
      // A run that repeats the previous length cannot open the table.
      if (i == 0) return false;
      uint8_t previous = lengths[i - 1];
      for (; count > 0 && i < kTableLengths; --count) lengths[i++] = previous;
    } else {
      uint32_t count = t == 18 ? 3 + input.ReadBits(3) : 11 + input.ReadBits(7);
      for (; count > 0 && i < kTableLengths; --count) lengths[i++] = 0;
    }
  }
  tablesValid = true;
  if (input.inputPos > input.inputEnd) return false;
  BuildHuffmanTable(lengths, kMainSymbols, mainTable);
  BuildHuffmanTable(lengths + kMainSymbols, kDistanceSymbols, distanceTable);
  BuildHuffmanTable(lengths + kMainSymbols + kDistanceSymbols, kLowDistanceSymbols,
                    lowDistanceTable);
  BuildHuffmanTable(lengths + kMainSymbols + kDistanceSymbols + kLowDistanceSymbols,
                    kRepeatLengthSymbols, repeatLengthTable);
  BuildLookups();
  std::memcpy(previousLengths, lengths, sizeof(previousLengths));
  return true;
}
