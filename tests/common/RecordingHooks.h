// The run hooks every test uses: they record what the code under test shows and asks, answer
// the prompts from fields a test sets beforehand, and end a run by throwing RunEnded instead
// of ending the process, so a test sees how the run ended and goes on. A test that needs a
// different answer overrides the one hook it changes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "run/RunHooks.h"
#include "run/RunState.h"

namespace test_hooks {

// Thrown by the fake EndProcess with the code the run ended with.
struct RunEnded {
  int32_t code;
};

class RecordingHooks : public RunHooks {
 public:
  // UiFileStart: "x:name" for extracting, "s:name" for skipping.
  std::vector<std::string> started;
  // UiFileStart answers false (and sets stopState) from this call on (1-based; 0 never).
  int stopAtStart = 0;
  int progressCalls = 0;
  // Ordinary log lines and error lines, in order.
  std::vector<std::string> lines;
  std::vector<std::string> errors;

  // Replace prompt: answers given in order (then ReplaceNo); the names asked for and the
  // folder mode of each call. For ReplaceRename the next entry of renameTo is written into
  // the buffer. The prompt only answers: the caller keeps the run-wide choices and the stop.
  std::vector<ReplaceAnswer> replaceAnswers;
  std::vector<std::string> renameTo;
  std::vector<std::string> replaceAsked;
  std::vector<bool> replaceFolderMode;

  // Password prompt: the answer (empty: the prompt gives nothing).
  std::string password;
  int passwordAsks = 0;

  // Retry prompt after a failed write: the names asked for; answers given in order, false
  // once they run out. onRetryAsked runs first (as a prompt's own side effects would).
  std::vector<std::string> retryNames;
  std::vector<bool> retryAnswers;
  std::function<void()> onRetryAsked;

  int pumps = 0;
  int waits = 0;
  // The fatal-error wait and the end of the run, in order: "wait", "end:<code>".
  std::vector<std::string> events;

  bool UiFileStart(const char* name, bool skipping) override {
    started.push_back(std::string(skipping ? "s:" : "x:") + name);
    if (stopAtStart != 0 && static_cast<int>(started.size()) >= stopAtStart) {
      ::Run().stopState = StopCancelled;
      return false;
    }
    return true;
  }
  void UiProgress(uint64_t, uint64_t) override { ++progressCalls; }
  void UiLogLine(const char* text) override { lines.emplace_back(text); }
  void AppendErrorLine(const char* text) override { errors.emplace_back(text); }
  ReplaceAnswer UiAskReplace(char* name, uint32_t, bool folderMode, uint64_t) override {
    replaceAsked.emplace_back(name);
    replaceFolderMode.push_back(folderMode);
    const size_t i = replaceAsked.size() - 1;
    const ReplaceAnswer answer = i < replaceAnswers.size() ? replaceAnswers[i] : ReplaceNo;
    if (answer == ReplaceRename) {
      const size_t r = renameCount++;
      const std::string typed = r < renameTo.size() ? renameTo[r] : std::string();
      std::snprintf(name, kPathCapacity, "%s", typed.c_str());
    }
    return answer;
  }
  bool UiAskNextVolume(char*) override { return false; }
  bool AskPassword(PasswordPurpose, const char*, char* out, size_t capacity) override {
    ++passwordAsks;
    if (capacity > 0) std::snprintf(out, capacity, "%s", password.c_str());
    return !password.empty();
  }
  bool AskRetryWrite(const char* fileName) override {
    if (onRetryAsked) onRetryAsked();
    const size_t i = retryNames.size();
    retryNames.emplace_back(fileName);
    return i < retryAnswers.size() && retryAnswers[i];
  }
  void PumpOneMessage() override { ++pumps; }
  void WaitForClose() override {
    ++waits;
    events.push_back("wait");
  }
  [[noreturn]] void EndProcess(int32_t code) override {
    events.push_back("end:" + std::to_string(code));
    throw RunEnded{code};
  }

 private:
  size_t renameCount = 0;
};

}  // namespace test_hooks
