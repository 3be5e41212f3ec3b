// A recording stand-in for the script's actions and a helper that runs passes over a script.
#pragma once
#include <string>
#include <vector>

#include "app/ScriptRun.h"
#include "app/SfxState.h"
#include "platform/Memory.h"

namespace script_test {

// The passes in the order in which a run calls them.
constexpr ScriptPass kRunOrder[] = {PassPrescan, PassIntro,    PassLicense,  PassTempMode,
                                    PassPresetup, PassDelete, PassShortcut, PassSetup};

// Each action becomes one line "Name:argument"; windows are kept apart.
class RecordingActions final : public ScriptActions {
 public:
  std::vector<std::string> calls;
  std::vector<HWND__*> windows;
  bool answerYes = true;

  void SetTitle(HWND__* window, const char* caption) override { Add(window, "Title:", caption); }
  void ApplyPath(HWND__* window, const char* value) override { Add(window, "Path:", value); }
  void SetLicenseCaption(HWND__* window, const char* caption) override {
    Add(window, "LicenseCaption:", caption);
  }
  void ChooseTempFolder(HWND__* window) override { Add(window, "TempFolder", ""); }
  bool AskTempQuestion(HWND__* window, const char* question, const char* title) override {
    Add(window, "Ask:", std::string(question) + "|" + title);
    return answerYes;
  }
  void EndDialog(HWND__* window, int result) override {
    Add(window, "EndDialog:", std::to_string(result));
  }
  void RunProgram(char* command, bool presetup) override {
    Add(nullptr, presetup ? "Presetup:" : "Setup:", command);
  }
  void DeleteMatching(const char* mask) override { Add(nullptr, "Delete:", mask); }
  void MakeShortcut(const ScriptFields& fields) override {
    std::string all;
    for (int i = 0; i < kScriptFieldCount; ++i) all += std::string(i ? "|" : "") + fields.field[i];
    Add(nullptr, "Shortcut:", all);
  }

 private:
  void Add(HWND__* window, const char* name, const std::string& argument) {
    calls.push_back(name + argument);
    windows.push_back(window);
  }
};

// A record with the heap texts freed at the end of the test.
struct ScriptState : SfxState {
  ~ScriptState() {
    MemFree(introText);
    MemFree(licenseText);
  }
};

inline HWND__* FakeWindow() { return reinterpret_cast<HWND__*>(static_cast<uintptr_t>(0x1230)); }

inline void RunPass(SfxState& state, RecordingActions& actions, const std::string& script,
                    ScriptPass pass) {
  RunScriptPass(state, actions, pass == PassSetup ? nullptr : FakeWindow(), script.c_str(), pass);
}

}  // namespace script_test
