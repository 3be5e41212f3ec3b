// Shared by the DiskFile, directory-scan and time-stamp tests: a scratch folder per test and
// recording run hooks whose EndProcess throws instead of ending the process.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "run/RunState.h"
#include "platform/CodePage.h"
#include "run/OpenFileTable.h"
#include "run/RunHooks.h"

namespace filetest {

// Thrown by the fake EndProcess so a test can see how the run ended.
struct RunEnded {
  int32_t code;
};

class RecordingHooks : public RunHooks {
 public:
  std::vector<std::string> errorLines;
  std::vector<std::string> retryNames;
  std::vector<bool> retryAnswers;  // given in order; false once they run out
  std::function<void()> onRetryAsked;
  int waits = 0;

  bool UiFileStart(const char*, bool) override { return true; }
  void UiProgress(uint64_t, uint64_t) override {}
  void UiLogLine(const char*) override {}
  void AppendErrorLine(const char* text) override { errorLines.emplace_back(text); }
  ReplaceAnswer UiAskReplace(char*, uint32_t, bool, uint64_t) override { return ReplaceNotShown; }
  bool UiAskNextVolume(char*) override { return false; }
  bool AskPassword(PasswordPurpose, const char*, char* out, size_t capacity) override {
    if (capacity > 0) out[0] = 0;
    return false;
  }
  bool AskRetryWrite(const char* fileName) override {
    if (onRetryAsked) onRetryAsked();
    size_t i = retryNames.size();
    retryNames.emplace_back(fileName);
    return i < retryAnswers.size() && retryAnswers[i];
  }
  void PumpOneMessage() override {}
  void WaitForClose() override { ++waits; }
  [[noreturn]] void EndProcess(int32_t code) override { throw RunEnded{code}; }
};

// A UTF-8 text in the narrow code page (the ANSI code page on Windows, UTF-8 on POSIX), as
// the error lines are.
inline std::string Ansi(const std::string& utf8) {
  WideChar wide[4096];
  char narrow[8192];
  if (!Utf8ToUtf16(utf8.c_str(), wide, 4096) || !ToNarrow(wide, narrow, sizeof narrow)) {
    return "<not convertible>";
  }
  return narrow;
}

// Installs the recording hooks and a fresh run record; makes a scratch folder.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::Run() = RunState();
    SetRunHooks(&hooks);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = std::string("kivpf_") + info->test_suite_name() + "_" + info->name();
    for (char& c : leaf) {
      if (c == '/') c = '_';
    }
    dir = std::filesystem::temp_directory_path() / leaf;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    CloseAllFiles();
    SetRunHooks(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  // A narrow name inside the scratch folder.
  std::string Path(const std::string& leaf) const { return (dir / leaf).string(); }
  static void WriteWhole(const std::string& name, const std::string& data) {
    std::ofstream(name, std::ios::binary) << data;
  }
  static std::string ReadWhole(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

  RecordingHooks hooks;
  std::filesystem::path dir;
};

}  // namespace filetest
