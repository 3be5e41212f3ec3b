// The portable part of the run-wide record: what the archive, extraction and
// decompression subsystems read and write. The Windows module keeps it inside its
// SfxState; the kiv tool owns one of its own. There is exactly one per process.
#pragma once
#include <cstdint>
#include "run/ErrorState.h"
#include "platform/Types.h"

enum StopState : int32_t { StopActive = 0, StopCancelled = 1, StopDismissed = 2 };

struct RunState {
  ErrorState errorState;
  int32_t stopState = StopActive;
  int32_t skipExisting = 0;   // existing files are never replaced
  int32_t overwriteAll = 0;   // existing files are replaced without asking
  int32_t errorCount = 0;     // error lines written to the log
  char password[kPasswordCapacity] = {};
};

// The process-wide record in force (set once at start-up by the module; the tool and the tests
// keep the default record).
RunState& Run();
void SetRunRecord(RunState* record);
