// The licence dialog (LICENSEDLG), owned by the start dialog: the script's License block,
// with Accept and Decline. A script without a licence never shows it.
#pragma once
#include <windows.h>

// Runs the licence pass and, when it produced a licence, asks. True for Accept (or no
// licence), false for Decline.
bool RunLicenseDialog(HWND owner);

INT_PTR CALLBACK LicenseDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
