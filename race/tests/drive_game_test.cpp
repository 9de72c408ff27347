// The player's car in the game: the program in-process headless on the demo
// data with -dev -map of the cars' flat test level, every frame a fixed step
// of the framework drawn on the recording device, and a scripted keyboard
// that holds the keys of the race layout. The car, set up from the level's
// "Player" marker, drives beside the ramp on into the wall, which stops it,
// backs away, drives round to the ramp's foot and climbs it straight (the
// chase camera following it). The driver drives the brisk car as a player
// would: it lets off the throttle above a cruising speed and while it still
// has far to turn, and steers short of full lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "cars/car.h"
#include "core/messages/gmp.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

using drovak::testing::closeGame;

constexpr int32_t kStepMs = 20;
constexpr int32_t kDriveFrames = 30 * 1000 / kStepMs;  // at most thirty seconds of throttle
constexpr int32_t kOnTopFrames = 5;                    // high on the ramp, not a bump
constexpr int32_t kHungFrames = 1000 / kStepMs;        // on the ramp's top, slowed to a stop
constexpr int32_t kPressFrames = 1000 / kStepMs;       // throttle against the wall once it stopped the car
constexpr int32_t kSettleFrames = 1000 / kStepMs;      // then the keys up
constexpr int32_t kGiveUp = 4000;                      // frames, should the load never end
constexpr float kNearWall = 1.0f;                      // metres before the wall's face
constexpr float kStopped = 0.2f;                       // m/s along z
constexpr float kWallX = 2.5f;                         // beside the ramp, still before the wall
constexpr float kBackOff = 2.0f;                       // metres back from the wall
constexpr float kTurnX = 2.5f, kTurnZ = -5.0f;         // round, back before the ramp
constexpr float kLineUpZ = -3.0f;                      // then in line with it
constexpr float kDown = 0.1f;                          // metres above the ground: down again
constexpr float kClose = 0.5f;                         // a point is reached this near
constexpr float kFace = 0.05f;                         // the body's box may touch the wall's face
constexpr float kDeadBand = 0.05f;                     // radians of heading error left alone
constexpr float kCruise = 3.0f;                        // m/s: the throttle let off above it
constexpr float kTurning = 1.0f;                       // m/s: the same while the heading is off
constexpr float kFarToTurn = 0.5f;                     // radians or more
constexpr float kSteerGain = 60.0f;                    // degrees of wheel angle asked a radian of error
constexpr float kShortOfLock = 0.9f;                   // of the full wheel angle: the most asked

// The run's phases: beside the ramp into the wall, a rest there, back away,
// round to the ramp's foot and up it. The ramp comes last: a car on its top
// stays hung on the drop at its end.
enum class Phase { kWall, kRest, kBack, kTurn, kLineUp, kClimb };

// What the frames saw.
struct Seen {
  Phase phase = Phase::kWall;
  int32_t frames = 0;
  int32_t climbing = 0;  // frames on the way up the ramp
  int32_t onTop = 0;     // of them, high on the ramp
  float rampX = 0;       // across the level where the ramp begins
  bool passedRamp = false;
  bool cameDown = false;
  bool bound = false;
  bool closed = false;
  bool started = false;  // the countdown started the race
  float startZ = 0, startY = 0;
  float maxZ = -1e9f, maxY = -1e9f;
  float minCameraFar = 1e9f;
  int32_t cameraBehind = 0;  // frames with the viewport camera behind the car
  int32_t phaseFrames = 0;
  int32_t atWall = 0;  // frames stopped at the wall with the throttle held
  float wallMaxZ = -1e9f;
  float restZ = 0, restSpeed = 0;
  float bodyHalfZ = 0;
};
Seen g_seen;

void end() {
  if (!g_seen.closed) closeGame();
  g_seen.closed = true;
}

void next(Phase phase) {
  g_seen.phase = phase;
  g_seen.phaseFrames = 0;
}

// Holds exactly the keys given of the race layout's arrows.
void hold(inp8Script& keyboard, bool up, bool down, bool left, bool right) {
  static drovak::testing::ArrowKeys arrows;
  arrows.hold(keyboard, up, down, left, right);
}

// Toward a point on the ground: the left key turns a car facing +z toward +x.
// A steering key is held while the wheels turn less than the heading error
// asks, never up to full lock: a key held on there winds the steering up, and
// it comes back too late. The throttle is held below the cruising speed, or
// below a walking pace while the point is far off the heading, and always
// with `press`.
void steerTo(inp8Script& keyboard, scnINSTANCE* object, float x, float z, bool press = false) {
  const carCAR_DATA* car = carOf(object);
  const r3dV p{object->placement.m[12], 0, object->placement.m[14]};
  const r3dV f{object->placement.m[8], 0, object->placement.m[10]};
  const float cross = f.z * (x - p.x) - f.x * (z - p.z);
  const float dot = f.x * (x - p.x) + f.z * (z - p.z);
  const float error = std::atan2(cross, dot);
  const r3dV& v = car->body.velocity;
  const float along = v.x * f.x + v.z * f.z;
  const float wanted = std::fabs(error) > kFarToTurn ? kTurning : kCruise;
  const float lock = kShortOfLock * carGetSteerParams(car->type)->angleSteer;
  const float angle = car->steerAngle, steer = std::clamp(error * kSteerGain, -lock, lock);
  const bool throttle = press || along < wanted;
  hold(keyboard, throttle, false, error > kDeadBand && angle < steer, error < -kDeadBand && angle > steer);
}

