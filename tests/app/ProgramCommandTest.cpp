// A Setup or Presetup command line taken apart into file, parameters and verb, with the
// installer's switch tail appended.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/ProgramCommand.h"
#include "platform/Types.h"

namespace {

struct SplitCase {
  const char* command;
  const char* tail;
  const char* file;
  const char* parameters;  // null: none
  bool install;
};

const SplitCase kSplitCases[] = {
    {"setup.exe", "", "setup.exe", nullptr, false},
    {"setup.exe /q", "", "setup.exe", "/q", false},
    {"setup.exe", " /s", "setup.exe", "/s", false},
    {"setup.exe", "/s", "setup.exe", "/s", false},
    {"setup.exe -x", " /s /d=1", "setup.exe", "-x /s /d=1", false},
    {"\"C:\\My App\\setup.exe\" -q", "", "C:\\My App\\setup.exe", " -q", false},
    {"\"C:\\My App\\setup.exe\"", "", "C:\\My App\\setup.exe", "", false},
    {"\"C:\\My App\\setup.exe\"", " /S", "C:\\My App\\setup.exe", " /S", false},
    {"\"no closing quote.exe -q", "", "no closing quote.exe -q", nullptr, false},
    // A quote inside the text: its closing quote ends the file, the opening one stays.
    {"run\"quoted part\"x y", "", "run\"quoted part", "x y", false},
    {"driver.INF", "", "driver.INF", nullptr, true},
    {"\"my driver.inf\" extra", "", "my driver.inf", " extra", true},
    {"readme.txt", "", "readme.txt", nullptr, false},
    // A "/" right after the name: the parameters start there, the file runs on.
    {"setup.exe/s", "", "setup.exe/s", "/s", false},
};

TEST(ProgramCommand, SplitsFileAndParameters) {
  for (const SplitCase& c : kSplitCases) {
    char command[kScriptLineCapacity];
    std::strcpy(command, c.command);
    ProgramCommand parts;
    ASSERT_TRUE(SplitProgramCommand(command, sizeof command, c.tail, parts)) << c.command;
    EXPECT_STREQ(parts.file, c.file) << c.command;
    if (c.parameters == nullptr) {
      EXPECT_EQ(parts.parameters, nullptr) << c.command;
    } else {
      ASSERT_NE(parts.parameters, nullptr) << c.command;
      EXPECT_STREQ(parts.parameters, c.parameters) << c.command;
    }
    EXPECT_EQ(parts.install, c.install) << c.command;
  }
}

TEST(ProgramCommand, TheRetryStartsAtTheOpeningQuote) {
  char command[kScriptLineCapacity] = "\"C:\\My App\\setup.exe\" -q";
  ProgramCommand parts;
  ASSERT_TRUE(SplitProgramCommand(command, sizeof command, "", parts));
  EXPECT_STREQ(command, "\"C:\\My App\\setup.exe");
}

TEST(ProgramCommand, RefusesLongCommandsWhole) {
  char command[kScriptLineCapacity];
  ProgramCommand parts;
  std::string text(1013, 'a');
  std::strcpy(command, text.c_str());
  EXPECT_TRUE(SplitProgramCommand(command, sizeof command, " /s", parts));
  text.push_back('a');  // 1014 characters
  std::strcpy(command, text.c_str());
  EXPECT_FALSE(SplitProgramCommand(command, sizeof command, "", parts));
  EXPECT_EQ(std::string(command), text);
  // A tail that would not fit the buffer: nothing is appended or cut.
  char small[16] = "setup.exe";
  EXPECT_FALSE(SplitProgramCommand(small, sizeof small, " /s /more", parts));
  EXPECT_STREQ(small, "setup.exe");
}

}  // namespace
