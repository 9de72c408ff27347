// Part animations per frame, on a type-0 tree built in code: the axles roll
// and pitch by the worked-out angles of known wheel heights (and stop at their
// limits), the supports steer, the wheels spin and take the tyre upgrade's
// width, and a spring stretches to its anchor on the moving axle while a
// spring the model lacks is passed over; a frame's pose owes nothing to the
// frames before it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cars/car_local.h"
#include "core/framework/vek.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "testing/framework.h"

namespace {

constexpr float kLenAxe = 0.04f;
constexpr float kRest = 0.05f;  // wheel centre height at rest, car frame
constexpr float kMountY = 0.15f;
constexpr float kSpringRest = 0.01f;  // "SpringLength" missing

objINSTANCE* node(const char* name, objINSTANCE* parent, r3dV at) {
  objINSTANCE* n = objCreate();
  std::snprintf(n->name, sizeof n->name, "%s", name);
  n->local = r3dMIdentity;
  n->local.m[12] = at.x;
  n->local.m[13] = at.y;
  n->local.m[14] = at.z;
  if (parent) objAttach(parent, n);
  return n;
}

// Axles at the car's front and rear, supports and wheels a quarter to each
// side, seven of the eight springs on the body (SPRING_FRONT_4 missing).
struct Rig {
  carCAR_DATA* car = static_cast<carCAR_DATA*>(std::calloc(1, sizeof(carCAR_DATA)));
  scnINSTANCE object{};
  objINSTANCE* body;
  float savedLenAxe;
  Rig() {
    object.magic = SCN_INST_MAGIC;
    object.placement = object.invPlacement = r3dMIdentity;
    body = node("body", nullptr, {0, 0, 0});
    objINSTANCE* front = node("FRONT_AXLE", body, {0, kRest, 0.4f});
    objINSTANCE* rear = node("REAR_AXLE", body, {0, kRest, -0.4f});
    objINSTANCE* sl = node("AXLE_FRONT_LEFT_SUPPORT", front, {0.25f, 0, 0});
    objINSTANCE* sr = node("AXLE_FRONT_RIGHT_SUPPORT", front, {-0.25f, 0, 0});
    objINSTANCE* wheels[4] = {node("WHEEL_FRONT_LEFT", sl, {0, 0, 0}), node("WHEEL_FRONT_RIGHT", sr, {0, 0, 0}),
                              node("WHEEL_REAR_LEFT", rear, {0.25f, 0, 0}),
                              node("WHEEL_REAR_RIGHT", rear, {-0.25f, 0, 0})};
    const char* springs[8] = {"SPRING_REAR_1",  "SPRING_REAR_2",  "SPRING_REAR_3",  "SPRING_REAR_4",
                              "SPRING_FRONT_1", "SPRING_FRONT_2", "SPRING_FRONT_3", nullptr};
    const r3dV at[8] = {
        {0.1f, kRest, -0.45f}, {-0.1f, kRest, -0.45f}, {0.1f, kRest, -0.35f}, {-0.1f, kRest, -0.35f},
        {0.1f, kRest, 0.35f},  {-0.1f, kRest, 0.35f},  {0.1f, kRest, 0.45f},  {}};
    object.tree = body;
    objUpdateWorldMatrix(body);
    car->gameObject = &object;
    car->type = carTYPE_OVERKILL;
    car->wheelCount = 4;
    carPART_ANIM& a = car->anim[0];
    a.found = 1;
    a.wheelCount = 4;
    for (int w = 0; w < 4; w++) {
      a.wheels[w].object = wheels[w];
      a.restPoints[w] = {wheels[w]->world.m[12], wheels[w]->world.m[13], wheels[w]->world.m[14]};
      car->wheels[w].mount.y = kMountY;
      car->wheels[w].length = kMountY - kRest;
    }
    a.steeredCount = 2;
    a.steered[0].object = sl;
    a.steered[1].object = sr;
    a.axleCount = 2;
    a.axles[0].object = front;
    a.axles[1].object = rear;
    a.springCount = 8;
    for (int i = 0; i < 8; i++) {
      a.springs[i].part.object = springs[i] ? node(springs[i], body, at[i]) : nullptr;
      a.springs[i].axle = i < 4 ? 1 : 0;
    }
    objUpdateWorldMatrix(body);
    auto* sp = const_cast<carSPRING_PARAMS*>(carGetSpringParams(carTYPE_OVERKILL));
    savedLenAxe = sp->lenAxe;
    sp->lenAxe = kLenAxe;
    EXPECT_EQ(carInitPartAnims(car), 1);
  }
  ~Rig() {
    const_cast<carSPRING_PARAMS*>(carGetSpringParams(carTYPE_OVERKILL))->lenAxe = savedLenAxe;
    objDestroy(body);
    std::free(car);
  }
  carPART_ANIM& anim() { return car->anim[0]; }
  void heights(float y0, float y1, float y2, float y3) {
    const float y[4] = {y0, y1, y2, y3};
    for (int w = 0; w < 4; w++) car->wheels[w].length = kMountY - y[w];
  }
};

class PartAnim : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_framework.start({.parts = drovak::testing::Parts::kFramework}); }
  static void TearDownTestSuite() { s_framework.stop(); }
  inline static drovak::testing::Framework s_framework;
};

