// The module's one run-wide record.
#include "app/SfxState.h"

namespace {
// MinGW's per-object data sections put zero-initialised objects into .data, where they take
// their full size in the file; the plain .bss section keeps this record out of it.
__attribute__((section(".bss"))) SfxState sfxState;
}  // namespace

SfxState& Sfx() { return sfxState; }
