// Windows only. DLLs come from the system folder only: a module started from a downloads folder must not
// pick up a planted library of the same name lying beside it.
#pragma once
#include <windows.h>

// Removes the application folder and the current folder from the process's DLL search path.
// Call first thing at start-up, before anything can load a library.
void RestrictDllSearch();

// Loads a library by plain file name from the system folder and nowhere else; null when it
// is not there.
HMODULE LoadSystemLibrary(const wchar_t* fileName);
