// Fuzzes the script interpreter: arbitrary bytes as the script, run through all eight passes in
// the order of a run, and the line, field, block and escape readers on their own. The actions'
// text rules (the program command split, the Path value, the Delete mask's containment, the
// Shortcut split and link path) see every value the passes hand out.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/DestinationRules.h"
#include "app/ProgramCommand.h"
#include "app/ScriptLines.h"
#include "app/ShortcutRules.h"
#include "app/ScriptRun.h"
#include "app/SfxState.h"
#include "platform/Dbcs.h"
#include "platform/Memory.h"
#include "platform/PathRules.h"

namespace {

// Does nothing but touch what it is given, so that the sanitizers see every byte of it.
class QuietActions final : public ScriptActions {
 public:
  bool answerYes = true;
  void SetTitle(HWND__*, const char* caption) override { Touch(caption); }
  void ApplyPath(HWND__*, const char* value) override {
    Touch(value);
    char path[kPathCapacity];
    char name[kPathCapacity];
    if (ComputeDefaultPath(value, "C:\\Program Files", path)) {
      Touch(path);
      if (RememberedValueName(path, name)) Touch(name);
    }
  }
  void SetLicenseCaption(HWND__*, const char* caption) override { Touch(caption); }
  void ChooseTempFolder(HWND__*) override {}
  bool AskTempQuestion(HWND__*, const char* question, const char* title) override {
    if (std::strlen(question) > kTempQuestionLimit) __builtin_trap();
    Touch(title);
    return answerYes;
  }
  void EndDialog(HWND__*, int) override {}
  void RunProgram(char* command, bool) override {
    Touch(command);
    command[kScriptLineCapacity - 1] = '\0';  // the buffer is the whole capacity
    ProgramCommand parts;
    if (SplitProgramCommand(command, kScriptLineCapacity, " /s /x", parts)) {
      Touch(parts.file);
      if (parts.parameters != nullptr) Touch(parts.parameters);
    }
  }
  void DeleteMatching(const char* mask) override {
    Touch(mask);
    touched += IsContainedRelativePath(mask) ? 1 : 0;
  }
  void MakeShortcut(const ScriptFields& fields) override {
    for (const auto& field : fields.field) Touch(field);
    touched += static_cast<size_t>(ShortcutFolderId(fields.field[0]));
    static char target[kScriptLineCapacity];
    static char arguments[kScriptLineCapacity];
    // Names of an odd length "exist", so that every split point is tried.
    auto exists = [](const char* name) { return std::strlen(name) % 2 == 1; };
    if (!SplitShortcutTarget(fields.field[1], exists, target, arguments, sizeof target)) return;
    Touch(target);
    Touch(arguments);
    char linkFolder[kPathCapacity];
    char linkPath[kPathCapacity];
    if (BuildLinkPath("C:\\Desktop", fields.field[2], fields.field[4], target, linkFolder,
                      linkPath, sizeof linkPath)) {
      Touch(linkPath);
    }
  }

  size_t touched = 0;

 private:
  void Touch(const char* text) {
    const size_t n = std::strlen(text);
    if (n >= kScriptLineCapacity) __builtin_trap();
    touched += n;
  }
};

constexpr ScriptPass kRunOrder[] = {PassPrescan, PassIntro,    PassLicense,  PassTempMode,
                                    PassPresetup, PassDelete, PassShortcut, PassSetup};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the starting settings and the code page, the rest is the script.
  const uint8_t mode = data[0];
  std::vector<char> script(data + 1, data + size);
  script.push_back('\0');

  const DbcsTable saved = processDbcsTable;
  if (mode & 0x80) LoadDbcsTableForCodePage(936);

  static SfxState state;  // large; reset by hand below
  state.silentMode = mode & 0x03;
  state.silentFromCommandLine = (mode & 0x04) != 0;
  state.tempMode = state.savePath = state.tempQuestionDeclined = false;
  state.introText = state.licenseText = nullptr;
  state.run.stopState = StopActive;
  state.run.overwriteAll = state.run.skipExisting = 0;

  QuietActions actions;
  actions.answerYes = (mode & 0x08) == 0;
  for (ScriptPass pass : kRunOrder) {
    RunScriptPass(state, actions, nullptr, script.data(), pass);
  }
  if (state.silentMode < 0 || state.silentMode > 9) __builtin_trap();
  if (state.introText != nullptr) {
    // The intro text keeps room for one more "<br>" and its NUL.
    const size_t length = std::strlen(state.introText);
    std::memcpy(state.introText + length, "<br>", 5);
    MemFree(state.introText);
  }
  if (state.licenseText != nullptr) {
    if (std::strlen(state.licenseText) > kScriptBlockLimit + 2) __builtin_trap();
    MemFree(state.licenseText);
  }
  state.introText = state.licenseText = nullptr;

  // The readers on their own: the input as one value, as a block and as an escaped question.
  char field[kScriptLineCapacity];
  const char* p = script.data();
  for (int i = 0; i < 8 && p != nullptr; ++i) p = NextScriptField(p, field, sizeof field);
  char* block = ReadScriptBlock(script.data());
  if (std::strlen(block) > kScriptBlockLimit + 2) __builtin_trap();
  MemFree(block);
  const size_t before = std::strlen(script.data());
  ExpandBackslashEscapes(script.data());
  if (std::strlen(script.data()) > before) __builtin_trap();

  SetDbcsTable(saved);
  return 0;
}
