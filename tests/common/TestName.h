// The running test's name as a file name: suite and test joined by "_", characters that a
// file name cannot hold (parameterised and typed tests bring "/", "<" and ">") replaced.
#pragma once
#include <gtest/gtest.h>

#include <string>

namespace test_support {

inline std::string TestFileName(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string leaf = prefix + info->test_suite_name() + "_" + info->name();
  for (char& c : leaf) {
    if (c == '/' || c == '<' || c == '>' || c == ':' || c == '*' || c == '?') c = '_';
  }
  return leaf;
}

}  // namespace test_support
