// The input fields on the interface harness: frames of 0.125 s (exact in
// binary), menu actions and mouse points sent as the input layer sends them,
// the notifications the dialog received, the sounds the fake heard on the
// control channels and the quads the 2D layer drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "engine/font/font.h"
#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "game/settings/gm_layout.h"
#include "modeldb/mod.h"
#include "platform/input8/input8.h"
#include "platform/win/wintext.h"
#include "services/input/inp.h"
#include "testing/soundfake.h"
#include "testing/uiharness.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/sound/ui_sound.h"
#include "ui/tests/menu_channels.h"
#include "ui/ui.h"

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
    ASSERT_TRUE(
        ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {UI_TEX_ARROWS, UI_SLIDER_SKIN}))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_ENUM, "GMR_Enum", gmrEnumProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_SLIDER, "GMR_Slider", gmrSliderProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_EDIT, "GMR_Edit", gmrEditProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_HOTKEY, "GMR_HotKey", gmrHotKeyProc, UI_CONTROL_PRIORITY));
    // The control channels, as the interface's load makes them from "Control sounds".
    ASSERT_TRUE(drovak::testing::makeMenuChannels("Control sounds", kControlSounds));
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

// The value width narrows the value area (x 0.42..0.9) on both sides, but
// never so far that the widest item's text (measured in the enumeration's
// font, 40 pixels in from each end of the area) would be cut: narrowed to a
// fifth, the arrows stand as far apart as "THREE" needs; an "I" lets a half
// stay a half.
TEST_F(Fields, EnumValueWidthNeverCutsTheWidestItem) {
  fontFONT* font = ui.captionFont();
  ASSERT_TRUE(font);
  gmpADDRESS* e = fill(makeField(GM_CLASS_ENUM), 4);
  ASSERT_EQ(gmrEnumSetup(e, 0, font, kSplit, 0), 1);
  const float valueLeft = kRect.x0 + kSplit * (kRect.x1 - kRect.x0), middle = 0.5f * (valueLeft + kRect.x1);
  const auto leftArrow = [&] {
    std::vector<DrawnQuad> arrows;
    for (const DrawnQuad& q : ui.draw(GMR_DRAW))
      if (q.name == UI_TEX_ARROWS) arrows.push_back(q);
    return arrows.size() == 4 ? arrows[1].rect.left : -1.0f;
  };
  ASSERT_EQ(gmrEnumSetValueWidth(e, 1.0f), 1);
  EXPECT_NEAR(leftArrow(), valueLeft, 1e-4);
  ASSERT_EQ(gmrEnumSetValueWidth(e, 0.2f), 1);
  const float widest = static_cast<float>(fontGetTextWidth(font, "THREE", FONT_PROPORTIONAL));
  ASSERT_GT(widest + 80.0f, 0.2f * (kRect.x1 - valueLeft) * kW);  // a fifth would cut it
  EXPECT_NEAR(leftArrow(), middle - (0.5f * widest + 40.0f) / kW, 1e-4);
  // A font drawn at half its size on a small screen takes the arrows and
  // the text's inset down with it: "THREE" and two insets of 20 pixels now
  // fit the fifth.
  font->scale = 0.5f;
  const float half = static_cast<float>(fontGetTextWidth(font, "THREE", FONT_PROPORTIONAL));
  ASSERT_LE(half + 40.0f, 0.2f * (kRect.x1 - valueLeft) * kW);
  EXPECT_NEAR(leftArrow(), middle - 0.1f * (kRect.x1 - valueLeft), 1e-4);
  std::vector<DrawnQuad> arrows;
  for (const DrawnQuad& q : ui.draw(GMR_DRAW))
    if (q.name == UI_TEX_ARROWS) arrows.push_back(q);
  ASSERT_EQ(arrows.size(), 4u);
  EXPECT_NEAR(arrows[1].rect.right - arrows[1].rect.left, 16.0f / kW, 1e-4);
  font->scale = 1.0f;
  // Items that fit a half leave it a half.
  ASSERT_EQ(gmrEnumClear(e), 1);
  ASSERT_EQ(gmrEnumAddItem(e, reinterpret_cast<vekPtrInt>("I"), 0), 0);
  ASSERT_EQ(gmrEnumSetValueWidth(e, 0.5f), 1);
  EXPECT_NEAR(leftArrow(), middle - 0.25f * (kRect.x1 - valueLeft), 1e-4);
}

