// Tables of the single-byte OEM code pages known to the POSIX build.
#pragma once
#include <cstdint>

// The UTF-16 units of bytes 0x80 to 0xFF, or null for a code page without a table
// (437, 850, 866 and 1252 have one).
const uint16_t* OemUpperHalf(uint32_t codePage);

// The OEM code page named by the value of KIV_OEM_CP: a supported code page number in decimal
// (437, 850, 866, 1252 or 936), else (absent, empty, malformed, unsupported) the default 437.
uint32_t OemCodePageFromSetting(const char* value);
