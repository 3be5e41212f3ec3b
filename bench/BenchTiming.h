// Timing helpers shared by the benchmarks' alternating rounds.
#pragma once
#include <time.h>

#include <algorithm>
#include <vector>

// CPU seconds of the calling thread: other load on the machine does not count.
inline double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
