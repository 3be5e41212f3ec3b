/*
 * Appends the installer's switch tail to a Setup or Presetup command, then splits the buffer in
 * place by writing a NUL where the file name ends. The two parts are pointers into that buffer, so
 * they stay valid only while it does.
 */
#include "app/ProgramCommand.h"

#include "platform/Dbcs.h"
#include "platform/PathRules.h"
#include "platform/StringUtil.h"

bool SplitProgramCommand(char* command, size_t capacity, const char* switchTail,
                         ProgramCommand& out) {
  const size_t length = StrLen(command);
  if (length >= kProgramCommandLimit) return false;
  const size_t tailLength = StrLen(switchTail);
  if (tailLength > 0) {
    // True when a separator must be added. Example: command "setup.exe" and tail " /s" need none,
    // which gives "setup.exe /s".
    const bool space = switchTail[0] != ' ';
    if (length + (space ? 1 : 0) + tailLength >= capacity) return false;
    if (space) StrAppend(command, capacity, " ");
    StrAppend(command, capacity, switchTail);
  }
  out.file = command[0] == '"' ? command + 1 : command;
  out.parameters = nullptr;
  for (char* p = command; *p != '\0'; p = NextCharPos(p)) {
    if (*p == '"') {
      char* close = FindCharDbcs(p + 1, '"');
      if (close == nullptr) break;  // the rest is the file
      *close = ' ';
      p = close;
    }
    if (*p == ' ') {
      *p = '\0';
      out.parameters = p + 1;
      break;
    }
    if (p[1] == '/') {
      out.parameters = p + 1;
      break;
    }
  }
  out.install = HasExtension(out.file, "inf");
  return true;
}