// The layout's split key ("<name>SE") reaches an enumeration and an edit
// field: the enumeration's left arrow moves to the split's place; a split
// outside 0..1 is refused.
TEST_F(Fields, LayoutSplitReachesEnumAndEdit) {
  constexpr const char* kSection = "dlgFIELDS";
  for (const auto& [key, value] :
       {std::pair{"enumSE", 0.25f}, std::pair{"editSE", 0.5f}, std::pair{"badSE", 1.5f}})
    ASSERT_TRUE(setLayoutFloat(kSection, key, value)) << key;
  gmpADDRESS* e = fill(makeField(GM_CLASS_ENUM, 1), 2);
  gmpADDRESS* edit = makeField(GM_CLASS_EDIT, 2);
  EXPECT_EQ(gmrLayoutSplit(e, kSection, "enum"), 1);
  EXPECT_EQ(gmrLayoutSplit(edit, kSection, "edit"), 1);
  EXPECT_EQ(gmrLayoutSplit(edit, kSection, "bad"), 0);
  std::vector<DrawnQuad> arrows;
  for (const DrawnQuad& q : ui.draw(GMR_DRAW))
    if (q.name == UI_TEX_ARROWS) arrows.push_back(q);
  ASSERT_EQ(arrows.size(), 4u);
  EXPECT_NEAR(arrows[1].rect.left, kRect.x0 + 0.25f * (kRect.x1 - kRect.x0), 1e-4);  // 0.3
}

// ---- slider ----

// The slider at kRect with the split 0.4: its bar area runs from x 0.42 to
// 0.9, the arrows take 32 pixels (0.04) at each end, the bar 0.46 to 0.86.
constexpr float kBarLeft = 0.46f, kBarLength = 0.4f, kMiddle = 0.53f;

gmpADDRESS* makeSlider(gmpADDRESS* s, int32_t minimum, int32_t maximum, int32_t step) {
  EXPECT_EQ(gmrSliderSetup(s, 0, nullptr, kSplit), 1);
  EXPECT_EQ(gmrSliderSetRange(s, minimum, maximum, step), 1);
  return s;
}

// The range clamps the value; a step below 1 is 1; the arrows and the
// menu's home and end change the value and notify only when it moves, the
// arrow's step sound plays even at the end.
TEST_F(Fields, SliderRangesAndSteps) {
  gmpADDRESS* s = makeField(GM_CLASS_SLIDER);
  ASSERT_EQ(gmrSliderSetup(s, 0, nullptr, kSplit), 1);
  ASSERT_EQ(gmrSliderSetRange(s, 1, 200, 20), 1);
  EXPECT_EQ(gmrSliderGetPos(s), 1);
  EXPECT_EQ(gmrSliderSetRange(s, 5, 4, 1), 0);
  ASSERT_EQ(gmrSliderSetRange(s, 0, 100, 0), 1);
  EXPECT_TRUE(ui.menuActions({GM_MENU_RIGHT}));
  EXPECT_EQ(gmrSliderGetPos(s), 2);  // step 1
  ASSERT_EQ(gmrSliderSetRange(s, 0, 100, 10), 1);
  ASSERT_EQ(gmrSliderSetPos(s, 250), 1);
  EXPECT_EQ(gmrSliderGetPos(s), 100);
  const size_t noticesBefore = ui.notices().size(), stepsBefore = heard(UI_SOUND_STEP);
  mouse(s, kRect.x1 - 0.02f, kMiddle, true);  // the right arrow at 100
  EXPECT_EQ(gmrSliderGetPos(s), 100);
  EXPECT_EQ(ui.notices().size(), noticesBefore);
  EXPECT_EQ(heard(UI_SOUND_STEP), stepsBefore + 1);
  mouse(s, kBarLeft - 0.02f, kMiddle, true);  // the left arrow
  EXPECT_EQ(gmrSliderGetPos(s), 90);
  ASSERT_EQ(ui.notices().size(), noticesBefore + 1);
  EXPECT_EQ(noticeInt(ui.notices().back()), 90);
  EXPECT_TRUE(ui.menuActions({GM_MENU_HOME}));
  EXPECT_EQ(gmrSliderGetPos(s), 0);
  EXPECT_TRUE(ui.menuActions({GM_MENU_HOME}));
  EXPECT_FALSE(ui.menuActions({GM_MENU_SPACE}));  // not the slider's: on to the dialog
  EXPECT_EQ(ui.notices().size(), noticesBefore + 2);
  EXPECT_EQ(gmrSliderGetPos(ui.dialog()->self), 0);
  EXPECT_EQ(gmrSliderSetPos(nullptr, 1), 0);
}

