// The folder chooser behind the start dialog's browse button, and file-system completion in
// the destination box.
#pragma once
#include <windows.h>

// Shows the shell's folder chooser owned by owner, rooted at the desktop, with prompt above
// the tree; only file-system folders can be chosen. True with the folder's path in path
// (kPathCapacity bytes) when the user chose one; false on Cancel or when the shell is missing.
bool BrowseForFolder(HWND owner, const char* prompt, char* path);

// File-system completion for an edit field, or for the edit field inside a combo box. Only
// when the shell's utility library is already in the process: it is never loaded for this.
void EnableAutoComplete(HWND control);
