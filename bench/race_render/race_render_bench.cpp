// The rendered race: the game in-process on the demo beach race, drawn by
// OpenGL (Mesa's llvmpipe) at 800 x 600 headless with the fixed step of
// 0.02 s, a single race of six cars (the player's, driven round by the
// closed-loop driver, and the track's five opponents on their paths). Once
// the race runs and the cars are under way, a stretch of frames is timed by
// the wall clock between the game's frame hooks and by the process's CPU time
// (the rasterizer's threads included). Each run is a race of its own in a
// child process, started from the same settings, and times the same frames
// after the start (fixed step, scripted driver, opponents on their paths). A run counts only when six cars race at
// 800 x 600 and the five opponents drove off along their paths. Reference runs: every effect on (the goal: 60
// frames a second), and every "Video" effect switch off. Each effect family's time a frame, two ways:
// - interleaved, for what can be taken away while the race runs (wheel
//   traces, dirt pass, car shadow, car light and environment maps, part
//   animations, antenna): one run switches the family off and on again every
//   kBlock frames and the time a frame without it is taken from the time a
//   frame with it, the first frames after each switch left out. The load of
//   a busy machine falls on both halves alike. Traces, part animations and
//   antenna have no switch that acts during a race: the run takes them from
//   every car (the traces' block and the antenna record held aside, the part
//   animations' found flags cleared) and gives them back before the map closes;
// - by separate runs, for the effects whose switch is read only when a car
//   or the map is made (dust, exhaust gas, water, the world's effects): the
//   all-on run's time less that of a run without the family, best of the
//   runs each; the spread of the all-on runs is printed beside them, and on a
//   loaded machine it can exceed these figures.
// --benchmark_repetitions=N: the best of N runs of each configuration, or
// for an interleaved one the sum of its N runs. On a loaded machine
// LP_NUM_THREADS=0 (the rasterizer in the game's own thread) steadies the
// CPU figures; the frame rate is then a single thread's.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "bench/headless_game.h"
#include "cars/car.h"
#include "cars/car_sfx.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/rhw/rhw.h"
#include "game/gm.h"
#include "modeldb/pictures/pxa.h"
#include "race/race.h"
#include "testing/gamerig.h"
#include "testing/machines.h"
#include "testing/racedriver.h"
#include "tools/mkdata/demodata.h"

