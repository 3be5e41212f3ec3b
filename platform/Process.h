// Process-level wrappers: the tick count and the immediate exit.
#pragma once
#include <cstdint>

// Milliseconds since an arbitrary start; wraps around.
uint32_t TickCount();
// Ends the process at once with the code (EndRun uses it).
[[noreturn]] void ExitNow(int32_t code);
