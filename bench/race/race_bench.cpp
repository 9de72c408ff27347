// The headless race of the end-to-end test, timed: the game in-process on the
// demo race map with the fixed step of 0.02 s, the closed-loop driver taking
// the player's car round every lap to the finish and the finish screen's
// end. Three races: the map's own racers (the player and two opponents on
// their paths), a single race against the track's five opponents on their
// paths, and a time trial against three ghosts (the ghosts' files, copies of
// the track's demo paths, stored where the game keeps them; a time trial has
// no finish, so the run closes the game once the player has driven as many
// laps as a race). Once drawn by OpenGL (Mesa's llvmpipe, whose threads and
// libraries dominate both figures) and once by the recording device, which
// draws nothing: the game's own time and memory.
// The goal's figure (250x real time) is the race's: its simulated time over
// its wall time, from the frame the player's car is first ready on the loaded
// map to the last frame the map is loaded (the countdown, the laps and the
// finish screen). The program's start-up and map load before it, and the
// unload and end after it, are counted apart (startup_s, close_s), and the
// whole process's frames over its whole wall time beside them (process_x).
// Beside it, the race's simulated time over the process's CPU time (x_cpu)
// and over the game thread's alone (x_main_cpu: the cars' antennas step on a
// worker beside it), for machines too busy for the wall figure.
// At the race's end each race prints where its resident memory goes
// (bench/memory_breakdown.h).
// Peak resident memory (goal: under 60 MB, the game's own with the recording
// device) is the whole process's, beside the baseline of the same program on
// the same renderer started, the map loaded and closed without a race. A run
// counts only if every opponent or ghost of it drove off along its path. Peak
// memory only grows in a process, so each run is a child process of its own
// and the figures come from the kernel's account of that child. --memory
// prints where the resident memory goes on the way (the process's resident
// sets and the heap in use). --trace=<folder> writes, for each race, a line a
// frame with the random generator's state and a word of every racer's car
// state and placement: two builds that simulate alike write the same files.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "bench/headless_game.h"
#include "bench/memory_breakdown.h"
#include "cars/car.h"
#include "game/gm.h"
#include "platform/gfx8/gfx8_testface.h"
#include "race/race.h"
#include "testing/gamerig.h"
#include "testing/machines.h"
#include "testing/racedriver.h"
#include "testing/racetrace.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr float kStep = kStepMs / 1000.0f;
constexpr int32_t kGiveUp = 15000;    // frames
constexpr int32_t kLoadedFrames = 5;  // the baseline closes this many frames after the car is ready
constexpr int32_t kTrack = 1;         // the flat test level's first track
constexpr float kDroveOff = 10.0f;    // m from its start: a car that drove its path
constexpr int32_t kGhosts = 3;
constexpr double kGoalRealTime = 250.0;  // the five opponents' race on the recording device

// What a child runs: the baseline or one of the races.
enum class Race { kBaseline, kMapRacers, kFiveOpponents, kThreeGhosts };

struct RaceSpec {
  const char* name;  // the scratch folder of its configuration
  int32_t mode;
  uint32_t flags;     // the time-trial screen's race flags
  int32_t opponents;  // cars besides the player's
};

const RaceSpec kRaces[] = {
    {"baseline", GM_MODE_DIRECT, 0, 0},
    {"race", GM_MODE_DIRECT, 0, 2},
    {"opponents", GM_MODE_SINGLE, 0, 5},
    {"ghosts", GM_MODE_GHOSTS, GM_RACE_FLAG_GHOST_MULTI, kGhosts},
};

struct Figures {
  int32_t ok = 0;
  int32_t frames = 0;
  double simSeconds = 0;
  double wallSeconds = 0;
  // The race: from the player's car first ready to the map's last frame.
  double raceSimSeconds = 0;
  double raceWallSeconds = 0;
  double raceCpuSeconds = 0;      // the process's, all its threads
  double raceMainCpuSeconds = 0;  // the game thread's
  double startupSeconds = 0;      // wall time before the race
  double closeSeconds = 0;        // wall time after it
  double maxRssMb = 0;
  int32_t opponents = 0;  // cars besides the player's
  int32_t droveOff = 0;   // of them, those that went kDroveOff from their start
};

