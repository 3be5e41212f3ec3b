// The module's side of the script: each pass of the interpreter (app/ScriptRun.h) run on the
// module's script with the module's actions on its windows.
#pragma once
#include <windows.h>

#include "app/ScriptRun.h"
#include "app/SfxState.h"

// Runs one pass of Sfx()'s script; window is the dialog the pass belongs to (null for
// PassSetup). An empty script does nothing.
void RunScriptPass(HWND window, ScriptPass pass);

// Frees a text the script produced (introText, licenseText) once it has been shown.
void ReleaseScriptText(char*& text);
