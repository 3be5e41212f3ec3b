// The archive builder read back by the archive reader: entry order (a folder after its
// contents), names, attributes, sizes, CRCs and methods; packing that does not pay falls back
// to stored; a failed build leaves neither the archive nor its temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "run/ErrorReport.h"
#include "run/RunState.h"
#include "archive/ArchiveReader.h"
#include "crypt/Crc32.h"
#include "pack/ArchiveBuilder.h"

namespace fs = std::filesystem;

namespace {

// One entry header as read back by List, holding the fields the tests compare against what was
// written.
struct Listed {
  std::string name;
  bool directory;
  uint64_t size;
  uint32_t crc;
  uint8_t method;
  uint32_t attributes;
};

class ArchiveBuilderTest : public ::testing::Test {
 protected:
  // Resetting the global run state first keeps a failure or setting left by an earlier build from
  // changing this test's result. The random suffix gives each test a directory of its own under
  // the temp folder.
  void SetUp() override {
    ::Run() = RunState();
    root = fs::temp_directory_path() /
           ("kiv_builder_" + std::to_string(std::random_device()()));
    fs::create_directories(root);
  }
  // Owner write permission is added to every path before removal so that remove_all is not stopped
  // by read-only entries. The error_code overloads keep cleanup from throwing when a path is
  // already gone.
  void TearDown() override {
    std::error_code ec;
    for (auto& p : fs::recursive_directory_iterator(root, ec))
      fs::permissions(p.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }
  std::string P(const std::string& rel) const { return (root / rel).string(); }
  void Write(const std::string& rel, const std::string& data) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(P(rel), std::ios::binary) << data;
  }
  // Headers are read until FetchHeader returns zero or less, or the end block is reached. Only
  // entry blocks are collected, and SkipToNextBlock runs after every block so the next FetchHeader
  // starts at the following header.
  std::vector<Listed> List(const std::string& archive) {
    std::vector<Listed> out;
    ArchiveReader r;
    EXPECT_TRUE(r.Open(archive.c_str()));
    while (r.FetchHeader() > 0 && r.currentType != BlockEnd) {
      if (r.currentType == BlockEntry) {
        const EntryBlock& e = r.entry;
        out.push_back({e.name, e.IsDirectory(), e.fullUnpackedSize, e.dataCrc, e.method,
                       e.attributes});
      }
      r.SkipToNextBlock();
    }
    return out;
  }
  fs::path root;
};

// The names are relative to the source folder's parent and use backslashes. Within a folder, the
// files come first, then each subfolder followed by its own name, and the folder itself comes
// last.
TEST_F(ArchiveBuilderTest, FolderAfterItsContentsWithNamesSizesAndCrcs) {
  Write("in/app/a.txt", "alpha");
  Write("in/app/sub/b.txt", "beta beta");
  fs::create_directories(root / "in/app/empty");
  BuildSettings s;
  s.archivePath = P("out.kiv");
  s.sources = {P("in/app")};
  ASSERT_EQ(0, BuildArchive(s));
  const std::vector<Listed> l = List(s.archivePath);
  std::vector<std::string> names;
  for (const Listed& e : l) names.push_back(e.name);
  const std::vector<std::string> expected = {"app\\a.txt", "app\\empty", "app\\sub\\b.txt",
                                             "app\\sub", "app"};
  EXPECT_EQ(expected, names);
  ASSERT_EQ(5u, l.size());
  EXPECT_EQ(5u, l[0].size);
  EXPECT_EQ(Crc32("alpha", 5), l[0].crc);
  // 0x30 is the stored method, which a build with default encoder settings gives.
  EXPECT_EQ(0x30, l[0].method);
  EXPECT_TRUE(l[1].directory);
  EXPECT_EQ(Crc32("beta beta", 9), l[2].crc);
  EXPECT_TRUE(l[4].directory);
  // Bit 0x10 of the attributes marks the folder entry.
  EXPECT_EQ(0x10u, l[4].attributes & 0x10u);
  // A build that succeeds leaves no temporary file beside the archive.
  for (auto& p : fs::directory_iterator(root)) EXPECT_NE(".tmp", p.path().extension());
}

// With PPM turned on, the seeded random noise does not shrink and falls back to stored (0x30),
// while the repeated line keeps the packed method 0x33. Each CRC still matches the source bytes.
TEST_F(ArchiveBuilderTest, PackingThatDoesNotPayIsStored) {
  std::mt19937 r(5);
  std::string noise(100000, '\0');
  for (char& c : noise) c = char(r());
  std::string text;
  while (text.size() < 100000) text += "the same line again and again\n";
  Write("in/noise.bin", noise);
  Write("in/text.txt", text);
  BuildSettings s;
  s.archivePath = P("out.kiv");
  s.sources = {P("in/noise.bin"), P("in/text.txt")};
  s.encoder.ppm = true;
  ASSERT_EQ(0, BuildArchive(s));
  const std::vector<Listed> l = List(s.archivePath);
  ASSERT_EQ(2u, l.size());
  EXPECT_EQ("noise.bin", l[0].name);
  EXPECT_EQ(0x30, l[0].method);
  EXPECT_EQ(Crc32(noise.data(), noise.size()), l[0].crc);
  EXPECT_EQ(0x33, l[1].method);
  EXPECT_EQ(Crc32(text.data(), text.size()), l[1].crc);
}

// Returns the whole file as bytes, or an empty vector if the file cannot be opened.
std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The same sources and options give the same bytes: run after run, and whether one thread
// packs every entry or two share them (non-solid entries go to the second thread).
TEST_F(ArchiveBuilderTest, SameSourcesAndOptionsGiveTheSameBytes) {
  std::mt19937 r(11);
  std::string text, table, noise(70000, '\0');
  // The text grows to at least 3 << 19 = 1,572,864 bytes. The number i * 7919 % 10007 varies each
  // line so that the lines are not all identical.
  for (int i = 0; text.size() < (3u << 19); ++i) {
    text += "line " + std::to_string(i * 7919 % 10007) + " of a text that repeats itself\n";
  }
  // Each i adds its three lowest bytes, so the table is 60000 * 3 = 180,000 bytes.
  for (uint32_t i = 0; i < 60000; ++i) table.append(reinterpret_cast<const char*>(&i), 3);
  for (char& c : noise) c = char(r());
  Write("in/text.txt", text);  // more than one read piece
  Write("in/table.bin", table);
  Write("in/noise.bin", noise);  // packing does not pay: stored again
  Write("in/small.txt", "small");
  Write("in/empty.txt", "");
  Write("in/sub/text2.txt", text.substr(1000, 200000));
  struct Case {
    int level;
    bool ppm;
    bool solid;
  } cases[] = {{1, false, false}, {3, false, false}, {4, false, false}, {5, false, false},
               {5, false, true}, {3, true, false}};
  // Each case is built three times. The one-thread build sets the reference bytes, and both
  // two-thread builds must match it exactly, which tests both repeated runs and the thread count.
  for (const Case& c : cases) {
    std::vector<char> first;
    for (unsigned threads : {1u, 2u, 2u}) {
      BuildSettings s;
      s.archivePath = P("out.kiv");
      s.sources = {P("in")};
      s.encoder.level = c.level;
      s.encoder.ppm = c.ppm;
      s.solid = c.solid;
      s.threads = threads;
      ASSERT_EQ(0, BuildArchive(s)) << c.level;
      const std::vector<char> bytes = ReadAll(s.archivePath);
      if (first.empty()) {
        first = bytes;
        // The whole archive must be under a quarter of the text's size, so at least some of the
        // data was packed.
        EXPECT_LT(bytes.size(), text.size() / 4) << c.level;
      } else {
        EXPECT_TRUE(bytes == first) << "level " << c.level << (c.ppm ? " ppm" : "")
                                    << (c.solid ? " solid" : "") << ", threads " << threads;
      }
    }
  }
}

// A solid build orders the files by their first bytes. Here the text comes first, then the "MZ"
// file, then the binary file with zeros, and the PNG-headed file comes last.
TEST_F(ArchiveBuilderTest, SolidArchiveGroupsFilesByWhatTheirFirstBytesShow) {
  Write("in/1", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(300, 'p'));
  Write("in/2", std::string("a binary file\0\0\0", 16));
  Write("in/3", "plain text\n");
  Write("in/4", "MZ and then a program");
  BuildSettings s;
  s.archivePath = P("out.kiv");
  s.sources = {P("in/1"), P("in/2"), P("in/3"), P("in/4")};
  s.encoder.level = 1;
  s.solid = true;
  ASSERT_EQ(0, BuildArchive(s));
  std::vector<std::string> names;
  for (const Listed& e : List(s.archivePath)) names.push_back(e.name);
  EXPECT_EQ((std::vector<std::string>{"3", "4", "2", "1"}), names);
}

// A missing source makes the build fail with ExitOpenFailed. The old archive keeps its bytes, and
// the in folder does not count as a regular file, so old.kiv is the only file left.
TEST_F(ArchiveBuilderTest, MissingSourceLeavesNothingAndKeepsTheOldArchive) {
  Write("in/a.txt", "a");
  Write("old.kiv", "the archive from before");
  BuildSettings s;
  s.archivePath = P("old.kiv");
  s.sources = {P("in/a.txt"), P("in/missing.txt")};
  EXPECT_EQ(ExitOpenFailed, BuildArchive(s));
  std::ifstream in(P("old.kiv"), std::ios::binary);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("the archive from before", kept);
  int files = 0;
  for (auto& p : fs::directory_iterator(root)) files += p.is_regular_file() ? 1 : 0;
  EXPECT_EQ(1, files);  // old.kiv only: no temporary file
}

// On the second build the archive lies inside the folder being walked, yet it is listed neither as
// an entry nor inside any entry. When the archive itself is the only source, the build returns
// nonzero.
TEST_F(ArchiveBuilderTest, TheArchiveIsNeverAddedToItself) {
  Write("in/a.txt", "a");
  BuildSettings s;
  s.archivePath = P("in/self.kiv");
  s.sources = {P("in")};
  ASSERT_EQ(0, BuildArchive(s));
  ::Run() = RunState();
  ASSERT_EQ(0, BuildArchive(s));  // again, with the archive now inside the walked folder
  std::vector<std::string> names;
  for (const Listed& e : List(s.archivePath)) names.push_back(e.name);
  EXPECT_EQ((std::vector<std::string>{"in\\a.txt", "in"}), names);
  ::Run() = RunState();
  s.sources = {P("in/self.kiv")};
  EXPECT_NE(0, BuildArchive(s));
}

// The temporary name is target.N.tmp with the lowest N whose file does not exist yet. With .0 and
// .1 present, the result is .2.
TEST_F(ArchiveBuilderTest, TemporaryNameIsTheFirstFree) {
  const std::string target = P("x.kiv");
  EXPECT_EQ(target + ".0.tmp", TemporaryNameFor(target));
  Write("x.kiv.0.tmp", "");
  Write("x.kiv.1.tmp", "");
  EXPECT_EQ(target + ".2.tmp", TemporaryNameFor(target));
}

// The module's 3000 bytes come before the archive, so the reader finds the archive at offset 3000.
// The comment file makes the reader report a comment block.
TEST_F(ArchiveBuilderTest, ModuleFirstAndCommentBlock) {
  Write("in/a.txt", "a");
  Write("module.bin", std::string(3000, 'M'));
  Write("script.txt", "Title=Demo\n");
  BuildSettings s;
  s.archivePath = P("setup.exe");
  s.sources = {P("in/a.txt")};
  s.sfxModule = P("module.bin");
  s.commentFile = P("script.txt");
  ASSERT_EQ(0, BuildArchive(s));
  ArchiveReader r;
  ASSERT_TRUE(r.Open(s.archivePath.c_str()));
  EXPECT_EQ(3000, r.sfxOffset);
  EXPECT_TRUE(r.hasComment);
}

}  // namespace
