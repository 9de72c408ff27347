// Contract test of the beach's creatures: mkdataWriteAll writes the set once;
// the walker's path is read by the people's own path reader, the vultures'
// tracks by the track reader, the tuning by the slider reader, and the level
// read back with the model reader holds what the people, the vultures, the
// crab, the spider and the gull ask for (sequences, hand objects, volumes,
// markers, placements, the walker's path key).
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
#include "modeldb/proc/modp.h"
#include "race/world/world.h"
#include "testing/demobeach.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"

namespace {

const drovak::testing::DemoBeach& g_beach = drovak::testing::addDemoBeach(
    "creatures", "creatures test",
    drovak::testing::Parts::kFramework | drovak::testing::Parts::kData | drovak::testing::Parts::kModels);

std::string profile(const std::string& name) { return g_beach.out + "/" DEMO_PROFILES_DIR "/" + name; }

TEST(Creatures, TheWalkersPathGoesToAndFroBesideTheWall) {
  ASSERT_NE(std::string(DEMO_PERSON_PATH), "");
  ASSERT_EQ(peopleIsSafePathName(DEMO_PERSON_PATH), 1);
  PeoplePathCursor path{};
  ASSERT_EQ(peoplePathLoadFile(profile(DEMO_PERSON_PATH PEOP_PATH_EXT).c_str(), &path), 1);
  // Two legs of DEMO_WALK_TIME / DEMO_WALK_STEP + 1 points, every second kept.
  const int32_t written = 2 * (static_cast<int32_t>(DEMO_WALK_TIME / DEMO_WALK_STEP) + 1);
  ASSERT_EQ(path.count, written / 2);
  float far = DEMO_WALK_X0;
  for (int32_t i = 0; i < path.count; ++i) {
    const peopPATH_POINT& p = path.points[i];
    EXPECT_EQ(p.position.z, DEMO_WALK_Z) << i;
    EXPECT_GE(p.position.x, DEMO_WALK_X0) << i;
    EXPECT_LE(p.position.x, DEMO_WALK_X1) << i;
    EXPECT_EQ(p.state, 1.0f) << i;  // prints all the way
    if (i > 0) {
      EXPECT_GE(p.time, path.points[i - 1].time) << i;
    }
    far = std::fmax(far, p.position.x);
  }
  EXPECT_EQ(path.points[0].position.x, DEMO_WALK_X0);
  EXPECT_EQ(far, DEMO_WALK_X1);  // it gets to the far end
  EXPECT_NEAR(path.points[path.count - 1].time, 2.0f * DEMO_WALK_TIME, DEMO_WALK_STEP * 2.0f);
  peoplePathFree(&path);
}

TEST(Creatures, TheVulturesTracksCircleHighAndLoop) {
  for (int32_t k = 1; k <= VULT_PROFILES; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, VULT_TRACK_FILE VULT_TRACK_EXT, DEMO_LEVEL_MODEL, k);
    ProfileTrack* t = prfTrackLoad(profile(name).c_str(), VULT_TRACK_NAME);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t->channels, VULT_CHANNELS);
    EXPECT_EQ(t->endTime, DEMO_VULTURE_LAP);
    float c[VULT_CHANNELS];
    const float radius = DEMO_VULTURE_RADIUS * static_cast<float>(k) / 2.0f;
    for (int32_t s = 0; s < 8; ++s) {
      ASSERT_EQ(prfTrackPlay(t, VULT_CHANNELS, c, 2.5f), 1);
      EXPECT_NEAR(std::hypot(c[0], c[2]), radius, radius * 0.02f) << name << " step " << s;
      EXPECT_EQ(c[1], DEMO_VULTURE_HEIGHT);
      EXPECT_NEAR(c[3] * c[0] + c[5] * c[2], 0.0f, radius * 0.1f);  // flying along the circle
      EXPECT_EQ(c[7], 1.0f);
    }
    prfTrackFree(t);
  }
}