// A click at a fraction of the bar: minimum + fraction x span + 0.5,
// truncated, then to the nearest step counted from the minimum (the grid of
// the arrows and the scale marks), halves away from it, then clamped into
// the range (1..200 by 20: the step above 181 is 201, kept at 200).
TEST_F(Fields, SliderBarClicksRoundToTheSteps) {
  struct Case {
    int32_t minimum, maximum, step;
    float fraction;
    int32_t value;
  } cases[] = {
      {0, 100, 10, 0.5f, 50},  {0, 100, 10, 0.34f, 30}, {0, 100, 10, 0.351f, 40},  {0, 100, 10, 0.96f, 100},
      {1, 200, 20, 0.5f, 101}, {1, 200, 20, 0.001f, 1}, {1, 200, 20, 0.999f, 200}, {1, 200, 20, 0.93f, 181},
  };
  int32_t number = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(number);
    gmpADDRESS* s = makeSlider(makeField(GM_CLASS_SLIDER, number++), c.minimum, c.maximum, c.step);
    ASSERT_EQ(gmrSliderSetPos(s, c.maximum / 2 + 7), 1);  // away from every answer
    mouse(s, kBarLeft + c.fraction * kBarLength, kMiddle, true);
    EXPECT_EQ(gmrSliderGetPos(s), c.value);
    EXPECT_EQ(noticeInt(ui.notices().back()), c.value);
    EXPECT_EQ(ui.notices().back().sender, s);
  }
}

// Drawn: the two arrows, the bar between them, a scale mark for each of the
// eleven steps of 0..100 and the marker at the value's place (70: 0.7 of
// the bar).
TEST_F(Fields, SliderDrawsMarksAndTheMarker) {
  gmpADDRESS* s = gmpDlgCreateItem(ui.dialog(), GM_CLASS_SLIDER, 1, 0);  // never focused
  ASSERT_TRUE(s);
  gmpSetRect(s, &kRect);
  makeSlider(s, 0, 100, 10);
  ASSERT_EQ(gmrSliderSetPos(s, 70), 1);
  std::vector<DrawnQuad> quads;
  for (const DrawnQuad& q : ui.draw(GMR_DRAW))
    if (q.name == UI_SLIDER_SKIN) quads.push_back(q);
  ASSERT_EQ(quads.size(), 3u + 11u + 1u);
  EXPECT_NEAR(quads[2].rect.left, kBarLeft, 1e-4);
  EXPECT_NEAR(quads[2].rect.right, kBarLeft + kBarLength, 1e-4);
  for (int32_t i = 0; i < 11; ++i) {
    const DrawnQuad& mark = quads[3 + static_cast<size_t>(i)];
    EXPECT_NEAR(0.5f * (mark.rect.left + mark.rect.right), kBarLeft + 0.1f * kBarLength * i, 1e-4) << i;
    EXPECT_FLOAT_EQ(mark.uv.top, UI_SLIDER_MARK[0].top);
  }
  const DrawnQuad& marker = quads.back();
  EXPECT_NEAR(0.5f * (marker.rect.left + marker.rect.right), kBarLeft + 0.7f * kBarLength, 1e-4);
  EXPECT_FLOAT_EQ(marker.uv.top, UI_SLIDER_MARKER.top);
  // Without the focus the arrows show their first cells.
  EXPECT_FLOAT_EQ(quads[0].uv.top, 0.0f);
  EXPECT_FLOAT_EQ(quads[1].uv.left, 1.0f);  // mirrored
}

