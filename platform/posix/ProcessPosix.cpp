/*
 * A millisecond tick count from the monotonic clock, and an exit that flushes stdio first.
 */
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include "platform/Process.h"

uint32_t TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The count wraps every 2^32 ms, about 49.7 days.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                               static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void ExitNow(int32_t code) {
  std::fflush(nullptr);
  std::_Exit(code);
}
