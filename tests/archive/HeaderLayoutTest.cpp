// The header layout shared by the packer's writers and the parser: fields land at their
// offsets, the seal writes headSize and the CRC, loads read what stores wrote and read 0 past
// the held bytes. Expected bytes and CRCs are written out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>
#include "archive/HeaderLayout.h"
#include "archive/HeaderParse.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A stored "CMT" service header of 5 data bytes, as the format lays it out.
const Bytes kCommentHeader = {
    0x0C, 0xC8,                    // headCrc
    0x7A,                          // service block
    0x00, 0x00,                    // flags
    0x23, 0x00,                    // headSize 35
    0x05, 0x00, 0x00, 0x00,        // packedSize
    0x05, 0x00, 0x00, 0x00,        // unpackedSize
    0x02,                          // hostSystem
    0x86, 0xA6, 0x10, 0x36,        // dataCrc
    0x4D, 0x3C, 0x2B, 0x5A,        // dosTime
    0x14,                          // unpackVersion 20
    0x30,                          // method: stored
    0x03, 0x00,                    // nameLength
    0x01, 0x00, 0x00, 0x00,        // attributes: UTF-16 comment
    0x43, 0x4D, 0x54,              // "CMT"
};

EntryFixedFields CommentFields() {
  EntryFixedFields f;
  f.packedSize = 5;
  f.unpackedSize = 5;
  f.hostSystem = 2;
  f.dataCrc = 0x3610A686;
  f.dosTime = 0x5A2B3C4D;
  f.unpackVersion = 20;
  f.method = 0x30;
  f.nameLength = 3;
  f.attributes = 1;
  return f;
}

TEST(HeaderLayout, StoredFieldsAndSealGiveTheFormatsBytes) {
  Bytes h(35, 0xEE);  // every byte the layout owns is overwritten
  StoreCommonHead(h.data(), BlockService, 0);
  StoreEntryFixedFields(h.data(), CommentFields());
  h[32] = 'C';
  h[33] = 'M';
  h[34] = 'T';
  ASSERT_TRUE(SealHeader(h.data(), h.size()));
  EXPECT_EQ(h, kCommentHeader);
}

TEST(HeaderLayout, LoadReadsTheFieldsAtTheirOffsets) {
  const EntryFixedFields f = LoadEntryFixedFields(kCommentHeader.data(), kCommentHeader.size());
  EXPECT_EQ(f.packedSize, 5u);
  EXPECT_EQ(f.unpackedSize, 5u);
  EXPECT_EQ(f.hostSystem, 2);
  EXPECT_EQ(f.dataCrc, 0x3610A686u);
  EXPECT_EQ(f.dosTime, 0x5A2B3C4Du);
  EXPECT_EQ(f.unpackVersion, 20);
  EXPECT_EQ(f.method, 0x30);
  EXPECT_EQ(f.nameLength, 3);
  EXPECT_EQ(f.attributes, 1u);
  EXPECT_EQ(HeaderCrc(kCommentHeader.data(), kCommentHeader.size()), 0xC80C);
}

TEST(HeaderLayout, FieldsBeyondTheHeldBytesReadAsZero) {
  // Held up to the middle of dataCrc (offset 18): its two held bytes count, the rest is 0.
  const EntryFixedFields f = LoadEntryFixedFields(kCommentHeader.data(), 18);
  EXPECT_EQ(f.unpackedSize, 5u);
  EXPECT_EQ(f.hostSystem, 2);
  EXPECT_EQ(f.dataCrc, 0x0000A686u);
  EXPECT_EQ(f.dosTime, 0u);
  EXPECT_EQ(f.nameLength, 0);
  EXPECT_EQ(f.attributes, 0u);
}

TEST(HeaderLayout, SealWritesSizeAndCrcOnlyForLengthsTheFieldHolds) {
  struct Case {
    size_t length;
    bool sealed;
    uint16_t size;  // headSize afterwards (0xEEEE: untouched)
  } cases[] = {{6, false, 0xEEEE}, {7, true, 7}, {65535, true, 0xFFFF}, {65536, false, 0xEEEE}};
  for (const Case& c : cases) {
    Bytes h(c.length < 7 ? 7 : c.length, 0xEE);  // room for the head even when too short
    StoreCommonHead(h.data(), BlockEnd, NextVolume);
    EXPECT_EQ(SealHeader(h.data(), c.length), c.sealed) << c.length;
    EXPECT_EQ(h[5] | (h[6] << 8), c.size) << c.length;
    if (!c.sealed) EXPECT_EQ(h[0] | (h[1] << 8), 0xEEEE) << c.length;
  }
  // The end block of a volume that goes on: 7 bytes, CRC over type, flags and size.
  Bytes end(7, 0);
  StoreCommonHead(end.data(), BlockEnd, NextVolume);
  ASSERT_TRUE(SealHeader(end.data(), end.size()));
  EXPECT_EQ(end, (Bytes{0x61, 0xD7, 0x7B, 0x01, 0x00, 0x07, 0x00}));
}

// The parser reads the sealed header the writers make: fields, name and an intact CRC.
TEST(HeaderLayout, ParserReadsWhatTheWritersLayOut) {
  ServiceBlock block;
  std::vector<uint8_t> data;
  const EntryParse p =
      ParseEntryBlock(kCommentHeader.data(), kCommentHeader.size(), true, block, &data);
  EXPECT_EQ(p.crcLength, kCommentHeader.size());
  EXPECT_EQ(ParseCommonHead(kCommentHeader.data()).headCrc,
            HeaderCrc(kCommentHeader.data(), p.crcLength));
  EXPECT_STREQ(block.name, "CMT");
  EXPECT_EQ(block.fullPackedSize, 5u);
  EXPECT_EQ(block.attributes, 1u);
  EXPECT_TRUE(data.empty());
}

}  // namespace
