/*
 * Turns the bytes held for a block header into parsed structures without touching the file. Each
 * parser resets its output first, so fields it does not read keep their defaults. Reads go through
 * HeaderBytes, so a field beyond the held bytes comes out as 0. ParseEntryBlock is the main path:
 * it loads the fixed fields, combines the high and low sizes, and takes the name field. It then
 * either copies the service data or decodes and normalises the entry name, and finally reads the
 * salt and time stamps that follow.
 */
#include "archive/HeaderParse.h"

#include <cstring>
#include "archive/HeaderBytes.h"
#include "archive/NameCharsets.h"
#include "archive/Utf8Name.h"
#include "archive/WideNameDecoder.h"
#include "platform/Endian.h"
#include "platform/FileSystem.h"

namespace {

// Hosts above this one get their attributes replaced while parsing.
constexpr uint8_t kLastKnownHost = 5;
// Units of a UTF-8 name before its terminator.
constexpr size_t kUtf8NameUnits = kPathCapacity - 2;

// Stops at limit, so a field without a NUL is never read past its end; it then returns limit.
size_t BoundedLength(const uint8_t* bytes, size_t limit) {
  size_t n = 0;
  while (n < limit && bytes[n] != 0) ++n;
  return n;
}

// Cuts the copy to kPathCapacity - 1 bytes so the terminator always fits.
void CopyNarrowName(const uint8_t* field, size_t length, char* out) {
  const size_t n = length < kPathCapacity - 1 ? length : kPathCapacity - 1;
  std::memcpy(out, field, n);
  out[n] = 0;
}

}  // namespace

// Reads the bytes directly, not through HeaderBytes, so the caller must hold at least the 7-byte
// common head.
BlockHeader ParseCommonHead(const uint8_t* bytes) {
  BlockHeader head;
  head.headCrc = static_cast<uint16_t>(LoadLe16(bytes + AtHeadCrc));
  head.blockType = bytes[AtBlockType];
  head.blockFlags = static_cast<uint16_t>(LoadLe16(bytes + AtBlockFlags));
  head.headSize = static_cast<uint16_t>(LoadLe16(bytes + AtHeadSize));
  return head;
}

// An old comment block with headSize 40 gets 13 bytes read; one with headSize 10 gets 10.
size_t HeaderBytesToRead(const BlockHeader& head) {
  const bool shortForm = head.blockType == BlockOldComment ||
                         (head.blockType == BlockMain && (head.blockFlags & OldMainComment));
  if (shortForm && head.headSize > kShortHeadSize) return kShortHeadSize;
  return head.headSize;
}

// Resetting out first keeps encryptVersion at 0 when EncryptVersionPresent is clear.
void ParseMainBlock(const uint8_t* bytes, size_t held, MainBlock& out) {
  HeaderBytes in(bytes, held);
  out = MainBlock();
  out.head = ParseCommonHead(bytes);
  in.SeekTo(kCommonHeadSize);
  out.reservedHigh = in.U16();
  out.reservedLow = in.U32();
  if (out.head.blockFlags & EncryptVersionPresent) out.encryptVersion = in.Byte();
}

// Each optional field takes the next bytes only when its flag is set. Without EndHasDataCrc the
// volume number starts at offset 7; with it, at 11.
void ParseEndBlock(const uint8_t* bytes, size_t held, EndBlock& out) {
  HeaderBytes in(bytes, held);
  out = EndBlock();
  out.head = ParseCommonHead(bytes);
  in.SeekTo(kCommonHeadSize);
  if (out.head.blockFlags & EndHasDataCrc) out.archiveDataCrc = in.U32();
  if (out.head.blockFlags & EndHasVolumeNumber) out.volumeNumber = in.U16();
}

// The size sits at offset 7, where entry headers keep packedSize.
uint32_t ParseOtherDataSize(const uint8_t* bytes, size_t held) {
  const BlockHeader head = ParseCommonHead(bytes);
  if (!(head.blockFlags & HasDataSize)) return 0;
  HeaderBytes in(bytes, held);
  in.SeekTo(kCommonHeadSize);
  return in.U32();
}

