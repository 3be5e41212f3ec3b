// The controlling terminal, for the kiv tool's prompts.
#pragma once
#include <cstddef>

// True when the user's locale is Chinese: POSIX: the first of LC_ALL, LC_MESSAGES and LANG that
// is set begins with "zh"; Windows: the user interface language.
bool UserReadsChinese();

// True when prompts can be shown: standard input and standard error are a terminal.
bool HaveTerminal();
// Shows the prompt on stderr and reads one line into out (cut to capacity - 1, no newline).
// With echo false the typed text is not shown (passwords). Returns false at end of input.
bool ReadTerminalLine(const char* prompt, char* out, size_t capacity, bool echo);
