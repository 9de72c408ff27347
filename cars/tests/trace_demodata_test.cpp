// The demo data's contract with the wheel traces, the wake and the dirt
// layer: the demo car's model names every texture they look up, each with
// its picture of the documented colour, and the traces' tuning section holds
// its four keys, none negative (they are read unsigned).
#include "cars/tests/car_fixture.h"

#include "cars/car_trace.h"
#include "modeldb/pictures/pxa.h"

#include <strings.h>

#include <cmath>

namespace {

using cartest::demoFolder;
using cartest::TuningTest;

std::string path(const char* dir, const std::string& name) { return demoFolder() + "/" + dir + "/" + name; }

std::string numbered(const char* pattern, int32_t n) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, n);
  return name;
}

TEST_F(TuningTest, TheCarBringsItsTraceWakeAndDirtTextures) {
  ASSERT_TRUE(framework.start({.parts = drovak::testing::Parts::kModels})) << framework.failure();
  modOBJECT* db = modbLoadPath(path(DEMO_MODEL_DIR, DEMO_CAR_DB).c_str());
  ASSERT_NE(db, nullptr);
  modOBJECT* model = modFindName(db, DEMO_CAR_MODEL, MOD_MODEL, 0);
  ASSERT_NE(model, nullptr);
  std::vector<std::pair<std::string, uint32_t>> wanted;
  for (int32_t n = 1; n <= CAR_TRACE_TEXTURES; ++n)
    wanted.emplace_back(numbered(CAR_TRACE_TEXTURE_PATTERN, n), DEMO_TRACE_TEXTURE_ARGB);
  wanted.emplace_back(CAR_DIRT_CLEAN_TEXTURE, DEMO_DIRT_ARGB[0]);
  for (int32_t n = 1; n < DEMO_DIRT_LEVELS; ++n)
    wanted.emplace_back(numbered("dirt_car1_%d", n), DEMO_DIRT_ARGB[n]);
  for (const char* wake : {DEMO_WAKE_TEXTURE, DEMO_WAKE_TEXTURE "_alpha"}) wanted.emplace_back(wake, 0);
  for (const auto& [name, argb] : wanted) {
    ASSERT_NE(modFindName(model, name.c_str(), MOD_GLBTEXTURE, 0), nullptr) << name;
    pxaPICTURE* picture = pxaLoadPicture(path(DEMO_TEXTURE_DIR, name + ".pxa").c_str());
    ASSERT_NE(picture, nullptr) << name;
    imPIXEL p{};
    pxaGetImPixel(picture, 1, 1, 0, &p);
    pxaDestroyImage(picture);
    if (name.rfind(DEMO_WAKE_TEXTURE, 0) == 0) continue;
    EXPECT_EQ(std::lround(p.a * 255.0f), argb >> 24) << name;
    EXPECT_EQ(std::lround(p.r * 255.0f), argb >> 16 & 0xFF) << name;
  }
  // The dirt grows more opaque level by level: the first level is the clean car.
  EXPECT_EQ(DEMO_DIRT_ARGB[0] >> 24, 0u);
  for (int32_t n = 1; n < DEMO_DIRT_LEVELS; ++n) EXPECT_GT(DEMO_DIRT_ARGB[n] >> 24, DEMO_DIRT_ARGB[n - 1] >> 24);
  modDestroy(db);
  EXPECT_TRUE(framework.stop(drovak::testing::Parts::kModels));
}

TEST_F(TuningTest, TheTraceSectionHoldsItsKeysUnsigned) {
  vekSlider** sliders = nullptr;
  const int32_t n = vekgReadSliders(path(DEMO_SLIDER_DIR, CAR_TRACE_SECTION ".ini").c_str(), &sliders);
  ASSERT_EQ(n, 4);
  for (const char* key : {"timeLife", "maxLen", "scaleCoeff", "maxHeight"}) {
    const vekSlider* found = nullptr;
    for (int32_t i = 0; i < n; ++i)
      if (strcasecmp(sliders[i]->name, key) == 0) found = sliders[i];
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(found->flags & VEK_SLIDER_FLOAT, 0u) << key;
    EXPECT_GT(found->current, 0) << key;
  }
  vekgFreeSliders(sliders, n);
}

}  // namespace
