// The button on the interface harness: straight-line curves written as
// files, frames of 0.125 s (exact in binary), the quads the 2D layer drew
// and the sounds the fake heard on the control channels (made from a sound
// set built in code, as the interface's load makes them).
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
#include "ui/sound/ui_sound.h"
#include "ui/tests/menu_channels.h"
#include "ui/ui.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 125;
constexpr float kFrame = 0.125f;
constexpr gmpRECT kRect{0.1f, 0.2f, 0.6f, 0.26f};
constexpr gmpRECT kLowerRect{0.1f, 0.5f, 0.6f, 0.56f};
constexpr int32_t kControlSounds = 8;  // focus .. notice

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
    _gmrDeleteMenuChannels();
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
  // The three control channels, as the interface's load makes them from the
  // set "Control sounds".
  void makeControlChannels() {
    ASSERT_TRUE(drovak::testing::makeMenuChannels("Control sounds", kControlSounds));
    ASSERT_EQ(fakeChannelsOf("Control sounds").size(), static_cast<size_t>(UI_CONTROL_CHANNELS));
  }
  // Every sound number the control channels were asked for, in order of
  // channel, -1 for a stop.
  static std::vector<int32_t> heard() {
    std::vector<int32_t> all;
    for (const FakeChannel* c : fakeChannelsOf("Control sounds"))
      all.insert(all.end(), c->played.begin(), c->played.end());
    return all;
  }
  static size_t heardCount(int32_t number) {
    const std::vector<int32_t> all = heard();
    return static_cast<size_t>(std::count(all.begin(), all.end(), number));
  }
  // A visible, focusable slot button (look 0) at the rectangle, its fade-in run out.
  gmpADDRESS* makeButton(int32_t number, int32_t actionLook = 0, const gmpRECT& rect = kRect) {
    gmpADDRESS* b = gmpDlgCreateItem(ui.dialog(), GM_CLASS_BUTTON, number, GMPA_TABSTOP);
    if (!b) return nullptr;
    gmpSetRect(b, &rect);
    gmrButtonSetStyle(b, nullptr, actionLook, 0, 0, 0);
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
  // The face drawn in the upper half of the screen (kRect's button).
  static const DrawnQuad* upperFace(const std::vector<DrawnQuad>& quads) {
    for (const DrawnQuad& q : quads)
      if (q.name == UI_BUTTON_FACE && q.rect.top < 0.4f) return &q;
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

// Focus: the focus sound once the focus-in passes 0.2 s (its third frame:
// 0, 0.125, 0.25); a press: the press sound at once. The action look has
// neither: its hover sound comes once the mouse has been over it 0.1 s (the
// first frame), and leaving it stops every control channel.
TEST_F(Button, SoundsOfFocusPressHoverAndLeaving) {
  writeCurves();
  makeControlChannels();
  gmpADDRESS* slot = makeButton(1);
  ASSERT_TRUE(slot);
  ASSERT_EQ(gmpDlgSetCurItem(ui.dialog(), slot), 1);
  step();  // focus-in starts at 0
  step();  // 0.125
  EXPECT_EQ(heardCount(UI_SOUND_FOCUS), 0u);
  step();  // 0.25: past 0.2
  EXPECT_EQ(heard(), std::vector<int32_t>{UI_SOUND_FOCUS});
  for (int i = 0; i < 4; ++i) step();
  EXPECT_EQ(heardCount(UI_SOUND_FOCUS), 1u);
  EXPECT_EQ(gmpSend(slot, GM_MSG_LEFT_DOWN, nullptr, nullptr), 1);
  EXPECT_EQ(heard(), (std::vector<int32_t>{UI_SOUND_FOCUS, UI_SOUND_PRESS}));
  for (int i = 0; i < 3; ++i) step();  // the press notifies and unlocks
  ASSERT_EQ(ui.notices().size(), 1u);

  _gmrDeleteMenuChannels();
  resetFakeSound();
  makeControlChannels();
  gmpADDRESS* race = makeButton(2, 1, kLowerRect);
  ASSERT_TRUE(race);
  EXPECT_EQ(gmpSend(race, GM_MSG_CURSOR_ENTER, nullptr, nullptr), 1);
  EXPECT_EQ(ui.dialog()->curItem, race);
  EXPECT_TRUE(heard().empty());
  step();  // 0.125: past 0.1
  EXPECT_EQ(heard(), std::vector<int32_t>{UI_SOUND_HOVER});
  for (int i = 0; i < 6; ++i) step();  // the focus-in runs out without a focus sound
  EXPECT_EQ(heard(), std::vector<int32_t>{UI_SOUND_HOVER});
  EXPECT_EQ(gmpSend(race, GM_MSG_LEFT_DOWN, nullptr, nullptr), 1);
  EXPECT_EQ(heardCount(UI_SOUND_PRESS), 0u);
  EXPECT_EQ(gmpSend(race, GM_MSG_CURSOR_LEAVE, nullptr, nullptr), 1);
  for (const FakeChannel* c : fakeChannelsOf("Control sounds")) {
    ASSERT_FALSE(c->played.empty());
    EXPECT_EQ(c->played.back(), -1);
    EXPECT_EQ(c->current, -1);
  }
}

// An action-look button blinks on its own: idle until its blink time passes
// 0.5 s (the fifth frame of 0.125 s), lit for the next five, idle again; with
// the focus the focused variants of the same two cells.
TEST_F(Button, TheActionLookBlinksEveryFiveFrames) {
  writeCurves();
  gmpADDRESS* b = makeButton(5, 1);  // its five frames of fade-in: the fifth lights it
  ASSERT_TRUE(b);
  // The top of the race face's region, -1 when none is drawn.
  auto cellTop = [](const std::vector<DrawnQuad>& quads) {
    const DrawnQuad* face = quadOf(quads, UI_BUTTON_RACE_FACE);
    return face ? face->uv.top : -1.0f;
  };
  const float idle = uiButtonRegion(UI_BUTTON_RACE_FACE, 0, UI_CELL_NORMAL)->v0;
  const float lit = uiButtonRegion(UI_BUTTON_RACE_FACE, 0, UI_CELL_LIT)->v0;
  std::vector<float> seen = {cellTop(ui.draw())};
  for (int i = 0; i < 10; ++i) seen.push_back(cellTop(step()));
  const std::vector<float> expected = {lit, lit, lit, lit, lit, idle, idle, idle, idle, idle, lit};
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-4) << "frame " << i;
  // Focused and lit: the focused blink cell.
  ASSERT_EQ(gmpDlgSetCurItem(ui.dialog(), b), 1);
  EXPECT_NEAR(cellTop(step()), uiButtonRegion(UI_BUTTON_RACE_FACE, 0, UI_CELL_FOCUSED_BLINK)->v0, 1e-4);
  // Not focusable: the disabled cell.
  b->flags &= ~GMPA_TABSTOP;
  EXPECT_NEAR(cellTop(step()), uiButtonRegion(UI_BUTTON_RACE_FACE, 0, UI_CELL_DISABLED)->v0, 1e-4);
}

// The focus leaves 0.125 s into the focus-in: the animation runs back to 0
// (one frame to 0, the next ends it) instead of going on and then running a
// focus-out; the face is home by then and stays there, no flare on the way.
TEST_F(Button, AFocusTakenBackWithin0_3sReversesTheFocusIn) {
  writeCurves();
  gmpADDRESS* b = makeButton(1);
  gmpADDRESS* other = makeButton(2, 0, kLowerRect);
  ASSERT_TRUE(b && other);
  ASSERT_EQ(gmpDlgSetCurItem(ui.dialog(), b), 1);
  step();               // focus-in starts at 0
  auto quads = step();  // 0.125
  const DrawnQuad* face = upperFace(quads);
  ASSERT_TRUE(face);
  EXPECT_NEAR(face->rect.left, kRect.x0 - 0.1f * kFrame / UI_BUTTON_ANIM_TIME, 2e-3);
  ASSERT_EQ(gmpDlgSetCurItem(ui.dialog(), other), 1);
  for (int i = 0; i < 8; ++i) {
    quads = step();  // 0, then ended; a focus-in going on would be at 0.25 now
    face = upperFace(quads);
    ASSERT_TRUE(face);
    EXPECT_NEAR(face->rect.left, kRect.x0, 2e-3) << "frame " << i;
    for (const DrawnQuad& q : quads)
      if (q.name == UI_BUTTON_FLARE) {
        EXPECT_GT(q.rect.top, 0.4f) << "frame " << i;  // only the other's
      }
  }
}

// The focus comes back 0.125 s into the focus-out: the focus-out runs back
// to 0 and the button rests focused one focus shift to the left; no second
// focus-in (which would start from the home position).
TEST_F(Button, AFocusGivenBackWithin0_3sReversesTheFocusOut) {
  writeCurves();
  gmpADDRESS* b = makeButton(1);
  gmpADDRESS* other = makeButton(2, 0, kLowerRect);
  ASSERT_TRUE(b && other);
  ASSERT_EQ(gmpDlgSetCurItem(ui.dialog(), b), 1);
  for (int i = 0; i < 6; ++i) step();                  // the focus-in runs out
  ASSERT_EQ(gmpDlgSetCurItem(ui.dialog(), other), 1);  // focus-out starts at once, at 0
  std::vector<DrawnQuad> quads = step();               // 0.125
  const DrawnQuad* face = upperFace(quads);
  ASSERT_TRUE(face);
  EXPECT_NEAR(face->rect.left, kRect.x0 - 0.1f * (1.0f - kFrame / UI_BUTTON_ANIM_TIME), 2e-3);
  ASSERT_EQ(gmpDlgSetCurItem(ui.dialog(), b), 1);
  for (int i = 0; i < 8; ++i) {
    quads = step();  // 0, then ended and focused
    face = upperFace(quads);
    ASSERT_TRUE(face);
    EXPECT_NEAR(face->rect.left, kRect.x0 - 0.1f, 2e-3) << "frame " << i;
  }
  EXPECT_NEAR(face->uv.top, uiButtonRegion(UI_BUTTON_FACE, 0, UI_CELL_LIT)->v0, 1e-4);
}

// Every cell of every face, the numbers of the atlases' layout: slot faces
// of either row, the radio face, the back look, the race face's five. A
// slot face stands 0.0066667 below the button's top and 0.0033333 above its
// bottom, the back look's 0.0083333 and 0.005; the race face fills it.
TEST_F(Button, EveryFaceShowsTheCellOfItsState) {
  writeCurves();
  enum State { kRest, kFocused, kDisabled, kSelected };
  struct Style {
    int32_t actionLook, alternate, radio, look;
  };
  constexpr Style kSlot{0, 0, 0, 3}, kSecondRow{0, 1, 0, 0}, kRadio{0, 0, 1, 0}, kBack{0, 0, 0, 8},
      kRace{1, 0, 0, 0};
  const struct {
    const char* label;
    Style style;
    State state;
    int32_t frames;  // after the state is set
    const char* face;
    uiREGION cell;
  } cases[] = {
      {"slot normal", kSlot, kRest, 1, UI_BUTTON_FACE, {0, 0, 1, 0.12549f}},
      {"slot lit", kSlot, kFocused, 6, UI_BUTTON_FACE, {0, 0.12549f, 1, 0.25098f}},
      {"slot disabled", kSlot, kDisabled, 1, UI_BUTTON_FACE, {0, 0.74902f, 1, 0.87451f}},
      {"second row normal", kSecondRow, kRest, 1, UI_BUTTON_FACE, {0, 0.376471f, 1, 0.501961f}},
      {"second row lit", kSecondRow, kFocused, 6, UI_BUTTON_FACE, {0, 0.501961f, 1, 0.627451f}},
      {"second row disabled", kSecondRow, kDisabled, 1, UI_BUTTON_FACE, {0, 0.878431f, 1, 1}},
      {"radio normal", kRadio, kRest, 1, UI_BUTTON_RADIO_FACE, {0, 0.0078125f, 1, 0.257812f}},
      {"radio selected", kRadio, kSelected, 1, UI_BUTTON_RADIO_FACE, {0, 0.257812f, 1, 0.507812f}},
      {"radio disabled", kRadio, kDisabled, 1, UI_BUTTON_RADIO_FACE, {0, 0.507812f, 1, 0.757812f}},
      {"back normal", kBack, kRest, 1, UI_BUTTON_BACK_FACE, {0.0078125f, 0.0078125f, 0.542969f, 0.257812f}},
      {"back lit", kBack, kFocused, 6, UI_BUTTON_BACK_FACE, {0.0078125f, 0.257812f, 0.542969f, 0.507812f}},
      {"back disabled", kBack, kDisabled, 1, UI_BUTTON_BACK_FACE, {0.0078125f, 0.507812f, 0.542969f, 0.757812f}},
      // The race face lights for frames 0..4 after its fade-in and idles for 5..9.
      {"race blink", kRace, kRest, 1, UI_BUTTON_RACE_FACE, {0.119048f, 0.253906f, 0.833333f, 0.375f}},
      {"race idle", kRace, kRest, 6, UI_BUTTON_RACE_FACE, {0.119048f, 0.128906f, 0.833333f, 0.25f}},
      {"race focused blink", kRace, kFocused, 1, UI_BUTTON_RACE_FACE, {0.119048f, 0.378906f, 0.833333f, 0.5f}},
      {"race focused idle", kRace, kFocused, 6, UI_BUTTON_RACE_FACE, {0.119048f, 0.503906f, 0.833333f, 0.625f}},
      {"race disabled", kRace, kDisabled, 1, UI_BUTTON_RACE_FACE, {0.119048f, 0.00390625f, 0.833333f, 0.125f}},
  };
  int32_t number = 100;
  for (const auto& c : cases) {
    const Style& st = c.style;
    gmpADDRESS* b = makeButton(++number, st.actionLook);
    ASSERT_TRUE(b) << c.label;
    ASSERT_EQ(gmrButtonSetStyle(b, nullptr, st.actionLook, st.alternate, st.radio, st.look), 1);
    switch (c.state) {
      case kFocused: EXPECT_EQ(gmpDlgSetCurItem(ui.dialog(), b), 1) << c.label; break;
      case kDisabled: b->flags &= ~GMPA_TABSTOP; break;
      case kSelected: EXPECT_EQ(gmrButtonSelect(b), 1) << c.label; break;
      case kRest: break;
    }
    std::vector<DrawnQuad> quads;
    for (int32_t i = 0; i < c.frames; ++i) quads = step();
    const DrawnQuad* face = quadOf(quads, c.face);
    ASSERT_TRUE(face) << c.label;
    EXPECT_NEAR(face->uv.left, c.cell.u0, 1e-5) << c.label;
    EXPECT_NEAR(face->uv.top, c.cell.v0, 1e-5) << c.label;
    EXPECT_NEAR(face->uv.right, c.cell.u1, 1e-5) << c.label;
    EXPECT_NEAR(face->uv.bottom, c.cell.v1, 1e-5) << c.label;
    const bool back = st.look == UI_BUTTON_LOOK_BACK;
    const float top = st.actionLook ? 0.0f : back ? 0.0083333f : 0.0066667f;
    const float bottom = st.actionLook ? 0.0f : back ? 0.005f : 0.0033333f;
    EXPECT_NEAR(face->rect.top, kRect.y0 + top, 1e-5) << c.label;
    EXPECT_NEAR(face->rect.bottom, kRect.y1 - bottom, 1e-5) << c.label;
    gmpDestroyAddress(GM_CLASS_BUTTON, number);
    step();
  }
}

// The fades at frames of 0.125 s, each drawn with the fade time it starts
// from. A screen fade-in of look k slides the bar in from A = 0.4 (1 + k/4)
// right of its place, the face from 1.0 right once the bar is home, both
// along A (1 - 2x), x = 2 f t for the bar and f t for the face, f = 2 - k/8:
// look 0 (A 0.4, f 2) is home at 0.25 s; look 7 (A 1.1, f 1.125) has its
// bar at 1.1 (1 - 2 x 0.28125) = 0.48125 at 0.125 s and its face there at
// 0.25 s, 1.1 (1 - 2 x 0.421875) = 0.171875 at 0.375 s, home at 0.5 s. A
// page fade moves the face only (look 7: 1.1 (1 - 2 x 0.140625) = 0.790625
// at 0.125 s); a fade-out runs the same way back from 0.5 s and hides the
// button after it.
TEST_F(Button, FadesSlideBarsAndFacesAtTheirFrames) {
  writeCurves();
  constexpr float kGone = -1.0f;  // the button is not drawn
  struct Offsets {
    float bar, face;
  };
  constexpr Offsets kHidden{kGone, kGone};
  const struct {
    const char* label;
    int32_t look;
    bool in;
    int32_t which;  // 0 the screen, 1 the page
    std::vector<Offsets> frames;
  } cases[] = {
      {"screen in 0", 0, true, 0, {{0.4f, 1.0f}, {0, 0.2f}, {0, 0}, {0, 0}}},
      {"screen in 7", 7, true, 0, {{1.1f, 1.0f}, {0.48125f, 1.0f}, {0, 0.48125f}, {0, 0.171875f}, {0, 0}, {0, 0}}},
      {"page in 0", 0, true, 1, {{0, 0.4f}, {0, 0.2f}, {0, 0}, {0, 0}}},
      {"page in 7", 7, true, 1, {{0, 1.1f}, {0, 0.790625f}, {0, 0.48125f}, {0, 0.171875f}, {0, 0}, {0, 0}}},
      {"screen out 0", 0, false, 0, {{0, 0}, {0, 0}, {0, 0}, {0, 0.2f}, {0.4f, 1.0f}, kHidden, kHidden}},
      {"page out 0", 0, false, 1, {{0, 0}, {0, 0}, {0, 0}, {0, 0.2f}, {0, 0.4f}, kHidden}},
  };
  int32_t number = 200;
  for (const auto& c : cases) {
    // Faded in with look 0 when it is to fade out.
    gmpADDRESS* b = c.in ? nullptr : makeButton(++number);
    if (!b) {
      b = gmpDlgCreateItem(ui.dialog(), GM_CLASS_BUTTON, ++number, GMPA_TABSTOP);
      ASSERT_TRUE(b) << c.label;
      gmpSetRect(b, &kRect);
    }
    ASSERT_EQ(gmrButtonSetStyle(b, nullptr, 0, 0, 0, c.look), 1);
    const std::string bar = "ButtonPodl_right_" + std::to_string(c.look + 1);
    EXPECT_EQ(c.in ? gmpSend(b, GMR_FADE_IN, &c.which, nullptr) : gmpSend(b, GMR_FADE_OUT, &c.which, nullptr), 1)
        << c.label;
    for (size_t i = 0; i < c.frames.size(); ++i) {
      const std::vector<DrawnQuad> quads = step();
      const DrawnQuad* barQuad = quadOf(quads, bar);
      const DrawnQuad* face = quadOf(quads, UI_BUTTON_FACE);
      if (c.frames[i].bar == kGone) {
        EXPECT_FALSE(barQuad || face) << c.label << ", frame " << i;
        continue;
      }
      ASSERT_TRUE(barQuad && face) << c.label << ", frame " << i;
      EXPECT_NEAR(barQuad->rect.left, 0.68f + c.frames[i].bar, 1e-4) << c.label << ", frame " << i;
      EXPECT_NEAR(face->rect.left, kRect.x0 + c.frames[i].face, 1e-4) << c.label << ", frame " << i;
    }
    gmpDestroyAddress(GM_CLASS_BUTTON, number);
    step();
  }
}

// Action 123 asks for the back shortcut: only a button given one takes
// action 12. Message 140 presses on action 11, or on 12 with the shortcut,
// and answers 0 when neither is pressed.
TEST_F(Button, MenuActionsPressTheAcceptOrTheBackButton) {
  writeCurves();
  gmpADDRESS* plain = makeButton(1);
  gmpADDRESS* back = makeButton(2, 0, kLowerRect);
  ASSERT_TRUE(plain && back);
  ASSERT_EQ(gmrButtonSetCode(back, UI_BUTTON_BACK, 1), 1);
  const int32_t cancel = GM_MENU_CANCEL, accept = GM_MENU_ACCEPT;
  EXPECT_EQ(gmpSend(back, GM_MSG_TAKES_ACTION, &cancel, nullptr), 1);
  EXPECT_EQ(gmpSend(back, GM_MSG_TAKES_ACTION, &accept, nullptr), 0);
  EXPECT_EQ(gmpSend(plain, GM_MSG_TAKES_ACTION, &cancel, nullptr), 0);
  EXPECT_EQ(gmrButtonGetCode(back), UI_BUTTON_BACK);

  const struct {
    int32_t action;
    int32_t plain, back;
  } cases[] = {{GM_MENU_SPACE, 0, 0}, {GM_MENU_DOWN, 0, 0}, {GM_MENU_CANCEL, 0, 1}, {GM_MENU_ACCEPT, 1, 1}};
  for (const auto& c : cases) {
    const INPActionMap map = UiHarness::menuMap({c.action});
    EXPECT_EQ(gmpSend(plain, GM_MSG_MENU_ACTIONS, &map, nullptr), c.plain) << c.action;
    EXPECT_EQ(gmpSend(back, GM_MSG_MENU_ACTIONS, &map, nullptr), c.back) << c.action;
    for (int i = 0; i < 3; ++i) step();  // a press notifies after its 0.2 s
  }
  // Each press notified once: accept twice (both buttons), back once.
  ASSERT_EQ(ui.notices().size(), 3u);
  EXPECT_EQ(ui.notices()[0].sender, back);
  EXPECT_EQ(gmpDlgIsLocked(ui.dialog()), 0);
}

// Through the screen: back with the plain button current goes to the dialog,
// whose default procedure makes the back button current and presses it; the
// screen takes no actions until that press has notified.
TEST_F(Button, TheScreenOffersBackToTheButtonThatTakesIt) {
  writeCurves();
  gmpADDRESS* plain = makeButton(1);
  gmpADDRESS* back = makeButton(2, 0, kLowerRect);
  ASSERT_TRUE(plain && back);
  ASSERT_EQ(gmrButtonSetCode(back, UI_BUTTON_BACK, 1), 1);
  ASSERT_EQ(gmpDlgSetCurItem(ui.dialog(), plain), 1);
  for (int i = 0; i < 6; ++i) step();
  EXPECT_FALSE(ui.menuActions({GM_MENU_CANCEL}));
  EXPECT_EQ(ui.dialog()->curItem, back);
  EXPECT_EQ(gmpDlgIsLocked(ui.dialog()), 1);
  EXPECT_FALSE(ui.menuActions({GM_MENU_ACCEPT}));  // locked: nobody hears it
  for (int i = 0; i < 12 && ui.notices().empty(); ++i) step();
  ASSERT_EQ(ui.notices().size(), 1u);
  EXPECT_EQ(ui.notices()[0].sender, back);
  // Down moves the focus on; the dialog, not the item, takes it.
  EXPECT_FALSE(ui.menuActions({GM_MENU_DOWN}));
  EXPECT_NE(ui.dialog()->curItem, back);
}

// The caption of a slot button stands right-aligned against 0.995 of the
// screen's width, its glyphs 5 pixels wide 6 apart; dim (0xD0D0D0) without
// the focus, white with it, opaque either way.
TEST_F(Button, TheCaptionIsRightAlignedAndLightsWithTheFocus) {
  writeCurves();
  gmpADDRESS* b = makeButton(1);
  ASSERT_TRUE(b);
  fontFONT* font = ui.captionFont();
  ASSERT_TRUE(font);
  ASSERT_EQ(gmrButtonSetStyle(b, font, 0, 0, 0, 0), 1);
  ASSERT_EQ(gmrButtonSetCaption(b, reinterpret_cast<vekPtrInt>("GO")), 1);
  auto glyphs = [](const std::vector<DrawnQuad>& quads) {
    std::vector<DrawnQuad> out;
    for (const DrawnQuad& q : quads)
      if (q.name == UiHarness::kCaptionPage) out.push_back(q);
    return out;
  };
  const float w = static_cast<float>(UiHarness::kScreenWidth);
  std::vector<DrawnQuad> text = glyphs(ui.draw());
  ASSERT_EQ(text.size(), 2u);
  EXPECT_NEAR(text[1].rect.right * w, 0.995f * w, 1.5f);
  EXPECT_NEAR((text[1].rect.right - text[1].rect.left) * w, UiHarness::kCaptionGlyphWidth, 0.5f);
  EXPECT_NEAR((text[1].rect.left - text[0].rect.left) * w, UiHarness::kCaptionAdvance, 0.5f);
  EXPECT_EQ(text[0].colour, 0xFFD0D0D0u);
  ASSERT_EQ(gmpDlgSetCurItem(ui.dialog(), b), 1);
  text = glyphs(step());
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[0].colour, 0xFFFFFFFFu);
  EXPECT_NEAR(text[1].rect.right * w, 0.995f * w, 1.5f);
}

}  // namespace
