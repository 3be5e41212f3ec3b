// The start dialog (STARTDLG): the module's only main window and the stage of the whole run.
// Its procedure reads the script, shows the intro text and the licence, takes the
// destination, extracts inside the Install handler (the extraction hooks dispatch one window
// message per call, so Cancel works in the middle) and shows the outcome.
#pragma once
#include <windows.h>

// Runs the start dialog modally; returns what DialogBoxParamA returns (-1: it could not be
// created).
INT_PTR RunStartDialog(HINSTANCE instance);

// The procedure of the start dialog.
INT_PTR CALLBACK StartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
