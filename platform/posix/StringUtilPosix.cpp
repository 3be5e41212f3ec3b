// Case-insensitive comparison of UTF-8 names: code points compared after a simple upper-case
// folding of the Latin, Greek and Cyrillic letters. Bytes that do not form valid UTF-8 are
// compared as themselves (kept apart from every code point).
#include <cstdint>
#include "platform/StringUtil.h"
#include "platform/posix/CaseFold.h"

namespace {

// Decodes one UTF-8 character at s[i] (i < len) and advances i. Invalid bytes come back as
// 0x110000 + byte, so they never equal a real character.
uint32_t DecodeNext(const unsigned char* s, size_t len, size_t& i) {
  unsigned char c = s[i];
  if (c < 0x80) {
    ++i;
    return c;
  }
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
  if (extra == 0 || c > 0xF4 || len - i <= static_cast<size_t>(extra)) {
    ++i;
    return 0x110000u + c;
  }
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char t = s[i + k];
    if ((t & 0xC0) != 0x80) {
      ++i;
      return 0x110000u + c;
    }
    cp = (cp << 6) | (t & 0x3F);
  }
  static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0x110000u + c;
  }
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

}  // namespace

int CompareNoCaseSpans(const char* a, size_t aLen, const char* b, size_t bLen) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  size_t i = 0, j = 0;
  while (i < aLen && j < bLen) {
    uint32_t p = FoldUpper(DecodeNext(x, aLen, i));
    uint32_t q = FoldUpper(DecodeNext(y, bLen, j));
    if (p != q) return p < q ? -1 : 1;
  }
  if (i < aLen) return 1;
  if (j < bLen) return -1;
  return 0;
}

char UpperAnsiChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

int CompareTextNoCase(const char* a, const char* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  for (;; ++x, ++y) {
    const int p = (*x >= 'a' && *x <= 'z') ? *x - 0x20 : *x;
    const int q = (*y >= 'a' && *y <= 'z') ? *y - 0x20 : *y;
    if (p != q || p == 0) return p - q;
  }
}