// ---- edit field ----

std::string textOf(gmpADDRESS* edit) {
  char buffer[UI_EDIT_MAX_LENGTH + 1] = {};
  return gmrEditGetText(edit, buffer, sizeof buffer) ? buffer : "<none>";
}

void typeAll(gmpADDRESS* edit, std::initializer_list<int32_t> chars) {
  for (int32_t c : chars) EXPECT_EQ(gmpSend(edit, GMP_KEY_PRESSED, &c, nullptr), 1);
}

// Typing: control characters, refused ones and values beyond a byte are
// dropped, bytes 128 to 255 kept; the maximum length holds; a read-only
// field takes nothing and leaves every action to its screen; backspace at
// the start answers 1 and deletes nothing; characters go in at the cursor.
TEST_F(Fields, EditTyping) {
  gmpADDRESS* e = makeField(GM_CLASS_EDIT, 1);
  ASSERT_EQ(gmrEditSetRefused(e, "X"), 1);
  typeAll(e, {'A', 1, 'X', 'B', 0xE9, 255, 256, 31});
  EXPECT_EQ(textOf(e), "AB\xE9\xFF");
  EXPECT_EQ(gmrEditSetRefused(e, std::string(128, 'Y').c_str()), 0);

  gmpADDRESS* ten = makeField(GM_CLASS_EDIT, 2);
  ASSERT_EQ(gmrEditSetMaxLength(ten, 10), 1);
  typeAll(ten, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K'});
  EXPECT_EQ(textOf(ten), "ABCDEFGHIJ");
  ASSERT_EQ(gmrEditSetMaxLength(ten, 4), 1);
  EXPECT_EQ(textOf(ten), "ABCD");
  ASSERT_EQ(gmrEditSetMaxLength(ten, 99), 1);
  ASSERT_EQ(gmrEditSetText(ten, std::string(70, 'Q').c_str()), 1);
  EXPECT_EQ(textOf(ten).size(), static_cast<size_t>(UI_EDIT_MAX_LENGTH));

  gmpADDRESS* locked = makeField(GM_CLASS_EDIT, 3);
  ASSERT_EQ(gmrEditSetup(locked, 0, nullptr, 0.0f, 0, 1), 1);
  typeAll(locked, {'A'});
  EXPECT_EQ(textOf(locked), "");
  for (int32_t action : {GM_MENU_ACCEPT, GM_MENU_BACKSPACE, GM_MENU_LEFT, GM_MENU_HOME}) {
    const INPActionMap map = UiHarness::menuMap({action});
    EXPECT_EQ(gmpSend(locked, GM_MSG_MENU_ACTIONS, &map, nullptr), 0) << action;
  }

  gmpADDRESS* f = makeField(GM_CLASS_EDIT, 4);
  ASSERT_EQ(gmrEditSetText(f, "AB"), 1);
  EXPECT_TRUE(ui.menuActions({GM_MENU_HOME}));
  EXPECT_TRUE(ui.menuActions({GM_MENU_BACKSPACE}));
  EXPECT_EQ(textOf(f), "AB");
  typeAll(f, {'C'});
  EXPECT_TRUE(ui.menuActions({GM_MENU_RIGHT}));
  EXPECT_TRUE(ui.menuActions({GM_MENU_BACKSPACE}));
  EXPECT_EQ(textOf(f), "CB");
  EXPECT_TRUE(ui.menuActions({GM_MENU_END}));
  EXPECT_FALSE(ui.menuActions({GM_MENU_SPACE}));  // not an editing action
  // Accept hands the screen the text.
  EXPECT_TRUE(ui.menuActions({GM_MENU_ACCEPT}));
  ASSERT_FALSE(ui.notices().empty());
  EXPECT_EQ(ui.notices().back().sender, f);
  EXPECT_STREQ(reinterpret_cast<const char*>(ui.notices().back().param), "CB");
  // The buffer's size cuts the copy; below 2 it is refused.
  char two[2];
  EXPECT_STREQ(gmrEditGetText(f, two, 2), "C");
  EXPECT_EQ(gmrEditGetText(f, two, 1), nullptr);
}

// A text longer than its box scrolls: typed to the end, the box shows its
// tail (the last glyph drawn is Z, the first is not A) with every glyph
// inside the box and the cursor after the last; at home it shows the start.
TEST_F(Fields, EditScrollsToKeepTheCursorInSight) {
  gmpADDRESS* e = gmpDlgCreateItem(ui.dialog(), GM_CLASS_EDIT, 1, GMPA_TABSTOP);
  ASSERT_TRUE(e);
  const gmpRECT box{0.1f, 0.5f, 0.2f, 0.56f};  // 80 pixels
  gmpSetRect(e, &box);
  ASSERT_EQ(gmrEditSetup(e, 0, ui.captionFont(), 0.0f, 0, 0), 1);
  ASSERT_EQ(gmpDlgSetCurItem(ui.dialog(), e), 1);
  for (int32_t c = 'A'; c <= 'Z'; ++c) typeAll(e, {c});
  auto cellOf = [](const DrawnQuad& q) {  // letter cells of 8 x 8 in the 64 x 32 page
    return static_cast<int32_t>(q.uv.top * 4.0f) * 8 + static_cast<int32_t>(q.uv.left * 8.0f);
  };
  std::vector<DrawnQuad> glyphs;
  const DrawnQuad* cursor = nullptr;
  const std::vector<DrawnQuad> quads = ui.draw(GMR_DRAW);
  for (const DrawnQuad& q : quads) {
    if (q.name == UiHarness::kCaptionPage) glyphs.push_back(q);
    if (q.name.empty() && q.colour == 0xAFAFAFAFu) cursor = &q;
  }
  ASSERT_FALSE(glyphs.empty());
  EXPECT_LT(glyphs.size(), 26u);
  EXPECT_EQ(cellOf(glyphs.back()), 25);
  EXPECT_NE(cellOf(glyphs.front()), 0);
  for (const DrawnQuad& g : glyphs) EXPECT_LE(g.rect.right, box.x1 + 1e-4f);
  ASSERT_TRUE(cursor);
  EXPECT_GE(cursor->rect.left, glyphs.back().rect.right - 1.0f / kW);  // within a pixel
  EXPECT_LE(cursor->rect.right, box.x1 + 1e-4f);
  EXPECT_TRUE(ui.menuActions({GM_MENU_HOME}));
  glyphs.clear();
  for (const DrawnQuad& q : ui.draw(GMR_DRAW))
    if (q.name == UiHarness::kCaptionPage) glyphs.push_back(q);
  ASSERT_FALSE(glyphs.empty());
  EXPECT_EQ(cellOf(glyphs.front()), 0);
}

// Typed text is delivered only while an editable field has the dialog's
// focus: on with the focus, off when it goes to a read-only field or the
// field goes away.
TEST_F(Fields, EditTakesTypedTextOnlyWithTheFocus) {
  gmpADDRESS* locked = gmpDlgCreateItem(ui.dialog(), GM_CLASS_EDIT, 1, GMPA_TABSTOP);
  ASSERT_TRUE(locked);
  ASSERT_EQ(gmrEditSetup(locked, 0, nullptr, 0.0f, 0, 1), 1);
  EXPECT_EQ(winGetTextInput(), 0);
  gmpADDRESS* e = makeField(GM_CLASS_EDIT, 2);
  EXPECT_EQ(winGetTextInput(), 1);
  ASSERT_EQ(gmpDlgSetCurItem(ui.dialog(), locked), 1);
  EXPECT_EQ(winGetTextInput(), 0);
  ASSERT_EQ(gmpDlgSetCurItem(ui.dialog(), e), 1);
  EXPECT_EQ(winGetTextInput(), 1);
  gmpDestroyAddress(GM_CLASS_EDIT, 2);
  EXPECT_EQ(winGetTextInput(), 0);
}

// ---- hot-key field ----

// A screen that lets every capture start (or none) and keeps the slots it
// was told about.
struct KeyScreen {
  static inline int32_t consent = 1;
  static inline std::vector<int32_t> notified;
  static int32_t proc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                      gmpADDRESS* self) {
    if (message == GMR_HOTKEY_CAPTURE) return consent;
    if (message == GMP_NOTIFY) {
      notified.push_back(*reinterpret_cast<const int32_t*>(param));
      return 1;
    }
    return gmDefDialogProc(message, sender, param, userData, self);
  }
};

