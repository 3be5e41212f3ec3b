// Log lines of the installer actions (programs, Delete, the temporary folder, shortcuts): a
// loaded text with a name. A problem line is bold and red but is not counted as an error of
// the extraction: the run goes on, and the caller records the exit code it deserves.
#pragma once
#include "ui/TextIds.h"

void LogAction(bool problem, TextId text, const char* name);
