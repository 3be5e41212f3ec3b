/*
 * Tests ArchiveWriter two ways: by comparing whole archives with byte tables assembled by hand,
 * and by reading what it wrote back through ArchiveReader, ParseEntryBlock and WideNameDecoder.
 * WriteSmallArchive, shared by the byte-for-byte tests, drives the writer in the order it
 * requires: Begin, comment, entries, End, then the DiskFile closed. Other tests cover sizes that
 * need high words, the compact Unicode name form, and rewriting a header once its data is written.
 * The last group lists the calls the writer refuses: an oversized or late module, entries before
 * Begin, empty or 1024-character names, and comments after an entry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "archive/ArchiveComment.h"
#include "archive/ArchiveReader.h"
#include "archive/HeaderParse.h"
#include "archive/WideNameDecoder.h"
#include "platform/CodePage.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "pack/ArchiveWriter.h"

namespace {

using namespace archive_test;

// Reads the whole file as binary; a path that cannot be opened yields an empty Bytes, which then
// fails the comparison instead of throwing.
Bytes ReadBack(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the fields as given, with no range check; remainder defaults to 0, so only the Unicode
// and readme stamps carry a sub-second part.
FileStamp Stamp(int year, int month, int day, int hour, int minute, int second, int remainder = 0) {
  FileStamp s;
  s.year = year;
  s.month = month;
  s.day = day;
  s.hour = hour;
  s.minute = minute;
  s.second = second;
  s.remainder = remainder;
  return s;
}

// Expected bytes, assembled by hand field by field (CRCs computed separately).
const Bytes kMarkerAndMain = {0x4B, 0x69, 0x76, 0x21, 0x1A, 0x07, 0x00,              // marker
                              0xCF, 0x90, 0x73, 0x00, 0x00, 0x0D, 0x00,              // main head
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00};                   // reserved
const Bytes kCommentBlock = {
    0xBC, 0x75, 0x7A, 0x00, 0x00, 0x23, 0x00,  // service, 35 bytes
    0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02,  // sizes 3, 3; host 2
    0xDA, 0xC5, 0x9E, 0x79,                    // CRC-32 of "Hi!"
    0x00, 0x00, 0x00, 0x00, 0x14, 0x30, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,  // time, 20, 0x30
    0x43, 0x4D, 0x54,                          // "CMT"
    0x48, 0x69, 0x21};                         // "Hi!"
const Bytes kEntryA = {
    0x70, 0x09, 0x74, 0x00, 0x00, 0x25, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02,
    0xC2, 0x41, 0x24, 0x35,                    // CRC-32 of "abc"
    0x83, 0x18, 0x22, 0x50,                    // 2020-01-02 03:04:06
    0x14, 0x30, 0x05, 0x00, 0x20, 0x00, 0x00, 0x00,
    0x61, 0x2E, 0x74, 0x78, 0x74,              // "a.txt"
    0x61, 0x62, 0x63};                         // data
// Solid, Unicode name in the compact form, extended times (odd second, 0.5 s).
const Bytes kEntryUnicode = {
    0xDE, 0x0F, 0x74, 0x10, 0x12, 0x2F, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02,
    0x99, 0x28, 0xE6, 0x8F,                    // CRC-32 of "xy"
    0xE4, 0x30, 0x85, 0x52,                    // 2021-04-05 06:07:08
    0x1D, 0x30, 0x0A, 0x00, 0x21, 0x00, 0x00, 0x00,
    0x82, 0x2E, 0x74, 0x78, 0x74, 0x00,        // OEM 437 name, NUL
    0x00, 0x30, 0xE9, 0x02,                    // high 0; literal U+00E9, run of 4
    0x00, 0xF0, 0x40, 0x4B, 0x4C,              // times: +1 s, 3 bytes of 5,000,000
    0x78, 0x79};
const Bytes kDirectory = {
    0x11, 0x2E, 0x74, 0xE0, 0x00, 0x23, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02,
    0x00, 0x00, 0x00, 0x00, 0x83, 0x18, 0x22, 0x50, 0x14, 0x30, 0x03, 0x00, 0x10, 0x00, 0x00, 0x00,
    0x64, 0x5C, 0x65};                         // "d\e"
const Bytes kEnd = {0x04, 0xB0, 0x7B, 0x00, 0x00, 0x07, 0x00};

// The Unicode entry, when wanted, goes between a.txt and the directory, matching the order of
// kEntryUnicode in the expected concatenation; it is written as WriteEntryHeader plus WriteData
// rather than WriteEntry, so both paths are covered by byte tables.
void WriteSmallArchive(const char* path, bool withUnicode) {
  DiskFile out;
  ASSERT_TRUE(out.CreateNew(path));
  ArchiveWriter writer(out);
  ASSERT_TRUE(writer.Begin());
  ASSERT_TRUE(writer.WriteComment("Hi!", 3));
  ArchiveEntry a;
  a.name = "a.txt";
  a.packedSize = a.unpackedSize = 3;
  a.dataCrc = Crc32("abc", 3);
  a.modified = Stamp(2020, 1, 2, 3, 4, 6);
  ASSERT_TRUE(writer.WriteEntry(a, "abc"));
  if (withUnicode) {
    ArchiveEntry u;
    // UTF-8 for é; with code page 437 selected it becomes the OEM narrow name and the compact wide
    // form shown in kEntryUnicode.
    u.name = "\xC3\xA9.txt";
    u.packedSize = u.unpackedSize = 2;
    u.dataCrc = Crc32("xy", 2);
    u.unpackVersion = 29;
    u.solid = true;
    u.attributes = 0x21;
    // Second 9 is odd, so the main time holds 8 and the extended time adds the extra second with
    // the remainder 5000000, as kEntryUnicode's comments show.
    u.modified = Stamp(2021, 4, 5, 6, 7, 9, 5000000);
    ASSERT_TRUE(writer.WriteEntryHeader(u));
    writer.WriteData("xy", 2);
  }
  ArchiveEntry d;
  // Written as "d\e": the writer turns '/' into '\\', which ReadBackByTheReader also expects.
  d.name = "d/e";
  d.directory = true;
  d.attributes = 0x10;
  d.modified = a.modified;
  ASSERT_TRUE(writer.WriteEntry(d, nullptr));
  ASSERT_TRUE(writer.End());
  // A second End is refused, so the end block appears once in the file.
  EXPECT_FALSE(writer.End());
  // A created file that is still open when its object ends counts as unfinished.
  ASSERT_TRUE(out.Close());
}

// All names here are ASCII, so no code page is selected and the result must equal the four tables
// joined in order.
TEST(ArchiveWriter, SmallArchiveByteForByte) {
  InstalledHooks hooks;
  TempFile file({});
  WriteSmallArchive(file.Path(), false);
  EXPECT_EQ(ReadBack(file.Path()), Concat({kMarkerAndMain, kCommentBlock, kEntryA, kDirectory, kEnd}));
}

TEST(ArchiveWriter, UnicodeNameAndTimesByteForByte) {
  // The OEM name bytes in kEntryUnicode hold only under code page 437; without it the expected
  // bytes cannot match.
  if (!SelectOemCodePage(437)) GTEST_SKIP() << "the OEM code page is the system's";
  InstalledHooks hooks;
  TempFile file({});
  WriteSmallArchive(file.Path(), true);
  EXPECT_EQ(ReadBack(file.Path()),
            Concat({kMarkerAndMain, kCommentBlock, kEntryA, kEntryUnicode, kDirectory, kEnd}));
}

// Expected values for one entry: an empty wide means a narrow name only, and attributes default to
// 0x20. A default FileStamp must read back as not set.
struct Written {
  std::string name;
  std::u16string wide;
  std::string data;
  bool directory = false;
  FileStamp modified;
  FileStamp created;
  FileStamp accessed;
  uint32_t attributes = 0x20;
  bool solid = false;
};

// The 3000-byte module written before Begin(true) must come back as sfxOffset 3000 with isSolid
// set. The entries mix a 70000-byte file, a directory, a nested path, a name with a character
// outside the BMP and an empty file.
TEST(ArchiveWriter, ReadBackByTheReader) {
  InstalledHooks hooks;
  const Bytes module(3000, 0xEE);
  std::vector<Written> entries(5);
  entries[0].name = "top.bin";
  entries[0].data = std::string(70000, 'q');
  entries[0].modified = Stamp(1999, 7, 4, 6, 30, 0);
  entries[1].name = "docs";
  entries[1].directory = true;
  entries[1].attributes = 0x10;
  entries[1].modified = Stamp(2001, 12, 31, 23, 59, 58);
  entries[2].name = "docs/readme.txt";
  entries[2].data = "read me";
  entries[2].modified = Stamp(2015, 2, 28, 0, 0, 3, 1234567);
  entries[2].created = Stamp(2014, 1, 1, 1, 1, 1, 100);
  entries[2].accessed = Stamp(2016, 6, 6, 6, 6, 6);
  entries[2].attributes = 0x21;
  entries[2].solid = true;
  entries[3].name = "wide";
  entries[3].wide = u"\u0422\u0435\u0441\u0442_\u4e2d\u6587_\U0001F600_\u00e9.txt";
  entries[3].data = "unicode";
  entries[3].modified = Stamp(2021, 4, 5, 6, 7, 8);
  entries[4].name = "empty.txt";
  entries[4].modified = Stamp(2030, 1, 1, 1, 1, 4);

  TempFile file({});
  {
    DiskFile out;
    ASSERT_TRUE(out.CreateNew(file.Path()));
    ArchiveWriter writer(out);
    ASSERT_TRUE(writer.WriteModule(module.data(), module.size()));
    ASSERT_TRUE(writer.Begin(true));
    ASSERT_TRUE(writer.WriteComment("Title=x\r\n", 9));
    for (const Written& w : entries) {
      ArchiveEntry e;
      e.name = w.name.c_str();
      if (!w.wide.empty()) e.wideName = w.wide.c_str();
      e.directory = w.directory;
      e.packedSize = e.unpackedSize = w.data.size();
      e.dataCrc = Crc32(w.data.data(), w.data.size());
      e.modified = w.modified;
      e.created = w.created;
      e.accessed = w.accessed;
      e.attributes = w.attributes;
      e.solid = w.solid;
      ASSERT_TRUE(writer.WriteEntry(e, w.data.data())) << w.name;
    }
    // Refused because entries have already been written; the comment must stay where Begin placed
    // it.
    EXPECT_FALSE(writer.WriteComment("late", 4));
    ASSERT_TRUE(writer.End());
    ASSERT_TRUE(out.Close());
  }

  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(file.Path()));
  EXPECT_EQ(reader.sfxOffset, 3000);
  EXPECT_TRUE(reader.isSolid);
  EXPECT_TRUE(reader.hasComment);
  GrowArray<uint8_t> comment;
  ASSERT_TRUE(ReadComment(reader, comment));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(comment.items), comment.count), "Title=x\r\n");

  size_t index = 0;
  // The comment is a service block, so non-entry blocks are skipped and index counts entries only,
  // in the order they were written.
  while (reader.FetchHeader() > 0 && reader.currentType != BlockEnd) {
    if (reader.currentType != BlockEntry) {
      reader.SkipToNextBlock();
      continue;
    }
    ASSERT_LT(index, entries.size());
    const Written& w = entries[index++];
    const EntryBlock& e = reader.entry;
    std::string expectedName = w.name;
    // The writer stores '/' as '\\', so "docs/readme.txt" is expected as "docs\\readme.txt".
    for (char& c : expectedName) {
      if (c == '/') c = '\\';
    }
    // Entries given a wide name are checked through wideName only; their narrow form is not
    // compared.
    if (w.wide.empty()) {
      EXPECT_STREQ(e.name, expectedName.c_str());
      EXPECT_FALSE(e.Has(UnicodeName));
    } else {
      EXPECT_TRUE(e.Has(UnicodeName));
      EXPECT_EQ(std::u16string(e.wideName), w.wide);
    }
    EXPECT_EQ(e.IsDirectory(), w.directory) << w.name;
    EXPECT_EQ(e.fullUnpackedSize, w.data.size()) << w.name;
    EXPECT_EQ(e.Has(SolidEntry), w.solid) << w.name;
    EXPECT_EQ(e.attributes, w.attributes) << w.name;
    EXPECT_EQ(e.hostSystem, 2);
    const FileStamp* got[3] = {&e.modified, &e.created, &e.accessed};
    const FileStamp* want[3] = {&w.modified, &w.created, &w.accessed};
    for (int i = 0; i < 3; ++i) {
      // An unset stamp must stay unset; only stamps that were set have their fields compared.
      EXPECT_EQ(got[i]->IsSet(), want[i]->IsSet()) << w.name << " stamp " << i;
      if (!want[i]->IsSet()) continue;
      EXPECT_EQ(got[i]->year, want[i]->year) << w.name;
      EXPECT_EQ(got[i]->day, want[i]->day) << w.name;
      EXPECT_EQ(got[i]->minute, want[i]->minute) << w.name;
      EXPECT_EQ(got[i]->second, want[i]->second) << w.name << " stamp " << i;
      EXPECT_EQ(got[i]->remainder, want[i]->remainder) << w.name << " stamp " << i;
    }
    // Stored data, so packed size equals the data length; the directory and empty.txt give 0 and
    // skip Read.
    std::string data(static_cast<size_t>(e.fullPackedSize), 0);
    reader.SeekToPackedData();
    if (!data.empty()) {
      EXPECT_EQ(reader.Read(&data[0], data.size()), static_cast<int64_t>(data.size()));
    }
    EXPECT_EQ(data, w.data);
    EXPECT_EQ(Crc32(data.data(), data.size()), e.dataCrc);
    reader.SkipToNextBlock();
  }
  EXPECT_EQ(index, entries.size());
  EXPECT_EQ(reader.currentType, BlockEnd);
  EXPECT_TRUE(hooks.errors.empty());
  EXPECT_FALSE(reader.brokenHeader);
}

// EntryHeaderBytes builds a header without any file. The WideSizes flag must appear only when a
// size does not fit in 32 bits or equals 0xFFFFFFFF; 0xFFFFFFFE still fits in the narrow form.
TEST(ArchiveWriter, WideSizes) {
  const struct {
    uint64_t packed;
    uint64_t unpacked;
    bool wide;
  } cases[] = {
      {1, 1, false},
      {0xFFFFFFFEull, 0xFFFFFFFEull, false},
      {10, 0xFFFFFFFFull, true},  // would read as "no size" without the high words
      {0x100000000ull, 0x100000000ull, true},
      {0x123456789Aull, 0xFEDCBA98765ull, true},
  };
  for (const auto& c : cases) {
    ArchiveEntry e;
    e.name = "big.bin";
    e.packedSize = c.packed;
    e.unpackedSize = c.unpacked;
    const std::vector<uint8_t> header = ArchiveWriter::EntryHeaderBytes(e);
    ASSERT_FALSE(header.empty());
    EntryBlock parsed;
    const EntryParse p = ParseEntryBlock(header.data(), header.size(), false, parsed, nullptr);
    EXPECT_FALSE(p.sizesDamaged);
    EXPECT_EQ(parsed.Has(WideSizes), c.wide) << c.unpacked;
    EXPECT_EQ(parsed.fullPackedSize, c.packed);
    EXPECT_EQ(parsed.fullUnpackedSize, c.unpacked);
    // The header CRC stored by the writer must match one computed over the same bytes.
    EXPECT_EQ(HeaderCrc(header.data(), header.size()), parsed.head.headCrc);
  }
}

// Each wide name is encoded against a narrow form and decoded back; the long names test runs of
// hundreds of units and 1023 units of one non-ASCII character.
TEST(ArchiveWriter, CompactNamesDecodeToTheWideName) {
  const std::u16string names[] = {
      u"plain.txt",
      u"\u00e9t\u00e9",
      u"\u0422\u0435\u0441\u0442 \u0434\u043e\u043c",
      u"\u4e2d\u6587\u76ee\u5f55\\\u6587\u4ef6.txt",
      u"mix_\u0416\u4e2d\u0416_\U0001F600.bin",
      std::u16string(300, u'a') + u"\u0444" + std::u16string(300, u'b'),
      std::u16string(1023, u'\u0444'),
  };
  for (const std::u16string& wide : names) {
    // A narrow name that agrees with the wide one on its ASCII characters, as the OEM form does.
    std::string narrow;
    for (char16_t c : wide) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    const std::vector<uint8_t> encoded = ArchiveWriter::EncodeWideName(
        reinterpret_cast<const uint8_t*>(narrow.data()), narrow.size(), wide.data(), wide.size());
    // 1024 units hold the 1023-unit name plus its terminator, which std::u16string(out.data())
    // relies on.
    std::vector<WideChar> out(1024);
    WideNameDecoder::Decode(reinterpret_cast<const uint8_t*>(narrow.data()), narrow.size(),
                            encoded.data(), encoded.size(), out.data(), out.size());
    EXPECT_EQ(std::u16string(out.data()), wide);
    // Corrected runs are never written: every reader agrees on the other opcodes.
  }
}

// Each refusal is checked in writer order; only the "ok" entry after Begin succeeds. A small
// module after Begin is refused as well as one of kLargestModule + 1 bytes.
TEST(ArchiveWriter, RefusesWhatReadersCannotTake) {
  InstalledHooks hooks;
  TempFile file({});
  DiskFile out;
  ASSERT_TRUE(out.CreateNew(file.Path()));
  ArchiveWriter writer(out);
  const std::vector<uint8_t> module(kLargestModule + 1, 0);
  EXPECT_FALSE(writer.WriteModule(module.data(), module.size()));
  ArchiveEntry e;
  e.name = "early";
  EXPECT_FALSE(writer.WriteEntry(e, nullptr));  // before Begin
  ASSERT_TRUE(writer.Begin());
  EXPECT_FALSE(writer.WriteModule(module.data(), 10));
  e.name = "";
  EXPECT_FALSE(writer.WriteEntry(e, nullptr));
  const std::string longName(1024, 'n');
  e.name = longName.c_str();
  EXPECT_FALSE(writer.WriteEntry(e, nullptr));
  e.name = "ok";
  EXPECT_TRUE(writer.WriteEntry(e, nullptr));
  EXPECT_FALSE(writer.WriteComment("late", 4));
}

}  // namespace

namespace {

using namespace archive_test;

// The header is written with sizes 0 and rewritten in place after its data. Setting wideSizes
// keeps its length independent of the final sizes, and a rewrite of a different length is refused.
TEST(ArchiveWriter, HeaderRewrittenAfterPacking) {
  InstalledHooks hooks;
  TempFile file({});
  {
    DiskFile out;
    ASSERT_TRUE(out.CreateNew(file.Path()));
    ArchiveWriter writer(out);
    ASSERT_TRUE(writer.Begin());
    ArchiveEntry e;
    e.name = "later.bin";
    e.wideSizes = true;
    // Position before the header is the offset that RewriteEntryHeader later overwrites.
    const uint64_t at = writer.Position();
    ASSERT_TRUE(writer.WriteEntryHeader(e));
    writer.WriteData("0123456789", 10);
    e.packedSize = e.unpackedSize = 10;
    e.dataCrc = Crc32("0123456789", 10);
    ASSERT_TRUE(writer.RewriteEntryHeader(at, e));
    // A header of another length is refused and leaves the file alone.
    ArchiveEntry longer = e;
    longer.name = "a-longer-name.bin";
    EXPECT_FALSE(writer.RewriteEntryHeader(at, longer));
    ASSERT_TRUE(writer.End());
    ASSERT_TRUE(out.Close());
  }
  // The reader must see the rewritten sizes and CRC, not the zeros first written.
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(file.Path()));
  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_STREQ(reader.entry.name, "later.bin");
  EXPECT_EQ(reader.entry.fullPackedSize, 10u);
  EXPECT_EQ(reader.entry.dataCrc, Crc32("0123456789", 10));
  reader.SkipToNextBlock();
  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_EQ(reader.currentType, BlockEnd);
  EXPECT_TRUE(hooks.errors.empty());
}

}  // namespace
