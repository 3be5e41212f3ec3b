// The module's one run-wide record. The portable subsystems see its RunState through Run().
#include "app/SfxState.h"

namespace {
SfxState sfxState;
}

SfxState& Sfx() { return sfxState; }

RunState& Run() { return sfxState.run; }
