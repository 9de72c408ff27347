// The beach race twice, in two processes, and every racer's state compared
// frame by frame: this program on the recording device at one screen size,
// and itself run again on the OpenGL device (Mesa's llvmpipe, headless) at
// another. Each is the whole game in-process with -dev and a fixed step, a
// single race against the track's five opponents on their paths among the
// beach's creatures, the closed-loop driver taking the player's car round.
// What is drawn, and how large, must not change the race: effects that draw
// random numbers per particle alive or per view keep to a generator of their
// own. The race is cut after a fixed time from the player's car first ready.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vekcfg.h"
#include "engine/r2d/r2d.h"
#include "game/gm.h"
#include "race/race.h"
#include "testing/gamerig.h"
#include "testing/racedriver.h"
#include "testing/racetrace.h"
#include "testing/runprogram.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"

namespace {

using drovak::testing::GameRenderer;
using drovak::testing::RaceTraceFrame;

constexpr int32_t kStepMs = 20;
constexpr float kStep = kStepMs / 1000.0f;
// Twenty seconds: the countdown, then the start's crowd and most of a lap of
// the opponents' paths past the beach's creatures.
constexpr int32_t kFrames = 1000;
constexpr int32_t kGiveUp = 4000;  // frames before the race is given up
constexpr int32_t kOpponents = 5;
constexpr float kDroveOff = 10.0f;  // m from its start: an opponent that drove its path
// Set: this program is the other process, on the OpenGL device, and writes
// its trace to the file named.
constexpr const char* kOtherFlag = "--gl-trace=";

// One process's race: the device and the race's screen size.
struct Side {
  const char* scratch;
  GameRenderer renderer;
  int32_t width, height;
};
const Side kRecordingSide{"determinism_recording", GameRenderer::kRecording, 800, 600};
const Side kGlSide{"determinism_gl", GameRenderer::kGl, 640, 480};

// What one race left: its trace, a frame a line from the player's car first
// ready, and what says the race was one.
struct RaceRun {
  drovak::testing::GameRun game;
  std::vector<RaceTraceFrame> frames;
  int32_t width = 0, height = 0;  // the screen once the car was ready
  int32_t drawn = 0;              // pixels of the last frame read back that are not black
  bool started = false;           // the start reached the player's car
  int32_t droveOff = 0;           // opponents that drove their paths
  std::string where;
};

int32_t notBlack(const std::vector<uint32_t>& frame) {
  int32_t n = 0;
  for (uint32_t w : frame) n += (w & 0xFFFFFFu) != 0;
  return n;
}

RaceRun race(const Side& side) {
  const demoRACE_MAP& beach = demoRaceMap(DEMO_MAP_BEACH);
  gmSetCurTrack(beach.track);
  drovak::testing::RaceDriver driver(kGiveUp, kStep);
  drovak::testing::OtherCars others;
  RaceRun run;
  int32_t frames = 0, ready = -1;
  bool closed = false;
  run.game =
      drovak::testing::runGame({side.scratch, beach.db, kStepMs, 5, side.renderer, ""}, [&](inp8Script& keyboard) {
        if (++frames == 1) {
          // As the race screens leave them, before the start-up map's set-up.
          gmRaceFlags &= ~GM_RACE_FLAG_GHOSTS;
          gmSetGameMode(GM_MODE_SINGLE);
          vekCfgSetInt(VEKCFG_APP, "VideoRace", "XResolution", side.width);
          vekCfgSetInt(VEKCFG_APP, "VideoRace", "YResolution", side.height);
        }
        driver.Frame(keyboard);
        scnINSTANCE* player = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
        const carCAR_DATA* car = player ? carOf(player) : nullptr;
        if (closed || !car || !car->ready) return;
        if (ready < 0) {
          ready = frames;
          others.Take(player);
          run.width = r2dGetScreenWidth();
          run.height = r2dGetScreenHeight();
        }
        others.Look();
        run.frames.push_back(drovak::testing::raceTraceFrame(frames - ready));
        if (static_cast<int32_t>(run.frames.size()) < kFrames) return;
        uint32_t w = 0, h = 0;
        run.drawn = notBlack(drovak::testing::grabFrame(&w, &h));
        closed = true;
        drovak::testing::closeGame();
      });
  run.started = !driver.events().empty();
  run.droveOff = others.DroveOff(kDroveOff);
  run.where =
      driver.Describe() + "\n" + run.game.log.substr(run.game.log.size() > 3000 ? run.game.log.size() - 3000 : 0);
  return run;
}

// The other process: the race on the OpenGL device; its trace to `trace`,
// what else it saw to `trace`.run.
int otherProcess(const std::string& trace) {
  const RaceRun run = race(kGlSide);
  std::FILE* out = std::fopen(trace.c_str(), "w");
  if (!out) return 2;
  for (const RaceTraceFrame& f : run.frames) drovak::testing::writeRaceTraceLine(out, f);
  const bool written = std::fclose(out) == 0;
  std::ofstream(trace + ".run") << run.width << ' ' << run.height << ' ' << run.drawn << ' ' << run.started << ' '
                                << run.droveOff << '\n';
  if (run.game.rc != 0) std::fprintf(stderr, "%s\n", run.where.c_str());
  return written && run.game.rc == 0 ? 0 : 1;
}

// The first frame where the runs differ, and in what, in words.
std::string firstDifference(const std::vector<RaceTraceFrame>& a, const std::vector<RaceTraceFrame>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) continue;
    std::ostringstream s;
    s << "frame " << a[i].frame << " after the car was ready (other: " << b[i].frame << "):";
    if (a[i].random != b[i].random) s << " the race's random sequence";
    for (size_t r = 0; r < a[i].racers.size() || r < b[i].racers.size(); ++r)
      if (r >= a[i].racers.size() || r >= b[i].racers.size() || a[i].racers[r] != b[i].racers[r])
        s << " racer " << r;
    return s.str();
  }
  return a.size() == b.size() ? "" : "the traces' lengths differ";
}

}  // namespace

