// Contract test of the beach's animated objects: mkdataWriteAll writes the
// set once; the level read back with the model reader and converted as the
// game converts it has what the world's set-ups look for (the radar's centre
// and dish, the submarine, the trace's second strip, the hatch, the
// translucent palm of a "flora_" texture); the glint's
// placement holds its prototype of the class "Shine" and its keys; the
// tuning sections are read by the slider reader.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "core/messages/scripts/scrp.h"
#include "engine/mod2/mod2.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "gamelib/vekgdata.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/pictures/pxa.h"
#include "race/world/world.h"
#include "testing/demobeach.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_antenna.h"
#include "tools/mkdata/demodata_gamelib.h"

namespace {

const drovak::testing::DemoBeach& g_beach =
    drovak::testing::addDemoBeach("animobjects", "anim test",
                                  drovak::testing::Parts::kFramework | drovak::testing::Parts::kData |
                                      drovak::testing::Parts::kScripts | drovak::testing::Parts::kModels);

int32_t keepObject(objINSTANCE*, modOBJECT*) { return 0; }

class Converted : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = scnCreate();
    ASSERT_NE(scene, nullptr);
    mod2SetOptions(MOD2_OPT_GAME);
    mod2SetConvertCallback(keepObject);
    ASSERT_EQ(mod2ConvertStatic(g_beach.level, scene), 1);
  }
  void TearDown() override {
    mod2SetConvertCallback(nullptr);
    mod2SetOptions(0);
    scnFreeLevel(scene);
    scnDestroy(scene);
  }
  objINSTANCE* mesh(int32_t offset) { return scene->statics[DEMO_ANIM_FIRST_ID + offset]; }
  scnSCENE* scene = nullptr;
};

TEST_F(Converted, TheMeshesTakeTheirNumbersAfterTheArrowPosts) {
  // The antennas' ceiling comes after them.
  ASSERT_EQ(scene->staticCount, DEMO_ANIM_FIRST_ID + DEMO_ANIM_MESHES + DEMO_CEILING_MESHES);
  const char* names[DEMO_ANIM_MESHES] = {DEMO_ANIM_TRACE,        DEMO_ANIM_TRACE_SOFT, DEMO_ANIM_FLORA,
                                         DEMO_ANIM_HATCH,        DEMO_ANIM_RADAR,      DEMO_ANIM_RADAR_DISH,
                                         DEMO_ANIM_RADAR_CENTRE, DEMO_ANIM_SUBMARINE};
  for (int32_t i = 0; i < DEMO_ANIM_MESHES; ++i) {
    ASSERT_NE(mesh(i), nullptr) << names[i];
    EXPECT_STREQ(mesh(i)->name, names[i]);
  }
}

// The shapes the set-ups look for in the converted tree (their rules are the
// world's tests'): a radar's first child is its centre, with the dish beside
// it; the trace's second strip hangs directly below the trace node; the
// submarine lies in the sea.
TEST_F(Converted, TheRadarTheTraceAndTheSubmarineHaveTheShapesTheSetUpsLookFor) {
  objINSTANCE* radar = mesh(4);
  ASSERT_NE(std::strstr(radar->name, ANIM_TAG_RADAR), nullptr);
  ASSERT_NE(radar->child, nullptr);
  EXPECT_NE(std::strstr(radar->child->name, ANIM_RADAR_CENTRE), nullptr);
  ASSERT_NE(radar->child->next, radar->child);
  EXPECT_STREQ(radar->child->next->name, DEMO_ANIM_RADAR_DISH);
  EXPECT_EQ(radar->child->next->child, nullptr);  // the dish itself turns
  const BBOX& c = radar->child->box;
  EXPECT_NEAR((c.minx + c.maxx) / 2, DEMO_ANIM_RADAR_X, 1e-4f);
  EXPECT_NEAR((c.minz + c.maxz) / 2, DEMO_ANIM_RADAR_Z, 1e-4f);

  objINSTANCE* trace = mesh(0);
  EXPECT_NE(std::strstr(trace->name, ANIM_TAG_TRACE), nullptr);
  ASSERT_NE(trace->child, nullptr);
  EXPECT_EQ(trace->child, mesh(1));
  ASSERT_NE(mesh(1)->vertexColors, nullptr);  // room for the soft colours
  EXPECT_EQ(mesh(1)->vertexCount, 2 * (DEMO_ANIM_TRACE_QUADS + 1));

  objINSTANCE* sub = mesh(7);
  EXPECT_NE(std::strstr(sub->name, ANIM_TAG_SUBMARINE), nullptr);
  EXPECT_GT(sub->box.minx, DEMO_GROUND_HALF);
  EXPECT_NE(std::strstr(mesh(3)->name, ANIM_TAG_HATCH), nullptr);
}

