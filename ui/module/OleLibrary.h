// The OLE calls of the module (the text view's browser, shortcuts, the folder chooser),
// looked up at first use in ole32.dll and oleaut32.dll loaded from the system folder by name
// (platform/SystemLibrary.h), never imported: the module starts without them, and an
// installer started from a downloads folder never takes a planted copy.
#pragma once
#include <windows.h>
#include <ole2.h>

struct OleCalls {
  HRESULT(WINAPI* initialize)(void*);
  void(WINAPI* uninitialize)();
  HRESULT(WINAPI* createInstance)(REFCLSID, IUnknown*, DWORD, REFIID, void**);
  HRESULT(WINAPI* getClassObject)(REFCLSID, DWORD, void*, REFIID, void**);
  HRESULT(WINAPI* classIdFromString)(LPCOLESTR, CLSID*);
  HRESULT(WINAPI* streamOnGlobal)(HGLOBAL, BOOL, IStream**);
  BSTR(WINAPI* allocString)(const OLECHAR*);  // oleaut32
  void(WINAPI* freeString)(BSTR);              // oleaut32
};

// OLE's calls, or null when one of the libraries or calls is missing.
const OleCalls* OleFunctions();
