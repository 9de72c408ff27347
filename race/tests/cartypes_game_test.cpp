// Car types 1 and 2 in the game: the program in-process headless on the
// demo data with -dev -map of the flat test level, drawn on the recording
// device, the player's car of the type the profile owns and raced last. Once
// the countdown has started the race, the scripted keyboard holds the
// throttle and turns left for a while. Every frame the tree the car was last
// drawn with is read back: its wheels spin as the physics turns them and
// stand where the suspension holds them, the steered parts turn with the
// steering, and the arms (type 1) or axles (type 2) that carry the wheels
// move as the car drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "cars/car.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "game/player/gm_player.h"
#include "platform/input8/input8.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

using drovak::testing::closeGame;

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 3000;                 // frames, should the load never end
constexpr int32_t kDriveFrames = 4000 / kStepMs;  // of throttle after the start
constexpr int32_t kTurnFrom = 1000 / kStepMs, kTurnTo = 2500 / kStepMs;
constexpr float kDegrees = 57.29578f;
constexpr float kTravel = 0.03f;  // m up or down from rest: within either type's limits

struct Seen {
  int32_t frames = 0, driving = -1;
  bool closed = false;
  int32_t type = -1;
  std::string proto;
  float startX = 0, startZ = 0;
  float travelled = 0;
  float startHeading = 0, turned = 0;
  int32_t looked = 0;         // frames the drawn tree was read back
  float worstHeight = 0;      // the largest gap between a wheel's middle and where its suspension holds it
  float mostMoved = 0;        // the farthest a wheel moved from its rest within its travel
  float worstSpin = 0;        // between a wheel's turn about its axle and the physics' spin
  float mostCarrierTurn = 0;  // the largest turn of an arm or axle from its bind pose, degrees
  float mostSteer = 0, worstSteer = 0;
};
Seen g_seen;
int32_t g_type = 0;

void end() {
  if (!g_seen.closed) closeGame();
  g_seen.closed = true;
}

float heading(const scnINSTANCE* o) { return std::atan2(o->placement.m[8], o->placement.m[10]); }

float angleBetween(r3dV a, r3dV b) {
  r3dVNormalize(&a);
  r3dVNormalize(&b);
  const float c = a.x * b.x + a.y * b.y + a.z * b.z;
  return std::acos(std::clamp(c, -1.0f, 1.0f)) * kDegrees;
}

// The turn of a part from its bind pose, degrees.
float turnFromBind(const carANIM_PART& p) {
  if (!p.object) return 0;
  r3dV a, b;
  r3dMGetXAxis(&p.object->local, &a);
  r3dMGetXAxis(&p.bind, &b);
  float most = angleBetween(a, b);
  r3dMGetYAxis(&p.object->local, &a);
  r3dMGetYAxis(&p.bind, &b);
  return std::max(most, angleBetween(a, b));
}

// The car's state as a hook sees it. A frame's hook comes after its physics
// step and before its draw, so the tree read back at a hook was drawn from
// the state the hook before saw.
struct Drawn {
  float held[CAR_MAX_WHEELS];  // the wheels' middles where the suspension holds them, car frame
  float spin[CAR_MAX_WHEELS];
  float steer;
};
Drawn snap(const carCAR_DATA* car) {
  Drawn d{};
  for (int32_t w = 0; w < car->wheelCount; ++w) {
    d.held[w] = car->wheels[w].mount.y - car->wheels[w].length;
    d.spin[w] = car->wheels[w].spin;
  }
  d.steer = car->steerAngle;
  return d;
}
Drawn g_drawn{};

// The tree the car was drawn with last, read back against the state it was
// drawn from.
void look(const carCAR_DATA* car) {
  Seen& s = g_seen;
  const int32_t level = car->lod;
  if (level < -1 || level > 1) return;
  scnINSTANCE* tree = level < 0 ? car->gameObject : car->lodInst[level];
  const carPART_ANIM& a = car->anim[level + 1];
  if (!tree || !a.found) return;
  scnUpdate(tree, SCND_MATRICES | SCND_INVERSE);
  ++s.looked;
  for (int32_t w = 0; w < a.wheelCount; ++w) {
    const objINSTANCE* wheel = a.wheels[w].object;
    r3dV world, local;
    objGetWorldPos(wheel, &world);
    r3dMTransformPoint(&world, &local, &tree->invPlacement);
    // Within the wheel's travel (beyond it the arm or axle stops at its limit).
    const float held = g_drawn.held[w];
    const float moved = std::fabs(held - a.restPoints[w].y);
    if (moved < kTravel) {
      s.worstHeight = std::max(s.worstHeight, std::fabs(local.y - held));
      s.mostMoved = std::max(s.mostMoved, moved);
    }
    // The spin: the wheel's own x axis against the bind pose's, both in its
    // parent's frame, across its axle.
    r3dV now, bind, axle;
    r3dMGetXAxis(&wheel->local, &now);
    r3dMGetXAxis(&a.wheels[w].bind, &bind);
    r3dMGetZAxis(&wheel->local, &axle);
    r3dVNormalize(&axle);
    const float d = now.x * axle.x + now.y * axle.y + now.z * axle.z;
    now = {now.x - d * axle.x, now.y - d * axle.y, now.z - d * axle.z};
    const float spun = std::fmod(std::fabs(g_drawn.spin[w]) * kDegrees, 360.0f);
    if (w == 2 || w == 3)  // the rear wheels only spin
      s.worstSpin = std::max(s.worstSpin, std::fabs(angleBetween(now, bind) - std::min(spun, 360.0f - spun)));
  }
  // The steered parts turned about their own up from the bind pose: type
  // 1's front wheels, type 2's front supports by the steering and its middle
  // wheels by 0.3 of it.
  const bool buggy = car->type == carTYPE_BUGGY;
  const int32_t steered = buggy ? 2 : a.steeredCount;
  for (int32_t i = 0; i < steered; ++i) {
    const carANIM_PART& p = buggy ? a.wheels[i] : a.steered[i];
    r3dV now, bind;
    r3dMGetZAxis(&p.object->local, &now);
    r3dMGetZAxis(&p.bind, &bind);
    const float turned = angleBetween(now, bind), want = std::fabs(g_drawn.steer) * (i < 2 ? 1.0f : 0.3f);
    if (i < 2) s.mostSteer = std::max(s.mostSteer, turned);
    s.worstSteer = std::max(s.worstSteer, std::fabs(turned - want));
  }
  for (int32_t i = 0; i < a.armCount; ++i)
    s.mostCarrierTurn = std::max(s.mostCarrierTurn, turnFromBind(a.arms[i]));
  for (int32_t i = 0; i < a.axleCount; ++i)
    s.mostCarrierTurn = std::max(s.mostCarrierTurn, turnFromBind(a.axles[i]));
}

