// The shell and OLE calls of the installer actions (programs, deletion, the folder chooser,
// shortcuts) and of the replace prompt (a file's icon), looked up at first use in shell32.dll and ole32.dll loaded from the system
// folder by name (platform/SystemLibrary.h), never imported: the module starts without them,
// and an installer started from a downloads folder never takes a planted copy.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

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

struct OleCalls {
  HRESULT(WINAPI* initialize)(void*);
  void(WINAPI* uninitialize)();
  HRESULT(WINAPI* createInstance)(REFCLSID, IUnknown*, DWORD, REFIID, void**);
};

// The shell's calls, or null when shell32.dll or one of them is missing.
const ShellCalls* ShellFunctions();
// OLE's calls, or null when ole32.dll or one of them is missing.
const OleCalls* OleFunctions();

// Frees an item list the shell allocated (through the shell's allocator).
void FreeItemList(PIDLIST_ABSOLUTE items);
