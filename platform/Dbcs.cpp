/*
 * Byte searches that step over double-byte characters, and loading of the lead-byte ranges of four
 * known double-byte code pages into the process table.
 */
#include "platform/Dbcs.h"

const char* FindCharDbcs(const char* s, char c) {
  if (!IsDbcsActive()) {
    for (; *s != 0; ++s)
      if (*s == c) return s;
    // Searching for the NUL itself returns the terminator's position.
    return c == 0 ? s : nullptr;
  }
  for (; *s != 0; s = NextCharPos(s))
    if (*s == c) return s;
  return c == 0 ? s : nullptr;
}

const char* FindLastCharDbcs(const char* s, char c) {
  const char* found = nullptr;
  if (!IsDbcsActive()) {
    for (; *s != 0; ++s)
      if (*s == c) found = s;
  } else {
    for (; *s != 0; s = NextCharPos(s))
      if (*s == c) found = s;
  }
  return c == 0 ? s : found;
}

bool LoadDbcsTableForCodePage(uint32_t codePage) {
  DbcsTable table{};
  auto mark = [&table](int from, int to) {
    for (int c = from; c <= to; ++c) table.entries[c] = 1;
  };
  switch (codePage) {
    case 932: mark(0x81, 0x9F); mark(0xE0, 0xFC); break;  // Japanese
    case 936:                                              // Simplified Chinese
    case 949:                                              // Korean
    case 950: mark(0x81, 0xFE); break;                     // Traditional Chinese
    default:
      SetDbcsTable(table);
      return false;
  }
  // Marks the table as multi-byte so IsDbcsActive turns the walks on; an unknown code page instead
  // installs the all-zero table.
  table.entries[256] = 1;
  SetDbcsTable(table);
  return true;
}
