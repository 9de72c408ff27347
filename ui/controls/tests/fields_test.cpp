// The input fields on the interface harness: frames of 0.125 s (exact in
// binary), menu actions and mouse points sent as the input layer sends them,
// the notifications the dialog received, the sounds the fake heard on the
// control channels and the quads the 2D layer drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "modeldb/mod.h"
#include "testing/soundfake.h"
#include "testing/uiharness.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
#include "ui/ui.h"
#include "ui/ui_local.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 125;
constexpr float kW = UiHarness::kScreenWidth;
constexpr int32_t kControlSounds = 8;
// A field across the screen's lower half: caption on the left 40 %.
constexpr gmpRECT kRect{0.1f, 0.5f, 0.9f, 0.56f};
constexpr float kSplit = 0.4f;

class Fields : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {UI_TEX_ARROWS}))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_ENUM, "GMR_Enum", gmrEnumProc, UI_CONTROL_PRIORITY));
    // The control channels, as the interface's load makes them from "Control sounds".
    modOBJECT* root = modCreate(MOD_EMPTY);
    modOBJECT* set = modCreate(MOD_SNDCHANNEL);
    ASSERT_TRUE(root && set);
    modSetName(set, "Control sounds");
    modAttach(set, root);
    for (int32_t i = 0; i < kControlSounds; ++i) {
      modOBJECT* sound = modCreate(MOD_SOUND);
      ASSERT_TRUE(sound);
      modSetName(sound, ("s" + std::to_string(i)).c_str());
      modAttach(sound, set);
    }
    _gmrMakeMenuChannels(root);
    modDestroy(root);
  }
  void TearDown() override {
    _gmrDeleteMenuChannels();
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    ui.stop();
  }
  static size_t heard(int32_t number) {
    size_t n = 0;
    for (const FakeChannel* c : fakeChannelsOf("Control sounds"))
      n += static_cast<size_t>(std::count(c->played.begin(), c->played.end(), number));
    return n;
  }
  // A focusable field of the class at kRect, the dialog's current item.
  gmpADDRESS* makeField(uint32_t classId, int32_t number = 1) {
    gmpADDRESS* f = gmpDlgCreateItem(ui.dialog(), classId, number, GMPA_TABSTOP);
    if (!f) return nullptr;
    gmpSetRect(f, &kRect);
    EXPECT_EQ(gmpDlgSetCurItem(ui.dialog(), f), 1);
    return f;
  }
  // The mouse moved to (x, y) and, with `click`, the left button pressed there.
  static void mouse(gmpADDRESS* f, float x, float y, bool click) {
    const float p[2] = {x, y};
    gmpSend(f, GM_MSG_CURSOR_MOVE, p, nullptr);
    if (click) gmpSend(f, GM_MSG_LEFT_DOWN, p, nullptr);
  }
  static int32_t noticeInt(const UiHarness::Notice& n) { return *reinterpret_cast<const int32_t*>(n.param); }

  UiHarness ui;
};

// ---- enumeration ----

gmpADDRESS* fill(gmpADDRESS* e, int32_t n) {
  static const char* const names[] = {"ZERO", "ONE", "TWO", "THREE", "FOUR", "FIVE"};
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(gmrEnumAddItem(e, reinterpret_cast<vekPtrInt>(names[i]), 10 * i), i);
  return e;
}

// Stepping back from the first item: with wrap the last one at once
// (notified, the step sound), without wrap nothing; one item ignores the
// arrows and stays silent.
TEST_F(Fields, EnumStepsWrapOrStop) {
  struct Case {
    int32_t items, wrap, chosen;
    size_t notices, sounds;
  } cases[] = {{5, 1, 4, 1, 1}, {5, 0, 0, 0, 0}, {1, 1, 0, 0, 0}};
  int32_t number = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(number);
    gmpADDRESS* e = fill(makeField(GM_CLASS_ENUM, number++), c.items);
    const size_t before = ui.notices().size();
    const size_t stepsBefore = heard(UI_SOUND_STEP);
    ASSERT_EQ(gmrEnumSetWrap(e, c.wrap), 1);
    EXPECT_TRUE(ui.menuActions({GM_MENU_LEFT}));
    EXPECT_EQ(gmrEnumGetCurrent(e), c.chosen);
    ASSERT_EQ(ui.notices().size() - before, c.notices);
    if (c.notices) {
      EXPECT_EQ(ui.notices().back().sender, e);
      EXPECT_EQ(noticeInt(ui.notices().back()), c.chosen);
      EXPECT_EQ(gmrEnumGetPrevious(e), 0);
    }
    EXPECT_EQ(heard(UI_SOUND_STEP) - stepsBefore, c.sounds);
  }
}

