// The inhabitants' shared machinery with a fixed step: the walker's ground
// following, falling, landing, jumps and turns; the collision-aware move and
// the ground probe over a level built in code; the target tracker's pacing
// and choice among cars; the animation tables and transition matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "cars/car.h"
#include "core/messages/gmp.h"
#include "engine/cdt/cdt.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/vis/vis.h"
#include "game/gm_messages.h"
#include "math/r3d.h"
#include "race/world/inhab/inhab.h"
#include "testing/framework.h"
#include "testing/level.h"

namespace {

using drovak::testing::Framework;
using drovak::testing::Parts;

constexpr float kDt = 0.02f;

walkPARAMS params() {
  walkPARAMS p{};
  p.fwdDecel = -4.0f;
  p.fwdAccel = 2.0f;
  p.fwdTarget = 1.0f;
  p.backTarget = -0.5f;
  p.fwdRunAccel = 2.0f;
  p.fwdRunTarget = 2.0f;
  p.sideDecel = -4.0f;
  p.sideAccel = 2.0f;
  p.sideTarget = 0.5f;
  p.sideRunAccel = 1.0f;
  p.sideRunTarget = 1.0f;
  p.hoverHeight = 1.0f;
  p.maxGroundSpeed = 2.0f;
  p.gravity = 10.0f;
  p.jumpGravity = 0.5f;
  p.jumpSpeed = 3.0f;
  p.jumpHorizSpeed = 1.5f;
  p.jumpHorizRun = 2.0f;
  p.airControl = 0.1f;
  p.windupTime = 0.2f;
  p.turnRate = 90.0f;
  p.pitchRate = 30.0f;
  p.pitchUp = 20.0f;
  p.pitchDown = -20.0f;
  return p;
}

walkSTATE standing(float height) {
  walkSTATE s{};
  s.position = {0, height, 0};
  s.heading = {0, 0, 1};
  return s;
}

walkGROUND groundAt(float distance) {
  walkGROUND g{};
  g.flags = VIS_HIT;
  g.dist = distance;
  return g;
}

// Steps the walker over flat ground at y = 0 and moves it as a class does.
void stepOverFloor(walkSTATE* s, const walkPARAMS& p, const walkCONTROLS& c) {
  const walkGROUND g = groundAt(s->position.y);
  walkStep(s, &p, &c, &g, nullptr, kDt, nullptr, 0);
  s->position.x += kDt * s->velocity.x;
  s->position.y += kDt * (s->velocity.y + s->groundSpeed);
  s->position.z += kDt * s->velocity.z;
}

TEST(Walker, BelowHoverRisesAtMostTheGroundSpeedAboveItFalls) {
  const walkPARAMS p = params();
  const walkCONTROLS c{};
  walkSTATE low = standing(0.9f);
  walkGROUND g = groundAt(0.9f);
  walkStep(&low, &p, &c, &g, nullptr, kDt, nullptr, 0);
  EXPECT_FALSE(low.flags & WALK_AIRBORNE);
  EXPECT_FLOAT_EQ(low.groundSpeed, p.maxGroundSpeed);  // 0.1 / 0.02 = 5 is cut to 2
  walkSTATE near = standing(0.99f);
  g = groundAt(0.99f);
  walkStep(&near, &p, &c, &g, nullptr, kDt, nullptr, 0);
  EXPECT_NEAR(near.groundSpeed, 0.01f / kDt, 1e-3f);

  walkSTATE high = standing(1.2f);
  g = groundAt(1.2f);
  walkStep(&high, &p, &c, &g, nullptr, kDt, nullptr, 0);
  EXPECT_TRUE(high.flags & WALK_AIRBORNE);
  EXPECT_FLOAT_EQ(high.velocity.y, -p.gravity * kDt);
  EXPECT_FLOAT_EQ(high.groundSpeed, 0.0f);
}

TEST(Walker, WithoutGroundItFallsAndNeverLands) {
  const walkPARAMS p = params();
  const walkCONTROLS c{};
  walkSTATE s = standing(0.0f);
  walkGROUND none{};
  none.dist = WALK_NO_GROUND;
  for (int i = 0; i < 50; ++i) walkStep(&s, &p, &c, &none, nullptr, kDt, nullptr, 0);
  EXPECT_TRUE(s.flags & WALK_AIRBORNE);
  EXPECT_NEAR(s.velocity.y, -p.gravity * kDt * 50, 1e-3f);
}

TEST(Walker, FallingBodyLandsOnItsHoverHeight) {
  const walkPARAMS p = params();
  const walkCONTROLS c{};
  walkSTATE s = standing(3.0f);
  int steps = 0;
  while ((s.flags & WALK_AIRBORNE || steps == 0) && steps < 200) {
    stepOverFloor(&s, p, c);
    ++steps;
  }
  ASSERT_LT(steps, 200);
  // From 2 m above the hover height under g = 10: about sqrt(0.4) = 0.63 s;
  // caught within 1.15 x the hover height, then followed down to it.
  EXPECT_NEAR(steps * kDt, std::sqrt(2.0f * 2.0f / p.gravity), 0.06f);
  EXPECT_LT(s.position.y, p.hoverHeight * 1.15f);
  EXPECT_EQ(s.velocity.y, 0.0f);
  for (int i = 0; i < 10; ++i) stepOverFloor(&s, p, c);
  EXPECT_NEAR(s.position.y, p.hoverHeight, 1e-4f);
}

TEST(Walker, ForwardSpeedFollowsTheAxisRule) {
  const walkPARAMS p = params();
  walkSTATE s = standing(1.0f);
  walkCONTROLS c{};
  c.forward = 1.0f;
  for (int i = 0; i < 10; ++i) stepOverFloor(&s, p, c);
  EXPECT_NEAR(s.velocity.z, 10 * kDt * p.fwdAccel, 1e-4f);  // 0.4, still below the target 1
  EXPECT_TRUE(s.events & WALK_EV_FORWARD);
  for (int i = 0; i < 40; ++i) stepOverFloor(&s, p, c);
  EXPECT_FLOAT_EQ(s.velocity.z, p.fwdTarget);
  c.forward = 0.0f;
  stepOverFloor(&s, p, c);
  EXPECT_NEAR(s.velocity.z, p.fwdTarget + p.fwdDecel * kDt, 1e-4f);
  c.forward = -1.0f;
  for (int i = 0; i < 100; ++i) stepOverFloor(&s, p, c);
  EXPECT_FLOAT_EQ(s.velocity.z, p.backTarget);
  EXPECT_TRUE(s.events & WALK_EV_BACKWARD);
  c.run = 1;
  c.forward = 1.0f;
  for (int i = 0; i < 200; ++i) stepOverFloor(&s, p, c);
  EXPECT_FLOAT_EQ(s.velocity.z, p.fwdTarget * p.fwdRunTarget);
  EXPECT_TRUE(s.events & WALK_EV_RUN);
}

TEST(Walker, StandingJumpWindsUpThenTakesOffAndTakesItsDirectionLate) {
  const walkPARAMS p = params();
  walkSTATE s = standing(1.0f);
  walkCONTROLS c{};
  c.jump = 1;
  stepOverFloor(&s, p, c);
  EXPECT_TRUE(s.events & WALK_EV_JUMP);
  EXPECT_TRUE(s.flags & WALK_WINDUP);
  int steps = 1;
  while (!(s.flags & WALK_AIRBORNE) && steps < 50) {
    stepOverFloor(&s, p, c);
    ++steps;
  }
  // A wind-up of 0.2 s at 0.02 s a step: the tenth step (or the eleventh,
  // as the sum of the steps rounds) takes off.
  EXPECT_NEAR(steps * kDt, p.windupTime, kDt * 1.01f);
  EXPECT_FLOAT_EQ(s.velocity.y, p.jumpSpeed);
  EXPECT_TRUE(s.flags & WALK_JUMP_WINDOW);
  EXPECT_FLOAT_EQ(s.velocity.z, 0.0f);
  // Holding jump does not jump again; a forward input in the window gives
  // the jump its horizontal speed.
  c.forward = 1.0f;
  stepOverFloor(&s, p, c);
  EXPECT_FLOAT_EQ(s.velocity.z, p.jumpHorizSpeed);
  EXPECT_FALSE(s.flags & WALK_JUMP_WINDOW);
}

TEST(Walker, JumpWindowClosesAfterFourTenths) {
  const walkPARAMS p = params();
  walkSTATE s = standing(1.0f);
  walkCONTROLS c{};
  c.jump = 1;
  for (int i = 0; i < 50 && !(s.flags & WALK_AIRBORNE); ++i) stepOverFloor(&s, p, c);
  ASSERT_TRUE(s.flags & WALK_JUMP_WINDOW);
  c.jump = 0;
  for (int i = 0; i < 21; ++i) stepOverFloor(&s, p, c);  // 0.42 s in the air
  EXPECT_FALSE(s.flags & WALK_JUMP_WINDOW);
  c.forward = 1.0f;
  stepOverFloor(&s, p, c);
  EXPECT_NEAR(s.velocity.z, p.airControl, 1e-6f);  // air control only
}

TEST(Walker, RunningJumpTakesOffInTheSameStep) {
  const walkPARAMS p = params();
  walkSTATE s = standing(1.0f);
  s.velocity = {0, 0, 0.5f};  // faster than 0.3
  walkCONTROLS c{};
  c.forward = 1.0f;
  c.jump = 1;
  stepOverFloor(&s, p, c);
  EXPECT_TRUE(s.flags & WALK_AIRBORNE);
  EXPECT_FLOAT_EQ(s.velocity.y, p.jumpSpeed);
  EXPECT_FLOAT_EQ(s.velocity.z, p.jumpHorizSpeed);
}

TEST(Walker, TurnsAtItsRateAndPitchesToItsLimits) {
  const walkPARAMS p = params();
  walkSTATE s = standing(1.0f);
  walkCONTROLS c{};
  c.turn = 1.0f;
  c.pitch = 1.0f;
  for (int i = 0; i < 50; ++i) stepOverFloor(&s, p, c);  // 1 s: 90 degrees
  EXPECT_NEAR(std::fabs(s.heading.x), 1.0f, 1e-3f);
  EXPECT_NEAR(s.heading.z, 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(s.turnSpeed, p.turnRate);
  EXPECT_FLOAT_EQ(s.pitch, p.pitchUp);  // 30 degrees a second reach 20
  r3dM m;
  walkGetMatrix(&s, &m);
  EXPECT_FLOAT_EQ(m.m[4 * 2 + 0], s.heading.x);
  EXPECT_FLOAT_EQ(m.m[4 * 1 + 1], 1.0f);
  EXPECT_FLOAT_EQ(m.m[4 * 3 + 1], s.position.y);
}

TEST(Walker, AcceptCallbackCanRefuseTheGround) {
  const walkPARAMS p = params();
  const walkCONTROLS c{};
  walkSTATE s = standing(0.9f);
  s.velocity.y = -1.0f;
  const walkGROUND g = groundAt(0.9f);
  walkStep(
      &s, &p, &c, &g, nullptr, kDt, [](walkSTATE*, const walkGROUND*, intptr_t) { return 0; }, 0);
  EXPECT_FLOAT_EQ(s.velocity.y, -1.0f);
  EXPECT_FLOAT_EQ(s.groundSpeed, 0.0f);
}

// ---- level queries -----------------------------------------------------------

class LevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData})) << framework.failure();
    ASSERT_EQ(cdtInit(), 1);
    ASSERT_EQ(visInit(), 1);
    using drovak::testing::LevelMesh;
    std::vector<LevelMesh> meshes;
    LevelMesh floor = drovak::testing::floorTiles(10, 1.0f);
    meshes.push_back(floor);
    // A wall across z = 5 facing -z.
    meshes.push_back(drovak::testing::quadMesh({0, 0, 5}, {0, 3, 5}, {10, 3, 5}, {10, 0, 5}));
    scene = drovak::testing::makeLevel(meshes, {-1, -1, -1, 11, 4, 11}, 4, 1, 4, drovak::testing::FaceSource::All);
    ASSERT_NE(scene, nullptr);
  }
  void TearDown() override {
    if (scene) scnDestroy(scene);
    visTerm();
    cdtTerm();
    framework.stop();
  }
  Framework framework;
  scnSCENE* scene = nullptr;
};