// Runs once a frame, when the input layer reads the keyboard.
void frame(inp8Script& keyboard) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  scnINSTANCE* object = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(object);
  if (!car || !car->ready || s.closed) return;
  const r3dV p = car->body.position;
  const r3dV v = car->body.velocity;
  if (!s.bound) {
    s.bound = true;
    s.startZ = p.z;
    s.startY = p.y;
    s.bodyHalfZ = car->bodyHalf.z;
  }
  // The map's entry script counts down and starts the race.
  if (!s.started) {
    s.started = car->setup && car->setup->raceState == 1;
    if (!s.started) return;
  }
  ++s.phaseFrames;
  s.maxZ = std::max(s.maxZ, p.z);
  s.maxY = std::max(s.maxY, p.y);
  switch (s.phase) {
    case Phase::kWall: {
      // Beside the ramp and straight on into the wall, the throttle held
      // once near it.
      const bool near = p.z > DEMO_TEST_WALL_Z - kNearWall;
      steerTo(keyboard, object, kWallX, p.z < DEMO_TEST_RAMP_Z0 ? DEMO_TEST_RAMP_Z0 : DEMO_TEST_WALL_Z, near);
      s.wallMaxZ = std::max(s.wallMaxZ, p.z);
      if (near && std::fabs(v.z) < kStopped) ++s.atWall;
      if (s.atWall > kPressFrames || s.phaseFrames > kDriveFrames) next(Phase::kRest);
      break;
    }
    case Phase::kRest:
      // The keys up: the car rests in front of the wall.
      hold(keyboard, false, false, false, false);
      if (s.phaseFrames > kSettleFrames) {
        s.restZ = p.z;
        s.restSpeed = std::sqrt(v.x * v.x + v.z * v.z);
        next(Phase::kBack);
      }
      break;
    case Phase::kBack:
      // Back away from the wall, then round to line up with the ramp.
      hold(keyboard, false, true, false, false);
      if (p.z < DEMO_TEST_WALL_Z - kBackOff || s.phaseFrames > kDriveFrames) next(Phase::kTurn);
      break;
    case Phase::kTurn:
      steerTo(keyboard, object, kTurnX, kTurnZ);
      if (p.z < kTurnZ + kClose || s.phaseFrames > kDriveFrames) next(Phase::kLineUp);
      break;
    case Phase::kLineUp:
      steerTo(keyboard, object, 0.0f, kLineUpZ);
      if (std::fabs(p.x) < kClose || s.phaseFrames > kDriveFrames) next(Phase::kClimb);
      break;
    case Phase::kClimb:
      // Up the ramp, until the car has been high on it a while.
      steerTo(keyboard, object, 0.0f, DEMO_TEST_RAMP_Z1);
      if (p.y > s.startY + 0.75f * DEMO_TEST_RAMP_TOP) ++s.onTop;
      if (!s.passedRamp && p.z >= DEMO_TEST_RAMP_Z0) {
        s.passedRamp = true;
        s.rampX = p.x;
      }
      if (gmCAMERA* camera = gmCameraGet(0)) {
        s.minCameraFar = std::min(s.minCameraFar, camera->camera.farDist);
        if (camera->camera.matrix.m[14] < p.z - 0.1f) ++s.cameraBehind;
      }
      // It ends hung on the drop at the top's end, or down beyond it.
      if (p.z > DEMO_TEST_RAMP_Z1 && p.y < s.startY + kDown) s.cameDown = true;
      if (++s.climbing > kDriveFrames || s.onTop > kHungFrames || s.cameDown) end();
      break;
  }
}

}  // namespace

TEST(DriveGame, ThePlayersCarMeetsTheWallAndClimbsTheRamp) {
  // The camera is checked through the game's state: the recording device.
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"drivegame", DEMO_TEST_DB, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_TRUE(s.bound) << "the player's car was never ready; frames " << s.frames << "\n" << run.log;
  ASSERT_TRUE(s.started) << "the entry script never started the race; frames " << s.frames << "\n" << run.log;
  EXPECT_NEAR(s.startZ, DEMO_TEST_START_Z, 0.5f);
  // Into the wall, which stops it with the throttle held: its front never
  // passes the wall's face, and it rests in front of it.
  EXPECT_GT(s.atWall, kPressFrames) << "the car did not reach the wall; maxZ " << s.wallMaxZ;
  EXPECT_LT(s.wallMaxZ + s.bodyHalfZ, DEMO_TEST_WALL_Z + kFace) << "half " << s.bodyHalfZ;
  EXPECT_GT(s.restZ, DEMO_TEST_WALL_Z - kNearWall);
  EXPECT_LT(s.restZ + s.bodyHalfZ, DEMO_TEST_WALL_Z + kFace);
  EXPECT_LT(s.restSpeed, kStopped);
  // Round to the ramp, onto it straight and up to its top.
  ASSERT_EQ(s.phase, Phase::kClimb) << "phase " << static_cast<int>(s.phase) << " after " << s.phaseFrames;
  EXPECT_NEAR(s.rampX, 0.0f, 0.5f);
  EXPECT_GT(s.onTop, kOnTopFrames) << "the car did not climb the ramp in " << s.climbing << " frames; rampX "
                                   << s.rampX;
  EXPECT_GT(s.maxY, s.startY + 0.9f * DEMO_TEST_RAMP_TOP);
  // The chase camera set the viewport: its far plane, and behind the car.
  EXPECT_FLOAT_EQ(s.minCameraFar, 500.0f);
  EXPECT_GT(s.cameraBehind, s.climbing / 2);
}
