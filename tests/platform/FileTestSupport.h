// Shared by the DiskFile, directory-scan and time-stamp tests: a scratch folder per test and
// the shared recording run hooks, whose EndProcess throws instead of ending the process.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run/RunState.h"
#include "platform/CodePage.h"
#include "run/OpenFileTable.h"
#include "run/RunHooks.h"
#include "tests/common/RecordingHooks.h"

namespace filetest {

using test_hooks::RecordingHooks;
using test_hooks::RunEnded;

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
