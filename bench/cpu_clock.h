// The clocks of the ratio counters: CPU seconds of the calling thread, or of
// the whole process (a rasterizer's threads too), system time included, so
// moments the scheduler gives to other programs on a busy machine count on
// neither side of a ratio.
#pragma once

#include <ctime>

inline double benchThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double processCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
