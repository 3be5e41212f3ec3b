// Paths past the classic length limit on the NT family. The classic file calls refuse a path
// whose full form reaches MAX_PATH (248 units for a folder, which must leave room for an 8.3
// name), whether it is given narrow or wide and however short its relative form is. The wide
// calls take paths of up to 32,767 units in the extended form: "\\?\" before a full drive
// path, "\\?\UNC\" before a share's path without its leading "\\". The system applies no
// rules of its own to that form, so it is made from the full path as GetFullPathNameW
// resolves it (current folder, "." and "..", forward slashes), and it names the same object
// the ordinary call would. Short paths keep the ordinary calls, so nothing changes for them
// (a device name stays a device).
#pragma once
#include <cstddef>
#include "platform/Types.h"

// Room for the extended form: the prefix and a full path made of the current folder and a
// relative name of up to kPathCapacity units.
constexpr size_t kExtendedPathCapacity = 2 * kPathCapacity;
// Full paths from this length on take the extended form.
constexpr size_t kClassicPathLimit = 248;

// The extended form of the name (the wide name when given and non-empty, else the narrow one,
// ANSI code page) in out, when its full path is kClassicPathLimit units or longer. False when
// the ordinary call serves: a shorter path, the 9x family, a device or already extended path,
// or one that cannot be converted or does not fit kExtendedPathCapacity.
bool ExtendedPathOf(const char* name, const WideChar* wide, WideChar* out);

// The wide name for a system call: the extended form (made in buffer) when the path needs it,
// else the wide name when it is the one to use (UseWideName), else null: the narrow call with
// the narrow name.
const WideChar* SystemWideName(const char* name, const WideChar* wide,
                               WideChar (&buffer)[kExtendedPathCapacity]);
