// The default destination computed from the script's Path value, and the name under which the
// destination chosen for it is remembered in the registry. Pure text rules; the module reads
// the program folder and the registry (app/module/RememberedPath.h).
#pragma once
#include <cstddef>

// The value of Path as a folder, into out (kPathCapacity bytes):
//   - an opening double quote is skipped, a closing one dropped;
//   - ".\rest": "rest", relative to the folder the installer runs in;
//   - "\..." or "X:...": the value as written;
//   - anything else lies in programFolder (null or empty when it could not be read: the value
//     alone), joined by a backslash; a value that would make the path 1023 characters or
//     longer leaves the program folder alone.
// False when the value (without its opening quote) is 1024 characters or longer: the command
// is then ignored.
bool ComputeDefaultPath(const char* value, const char* programFolder, char* out);

// The registry value name for a default path: every "/", ":" and "\" becomes "%". out has
// kPathCapacity bytes; a path that does not fit gives false and an empty name.
bool RememberedValueName(const char* defaultPath, char* out);
