// Contract test of the beach's bursts and fog: mkdataWriteAll writes the set
// once; every tuning section read into the store by the slider reader holds
// each key the burst manager's and the fog's own readers ask for (none is
// added as a missing default) with the demo's values; the level carries the
// bullet effects' textures after its own and the fog zone, whose script the
// fog reads whole; the game database holds the two channels.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/scripts/scrp.h"
#include "gamelib/vekgdata.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "race/world/hazards/hazards_local.h"
#include "race/world/hazards/hazards_testface.h"
#include "testing/demobeach.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"

namespace {

const drovak::testing::DemoBeach& g_beach =
    drovak::testing::addDemoBeach("bursts", "bursts test",
                                  drovak::testing::Parts::kFramework | drovak::testing::Parts::kData |
                                      drovak::testing::Parts::kScripts | drovak::testing::Parts::kModels);

// The slider file of the section into store 3 as the game loads it; the
// number of keys.
int32_t loadSection(const std::string& section, const demoTUNING_KEY* keys, size_t count) {
  vekSlider** sliders = nullptr;
  const std::string path = g_beach.out + "/" DEMO_SLIDER_DIR "/" + section + ".ini";
  const int32_t n = vekgReadSliders(path.c_str(), &sliders);
  EXPECT_EQ(n, static_cast<int32_t>(count)) << path;
  vekCfgAddSection(VEKCFG_SESSION, section.c_str());
  for (int32_t i = 0; i < n && i < static_cast<int32_t>(count); ++i) {
    EXPECT_STREQ(sliders[i]->name, keys[i].key) << section;
    EXPECT_EQ(sliders[i]->current, keys[i].value) << section;
    vekCfgAddInt(VEKCFG_SESSION, section.c_str(), sliders[i]->name);
    vekCfgSetInt(VEKCFG_SESSION, section.c_str(), sliders[i]->name, sliders[i]->current);
  }
  vekgFreeSliders(sliders, n);
  return n;
}

int32_t keysOf(const char* section) {
  vekCFGSECTION* s = vekCfgFindSection(VEKCFG_SESSION, section);
  int32_t n = 0;
  for (vekCFGVALUE* v = s ? s->values : nullptr; v; v = v->next) ++n;
  return n;
}

TEST(Bursts, TheTuningHoldsEveryKeyTheReadersAskFor) {
  const struct {
    const char* section;
    const demoTUNING_KEY* keys;
    size_t count;
    int32_t explode;
  } puffs[] = {{BRMN_SECTION_DUST, DEMO_BULLET_DUST, std::size(DEMO_BULLET_DUST), 0},
               {BRMN_SECTION_SMOKE, DEMO_BULLET_SMOKE, std::size(DEMO_BULLET_SMOKE), 0},
               {BRMN_SECTION_EXPLODE, DEMO_BULLET_EXPLODE, std::size(DEMO_BULLET_EXPLODE), 1}};
  for (const auto& p : puffs) {
    const int32_t n = loadSection(p.section, p.keys, p.count);
    bmngPUFF puff{};
    _bmngReadPuff(p.section, p.explode, &puff);
    EXPECT_EQ(keysOf(p.section), n) << p.section;  // nothing asked for was missing
    EXPECT_GT(puff.intensity, 0.0f) << p.section;
    EXPECT_GT(puff.timeEmit, 0.0f) << p.section;
  }
  const int32_t n = loadSection(BRMN_SECTION, DEMO_BURST_MNG, std::size(DEMO_BURST_MNG));
  bmngSETTINGS s{};
  _bmngReadSettings(&s);
  EXPECT_EQ(keysOf(BRMN_SECTION), n);
  EXPECT_EQ(s.shoots, 10);
  EXPECT_FLOAT_EQ(s.timeShoot, 0.08f);
  // The beach's own fog section: clear air of the demo's colour.
  const std::string fog = _fogSectionName(DEMO_LEVEL_MODEL);
  loadSection(fog, DEMO_FOG_LEVEL, std::size(DEMO_FOG_LEVEL));
  const fogVALUES level = _fogReadLevel(DEMO_LEVEL_MODEL);
  EXPECT_EQ(level.density, 0.0f);
  EXPECT_EQ(level.colour, 0xFFB4C8DCu);  // 180, 200, 220
}

TEST(Bursts, TheLevelCarriesTheTexturesAfterItsOwnAndTheFogZone) {
  // Numbered one after the other, each number the level's only texture of it.
  int32_t id = -1;
  for (const char* name : {BRMN_TEX_FOOTPRINT, BRMN_TEX_DUST, DEMO_TEX_WHEEL_SHADOW}) {
    modOBJECT* t = modFindName(g_beach.level, name, MOD_GLBTEXTURE, 0);
    ASSERT_NE(t, nullptr) << name;
    if (id >= 0) {
      EXPECT_EQ(t->id, id + 1) << name;
    }
    id = t->id;
    int32_t sharing = 0;
    for (modOBJECT* n = modGetNextChild(g_beach.level, nullptr); n; n = modGetNextChild(g_beach.level, n))
      sharing += n->kind == MOD_GLBTEXTURE && n->id == t->id;
    EXPECT_EQ(sharing, 1) << name;
  }
  modOBJECT* zone = modFindName(g_beach.level, DEMO_FOG_ZONE, MOD_VOLUME, 0);
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(std::string(zone->name).rfind(FOG_ZONE_PREFIX, 0), 0u);
  const auto* box = reinterpret_cast<modVOLUME*>(zone);
  EXPECT_EQ(box->type, MOD_VOL_BOX);
  EXPECT_FLOAT_EQ(box->box.minz, DEMO_FOG_BOX[2]);
  modOBJECT* node = modFindObject(zone, MOD_SCRIPT);
  ASSERT_NE(node, nullptr);
  const auto* text = reinterpret_cast<modSCRIPT*>(node);
  scrpSCRIPT* script = scrpConvertText("FogScript", text->text, static_cast<int32_t>(text->length));
  ASSERT_NE(script, nullptr);
  _fogReset();
  _fogStartBlend(script);
  EXPECT_EQ(_fogZoneValid(), 1);
  EXPECT_FLOAT_EQ(_fogTarget()->density, DEMO_FOG_DENSITY);
  EXPECT_EQ(_fogTarget()->colour, DEMO_FOG_COLOR);
  _fogReset();
  scrpDestroy(script);
}

TEST(Bursts, TheGameDatabaseHoldsTheBurstAndBulletChannels) {
  for (const char* name : {BRMN_CHANNEL_BURST, BRMN_CHANNEL_BULLET}) {
    modOBJECT* channel = modFindName(g_beach.main, name, MOD_SNDCHANNEL, 0);
    ASSERT_NE(channel, nullptr) << name;
    EXPECT_NE(modFindObject(channel, MOD_SOUND), nullptr) << name;  // state 0
  }
}

}  // namespace
