// Shared by the DiskFile, directory-scan and time-stamp tests of run/ and platform/: a scratch
// folder per test and the shared recording run hooks, whose EndProcess throws instead of
// ending the process.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "run/RunState.h"
#include "platform/CodePage.h"
#include "run/OpenFileTable.h"
#include "run/RunHooks.h"
#include "tests/common/AnsiText.h"
#include "tests/common/RecordingHooks.h"
#include "tests/common/ScratchFolder.h"
#include "tests/common/TestName.h"

namespace filetest {

using test_hooks::RecordingHooks;
using test_hooks::RunEnded;

using ::Ansi;

// Installs the recording hooks and a fresh run record; makes a scratch folder.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::Run() = RunState();
    SetRunHooks(&hooks);
    scratch = std::make_unique<test_support::ScratchFolder>(test_support::TestFileName("kivpf_"));
    dir = scratch->Root();
  }
  void TearDown() override {
    // Files still open are closed first: a folder with open files cannot go on Windows.
    CloseAllFiles();
    SetRunHooks(nullptr);
    scratch.reset();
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
  std::unique_ptr<test_support::ScratchFolder> scratch;
  std::filesystem::path dir;
};

}  // namespace filetest
