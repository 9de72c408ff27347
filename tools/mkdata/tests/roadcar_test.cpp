// Contract test of the beach's road cars: mkdataWriteAll writes the set once;
// the routes are read by the track reader, the tuning by the slider reader,
// and the level and the game database read back with the model reader hold
// what the road cars ask for (the kind table's objects, the placements, the
// trailer's script keys and textures, the headlight zone, the channels and
// the wheel shadow).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "core/framework/vek.h"
#include "gamelib/vekgdata.h"
#include "math/dynamics/r3ddyn.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/mod_kinds2.h"
#include "race/world/world.h"
#include "testing/demobeach.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/demodata_roadcar.h"

namespace {

const drovak::testing::DemoBeach& g_beach = drovak::testing::addDemoBeach(
    "roadcars", "road cars test",
    drovak::testing::Parts::kFramework | drovak::testing::Parts::kData | drovak::testing::Parts::kModels);

TEST(Roadcars, TheRoutesCrossTheBeachInOppositeDirections) {
  struct Way {
    const char* name;
    float z, sign;
  };
  for (const Way& w : {Way{RDCR_FORWARD, DEMO_ROADCAR_FORW_Z, 1.0f}, Way{RDCR_BACK, DEMO_ROADCAR_BACK_Z, -1.0f}}) {
    char name[128];
    std::snprintf(name, sizeof name, RDCR_TRACK_FILE, DEMO_LEVEL_MODEL, w.name);
    ProfileTrack* t = prfTrackLoad((g_beach.out + "/" DEMO_PROFILES_DIR "/" + name).c_str(), RDCR_TRACK_NAME);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t->channels, RDCR_CHANNELS);
    EXPECT_EQ(t->endTime, DEMO_ROADCAR_TIME);
    // Every 2 s: on its line, 2 m further each second (44 m in 22 s), facing
    // its way, 0.75 up (the body's drop at pitch 0 sets it on the ground).
    float c[RDCR_CHANNELS];
    for (int32_t s = 1; s <= 10; ++s) {
      ASSERT_EQ(prfTrackPlay(t, RDCR_CHANNELS, c, 2.0f), 1) << name;
      EXPECT_NEAR(c[0], w.sign * (-DEMO_ROADCAR_HALF + 4.0f * static_cast<float>(s)), 1e-3f) << name << " " << s;
      EXPECT_EQ(c[1], DEMO_ROADCAR_Y);
      EXPECT_EQ(c[2], w.z);
      EXPECT_EQ(c[3], w.sign);
      EXPECT_EQ(c[7], 0.0f);  // flat
    }
    prfTrackFree(t);
  }
  EXPECT_NEAR(DEMO_ROADCAR_Y + (-3.15f / std::sqrt(4.2f * 4.2f)), 0.0f, 1e-6f);
  // Both lines cross the ground, over its whole width.
  EXPECT_GT(DEMO_ROADCAR_HALF, DEMO_GROUND_HALF);
  EXPECT_LT(std::fabs(DEMO_ROADCAR_FORW_Z), DEMO_GROUND_HALF);
}

TEST(Roadcars, TuningSectionsHoldTheirKeys) {
  const struct {
    std::string section;
    const demoTUNING_KEY* keys;
    size_t count;
  } sections[] = {{std::string("rdc_") + DEMO_LEVEL_MODEL, DEMO_ROADCAR_LEVEL, std::size(DEMO_ROADCAR_LEVEL)},
                  {RDCR_SECTION, DEMO_ROADCAR, std::size(DEMO_ROADCAR)}};
  for (const auto& s : sections) {
    vekSlider** sliders = nullptr;
    const std::string path = g_beach.out + "/" DEMO_SLIDER_DIR "/" + s.section + ".ini";
    const int32_t n = vekgReadSliders(path.c_str(), &sliders);
    ASSERT_EQ(n, static_cast<int32_t>(s.count)) << path;
    for (size_t i = 0; i < s.count; ++i) {
      EXPECT_STREQ(sliders[i]->name, s.keys[i].key);
      EXPECT_EQ(sliders[i]->current, s.keys[i].value);
    }
    vekgFreeSliders(sliders, n);
  }
  // A departure every 6 s or so; the tower turns about its own origin.
  EXPECT_STREQ(DEMO_ROADCAR_LEVEL[0].key, RDCR_KEY_FREQ);
  EXPECT_STREQ(DEMO_ROADCAR[4].key, RDCR_KEY_TOWER_SHIFT);
  EXPECT_EQ(DEMO_ROADCAR[4].value, 200);
}

