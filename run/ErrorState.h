// The run's exit code and the rule by which failures merge into it.
#pragma once
#include <cstdint>

enum ExitCode : int32_t {
  ExitOk = 0,
  ExitMinor = 1,
  ExitFatal = 2,
  ExitDamaged = 3,
  ExitWriteFailed = 5,
  ExitOpenFailed = 6,
  ExitUsage = 7,  // the kiv tool: a command line it cannot use
  ExitNoMemory = 8,
  ExitCreateFailed = 9,
  ExitUserBreak = 255,
};

struct ErrorState {
  int32_t exitCode = 0;
};