bool g_memory = false;  // --memory: where the resident memory goes, on stderr
std::string g_trace;    // --trace=<folder>: the racers' state a frame, a file a race

// Resident memory now (MB), and the heap's bytes in use (MB).
void memoryLine(const char* when) {
  if (!g_memory) return;
  std::ifstream status("/proc/self/status");
  std::string line, rss = "?", anon = "?", file = "?";
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) rss = line.substr(6);
    if (line.rfind("RssAnon:", 0) == 0) anon = line.substr(8);
    if (line.rfind("RssFile:", 0) == 0) file = line.substr(8);
  }
  const struct mallinfo2 m = mallinfo2();
  uint64_t textures = 0, buffers = 0;
  _gfx8CpuCopyBytes(&textures, &buffers);
  std::fprintf(stderr,
               "%-22s VmRSS %s anon %s file %s heap in use %.1f MB, mapped %.1f MB; CPU copies: textures %.1f MB, "
               "buffers %.1f MB\n",
               when, rss.c_str(), anon.c_str(), file.c_str(), static_cast<double>(m.uordblks) / 1048576.0,
               static_cast<double>(m.hblkhd) / 1048576.0, double(textures) / 1048576.0,
               double(buffers) / 1048576.0);
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double cpuClock(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double processCpu() { return cpuClock(CLOCK_PROCESS_CPUTIME_ID); }
// The game's thread: the worker's time (the cars' antennas) runs beside it.
double mainCpu() { return cpuClock(CLOCK_THREAD_CPUTIME_ID); }

// Wall time, CPU time (the process's and the game thread's) and frame count
// at a frame. CPU clocks are system calls: the race's end takes them once, on
// the frame after the race.
struct Mark {
  double wall = 0, cpu = 0, main = 0;
  int32_t frame = -1;
  void take(int32_t at) {
    wall = now();
    cpu = processCpu();
    main = mainCpu();
    frame = at;
  }
  void takeWall(int32_t at) {
    wall = now();
    frame = at;
  }
};

using drovak::testing::GameRenderer;

// In the child: one run of the game, the race or the baseline.
Figures runOnce(Race which, GameRenderer renderer) {
  const RaceSpec& spec = kRaces[static_cast<int>(which)];
  const bool race = which != Race::kBaseline;
  const bool timeTrial = which == Race::kThreeGhosts;
  Figures f;
  if (timeTrial && !drovak::testing::storeDemoGhosts(drovak::testing::scratchDir(spec.name), kTrack, kGhosts)) {
    std::fprintf(stderr, "the demo paths for the ghosts are missing\n");
    return f;
  }
  gmSetCurTrack(kTrack);
  drovak::testing::RaceDriver driver(kGiveUp, kStep);
  drovak::testing::OtherCars others;
  int32_t frames = 0, loaded = -1;
  bool closed = false;
  Mark raceStart, raceEnd;
  bool raceEndCpu = false;
  std::FILE* trace = nullptr;
  if (race && !g_trace.empty()) trace = std::fopen((g_trace + "/" + spec.name + ".txt").c_str(), "w");
  memoryLine("before the start-up");
  const double t0 = now();
  const drovak::testing::GameRun run =
      drovak::testing::runGame({spec.name, DEMO_TEST_DB, kStepMs, 0, renderer, ""}, [&](inp8Script& keyboard) {
        if (++frames == 1) {
          memoryLine("first frame");
          // The race address starts in mode 0: the mode as the race screens
          // set it, before the start-up map's set-up.
          gmRaceFlags = (gmRaceFlags & ~GM_RACE_FLAG_GHOSTS) | spec.flags;
          gmSetGameMode(spec.mode);
        }
        scnINSTANCE* player = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
        const carCAR_DATA* ready = player ? carOf(player) : nullptr;
        if (ready && ready->ready && loaded < 0) {
          loaded = frames;
          raceStart.take(frames);
          memoryLine("map loaded");
          others.Take(player);
        }
        if (ready && ready->ready && !driver.mapClosed() && !closed) {
          others.Look();
          raceEnd.takeWall(frames);
          if (trace) drovak::testing::writeRaceTraceLine(trace, drovak::testing::raceTraceFrame(frames));
        } else if (raceEnd.frame >= 0 && !raceEndCpu) {
          raceEndCpu = true;
          raceEnd.cpu = processCpu();
          raceEnd.main = mainCpu();
          // The map still loaded, everything of the race still held.
          if (race)
            drovak::bench::MemoryBreakdown::now().print(
                (std::string(spec.name) + (renderer == GameRenderer::kGl ? ", OpenGL" : ", recording device") +
                 ", the race's end")
                    .c_str());
        }
        if (race && driver.events().size() > 1 && frames % 2000 == 0) memoryLine("racing");
        if (race) {
          driver.Frame(keyboard);
          // A time trial has no finish: a race's laps end it.
          const size_t lapsPassed = static_cast<size_t>(GM_LAPS_DEFAULT * driver.checkpoints() + 1);
          if (timeTrial && !closed && driver.checkpoints() > 0 && driver.passed().size() >= lapsPassed) {
            closed = true;
            drovak::testing::closeGame();
          }
          return;
        }
        if (loaded >= 0 && frames == loaded + kLoadedFrames) drovak::testing::closeGame();
        if (frames > kGiveUp) drovak::testing::closeGame();
      });
  const double t1 = now();
  if (!raceEndCpu) {
    raceEnd.cpu = processCpu();
    raceEnd.main = mainCpu();
  }
  if (trace) std::fclose(trace);
  f.wallSeconds = t1 - t0;
  memoryLine("after the end");
  f.frames = frames;
  f.simSeconds = frames * static_cast<double>(kStep);
  if (raceStart.frame >= 0 && raceEnd.frame > raceStart.frame) {
    f.raceSimSeconds = (raceEnd.frame - raceStart.frame) * static_cast<double>(kStep);
    f.raceWallSeconds = raceEnd.wall - raceStart.wall;
    f.raceCpuSeconds = raceEnd.cpu - raceStart.cpu;
    f.raceMainCpuSeconds = raceEnd.main - raceStart.main;
    f.startupSeconds = raceStart.wall - t0;
    f.closeSeconds = t1 - raceEnd.wall;
  }
  f.opponents = others.count();
  f.droveOff = others.DroveOff(kDroveOff);
  const bool ended = timeTrial ? closed : driver.mapClosed();
  f.ok = run.rc == 0 && (race ? ended && !driver.gaveUp() && f.opponents == spec.opponents &&
                                    f.droveOff == spec.opponents && f.raceWallSeconds > 0
                              : loaded >= 0);
  if (!f.ok)
    std::fprintf(stderr,
                 "%s run failed: %s; %zu events, %d laps, closed %d; %d of %d other cars, %d drove off\nsee %s\n",
                 spec.name, driver.Describe().c_str(), driver.events().size(), int(driver.laps()), int(closed),
                 int(f.opponents), int(spec.opponents), int(f.droveOff), run.config.c_str());
  return f;
}

// A fresh child process for one run; its peak resident memory from the kernel.
Figures inChild(Race race, GameRenderer renderer) {
  long peakKb = 0;
  Figures f = drovak::testing::inChildProcess<Figures>([=] { return runOnce(race, renderer); }, &peakKb);
  if (f.ok) f.maxRssMb = static_cast<double>(peakKb) / 1024.0;  // kilobytes
  return f;
}

void BM_HeadlessRace(benchmark::State& state, Race which, GameRenderer renderer) {
  Figures race, base;
  for (auto _ : state) {
    base = inChild(Race::kBaseline, renderer);
    race = inChild(which, renderer);
    if (!base.ok || !race.ok) {
      state.SkipWithError("a run did not end as it should; see stderr");
      return;
    }
  }
  // The goal's figure: the race's simulated time over its wall time.
  state.counters["x_realtime"] = race.raceWallSeconds > 0 ? race.raceSimSeconds / race.raceWallSeconds : 0;
  // On the race's CPU time: a busy machine shows less in the wall figure.
  state.counters["x_cpu"] = race.raceCpuSeconds > 0 ? race.raceSimSeconds / race.raceCpuSeconds : 0;
  state.counters["race_sim_s"] = race.raceSimSeconds;
  state.counters["race_wall_s"] = race.raceWallSeconds;
  state.counters["race_cpu_s"] = race.raceCpuSeconds;
  // On the game thread's CPU time alone: the frame's cost where the machine is
  // too busy for the wall figure, the worker's share left out.
  state.counters["x_main_cpu"] = race.raceMainCpuSeconds > 0 ? race.raceSimSeconds / race.raceMainCpuSeconds : 0;
  // Counted apart: the start-up and map load before the race, the unload and
  // end after it, and the whole process (all its frames over all its time).
  state.counters["startup_s"] = race.startupSeconds;
  state.counters["close_s"] = race.closeSeconds;
  state.counters["process_x"] = race.wallSeconds > 0 ? race.simSeconds / race.wallSeconds : 0;
  state.counters["race_rss_MB"] = race.maxRssMb;
  state.counters["base_wall_s"] = base.wallSeconds;
  state.counters["base_rss_MB"] = base.maxRssMb;
  state.counters["opponents"] = race.opponents;
  char label[96];
  // The goal is the game's own memory: the recording device's run.
  std::snprintf(label, sizeof label, "peak %.1f MB (%s), baseline %.1f MB", race.maxRssMb,
                renderer == GameRenderer::kRecording ? "goal < 60" : "with Mesa", base.maxRssMb);
  state.SetLabel(label);
  // The speed goal is the five opponents' race on the recording device.
  if (which == Race::kFiveOpponents && renderer == GameRenderer::kRecording) {
    std::printf("headless race, five opponents: %.0fx real time (goal: at least %.0fx; %.0fx on its CPU time)\n",
                race.raceWallSeconds > 0 ? race.raceSimSeconds / race.raceWallSeconds : 0.0, kGoalRealTime,
                race.raceCpuSeconds > 0 ? race.raceSimSeconds / race.raceCpuSeconds : 0.0);
    std::fflush(stdout);
  }
}
#define RACE_BENCH(name, which, renderer) \
  BENCHMARK_CAPTURE(BM_HeadlessRace, name, which, renderer)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()
RACE_BENCH(gl, Race::kMapRacers, GameRenderer::kGl);
RACE_BENCH(recording, Race::kMapRacers, GameRenderer::kRecording);
RACE_BENCH(five_opponents_gl, Race::kFiveOpponents, GameRenderer::kGl);
RACE_BENCH(five_opponents_recording, Race::kFiveOpponents, GameRenderer::kRecording);
RACE_BENCH(three_ghosts_gl, Race::kThreeGhosts, GameRenderer::kGl);
RACE_BENCH(three_ghosts_recording, Race::kThreeGhosts, GameRenderer::kRecording);

}  // namespace

int main(int argc, char** argv) {
  // Headless: no window, sound or configuration of the user's.
  benchHeadlessGame("/tmp/drovak-race-bench");
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--memory") == 0) g_memory = true;
    else if (std::strncmp(argv[i], "--trace=", 8) == 0) g_trace = argv[i] + 8;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
