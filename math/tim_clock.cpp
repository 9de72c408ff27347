// The game clock: real time from the platform's high-resolution counter (or
// its millisecond counter), with reset, pause, single step, game time and
// frame deltas. The platform clock takes a test's own time source.
#include <cstdint>

#include "math/r3d.h"
#include "math/tim_local.h"
#include "platform/win/winclock.h"

// ---- Types and state -------------------------------------------------------

namespace {

// Reset, pause and last-delta stamps of one path: counter ticks, or seconds.
template <typename T>
struct _Stamps {
  T R{}, P{}, L{};
};

struct _Clock {
  int path = 0;         // 0 undecided, 1 counter, 2 milliseconds
  bool paused = false;  // kept apart from P, which may be 0 at a genuine pause
  uint64_t F = 0;
  _Stamps<uint64_t> counter;
  _Stamps<double> millis;
};
_Clock g_clock;

// ---- Internal functions ----------------------------------------------------

// One operation on one path. seconds(later, earlier) converts a stamp
// difference; the counter path also moves the last-delta stamp on pause, so
// that deltas while paused are 0 from the first one.
template <typename T, typename Seconds>
double _run(_Stamps<T>& s, int op, T clockNow, T step, bool pauseSetsLast, Seconds seconds) {
  bool& paused = g_clock.paused;
  const T now = paused && op != TIM_RESUME && op != TIM_ABSOLUTE ? s.P : clockNow;
  switch (op) {
    case TIM_RESET: s.R = s.L = now; return 0.0;
    case TIM_RESUME:
      if (paused) {  // resuming a running clock changes nothing
        s.R += now - s.P;
        s.P = T{};
        paused = false;
        s.L = now;
      }
      return 0.0;
    case TIM_PAUSE:
      s.P = now;
      if (pauseSetsLast) s.L = now;
      paused = true;
      return 0.0;
    case TIM_STEP:
      if (paused) s.P += step;  // stepping a running clock changes nothing
      return 0.0;
    case TIM_ABSOLUTE: return seconds(now, T{});
    case TIM_GAME: return seconds(now, s.R);
    case TIM_DELTA: {
      const double d = seconds(now, s.L);
      s.L = now;
      return d;
    }
    default: return -1.0;
  }
}

}  // namespace

// ---- Public functions ------------------------------------------------------

void _timSelectPath(int path) {
  g_clock = _Clock{};
  if (path == 1) {
    g_clock.F = winPerfFrequency();
    g_clock.path = g_clock.F ? 1 : 2;
  } else if (path == 2) {
    g_clock.path = 2;
  }
}

double timTimer(int operation) {
  _Clock& c = g_clock;
  if (c.path == 0) _timSelectPath(1);
  if (c.path == 1) {
    const double F = static_cast<double>(c.F);
    return _run(c.counter, operation, winPerfCounter(), c.F / 10, true, [F](uint64_t later, uint64_t earlier) {
      return static_cast<double>(static_cast<int64_t>(later - earlier)) / F;
    });
  }
  return _run(c.millis, operation, static_cast<double>(winTimeMs()) * 0.001, 0.1, false,
              [](double later, double earlier) { return later - earlier; });
}
