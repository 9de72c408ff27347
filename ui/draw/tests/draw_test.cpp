// The interface's shared set-up functions: the video effect switches that
// the two quality settings give, read back from the user settings.
#include <gtest/gtest.h>

#include <string>

#include "core/framework/vekcfg.h"
#include "testing/framework.h"
#include "ui/draw/ui_draw.h"

namespace {

using namespace drovak::testing;

// The switches by what they follow: the render quality's light (a) and
// detail (b) values, the effects quality's large (c) and small (d) effects,
// and the ones always on.
const char* const kRenderA[] = {"VIDEO_LightMaps", "VIDEO_Light", "VIDEO_EnvMap", "VIDEO_WaterCoast"};
const char* const kRenderB[] = {"VIDEO_CharLight", "VIDEO_Detailer"};
const char* const kEffectsC[] = {"VIDEO_CarShadow", "VIDEO_DustEff",       "VIDEO_ExhaustGas", "VIDEO_WaterTrace",
                                 "VIDEO_Burst",     "VIDEO_RoadCarShadow", "VIDEO_Stream"};
const char* const kEffectsD[] = {"VIDEO_DirtCarEff", "VIDEO_HatchSmokeEff", "VIDEO_PeopSole", "VIDEO_WheelTrace"};
const char* const kAlwaysOn[] = {"VIDEO_AnimObj", "VIDEO_Fog", "VIDEO_Sun"};
constexpr int32_t kUnset = -77;

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    Bringup b;
    b.parts = Parts::kFramework;
    ASSERT_TRUE(framework.start(b)) << framework.failure();
    ASSERT_TRUE(vekCfgAddSection(VEKCFG_APP, UI_VIDEO_SECTION));
  }
  void TearDown() override { EXPECT_TRUE(framework.stop()); }

  static void setQualities(int32_t render, int32_t effects) {
    for (auto [key, value] : {std::pair{UI_VIDEO_RENDER_QUALITY, render}, {UI_VIDEO_EFFECTS_QUALITY, effects}}) {
      ASSERT_TRUE(vekCfgAddInt(VEKCFG_APP, UI_VIDEO_SECTION, key));
      vekCfgSetInt(VEKCFG_APP, UI_VIDEO_SECTION, key, value);
    }
  }
  static int32_t get(const char* key) {
    int32_t v = kUnset;
    vekCfgGetInt(VEKCFG_APP, UI_VIDEO_SECTION, key, &v);
    return v;
  }
  template <size_t N>
  static void expectAll(const char* const (&keys)[N], int32_t value, const std::string& what) {
    for (const char* key : keys) EXPECT_EQ(get(key), value) << key << " " << what;
  }

  Framework framework;
};

TEST_F(Settings, RenderOneEffectsTwoLightsWithoutDetailAndEveryEffect) {
  setQualities(1, 2);
  gmrApplyVideoQuality();
  EXPECT_EQ(get("VIDEO_LightMaps"), 1);
  EXPECT_EQ(get("VIDEO_CharLight"), 0);
  EXPECT_EQ(get("VIDEO_Detailer"), 0);
  expectAll(kEffectsC, 1, "1/2");
  expectAll(kEffectsD, 1, "1/2");
  expectAll(kAlwaysOn, 1, "1/2");
}

TEST_F(Settings, EachQualityGivesItsPair) {
  // q 0 -> (0, 0), 1 -> (1, 0), 2 -> (1, 1), anything else -> (q, q).
  const struct {
    int32_t render, effects;
    int32_t a, b, c, d;
  } cases[] = {
      {0, 0, 0, 0, 0, 0}, {2, 1, 1, 1, 1, 0}, {0, 2, 0, 0, 1, 1}, {3, -1, 3, 3, -1, -1}, {7, 0, 7, 7, 0, 0}};
  for (const auto& c : cases) {
    setQualities(c.render, c.effects);
    gmrApplyVideoQuality();
    const std::string what = std::to_string(c.render) + "/" + std::to_string(c.effects);
    expectAll(kRenderA, c.a, what);
    expectAll(kRenderB, c.b, what);
    expectAll(kEffectsC, c.c, what);
    expectAll(kEffectsD, c.d, what);
    expectAll(kAlwaysOn, 1, what);
  }
}

TEST_F(Settings, WithoutAQualityTheSwitchesStay) {
  ASSERT_TRUE(vekCfgAddInt(VEKCFG_APP, UI_VIDEO_SECTION, UI_VIDEO_RENDER_QUALITY));
  vekCfgSetInt(VEKCFG_APP, UI_VIDEO_SECTION, UI_VIDEO_RENDER_QUALITY, 0);
  ASSERT_TRUE(vekCfgAddInt(VEKCFG_APP, UI_VIDEO_SECTION, "VIDEO_LightMaps"));
  vekCfgSetInt(VEKCFG_APP, UI_VIDEO_SECTION, "VIDEO_LightMaps", 1);
  gmrApplyVideoQuality();
  EXPECT_EQ(get("VIDEO_LightMaps"), 1);
  EXPECT_EQ(get("VIDEO_Fog"), kUnset);
}

}  // namespace
