#include "ui/module/UiLibraries.h"

#include <windows.h>
#include <commctrl.h>

#include <initializer_list>

#include "platform/SystemLibrary.h"

namespace {

HMODULE richEdit1 = nullptr;
HMODULE richEdit2 = nullptr;
HMODULE commonControls = nullptr;

using InitCommonControlsFn = void(WINAPI*)();
using InitCommonControlsExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);

// Every class the common controls offer.
constexpr DWORD kAllControlClasses = 0x7FF;

// A procedure of a loaded library; the address is converted through a plain pointer, the
// one conversion from the loader's generic type that keeps the compiler's checks quiet.
template <typename Function>
Function LibraryProc(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

void InitUiLibraries() {
  // Both rich edit versions: the log asks for the first one's class, "RichEdit".
  richEdit1 = LoadSystemLibrary(L"riched32.dll");
  richEdit2 = LoadSystemLibrary(L"riched20.dll");
  commonControls = LoadSystemLibrary(L"comctl32.dll");
  if (commonControls == nullptr) return;
  if (auto init = LibraryProc<InitCommonControlsFn>(commonControls, "InitCommonControls")) init();
  if (auto initEx = LibraryProc<InitCommonControlsExFn>(commonControls, "InitCommonControlsEx")) {
    INITCOMMONCONTROLSEX classes;
    classes.dwSize = sizeof classes;
    classes.dwICC = kAllControlClasses;
    initEx(&classes);
  }
}

void FreeUiLibraries() {
  for (HMODULE* library : {&richEdit1, &richEdit2, &commonControls}) {
    if (*library != nullptr) FreeLibrary(*library);
    *library = nullptr;
  }
}
