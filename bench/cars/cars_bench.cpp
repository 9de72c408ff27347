// Six cars on the drive harness's level (the demo data's flat test level), each driven by its own scripted
// control timeline (throttle, steering, boost, a jump, brakes, reverse) for
// ten simulated seconds with the fixed step of 0.02 s, one core, no drawing.
// Counters: the simulated time as a multiple of the CPU time it took (the
// goal is 250 and more), and beside it the same multiple for the baseline of
// the same six bodies integrated freely (no contacts, tyres or control), so
// that a slow machine shows in both. The label holds the hash of the final
// states, the same on every run and every machine.
#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "bench/cpu_clock.h"
#include "cars/car.h"
#include "math/r3dvalue.h"
#include "testing/cars/driverig.h"

using namespace r3dval;
using drovak::testing::Cue;
using drovak::testing::DriveRig;
using drovak::testing::kDriveStep;

namespace {

constexpr int kFrames = 500;  // ten seconds

// The baseline: the six bodies as the set-up left them, integrated freely.
double freeBodies(const DriveRig& rig) {
  std::vector<RigidBody> bodies;
  for (int i = 0; i < rig.count(); i++) bodies.push_back(rig.car(i)->body);
  const double t0 = benchThreadSeconds();
  for (int f = 0; f < kFrames; f++)
    for (RigidBody& b : bodies) {
      b.force = V(0, -9.81f * b.mass, 0);
      b.torque = V(0, 0, 0);
      rbIntegrate(&b, kDriveStep);
    }
  benchmark::DoNotOptimize(bodies.data());
  return benchThreadSeconds() - t0;
}

void BM_SixCarsScripted(benchmark::State& state) {
  const std::vector<std::vector<Cue>> cues = drovak::testing::sixCarTimelines();
  double carSecs = 0, baseSecs = 0;
  uint64_t hash = 0, first = 0;
  bool same = true;
  for (auto _ : state) {
    state.PauseTiming();
    DriveRig rig;
    if (!drovak::testing::addSixCars(rig)) {
      state.SkipWithError("the six cars were not set up");
      return;
    }
    rig.startRace();
    baseSecs += freeBodies(rig);
    state.ResumeTiming();
    const double t0 = benchThreadSeconds();
    rig.run(kFrames, cues);
    carSecs += benchThreadSeconds() - t0;
    hash = rig.hash();
    if (first == 0) first = hash;
    same = same && hash == first;
  }
  const double simulated = double(state.iterations()) * kFrames * kDriveStep;
  state.counters["x_realtime"] = carSecs > 0 ? simulated / carSecs : 0;
  state.counters["baseline_x"] = baseSecs > 0 ? simulated / baseSecs : 0;
  char label[64];
  std::snprintf(label, sizeof label, "hash %016" PRIx64 "%s", hash, same ? "" : " (runs differ!)");
  state.SetLabel(label);
}
BENCHMARK(BM_SixCarsScripted)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
