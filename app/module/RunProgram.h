// Presetup and Setup: a program (or a document) started through the shell.
#pragma once

struct SfxState;

// Starts command (a kScriptLineCapacity-byte buffer the call changes) as split by
// SplitProgramCommand, with the installer's switch tail. A presetup program, and every
// program in temporary mode, is waited for with the start dialog hidden and its messages
// dropped; a document (no ".exe") is given time to open. A presetup program that does not
// exist is skipped with a log line. A Setup program that cannot be started logs a line and
// records ExitMinor: a silent run then does not end as a success after doing less than its
// script said.
void RunProgram(SfxState& state, char* command, bool presetup);
