// The module's hooks while it runs without a dialog: the stop rule of UiFileStart, the
// prompts' answers when their dialogs cannot be shown (this program has no dialog
// resources), one message per pump, the fatal wait's flags, log lines on the debug channel,
// and the destination made current.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/SfxState.h"
#include "app/module/Destination.h"
#include "app/module/MessageLog.h"
#include "app/module/ModuleHooks.h"

namespace {

// Each test starts and ends with a default RunState, so a stopState set by one test cannot make
// UiFileStart return false in the next. hooks refers to the object TheModuleHooks returns, which
// all tests share.
class ModuleHooksTest : public ::testing::Test {
 protected:
  void SetUp() override { ::Run() = RunState(); }
  void TearDown() override { ::Run() = RunState(); }
  ModuleHooks& hooks = TheModuleHooks();
};

// The second argument does not change the answer while the run is active. Both stop states,
// cancelled and dismissed, turn it into false.
TEST_F(ModuleHooksTest, FileStartGoesOnOnlyWhileTheRunIsActive) {
  EXPECT_TRUE(hooks.UiFileStart("a.txt", false));
  EXPECT_TRUE(hooks.UiFileStart("a.txt", true));
  ::Run().stopState = StopCancelled;
  EXPECT_FALSE(hooks.UiFileStart("a.txt", false));
  ::Run().stopState = StopDismissed;
  EXPECT_FALSE(hooks.UiFileStart("a.txt", false));
}

TEST_F(ModuleHooksTest, PromptsGiveTheirNegativeAnswerWithoutStopping) {
  char password[kPasswordCapacity];
  // The buffer is filled with 'x' first, so the check on password[0] shows that the hook writes an
  // empty string and does not leave the buffer as it was.
  std::memset(password, 'x', sizeof password);
  EXPECT_FALSE(hooks.AskPassword(PasswordForEntry, "secret.txt", password, sizeof password));
  EXPECT_EQ(password[0], '\0');
  EXPECT_FALSE(hooks.AskPassword(PasswordForHeaders, "setup.exe", password, sizeof password));
  char volume[kPathCapacity] = "setup.part2.kiv";
  // Declining the next volume leaves the caller's name untouched.
  EXPECT_FALSE(hooks.UiAskNextVolume(volume));
  EXPECT_STREQ(volume, "setup.part2.kiv");
  // No replace dialog: the prompt counts as not shown and the name stays.
  char name[kPathCapacity] = "dir\\file.txt";
  EXPECT_EQ(hooks.UiAskReplace(name, 0x5A8C3210, false, 12), ReplaceNotShown);
  EXPECT_STREQ(name, "dir\\file.txt");
  // None of the declined prompts sets a stop state.
  EXPECT_EQ(::Run().stopState, StopActive);
}

// Only the test's own message WM_USER + 7 is counted. Everything else goes to the default
// procedure, so messages the system sends to the window do not change the count.
int dispatched = 0;
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_USER + 7) {
    ++dispatched;
    return 0;
  }
  return DefWindowProcA(window, message, w, l);
}

