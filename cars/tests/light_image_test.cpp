// The car light on the OpenGL device (headless llvmpipe) through the whole
// driver, with the demo tuning ("AmbientI" 80, "DirectI" 200, the first two
// detail switches at about 5 and 10 m): a lit white quad drawn under the light a
// car of detail level 0 sets up shows the ambient grey plus the direct light
// at its angle; between the two switch distances both fade, the ambient
// toward full white and the direct light toward none, and beyond the second
// the quad is flat white.
#include "cars/tests/car_fixture.h"

#include "engine/d3d8/tests/d3d8r_rig.h"

#include <memory>

namespace {

constexpr int32_t kAmbientI = 80, kDirectI = 200;

class LightImageTest : public cartest::TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    loadDemoTuning();
    vekCfgAddSection(VEKCFG_APP, "Video");
    vekCfgAddInt(VEKCFG_APP, "Video", "VIDEO_Light")->data.i = 1;
    if (!rig_.open(true, RHW_OPT_HWLIGHTS)) GTEST_SKIP() << "no OpenGL device";
    car_ = std::make_unique<carCAR_DATA>();
    car_->lightLevel = 1.0f;
  }
  void TearDown() override {
    rendEnableLight(-1, 0);
    rig_.close();
    TuningTest::TearDown();
  }

  // The middle pixel of a lit white quad drawn under the light of a level-0
  // car `distance` from the camera.
  int litAt(float distance) {
    gmCAMERA camera{};
    camera.camera.matrix = r3dMIdentity;
    car_->body.position = {0.0f, 0.0f, distance};
    objINSTANCE* quad = rig_.quad({}, 5.0f, 0xFFFFFFFF, 0, 0x40000);
    rig_.begin();
    carRenderLight(&camera, car_.get(), 0, 1);
    rendDrawObj(quad, -1, 0, quad->faceCount);
    carRenderLight(&camera, car_.get(), 0, 0);
    rig_.end();
    rig_.clearObjects();
    return int(rig_.pixel(32, 32) & 0xFF);
  }

  d3d8rtest::Rig rig_;
  std::unique_ptr<carCAR_DATA> car_;
};

TEST_F(LightImageTest, TheCarLightFadesBetweenTheFirstTwoSwitchDistances) {
  const float d1 = carGetRenderParams()->lodDist[0], d2 = carGetRenderParams()->lodDist[1];
  ASSERT_GT(d2, d1 + 1.0f);
  // Nearer than d1: the ambient grey and the direct light at the quad's
  // angle k (the light falls 60 degrees below the horizon, so k is well
  // between 0 and 1).
  const int near = litAt(1.0f);
  const float k = float(near - kAmbientI) / float(kDirectI);
  EXPECT_GT(k, 0.1f) << near;
  EXPECT_LT(k, 0.9f) << near;
  // Half way between d1 and d2 (u = 0.5): ambient 255 - 0.5 (255 - 80),
  // direct 100 at the same angle.
  EXPECT_NEAR(litAt(0.5f * (d1 + d2)), 167.5f + 0.5f * kDirectI * k, 3.0f);
  // A quarter of the way (u = 0.75).
  EXPECT_NEAR(litAt(d1 + 0.25f * (d2 - d1)), 123.75f + 0.75f * kDirectI * k, 3.0f);
  // Beyond d2: flat white.
  EXPECT_NEAR(litAt(d2 + 1.0f), 255, 2);
}

}  // namespace
