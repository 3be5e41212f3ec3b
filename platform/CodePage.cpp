// The portable conversions: UTF-8 <-> UTF-16 (the POSIX ANSI code page), the byte forms of
// wide names, and the shared OEM buffer.
#include "platform/CodePage.h"

namespace {

constexpr WideChar kReplacement = 0xFFFD;

// Decodes one UTF-8 character. Returns the code point (U+FFFD for an ill-formed sequence)
// and sets length to the bytes consumed: a broken sequence consumes its maximal valid
// prefix, at least one byte. Never looks past a NUL.
uint32_t DecodeUtf8(const unsigned char* s, size_t& length) {
  unsigned char c = s[0];
  length = 1;
  if (c < 0x80) return c;
  int need;
  unsigned char lo = 0x80, hi = 0xBF;
  uint32_t cp;
  // C2-DF start two-byte forms; C0 and C1 could only give overlong forms, so they fall to the
  // replacement below, as do stray continuation bytes 80-BF and F5-FF.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1; cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2; cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;          // no overlong forms
    else if (c == 0xED) hi = 0x9F;     // no encoded surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3; cp = c & 0x07;
    // After F0 the second byte must be at least 90, else the value would fit in three bytes.
    if (c == 0xF0) lo = 0x90;
    else if (c == 0xF4) hi = 0x8F;     // nothing above U+10FFFF
  } else {
    return kReplacement;
  }
  // The narrowed bounds apply only to the second byte and reset to 80-BF after it. A NUL fails the
  // range test, so decoding stops before it: E2 82 00 gives length 2 and U+FFFD.
  for (int k = 1; k <= need; ++k) {
    unsigned char t = s[k];
    if (t < lo || t > hi) {
      length = static_cast<size_t>(k);
      return kReplacement;
    }
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (t & 0x3F);
  }
  length = static_cast<size_t>(need) + 1;
  return cp;
}

}  // namespace

uint32_t NextUtf8CodePoint(const char* s, size_t* length) {
  return DecodeUtf8(reinterpret_cast<const unsigned char*>(s), *length);
}

bool Utf8ToUtf16(const char* utf8, WideChar* out, size_t outUnits) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
  size_t used = 0;
  while (*s != 0) {
    size_t length;
    uint32_t cp = DecodeUtf8(s, length);
    s += length;
    size_t units = cp >= 0x10000 ? 2 : 1;
    // One unit always stays free for the terminator: with outUnits 3 and used 1 a surrogate pair
    // is refused, since 3 - 1 <= 2. On failure the output is cut to empty.
    if (used >= outUnits || outUnits - used <= units) {
      if (outUnits > 0) out[0] = 0;
      return false;
    }
    if (units == 2) {
      // For U+1F600 this leaves 0xF600, giving the high unit 0xD83D (0xD800 + 0x3D) and the low
      // unit 0xDE00 (0xDC00 + 0x200).
      cp -= 0x10000;
      out[used++] = static_cast<WideChar>(0xD800 + (cp >> 10));
      out[used++] = static_cast<WideChar>(0xDC00 + (cp & 0x3FF));
    } else {
      out[used++] = static_cast<WideChar>(cp);
    }
  }
  // Only an empty input with outUnits 0 fails here, because every pass of the loop already left
  // room for the terminator.
  if (used >= outUnits) {
    if (outUnits > 0) out[0] = 0;
    return false;
  }
  out[used] = 0;
  return true;
}

bool Utf16ToUtf8(const WideChar* wide, char* out, size_t outSize) {
  size_t used = 0;
  for (const WideChar* p = wide; *p != 0; ++p) {
    uint32_t cp = *p;
    // A high surrogate followed by a low one becomes one code point and consumes both units;
    // reading p[1] is in bounds because *p is not the terminator.
    if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;  // a lone surrogate
    }
    unsigned char bytes[4];
    size_t n;
    if (cp < 0x80) {
      bytes[0] = static_cast<unsigned char>(cp);
      n = 1;
    } else if (cp < 0x800) {
      bytes[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
      bytes[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      n = 2;
    } else if (cp < 0x10000) {
      bytes[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
      bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      bytes[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      n = 3;
    } else {
      bytes[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
      bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      bytes[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      bytes[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      n = 4;
    }
    // The same one-byte reservation for the terminator as in Utf8ToUtf16.
    if (used >= outSize || outSize - used <= n) {
      if (outSize > 0) out[0] = 0;
      return false;
    }
    for (size_t k = 0; k < n; ++k) out[used++] = static_cast<char>(bytes[k]);
  }
  if (used >= outSize) {
    if (outSize > 0) out[0] = 0;
    return false;
  }
  out[used] = 0;
  return true;
}

const char* OemToAnsiShared(const char* src) {
  // Static storage of kPathCapacity bytes: each call overwrites the previous result.
  static char shared[kPathCapacity];
  if (!OemToAnsi(src, shared, sizeof shared)) shared[0] = 0;
  return shared;
}
