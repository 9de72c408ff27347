// Resets in the game: the program in-process headless on the demo beach with
// -dev, a fixed step and a scripted keyboard. Once the race runs the
// developer switch goes on (what F9 does) and the arrow key flies the
// player's car over the wall into the reset zone behind it; switched off, the
// car falls there and, after the zone's filter time, is back on the track.
// Flown off the level, it is back at once. The strip behind the wall begins
// with a shortcut volume: crossing it marks the lap the car is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "cars/car.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 2000;        // frames, should something never happen
constexpr int32_t kLandFrames = 25;      // half a second to fall onto the ground
constexpr int32_t kOffFrames = 40;       // frames flown out: beyond the 40 m level
constexpr float kZoneZ = -15.0f;         // in the zone, halfway behind the wall
constexpr float kTrackZ = -DEMO_WALL_Z;  // back on the track: in front of the wall

enum class Phase { kWait, kFly, kFall, kFlyOff, kBack, kDone };

struct Seen {
  Phase phase = Phase::kWait;
  int32_t frames = 0;
  int32_t phaseFrames = 0;
  bool closed = false;
  r3dV start{};
  r3dV flownTo{};
  float flownY = 0;
  int32_t fallFrames = -1;  // from the switch going off to the car back on the track
  int32_t offFrames = -1;   // the same off the level
  r3dV backAt{};
  int32_t lap = -1;                       // the car's lap when it landed
  int32_t shortcutsBefore = -1;           // laps marked before the flight
  int32_t shortcuts[CAR_LAP_FLAGS] = {};  // the marks after it
} g_seen;

int32_t marked(const carCAR_DATA* car) {
  int32_t n = 0;
  for (int32_t lap : car->shortcut) n += lap;
  return n;
}

void next(Phase p) {
  g_seen.phase = p;
  g_seen.phaseFrames = 0;
}

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

void frame(inp8Script& keyboard) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  scnINSTANCE* object = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(object);
  if (!car || !car->ready || s.closed) return;
  const r3dV p{object->placement.m[12], object->placement.m[13], object->placement.m[14]};
  ++s.phaseFrames;
  switch (s.phase) {
    case Phase::kWait:
      if (!car->setup || car->setup->raceState != 1) return;
      s.start = p;
      s.shortcutsBefore = marked(car);
      gmDevSwitch = 1;
      keyboard.KeyDown(INP8_SC_UP);
      next(Phase::kFly);
      break;
    case Phase::kFly:
      // Facing -z from the start, straight over the wall.
      if (p.z > kZoneZ && s.phaseFrames < kGiveUp) return;
      keyboard.KeyUp(INP8_SC_UP);
      s.flownTo = p;
      s.flownY = p.y;
      gmDevSwitch = 0;
      next(Phase::kFall);
      break;
    case Phase::kFall:
      if (p.z < kTrackZ && s.phaseFrames < kGiveUp) return;
      s.fallFrames = s.phaseFrames;
      s.backAt = p;
      gmRaceGetCarInfo(object, nullptr, nullptr, nullptr, nullptr, &s.lap);
      std::copy(std::begin(car->shortcut), std::end(car->shortcut), std::begin(s.shortcuts));
      next(Phase::kBack);
      break;
    case Phase::kBack:
      if (s.phaseFrames < kLandFrames) return;
      gmDevSwitch = 1;
      keyboard.KeyDown(INP8_SC_UP);
      next(Phase::kFlyOff);
      break;
    case Phase::kFlyOff:
      if (s.phaseFrames == kOffFrames) {
        keyboard.KeyUp(INP8_SC_UP);
        gmDevSwitch = 0;
        s.offFrames = 0;
        return;
      }
      if (s.offFrames < 0) return;
      ++s.offFrames;
      if (std::fabs(p.x) < DEMO_GROUND_HALF && std::fabs(p.z) < DEMO_GROUND_HALF) {
        next(Phase::kDone);
        end();
      } else if (s.offFrames > kGiveUp / 10) {
        end();
      }
      break;
    case Phase::kDone: break;
  }
}

}  // namespace

TEST(ResetGame, ACarInTheResetZoneOrOffTheLevelReturnsToTheTrack) {
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"resetgame", DEMO_LEVEL_DB, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  const Seen& s = g_seen;
  gmDevSwitch = 0;
  EXPECT_EQ(run.rc, 0);
  ASSERT_NE(s.phase, Phase::kWait) << "the race never started; frames " << s.frames << "\n" << run.log;
  // Flown by the debug keys: from the start behind the wall, at the height it
  // started.
  EXPECT_LT(s.flownTo.z, kZoneZ + 0.01f);
  EXPECT_NEAR(s.flownY, s.start.y, 0.05f);
  // It lands in the zone and stays there its filter time (1 s) before it is
  // put back: not before, and not much after.
  ASSERT_GT(s.fallFrames, 0) << "the car never came back from the zone\n" << run.log;
  EXPECT_GT(s.fallFrames * kStepMs, DEMO_RESET_FILTER_MS);
  EXPECT_LT(s.fallFrames * kStepMs, DEMO_RESET_FILTER_MS + 1000);
  EXPECT_GT(s.backAt.z, kTrackZ);
  // Over the wall it crossed the shortcut: its lap, and only that, is marked.
  EXPECT_EQ(s.shortcutsBefore, 0);
  ASSERT_GE(s.lap, 0);
  ASSERT_LT(s.lap, CAR_LAP_FLAGS);
  for (int32_t lap = 0; lap < CAR_LAP_FLAGS; lap++) EXPECT_EQ(s.shortcuts[lap], lap == s.lap ? 1 : 0) << lap;
  // Off the level: back the step after the switch goes off, with the report.
  ASSERT_EQ(s.phase, Phase::kDone) << "the car never came back onto the level; frames " << s.offFrames;
  EXPECT_LE(s.offFrames, 2);
  EXPECT_NE(run.log.find("is out of collision bbox"), std::string::npos) << run.log;
}