TEST_F(LevelTest, GroundProbeFindsTheFloorAndRemembersIt) {
  walkGROUND g{};
  const r3dV at{2.5f, 1.5f, 2.5f};
  EXPECT_EQ(inhUpdateGround(scene, &at, &g), 1);
  EXPECT_NEAR(walkGroundDistance(&g), 1.5f, 1e-4f);
  EXPECT_NEAR(g.point.y, 0.0f, 1e-5f);
  // Off the floor after standing on it: the ground is taken 10 below.
  const r3dV off{-5.0f, 1.5f, 2.5f};
  EXPECT_EQ(inhUpdateGround(scene, &off, &g), 0);
  EXPECT_FLOAT_EQ(walkGroundDistance(&g), WALK_NO_GROUND);
  EXPECT_FLOAT_EQ(g.dist, WALK_LOST_GROUND);
  EXPECT_EQ(inhUpdateGround(scene, &off, &g), 0);
  EXPECT_FLOAT_EQ(g.dist, WALK_NO_GROUND);
}

// From a start raised above the position: the distance is still the
// position's, also for a position sunk under the floor.
TEST_F(LevelTest, GroundProbeFromARaisedStartMeasuresFromThePosition) {
  struct Case {
    float y, rise, dist;
  };
  for (const Case& c : {Case{1.5f, 0.25f, 1.5f}, Case{0.0f, 0.05f, 0.0f}, Case{-0.1f, 0.25f, -0.1f}}) {
    walkGROUND g{};
    const r3dV at{2.5f, c.y, 2.5f};
    EXPECT_EQ(inhUpdateGroundFrom(scene, &at, c.rise, &g), 1) << c.y;
    EXPECT_NEAR(g.dist, c.dist, 1e-4f) << c.y;
    EXPECT_NEAR(g.point.y, 0.0f, 1e-5f) << c.y;
  }
  // Sunk deeper than the rise: nothing below the start, lost after a hit.
  walkGROUND g{};
  const r3dV at{2.5f, 1.0f, 2.5f}, sunk{2.5f, -0.5f, 2.5f};
  EXPECT_EQ(inhUpdateGroundFrom(scene, &at, 0.25f, &g), 1);
  EXPECT_EQ(inhUpdateGroundFrom(scene, &sunk, 0.25f, &g), 0);
  EXPECT_EQ(g.flags & VIS_HIT, 0u);
  EXPECT_FLOAT_EQ(g.dist, WALK_LOST_GROUND);
}

