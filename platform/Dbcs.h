// The lead-byte table of the ANSI code page and the double-byte-aware string walks.
// Narrow names in a double-byte code page (936 and its kin) hold characters of two bytes
// whose second (trail) byte may equal a backslash, a slash or a letter; every walk that looks
// for separators, dots or colons steps over such a character as a whole.
#pragma once
#include <cstdint>

struct DbcsTable {
  // entries[c] is 1 when byte c is a lead byte of the ANSI code page; entries[256] is 1 when
  // the code page has characters of more than one byte (the switch for the double-byte walks).
  uint8_t entries[257];
};

// The process-wide table; all zero (single-byte) until BuildDbcsTable runs.
inline DbcsTable processDbcsTable{};

// Fills the table from the system's ANSI code page; first thing at start-up. On POSIX the
// ANSI code page is UTF-8, which has no lead bytes in this sense: the table stays single-byte.
void BuildDbcsTable();
// Fills the table with the lead-byte ranges of a known double-byte code page (932, 936, 949,
// 950) or clears it for any other; false when the code page is not one of the four. Lets the
// double-byte walks be exercised on any host.
bool LoadDbcsTableForCodePage(uint32_t codePage);
// Replaces the whole table (tests save and restore it).
inline void SetDbcsTable(const DbcsTable& table) { processDbcsTable = table; }

inline bool IsDbcsActive() { return processDbcsTable.entries[256] != 0; }
inline bool IsLeadByte(char c) {
  return processDbcsTable.entries[static_cast<uint8_t>(c)] != 0;
}

// Position of the next character: p + 2 after a lead byte, else p + 1. A lead byte right
// before the terminator counts as a character of one byte, so a walk never steps over the NUL.
inline const char* NextCharPos(const char* p) {
  return (IsLeadByte(p[0]) && p[1] != 0) ? p + 2 : p + 1;
}
inline char* NextCharPos(char* p) {
  return const_cast<char*>(NextCharPos(static_cast<const char*>(p)));
}

// First / last position of byte c in s, stepping over double-byte characters (a trail byte
// never matches); null when absent. Plain byte walks when the table is single-byte.
const char* FindCharDbcs(const char* s, char c);
const char* FindLastCharDbcs(const char* s, char c);
inline char* FindCharDbcs(char* s, char c) {
  return const_cast<char*>(FindCharDbcs(static_cast<const char*>(s), c));
}
inline char* FindLastCharDbcs(char* s, char c) {
  return const_cast<char*>(FindLastCharDbcs(static_cast<const char*>(s), c));
}
