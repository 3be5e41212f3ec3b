// The volume switch over hand-built volume sets: a stored entry split across three volumes
// read as one stream, the packed-part CRC, the extension-style fallback, the prompt, and a
// missing volume that leaves the reader where it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "archive/ArchiveReader.h"
#include "archive/VolumeSwitch.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "ui/Messages.h"
#include "ui/TextFormat.h"
#include "unpack/UnpackStream.h"

namespace {

using namespace archive_test;

constexpr uint16_t kNumberNaming = 0x0011;  // MultiVolume | NewVolumeNaming
constexpr uint16_t kExtensionNaming = 0x0001;

uint32_t Crc(const Bytes& b) { return Crc32(b.data(), b.size()); }

Bytes Part(uint16_t flags, const Bytes& data, uint32_t crc, uint32_t unpacked) {
  EntryFields f;
  f.flags = flags;
  f.packedSize = static_cast<uint32_t>(data.size());
  f.unpackedSize = unpacked;
  f.dataCrc = crc;
  f.name = NameBytes("big.bin");
  return Concat({EntryHeader(f), data});
}

// A string-table line with the name filled in (the ANSI code page on Windows).
std::string Line(TextId id, const char* name) {
  char out[2048];
  FormatWithName(out, sizeof out, LoadText(id), name);
  return out;
}

Bytes EndBlock(bool nextVolume) { return Finish(Head(0x7B, nextVolume ? 1 : 0)); }

// Three volumes holding one stored entry in parts of 100, 50 and 30 bytes.
struct VolumeSet {
  Bytes p1, p2, p3, whole;
  std::vector<Bytes> files;

  explicit VolumeSet(uint16_t mainFlags) {
    for (int i = 0; i < 180; ++i) whole.push_back(static_cast<uint8_t>(i * 7 + 3));
    p1.assign(whole.begin(), whole.begin() + 100);
    p2.assign(whole.begin() + 100, whole.begin() + 150);
    p3.assign(whole.begin() + 150, whole.end());
    const uint32_t n = static_cast<uint32_t>(whole.size());
    files.push_back(Concat({kMarker, MainHeader(mainFlags | 0x0100), Part(0x02, p1, Crc(p1), n),
                            EndBlock(true)}));
    files.push_back(Concat({kMarker, MainHeader(mainFlags), Part(0x03, p2, Crc(p2), n),
                            EndBlock(true)}));
    files.push_back(Concat({kMarker, MainHeader(mainFlags), Part(0x01, p3, Crc(whole), n),
                            EndBlock(false)}));
  }
};

// Files written under the build folder with chosen names, removed at the end.
class Folder {
 public:
  Folder() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    prefix = std::string(KIV_BINARY_DIR) + "/volume_test_" + info->name() + "_";
  }
  ~Folder() {
    for (const std::string& p : made) std::remove(p.c_str());
  }
  std::string Put(const std::string& name, const Bytes& content) {
    const std::string path = prefix + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
      std::fwrite(content.data(), 1, content.size(), f);
      std::fclose(f);
    }
    made.push_back(path);
    return path;
  }
  std::string Path(const std::string& name) const { return prefix + name; }

 private:
  std::string prefix;
  std::vector<std::string> made;
};

class PromptHooks : public InstalledHooks {
 public:
  bool UiAskNextVolume(char* name) override {
    asked.push_back(name);
    if (answer.empty()) return false;
    std::snprintf(name, kPathCapacity, "%s", answer.c_str());
    answer.clear();
    return true;
  }
  std::vector<std::string> asked;
  std::string answer;
};

// Reads the whole entry through the stream, starting at the first volume's entry.
struct StreamRead {
  std::vector<uint8_t> bytes;
  int32_t result = 0;
};
StreamRead ReadEntry(ArchiveReader& reader, UnpackStream& stream) {
  StreamRead out;
  EXPECT_GT(reader.FetchHeader(), 0);
  EXPECT_EQ(reader.currentType, 0x74);
  StreamData data;
  data.source = &reader;
  data.packedSize = static_cast<int64_t>(reader.entry.fullPackedSize);
  data.continuesInNextVolume = reader.entry.Has(ContinuesInNext);
  data.showProgress = false;
  stream.BeginData(data);
  reader.SeekToPackedData();
  out.bytes.resize(1024);
  out.result = stream.ReadPackedData(out.bytes.data(), 1024);
  out.bytes.resize(out.result > 0 ? static_cast<size_t>(out.result) : 0);
  return out;
}

