// The antenna chain drawn as lines: link counts the chain refuses leave the
// car without an antenna; the chain stands on its mount and keeps its link
// lengths while the car drives, and the tip force pushes the tip back
// against the direction of travel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cars/car_local.h"
#include "cars/car_testface.h"
#include "core/framework/vekcfg.h"
#include "engine/scn/scn.h"
#include "testing/framework.h"

namespace {

constexpr float kSegment = 0.1f;  // "chainLength" 30 over 3 segments
const r3dV kMount = {-0.03f, 0.204f, -0.195f};

class Antenna : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_framework.start({.parts = drovak::testing::Parts::kFramework}); }
  static void TearDownTestSuite() { s_framework.stop(); }
  inline static drovak::testing::Framework s_framework;

  carCAR_DATA* car = static_cast<carCAR_DATA*>(std::calloc(1, sizeof(carCAR_DATA)));
  scnINSTANCE object{};
  void SetUp() override {
    object.magic = SCN_INST_MAGIC;
    object.placement = object.invPlacement = r3dMIdentity;
    place(2.0f, 0.0f, 3.0f);
    car->gameObject = &object;
    car->type = carTYPE_OVERKILL;
    car->lod = -1;
    sliders(4);
  }
  void TearDown() override {
    carAntennaFree(car);
    std::free(car);
  }
  void place(float x, float y, float z) {
    object.placement.m[12] = x;
    object.placement.m[13] = y;
    object.placement.m[14] = z;
    r3dMInverse(&object.placement, &object.invPlacement);
  }
  static void sliders(int32_t links) {
    const char* s = "Antenna_Car1";
    const struct {
      const char* key;
      int32_t value;
    } keys[] = {{"nPoints", links}, {"chainLength", 30},  {"mass", 5},   {"stiffness", 40},
                {"damping", 10},    {"windFriction", 20}, {"volume", 10}};
    vekCfgAddSection(VEKCFG_SESSION, s);
    for (const auto& k : keys) {
      if (!vekCfgFindValue(vekCfgFindSection(VEKCFG_SESSION, s), k.key, 0)) vekCfgAddInt(VEKCFG_SESSION, s, k.key);
      vekCfgSetInt(VEKCFG_SESSION, s, k.key, k.value);
    }
  }
};