TEST_F(LevelTest, MoveStopsAtTheWallAndOnTheFloor) {
  walkCOLLIDE cfg{};
  cfg.flags = WALKC_OBJECTS_ONLY;  // query flag 4: the level's faces
  cfg.single = {0.0f, 0.0f, 0.25f};
  // Down onto the floor: the probe stops a radius above it.
  r3dV pos{2.5f, 2.0f, 2.5f};
  r3dV target{2.5f, 0.0f, 2.5f};
  int32_t vertical = 0;
  uint32_t flags = 0;
  EXPECT_EQ(walkMoveWithCollision(scene, &pos, &target, &cfg, &vertical, &flags, 0), 1);
  EXPECT_EQ(vertical, 1);
  EXPECT_EQ(flags, WALKM_VERTICAL);
  EXPECT_NEAR(pos.y, 0.25f, 0.02f);
  // Toward the wall at the same height: it stops a radius before z = 5.
  pos = {2.5f, 1.0f, 2.5f};
  target = {2.5f, 1.0f, 7.0f};
  EXPECT_EQ(walkMoveWithCollision(scene, &pos, &target, &cfg, &vertical, &flags, 0), 1);
  EXPECT_EQ(flags, WALKM_HORIZONTAL);
  EXPECT_NEAR(pos.z, 4.75f, 0.05f);
  // A horizontal veto takes the target as it is.
  cfg.horizontalAccept = [](const r3dV*, const r3dV*, const r3dV*, int32_t, const cdtRESULT*, const cdtQUERY*,
                            intptr_t) { return 0; };
  pos = {2.5f, 1.0f, 2.5f};
  walkMoveWithCollision(scene, &pos, &target, &cfg, nullptr, nullptr, 0);
  EXPECT_FLOAT_EQ(pos.z, 7.0f);
  // In the open nothing touches.
  cfg.horizontalAccept = nullptr;
  pos = {2.5f, 1.0f, 1.0f};
  target = {3.5f, 1.0f, 2.0f};
  EXPECT_EQ(walkMoveWithCollision(scene, &pos, &target, &cfg, nullptr, &flags, 0), 0);
  EXPECT_EQ(flags, 0u);
  EXPECT_FLOAT_EQ(pos.x, 3.5f);
}