// The bind pose turned locally about Z, then about X.
r3dM turned(const r3dM& bind, float aboutZ, float aboutX) {
  r3dM m = bind;
  r3dMRotateZ(&m, aboutZ, R3D_LOCAL);
  r3dMRotateX(&m, aboutX, R3D_LOCAL);
  return m;
}

void expectMatrix(const r3dM& got, const r3dM& want, const char* what) {
  for (int i = 0; i < 16; i++) EXPECT_NEAR(got.m[i], want.m[i], 1e-4f) << what << " element " << i;
}

float zScale(const r3dM& m) {
  float sx, sy, sz;
  r3dMGetScale(&m, &sx, &sy, &sz);
  return sz;
}

TEST_F(PartAnim, AxlesRollAndPitchFromTheWheelHeights) {
  // atan(0.02 / lenAxe) = atan(0.5) = 26.565 degrees; atan(0.25 x 4) = 45 degrees.
  const float a05 = 26.565051f;
  struct Case {
    const char* what;
    float y[4];
    float frontZ, frontX, rearZ, rearX;  // the turns the axles get
  } cases[] = {
      {"rest", {kRest, kRest, kRest, kRest}, 0, 0, 0, 0},
      {"rear up", {kRest, kRest, kRest + 0.02f, kRest + 0.02f}, 0, 0, -a05, 0},
      {"front up", {kRest + 0.02f, kRest + 0.02f, kRest, kRest}, -a05, 0, 0, 0},
      {"rear left high", {kRest, kRest, kRest + 0.125f, kRest - 0.125f}, 0, 0, 0, 45.0f},
      {"front left high", {kRest + 0.125f, kRest - 0.125f, kRest, kRest}, 0, -45.0f, 0, 0},
      // h = -1.05: the rear pitch stops at 30, the front at -30.
      {"both hanging", {-1.0f, -1.0f, -1.0f, -1.0f}, 30.0f, 0, 30.0f, 0},
  };
  Rig rig;
  for (const Case& c : cases) {
    rig.heights(c.y[0], c.y[1], c.y[2], c.y[3]);
    carAnimateParts(rig.car, -1);
    carPART_ANIM& a = rig.anim();
    expectMatrix(a.axles[0].object->local, turned(a.axles[0].bind, c.frontZ, c.frontX), c.what);
    expectMatrix(a.axles[1].object->local, turned(a.axles[1].bind, c.rearZ, c.rearX), c.what);
  }
}

