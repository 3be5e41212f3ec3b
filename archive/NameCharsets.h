// The character-set services that entry names need: the lead-byte test of the ANSI code page
// (so that a trail byte is never taken for a separator) and the code-page conversions of
// names (names are stored in the OEM code page; messages and files use the ANSI one).
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/Types.h"

// True when the ANSI code page is double-byte and c is one of its lead bytes.
bool IsNameLeadByte(uint8_t c);
// Converts a wide name to the ANSI code page and then to the OEM code page (capacity bytes,
// terminator included). False when the conversion fails; out is then empty.
bool WideNameToOem(const WideChar* wide, char* out, size_t capacity);
// Converts an OEM name to the ANSI code page (capacity bytes, terminator included); a name
// that cannot be converted is copied as it is, cut to fit.
void OemNameToAnsi(const char* oem, char* out, size_t capacity);
