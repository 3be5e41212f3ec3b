// "%NAME%" expansion from the process environment on POSIX.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Environment.h"

namespace {

// One input and the exact text that expansion must produce from it.
struct ExpandCase {
  const char* text;
  const char* expanded;
};

// The second case passes only because the test body sets KIV_ENV_B to "%zbeta": the "%z" that
// value brings in is copied as is, and is not read as the start of another name.
const ExpandCase kCases[] = {
    {"", ""},
    {"plain", "plain"},
    {"%KIV_ENV_A%", "alpha"},
    {"x%KIV_ENV_A%y%KIV_ENV_B%z", "xalphay%zbetaz"},     // values are not scanned again
    {"%KIV_ENV_NONE%", "%KIV_ENV_NONE%"},                // unknown names stay as written
    {"%KIV_ENV_NONE%KIV_ENV_A%", "%KIV_ENV_NONE%KIV_ENV_A%"},  // scanning goes on after it
    {"%KIV_ENV_EMPTY%|", "|"},
    {"50%", "50%"},
    {"a%%b", "a%%b"},
    {"%KIV_ENV_A", "%KIV_ENV_A"},
};

class EnvironmentExpand : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KIV_ENV_A", "alpha", 1);
    setenv("KIV_ENV_B", "beta", 1);
    setenv("KIV_ENV_EMPTY", "", 1);
    // Unset here, so the "unknown name" cases hold even when the environment running the tests
    // happens to define it.
    unsetenv("KIV_ENV_NONE");
  }
  void TearDown() override {
    unsetenv("KIV_ENV_A");
    unsetenv("KIV_ENV_B");
    unsetenv("KIV_ENV_EMPTY");
  }
};

TEST_F(EnvironmentExpand, Cases) {
  setenv("KIV_ENV_B", "%zbeta", 1);
  for (const ExpandCase& c : kCases) {
    char out[64];
    // Every case fits in 64 bytes, so a false return here means the expansion is wrong, not that
    // the buffer is too small.
    ASSERT_TRUE(ExpandEnvironmentText(c.text, out, sizeof out)) << c.text;
    EXPECT_STREQ(out, c.expanded) << c.text;
  }
}

TEST_F(EnvironmentExpand, FailsWhenTheResultDoesNotFit) {
  char out[6];
  EXPECT_TRUE(ExpandEnvironmentText("%KIV_ENV_A%", out, sizeof out));  // five letters and a NUL
  EXPECT_STREQ(out, "alpha");
  // "alpha!" needs seven bytes with its terminator, one more than the buffer, so expansion fails.
  EXPECT_FALSE(ExpandEnvironmentText("%KIV_ENV_A%!", out, sizeof out));
  EXPECT_FALSE(ExpandEnvironmentText("123456", out, sizeof out));
  // With a zero-sized buffer even empty text fails, because the terminator has no room.
  EXPECT_FALSE(ExpandEnvironmentText("", out, 0));
}

}  // namespace
