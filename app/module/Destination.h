// The destination of the start dialog's Install.
#pragma once

struct SfxState;

// Creates the destination with its missing parents and makes it the process's current folder. On
// failure: a message box (the folder in double quotes, TextFolderUnusable, caption
// TextErrorCaption), ExitMinor recorded, one error counted, and false.
bool EnterDestination(SfxState& state, const char* folder);

// The failure of EnterDestination: the message box, ExitMinor and one error.
void ReportUnusableFolder(SfxState& state, const char* folder);
