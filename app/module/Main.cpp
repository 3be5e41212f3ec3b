// The process entry of the self-extracting module.
#include <windows.h>

#include "run/ErrorReport.h"
#include "app/SfxState.h"
#include "app/module/InstallRun.h"
#include "app/module/ModuleHooks.h"
#include "app/module/Startup.h"
#include "platform/SystemLibrary.h"

namespace {

// Runs the module and ends the process; never returns.
[[noreturn]] void ModuleMain() {
  SfxState& state = Sfx();
  // The portable subsystems reach the module's record through Run().
  SetRunRecord(&state.run);
  RestrictDllSearch();
  SetRunHooks(&TheModuleHooks());
  StartUp(state);
  LoadMessages(state);

  // Silent mode ("/s") extracts at once into the current folder without showing a window.
  // The start dialog does not exist yet, so a run without the switch does the same: it
  // installs into the folder the module was started in, which is what the dialog offers by
  // default, instead of doing nothing and reporting success. When the dialog comes, only
  // silentMode 1 takes this path; other modes show the dialog (and wait for Install at 0).
  RunWithoutDialog(state);

  state.startWindow = nullptr;
  state.errorOwner = nullptr;
  FinishRunExitCode();
  ExitProcess(static_cast<UINT>(FinishRun(state)));
}

}  // namespace

// A GUI entry rather than main(): the module's objects also sit in the app library, where a
// main() would be taken for the test programs' own.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { ModuleMain(); }
