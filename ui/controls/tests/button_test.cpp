// The button on the interface harness: straight-line curves written as
// files, frames of 0.125 s (exact in binary), the quads the 2D layer drew
// and the sounds the fake heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "game/gm_messages.h"
#include "testing/uiharness.h"
#include "ui/controls/ui_controls.h"
#include "ui/ui.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 125;
constexpr float kFrame = 0.125f;
constexpr gmpRECT kRect{0.1f, 0.2f, 0.6f, 0.26f};

std::vector<std::string> sharedTextures() {
  std::vector<std::string> t = {UI_BUTTON_FACE, UI_BUTTON_RADIO_FACE, UI_BUTTON_RACE_FACE, UI_BUTTON_BACK_FACE,
                                UI_BUTTON_FLARE};
  for (int i = 1; i <= UI_BUTTON_BARS; ++i) t.push_back("ButtonPodl_right_" + std::to_string(i));
  return t;
}

class Button : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), sharedTextures()))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_BUTTON, "GMR_Button", gmrButtonProc, UI_CONTROL_PRIORITY));
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    ui.stop();
  }
  // Every curve rises from 0 at t = 0 to 1 at t = 1, but the focus-out
  // curve, which falls from 1 to 0.
  void writeCurves(const char* skip = nullptr) {
    for (const char* name : uiButtonSplineNames) {
      if (skip && std::string(name) == skip) continue;
      const bool falls = std::string(name) == UI_BUTTON_SPLINE_UNFOCUS;
      ASSERT_TRUE(ui.writeCurve(name, {{0.0f, falls ? 1.0f : 0.0f}, {1.0f, falls ? 0.0f : 1.0f}}));
    }
    ASSERT_TRUE(ui.loadCurves());
  }
  // A visible, focusable slot button (look 0) at kRect, its fade-in run out.
  gmpADDRESS* makeButton(int32_t number) {
    gmpADDRESS* b = gmpDlgCreateItem(ui.dialog(), GM_CLASS_BUTTON, number, GMPA_TABSTOP);
    if (!b) return nullptr;
    gmpSetRect(b, &kRect);
    gmrButtonSetStyle(b, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(gmpSend(b, GMR_FADE_IN, nullptr, nullptr), 1);
    for (int i = 0; i < 5; ++i) step();
    return b;
  }
  std::vector<DrawnQuad> step() {
    ui.frame(kFrameMs);
    return ui.draw();
  }
  static const DrawnQuad* quadOf(const std::vector<DrawnQuad>& quads, const std::string& texture, size_t nth = 0) {
    for (const DrawnQuad& q : quads)
      if (q.name == texture && nth-- == 0) return &q;
    return nullptr;
  }

  UiHarness ui;
};

// Focus-in starts the frame after the focus comes; 0.6 s later the face
// rests 0.1 (the focus curve at 1, times 0.1) to the left, lit. Halfway
// through the flare rides the face's top edge.
TEST_F(Button, FocusInSlidesTheFaceAlongTheCurve) {
  writeCurves();
  gmpADDRESS* b = makeButton(1);
  ASSERT_TRUE(b);
  const uiREGION normal = *uiButtonRegion(UI_BUTTON_FACE, 0, UI_CELL_NORMAL);
  const uiREGION lit = *uiButtonRegion(UI_BUTTON_FACE, 0, UI_CELL_LIT);
  auto rest = ui.draw();
  const DrawnQuad* face = quadOf(rest, UI_BUTTON_FACE);
  ASSERT_TRUE(face);
  EXPECT_NEAR(face->rect.left, kRect.x0, 1e-3);
  EXPECT_NEAR(face->uv.top, normal.v0, 1e-4);
  // The bar sits at x 0.68..1 around the button's middle.
  const DrawnQuad* bar = quadOf(rest, "ButtonPodl_right_1");
  ASSERT_TRUE(bar);
  EXPECT_NEAR(bar->rect.left, 0.68f, 1e-3);
  EXPECT_NEAR(bar->rect.top, 0.23f - 0.0291667f, 2e-3);

  ASSERT_EQ(gmpDlgSetCurItem(ui.dialog(), b), 1);
  step();             // the focus time crosses 0: focus-in starts at time 0
  step();             // 0.125
  auto mid = step();  // 0.25
  const float t = 2 * kFrame / UI_BUTTON_ANIM_TIME;
  face = quadOf(mid, UI_BUTTON_FACE);
  ASSERT_TRUE(face);
  EXPECT_NEAR(face->rect.left, kRect.x0 - 0.1f * t, 2e-3);
  const DrawnQuad* flare = quadOf(mid, UI_BUTTON_FLARE);
  ASSERT_TRUE(flare);
  EXPECT_NEAR(flare->rect.left, face->rect.left + 0.2f * t, 2e-3);
  EXPECT_NEAR(flare->rect.top, face->rect.top, 2e-3);
  EXPECT_NEAR(static_cast<float>(flare->colour >> 24), 255.0f - 255.0f * t, 1.5f);
  for (int i = 0; i < 3; ++i) step();  // 0.375, 0.5, 0.625: ended
  auto after = ui.draw();
  face = quadOf(after, UI_BUTTON_FACE);
  ASSERT_TRUE(face);
  EXPECT_NEAR(face->rect.left, kRect.x0 - 0.1f, 2e-3);
  EXPECT_NEAR(face->uv.top, lit.v0, 1e-4);
  EXPECT_FALSE(quadOf(after, UI_BUTTON_FLARE));
  // The tail fills from the face's right edge to the screen's with the last texel column.
  const DrawnQuad* tail = quadOf(after, UI_BUTTON_FACE, 1);
  ASSERT_TRUE(tail);
  EXPECT_NEAR(tail->rect.left, face->rect.right, 2e-3);
  EXPECT_NEAR(tail->rect.right, 1.0f, 2e-3);
  EXPECT_NEAR(tail->uv.left, lit.u1, 1e-4);
}

