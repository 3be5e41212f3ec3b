// Placeholders until the archive commands are wired to the reader, the extractor and the writer.
#include <cstdio>

#include "tools/Commands.h"

static int NotYet(const char* what) {
  fprintf(stderr, "kiv: %s is not available in this build\n", what);
  return 2;
}
int RunAddCommand(const ToolOptions&, TerminalHooks&) { return NotYet("adding"); }
int RunExtractCommand(const ToolOptions&, TerminalHooks&) { return NotYet("extracting"); }
int RunListCommand(const ToolOptions&, TerminalHooks&) { return NotYet("listing"); }
