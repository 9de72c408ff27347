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
#include "cars/tests/sfx_fixture.h"
#include "core/framework/vekcfg.h"
#include "game/config/gm_config.h"
#include "game/gm.h"
#include "tools/mkdata/demodata.h"

namespace {

class CarSFXDemoData : public drovak::carfx::DemoDataFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("sfxdata", mkdataWriteEffects)); }
  void TearDown() override { stop(); }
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
