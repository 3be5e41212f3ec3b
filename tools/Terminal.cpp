#include "tools/Terminal.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

bool HaveTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdin)) && _isatty(_fileno(stderr));
#else
  return isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
#endif
}

bool ReadTerminalLine(const char* prompt, char* out, size_t capacity, bool echo) {
  if (capacity == 0) return false;
  out[0] = 0;
  fputs(prompt, stderr);
  fflush(stderr);
#ifdef _WIN32
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD oldMode = 0;
  bool restore = !echo && GetConsoleMode(in, &oldMode) &&
                 SetConsoleMode(in, oldMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
#else
  struct termios oldTerm;
  bool restore = false;
  if (!echo && tcgetattr(STDIN_FILENO, &oldTerm) == 0) {
    struct termios quiet = oldTerm;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    restore = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
#endif
  bool ok = fgets(out, static_cast<int>(capacity), stdin) != nullptr;
#ifdef _WIN32
  if (restore) SetConsoleMode(in, oldMode);
#else
  if (restore) tcsetattr(STDIN_FILENO, TCSAFLUSH, &oldTerm);
#endif
  if (!echo) fputc('\n', stderr);
  if (!ok) {
    out[0] = 0;
    return false;
  }
  size_t n = strlen(out);
  if (n > 0 && out[n - 1] == '\n') {
    out[--n] = 0;
  } else {
    // The line was longer than the buffer: drop the rest of it.
    int c;
    while ((c = fgetc(stdin)) != EOF && c != '\n') {
    }
  }
  if (n > 0 && out[n - 1] == '\r') out[--n] = 0;
  return true;
}
