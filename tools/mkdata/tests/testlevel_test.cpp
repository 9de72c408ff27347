// Contract test of the cars' flat test level: written after the car it
// copies, read back with the model reader, and every name the cars ask of it
// found: meshes, the sand's surface material, the collision grid and its
// file; as a race map (racemaps_test.cpp has what both maps share), its loop
// around the wall clear of the pool and the sand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "game/gm.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "race/world/collisions/ocol.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/tests/written_level.h"

namespace {

mkdatatest::WrittenLevel g_data;

class TestLevel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mkdatatest::writeLevel(&g_data, "testlevel", "testlevel test", mkdataWriteTestLevel, DEMO_TEST_DB,
                           DEMO_TEST_MODEL);
  }
  static void TearDownTestSuite() { mkdatatest::closeLevel(&g_data); }
};

modMESH* mesh(const char* name, int32_t id) {
  modOBJECT* n = modFindName(g_data.level, name, MOD_MESH, 0);
  EXPECT_NE(n, nullptr) << name;
  if (!n) return nullptr;
  EXPECT_EQ(n->id, id) << name;
  return reinterpret_cast<modMESH*>(n);
}

TEST_F(TestLevel, MeshesOfTheLevelWithTheirShapes) {
  struct Case {
    const char* name;
    int32_t id;
    float minY, maxY;
    bool facesUp;  // driven on: every face looks up
  } cases[] = {
      {DEMO_TEST_GROUND, DEMO_TEST_ID_GROUND, 0, 0, true},
      {DEMO_TEST_RAMP, DEMO_TEST_ID_RAMP, 0, DEMO_TEST_RAMP_TOP, true},
      {DEMO_TEST_WALL, DEMO_TEST_ID_WALL, 0, DEMO_TEST_WALL_HEIGHT, false},
      {DEMO_TEST_SAND, DEMO_TEST_ID_SAND, 0, 0, true},
      {DEMO_TEST_POOL, DEMO_TEST_ID_POOL, -DEMO_TEST_POOL_DEPTH, 0, true},
      {DEMO_TEST_WATER, DEMO_TEST_ID_WATER, DEMO_TEST_WATER_Y, DEMO_TEST_WATER_Y, true},
  };
  for (const Case& c : cases) {
    modMESH* m = mesh(c.name, c.id);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->box.miny, c.minY) << c.name;
    EXPECT_FLOAT_EQ(m->box.maxy, c.maxY) << c.name;
    for (int32_t f = 0; c.facesUp && f < m->faceCount; ++f) EXPECT_GT(m->faces[f].normal.y, 0.0f) << c.name << f;
  }
  // The ground leaves room for the sand and the pool: two tiles fewer.
  EXPECT_EQ(mesh(DEMO_TEST_GROUND, DEMO_TEST_ID_GROUND)->faceCount, DEMO_TEST_TILES * DEMO_TEST_TILES - 2);
}

TEST_F(TestLevel, SandIsSurfaceKindThreeByItsMaterial) {
  modMESH* sand = mesh(DEMO_TEST_SAND, DEMO_TEST_ID_SAND);
  ASSERT_NE(sand, nullptr);
  for (int32_t f = 0; f < sand->faceCount; ++f) EXPECT_EQ(sand->faces[f].tag, DEMO_TEST_SAND_MATERIAL);
  modOBJECT* m = modFindID(g_data.level, DEMO_TEST_SAND_MATERIAL, MOD_MAT_SHADER);
  ASSERT_NE(m, nullptr);
  const auto* s = reinterpret_cast<const modMATSHADER*>(m);
  EXPECT_EQ(s->code, OBJ_SURFACE_SHADER);
  ASSERT_GE(s->argCount, 1);
  EXPECT_EQ(s->args[0].value, DEMO_TEST_SAND_FLAGS);
  // Every other mesh is plain ground.
  modMESH* ground = mesh(DEMO_TEST_GROUND, DEMO_TEST_ID_GROUND);
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->faces[0].tag, -1);
}

TEST_F(TestLevel, CollisionGridAndItsFaceFile) {
  auto* c = reinterpret_cast<modCOLLISION*>(modFindID(g_data.level, 0, MOD_COLLISION | MODF_SHALLOW));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->grid.cellsX, DEMO_TEST_TILES);
  EXPECT_EQ(c->grid.cellsZ, DEMO_TEST_TILES);
  // Every colliding mesh is listed; the water surface is not.
  std::vector<int> listed(8, 0);
  for (int32_t e = 0; e < c->entryCount; ++e) listed[c->entries[e] & 7] = 1;
  for (int32_t id :
       {DEMO_TEST_ID_GROUND, DEMO_TEST_ID_RAMP, DEMO_TEST_ID_WALL, DEMO_TEST_ID_SAND, DEMO_TEST_ID_POOL})
    EXPECT_EQ(listed[size_t(id)], 1) << id;
  EXPECT_EQ(listed[DEMO_TEST_ID_WATER], 0);
  tioHANDLE* h = tioInitFile((g_data.out + "/" DEMO_MODEL_DIR "/" DEMO_TEST_CDTF).c_str(), TIO_READ | TIO_BINARY);
  ASSERT_NE(h, nullptr);
  EXPECT_GT(tiohGetFileSize(h), 20);
  tiohTermHandle(h);
}

}  // namespace
