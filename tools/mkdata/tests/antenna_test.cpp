// Contract test of the antennas in the demo set: a slider file per car type,
// named as the cars look the section up ("Antenna_" and the car key), read
// back with the slider reader, with the link count the antenna model takes
// (4); the antenna model with its three joints and scrape channel, copied
// into the beach's database beside the car; the car models' own antenna
// stub inside their box; the beach's ceiling, converted as the game converts
// the level, met by a ray straight up from an antenna's base under it and
// not beside it, above every car's body and below an upright antenna.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/mod2/mod2.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/vis/vis.h"
#include "gamelib/vekgdata.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "testing/demobeach.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_antenna.h"
#include "tools/mkdata/demodata_gamelib.h"

namespace {

const drovak::testing::DemoBeach& g_beach =
    drovak::testing::addDemoBeach("antennadata", "antenna test",
                                  drovak::testing::Parts::kFramework | drovak::testing::Parts::kData |
                                      drovak::testing::Parts::kScripts | drovak::testing::Parts::kModels);

int32_t keepObject(objINSTANCE*, modOBJECT*) { return 0; }

TEST(AntennaData, ASliderFilePerCarTypeWithEveryKey) {
  for (int t = 1; t <= 3; t++) {
    char section[32];
    std::snprintf(section, sizeof section, DEMO_ANTENNA_SECTION, t);
    EXPECT_EQ(std::string(section), "Antenna_Car" + std::to_string(t));
    const std::string path = g_beach.out + "/" DEMO_SLIDER_DIR "/" + section + ".ini";
    vekSlider** sliders = nullptr;
    const int32_t count = vekgReadSliders(path.c_str(), &sliders);
    ASSERT_EQ(count, int32_t(std::size(DEMO_ANTENNA_TUNING))) << path;
    for (const demoANTENNA_KEY& k : DEMO_ANTENNA_TUNING) {
      bool found = false;
      for (int32_t i = 0; i < count; i++)
        if (std::string(sliders[i]->name) == k.key) {
          found = true;
          EXPECT_EQ(sliders[i]->current, k.value) << k.key;
        }
      EXPECT_TRUE(found) << k.key;
    }
    vekgFreeSliders(sliders, count);
  }
  // The antenna model has a fixed base, a fixed second link and two free links.
  EXPECT_STREQ(DEMO_ANTENNA_TUNING[0].key, "nPoints");
  EXPECT_EQ(DEMO_ANTENNA_TUNING[0].value, 4);
}

TEST(AntennaData, TheModelHasItsJointsAndItsScrape) {
  modOBJECT* m = modFindName(g_beach.root, DEMO_ANTENNA_MODEL, MOD_MODEL, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->exState & MOD_MOD_STX_ANIMATION, 0u);
  for (int j = 1; j <= DEMO_ANTENNA_JOINTS; ++j) {
    char name[16];
    std::snprintf(name, sizeof name, DEMO_ANTENNA_JOINT, j);
    modOBJECT* joint = modFindName(m, name, MOD_MESH, 0);
    ASSERT_NE(joint, nullptr) << name;
    // One segment of the chain ("chainLength" 30 over 3), ending at its origin.
    const BBOX& b = reinterpret_cast<modMESH*>(joint)->box;
    EXPECT_NEAR(b.maxx - b.minx, DEMO_ANTENNA_SEGMENT, 1e-6f) << name;
    EXPECT_NEAR(b.maxx, 0.0f, 1e-6f) << name;
  }
  EXPECT_NEAR(DEMO_ANTENNA_SEGMENT * DEMO_ANTENNA_JOINTS, DEMO_ANTENNA_TUNING[1].value * 0.01f, 1e-6f);
  modOBJECT* ch = modFindName(m, DEMO_ANTENNA_CHANNEL, MOD_SNDCHANNEL, 0);
  ASSERT_NE(ch, nullptr);
  modOBJECT* state = modFindName(ch, DEMO_ANTENNA_SOUND, MOD_SOUND, 0);
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(std::filesystem::exists(g_beach.out + "/" DEMO_SOUND_DIR "/" DEMO_ANTENNA_SOUND ".wav"));
}

TEST(AntennaData, EveryCarModelHasItsStubInsideItsBox) {
  for (const char* name : {DEMO_CAR_MODEL, "Car1LOD1", "Car1LOD2", "Car1LOD3"}) {
    modOBJECT* car = modFindName(g_beach.root, name, MOD_MODEL, 0);
    ASSERT_NE(car, nullptr) << name;
    modOBJECT* stub = modFindName(car, DEMO_ANTENNA_OBJECT, MOD_MESH, 0);
    ASSERT_NE(stub, nullptr) << name;
    // The compressors' tops (0.14 m) are the car's highest point.
    const BBOX& b = reinterpret_cast<modMESH*>(stub)->box;
    const modTRS* t = modGetTRS(stub);
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->pos.y + b.maxy, DEMO_ANTENNA_STUB[4], 1e-6f) << name;
    EXPECT_NEAR(t->pos.y + b.miny, DEMO_ANTENNA_STUB[1], 1e-6f) << name;
    EXPECT_LE(DEMO_ANTENNA_STUB[4], 0.14f + 1e-6f) << name;
  }
}

class Ceiling : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = scnCreate();
    ASSERT_NE(scene, nullptr);
    mod2SetOptions(MOD2_OPT_GAME);
    mod2SetConvertCallback(keepObject);
    ASSERT_EQ(mod2ConvertStatic(g_beach.level, scene), 1);
    ASSERT_EQ(visInit(), 1);
  }
  void TearDown() override {
    visTerm();
    mod2SetConvertCallback(nullptr);
    mod2SetOptions(0);
    scnFreeLevel(scene);
    scnDestroy(scene);
  }
  scnSCENE* scene = nullptr;
};

TEST_F(Ceiling, ARayUpFromAnAntennaUnderItMeetsItsUnderside) {
  // Its meshes come last, the slab first.
  ASSERT_GE(scene->staticCount, DEMO_CEILING_MESHES);
  objINSTANCE* slab = scene->statics[scene->staticCount - DEMO_CEILING_MESHES];
  ASSERT_NE(slab, nullptr);
  EXPECT_STREQ(slab->name, DEMO_CEILING_MESH);
  const float* c = DEMO_CEILING_BOX;
  const float base = DEMO_ANTENNA_STUB[1];  // an antenna's base on a car standing on the ground
  const r3dV up{0, 1, 0};
  struct Case {
    float x, z;
    int hit;
  } cases[] = {{(c[0] + c[3]) / 2, (c[2] + c[5]) / 2, 1},
               {c[0] + 0.1f, c[2] + 0.1f, 1},
               {c[3] - 0.1f, c[5] - 0.1f, 1},
               {(c[0] + c[3]) / 2, c[5] + 0.5f, 0},
               {c[0] - 0.5f, (c[2] + c[5]) / 2, 0}};
  for (const Case& k : cases) {
    const r3dV from{k.x, base, k.z};
    visHIT hit{};
    const int found = visCastRay(scene, &from, &up, 1.0f, nullptr, nullptr, 0, VIS_STATIC_ONLY, &hit);
    EXPECT_EQ(found, k.hit) << k.x << ", " << k.z;
    if (found) {
      EXPECT_NEAR(hit.dist, c[1] - base, 1e-4f);
    }
  }
  // Every car's body passes under it; an upright antenna does not.
  EXPECT_GT(c[1], 0.14f);
  EXPECT_LT(c[1], base + DEMO_ANTENNA_TUNING[1].value * 0.01f);
}

}  // namespace
