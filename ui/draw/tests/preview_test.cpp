// The car preview on the interface harness: a box-shaped scene object in a
// scene built in code, drawn through its camera (the recorded scene-object
// calls), the viewport that follows the control, the shared turn; and the
// corner caption's line.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>

#include "engine/scn/scn.h"
#include "game/gm_messages.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"
#include "testing/level.h"
#include "testing/uiharness.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 125;

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {})) << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_PREVIEW, "GMR_AnimPreview", gmrAnimPreviewProc, UI_CONTROL_PRIORITY));
    scene = scnCreate();
    ASSERT_TRUE(scene);
    car = addBall(scene, r3dV{1.0f, 2.0f, 3.0f});
    ASSERT_TRUE(car);
    car->flags |= SCNF_NODISTCULL;
    camera = r3dCameraCreate();
    ASSERT_TRUE(camera);
    r3dCameraSetFOVV(camera, 60.0f, 4.0f / 3.0f);
    r3dCameraSetFar(camera, 100.0f);
    r3dCameraSetPosition(camera, 1.0f, 2.0f, 13.0f);  // 10 in front of the car, looking down -z
    r3dCameraUpdate(camera);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    if (camera) r3dCameraDestroy(camera);
    if (scene) scnDestroy(scene);
    ui.stop();
  }
  size_t carsDrawn() {
    ui.draw(GMR_DRAW);
    size_t n = 0;
    for (const RendCall& c : ui.calls())
      if (c.kind == RendCall::kInstance && c.object == car) ++n;
    return n;
  }

  UiHarness ui;
  scnSCENE* scene = nullptr;
  scnINSTANCE* car = nullptr;
  r3dCamera* camera = nullptr;
};

// The lower right quarter of 800 x 600 is the viewport (400, 300, 400, 300);
// moved to the upper left quarter it follows.
TEST_F(Preview, DrawsItsCarThroughItsCameraIntoItsRectangle) {
  gmpADDRESS* p = gmpDlgCreateItem(ui.dialog(), GM_CLASS_PREVIEW, 1, 0);
  ASSERT_TRUE(p);
  EXPECT_EQ(carsDrawn(), 0u);  // no car yet
  const gmpRECT lowerRight{0.5f, 0.5f, 1.0f, 1.0f};
  gmpSetRect(p, &lowerRight);
  ASSERT_EQ(gmrAnimPreviewSet(p, car, camera), 1);
  EXPECT_FLOAT_EQ(camera->viewportX, 400.0f);
  EXPECT_FLOAT_EQ(camera->viewportY, 300.0f);
  EXPECT_FLOAT_EQ(camera->viewportW, 400.0f);
  EXPECT_FLOAT_EQ(camera->viewportH, 300.0f);
  EXPECT_FLOAT_EQ(camera->nearDist, UI_PREVIEW_NEAR);
  EXPECT_EQ(carsDrawn(), 1u);
  const gmpRECT upperLeft{0.0f, 0.0f, 0.5f, 0.5f};
  gmpSetRect(p, &upperLeft);
  EXPECT_FLOAT_EQ(camera->viewportX, 0.0f);
  EXPECT_FLOAT_EQ(camera->viewportY, 0.0f);
  EXPECT_FLOAT_EQ(camera->viewportW, 400.0f);
  // Hidden it draws nothing, but its car still turns every frame.
  ASSERT_EQ(gmrAnimPreviewHide(p, 1), 1);
  EXPECT_EQ(carsDrawn(), 0u);
  r3dMSetRotY(&car->placement, 33.0f);
  ui.frame(kFrameMs);
  r3dM expected;
  r3dMSetRotY(&expected, gmrAnimPreviewAngle());
  for (int i : {0, 2, 8, 10}) EXPECT_NEAR(car->placement.m[i], expected.m[i], 1e-5f) << i;
  ASSERT_EQ(gmrAnimPreviewHide(p, 0), 1);
  EXPECT_EQ(carsDrawn(), 1u);
  EXPECT_EQ(gmrAnimPreviewSet(ui.dialog()->self, car, camera), 0);
}

// The class's frame turn moves the shared angle by 60 degrees a second, once
// a frame whatever the number of previews; the car keeps its place and turns
// about the vertical axis.
TEST_F(Preview, TheSharedAngleTurnsOnceAFrame) {
  for (int32_t n = 1; n <= 2; ++n) {
    gmpADDRESS* p = gmpDlgCreateItem(ui.dialog(), GM_CLASS_PREVIEW, n, 0);
    ASSERT_TRUE(p);
    ASSERT_EQ(gmrAnimPreviewSet(p, car, camera), 1);
  }
  const float before = gmrAnimPreviewAngle();
  ui.frame(kFrameMs);
  gmpBroadcast(GMP_TIMER_CLASS, 0, GMPB_CLASSES);
  float after = gmrAnimPreviewAngle();
  if (after < before) after += 360.0f;
  EXPECT_NEAR(after - before, 60.0f * 0.125f, 1e-3f);
  ui.frame(kFrameMs);
  r3dV pos;
  r3dMGetPos(&car->placement, &pos);
  EXPECT_FLOAT_EQ(pos.x, 1.0f);
  EXPECT_FLOAT_EQ(pos.y, 2.0f);
  EXPECT_FLOAT_EQ(pos.z, 3.0f);
  const float a = gmrAnimPreviewAngle() * 3.14159265f / 180.0f;
  EXPECT_NEAR(std::fabs(car->placement.m[0]), std::fabs(std::cos(a)), 1e-5f);
  EXPECT_NEAR(car->placement.m[5], 1.0f, 1e-5f);  // the vertical axis stays
  // Three seconds more is half a turn: the angle stays in (-180, 180].
  gmrAnimPreviewTurn(3.0f);
  EXPECT_GT(gmrAnimPreviewAngle(), -180.0f);
  EXPECT_LE(gmrAnimPreviewAngle(), 180.0f);
}

// The caption's rectangle ends at y 0.075 (45 of 600), from x 20 to 300:
// two white rows, then the black shadow below and at the right end.
TEST_F(Preview, CornerCaptionLine) {
  ui.draw();
  gmrDrawCornerCaption(1);
  std::vector<RendCall> lines;
  for (const RendCall& c : ui.calls())
    if (c.kind == RendCall::kScreenLine) lines.push_back(c);
  ASSERT_EQ(lines.size(), 4u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(lines[i].vertices[0].y, 45.0f + static_cast<float>(i), 0.01f);
    EXPECT_NEAR(lines[i].vertices[0].x, 20.0f, 0.01f);
    EXPECT_NEAR(lines[i].vertices[1].x, 300.0f, 0.01f);
    EXPECT_EQ(lines[i].vertices[0].color, 0xFFFFFFFFu);
  }
  EXPECT_EQ(lines[2].vertices[0].color, 0xFF000000u);
}

}  // namespace
