// The reference archives (written by an independent writer of the format) extracted through
// the whole driver: exit code, every file and folder with size, SHA-256 and modification
// time, and nothing outside the destination.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>

#include "platform/DirScan.h"
#include "platform/TimeStamp.h"
#include "tests/archive/MiniJson.h"
#include "tests/extract/ExtractTestSupport.h"

namespace extract_test {
namespace {

// KIV_SOURCE_DIR comes from the build. The suite sits one level above it, beside the source tree.
const std::string kSuite = std::string(KIV_SOURCE_DIR) + "/../shared/reference-archives";

// Reads the whole file in binary. On failure it returns false and leaves out untouched.
bool ReadText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return true;
}

#ifndef _WIN32
// "YYYY-MM-DD hh:mm:ss" (local time) as a file time.
FileTime ParseStamp(const std::string& text) {
  FileStamp stamp;
  // All six fields must parse; anything else gives 0, which will not match a real file time.
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &stamp.year, &stamp.month, &stamp.day,
                  &stamp.hour, &stamp.minute, &stamp.second) != 6) {
    return 0;
  }
  return stamp.ToFileTime();
}
#endif

class ReferenceExtractTest : public ExtractTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // TZ is set before the base SetUp and before any extraction, so the local-time conversions in
  // both the extractor and ParseStamp use UTC.
  void SetUp() override {
#ifndef _WIN32
    // The manifest's times are local times of a run in UTC.
    setenv("TZ", "UTC", 1);
    tzset();
#endif
    ExtractTest::SetUp();
  }
};

TEST_P(ReferenceExtractTest, MatchesTheManifest) {
  std::string text;
  // A build without the reference suite skips instead of failing.
  if (!ReadText(kSuite + "/manifest.json", text)) GTEST_SKIP() << "no reference archives";
  mini_json::Value manifest;
  mini_json::Parser parser(text);
  ASSERT_TRUE(parser.Parse(manifest));
  const mini_json::Value* found = nullptr;
  // If two cases share a name, the last one wins.
  for (const auto& c : manifest["cases"].items) {
    if (c["name"].text == GetParam()) found = &c;
  }
  // A parameter that names no case in the manifest fails the test here.
  ASSERT_NE(nullptr, found);
  const mini_json::Value& c = *found;
  const fs::path tempDir = fs::temp_directory_path();
  // The probes are deleted first so that leftovers from an earlier run cannot make the final check
  // fail.
  const char* probes[] = {"kiv_escape_probe_abs.txt", "kiv_escape_probe_rel.txt"};
  for (const char* probe : probes) {
    std::error_code ec;
    fs::remove(tempDir / probe, ec);
  }

  // Only the first archive listed for a case is extracted.
  const std::string archive = kSuite + "/archives/" + c["archives"].items[0].text;
  ExtractSettings settings;
  const std::string password = c["password"].text;
  // The pointer refers to the local string, which outlives the Extract call below. An empty
  // manifest password leaves the settings' default.
  if (!password.empty()) settings.password = password.c_str();
  const int32_t code = Extract(archive, settings);
  EXPECT_FALSE(ended);
  EXPECT_EQ(static_cast<int32_t>(c["exit_code"].number), code);

  std::vector<std::string> expected;
  for (const auto& item : c["tree"].items) {
    std::string path = item["path"].text;
    fs::path where = dest / fs::u8path(path);
    if (item["type"].text == "dir") {
      EXPECT_TRUE(fs::is_directory(where)) << path;
      // Folders get a trailing "/" to match ListTree's form for folders.
      path += "/";
    } else {
      const Bytes data = ReadAll(where);
      EXPECT_TRUE(fs::is_regular_file(where)) << path;
      EXPECT_EQ(static_cast<size_t>(item["size"].number), data.size()) << path;
      EXPECT_EQ(item["sha256"].text, Sha256Hex(data)) << path;
    }
#ifndef _WIN32
    if (item.Has("mtime")) {
      FoundFile info;
      ASSERT_TRUE(FindOne(where.string().c_str(), nullptr, info)) << path;
      EXPECT_EQ(ParseStamp(item["mtime"].text), info.rawModified) << path;
    }
#endif
    // The UTF-8 manifest path is converted to the native narrow form, which ListTree also returns.
    expected.push_back(fs::u8path(path).string());
  }
  // Sorted, so the comparison does not depend on the order of the manifest's tree.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, ListTree(dest));

  // Nothing beside the destination, nothing in the temporary folder.
  EXPECT_EQ((std::vector<std::string>{"dest/"}), [&] {
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(root)) top.push_back(e.path().filename().string() + "/");
    return top;
  }());
  // The probes would only appear if an entry escaped into the temporary folder.
  for (const char* probe : probes) EXPECT_FALSE(fs::exists(tempDir / probe)) << probe;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceExtractTest,
                         ::testing::Values("stored_basic", "lz_text", "lz_codes", "filter_vm",
                                           "solid_basic", "names_unicode", "paths_unsafe",
                                           "dmg_data_crc", "enc_entries"));

}  // namespace
}  // namespace extract_test

