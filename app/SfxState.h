// The module's run-wide record: one per process, alive from start-up to the exit, never
// copied. The portable part (exit code, stop state, overwrite choices, error count,
// password) is the RunState that the archive and extraction subsystems reach through Run();
// everything else here belongs to the module's start-up, script, dialogs and clean-up.
//
// Window, icon, bitmap and instance handles are declared through the same opaque structs
// that <windows.h> uses, so this header needs no system header and the portable command
// line code can fill the record on any platform.
#pragma once
#include <cstdint>

#include "run/RunState.h"
#include "platform/Types.h"
#include "ui/Messages.h"

struct HWND__;
struct HICON__;
struct HBITMAP__;
struct HINSTANCE__;
class HtmlView;

// Folder prefix of the temporary folders made in temporary mode.
constexpr const char kTempFolderPrefix[] = "KivSFX";

// Values of silentMode (a script may also set 2 to 9).
enum SilentMode : int32_t {
  SilentNone = 0,      // show the start dialog and wait for Install
  SilentAtOnce = 1,    // extract before the dialog is first shown; no licence
  SilentNoDestination = 2,  // show the dialog, start at once, destination fixed
};

struct SfxState {
  char modulePath[kPathCapacity] = {};
  char switchTail[kPathCapacity] = {};   // from the first " /", leading space kept
  int32_t silentMode = SilentNone;
  bool silentFromCommandLine = false;    // the script's Silent then leaves silentMode alone
  bool startTooLong = false;             // the module path or the switch tail did not fit:
                                         // the run reports it and does nothing else
  char* scriptText = nullptr;            // heap copy of the archive comment, NUL-terminated
  int32_t scriptLength = 0;              // > 0: a script exists
  char* introText = nullptr;             // collected from Text commands
  char* licenseText = nullptr;           // from the License command
  bool savePath = false;                 // remember the destination in the registry
  bool tempMode = false;                 // extract into a temporary folder, removed at the end
  bool tempQuestionDeclined = false;     // no clean-up of the temporary folder then
  char defaultPath[kPathCapacity] = {};  // destination resolved from Path
  char tempFolder[kPathCapacity] = {};   // the temporary folder this run created
  bool tempFolderCreated = false;        // only then is it removed at the end
  HWND__* startWindow = nullptr;         // the start dialog while it exists
  HWND__* errorOwner = nullptr;          // owner of error message boxes
  int32_t closeOnly = 0;                 // errors ended the run; Install now reads "close"
  int32_t extracting = 0;                // RunExtraction is in progress
  int32_t fatalStop = 0;                 // a fatal error stopped the run
  bool logShown = false;                 // the message log replaced the start text view
  HICON__* appIcon = nullptr;            // icon 100
  HBITMAP__* appBitmap = nullptr;        // bitmap 101, null when the module has none
  HtmlView* introView = nullptr;         // set only while the start dialog runs
  HtmlView* licenseView = nullptr;
  MessageTable messages;                 // the translation table loaded at start-up
  HINSTANCE__* instance = nullptr;       // the module itself: dialogs and strings

  // errorState, stopState, skipExisting, overwriteAll, errorCount and password.
  RunState run;
};

// The module's one record. The module installs Sfx().run as the record of Run() at start-up;
// code reaches the portable fields through Run() (test programs that link the module's code
// keep the default record unless they install this one).
SfxState& Sfx();
