// Contract test of the beach's reset zone: the volume read back from the
// written level database, named as the cars look for their reset zones,
// its box behind the wall and clear of the loop, and its script's filter
// time read by the script reader the cars use.
#include <gtest/gtest.h>

#include <strings.h>
#include <cstring>
#include <string>

#include "core/messages/scripts/scrp.h"
#include "engine/mod2/mod2.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"

namespace {

bool inBox(const BBOX& b, float x, float y, float z) {
  return x >= b.minx && x <= b.maxx && y >= b.miny && y <= b.maxy && z >= b.minz && z <= b.maxz;
}

TEST(DemoResetZone, TheBeachHasAZoneBehindTheWallWithItsFilterTime) {
  using drovak::testing::Parts;
  drovak::testing::Framework framework;
  ASSERT_TRUE(framework.start(
      {.title = "reset zone test", .parts = Parts::kFramework | Parts::kData | Parts::kModels | Parts::kScripts}))
      << framework.failure();
  const std::string out = drovak::testing::scratchPath("resetzone");
  ASSERT_TRUE(mkdataWriteAll(out.c_str()));
  modOBJECT* root = modbLoadPath((out + "/" DEMO_MODEL_DIR "/" DEMO_LEVEL_DB).c_str());
  ASSERT_NE(root, nullptr);
  modOBJECT* level = modFindName(root, DEMO_LEVEL_MODEL, MOD_MODEL, 0);
  ASSERT_NE(level, nullptr);
  modOBJECT* node = modFindName(level, DEMO_RESET_ZONE, MOD_VOLUME, 0);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(strncasecmp(node->name, "car_reset", std::strlen("car_reset")), 0);
  EXPECT_NE(node->exState & MOD_VOL_STX_ACTIVE, 0u);
  const auto* v = reinterpret_cast<const modVOLUME*>(node);
  ASSERT_EQ(v->type, MOD_VOL_BOX);
  // Behind the wall (z -DEMO_WALL_Z), on the ground, none of the loop in it.
  EXPECT_TRUE(inBox(v->box, 0, 0.1f, -DEMO_WALL_Z - 2.0f));
  EXPECT_FALSE(inBox(v->box, 0, 0.1f, -DEMO_WALL_Z + 0.5f));
  for (const demoRACE_POINT& p : demoRaceMap(DEMO_MAP_BEACH).loop)
    EXPECT_FALSE(inBox(v->box, p.x, 0.1f, p.z)) << p.name;
  scrpSCRIPT* script = mod2CompileScript(node, node->name);
  ASSERT_NE(script, nullptr);
  int32_t ms = 0;
  EXPECT_EQ(scrpGetInt(script, "Params", "FilterTime", &ms), 1);
  EXPECT_EQ(ms, DEMO_RESET_FILTER_MS);
  scrpDestroy(script);
  modDestroy(root);
  // The test map has none.
  modOBJECT* test = modbLoadPath((out + "/" DEMO_MODEL_DIR "/" DEMO_TEST_DB).c_str());
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(modFindName(test, DEMO_RESET_ZONE, MOD_VOLUME, 0), nullptr);
  modDestroy(test);
}

}  // namespace
