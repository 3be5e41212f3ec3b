// The extraction hooks: the only ways in which the portable subsystems (platform, archive,
// extraction, decompression, crypto) reach the user and end a run. The Windows module
// implements them with its start dialog and prompts; the kiv tool with the terminal;
// tests with recording fakes.
#pragma once
#include <cstdint>
#include "platform/Types.h"

// What the user chose at the replace prompt for an existing target.
enum ReplaceAnswer : int32_t {
  ReplaceNotShown = 0,  // the prompt could not be shown
  ReplaceYes,           // replace the existing file
  ReplaceNo,            // keep it and skip the entry
  ReplaceAll,           // replace it and every later existing file without asking
  ReplaceNone,          // keep it and every later existing file without asking
  ReplaceRename,        // extract under the new name now in the name buffer
  ReplaceCancel,        // stop the run
};

enum PasswordPurpose : int32_t { PasswordForEntry = 1, PasswordForHeaders = 2 };

class RunHooks {
 public:
  virtual ~RunHooks() = default;

  // Logs "extracting NAME" (or "skipping NAME") and keeps the interface alive.
  // Returns false when the run is stopping.
  virtual bool UiFileStart(const char* name, bool skipping) = 0;
  virtual void UiProgress(uint64_t total, uint64_t done) = 0;
  // An ordinary log line; the text is data, never a format.
  virtual void UiLogLine(const char* text) = 0;
  // An error line that is already formatted. Counting and the stop rule are done by the
  // caller (LogError); the hook only shows the text.
  virtual void AppendErrorLine(const char* text) = 0;
  // Replace prompt for an existing target: only asks. name holds the existing name on entry
  // and the new name after ReplaceRename (capacity kPathCapacity). The run-wide choices and
  // the stop after Cancel are kept by the caller (PrepareOutputFile), which does not ask once
  // the run has chosen for every file.
  virtual ReplaceAnswer UiAskReplace(char* name, uint32_t newDosTime, bool folderMode,
                                     uint64_t newSize) = 0;
  // Next-volume prompt: the name may be edited in place (capacity kPathCapacity).
  // Returns true for OK, false for Cancel.
  virtual bool UiAskNextVolume(char* volumeName) = 0;
  // Password prompt; true when a non-empty password was written to out (capacity 128).
  virtual bool AskPassword(PasswordPurpose purpose, const char* name, char* out, size_t capacity) = 0;
  // After a failed write: true to try again.
  virtual bool AskRetryWrite(const char* fileName) = 0;
  // Dispatches at most one waiting user-interface event.
  virtual void PumpOneMessage() = 0;
  // The fatal-error wait: lets the user read the log before the process ends.
  virtual void WaitForClose() = 0;
  // Ends the process with the code. Must not return.
  [[noreturn]] virtual void EndProcess(int32_t code) = 0;
};

// The hooks in force for this process (set once at start-up by the module, the tool or a test).
RunHooks& Hooks();
void SetRunHooks(RunHooks* hooks);