namespace extract_test {
namespace {

class SolidSkipTest : public ExtractTest {};

// A user-kept solid entry is still decoded, because later entries copy from its data. Those
// entries are checked against their hashes while first.txt keeps the user's bytes.
TEST_F(SolidSkipTest, EntryKeptByTheUserIsStillDecodedForTheFollowingOnes) {
  std::string text;
  if (!ReadText(kSuite + "/manifest.json", text)) GTEST_SKIP() << "no reference archives";
  mini_json::Value manifest;
  mini_json::Parser parser(text);
  ASSERT_TRUE(parser.Parse(manifest));
  const mini_json::Value* solid = nullptr;
  for (const auto& c : manifest["cases"].items) {
    if (c["name"].text == "solid_basic") solid = &c;
  }
  ASSERT_NE(nullptr, solid);
  // Every later entry copies from first.txt's data in the window.
  WriteAll(dest / "first.txt", TextBytes("mine"));
  // Refusing the replace keeps "mine" on disk while the decoder still has to process first.txt's
  // data.
  hooks.replaceAnswers = {ReplaceNo};
  EXPECT_EQ(0, Extract(kSuite + "/archives/solid_basic/solid_basic.kiv"));
  EXPECT_TRUE(hooks.errors.empty());
  EXPECT_EQ(TextBytes("mine"), ReadAll(dest / "first.txt"));
  for (const auto& item : (*solid)["tree"].items) {
    // Folders and first.txt have no hash to compare here.
    if (item["type"].text != "file" || item["path"].text == "first.txt") continue;
    SCOPED_TRACE(item["path"].text);
    EXPECT_EQ(item["sha256"].text, Sha256Hex(ReadAll(dest / fs::u8path(item["path"].text))));
  }
}

TEST_F(SolidSkipTest, TestCommandChecksEveryEntryOfTheReferenceArchives) {
  ExtractSettings settings;
  settings.testOnly = true;
  for (const char* name : {"solid_basic/solid_basic.kiv", "filter_vm/filter_vm.kiv"}) {
    SCOPED_TRACE(name);
    ::Run() = RunState();
    const std::string path = kSuite + "/archives/" + name;
    // A missing archive skips the remaining checks of this test.
    if (!fs::exists(path)) GTEST_SKIP() << "no reference archives";
    EXPECT_EQ(0, Extract(path, settings));
  }
  ::Run() = RunState();
  // The damaged reference archive fails in test mode with ExitDamaged and still writes nothing.
  EXPECT_EQ(ExitDamaged, Extract(kSuite + "/archives/dmg_data_crc/dmg_data_crc.kiv", settings));
  EXPECT_TRUE(ListTree(dest).empty());
}

}  // namespace
}  // namespace extract_test

namespace extract_test {
namespace {

class PasswordTest : public ExtractTest {
 protected:
  std::string Archive() const { return kSuite + "/archives/enc_entries/enc_entries.kiv"; }
};

TEST_F(PasswordTest, AskedOnceForTheWholeRun) {
  if (!fs::exists(Archive())) GTEST_SKIP() << "no reference archives";
  // One prompt answer must serve every encrypted entry of the run.
  hooks.password = "Kiv-Pa55w0rd";
  EXPECT_EQ(0, Extract(Archive()));
  EXPECT_EQ(1, hooks.passwordAsks);
  EXPECT_TRUE(hooks.errors.empty());
  // ListTree counts both folders and files, seven in all.
  EXPECT_EQ(7u, ListTree(dest).size());
}

TEST_F(PasswordTest, WrongPasswordFailsEveryEncryptedEntryAndKeepsNone) {
  if (!fs::exists(Archive())) GTEST_SKIP() << "no reference archives";
  ExtractSettings settings;
  settings.password = "not-the-password";
  // A wrong password given up front means no prompt, and every encrypted entry with data fails its
  // CRC.
  EXPECT_EQ(ExitDamaged, Extract(Archive(), settings));
  EXPECT_EQ(0, hooks.passwordAsks);
  // Only the plain entry, and the empty encrypted one (no data, so its CRC holds) remain.
  EXPECT_EQ((std::vector<std::string>{"plain.txt", "secret_empty.txt"}), ListTree(dest));
  ASSERT_FALSE(hooks.errors.empty());
  for (const std::string& line : hooks.errors) {
    // Each error line must be the encrypted-file CRC variant, never a plain CRC or another
    // failure.
    EXPECT_NE(std::string::npos, line.find(Ansi("CRC 失败(密码错误?)"))) << line;
  }
}

}  // namespace
}  // namespace extract_test
