// The script interpreter: the module reads its whole script again at eight points of the run
// (the passes), and each command acts only in the pass that belongs to it. The interpreter
// itself keeps no state between passes; what lasts is in SfxState. Commands whose effects are
// windows, the shell or the file system reach them through ScriptActions, set by the caller.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/Types.h"

struct SfxState;
struct HWND__;

// The passes, by the values the run flow passes in; listed in the order a run calls them.
enum ScriptPass : int32_t {
  PassPrescan = 7,   // right after the script was read: the flags (TempMode, SavePath)
  PassIntro = 0,     // start dialog: Text, Title, Path
  PassLicense = 3,   // licence dialog: License
  PassTempMode = 1,  // temporary folder and its question
  PassPresetup = 5,  // Install pressed, before extraction: Presetup
  PassDelete = 2,    // right after PassPresetup: Delete
  PassShortcut = 6,  // right after extraction: Shortcut
  PassSetup = 4,     // after the start dialog, when nothing failed: Setup
};

// Longest temporary-mode question shown; a longer one is cut.
constexpr size_t kTempQuestionLimit = 2048;
// A value split at its commas: the Shortcut command's six fields (TempMode uses two).
constexpr int kScriptFieldCount = 6;

struct ScriptFields {
  char field[kScriptFieldCount][kScriptLineCapacity];
};

// Splits value into its six fields (NextScriptField); fields the value lacks are empty.
void SplitScriptFields(const char* value, ScriptFields& fields);

// What the commands do outside the interpreter. `window` is the window of the pass (the start
// dialog, the licence dialog in PassLicense, null in PassSetup). Text arguments live in the
// interpreter's buffers and are valid during the call only.
class ScriptActions {
 public:
  // PassIntro, "Title": the dialog's caption (also an empty one).
  virtual void SetTitle(HWND__* window, const char* caption) = 0;
  // PassIntro, "Path": computes the default destination from the value.
  virtual void ApplyPath(HWND__* window, const char* value) = 0;
  // PassLicense, "License" with a value that is not empty: the licence dialog's caption.
  virtual void SetLicenseCaption(HWND__* window, const char* caption) = 0;
  // PassTempMode, "TempMode": picks a fresh temporary folder and shows it as the destination.
  virtual void ChooseTempFolder(HWND__* window) = 0;
  // PassTempMode: asks the question with Yes and No; true for Yes.
  virtual bool AskTempQuestion(HWND__* window, const char* question, const char* title) = 0;
  // PassTempMode, question declined: ends the start dialog with the result.
  virtual void EndDialog(HWND__* window, int result) = 0;
  // PassPresetup ("Presetup", presetup true) and PassSetup ("Setup"): starts the command line.
  // command is a kScriptLineCapacity-byte buffer that the call may change.
  virtual void RunProgram(char* command, bool presetup) = 0;
  // PassDelete, "Delete": deletes what the mask matches in the destination.
  virtual void DeleteMatching(const char* mask) = 0;
  // PassShortcut, "Shortcut": makes a shortcut from the six fields.
  virtual void MakeShortcut(const ScriptFields& fields) = 0;

 protected:
  ~ScriptActions() = default;
};

// Reads script (null or empty: nothing happens) from its first line and performs every command
// that belongs to pass, in the order of the lines; a line that is no command is skipped.
// Commands that act in every pass: Silent and Overwrite. The interpreter itself writes:
// silentMode, tempMode, savePath (PassPrescan), introText (PassIntro: one-line values and
// blocks, joined by "<br>"; the heap buffer keeps 5 bytes of room beyond the text),
// licenseText (PassLicense: the last block), tempQuestionDeclined and the run's stopState
// (a declined question), and the run's overwriteAll / skipExisting.
void RunScriptPass(SfxState& state, ScriptActions& actions, HWND__* window, const char* script,
                   ScriptPass pass);
