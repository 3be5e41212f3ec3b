// A Setup or Presetup command line taken apart: the file the shell starts, its parameters and
// the verb. The installer's own switch tail (everything from the first " /" of its command
// line) is appended first, so that a setup program sees the same switches, "/s" among them.
#pragma once
#include <cstddef>

// A command of this many characters or more is not started: with the tail appended it would
// no longer fit the shell's buffers.
constexpr size_t kProgramCommandLimit = 1014;

struct ProgramCommand {
  char* file;        // inside the command buffer; the opening quote skipped
  char* parameters;  // inside the command buffer; null when there are none
  bool install;      // a ".inf" file: the shell's "Install" verb
};

// Rewrites command (a buffer of capacity bytes) in place and points out its parts:
//   - the tail is appended, after a space unless it begins with one;
//   - a double quote opens a quoted part when another one follows: that one becomes a space,
//     so a quoted file ends there; without a closing quote the rest is the file alone;
//   - the parameters begin after the first space (which ends the file) or at the first "/"
//     that follows another character (the file name then runs on to the end: such a text is
//     started as written);
//   - a ".inf" file is installed rather than opened.
// False, with the buffer unchanged, for a command of kProgramCommandLimit characters or more
// or one that would not fit with its tail.
bool SplitProgramCommand(char* command, size_t capacity, const char* switchTail,
                         ProgramCommand& out);
