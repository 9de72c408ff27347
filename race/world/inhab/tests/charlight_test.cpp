// The character light on a level built in code: the colour written into an
// object's tree from the sample below it, through the curve, faded, and the
// cases where nothing changes.
#include <gtest/gtest.h>

#include "core/framework/vekcfg.h"
#include "engine/cdt/cdt.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/vis/vis.h"
#include "math/r3d.h"
#include "race/world/inhab/inhab.h"
#include "testing/framework.h"
#include "testing/level.h"

namespace {

// The three colour bytes differ, while the light writes greys with equal ones, so no result can be
// mistaken for this mark.
constexpr uint32_t kUntouched = 0xFF123456u;

// Each test gets a fresh level: a floor quad at y = 0 and a box 0.5 above it, within reach of the
// 2.0 ray. The mark goes on last, so any other colour comes from the test's own updates.
class CharLightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData | Parts::kModels}))
        << framework.failure();
    ASSERT_EQ(cdtInit(), 1);
    ASSERT_EQ(visInit(), 1);
    using drovak::testing::quadMesh;
    scene_ = drovak::testing::makeLevel({quadMesh({-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {-5, 0, -5})},
                                        BBOX{-5, -1, -5, 5, 5, 5}, 1, 1, 1, drovak::testing::FaceSource::All);
    object_ = drovak::testing::addBox(scene_, {0, 0.5f, 0}, {0.2f, 0.2f, 0.2f});
    ASSERT_NE(object_, nullptr);
    objSetColorTree(object_->tree, kUntouched);
    // 255 -> 76.5: full light shows as 0.3.
    curve_ = r3dSplCreate(R3D_SPL_HERMITE, R3D_SPL_CLAMP, 0);
    // Both keys repeat the slope between them, 76.5 / 255 = 0.3, in their last two fields.
    const r3dSPLKEYH keys[] = {{0, 0.0f, 0.0f, 0.3f, 0.3f}, {0, 255.0f, 76.5f, 0.3f, 0.3f}};
    ASSERT_EQ(r3dSplInsertKey(curve_, 0, &keys[0]), 0);
    ASSERT_EQ(r3dSplInsertKey(curve_, 1, &keys[1]), 1);
  }
  // Takes things down in the reverse order of SetUp, so the scene goes while the vis and cdt
  // modules are still up.
  void TearDown() override {
    r3dSplDestroy(curve_);
    scnDestroy(scene_);
    visTerm();
    cdtTerm();
    framework.stop();
  }
  uint32_t colour() const { return object_->tree->color; }

  drovak::testing::Framework framework;
  scnSCENE* scene_ = nullptr;
  scnINSTANCE* object_ = nullptr;
  r3dSpline* curve_ = nullptr;
};

TEST_F(CharLightTest, AFullyLitFaceWithoutACurveIsWhite) {
  for (int32_t mode : {CHARLIGHT_MODE_SPHERE, CHARLIGHT_MODE_RAY, 7}) {
    // Marks the object again, or the white left by one mode would pass for the result of the next.
    objSetColorTree(object_->tree, kUntouched);
    CharLight light;
    charLightInit(&light, mode);
    EXPECT_EQ(light.curve, nullptr);
    // A negative step takes the target at once, without a fade.
    charLightUpdate(&light, object_, nullptr, -1.0f);
    // Mode 7 is mode 0, which needs the caller's contact: none given.
    EXPECT_EQ(colour(), mode == 7 ? kUntouched : 0xFFFFFFFFu) << mode;
  }
}

TEST_F(CharLightTest, TheCurveSetsTheTargetAndTheLightFadesToward) {
  CharLight light;
  charLightInit(&light, CHARLIGHT_MODE_RAY);
  // 2.0 is the fade per second and 0.1 the distance from the target at which the fade rests.
  charLightSetup(&light, 2.0f, 0.1f, -1.0f, curve_);
  const struct {
    float dt;
    float current;
  } steps[] = {{0.1f, 0.8f},    // 1 - 2 x 0.1
               {0.2f, 0.4f},    // 0.8 - 0.4
               {0.1f, 0.4f},    // within 0.1 of 0.3: stays
               {-1.0f, 0.3f}};  // at once
  // One light runs through all rows, so each row starts from the value the row before it left.
  for (const auto& s : steps) {
    charLightUpdate(&light, object_, nullptr, s.dt);
    EXPECT_NEAR(light.current, s.current, 1e-5f) << s.dt;
    // Taken from the light's own value, since the cast truncates and a tiny rounding difference
    // could shift the byte by one. The product copies the byte into three channels: 204 = 0xCC
    // gives 0xFFCCCCCC.
    const uint32_t c = static_cast<uint32_t>(light.current * 255.0f);
    EXPECT_EQ(colour(), 0xFF000000u + c * 0x10101u) << s.dt;
  }
  EXPECT_NEAR(light.target, 0.3f, 1e-5f);
}

TEST_F(CharLightTest, NothingChangesWithoutGroundOrWhenSwitchedOff) {
  CharLight light;
  charLightInit(&light, CHARLIGHT_MODE_RAY);
  // 2.5 above the ground: the 2.0 ray finds nothing.
  scnSetPos(object_, 0, 2.5f, 0, R3D_SET);
  charLightUpdate(&light, object_, nullptr, -1.0f);
  EXPECT_EQ(colour(), kUntouched);
  // Back within reach of the ray, so only the switch can hold the colour now.
  scnSetPos(object_, 0, 0.5f, 0, R3D_SET);
  ASSERT_EQ(vekCfgAddSection(VEKCFG_APP, CHARLIGHT_SECTION), 1);
  ASSERT_NE(vekCfgAddInt(VEKCFG_APP, CHARLIGHT_SECTION, CHARLIGHT_KEY), nullptr);
  vekCfgSetInt(VEKCFG_APP, CHARLIGHT_SECTION, CHARLIGHT_KEY, 0);
  charLightUpdate(&light, object_, nullptr, -1.0f);
  EXPECT_EQ(colour(), kUntouched);
  // The same call now lights the object, which shows that the key alone stopped it.
  vekCfgSetInt(VEKCFG_APP, CHARLIGHT_SECTION, CHARLIGHT_KEY, 1);
  charLightUpdate(&light, object_, nullptr, -1.0f);
  EXPECT_EQ(colour(), 0xFFFFFFFFu);
}

TEST_F(CharLightTest, APeriodLimitsTheSamples) {
  CharLight light;
  charLightInit(&light, CHARLIGHT_MODE_SPHERE);
  charLightSetup(&light, 2.0f, 0.1f, 1.0f, nullptr);
  charLightUpdate(&light, object_, nullptr, 0.1f);  // the first update samples
  EXPECT_FLOAT_EQ(light.timer, 1.0f);
  light.target = 0.0f;  // what the next sample would overwrite
  // Nine steps make 0.9 s, short of the 1.0 period, so the planted 0 must survive.
  for (int32_t i = 0; i < 9; ++i) charLightUpdate(&light, object_, nullptr, 0.1f);
  EXPECT_FLOAT_EQ(light.target, 0.0f);
  // Brings the sum to 1.05 s, far enough past the period that rounding in the steps cannot matter.
  charLightUpdate(&light, object_, nullptr, 0.15f);  // a second gone: a new sample
  EXPECT_FLOAT_EQ(light.target, 1.0f);
}

}  // namespace
