#include "app/module/ScriptPasses.h"

#include "platform/Memory.h"

namespace {

// The script's commands on the module's windows. The destination rules (Path), the temporary
// folder, the programs, Delete and shortcuts are not built yet: those commands are read and
// passed over.
class ModuleScriptActions final : public ScriptActions {
 public:
  void SetTitle(HWND window, const char* caption) override { SetWindowTextA(window, caption); }
  void ApplyPath(HWND, const char*) override {}
  void SetLicenseCaption(HWND window, const char* caption) override {
    SetWindowTextA(window, caption);
  }
  void ChooseTempFolder(HWND) override {}
  bool AskTempQuestion(HWND window, const char* question, const char* title) override {
    return MessageBoxA(window, question, title, MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  void EndDialog(HWND window, int result) override { ::EndDialog(window, result); }
  void RunProgram(char*, bool) override {}
  void DeleteMatching(const char*) override {}
  void MakeShortcut(const ScriptFields&) override {}
};

}  // namespace

void RunScriptPass(HWND window, ScriptPass pass) {
  SfxState& state = Sfx();
  if (state.scriptLength <= 0 || state.scriptText == nullptr) return;
  ModuleScriptActions actions;
  RunScriptPass(state, actions, window, state.scriptText, pass);
}

void ReleaseScriptText(char*& text) {
  MemFree(text);
  text = nullptr;
}
