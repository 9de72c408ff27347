// Contract test of the water's dressing on the demo beach map with the sea:
// written and read back with the model reader, every name the dressing asks
// of it found: the coast strip with a base and an alpha layer whose
// coordinates form two blocks, the stream, the pool and the falling water,
// the markers of the waterfall, the wave spot and the splash spot, the
// textures as the level's and as pictures, the tuning sections.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/mod_kinds2.h"
#include "race/world/water/water.h"
#include "race/world/water/waterfx.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/demodata_water.h"
#include "tools/mkdata/demodata_waterfx.h"
#include "tools/mkdata/tests/written_level.h"

namespace {

mkdatatest::WrittenLevel g_data;

class WaterFxData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mkdatatest::writeLevel(&g_data, "waterfxdata", "water dressing data test", mkdataWriteWater, DEMO_WATER_DB,
                           DEMO_WATER_MODEL);
  }
  static void TearDownTestSuite() { mkdatatest::closeLevel(&g_data); }
};

modMESH* mesh(const char* name) {
  return reinterpret_cast<modMESH*>(g_data.level ? modFindName(g_data.level, name, MOD_MESH, 0) : nullptr);
}

// The name of the level's texture a layer refers to.
std::string textureOf(int32_t id) {
  for (modOBJECT* c = g_data.level->child; c; c = c->next == g_data.level->child ? nullptr : c->next)
    if (c->kind == MOD_GLBTEXTURE && c->id == id) return c->name;
  return "";
}

// Every face: a base layer with the strip's picture over the first block of
// coordinates, an alpha layer with the sea's alpha over the second; base u
// runs 0..1 along the strip.
TEST_F(WaterFxData, TheCoastStripHasSortedBaseAndAlphaBlocks) {
  modMESH* m = mesh(DEMO_FX_COAST);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(std::string(m->obj.name).find(WCST_TAG), std::string::npos);
  const int32_t n = m->vertCount;
  ASSERT_EQ(m->uvCount, 2 * n);
  EXPECT_EQ(m->faceCount, DEMO_FX_COAST_CELLS);
  for (int32_t f = 0; f < m->faceCount; f++) {
    const modFACE& face = m->faces[f];
    ASSERT_EQ(face.infoCount, WCST_LAYERS);
    EXPECT_EQ(face.info[0].code, MOD_LAYER_BASE1);
    EXPECT_EQ(face.info[1].code, uint32_t('ALP1'));
    EXPECT_EQ(textureOf(face.info[0].texRef), DEMO_FX_TEX_COAST);
    EXPECT_EQ(textureOf(face.info[1].texRef), WLOD_TEX_ALPHA);
    for (int32_t j = 0; j < face.cornerCount; j++) {
      EXPECT_LT(face.info[0].uvIndex[j], uint32_t(n));
      EXPECT_GE(face.info[1].uvIndex[j], uint32_t(n));
    }
  }
  float uMin = 1e9f, uMax = -1e9f;
  for (int32_t v = 0; v < n; v++) uMin = std::min(uMin, m->uvs[v].x), uMax = std::max(uMax, m->uvs[v].x);
  EXPECT_EQ(uMin, 0.0f);
  EXPECT_EQ(uMax, 1.0f);
  // It lies along the sea's east edge.
  EXPECT_FLOAT_EQ(m->box.minx, DEMO_SEA_X1);
}

TEST_F(WaterFxData, StreamsPoolAndFallingWaterAreNamedByKind) {
  const char* names[] = {DEMO_FX_STREAM, DEMO_FX_POOL, DEMO_FX_FALL};
  const char* tags[] = {WSTR_TAG_STREAM, WSTR_TAG_POOL, WSTR_TAG_FALL};
  for (int32_t i = 0; i < 3; i++) {
    modMESH* m = mesh(names[i]);
    ASSERT_NE(m, nullptr) << names[i];
    EXPECT_NE(std::string(names[i]).find(tags[i]), std::string::npos);
    EXPECT_EQ(m->uvCount, m->vertCount) << names[i];  // no unused coordinates
  }
  EXPECT_EQ(mesh(DEMO_FX_POOL)->vertCount, 9);  // an inner vertex keeps the pool's alpha
  // The car test level's pool surface is a pool too.
  EXPECT_NE(std::string(DEMO_TEST_WATER).find(WSTR_TAG_POOL), std::string::npos);
}

TEST_F(WaterFxData, MarkersTexturesPicturesAndSections) {
  char name[32];
  std::snprintf(name, sizeof name, WFALL_MARKER, 1);
  EXPECT_STREQ(name, DEMO_FX_FALL_MARKER);
  std::snprintf(name, sizeof name, WWAV_MARKER, 1);
  EXPECT_STREQ(name, DEMO_FX_WAVE_MARKER);
  std::snprintf(name, sizeof name, WSPL_MARKER, 1);
  EXPECT_STREQ(name, DEMO_FX_SPLASH_MARKER);
  for (const char* m : {DEMO_FX_FALL_MARKER, DEMO_FX_WAVE_MARKER, DEMO_FX_SPLASH_MARKER})
    EXPECT_NE(modFindName(g_data.root, m, MOD_MARKER, 0), nullptr) << m;
  const std::string pictures = g_data.out + "/" DEMO_TEXTURE_DIR "/";
  for (const char* t : {DEMO_FX_TEX_COAST, WFALL_TEXTURE_BASE, WFALL_TEXTURE_TWIST, WFALL_TEXTURE_HAZE,
                        WWAV_TEXTURE, WWAV_TEXTURE_ALPHA}) {
    EXPECT_NE(modFindName(g_data.level, t, MOD_GLBTEXTURE, 0), nullptr) << t;
    EXPECT_TRUE(std::filesystem::exists(pictures + t + ".pxa")) << t;
  }
  const std::string settings = g_data.out + "/" DEMO_SLIDER_DIR "/";
  const std::string fall = std::string(WLOD_SECTION_PREFIX) + g_data.root->name + WFALL_SECTION_SUFFIX;
  // The sea shore's level name reads its own.
  const std::string shoreFall = std::string(WLOD_SECTION_PREFIX) + DEMO_SHORE_MODEL + WFALL_SECTION_SUFFIX;
  for (const std::string& s :
       {std::string(WCST_SECTION), fall, shoreFall, std::string(WSTR_SECTION), std::string(WWAV_SECTION_SPOT),
        std::string(WWAV_SECTION_WAVE), std::string(WSPL_SECTION), std::string(WSPL_SECTION_MNG)})
    EXPECT_TRUE(std::filesystem::exists(settings + s + ".ini")) << s;
}

}  // namespace