void frame(inp8Script& keyboard) {
  static drovak::testing::ArrowKeys arrows;
  Seen& s = g_seen;
  // The profile owns a car of the type and raced it last, as the menus
  // leave it once the player has bought and chosen it: the developer's
  // race takes the profile's car.
  ++s.frames;
  if (s.driving < 0)
    if (gmPLAYER* profile = gmPlayerFind(DEMO_DEFAULT_PLAYER)) {
      profile->cars[g_type].available = 1;
      profile->lastCar = g_type;
    }
  if (s.frames > kGiveUp) end();
  scnINSTANCE* object = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(object);
  if (!car || !car->ready || s.closed) return;
  if (s.driving < 0) {
    if (!car->setup || car->setup->raceState != 1) return;
    s.driving = 0;
    s.type = car->type;
    s.proto = object->proto ? object->proto->name : "";
    s.startX = object->placement.m[12];
    s.startZ = object->placement.m[14];
    s.startHeading = heading(object);
  }
  if (s.driving > 0) look(car);
  g_drawn = snap(car);
  ++s.driving;
  const bool turning = s.driving > kTurnFrom && s.driving < kTurnTo;
  arrows.hold(keyboard, s.driving < kDriveFrames, false, turning, false);
  s.travelled =
      std::max(s.travelled, std::hypot(object->placement.m[12] - s.startX, object->placement.m[14] - s.startZ));
  float turn = std::fabs(heading(object) - s.startHeading) * kDegrees;
  s.turned = std::max(s.turned, std::min(turn, 360.0f - turn));
  if (s.driving > kDriveFrames) {
    arrows.hold(keyboard, false, false, false, false);
    end();
  }
}

class CarTypesGame : public ::testing::TestWithParam<int32_t> {};

std::string typeName(const ::testing::TestParamInfo<int32_t>& param) {
  return param.param == carTYPE_BUGGY ? "Type1" : "Type2";
}

}  // namespace

TEST_P(CarTypesGame, TheRunningGearOfThePlayersCarFollowsTheDrive) {
  g_type = GetParam();
  g_seen = Seen();
  const drovak::testing::GameRun run =
      drovak::testing::runGame({"cartypes" + std::to_string(g_type), DEMO_TEST_DB, kStepMs, 5,
                                drovak::testing::GameRenderer::kRecording, ""},
                               frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_GE(s.driving, 0) << "the race never started; frames " << s.frames << "\n" << run.log;
  EXPECT_EQ(s.type, g_type);
  EXPECT_EQ(s.proto, demoCarModel(g_type, 0)) << run.log;
  EXPECT_EQ(run.log.find("proc ani"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("return FALSE"), std::string::npos) << run.log;
  // It drove off and turned.
  EXPECT_GT(s.travelled, 3.0f);
  EXPECT_GT(s.turned, 30.0f);
  // Its drawn tree followed it every frame: the wheels where the suspension
  // held them as it moved them (type 2's rolled wheels sit lower by the
  // cosine of their axle's pitch of half their difference, a few mm), the
  // rear wheels spun as far as the physics turned them, the steered parts
  // turned by the steering, and the arms or axles carrying the wheels moved.
  EXPECT_GT(s.looked, kDriveFrames / 2);
  EXPECT_GT(s.mostMoved, 0.01f);
  EXPECT_LT(s.worstHeight, 0.003f);
  EXPECT_LT(s.worstSpin, 0.1f);
  EXPECT_GT(s.mostSteer, 10.0f);
  EXPECT_LT(s.worstSteer, 0.1f);
  EXPECT_GT(s.mostCarrierTurn, 5.0f);
}

INSTANTIATE_TEST_SUITE_P(DemoCars, CarTypesGame, ::testing::Values(carTYPE_BUGGY, carTYPE_HUMMER), typeName);
