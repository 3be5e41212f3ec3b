// Error reporting: merging exit codes, the report operations that turn a failure into an
// error line of the log (texts from the string table, with the file name filled in), the
// retry question after a failed write, and the one way a fatal failure ends the run.
#pragma once
#include <cstdint>
#include "run/ErrorState.h"
#include "ui/TextIds.h"

void ResetErrors();
// Merges a code into Run().errorState.exitCode: 1 and 255 only over 0; 2 over 0 and 1;
// any other code always wins.
void RecordExitCode(int32_t code);
// Records the code, closes (and deletes unfinished) files, waits for the user, and ends the
// process with the code given here (not the merged one).
[[noreturn]] void EndRun(int32_t code);

// Error line from string id `textId` (a TextId) with one name filled in (the name is data, never a
// format); written only while the run is active and the text is not empty. Counts the line.
void UiError(TextId textId, const char* name);
// With a null text only counts; with an empty text does nothing; else appends the text as an
// error line and counts it. The text is data, never a format.
void LogError(const char* text);

// Each writes its line (Text...) and, where it says, ends the run with that exit code.
void ReportOpenFailure(const char* fileName);      // CannotOpen
void ReportCreateFailure(const char* fileName);    // CannotCreate
[[noreturn]] void FailRead(const char* fileName);  // ReadError, 2
[[noreturn]] void FailWrite(const char* fileName); // WriteError, 5
[[noreturn]] void FailClose(const char* fileName); // CloseError, 2
[[noreturn]] void FailSeek();                      // no line, 2
[[noreturn]] void OutOfMemory();                   // OutOfMemory, 8
// No password for encrypted data (the prompt cancelled, or nothing typed for the headers):
// BadPassword with the name, written although the run is stopping so that the log says why
// it ended, then the end as a user break (255).
[[noreturn]] void FailNoPassword(const char* name);
// After a failed write: true when the user wants it tried again. Asks through the hooks and
// keeps the thread's last-error value, so the caller can still report the first failure.
bool AskRetryWrite(const char* fileName);

// The exit code at the normal end of a run (the module after its dialog, the tool after its
// command): error lines logged while no code was recorded make it ExitMinor; then a stopped
// run with nothing recorded becomes ExitUserBreak. Records and returns the result.
int32_t FinishRunExitCode();
