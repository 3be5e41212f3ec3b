// Filling a file name into a string-table text, and cutting texts on character boundaries.
//
// Texts come from the string table or from a translation table in the module file; either
// may hold any '%' sequence. Only "%s" takes the name and "%%" gives a percent sign;
// everything else is copied as it stands, so no text can make the formatter read arguments
// that are not there.
#pragma once
#include <cstddef>

// Writes format with every "%s" replaced by name (null counts as empty) into out, cut to
// capacity - 1 bytes on a whole character and NUL-terminated. Returns the length written.
// capacity 0 writes nothing.
size_t FormatWithName(char* out, size_t capacity, const char* format, const char* name);

// The largest length not above limit at which text (of the given length) can be cut without
// splitting a character: double-byte characters of the ANSI code page on Windows, UTF-8
// sequences on POSIX.
size_t CutAtCharacter(const char* text, size_t length, size_t limit);
