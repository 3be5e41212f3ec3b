// The process-wide table of open DiskFiles, emptied by the fatal-error path (EndRun).
#pragma once
#include <cstddef>

class DiskFile;

constexpr size_t kOpenFileSlots = 256;

// Closes every listed file (files being created are closed and deleted), clearing their
// reportErrors first; true when every entry could be closed.
bool CloseAllFiles();

// How CloseAllFiles closes one listed file; true when it could be closed. The file class
// hands it in with every file it lists, so the table never calls up into that class.
using CloseListedFile = bool (*)(DiskFile* file);

// Table maintenance used by DiskFile. Entering a file when all slots are in use does
// nothing (the file works but CloseAllFiles does not see it).
void EnterOpenFile(DiskFile* file, CloseListedFile close);
void LeaveOpenFile(DiskFile* file);
bool IsClosingAllFiles();
// Number of files listed (for tests and diagnostics).
size_t OpenFileCount();
