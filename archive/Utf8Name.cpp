/*
 * Decodes a UTF-8 name into NUL-terminated UTF-16 and stops at the first sequence it rejects, so
 * the output is a prefix of the name.
 */
#include "archive/Utf8Name.h"

size_t DecodeUtf8Name(const uint8_t* bytes, size_t count, WideChar* out, size_t maxUnits) {
  size_t j = 0;
  size_t i = 0;
  while (i < count) {
    const uint32_t lead = bytes[i];
    uint32_t code;
    size_t extra;
    uint32_t least;
    if (lead < 0x80) {
      code = lead;
      extra = 0;
      least = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F;
      extra = 1;
      least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      extra = 2;
      least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      code = lead & 0x07;
      extra = 3;
      least = 0x10000;
    } else {
      break;
    }
    // Here i < count, so count - i - 1 cannot wrap; a lead byte whose continuation bytes would run
    // past the buffer ends decoding.
    if (extra > count - i - 1) break;
    bool malformed = false;
    for (size_t n = 1; n <= extra; ++n) {
      const uint32_t next = bytes[i + n];
      if ((next & 0xC0) != 0x80) {
        malformed = true;
        break;
      }
      code = (code << 6) | (next & 0x3F);
    }
    // least rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (malformed || code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) break;
    if (code > 0xFFFF) {
      // U+1F600 becomes 0xF600 after subtracting 0x10000, giving the pair D83D DE00.
      if (maxUnits - j < 2) break;
      code -= 0x10000;
      out[j++] = static_cast<WideChar>(0xD800 + (code >> 10));
      out[j++] = static_cast<WideChar>(0xDC00 + (code & 0x3FF));
    } else {
      if (j >= maxUnits) break;
      out[j++] = static_cast<WideChar>(code);
    }
    i += extra + 1;
  }
  out[j] = 0;
  return j;
}
