// Narrow and wide string routines on caller buffers (no allocation). Narrow strings are
// NUL-terminated bytes in the ANSI code page, wide strings NUL-terminated UTF-16.
//
// Copies into fixed buffers always take the buffer's capacity. A copy that does not fit
// fails as a whole (the destination is left empty, or unchanged for an append) instead of
// producing a cut string: a cut path names a different file.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/Types.h"

// ---- narrow ----
size_t StrLen(const char* s);
// Copies src with its NUL. Returns the position of the NUL written in dst, or null when
// src does not fit capacity (dst is then empty when capacity > 0).
char* StrCopy(char* dst, size_t capacity, const char* src);
// Appends src after the end of dst. Returns the position of the new NUL, or null when the
// result does not fit capacity (dst unchanged).
char* StrAppend(char* dst, size_t capacity, const char* src);
// First byte equal to c (c may be 0: the terminator), or null.
const char* StrFind(const char* s, char c);
// First byte of s that occurs in set, or null.
const char* StrFindAny(const char* s, const char* set);
inline bool IsDigitChar(int c) { return c >= '0' && c <= '9'; }

// Case-insensitive comparison through the system's locale-aware rules (Windows:
// CompareStringA, user default locale, ignore case, string sort; POSIX: UTF-8 code points
// with simple case folding). 0 equal, negative less, positive greater.
int CompareNoCase(const char* a, const char* b);
// The same over at most n bytes of each string (a string shorter than n ends at its NUL).
int CompareNoCaseN(const char* a, const char* b, size_t n);
// The same over exactly the given byte lengths.
int CompareNoCaseSpans(const char* a, size_t aLen, const char* b, size_t bLen);
// The system's plain case-insensitive comparison, for keywords (Windows: lstrcmpiA, the
// user's locale; POSIX: ASCII letters folded, every other byte compared as itself).
// 0 equal, negative less, positive greater.
int CompareTextNoCase(const char* a, const char* b);
// True when a and b are the same with only the ASCII letters folded, whatever the locale: for
// fixed names such as file extensions, which must compare alike on every system.
bool EqualsNoCase(const char* a, const char* b);
// One byte upper-cased in the ANSI code page (CharUpperA on Windows; ASCII letters on POSIX).
char UpperAnsiChar(char c);

// True when no character is below 0x20 or above 0x7F.
bool IsPrintableAscii(const WideChar* s);

// ---- wide ----
size_t WideLen(const WideChar* s);
const WideChar* WideFindAny(const WideChar* s, const WideChar* set);
