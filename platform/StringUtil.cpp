/*
 * Bounded string routines: copies fail as a whole rather than producing a cut string, and the
 * case-insensitive compares go through CompareNoCaseSpans with lengths measured here.
 */
#include "platform/StringUtil.h"
#include <cstring>

namespace {
// Length of s, looking at no more than max bytes.
size_t BoundedLen(const char* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n] != 0) ++n;
  return n;
}
}  // namespace

size_t StrLen(const char* s) { return std::strlen(s); }

char* StrCopy(char* dst, size_t capacity, const char* src) {
  size_t len = std::strlen(src);
  if (len >= capacity) {
    if (capacity > 0) dst[0] = 0;
    return nullptr;
  }
  // memmove lets src overlap dst; len + 1 counts the copied NUL.
  std::memmove(dst, src, len + 1);
  return dst + len;
}

char* StrAppend(char* dst, size_t capacity, const char* src) {
  size_t used = BoundedLen(dst, capacity);
  size_t len = std::strlen(src);
  // A dst with no NUL within capacity counts as full; with capacity 8 and dst "abc", src may be up
  // to 4 bytes long, filling all 8 bytes with its NUL.
  if (used >= capacity || len >= capacity - used) return nullptr;
  std::memmove(dst + used, src, len + 1);
  return dst + used + len;
}

const char* StrFind(const char* s, char c) {
  for (;; ++s) {
    // Testing c before the terminator lets a c of 0 find the NUL.
    if (*s == c) return s;
    if (*s == 0) return nullptr;
  }
}

const char* StrFindAny(const char* s, const char* set) {
  for (; *s != 0; ++s)
    for (const char* t = set; *t != 0; ++t)
      if (*s == *t) return s;
  return nullptr;
}

int CompareNoCase(const char* a, const char* b) {
  return CompareNoCaseSpans(a, std::strlen(a), b, std::strlen(b));
}

int CompareNoCaseN(const char* a, const char* b, size_t n) {
  // Each side ends at its NUL: the comparison never reads past a shorter string.
  return CompareNoCaseSpans(a, BoundedLen(a, n), b, BoundedLen(b, n));
}

bool EqualsNoCase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  // The strings are equal only when both end together; a prefix of the other string is unequal.
  return *a == *b;
}

bool IsPrintableAscii(const WideChar* s) {
  for (; *s != 0; ++s)
    if (*s < 0x20 || *s > 0x7F) return false;
  return true;
}

size_t WideLen(const WideChar* s) {
  const WideChar* p = s;
  while (*p != 0) ++p;
  return static_cast<size_t>(p - s);
}

const WideChar* WideFindAny(const WideChar* s, const WideChar* set) {
  for (; *s != 0; ++s)
    for (const WideChar* t = set; *t != 0; ++t)
      if (*s == *t) return s;
  return nullptr;
}
