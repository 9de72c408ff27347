// The spider with a fixed step over a floor built in code: with two holes
// it runs from one to the other and goes down it; a car crossing within 1.8
// sends it off at right angles to the car's way, with the quick run; a
// squashed spider lies flat and hides; prototypes without the prism or with
// too few holes are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "cars/car.h"
#include "core/framework/vek.h"
#include "engine/cdt/cdt.h"
#include "engine/scn/scn.h"
#include "engine/vis/vis.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds2.h"
#include "race/world/creatures/creatures_local.h"
#include "race/world/creatures/creatures_testface.h"
#include "race/world/creatures/tests/creature_fixture.h"
#include "testing/framework.h"
#include "testing/level.h"

namespace {

using drovak::testing::Parts;

constexpr float kDt = 0.05f;
const r3dV kHoleA{4, 0, 10}, kHoleB{16, 0, 10};

class Spider : public creaturetest::CreatureTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startLevel(0, 1.0f));
    proto = drovak::testing::addProto(scene, "spider", "Spider");
    const char* names[3] = {SPDR_SEQ_RUN, SPDR_SEQ_RUN_QUICK, SPDR_SEQ_HIDE};
    nameSeqs(seqs, names, 3);
    saved = *_spdrGetSettings();
    _spdrSetSettings({0.05f, 0.0f, 0.01f, 0.002f});
  }
  void TearDown() override {
    _spdrSetSettings(saved);
    if (spider) {
      inhFreeRecord(spider);
      spider->seqs = nullptr;
      spider->seqCount = 0;
    }
    stopLevel();
  }
  scnINSTANCE* addCar(const r3dV& at, const r3dV& velocity) {
    scnINSTANCE* o = CreatureTest::addCar(proto, at, carKIND_PLAYER);
    carOf(o)->body.velocity = velocity;
    return o;
  }
  // A spider between two holes, facing +z, its prism over x 2..18, z 5..15.
  spdrRECORD* makeSpider() {
    spider = add({10, 0, 10});
    spider->classId = WORLD_CLASS_SPIDER;
    spider->seqs = seqs;
    spider->seqCount = 3;
    auto* s = static_cast<spdrRECORD*>(inhCreateRecord(spider, sizeof(spdrRECORD)));
    s->visibility.count = 4;
    s->visibility.c[0] = {2, 5};
    s->visibility.c[1] = {18, 5};
    s->visibility.c[2] = {18, 15};
    s->visibility.c[3] = {2, 15};
    s->visibility.ymin = -1;
    s->visibility.ymax = 3;
    s->holeCount = 2;
    s->holes[0] = kHoleA;
    s->holes[1] = kHoleB;
    EXPECT_EQ(_spdrSetup(scene, spider, s), 1);
    return s;
  }
  r3dV pos() const { return posOf(spider); }

  scnINSTANCE* spider = nullptr;
  scnSEQUENCE seqs[3]{};
  spdrSETTINGS saved{};
};

TEST_F(Spider, WithTwoHolesItRunsFromOneToTheOtherAndGoesDown) {
  spdrRECORD* s = makeSpider();
  _spdrStep(scene, spider, s, kDt);
  EXPECT_EQ(s->moving, 0);         // no car: hidden
  addCar({10, 0, 14}, {0, 0, 0});  // in the prism, 4 from the way between the holes
  _spdrStep(scene, spider, s, kDt);
  ASSERT_EQ(s->moving, 1);
  const r3dV out = pos();
  const bool fromA = std::fabs(out.x - kHoleA.x) < 0.01f;
  EXPECT_TRUE(fromA || std::fabs(out.x - kHoleB.x) < 0.01f) << out.x;
  EXPECT_NEAR(out.z, 10.0f, 0.01f);
  EXPECT_NEAR(out.y, 0.02f, 0.01f);  // on the floor
  const r3dV goal = fromA ? kHoleB : kHoleA;
  EXPECT_EQ(s->target.x, goal.x);
  // It turns toward the other hole and runs there at 0.25 a second: 12 m in
  // about 48 s, then it goes down (and, the car still there, comes out again).
  int32_t steps = 0;
  float before = std::fabs(goal.x - out.x);
  while (s->moving && steps < 2000) {
    _spdrStep(scene, spider, s, kDt);
    ++steps;
    if (steps % 200 == 0 && s->moving) {
      const float now = std::hypot(goal.x - pos().x, goal.z - pos().z);
      EXPECT_LT(now, before) << steps;
      before = now;
    }
  }
  EXPECT_EQ(s->moving, 0);
  EXPECT_LT(std::hypot(goal.x - pos().x, goal.z - pos().z), 0.06f);
  EXPECT_GT(steps * kDt, 40.0f);
  EXPECT_LT(steps * kDt, 60.0f);
  _spdrStep(scene, spider, s, kDt);
  EXPECT_EQ(s->moving, 1);
}

