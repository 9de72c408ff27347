// Monotonic clocks over CLOCK_MONOTONIC. Both counters come from one time
// source in nanoseconds so that a test can replace it and step time exactly.
#include "platform/win/winclock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

// ---- state -----------------------------------------------------------------

namespace {

std::atomic<winTIMESOURCE> g_source{nullptr};
std::atomic<winSLEEPER> g_sleeper{nullptr};

// ---- internal functions ----------------------------------------------------

uint64_t realNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t nowNs() {
  winTIMESOURCE source = g_source.load(std::memory_order_acquire);
  return source ? source() : realNs();
}

}  // namespace

// ---- public functions ------------------------------------------------------

uint32_t winTimeMs() { return static_cast<uint32_t>(nowNs() / 1000000u); }

uint64_t winPerfCounter() { return nowNs(); }

uint64_t winPerfFrequency() { return 1000000000u; }

void winSleepMs(uint32_t ms) {
  timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  timespec rem;
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

winTIMESOURCE winSetTimeSource(winTIMESOURCE source) {
  return g_source.exchange(source, std::memory_order_acq_rel);
}

void winSleepFor(uint32_t ms) {
  winSLEEPER sleeper = g_sleeper.load(std::memory_order_acquire);
  (sleeper ? sleeper : winSleepMs)(ms);
}

void winSleepUntilMs(uint32_t deadlineMs) {
  // Signed difference: a deadline just past the wrap is still ahead.
  int32_t left = static_cast<int32_t>(deadlineMs - winTimeMs());
  if (left > 0) winSleepFor(static_cast<uint32_t>(left));
}

winSLEEPER winSetSleeper(winSLEEPER sleeper) { return g_sleeper.exchange(sleeper, std::memory_order_acq_rel); }
