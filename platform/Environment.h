// The process environment as text substitution: "%NAME%" in a text becomes the value of the
// variable NAME, as the system's own expansion does for script values and command lines.
#pragma once
#include <cstddef>

// Copies text into out (capacity bytes) with every "%NAME%" of a variable that exists replaced
// by its value. A name that is not set, and a percent sign without a closing one, stay as
// written; scanning goes on after the closing percent sign. Returns false when the expanded
// text (with its NUL) does not fit capacity or the system refuses the expansion; out then
// holds nothing useful and the caller decides what to keep.
// Windows: ExpandEnvironmentStringsA. POSIX: getenv, names compared as the C library does.
bool ExpandEnvironmentText(const char* text, char* out, size_t capacity);
