// Existing targets: each answer of the replace prompt, the overwrite modes, the run-wide
// choices, renames, and a folder entry whose name is taken by a file.
#include <gtest/gtest.h>

#include <algorithm>

#include "extract/ExistingFiles.h"
#include "run/DiskFile.h"
#include "tests/extract/ExtractTestSupport.h"

namespace extract_test {
namespace {

class ExistingFilesTest : public ExtractTest {
 protected:
  // One new entry and one for the existing target, so that the run has something extracted.
  Bytes ArchiveOver(const std::string& name) {
    // The entry for the existing target comes before fresh.txt. The cancel test relies on this
    // order to show that nothing after the prompt is extracted.
    return ArchiveBytes()
        .Stored(name, TextBytes("from archive"))
        .Stored("fresh.txt", TextBytes("fresh"))
        .End();
  }
};

TEST_F(ExistingFilesTest, AnswersAndModes) {
  struct Case {
    const char* what;
    int32_t mode;
    std::vector<ReplaceAnswer> answers;
    int asks;
    const char* content;  // what a.txt holds afterwards
  };
  // ReplaceNotShown still counts as one ask, but it keeps the old file just as No does. The modes
  // Always and Never decide without calling the prompt at all.
  const Case cases[] = {
      {"ask, Yes", OverwriteAsk, {ReplaceYes}, 1, "from archive"},
      {"ask, No", OverwriteAsk, {ReplaceNo}, 1, "old"},
      {"ask, no prompt possible", OverwriteAsk, {ReplaceNotShown}, 1, "old"},
      {"always", OverwriteAlways, {}, 0, "from archive"},
      {"never", OverwriteNever, {}, 0, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so the folder, the run record and the hooks are reset for each
    // case. Assigning to hooks keeps the same object that SetUp passed to SetRunHooks.
    fs::remove_all(dest);
    fs::create_directories(dest);
    ::Run() = RunState();
    hooks = RecordingHooks();
    hooks.replaceAnswers = c.answers;
    WriteAll(dest / "a.txt", TextBytes("old"));
    ExtractSettings settings;
    settings.overwriteMode = c.mode;
    // The exit code is 0 even when a.txt is kept, because fresh.txt is still extracted. Compare
    // SkippedOnlyEntryEndsWithOne.
    EXPECT_EQ(0, Extract(WriteArchive(ArchiveOver("a.txt")), settings));
    EXPECT_TRUE(hooks.errors.empty());
    EXPECT_EQ(static_cast<size_t>(c.asks), hooks.replaceAsked.size());
    EXPECT_EQ(TextBytes(c.content), ReadAll(dest / "a.txt"));
    // A kept file is not left in the log as extracted: a line says it was skipped.
    const bool kept = std::string(c.content) == "old";
    // Formatting with an empty name gives the prefix of the skip line. isSkipLine accepts a line
    // that starts with that prefix and ends in "a.txt"; the size check keeps compare inside short
    // lines.
    const std::string skipped = Line("正在跳过 %s", "");
    const auto isSkipLine = [&](const std::string& line) {
      return line.rfind(skipped, 0) == 0 && line.size() >= 5 &&
             line.compare(line.size() - 5, 5, "a.txt") == 0;
    };
    EXPECT_EQ(kept ? 1 : 0, std::count_if(hooks.lines.begin(), hooks.lines.end(), isSkipLine));
    // The skip line is the only log line, since extracted entries add none.
    EXPECT_EQ(kept ? 1u : 0u, hooks.lines.size());
    EXPECT_EQ(TextBytes("fresh"), ReadAll(dest / "fresh.txt"));
  }
}

// The choices that hold for the whole run: set before it, or by an "all" answer, after which
// nobody is asked again.
TEST_F(ExistingFilesTest, RunWideChoices) {
  struct Case {
    const char* what;
    int32_t overwriteAll, skipExisting;
    std::vector<ReplaceAnswer> answers;
    size_t asks;
    const char* a;  // what a.txt and b.txt hold afterwards
    const char* b;
  };
  // After an "all" answer only one ask is recorded for two existing files. With a choice set on
  // the run record beforehand, there are none.
  const Case cases[] = {
      {"each on its own", 0, 0, {ReplaceYes, ReplaceNo}, 2, "new a", "old"},
      {"Yes to all", 0, 0, {ReplaceAll}, 1, "new a", "new b"},
      {"No to all", 0, 0, {ReplaceNone}, 1, "old", "old"},
      {"replace all before the run", 1, 0, {}, 0, "new a", "new b"},
      {"keep all before the run", 0, 1, {}, 0, "old", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dest);
    fs::create_directories(dest);
    ::Run() = RunState();
    ::Run().overwriteAll = c.overwriteAll;
    ::Run().skipExisting = c.skipExisting;
    hooks = RecordingHooks();
    hooks.replaceAnswers = c.answers;
    WriteAll(dest / "a.txt", TextBytes("old"));
    WriteAll(dest / "b.txt", TextBytes("old"));
    const Bytes archive = ArchiveBytes()
                              .Stored("a.txt", TextBytes("new a"))
                              .Stored("b.txt", TextBytes("new b"))
                              .Stored("fresh.txt", TextBytes("fresh"))
                              .End();
    // No settings are passed, so only the run record and the scripted answers decide what happens
    // to a.txt and b.txt.
    EXPECT_EQ(0, Extract(WriteArchive(archive)));
    EXPECT_TRUE(hooks.errors.empty());
    EXPECT_EQ(c.asks, hooks.replaceAsked.size());
    EXPECT_EQ(TextBytes(c.a), ReadAll(dest / "a.txt"));
    EXPECT_EQ(TextBytes(c.b), ReadAll(dest / "b.txt"));
    EXPECT_EQ(TextBytes("fresh"), ReadAll(dest / "fresh.txt"));
  }
}

// When the only entry is skipped and nothing is extracted, the run gives ExitMinor without any
// error line.
TEST_F(ExistingFilesTest, SkippedOnlyEntryEndsWithOne) {
  WriteAll(dest / "a.txt", TextBytes("old"));
  hooks.replaceAnswers = {ReplaceNo};
  EXPECT_EQ(ExitMinor,
            Extract(WriteArchive(ArchiveBytes().Stored("a.txt", TextBytes("new")).End())));
  EXPECT_TRUE(hooks.errors.empty());
}

// Cancel ends the run through EndProcess. The stop state records the cancel, and fresh.txt, which
// comes after a.txt, is never written.
TEST_F(ExistingFilesTest, CancelEndsTheRunWithUserBreak) {
  WriteAll(dest / "a.txt", TextBytes("old"));
  hooks.replaceAnswers = {ReplaceCancel};
  EXPECT_EQ(ExitUserBreak, Extract(WriteArchive(ArchiveOver("a.txt"))));
  EXPECT_TRUE(ended);
  EXPECT_EQ(StopCancelled, ::Run().stopState);
  EXPECT_EQ(TextBytes("old"), ReadAll(dest / "a.txt"));
  EXPECT_FALSE(fs::exists(dest / "fresh.txt"));
}

TEST_F(ExistingFilesTest, RenameWithABareNameStaysInTheEntrysFolder) {
  fs::create_directories(dest / "sub");
  WriteAll(dest / "sub" / "a.txt", TextBytes("old"));
  WriteAll(dest / "sub" / "b.txt", TextBytes("old b"));
  // First rename to a name that is taken too: the prompt comes again for it.
  hooks.replaceAnswers = {ReplaceRename, ReplaceRename};
  // One name is used per ReplaceRename answer, in order. b.txt is also taken, so the prompt comes
  // again for sub\b.txt, and c.txt is free.
  hooks.renameTo = {"b.txt", "c.txt"};
  EXPECT_EQ(0, Extract(WriteArchive(ArchiveOver("sub\\a.txt"))));
  ASSERT_EQ(2u, hooks.replaceAsked.size());
  EXPECT_EQ(Target("sub\\a.txt"), hooks.replaceAsked[0]);
  EXPECT_EQ(Target("sub\\b.txt"), hooks.replaceAsked[1]);
  EXPECT_EQ(TextBytes("old"), ReadAll(dest / "sub" / "a.txt"));
  EXPECT_EQ(TextBytes("old b"), ReadAll(dest / "sub" / "b.txt"));
  EXPECT_EQ(TextBytes("from archive"), ReadAll(dest / "sub" / "c.txt"));
}

// A rename that holds a folder part is used as the full target path, so the data lands outside
// dest and a.txt stays as it was.
TEST_F(ExistingFilesTest, RenameWithAFolderPartReplacesTheWholeTarget) {
  WriteAll(dest / "a.txt", TextBytes("old"));
  fs::create_directories(root / "elsewhere");
  hooks.replaceAnswers = {ReplaceRename};
  hooks.renameTo = {(root / "elsewhere" / "moved.txt").string()};
  EXPECT_EQ(0, Extract(WriteArchive(ArchiveOver("a.txt"))));
  EXPECT_EQ(TextBytes("old"), ReadAll(dest / "a.txt"));
  EXPECT_EQ(TextBytes("from archive"), ReadAll(root / "elsewhere" / "moved.txt"));
}

// A 1000-character name fails to create a file: one error line, ExitCreateFailed, a.txt untouched,
// no shortened file in dest, and fresh.txt still extracted.
TEST_F(ExistingFilesTest, RenameThatDoesNotFitIsNotCut) {
  WriteAll(dest / "a.txt", TextBytes("old"));
  hooks.replaceAnswers = {ReplaceRename};
  hooks.renameTo = {std::string(1000, 'n')};
  EXPECT_EQ(ExitCreateFailed, Extract(WriteArchive(ArchiveOver("a.txt"))));
  EXPECT_EQ(TextBytes("old"), ReadAll(dest / "a.txt"));
  EXPECT_EQ((std::vector<std::string>{"a.txt", "fresh.txt"}), ListTree(dest));
  ASSERT_EQ(1u, hooks.errors.size());
}

// A folder entry named like an existing file asks in folder mode. Yes replaces the file with a
// folder. No keeps the file, logs that the folder could not be created, and ends with
// ExitCreateFailed.
TEST_F(ExistingFilesTest, FolderEntryOverAFile) {
  struct Case {
    ReplaceAnswer answer;
    bool folderMade;
    int32_t exitCode;
  };
  for (const Case& c : {Case{ReplaceYes, true, 0}, Case{ReplaceNo, false, ExitCreateFailed}}) {
    SCOPED_TRACE(c.answer);
    fs::remove_all(dest);
    fs::create_directories(dest);
    ::Run() = RunState();
    hooks = RecordingHooks();
    hooks.replaceAnswers = {c.answer};
    WriteAll(dest / "docs", TextBytes("a file"));
    const Bytes archive = ArchiveBytes().Folder("docs").Stored("other.txt", TextBytes("o")).End();
    EXPECT_EQ(c.exitCode, Extract(WriteArchive(archive)));
    ASSERT_EQ(1u, hooks.replaceFolderMode.size());
    EXPECT_TRUE(hooks.replaceFolderMode[0]);
    EXPECT_EQ(c.folderMade, fs::is_directory(dest / "docs"));
    if (!c.folderMade) {
      EXPECT_EQ(TextBytes("a file"), ReadAll(dest / "docs"));
      ASSERT_EQ(1u, hooks.errors.size());
      EXPECT_EQ(Line("无法创建文件夹 %s", Target("docs")), hooks.errors[0]);
    }
  }
}

// An existing folder needs no prompt, and its contents stay as they were.
TEST_F(ExistingFilesTest, ExistingFolderIsKept) {
  fs::create_directories(dest / "docs");
  WriteAll(dest / "docs" / "keep.txt", TextBytes("k"));
  EXPECT_EQ(0, Extract(WriteArchive(ArchiveBytes().Folder("docs").End())));
  EXPECT_TRUE(hooks.replaceAsked.empty());
  EXPECT_EQ(TextBytes("k"), ReadAll(dest / "docs" / "keep.txt"));
}

// Calls PrepareOutputFile directly. It creates both missing folders x and y and opens the file.
// skipped starts true, so the check shows that the call cleared it.
TEST_F(ExistingFilesTest, PrepareMakesMissingFolders) {
  char name[kPathCapacity];
  std::snprintf(name, sizeof name, "%s", Target("x\\y\\z.txt").c_str());
  DiskFile out;
  bool skipped = true;
  EXPECT_TRUE(PrepareOutputFile(&out, name, nullptr, 0, 0, &skipped, OverwriteAsk));
  EXPECT_FALSE(skipped);
  EXPECT_TRUE(out.IsOpen());
  out.Close();
  EXPECT_TRUE(fs::is_regular_file(dest / "x" / "y" / "z.txt"));
  EXPECT_TRUE(hooks.replaceAsked.empty());
}

}  // namespace
}  // namespace extract_test
