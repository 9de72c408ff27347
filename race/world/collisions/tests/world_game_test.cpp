// The world in the game: the program in-process headless on the demo data
// with -dev -map of the cars' flat test level, a fixed step, the recording
// device and a scripted keyboard on the race layout. The player's car rams
// a parked car (which the world-object collisions push away instead of
// letting the player drive through it), then coasts on the concrete, across
// the sand patch (its material's surface kind drags the wheels) and through
// the pool (its water, which the game's water manager lists for the water
// query as for a player's race, drags them), each entered at the same speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "cars/car.h"
#include "cars/car_path.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "race/world/collisions/ocol.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

using drovak::testing::closeGame;

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 9000;  // frames
constexpr int32_t kPhaseFrames = 15 * 1000 / kStepMs;
constexpr int32_t kCoastFrames = 10;  // 0.2 s coasting
constexpr float kEntrySpeed = 2.5f;   // m/s when a coast starts
constexpr float kClose = 0.5f;
constexpr float kDeadBand = 0.05f;
constexpr float kSteerGain = 60.0f;
constexpr float kShortOfLock = 0.9f;
constexpr float kPushed = 0.2f;  // metres the parked car moves
constexpr float kSandX = DEMO_TEST_SAND_X + DEMO_TEST_TILE / 2;
constexpr float kPoolX = DEMO_TEST_POOL_X + DEMO_TEST_TILE / 2;
constexpr float kConcreteX = 2.5f;
constexpr float kRunUpZ = -10.0f;            // where each coast's run-up starts
constexpr float kTileZ0 = DEMO_TEST_SAND_Z;  // both tiles span z -4..0
constexpr float kOnSand = 0.35f;             // metres past the sand's edge: every wheel on it
constexpr float kInPool = 1.2f;              // metres past the pool's edge: over its floor

enum class Phase { kOut, kRam, kToConcrete, kConcrete, kToSand, kSand, kToPool, kPool, kDone };

struct Coast {
  float v0 = 0, v1 = 0;
  int32_t frames = -1;  // -1 not started
  bool done = false;
};

struct Seen {
  Phase phase = Phase::kOut;
  int32_t frames = 0, phaseFrames = 0;
  bool started = false, closed = false, water = false;
  scnINSTANCE* parked = nullptr;
  r3dV parkedStart{};
  float minGap = 1e9f;  // between the two cars' body centres while ramming
  float parkedMoved = 0;
  Coast concrete, sand, pool;
  int32_t sandKind = -1;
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

void hold(inp8Script& keyboard, bool up, bool down, bool left, bool right) {
  static drovak::testing::ArrowKeys arrows;
  arrows.hold(keyboard, up, down, left, right);
}

float speedOf(const carCAR_DATA* car) { return std::hypot(car->body.velocity.x, car->body.velocity.z); }

// Toward a point on the ground (the left key turns a car facing +z toward
// +x), the throttle held below `cruise` (and `throttle` false lets go).
void steerTo(inp8Script& keyboard, scnINSTANCE* object, float x, float z, float cruise, bool throttle = true) {
  const carCAR_DATA* car = carOf(object);
  const r3dV p{object->placement.m[12], 0, object->placement.m[14]};
  const r3dV f{object->placement.m[8], 0, object->placement.m[10]};
  const float error = std::atan2(f.z * (x - p.x) - f.x * (z - p.z), f.x * (x - p.x) + f.z * (z - p.z));
  const float wanted = std::fabs(error) > 0.5f ? 1.0f : cruise;
  const float lock = kShortOfLock * carGetSteerParams(car->type)->angleSteer;
  const float steer = std::clamp(error * kSteerGain, -lock, lock);
  hold(keyboard, throttle && speedOf(car) < wanted, false, error > kDeadBand && car->steerAngle < steer,
       error < -kDeadBand && car->steerAngle > steer);
}

bool near(scnINSTANCE* object, float x, float z) {
  return std::hypot(object->placement.m[12] - x, object->placement.m[14] - z) < kClose;
}

// Run up from z kRunUpZ along x toward +z; once past `releaseZ` at the entry
// speed the keys go up and the coast is measured.
void runAndCoast(inp8Script& keyboard, scnINSTANCE* object, float x, float releaseZ, Coast* c, Phase after) {
  const carCAR_DATA* car = carOf(object);
  const float z = object->placement.m[14];
  if (c->frames < 0) {
    steerTo(keyboard, object, x, 6.0f, kEntrySpeed + 0.3f);
    if (z >= releaseZ) {
      hold(keyboard, false, false, false, false);
      c->v0 = speedOf(car);
      c->frames = 0;
    }
  } else if (++c->frames == kCoastFrames) {
    c->v1 = speedOf(car);
    c->done = true;
    next(after);
  }
}

// An opponent parked on its marker, the right of the player's: without its
// recorded paths nothing drives it, and an inhabitant's hold puts it there.
scnINSTANCE* parkedCar(const scnINSTANCE* player) {
  scnSCENE* scene = gmGetScene();
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o; o = o->next) {
    carCAR_DATA* c = carOf(o);
    if (!c || c->kind != carKIND_AI) continue;
    for (carPATH& path : c->paths) carPathFree(&path);
    c->onRecordedPath = 0;
    r3dM m = player->placement;
    m.m[12] = 1.0f, m.m[14] = DEMO_TEST_START_Z;
    const r3dV still{0.0f, 0.0f, 0.0f};
    carHoldStart(c);
    carHoldPlace(c, &m);
    carHoldRelease(c, &still);
    return o;
  }
  return nullptr;
}

