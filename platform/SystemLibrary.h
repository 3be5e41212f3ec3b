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

// A procedure of a loaded library as a typed pointer; null when the library or the procedure
// is missing. The address goes through a plain pointer, the one conversion from the loader's
// generic type that keeps the compiler's checks quiet.
template <typename Function>
Function LibraryProcedure(HMODULE library, const char* name) {
  return library == nullptr
             ? nullptr
             : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The same into OUT, for a table of procedures filled in one expression; false when missing.
template <typename Function>
bool LookUpProcedure(HMODULE library, const char* name, Function& out) {
  out = LibraryProcedure<Function>(library, name);
  return out != nullptr;
}
