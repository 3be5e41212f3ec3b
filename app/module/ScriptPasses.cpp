/*
 * Connects the script interpreter to the module: RunScriptPass hands it Sfx()'s script together
 * with a ModuleScriptActions whose overrides forward each command to a window call or to the
 * module's action functions, all acting on the one run-wide record.
 */
#include "app/module/ScriptPasses.h"

#include "app/module/DeleteMatching.h"
#include "app/module/PathCommand.h"
#include "app/module/RunProgram.h"
#include "app/module/Shortcut.h"
#include "app/module/TempFolder.h"
#include "platform/Memory.h"

namespace {

// The script's commands on the module's windows, the shell and the destination.
class ModuleScriptActions final : public ScriptActions {
 public:
  void SetTitle(HWND window, const char* caption) override { SetWindowTextA(window, caption); }
  void ApplyPath(HWND window, const char* value) override {
    ApplyPathCommand(Sfx(), window, value);
  }
  void SetLicenseCaption(HWND window, const char* caption) override {
    SetWindowTextA(window, caption);
  }
  void ChooseTempFolder(HWND window) override { ::ChooseTempFolder(window); }
  bool AskTempQuestion(HWND window, const char* question, const char* title) override {
    return MessageBoxA(window, question, title, MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  void EndDialog(HWND window, int result) override { ::EndDialog(window, result); }
  // The leading :: reaches the global function of the same name, which this member would otherwise
  // hide.
  void RunProgram(char* command, bool presetup) override {
    ::RunProgram(Sfx(), command, presetup);
  }
  void DeleteMatching(const char* mask) override { ::DeleteMatching(mask); }
  void MakeShortcut(const ScriptFields& fields) override { ::MakeShortcut(fields); }
};

}  // namespace

void RunScriptPass(HWND window, ScriptPass pass) {
  SfxState& state = Sfx();
  // A script that failed to load or is empty has no length or no text, and the pass then runs
  // nothing.
  if (state.scriptLength <= 0 || state.scriptText == nullptr) return;
  ModuleScriptActions actions;
  RunScriptPass(state, actions, window, state.scriptText, pass);
}

void ReleaseScriptText(char*& text) {
  // Resetting to null lets later checks of introText or licenseText see the text as gone.
  MemFree(text);
  text = nullptr;
}
