#include "app/CommandLine.h"

#include <cstring>

#include "app/SfxState.h"
#include "platform/Dbcs.h"

void FindSwitchTail(const char* commandLine, char* tail, size_t capacity) {
  if (capacity == 0) return;
  tail[0] = '\0';
  if (commandLine == nullptr) return;

  const char* search = commandLine;
  if (*search == '"') {
    // The module name runs to the closing quote; without one nothing else is read.
    search = std::strchr(search + 1, '"');
    if (search == nullptr) return;
  }
  const char* start = std::strstr(search, " /");
  if (start == nullptr) return;

  // Cut on a whole character: a lone lead byte at the end would swallow whatever a setup
  // command line puts after the tail.
  size_t length = 0;
  for (const char* p = start; *p != '\0';) {
    const char* next = NextCharPos(p);
    const size_t step = static_cast<size_t>(next - p);
    if (length + step > capacity - 1) break;
    length += step;
    p = next;
  }
  std::memcpy(tail, start, length);
  tail[length] = '\0';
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
  FindSwitchTail(commandLine, state.switchTail, sizeof state.switchTail);
  if (HasSilentSwitch(state.switchTail)) {
    state.silentMode = 1;
    state.silentFromCommandLine = true;
  }
}
