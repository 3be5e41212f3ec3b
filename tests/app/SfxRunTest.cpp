// LoadScript and RunExtraction over hand-built archives: the module's two ways into its own
// archive. Archives sit behind a stand-in module image, as in a real installer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "run/ErrorReport.h"
#include "app/RunExtraction.h"
#include "app/ScriptLoad.h"
#include "platform/Memory.h"
#include "tests/extract/ExtractTestSupport.h"

namespace {

using archive_test::Bytes;
using extract_test::ArchiveBytes;
using extract_test::Line;
using extract_test::ReadAll;
using extract_test::TextBytes;
namespace fs = std::filesystem;

// A stand-in for the module image: bytes that hold no marker.
Bytes ModuleImage(size_t size = 6000) {
  Bytes image(size);
  // Multiplying by 131 and reducing modulo 251 gives bytes that vary with position and stay below
  // 251.
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>((i * 131 + 7) % 251);
  // The first two bytes are "MZ", so the image begins like an executable.
  image[0] = 'M';
  image[1] = 'Z';
  return image;
}

// A stored "CMT" service block.
Bytes CommentBlock(const std::string& text, bool breakCrc = false) {
  archive_test::EntryFields f;
  // The type byte of this service block, with the name "CMT" in its header.
  f.type = 0x7A;
  f.name = archive_test::NameBytes("CMT");
  // Stored, so packed and unpacked sizes are both the text length.
  f.packedSize = f.unpackedSize = static_cast<uint32_t>(text.size());
  // breakCrc flips the lowest bit of the checksum, leaving the text intact but its CRC wrong.
  f.dataCrc = Crc32(text.data(), text.size()) ^ (breakCrc ? 1u : 0u);
  f.attributes = 0;
  Bytes block = archive_test::EntryHeader(f);
  archive_test::PutText(block, text);
  return block;
}

Bytes Installer(const Bytes& archive) {
  Bytes all = ModuleImage();
  // The archive starts right after the image, at byte 6000 with the default size.
  archive_test::PutBytes(all, archive);
  return all;
}

class SfxRunTest : public extract_test::ExtractTest {
 protected:
  void TearDown() override {
    std::error_code ec;
    // The error_code overload never throws, and an empty savedFolder means EnterDest was never
    // called.
    if (!savedFolder.empty()) fs::current_path(savedFolder, ec);
    extract_test::ExtractTest::TearDown();
  }
  // Makes dest the current folder, as the module's Install does before extracting.
  void EnterDest() {
    // Saved first so TearDown can return to it.
    savedFolder = fs::current_path();
    fs::current_path(dest);
  }
  fs::path savedFolder;
};

// ---- LoadScript ----

TEST_F(SfxRunTest, LoadScriptCopiesTheCommentWithATerminator) {
  // The script has CRLF lines and non-ASCII bytes, which must come back byte for byte.
  const std::string script = "Title=Setup\r\nSilent=1\r\nText=\xE4\xBD\xA0\xE5\xA5\xBD\r\n";
  ArchiveBytes archive;
  archive.Raw(CommentBlock(script)).Stored("a.txt", TextBytes("abc"));
  const std::string path = WriteArchive(Installer(archive.End()), "setup.exe");
  ::Run().errorState.exitCode = ExitDamaged;  // a code from before is reset

  char* text = nullptr;
  int32_t length = 0;
  LoadScript(path.c_str(), &text, &length);
  ASSERT_NE(text, nullptr);
  // length counts the script bytes without the terminator, which is checked separately at
  // text[length].
  EXPECT_EQ(length, static_cast<int32_t>(script.size()));
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), script);
  EXPECT_EQ(text[length], '\0');
  EXPECT_EQ(::Run().errorState.exitCode, ExitOk);
  EXPECT_TRUE(hooks.errors.empty());
  // The text is released with MemFree, the same allocator ScriptState uses.
  MemFree(text);
}

