// The byte layout of block headers, as the packer's writers fill it and the parser reads it:
// the offsets of the common head and of the fixed fields of entry and service headers, and
// the seal every header gets once its bytes are complete (its headSize and the header CRC).
//
//   std::vector<uint8_t> h(kEntryFixedSize + name.size());
//   StoreCommonHead(h.data(), BlockService, flags);
//   StoreEntryFixedFields(h.data(), fields);
//   ... name and the rest ...
//   SealHeader(h.data(), h.size());
#pragma once
#include <cstddef>
#include <cstdint>
#include "archive/BlockFormat.h"

// Offsets from the first byte of a header.
enum HeaderOffset : size_t {
  AtHeadCrc = 0,
  AtBlockType = 2,
  AtBlockFlags = 3,
  AtHeadSize = 5,
  // Entry and service headers (and the data size of other types with HasDataSize).
  AtPackedSize = 7,
  AtUnpackedSize = 11,
  AtHostSystem = 15,
  AtDataCrc = 16,
  AtDosTime = 20,
  AtUnpackVersion = 24,
  AtMethod = 25,
  AtNameLength = 26,
  AtAttributes = 28,
  // Only with WideSizes; the name follows them (else it starts at kEntryFixedSize).
  AtPackedSizeHigh = 32,
  AtUnpackedSizeHigh = 36,
};
static_assert(AtHeadSize + 2 == kCommonHeadSize, "the common head is 7 bytes");
static_assert(AtAttributes + 4 == kEntryFixedSize, "the fixed entry fields end at 32");
// The high size words of WideSizes.
constexpr size_t kWideSizesSize = 8;

// The fixed fields of an entry or service header (offsets 7 to 31); the sizes' high words
// go at AtPackedSizeHigh and AtUnpackedSizeHigh.
struct EntryFixedFields {
  uint32_t packedSize = 0;
  uint32_t unpackedSize = 0;
  uint8_t hostSystem = 0;
  uint32_t dataCrc = 0;
  uint32_t dosTime = 0;
  uint8_t unpackVersion = 0;
  uint8_t method = 0;
  uint16_t nameLength = 0;
  uint32_t attributes = 0;
};

// Block type and flags of a header of at least kCommonHeadSize bytes; its CRC and size are
// left for SealHeader.
void StoreCommonHead(uint8_t* header, uint8_t type, uint16_t flags);
// The fixed fields into a header of at least kEntryFixedSize bytes.
void StoreEntryFixedFields(uint8_t* header, const EntryFixedFields& fields);
// The fixed fields from the `held` bytes of a header; fields beyond them read as 0.
EntryFixedFields LoadEntryFixedFields(const uint8_t* header, size_t held);

// Low 16 bits of the CRC-32 of bytes [2, length) of a header: what headCrc holds.
uint16_t HeaderCrc(const uint8_t* bytes, size_t length);
// Completes a header of `length` bytes: headSize = length, then headCrc over the rest. False
// (nothing written) when the length does not fit the headSize field or is shorter than the
// common head.
bool SealHeader(uint8_t* header, size_t length);