// ---- target tracker ----------------------------------------------------------

class TrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData})) << framework.failure();
    scene = scnCreate();
    ASSERT_NE(scene, nullptr);
    proto = drovak::testing::addProto(scene, "thing", "Thing");
    owner = add({0, 0, 0});
  }
  void TearDown() override {
    for (scnINSTANCE* o = scene->firstLive; o; o = o->next) o->classData = nullptr;
    scnDestroy(scene);
    framework.stop();
  }
  scnINSTANCE* add(r3dV at) {
    scnPLACEMENT pl{};
    scnInitPlacement(nullptr, nullptr, &pl);
    scnINSTANCE* o = scnCreateInstProto(scene, proto, &pl);
    const r3dV up{0, 1, 0}, fwd{0, 0, 1};
    r3dMMakeFrame(&at, nullptr, &up, &fwd, &o->placement);
    return o;
  }
  scnINSTANCE* addCar(int32_t kind, r3dV at) {
    scnINSTANCE* o = add(at);
    records.push_back(std::make_unique<carCAR_DATA>());
    records.back()->kind = kind;
    o->classId = CAR_CLASS_ID;
    o->classData = records.back().get();
    return o;
  }
  static r3dBVOL sphere(float radius) {
    r3dBVOL v{};
    v.type = R3D_BVOL_SPHERE;
    v.sphere.centre = {0, 0, 0};
    v.sphere.radius = radius;
    return v;
  }
  Framework framework;
  scnSCENE* scene = nullptr;
  scnPROTO* proto = nullptr;
  scnINSTANCE* owner = nullptr;
  std::vector<std::unique_ptr<carCAR_DATA>> records;
};

