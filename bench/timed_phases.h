// A whole-game benchmark's two timed phases of the same length, run from the
// game's frame hook: wait until the scene to time shows, let it settle, time
// a run of frames with the 2D calls counted, switch to the baseline (the
// scene with the part under test taken away), time as many frames, switch
// back and close the game. The time between two hooks is a frame's.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "bench/draw_calls.h"
#include "testing/gamerig.h"

namespace drovak::bench {

struct PhaseFigures {
  double seconds = 0;
  int64_t calls = 0;
  int32_t frames = 0;
  double fps() const { return seconds > 0 ? frames / seconds : 0; }
  double msPerFrame() const { return frames > 0 ? seconds * 1e3 / frames : 0; }
  double callsPerFrame() const { return frames > 0 ? double(calls) / frames : 0; }
};

class TimedPhases {
 public:
  struct Plan {
    int32_t settle;  // frames after the scene shows
    int32_t frames;  // timed frames of each phase
    int32_t giveUp;  // frames, should the scene never show
    std::function<bool()> shown;
    std::function<void(bool base)> setBase;  // take the part under test away (true) or back
  };
  explicit TimedPhases(Plan plan) : m_plan(std::move(plan)) {}

  void frame() {
    using Clock = std::chrono::steady_clock;
    if (++m_frames > m_plan.giveUp && m_phase != Phase::kDone) {
      m_gaveUp = true;
      finish();
      return;
    }
    const Clock::time_point now = Clock::now();
    const auto seconds = [&] { return std::chrono::duration<double>(now - m_mark).count(); };
    switch (m_phase) {
      case Phase::kWaiting:
        if (m_plan.shown()) next(Phase::kSettling);
        return;
      case Phase::kSettling:
        if (++m_inPhase < m_plan.settle) return;
        DrawCalls::start();
        next(Phase::kTest);
        m_mark = now;
        return;
      case Phase::kTest:
        if (++m_inPhase < m_plan.frames) return;
        m_test = {seconds(), DrawCalls::take(), m_plan.frames};
        m_plan.setBase(true);
        next(Phase::kBase);
        m_mark = Clock::now();
        return;
      case Phase::kBase:
        if (++m_inPhase < m_plan.frames) return;
        m_base = {seconds(), DrawCalls::take(), m_plan.frames};
        m_plan.setBase(false);
        finish();
        return;
      case Phase::kDone: return;
    }
  }
  bool gaveUp() const { return m_gaveUp; }
  const PhaseFigures& test() const { return m_test; }
  const PhaseFigures& base() const { return m_base; }

 private:
  enum class Phase { kWaiting, kSettling, kTest, kBase, kDone };
  void next(Phase p) {
    m_phase = p;
    m_inPhase = 0;
  }
  void finish() {
    DrawCalls::stop();
    m_phase = Phase::kDone;
    drovak::testing::closeGame();
  }
  Plan m_plan;
  Phase m_phase = Phase::kWaiting;
  int32_t m_frames = 0, m_inPhase = 0;
  std::chrono::steady_clock::time_point m_mark;
  PhaseFigures m_test, m_base;
  bool m_gaveUp = false;
};

}  // namespace drovak::bench
