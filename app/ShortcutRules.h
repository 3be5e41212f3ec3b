// The text rules of the Shortcut command: which shell folder its location letter names, how
// its target field splits into the target and the arguments, and the link file's name.
// Pure functions on caller buffers; the module writes the link (app/module/Shortcut.h).
#pragma once
#include <cstddef>

// Shell folder identifiers of the four locations.
constexpr int kFolderDesktop = 16;    // the user's desktop folder
constexpr int kFolderStartMenu = 11;  // the user's start menu
constexpr int kFolderPrograms = 2;    // the start menu's programs folder
constexpr int kFolderStartup = 7;     // the start menu's startup folder

// The folder of a location field: "D", "S", "P", "T" in either case; any other letter and an
// empty field mean the desktop.
int ShortcutFolderId(const char* location);

// Tells whether a file or folder of the name exists (relative names: in the destination).
using NameExists = bool (*)(const char* name);

// Splits the target field into target and arguments (both buffers of capacity bytes; a part
// that does not fit makes both empty and gives false):
//   - "quoted" rest: the quoted text is the target, everything after the closing quote (its
//     leading spaces kept) the arguments; without a closing quote the rest is the target;
//   - a field naming an existing file or folder is the target whole;
//   - else the last space or "/" before which the text names an existing file or folder
//     splits it: after a space the arguments skip their leading spaces, a "/" stays with
//     them; with no such place the field is the target and there are no arguments.
bool SplitShortcutTarget(const char* field, NameExists exists, char* target, char* arguments,
                         size_t capacity);

// The link's path: folder, a backslash, the subfolder (when not empty) and a backslash, then
// the last component of name (or, when name is empty, of the target as written), with ".lnk"
// appended unless it already ends so (any case). linkFolder gets the folder part with its
// backslash. Both buffers have capacity bytes; false when either would not fit (nothing is
// cut: a cut link path names another file).
bool BuildLinkPath(const char* folder, const char* subfolder, const char* name,
                   const char* target, char* linkFolder, char* linkPath, size_t capacity);
