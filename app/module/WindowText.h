// Loaded texts shown in windows. LoadText's buffers are reused after 8 more loads, and a
// window call may run a message loop (a message box does) whose handlers load texts of their
// own: every text is copied out of the buffers before the window sees it.
#pragma once
#include <windows.h>

#include "ui/TextIds.h"

// Sets the text of control `id` of the dialog (a button's label) to text `text`.
void SetControlText(HWND dialog, int id, TextId text);

// A message box with `text` (the caller's own buffer) and the loaded caption.
int ShowMessage(HWND owner, const char* text, TextId caption, UINT flags);
