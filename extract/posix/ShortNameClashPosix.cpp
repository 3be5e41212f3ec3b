#include "extract/ExistingFiles.h"

// POSIX file systems keep no 8.3 aliases: a target name is always the file's own name.
bool FixShortNameClash(const char* /*name*/, const WideChar* /*wide*/) {
  return false;
}
