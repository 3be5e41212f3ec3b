// The reader against the reference archives, which an independent writer made: every archive
// walks to its end without a complaint, stored data lies where the reader says, and the
// entries of three cases match the manifest (names, types, sizes, times).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "archive/ArchiveComment.h"
#include "archive/ArchiveReader.h"
#include "ArchiveTestSupport.h"
#include "MiniJson.h"
#include "platform/CodePage.h"

namespace {

using namespace archive_test;

const std::string kSuite = std::string(KIV_SOURCE_DIR) + "/../shared/reference-archives";

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

struct Listed {
  std::string name;  // UTF-8 with backslashes
  bool directory;
  uint64_t size;
  std::string mtime;  // "YYYY-MM-DD hh:mm:ss"
};

std::string EntryNameUtf8(const EntryBlock& e) {
  char out[4 * kPathCapacity];
  if (e.wideName[0] != 0) {
    if (Utf16ToUtf8(e.wideName, out, sizeof out)) return out;
    return "";
  }
  if (OemToAnsi(e.name, out, sizeof out)) return out;
  return e.name;
}

std::string StampText(const FileStamp& s) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", s.year, s.month, s.day, s.hour,
                s.minute, s.second);
  return text;
}

// Walks an archive; every header must be sound. Stored entries in one volume have their data CRC
// checked through PackedDataPos.
std::vector<Listed> Walk(const std::string& path, bool* sawEnd,
                         std::vector<std::string>* crcMismatches = nullptr) {
  std::vector<Listed> listed;
  ArchiveReader reader;
  EXPECT_TRUE(reader.Open(path.c_str())) << path;
  if (!reader.IsOpen()) return listed;
  *sawEnd = false;
  while (reader.FetchHeader() > 0) {
    if (reader.currentType == BlockEnd) {
      *sawEnd = true;
      break;
    }
    if (reader.currentType == BlockEntry) {
      const EntryBlock& e = reader.entry;
      listed.push_back({EntryNameUtf8(e), e.IsDirectory(), e.fullUnpackedSize, StampText(e.modified)});
      if (e.method == MethodStored && !e.Has(Encrypted) && !e.Has(ContinuesInNext) &&
          !e.Has(ContinuedFromPrevious) && !e.IsDirectory()) {
        std::vector<uint8_t> data(static_cast<size_t>(e.fullPackedSize));
        reader.SeekToPackedData();
        EXPECT_EQ(reader.Read(data.data(), data.size()), static_cast<int64_t>(data.size()));
        if (Crc32(data.data(), data.size()) != e.dataCrc) {
          if (crcMismatches != nullptr) crcMismatches->push_back(e.name);
          else ADD_FAILURE() << "data CRC of " << e.name;
        }
      }
    }
    reader.SkipToNextBlock();
  }
  EXPECT_FALSE(reader.brokenHeader) << path;
  return listed;
}

class ReferenceArchives : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    if (!ReadWholeFile(kSuite + "/manifest.json", text)) GTEST_SKIP() << "no reference archives";
    mini_json::Parser parser(text);
    ASSERT_TRUE(parser.Parse(manifest));
  }
  const mini_json::Value* Case(const std::string& name) {
    for (const auto& c : manifest["cases"].items) {
      if (c["name"].text == name) return &c;
    }
    return nullptr;
  }
  mini_json::Value manifest;
};

TEST_F(ReferenceArchives, EveryArchiveWalksToItsEnd) {
  for (const auto& c : manifest["cases"].items) {
    for (const auto& archive : c["archives"].items) {
      InstalledHooks hooks;
      bool sawEnd = false;
      std::vector<std::string> mismatches;
      Walk(kSuite + "/archives/" + archive.text, &sawEnd, &mismatches);
      // One stored entry of the damaged-data case has a wrong data CRC on purpose.
      const std::vector<std::string> expected =
          c["name"].text == "dmg_data_crc" ? std::vector<std::string>{"f1.txt"} : std::vector<std::string>{};
      EXPECT_EQ(mismatches, expected) << archive.text;
      EXPECT_TRUE(sawEnd) << archive.text;
      EXPECT_TRUE(hooks.errors.empty()) << archive.text;
      EXPECT_EQ(hooks.ExitCode(), ExitOk) << archive.text;
    }
  }
}