namespace {

// ---- types -----------------------------------------------------------------

using drovak::testing::GameRenderer;

constexpr int32_t kStepMs = 20;
constexpr float kStep = kStepMs / 1000.0f;
constexpr int32_t kSettle = 100;    // frames after the start: the cars under way, dust and tracks behind them
constexpr int32_t kFrames = 400;    // timed frames: 8 s of race
constexpr int32_t kBlock = 10;      // frames between an interleaved run's switches
constexpr int32_t kSkip = 2;        // frames after a switch that are not timed
constexpr int32_t kGiveUp = 10000;  // frames, should the race never start
constexpr int32_t kCars = 6;        // the player's and the track's five opponents
constexpr float kDroveOff = 10.0f;  // m from its start: an opponent that drove its path
constexpr uint32_t kWidth = 800, kHeight = 600;
constexpr double kGoalFps = 60.0;
constexpr const char* kVideo = "Video";

// The "Video" switches of the effects (the effects quality's); every one is
// off in the run without effects.
constexpr const char* kEffectSwitches[] = {"VIDEO_CarShadow",     "VIDEO_DirtCarEff", "VIDEO_DustEff",
                                           "VIDEO_HatchSmokeEff", "VIDEO_PeopSole",   "VIDEO_WheelTrace",
                                           "VIDEO_ExhaustGas",    "VIDEO_WaterTrace", "VIDEO_Burst",
                                           "VIDEO_RoadCarShadow", "VIDEO_Stream"};
// The render quality's switches the car's draw reads, on in every run.
constexpr const char* kCarRenderSwitches[] = {"VIDEO_Light", "VIDEO_EnvMap"};

// How a run finds its family's time; what it takes from every car.
enum class How { kReference, kSeparate, kInterleaved };
enum class Take { kNothing, kPartAnims, kAntenna, kTraces };

struct Config {
  const char* name;
  const char* family;  // what the run goes without; null: a reference run
  How how;
  std::initializer_list<const char*> off;  // switches off (while the family is away)
  Take take;
};

constexpr int32_t kAllOn = 0, kEffectsOff = 1;
const Config kConfigs[] = {
    {"effects_on", nullptr, How::kReference, {}, Take::kNothing},
    {"effects_off", nullptr, How::kReference, {}, Take::kNothing},  // every effect switch off
    {"no_dust", "dust", How::kSeparate, {"VIDEO_DustEff"}, Take::kNothing},
    {"no_exhaust", "exhaust gas", How::kSeparate, {"VIDEO_ExhaustGas"}, Take::kNothing},
    {"no_water",
     "water (streams, falls, water trace)",
     How::kSeparate,
     {"VIDEO_Stream", "VIDEO_WaterTrace"},
     Take::kNothing},
    {"no_world_effects",
     "world (bursts, hatch smoke, soles, road cars' shadows)",
     How::kSeparate,
     {"VIDEO_Burst", "VIDEO_HatchSmokeEff", "VIDEO_PeopSole", "VIDEO_RoadCarShadow"},
     Take::kNothing},
    {"traces", "wheel traces", How::kInterleaved, {}, Take::kTraces},
    {"dirt", "dirt pass", How::kInterleaved, {CAR_SFX_DIRT_SWITCH}, Take::kNothing},
    {"shadow", "car shadow", How::kInterleaved, {"VIDEO_CarShadow"}, Take::kNothing},
    {"car_light",
     "car light and environment maps",
     How::kInterleaved,
     {"VIDEO_Light", "VIDEO_EnvMap"},
     Take::kNothing},
    {"part_anims", "part animations", How::kInterleaved, {}, Take::kPartAnims},
    {"antenna", "antenna", How::kInterleaved, {}, Take::kAntenna},
};
constexpr int32_t kConfigCount = int32_t(sizeof kConfigs / sizeof kConfigs[0]);

// What a child hands back through its pipe.
struct Times {
  int32_t frames = 0;
  double wallSeconds = 0;
  double cpuSeconds = 0;  // the process's, every thread
  double msPerFrame() const { return frames > 0 ? wallSeconds * 1e3 / frames : 0; }
  double cpuMsPerFrame() const { return frames > 0 ? cpuSeconds * 1e3 / frames : 0; }
  double fps() const { return wallSeconds > 0 ? frames / wallSeconds : 0; }
};

struct Figures {
  int32_t ok = 0;
  Times on;   // every frame of a separate run; an interleaved run's frames with the family
  Times off;  // an interleaved run's frames without it
  int32_t cars = 0;
  int32_t droveOff = 0;  // opponents that went kDroveOff from their start
  uint32_t width = 0, height = 0;
  int32_t taken = 0;  // cars the run took its part from
};

// ---- state -----------------------------------------------------------------

// Of each configuration: the best run, or an interleaved one's runs summed.
Figures g_kept[kConfigCount];
Figures g_worstOn;  // the worst run with every effect on: the spread between runs

// ---- internal functions ----------------------------------------------------

double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void setVideo(const char* key, int32_t value) {
  if (vekCfgAddInt(VEKCFG_APP, kVideo, key)) vekCfgSetInt(VEKCFG_APP, kVideo, key, value);
}

// The switches of a run, before the map is set up.
void applySwitches(int32_t config) {
  for (const char* key : kEffectSwitches) setVideo(key, config == kEffectsOff ? 0 : 1);
  for (const char* key : kCarRenderSwitches) setVideo(key, 1);
  if (kConfigs[config].how == How::kSeparate)
    for (const char* key : kConfigs[config].off) setVideo(key, 0);
}

// An interleaved run's family, taken from every car or given back.
class Family {
 public:
  explicit Family(const Config& config) : config_(config) {}
  // The cars the family was taken from.
  int32_t take() {
    for (const char* key : config_.off) setVideo(key, 0);
    if (config_.take == Take::kNothing) return kCars;
    scnINSTANCE* objects[64];
    int32_t count = 0;
    carListCars(&count, objects, 0);
    for (int32_t i = 0; i < count && i < 64; ++i) {
      carCAR_DATA* car = carOf(objects[i]);
      if (!car) continue;
      Held h{car, car->antenna, car->sfx ? car->sfx->traces : nullptr, {}};
      for (int32_t t = 0; t < CAR_ANIM_TREES; ++t) h.found[t] = car->anim[t].found;
      switch (config_.take) {
        case Take::kAntenna: car->antenna = nullptr; break;
        case Take::kTraces:
          if (car->sfx) car->sfx->traces = nullptr;
          break;
        case Take::kPartAnims:
          for (carPART_ANIM& a : car->anim) a.found = 0;
          break;
        case Take::kNothing: break;
      }
      held_.push_back(h);
    }
    return int32_t(held_.size());
  }
  void giveBack() {
    for (const char* key : config_.off) setVideo(key, 1);
    for (const Held& h : held_) {
      h.car->antenna = h.antenna;
      if (h.car->sfx) h.car->sfx->traces = h.traces;
      for (int32_t t = 0; t < CAR_ANIM_TREES; ++t) h.car->anim[t].found = h.found[t];
    }
    held_.clear();
  }

