// The module's extraction hooks: they write into the start dialog (the log, the progress bar),
// keep its window responsive by dispatching one message per call, and wait for Close after a
// fatal error. The prompts are the module's dialogs (ui/module/Prompts.h); the password typed
// first is remembered in the run record for the rest of the run.
#pragma once
#include "run/RunHooks.h"

class ModuleHooks final : public RunHooks {
 public:
  bool UiFileStart(const char* name, bool skipping) override;
  void UiProgress(uint64_t total, uint64_t done) override;
  void UiLogLine(const char* text) override;
  void AppendErrorLine(const char* text) override;
  ReplaceAnswer UiAskReplace(char* name, uint32_t newDosTime, bool folderMode,
                             uint64_t newSize) override;
  bool UiAskNextVolume(char* volumeName) override;
  bool AskPassword(PasswordPurpose purpose, const char* name, char* out, size_t capacity) override;
  bool AskRetryWrite(const char* fileName) override;
  void PumpOneMessage() override;
  void WaitForClose() override;
  [[noreturn]] void EndProcess(int32_t code) override;
};

// The module's hooks, installed with SetRunHooks at start-up.
ModuleHooks& TheModuleHooks();