TEST(Roadcars, ThePrototypesHoldTheirKindsObjects) {
  for (const char* name : {RDCR_KIND_TRAILER, RDCR_KIND_HAMMER, RDCR_KIND_BTR}) {
    modOBJECT* proto = modFindName(g_beach.root, name, MOD_MODEL, 0);
    ASSERT_NE(proto, nullptr) << name;
    EXPECT_STREQ(reinterpret_cast<modMODEL*>(proto)->className, DEMO_ROADCAR_CLASS);
    const rdcKIND* kind = roadcarFindKind(name);
    ASSERT_NE(kind, nullptr) << name;
    EXPECT_NE(modFindName(proto, kind->body, MOD_MESH, 0), nullptr) << kind->body;
    for (int32_t i = 0; i < kind->wheelCount; ++i)
      EXPECT_NE(modFindName(proto, kind->wheels[i], MOD_MESH, 0), nullptr) << kind->wheels[i];
    for (const char* light : kind->lights) {
      if (light) {
        EXPECT_NE(modFindName(proto, light, MOD_MESH, 0), nullptr) << light;
      }
    }
    if (kind->tower) {
      EXPECT_NE(modFindName(proto, kind->tower, MOD_MESH, 0), nullptr) << kind->tower;
    }
  }
  // The trailer carries the textures its script keys choose among.
  modOBJECT* trailer = modFindName(g_beach.root, RDCR_KIND_TRAILER, MOD_MODEL, 0);
  ASSERT_NE(trailer, nullptr);
  for (const char* t : {RDCR_TEX_MASHINERIA "_01", RDCR_TEX_TRAILER "_01", RDCR_TEX_BOX "_02"}) {
    bool found = false;
    for (modOBJECT* c = modGetNextChildEx(trailer, nullptr, MOD_GLBTEXTURE); c && !found;
         c = modGetNextChildEx(trailer, c, MOD_GLBTEXTURE))
      found = std::string(c->name) == t;
    EXPECT_TRUE(found) << t;
  }
}

TEST(Roadcars, TheLevelPlacesThreeCarsAndAHeadlightZoneOnTheRoutes) {
  for (const auto& [placement, proto] :
       {std::pair{DEMO_ROADCAR_TRAILER, RDCR_KIND_TRAILER}, std::pair{DEMO_ROADCAR_HAMMER, RDCR_KIND_HAMMER},
        std::pair{DEMO_ROADCAR_BTR, RDCR_KIND_BTR}}) {
    auto* inst = reinterpret_cast<modINSTANCE*>(modFindName(g_beach.level, placement, MOD_INSTANCE, 0));
    ASSERT_NE(inst, nullptr) << placement;
    EXPECT_STREQ(inst->name1, proto);
  }
  modOBJECT* trailer = modFindName(g_beach.level, DEMO_ROADCAR_TRAILER, MOD_INSTANCE, 0);
  ASSERT_NE(trailer, nullptr);
  modOBJECT* script = modGetNextChildEx(trailer, nullptr, MOD_SCRIPT);
  ASSERT_NE(script, nullptr);
  auto* v = reinterpret_cast<modVOLUME*>(modFindName(g_beach.level, DEMO_ROADCAR_ZONE, MOD_VOLUME, 0));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::string(DEMO_ROADCAR_ZONE).rfind(RDCR_ZONE_PREFIX, 0), 0u);
  EXPECT_EQ(v->type, MOD_VOL_BOX);
  // The probe 0.2 above a route point lies inside on both routes' seaward part.
  for (float z : {DEMO_ROADCAR_FORW_Z, DEMO_ROADCAR_BACK_Z}) {
    const r3dV p{10.0f, DEMO_ROADCAR_Y + 0.2f, z};
    EXPECT_TRUE(p.x >= v->box.minx && p.x <= v->box.maxx && p.y >= v->box.miny && p.y <= v->box.maxy &&
                p.z >= v->box.minz && p.z <= v->box.maxz)
        << z;
  }
}

TEST(Roadcars, TheGameDatabaseHoldsTheChannelsAndTheWheelShadow) {
  const struct {
    const char* name;
    int32_t states;
  } channels[] = {{RDCR_CHANNEL, 2}, {RDCR_CHANNEL_SLOW, 1}};
  for (const auto& c : channels) {
    modOBJECT* ch = modFindName(g_beach.main, c.name, MOD_SNDCHANNEL, 0);
    ASSERT_NE(ch, nullptr) << c.name;
    int32_t n = 0;
    for (modOBJECT* s = modGetNextChildEx(ch, nullptr, MOD_SOUND); s; s = modGetNextChildEx(ch, s, MOD_SOUND)) ++n;
    EXPECT_EQ(n, c.states) << c.name;
  }
  EXPECT_NE(modFindName(g_beach.main, RDCR_TEX_WHEEL_SHADOW, MOD_GLBTEXTURE, 0), nullptr);
}

}  // namespace