TEST_F(TrackerTest, OnlyAICarsNearbyWakeNothingUnlessAcquireIsSkipped) {
  addCar(carKIND_AI, {1, 0, 0});
  const r3dBVOL acquire = sphere(5), keep = sphere(10);
  TargetTracker* t = trkCreate(owner, &acquire, 0.5f, 0.25f, &keep, 2, 30);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(trkUpdate(t, 0, kDt), TRK_NO_CAR);
  EXPECT_EQ(trkGetStepTarget(t), nullptr);
  EXPECT_EQ(trkUpdate(t, 1, kDt), TRK_WAIT);  // the AI car is taken once acquiring is skipped
  trkFree(t);
}

TEST_F(TrackerTest, PacesShotsDropsAfterTheMaximumAndPrefersAnotherCar) {
  scnINSTANCE* near = addCar(carKIND_PLAYER, {1, 0, 0});
  scnINSTANCE* far = addCar(carKIND_AI, {0, 0, 1.3f});  // 1.69 < 2 x 1, but > 1
  addCar(carKIND_GHOST, {0.1f, 0, 0});                  // ghosts are never chosen
  const r3dBVOL acquire = sphere(5), keep = sphere(10);
  constexpr float dt = 0.125f;
  TargetTracker* t = trkCreate(owner, &acquire, 0.5f, 0.25f, &keep, 2, 45);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(trkUpdate(t, 0, dt), TRK_WAIT);
  EXPECT_EQ(trkGetStepTarget(t), near);
  std::vector<int32_t> statuses;
  for (int i = 0; i < 40 && t->target == near; ++i) statuses.push_back(trkUpdate(t, 0, dt));
  // First shot once the timer reaches 0.5 s (the fourth update), the next
  // two 0.25 s apart; after the third (more than 2 shots) it lets go.
  const std::vector<int32_t> expected = {2, 2, 2, 3, 2, 3, 2, 3};
  EXPECT_EQ(statuses, expected);
  EXPECT_EQ(t->previous, near);
  // The old target counts double: 2 x 1 > 1.69, so the other car is taken.
  EXPECT_EQ(trkUpdate(t, 0, dt), TRK_WAIT);
  EXPECT_EQ(trkGetStepTarget(t), far);
  trkFree(t);
}

