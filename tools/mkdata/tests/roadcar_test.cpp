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
#include "math/geometry/r3dgeo.h"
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

// Whether the lines p-q and a-b of the ground plane (x, z) meet.
bool meet(float px, float pz, float qx, float qz, float ax, float az, float bx, float bz) {
  const r3dV p{px, 0, pz}, q{qx, 0, qz}, a{ax, 0, az}, b{bx, 0, bz};
  float dist = 0;
  return r3dSegSegNear(&p, &q, &a, &b, 1e-3f, &dist, nullptr, nullptr) == 1;
}

TEST(Roadcars, TheForwardRouteRunsBesideTheLoopAndTheBackRouteCrossesIt) {
  // Forward: along z 19 from x -22 to 22; back: along x 1.5 from z 24 to -8.
  struct Way {
    const char* name;
    float x0, z0, x1, z1, time;
  };
  const Way ways[] = {{RDCR_FORWARD, -DEMO_ROADCAR_HALF, DEMO_ROADCAR_FORW_Z, DEMO_ROADCAR_HALF,
                       DEMO_ROADCAR_FORW_Z, DEMO_ROADCAR_TIME},
                      {RDCR_BACK, DEMO_ROADCAR_CROSS_X, DEMO_ROADCAR_CROSS_Z0, DEMO_ROADCAR_CROSS_X,
                       DEMO_ROADCAR_CROSS_Z1, DEMO_ROADCAR_CROSS_TIME}};
  const auto& loop = demoRaceMap(DEMO_MAP_BEACH).loop;
  int32_t crossings[2] = {0, 0};
  for (int32_t w = 0; w < 2; ++w) {
    const Way& way = ways[w];
    char name[128];
    std::snprintf(name, sizeof name, RDCR_TRACK_FILE, DEMO_LEVEL_MODEL, way.name);
    ProfileTrack* t = prfTrackLoad((g_beach.out + "/" DEMO_PROFILES_DIR "/" + name).c_str(), RDCR_TRACK_NAME);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t->channels, RDCR_CHANNELS);
    EXPECT_EQ(t->endTime, way.time);
    // Every 2 s: on its line, 2 m further each second, facing its way, 0.75
    // up (the body's drop at pitch 0 sets it on the ground), flat.
    const float length = std::hypot(way.x1 - way.x0, way.z1 - way.z0);
    EXPECT_NEAR(length / way.time, 2.0f, 1e-4f) << name;
    const float dx = (way.x1 - way.x0) / length, dz = (way.z1 - way.z0) / length;
    float c[RDCR_CHANNELS];
    for (int32_t s = 1; 2.0f * static_cast<float>(s) <= way.time; ++s) {
      ASSERT_EQ(prfTrackPlay(t, RDCR_CHANNELS, c, 2.0f), 1) << name;
      const float along = 4.0f * static_cast<float>(s);
      EXPECT_NEAR(c[0], way.x0 + dx * along, 1e-3f) << name << " " << s;
      EXPECT_EQ(c[1], DEMO_ROADCAR_Y);
      EXPECT_NEAR(c[2], way.z0 + dz * along, 1e-3f) << name << " " << s;
      EXPECT_NEAR(c[3], dx, 1e-6f);
      EXPECT_NEAR(c[5], dz, 1e-6f);
      EXPECT_EQ(c[7], 0.0f);
    }
    prfTrackFree(t);
    for (size_t i = 0; i < loop.size(); ++i) {
      const demoRACE_POINT &a = loop[i], &b = loop[(i + 1) % loop.size()];
      crossings[w] += meet(way.x0, way.z0, way.x1, way.z1, a.x, a.z, b.x, b.z);
    }
  }
  EXPECT_NEAR(DEMO_ROADCAR_Y + (-3.15f / std::sqrt(4.2f * 4.2f)), 0.0f, 1e-6f);
  // The forward line crosses the ground over its whole width, clear of the
  // loop (the far side's road reaches z 17 + 1.5); the back line crosses the
  // loop's middle line twice (its far side and its side along the wall),
  // clear of the box and short of the wall.
  EXPECT_GT(DEMO_ROADCAR_HALF, DEMO_GROUND_HALF);
  EXPECT_LT(std::fabs(DEMO_ROADCAR_FORW_Z), DEMO_GROUND_HALF);
  EXPECT_EQ(crossings[0], 0);
  EXPECT_EQ(crossings[1], 2);
  EXPECT_GT(DEMO_ROADCAR_CROSS_Z0, DEMO_GROUND_HALF);
  EXPECT_GT(DEMO_ROADCAR_CROSS_Z1, -DEMO_WALL_Z + 1.0f);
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
  // The probe 0.2 above a point of the forward route's seaward part lies
  // inside; the crossing route never enters it.
  const r3dV p{10.0f, DEMO_ROADCAR_Y + 0.2f, DEMO_ROADCAR_FORW_Z};
  EXPECT_TRUE(p.x >= v->box.minx && p.x <= v->box.maxx && p.y >= v->box.miny && p.y <= v->box.maxy &&
              p.z >= v->box.minz && p.z <= v->box.maxz);
  EXPECT_LT(DEMO_ROADCAR_CROSS_X, v->box.minx);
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