TEST(AnimData, ThePalmIsTranslucentWithAFloraTexture) {
  modOBJECT* palm = modFindName(g_beach.level, DEMO_ANIM_FLORA, MOD_MESH, 0);
  ASSERT_NE(palm, nullptr);
  EXPECT_NE(palm->exState & 0x1000u, 0u);  // blended: deferred when drawn
  // Its texture's number is its own among the level's textures.
  modOBJECT* texture = modFindName(g_beach.level, DEMO_TEX_FLORA, MOD_GLBTEXTURE, 0);
  ASSERT_NE(texture, nullptr);
  EXPECT_NE(std::strstr(texture->name, ANIM_TAG_FLORA), nullptr);
  int32_t sharing = 0;
  for (modOBJECT* n = modGetNextChild(g_beach.level, nullptr); n; n = modGetNextChild(g_beach.level, n))
    sharing += n->kind == MOD_GLBTEXTURE && n->id == texture->id;
  EXPECT_EQ(sharing, 1);
  for (const char* name : {DEMO_TEX_FLORA, DEMO_TEX_TRACE}) {
    pxaPICTURE* p = pxaLoadPicture((g_beach.out + "/" DEMO_TEXTURE_DIR "/" + name + ".pxa").c_str());
    EXPECT_NE(p, nullptr) << name;
    if (p) pxaDestroyImage(p);
  }
}

TEST(AnimData, TheGlintStandsInViewOfTheStartWithItsKeysAndPrototype) {
  modOBJECT* at = modFindName(g_beach.level, DEMO_SHINE_PLACEMENT, MOD_INSTANCE, 0);
  ASSERT_NE(at, nullptr);
  EXPECT_STREQ(reinterpret_cast<modINSTANCE*>(at)->name1, DEMO_PROTO_SHINE);
  modOBJECT* proto = modFindName(g_beach.root, DEMO_PROTO_SHINE, MOD_MODEL, 0);
  ASSERT_NE(proto, nullptr);
  EXPECT_STREQ(reinterpret_cast<modMODEL*>(proto)->className, DEMO_SHINE_CLASS);
  scrpSCRIPT* keys = mod2CompileScript(at, DEMO_SHINE_PLACEMENT);
  ASSERT_NE(keys, nullptr);
  float radius = 0;
  EXPECT_EQ(scrpGetFloat(keys, SHINE_SECTION, SHINE_KEY_RADIUS, &radius), 1);
  EXPECT_FLOAT_EQ(radius, DEMO_SHINE_RADIUS);
  scrpDestroy(keys);
}

TEST(AnimData, TuningSectionsHoldTheirKeys) {
  const struct {
    const char* section;
    const demoTUNING_KEY* keys;
    size_t count;
  } sections[] = {{ANIM_SUB_SECTION, DEMO_SUBMARINE, std::size(DEMO_SUBMARINE)},
                  {ANIM_HATCH_SECTION, DEMO_HATCH_SMOKE, std::size(DEMO_HATCH_SMOKE)}};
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
}

}  // namespace