// Every failure leaves both outputs as they were; only the matching line is logged.
TEST_F(SfxRunTest, LoadScriptLeavesTheOutputsAloneOnFailure) {
  ArchiveBytes plain;
  plain.Stored("a.txt", TextBytes("abc"));
  ArchiveBytes damaged;
  // Only the comment's checksum is broken; a.txt is intact.
  damaged.Raw(CommentBlock("Silent=1\r\n", true)).Stored("a.txt", TextBytes("abc"));
  Bytes notArchive = ModuleImage(20000);

  struct Case {
    const char* name;
    std::string path;
    std::string errorLine;  // empty: none
    // -1 means the exit code is not checked.
    int32_t exitCode;
  };
  // A path under root that is never written.
  const std::string missing = (root / "no-such-installer.exe").string();
  const std::string noArchive = WriteArchive(notArchive, "plain.exe");
  // No comment logs nothing and keeps ExitOk; a damaged comment sets ExitDamaged without a line; a
  // file with no archive and a missing file each log one formatted line.
  const Case cases[] = {
      {"no comment", WriteArchive(Installer(plain.End()), "nocomment.exe"), "", ExitOk},
      {"damaged comment", WriteArchive(Installer(damaged.End()), "damaged.exe"), "", ExitDamaged},
      {"no archive", noArchive, Line("\xE5\x8E\x8B\xE7\xBC\xA9\xE6\x96\x87\xE4\xBB\xB6\xE6\xA0\xBC"
                                     "\xE5\xBC\x8F\xE6\x9C\xAA\xE7\x9F\xA5\xE6\x88\x96\xE5\xB7\xB2"
                                     "\xE7\xBB\x8F\xE6\x8D\x9F\xE5\x9D\x8F", ""), -1},
      {"unopenable", missing, Line("\xE6\x97\xA0\xE6\xB3\x95\xE6\x89\x93\xE5\xBC\x80 %s", missing), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hooks.errors.clear();
    ::Run() = RunState();
    // A sentinel pointer and length 7 show that a failure writes neither output.
    char sentinel[] = "unchanged";
    char* text = sentinel;
    int32_t length = 7;
    LoadScript(c.path.c_str(), &text, &length);
    EXPECT_EQ(text, sentinel);
    EXPECT_EQ(length, 7);
    if (c.errorLine.empty()) {
      EXPECT_TRUE(hooks.errors.empty());
    } else {
      ASSERT_EQ(hooks.errors.size(), 1u);
      EXPECT_EQ(hooks.errors[0], c.errorLine);
    }
    if (c.exitCode >= 0) {
      EXPECT_EQ(::Run().errorState.exitCode, c.exitCode);
    }
  }
}

// ---- RunExtraction ----

TEST_F(SfxRunTest, RunExtractionFillsTheCurrentFolder) {
  Bytes big(300000);
  // 300000 bytes whose pattern also shifts every 512 bytes through i >> 9, so misplaced chunks
  // would show in the compare.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  ArchiveBytes archive;
  archive.Raw(CommentBlock("Title=x\r\n"))
      .Folder("docs")
      .Stored("docs\\readme.txt", TextBytes("read me"))
      .Stored("docs\\deep\\big.bin", big)
      .Stored("empty.txt", Bytes())
      .Folder("empty folder");
  const std::string path = WriteArchive(Installer(archive.End()), "setup.exe");
  ::Run().errorState.exitCode = ExitCreateFailed;  // reset at the start
  // RunExtraction writes into the current folder, so dest must be entered first.
  EnterDest();

  RunExtraction(path.c_str());
  EXPECT_EQ(::Run().errorState.exitCode, ExitOk);
  EXPECT_TRUE(hooks.errors.empty());
  // ListTree is compared with sorted paths, folders marked by a trailing '/'.
  EXPECT_EQ(extract_test::ListTree(dest),
            (std::vector<std::string>{"docs/", "docs/deep/", "docs/deep/big.bin",
                                      "docs/readme.txt", "empty folder/", "empty.txt"}));
  EXPECT_EQ(ReadAll(dest / "docs" / "deep" / "big.bin"), big);
  EXPECT_EQ(ReadAll(dest / "docs" / "readme.txt"), TextBytes("read me"));
  EXPECT_EQ(fs::file_size(dest / "empty.txt"), 0u);
  // The installer itself is not touched.
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(SfxRunTest, RunExtractionEndsWithTheRunsCode) {
  Bytes data = TextBytes("some data that will be damaged");
  ArchiveBytes damaged;
  damaged.Stored("good.txt", TextBytes("fine")).Stored("bad.txt", data);
  Bytes damagedBytes = Installer(damaged.End());
  // Flip one byte of bad.txt's data: the last entry's data ends right before the end block.
  const size_t endBlockSize = archive_test::EndHeader().size();
  // The data "some data that will be damaged" ends right before the end block, so size -
  // endBlockSize - 1 is its last 'd' and minus 3 is the 'g', which XOR 0x40 turns from 0x67 into
  // 0x27.
  damagedBytes[damagedBytes.size() - endBlockSize - 3] ^= 0x40;
  ArchiveBytes empty;

  struct Case {
    const char* name;
    std::string path;
    int32_t exitCode;
    bool logged;  // a line for the user (a file without an archive is LoadScript's to report)
    // What dest must hold afterwards; only good.txt is left in the damaged case.
    std::vector<std::string> tree;
  };
  // A file without an archive and an archive without entries both end with ExitMinor and no logged
  // line.
  const Case cases[] = {
      {"damaged data", WriteArchive(damagedBytes, "damaged.exe"), ExitDamaged, true, {"good.txt"}},
      {"no archive", WriteArchive(ModuleImage(20000), "plain.exe"), ExitMinor, false, {}},
      {"unopenable", (root / "missing.exe").string(), ExitOpenFailed, true, {}},
      {"no entries", WriteArchive(Installer(empty.End()), "empty.exe"), ExitMinor, false, {}},
  };
  // Entered once; each case empties dest and resets the run state first.
  EnterDest();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& item : fs::directory_iterator(dest)) fs::remove_all(item.path());
    hooks.errors.clear();
    ::Run() = RunState();
    RunExtraction(c.path.c_str());
    EXPECT_EQ(::Run().errorState.exitCode, c.exitCode);
    // errorCount above zero stands for a line shown to the user.
    EXPECT_EQ(::Run().errorCount > 0, c.logged);
    EXPECT_EQ(extract_test::ListTree(dest), c.tree);
  }
}

}  // namespace
