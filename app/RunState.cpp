// The run-wide record of the kiv tool and the tests. The module keeps its RunState inside its
// SfxState and defines Run() itself (app/module/Main.cpp); its definition comes first
// at link time, so this file, which defines nothing else, is then never taken from the library.
#include "app/RunState.h"

namespace {
RunState runState;
}

RunState& Run() { return runState; }
