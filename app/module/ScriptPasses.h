// The module's side of the script: each pass of the interpreter run on the module's script
// with the module's actions (the windows, the folders and the programs it acts on).
#pragma once
#include <windows.h>

#include "app/SfxState.h"

enum ScriptPass : int32_t {
  PassIntro = 0,
  PassTempMode = 1,
  PassDelete = 2,
  PassLicense = 3,
  PassSetup = 4,
  PassPresetup = 5,
  PassShortcut = 6,
  PassPrescan = 7,
};

// Runs one pass of Sfx()'s script; window is the dialog the pass belongs to (null for
// PassSetup). An empty script does nothing.
void RunScriptPass(HWND window, ScriptPass pass);

// Frees the intro text once it has been shown.
void ReleaseIntroText(SfxState& state);
// Frees the licence text once it has been shown.
void ReleaseLicenseText(SfxState& state);
