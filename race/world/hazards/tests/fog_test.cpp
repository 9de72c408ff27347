// The fog: a level without its section has none; a level's fog of a long
// name; blends over half a second from the values reached; a zone left
// early; a zone script without every key; no steps without the render
// hardware; store 0's defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "race/world/hazards/hazards_local.h"
#include "race/world/hazards/hazards_testface.h"
#include "testing/framework.h"

namespace {

using drovak::testing::Parts;

void setInt(vekPtrInt store, const char* section, const char* key, int32_t value) {
  vekCfgAddSection(store, section);
  vekCfgAddInt(store, section, key);
  vekCfgSetInt(store, section, key, value);
}

// A level name far past the store's 31-character section names.
const std::string kLevel = "Beach_with_a_very_long_level_name_for_the_fog";

class Fog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData | Parts::kScripts | Parts::kMessages,
                                 .reports = drovak::testing::Channels::kVekErrors}))
        << framework.failure();
    _fogReset();
    const std::string section = _fogSectionName(kLevel.c_str());
    setInt(VEKCFG_SESSION, section.c_str(), FOG_KEY_LEVEL_START, 10);
    setInt(VEKCFG_SESSION, section.c_str(), FOG_KEY_LEVEL_END, 200);
    setInt(VEKCFG_SESSION, section.c_str(), FOG_KEY_LEVEL_DENSITY, 40);  // 0.04
    setInt(VEKCFG_SESSION, section.c_str(), FOG_KEY_LEVEL_RED, 100);
    setInt(VEKCFG_SESSION, section.c_str(), FOG_KEY_LEVEL_GREEN, 150);
    setInt(VEKCFG_SESSION, section.c_str(), FOG_KEY_LEVEL_BLUE, 200);
  }
  void TearDown() override {
    for (scrpSCRIPT* s : scripts) scrpDestroy(s);
    _fogReset();
    framework.stop();
  }
  scrpSCRIPT* zone(const std::string& keys) {
    const std::string text = "Section Keys \"FOG\"\n" + keys + "End\n";
    scrpSCRIPT* s = scrpConvertText("zone", text.c_str(), static_cast<int32_t>(text.size()));
    EXPECT_NE(s, nullptr);
    scripts.push_back(s);
    return s;
  }
  void steps(int32_t n, float dt) {
    for (int32_t i = 0; i < n; ++i) _fogStep(dt);
  }
  drovak::testing::Framework framework;
  std::vector<scrpSCRIPT*> scripts;
};

TEST_F(Fog, ALevelWithoutItsSectionHasNone) {
  const fogVALUES v = _fogReadLevel("Elsewhere");
  EXPECT_EQ(v.start, 0.0f);
  EXPECT_EQ(v.end, 1.0f);
  EXPECT_EQ(v.density, 0.0f);
  EXPECT_EQ(v.colour, 0xFFFFFFFFu);
}

TEST_F(Fog, TheLevelsFogBlendsInOverHalfASecond) {
  _fogSetMap(kLevel.c_str());
  // From no fog (white, density 0) toward (100, 150, 200), density 0.04.
  steps(5, 0.05f);  // 0.25 s: half way
  const fogVALUES* v = _fogCurrent();
  EXPECT_NEAR(v->density, 0.02f, 1e-6f);
  EXPECT_NEAR(v->start, 5.0f, 1e-5f);
  // 255 + (100 - 255) / 2 = 177.5 -> 177; (255 + 150) / 2 = 202.5 -> 202; 227.5 -> 227.
  EXPECT_EQ(v->colour, 177u << 16 | 202u << 8 | 227u);
  steps(6, 0.05f);  // past 0.5 s: the target itself
  EXPECT_EQ(v->colour, 0xFF6496C8u);
  EXPECT_FLOAT_EQ(v->density, 0.04f);
  EXPECT_FLOAT_EQ(v->end, 200.0f);
}

TEST_F(Fog, AZoneLeftEarlyReturnsToTheLevelFromWhereItWas) {
  _fogSetMap(kLevel.c_str());
  steps(11, 0.05f);
  scrpSCRIPT* s = zone(
      "  FOG_Start = 1\n  FOG_End = 50\n  FOG_EndInt = 0.2\n"
      "  FOG_Color (Int) = 65280\n");  // green
  _fogStartBlend(s);
  EXPECT_EQ(_fogZoneValid(), 1);
  steps(4, 0.05f);  // 0.2 s in: 40 % of the way
  const float reached = _fogCurrent()->density;
  EXPECT_NEAR(reached, 0.04f + (0.2f - 0.04f) * 0.4f, 1e-6f);
  _fogStartBlend(nullptr);  // left
  steps(5, 0.05f);          // half way back
  EXPECT_NEAR(_fogCurrent()->density, reached + (0.04f - reached) * 0.5f, 1e-6f);
  steps(6, 0.05f);  // 0.55 s after leaving: the level's fog
  EXPECT_FLOAT_EQ(_fogCurrent()->density, 0.04f);
  EXPECT_EQ(_fogCurrent()->colour, 0xFF6496C8u);
}

TEST_F(Fog, AZoneWithoutEveryKeyTakesTheKeysBeforeTheFirstMissing) {
  _fogSetMap(kLevel.c_str());
  _fogStartBlend(zone("  FOG_Start = 3\n  FOG_End = 70\n  FOG_Color (Int) = 255\n"));
  EXPECT_EQ(_fogZoneValid(), 0);
  EXPECT_FLOAT_EQ(_fogTarget()->start, 3.0f);
  EXPECT_FLOAT_EQ(_fogTarget()->end, 70.0f);
  EXPECT_FLOAT_EQ(_fogTarget()->density, 0.04f);  // kept
  EXPECT_EQ(_fogTarget()->colour, 0xFF6496C8u);   // not read after the gap
}

TEST_F(Fog, WithoutTheRenderHardwareNoStepIsMade) {
  gmpADDRESS* self = gmpCreateAddress(GM_ADR_FOG, 0, GMPA_SYSTEM, fogHandlerCB, 0, 20);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(gmpSend(self, GMP_INIT_APP, 0, nullptr), 1);
  _fogSetMap(kLevel.c_str());
  gmpElapsedTime = 0.1f;
  EXPECT_EQ(gmpSend(self, GMP_TIMER, 0, nullptr), 1);
  EXPECT_EQ(_fogTimer(), 0.0f);
  // Store 0's defaults exist, though nothing reads them.
  const struct {
    const char* key;
    int32_t value;
  } defaults[] = {{FOG_KEY_START, 2000}, {FOG_KEY_END, 6000}, {FOG_KEY_END_INT, 80}, {FOG_KEY_COLOR, 0xBD1400}};
  for (const auto& d : defaults) {
    int32_t v = 0;
    EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, nullptr, d.key, &v), 1) << d.key;
    EXPECT_EQ(v, d.value) << d.key;
  }
  gmpDestroyAddress(GM_ADR_FOG, 0);
}

}  // namespace
