// Conversions between the ANSI code page (narrow names), UTF-16 (wide names) and the OEM code
// page (names stored in archives).
//
// Windows: the system's ANSI and OEM code pages. POSIX: ANSI is UTF-8, and the OEM code page
// is 437 unless the environment variable KIV_OEM_CP names another one (437, 850, 866, 1252
// from tables of our own; 936 through the C library's iconv). UTF-8 <-> UTF-16 replaces
// invalid input (broken sequences, lone surrogates) by U+FFFD.
//
// Every conversion writes into a caller buffer of a stated size and fails as a whole when the
// result (with its terminator) does not fit: the output is then empty and must not be used.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/Types.h"

// <windows.h> defines OemToAnsi and AnsiToOem as macros for two of its own calls; the names
// here are ours. (A file that includes <windows.h> must include it before this header.)
#ifdef OemToAnsi
#undef OemToAnsi
#endif
#ifdef AnsiToOem
#undef AnsiToOem
#endif

// Wide -> ANSI. outSize in bytes. True on success.
bool ToNarrow(const WideChar* wide, char* out, size_t outSize);
// ANSI -> wide. outUnits in UTF-16 units. True on success.
bool ToWide(const char* narrow, WideChar* out, size_t outUnits);

// Portable UTF-8 <-> UTF-16, the POSIX meaning of ToWide / ToNarrow (usable everywhere).
bool Utf8ToUtf16(const char* utf8, WideChar* out, size_t outUnits);
bool Utf16ToUtf8(const WideChar* wide, char* out, size_t outSize);

// Decodes the UTF-8 character at s: its code point, U+FFFD for an ill-formed sequence (which
// then consumes its longest valid beginning, at least one byte). *length gets the bytes used.
uint32_t NextUtf8CodePoint(const char* s, size_t* length);

// OEM -> ANSI and back (src and dst may be the same buffer). dstSize in bytes. On POSIX an
// OEM character has no UTF-8 form of one byte, so the result may be longer than the source;
// ANSI characters the OEM code page lacks become "?".
bool OemToAnsi(const char* src, char* dst, size_t dstSize);
bool AnsiToOem(const char* src, char* dst, size_t dstSize);
// OemToAnsi into one shared buffer (1024 bytes) that each call overwrites; an empty string
// when the result does not fit.
const char* OemToAnsiShared(const char* src);
// One OEM character upper-cased through the ANSI code page (used on the first character of a
// path to test for a drive letter); for ASCII letters plain upper-casing.
char UpperOemChar(char c);

// The OEM code page in force (POSIX: KIV_OEM_CP or 437; read once).
uint32_t OemCodePage();
// Tests and the kiv tool may choose the OEM code page explicitly (POSIX only; false when it
// is not supported, and the code page in force stays).
bool SelectOemCodePage(uint32_t codePage);
