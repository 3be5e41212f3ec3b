// Every dialog procedure of the module hands each message to DialogHook first, with its
// resource name: the translation table then sets the reading order, translates the caption
// and the control texts, and rescales the dialog (ui/DialogScale.h).
#pragma once
#include <windows.h>

#include "ui/Messages.h"

// WM_SETFONT (sent before initialisation): with a right-to-left table, the dialog gets the
// right-to-left layout. WM_INITDIALOG: LocaliseDialog with the table in use.
void DialogHook(HWND dialog, UINT message, const char* resourceName);

// Translates the dialog's caption and its controls' texts (kind '$', the resource name as
// context) and applies the scale entry of the empty text. Without a table nothing changes.
void LocaliseDialog(const MessageTable* table, HWND dialog, const char* resourceName);
