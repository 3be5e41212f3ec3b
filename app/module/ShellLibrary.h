// The shell calls of the installer actions (programs, deletion, the folder chooser,
// shortcuts) and of the replace prompt (a file's icon), looked up at first use in shell32.dll
// loaded from the system folder by name (platform/SystemLibrary.h), never imported: the module starts without it, and an installer
// started from a downloads folder never takes a planted copy. The OLE calls are in
// ui/module/OleLibrary.h.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "ui/module/OleLibrary.h"  // OleFunctions, shared with the text view

struct ShellCalls {
  BOOL(WINAPI* executeEx)(SHELLEXECUTEINFOA*);
  int(WINAPI* fileOperation)(SHFILEOPSTRUCTA*);
  PIDLIST_ABSOLUTE(WINAPI* browseForFolder)(BROWSEINFOA*);
  BOOL(WINAPI* pathFromIdList)(PCIDLIST_ABSOLUTE, char*);
  HRESULT(WINAPI* specialFolderLocation)(HWND, int, PIDLIST_ABSOLUTE*);
  HRESULT(WINAPI* getMalloc)(IMalloc**);
  void(WINAPI* changeNotify)(LONG, UINT, const void*, const void*);
  DWORD_PTR(WINAPI* getFileInfo)(const char*, DWORD, SHFILEINFOA*, UINT, UINT);
};

// The shell's calls, or null when shell32.dll or one of them is missing.
const ShellCalls* ShellFunctions();

// Frees an item list the shell allocated (through the shell's allocator).
void FreeItemList(PIDLIST_ABSOLUTE items);
