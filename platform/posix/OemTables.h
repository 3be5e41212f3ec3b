// Tables of the single-byte OEM code pages known to the POSIX build.
#pragma once
#include <cstdint>

// The UTF-16 units of bytes 0x80 to 0xFF, or null for a code page without a table
// (437, 850, 866 and 1252 have one).
const uint16_t* OemUpperHalf(uint32_t codePage);
