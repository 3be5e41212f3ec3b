/*
 * Checks the run's error reporting: how recorded exit codes merge, which log line each report
 * writes, whether a report returns or ends the run and with which code, what EndRun cleans up, and
 * which code a run finishes with. The fixture tests work on the global ::Run() state, which is
 * reset before and after each test. They also use MessageBoxHooks, which record log lines and
 * events and end the run by throwing RunEnded; EndCode catches it. The hooks' retry prompt
 * overwrites the last error, so the tests can see that reporting hands the caller's value back.
 * The death test alone uses the default hooks, which print and exit the process.
 */
#include "run/ErrorReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "run/LastError.h"
#include "run/RunState.h"
#include "crypt/KeyDerivation.h"
#include "crypt/SecureWipe.h"
#include "run/DiskFile.h"
#include "run/RunHooks.h"
#include "tests/common/RecordingHooks.h"
#include "tests/common/AnsiText.h"
#include "ui/Messages.h"

namespace {

using test_hooks::RunEnded;

// The recording hooks whose retry prompt changes the last error, as a message box may.
class MessageBoxHooks : public test_hooks::RecordingHooks {
 public:
  // Overwriting the last error during the prompt lets the tests see that AskRetryWrite puts the
  // caller's value back.
  MessageBoxHooks() {
    onRetryAsked = [] { RestoreLastError(12345); };
  }
};

class ErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::Run() = RunState();
    // Installs these hooks so reports are recorded and the run ends by a RunEnded throw.
    SetRunHooks(&hooks);
    // No message table: each text is shown as built in.
    UseMessageTable(nullptr);
  }
  void TearDown() override {
    // Restores the default hooks so no pointer to this fixture's hooks outlives it.
    SetRunHooks(nullptr);
    ::Run() = RunState();
  }
  // Runs an operation that must end the run; returns the code it ended with (-1: it returned).
  int32_t EndCode(const std::function<void()>& operation) {
    // An operation that ends the run throws RunEnded from the hooks; one that returns yields -1,
    // the value the case tables use for returning operations.
    try {
      operation();
    } catch (const RunEnded& ended) {
      return ended.code;
    }
    return -1;
  }

  MessageBoxHooks hooks;
};

TEST_F(ErrorReportTest, MergeRule) {
  struct Case {
    std::vector<int32_t> codes;
    int32_t merged;
  };
  // As the cases show, ExitMinor and ExitUserBreak only replace ExitOk, ExitFatal replaces ExitOk
  // and ExitMinor only, and each other code listed replaces the code recorded before it.
  const Case cases[] = {
      {{}, ExitOk},
      {{ExitDamaged, ExitCreateFailed}, ExitCreateFailed},
      {{ExitCreateFailed, ExitDamaged}, ExitDamaged},
      {{ExitDamaged, ExitMinor}, ExitDamaged},
      {{ExitCreateFailed, ExitMinor}, ExitCreateFailed},
      {{ExitDamaged, ExitFatal}, ExitDamaged},
      {{ExitMinor, ExitFatal}, ExitFatal},
      {{ExitFatal, ExitMinor}, ExitFatal},
      {{ExitFatal, ExitFatal}, ExitFatal},
      {{ExitUserBreak}, ExitUserBreak},
      {{ExitUserBreak, ExitMinor}, ExitUserBreak},
      {{ExitMinor, ExitUserBreak}, ExitMinor},
      {{ExitDamaged, ExitUserBreak}, ExitDamaged},
      {{ExitUserBreak, ExitDamaged}, ExitDamaged},
      {{ExitUserBreak, ExitFatal}, ExitUserBreak},
      {{ExitWriteFailed, ExitFatal}, ExitWriteFailed},
      {{ExitNoMemory, ExitOpenFailed}, ExitOpenFailed},
      {{ExitOpenFailed, ExitNoMemory}, ExitNoMemory},
      {{ExitMinor, ExitMinor, ExitWriteFailed, ExitMinor}, ExitWriteFailed},
  };
  for (const Case& c : cases) {
    // Codes merge into global state, so each case starts from ExitOk.
    ResetErrors();
    std::string trace;
    for (int32_t code : c.codes) {
      RecordExitCode(code);
      trace += std::to_string(code) + " ";
    }
    EXPECT_EQ(::Run().errorState.exitCode, c.merged) << "codes: " << trace;
  }
}