class HotKeys : public Fields {
 protected:
  void SetUp() override {
    Fields::SetUp();
    inpSetSystemFactory([this] {
      std::unique_ptr<inp8System> system = inp8CreateSystem(false);
      keyboard = system->AddScript(INP8_KIND_KEYBOARD, "Keyboard");
      return system;
    });
    manager = new InputDeviceManager;
    for (int32_t i = 0; i < manager->GetNDevices(); ++i) manager->GetDevice(i)->SetEnabled(true);
    manager->Activate(true);
    gmrHotKeyUseDevices(manager);
    KeyScreen::consent = 1;
    KeyScreen::notified.clear();
    screen = gmpPushDialog(KeyScreen::proc, 0, 0);
    ASSERT_TRUE(screen);
  }
  void TearDown() override {
    gmrHotKeyUseDevices(nullptr);
    Fields::TearDown();
    delete manager;
    inpSetSystemFactory(nullptr);
  }
  // A field of the screen: caption to 0.4, slot 0 to 0.7, slot 1 to the end.
  gmpADDRESS* makeKey(int32_t number) {
    gmpADDRESS* h = gmpDlgCreateItem(screen, GM_CLASS_HOTKEY, number, GMPA_TABSTOP);
    if (!h) return nullptr;
    gmpSetRect(h, &kRect);
    EXPECT_EQ(gmrHotKeySetup(h, 0, nullptr, 0.4f, 0.7f, 0), 1);
    EXPECT_EQ(gmpDlgSetCurItem(screen, h), 1);
    return h;
  }
  // A key pressed and released on the scripted keyboard, a frame each.
  void press(uint8_t scan) {
    keyboard->KeyDown(scan);
    manager->ProcessFrame();
    ui.frame(kFrameMs);
    keyboard->KeyUp(scan);
    manager->ProcessFrame();
    ui.frame(kFrameMs);
  }

