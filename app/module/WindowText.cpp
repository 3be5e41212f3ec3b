/*
 * Wraps SetDlgItemTextA and MessageBoxA so that each loaded text is first copied into a stack
 * buffer of kLoadedTextCapacity bytes.
 */
#include "app/module/WindowText.h"

#include <cstring>

#include "ui/Messages.h"

void SetControlText(HWND dialog, int id, TextId text) {
  char label[kLoadedTextCapacity];
  std::strcpy(label, LoadText(text));
  SetDlgItemTextA(dialog, id, label);
}

int ShowMessage(HWND owner, const char* text, TextId caption, UINT flags) {
  char title[kLoadedTextCapacity];
  // Only the caption is copied; the caller's text is passed as it is.
  std::strcpy(title, LoadText(caption));
  return MessageBoxA(owner, text, title, flags);
}
