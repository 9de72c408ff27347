// Contract of the demo data with the cars' water effects: the builder's
// sections and curves loaded as the game loads them (slider files into the
// tuning store, curves into the curve list), then the spray, the wake and
// the water trace read their tuning: every key they read was in the data
// (none made holding 1), none is negative and the data holds no key they do
// not read; their curves are found; the demo car's model names the trace's
// pictures and the wake's, and the trace's pictures have their colours.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cars/car_local.h"
#include "cars/car_water.h"
#include "cars/tests/sfx_fixture.h"
#include "core/framework/vekcfg.h"
#include "game/config/gm_config.h"
#include "game/gm.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_carwater.h"

namespace {

class CarWaterDemoData : public drovak::carfx::DemoDataFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("carwaterdata", mkdataWriteCarWater)); }
  void TearDown() override { stop(); }
};

TEST_F(CarWaterDemoData, EveryKeyAndCurveTheWaterEffectsReadIsInTheData) {
  carCAR_DATA car{};
  carSFX sfx{};
  car.sfx = &sfx;
  ASSERT_NE(carSprayMake(&car, 1, 0), nullptr);
  carWakeCreate(&car);  // without its pictures here: tuning read, no block
  carWTraceCreate(&car);
  carWakeFree(&car);
  carWTraceFree(&car);
  EXPECT_STREQ(DEMO_CARWATER_SECTIONS[0].name, CAR_SPRAY_SECTION);
  EXPECT_STREQ(DEMO_CARWATER_SECTIONS[1].name, CAR_WAKE_SECTION);
  EXPECT_STREQ(DEMO_CARWATER_SECTIONS[2].name, CAR_WTRACE_SECTION);
  for (const demoCARWATER_SECTION& s : DEMO_CARWATER_SECTIONS) {
    SCOPED_TRACE(s.name);
    size_t keys = 0;
    uint32_t type = 0;
    for (int32_t i = 0; vekCFGVALUE* v = vekCfgGetValueAt(VEKCFG_SESSION, s.name, i, &type); i++, keys++) {
      SCOPED_TRACE(v->name);
      EXPECT_EQ(v->type, VEKCFG_INT);
      EXPECT_EQ(v->flags & VEKCFG_NOT_LOADED, 0) << "read but not in the data";
      EXPECT_GE(v->data.i, 0) << "the effects read their keys unsigned";
    }
    EXPECT_EQ(keys, s.count) << "a key in the data that nothing reads";
  }
  for (const char* c : {CAR_SPRAY_CURVE, CAR_WTRACE_CURVE}) {
    r3dSpline** s = gmcFindSpline(c);
    EXPECT_TRUE(s && *s) << c;
  }
  // The spray's curve is 0 up to where the spray starts and rises after.
  int32_t status = 0;
  r3dSpline* rate = *gmcFindSpline(CAR_SPRAY_CURVE);
  EXPECT_GT(r3dSplEval(rate, 30.0f, &status), r3dSplEval(rate, 16.0f, &status));
}

TEST_F(CarWaterDemoData, TheCarNamesTheTracesAndTheWakesPictures) {
  const std::string carFolder = drovak::testing::scratchPath("carwatercar");
  ASSERT_TRUE(mkdataWriteCar(carFolder.c_str()));
  modOBJECT* db = modbLoadPath((carFolder + "/" DEMO_MODEL_DIR "/" DEMO_CAR_DB).c_str());
  ASSERT_NE(db, nullptr);
  modOBJECT* model = modFindName(db, DEMO_CAR_MODEL, MOD_MODEL, 0);
  ASSERT_NE(model, nullptr);
  for (const char* name : {CAR_WTRACE_TEXTURE, CAR_WTRACE_TEXTURE CAR_WATER_ALPHA_SUFFIX, CAR_WAKE_TEXTURE,
                           CAR_WAKE_TEXTURE CAR_WATER_ALPHA_SUFFIX})
    EXPECT_NE(modFindName(model, name, MOD_GLBTEXTURE, 0), nullptr) << name;
  modDestroy(db);
  const struct {
    const char* name;
    uint32_t argb;
  } pictures[] = {{CAR_WTRACE_TEXTURE, DEMO_WTRACE_ARGB},
                  {CAR_WTRACE_TEXTURE CAR_WATER_ALPHA_SUFFIX, DEMO_WTRACE_ALPHA_ARGB}};
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.name);
    pxaPICTURE* picture = pxaLoadPicture((folder + "/" DEMO_TEXTURE_DIR "/" + p.name + ".pxa").c_str());
    ASSERT_NE(picture, nullptr);
    imPIXEL px{};
    pxaGetImPixel(picture, 1, 1, 0, &px);
    pxaDestroyImage(picture);
    EXPECT_EQ(std::lround(px.a * 255.0f), p.argb >> 24);
    EXPECT_EQ(std::lround(px.g * 255.0f), p.argb >> 8 & 0xFF);
  }
}

}  // namespace
