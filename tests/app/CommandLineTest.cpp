// The switch tail and the silent switch, read from whole command lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/CommandLine.h"
#include "app/SfxState.h"
#include "platform/Dbcs.h"

namespace {

struct LineCase {
  const char* commandLine;
  const char* tail;
  bool silent;
};

const LineCase kCases[] = {
    // The silent switch, in its four spellings, after the first space-slash.
    {"prog.exe /s", " /s", true},
    {"prog.exe /S", " /S", true},
    {"prog.exe /x -S", " /x -S", true},
    {"prog.exe /x -s /y", " /x -s /y", true},
    {"prog.exe /s /x", " /s /x", true},
    {"prog.exe /x/s", " /x/s", true},  // a slash opens a switch anywhere
    // Before the first space-slash nothing is a switch.
    {"prog.exe -s", "", false},
    {"prog.exe -s /x", " /x", false},
    {"prog.exe /x a-s", " /x a-s", false},  // a hyphen only at the start or after a space
    // The letter must be followed by the end or a space.
    {"prog.exe /sx", " /sx", false},
    {"prog.exe /s\t/x", " /s\t/x", false},
    {"prog.exe /", " /", false},
    {"prog.exe /x /", " /x /", false},
    // Switches between double quotes are not seen.
    {"prog.exe /a\"b /s\"", " /a\"b /s\"", false},
    {"prog.exe /a\"b\" /s", " /a\"b\" /s", true},
    {"prog.exe /a\"b\"\" /s", " /a\"b\"\" /s", false},
    // A quoted module name: the search starts at its closing quote.
    {"\"C:\\My /s dir\\prog.exe\" /s /d", " /s /d", true},
    {"\"C:\\My /s dir\\prog.exe\"", "", false},
    {"\"prog.exe\" /d", " /d", false},
    {"\"prog.exe\"/s", "", false},
    // An opening quote that never closes: nothing is read.
    {"\"C:\\dir\\prog.exe /s", "", false},
    {"\"", "", false},
    // An unquoted name with a space-slash inside it starts the tail there.
    {"C:\\a /s\\prog.exe", " /s\\prog.exe", false},
    {"C:\\a /s \\prog.exe", " /s \\prog.exe", true},
    {"", "", false},
};

TEST(CommandLine, TailAndSilentSwitch) {
  for (const LineCase& c : kCases) {
    SCOPED_TRACE(c.commandLine);
    SfxState state;
    ReadCommandLine(c.commandLine, state);
    EXPECT_STREQ(state.switchTail, c.tail);
    EXPECT_EQ(state.silentMode, c.silent ? 1 : 0);
    EXPECT_EQ(state.silentFromCommandLine, c.silent);
  }
}

TEST(CommandLine, TailKeepsItsLeadingSpace) {
  char tail[kPathCapacity];
  FindSwitchTail("\"prog.exe\" /s /d", tail, sizeof tail);
  EXPECT_EQ(std::string(tail), std::string(" /s /d"));
  EXPECT_EQ(std::strlen(tail), 6u);
}

TEST(CommandLine, NullCommandLineLeavesEverythingEmpty) {
  SfxState state;
  ReadCommandLine(nullptr, state);
  EXPECT_STREQ(state.switchTail, "");
  EXPECT_EQ(state.silentMode, 0);
  EXPECT_FALSE(HasSilentSwitch(nullptr));
}

// A tail that fills the 1024-byte buffer is kept whole; a longer one is not used at all (its
// switches and what setup programs would be handed are lost either way), and nothing is
// written past the buffer.
TEST(CommandLine, LongTailIsRefusedNotCut) {
  struct Guarded {
    char tail[kPathCapacity];
    char guard[16];
  };
  const std::string filler(2000, 'x');
  const std::string fits = "prog.exe /" + std::string(kPathCapacity - 3, 'a');  // tail of 1023
  const std::string beyond = "prog.exe /" + std::string(kPathCapacity - 2, 'a');  // 1024

  Guarded g;
  std::memset(&g, 0x5A, sizeof g);
  EXPECT_TRUE(FindSwitchTail(fits.c_str(), g.tail, sizeof g.tail));
  EXPECT_EQ(std::string(g.tail), fits.substr(8));

  std::memset(&g, 0x5A, sizeof g);
  EXPECT_FALSE(FindSwitchTail(beyond.c_str(), g.tail, sizeof g.tail));
  EXPECT_STREQ(g.tail, "");
  for (char c : g.guard) EXPECT_EQ(c, 0x5A);

  // Not even a silent switch inside the first 1023 bytes is taken: the run reports instead.
  SfxState state;
  ReadCommandLine(("prog.exe /s " + filler).c_str(), state);
  EXPECT_TRUE(state.startTooLong);
  EXPECT_EQ(state.silentMode, 0);
  EXPECT_STREQ(state.switchTail, "");

  SfxState fine;
  ReadCommandLine("prog.exe /s", fine);
  EXPECT_FALSE(fine.startTooLong);
  EXPECT_EQ(fine.silentMode, 1);
}

// A double-byte character that would end past the buffer makes the tail too long too.
TEST(CommandLine, DoubleByteTail) {
  const std::string wide = "\xD6\xD0";  // one character of code page 936
  char tail[kPathCapacity];
  const std::string over = "prog.exe /" + std::string(kPathCapacity - 4, 'a') + wide;
  EXPECT_FALSE(FindSwitchTail(over.c_str(), tail, sizeof tail));
  const std::string fits = "prog.exe /" + std::string(kPathCapacity - 5, 'a') + wide;
  EXPECT_TRUE(FindSwitchTail(fits.c_str(), tail, sizeof tail));
  EXPECT_EQ(std::string(tail), fits.substr(8));
}

TEST(CommandLine, TinyBuffers) {
  char one[1] = {'z'};
  EXPECT_FALSE(FindSwitchTail("prog.exe /s", one, sizeof one));
  EXPECT_EQ(one[0], '\0');
  char three[3];
  EXPECT_FALSE(FindSwitchTail("prog.exe /s", three, sizeof three));
  EXPECT_STREQ(three, "");
  char four[4];
  EXPECT_TRUE(FindSwitchTail("prog.exe /s", four, sizeof four));
  EXPECT_STREQ(four, " /s");
  EXPECT_TRUE(FindSwitchTail("prog.exe", four, sizeof four));  // no tail at all
  EXPECT_STREQ(four, "");
  char untouched = 'q';
  EXPECT_FALSE(FindSwitchTail("prog.exe /s", &untouched, 0));
  EXPECT_EQ(untouched, 'q');
}

// Only a command-line switch sets the mode; without one a mode set earlier stays.
TEST(CommandLine, NoSwitchLeavesTheModeAlone) {
  SfxState state;
  state.silentMode = 2;
  ReadCommandLine("prog.exe /x", state);
  EXPECT_EQ(state.silentMode, 2);
  EXPECT_FALSE(state.silentFromCommandLine);
}

}  // namespace