// The water query finds the pool's surface over its middle: the game put
// the pool's water into the water list.
bool poolListed() {
  const r3dV middle{DEMO_TEST_POOL_X + DEMO_TEST_TILE / 2, 0.5f, DEMO_TEST_POOL_Z + DEMO_TEST_TILE / 2};
  r3dV normal{};
  float surface = 0.0f, depth = 0.0f;
  return objWaterHeight(&middle, 1.0f, 1, &normal, &surface, &depth) == 1 &&
         std::fabs(surface - DEMO_TEST_WATER_Y) < 1e-3f;
}

void frame(inp8Script& keyboard) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  scnINSTANCE* object = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(object);
  if (!car || !car->ready || s.closed) return;
  if (!s.started) {
    s.started = car->setup && car->setup->raceState == 1;
    if (!s.started) return;
    s.parked = parkedCar(object);
    if (!s.parked) return end();
    s.parkedStart = carOf(s.parked)->body.position;
  }
  if (++s.phaseFrames > kPhaseFrames) return end();
  const r3dV p = car->body.position;
  switch (s.phase) {
    case Phase::kOut:
      // Ahead of the parked car, then back at it head on.
      steerTo(keyboard, object, s.parkedStart.x, s.parkedStart.z + 4.0f, 2.0f);
      if (near(object, s.parkedStart.x, s.parkedStart.z + 4.0f)) next(Phase::kRam);
      break;
    case Phase::kRam: {
      const r3dV q = carOf(s.parked)->body.position;
      steerTo(keyboard, object, q.x, q.z, 2.0f);
      s.minGap = std::min(s.minGap, std::hypot(p.x - q.x, p.z - q.z));
      s.parkedMoved = std::hypot(q.x - s.parkedStart.x, q.z - s.parkedStart.z);
      if (s.parkedMoved > kPushed || s.phaseFrames > 8 * 1000 / kStepMs) next(Phase::kToConcrete);
      break;
    }
    case Phase::kToConcrete:
      steerTo(keyboard, object, kConcreteX, kRunUpZ, 2.0f);
      if (near(object, kConcreteX, kRunUpZ)) next(Phase::kConcrete);
      break;
    case Phase::kConcrete:
      runAndCoast(keyboard, object, kConcreteX, kTileZ0 + kOnSand, &s.concrete, Phase::kToSand);
      break;
    case Phase::kToSand:
      steerTo(keyboard, object, kSandX, kRunUpZ, 2.0f);
      if (near(object, kSandX, kRunUpZ)) next(Phase::kSand);
      break;
    case Phase::kSand:
      runAndCoast(keyboard, object, kSandX, kTileZ0 + kOnSand, &s.sand, Phase::kToPool);
      if (s.sand.frames == 1) {
        // What the physics world answers for the wheels on the sand (the
        // wheel's last contact: the frame's cache is filled as it is asked for).
        const carPHYS_WORLD* w = carGetPhysWorld();
        s.sandKind =
            w->surfaceKind && car->wheelContact[0].inContact ? w->surfaceKind(&car->wheelContact[0].hit) : -2;
      }
      break;
    case Phase::kToPool:
      steerTo(keyboard, object, kPoolX, kRunUpZ, 2.0f);
      if (near(object, kPoolX, kRunUpZ)) next(Phase::kPool);
      break;
    case Phase::kPool:
      if (s.phaseFrames == 1) s.water = poolListed();
      runAndCoast(keyboard, object, kPoolX, kTileZ0 + kInPool, &s.pool, Phase::kDone);
      break;
    case Phase::kDone: end(); break;
  }
}

}  // namespace

TEST(WorldGame, CarsCollideAndSandAndWaterDragTheWheels) {
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"worldgame", DEMO_TEST_DB, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_TRUE(s.started) << "the race never started; frames " << s.frames << "\n" << run.log;
  ASSERT_NE(s.parked, nullptr);
  EXPECT_TRUE(s.water) << "the pool's water is not in the water list";
  // The parked car is pushed, and the player's car never drives into it:
  // their centres stay at least a body's half-length apart.
  EXPECT_GT(s.parkedMoved, kPushed) << "phase " << int(s.phase);
  EXPECT_GT(s.minGap, 0.15f);
  ASSERT_EQ(s.phase, Phase::kDone) << "phase " << int(s.phase) << " frames " << s.phaseFrames;
  for (const Coast* c : {&s.concrete, &s.sand, &s.pool}) EXPECT_NEAR(c->v0, kEntrySpeed, 0.6f);
  const float concrete = s.concrete.v0 - s.concrete.v1, sand = s.sand.v0 - s.sand.v1, pool = s.pool.v0 - s.pool.v1;
  std::printf(
      "coast drops: concrete %.3f (%.2f), sand %.3f (%.2f), pool %.3f (%.2f); gap %.3f moved %.3f kind %d\n",
      concrete, s.concrete.v0, sand, s.sand.v0, pool, s.pool.v0, s.minGap, s.parkedMoved, s.sandKind);
  EXPECT_EQ(s.sandKind, DEMO_TEST_SAND_KIND);
  // The sand's drag, coeffDeepSand x v^2 on each wheel of a car of mass 1,
  // takes well over 1 m/s in 0.2 s from 2.5 m/s; rolling on concrete a few
  // hundredths. The water's is weaker, and the pool's slope slows too.
  EXPECT_GT(sand, 3.0f * std::max(concrete, 0.05f));
  EXPECT_GT(pool, 3.0f * std::max(concrete, 0.05f));
}
