// A whole-game benchmark's timed phases of the same length, run from the
// game's frame hook: wait until the scene to time shows, let it settle, time
// a run of frames with the 2D calls and the GL draws counted, optionally as
// many with the device's batches off, then switch to the baseline (the scene
// with the part under test taken away), time as many frames, switch back and
// close the game. The time between two hooks is a frame's; the process's CPU
// time is taken beside the wall clock's.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "bench/cpu_clock.h"
#include "bench/draw_calls.h"
#include "testing/gamerig.h"

namespace drovak::bench {

struct PhaseFigures {
  double seconds = 0;
  double cpuSeconds = 0;  // the process's, the rasterizer's threads included
  int64_t calls = 0;
  int64_t glDraws = 0;
  int32_t frames = 0;
  double fps() const { return seconds > 0 ? frames / seconds : 0; }
  double msPerFrame() const { return frames > 0 ? seconds * 1e3 / frames : 0; }
  double callsPerFrame() const { return frames > 0 ? double(calls) / frames : 0; }
  double glDrawsPerFrame() const { return frames > 0 ? double(glDraws) / frames : 0; }
  // CPU time a frame: on a busy machine steadier than the wall clock's.
  double cpuMsPerFrame() const { return frames > 0 ? cpuSeconds * 1e3 / frames : 0; }
};

class TimedPhases {
 public:
  struct Plan {
    int32_t settle;  // frames after the scene shows
    int32_t frames;  // timed frames of each phase
    int32_t giveUp;  // frames, should the scene never show
    std::function<bool()> shown;
    std::function<void(bool base)> setBase;  // take the part under test away (true) or back
    // A phase more between the two: the part under test with the device's
    // batches off, every draw sent to GL as it comes.
    bool unbatched = false;
  };
  explicit TimedPhases(Plan plan) : m_plan(std::move(plan)) {}

  void frame() {
    if (++m_frames > m_plan.giveUp && m_phase != Phase::kDone) {
      m_gaveUp = true;
      finish();
      return;
    }
    switch (m_phase) {
      case Phase::kWaiting:
        if (m_plan.shown()) next(Phase::kSettling);
        return;
      case Phase::kSettling:
        if (++m_inPhase < m_plan.settle) return;
        DrawCalls::start();
        next(Phase::kTest);
        mark();
        return;
      case Phase::kTest:
        if (++m_inPhase < m_plan.frames) return;
        m_test = figures();
        if (m_plan.unbatched) {
          _gfx8SetBatching(false);
          next(Phase::kUnbatched);
        } else {
          m_plan.setBase(true);
          next(Phase::kBase);
        }
        mark();
        return;
      case Phase::kUnbatched:
        if (++m_inPhase < m_plan.frames) return;
        m_unbatched = figures();
        _gfx8SetBatching(true);
        m_plan.setBase(true);
        next(Phase::kBase);
        mark();
        return;
      case Phase::kBase:
        if (++m_inPhase < m_plan.frames) return;
        m_base = figures();
        m_plan.setBase(false);
        finish();
        return;
      case Phase::kDone: return;
    }
  }
  bool gaveUp() const { return m_gaveUp; }
  const PhaseFigures& test() const { return m_test; }
  const PhaseFigures& unbatched() const { return m_unbatched; }
  const PhaseFigures& base() const { return m_base; }

 private:
  enum class Phase { kWaiting, kSettling, kTest, kUnbatched, kBase, kDone };
  void next(Phase p) {
    m_phase = p;
    m_inPhase = 0;
  }
  void mark() {
    m_mark = std::chrono::steady_clock::now();
    m_cpuMark = processCpuSeconds();
  }
  // The phase now ending: its times since mark() and its calls.
  PhaseFigures figures() const {
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_mark).count();
    return {wall, processCpuSeconds() - m_cpuMark, DrawCalls::take(), DrawCalls::takeGl(), m_plan.frames};
  }
  void finish() {
    DrawCalls::stop();
    _gfx8SetBatching(true);
    m_phase = Phase::kDone;
    drovak::testing::closeGame();
  }
  Plan m_plan;
  Phase m_phase = Phase::kWaiting;
  int32_t m_frames = 0, m_inPhase = 0;
  std::chrono::steady_clock::time_point m_mark;
  double m_cpuMark = 0;
  PhaseFigures m_test, m_unbatched, m_base;
  bool m_gaveUp = false;
};

}  // namespace drovak::bench
