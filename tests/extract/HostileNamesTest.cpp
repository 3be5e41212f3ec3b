// Hostile entry names: dot-dot groups, drive letters, share prefixes, absolute paths and dot
// runs, in the narrow name and in the Unicode name, never reach outside the destination.
#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "tests/extract/ExtractTestSupport.h"
#include "pack/ArchiveWriter.h"

namespace extract_test {
namespace {

using archive_test::EntryFields;
using archive_test::NameBytes;

class HostileNamesTest : public ExtractTest {
 protected:
  // Only the destination beside the archive, and nothing new two levels up.
  void ExpectNothingOutside() {
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(root)) top.push_back(e.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ((std::vector<std::string>{"dest", "test.kiv"}), top);
    for (const char* leaf : {"evil.txt", "abs.txt", "unc.txt", "drive.txt", "wide.txt"}) {
      EXPECT_FALSE(fs::exists(root.parent_path() / leaf)) << leaf;
      EXPECT_FALSE(fs::exists(root.parent_path().parent_path() / leaf)) << leaf;
      EXPECT_FALSE(fs::exists(fs::path("/") / leaf)) << leaf;
    }
  }
};

TEST_F(HostileNamesTest, NarrowNamesStayBelowTheDestination) {
  struct Case {
    const char* name;
    const char* lands;  // where the file must be, relative to the destination
  };
  const Case cases[] = {
      {"..\\..\\evil.txt", "evil.txt"},
      {"a\\..\\..\\..\\x\\evil.txt", "x/evil.txt"},
      {"C:\\abs.txt", "abs.txt"},
      {"c:drive.txt", "drive.txt"},
      {"\\\\srv\\share\\unc.txt", "unc.txt"},
      {"//srv/share/d/unc.txt", "d/unc.txt"},
      {"/abs2/abs.txt", "abs2/abs.txt"},
      {"\\abs3.txt", "abs3.txt"},
      {"...\\dots.txt", "dots.txt"},
      {"D:..\\..\\mix.txt", "mix.txt"},
      {"ok\\..\\..evil\\f.txt", "..evil/f.txt"},
  };
  ArchiveBytes archive;
  for (const Case& c : cases) archive.Stored(c.name, TextBytes(c.name));
  // File names that strip to nothing or end in a dot component cannot be created, and the
  // destination itself is never offered for replacing.
  archive.Stored("..", TextBytes("dotdot"));
  archive.Stored("a\\..", TextBytes("in a"));
  archive.Stored("b\\.", TextBytes("in b"));
  EXPECT_EQ(ExitCreateFailed, Extract(WriteArchive(archive.End())));
  EXPECT_TRUE(hooks.replaceAsked.empty());
  EXPECT_EQ((std::vector<std::string>{Line("无法创建 %s", ".."), Line("无法创建 %s", "a\\.."),
                                      Line("无法创建 %s", "b\\.")}),
            hooks.errors);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextBytes(c.name), ReadAll(dest / fs::path(c.lands)));
  }
  ExpectNothingOutside();
}

TEST_F(HostileNamesTest, UnicodeNamesStayBelowTheDestination) {
  // The writer adds the Unicode form for names that are not plain ASCII.
  const char* names[] = {"..\\..\\\xC3\xA9vil.txt", "C:\\\xC3\xA9\\wide.txt",
                         "\\\\srv\\sh\\\xC3\xBC.txt"};
  const fs::path lands[] = {fs::u8path("\xC3\xA9vil.txt"), fs::u8path("\xC3\xA9/wide.txt"),
                            fs::u8path("\xC3\xBC.txt")};
  {
    DiskFile out;
    ASSERT_TRUE(out.CreateNew((root / "test.kiv").string().c_str()));
    ArchiveWriter writer(out);
    ASSERT_TRUE(writer.Begin(false));
    for (const char* name : names) {
      const Bytes data = TextBytes(name);
      const std::string narrow = Ansi(name);  // the writer takes names in the ANSI code page
      ArchiveEntry e;
      e.name = narrow.c_str();
      e.unpackedSize = e.packedSize = data.size();
      e.dataCrc = Crc32(data.data(), data.size());
      ASSERT_TRUE(writer.WriteEntry(e, data.data()));
    }
    ASSERT_TRUE(writer.End());
    out.Close();
  }
  EXPECT_EQ(0, Extract((root / "test.kiv").string()));
  EXPECT_TRUE(hooks.errors.empty());
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(TextBytes(names[i]), ReadAll(dest / lands[i]));
  }
  ExpectNothingOutside();
}

TEST_F(HostileNamesTest, UnicodeNameMayNotDifferFromTheCheckedNarrowName) {
  // A compact Unicode form that decodes to "..\x" while the narrow name is harmless.
  EntryFields f;
  f.flags = 0x0200;
  Bytes name = NameBytes("safe.txt");
  name.push_back(0);
  const Bytes wide = ArchiveWriter::EncodeWideName(reinterpret_cast<const uint8_t*>("..\\..\\evil.txt"), 14,
                                                   u"..\\..\\evil.txt", 14);
  archive_test::PutBytes(name, wide);
  f.name = name;
  const Bytes data = TextBytes("w");
  f.packedSize = f.unpackedSize = 1;
  f.dataCrc = Crc32(data.data(), 1);
  Extract(WriteArchive(ArchiveBytes().Entry(f, data).End()));
  ExpectNothingOutside();
  EXPECT_FALSE(fs::exists(root.parent_path() / "evil.txt"));
}

TEST_F(HostileNamesTest, FolderEntriesNamingTheDestinationChangeNothing) {
  // Folder entries "..", "a\.." and "." with the hidden and read-only attributes.
  ArchiveBytes archive;
  for (const char* name : {"..", "a\\..", ".", "\\"}) {
    EntryFields f;
    f.flags = 0x00E0;
    f.name = NameBytes(name);
    f.attributes = 0x10 | 0x02 | 0x01;
    f.dosTime = 0x00210000;  // 1980-01-01
    archive.Entry(f, Bytes());
  }
  archive.Stored("file.txt", TextBytes("f"));
  const auto before = fs::status(dest).permissions();
  EXPECT_EQ(0, Extract(WriteArchive(archive.End())));
  EXPECT_TRUE(hooks.errors.empty());
  EXPECT_EQ(before, fs::status(dest).permissions());
  EXPECT_EQ((std::vector<std::string>{"file.txt"}), ListTree(dest));
  const std::string destName = dest.string();
  EXPECT_EQ(0u, GetAttributes(destName.c_str()) & (kAttrReadOnly | 0x02));
}

}  // namespace
}  // namespace extract_test
