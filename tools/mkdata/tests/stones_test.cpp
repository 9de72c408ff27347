// Contract test of the stones' demo data: mkdataWriteAll writes the set once
// and the beach is read back with the model reader; every name the stone
// class asks for is found: one placement of each demo kind along the track
// with its script keys, its prototype of the class "Stone" with the knock
// channel, the bucket's recolouring textures, the character light's curve,
// and the cars' prop-shape and impulse sections the stones' spheres and
// limits come from.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/messages/scripts/scrp.h"
#include "engine/mod2/mod2.h"
#include "game/gamedata.h"
#include "gamelib/vekgdata.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "race/world/world.h"
#include "testing/demobeach.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"

namespace {

// Bound at namespace scope, so the call runs during static initialization and the tests below
// share the one beach it returns. They only read from it, so none depends on another having run
// first.
const drovak::testing::DemoBeach& g_beach =
    drovak::testing::addDemoBeach("stones", "stones test",
                                  drovak::testing::Parts::kFramework | drovak::testing::Parts::kData |
                                      drovak::testing::Parts::kScripts | drovak::testing::Parts::kModels);

// Walks the demo table rather than the level, so a table entry with no instance of its name fails.
// Instances are looked up from the level, prototypes from the root.
TEST(StoneData, EachKindStandsAlongTheTrackWithItsKeysAndPrototype) {
  std::set<int32_t> kinds;
  for (const demoSTONE& d : kDemoStones) {
    modOBJECT* inst = modFindName(g_beach.level, d.name, MOD_INSTANCE, 0);
    ASSERT_NE(inst, nullptr) << d.name;
    EXPECT_STREQ(reinterpret_cast<modINSTANCE*>(inst)->name1, d.proto);
    // The keys are compiled from the instance itself, and each getter returning 1 is taken as the
    // key having been read.
    scrpSCRIPT* keys = mod2CompileScript(inst, d.name);
    ASSERT_NE(keys, nullptr) << d.name;
    int32_t kind = 0, wind = 0;
    float frict = 0;
    EXPECT_EQ(scrpGetInt(keys, STONE_SECTION_GEOM, STONE_KEY_TYPE, &kind), 1) << d.name;
    EXPECT_EQ(kind, d.kind);
    // Only the presence of the friction key is checked; its value is not compared with the table.
    EXPECT_EQ(scrpGetFloat(keys, STONE_SECTION_PARAMS, STONE_KEY_FRICT, &frict), 1) << d.name;
    // A missing wind key and a wind of 0 both count as no wind: wind starts at 0, so the left side
    // is false and matches a table entry whose wind is 0.
    EXPECT_EQ(scrpGetInt(keys, STONE_SECTION_FORCES, STONE_KEY_WIND, &wind) == 1 && wind, d.wind != 0) << d.name;
    // Released before the prototype checks, whose ASSERTs leave the test at once and would
    // otherwise skip this call.
    scrpDestroy(keys);
    kinds.insert(kind);
    // On the beach's ground.
    EXPECT_LT(std::abs(d.x), DEMO_GROUND_HALF);
    EXPECT_LT(std::abs(d.z), DEMO_GROUND_HALF);

    modOBJECT* proto = modFindName(g_beach.root, d.proto, MOD_MODEL, 0);
    ASSERT_NE(proto, nullptr) << d.proto;
    EXPECT_STREQ(reinterpret_cast<modMODEL*>(proto)->className, DEMO_STONE_CLASS);
    EXPECT_NE(modFindObject(proto, MOD_MESH), nullptr) << d.proto;
    modOBJECT* channel = modFindName(proto, DEMO_STONE_CHANNEL, MOD_SNDCHANNEL, 0);
    ASSERT_NE(channel, nullptr) << d.proto;
    EXPECT_NE(modGetNextChildEx(channel, nullptr, MOD_SOUND), nullptr) << d.proto;
  }
  // The set merges repeats, so two stones of one kind pass, while a missing kind or an additional
  // one fails.
  EXPECT_EQ(kinds, (std::set<int32_t>{1, 3, 5, 7, 8}));
}

TEST(StoneData, TheRecolouredBucketWearsTheBaseTextureAndCarriesItsReplacement) {
  const demoSTONE* bucket = nullptr;
  for (const demoSTONE& d : kDemoStones)
    if (d.kind == 5) bucket = &d;
  ASSERT_NE(bucket, nullptr);
  EXPECT_NE(std::string(bucket->name).find(STONE_RECOLOR_TAG), std::string::npos);
  modOBJECT* proto = modFindName(g_beach.root, bucket->proto, MOD_MODEL, 0);
  ASSERT_NE(proto, nullptr);
  const std::string prefix = stoneRecolorPrefix(5);
  // substr cuts to the prefix's length, so a texture name shorter than the prefix compares unequal
  // instead of throwing.
  EXPECT_EQ(std::string(DEMO_TEX_BUCKET).substr(0, prefix.size()), prefix);
  EXPECT_NE(modFindName(proto, DEMO_TEX_BUCKET, MOD_GLBTEXTURE, 0), nullptr);
  EXPECT_NE(modFindName(proto, stoneRecolorTexture(5), MOD_GLBTEXTURE, 0), nullptr);
  for (const char* name : {DEMO_TEX_STONE, DEMO_TEX_BUCKET, stoneRecolorTexture(5)}) {
    pxaPICTURE* p = pxaLoadPicture((g_beach.out + "/" DEMO_TEXTURE_DIR "/" + name + ".pxa").c_str());
    EXPECT_NE(p, nullptr) << name;
    // EXPECT_NE lets the loop go on after a failed load, hence the null check before the release.
    if (p) pxaDestroyImage(p);
  }
}

TEST(StoneData, TheLightCurveBrightensShadeAndKeepsFullLight) {
  r3dSpline* c = r3dSplImportTxt((g_beach.out + "/" DROVAK_SPLINE_DIR "/" CHARLIGHT_CURVE ".spl").c_str());
  ASSERT_NE(c, nullptr);
  // All three points lie on out = 64 + 0.75 * in: 0 gives 64, and 255 gives 64 + 191.25 = 255.25,
  // so full light ends a quarter above 255 and the 0.01 tolerance would reject a plain 255.
  const struct {
    float in, out;
  } points[] = {{0, 64}, {DEMO_LIGHTMAP_DARK, 64 + 0.75f * DEMO_LIGHTMAP_DARK}, {255, 255.25f}};
  for (const auto& p : points) {
    // Reset for each point, so a success reported for an earlier point cannot hide a failure at
    // this one.
    int32_t status = 0;
    EXPECT_NEAR(r3dSplEval(c, p.in, &status), p.out, 0.01f) << p.in;
    EXPECT_EQ(status, 1);
  }
  r3dSplDestroy(c);
}

TEST(StoneData, ThePropShapesAndImpulseLimitsAreSliderFiles) {
  // Each section is a file of its own, named after it; MAX_IMPULSE appears twice because two of
  // its keys are wanted.
  const struct {
    const char* section;
    const char* key;
  } wanted[] = {{"CYLINDER", "radius"},
                {"BOTTLE", "radius"},
                {"SHELL", "radius"},
                {"BALLON", "radius"},
                {"KETTLE", "shiftY2"},
                {"BUCKET", "radiusSmall"},
                {"MAX_IMPULSE", "maxImpLinear"},
                {"MAX_IMPULSE", "maxImpAng"}};
  for (const auto& w : wanted) {
    const std::string path = g_beach.out + "/" DEMO_SLIDER_DIR "/" + w.section + ".ini";
    vekSlider** sliders = nullptr;
    const int32_t n = vekgReadSliders(path.c_str(), &sliders);
    ASSERT_GT(n, 0) << path;
    bool found = false;
    // Slider order does not matter, and the std::string makes this compare text, not pointers.
    for (int32_t i = 0; i < n; ++i) found = found || std::string(sliders[i]->name) == w.key;
    EXPECT_TRUE(found) << w.section << "/" << w.key;
    vekgFreeSliders(sliders, n);
  }
}

}  // namespace
