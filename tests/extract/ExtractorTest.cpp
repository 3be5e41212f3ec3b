// The extraction driver over hand-built archives: stored files and folders with their times
// and attributes, CRC failures, unsupported methods, reserved names, volume labels, the stop
// blocks, damaged and truncated archives, passwords and the exit codes of each.
#include <gtest/gtest.h>

#include "extract/Extractor.h"
#include "platform/DirScan.h"
#include "platform/FileSystem.h"
#include "platform/TimeStamp.h"
#include "tests/extract/ExtractTestSupport.h"

namespace extract_test {
namespace {

using archive_test::EntryFields;
using archive_test::NameBytes;

constexpr uint32_t kTimeA = 0x2D8F6A2B;  // 2002-12-15 13:17:22
constexpr uint32_t kTimeB = 0x4A2C3D5D;  // 2017-01-12 07:42:58

// FindOne failing yields 0, so a missing path shows up as a time mismatch in the EXPECT rather
// than as a crash.
FileTime ModifiedOf(const fs::path& path) {
  FoundFile found;
  if (!FindOne(path.string().c_str(), nullptr, found)) return 0;
  return found.rawModified;
}

// Adds nothing to ExtractTest; it only gives these tests their own suite name.
class ExtractorTest : public ExtractTest {};

// Two separator styles are mixed on purpose. "docs\\readme.txt" and "docs/sub/locked.bin" both
// land under docs/. The folder docs/sub has no entry of its own, yet it is created because a file
// needs it.
TEST_F(ExtractorTest, StoredFilesAndFoldersGetDataTimesAndAttributes) {
  const Bytes readme = TextBytes("read me\r\n");
  const Bytes locked = TextBytes("locked content");
  const Bytes archive = ArchiveBytes()
                            .Folder("docs", kTimeB)
                            .Stored("docs\\readme.txt", readme, 0x20, kTimeA)
                            .Stored("docs/sub/locked.bin", locked, 0x21, kTimeB)
                            .Stored("empty.txt", Bytes(), 0x20, kTimeA)
                            .Folder("leaf", kTimeB)
                            .End();
  // A clean run returns 0 and logs nothing. Every later test compares against this baseline.
  EXPECT_EQ(0, Extract(WriteArchive(archive)));
  EXPECT_TRUE(hooks.errors.empty());
  // The listing includes the implicitly created "docs/sub/", and the empty file is created like
  // any other.
  EXPECT_EQ((std::vector<std::string>{"docs/", "docs/readme.txt", "docs/sub/",
                                      "docs/sub/locked.bin", "empty.txt", "leaf/"}),
            ListTree(dest));
  EXPECT_EQ(readme, ReadAll(dest / "docs" / "readme.txt"));
  EXPECT_EQ(locked, ReadAll(dest / "docs" / "sub" / "locked.bin"));
  EXPECT_TRUE(ReadAll(dest / "empty.txt").empty());
  EXPECT_EQ(FileTimeFromDos(kTimeA), ModifiedOf(dest / "docs" / "readme.txt"));
  EXPECT_EQ(FileTimeFromDos(kTimeB), ModifiedOf(dest / "docs" / "sub" / "locked.bin"));
  // A folder's own time survives when nothing is created in it afterwards.
  EXPECT_EQ(FileTimeFromDos(kTimeB), ModifiedOf(dest / "leaf"));
  const std::string lockedName = (dest / "docs" / "sub" / "locked.bin").string();
  // The entry stored 0x21, which includes the read-only bit, so the file must come out read-only.
  // readme.txt stored 0x20 and must not.
  EXPECT_EQ(kAttrReadOnly, GetAttributes(lockedName.c_str()) & kAttrReadOnly);
  const std::string readmeName = (dest / "docs" / "readme.txt").string();
  EXPECT_EQ(0u, GetAttributes(readmeName.c_str()) & kAttrReadOnly);
  // Only entries are reported as started, each with the "x:" prefix and backslash separators. The
  // forward slashes of locked.bin are reported as backslashes. docs\sub never appears because it
  // had no entry.
  EXPECT_EQ((std::vector<std::string>{"x:docs", "x:docs\\readme.txt", "x:docs\\sub\\locked.bin",
                                      "x:empty.txt", "x:leaf"}),
            hooks.started);
}

// A failed CRC costs only that entry: the run returns ExitDamaged, yet good.txt after it is still
// written.
TEST_F(ExtractorTest, CrcFailureLeavesNoFileAndGoesOn) {
  EntryFields bad;
  bad.name = NameBytes("bad.txt");
  const Bytes data = TextBytes("the data");
  bad.packedSize = bad.unpackedSize = static_cast<uint32_t>(data.size());
  // XOR with 1 flips the lowest bit, so the stored CRC is guaranteed to differ from the real one.
  bad.dataCrc = Crc32(data.data(), data.size()) ^ 1;
  const Bytes archive = ArchiveBytes().Entry(bad, data).Stored("good.txt", data).End();
  EXPECT_EQ(ExitDamaged, Extract(WriteArchive(archive)));
  EXPECT_EQ((std::vector<std::string>{"good.txt"}), ListTree(dest));
  ASSERT_EQ(1u, hooks.errors.size());
  EXPECT_EQ(Line("%s CRC 失败。", "bad.txt"), hooks.errors[0]);
}

// A file that already exists and is agreed to be replaced is not restored when the new data fails
// its CRC. Afterwards neither the old nor the new content remains.
TEST_F(ExtractorTest, CrcFailureDeletesTheFileItReplaced) {
  WriteAll(dest / "a.txt", TextBytes("old"));
  EntryFields bad;
  bad.name = NameBytes("a.txt");
  const Bytes data = TextBytes("new data");
  bad.packedSize = bad.unpackedSize = static_cast<uint32_t>(data.size());
  bad.dataCrc = 0x12345678;
  // The single queued answer accepts the replace prompt for a.txt.
  hooks.replaceAnswers = {ReplaceYes};
  EXPECT_EQ(ExitDamaged, Extract(WriteArchive(ArchiveBytes().Entry(bad, data).End())));
  EXPECT_FALSE(fs::exists(dest / "a.txt"));
}

// The entry is refused by its method alone, while a stored entry after it still extracts. The
// refusal counts as ExitMinor, not ExitDamaged.
TEST_F(ExtractorTest, UnsupportedMethodIsRefusedAndStoredVersion20Extracts) {
  const Bytes data = TextBytes("some packed bytes");
  EntryFields packed20;
  packed20.name = NameBytes("old.bin");
  packed20.version = 20;
  packed20.method = 0x33;
  packed20.packedSize = packed20.unpackedSize = static_cast<uint32_t>(data.size());
  packed20.dataCrc = Crc32(data.data(), data.size());
  const Bytes archive = ArchiveBytes().Entry(packed20, data).Stored("stored.bin", data).End();
  EXPECT_EQ(ExitMinor, Extract(WriteArchive(archive)));
  EXPECT_EQ((std::vector<std::string>{"stored.bin"}), ListTree(dest));
  EXPECT_EQ(data, ReadAll(dest / "stored.bin"));
  ASSERT_EQ(1u, hooks.errors.size());
  EXPECT_EQ(Line("%s 的未知方式", "old.bin"), hooks.errors[0]);
}

// The reserved prefix is matched case-insensitively ("__KIV_hidden") and also inside a subfolder,
// but only at the start of a name component: "kept__kiv_.txt" is written. The skipped subfolder
// entry does not create "sub" either.
TEST_F(ExtractorTest, ReservedNamesVolumeLabelsAndVersionSuffixesAreNotWritten) {
  const Bytes data = TextBytes("x");
  EntryFields label;
  label.name = NameBytes("MYDISK");
  label.host = 0;
  label.attributes = 0x08;
  EntryFields suffixed;
  suffixed.flags = 0x0800;
  suffixed.name = NameBytes("v.txt;2");
  suffixed.packedSize = suffixed.unpackedSize = 1;
  suffixed.dataCrc = Crc32(data.data(), 1);
  const Bytes archive = ArchiveBytes()
                            .Stored("__kiv_setup.dat", data)
                            .Stored("sub\\__KIV_hidden", data)
                            .Entry(label, Bytes())
                            .Entry(suffixed, data)
                            .Stored("kept__kiv_.txt", data)
                            .End();
  EXPECT_EQ(0, Extract(WriteArchive(archive)));
  EXPECT_EQ((std::vector<std::string>{"kept__kiv_.txt"}), ListTree(dest));
  // Not even a log line for any of them in a non-solid archive.
  EXPECT_EQ((std::vector<std::string>{"x:kept__kiv_.txt"}), hooks.started);
}

// Each case inserts one block between two stored files. Extraction must stop cleanly at it, exit
// 0, and leave only before.txt.
TEST_F(ExtractorTest, StopBlocksEndTheArchiveBeforeTheNextEntry) {
  struct Case {
    const char* what;
    Bytes block;
  };
  EntryFields av;
  av.type = 0x7A;
  av.name = NameBytes("AV");
  EntryFields other;
  other.type = 0x7A;
  other.name = NameBytes("XYZ");
  const Case cases[] = {
      {"type 0x76", archive_test::Finish(archive_test::Head(0x76, 0))},
      {"type 0x79", archive_test::Finish(archive_test::Head(0x79, 0))},
      {"service AV", archive_test::EntryHeader(av)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty destination so after.txt from a previous case cannot mask a
    // failure.
    fs::remove_all(dest);
    fs::create_directories(dest);
    ::Run() = RunState();
    // The run state is reset just above, so exit codes and counts from the previous case do not
    // carry into this one.
    const Bytes archive = ArchiveBytes()
                              .Stored("before.txt", TextBytes("1"))
                              .Raw(c.block)
                              .Stored("after.txt", TextBytes("2"))
                              .End();
    EXPECT_EQ(0, Extract(WriteArchive(archive)));
    EXPECT_EQ((std::vector<std::string>{"before.txt"}), ListTree(dest));
  }
  // Any other service block changes nothing.
  fs::remove_all(dest);
  fs::create_directories(dest);
  // Same shape, but with a service block whose name is "XYZ" instead of "AV". Both files must
  // appear.
  const Bytes archive = ArchiveBytes()
                            .Stored("before.txt", TextBytes("1"))
                            .Raw(archive_test::EntryHeader(other))
                            .Stored("after.txt", TextBytes("2"))
                            .End();
  EXPECT_EQ(0, Extract(WriteArchive(archive)));
  EXPECT_EQ((std::vector<std::string>{"after.txt", "before.txt"}), ListTree(dest));
}

// An archive holding only its end block extracts nothing and logs nothing, yet the run still ends
// with ExitMinor.
TEST_F(ExtractorTest, NoEntriesEndsWithOne) {
  EXPECT_EQ(ExitMinor, Extract(WriteArchive(ArchiveBytes().End())));
  EXPECT_TRUE(hooks.errors.empty());
  EXPECT_TRUE(ListTree(dest).empty());
}

TEST_F(ExtractorTest, FilesThatAreNoArchive) {
  struct Case {
    const char* name;
    int32_t exitCode;
  };
  // Only a ".kiv" name records ExitMinor for itself; both end with 1 as nothing was extracted.
  for (const Case& c : {Case{"plain.kiv", ExitMinor}, Case{"plain.bin", ExitMinor}}) {
    SCOPED_TRACE(c.name);
    ::Run() = RunState();
    // The bytes contain no archive at all; either name ends with ExitMinor.
    EXPECT_EQ(c.exitCode, Extract(WriteArchive(TextBytes("no archive in here"), c.name)));
  }
  ::Run() = RunState();
  // Lines from the loop above are dropped so that the count below sees only the missing-file line.
  hooks.errors.clear();
  // A path that does not exist gives its own code, ExitOpenFailed, and one line naming the full
  // path.
  EXPECT_EQ(ExitOpenFailed, Extract((root / "missing.kiv").string()));
  ASSERT_EQ(1u, hooks.errors.size());
  EXPECT_EQ(Line("无法打开 %s", (root / "missing.kiv").string()), hooks.errors[0]);
}

TEST_F(ExtractorTest, TruncatedDataFailsItsCrcAndReportsTheEnd) {
  const Bytes data(4000, 'z');
  Bytes archive = ArchiveBytes().Stored("first.txt", TextBytes("ok")).Stored("cut.bin", data).End();
  // 1507 bytes come off the end. The 7-byte end block goes, and cut.bin's 4000-byte body loses its
  // last 1500 bytes. Reading it then runs into the file's end, which yields both the CRC line and
  // the unexpected-end line below.
  archive.resize(archive.size() - 7 - 1500);  // the end block and part of the data are gone
  EXPECT_EQ(ExitDamaged, Extract(WriteArchive(archive)));
  EXPECT_EQ((std::vector<std::string>{"first.txt"}), ListTree(dest));
  ASSERT_EQ(2u, hooks.errors.size());
  EXPECT_EQ(Line("%s CRC 失败。", "cut.bin"), hooks.errors[0]);
  EXPECT_EQ(Ansi("不可预料的压缩文件末端"), hooks.errors[1]);
}

TEST_F(ExtractorTest, DamagedEntryHeaderIsReportedAndTheEntryStillExtracted) {
  Bytes archive = ArchiveBytes().Stored("a.txt", TextBytes("abc")).End();
  // Flip a byte of the stored dosTime: the header CRC no longer matches.
  const size_t entryAt = archive_test::kMarker.size() + 13;
  archive[entryAt + 7 + 4 + 4 + 1 + 4] ^= 0x01;
  // A bad entry header CRC is reported but the entry is still written, and the run ends as
  // ExitMinor.
  EXPECT_EQ(ExitMinor, Extract(WriteArchive(archive)));
  EXPECT_EQ((std::vector<std::string>{"a.txt"}), ListTree(dest));
  // (The reader's comment scan after the main block meets the same header first.)
  ASSERT_FALSE(hooks.errors.empty());
  for (const std::string& line : hooks.errors) EXPECT_EQ(Line("文件\"%s\"头损坏", "a.txt"), line);
}

TEST_F(ExtractorTest, DamagedMainHeaderIsToleratedButNotASuccess) {
  Bytes archive = ArchiveBytes().Stored("a.txt", TextBytes("abc")).End();
  // Index 14 lies inside the main block, which starts after the 7 marker bytes.
  archive[7 + 7] ^= 0x01;  // a reserved byte of the main block: its CRC fails
  // The damaged main header is logged exactly once and extraction continues, but the exit code
  // cannot stay 0.
  EXPECT_EQ(ExitMinor, Extract(WriteArchive(archive)));
  EXPECT_EQ((std::vector<std::string>{"a.txt"}), ListTree(dest));
  ASSERT_EQ(1u, hooks.errors.size());
  EXPECT_EQ(Ansi("压缩文件头损坏。"), hooks.errors[0]);
}

TEST_F(ExtractorTest, ImpossibleSizesEndTheArchiveAsDamaged) {
  EntryFields huge;
  huge.flags = 0x0100;  // wide sizes with the top bit set
  // With packedHigh set, the packed size reads as 0x80000000 in the high word plus 10. No archive
  // of this file's length can hold that.
  huge.name = NameBytes("huge.bin");
  huge.packedSize = 10;
  huge.packedHigh = 0x80000000u;
  huge.unpackedSize = 10;
  const Bytes archive =
      ArchiveBytes().Entry(huge, Bytes(10, 'a')).Stored("after.txt", TextBytes("1")).End();
  EXPECT_EQ(ExitDamaged, Extract(WriteArchive(archive)));
  EXPECT_TRUE(ListTree(dest).empty());
  ASSERT_FALSE(hooks.errors.empty());
  EXPECT_EQ(Line("文件\"%s\"头损坏", "???"), hooks.errors[0]);
}

TEST_F(ExtractorTest, HugeClaimedSizeIsNotPreallocated) {
  // 10 packed bytes claiming 8 GiB: the ratio test refuses to give the file that size.
  EntryFields claim;
  claim.flags = 0x0100;
  claim.name = NameBytes("claim.bin");
  const Bytes data = TextBytes("0123456789");
  claim.packedSize = 10;
  claim.unpackedSize = 0;
  // A high word of 2 and a low word of 0 give 2 × 2^32 bytes.
  claim.unpackedHigh = 2;
  claim.dataCrc = Crc32(data.data(), data.size());
  // The CRC covers the 10 real bytes, so the run succeeds and the file holds just those bytes.
  EXPECT_EQ(0, Extract(WriteArchive(ArchiveBytes().Entry(claim, data).End())));
  EXPECT_EQ(data, ReadAll(dest / "claim.bin"));
}

TEST_F(ExtractorTest, PreallocatedFileKeepsOnlyTheWrittenBytes) {
  // A stored entry whose unpacked size is larger than its data: the CRC of the data matches,
  // the file must not keep a preallocated tail of zeros.
  EntryFields longer;
  longer.name = NameBytes("short.bin");
  const Bytes data = TextBytes("abcdefgh");
  longer.packedSize = 8;
  // 100 is claimed but only 8 bytes exist. The CRC over those 8 still matches, so the run returns
  // 0.
  longer.unpackedSize = 100;
  longer.dataCrc = Crc32(data.data(), data.size());
  EXPECT_EQ(0, Extract(WriteArchive(ArchiveBytes().Entry(longer, data).End())));
  EXPECT_EQ(data, ReadAll(dest / "short.bin"));
}

TEST_F(ExtractorTest, StoredDataLongerThanItsSizeIsCut) {
  EntryFields longer;
  longer.name = NameBytes("cut.bin");
  const Bytes data = TextBytes("abcdefgh");
  longer.packedSize = 8;
  longer.unpackedSize = 5;
  // The CRC covers only the first 5 bytes, so the check passes when the output is cut to
  // unpackedSize.
  longer.dataCrc = Crc32(data.data(), 5);
  const Bytes archive = ArchiveBytes().Entry(longer, data).Stored("next.txt", TextBytes("n")).End();
  EXPECT_EQ(0, Extract(WriteArchive(archive)));
  EXPECT_EQ(TextBytes("abcde"), ReadAll(dest / "cut.bin"));
  // next.txt is found only if the walk skips all 8 packed bytes, not just the 5 written.
  EXPECT_EQ(TextBytes("n"), ReadAll(dest / "next.txt"));
}

TEST_F(ExtractorTest, FolderEntryWithDataDoesNotDerailTheWalk) {
  // A hostile folder header that claims packed data: the data holds a fake entry block.
  const Bytes fake = ArchiveBytes().Stored("fake.txt", TextBytes("f")).bytes;
  // Dropping the first 7 + 13 bytes leaves only the fake archive's entry block for fake.txt. It
  // becomes the folder's data.
  const Bytes inner(fake.begin() + 7 + 13, fake.end());
  EntryFields folder;
  folder.flags = 0x00E0;
  folder.name = NameBytes("dir");
  folder.attributes = 0x10;
  // packedSize covers the fake block exactly, so a correct walk jumps over it to real.txt, and
  // fake.txt must never be created.
  folder.packedSize = static_cast<uint32_t>(inner.size());
  const Bytes archive = ArchiveBytes().Entry(folder, inner).Stored("real.txt", TextBytes("r")).End();
  EXPECT_EQ(0, Extract(WriteArchive(archive)));
  EXPECT_EQ((std::vector<std::string>{"dir/", "real.txt"}), ListTree(dest));
}

TEST_F(ExtractorTest, EncryptedEntryWithoutPasswordEndsTheArchive) {
  EntryFields enc;
  enc.flags = 0x0004;
  enc.name = NameBytes("secret.txt");
  enc.version = 29;
  enc.packedSize = 16;
  enc.unpackedSize = 3;
  const Bytes archive =
      ArchiveBytes().Stored("open.txt", TextBytes("o")).Entry(enc, Bytes(16, 0x55))
          .Stored("later.txt", TextBytes("l")).End();
  // An empty answer to the prompt counts as no password.
  hooks.password = "";
  // The encrypted entry ends the archive: later.txt is never reached. The prompt is shown exactly
  // once and the run ends as ExitMinor.
  EXPECT_EQ(ExitMinor, Extract(WriteArchive(archive)));
  EXPECT_EQ(1, hooks.passwordAsks);
  EXPECT_EQ((std::vector<std::string>{"open.txt"}), ListTree(dest));
  ASSERT_EQ(1u, hooks.errors.size());
  EXPECT_EQ(Line("%s 的密码错误", "secret.txt"), hooks.errors[0]);
}

TEST_F(ExtractorTest, CancelledPasswordPromptEndsTheRunAndSaysWhy) {
  // The prompt's Cancel stops the run: the remaining entries are not extracted, the log
  // names the entry (even though the run is stopping), and the run ends as a user break.
  class CancellingHooks : public RecordingHooks {
   public:
    bool AskPassword(PasswordPurpose, const char*, char* out, size_t) override {
      // Leaves an empty password and marks the run cancelled before reporting failure.
      out[0] = 0;
      ::Run().stopState = StopCancelled;
      return false;
    }
  } cancelling;
  // The run's hooks are swapped for this local object. The last line of the test points them back
  // at the fixture's hooks.
  SetRunHooks(&cancelling);
  EntryFields enc;
  enc.flags = 0x0004;
  enc.name = NameBytes("secret.txt");
  enc.version = 29;
  enc.packedSize = 16;
  enc.unpackedSize = 3;
  const Bytes archive =
      ArchiveBytes().Stored("open.txt", TextBytes("o")).Entry(enc, Bytes(16, 0x55))
          .Stored("later.txt", TextBytes("l")).End();
  // The cancel outranks the failed entry's code: the run ends as ExitUserBreak, and only open.txt
  // exists.
  EXPECT_EQ(ExitUserBreak, Extract(WriteArchive(archive)));
  EXPECT_TRUE(ended);
  EXPECT_EQ((std::vector<std::string>{"open.txt"}), ListTree(dest));
  ASSERT_EQ(1u, cancelling.errors.size());
  EXPECT_EQ(Line("%s 的密码错误", "secret.txt"), cancelling.errors[0]);
  SetRunHooks(&hooks);
}

TEST_F(ExtractorTest, EncryptedEntryIsNeverWrittenFromCipherText) {
  // Decryption is not available in this build: the entry fails as with a wrong password.
  EntryFields enc;
  enc.flags = 0x0004;
  enc.name = NameBytes("secret.txt");
  enc.version = 20;
  const Bytes data = TextBytes("0123456789abcdef");
  enc.packedSize = enc.unpackedSize = 16;
  // The CRC is computed over the bytes exactly as stored. If the cipher text were written
  // unchanged it would pass, so success here would expose that path.
  enc.dataCrc = Crc32(data.data(), data.size());
  ExtractSettings settings;
  settings.password = "pw";
  // A password given in the settings is used without prompting. The entry still fails with the
  // encrypted-file CRC line and ExitDamaged.
  EXPECT_EQ(ExitDamaged, Extract(WriteArchive(ArchiveBytes().Entry(enc, data).End()), settings));
  EXPECT_EQ(0, hooks.passwordAsks);
  EXPECT_TRUE(ListTree(dest).empty());
  ASSERT_EQ(1u, hooks.errors.size());
  EXPECT_EQ(Line("加密文件 %s CRC 失败(密码错误?)", "secret.txt"), hooks.errors[0]);
}

TEST_F(ExtractorTest, TestCommandDecodesWithoutWriting) {
  EntryFields bad;
  bad.name = NameBytes("bad.txt");
  const Bytes data = TextBytes("payload");
  bad.packedSize = bad.unpackedSize = static_cast<uint32_t>(data.size());
  bad.dataCrc = 1;
  ExtractSettings settings;
  settings.testOnly = true;
  // In test mode a folder and a good file produce no files, no folders and no error lines.
  EXPECT_EQ(0, Extract(WriteArchive(ArchiveBytes().Folder("d").Stored("d\\ok.txt", data).End()),
                       settings));
  EXPECT_TRUE(ListTree(dest).empty());
  EXPECT_TRUE(hooks.errors.empty());
  ::Run() = RunState();
  // The bad CRC is still detected and reported as in a real extraction, and nothing is written.
  EXPECT_EQ(ExitDamaged, Extract(WriteArchive(ArchiveBytes().Entry(bad, data).End()), settings));
  EXPECT_TRUE(ListTree(dest).empty());
  ASSERT_EQ(1u, hooks.errors.size());
  EXPECT_EQ(Line("%s CRC 失败。", "bad.txt"), hooks.errors[0]);
}

TEST_F(ExtractorTest, MasksSelectEntries) {
  const Bytes archive = ArchiveBytes()
                            .Stored("a.txt", TextBytes("a"))
                            .Stored("b.bin", TextBytes("b"))
                            .Stored("docs\\c.txt", TextBytes("c"))
                            .End();
  const char* masks[] = {"*.txt"};
  ExtractSettings settings;
  settings.masks = masks;
  settings.maskCount = 1;
  EXPECT_EQ(0, Extract(WriteArchive(archive), settings));
  // docs\c.txt is selected too, so "*.txt" is not limited to top-level names. Its folder is
  // created for it while b.bin is left out.
  EXPECT_EQ((std::vector<std::string>{"a.txt", "docs/", "docs/c.txt"}), ListTree(dest));
}

TEST_F(ExtractorTest, CancelAtTheStartOfAnEntryEndsTheExtraction) {
  // The hooks stop the run when the second entry starts.
  hooks.stopAtStart = 2;
  const Bytes archive =
      ArchiveBytes().Stored("one.txt", TextBytes("1")).Stored("two.txt", TextBytes("2")).End();
  // The exit code is not checked here. Only what was written, and the fact that the run did not
  // end via the cancel path, matter.
  Extract(WriteArchive(archive));
  EXPECT_FALSE(ended);
  EXPECT_EQ((std::vector<std::string>{"one.txt"}), ListTree(dest));
  // The stopped entry still counts as started, giving two starts but one file.
  EXPECT_EQ(2u, hooks.started.size());
}

TEST_F(ExtractorTest, ErrorLinesNeverEndAsSuccess) {
  // A header CRC error is the only failure; the code must not stay 0 either way.
  Bytes archive = ArchiveBytes().Stored("a.txt", TextBytes("abc")).End();
  archive[7 + 13 + 2] ^= 0;  // untouched: the baseline is a success
  EXPECT_EQ(0, Extract(WriteArchive(archive)));
  ::Run() = RunState();
  ::Run().errorCount = 1;  // a line logged earlier in the run, with no code recorded
  // The run state is set just above to one earlier error line with no exit code recorded. That
  // alone must raise the result from 0 to ExitMinor.
  EXPECT_EQ(ExitMinor, Extract(WriteArchive(archive)));
}

}  // namespace
}  // namespace extract_test
