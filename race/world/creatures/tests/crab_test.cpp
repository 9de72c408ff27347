// The crab with a fixed step over a floor built in code: it comes out within
// the first 30 % of the way from its land hole to its sea hole, standing on
// the ground, side on to the car; walks into the sea hole (backwards when it
// faces away) and is gone; a later car brings it out again; its packet is
// taken only from the host, whole and finite; a prototype without its
// volume is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "cars/car.h"
#include "core/framework/vek.h"
#include "engine/cdt/cdt.h"
#include "engine/scn/scn.h"
#include "engine/vis/vis.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "race/world/creatures/creatures_local.h"
#include "race/world/creatures/creatures_testface.h"
#include "race/world/creatures/tests/creature_fixture.h"
#include "testing/framework.h"
#include "testing/level.h"

namespace {

using drovak::testing::Parts;

constexpr float kDt = 0.05f;
const r3dV kSea{10, 0, 2}, kLand{10, 0, 12};

class Crab : public creaturetest::CreatureTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startLevel(0, 1.0f));
    proto = drovak::testing::addProto(scene, "crab", "Crab");
    const char* names[2] = {CRAB_SEQ_WALK, CRAB_SEQ_HIT};
    nameSeqs(seqs, names, 2);
  }
  void TearDown() override {
    if (crab) {
      trkFree(record()->tracker);
      inhFreeRecord(crab);
      crab->seqs = nullptr;
      crab->seqCount = 0;
    }
    stopLevel();
  }
  scnINSTANCE* addCar(const r3dV& at, int32_t kind) { return CreatureTest::addCar(proto, at, kind); }
  // The crab at the land hole facing +z: its record filled as its creation
  // would from a prototype (a visibility sphere of 10 around the land hole).
  void makeCrab() {
    crab = add(kLand);
    crab->classId = WORLD_CLASS_CRAB;
    crab->seqs = seqs;
    crab->seqCount = 2;
    auto* c = static_cast<crabRECORD*>(inhCreateRecord(crab, sizeof(crabRECORD)));
    ASSERT_NE(c, nullptr);
    c->visibility.type = R3D_BVOL_SPHERE;
    c->visibility.sphere = {kLand, 10.0f};
    c->seaHole = kSea;
    c->landHole = kLand;
    r3dBVOL wedge;
    _crabWedge(&crab->placement, &wedge);
    c->tracker = trkCreate(crab, &c->visibility, 1.0f, 0.0f, &wedge, 1, 45);
    ASSERT_NE(c->tracker, nullptr);
    ASSERT_EQ(_crabSetup(scene, crab, c), 1);
  }
  crabRECORD* record() { return static_cast<crabRECORD*>(crab->classData); }
  r3dV pos() const { return posOf(crab); }
  void step(int32_t n) {
    for (int32_t i = 0; i < n; ++i) _crabStep(scene, crab, record(), kDt);
  }

  scnINSTANCE* crab = nullptr;
  scnSEQUENCE seqs[2]{};
};

TEST_F(Crab, WedgeReachesFromHalfAMetreToSevenAtFortyFiveDegrees) {
  r3dM m;
  const r3dV at{1, 2, 3}, dir{0, 0, 1};
  r3dMFromPosDirXZ(&at, &dir, &m);
  r3dBVOL w;
  _crabWedge(&m, &w);
  ASSERT_EQ(w.type, R3D_BVOL_PRISM);
  ASSERT_EQ(w.prism.count, 4);
  const float reach[4] = {0.5f, 7.0f, 7.0f, 0.5f};
  r3dV x;
  r3dMGetXAxis(&m, &x);
  for (int32_t i = 0; i < 4; ++i) {
    const float dx = w.prism.c[i].x - at.x, dz = w.prism.c[i].y - at.z;
    EXPECT_NEAR(std::hypot(dx, dz), reach[i], 1e-4f) << i;
    // 45 degrees off the X axis, to either side.
    EXPECT_NEAR((dx * x.x + dz * x.z) / reach[i], std::sqrt(0.5f), 1e-4f) << i;
  }
  EXPECT_FLOAT_EQ(w.prism.ymin, 0.0f);
  EXPECT_FLOAT_EQ(w.prism.ymax, 4.0f);
}