  InputDeviceManager* manager = nullptr;
  inp8Script* keyboard = nullptr;
  gmpDIALOG* screen = nullptr;
};

// Slot 1 chosen, accept starts the capture with the screen's consent; the
// back action meanwhile ends the capture, binds nothing and stays with the
// field (the screen stays); a new capture takes the key pressed as slot 1's
// binding and the screen hears of slot 1.
TEST_F(HotKeys, CaptureTakesTheNextKeyAndBackEndsIt) {
  gmpADDRESS* h = makeKey(1);
  ASSERT_TRUE(h);
  EXPECT_TRUE(ui.menuActions({GM_MENU_RIGHT}));
  EXPECT_EQ(gmrHotKeyGetSelectedSlot(h), 1);
  EXPECT_TRUE(ui.menuActions({GM_MENU_ACCEPT}));
  EXPECT_TRUE(manager->IsCapturing());
  EXPECT_TRUE(ui.menuActions({GM_MENU_CANCEL}));
  EXPECT_FALSE(manager->IsCapturing());
  EXPECT_EQ(gmpGetTopDialog(), screen);
  EXPECT_TRUE(KeyScreen::notified.empty());
  // Esc itself, should the capture see it first, is no key either.
  EXPECT_TRUE(ui.menuActions({GM_MENU_ACCEPT}));
  ASSERT_TRUE(manager->IsCapturing());
  press(INP8_SC_ESCAPE);
  EXPECT_FALSE(manager->IsCapturing());
  EXPECT_TRUE(KeyScreen::notified.empty());
  EXPECT_TRUE(ui.menuActions({GM_MENU_ACCEPT}));
  ASSERT_TRUE(manager->IsCapturing());
  press(INP8_SC_A);
  EXPECT_FALSE(manager->IsCapturing());
  ASSERT_EQ(KeyScreen::notified, (std::vector<int32_t>{1}));
  INPBinding b;
  ASSERT_EQ(gmrHotKeyGetBinding(h, 1, &b), 1);
  EXPECT_EQ(b.keyCount, 1);
  EXPECT_EQ(b.device, manager->GetKeyboard());
  EXPECT_EQ(b.keys[0], static_cast<DEV_KEYBOARD*>(manager->GetKeyboard())->ControlOfScan(INP8_SC_A));
  ASSERT_EQ(gmrHotKeyGetBinding(h, 0, &b), 1);
  EXPECT_EQ(b.keyCount, 0);
  EXPECT_EQ(gmrHotKeyGetBinding(h, 2, &b), 0);
  // Without the screen's consent no capture starts.
  KeyScreen::consent = 0;
  EXPECT_TRUE(ui.menuActions({GM_MENU_ACCEPT}));
  EXPECT_FALSE(manager->IsCapturing());
  // Losing the focus ends a running capture.
  KeyScreen::consent = 1;
  EXPECT_TRUE(ui.menuActions({GM_MENU_ACCEPT}));
  ASSERT_TRUE(manager->IsCapturing());
  gmpADDRESS* other = makeKey(2);
  ASSERT_TRUE(other);
  EXPECT_FALSE(manager->IsCapturing());
}

