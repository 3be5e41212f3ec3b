// The process entry of the self-extracting module.
#include <windows.h>

#include "app/SfxState.h"
#include "app/module/Startup.h"
#include "app/module/SystemLibrary.h"

// The portable subsystems reach the module's record through Run(). It is defined here, in
// the object that holds the entry, so that test programs, which link the app library but
// never this object, keep the stand-alone record of app/RunState.cpp.
RunState& Run() { return Sfx().run; }

namespace {

// Runs the module and ends the process; never returns.
[[noreturn]] void ModuleMain() {
  RestrictDllSearch();
  SfxState& state = Sfx();
  StartUp(state);
  // The start dialog (and with it the script and the extraction) runs here.
  ExitProcess(static_cast<UINT>(FinishRun(state)));
}

}  // namespace

// A GUI entry rather than main(): the module's objects also sit in the app library, where a
// main() would be taken for the test programs' own.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { ModuleMain(); }
