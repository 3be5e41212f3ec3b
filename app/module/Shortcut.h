// Shortcut: a shell link (".lnk") to an extracted file, on the desktop, in the start menu, its
// programs folder or its startup folder.
#pragma once
#include <windows.h>

#include "app/ScriptRun.h"

// The command's six fields (location, target and arguments, subfolder, description, name,
// icon file): the link is written through the shell's link object and the shell is told
// that its folder changed. A subfolder that could leave the location (absolute, a drive or
// share, a ".." component) skips the command. Every link not written logs a line and
// records ExitMinor.
void MakeShortcut(const ScriptFields& fields);

// The file-system path of a shell folder (CSIDL value) into path (kPathCapacity bytes).
bool SpecialFolderPath(int folderId, char* path);

// Writes a link to target at linkPath. description, arguments and iconFile may be null
// (iconFile: icon 0 of it). The link's working folder is the target's folder. True when the
// link file was saved.
bool WriteShellLink(const char* target, const char* linkPath, const char* description,
                    const char* arguments, const char* iconFile);