TEST_F(ModuleHooksTest, PumpDispatchesOneWaitingMessageAndNeverWaits) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = CountingProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "KivPumpTest";
  RegisterClassA(&windowClass);
  // HWND_MESSAGE makes a message-only window: it can receive posted messages but is never shown.
  HWND window = CreateWindowA("KivPumpTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  // Messages already waiting for this thread are dispatched first, so the first pump below can
  // only take one of the three posted messages.
  MSG drain;
  while (PeekMessageA(&drain, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&drain);

  dispatched = 0;
  // Three messages are queued. The pump takes at most one per call: 1 after the first call, 3
  // after two more. With the queue empty, a further pump and UiProgress leave the count at 3 and
  // return without blocking.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(PostMessageA(window, WM_USER + 7, 0, 0));
  hooks.PumpOneMessage();
  EXPECT_EQ(dispatched, 1);
  hooks.PumpOneMessage();
  hooks.PumpOneMessage();
  EXPECT_EQ(dispatched, 3);
  hooks.PumpOneMessage();  // an empty queue: returns at once
  hooks.UiProgress(100, 50);
  EXPECT_EQ(dispatched, 3);
  // UiFileStart serves the queue too.
  ASSERT_TRUE(PostMessageA(window, WM_USER + 7, 0, 0));
  EXPECT_TRUE(hooks.UiFileStart("a.txt", false));
  EXPECT_EQ(dispatched, 4);
  DestroyWindow(window);
}

TEST_F(ModuleHooksTest, WaitForCloseMarksTheFatalStopAndReturns) {
  SfxState& state = Sfx();
  state.extracting = 1;
  state.closeOnly = 0;
  state.fatalStop = 0;
  // WaitForClose clears extracting and sets closeOnly and fatalStop, then returns instead of
  // waiting for a window.
  hooks.WaitForClose();
  EXPECT_EQ(state.extracting, 0);
  EXPECT_EQ(state.closeOnly, 1);
  EXPECT_EQ(state.fatalStop, 1);
  // Sfx() is shared and the fixture only resets RunState, so the flags are cleared here for later
  // tests.
  state.closeOnly = state.fatalStop = 0;
}

// OutputDebugStringA raises a printing exception that a vectored handler sees first.
std::vector<std::string>* debugLines = nullptr;
// For DBG_PRINTEXCEPTION_C, parameter 0 is the text length and parameter 1 points to the text.
// Returning EXCEPTION_CONTINUE_SEARCH lets the system finish its own handling of the exception.
LONG CALLBACK CatchDebugText(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2 &&
      debugLines != nullptr) {
    debugLines->emplace_back(reinterpret_cast<const char*>(record->ExceptionInformation[1]),
                             static_cast<size_t>(record->ExceptionInformation[0]));
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

TEST_F(ModuleHooksTest, LogLinesGoToTheDebugChannelAsData) {
  std::vector<std::string> lines;
  debugLines = &lines;
  // The first argument 1 puts this handler at the front of the chain.
  void* handler = AddVectoredExceptionHandler(1, CatchDebugText);
  ASSERT_NE(handler, nullptr);
  hooks.UiLogLine("plain 100% line");
  // The format-like sequences check that the line is written as text and never used as a format.
  hooks.AppendErrorLine("bad.txt %s %n failed");
  RemoveVectoredExceptionHandler(handler);
  debugLines = nullptr;
  if (lines.empty()) GTEST_SKIP() << "the system does not raise the debug-text exception";
  // The search runs over the joined text, so it does not depend on how the output is split among
  // debug strings.
  std::string all;
  for (const std::string& line : lines) all += line;
  EXPECT_NE(all.find(std::string(kDebugLogPrefix) + "plain 100% line\n"), std::string::npos) << all;
  EXPECT_NE(all.find(std::string(kDebugErrorPrefix) + "bad.txt %s %n failed\n"), std::string::npos)
      << all;
}

TEST_F(ModuleHooksTest, EnterDestinationMakesMissingFoldersAndEntersThem) {
  char saved[MAX_PATH * 4];
  ASSERT_GT(GetCurrentDirectoryA(sizeof saved, saved), 0u);
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  // The process id keeps folders of test runs in parallel processes apart. GetTempPathA returns a
  // path ending in a backslash, so the name is simply appended.
  const std::string base = std::string(temp) + "kiv-dest-" + std::to_string(GetCurrentProcessId());
  const std::string folder = base + "\\one\\two";
  SfxState& state = Sfx();
  const int32_t errorsBefore = ::Run().errorCount;
  EXPECT_TRUE(EnterDestination(state, folder.c_str()));
  char now[MAX_PATH * 4];
  ASSERT_GT(GetCurrentDirectoryA(sizeof now, now), 0u);
  // The old current folder is restored before the checks, so a failed check cannot leave the
  // process inside the temp folder.
  SetCurrentDirectoryA(saved);
  EXPECT_EQ(std::string(now), folder);
  EXPECT_EQ(::Run().errorCount, errorsBefore);
  EXPECT_EQ(::Run().errorState.exitCode, ExitOk);
  // Folders are removed deepest first because RemoveDirectoryA only removes empty ones.
  RemoveDirectoryA(folder.c_str());
  RemoveDirectoryA((base + "\\one").c_str());
  RemoveDirectoryA(base.c_str());
}

}  // namespace
