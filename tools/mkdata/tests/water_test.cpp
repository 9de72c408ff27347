// Contract test of the demo beach map with the sea: written after the car
// it copies, read back with the model reader, and every name the water asks
// of it found: the root's name that gives the level water, the sea "more1"
// with its pieces in "LOD" and " (body)" naming and their face counts, the
// "water_box" volume around the sea, the sea's textures as the level's and
// as pictures, the tuning sections as slider files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/mod_kinds2.h"
#include "race/world/water/water.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/demodata_water.h"
#include "tools/mkdata/demodata_waterfx.h"
#include "tools/mkdata/tests/written_level.h"

namespace {

mkdatatest::WrittenLevel g_data;

class WaterData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mkdatatest::writeLevel(&g_data, "waterdata", "water data test", mkdataWriteWater, DEMO_WATER_DB,
                           DEMO_WATER_MODEL);
  }
  static void TearDownTestSuite() { mkdatatest::closeLevel(&g_data); }
};

modMESH* mesh(const char* name) {
  return reinterpret_cast<modMESH*>(g_data.level ? modFindName(g_data.level, name, MOD_MESH, 0) : nullptr);
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

TEST_F(WaterData, TheRootNameGivesTheLevelWater) {
  EXPECT_STREQ(g_data.root->name, DEMO_WATER_ROOT);
  EXPECT_EQ(wlodIsWaterLevel(g_data.root->name), 1);
}

TEST_F(WaterData, TheSeaInPiecesOfLevelsOfDetail) {
  modOBJECT* more = modFindName(g_data.level, DEMO_SEA_OBJECT, MOD_MESH, 0);
  ASSERT_NE(more, nullptr);
  const struct {
    const char* name;
    const char* parent;
    int32_t cells;  // a side's quads
  } cases[] = {{DEMO_SEA_A_LOD1, DEMO_SEA_A, DEMO_SEA_A1_CELLS},
               {DEMO_SEA_A_LOD2, DEMO_SEA_A, DEMO_SEA_A2_CELLS},
               {DEMO_SEA_B_BODY, DEMO_SEA_B_LOD1, DEMO_SEA_B1_CELLS}};
  for (const auto& c : cases) {
    modMESH* m = mesh(c.name);
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_STREQ(m->obj.parent->name, c.parent) << c.name;
    EXPECT_EQ(m->obj.parent->parent, more) << c.name;
    EXPECT_EQ(m->faceCount, c.cells * c.cells) << c.name;
    EXPECT_EQ(m->vertCount, (c.cells + 1) * (c.cells + 1)) << c.name;
    EXPECT_FLOAT_EQ(m->box.miny, DEMO_SEA_Y) << c.name;
    EXPECT_FLOAT_EQ(m->box.maxy, DEMO_SEA_Y) << c.name;
  }
  // The " (body)" mesh is named after its group; the finer level has more faces.
  EXPECT_EQ(std::string(DEMO_SEA_B_BODY), std::string(DEMO_SEA_B_LOD1) + WLOD_BODY_SUFFIX);
  EXPECT_NE(std::strstr(DEMO_SEA_A_LOD1, "LOD1"), nullptr);
  EXPECT_NE(std::strstr(DEMO_SEA_A_LOD2, "LOD2"), nullptr);
  // The sea's surface is no collision mesh: the basin under it is.
  EXPECT_NE(mesh(DEMO_WATER_BASIN), nullptr);
}

TEST_F(WaterData, TheWaterBoxHoldsTheSea) {
  auto* box = reinterpret_cast<modVOLUME*>(modFindName(g_data.root, WLOD_WATER_BOX, MOD_VOLUME, 0));
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->type, MOD_VOL_BOX);
  EXPECT_LE(box->box.minx, DEMO_SEA_X0);
  EXPECT_GE(box->box.maxx, DEMO_SEA_X1);
  EXPECT_LE(box->box.minz, DEMO_SEA_Z0);
  EXPECT_GE(box->box.maxz, DEMO_SEA_Z1);
  EXPECT_LT(box->box.miny, DEMO_SEA_Y);
  EXPECT_GT(box->box.maxy, DEMO_SEA_Y);
}