// The 16-bit flags hold four 4-bit groups, the highest for modified. In each group, bit 8 means
// present, bit 4 adds one second, and the low two bits count the fraction bytes.
void ParseExtendedTimes(HeaderBytes& in, EntryBlock& out) {
  const uint32_t flags = in.U16();
  FileStamp* stamps[4] = {&out.modified, &out.created, &out.accessed, &out.fourth};
  for (int i = 0; i < 4; ++i) {
    const uint32_t group = (flags >> ((3 - i) * 4)) & 0xF;
    if (!(group & 0x8)) continue;
    FileStamp& stamp = *stamps[i];
    // Modified keeps the DOS time already set from the fixed fields; the other stamps read their
    // own.
    if (i > 0) stamp.FromDos(in.U32());
    if (group & 0x4) stamp.second += 1;
    const uint32_t count = group & 0x3;
    uint32_t fraction = 0;
    for (uint32_t j = 0; j < count; ++j) {
      // Fewer bytes fill the high end of a 24-bit value. For example, flags 0x9000 give modified
      // one byte, 0x40, and a remainder of 0x400000.
      fraction |= static_cast<uint32_t>(in.Byte()) << (8 * (j + 3 - count));
    }
    stamp.remainder = static_cast<int32_t>(fraction);
  }
}

// A field without a NUL is taken whole as UTF-8. Otherwise the narrow name ends at the NUL, and
// the bytes after it are decoded against the narrow name.
void DecodeEntryName(const uint8_t* field, size_t fieldLength, EntryBlock& out) {
  const size_t narrowLength = BoundedLength(field, fieldLength);
  CopyNarrowName(field, narrowLength, out.name);
  out.wideName[0] = 0;
  if (!(out.head.blockFlags & UnicodeName)) return;
  if (narrowLength == fieldLength) {
    // No NUL: the whole field is UTF-8; the narrow name is made from the wide one.
    DecodeUtf8Name(field, fieldLength, out.wideName, kUtf8NameUnits);
    if (out.wideName[0] != 0) {
      char converted[kPathCapacity];
      // On failure the narrow name copied from the field stays.
      if (WideNameToOem(out.wideName, converted, sizeof converted)) {
        std::memcpy(out.name, converted, sizeof converted);
      }
    }
  } else {
    // For example, a 20-byte field with its NUL at 8 leaves 11 encoded bytes.
    const uint8_t* encoded = field + narrowLength + 1;
    WideNameDecoder::Decode(field, narrowLength, encoded, fieldLength - narrowLength - 1,
                            out.wideName, kPathCapacity);
  }
  // Clearing the flag means Has(UnicodeName) holds only with a non-empty wideName.
  if (out.wideName[0] == 0) out.head.blockFlags &= static_cast<uint16_t>(~UnicodeName);
}

void SlashesToBackslashesInNames(EntryBlock& out) {
  for (size_t i = 0; i < kPathCapacity && out.name[i] != 0;) {
    const uint8_t c = static_cast<uint8_t>(out.name[i]);
    // A lead byte followed by a non-NUL byte skips both, so a trail byte equal to '/' is kept.
    if (IsNameLeadByte(c) && out.name[i + 1] != 0) {
      i += 2;
      continue;
    }
    if (c == '/') out.name[i] = '\\';
    ++i;
  }
  for (size_t i = 0; i < kPathCapacity && out.wideName[i] != 0; ++i) {
    if (out.wideName[i] == u'/') out.wideName[i] = u'\\';
  }
}