TEST_F(Crab, ComesOutSideOnWalksIntoTheSeaHoleAndComesOutAgain) {
  makeCrab();
  r3dV x;
  r3dMGetXAxis(&crab->placement, &x);
  // A player's car 3 m along the crab's X axis: in its wedge.
  scnINSTANCE* car = addCar({kLand.x + 3 * x.x, 0, kLand.z + 3 * x.z}, carKIND_PLAYER);
  step(1);
  crabRECORD* c = record();
  ASSERT_EQ(c->active, 1);
  const r3dV out = pos();
  // Within the first 30 % of the way from the land hole (z 12) to the sea hole (z 2).
  EXPECT_NEAR(out.x, 10.0f, 1e-3f);
  EXPECT_LE(out.z, 12.0f + 1e-3f);
  EXPECT_GE(out.z, 9.0f - 1e-3f);
  // Set down 0.07 above the floor (hover height and gap), the walker's
  // ground following already at work toward the hover height.
  EXPECT_GE(out.y, 0.02f - 1e-3f);
  EXPECT_LE(out.y, 0.07f + 1e-3f);
  // Side on: its facing is square to the way to the car.
  r3dV z, to;
  r3dMGetZAxis(&crab->placement, &z);
  r3dMGetPos(&car->placement, &to);
  const float dx = to.x - out.x, dz = to.z - out.z;
  EXPECT_NEAR((z.x * dx + z.z * dz) / std::hypot(dx, dz), 0.0f, 1e-3f);
  // HIT for a second, then the walk to the sea hole: z falls, x stays.
  step(20);
  float lastZ = pos().z;
  int32_t steps = 0;
  while (c->active && steps < 1000) {
    step(1);
    ++steps;
    if (steps > 40) {
      EXPECT_LE(pos().z, lastZ + 1e-3f) << steps;
    }
    lastZ = pos().z;
  }
  EXPECT_EQ(c->active, 0);
  EXPECT_NEAR(std::hypot(pos().x - kSea.x, pos().z - kSea.z), 0.0f, 0.1f);
  // About 0.6 m a second over the 7..10 m: 12..20 s.
  EXPECT_GT(steps * kDt, 10.0f);
  EXPECT_LT(steps * kDt, 25.0f);
  // The car leaves the visibility volume; a car coming back brings it out
  // again near its land hole.
  const r3dM there = car->placement;
  const r3dV far{100, 0, 100};
  r3dMTranslate(&car->placement, far.x, far.y, far.z, R3D_GLOBAL);
  step(2);
  EXPECT_EQ(c->active, 0);
  car->placement = there;
  step(1);
  EXPECT_EQ(c->active, 1);
  EXPECT_GE(pos().z, 9.0f - 1e-3f);
}

TEST_F(Crab, FacingAwayFromTheSeaHoleItWalksThereBackwards) {
  makeCrab();
  crabRECORD* c = record();
  c->active = 1;
  c->arrival = 0.1f;
  c->motion = 0;
  c->anim = 0;  // walking
  c->walker.position = {10, 0.02f, 8};
  c->walker.heading = {0, 0, 1};  // away from the sea hole at z 2
  // A car keeps it out.
  addCar({10, 0, 14}, carKIND_PLAYER);
  step(40);
  EXPECT_EQ(c->motion, CRAB_MOTION_BACKWARD);
  EXPECT_LT(pos().z, 8.0f - 0.5f);  // it went toward the sea
  r3dV z;
  r3dMGetZAxis(&crab->placement, &z);
  EXPECT_GT(z.z, 0.9f);  // still facing away
}

TEST(CrabPacket, OnlyWholeFiniteOnesFromTheHost) {
  const r3dV p{1.5f, -2.0f, 300.0f}, h{0.0f, 0.0f, 1.0f};
  uint8_t bytes[CRAB_PACKET_SIZE + 1] = {};
  crabEncodePacket(&p, &h, bytes);
  r3dV gp{}, gh{};
  ASSERT_EQ(crabDecodePacket(bytes, CRAB_PACKET_SIZE, 1, &gp, &gh), 1);
  EXPECT_EQ(gp.x, p.x);
  EXPECT_EQ(gp.y, p.y);
  EXPECT_EQ(gp.z, p.z);
  EXPECT_EQ(gh.z, h.z);
  EXPECT_EQ(crabDecodePacket(bytes, CRAB_PACKET_SIZE, 0, &gp, &gh), 0);  // not the host's
  EXPECT_EQ(crabDecodePacket(bytes, CRAB_PACKET_SIZE - 1, 1, &gp, &gh), 0);
  EXPECT_EQ(crabDecodePacket(bytes, CRAB_PACKET_SIZE + 1, 1, &gp, &gh), 0);
  EXPECT_EQ(crabDecodePacket(nullptr, CRAB_PACKET_SIZE, 1, &gp, &gh), 0);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    for (int32_t field = 0; field < 6; ++field) {
      uint8_t copy[CRAB_PACKET_SIZE];
      std::memcpy(copy, bytes, sizeof copy);
      std::memcpy(copy + 4 * field, &bad, sizeof bad);
      EXPECT_EQ(crabDecodePacket(copy, CRAB_PACKET_SIZE, 1, &gp, &gh), 0) << field;
    }
  }
}

TEST_F(Crab, APrototypeWithoutItsVolumeIsRefused) {
  modOBJECT* model = modCreate(MOD_MODEL);
  ASSERT_NE(model, nullptr);
  proto->model = model;
  scnINSTANCE* o = add(kLand);
  EXPECT_EQ(_crabCreate(o), 0);
  EXPECT_EQ(o->classData, nullptr);
  ASSERT_EQ(framework.reports.errors.size(), 1u);
  EXPECT_NE(framework.reports.errors[0].find("crab: visibility volume not found"), std::string::npos);
  proto->model = nullptr;
  modDestroy(model);
}

}  // namespace
