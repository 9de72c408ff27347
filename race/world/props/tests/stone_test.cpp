// The stones on levels built in code, at the fixed step: body set-up and
// settling, spheres, the rest detector and sleep, the camera freeze, the
// class-wide start counter, the restart, the knock and the energy guard of
// the contacts (a kettle dropped on a box's corner).
#include "race/world/props/props_testface.h"
#include "race/world/props/tests/stone_fixture.h"

#include <cmath>
#include <random>

#include "math/r3dvalue.h"
#include "modeldb/mod.h"
#include "testing/soundfake.h"

namespace {

using namespace stonetest;
using namespace r3dval;

constexpr float kKind1Radius = 0.09f;  // a 0.2 box: its diagonal x 0.5 / sqrt 3 x 0.9

TEST_F(StoneTest, MassKeepsTheKindDefaultUnlessTheKeyIsPositive) {
  level();
  const struct {
    std::string keys;
    float mass;
  } cases[] = {{kind(1), 0.5f},
               {kind(3), 1.0f},
               {kind(5), 0.3f},
               {kind(7, params("  mass = 0.7\n")), 0.7f},
               {kind(7, params("  mass = 0.0\n")), 0.4f},
               {kind(7, params("  mass = -2.0\n")), 0.4f},
               {kind(9), 0.5f}};  // out of range: kind 1
  float x = -8.0f;
  for (const auto& c : cases) {
    scnINSTANCE* o = stone({x += 2.0f, 1, 0}, c.keys);
    ASSERT_NE(o, nullptr) << c.keys;
    const RigidBody& b = _stoneOf(o)->body.rb;
    EXPECT_FLOAT_EQ(b.mass, c.mass) << c.keys;
    EXPECT_FLOAT_EQ(b.invMass, 1.0f / c.mass) << c.keys;
  }
}

TEST_F(StoneTest, AFlatModelGetsASmallBallsInertia) {
  level();
  // No height: a cylinder of no volume.
  scnINSTANCE* o = stone({0, 1, 0}, kind(2), {0.1f, 0.0f, 0.1f});
  ASSERT_NE(o, nullptr);
  const RigidBody& b = _stoneOf(o)->body.rb;
  const float ball = 0.4f * 0.1f * 0.05f * 0.05f;  // 2/5 m r^2, mass 0.1, radius 0.05
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(E(b.inertia, i, i), ball, 1e-7f) << i;
  EXPECT_TRUE(std::isfinite(E(b.invInertia, 0, 0)));
}

TEST_F(StoneTest, SpheresOfTheKinds) {
  level();
  scnINSTANCE* ball = stone({0, 3, 0}, kind(1));
  scnINSTANCE* rock = stone({2, 3, 0}, kind(3));
  ASSERT_TRUE(ball && rock);
  BSPHERE s[STONE_MAX_SPHERES];
  int32_t n = 0;
  stoneGetSpheres(ball, &n, s);
  ASSERT_EQ(n, 1);
  EXPECT_NEAR(s[0].radius, kKind1Radius, 1e-5f);
  const r3dV p = row(rock->placement, 3);
  stoneGetSpheres(rock, &n, s);
  ASSERT_EQ(n, 6);
  EXPECT_FLOAT_EQ(s[0].radius, 0.123f);
  EXPECT_NEAR(s[0].centre.y - p.y, 0.0275f, 1e-5f);
  EXPECT_NEAR(s[1].centre.y - p.y, 0.2228f, 1e-5f);
  EXPECT_NEAR(s[2].centre.z - p.z, 0.104f, 1e-5f);  // the four small ones 0.0571 below, 0.104 out
  EXPECT_NEAR(s[5].centre.x - p.x, -0.104f, 1e-5f);
  EXPECT_NEAR(s[5].centre.y - p.y, -0.0571f, 1e-5f);
  // A kind whose shape is not loaded has no spheres of its own: the ball.
  scnINSTANCE* kettle = stone({4, 3, 0}, kind(7));
  stoneGetSpheres(kettle, &n, s);
  EXPECT_EQ(n, 1);
}

TEST_F(StoneTest, SettleLiftsOntoTheGroundAndAnUprightStoneStartsAsleep) {
  // A 45-degree slope rising toward +x from x 4 to x 6.
  level({drovak::testing::quadMesh({4, 0, -2}, {4, 0, 2}, {6, 2, 2}, {6, 2, -2})});
  const struct {
    r3dV at;
    float height;  // of the centre above the ground point below it
  } cases[] = {{{0, 0.5f, 0}, kKind1Radius + 0.001f},
               {{0, 0.05f, 2}, kKind1Radius + 0.001f},  // sunk in: lifted out
               {{5, 2.0f, 0}, (kKind1Radius + 0.001f) * std::sqrt(2.0f)}};
  for (const auto& c : cases) {
    scnINSTANCE* o = stone(c.at, kind(1));
    ASSERT_NE(o, nullptr);
    const r3dV p = row(o->placement, 3);
    const float ground = c.at.x > 4 ? c.at.x - 4 : 0.0f;
    EXPECT_NEAR(p.y - ground, c.height, 1e-4f) << c.at.x << "," << c.at.y;
    EXPECT_EQ(_stoneAsleep(_stoneOf(o)), 1);
    EXPECT_EQ(len(_stoneOf(o)->body.rb.momentum), 0.0f);
  }
  // Off the level: no ground below, no lift, awake.
  scnINSTANCE* off = stone({30, 1, 0}, kind(1));
  EXPECT_FLOAT_EQ(row(off->placement, 3).y, 1.0f);
  EXPECT_EQ(_stoneAsleep(_stoneOf(off)), 0);
}

TEST_F(StoneTest, AStoneRestingForTwoSecondsFallsAsleep) {
  level();
  camera({0, 2, -6}, {0, 0, 0});
  scnINSTANCE* o = stone({0, 0.5f, 0}, kind(1));
  stoneRECORD* s = _stoneOf(o);
  _stoneWake(s);
  int32_t frame = 0;
  for (; frame < 200 && !s->restFlag; ++frame) _stoneStep(s, kStep);
  // 2 s slow and 1 s touching: asleep on the frame after 2 s.
  EXPECT_EQ(frame, 101);
  EXPECT_EQ(_stoneAsleep(s), 1);
  const r3dV rest = row(o->placement, 3);
  EXPECT_NEAR(rest.y, kKind1Radius, 0.01f);
  run(s, 2.0f);
  EXPECT_EQ(_stoneAsleep(s), 1);
  EXPECT_EQ(len(sub(row(o->placement, 3), rest)), 0.0f);
  // A push ends the sleep at once.
  const r3dV point = row(o->placement, 3), push{0.5f, 0, 0};
  stoneApplyImpulse(o, &point, &push);
  _stoneStep(s, kStep);
  EXPECT_GT(row(o->placement, 3).x, rest.x);
}

TEST_F(StoneTest, OnlyAStoneSomeCameraSeesMoves) {
  level();
  const struct {
    r3dV eye;
    bool moves;
  } cases[] = {{{0, 1, -49}, true},
               {{0, 1, -51}, false},  // too far
               {{0, 27, -5}, false},  // more than 20 above
               {{0, 1, 5}, false}};   // looking away (toward +z, the stone behind)
  for (const auto& c : cases) {
    camera(c.eye, {c.eye.x, c.eye.y, c.eye.z + (c.eye.z > 0 ? 1.0f : 2.0f)});
    scnINSTANCE* o = stone({0, 6, 0}, kind(1), {0.1f, 0.1f, 0.1f});
    stoneRECORD* s = _stoneOf(o);
    s->body.rb.position.y = 6.0f;  // in the air again, awake
    _stoneWake(s);
    run(s, 0.5f);
    EXPECT_EQ(s->body.rb.position.y < 5.0f, c.moves) << c.eye.y << "," << c.eye.z;
  }
  // In a network race every stone moves.
  gmSetGameMode(GM_MODE_NET_SERVER);
  camera({0, 1, -51}, {0, 1, 0});
  stoneRECORD* s = _stoneOf(stone({1, 6, 0}, kind(1)));
  s->body.rb.position.y = 6.0f;
  _stoneWake(s);
  run(s, 0.5f);
  EXPECT_LT(s->body.rb.position.y, 5.0f);
}

TEST_F(StoneTest, TheClassWideCounterStartsStonesAfterFiveSecondsOfTimerMessages) {
  level();
  camera({0, 2, -6}, {0, 0, 0});
  scnINSTANCE* o = stone({0, 3, 0}, kind(1));
  stoneRECORD* s = _stoneOf(o);
  s->body.rb.position.y = 3.0f;  // lifted back into the air after the settle
  _stoneWake(s);
  _stoneSetStartCounter(0.0f);
  gmpElapsedTime = kStep;
  gmpADDRESS self{};
  const auto frame = [&] { return stoneHandlerCB(GMP_TIMER, nullptr, 0, reinterpret_cast<intptr_t>(o), &self); };
  // One stone: 249 frames (4.98 s) and it has not moved.
  for (int32_t i = 0; i < 249; ++i) ASSERT_EQ(frame(), 1);
  EXPECT_FLOAT_EQ(s->body.rb.position.y, 3.0f);
  for (int32_t i = 0; i < 3; ++i) frame();
  EXPECT_LT(s->body.rb.position.y, 3.0f);
  // Never reset: a later race's stones move at once.
  const float counter = _stoneStartCounter();
  EXPECT_GE(counter, STONE_START_DELAY);
  scnINSTANCE* again = stone({2, 3, 0}, kind(1));
  _stoneOf(again)->body.rb.position.y = 3.0f;
  _stoneWake(_stoneOf(again));
  stoneHandlerCB(GMP_TIMER, nullptr, 0, reinterpret_cast<intptr_t>(again), &self);
  EXPECT_LT(_stoneOf(again)->body.rb.position.y, 3.0f);
}

TEST_F(StoneTest, RestartPutsAKnockedStoneBackAndSettlesIt) {
  level();
  camera({0, 2, -6}, {0, 0, 0});
  scnINSTANCE* o = stone({0, 0.5f, 0}, kind(1));
  stoneRECORD* s = _stoneOf(o);
  const r3dM designed = s->saved;
  const r3dV settled = row(o->placement, 3);
  const r3dV point = settled, push{2.0f, 1.0f, 0};
  stoneApplyImpulse(o, &point, &push);
  run(s, 1.0f);
  ASSERT_GT(len(sub(row(o->placement, 3), settled)), 0.5f);
  gmpADDRESS self{};
  EXPECT_EQ(stoneHandlerCB(GM_RACE_RESTART, nullptr, 0, reinterpret_cast<intptr_t>(o), &self), 1);
  EXPECT_EQ(s->initialised, 1);
  EXPECT_NEAR(len(sub(row(o->placement, 3), settled)), 0.0f, 1e-5f);
  EXPECT_EQ(len(s->body.rb.momentum) + len(s->body.rb.angularMomentum), 0.0f);
  EXPECT_EQ(len(sub(row(s->saved, 3), row(designed, 3))), 0.0f);
}

TEST_F(StoneTest, AHitPlaysTheKnockOnTheStonesChannel) {
  level();
  camera({0, 2, -6}, {0, 0, 0});
  scnINSTANCE* o = stone({0, 0.5f, 0}, kind(1));
  using namespace drovak::testing;
  resetFakeSound();
  modOBJECT* node = modCreate(MOD_SNDCHANNEL);
  modSetName(node, "knock");
  modAttach(modCreate(MOD_SOUND), node);
  snmCHANNEL* channel = fakeChannelCreate(node);
  const stoneSOUND sound = {fakeChannelPlay, fakeChannelIsPlaying, nullptr};
  _stoneSetSound(&sound);
  o->sound[0] = channel;
  stoneRECORD* s = _stoneOf(o);
  _stoneStep(s, kStep);
  EXPECT_TRUE(fakeOf(channel)->played.empty());
  const r3dV point = row(o->placement, 3), push{0.2f, 0, 0};
  stoneApplyImpulse(o, &point, &push);
  _stoneStep(s, kStep);
  EXPECT_EQ(fakeOf(channel)->played, std::vector<int32_t>{0});
  EXPECT_EQ(s->hit, 0);
  o->sound[0] = nullptr;
  modDestroy(node);
}

TEST_F(StoneTest, TheCollisionsSeeTheSpheresAndBodyAndTheirPushesKnock) {
  level();
  stoneInstall();
  const ocolCLASSHOOKS* hooks = ocolGetClass(WORLD_CLASS_STONE);
  ASSERT_TRUE(hooks && hooks->spheres && hooks->body && hooks->setHit && hooks->bodyRestored);
  scnINSTANCE* o = stone({0, 0.5f, 0}, kind(1));
  stoneRECORD* s = _stoneOf(o);
  carCOLL_SPHERE spheres[OCOL_MAX_SPHERES];
  int32_t n = 0;
  hooks->spheres(o, &n, spheres);
  ASSERT_EQ(n, 1);
  EXPECT_NEAR(spheres[0].radius, kKind1Radius, 1e-5f);
  EXPECT_NEAR(spheres[0].y, kKind1Radius + 0.001f, 1e-4f);  // settled on the floor
  EXPECT_EQ(hooks->body(o), &s->body.rb);
  hooks->setHit(o);
  EXPECT_EQ(s->hit, 1);
  _stoneWake(s);
  hooks->bodyRestored(o);
  EXPECT_EQ(_stoneAsleep(s), 1);
  // Before its set-up (or after its end) a stone takes no part.
  s->initialised = 0;
  hooks->spheres(o, &n, spheres);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(hooks->body(o), nullptr);
  ocolSetClass(WORLD_CLASS_STONE, nullptr);
  gmSetClassProc(WORLD_CLASS_STONE, nullptr);
}

// A kettle dropped on the corner of a box, at the frictions where the
// contact solver's compression can add energy: its energy (motion and
// height) never rises beyond the integration's rounding, and it comes to
// rest.
TEST_F(StoneTest, AKettleDroppedOnABoxCornerNeverGainsEnergyAndComesToRest) {
  level({boxMesh({-0.5f, 0, -0.5f, 0.5f, 0.5f, 0.5f})});
  kettleTuning();
  camera({2, 2, -4}, {0.5f, 0.5f, 0.5f});
  int32_t drops = 0;
  for (float friction : {1.0f, 1.2f, 1.3f, 1.4f, 1.5f})
    for (int32_t turn = 0; turn < 4; ++turn) {
      const std::string keys =
          kind(7, params("  coeffFrict = " + std::to_string(friction) + "\n  coeffHookNorm = 0.3\n"));
      scnINSTANCE* o = stone({0.45f, 1.2f, 0.45f}, keys, {0.1f, 0.1f, 0.08f});
      ASSERT_NE(o, nullptr);
      stoneRECORD* s = _stoneOf(o);
      ASSERT_FLOAT_EQ(s->body.rb.friction, friction);
      // Tilted and turned a little differently each time, at rest in the air.
      r3dQ q;
      const r3dV axis = normalized(V(1.0f, 0.3f * static_cast<float>(turn), 0.5f));
      r3dQFromAxisAngle(25.0f + 20.0f * static_cast<float>(turn), &axis, &q);
      float state[STONE_STATE_SIZE];
      _stoneGetState(s, state);
      state[3] = q.w, state[4] = q.x, state[5] = q.y, state[6] = q.z;
      for (int32_t i = 7; i < STONE_STATE_SIZE; ++i) state[i] = 0.0f;
      _stoneSetState(s, state);
      _stoneWake(s);
      const float start = energy(s);
      float highest = start;
      for (int32_t f = 0; f < 500; ++f) {
        _stoneStep(s, kStep);
        highest = std::max(highest, energy(s));
      }
      EXPECT_LE(highest, start + 1e-3f) << friction << "/" << turn;
      EXPECT_LT(len(s->body.rb.velocity), 0.05f) << friction << "/" << turn;
      EXPECT_LT(s->body.rb.position.y, 1.0f) << friction << "/" << turn;  // it fell
      ++drops;
      _stoneDestroy(o);
      stones_.pop_back();
      scnDestroyInst(scene_, o);
    }
  EXPECT_EQ(drops, 20);
}

// Contacts at a kettle's box corners, one at a time, at friction 1.0-1.5:
// the solver alone gains energy on some of them; resolved by the stone, none
// gains any.
TEST_F(StoneTest, ResolvingACornerContactNeverRaisesTheEnergy) {
  level();
  scnINSTANCE* o = stone({0, 3, 0}, kind(7), {0.1f, 0.1f, 0.08f});
  stoneRECORD* s = _stoneOf(o);
  RigidBody& b = s->body.rb;
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const r3dV up = V(0, 1, 0);
  int32_t gained = 0, tried = 0;
  for (int32_t i = 0; i < 4000; ++i) {
    b.friction = 1.25f + 0.25f * u(rng);
    float state[STONE_STATE_SIZE] = {0, 3, 0, u(rng), u(rng), u(rng), u(rng)};
    for (int32_t k = 7; k < 10; ++k) state[k] = 1.5f * b.mass * u(rng);
    for (int32_t k = 10; k < 13; ++k) state[k] = 0.02f * u(rng);
    _stoneSetState(s, state);
    const r3dV corner =
        xformPoint(V(0.1f * (u(rng) > 0 ? 1 : -1), 0.1f * (u(rng) > 0 ? 1 : -1), 0.08f * (u(rng) > 0 ? 1 : -1)),
                   o->placement);
    r3dV v;
    rbPointVelocity(&b, &corner, &v);
    if (dot(v, up) > -0.3f) continue;  // only contacts that approach fast
    ++tried;
    const float before = _stoneKineticEnergy(&b);
    RigidBody alone = b;
    rbCONTACT raw{&alone, nullptr, corner, corner, up};
    rbSolveContacts(&raw, 0.05f, alone.friction, alone.restitution, kStep);
    if (_stoneKineticEnergy(&alone) > before * 1.001f) ++gained;
    stoneCONTACT c{};
    c.rb = {&b, nullptr, corner, corner, up};
    _stoneResolve(s, &c, 1, kStep);
    ASSERT_LE(_stoneKineticEnergy(&b), before * 1.00001f + 1e-7f) << i;
    ASSERT_TRUE(std::isfinite(b.momentum.x + b.angularMomentum.x)) << i;
  }
  EXPECT_GT(tried, 1000);
  EXPECT_GT(gained, 0);  // the guard had work to do
}

}  // namespace
