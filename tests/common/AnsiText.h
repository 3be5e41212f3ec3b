// The tests write their texts in UTF-8; the loader gives texts in the ANSI code page (UTF-8 on
// POSIX, the system's code page on Windows). Ansi converts an expected text to that form.
#pragma once
#include <string>

#include "platform/CodePage.h"
#include "platform/Types.h"

inline std::string Ansi(const std::string& utf8) {
  WideChar wide[4096];
  char narrow[8192];
  if (!Utf8ToUtf16(utf8.c_str(), wide, 4096) || !ToNarrow(wide, narrow, sizeof narrow)) {
    return "<not convertible>";
  }
  return narrow;
}
