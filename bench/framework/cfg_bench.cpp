// Settings read every frame by name: a frame's worth of the game's int reads
// (an antenna's seven sliders in the session store, four video switches, a
// root setting) among a few hundred settings, through the plain getter (the
// baseline) and through kept reads, timed side by side in each iteration.
#include "core/framework/vekcfg.h"
#include "platform/win/winbox.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/cpu_clock.h"

namespace {

struct Read {
  vekPtrInt kind;
  const char* section;
  const char* key;
};
constexpr Read kFrame[] = {
    {VEKCFG_SESSION, "Antenna_Car1", "nPoints"}, {VEKCFG_SESSION, "Antenna_Car1", "chainLength"},
    {VEKCFG_SESSION, "Antenna_Car1", "mass"},    {VEKCFG_SESSION, "Antenna_Car1", "stiffness"},
    {VEKCFG_SESSION, "Antenna_Car1", "damping"}, {VEKCFG_SESSION, "Antenna_Car1", "windFriction"},
    {VEKCFG_SESSION, "Antenna_Car1", "volume"},  {VEKCFG_APP, "Video", "VIDEO_EnvMap"},
    {VEKCFG_APP, "Video", "VIDEO_Light"},        {VEKCFG_APP, "Video", "VIDEO_CarShadow"},
    {VEKCFG_APP, "Video", "VIDEO_LightMaps"},    {VEKCFG_APP, nullptr, "FixedTime"}};
constexpr int kReads = sizeof kFrame / sizeof kFrame[0];
constexpr int kRounds = 256;  // frames a timing, so the clock's own cost stays small

// The frame's settings, and 20 filler sections of 15 ints in each store.
void fill() {
  for (const Read& r : kFrame) {
    if (r.section) vekCfgAddSection(r.kind, r.section);
    vekCfgSetDefault(vekCfgAddInt(r.kind, r.section, r.key), 1);
  }
  char section[32], key[32];
  for (vekPtrInt kind : {VEKCFG_APP, VEKCFG_SESSION})
    for (int s = 0; s < 20; ++s) {
      std::snprintf(section, sizeof section, "Filler%d", s);
      vekCfgAddSection(kind, section);
      for (int k = 0; k < 15; ++k) {
        std::snprintf(key, sizeof key, "Setting%d", k);
        vekCfgAddInt(kind, section, key);
      }
    }
}

void BM_FrameReads(benchmark::State& state) {
  winSetHeadless(1);
  vekSetStartupFlags(0);
  if (!vekInit(nullptr)) {
    state.SkipWithError("no framework");
    return;
  }
  fill();
  vekCFGKEPT kept[kReads] = {};
  double keptSecs = 0, plainSecs = 0;
  int32_t sum = 0;
  for (auto _ : state) {
    double t0 = benchThreadSeconds();
    for (int f = 0; f < kRounds; ++f)
      for (int i = 0; i < kReads; ++i) {
        int32_t v = 0;
        vekCfgGetIntKept(&kept[i], kFrame[i].kind, kFrame[i].section, kFrame[i].key, &v);
        sum += v;
      }
    const double secs = benchThreadSeconds() - t0;
    state.SetIterationTime(secs);
    keptSecs += secs;
    t0 = benchThreadSeconds();
    for (int f = 0; f < kRounds; ++f)
      for (const Read& r : kFrame) {
        int32_t v = 0;
        vekCfgGetInt(r.kind, r.section, r.key, &v);
        sum += v;
      }
    plainSecs += benchThreadSeconds() - t0;
  }
  benchmark::DoNotOptimize(sum);
  const double reads = static_cast<double>(state.iterations()) * kRounds * kReads;
  state.counters["kept_ns"] = keptSecs / reads * 1e9;
  state.counters["plain_ns"] = plainSecs / reads * 1e9;  // the baseline
  state.counters["kept/plain"] = plainSecs > 0 ? keptSecs / plainSecs : 0;
  vekTerm();
}
BENCHMARK(BM_FrameReads)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