TEST_F(Spider, ACarWithinReachSendsItOffAtRightAnglesWithTheQuickRun) {
  spdrRECORD* s = makeSpider();
  addCar({10, 0, 14}, {0, 0, 0});
  _spdrStep(scene, spider, s, kDt);
  ASSERT_EQ(s->moving, 1);
  // A car 1.5 on the spider's -x side driving +z.
  const r3dV at = pos();
  addCar({at.x - 1.5f, 0, at.z}, {0, 0, 8});
  for (int32_t i = 0; i < 5; ++i) _spdrStep(scene, spider, s, kDt);
  EXPECT_EQ(s->state, SPDR_FLEEING);
  EXPECT_EQ(s->anim, 1);  // runQuick
  // It turns toward +x (away from the car, square to its way) and runs
  // until the car is out of reach; then it heads for its hole again.
  int32_t steps = 5;
  while (s->state == SPDR_FLEEING && steps < 200) {
    _spdrStep(scene, spider, s, kDt);
    ++steps;
  }
  EXPECT_EQ(s->state, SPDR_WALKING);
  const r3dV now = pos();
  EXPECT_GT(std::hypot(now.x - (at.x - 1.5f), now.z - at.z), 1.8f);
  EXPECT_GT(now.x, at.x + 0.2f);
  r3dV z;
  r3dMGetZAxis(&spider->placement, &z);
  EXPECT_GT(z.x, 0.5f);  // turned toward +x
}

TEST_F(Spider, ASquashedSpiderLiesFlatAndHides) {
  spdrRECORD* s = makeSpider();
  addCar({10, 0, 14}, {0, 0, 0});
  _spdrStep(scene, spider, s, kDt);
  spiderSquash(spider);
  EXPECT_EQ(s->state, SPDR_SQUASHED);
  for (int32_t i = 0; i < 40; ++i) _spdrStep(scene, spider, s, kDt);
  EXPECT_EQ(s->anim, 2);  // hide
  EXPECT_FLOAT_EQ(s->params.hoverHeight, 0.002f);
  EXPECT_NEAR(pos().y, 0.002f, 0.003f);
}

TEST_F(Spider, PrototypesWithoutThePrismOrTwoHolesAreRefused) {
  modOBJECT* model = modCreate(MOD_MODEL);
  ASSERT_NE(model, nullptr);
  proto->model = model;
  scnINSTANCE* o = add({0, 0, 0});
  EXPECT_EQ(_spdrCreate(o), 0);
  modOBJECT* volume = modCreate(MOD_VOLUME);
  modSetName(volume, SPDR_VOLUME);
  reinterpret_cast<modVOLUME*>(volume)->type = MOD_VOL_PRISM;
  modAttach(volume, model);
  modOBJECT* hole = modCreate(MOD_MARKER);
  modSetName(hole, "hole1");
  modAttach(hole, model);
  EXPECT_EQ(_spdrCreate(o), 0);
  const auto& errors = framework.reports.errors;
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("spider: visibility volume not found or not a bprizm"), std::string::npos);
  EXPECT_NE(errors[1].find("spider: too few holes"), std::string::npos);
  modOBJECT* second = modCreate(MOD_MARKER);
  modSetName(second, "hole2");
  modAttach(second, model);
  EXPECT_EQ(_spdrCreate(o), 1);
  EXPECT_EQ(static_cast<spdrRECORD*>(o->classData)->holeCount, 2);
  inhFreeRecord(o);
  proto->model = nullptr;
  modDestroy(model);
}

}  // namespace
