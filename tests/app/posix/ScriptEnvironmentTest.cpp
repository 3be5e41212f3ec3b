// One-line script values are expanded from the environment; block lines are not. POSIX only:
// the variables are set with setenv.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/ScriptLines.h"
#include "tests/app/ScriptTestSupport.h"

namespace {

using script_test::RecordingActions;
using script_test::RunPass;
using script_test::ScriptState;

class ScriptEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KIV_SCRIPT_DIR", "/tmp/kiv x", 1);
    unsetenv("KIV_SCRIPT_UNSET");
  }
  void TearDown() override {
    unsetenv("KIV_SCRIPT_DIR");
    unsetenv("KIV_SCRIPT_BIG");
  }
  // The value of the only line of text.
  static std::string Value(const std::string& line) {
    char keyword[kScriptLineCapacity], value[kScriptLineCapacity];
    bool cut = false, hadEquals = false;
    NextScriptLine(line.c_str(), keyword, value, sizeof keyword, cut, hadEquals);
    return value;
  }
};

TEST_F(ScriptEnvironment, OneLineValueIsExpandedBlockIsNot) {
  ScriptState state;
  RecordingActions actions;
  RunPass(state, actions, "Text=%KIV_SCRIPT_DIR%\nText\n{\n%KIV_SCRIPT_DIR%\n}\nPath=%KIV_SCRIPT_DIR%\\a",
          PassIntro);
  EXPECT_STREQ(state.introText, "/tmp/kiv x<br>%KIV_SCRIPT_DIR%\r\n");
  EXPECT_EQ(actions.calls, std::vector<std::string>{"Path:/tmp/kiv x\\a"});
}

TEST_F(ScriptEnvironment, ValueRules) {
  EXPECT_EQ(Value("K=%KIV_SCRIPT_DIR%%KIV_SCRIPT_DIR%"), "/tmp/kiv x/tmp/kiv x");
  EXPECT_EQ(Value("K=a%KIV_SCRIPT_UNSET%b"), "a%KIV_SCRIPT_UNSET%b");  // unknown names stay
  EXPECT_EQ(Value("K=100%"), "100%");
  EXPECT_EQ(Value("K=%%"), "%%");
  // The keyword is never expanded.
  char keyword[kScriptLineCapacity], value[kScriptLineCapacity];
  bool cut = false, hadEquals = false;
  NextScriptLine("%KIV_SCRIPT_DIR%=x", keyword, value, sizeof keyword, cut, hadEquals);
  EXPECT_STREQ(keyword, "%KIV_SCRIPT_DIR%");
}

TEST_F(ScriptEnvironment, ExpansionThatDoesNotFitKeepsTheValueUnexpanded) {
  // 4095 characters fit the value; 4096 do not.
  setenv("KIV_SCRIPT_BIG", std::string(kScriptLineCapacity - 1 - 2, 'b').c_str(), 1);
  EXPECT_EQ(Value("K=ab%KIV_SCRIPT_BIG%"), "ab" + std::string(kScriptLineCapacity - 3, 'b'));
  EXPECT_EQ(Value("K=abc%KIV_SCRIPT_BIG%"), "abc%KIV_SCRIPT_BIG%");
}

}  // namespace