TEST(Creatures, TuningSectionsHoldTheirKeys) {
  const struct {
    const char* section;
    const demoTUNING_KEY* keys;
    size_t count;
  } sections[] = {{VULT_SECTION, DEMO_VULTURE, std::size(DEMO_VULTURE)},
                  {PEOP_SOLE_SECTION, DEMO_PEOP_SOLE, std::size(DEMO_PEOP_SOLE)},
                  {SPDR_SECTION, DEMO_SPIDER, std::size(DEMO_SPIDER)},
                  {GULL_SECTION, DEMO_SEAGULL, std::size(DEMO_SEAGULL)}};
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
  // The vultures' scale must not collapse them.
  EXPECT_GT(DEMO_VULTURE[1].value, 0);
}

TEST(Creatures, TheLevelPlacesPeopleAndVulturesOfPrototypesThatHoldWhatTheyAskFor) {
  modOBJECT* person = modFindName(g_beach.root, DEMO_PROTO_PERSON, MOD_MODEL, 0);
  ASSERT_NE(person, nullptr);
  EXPECT_STREQ(reinterpret_cast<modMODEL*>(person)->className, DEMO_PERSON_CLASS);
  for (const char* seq : {PEOP_SEQ_STAND, PEOP_SEQ_WALK, PEOP_SEQ_THROW, PEOP_SEQ_KICK, PEOP_SEQ_HURT})
    EXPECT_NE(modFindName(person, seq, MOD_SEQUENCE, 0), nullptr) << seq;
  // The throw carries the car until 2 s into its sequence.
  const auto* thrown = reinterpret_cast<modSEQUENCE*>(modFindName(person, PEOP_SEQ_THROW, MOD_SEQUENCE, 0));
  ASSERT_NE(thrown, nullptr);
  EXPECT_GT(static_cast<float>(thrown->frameCount) / static_cast<float>(thrown->frameRate), 2.0f);
  EXPECT_NE(modFindName(person, PEOP_HAND_LEFT, MOD_MESH, 0), nullptr);
  EXPECT_NE(modFindName(person, PEOP_HAND_RIGHT, MOD_MESH, 0), nullptr);
  // The Hurt channel, a sound below it.
  modOBJECT* hurt = modFindName(person, DEMO_PERSON_CHANNEL, MOD_SNDCHANNEL, 0);
  ASSERT_NE(hurt, nullptr);
  EXPECT_STREQ(reinterpret_cast<modSNDCHANNEL*>(hurt)->name, DEMO_PERSON_CHANNEL);
  EXPECT_NE(modGetNextChildEx(hurt, nullptr, MOD_SOUND), nullptr);
  modOBJECT* vulture = modFindName(g_beach.root, DEMO_PROTO_VULTURE, MOD_MODEL, 0);
  ASSERT_NE(vulture, nullptr);
  EXPECT_STREQ(reinterpret_cast<modMODEL*>(vulture)->className, DEMO_VULTURE_CLASS);
  const struct {
    const char* name;
    const char* proto;
  } placed[] = {{DEMO_PERSON_WALKING, DEMO_PROTO_PERSON},
                {DEMO_PERSON_STANDING, DEMO_PROTO_PERSON},
                {"Vulture1", DEMO_PROTO_VULTURE},
                {"Vulture2", DEMO_PROTO_VULTURE}};
  for (const auto& p : placed) {
    modOBJECT* n = modFindName(g_beach.level, p.name, MOD_INSTANCE, 0);
    ASSERT_NE(n, nullptr) << p.name;
    EXPECT_STREQ(reinterpret_cast<modINSTANCE*>(n)->name1, p.proto) << p.name;
  }
  // The walker names its path; the stander has none.
  modOBJECT* walker = modFindName(g_beach.level, DEMO_PERSON_WALKING, MOD_INSTANCE, 0);
  modOBJECT* script = modFindObject(walker, MOD_SCRIPT);
  ASSERT_NE(script, nullptr);
  const std::string text = reinterpret_cast<modSCRIPT*>(script)->text;
  EXPECT_NE(text.find(PEOP_PATH_KEY_NAME " (String) = \"" DEMO_PERSON_PATH "\""), std::string::npos);
  EXPECT_EQ(modFindObject(modFindName(g_beach.level, DEMO_PERSON_STANDING, MOD_INSTANCE, 0), MOD_SCRIPT), nullptr);
}

