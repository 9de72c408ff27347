// Contract test of the antennas' tuning: a slider file per car type, named
// as the cars look the section up ("Antenna_" and the car key), read back
// with the slider reader: every key at its value, and a link count the
// antenna model accepts (4).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gamelib/vekgdata.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata_antenna.h"

namespace {

TEST(AntennaData, ASliderFilePerCarTypeWithEveryKey) {
  drovak::testing::Framework framework;
  ASSERT_TRUE(framework.start({.parts = drovak::testing::Parts::kFramework | drovak::testing::Parts::kData}));
  const std::string out = drovak::testing::scratchPath("antennadata");
  ASSERT_TRUE(mkdataWriteAntenna(out.c_str()));
  for (int t = 1; t <= int(DEMO_ANTENNA_FILES); t++) {
    char section[32];
    std::snprintf(section, sizeof section, DEMO_ANTENNA_SECTION, t);
    EXPECT_EQ(std::string(section), "Antenna_Car" + std::to_string(t));
    const std::string path = out + "/" DEMO_SLIDER_DIR "/" + section + ".ini";
    vekSlider** sliders = nullptr;
    const int32_t count = vekgReadSliders(path.c_str(), &sliders);
    ASSERT_EQ(count, int32_t(std::size(DEMO_ANTENNA_TUNING))) << path;
    for (const demoANTENNA_KEY& k : DEMO_ANTENNA_TUNING) {
      bool found = false;
      for (int32_t i = 0; i < count; i++)
        if (std::string(sliders[i]->name) == k.key) {
          found = true;
          EXPECT_EQ(sliders[i]->current, k.value) << k.key;
        }
      EXPECT_TRUE(found) << k.key;
    }
    vekgFreeSliders(sliders, count);
  }
  // The antenna model has a fixed base, a fixed second link and two free links.
  EXPECT_STREQ(DEMO_ANTENNA_TUNING[0].key, "nPoints");
  EXPECT_EQ(DEMO_ANTENNA_TUNING[0].value, 4);
  framework.stop();
}

}  // namespace
