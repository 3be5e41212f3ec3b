#include "run/PollUserInterface.h"

#include "run/ErrorReport.h"
#include "run/RunState.h"
#include "platform/Process.h"
#include "run/RunHooks.h"

namespace {
constexpr uint32_t kQuietTimeMs = 100;
}

void PollUserInterface() {
  // The first tick is never refreshed: after the first 100 ms of the run every call pumps.
  static const uint32_t firstCall = TickCount();
  if (static_cast<uint32_t>(TickCount() - firstCall) <= kQuietTimeMs) return;
  if (Run().stopState != StopActive) {
    RecordExitCode(ExitUserBreak);
    EndRun(ExitUserBreak);
  }
  Hooks().PumpOneMessage();
}