TEST_F(WaterData, TexturesAndTuningSections) {
  for (const char* name : {WLOD_TEX_SEA, WLOD_TEX_FOAM, WLOD_TEX_ALPHA})
    EXPECT_NE(modFindName(g_data.level, name, MOD_GLBTEXTURE, 0), nullptr) << name;
  // The sea's own picture is the demo's "sea" (the demo's textures write it).
  EXPECT_STREQ(WLOD_TEX_SEA, DEMO_TEX_SEA);
  for (const char* name : {WLOD_TEX_FOAM, WLOD_TEX_ALPHA})
    EXPECT_TRUE(fileExists(g_data.out + "/" DEMO_TEXTURE_DIR "/" + name + ".pxa")) << name;
  EXPECT_STREQ(WLOD_TEX_FOAM, "sea_ foam_2");
  const std::string settings = g_data.out + "/" DEMO_SLIDER_DIR "/";
  EXPECT_EQ(std::string(DEMO_SEA_SECTION), "WLOD_" + std::string(g_data.root->name) + "_" DEMO_SEA_OBJECT);
  EXPECT_TRUE(fileExists(settings + DEMO_SEA_SECTION ".ini"));
  EXPECT_TRUE(fileExists(settings + WLOD_SECTION_COMMON ".ini"));
}

// The names of every node below a node, each with its kind and, for a mesh,
// its face count.
void listBelow(modOBJECT* node, std::vector<std::string>* out) {
  for (modOBJECT* c = modGetNextChild(node, nullptr); c; c = modGetNextChild(node, c)) {
    std::string entry = std::string(c->name) + "/" + std::to_string(c->kind);
    if (c->kind == MOD_MESH) entry += "/" + std::to_string(reinterpret_cast<modMESH*>(c)->faceCount);
    out->push_back(entry);
    listBelow(c, out);
  }
}

// The sea shore's map is the same beach: the same sea, water box and
// dressing; only its race differs, a lap whose start line lies on the shore.
// Loaded as a file or by its model's name, its level has the one name that
// gives it water and names the sea's tuning.
TEST_F(WaterData, TheSeaShoreIsTheSameBeachWithALapOfItsOwn) {
  modOBJECT* shore = modbLoadPath((g_data.out + "/" DEMO_MODEL_DIR "/" DEMO_SHORE_DB).c_str());
  ASSERT_NE(shore, nullptr);
  modOBJECT* level = modFindName(shore, DEMO_SHORE_MODEL, MOD_MODEL, 0);
  ASSERT_NE(level, nullptr);
  EXPECT_STREQ(shore->name, level->name);
  EXPECT_EQ(wlodIsWaterLevel(level->name), 1);
  EXPECT_EQ(std::string(DEMO_SHORE_SEA_SECTION), "WLOD_" + std::string(level->name) + "_" DEMO_SEA_OBJECT);
  EXPECT_TRUE(fileExists(g_data.out + "/" DEMO_SLIDER_DIR "/" DEMO_SHORE_SEA_SECTION ".ini"));
  std::vector<std::string> seaHere, seaThere;
  listBelow(modFindName(level, DEMO_SEA_OBJECT, MOD_MESH, 0), &seaThere);
  listBelow(modFindName(g_data.level, DEMO_SEA_OBJECT, MOD_MESH, 0), &seaHere);
  EXPECT_FALSE(seaHere.empty());
  EXPECT_EQ(seaThere, seaHere);
  EXPECT_NE(modFindName(shore, WLOD_WATER_BOX, MOD_VOLUME, 0), nullptr);
  for (const char* name : {DEMO_FX_COAST, DEMO_FX_STREAM, DEMO_FX_POOL, DEMO_FX_FALL})
    EXPECT_NE(modFindName(level, name, MOD_MESH, 0), nullptr) << name;
  for (const char* name : {DEMO_FX_FALL_MARKER, DEMO_FX_WAVE_MARKER, DEMO_FX_SPLASH_MARKER})
    EXPECT_NE(modFindName(level, name, MOD_MARKER, 0), nullptr) << name;
  const auto startLine = [](modOBJECT* lv) {
    modOBJECT* cp = modFindName(lv, "cp_1", MOD_MARKER, 0);
    const modTRS* t = cp ? modGetTRS(cp) : nullptr;
    return t ? t->pos : r3dV{-99, -99, -99};
  };
  EXPECT_FLOAT_EQ(startLine(level).x, DEMO_SHORE_WEST);
  EXPECT_FLOAT_EQ(startLine(g_data.level).x, demoRaceMap(DEMO_MAP_TEST).loop.front().x);
  EXPECT_TRUE(fileExists(g_data.out + "/" DEMO_MODEL_DIR "/" DEMO_SHORE_CDTF));
  modDestroy(shore);
}

}  // namespace