TEST(DeterminismGame, TheBeachRaceIsTheSameOnTheGlDeviceAtAnotherScreenSize) {
  const std::string dir = drovak::testing::scratchDir("determinism");
  const std::string trace = dir + "/gl.txt";
  std::remove(trace.c_str());
  std::remove((trace + ".run").c_str());
  // Mesa's llvmpipe leaks a few bytes from its JIT-compiled shaders: no leak
  // checking in the OpenGL process.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string kept = asan ? asan : "";
  setenv("ASAN_OPTIONS", (kept.empty() ? "" : kept + ":").append("detect_leaks=0").c_str(), 1);
  const drovak::testing::ProgramResult other =
      drovak::testing::runProgram("/proc/self/exe", {std::string(kOtherFlag) + trace}, dir);
  if (asan) setenv("ASAN_OPTIONS", kept.c_str(), 1);
  else unsetenv("ASAN_OPTIONS");
  ASSERT_EQ(other.exitCode, 0) << other.err.substr(other.err.size() > 4000 ? other.err.size() - 4000 : 0);

  RaceRun here = race(kRecordingSide);
  ASSERT_EQ(here.game.rc, 0) << here.where;
  std::vector<RaceTraceFrame> there;
  ASSERT_TRUE(drovak::testing::readRaceTrace(trace, &there)) << trace;
  RaceRun seen;
  std::ifstream(trace + ".run") >> seen.width >> seen.height >> seen.drawn >> seen.started >> seen.droveOff;

  // Two races, each one: the start, every opponent off along its path, six
  // racers.
  for (const RaceRun* r : {&here, &seen}) {
    EXPECT_TRUE(r->started) << here.where;
    EXPECT_EQ(r->droveOff, kOpponents) << here.where;
  }
  ASSERT_EQ(here.frames.size(), static_cast<size_t>(kFrames)) << here.where;
  ASSERT_EQ(there.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(here.frames.front().racers.size(), static_cast<size_t>(kOpponents + 1));
  // The world drew from the race's generator on the way (the road car's
  // departures): the comparison of its state is no formality.
  EXPECT_NE(here.frames.front().random, here.frames.back().random);
  // On two devices at two sizes: the OpenGL device drew the last frame.
  EXPECT_EQ(here.width, kRecordingSide.width);
  EXPECT_EQ(here.height, kRecordingSide.height);
  EXPECT_EQ(seen.width, kGlSide.width);
  EXPECT_EQ(seen.height, kGlSide.height);
  EXPECT_GT(seen.drawn, kGlSide.width * kGlSide.height / 2);

  EXPECT_EQ(firstDifference(here.frames, there), "");
}

// The test, or the other process when the flag names its trace.
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], kOtherFlag, std::strlen(kOtherFlag)) == 0)
      return otherProcess(argv[i] + std::strlen(kOtherFlag));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
