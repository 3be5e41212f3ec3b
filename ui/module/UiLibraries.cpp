/*
 * Keeps the handles of both rich edit libraries and the common controls in file-level variables.
 * InitUiLibraries loads them and registers the control classes through whichever of the two entry
 * points the library exports. FreeUiLibraries frees each loaded one and resets it to null, so a
 * repeated free does nothing.
 */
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

}  // namespace

void InitUiLibraries() {
  // Both rich edit versions: the log asks for the first one's class, "RichEdit".
  richEdit1 = LoadSystemLibrary(L"riched32.dll");
  richEdit2 = LoadSystemLibrary(L"riched20.dll");
  commonControls = LoadSystemLibrary(L"comctl32.dll");
  // Without the common controls nothing is registered, and the rich edit handles stay loaded.
  if (commonControls == nullptr) return;
  if (auto init = LibraryProcedure<InitCommonControlsFn>(commonControls, "InitCommonControls")) init();
  if (auto initEx = LibraryProcedure<InitCommonControlsExFn>(commonControls, "InitCommonControlsEx")) {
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