TEST(VolumeSwitch, OneReadCrossesBothBoundariesInNumberStyle) {
  PromptHooks hooks;
  VolumeSet set(kNumberNaming);
  Folder dir;
  const std::string first = dir.Put("setN.part1.kiv", set.files[0]);
  dir.Put("setN.part2.kiv", set.files[1]);
  dir.Put("setN.part3.kiv", set.files[2]);
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(first.c_str()));
  UnpackStream stream;
  const StreamRead got = ReadEntry(reader, stream);
  EXPECT_EQ(got.bytes, set.whole);
  EXPECT_FALSE(stream.NextVolumeMissing());
  EXPECT_FALSE(stream.ContinuesInNextVolume());
  EXPECT_TRUE(hooks.errors.empty());
  EXPECT_TRUE(hooks.asked.empty());
  // The progress line names only the new file, never its folder.
  ASSERT_EQ(hooks.lines.size(), 2u);
  EXPECT_EQ(hooks.lines[0], Line(TextExtractingFrom, "volume_test_OneReadCrossesBothBoundariesInNumberStyle_setN.part2.kiv"));
#ifndef _WIN32
  EXPECT_EQ(hooks.lines[0], "正在从 volume_test_OneReadCrossesBothBoundariesInNumberStyle_setN.part2.kiv 中解压");
#endif
  // The reader stands on the last part: its CRC is the whole data's.
  EXPECT_EQ(reader.entry.dataCrc, Crc(set.whole));
  EXPECT_TRUE(reader.entry.Has(ContinuedFromPrevious));
  EXPECT_EQ(hooks.ExitCode(), 0);
}

TEST(VolumeSwitch, ExtensionStyleFromAModuleName) {
  PromptHooks hooks;
  VolumeSet set(kExtensionNaming);
  Folder dir;
  const std::string first = dir.Put("setE.exe", set.files[0]);
  dir.Put("setE.k00", set.files[1]);
  dir.Put("setE.k01", set.files[2]);
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(first.c_str()));
  UnpackStream stream;
  EXPECT_EQ(ReadEntry(reader, stream).bytes, set.whole);
  EXPECT_TRUE(hooks.errors.empty());
}

TEST(VolumeSwitch, NumberStyleFallsBackToExtensionNames) {
  // setup.exe in number style has no number; setup.k00 beside it is taken.
  PromptHooks hooks;
  VolumeSet set(kNumberNaming);
  Folder dir;
  const std::string first = dir.Put("setF.exe", set.files[0]);
  dir.Put("setF.k00", set.files[1]);
  dir.Put("setF.part2.kiv", set.files[2]);  // never reached: k00 has no number to count
  dir.Put("setF.k01", set.files[2]);
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(first.c_str()));
  UnpackStream stream;
  EXPECT_EQ(ReadEntry(reader, stream).bytes, set.whole);
  EXPECT_TRUE(hooks.asked.empty());
  EXPECT_TRUE(hooks.errors.empty());
}

TEST(VolumeSwitch, WrongPackedPartIsReportedAndTheReadGoesOn) {
  PromptHooks hooks;
  VolumeSet set(kNumberNaming);
  Bytes damaged = set.files[1];
  damaged[damaged.size() - 7 - 10] ^= 0x55;  // a byte of the second part's data
  Folder dir;
  const std::string first = dir.Put("setC.part1.kiv", set.files[0]);
  dir.Put("setC.part2.kiv", damaged);
  dir.Put("setC.part3.kiv", set.files[2]);
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(first.c_str()));
  UnpackStream stream;
  const StreamRead got = ReadEntry(reader, stream);
  EXPECT_EQ(got.bytes.size(), set.whole.size());
  ASSERT_EQ(hooks.errors.size(), 1u);
  EXPECT_EQ(hooks.errors[0], Line(TextPackedCrcFailed, "big.bin"));
#ifndef _WIN32
  EXPECT_EQ(hooks.errors[0], "包裹数据中的 big.bin CRC 失败。");
#endif
}

TEST(VolumeSwitch, MissingVolumeLeavesTheReaderWhereItWas) {
  PromptHooks hooks;
  VolumeSet set(kNumberNaming);
  Folder dir;
  const std::string first = dir.Put("setM.part1.kiv", set.files[0]);
  dir.Put("setM.part3.kiv", set.files[2]);
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(first.c_str()));
  UnpackStream stream;
  const StreamRead got = ReadEntry(reader, stream);
  EXPECT_EQ(got.result, -1);
  EXPECT_TRUE(stream.NextVolumeMissing());
  ASSERT_EQ(hooks.asked.size(), 1u);
  EXPECT_EQ(hooks.asked[0], dir.Path("setM.part2.kiv"));
  ASSERT_EQ(hooks.errors.size(), 1u);
  EXPECT_EQ(hooks.errors[0], Line(TextVolumeMissing, ""));
  // Back on the first volume, right after the first part's data.
  ASSERT_TRUE(reader.IsOpen());
  EXPECT_STREQ(reader.NarrowName(), first.c_str());
  EXPECT_EQ(reader.Tell(), static_cast<uint64_t>(set.files[0].size() - 7));
  EXPECT_EQ(reader.FetchHeader(), 7);
  EXPECT_EQ(reader.currentType, 0x7B);
}

