// The tuning tables: the slider rule, the records read from the demo
// tuning, a missing key failing the start-up, the upgrade script's arrays
// ending the reader at the first one missing, and the records by car type.
#include "cars/tests/car_fixture.h"

#include <cmath>

namespace {

using cartest::TuningTest;

std::vector<std::string> g_missing;
void keepMissing(vekPtrInt, const char* section, const char* key) {
  g_missing.push_back(std::string(section) + "/" + key);
}

struct SliderCase {
  int32_t v;
  float lo, hi;
  int32_t n;
  float want;
};

TEST(CarSlider, TheRuleClampsBelowOneAndAboveN) {
  const SliderCase cases[] = {
      {0, 0.1f, 1.5f, 100, 0.1f},   {-5, 0.1f, 1.5f, 100, 0.1f}, {1, 0.1f, 1.5f, 100, 0.1f},
      {100, 0.1f, 1.5f, 100, 1.5f}, {101, 1, 10, 100, 10},       {50, 0, 99, 100, 49},
      {10, 0.1f, 1.0f, 10, 1.0f},   {5, 0.1f, 1.0f, 10, 0.5f},   {100, 1.0f, 0.1f, 100, 0.1f},
  };
  for (const SliderCase& c : cases)
    EXPECT_NEAR(carSliderValue(c.v, c.lo, c.hi, c.n), c.want, 1e-5f) << c.v << " over 1.." << c.n;
  EXPECT_EQ(carClampLerp(2, 5, 3, 3, 3), 0.0f);  // no range
  EXPECT_EQ(carClampLerp(2, 5, 0, 10, -1), 2.0f);
  EXPECT_EQ(carClampLerp(2, 5, 0, 10, 11), 5.0f);
  EXPECT_FLOAT_EQ(carClampLerp(2, 5, 0, 10, 5), 3.5f);
}

TEST_F(TuningTest, TheDemoTuningLoadsWithoutAMissingKey) {
  g_missing.clear();
  vekCfgSetMissingCB(keepMissing);
  loadDemoTuning();
  vekCfgSetMissingCB(nullptr);
  EXPECT_TRUE(g_missing.empty()) << (g_missing.empty() ? "" : g_missing.front());
  const carENGINE_PARAMS* e = carGetEngineParams(carTYPE_OVERKILL);
  EXPECT_NEAR(e->speedBaseMax, 30.1f, 1e-4f);  // slider 1..100, then + 0.1
  EXPECT_NEAR(e->boostRatio, 40.1f / 30.1f, 1e-5f);
  EXPECT_FLOAT_EQ(e->boosterFactors[3], 1.3f);
  EXPECT_FLOAT_EQ(e->resonatorCurveValues[1], 1.05f);
  EXPECT_EQ(e->engineCurve, nullptr);  // no curve list here: a missing curve stays null
  const carTIRE_PARAMS* t = carGetTireParams(carTYPE_OVERKILL);
  EXPECT_NEAR(t->coeffFront, 0.8f, 1e-6f);  // 1..10 slider
  EXPECT_FLOAT_EQ(t->speedAngMaxRel, 1.5f);
  const carCDT_PARAMS* c = carGetCdtParams(carTYPE_OVERKILL);
  EXPECT_EQ(c->wheelCount, 4);
  EXPECT_NEAR(c->wheelRadius[0], 0.05f, 1e-6f);
  EXPECT_FLOAT_EQ(c->wheelRadius[3], c->wheelRadius[0]);
  EXPECT_EQ(carGetCdtParams(carTYPE_HUMMER)->wheelCount, 6);
  const carSPRING_PARAMS* s = carGetSpringParams(carTYPE_OVERKILL);
  EXPECT_NEAR(s->lenMin, s->length * carSliderValue(50, 0.1f, 0.9f, 100), 1e-6f);
  EXPECT_NEAR(s->kPos, (s->length - s->lenMin) * carSliderValue(50, 0.1f, 0.9f, 100), 1e-6f);
  const carRENDER_PARAMS* r = carGetRenderParams();
  EXPECT_LT(r->lodDist[0], r->lodDist[1]);
  EXPECT_LT(r->lodDist[1], r->lodDist[2]);
  EXPECT_EQ(r->envMapBody, 96);
  EXPECT_FLOAT_EQ(carGetAIParams()->commonCoeffs[3], 1.05f);
  EXPECT_EQ(carGetAIParams()->frontShiftCount, 10);
  EXPECT_FLOAT_EQ(carGetImpulseParams()->maxImpLinear, 20.0f);
  EXPECT_EQ(carGetPropShape(carPROP_BUCKET)->count, 6);
  EXPECT_EQ(carGetPropShape(carPROP_KETTLE)->count, 4);
}

TEST_F(TuningTest, ATypeOutsideTheRangeGivesTypeZero) {
  loadDemoTuning();
  for (int32_t type : {-1, 3, 100}) {
    EXPECT_EQ(carGetEngineParams(type), carGetEngineParams(0));
    EXPECT_EQ(carGetSpringParams(type), carGetSpringParams(0));
    EXPECT_EQ(carGetCdtParams(type), carGetCdtParams(0));
  }
}

// Every key the tuning reads, as integers at 50 and floats at 0.5, but for
// `missing` (absent) and `mistyped` (a float key stored as an integer).
void storeAllKeysBut(const char* missing, const char* mistyped) {
  int32_t count = 0;
  const carTUNING_KEY* keys = carTuningKeys(&count);
  for (int32_t i = 0; i < count; ++i) {
    const carTUNING_KEY& k = keys[i];
    const std::string id = std::string(k.section) + "/" + k.key;
    if (id == missing) continue;
    vekCfgAddSection(VEKCFG_SESSION, k.section);
    if (k.isFloat && id != mistyped) vekCfgAddFloat(VEKCFG_SESSION, k.section, k.key)->data.f = 0.5f;
    else vekCfgAddInt(VEKCFG_SESSION, k.section, k.key)->data.i = 50;
  }
}

// The start-up's missing-key callback sets the settings error, which fails
// the start-up at its check stage; here the callback keeps the names.
TEST_F(TuningTest, AMissingKeyKeepsTheFieldAndIsReportedAsMissing) {
  g_missing.clear();
  vekCfgSetMissingCB(keepMissing);
  storeAllKeysBut("", "");
  carInitTuning();
  EXPECT_TRUE(g_missing.empty());
  // A new framework: an empty store, the data I/O and scripts kept.
  framework.stop(drovak::testing::Parts::kFramework);
  ASSERT_TRUE(framework.start({.title = "cars test", .parts = drovak::testing::Parts::kFramework}))
      << framework.failure();
  vekCfgSetMissingCB(keepMissing);
  carTermTuning();
  storeAllKeysBut("Springs1/kSpeed", "MAX_IMPULSE/maxImpAng");
  carInitTuning();
  vekCfgSetMissingCB(nullptr);
  EXPECT_EQ(g_missing, (std::vector<std::string>{"MAX_IMPULSE/maxImpAng", "Springs1/kSpeed"}));
  EXPECT_EQ(carGetSpringParams(0)->kSpeed, 0.0f);
  EXPECT_GT(carGetSpringParams(1)->kSpeed, 0.0f);
  EXPECT_EQ(carGetImpulseParams()->maxImpAng, 1.0f);  // its value before loading
  EXPECT_EQ(carGetImpulseParams()->maxImpLinear, 0.5f);
}

TEST_F(TuningTest, UpgradesWithoutOneArrayStopTheEngineReaderThere) {
  cartest::storeDemoSliders();
  std::string text = cartest::readFile(cartest::demoFolder() + "/" DEMO_SCRIPT_DIR "/" CAR_SCRIPT_UPGRADES);
  const std::string line = "  BuggyUpgrades (Float[4]) = 1.0, 1.05, 1.1, 1.15\n";
  const size_t at = text.find(line);  // the first: in RESONATORS
  ASSERT_NE(at, std::string::npos);
  text.erase(at, line.size());
  scrpSCRIPT* s = scrpConvertText(CAR_SCRIPT_UPGRADES, text.c_str(), static_cast<int32_t>(text.size()));
  ASSERT_NE(s, nullptr);
  gmcAddScript(s, 0);
  carInitTuning();
  EXPECT_FLOAT_EQ(carGetEngineParams(0)->resonatorFactors[1], 1.05f);
  EXPECT_FLOAT_EQ(carGetEngineParams(0)->resonatorCurveValues[1], 1.05f);
  for (int32_t type = 0; type < CAR_TYPE_COUNT; ++type)
    EXPECT_EQ(carGetEngineParams(type)->boosterFactors[0], 0.0f);
  EXPECT_EQ(carGetEngineParams(2)->resonatorFactors[0], 0.0f);
  // The tyre reader takes its arrays on its own.
  EXPECT_FLOAT_EQ(carGetTireParams(2)->upgradeFactors[3], 1.15f);
}

TEST_F(TuningTest, NothingIsReadBeforeTheClassEnablesTheTables) {
  cartest::storeDemoSliders();
  carReadTuning(1);
  EXPECT_EQ(carGetEngineParams(0)->speedBaseMax, 0.0f);
  EXPECT_EQ(carGetImpulseParams()->maxImpLinear, 20.0f);
}

}  // namespace