TEST_F(ErrorReportTest, ResetErrorsClearsTheCode) {
  RecordExitCode(ExitDamaged);
  ResetErrors();
  EXPECT_EQ(::Run().errorState.exitCode, ExitOk);
  RecordExitCode(ExitMinor);
  EXPECT_EQ(::Run().errorState.exitCode, ExitMinor);
}

TEST_F(ErrorReportTest, ReportOperationsWriteTheirLineAndEndAsTheySay) {
  struct Case {
    const char* what;
    std::function<void()> operation;
    const char* line;  // null: no line
    int32_t endCode;   // -1: returns
  };
  // Open and create failures log and return; the others log, except seek, and end the run with the
  // listed code.
  const Case cases[] = {
      {"open", [] { ReportOpenFailure("a.txt"); }, "无法打开 a.txt", -1},
      {"create", [] { ReportCreateFailure("dir\\b.txt"); }, "无法创建 dir\\b.txt", -1},
      {"read", [] { FailRead("c.bin"); }, "文件 c.bin 读取错误", ExitFatal},
      {"write", [] { FailWrite("d.bin"); }, "文件 d.bin 写入错误。磁盘可能已满", ExitWriteFailed},
      {"close", [] { FailClose("e.bin"); }, "文件关闭错误", ExitFatal},
      {"seek", [] { FailSeek(); }, nullptr, ExitFatal},
      {"memory", [] { OutOfMemory(); }, "没有足够的内存", ExitNoMemory},
  };
  for (const Case& c : cases) {
    // Resets the run state per case; assigning fresh hooks keeps the address SetUp registered.
    SetUp();
    hooks = MessageBoxHooks();
    int32_t code = EndCode(c.operation);
    EXPECT_EQ(code, c.endCode) << c.what;
    if (c.line != nullptr) {
      ASSERT_EQ(hooks.errors.size(), 1u) << c.what;
      EXPECT_EQ(hooks.errors[0], Ansi(c.line)) << c.what;
      // Each logged line adds one to errorCount.
      EXPECT_EQ(::Run().errorCount, 1) << c.what;
    } else {
      EXPECT_TRUE(hooks.errors.empty()) << c.what;
      EXPECT_EQ(::Run().errorCount, 0) << c.what;
    }
    if (c.endCode >= 0) {
      // The user gets to read the log before the process ends, and the code is recorded.
      EXPECT_EQ(hooks.events, (std::vector<std::string>{"wait", "end:" + std::to_string(c.endCode)})) << c.what;
      EXPECT_EQ(::Run().errorState.exitCode, c.endCode) << c.what;
    } else {
      EXPECT_TRUE(hooks.events.empty()) << c.what;
      EXPECT_EQ(::Run().errorState.exitCode, ExitOk) << c.what;  // the caller records a code
    }
  }
}

TEST_F(ErrorReportTest, NothingIsWrittenAfterAStopExceptOutOfMemory) {
  ::Run().stopState = StopCancelled;
  // After a cancel, reports write no line and count nothing, while FailRead still ends the run.
  ReportOpenFailure("a");
  ReportCreateFailure("b");
  UiError(TextCrcFailed, "c");
  EXPECT_EQ(EndCode([] { FailRead("d"); }), ExitFatal);
  EXPECT_TRUE(hooks.errors.empty());
  EXPECT_EQ(::Run().errorCount, 0);

  // Out of memory is the one report still logged and counted after the stop.
  EXPECT_EQ(EndCode([] { OutOfMemory(); }), ExitNoMemory);
  EXPECT_EQ(hooks.errors, std::vector<std::string>{Ansi("没有足够的内存")});
  EXPECT_EQ(::Run().errorCount, 1);
}