TEST(Creatures, TheCrabsPrototypeHoldsItsPrismHolesAndSequences) {
  modOBJECT* crab = modFindName(g_beach.root, DEMO_PROTO_CRAB, MOD_MODEL, 0);
  ASSERT_NE(crab, nullptr);
  EXPECT_STREQ(reinterpret_cast<modMODEL*>(crab)->className, DEMO_CRAB_CLASS);
  for (const char* seq : {CRAB_SEQ_WALK, CRAB_SEQ_HIT})
    EXPECT_NE(modFindName(crab, seq, MOD_SEQUENCE, 0), nullptr) << seq;
  modOBJECT* volume = modFindName(crab, CRAB_VOLUME, MOD_VOLUME, 0);
  ASSERT_NE(volume, nullptr);
  r3dBVOL seen{};
  ASSERT_NE(modVolToBVol(volume, &seen), nullptr);
  EXPECT_EQ(seen.type, R3D_BVOL_PRISM);
  // The road along x 9.5 runs through it, and both holes lie in it.
  r3dV sea{}, land{};
  ASSERT_EQ(_modpTRSGetPosDir(modFindName(crab, CRAB_SEA_HOLE, MOD_MARKER, 0), &sea, nullptr), 1);
  ASSERT_EQ(_modpTRSGetPosDir(modFindName(crab, CRAB_LAND_HOLE, MOD_MARKER, 0), &land, nullptr), 1);
  const r3dV road{9.5f, 0.5f, 0.0f};
  for (const r3dV& p : {road, sea, land}) EXPECT_EQ(r3dBVolHasPoint(&p, &seen), 1) << p.x << " " << p.z;
  EXPECT_LT(sea.x, DEMO_GROUND_HALF);  // on the sand, at the water's edge
  EXPECT_GT(sea.x, land.x);
  modOBJECT* placed = modFindName(g_beach.level, DEMO_CRAB_PLACEMENT, MOD_INSTANCE, 0);
  ASSERT_NE(placed, nullptr);
  EXPECT_STREQ(reinterpret_cast<modINSTANCE*>(placed)->name1, DEMO_PROTO_CRAB);
}

TEST(Creatures, TheSpidersPrototypeHoldsItsPrismHolesAndSequences) {
  modOBJECT* spider = modFindName(g_beach.root, DEMO_PROTO_SPIDER, MOD_MODEL, 0);
  ASSERT_NE(spider, nullptr);
  EXPECT_STREQ(reinterpret_cast<modMODEL*>(spider)->className, DEMO_SPIDER_CLASS);
  for (const char* seq : {SPDR_SEQ_RUN, SPDR_SEQ_RUN_QUICK, SPDR_SEQ_HIDE})
    EXPECT_NE(modFindName(spider, seq, MOD_SEQUENCE, 0), nullptr) << seq;
  auto* volume = reinterpret_cast<modVOLUME*>(modFindName(spider, SPDR_VOLUME, MOD_VOLUME, 0));
  ASSERT_NE(volume, nullptr);
  ASSERT_EQ(volume->type, MOD_VOL_PRISM);  // the spider takes a prism only
  // Holes "hole1".. without a gap, each inside the prism; the road along x
  // 9.5 runs through the prism.
  int32_t holes = 0;
  for (int32_t n = 1; n <= SPDR_MAX_HOLES + 1; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, SPDR_HOLE, static_cast<int>(n));
    modOBJECT* marker = modFindName(spider, name, MOD_MARKER, 0);
    if (!marker) break;
    r3dV at{};
    ASSERT_EQ(_modpTRSGetPosDir(marker, &at, nullptr), 1);
    EXPECT_EQ(r3dBPrizmHasPoint(&at, &volume->prism), 1) << name;
    ++holes;
  }
  EXPECT_EQ(holes, static_cast<int32_t>(std::size(DEMO_SPIDER_HOLES)));
  const r3dV road{9.5f, 0.5f, 1.0f};
  EXPECT_EQ(r3dBPrizmHasPoint(&road, &volume->prism), 1);
  EXPECT_NE(modFindName(g_beach.level, DEMO_SPIDER_PLACEMENT, MOD_INSTANCE, 0), nullptr);
}

