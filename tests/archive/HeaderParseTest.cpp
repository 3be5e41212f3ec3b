/*
 * Tests the entry-header parser against headers built byte by byte with the support helpers. The
 * tests cover fixed fields, wide sizes and their limits, the directory and host-attribute rules,
 * extended times, name decoding (narrow, UTF-8, compact Unicode, double-byte code pages), the
 * bounds of service data, how many bytes short header forms need, and reads past the held bytes.
 * Each test builds a header with EntryHeader or EntryHeaderRaw and passes it to ParseEntryBlock,
 * directly or through ParseEntry, then checks the filled block and the returned EntryParse.
 * DbcsScope swaps the process code-page table for one test and restores it when it goes out of
 * scope, so later tests see the old table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include "archive/HeaderBytes.h"
#include "archive/HeaderParse.h"
#include "ArchiveTestSupport.h"
#include "platform/Dbcs.h"

namespace {

using namespace archive_test;

// Parses as an entry block with no service-data output. Service-block tests pass true and a data
// vector instead. The held count is clamped to the header's length, so the SIZE_MAX default means
// the whole header and a smaller value stands for a header cut short on disk.
EntryParse ParseEntry(const Bytes& header, EntryBlock& out, size_t held = SIZE_MAX) {
  if (held > header.size()) held = header.size();
  return ParseEntryBlock(header.data(), held, false, out, nullptr);
}

TEST(HeaderParse, EntryFieldsAndDerivedValues) {
  EntryFields f;
  f.flags = 0x0100;
  f.packedSize = 0x11223344;
  f.packedHigh = 0x5;
  f.unpackedSize = 0xFFFFFFFF;  // with WideSizes this is a real size
  f.unpackedHigh = 0x1;
  f.dataCrc = 0xCAFEBABE;
  // Year 2001 is stored as 21. The low field is in two-second units, so 29 is read back below as
  // second 58.
  f.dosTime = (uint32_t(2001 - 1980) << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  f.version = 29;
  f.method = 0x33;
  f.attributes = 0x21;
  f.name = NameBytes("dir/file.txt");
  const Bytes h = EntryHeader(f);
  EntryBlock e;
  const EntryParse p = ParseEntry(h, e);
  EXPECT_FALSE(p.sizesDamaged);
  EXPECT_EQ(p.crcLength, h.size());
  // With WideSizes (0x0100), high word 0x5 and low word 0x11223344 combine into 0x511223344.
  EXPECT_EQ(e.fullPackedSize, 0x511223344ull);
  // With the high word present, an all-ones low word is an ordinary part of the size and does not
  // mean "unknown": 0x1FFFFFFFF.
  EXPECT_EQ(e.fullUnpackedSize, 0x1FFFFFFFFull);
  EXPECT_EQ(e.dataCrc, 0xCAFEBABEu);
  EXPECT_EQ(e.unpackVersion, 29);
  EXPECT_EQ(e.method, 0x33);
  EXPECT_EQ(e.attributes, 0x21u);
  EXPECT_STREQ(e.name, "dir\\file.txt");
  EXPECT_EQ(e.wideName[0], 0);
  EXPECT_EQ(e.modified.year, 2001);
  EXPECT_EQ(e.modified.month, 12);
  EXPECT_EQ(e.modified.day, 31);
  EXPECT_EQ(e.modified.hour, 23);
  EXPECT_EQ(e.modified.minute, 59);
  EXPECT_EQ(e.modified.second, 58);
  EXPECT_FALSE(e.created.IsSet());
  EXPECT_FALSE(e.accessed.IsSet());
}

TEST(HeaderParse, NoSizeRule) {
  EntryFields f;
  f.unpackedSize = 0xFFFFFFFF;
  f.name = NameBytes("stream");
  EntryBlock e;
  ParseEntry(EntryHeader(f), e);
  // Without WideSizes an all-ones unpacked size means unknown. The parser turns it into low 0 and
  // high 0x7FFFFFFF, the largest size that still fits in 63 bits.
  EXPECT_EQ(e.unpackedSize, 0u);
  EXPECT_EQ(e.unpackedSizeHigh, 0x7FFFFFFFu);
  EXPECT_EQ(e.fullUnpackedSize, 0x7FFFFFFF00000000ull);
}

TEST(HeaderParse, TopBitOfAWideSizeIsDamage) {
  for (int which = 0; which < 2; ++which) {
    EntryFields f;
    f.flags = 0x0100;
    (which == 0 ? f.packedHigh : f.unpackedHigh) = 0x80000000;
    f.name = NameBytes("x");
    EntryBlock e;
    EXPECT_TRUE(ParseEntry(EntryHeader(f), e).sizesDamaged) << which;
  }
}

TEST(HeaderParse, DirectoriesAndHostAttributes) {
  const struct {
    uint16_t flags;
    uint8_t version;
    uint8_t host;
    uint32_t attributes;
    bool directory;
    uint32_t expectedAttributes;
  } cases[] = {
      {0x00E0, 20, 2, 0x10, true, 0x10},
      {0x0060, 20, 2, 0x10, false, 0x10},  // only all three bits make a directory
      {0x0000, 15, 0, 0x10, true, 0x10},   // old version: the attribute makes it one
      {0x0000, 20, 0, 0x10, false, 0x10},
      {0x0000, 20, 3, 0x81A4, false, 0x81A4},  // 3 to 5 are normalised by the extractor
      {0x0000, 20, 6, 0x81A4, false, 0x20},
      {0x00E0, 20, 9, 0x41ED, true, 0x10},
  };
  // The last two rows show that host 6 falls back to the plain 0x20 attribute, and that a host-9
  // directory gets 0x10 whatever its raw mode bits are.
  for (const auto& c : cases) {
    EntryFields f;
    f.flags = c.flags;
    f.version = c.version;
    f.host = c.host;
    f.attributes = c.attributes;
    f.name = NameBytes("n");
    EntryBlock e;
    ParseEntry(EntryHeader(f), e);
    EXPECT_EQ(e.IsDirectory(), c.directory) << c.flags << " " << int(c.version);
    EXPECT_EQ(e.attributes, c.expectedAttributes) << int(c.host);
  }
}

TEST(HeaderParse, ExtendedTimes) {
  EntryFields f;
  f.flags = 0x1000 | 0x0400;
  f.name = NameBytes("t");
  PutBytes(f.tail, {1, 2, 3, 4, 5, 6, 7, 8});  // salt
  // modification: present, +1 s, 2 bytes; creation: present, 3 bytes; access: absent;
  // fourth: present, 1 byte.
  Put16(f.tail, 0xEB09);
  // The flag word just written holds one nibble per time, top first. 0xE is present with +1 s and
  // count 2, for modification. 0xB is present with count 3, for creation. 0 is access, which is
  // absent. 9 is present with count 1, for the fourth time.
  Put8(f.tail, 0x12);
  Put8(f.tail, 0x34);  // modification fraction, c = 2
  const uint32_t created = (uint32_t(2010 - 1980) << 25) | (6u << 21) | (15u << 16) | (8u << 11) | (30u << 5) | 5u;
  Put32(f.tail, created);
  PutBytes(f.tail, {0xAA, 0xBB, 0xCC});
  const uint32_t fourth = (uint32_t(2020 - 1980) << 25) | (1u << 21) | (2u << 16);
  Put32(f.tail, fourth);
  Put8(f.tail, 0x7F);
  EntryBlock e;
  const Bytes h = EntryHeader(f);
  ParseEntry(h, e);
  const uint8_t salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(e.salt, salt, 8), 0);
  // The seconds are the DOS seconds field doubled, plus one for the +1 s bit in the modification
  // nibble.
  EXPECT_EQ(e.modified.second, FileStamp().second + 2 * int(f.dosTime & 0x1F) + 1);
  EXPECT_EQ(e.modified.remainder, 0x341200);  // c = 2: the first byte is the middle one
  EXPECT_EQ(e.created.year, 2010);
  EXPECT_EQ(e.created.minute, 30);
  // The creation DOS time's seconds field is 5, which is read back as 10.
  EXPECT_EQ(e.created.second, 10);
  EXPECT_EQ(e.created.remainder, 0xCCBBAA);
  EXPECT_FALSE(e.accessed.IsSet());
  EXPECT_EQ(e.fourth.year, 2020);
  EXPECT_EQ(e.fourth.second, 0);
  EXPECT_EQ(e.fourth.remainder, 0x7F0000);  // c = 1: the single byte is the most significant
}

TEST(HeaderParse, OldFileCommentLimitsTheCrcToTheParsedFields) {
  EntryFields f;
  f.flags = 0x0008;
  f.name = NameBytes("commented.txt");
  f.tail = NameBytes("a file comment");
  const Bytes h = EntryHeaderRaw(f);
  EntryBlock e;
  const EntryParse p = ParseEntry(h, e);
  // Flag 0x0008 makes the bytes after the name an old-style file comment. The CRC length stops
  // before them. The header is left unsealed because only the length is checked.
  EXPECT_EQ(p.crcLength, h.size() - f.tail.size());
}

TEST(HeaderParse, AHeaderOfSevenBytesReadsItsFieldsAsZero) {
  EntryFields f;
  f.packedSize = 1000;
  f.name = NameBytes("lost");
  Bytes h = EntryHeaderRaw(f);
  // With headSize 7 and only 7 bytes held, every fixed field lies past the data. The preset 99
  // shows the field is overwritten with 0 rather than left alone.
  SetHeadSize(h, 7);
  EntryBlock e;
  e.packedSize = 99;
  const EntryParse p = ParseEntry(h, e, 7);
  EXPECT_EQ(e.packedSize, 0u);
  EXPECT_EQ(e.fullPackedSize, 0u);
  EXPECT_EQ(e.nameLength, 0);
  EXPECT_STREQ(e.name, "");
  EXPECT_EQ(p.crcLength, 7u);
}

TEST(HeaderParse, ANameBeyondTheHeaderIsCutThere) {
  EntryFields f;
  f.name = NameBytes("abcdefgh");
  Bytes h = EntryHeaderRaw(f);
  // The header holds only the first 3 name bytes; nameLength still says 8.
  const size_t held = 32 + 3;
  EntryBlock e;
  ParseEntry(h, e, held);
  EXPECT_EQ(e.nameLength, 8);
  EXPECT_STREQ(e.name, "abc");
}

TEST(HeaderParse, LongNamesAreCutToTheBuffers) {
  EntryFields f;
  f.name = NameBytes(std::string(5000, 'n'));
  f.flags = 0x0400;
  PutBytes(f.tail, {9, 9, 9, 9, 9, 9, 9, 9});
  const Bytes h = EntryHeader(f);
  EntryBlock e;
  ParseEntry(h, e);
  // The narrow name buffer keeps at most 1023 characters plus its terminator. The rest of the
  // 5000-byte field is skipped, not read as salt.
  EXPECT_EQ(std::strlen(e.name), 1023u);
  // The salt is found after the whole name field.
  EXPECT_EQ(e.salt[0], 9);
  EXPECT_EQ(e.salt[7], 9);
}

TEST(HeaderParse, UnicodeNames) {
  const struct {
    const char* what;
    Bytes field;
    std::u16string wide;
    bool unicodeKept;
  } cases[] = {
      {"UTF-8", NameBytes("\xC3\x9Cn\xC3\xAF/x"), u"\u00dcn\u00ef\\x", true},
      {"UTF-8 cut at a bad byte", NameBytes("good\xFF" "bad"), u"good", true},
      {"UTF-8 bad from the start", NameBytes("\xFF" "bad"), u"", false},
      {"compact", Concat({NameBytes("Cafe naive.txt"), {0, 0x00, 0xCC, 0x01, 0xE9, 0x01, 0xEF, 0xC0, 0x04}}),
       u"Caf\u00e9 na\u00efve.txt", true},
      {"compact, empty", Concat({NameBytes("fallback_plain.txt"), {0, 0}}), u"", false},
      {"compact, no bytes after the NUL", Concat({NameBytes("plain"), {0}}), u"", false},
  };
  // Flag 0x0200 marks a Unicode name. When decoding yields nothing, the flag is cleared and
  // wideName stays empty. When it yields at least one character, the flag is kept even if a bad
  // byte cuts the name short.
  for (const auto& c : cases) {
    EntryFields f;
    f.flags = 0x0200;
    f.name = c.field;
    EntryBlock e;
    ParseEntry(EntryHeader(f), e);
    EXPECT_EQ(std::u16string(e.wideName), c.wide) << c.what;
    EXPECT_EQ(e.Has(UnicodeName), c.unicodeKept) << c.what;
  }
}

TEST(HeaderParse, WithoutTheUnicodeFlagTheNameIsNarrow) {
  EntryFields f;
  // Without 0x0200 the narrow name ends at the NUL, and the bytes after it are neither decoded nor
  // copied.
  f.name = Concat({NameBytes("plain"), {0, 0x00, 0x00, 'z'}});
  EntryBlock e;
  ParseEntry(EntryHeader(f), e);
  EXPECT_STREQ(e.name, "plain");
  EXPECT_EQ(e.wideName[0], 0);
}

class DbcsScope {
 public:
  // Copies the current table before loading the one for codePage, so the destructor can put the
  // process back as it was.
  explicit DbcsScope(uint32_t codePage) : saved(processDbcsTable) { LoadDbcsTableForCodePage(codePage); }
  ~DbcsScope() { SetDbcsTable(saved); }

 private:
  DbcsTable saved;
};

TEST(HeaderParse, SlashesBecomeBackslashesButTrailBytesStay) {
  // In code page 936, 0x81 0x2F is one character whose trail byte is a slash.
  DbcsScope scope(936);
  EntryFields f;
  f.name = Bytes{'a', '/', 0x81, 0x2F, '/', 'b', 0xC4, 0xE3, '/', 0x81};
  EntryBlock e;
  ParseEntry(EntryHeader(f), e);
  // Only the slash that follows lead byte 0x81 is kept, as a trail byte. The pair 0xC4 0xE3 is
  // unchanged, and a lone lead byte at the end of the name survives as it is.
  const Bytes expected = {'a', '\\', 0x81, 0x2F, '\\', 'b', 0xC4, 0xE3, '\\', 0x81};
  EXPECT_EQ(Bytes(e.name, e.name + std::strlen(e.name)), expected);
}

TEST(HeaderParse, SlashesInASingleByteCodePage) {
  DbcsScope scope(1252);
  EntryFields f;
  f.name = Bytes{'a', 0x81, '/', 'b'};
  EntryBlock e;
  ParseEntry(EntryHeader(f), e);
  // Code page 1252 has no lead bytes, so 0x81 does not shield the slash after it.
  EXPECT_STREQ(e.name, "a\x81\\b");
}

TEST(HeaderParse, ServiceBlockDataStaysInsideTheHeader) {
  EntryFields f;
  f.type = 0x7A;
  f.name = NameBytes("ACL");
  f.tail = NameBytes("0123456789");
  Bytes h = EntryHeader(f);
  ServiceBlock s;
  // For a service block the bytes between the name and the end of the header are collected as
  // service data.
  ParseEntryBlock(h.data(), h.size(), true, s, &s.serviceData);
  EXPECT_EQ(std::string(s.serviceData.begin(), s.serviceData.end()), "0123456789");
  EXPECT_STREQ(s.name, "ACL");

  // With WideSizes the size formula would reach 8 bytes past the header: it is held to it.
  f.flags = 0x0100;
  h = EntryHeader(f);
  ParseEntryBlock(h.data(), h.size(), true, s, &s.serviceData);
  EXPECT_EQ(std::string(s.serviceData.begin(), s.serviceData.end()), "0123456789");

  // Salted: the last 8 bytes are the salt, not data.
  f.flags = 0x0400;
  h = EntryHeader(f);
  ParseEntryBlock(h.data(), h.size(), true, s, &s.serviceData);
  // Of the ten tail bytes the last eight are taken as salt. This leaves "01" as data and makes the
  // salt start with '2'.
  EXPECT_EQ(std::string(s.serviceData.begin(), s.serviceData.end()), "01");
  EXPECT_EQ(s.salt[0], '2');
}

// A main block with flag 0x0002 and a 0x75 block read only 13 bytes even when headSize is larger.
// A smaller headSize such as 9 is read as it is, and an entry block with the same flag reads its
// full 40 bytes.
TEST(HeaderParse, ShortFormsReadThirteenBytes) {
  Bytes main = Head(0x73, 0x0002);
  SetHeadSize(main, 40);
  EXPECT_EQ(HeaderBytesToRead(ParseCommonHead(main.data())), 13u);
  Bytes old = Head(0x75, 0);
  SetHeadSize(old, 30);
  EXPECT_EQ(HeaderBytesToRead(ParseCommonHead(old.data())), 13u);
  SetHeadSize(old, 9);
  EXPECT_EQ(HeaderBytesToRead(ParseCommonHead(old.data())), 9u);
  Bytes entry = Head(0x74, 0x0002);
  SetHeadSize(entry, 40);
  EXPECT_EQ(HeaderBytesToRead(ParseCommonHead(entry.data())), 40u);
}

// Over 3 held bytes, U16 reads 1 and 2, and U32 reads 3 followed by zeros. Consumed counts only
// the held bytes (3), while Position counts every byte asked for (2 + 4 + 1 = 7).
TEST(HeaderParse, HeaderBytesReadZerosBeyondTheHeldBytes) {
  const uint8_t data[5] = {1, 2, 3, 4, 5};
  HeaderBytes in(data, 3);
  EXPECT_EQ(in.U16(), 0x0201);
  EXPECT_EQ(in.U32(), 0x00000003u);
  EXPECT_EQ(in.Byte(), 0);
  EXPECT_EQ(in.Consumed(), 3u);
  EXPECT_EQ(in.Position(), 7u);
}

}  // namespace