float dist(const r3dV& a, const r3dV& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST_F(Antenna, LinkCountsOutsideTheChainsRangeLeaveNoAntenna) {
  struct Case {
    int32_t links, ok;
  } cases[] = {{1, 0}, {2, 1}, {4, 1}, {10, 1}, {11, 0}, {-3, 0}};
  for (const Case& c : cases) {
    sliders(c.links);
    EXPECT_EQ(carAntennaInitLines(car), c.ok) << c.links;
    EXPECT_EQ(carAntennaLinkCount(car), c.ok ? c.links : 0) << c.links;
    EXPECT_EQ(car->antenna != nullptr, c.ok == 1) << c.links;
  }
  // A car type without an antenna.
  car->type = CAR_TYPE_COUNT;
  EXPECT_EQ(carAntennaInitLines(car), 0);
  EXPECT_EQ(car->antenna, nullptr);
}

TEST_F(Antenna, ChainStandsOnItsMountAndTrailsBehindAsTheCarDrives) {
  ASSERT_EQ(carAntennaInitLines(car), 1);
  r3dV links[4];
  ASSERT_EQ(carAntennaLinkPositions(car, links, 4), 4);
  // The base on the mount of a car at (2, 0, 3); the two fixed links upright.
  EXPECT_NEAR(links[0].x, 2.0f + kMount.x, 1e-5f);
  EXPECT_NEAR(links[0].y, kMount.y, 1e-5f);
  EXPECT_NEAR(links[0].z, 3.0f + kMount.z, 1e-5f);
  EXPECT_NEAR(links[1].y - links[0].y, kSegment, 1e-5f);
  // One second forward along +z at 2 m/s, in frames of 1/50 s.
  const float dt = 0.02f;
  float z = 3.0f;
  for (int frame = 0; frame < 50; frame++) {
    z += 2.0f * dt;
    place(2.0f, 0.0f, z);
    carAntennaUpdate(car);
    carAntennaStep(car, dt);
  }
  ASSERT_EQ(carAntennaLinkPositions(car, links, 4), 4);
  EXPECT_NEAR(links[0].z, z + kMount.z, 1e-4f);
  // The chain keeps its lengths in its own frame, whose X and Z are halved.
  for (int i = 1; i < 4; i++) {
    const r3dV a = {links[i - 1].x * 0.5f, links[i - 1].y, links[i - 1].z * 0.5f};
    const r3dV b = {links[i].x * 0.5f, links[i].y, links[i].z * 0.5f};
    EXPECT_NEAR(dist(a, b), kSegment, 1e-3f) << i;
  }
  // Pushed back against the car's forward axis: the tip is behind its base.
  EXPECT_LT(links[3].z, links[1].z - 0.01f);
  for (const r3dV& p : links) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

// Two cars turning different ways, stepped in turn: each chain's steps go to
// the worker with their own base and tip direction, and a read waits for
// them. The links stand where the steps made here put them, bit for bit.
TEST_F(Antenna, ChainsSteppedOnTheWorkerStandWhereStepsHerePutThem) {
  scnINSTANCE other{};
  other.magic = SCN_INST_MAGIC;
  carCAR_DATA* second = static_cast<carCAR_DATA*>(std::calloc(1, sizeof(carCAR_DATA)));
  second->gameObject = &other;
  second->type = carTYPE_OVERKILL;
  second->lod = -1;
  auto drive = [&](bool worker) {
    _carAntennaUseWorker(worker ? 1 : 0);
    std::vector<r3dV> seen;
    carCAR_DATA* cars[2] = {car, second};
    scnINSTANCE* objects[2] = {&object, &other};
    for (int32_t c = 0; c < 2; ++c) {
      r3dMSetRotY(&objects[c]->placement, c ? -30.0f : 45.0f);
      objects[c]->placement.m[12] = c ? -4.0f : 2.0f;
      r3dMInverse(&objects[c]->placement, &objects[c]->invPlacement);
      EXPECT_EQ(carAntennaInitLines(cars[c]), 1);
    }
    const float dt = 0.02f;
    for (int32_t frame = 0; frame < 120; ++frame) {
      for (int32_t c = 0; c < 2; ++c) {
        // Speeding up round a bend, then braking: the chains swing.
        r3dM turn;
        r3dMSetRotY(&turn, (c ? -1.5f : 2.0f) * (frame < 80 ? 1.0f : -0.5f));
        r3dMApply(&objects[c]->placement, &turn, R3D_LOCAL);
        r3dV forward;
        r3dMGetZAxis(&objects[c]->placement, &forward);
        const float speed = frame < 80 ? 0.002f * static_cast<float>(frame) : 0.05f;
        for (int32_t k = 0; k < 3; ++k) objects[c]->placement.m[12 + k] += (&forward.x)[k] * speed;
        r3dMInverse(&objects[c]->placement, &objects[c]->invPlacement);
        carAntennaUpdate(cars[c]);
        carAntennaStep(cars[c], dt);
        carAntennaStep(cars[c], dt * 0.5f);  // a frame in two pieces
      }
      if (frame % 7 == 0 || frame == 119)
        for (carCAR_DATA* c : cars) {
          r3dV links[4];
          EXPECT_EQ(carAntennaLinkPositions(c, links, 4), 4);
          seen.insert(seen.end(), links, links + 4);
        }
    }
    carAntennaFree(second);
    carAntennaFree(car);
    return seen;
  };
  // A new chain's first settling step takes the tip direction the last step
  // left: a first drive makes it the same for both.
  drive(false);
  const std::vector<r3dV> there = drive(true), here = drive(false);
  _carAntennaUseWorker(1);
  ASSERT_EQ(there.size(), here.size());
  EXPECT_EQ(std::memcmp(there.data(), here.data(), there.size() * sizeof(r3dV)), 0);
  // The chains moved: the tip of the first car is no longer above its base.
  const r3dV& base = here[here.size() - 8];
  const r3dV& tip = here[here.size() - 5];
  EXPECT_GT(std::fabs(tip.x - base.x) + std::fabs(tip.z - base.z), 0.01f);
  std::free(second);
}

// The sliders are read at every update: a length set through the store, or
// written straight into its record as the slider lists do, reaches the chain
// at the next update, whose links then stand a new segment apart.
TEST_F(Antenna, SliderChangesReachTheChainAtTheNextUpdate) {
  ASSERT_EQ(carAntennaInitLines(car), 1);
  vekCFGVALUE* length = vekCfgFindValue(vekCfgFindSection(VEKCFG_SESSION, "Antenna_Car1"), "chainLength", 0);
  ASSERT_NE(length, nullptr);
  const struct {
    const char* how;
    int32_t value;
    float segment;  // the value in cm over the 3 segments of 4 links
  } cases[] = {{"record", 60, 0.2f}, {"setter", 30, kSegment}, {"record", 45, 0.15f}, {"setter", 90, 0.3f}};
  for (const auto& c : cases) {
    if (std::strcmp(c.how, "record") == 0) length->data.i = c.value;
    else vekCfgSetInt(VEKCFG_SESSION, "Antenna_Car1", "chainLength", c.value);
    for (int frame = 0; frame < 3; ++frame) {
      carAntennaUpdate(car);
      carAntennaStep(car, 0.02f);
    }
    r3dV links[4];
    ASSERT_EQ(carAntennaLinkPositions(car, links, 4), 4);
    for (int i = 1; i < 4; i++) {
      const r3dV a = {links[i - 1].x * 0.5f, links[i - 1].y, links[i - 1].z * 0.5f};
      const r3dV b = {links[i].x * 0.5f, links[i].y, links[i].z * 0.5f};
      EXPECT_NEAR(dist(a, b), c.segment, 1e-3f) << c.how << " " << c.value << " link " << i;
    }
  }
}

}  // namespace
