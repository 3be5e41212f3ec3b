// The tests write their texts in UTF-8; the loader gives texts in the ANSI code page (UTF-8 on
// POSIX, the system's code page on Windows). Ansi converts an expected text to that form.
#pragma once
#include <string>

#include "platform/CodePage.h"
#include "platform/Types.h"

inline std::string Ansi(const char* utf8) {
  WideChar wide[2048];
  char narrow[4096];
  if (!Utf8ToUtf16(utf8, wide, 2048) || !ToNarrow(wide, narrow, sizeof narrow)) {
    return "<not convertible>";
  }
  return narrow;
}
