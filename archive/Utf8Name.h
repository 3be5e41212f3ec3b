// The UTF-8 form of entry names.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/Types.h"

// Decodes count bytes of UTF-8 into at most maxUnits UTF-16 units plus a terminating zero
// (out holds maxUnits + 1 units). Decoding stops at the first malformed sequence (bad lead or
// continuation byte, a cut sequence, an overlong form, an encoded surrogate) and at a code
// point above U+10FFFF; a character that does not fit whole is left out. Returns the units
// written before the terminator.
size_t DecodeUtf8Name(const uint8_t* bytes, size_t count, WideChar* out, size_t maxUnits);
