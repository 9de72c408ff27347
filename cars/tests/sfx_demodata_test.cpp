// Contract of the demo data with the cars' effects: the data builder's
// effect files loaded as the game loads them (slider files into the tuning
// store, curves into the curve list), then every effect reads its tuning:
// each key it reads was in the data (none made holding 1), none is
// negative, its curves are found and the dust's texture is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cars/car_local.h"
#include "core/framework/vekcfg.h"
#include "engine/part/part.h"
#include "game/config/gm_config.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"

namespace {

class CarSFXDemoData : public ::testing::Test {
 protected:
  void SetUp() override {
    drovak::testing::Bringup b;
    b.parts = drovak::testing::Parts::kAll;
    b.reports = drovak::testing::Channels::kVekErrors;
    ASSERT_TRUE(framework.start(b)) << framework.failure();
    ASSERT_EQ(partInitClass(PART_CLASS, PART_PRIORITY), 1);
    ASSERT_EQ(gmPathInit(), 1);
    folder = drovak::testing::scratchPath("sfxdata");
    ASSERT_TRUE(mkdataWriteEffects(folder.c_str()));
    const std::string settings = folder + "/" DEMO_SLIDER_DIR, curves = folder + "/" DROVAK_SPLINE_DIR;
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_SETTINGS, settings.c_str(), 0, 0), 1);
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_SPLINE, curves.c_str(), 0, 0), 1);
    ASSERT_EQ(gmcLoadLayout(), 1);
    ASSERT_EQ(gmcLoadSplines(), 1);
  }
  void TearDown() override {
    gmcFreeSplines();
    gmcFreeLayout();
    gmPathTerm();
    framework.stop();
  }
  drovak::testing::Framework framework;
  std::string folder;
};

TEST_F(CarSFXDemoData, EveryEffectKeyCurveAndTextureIsInTheData) {
  // Every reader with create 1, as the effects run at a car's start.
  carSFXReadCFG(1);
  carCAR_DATA car{};
  ASSERT_NE(carDustMake(&car, 1, 0), nullptr);
  ASSERT_NE(carExhaustMake(&car, 1), nullptr);
  std::vector<std::string> sections = {CAR_SFX_LIGHT_SECTION, "car_dustx", "exhausted_gas"};
  int32_t count = 0;
  const char* const* surfaces = carDustSections(&count);
  for (int32_t i = 0; i < count; i++) sections.push_back(surfaces[i]);
  for (const std::string& s : sections) {
    SCOPED_TRACE(s);
    int32_t keys = 0;
    uint32_t type = 0;
    for (int32_t i = 0; vekCFGVALUE* v = vekCfgGetValueAt(VEKCFG_SESSION, s.c_str(), i, &type); i++, keys++) {
      SCOPED_TRACE(v->name);
      EXPECT_EQ(v->type, VEKCFG_INT);
      EXPECT_EQ(v->flags & VEKCFG_NOT_LOADED, 0) << "read but not in the data";
      EXPECT_GE(v->data.i, 0) << "effects read their keys unsigned";
    }
    EXPECT_GT(keys, 0);
  }
  for (const char* c : {CAR_SFX_LIGHT_CURVE, CAR_DUST_RATE_CURVE, CAR_DUST_SPEED_CURVE, CAR_EXHAUST_CURVE}) {
    r3dSpline** s = gmcFindSpline(c);
    EXPECT_TRUE(s && *s) << c;
  }
  EXPECT_STREQ(DEMO_TEX_DUST, CAR_SFX_DUST_TEXTURE);
  EXPECT_TRUE(std::filesystem::exists(folder + "/" DEMO_TEXTURE_DIR "/" DEMO_TEX_DUST ".pxa"));
}

}  // namespace
