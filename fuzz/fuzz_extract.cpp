// The whole extraction driver over arbitrary archive bytes: no crash, no hang, and nothing
// created outside the destination. Prompts answer at once (overwrite, a fixed password).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "run/RunState.h"
#include "extract/Extractor.h"
#include "run/RunHooks.h"
#include "tests/common/ScratchFolder.h"
#include "ui/Messages.h"

namespace {

namespace fs = std::filesystem;

struct RunEnded {
  int32_t code;
};

class QuietHooks : public RunHooks {
 public:
  bool UiFileStart(const char*, bool) override { return true; }
  void UiProgress(uint64_t, uint64_t) override {}
  void UiLogLine(const char*) override {}
  void AppendErrorLine(const char*) override {}
  ReplaceAnswer UiAskReplace(char*, uint32_t, bool, uint64_t) override { return ReplaceYes; }
  bool UiAskNextVolume(char*) override { return false; }
  bool AskPassword(PasswordPurpose, const char*, char* out, size_t capacity) override {
    std::snprintf(out, capacity, "pw");
    return true;
  }
  bool AskRetryWrite(const char*) override { return false; }
  void PumpOneMessage() override {}
  void WaitForClose() override {}
  [[noreturn]] void EndProcess(int32_t code) override { throw RunEnded{code}; }
};

QuietHooks hooks;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Removed with everything in it when the process ends.
  static test_support::ScratchFolder scratch("kiv_fuzz_extract_" + std::to_string(getpid()));
  static bool started = false;
  if (!started) {
    started = true;
    SetRunHooks(&hooks);
    UseMessageTable(nullptr);
  }
  scratch.Empty();
  const fs::path& work = scratch.Root();
  std::error_code ec;
  fs::create_directories(work / "dest");
  const std::string archive = (work / "in.kiv").string();
  if (std::FILE* f = std::fopen(archive.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  ::Run() = RunState();
  ExtractSettings settings;
  const std::string destination = (work / "dest").string();
  settings.destination = destination.c_str();
  settings.overwriteMode = OverwriteAlways;
  try {
    ExtractArchive(archive.c_str(), settings);
  } catch (const RunEnded&) {
  }
  // Only the archive and the destination may be in the work folder.
  for (const auto& e : fs::directory_iterator(work, ec)) {
    const std::string name = e.path().filename().string();
    if (name != "in.kiv" && name != "dest") {
      std::fprintf(stderr, "written outside the destination: %s\n", name.c_str());
      std::abort();
    }
  }
  return 0;
}