 private:
  struct Held {
    carCAR_DATA* car;
    void* antenna;
    carTRACES* traces;
    int32_t found[CAR_ANIM_TREES];
  };
  const Config& config_;
  std::vector<Held> held_;
};

// The size of the frame drawn last.
void frameSize(uint32_t* width, uint32_t* height) {
  pxaPICTURE picture{};
  if (rhwGrabScreen(0, &picture) && picture.levels[0]) {
    *width = picture.header.width;
    *height = picture.header.height;
  }
  vekFree(picture.levels[0]);
}

// In the child: one race, its stretch timed.
Figures runOnce(int32_t config) {
  using Clock = std::chrono::steady_clock;
  const demoRACE_MAP& beach = demoRaceMap(DEMO_MAP_BEACH);
  const bool interleaved = kConfigs[config].how == How::kInterleaved;
  Figures f;
  drovak::testing::RaceDriver driver(kGiveUp, kStep);
  drovak::testing::OtherCars others;
  Family family(kConfigs[config]);
  int32_t frames = 0, started = -1;
  bool closed = false, away = false;
  Clock::time_point wall;
  double cpu = 0;
  const auto close = [&] {
    family.giveBack();
    closed = true;
    drovak::testing::closeGame();
  };
  gmSetCurTrack(beach.track);
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {kConfigs[config].name, beach.db, kStepMs, 1, GameRenderer::kGl, ""}, [&](inp8Script& keyboard) {
        if (++frames == 1) {
          // The race screens' choice, before the start-up map's set-up.
          gmRaceFlags &= ~GM_RACE_FLAG_GHOSTS;
          gmSetGameMode(GM_MODE_SINGLE);
          applySwitches(config);
        }
        if (closed) return;
        driver.Frame(keyboard);
        if (frames > kGiveUp) return close();
        scnINSTANCE* player = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
        const carCAR_DATA* car = player ? carOf(player) : nullptr;
        if (!car || !car->ready || !car->setup) return;
        if (started < 0) {
          if (car->setup->raceState != 1) return;
          started = frames;
          others.Take(player);
        }
        others.Look();
        // The frame since the last hook is timed when it is one of the
        // stretch's, and in an interleaved run not just after a switch.
        const int32_t k = frames - started - kSettle;  // frames of the stretch drawn
        const Clock::time_point wallNow = Clock::now();
        const double cpuNow = processCpuSeconds();
        if (k > 0 && (!interleaved || (k - 1) % kBlock >= kSkip)) {
          Times& t = away ? f.off : f.on;
          ++t.frames;
          t.wallSeconds += std::chrono::duration<double>(wallNow - wall).count();
          t.cpuSeconds += cpuNow - cpu;
        }
        if (k == kFrames) {
          frameSize(&f.width, &f.height);
          return close();
        }
        // Every kBlock frames an interleaved run takes its family away or gives it back.
        if (interleaved && k >= 0 && k % kBlock == 0) {
          if (k / kBlock % 2 == 1) {
            const int32_t n = family.take();
            f.taken = f.taken == 0 ? n : std::min(f.taken, n);
            away = true;
          } else {
            family.giveBack();
            away = false;
          }
        }
        wall = Clock::now();
        cpu = processCpuSeconds();
      });
  f.cars = others.count() + 1;
  f.droveOff = others.DroveOff(kDroveOff);
  const int32_t timed = f.on.frames + f.off.frames;
  const int32_t expected = interleaved ? kFrames / kBlock * (kBlock - kSkip) : kFrames;
  const bool tookAll = !interleaved || f.taken == kCars;
  f.ok = run.rc == 0 && timed == expected && f.cars == kCars && f.droveOff == kCars - 1 && f.width == kWidth &&
         f.height == kHeight && tookAll;
  if (!f.ok)
    std::fprintf(stderr, "%s run failed: %s; %d frames timed, %d cars, %d drove off, %u x %u, %d taken\nsee %s\n",
                 kConfigs[config].name, driver.Describe().c_str(), int(timed), int(f.cars), int(f.droveOff),
                 f.width, f.height, int(f.taken), run.config.c_str());
  return f;
}

