/*
 * Stays silent for the first 100 ms after its first call. After that, each call ends the run with
 * ExitUserBreak when stopState is not StopActive, and otherwise pumps one message.
 */
#include "archive/PollUserInterface.h"

#include <chrono>
#include "app/ErrorReport.h"
#include "app/RunState.h"
#include "platform/RunHooks.h"

namespace {
constexpr auto kQuietTime = std::chrono::milliseconds(100);
}

void PollUserInterface() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point firstCall = Clock::now();
  if (Clock::now() - firstCall <= kQuietTime) return;
  if (Run().stopState != StopActive) {
    RecordExitCode(ExitUserBreak);
    EndRun(ExitUserBreak);
  }
  Hooks().PumpOneMessage();
}
