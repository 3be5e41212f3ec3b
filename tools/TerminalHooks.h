// The kiv tool's side of the run hooks: log lines and errors on the terminal, progress on
// stderr, prompts on the controlling terminal, and a clear error instead of a hang when
// there is no terminal to ask.
#pragma once
#include "run/RunHooks.h"

class TerminalHooks : public RunHooks {
 public:
  explicit TerminalHooks(bool quiet);

  bool UiFileStart(const char* name, bool skipping) override;
  void UiProgress(uint64_t total, uint64_t done) override;
  void UiLogLine(const char* text) override;
  void AppendErrorLine(const char* text) override;
  ReplaceAnswer UiAskReplace(char* name, uint32_t newDosTime, bool folderMode, uint64_t newSize) override;
  bool UiAskNextVolume(char* volumeName) override;
  bool AskPassword(PasswordPurpose purpose, const char* name, char* out, size_t capacity) override;
  bool AskRetryWrite(const char* fileName) override;
  void PumpOneMessage() override {}
  void WaitForClose() override;
  [[noreturn]] void EndProcess(int32_t code) override;

  // Ends a progress line so that following output starts on a fresh line.
  void FinishProgress();

 private:
  bool quiet;
  bool progressToTerminal;  // stderr is a terminal (asked once: progress comes often)
  bool progressShown = false;
  int lastPercent = -1;
  uint64_t lastTick = 0;
};
