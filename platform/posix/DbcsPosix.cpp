#include "platform/Dbcs.h"

// The ANSI code page of the POSIX build is UTF-8: no byte is a lead byte of a two-byte
// character in the double-byte sense, and a UTF-8 continuation byte is never below 0x80, so
// separators and dots are found by plain byte walks.
void BuildDbcsTable() { SetDbcsTable(DbcsTable{}); }
