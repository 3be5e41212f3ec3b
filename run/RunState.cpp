// The run-wide record in force: the kiv tool and the tests use the record kept here; the
// module installs the one inside its SfxState at start-up (app/module/Main.cpp).
#include "run/RunState.h"

namespace {
RunState runState;
RunState* currentRun = &runState;
}

RunState& Run() { return *currentRun; }

// A null pointer puts the record kept here back.
void SetRunRecord(RunState* record) { currentRun = record != nullptr ? record : &runState; }