// The checks on the result (damaged sizes, CRC length) are left to the caller.
EntryParse ParseEntryBlock(const uint8_t* bytes, size_t held, bool service, EntryBlock& out,
                           std::vector<uint8_t>* serviceData) {
  EntryParse result;
  HeaderBytes in(bytes, held);
  out = EntryBlock();
  out.head = ParseCommonHead(bytes);
  const EntryFixedFields fields = LoadEntryFixedFields(bytes, held);
  out.packedSize = fields.packedSize;
  out.unpackedSize = fields.unpackedSize;
  out.hostSystem = fields.hostSystem;
  out.dataCrc = fields.dataCrc;
  out.dosTime = fields.dosTime;
  out.unpackVersion = fields.unpackVersion;
  out.method = fields.method;
  out.nameLength = fields.nameLength;
  out.attributes = fields.attributes;
  in.SeekTo(kEntryFixedSize);
  if (out.Has(WideSizes)) {
    in.SeekTo(AtPackedSizeHigh);
    out.packedSizeHigh = in.U32();
    in.SeekTo(AtUnpackedSizeHigh);
    out.unpackedSizeHigh = in.U32();
  } else if (out.unpackedSize == 0xFFFFFFFFu) {
    // No size given.
    out.unpackedSize = 0;
    // The full size becomes 0x7FFFFFFF00000000: large, but below bit 63, so it is not flagged as
    // damaged.
    out.unpackedSizeHigh = 0x7FFFFFFF;
  }
  out.fullPackedSize = (static_cast<uint64_t>(out.packedSizeHigh) << 32) | out.packedSize;
  out.fullUnpackedSize = (static_cast<uint64_t>(out.unpackedSizeHigh) << 32) | out.unpackedSize;
  // Without WideSizes the high words are 0 or 0x7FFFFFFF, so only WideSizes can set bit 63.
  result.sizesDamaged = (out.fullPackedSize >> 63) != 0 || (out.fullUnpackedSize >> 63) != 0;

  // The name field; the fields after it are found from its full length.
  uint8_t field[kNameFieldLimit + 1];
  const size_t taken = out.nameLength < kNameFieldLimit ? out.nameLength : kNameFieldLimit;
  const size_t nameStart = in.Position();
  in.Take(field, taken);
  field[taken] = 0;
  // The cursor moves past the full declared nameLength, not just the bytes taken. For example,
  // with nameLength 5000 only 4095 bytes are kept, but the next field is read at offset 5032, or
  // 5040 with WideSizes.
  in.SeekTo(nameStart);
  in.Skip(out.nameLength);

  if (service) {
    CopyNarrowName(field, BoundedLength(field, taken), out.name);
    // The data lies between the name and the salt; it never reaches past the held bytes.
    const size_t saltRoom = out.Has(Salted) ? kSaltSize : 0;
    const size_t remaining = in.Remaining();
    // The data is the smaller of the held bytes left minus the salt room and headSize minus the
    // fixed part. For example, with headSize 60, nameLength 3 and no salt, 25 bytes are declared;
    // if only 50 bytes are held, 15 are taken.
    size_t size = remaining > saltRoom ? remaining - saltRoom : 0;
    const size_t fixed = kEntryFixedSize + out.nameLength + saltRoom;
    const size_t declared = out.head.headSize > fixed ? out.head.headSize - fixed : 0;
    if (declared < size) size = declared;
    if (serviceData) {
      serviceData->assign(size, 0);
      if (size > 0) in.Take(serviceData->data(), size);
    } else {
      in.Skip(size);
    }
  } else {
    DecodeEntryName(field, taken, out);
    // Below VersionStored a directory is marked only by its attribute bit, so DirectoryBits are
    // added to make IsDirectory hold.
    if (out.unpackVersion < VersionStored && (out.attributes & kAttrDirectory)) {
      out.head.blockFlags |= DirectoryBits;
    }
    if (out.hostSystem > kLastKnownHost) {
      out.attributes = out.IsDirectory() ? kAttrDirectory : kAttrArchive;
    }
    SlashesToBackslashesInNames(out);
  }

  // The salt follows the name, or the service data, at the cursor's position.
  if (out.Has(Salted)) in.Take(out.salt, kSaltSize);
  out.modified.FromDos(out.dosTime);
  out.created.Reset();
  out.accessed.Reset();
  out.fourth.Reset();
  if (out.Has(ExtendedTimes)) ParseExtendedTimes(in, out);

  // With OldFileComment the CRC covers only the held bytes consumed by the parse so far; otherwise
  // it covers all held bytes.
  result.crcLength = out.Has(OldFileComment) ? in.Consumed() : held;
  return result;
}

void NormaliseHostAttributes(EntryBlock& entry) {
  // The directory state comes from the flags, including DirectoryBits added by the parse.
  if (entry.hostSystem > kLastAttributeHost && entry.hostSystem <= kLastKnownHost) {
    entry.attributes = entry.IsDirectory() ? kAttrDirectory : kAttrArchive;
  }
}