TEST_F(TrackerTest, TargetLeavingTheKeepVolumeIsDropped) {
  scnINSTANCE* car = addCar(carKIND_PLAYER, {1, 0, 0});
  const r3dBVOL acquire = sphere(5), keep = sphere(3);
  TargetTracker* t = trkCreate(owner, &acquire, 1.0f, 1.0f, &keep, 2, 60);
  EXPECT_EQ(trkUpdate(t, 0, kDt), TRK_WAIT);
  const r3dV out{4, 0, 0}, up{0, 1, 0}, fwd{0, 0, 1};
  r3dMMakeFrame(&out, nullptr, &up, &fwd, &car->placement);
  EXPECT_EQ(trkUpdate(t, 0, kDt), TRK_NO_TARGET);
  EXPECT_EQ(t->target, nullptr);
  EXPECT_EQ(trkUpdate(t, 0, kDt), TRK_NO_TARGET);  // in the acquire volume, not in the keep one
  trkFree(t);
}

// ---- animation tables ----------------------------------------------------------

TEST(AnimSet, TablesAndTransitions) {
  scnSEQUENCE seqs[3]{};
  std::snprintf(seqs[0].name, sizeof seqs[0].name, "walk");
  std::snprintf(seqs[1].name, sizeof seqs[1].name, "stand");
  std::snprintf(seqs[2].name, sizeof seqs[2].name, "hit");
  scnINSTANCE object{};
  object.seqs = seqs;
  object.seqCount = 3;
  static const char* const names[] = {"stand", "walk", "fly", "hit"};
  static const int8_t matrix[16] = {-1, 0, 0, 0, 0, -1, 0, -1, 0, 0, -1, 0, -1, -1, -1, -1};
  static const inhANIM_DESC descs[4] = {
      {INH_PLAY_LOOP, -1}, {INH_PLAY_LOOP, -1}, {INH_PLAY_LOOP, -1}, {INH_PLAY_ONCE, 0}};
  inhANIM_SET set{4, names, matrix, descs, {}, {}};
  EXPECT_EQ(inhAnimSetup(&set, &object), 3);
  EXPECT_EQ(set.seqOf[0], 1);
  EXPECT_EQ(set.seqOf[1], 0);
  EXPECT_EQ(set.seqOf[2], -1);  // "fly" is missing
  EXPECT_EQ(set.animOf[2], 3);
  EXPECT_EQ(inhFilterAnim(2), 2);
  // The matrix forbids walk -> hit; stand -> hit is allowed; a missing
  // sequence is never started.
  int32_t current = 1;
  inhAnimStep(&object, &set, &current, 3, kDt);
  EXPECT_EQ(current, 1);
  inhAnimStep(&object, &set, &current, 2, kDt);
  EXPECT_EQ(current, 1);
  inhAnimStep(&object, &set, &current, 0, kDt);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(object.seq, 1);
  inhAnimStep(&object, &set, &current, 3, kDt);
  EXPECT_EQ(current, 3);
  EXPECT_EQ(object.seq, 2);
}