TEST(VolumeSwitch, PromptedNameIsOpened) {
  PromptHooks hooks;
  VolumeSet set(kNumberNaming);
  Folder dir;
  const std::string first = dir.Put("setP.part1.kiv", set.files[0]);
  hooks.answer = dir.Put("elsewhere.kiv", set.files[1]);
  dir.Put("setP.part3.kiv", set.files[2]);  // not the successor of elsewhere.kiv
  dir.Put("elsewherf.kiv", set.files[2]);   // number style: no digit, so no successor either
  dir.Put("elsewhere.k00", set.files[2]);   // the extension-style fallback of elsewhere.kiv
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(first.c_str()));
  UnpackStream stream;
  EXPECT_EQ(ReadEntry(reader, stream).bytes, set.whole);
  EXPECT_EQ(hooks.asked.size(), 1u);
  EXPECT_TRUE(hooks.errors.empty());
}

TEST(VolumeSwitch, NameThatCannotGrowIsAMissingVolume) {
#ifdef _WIN32
  GTEST_SKIP() << "paths of 1023 characters need the long-path form on Windows";
#endif
  PromptHooks hooks;
  VolumeSet set(kNumberNaming);
  Folder dir;
  // The first volume's path fills the buffer, so "part9" cannot become "part10". Folders
  // keep each component short enough for the file system.
  std::string path = dir.Path("long");
  std::vector<std::string> folders{path};
  while (path.size() + 1 + 200 + 20 < 1023) {
    path += "/" + std::string(200, 'd');
    folders.push_back(path);
  }
  std::error_code ignored;
  for (const std::string& f : folders) std::filesystem::create_directory(f, ignored);
  const std::string name = std::string(1023 - path.size() - 1 - 10, 'q') + ".part9.kiv";
  const std::string first = path + "/" + name;
  {
    std::FILE* f = std::fopen(first.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(set.files[0].data(), 1, set.files[0].size(), f);
    std::fclose(f);
  }
  ASSERT_EQ(first.size(), 1023u);
  struct Cleanup {
    std::string root;
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(root, ignored);
    }
  } cleanup{dir.Path("long")};
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(first.c_str()));
  UnpackStream stream;
  const StreamRead got = ReadEntry(reader, stream);
  EXPECT_EQ(got.result, -1);
  EXPECT_TRUE(stream.NextVolumeMissing());
  // No longer name is ever formed: the prompt offers only the extension-style name,
  // which fits, and its refusal makes the volume missing.
  ASSERT_EQ(hooks.asked.size(), 1u);
  EXPECT_EQ(hooks.asked[0], first.substr(0, first.size() - 3) + "k00");
  ASSERT_EQ(hooks.errors.size(), 1u);
  EXPECT_TRUE(reader.IsOpen());
}

TEST(VolumeSwitch, EndBlockSwitchReadsTheFirstBlockOfTheNextVolume) {
  PromptHooks hooks;
  Folder dir;
  const Bytes a = {1, 2, 3};
  const std::string first = dir.Put(
      "setB.part1.kiv",
      Concat({kMarker, MainHeader(kNumberNaming), Part(0, a, Crc(a), 3), EndBlock(true)}));
  dir.Put("setB.part2.kiv",
          Concat({kMarker, MainHeader(kNumberNaming), Part(0, a, Crc(a), 3), EndBlock(false)}));
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(first.c_str()));
  ASSERT_GT(reader.FetchHeader(), 0);
  reader.SkipToNextBlock();
  ASSERT_GT(reader.FetchHeader(), 0);
  ASSERT_EQ(reader.currentType, 0x7B);
  ASSERT_TRUE(SwitchToNextVolume(reader, nullptr));
  EXPECT_EQ(reader.currentType, 0x74);
  EXPECT_EQ(reader.Tell(), static_cast<uint64_t>(reader.PackedDataPos()));
  EXPECT_EQ(std::string(reader.NarrowName()), dir.Path("setB.part2.kiv"));
}

}  // namespace