TEST_F(PartAnim, SupportsSteerWheelsSpinAndTakeTheTyreWidth) {
  Rig rig;
  rig.car->steerAngle = 30.0f;
  for (int w = 0; w < 4; w++) rig.car->wheels[w].spin = 1.5707964f;  // a quarter turn
  rig.car->upgrades[carTYPE_OVERKILL].tire = 2;
  carAnimateParts(rig.car, -1);
  carPART_ANIM& a = rig.anim();
  for (int s = 0; s < 2; s++) {
    r3dM want = a.steered[s].bind;
    r3dMRotateY(&want, 30.0f, R3D_LOCAL);
    expectMatrix(a.steered[s].object->local, want, "support");
  }
  for (int w = 0; w < 4; w++) {
    const r3dM& m = a.wheels[w].object->local;
    // A quarter turn about Z takes the wheel's X axis onto the Y axis of its parent.
    EXPECT_NEAR(m.m[0], 0.0f, 1e-5f) << w;
    EXPECT_NEAR(std::fabs(m.m[1]), 1.0f, 1e-5f) << w;
    EXPECT_NEAR(zScale(m), carTireFactor(2), 1e-5f) << w;
  }
  // Twice in a row gives the same pose: each frame starts from the bind pose.
  const r3dM first = a.wheels[0].object->local;
  carAnimateParts(rig.car, -1);
  expectMatrix(a.wheels[0].object->local, first, "second frame");
}

TEST_F(PartAnim, SpringsStretchToTheirAnchorOnTheAxle) {
  Rig rig;
  carAnimateParts(rig.car, -1);
  carPART_ANIM& a = rig.anim();
  ASSERT_EQ(a.springs[7].part.object, nullptr);
  for (int i = 0; i < 7; i++) EXPECT_NEAR(zScale(a.springs[i].part.object->local), 1.0f, 1e-4f) << i;
  // The rear axle turns by 26.565 degrees about its Z axis through (0, 0.05,
  // -0.4); SPRING_REAR_1's anchor sits 0.01 ahead of it at (0.1, 0.05, -0.44),
  // so it swings on a 0.1 arm: length^2 = 0.1^2 (2 - 2 cos) + 0.01^2.
  rig.heights(kRest, kRest, kRest + 0.02f, kRest + 0.02f);
  carAnimateParts(rig.car, -1);
  const float c = std::cos(26.565051f / 57.29578f);
  const float length = std::sqrt(0.01f * (2.0f - 2.0f * c) + kSpringRest * kSpringRest);
  EXPECT_NEAR(zScale(a.springs[0].part.object->local), length / kSpringRest, 1e-3f);
  // Its Z axis now points at the anchor: the world Z axis leans along the swing.
  r3dV z;
  objGetWorldAxisZ(a.springs[0].part.object, &z);
  EXPECT_GT(std::fabs(z.y), 0.5f * r3dVLength(&z));
  // The front springs did not move.
  for (int i = 4; i < 7; i++) EXPECT_NEAR(zScale(a.springs[i].part.object->local), 1.0f, 1e-4f) << i;
}

// Every node's local and world matrix and zero-scale flag, in walk order.
struct Pose {
  std::vector<r3dM> local, world;
  std::vector<uint32_t> zero;
};

int collectPose(objINSTANCE* n, void* user) {
  auto* p = static_cast<Pose*>(user);
  p->local.push_back(n->local);
  p->world.push_back(n->world);
  p->zero.push_back(n->flags & OBJ_ZERO_SCALE);
  return objForAllChild(n, collectPose, user);
}

bool sameBits(const std::vector<r3dM>& a, const std::vector<r3dM>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(r3dM)) == 0;
}

// What a frame of the car gets: where the tree's root is (as a placement not
// yet built), the steering, the wheels' spin and heights.
struct FrameInput {
  float yaw;
  r3dV at;
  float steer, spin;
  float y[4];
};

// The frame's input given and the parts animated, before the draw's update.
void animateFrame(Rig& rig, const FrameInput& in) {
  r3dMSetRotY(&rig.body->local, in.yaw);
  r3dMTranslate(&rig.body->local, in.at.x, in.at.y, in.at.z, R3D_GLOBAL);
  rig.car->steerAngle = in.steer;
  for (int w = 0; w < 4; w++) rig.car->wheels[w].spin = in.spin;
  rig.heights(in.y[0], in.y[1], in.y[2], in.y[3]);
  carAnimateParts(rig.car, -1);
}

Pose drawFrame(Rig& rig, const FrameInput& in) {
  animateFrame(rig, in);
  scnUpdate(&rig.object, SCND_MATRICES);
  Pose p;
  collectPose(rig.body, &p);
  return p;
}