TEST(ClassPattern, ClassLevelMessagesAnswerOne) {
  int32_t result = 0;
  for (uint32_t m : {105u, 107u, 106u, 108u, 5u, 6u, 100u}) {
    result = 0;
    EXPECT_EQ(inhClassMessage(m, &result), 1) << m;
    EXPECT_EQ(result, 1);
  }
  EXPECT_EQ(inhClassMessage(3, &result), 0);
}

// The handler front: class-level messages to the class's own answers, then
// the common ones; instance messages only on a scene object.
int32_t g_classSeen = 0;
scnINSTANCE* g_instanceSeen = nullptr;
int32_t takeReload(uint32_t message, int32_t* result) {
  ++g_classSeen;
  if (message != GM_RELOAD_PARAMS) return 0;
  *result = 7;
  return 1;
}
int32_t answerNine(uint32_t, intptr_t, scnINSTANCE* object, gmpADDRESS*) {
  g_instanceSeen = object;
  return 9;
}

TEST(ClassPattern, TheHandlerFrontRoutesByInstance) {
  gmpADDRESS* const none = nullptr;
  auto* const self = reinterpret_cast<gmpADDRESS*>(&g_classSeen);  // only its being there counts
  scnINSTANCE object{};
  object.magic = SCN_INST_MAGIC;
  scnINSTANCE stranger{};
  const auto at = [](scnINSTANCE* o) { return reinterpret_cast<intptr_t>(o); };
  struct Case {
    uint32_t message;
    gmpADDRESS* self;
    intptr_t userData;
    int32_t answer, classCalls;
    scnINSTANCE* instance;
  };
  const Case cases[] = {
      {GM_RELOAD_PARAMS, none, 0, 7, 1, nullptr},  // the class's own answer
      {GMP_INIT_MAP, none, 0, 1, 1, nullptr},      // left to the common answers
      {GMP_CREATE, none, 0, 0, 1, nullptr},        // an instance's message without one
      {GMP_CREATE, self, at(&object), 9, 0, &object},
      {GMP_CREATE, self, at(&stranger), 0, 0, nullptr},  // not a scene object
      {GMP_CREATE, self, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    g_classSeen = 0;
    g_instanceSeen = nullptr;
    EXPECT_EQ(inhHandle(c.message, nullptr, 0, c.userData, c.self, takeReload, answerNine), c.answer) << c.message;
    EXPECT_EQ(g_classSeen, c.classCalls) << c.message;
    EXPECT_EQ(g_instanceSeen, c.instance) << c.message;
  }
  // Without the class's own answers only the common ones.
  EXPECT_EQ(inhHandle(GM_RELOAD_PARAMS, nullptr, 0, 0, nullptr, nullptr, answerNine), 0);
  EXPECT_EQ(inhHandle(GMP_TERM_APP, nullptr, 0, 0, nullptr, nullptr, answerNine), 1);
  EXPECT_EQ(inhClassAnswer(GMP_TIMER_CLASS), 1);
  EXPECT_EQ(inhClassAnswer(GMP_CREATE), 0);
}

}  // namespace