std::string Backslashed(std::string path) {
  for (char& ch : path) {
    if (ch == '/') ch = '\\';
  }
  return path;
}

// The manifest lists the extracted tree; `suffixOnly` accepts an archive name that ends in the
// manifest path after a separator or colon (names whose unsafe prefix the extractor strips).
void CompareWithManifest(const mini_json::Value& c, const std::vector<Listed>& listed, bool suffixOnly) {
  std::vector<bool> used(c["tree"].items.size(), false);
  for (const Listed& entry : listed) {
    bool matched = false;
    for (size_t i = 0; i < c["tree"].items.size(); ++i) {
      const auto& item = c["tree"].items[i];
      const std::string want = Backslashed(item["path"].text);
      bool nameMatches = entry.name == want;
      if (!nameMatches && suffixOnly && entry.name.size() > want.size() &&
          entry.name.compare(entry.name.size() - want.size(), want.size(), want) == 0) {
        const char before = entry.name[entry.name.size() - want.size() - 1];
        nameMatches = before == '\\' || before == ':';
      }
      if (!nameMatches) continue;
      matched = true;
      used[i] = true;
      EXPECT_EQ(entry.directory, item["type"].text == "dir") << entry.name;
      if (!entry.directory) {
        EXPECT_EQ(entry.size, static_cast<uint64_t>(item["size"].number)) << entry.name;
      }
      if (item.Has("mtime")) {
        EXPECT_EQ(entry.mtime, item["mtime"].text) << entry.name;
      }
      break;
    }
    EXPECT_TRUE(matched) << "not in the manifest: " << entry.name;
  }
  for (size_t i = 0; i < used.size(); ++i) {
    const auto& item = c["tree"].items[i];
    if (item["type"].text == "file") {
      EXPECT_TRUE(used[i]) << "missing: " << item["path"].text;
    }
  }
}

TEST_F(ReferenceArchives, EntriesMatchTheManifest) {
  const struct {
    const char* name;
    bool suffixOnly;
    size_t entries;
  } cases[] = {{"stored_basic", false, 9}, {"names_unicode", false, 11}, {"paths_unsafe", true, 16}};
  for (const auto& k : cases) {
    const mini_json::Value* c = Case(k.name);
    ASSERT_NE(c, nullptr) << k.name;
    InstalledHooks hooks;
    bool sawEnd = false;
    const std::vector<Listed> listed = Walk(kSuite + "/archives/" + (*c)["archives"].items[0].text, &sawEnd);
    EXPECT_EQ(listed.size(), k.entries) << k.name;
    CompareWithManifest(*c, listed, k.suffixOnly);
  }
}

TEST_F(ReferenceArchives, CommentBlocks) {
  const mini_json::Value* c = Case("comment_lz");
  ASSERT_NE(c, nullptr);
  InstalledHooks hooks;
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open((kSuite + "/archives/" + (*c)["archives"].items[0].text).c_str()));
  EXPECT_TRUE(reader.hasComment);
  // The comment is the packed "CMT" block right after the main block, not the stored one
  // after the first entry.
  reader.Seek(reader.sfxOffset + 20, SeekBegin);
  ASSERT_GT(reader.FindServiceBlock("CMT"), 0);
  EXPECT_EQ(reader.service.unpackedSize, static_cast<uint32_t>((*c)["comment"]["size"].number));
  EXPECT_EQ(reader.service.method, 0x33);
  EXPECT_EQ(reader.computedHeadCrc, reader.service.head.headCrc);

  // Unpacked with version 29 into memory: the manifest's text, byte for byte.
  GrowArray<uint8_t> text;
  ASSERT_TRUE(ReadComment(reader, text));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text.items), text.count), (*c)["comment"]["text"].text);
  EXPECT_TRUE(hooks.errors.empty());
  EXPECT_EQ(hooks.ExitCode(), ExitOk);
}

}  // namespace
