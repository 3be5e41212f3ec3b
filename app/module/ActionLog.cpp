/*
 * Formats a loaded text around a name and appends that line to the start dialog's log.
 */
#include "app/module/ActionLog.h"

#include "app/module/MessageLog.h"
#include "platform/Types.h"
#include "ui/Messages.h"
#include "ui/TextFormat.h"

void LogAction(bool problem, TextId text, const char* name) {
  char line[kLoadedTextCapacity + kScriptLineCapacity];
  FormatWithName(line, sizeof line, LoadText(text), name);
  AppendLogLine(problem, line);
}
