/*
 * Builds the ANSI code page's lead-byte table and installs it with SetDbcsTable.
 */
#include <windows.h>
#include "platform/Dbcs.h"

void BuildDbcsTable() {
  DbcsTable table{};
  CPINFO info;
  if (GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1) table.entries[256] = 1;
  for (int c = 0; c < 256; ++c)
    table.entries[c] = IsDBCSLeadByte(static_cast<BYTE>(c)) ? 1 : 0;
  SetDbcsTable(table);
}
