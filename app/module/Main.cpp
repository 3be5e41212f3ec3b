// The process entry of the self-extracting module.
#include <windows.h>

#include "app/SfxState.h"
#include "app/module/ModuleHooks.h"
#include "app/module/ScriptPasses.h"
#include "app/module/StartDialog.h"
#include "app/module/TempFolder.h"
#include "app/module/Startup.h"
#include "platform/SystemLibrary.h"
#include "run/ErrorReport.h"
#include "ui/module/HtmlView.h"
#include "ui/module/UiLibraries.h"

namespace {

// Runs the module and ends the process; never returns.
[[noreturn]] void ModuleMain() {
  SfxState& state = Sfx();
  // The portable subsystems reach the module's record through Run().
  SetRunRecord(&state.run);
  RestrictDllSearch();
  SetRunHooks(&TheModuleHooks());
  StartUp(state);
  InitUiLibraries();
  LoadMessages(state);

  // Everything the user sees happens inside the start dialog: the script, the licence,
  // extraction, the log and the outcome.
  HtmlView introView;
  HtmlView licenseView;
  state.introView = &introView;
  state.licenseView = &licenseView;
  if (RunStartDialog(state.instance) == -1) {
    // No window could be made: nothing was asked, nothing was extracted.
    RecordExitCode(ExitFatal);
    ++state.run.errorCount;
  }
  state.startWindow = nullptr;
  state.errorOwner = nullptr;
  state.introView = nullptr;
  state.licenseView = nullptr;

  if (state.run.stopState == StopActive && state.run.errorCount == 0) {
    RunScriptPass(nullptr, PassSetup);
  }
  RemoveTempFolder(state);
  DestroyHtmlView(&introView);
  DestroyHtmlView(&licenseView);
  FreeUiLibraries();
  FinishRunExitCode();
  ExitProcess(static_cast<UINT>(FinishRun(state)));
}

}  // namespace

// A GUI entry rather than main(): the module's objects also sit in the app library, where a
// main() would be taken for the test programs' own.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { ModuleMain(); }