TEST(Creatures, TheGullsPrototypeHoldsItsPrismsMarkerAndSequences) {
  modOBJECT* gull = modFindName(g_beach.root, DEMO_PROTO_GULL, MOD_MODEL, 0);
  ASSERT_NE(gull, nullptr);
  EXPECT_STREQ(reinterpret_cast<modMODEL*>(gull)->className, DEMO_GULL_CLASS);
  for (const char* seq :
       {GULL_SEQ_START_FLIGHT, GULL_SEQ_FLIGHT_IDLE, GULL_SEQ_LOOK_AROUND, GULL_SEQ_WALK, GULL_SEQ_FLIGHT})
    EXPECT_NE(modFindName(gull, seq, MOD_SEQUENCE, 0), nullptr) << seq;
  auto* seen = reinterpret_cast<modVOLUME*>(modFindName(gull, GULL_VOLUME, MOD_VOLUME, 0));
  auto* home = reinterpret_cast<modVOLUME*>(modFindName(gull, GULL_INHABIT, MOD_VOLUME, 0));
  ASSERT_NE(seen, nullptr);
  ASSERT_NE(home, nullptr);
  ASSERT_EQ(seen->type, MOD_VOL_PRISM);  // the gull takes prisms only
  ASSERT_EQ(home->type, MOD_VOL_PRISM);
  // The road along x 9.5 runs through the visibility prism, which takes in
  // the whole inhabit prism; the inhabit prism lies on the sand off the
  // road (half a road's width 1.5), partly within the fright reach of a car
  // on the road and partly beyond it.
  const r3dV road{9.5f, 0.5f, 10.0f};
  EXPECT_EQ(r3dBPrizmHasPoint(&road, &seen->prism), 1);
  for (int32_t i = 0; i < home->prism.count; ++i) {
    const r3dV corner{home->prism.c[i].x, 0.5f, home->prism.c[i].y};
    EXPECT_EQ(r3dBPrizmHasPoint(&corner, &seen->prism), 1) << i;
    EXPECT_GT(corner.x, road.x + 1.5f) << i;
    EXPECT_LT(corner.x, DEMO_GROUND_HALF) << i;
  }
  EXPECT_LT(DEMO_GULL_HOME[0], road.x + GULL_FRIGHT_REACH);
  EXPECT_GT(DEMO_GULL_HOME[2], road.x + GULL_FRIGHT_REACH);
  // The prism's top above the ground: a gull drops onto the sand.
  EXPECT_GT(home->prism.ymax, 0.0f);
  // The flight goes out over the sea.
  r3dV marker{};
  ASSERT_EQ(_modpTRSGetPosDir(modFindName(gull, GULL_MARKER, MOD_MARKER, 0), &marker, nullptr), 1);
  EXPECT_GT(marker.x, DEMO_GROUND_HALF);
  EXPECT_EQ(marker.y, DEMO_GULL_FLIGHT[1]);
  modOBJECT* placed = modFindName(g_beach.level, DEMO_GULL_PLACEMENT, MOD_INSTANCE, 0);
  ASSERT_NE(placed, nullptr);
  EXPECT_STREQ(reinterpret_cast<modINSTANCE*>(placed)->name1, DEMO_PROTO_GULL);
  // The tuning names the gull's keys, and it walks and flies.
  const char* keys[] = {GULL_KEY_SPEED_RUN,  GULL_KEY_SPEED_FLIGHT, GULL_KEY_FLIGHT_HEIGHT,
                        GULL_KEY_VERT_ANGLE, GULL_KEY_TIME_IDLE,    GULL_KEY_TIME_TURN};
  ASSERT_EQ(std::size(DEMO_SEAGULL), std::size(keys));
  for (size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_STREQ(DEMO_SEAGULL[i].key, keys[i]);
    EXPECT_GT(DEMO_SEAGULL[i].value, 0) << keys[i];
  }
}

TEST(Creatures, ConfigNamesTheProfilesFolder) {
  const std::string config = drovak::testing::readText(g_beach.out + "/config.gm");
  EXPECT_STREQ(DEMO_PATH_PEOPLE, PEOP_PATH_DATA);
  EXPECT_NE(config.find(PEOP_PATH_DATA " = \"" DEMO_PROFILES_DIR "\""), std::string::npos);
}

}  // namespace