// Outside a capture Esc and Backspace are the screen's (its back action)
// and leave the bindings as they were; Delete, which the key page's hint
// names, clears the chosen slot.
TEST_F(HotKeys, BackKeysGoToTheScreenAndDeleteClears) {
  gmpADDRESS* h = makeKey(1);
  ASSERT_TRUE(h);
  INPBinding bound;
  bound.SetDevice(manager->GetKeyboard());
  bound.SetKey(INP8_SC_Q);
  ASSERT_EQ(gmrHotKeySetBinding(h, 0, &bound), 1);
  EXPECT_TRUE(ui.menuActions({GM_MENU_LEFT}));
  for (int32_t back : {GM_MENU_CANCEL, GM_MENU_BACKSPACE}) {
    SCOPED_TRACE(back);
    EXPECT_FALSE(ui.menuActions({back}));
    INPBinding b;
    ASSERT_EQ(gmrHotKeyGetBinding(h, 0, &b), 1);
    EXPECT_EQ(b.keyCount, 1);
  }
  EXPECT_TRUE(KeyScreen::notified.empty());
  EXPECT_TRUE(ui.menuActions({GM_MENU_DELETE}));
  INPBinding b;
  ASSERT_EQ(gmrHotKeyGetBinding(h, 0, &b), 1);
  EXPECT_EQ(b.keyCount, 0);
  EXPECT_EQ(KeyScreen::notified, (std::vector<int32_t>{0}));
}

// The chosen slot is one for every field; a right click on slot 1 clears it
// even while slot 0 was chosen, and the screen hears of slot 1.
TEST_F(HotKeys, SlotIsSharedAndRightClickClears) {
  gmpADDRESS* first = makeKey(1);
  gmpADDRESS* second = makeKey(2);
  ASSERT_TRUE(first && second);
  INPBinding bound;
  bound.SetDevice(manager->GetKeyboard());
  bound.SetKey(INP8_SC_Q);
  ASSERT_EQ(gmrHotKeySetBinding(second, 1, &bound), 1);
  EXPECT_TRUE(ui.menuActions({GM_MENU_RIGHT}));
  EXPECT_EQ(gmrHotKeyGetSelectedSlot(first), 1);
  EXPECT_TRUE(ui.menuActions({GM_MENU_LEFT}));
  EXPECT_EQ(gmrHotKeyGetSelectedSlot(first), 0);
  const float p[2] = {0.85f, 0.53f};  // slot 1: x 0.66..0.9
  gmpSend(second, GM_MSG_RIGHT_UP, p, nullptr);
  EXPECT_EQ(KeyScreen::notified, (std::vector<int32_t>{1}));
  INPBinding b;
  ASSERT_EQ(gmrHotKeyGetBinding(second, 1, &b), 1);
  EXPECT_EQ(b.keyCount, 0);
  EXPECT_EQ(gmrHotKeyGetSelectedSlot(first), 1);
}

}  // namespace
