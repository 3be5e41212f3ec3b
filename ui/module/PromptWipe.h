// Clearing a password from the edit control it was typed into (buffers: crypt/SecureWipe.h).
#pragma once
#include <windows.h>

// Overwrites the control's text with as many blanks as it holds, then empties it and its undo
// buffer: the control reuses its text buffer for a text of the same length, so the typed
// characters do not stay behind in the control's memory.
void WipeEditControl(HWND edit);
