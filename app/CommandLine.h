// The module's command line: the switch tail (everything from the first " /" after the
// module name) that is handed on to setup programs, and the silent switch inside it.
#pragma once
#include <cstddef>

struct SfxState;

// Copies the switch tail of `commandLine` into `tail` (capacity bytes, always terminated). The
// tail starts at the first space-slash after the module name and keeps that space. A module
// name that opens a double quote and never closes it leaves the tail empty. A tail longer
// than capacity - 1 bytes is not copied: tail stays empty and the result is false.
bool FindSwitchTail(const char* commandLine, char* tail, size_t capacity);

// True when the tail holds "/s", "/S", "-s" or "-S" outside double quotes, followed by the
// end or a space; a hyphen counts only at the start or after a space.
bool HasSilentSwitch(const char* tail);

// Fills switchTail, and silentMode and silentFromCommandLine when the silent switch is
// present, from the process's command line. A tail too long for switchTail sets
// startTooLong instead, and nothing of it is used.
void ReadCommandLine(const char* commandLine, SfxState& state);