TEST_F(ErrorReportTest, EndRunExitsWithItsOwnCode) {
  // Cancel after a CRC failure: the merged code stays 3, the process ends with 255.
  RecordExitCode(ExitDamaged);
  // EndRun's own code goes to the process but is not merged into the recorded code.
  EXPECT_EQ(EndCode([] { EndRun(ExitUserBreak); }), ExitUserBreak);
  EXPECT_EQ(::Run().errorState.exitCode, ExitDamaged);
}

TEST_F(ErrorReportTest, EndRunClosesAndDeletesFilesBeingCreated) {
  // Removed first so a file left by an earlier run cannot satisfy the check.
  std::string name = std::string(KIV_BINARY_DIR) + "/error-report-endrun.tmp";
  std::remove(name.c_str());
  DiskFile file;
  ASSERT_TRUE(file.CreateNew(name.c_str()));
  file.Write("abc", 3);
  // Ending the run while the file is still being created closes it and deletes it from disk.
  EXPECT_EQ(EndCode([] { EndRun(ExitWriteFailed); }), ExitWriteFailed);
  EXPECT_FALSE(file.IsOpen());
  FILE* f = std::fopen(name.c_str(), "rb");
  EXPECT_EQ(f, nullptr) << "the unfinished file was kept";
  if (f != nullptr) std::fclose(f);
}

TEST_F(ErrorReportTest, EndRunWipesPasswordsAndKeys) {
  // The owners' destructors never run on this way out: the run's password, every registered
  // password or key buffer and the derived-key cache are wiped before the process ends.
  std::strcpy(::Run().password, "run secret");
  char entryPassword[16] = "entry secret";
  SecretRegion region(entryPassword, sizeof entryPassword);
  DecryptContext context;
  // Deriving once fills the cache and adds one to the computation counter.
  DeriveKey(context, "cached", nullptr, true, false);
  const uint32_t derived = DerivedKeyComputations();
  EXPECT_EQ(EndCode([] { EndRun(ExitFatal); }), ExitFatal);
  EXPECT_EQ(0, ::Run().password[0]);
  for (char c : entryPassword) EXPECT_EQ(0, c);
  DeriveKey(context, "cached", nullptr, true, false);
  // Deriving the same key again costs one more computation, so the cache was emptied.
  EXPECT_EQ(derived + 1, DerivedKeyComputations());
}

TEST_F(ErrorReportTest, NamesAreDataNeverFormats) {
  // Percent sequences in names and lines come out literally; UiError's line puts the name in
  // quotes.
  ReportOpenFailure("%s%n%x%%");
  UiError(TextHeaderDamaged, "%d\"%s");
  LogError("%n%s 100%");
  EXPECT_EQ(hooks.errors, (std::vector<std::string>{Ansi("无法打开 %s%n%x%%"),
                                                        Ansi("文件\"%d\"%s\"头损坏"), "%n%s 100%"}));
  EXPECT_EQ(::Run().errorCount, 3);
}

TEST_F(ErrorReportTest, ATranslatedTextCannotInjectDirectives) {
  // A table that turns text 109 into a string full of directives: the translation takes other
  // arguments than the text, so it is not used and the text is shown as built in.
  char key[9];
  // The table key of the built-in open-failure text, so the entry below targets exactly that text.
  MessageKey(Ansi("无法打开 %s").c_str(), nullptr, TextKindString, key);
  std::string block = std::string(key) + "=\"%n%x[%s]%d%%%\"";
  MessageTable table;
  struct Source : MessageSource {
    std::string data;
    // Serves the string as a positioned source: 0 at or past its end, else as many bytes as
    // remain, up to count.
    int64_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
      if (offset >= data.size()) return 0;
      size_t n = std::min(count, data.size() - static_cast<size_t>(offset));
      std::memcpy(buffer, data.data() + offset, n);
      return static_cast<int64_t>(n);
    }
  } source;
  // The marker line, the one entry, then trailing spaces.
  source.data = "***messages***\n" + block + "\n" + std::string(32, ' ');
  ASSERT_TRUE(LoadMessageTableFrom(table, source));
  UseMessageTable(&table);
  ReportOpenFailure("name");
  UseMessageTable(nullptr);
  EXPECT_EQ(hooks.errors, std::vector<std::string>{Ansi("无法打开 name")});
}