// The springs aim from world matrices built within the frame: a car that
// moved, steered, spun its wheels and bounced over the frames before gives
// the same bits, in every node, as a fresh car given the last frame alone.
TEST_F(PartAnim, AFramesPoseOwesNothingToTheFramesBefore) {
  const FrameInput history[] = {
      {0.0f, {0, 0, 0}, 0.0f, 0.0f, {kRest, kRest, kRest, kRest}},
      {15.0f, {1.0f, 0.2f, -3.0f}, 20.0f, 0.7f, {kRest + 0.02f, kRest, kRest - 0.01f, kRest + 0.03f}},
      {-40.0f, {-2.5f, 0.0f, 4.0f}, -25.0f, 2.9f, {kRest - 0.03f, kRest + 0.01f, kRest + 0.02f, kRest}},
  };
  const FrameInput last = {
      70.0f, {3.0f, -0.5f, 1.25f}, 12.0f, 5.1f, {kRest + 0.01f, kRest - 0.02f, kRest, kRest + 0.04f}};
  Rig driven;
  for (const FrameInput& in : history) drawFrame(driven, in);
  const Pose after = drawFrame(driven, last);
  Rig fresh;
  const Pose once = drawFrame(fresh, last);
  ASSERT_EQ(after.local.size(), 16u);  // body, 2 axles, 2 supports, 4 wheels, 7 springs
  EXPECT_TRUE(sameBits(after.local, once.local));
  EXPECT_TRUE(sameBits(after.world, once.world));
  EXPECT_EQ(after.zero, once.zero);
  // And the last frame did move the springs off their rest pose.
  const Pose rest = drawFrame(fresh, history[0]);
  EXPECT_FALSE(sameBits(after.local, rest.local));
}

// The kept chain of world matrices the aims build follows every change of
// what it was gathered from: a spring moved under another parent, a node put
// between a spring and its parent, a spring's object replaced, a volume node
// or a drawn body that appears. A car drawn before and changed gives, right
// after its animation and after the draw's update, the bits of a fresh car
// changed the same way.
TEST_F(PartAnim, TheKeptChainFollowsEveryChangeOfItsNodes) {
  struct Case {
    const char* what;
    void (*change)(Rig& rig);
    size_t nodes;  // the rig's 16 and any added
  } cases[] = {
      {"spring moved under the rear axle",
       [](Rig& rig) {
         objINSTANCE* spring = rig.anim().springs[0].part.object;
         objDetach(spring);
         objAttach(rig.anim().axles[1].object, spring);
       },
       16},
      {"bracket put above a spring",
       [](Rig& rig) {
         objINSTANCE* bracket = node("bracket", rig.body, {0.0f, 0.02f, 0.01f});
         objINSTANCE* spring = rig.anim().springs[5].part.object;
         objDetach(spring);
         objAttach(bracket, spring);
       },
       17},
      {"spring object replaced",
       [](Rig& rig) {
         objINSTANCE*& spring = rig.anim().springs[2].part.object;
         objDetach(spring);
         objDestroy(spring);
         spring = node("SPRING_REAR_3", rig.body, {0.12f, kRest, -0.3f});
       },
       16},
      {"volume node appears",
       [](Rig& rig) {
         rig.object.curVol.node = node("volume", rig.body, {0.0f, 0.1f, 0.2f});
       },
       17},
      {"drawn body appears",
       [](Rig& rig) {
         rig.car->render.bodies[0] = node("shell", rig.body, {0.0f, 0.2f, 0.0f});
       },
       17},
  };
  const FrameInput history[] = {
      {0.0f, {0, 0, 0}, 0.0f, 0.0f, {kRest, kRest, kRest, kRest}},
      {25.0f, {1.0f, 0.2f, -3.0f}, 10.0f, 0.7f, {kRest + 0.02f, kRest, kRest - 0.01f, kRest + 0.03f}},
  };
  const FrameInput last = {
      -60.0f, {3.0f, -0.5f, 1.25f}, 12.0f, 5.1f, {kRest + 0.01f, kRest - 0.02f, kRest, kRest}};
  // The worlds of the nodes the aims build, read before the draw's update.
  auto aimWorlds = [](Rig& rig, const FrameInput& in) {
    animateFrame(rig, in);
    std::vector<r3dM> worlds;
    for (const carANIM_SPRING& s : rig.anim().springs)
      if (s.part.object) worlds.push_back(s.part.object->world);
    for (int i = 0; i < rig.anim().axleCount; i++) worlds.push_back(rig.anim().axles[i].object->world);
    for (objINSTANCE* n : {rig.object.curVol.node, rig.car->render.bodies[0]})
      if (n) worlds.push_back(n->world);
    return worlds;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig driven;
    for (const FrameInput& in : history) drawFrame(driven, in);
    c.change(driven);
    Rig fresh;
    c.change(fresh);
    const std::vector<r3dM> drivenAims = aimWorlds(driven, last), freshAims = aimWorlds(fresh, last);
    ASSERT_GE(drivenAims.size(), 9u);  // 7 springs, 2 axles
    EXPECT_TRUE(sameBits(drivenAims, freshAims));
    scnUpdate(&driven.object, SCND_MATRICES);
    scnUpdate(&fresh.object, SCND_MATRICES);
    Pose a, b;
    collectPose(driven.body, &a);
    collectPose(fresh.body, &b);
    EXPECT_EQ(a.local.size(), c.nodes);
    EXPECT_TRUE(sameBits(a.local, b.local));
    EXPECT_TRUE(sameBits(a.world, b.world));
  }
}

