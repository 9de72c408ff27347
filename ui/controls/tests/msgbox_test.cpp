// The message box on the interface harness: a box pushed over an owner
// screen, opened and closed on drawn frames of 0.125 s, its result as the
// owner hears it, the dimming and the frame on the recorded quads.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "testing/uiharness.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 125;
constexpr float kW = UiHarness::kScreenWidth, kH = UiHarness::kScreenHeight;
constexpr int32_t kResult = 10062;

// What the owner screen heard: one entry per GMR_MSGBOX_RESULT, the value
// behind its parameter or -1 for none.
std::vector<int32_t> g_heard;

int32_t ownerProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  if (message == GMR_MSGBOX_RESULT) {
    const int32_t* value = GMR_MSGBOX_RESULT.read(param);
    g_heard.push_back(value ? *value : -1);
    return 1;
  }
  return gmDefDialogProc(message, sender, param, userData, self);
}

class MsgBox : public ::testing::Test {
 protected:
  void SetUp() override {
    g_heard.clear();
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {UI_TEX_PANEL}))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_STATIC, "GMR_Static", gmrStaticProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_MSGBOX_BUTTON, "GMR_MsgBoxButton", gmrMsgBoxButtonProc, UI_CONTROL_PRIORITY));
    owner = gmpPushDialog(ownerProc, 0, 0);
    ASSERT_TRUE(owner);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    ui.stop();
  }
  // One frame as the game runs it: the timers, then the top dialog drawn.
  std::vector<DrawnQuad> step() {
    ui.frame(kFrameMs);
    return UiHarness::drawnQuads(ui.drawScreen());
  }
  gmpDIALOG* open(int32_t second) {
    if (gmrMessageBox(owner, 42110, 10062, second, kResult) != 1) return nullptr;
    gmpDIALOG* box = gmpGetTopDialog();
    return box != owner ? box : nullptr;
  }

  UiHarness ui;
  gmpDIALOG* owner = nullptr;
};

// The box's pieces sit where its 378 x 146 pixels centred on 800 x 600 put
// them; the dimming rises by 635 x time while it opens (0.125 s: alpha 79)
// and nothing else is drawn until it is shown (alpha 127 from then).
TEST_F(MsgBox, OpensOverADimmedScreenWithItsButtonsPlaced) {
  gmpDIALOG* box = open(0);
  ASSERT_TRUE(box);
  gmpADDRESS* first = gmpDlgFindItem(box, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_FIRST);
  ASSERT_TRUE(first);
  EXPECT_FALSE(gmpDlgFindItem(box, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_SECOND));
  // One button: centred, 135 x 36, its bottom 28 above the box's (373).
  EXPECT_FLOAT_EQ(first->rect.x0 * kW, 332.5f);
  EXPECT_FLOAT_EQ(first->rect.x1 * kW, 467.5f);
  EXPECT_FLOAT_EQ(first->rect.y1 * kH, 345.0f);
  gmpADDRESS* text = gmpDlgFindItem(box, GM_CLASS_STATIC, UI_MSGBOX_TEXT);
  ASSERT_TRUE(text);
  EXPECT_FLOAT_EQ(text->rect.y1 * kH, 373.0f - 64.0f);

  std::vector<DrawnQuad> q = step();
  ASSERT_EQ(q.size(), 1u);  // the dimming alone
  EXPECT_EQ(q[0].colour, (79u << 24) | 0x20u);
  q = step();  // 0.25 s: shown
  bool left = false, right = false;
  for (const DrawnQuad& d : q) {
    if (d.name != UI_TEX_PANEL) continue;
    // Side pieces of 0.16 x 800 = 128 pixels from the box's edges 211 and 589.
    if (std::abs(d.rect.left * kW - 211.0f) < 0.01f && std::abs(d.rect.right * kW - 339.0f) < 0.01f) left = true;
    if (std::abs(d.rect.left * kW - 461.0f) < 0.01f && std::abs(d.rect.right * kW - 589.0f) < 0.01f) right = true;
  }
  EXPECT_TRUE(left && right);
  EXPECT_EQ(q[0].colour, (127u << 24) | 0x20u);
}

// Each way of closing: what the owner hears once the 0.2 s closing ran out.
TEST_F(MsgBox, ResultsOfOneAndTwoButtonsAndBack) {
  enum How { kAccept, kClickFirst, kClickSecond, kBack };
  const struct {
    int32_t second;
    How how;
    int32_t heard;
  } cases[] = {
      {0, kAccept, kResult},     {0, kClickFirst, kResult}, {0, kBack, kResult},
      {10009, kAccept, kResult}, {10009, kClickSecond, -1}, {10009, kBack, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "second " << c.second << " how " << c.how);
    g_heard.clear();
    gmpDIALOG* box = open(c.second);
    ASSERT_TRUE(box);
    step();
    step();
    const float point[2] = {0.5f, 0.5f};
    switch (c.how) {
      case kAccept:
        gmpDlgSetCurItem(box, gmpDlgFindItem(box, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_FIRST));
        EXPECT_TRUE(ui.menuActions({GM_MENU_ACCEPT}));
        break;
      case kClickFirst:
      case kClickSecond: {
        const int32_t id = c.how == kClickFirst ? UI_MSGBOX_FIRST : UI_MSGBOX_SECOND;
        gmpSend(gmpDlgFindItem(box, GM_CLASS_MSGBOX_BUTTON, id), GM_MSG_LEFT_DOWN, point, nullptr);
        break;
      }
      case kBack: ui.menuActions({GM_MENU_CANCEL}); break;
    }
    // A second press while closing changes nothing.
    ui.menuActions({GM_MENU_CANCEL});
    step();  // 0.075 s left
    EXPECT_EQ(gmpGetTopDialog(), box);
    EXPECT_TRUE(g_heard.empty());
    step();
    EXPECT_EQ(gmpGetTopDialog(), owner);
    EXPECT_EQ(g_heard, std::vector<int32_t>{c.heard});
    ui.frames(6, kFrameMs);  // the fade's end finds no box
    EXPECT_EQ(g_heard.size(), 1u);
  }
}

// The fade of the box's own address ends the box even when no frame was
// drawn meanwhile, and the owner still hears the result once.
TEST_F(MsgBox, ClosesWithoutDrawnFrames) {
  gmpDIALOG* box = open(10009);
  ASSERT_TRUE(box);
  step();
  step();
  gmpDlgSetCurItem(box, gmpDlgFindItem(box, GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_FIRST));
  EXPECT_TRUE(ui.menuActions({GM_MENU_ACCEPT}));
  ui.frames(5, kFrameMs);
  EXPECT_EQ(gmpGetTopDialog(), owner);
  EXPECT_EQ(g_heard, std::vector<int32_t>{kResult});
}

TEST_F(MsgBox, ButtonCaptionRefusesOtherClasses) {
  EXPECT_EQ(gmrMsgBoxButtonSetCaption(nullptr, 1, 1), 0);
  EXPECT_EQ(gmrMsgBoxButtonSetCaption(owner->self, 1, 1), 0);
}

}  // namespace
