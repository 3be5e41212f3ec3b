// The hooks in force, and the ones used until the module, the tool or a test installs its own:
// errors go to stderr, questions get their negative answer, and the end is exit(code).
#include "run/RunHooks.h"

#include <cstdio>
#include <cstdlib>

namespace {

class DefaultHooks final : public RunHooks {
 public:
  bool UiFileStart(const char*, bool) override { return true; }
  void UiProgress(uint64_t, uint64_t) override {}
  void UiLogLine(const char*) override {}
  void AppendErrorLine(const char* text) override {
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
  }
  ReplaceAnswer UiAskReplace(char*, uint32_t, bool, uint64_t) override { return ReplaceNotShown; }
  bool UiAskNextVolume(char*) override { return false; }
  bool AskPassword(PasswordPurpose, const char*, char* out, size_t capacity) override {
    if (capacity > 0) out[0] = 0;
    return false;
  }
  bool AskRetryWrite(const char*) override { return false; }
  void PumpOneMessage() override {}
  void WaitForClose() override {}
  [[noreturn]] void EndProcess(int32_t code) override {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
  }
};

DefaultHooks defaultHooks;
RunHooks* currentHooks = &defaultHooks;

}  // namespace

RunHooks& Hooks() { return *currentHooks; }

// A null pointer puts the default hooks back.
void SetRunHooks(RunHooks* hooks) { currentHooks = hooks != nullptr ? hooks : &defaultHooks; }