// The kept inverse of a parent's world answers what the inverse made afresh
// answers, whatever changed between two asks: nothing, the parent, one bit of
// its world, or a world without an inverse. Last, two inverses worked out by
// hand: a shift undone, and identity for a world of zero scale.
TEST(KeptInverse, FollowsEveryChangeOfTheParentAndItsWorld) {
  objINSTANCE* a = node("A", nullptr, {1.0f, 2.0f, 3.0f});
  objINSTANCE* b = node("B", nullptr, {1.0f, 2.0f, 3.0f});
  objUpdateWorldMatrix(a);
  objUpdateWorldMatrix(b);
  auto fresh = [](const objINSTANCE* p) {
    r3dM m = r3dMIdentity;
    r3dMInverse(&p->world, &m);
    return m;
  };
  struct Case {
    const char* what;
    objINSTANCE* parent;
    void (*change)(objINSTANCE*);
  };
  const Case cases[] = {
      {"first ask", a, [](objINSTANCE*) {}},
      {"same parent, same world", a, [](objINSTANCE*) {}},
      {"another parent, the same world", b, [](objINSTANCE*) {}},
      {"a turned world", b, [](objINSTANCE* p) { r3dMRotateY(&p->world, 30.0f, R3D_LOCAL); }},
      {"the lowest bit of the x shift", b,
       [](objINSTANCE* p) { p->world.m[12] = std::nextafter(p->world.m[12], 9.0f); }},
      {"the lowest bit of a turn term", b,
       [](objINSTANCE* p) { p->world.m[2] = std::nextafter(p->world.m[2], 1.0f); }},
      {"a world of zero scale", b, [](objINSTANCE* p) { p->world.m[0] = p->world.m[5] = p->world.m[10] = 0.0f; }},
      {"back to the first parent", a, [](objINSTANCE*) {}},
  };
  carKEPT_INVERSE kept;
  for (const Case& c : cases) {
    c.change(c.parent);
    const r3dM want = fresh(c.parent);
    const r3dM& got = carKeptInverse(c.parent, &kept);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0) << c.what;
  }
  // A shift by (1, 2, 3) undone: the kept inverse moves a point back.
  const r3dM& undo = carKeptInverse(a, &kept);
  EXPECT_EQ(undo.m[12], -1.0f);
  EXPECT_EQ(undo.m[13], -2.0f);
  EXPECT_EQ(undo.m[14], -3.0f);
  // Zero scale has no inverse: identity.
  const r3dM& none = carKeptInverse(b, &kept);
  EXPECT_EQ(std::memcmp(&none, &r3dMIdentity, sizeof none), 0);
  objDestroy(a);
  objDestroy(b);
}

}  // namespace
