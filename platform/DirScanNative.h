// The backend of DirScan and FindOne (platform/posix/DirScanPosix.cpp,
// platform/win32/DirScanWin32.cpp).
#pragma once
#include "platform/DirScan.h"

// Starts a search for the mask (the wide mask where the system uses it). On success returns
// the search state and fills out's names (mask folder + found name, both forms), size,
// attributes, raw times and short name; null when nothing matches. An entry whose full name
// does not fit the name buffers is skipped.
void* NativeFindFirst(const char* mask, const WideChar* wideMask, FoundFile& out);
// The next match into out; false at the end (the search stays open until NativeFindClose).
bool NativeFindNext(void* search, FoundFile& out);
void NativeFindClose(void* search);