// A fresh child process for one run: each starts from the same settings.
Figures inChild(int32_t config) {
  return drovak::testing::inChildProcess<Figures>([config] { return runOnce(config); });
}

// The family's time a frame: with it less without it.
Times familyCost(const Times& with, const Times& without) {
  Times cost;
  cost.frames = 1;
  if (with.frames > 0 && without.frames > 0) {
    cost.wallSeconds = with.wallSeconds / with.frames - without.wallSeconds / without.frames;
    cost.cpuSeconds = with.cpuSeconds / with.frames - without.cpuSeconds / without.frames;
  }
  return cost;
}

void BM_RenderedRace(benchmark::State& state, int32_t config) {
  Figures f;
  for (auto _ : state) {
    f = inChild(config);
    if (!f.ok) {
      state.SkipWithError("the race did not run as it should; see stderr");
      return;
    }
  }
  Figures& kept = g_kept[config];
  if (kConfigs[config].how == How::kInterleaved) {
    // Both halves summed over the runs: each run's own load falls on both.
    for (auto [to, from] : {std::pair{&kept.on, &f.on}, std::pair{&kept.off, &f.off}}) {
      to->frames += from->frames;
      to->wallSeconds += from->wallSeconds;
      to->cpuSeconds += from->cpuSeconds;
    }
    kept.ok = 1;
  } else if (!kept.ok || f.on.wallSeconds < kept.on.wallSeconds) {
    kept = f;
  }
  if (config == kAllOn && (!g_worstOn.ok || f.on.wallSeconds > g_worstOn.on.wallSeconds)) g_worstOn = f;
  state.counters["fps"] = f.on.fps();
  state.counters["ms_per_frame"] = f.on.msPerFrame();
  state.counters["cpu_ms_per_frame"] = f.on.cpuMsPerFrame();
  if (kConfigs[config].how == How::kInterleaved) {
    state.counters["without_ms_per_frame"] = f.off.msPerFrame();
    state.counters["without_cpu_ms_per_frame"] = f.off.cpuMsPerFrame();
  }
  if (config == kAllOn) {
    char label[48];
    std::snprintf(label, sizeof label, "goal >= %.0f frames/s", kGoalFps);
    state.SetLabel(label);
  }
}

// The closing summary: the reference runs, then each family's cost.
void summary() {
  const Figures& on = g_kept[kAllOn];
  const Figures& off = g_kept[kEffectsOff];
  std::printf("rendered race, beach, %d cars, %u x %u headless (llvmpipe), %d frames timed a run:\n", kCars,
              kWidth, kHeight, kFrames);
  if (on.ok)
    std::printf("  every effect on:      %6.1f frames/s (%6.2f ms a frame, %6.2f ms CPU)  goal >= %.0f: %s\n",
                on.on.fps(), on.on.msPerFrame(), on.on.cpuMsPerFrame(), kGoalFps,
                on.on.fps() >= kGoalFps ? "met" : "MISSED");
  if (off.ok)
    std::printf("  \"Video\" effects off:  %6.1f frames/s (%6.2f ms a frame, %6.2f ms CPU)\n", off.on.fps(),
                off.on.msPerFrame(), off.on.cpuMsPerFrame());
  if (g_worstOn.on.wallSeconds > on.on.wallSeconds)
    std::printf("  spread of the all-on runs: %.2f ms a frame, %.2f ms CPU\n",
                g_worstOn.on.msPerFrame() - on.on.msPerFrame(),
                g_worstOn.on.cpuMsPerFrame() - on.on.cpuMsPerFrame());
  std::printf("  each family's time a frame (ms, ms CPU):\n");
  for (int32_t c = 0; c < kConfigCount; ++c) {
    const Figures& w = g_kept[c];
    if (!kConfigs[c].family || !w.ok) continue;
    const bool interleaved = kConfigs[c].how == How::kInterleaved;
    if (!interleaved && !on.ok) continue;
    const Times cost = interleaved ? familyCost(w.on, w.off) : familyCost(on.on, w.on);
    std::printf("    %-56s %6.2f %6.2f  %s\n", kConfigs[c].family, cost.wallSeconds * 1e3, cost.cpuSeconds * 1e3,
                interleaved ? "interleaved in one run" : "all-on run less a run without it");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Headless: no window, sound or configuration of the user's.
  benchHeadlessGame("/tmp/drovak-race-render-bench");
  for (int32_t c = 0; c < kConfigCount; ++c)
    benchmark::RegisterBenchmark((std::string("BM_RenderedRace/") + kConfigs[c].name).c_str(), BM_RenderedRace, c)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  return 0;
}
