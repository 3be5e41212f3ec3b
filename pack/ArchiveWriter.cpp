/*
 * Serialises an archive in a fixed order kept by the `stage` field. The module image comes first,
 * then the marker and main header, an optional comment service block, the entry headers with their
 * data, and finally the end block. Each header is assembled in a byte vector by StartHeader and
 * PutFixedFields, then sealed by SealHeader with its CRC and size. Headers after the main one go
 * out through HeaderOnDisk, which encrypts them once EncryptHeaders has run. EntryHeaderBytes
 * needs no writer, so a caller can compare a header's length before and after the data is known;
 * RewriteEntryHeader then overwrites it in place only when that length is unchanged.
 */
#include "pack/ArchiveWriter.h"

#include <cstring>
#include "archive/BlockFormat.h"
#include "archive/HeaderLayout.h"
#include "crypt/Aes128.h"
#include "crypt/Crc32.h"
#include "crypt/KeyDerivation.h"
#include "platform/CodePage.h"
#include "platform/Dbcs.h"
#include "platform/Endian.h"
#include "platform/ImagePattern.h"
#include "pack/RandomSource.h"

namespace {

using ByteVector = std::vector<uint8_t>;

// Headers of archives without an encryption version use the older SHA-1 variant.
constexpr bool kHeaderKeepHashInput = false;
// Longest name kept by readers (narrow bytes and wide units, before the terminator).
constexpr size_t kLongestName = kPathCapacity - 1;
// A copy run of the compact name form covers 2 to 129 units.
constexpr size_t kLongestRun = 129;

void Put8(ByteVector& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
// Values go out little-endian, low byte first: Put32 of 0x11223344 appends 44 33 22 11.
void Put16(ByteVector& b, uint32_t v) {
  Put8(b, v);
  Put8(b, v >> 8);
}
void Put32(ByteVector& b, uint32_t v) {
  Put16(b, v);
  Put16(b, v >> 16);
}

// Starts a header: CRC and size are filled in by SealHeader.
ByteVector StartHeader(uint8_t type, uint16_t flags) {
  ByteVector b(kCommonHeadSize, 0);
  StoreCommonHead(b.data(), type, flags);
  return b;
}

bool Seal(ByteVector& header) { return SealHeader(header.data(), header.size()); }

// Grows a started header by the fixed fields shared by entry and service headers.
void PutFixedFields(ByteVector& b, const EntryFixedFields& fields) {
  b.resize(kEntryFixedSize, 0);
  StoreEntryFixedFields(b.data(), fields);
}

// Sizes are cut to their low 32 bits here; EntryHeaderBytes stores the high halves separately when
// the WideSizes flag is set.
EntryFixedFields FixedFields(uint64_t packedSize, uint64_t unpackedSize, uint8_t host, uint32_t dataCrc,
                        uint32_t dosTime, uint8_t version, uint8_t method, size_t nameLength,
                        uint32_t attributes) {
  EntryFixedFields f;
  f.packedSize = static_cast<uint32_t>(packedSize);
  f.unpackedSize = static_cast<uint32_t>(unpackedSize);
  f.hostSystem = host;
  f.dataCrc = dataCrc;
  f.dosTime = dosTime;
  f.unpackVersion = version;
  f.method = method;
  f.nameLength = static_cast<uint16_t>(nameLength);
  f.attributes = attributes;
  return f;
}

// The top bytes of a 24-bit sub-second value, fewest first: c bytes where the low 3 - c are 0.
void PutFraction(ByteVector& payload, uint32_t fraction, uint32_t count) {
  for (uint32_t j = 0; j < count; ++j) Put8(payload, fraction >> (8 * (j + 3 - count)));
}

// The number of top bytes needed so that the dropped low bytes are all zero: 0x123400 has a zero
// low byte but a nonzero middle one, so 2.
uint32_t FractionBytes(uint32_t fraction) {
  if (fraction & 0xFF) return 3;
  if (fraction & 0xFF00) return 2;
  if (fraction & 0xFF0000) return 1;
  return 0;
}

// Extended times: flags, then per stamp (modification, creation, access) its DOS time (not for
// the modification stamp), and its sub-second bytes. Empty when nothing needs them.
ByteVector ExtendedTimesBytes(const ArchiveEntry& entry) {
  // The flags word holds a 4-bit group per stamp, with modification in bits 12 to 15, creation in
  // 8 to 11 and access in 4 to 7. In each group, 0x8 marks the stamp present, 0x4 an odd second,
  // and the low two bits give the fraction byte count.
  const FileStamp* stamps[3] = {&entry.modified, &entry.created, &entry.accessed};
  uint32_t flags = 0;
  ByteVector payload;
  bool needed = false;
  for (int i = 0; i < 3; ++i) {
    const FileStamp& s = *stamps[i];
    if (!s.IsSet()) continue;
    const uint32_t fraction = static_cast<uint32_t>(s.remainder) & 0xFFFFFF;
    const bool oddSecond = (s.second & 1) != 0;
    const uint32_t count = FractionBytes(fraction);
    // The modification time already sits in the fixed fields as a DOS time, which has two-second
    // steps. It needs no extra bytes unless it has a fraction or falls on an odd second.
    if (i == 0 && count == 0 && !oddSecond) continue;
    needed = true;
    uint32_t group = 0x8 | (oddSecond ? 0x4 : 0) | count;
    flags |= group << ((3 - i) * 4);
    if (i > 0) Put32(payload, s.ToDos());
    PutFraction(payload, fraction, count);
  }
  ByteVector times;
  if (!needed) return times;
  Put16(times, flags);
  times.insert(times.end(), payload.begin(), payload.end());
  return times;
}

void SlashesToBackslashesNarrow(char* s) {
  // Steps by character rather than by byte, so in a double-byte code page only bytes at character
  // starts are tested for '/'.
  for (char* p = s; *p != 0; p = NextCharPos(p)) {
    if (*p == '/') *p = '\\';
  }
}

}  // namespace

std::vector<uint8_t> ArchiveWriter::EncodeWideName(const uint8_t* narrow, size_t narrowLength,
                                                   const WideChar* wide, size_t wideLength) {
  // The first unit at or above 0x100 sets the shared high byte that every op-1 unit reuses; the
  // byte is 0 when no such unit exists.
  uint32_t high = 0;
  for (size_t i = 0; i < wideLength; ++i) {
    if (wide[i] >> 8) {
      high = wide[i] >> 8;
      break;
    }
  }
  ByteVector out;
  Put8(out, high);
  size_t flagAt = 0;
  // Starting at 4 makes the first addOp open a flag byte. Each flag byte then holds four 2-bit
  // ops, filled from the high bits down.
  int pairsUsed = 4;
  auto addOp = [&](uint32_t op) {
    if (pairsUsed == 4) {
      flagAt = out.size();
      Put8(out, 0);
      pairsUsed = 0;
    }
    out[flagAt] = static_cast<uint8_t>(out[flagAt] | (op << (6 - 2 * pairsUsed)));
    ++pairsUsed;
  };
  size_t j = 0;
  while (j < wideLength) {
    size_t run = 0;
    // A wide unit matches a narrow byte only if the values are equal, so copy runs cover the units
    // that equal their OEM byte. A run is taken only when it is at least 2 long.
    while (run < kLongestRun && j + run < wideLength && j + run < narrowLength &&
           wide[j + run] == narrow[j + run]) {
      ++run;
    }
    if (run >= 2) {
      // Copy run: the narrow bytes at the same positions, zero-extended.
      addOp(3);
      Put8(out, static_cast<uint32_t>(run - 2));
      j += run;
      continue;
    }
    // Example: wide "ab" plus U+4E2D gives shared byte 0x4E; the output is 4E D0 00 2D, meaning a
    // copy run of 2 (op 3, length byte 0) followed by op 1 with the low byte 2D.
    const uint32_t unit = wide[j++];
    if (unit < 0x100) {
      addOp(0);
      Put8(out, unit);
    } else if ((unit >> 8) == high) {
      addOp(1);
      Put8(out, unit & 0xFF);
    } else {
      addOp(2);
      Put16(out, unit);
    }
  }
  return out;
}

std::vector<uint8_t> ArchiveWriter::EntryHeaderBytes(const ArchiveEntry& entry) {
  ByteVector none;
  // An empty result means the name cannot be stored; every rejection below returns it, and callers
  // check for it.
  if (entry.name == nullptr || entry.name[0] == 0) return none;
  char ansi[kPathCapacity];
  const size_t ansiLength = std::strlen(entry.name);
  if (ansiLength >= sizeof ansi) return none;
  std::memcpy(ansi, entry.name, ansiLength + 1);
  SlashesToBackslashesNarrow(ansi);

  WideChar wide[kPathCapacity];
  if (entry.wideName != nullptr) {
    size_t n = 0;
    while (entry.wideName[n] != 0) {
      if (n + 1 >= kPathCapacity) return none;
      wide[n] = entry.wideName[n];
      ++n;
    }
    wide[n] = 0;
  } else if (!ToWide(ansi, wide, kPathCapacity)) {
    return none;
  }
  // When every unit is below 0x80, the OEM bytes alone describe the name and no wide form is
  // added.
  size_t wideLength = 0;
  bool plainAscii = true;
  for (; wide[wideLength] != 0; ++wideLength) {
    if (wide[wideLength] == u'/') wide[wideLength] = u'\\';
    if (wide[wideLength] >= 0x80) plainAscii = false;
  }
  if (wideLength > kLongestName) return none;

  char oem[kPathCapacity];
  if (!AnsiToOem(ansi, oem, sizeof oem)) return none;
  const size_t oemLength = std::strlen(oem);
  if (oemLength == 0 || oemLength > kLongestName) return none;

  ByteVector name(oem, oem + oemLength);
  uint16_t flags = 0;
  // A Unicode name is stored as the OEM bytes, a NUL, and then the compact wide encoding, all
  // counted in nameLength.
  if (!plainAscii) {
    const ByteVector encoded = EncodeWideName(reinterpret_cast<const uint8_t*>(oem), oemLength,
                                              wide, wideLength);
    name.push_back(0);
    name.insert(name.end(), encoded.begin(), encoded.end());
    flags |= UnicodeName;
  }
  if (entry.directory) flags |= DirectoryBits;
  if (entry.solid) flags |= SolidEntry;
  if (entry.encrypted) flags |= Encrypted;
  if (entry.encrypted && entry.salted) flags |= Salted;
  // The packed size needs wide fields when it exceeds 0xFFFFFFFF, and the unpacked size already
  // when it reaches 0xFFFFFFFF. Either case lengthens the header by kWideSizesSize, which is why a
  // size that grows during reading changes the header's length.
  const bool wideSizes = entry.wideSizes || entry.packedSize > 0xFFFFFFFFull ||
                         entry.unpackedSize >= 0xFFFFFFFFull;
  if (wideSizes) flags |= WideSizes;
  const ByteVector times = entry.extendedTimes ? ExtendedTimesBytes(entry) : ByteVector();
  if (!times.empty()) flags |= ExtendedTimes;

  ByteVector header = StartHeader(BlockEntry, flags);
  // An unset modification stamp is stored as DOS time 0.
  const uint32_t dosTime = entry.modified.IsSet() ? entry.modified.ToDos() : 0;
  PutFixedFields(header, FixedFields(entry.packedSize, entry.unpackedSize, entry.hostSystem,
                                     entry.dataCrc, dosTime, entry.unpackVersion, entry.method,
                                     name.size(), entry.attributes));
  if (wideSizes) {
    header.resize(kEntryFixedSize + kWideSizesSize, 0);
    StoreLe32(header.data() + AtPackedSizeHigh, static_cast<uint32_t>(entry.packedSize >> 32));
    StoreLe32(header.data() + AtUnpackedSizeHigh, static_cast<uint32_t>(entry.unpackedSize >> 32));
  }
  header.insert(header.end(), name.begin(), name.end());
  if ((flags & Salted) != 0) header.insert(header.end(), entry.salt, entry.salt + sizeof entry.salt);
  header.insert(header.end(), times.begin(), times.end());
  if (!Seal(header)) return none;
  return header;
}

bool ArchiveWriter::WriteModule(const void* image, size_t size) {
  // The stage stays StageModule, so EncryptHeaders and Begin may still follow.
  if (stage != StageModule || size > kLargestModule) return false;
  out.Write(image, size);
  return true;
}

bool ArchiveWriter::Begin(bool solid) {
  if (stage != StageModule) return false;
  uint8_t marker[kArchiveMarker.kSize];
  RevealPattern(kArchiveMarker, marker);
  out.Write(marker, sizeof marker);
  ByteVector main = StartHeader(
      BlockMain, static_cast<uint16_t>((solid ? SolidArchive : 0) | (headersEncrypted ? EncryptedHeaders : 0)));
  Put16(main, 0);  // reservedHigh
  Put32(main, 0);  // reservedLow
  Seal(main);
  out.Write(main.data(), main.size());
  stage = StageMain;
  return true;
}

bool ArchiveWriter::WriteComment(const void* text, size_t size, bool wide) {
  // The comment is a stored service block named "CMT" whose packed and unpacked sizes are both
  // `size`, with an attribute of 1 marking wide text. It has no wide size fields, so its size must
  // fit in 32 bits. The stage does not change, but the first entry header ends the window for
  // comments.
  if (stage != StageMain || size >= 0xFFFFFFFFull) return false;
  static const char kName[] = "CMT";
  ByteVector header = StartHeader(BlockService, 0);
  PutFixedFields(header, FixedFields(size, size, HostWindows, Crc32(text, size), 0, VersionStored,
                                     MethodStored, sizeof kName - 1, wide ? 1 : 0));
  header.insert(header.end(), kName, kName + sizeof kName - 1);
  Seal(header);
  const ByteVector onDisk = HeaderOnDisk(header);
  out.Write(onDisk.data(), onDisk.size());
  out.Write(text, size);
  return true;
}

bool ArchiveWriter::WriteEntryHeader(const ArchiveEntry& entry) {
  if (stage != StageMain && stage != StageEntries) return false;
  const ByteVector header = EntryHeaderBytes(entry);
  if (header.empty()) return false;
  const ByteVector onDisk = HeaderOnDisk(header);
  out.Write(onDisk.data(), onDisk.size());
  stage = StageEntries;
  return true;
}

bool ArchiveWriter::RewriteEntryHeader(uint64_t position, const ArchiveEntry& entry) {
  // The position is read back with ReadCommonHead, and the header there is overwritten only if its
  // stored headSize equals the new header's length. In either case the file position returns to
  // where it was, so data writing continues at the end.
  if (stage != StageEntries) return false;
  const ByteVector header = EntryHeaderBytes(entry);
  if (header.empty()) return false;
  const uint64_t here = out.Tell();
  // The old header's length is in its headSize field.
  uint8_t head[kCommonHeadSize];
  const bool sameLength = ReadCommonHead(position, head) && head[AtBlockType] == BlockEntry &&
                          LoadLe16(head + AtHeadSize) == header.size();
  if (sameLength) {
    const ByteVector onDisk = HeaderOnDisk(header);
    out.Seek(static_cast<int64_t>(position), SeekBegin);
    out.Write(onDisk.data(), onDisk.size());
  }
  out.Seek(static_cast<int64_t>(here), SeekBegin);
  return sameLength;
}

bool ArchiveWriter::ReadCommonHead(uint64_t position, uint8_t head[kCommonHeadSize]) {
  out.Seek(static_cast<int64_t>(position), SeekBegin);
  // With encrypted headers, the unit on disk is the salt followed by the first 16-byte block; in
  // CBC mode the first block decrypts with just the key and IV. The read counts only if the stored
  // salt equals this archive's salt.
  if (!headersEncrypted) return out.Read(head, kCommonHeadSize) == kCommonHeadSize;
  uint8_t unit[kSaltSize + 16];
  if (out.Read(unit, sizeof unit) != static_cast<int64_t>(sizeof unit)) return false;
  Aes128 aes;
  AesInitDecrypt(aes, headerKey, headerIv);
  AesDecryptCbc(aes, unit + kSaltSize, 16);
  std::memcpy(head, unit + kSaltSize, kCommonHeadSize);
  SecureWipe(&aes, sizeof aes);
  return std::memcmp(unit, headerSalt, sizeof headerSalt) == 0;
}

bool ArchiveWriter::EncryptHeaders(const char* password) {
  // This must run before Begin, and fails on an empty password or when no random salt can be had.
  if (stage != StageModule || password == nullptr || password[0] == 0) return false;
  if (!FillRandom(headerSalt, sizeof headerSalt)) return false;
  // One salt for the archive: readers derive the key once and take it from their cache for
  // every later header.
  ComputeDerivedKey(password, headerSalt, kHeaderKeepHashInput, headerKey, headerIv);
  headersEncrypted = true;
  return true;
}

std::vector<uint8_t> ArchiveWriter::HeaderOnDisk(const std::vector<uint8_t>& header) const {
  if (!headersEncrypted) return header;
  AesEncryptor aes;
  AesInitEncrypt(aes, headerKey, headerIv);
  // The output is the salt followed by the header zero-padded to a multiple of 16 and encrypted in
  // CBC from the same key and IV each time. For example, a 45-byte header becomes the salt plus 48
  // bytes.
  ByteVector out(headerSalt, headerSalt + sizeof headerSalt);
  ByteVector units = header;
  units.resize((header.size() + 15) / 16 * 16, 0);
  AesEncryptCbc(aes, units.data(), units.size());
  out.insert(out.end(), units.begin(), units.end());
  SecureWipe(&aes, sizeof aes);
  return out;
}

void ArchiveWriter::WriteData(const void* data, size_t size) { out.Write(data, size); }

bool ArchiveWriter::WriteEntry(const ArchiveEntry& entry, const void* packed) {
  // The caller must supply entry.packedSize bytes at `packed`; they follow the header unchanged.
  if (!WriteEntryHeader(entry)) return false;
  // Written in pieces so that a 32-bit size_t is never asked for more than it holds.
  const uint8_t* p = static_cast<const uint8_t*>(packed);
  uint64_t left = entry.packedSize;
  constexpr uint64_t kPiece = 1u << 30;
  while (left > 0) {
    const size_t n = static_cast<size_t>(left < kPiece ? left : kPiece);
    out.Write(p, n);
    p += n;
    left -= n;
  }
  return true;
}

bool ArchiveWriter::End() {
  // After End, the stage is StageEnded, and every call except WriteData returns false.
  if (stage != StageMain && stage != StageEntries) return false;
  ByteVector end = StartHeader(BlockEnd, 0);
  Seal(end);
  const ByteVector onDisk = HeaderOnDisk(end);
  out.Write(onDisk.data(), onDisk.size());
  stage = StageEnded;
  return true;
}
