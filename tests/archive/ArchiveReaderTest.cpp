/*
 * Tests the archive reader and the comment reader on archives built byte by byte with the
 * archive_test helpers and written to temporary files. Each test opens its file with ArchiveReader
 * and walks the blocks with FetchHeader and SkipToNextBlock. It checks positions, names, damage
 * flags, exit codes and the error lines that InstalledHooks captures. Open has to come first: it
 * finds the marker, reads the main block and scans for a comment, and that scan can already read
 * and log the first block. Later cases feed damaged, truncated and randomly mutated input, where
 * the walk must still end with the expected exit code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include "archive/ArchiveComment.h"
#include "archive/ArchiveReader.h"
#include "ArchiveTestSupport.h"
#include "platform/CodePage.h"
#include "ui/Messages.h"

namespace {

using namespace archive_test;

// Builds an entry whose packed and unpacked sizes both equal the data length and whose CRC covers
// the data. The data bytes follow the header directly.
Bytes StoredEntry(const std::string& name, const std::string& data, uint16_t flags = 0) {
  EntryFields f;
  f.flags = flags;
  f.packedSize = f.unpackedSize = static_cast<uint32_t>(data.size());
  f.dataCrc = Crc32(data.data(), data.size());
  f.name = NameBytes(name);
  return Concat({EntryHeader(f), NameBytes(data)});
}

// Builds a service block (type 0x7A). The comment cases set attributes to 1 for UTF-16 text,
// version to 37 for a version that is refused, and flag 0x0004 for encrypted data.
Bytes ServiceEntry(const std::string& name, const Bytes& data, uint32_t attributes = 0,
                   uint8_t version = 20, uint16_t flags = 0) {
  EntryFields f;
  f.type = 0x7A;
  f.flags = flags;
  f.packedSize = f.unpackedSize = static_cast<uint32_t>(data.size());
  f.dataCrc = Crc32(data.data(), data.size());
  f.name = NameBytes(name);
  f.attributes = attributes;
  f.version = version;
  return Concat({EntryHeader(f), data});
}

// Substring search over every captured line; it returns false when no line was logged.
bool AnyErrorContains(const InstalledHooks& hooks, const std::string& part) {
  for (const std::string& line : hooks.errors) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(ArchiveReader, WalksAPlainArchive) {
  InstalledHooks hooks;
  // Main header flag 0x0008 is what makes isSolid true below.
  const Bytes archive = Concat({kMarker, MainHeader(0x0008), StoredEntry("a.txt", "hello"),
                                StoredEntry("dir/b.txt", "world!"), EndHeader()});
  TempFile file(archive);
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(file.Path()));
  EXPECT_EQ(reader.sfxOffset, 0);
  EXPECT_TRUE(reader.isSolid);
  EXPECT_FALSE(reader.hasComment);
  // 20 = 7 marker bytes + 13 main header bytes, the position of the first block.
  EXPECT_EQ(reader.Tell(), 20u);

  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_EQ(reader.currentType, BlockEntry);
  EXPECT_STREQ(reader.entry.name, "a.txt");
  EXPECT_EQ(reader.currentBlockPos, 20);
  // For "a.txt" the packed data starts 37 bytes into the block: 32 fixed header bytes plus the 5
  // name bytes.
  EXPECT_EQ(reader.PackedDataPos(), 20 + 37);
  char data[8] = {};
  reader.SeekToPackedData();
  EXPECT_EQ(reader.Read(data, 5), 5);
  EXPECT_STREQ(data, "hello");
  reader.SkipToNextBlock();
  ASSERT_GT(reader.FetchHeader(), 0);
  // The stored '/' comes back as '\\'.
  EXPECT_STREQ(reader.entry.name, "dir\\b.txt");
  reader.SkipToNextBlock();
  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_EQ(reader.currentType, BlockEnd);
  reader.SkipToNextBlock();
  // After the end block has been skipped, FetchHeader returns 0.
  EXPECT_EQ(reader.FetchHeader(), 0);
  EXPECT_TRUE(hooks.errors.empty());
  EXPECT_EQ(hooks.ExitCode(), ExitOk);
  EXPECT_FALSE(reader.brokenHeader);
}

// Places the archive after markerAt filler bytes. When there is room, bytes that begin like the
// marker sit at offset 10, so the search must not stop at a partial match.
Bytes Module(size_t markerAt) {
  Bytes module(markerAt, 'M');
  // Something that starts like the marker but is not one.
  if (markerAt > 20) std::memcpy(module.data() + 10, "Kiv!\x1A\x07\x01", 7);
  return Concat({module, kMarker, MainHeader(), StoredEntry("x", "1"), EndHeader()});
}

TEST(ArchiveReader, MarkerSearchLimit) {
  const struct {
    size_t at;
    bool found;
  } cases[] = {{0, true}, {1, true}, {6, true}, {7, true}, {1000, true}, {524272, true}, {524273, false}, {600000, false}};
  for (const auto& c : cases) {
    InstalledHooks hooks;
    TempFile file(Module(c.at), std::to_string(c.at));
    ArchiveReader reader;
    ASSERT_EQ(reader.Open(file.Path()), c.found) << c.at;
    if (c.found) {
      EXPECT_EQ(reader.sfxOffset, static_cast<int64_t>(c.at));
      ASSERT_GT(reader.FetchHeader(), 0);
      EXPECT_STREQ(reader.entry.name, "x");
    } else {
      EXPECT_FALSE(reader.IsOpen());
      EXPECT_EQ(hooks.errors.size(), 1u) << c.at;  // 120
    }
  }
}

TEST(ArchiveReader, FirstMarkerWins) {
  InstalledHooks hooks;
  const Bytes first = Concat({kMarker, MainHeader(), StoredEntry("first", "1"), EndHeader()});
  // A second marker and main block after the first archive do not move sfxOffset off 100.
  const Bytes archive = Concat({Bytes(100, 'M'), first, kMarker, MainHeader(), StoredEntry("second", "2")});
  TempFile file(archive);
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(file.Path()));
  EXPECT_EQ(reader.sfxOffset, 100);
  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_STREQ(reader.entry.name, "first");
}

TEST(ArchiveReader, EntryCrcMismatchIsLoggedAndTheBlockReturned) {
  InstalledHooks hooks;
  Bytes entry = StoredEntry("50%s%n.txt", "abc");
  entry[20] ^= 0x01;  // inside dosTime
  TempFile file(Concat({kMarker, MainHeader(), entry, StoredEntry("next", "x"), EndHeader()}));
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(file.Path()));
  // The comment scan of Open has read the first block already and logged it once.
  hooks.errors.clear();
  hooks.Reset();
  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_STREQ(reader.entry.name, "50%s%n.txt");
  // The block is still returned despite the header CRC mismatch. The run is marked ExitMinor, not
  // damaged.
  EXPECT_TRUE(reader.brokenHeader);
  EXPECT_NE(reader.computedHeadCrc, reader.entry.head.headCrc);
  EXPECT_EQ(hooks.ExitCode(), ExitMinor);
  ASSERT_EQ(hooks.errors.size(), 1u);
  // The name is data: its "%s" and "%n" appear as they are.
  EXPECT_TRUE(AnyErrorContains(hooks, "50%s%n.txt"));
  reader.SkipToNextBlock();
  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_STREQ(reader.entry.name, "next");
}

TEST(ArchiveReader, ServiceCrcMismatchMarksTheName) {
  InstalledHooks hooks;
  Bytes service = ServiceEntry("CMT", NameBytes("text"));
  // Changes a header byte after sealing, so the stored header CRC no longer matches.
  service[8] ^= 0x40;
  TempFile file(Concat({kMarker, MainHeader(), service, EndHeader()}));
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(file.Path()));
  // The damaged block is not taken for the comment.
  EXPECT_FALSE(reader.hasComment);
  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_STREQ(reader.service.name, "CMT- ???");
  EXPECT_TRUE(AnyErrorContains(hooks, "CMT- ???"));
}

TEST(ArchiveReader, OldFileCommentIsOutsideTheCrc) {
  InstalledHooks hooks;
  EntryFields f;
  f.flags = 0x0008;
  f.name = NameBytes("c.txt");
  f.tail = NameBytes("comment");
  Bytes header = EntryHeaderRaw(f);
  // Only the header without its tail is sealed, so the CRC covers the parsed fields and a change
  // in the last comment byte goes unnoticed.
  SealHeader(header, header.size() - f.tail.size());
  header[header.size() - 1] ^= 0x20;  // changed after sealing: not detected
  TempFile file(Concat({kMarker, MainHeader(), header, EndHeader()}));
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(file.Path()));
  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_EQ(reader.computedHeadCrc, reader.entry.head.headCrc);
  EXPECT_FALSE(reader.brokenHeader);
  EXPECT_TRUE(hooks.errors.empty());

  // A change inside the parsed fields is detected.
  header[header.size() - f.tail.size() - 1] ^= 0x20;
  TempFile file2(Concat({kMarker, MainHeader(), header, EndHeader()}), "2");
  ArchiveReader reader2;
  ASSERT_TRUE(reader2.Open(file2.Path()));
  ASSERT_GT(reader2.FetchHeader(), 0);
  EXPECT_TRUE(reader2.brokenHeader);
}

TEST(ArchiveReader, HeadSizeSixIsDamage) {
  InstalledHooks hooks;
  Bytes bad = Head(0x74, 0);
  SetHeadSize(bad, 6);
  SealHeader(bad);
  TempFile file(Concat({kMarker, MainHeader(), bad, Bytes(40, 0)}));
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(file.Path()));
  hooks.errors.clear();
  hooks.Reset();
  EXPECT_EQ(reader.FetchHeader(), 0);
  EXPECT_TRUE(reader.brokenHeader);
  EXPECT_EQ(hooks.ExitCode(), ExitDamaged);
  ASSERT_EQ(hooks.errors.size(), 1u);
  EXPECT_TRUE(AnyErrorContains(hooks, "???"));
}

TEST(ArchiveReader, SizesThatCannotBeRightAreDamage) {
  const struct {
    const char* what;
    uint32_t packedHigh;
    uint32_t packedLow;
    uint32_t unpackedHigh;
  } cases[] = {
      {"packed top bit", 0x80000000, 0, 0},
      {"unpacked top bit", 0, 10, 0xFFFFFFFF},
      {"next position overflows", 0x7FFFFFFF, 0xFFFFFFFF, 0},
  };
  for (const auto& c : cases) {
    InstalledHooks hooks;
    EntryFields f;
    // Flag 0x0100 makes the header carry high 32-bit words for both sizes, which the cases fill.
    f.flags = 0x0100;
    f.packedHigh = c.packedHigh;
    f.packedSize = c.packedLow;
    f.unpackedHigh = c.unpackedHigh;
    f.name = NameBytes("huge");
    TempFile file(Concat({kMarker, MainHeader(), EntryHeader(f), Bytes(16, 0)}), c.what);
    ArchiveReader reader;
    ASSERT_TRUE(reader.Open(file.Path())) << c.what;
    EXPECT_EQ(reader.FetchHeader(), 0) << c.what;
    EXPECT_TRUE(reader.brokenHeader);
    EXPECT_EQ(hooks.ExitCode(), ExitDamaged) << c.what;
    EXPECT_TRUE(AnyErrorContains(hooks, "???")) << c.what;
  }
}

TEST(ArchiveReader, OtherBlocksAreSkippedWithTheirDataWhenTheySaySo) {
  InstalledHooks hooks;
  // Flag 0x8000 makes the 4-byte value a data size, so the block spans 11 header bytes + 5 data
  // bytes. Block 0x78, without the flag, carries the same value as plain header bytes and spans
  // only its 11.
  Bytes withData = Head(0x77, 0x8000);
  Put32(withData, 5);
  withData = Finish(withData);
  Bytes withoutData = Head(0x78, 0);
  Put32(withoutData, 5);  // no HasDataSize: just header bytes
  withoutData = Finish(withoutData);
  const Bytes archive = Concat({kMarker, MainHeader(), withData, NameBytes("DATA!"), withoutData,
                                StoredEntry("after", "z"), EndHeader()});
  TempFile file(archive);
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(file.Path()));
  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_EQ(reader.currentType, 0x77);
  EXPECT_EQ(reader.nextBlockPos, reader.currentBlockPos + 11 + 5);
  reader.SkipToNextBlock();
  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_EQ(reader.currentType, 0x78);
  EXPECT_EQ(reader.nextBlockPos, reader.currentBlockPos + 11);
  reader.SkipToNextBlock();
  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_STREQ(reader.entry.name, "after");
  EXPECT_TRUE(hooks.errors.empty());
}

// The search gives up at the end block: ACL, placed after it, is never found. Seek(20) returns to
// the first block after the main one.
TEST(ArchiveReader, FindBlockOfTypeStopsAtTheEndBlock) {
  InstalledHooks hooks;
  const Bytes archive = Concat({kMarker, MainHeader(), StoredEntry("a", "1"),
                                ServiceEntry("STM", NameBytes("s")), EndHeader(),
                                ServiceEntry("ACL", NameBytes("t"))});
  TempFile file(archive);
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(file.Path()));
  EXPECT_GT(reader.FindBlockOfType(BlockService), 0);
  EXPECT_STREQ(reader.service.name, "STM");
  reader.SkipToNextBlock();
  EXPECT_EQ(reader.FindBlockOfType(BlockService), 0);
  reader.Seek(20, SeekBegin);
  EXPECT_GT(reader.FindBlockOfType(BlockEnd), 0);
  reader.Seek(20, SeekBegin);
  EXPECT_EQ(reader.FindServiceBlock("ACL"), 0);
  reader.Seek(20, SeekBegin);
  EXPECT_GT(reader.FindServiceBlock("STM"), 0);
}

TEST(ArchiveReader, TruncatedFiles) {
  const Bytes whole = Concat({kMarker, MainHeader(), StoredEntry("cut.bin", std::string(100, 'd')),
                              EndHeader()});
  // The entry starts after the 7-byte marker and the 13-byte main block.
  const size_t entryAt = 20;
  const struct {
    const char* what;
    size_t keep;
    bool opens;
    int fetched;          // headers fetched before the walk ends
    int32_t exitCode;
    bool logsEnd;         // message 103
  } cases[] = {
      {"empty", 0, false, 0, ExitOk, false},
      {"part of the marker", 4, false, 0, ExitOk, false},
      {"marker only", 7, false, 0, ExitOk, false},
      {"main block cut", 15, false, 0, ExitOk, false},
      {"no blocks after the main one", 20, true, 0, ExitOk, false},
      {"head cut after 3 bytes", entryAt + 3, true, 0, ExitMinor, true},
      {"head cut after 6 bytes", entryAt + 6, true, 0, ExitMinor, true},
      {"entry header cut", entryAt + 20, true, 1, ExitMinor, true},
      {"packed data cut", entryAt + 39 + 50, true, 1, ExitMinor, true},
      {"no end block", entryAt + 39 + 100, true, 1, ExitOk, false},
  };
  // Files cut inside the marker or the main block fail to open. A cut head or body logs the
  // unexpected-end text and sets ExitMinor. Offset 139 ends exactly after the entry's data (32 + 7
  // name bytes + 100), so the walk ends quietly.
  for (const auto& c : cases) {
    InstalledHooks hooks;
    TempFile file(Bytes(whole.begin(), whole.begin() + c.keep), std::to_string(c.keep));
    ArchiveReader reader;
    ASSERT_EQ(reader.Open(file.Path()), c.opens) << c.what;
    int fetched = 0;
    if (c.opens) {
      while (reader.FetchHeader() > 0) {
        ++fetched;
        reader.SkipToNextBlock();
      }
    }
    EXPECT_EQ(fetched, c.fetched) << c.what;
    if (c.opens) {
      EXPECT_EQ(hooks.ExitCode(), c.exitCode) << c.what;
    }
    const std::string endText = LoadText(TextUnexpectedEnd);  // unexpected end of the archive
    EXPECT_EQ(AnyErrorContains(hooks, endText), c.logsEnd) << c.what;
  }
}

TEST(ArchiveReader, DamagedMainBlock) {
  Bytes main = MainHeader();
  // Flipping a byte of the main block breaks its CRC.
  main[9] ^= 1;
  const Bytes archive = Concat({kMarker, main, StoredEntry("a", "1"), EndHeader()});
  {
    InstalledHooks hooks;
    TempFile file(archive);
    ArchiveReader reader;
    EXPECT_FALSE(reader.Open(file.Path()));
    EXPECT_EQ(hooks.errors.size(), 2u);  // 124, then 120
  }
  {
    InstalledHooks hooks;
    TempFile file(archive, "tolerant");
    ArchiveReader reader;
    ASSERT_TRUE(reader.OpenExisting(file.Path()));
    // With IdentifyArchive(true) the damaged main block is logged once and accepted, and the walk
    // goes on.
    EXPECT_TRUE(reader.IdentifyArchive(true));
    EXPECT_EQ(hooks.errors.size(), 1u);
    ASSERT_GT(reader.FetchHeader(), 0);
    EXPECT_STREQ(reader.entry.name, "a");
  }
}

TEST(ArchiveReader, EncryptionVersionAboveWhatIsKnown) {
  InstalledHooks hooks;
  // Main flag 0x0200 adds an encryption-version byte. A value of 37 makes IdentifyArchive fail
  // with ExitMinor and no error line.
  Bytes main = Head(0x73, 0x0200);
  Put16(main, 0);
  Put32(main, 0);
  Put8(main, 37);
  TempFile file(Concat({kMarker, Finish(main), EndHeader()}));
  ArchiveReader reader;
  ASSERT_TRUE(reader.OpenExisting(file.Path()));
  EXPECT_FALSE(reader.IdentifyArchive(true));
  EXPECT_EQ(hooks.ExitCode(), ExitMinor);
  EXPECT_TRUE(hooks.errors.empty());
}

// Converts through ToNarrow into a 64-byte buffer and gives "?" when the conversion fails.
std::string AnsiText(const WideChar* wide) {
  char text[64];
  return ToNarrow(wide, text, sizeof text) ? text : "?";
}

// hasComment is what Open detects. read and text are what ReadComment returns. exitCode is the
// run's code after both calls.
struct CommentCase {
  const char* what;
  Bytes archive;
  bool hasComment;
  bool read;
  std::string text;
  int32_t exitCode;
};

TEST(ArchiveComment, FindsAndReadsTheComment) {
  const Bytes six = NameBytes("Title=");
  Bytes badCrc = ServiceEntry("CMT", NameBytes("broken"));
  // After the data CRC is changed, only the first 35 header bytes (32 fixed + "CMT") are sealed
  // again, so the header is valid and only the data CRC is wrong.
  badCrc[16] ^= 1;  // dataCrc
  SealHeader(badCrc, 35);
  // Five bytes: the odd last byte is dropped and the two remaining UTF-16 units are converted.
  const Bytes wide5 = {'A', 0, 0x2D, 0x4E, 'x'};
  const Bytes wideZero = {'A', 0, 0, 0, 'B', 0};
  Bytes oldMain = Head(0x73, 0x0002);
  Put16(oldMain, 0);
  Put32(oldMain, 0);
  // The old main block is 30 bytes long with an embedded comment header inside it, but only its
  // first 13 bytes are sealed.
  SetHeadSize(oldMain, 13 + 13 + 4);
  SealHeader(oldMain, 13);
  Bytes embedded = Head(0x75, 0);
  PutBytes(embedded, {4, 0, 20, 0x30, 0, 0});
  SetHeadSize(embedded, 17);
  SealHeader(embedded);
  PutText(embedded, "text");

  EntryFields packed;
  packed.type = 0x7A;
  packed.name = NameBytes("CMT");
  packed.method = 0x33;
  packed.version = 29;
  packed.packedSize = 16;
  packed.unpackedSize = 100;
  packed.dataCrc = 0x12345678;
  // Sixteen filler bytes under method 0x33 do not decode to the 100 bytes promised, so reading
  // fails with ExitDamaged.
  const Bytes garbage = Concat({EntryHeader(packed), Bytes(16, 0xA5)});

  const CommentCase cases[] = {
      {"packed, not decodable", Concat({kMarker, MainHeader(), garbage, EndHeader()}), true, false, "",
       ExitDamaged},
      {"stored, six bytes", Concat({kMarker, MainHeader(), ServiceEntry("CMT", six), EndHeader()}),
       true, true, "Title=", ExitOk},
      {"after another service block",
       Concat({kMarker, MainHeader(), ServiceEntry("ACL", NameBytes("a")), ServiceEntry("CMT", six),
               EndHeader()}),
       true, true, "Title=", ExitOk},
      {"after the first entry",
       Concat({kMarker, MainHeader(), StoredEntry("a", "1"), ServiceEntry("CMT", six), EndHeader()}),
       false, false, "", ExitOk},
      {"lower-case name", Concat({kMarker, MainHeader(), ServiceEntry("cmt", six), EndHeader()}),
       false, false, "", ExitOk},
      {"longer name", Concat({kMarker, MainHeader(), ServiceEntry("CMTX", six), EndHeader()}),
       false, false, "", ExitOk},
      {"UTF-16, odd byte dropped", Concat({kMarker, MainHeader(), ServiceEntry("CMT", wide5, 1), EndHeader()}),
       true, true, AnsiText(u"A\u4e2d"), ExitOk},
      {"UTF-16 ends at a zero unit",
       Concat({kMarker, MainHeader(), ServiceEntry("CMT", wideZero, 1), EndHeader()}), true, true, "A",
       ExitOk},
      {"data CRC wrong", Concat({kMarker, MainHeader(), badCrc, EndHeader()}), true, false, "",
       ExitDamaged},
      {"version 37", Concat({kMarker, MainHeader(), ServiceEntry("CMT", six, 0, 37), EndHeader()}),
       true, false, "", ExitOk},
      {"encrypted without a password",
       Concat({kMarker, MainHeader(), ServiceEntry("CMT", six, 0, 29, 0x0004), EndHeader()}), true,
       false, "", ExitOk},
      {"empty", Concat({kMarker, MainHeader(), ServiceEntry("CMT", {}), EndHeader()}), true, false, "",
       ExitOk},
      {"old form in the main block", Concat({kMarker, oldMain, embedded, EndHeader()}), true, false, "",
       ExitOk},
  };
  for (const CommentCase& c : cases) {
    InstalledHooks hooks;
    TempFile file(c.archive, std::to_string(&c - cases));
    ArchiveReader reader;
    ASSERT_TRUE(reader.Open(file.Path())) << c.what;
    EXPECT_EQ(reader.hasComment, c.hasComment) << c.what;
    // ReadComment must leave the reader's position where it found it, so a walk started afterwards
    // is unaffected.
    const uint64_t before = reader.Tell();
    GrowArray<uint8_t> text;
    EXPECT_EQ(ReadComment(reader, text), c.read) << c.what;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text.items), text.count), c.text) << c.what;
    EXPECT_EQ(reader.Tell(), before) << c.what;
    EXPECT_EQ(hooks.ExitCode(), c.exitCode) << c.what;
    // Comment failures write no line (their texts are not in the table).
    EXPECT_TRUE(hooks.errors.empty()) << c.what;
  }
}

// Only unpackedSize bytes are copied, and the CRC over "abcd" then matches.
TEST(ArchiveComment, StoredDataLongerThanItsUnpackedSizeIsCut) {
  InstalledHooks hooks;
  EntryFields f;
  f.type = 0x7A;
  f.packedSize = 10;
  f.unpackedSize = 4;
  f.dataCrc = Crc32("abcd", 4);
  f.name = NameBytes("CMT");
  TempFile file(Concat({kMarker, MainHeader(), EntryHeader(f), NameBytes("abcdefghij"), EndHeader()}));
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(file.Path()));
  GrowArray<uint8_t> text;
  ASSERT_TRUE(ReadComment(reader, text));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text.items), text.count), "abcd");
}

TEST(ArchiveComment, ServiceDataIntoAFile) {
  InstalledHooks hooks;
  TempFile file(Concat({kMarker, MainHeader(), StoredEntry("a", "1"), ServiceEntry("STM", NameBytes("stream!")),
                        EndHeader()}));
  TempFile target({}, "out");
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(file.Path()));
  ASSERT_GT(reader.FindServiceBlock("STM"), 0);
  DiskFile out;
  ASSERT_TRUE(out.CreateNew(target.Path()));
  // With no buffer and a file given, the block's 7 data bytes are written to the file.
  EXPECT_TRUE(ReadServiceData(reader, nullptr, &out));
  EXPECT_EQ(out.Length(), 7u);
  out.Close();
}

}  // namespace

namespace {

using namespace archive_test;

// Damaged archives of every kind: the walk always ends, never reads outside its buffers, and
// the comment reader copes (run under the sanitizers in the fuzz build as well).
TEST(ArchiveReader, MutatedArchivesEndTheirWalk) {
  // An entry with extra flag bits, extra bytes after its name and a tail, so mutations reach more
  // kinds of header field.
  EntryFields unicode;
  unicode.flags = 0x0200 | 0x1000 | 0x0400;
  unicode.name = Concat({NameBytes("B5AB.txt"), {0, 0x04, 0xF3, 0x82, 0x00, 0x02, 0x41, 0x35}});
  unicode.tail = Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0x00, 0xF0, 1, 2, 3};
  const Bytes base = Concat({Bytes(40, 'M'), kMarker, MainHeader(),
                             ServiceEntry("CMT", NameBytes("Title=x")), EntryHeader(unicode),
                             StoredEntry("dir/a.txt", "hello"), ServiceEntry("STM", NameBytes("s")),
                             EndHeader()});
  // xorshift32 with a fixed non-zero seed: every run tries the same 500 mutated archives.
  uint32_t state = 0x12345678;
  auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  // One temporary file is rewritten each round.
  TempFile file({});
  for (int round = 0; round < 500; ++round) {
    Bytes mutated = base;
    // Each round changes 1 to 4 bytes at offset 40 or later. One round in eight is also cut to a
    // length of at least 40.
    const int changes = 1 + static_cast<int>(next() % 4);
    for (int c = 0; c < changes; ++c) {
      const size_t at = 40 + next() % (mutated.size() - 40);
      mutated[at] = static_cast<uint8_t>(next());
    }
    if (next() % 8 == 0) mutated.resize(40 + next() % (mutated.size() - 40));
    {
      std::FILE* f = std::fopen(file.Path(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(mutated.data(), 1, mutated.size(), f);
      std::fclose(f);
    }
    InstalledHooks hooks;
    ArchiveReader reader;
    // Archives that no longer open are skipped. Only the walk of those that open is under test.
    if (!reader.Open(file.Path())) continue;
    GrowArray<uint8_t> comment;
    ReadComment(reader, comment);
    int blocks = 0;
    // The unmutated archive has five blocks after the main one, so 100 blocks can only mean a
    // loop. Each step must also move forward, which is what keeps the walk finite.
    while (reader.FetchHeader() > 0 && blocks < 100) {
      ASSERT_GT(reader.nextBlockPos, reader.currentBlockPos);
      ++blocks;
      reader.SkipToNextBlock();
    }
    EXPECT_LT(blocks, 100) << round;
  }
}

}  // namespace

namespace {

using namespace archive_test;

TEST(ArchiveReader, ASizeFarBeyondTheFileEndsTheWalkAsAnUnexpectedEnd) {
  InstalledHooks hooks;
  EntryFields f;
  f.flags = 0x0100;
  f.packedHigh = 0x40000000;  // 2^62 bytes: more than any file system can seek to
  f.name = NameBytes("far");
  TempFile file(Concat({kMarker, MainHeader(), EntryHeader(f), Bytes(16, 0)}));
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(file.Path()));
  ASSERT_GT(reader.FetchHeader(), 0);
  // The high word 0x40000000 shifted left by 32 gives 2^62.
  EXPECT_EQ(reader.entry.fullPackedSize, 1ull << 62);
  reader.SkipToNextBlock();
  // The skip lands beyond the file. The next fetch logs only the unexpected-end text and sets
  // ExitMinor, not ExitDamaged.
  EXPECT_EQ(reader.FetchHeader(), 0);
  EXPECT_EQ(hooks.ExitCode(), ExitMinor);
  ASSERT_EQ(hooks.errors.size(), 1u);
  EXPECT_EQ(hooks.errors[0], std::string(LoadText(TextUnexpectedEnd)));
}

}  // namespace

namespace {

using namespace archive_test;

TEST(ArchiveReader, EncryptedHeadersAreReadInClearOnlyUpToTheMainBlock) {
  InstalledHooks hooks;
  // Main flag 0x0080 marks the headers after the main block as encrypted.
  TempFile file(Concat({kMarker, MainHeader(0x0080), Bytes(64, 0x5A)}));
  ArchiveReader reader("pw");
  // The main block is read in clear; the bytes after it are salt and cipher units, which
  // decipher to no valid header with this password: 112 and the archive closed.
  EXPECT_TRUE(reader.OpenOrReport(file.Path()));
  EXPECT_TRUE(reader.IdentifyArchive(true));
  EXPECT_TRUE(reader.encryptedHeaders);
  // The failed decipher closes the reader, and FetchHeader on it then returns 0.
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(reader.FetchHeader(), 0);
  EXPECT_EQ(hooks.errors.size(), 1u);
  EXPECT_EQ(hooks.ExitCode(), ExitDamaged);
}

}  // namespace
