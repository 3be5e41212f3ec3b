#include "platform/StringUtil.h"
#include <cstdarg>
#include <cstdio>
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
  std::memmove(dst, src, len + 1);
  return dst + len;
}

void StrCopyBounded(char* dst, const char* src, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    dst[i] = src[i];
    if (src[i] == 0) break;
  }
}

char* StrAppend(char* dst, size_t capacity, const char* src) {
  size_t used = BoundedLen(dst, capacity);
  size_t len = std::strlen(src);
  if (used >= capacity || len >= capacity - used) return nullptr;
  std::memmove(dst + used, src, len + 1);
  return dst + used + len;
}

const char* StrFind(const char* s, char c) {
  for (;; ++s) {
    if (*s == c) return s;
    if (*s == 0) return nullptr;
  }
}

const char* StrFindLast(const char* s, char c) {
  const char* found = nullptr;
  for (;; ++s) {
    if (*s == c) found = s;
    if (*s == 0) return found;
  }
}

const char* StrFindAny(const char* s, const char* set) {
  for (; *s != 0; ++s)
    for (const char* t = set; *t != 0; ++t)
      if (*s == *t) return s;
  return nullptr;
}

int SameText(const char* a, const char* b) { return std::strcmp(a, b) == 0 ? 0 : -1; }

int SameTextN(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return -1;
    if (a[i] == 0) break;
  }
  return 0;
}

int SameBytes(const void* a, const void* b, size_t n) {
  return std::memcmp(a, b, n) == 0 ? 0 : -1;
}

void FillBytes(void* dst, uint8_t value, size_t n) { std::memset(dst, value, n); }
void CopyBytes(void* dst, const void* src, size_t n) {
  if (n != 0) std::memcpy(dst, src, n);
}
void MoveBytes(void* dst, const void* src, size_t n) {
  if (n != 0) std::memmove(dst, src, n);
}

uint32_t ParseDecimal(const char* s) {
  uint32_t value = 0;
  for (; IsDigitChar(static_cast<unsigned char>(*s)); ++s) {
    uint32_t digit = static_cast<uint32_t>(*s - '0');
    value = (value > (UINT32_MAX - digit) / 10) ? UINT32_MAX : value * 10 + digit;
  }
  return value;
}

int FormatText(char* dst, size_t capacity, const char* format, ...) {
  if (capacity == 0) return 0;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(dst, capacity, format, args);
  va_end(args);
  if (n < 0) {
    dst[0] = 0;
    return 0;
  }
  return static_cast<size_t>(n) >= capacity ? static_cast<int>(capacity - 1) : n;
}

int CompareNoCase(const char* a, const char* b) {
  return CompareNoCaseSpans(a, std::strlen(a), b, std::strlen(b));
}

int CompareNoCaseN(const char* a, const char* b, size_t n) {
  // Each side ends at its NUL: the comparison never reads past a shorter string.
  return CompareNoCaseSpans(a, BoundedLen(a, n), b, BoundedLen(b, n));
}

bool IsPrintableAscii(const char* s) {
  for (; *s != 0; ++s) {
    unsigned char c = static_cast<unsigned char>(*s);
    if (c < 0x20 || c > 0x7F) return false;
  }
  return true;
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

WideChar* WideCopy(WideChar* dst, size_t capacity, const WideChar* src) {
  size_t len = WideLen(src);
  if (len >= capacity) {
    if (capacity > 0) dst[0] = 0;
    return nullptr;
  }
  std::memmove(dst, src, (len + 1) * sizeof(WideChar));
  return dst + len + 1;
}

void WideCopyBounded(WideChar* dst, const WideChar* src, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    dst[i] = src[i];
    if (src[i] == 0) break;
  }
}

WideChar* WideAppend(WideChar* dst, size_t capacity, const WideChar* src) {
  size_t used = 0;
  while (used < capacity && dst[used] != 0) ++used;
  size_t len = WideLen(src);
  if (used >= capacity || len >= capacity - used) return nullptr;
  std::memmove(dst + used, src, (len + 1) * sizeof(WideChar));
  return dst + used + len;
}

const WideChar* WideFind(const WideChar* s, WideChar c) {
  for (;; ++s) {
    if (*s == c) return s;
    if (*s == 0) return nullptr;
  }
}

const WideChar* WideFindLast(const WideChar* s, WideChar c) {
  const WideChar* found = nullptr;
  for (;; ++s) {
    if (*s == c) found = s;
    if (*s == 0) return found;
  }
}

const WideChar* WideFindAny(const WideChar* s, const WideChar* set) {
  for (; *s != 0; ++s)
    for (const WideChar* t = set; *t != 0; ++t)
      if (*s == *t) return s;
  return nullptr;
}

uint32_t ParseWideDecimal(const WideChar* s) {
  uint32_t value = 0;
  for (; *s >= u'0' && *s <= u'9'; ++s) {
    uint32_t digit = static_cast<uint32_t>(*s - u'0');
    value = (value > (UINT32_MAX - digit) / 10) ? UINT32_MAX : value * 10 + digit;
  }
  return value;
}
