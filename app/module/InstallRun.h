// The run of the start dialog without its window: the script is read, the destination is
// entered and the archive extracted at once, as Install pressed by the program does in
// silent mode.
#pragma once

struct SfxState;

// Reads the script, makes the current folder the destination and extracts the module's
// archive into it. The outcome is in state.run (exit code, error count); fatal failures end
// the process through EndRun.
void RunWithoutDialog(SfxState& state);

// Creates the destination with its missing parents and makes it the process's current folder. On
// failure: a message box (the folder in double quotes, TextFolderUnusable, caption
// TextErrorCaption), ExitMinor recorded, one error counted, and false.
bool EnterDestination(SfxState& state, const char* folder);
