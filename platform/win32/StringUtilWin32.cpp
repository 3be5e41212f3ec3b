/*
 * Case-insensitive ANSI comparisons and uppercasing through the system's functions.
 */
#include <windows.h>
#include <climits>
#include "platform/StringUtil.h"

int CompareNoCaseSpans(const char* a, size_t aLen, const char* b, size_t bLen) {
  // Empty spans are settled here: a length of 0 is not a valid argument everywhere.
  if (aLen == 0 || bLen == 0) return aLen == bLen ? 0 : (aLen == 0 ? -1 : 1);
  int na = aLen > INT_MAX ? INT_MAX : static_cast<int>(aLen);
  int nb = bLen > INT_MAX ? INT_MAX : static_cast<int>(bLen);
  // CompareStringA returns 1, 2 or 3 for less, equal or greater, so subtracting 2 gives -1, 0 or
  // 1.
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, a, na, b, nb) - 2;
}

char UpperAnsiChar(char c) {
  ULONG_PTR v = static_cast<unsigned char>(c);
  // CharUpperA treats a pointer-sized value whose high word is zero as one character and returns
  // it uppercased in the low byte.
  v = reinterpret_cast<ULONG_PTR>(CharUpperA(reinterpret_cast<LPSTR>(v)));
  return static_cast<char>(v & 0xFF);
}

int CompareTextNoCase(const char* a, const char* b) { return lstrcmpiA(a, b); }
