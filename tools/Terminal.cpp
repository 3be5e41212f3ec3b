#include "tools/Terminal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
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

namespace {

// One byte straight from the standard input; false at its end.
bool ReadInputByte(char* c) {
#ifdef _WIN32
  DWORD got = 0;
  return ReadFile(GetStdHandle(STD_INPUT_HANDLE), c, 1, &got, nullptr) && got == 1;
#else
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, c, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
#endif
}

// Like fgets: the line with its newline when it fits; the rest of a longer line stays unread.
bool ReadUnbufferedLine(char* out, size_t capacity) {
  size_t n = 0;
  char c = 0;
  bool any = false;
  while (n + 1 < capacity && ReadInputByte(&c)) {
    any = true;
    out[n++] = c;
    if (c == '\n') break;
  }
  out[n] = 0;
  c = 0;
  return any;
}

}  // namespace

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
  // A hidden line (a password) is read past the C library's buffer, which would keep a copy
  // of it after the call.
  bool ok = echo ? fgets(out, static_cast<int>(capacity), stdin) != nullptr
                 : ReadUnbufferedLine(out, capacity);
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
  } else if (echo) {
    // The line was longer than the buffer: drop the rest of it.
    int c;
    while ((c = fgetc(stdin)) != EOF && c != '\n') {
    }
  } else {
    char c = 0;
    while (ReadInputByte(&c) && c != '\n') {
    }
    c = 0;
  }
  if (n > 0 && out[n - 1] == '\r') out[--n] = 0;
  return true;
}

bool UserReadsChinese() {
#ifdef _WIN32
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE;
#else
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value[0] == 'z' && value[1] == 'h';
  }
  return false;
#endif
}
