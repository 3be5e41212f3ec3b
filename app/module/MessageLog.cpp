/*
 * Writes each line to the debug channel with a prefix and, while the start dialog exists, appends
 * it to the dialog's text area, which takes the place of the intro view on the first line. Error
 * lines get bold dark red through selection formatting around the inserted text, and the format is
 * set back before the line break.
 */
#include "app/module/MessageLog.h"

#include <windows.h>
#include <richedit.h>

#include <cstring>

#include "app/SfxState.h"
#include "app/module/DialogIds.h"
#include "ui/TextFormat.h"
#include "ui/module/HtmlView.h"

namespace {

// Error lines: bold, dark red.
constexpr COLORREF kErrorColour = RGB(160, 0, 0);

// A debug line: prefix, text (cut), line break.
constexpr size_t kDebugLineCapacity = 1100;

void DebugLine(bool error, const char* text) {
  char line[kDebugLineCapacity];
  const char* prefix = error ? kDebugErrorPrefix : kDebugLogPrefix;
  const size_t prefixLength = std::strlen(prefix);
  std::memcpy(line, prefix, prefixLength);
  // The text is data: "%s" alone copies it, cut on a whole character.
  size_t length = prefixLength +
                  FormatWithName(line + prefixLength, sizeof line - prefixLength - 2, "%s", text);
  line[length++] = '\n';
  line[length] = '\0';
  OutputDebugStringA(line);
}

void SetSelectionFormat(HWND log, const CHARFORMATA& format) {
  SendMessageA(log, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void CaretToEnd(HWND log) {
  const LRESULT end = GetWindowTextLengthA(log);
  SendMessageA(log, EM_SETSEL, static_cast<WPARAM>(end), end);
}

}  // namespace

void AppendLogLine(bool error, const char* text) {
  SfxState& state = Sfx();
  DebugLine(error, text);
  HWND log = state.startWindow != nullptr ? GetDlgItem(state.startWindow, kIdTextArea) : nullptr;
  // The line has already gone to the debug channel.
  if (log == nullptr) return;

  if (!state.logShown) {
    if (state.introView != nullptr) CloseHtmlView(state.introView);
    ShowWindow(log, SW_SHOW);
    SetWindowTextA(log, "");
    state.logShown = true;
  }
  CaretToEnd(log);
  // A plain edit control (no rich edit library) ignores the format messages.
  CHARFORMATA format = {};
  format.cbSize = sizeof format;
  // The control's default format is the base, so ordinary lines take its boldness.
  SendMessageA(log, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  format.dwMask = CFM_BOLD;
  if (error) {
    format.dwMask |= CFM_COLOR;
    format.dwEffects = (format.dwEffects & ~CFE_AUTOCOLOR) | CFE_BOLD;
    format.crTextColor = kErrorColour;
  }
  SetSelectionFormat(log, format);
  SendMessageA(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
  CaretToEnd(log);
  // Resetting after the text makes the CR LF and the next insertion start in automatic colour, not
  // bold.
  if (error) {
    format.dwEffects = (format.dwEffects | CFE_AUTOCOLOR) & ~CFE_BOLD;
    SetSelectionFormat(log, format);
  }
  SendMessageA(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\r\n"));
}

// Does nothing when the dialog or its text area is gone.
void LogCaretToEnd() {
  HWND dialog = Sfx().startWindow;
  HWND log = dialog != nullptr ? GetDlgItem(dialog, kIdTextArea) : nullptr;
  if (log != nullptr) CaretToEnd(log);
}