TEST_F(ErrorReportTest, LogErrorCountsAndSkips) {
  LogError(nullptr);  // counts only
  EXPECT_TRUE(hooks.errors.empty());
  EXPECT_EQ(::Run().errorCount, 1);
  LogError("");  // nothing at all
  EXPECT_EQ(::Run().errorCount, 1);
  // A 3000-byte line is cut to 1023 bytes and counts once.
  std::string longLine(3000, 'x');
  LogError(longLine.c_str());
  ASSERT_EQ(hooks.errors.size(), 1u);
  EXPECT_EQ(hooks.errors[0].size(), 1023u);
  EXPECT_EQ(::Run().errorCount, 2);
}

TEST_F(ErrorReportTest, TextsMissingFromTheTableWriteNothing) {
  // Ids with no text log nothing and add no count.
  UiError(static_cast<TextId>(122), "x");  // an unused id
  UiError(static_cast<TextId>(9999), "x");
  EXPECT_TRUE(hooks.errors.empty());
  EXPECT_EQ(::Run().errorCount, 0);
}

TEST_F(ErrorReportTest, FinishRunExitCode) {
  struct Case {
    int32_t recorded;
    int32_t errorCount;
    int32_t stopState;
    int32_t result;
  };
  // With nothing recorded, logged lines give ExitMinor even after a stop, and a stop alone gives
  // ExitUserBreak; a recorded code wins over both, and the result is stored as the recorded code.
  const Case cases[] = {
      {ExitOk, 0, StopActive, ExitOk},
      {ExitOk, 2, StopActive, ExitMinor},       // lines logged, nothing recorded
      {ExitDamaged, 1, StopActive, ExitDamaged},
      {ExitOk, 0, StopCancelled, ExitUserBreak},
      {ExitOk, 0, StopDismissed, ExitUserBreak},
      {ExitOk, 1, StopCancelled, ExitMinor},    // an error is not hidden by the stop
      {ExitCreateFailed, 0, StopCancelled, ExitCreateFailed},
  };
  for (const Case& c : cases) {
    ::Run() = RunState();
    ::Run().errorState.exitCode = c.recorded;
    ::Run().errorCount = c.errorCount;
    ::Run().stopState = c.stopState;
    EXPECT_EQ(FinishRunExitCode(), c.result) << c.recorded << " " << c.errorCount << " " << c.stopState;
    EXPECT_EQ(::Run().errorState.exitCode, c.result);
  }
}

TEST_F(ErrorReportTest, AskRetryWriteAsksAndKeepsTheLastError) {
  hooks.retryAnswers = {true, false};
  // The hook sets 12345 during each prompt; AskRetryWrite still hands 28 back.
  RestoreLastError(28);
  EXPECT_TRUE(AskRetryWrite("out.bin"));
  EXPECT_EQ(SaveLastError(), 28u);
  EXPECT_EQ(hooks.retryNames, std::vector<std::string>{"out.bin"});
  EXPECT_FALSE(AskRetryWrite("out.bin"));
  EXPECT_EQ(SaveLastError(), 28u);
}

TEST_F(ErrorReportTest, UiErrorKeepsTheLastError) {
  RestoreLastError(5);
  // Logging the create failure must leave the last error at 5.
  ReportCreateFailure("x");
  EXPECT_EQ(SaveLastError(), 5u);
}

TEST(ErrorReportDeathTest, DefaultHooksPrintTheLineAndExitWithTheCode) {
  // The threadsafe style reruns this test in a fresh child process, so the state set below is
  // rebuilt there before each death check.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SetRunHooks(nullptr);
  ::Run() = RunState();
  // The printed line must contain the file name, and the process exits with ExitWriteFailed.
  EXPECT_EXIT(FailWrite("full.bin"), ::testing::ExitedWithCode(ExitWriteFailed),
              "full.bin");
  // A seek failure only has to exit with ExitFatal; its output is not checked.
  EXPECT_EXIT(FailSeek(), ::testing::ExitedWithCode(ExitFatal), "");
}

}  // namespace
