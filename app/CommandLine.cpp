#include "app/CommandLine.h"

#include <cstring>

#include "app/SfxState.h"

bool FindSwitchTail(const char* commandLine, char* tail, size_t capacity) {
  if (capacity == 0) return false;
  tail[0] = '\0';
  if (commandLine == nullptr) return true;

  const char* search = commandLine;
  if (*search == '"') {
    // The module name runs to the closing quote; without one nothing else is read.
    search = std::strchr(search + 1, '"');
    if (search == nullptr) return true;
  }
  const char* start = std::strstr(search, " /");
  if (start == nullptr) return true;

  // A tail that does not fit is not used cut: its switches would be lost and setup programs
  // would get a command line the user never typed.
  const size_t length = std::strlen(start);
  if (length > capacity - 1) return false;
  std::memcpy(tail, start, length + 1);
  return true;
}

bool HasSilentSwitch(const char* tail) {
  if (tail == nullptr) return false;
  unsigned quotes = 0;
  for (size_t i = 0; tail[i] != '\0'; ++i) {
    const char c = tail[i];
    if (c == '"') ++quotes;
    if (quotes & 1u) continue;  // inside a quoted argument
    const bool opensSwitch = c == '/' || (c == '-' && (i == 0 || tail[i - 1] == ' '));
    if (!opensSwitch) continue;
    const char letter = tail[i + 1];
    if (letter != 's' && letter != 'S') continue;
    const char after = tail[i + 2];
    if (after == '\0' || after == ' ') return true;
  }
  return false;
}

void ReadCommandLine(const char* commandLine, SfxState& state) {
  if (!FindSwitchTail(commandLine, state.switchTail, sizeof state.switchTail)) {
    state.startTooLong = true;
    return;
  }
  if (HasSilentSwitch(state.switchTail)) {
    state.silentMode = 1;
    state.silentFromCommandLine = true;
  }
}