// With the notification held back, three quick steps (a frame apart) send
// one notification, of the last choice, two frames after the animation
// reached it: the shown item moves 5 items a second (0.625 a frame) from 0
// toward 3 and is within a step of it in the fifth frame, which ends the
// change; the seventh frame notifies.
TEST_F(Fields, EnumDeferredNotifiesOnceAfterTheAnimation) {
  gmpADDRESS* e = fill(makeField(GM_CLASS_ENUM), 5);
  ASSERT_EQ(gmrEnumSetDeferred(e, 1), 1);
  const uint32_t start = gmpFrameCount;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(ui.menuActions({GM_MENU_RIGHT}));
    ui.frame(kFrameMs);
  }
  EXPECT_EQ(gmrEnumGetCurrent(e), 3);
  EXPECT_TRUE(ui.notices().empty());
  ui.frames(10, kFrameMs);
  ASSERT_EQ(ui.notices().size(), 1u);
  EXPECT_EQ(ui.notices()[0].frame - start, 7u);
  EXPECT_EQ(noticeInt(ui.notices()[0]), 3);
}

// The 81st item is refused; the last of two items sharing a value is chosen
// by that value, the first when none has it; texts are found ignoring case.
TEST_F(Fields, EnumItemsAndChoiceByValue) {
  gmpADDRESS* e = makeField(GM_CLASS_ENUM);
  for (int32_t i = 0; i < UI_ENUM_ITEMS; ++i)
    ASSERT_EQ(gmrEnumAddItem(e, reinterpret_cast<vekPtrInt>("ITEM"), i % 7), i);
  EXPECT_EQ(gmrEnumAddItem(e, reinterpret_cast<vekPtrInt>("MORE"), 0), -1);
  EXPECT_EQ(gmrEnumGetCount(e), UI_ENUM_ITEMS);
  ASSERT_EQ(gmrEnumSetCurrentByValue(e, 3, 0), 1);
  EXPECT_EQ(gmrEnumGetCurrent(e), 73);  // 3 + 7 x 10, the last below 80
  ASSERT_EQ(gmrEnumSetCurrentByValue(e, 99, 0), 1);
  EXPECT_EQ(gmrEnumGetCurrent(e), 0);
  EXPECT_EQ(gmrEnumSetCurrent(e, UI_ENUM_ITEMS, 0), 0);
  EXPECT_EQ(gmrEnumGetValue(e, 75), 5);
  EXPECT_EQ(gmrEnumGetValue(e, -1), 0);
  ASSERT_EQ(gmrEnumClear(e), 1);
  fill(e, 3);
  EXPECT_EQ(gmrEnumFindText(e, "two"), 2);
  EXPECT_EQ(gmrEnumFindText(e, "SIX"), -1);
  EXPECT_TRUE(ui.notices().empty());
  // Not an enumeration.
  EXPECT_EQ(gmrEnumGetCurrent(ui.dialog()->self), -1);
  EXPECT_EQ(gmrEnumAddItem(nullptr, reinterpret_cast<vekPtrInt>("X"), 0), -1);
}

// A click on the right arrow steps forward, one on the left arrow back: the
// arrows are 32-pixel squares at the ends of the value area (x 0.42..0.9);
// without wrap the left arrow at the first item shows the disabled cell.
TEST_F(Fields, EnumArrowsByMouseAndTheirCells) {
  gmpADDRESS* e = fill(makeField(GM_CLASS_ENUM), 3);
  ASSERT_EQ(gmrEnumSetSplit(e, kSplit), 1);
  EXPECT_EQ(gmrEnumSetSplit(e, 1.5f), 0);
  ASSERT_EQ(gmrEnumSetWrap(e, 0), 1);
  const float valueLeft = kRect.x0 + kSplit * (kRect.x1 - kRect.x0);  // 0.42
  const float y = 0.53f, arrow = 32.0f / kW;
  mouse(e, kRect.x1 - 0.5f * arrow, y, true);
  EXPECT_EQ(gmrEnumGetCurrent(e), 1);
  mouse(e, valueLeft + 0.5f * arrow, y, true);
  EXPECT_EQ(gmrEnumGetCurrent(e), 0);
  mouse(e, 0.5f * (valueLeft + kRect.x1), y, true);  // the text: no step
  EXPECT_EQ(gmrEnumGetCurrent(e), 0);
  ASSERT_EQ(ui.notices().size(), 2u);
  ui.frames(4, kFrameMs);
  std::vector<DrawnQuad> arrows;
  for (const DrawnQuad& q : ui.draw(GMR_DRAW))
    if (q.name == UI_TEX_ARROWS) arrows.push_back(q);
  // The caption's arrow mark is not drawn without a caption: glow and arrow per side.
  ASSERT_EQ(arrows.size(), 4u);
  EXPECT_NEAR(arrows[1].rect.left, valueLeft, 1e-4);
  EXPECT_NEAR(arrows[1].rect.right - arrows[1].rect.left, arrow, 1e-4);
  EXPECT_FLOAT_EQ(arrows[1].uv.top, 0.5f);  // disabled: the lower right cell
  EXPECT_NEAR(arrows[3].rect.right, kRect.x1, 1e-4);
  EXPECT_FLOAT_EQ(arrows[3].uv.top, 0.0f);  // the right arrow can still step
}

}  // namespace