// A press while the focus-in runs waits for it (0.6 s), then runs the press
// from 0.4 to past 0.6 (two frames) and notifies once; the dialog stays
// locked meanwhile.
TEST_F(Button, APressDuringFocusInNotifiesOnceAfterTheAnimations) {
  writeCurves();
  gmpADDRESS* b = makeButton(7);
  ASSERT_TRUE(b);
  ASSERT_EQ(gmpDlgSetCurItem(ui.dialog(), b), 1);
  step();  // focus-in starts
  step();  // 0.125
  const float point[2] = {0.3f, 0.23f};
  EXPECT_EQ(gmpSend(b, GM_MSG_LEFT_DOWN, point, nullptr), 1);
  EXPECT_EQ(gmpDlgIsLocked(ui.dialog()), 1);
  const uint32_t pressedAt = gmpFrameCount;
  for (int i = 0; i < 12 && ui.notices().empty(); ++i) step();
  ASSERT_EQ(ui.notices().size(), 1u);
  EXPECT_EQ(ui.notices()[0].sender, b);
  // Focus-in: 0.25 .. 0.75 > 0.6 is four more frames; the press 0.525, 0.65: two.
  EXPECT_EQ(ui.notices()[0].frame - pressedAt, 6u);
  EXPECT_EQ(gmpDlgIsLocked(ui.dialog()), 0);
  EXPECT_EQ(gmrButtonGetCode(b), 0);
  for (int i = 0; i < 8; ++i) step();
  EXPECT_EQ(ui.notices().size(), 1u);
}

TEST_F(Button, ASelectedRadioButtonIgnoresPressAndFocus) {
  writeCurves();
  gmpADDRESS* b = makeButton(3);
  ASSERT_TRUE(b);
  gmrButtonSetStyle(b, nullptr, 0, 0, 1, 0);
  ASSERT_EQ(gmrButtonSelect(b), 1);
  EXPECT_FALSE(b->flags & GMPA_TABSTOP);
  EXPECT_EQ(gmpSend(b, GM_MSG_LEFT_DOWN, nullptr, nullptr), 1);
  ASSERT_EQ(gmpDlgSetCurItem(ui.dialog(), b), 1);
  auto quads = step();
  for (int i = 0; i < 8; ++i) quads = step();
  EXPECT_TRUE(ui.notices().empty());
  EXPECT_EQ(gmpDlgIsLocked(ui.dialog()), 0);
  const DrawnQuad* face = quadOf(quads, UI_BUTTON_RADIO_FACE);
  ASSERT_TRUE(face);
  EXPECT_NEAR(face->uv.top, uiButtonRegion(UI_BUTTON_RADIO_FACE, 0, UI_CELL_LIT)->v0, 1e-4);
  // Selected: resting one focus shift to the left.
  EXPECT_NEAR(face->rect.left, kRect.x0 - 0.1f, 2e-3);
  EXPECT_EQ(gmrButtonUnselect(b), 1);
  EXPECT_TRUE(b->flags & GMPA_TABSTOP);
  // Setters refuse another class's address.
  EXPECT_EQ(gmrButtonSelect(ui.dialog()->self), 0);
}

TEST_F(Button, FadeParamsOtherThanScreenOrPageAreRefused) {
  writeCurves();
  gmpADDRESS* b = makeButton(2);
  ASSERT_TRUE(b);
  const int32_t two = 2, page = 1;
  EXPECT_EQ(gmpSend(b, GMR_FADE_IN, &two, nullptr), 0);
  EXPECT_EQ(gmpSend(b, GMR_FADE_OUT, &two, nullptr), 0);
  EXPECT_TRUE(quadOf(ui.draw(), UI_BUTTON_FACE));
  // A page fade-out: 0.5 s, then the button is gone.
  EXPECT_EQ(gmpSend(b, GMR_FADE_OUT, &page, nullptr), 1);
  std::vector<DrawnQuad> quads;
  for (int i = 0; i < 5; ++i) quads = step();
  EXPECT_FALSE(quadOf(ui.draw(), UI_BUTTON_FACE));
}

TEST_F(Button, AMissingCurveFileIsNamedAndTheButtonStillWorks) {
  writeCurves(UI_BUTTON_SPLINE_BLINK);
  ui.framework.reports.clear();
  gmpADDRESS* b = makeButton(4);
  ASSERT_TRUE(b);
  EXPECT_TRUE(ui.framework.reports.error("BUTTON: can't find spline: ButtonBlickSpline"));
  EXPECT_TRUE(quadOf(ui.draw(), UI_BUTTON_FACE));
}

}  // namespace
