// The menu frame on the interface harness: real screens pushed with the
// frame procedure and a screen procedure of the test, frames of 0.125 s
// (exact in binary), a probe control that logs what reaches the items, the
// fake dialog sound channel, the layout store filled in code, and the
// recorded screen polygons of the background and the sweeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "engine/rend/rend.h"
#include "engine/txm/txm.h"
#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "testing/soundfake.h"
#include "testing/uiharness.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
#include "ui/frame/ui_frame_local.h"
#include "ui/sound/ui_sound.h"
#include "ui/tests/menu_channels.h"
#include "ui/ui.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 125;
constexpr uint32_t kProbeClass = 'TPRB';
constexpr int32_t kProbeId = 900;
constexpr int32_t kHeaderId = 90, kActionId = 91, kBackId = 92;
constexpr int32_t kActionCaption = 10001, kBackCaption = 10002, kTitle = 10003;
constexpr int32_t kFirstTab = 1803, kTabs = 3;
constexpr const char* kSection = "dlgTEST";
constexpr float kW = 800.0f, kH = 600.0f;

// What reached whom: the probe item ("item"), the screen ("screen"), a page
// ("page<n>").
struct Seen {
  std::string who;
  uint32_t message;
  gmpADDRESS* sender;
  vekPtrInt param;
};
std::vector<Seen> g_seen;

struct ScreenSetup {
  bool refuseInit = false;
  int32_t title = kTitle;
  int32_t actionCaption = kActionCaption;
  int32_t backCaption = kBackCaption;
  bool tabs = false;
  bool closesItself = false;  // its own close pops the dialog, as a plain dialog's does
} g_setup;

int32_t count(const std::string& who, uint32_t message) {
  return static_cast<int32_t>(std::count_if(g_seen.begin(), g_seen.end(),
                                            [&](const Seen& s) { return s.who == who && s.message == message; }));
}

int32_t probeProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt, gmpADDRESS* self) {
  if (self && message >= GMP_FIRST_USER) g_seen.push_back({"item", message, sender, param});
  return 1;
}

int32_t headerProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

template <int N>
int32_t pageProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  g_seen.push_back({"page" + std::to_string(N), message, sender, param});
  return 1;
}
constexpr gmrPAGEPROC kPageTable[kTabs] = {pageProc<0>, pageProc<1>, pageProc<2>};
gmrPAGES g_pages{};

int32_t screenProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  g_seen.push_back({"screen", message, sender, param});
  auto* d = reinterpret_cast<gmpDIALOG*>(userData);
  if (g_setup.tabs && message == GMP_TERM_DIALOG) gmrPagesProc(&g_pages, message, sender, param, userData, self);
  if (message == GMP_INIT_DIALOG) {
    if (g_setup.refuseInit) return 0;
    gmrScreenHeader(d, g_setup.title, kHeaderId, g_setup.actionCaption, kActionId, g_setup.backCaption, kBackId);
    if (!gmpDlgCreateItem(d, kProbeClass, kProbeId, UI_ITEM_SHOWN)) return 0;
    if (g_setup.tabs) {
      for (int32_t i = 0; i < kTabs; ++i) gmrAddMenuButton(d, i, 0, kFirstTab + i, 1, 0, 1);
      g_pages = {kPageTable, kTabs, kFirstTab, 0};
    }
  }
  if (message == GMP_TERM_DIALOG) g_seen.push_back({"screen-own-term", message, sender, param});
  if (g_setup.closesItself && message == GMP_DLG_CLOSE)
    return gmDefDialogProc(message, sender, param, userData, self);
  if (g_setup.tabs && message != GMP_TERM_DIALOG) gmrPagesProc(&g_pages, message, sender, param, userData, self);
  return 1;
}

// A screen without items of its own: it stacks over any other.
int32_t plainScreenProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  g_seen.push_back({"plain", message, sender, param});
  return 1;
}

std::vector<std::string> textures() {
  std::vector<std::string> t = {UI_BUTTON_FACE, UI_BUTTON_RADIO_FACE, UI_BUTTON_RACE_FACE, UI_BUTTON_BACK_FACE,
                                UI_BUTTON_FLARE};
  for (int i = 1; i <= UI_BUTTON_BARS; ++i) t.push_back("ButtonPodl_right_" + std::to_string(i));
  for (const char* p : uiBackgroundNames) t.push_back(p);
  for (const char* s : uiSweepTextureNames) t.push_back(s);
  return t;
}

std::string textureName(const RendCall& c, int32_t layer) {
  return c.material.textureCount > layer && c.material.textures[layer] ? c.material.textures[layer]->name : "";
}

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    g_setup = ScreenSetup{};
    g_pages = gmrPAGES{};
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), textures()))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_BUTTON, "GMR_Button", gmrButtonProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_HEADER, "GMR_Header", headerProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(kProbeClass, "Probe", probeProc, UI_CONTROL_PRIORITY));
    makeDialogChannel();
    for (const char* name : uiButtonSplineNames) ASSERT_TRUE(ui.writeCurve(name, {{0.0f, 0.0f}, {1.0f, 1.0f}}));
    ASSERT_TRUE(ui.loadCurves());
    ui.setClockMs(0);
  }
  void TearDown() override {
    _gmrDeleteMenuChannels();
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    ui.stop();
  }
  // The dialog channel as the interface's load makes it from "Dialog sounds".
  void makeDialogChannel() {
    ASSERT_TRUE(drovak::testing::makeMenuChannels("Dialog sounds", 2));
    ASSERT_EQ(fakeChannelsOf("Dialog sounds").size(), 1u);
  }
  static std::vector<int32_t> dialogSounds() { return fakeChannelsOf("Dialog sounds")[0]->played; }
  // A menu screen pushed and its fade-in run out (five frames: the
  // countdown of 0.5 s must fall below 0).
  gmpDIALOG* shownScreen() {
    gmpDIALOG* d = ui.pushScreen(gmrMenuFrameProc, screenProc);
    EXPECT_TRUE(d);
    ui.frames(5, kFrameMs);
    return d;
  }
  // Some of a stem's rectangle keys: a key left out stays missing.
  static void setPartialLayout(const char* name, std::initializer_list<std::pair<const char*, int32_t>> keys) {
    for (const auto& [suffix, value] : keys) setLayoutInt(kSection, std::string(name) + suffix, value);
  }

  UiHarness ui;
};

// ---- frame and delayed command ---------------------------------------------

// The push activates the screen: 615 reaches every item and the screen, the
// screen stays locked 0.5 s, and the frame after the countdown falls below
// zero brings 617 and unlocks it.
TEST_F(Frame, ActivationFadesInLocksHalfASecondThenTellsFadedIn) {
  gmpDIALOG* d = ui.pushScreen(gmrMenuFrameProc, screenProc);
  ASSERT_TRUE(d);
  ASSERT_TRUE(gmrFrameOf(d));
  EXPECT_EQ(count("item", GMR_FADE_IN), 1);
  EXPECT_EQ(count("screen", GMR_FADE_IN), 1);
  EXPECT_EQ(gmrFrameOf(d)->shown, 1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(gmpDlgIsLocked(d), 1) << i;
    ui.frame(kFrameMs);  // 0.125 .. 0.5: the countdown reaches 0, not below
  }
  EXPECT_EQ(count("item", GMR_FADED_IN), 0);
  ui.frame(kFrameMs);
  EXPECT_EQ(gmpDlgIsLocked(d), 0);
  EXPECT_EQ(count("item", GMR_FADED_IN), 1);
  EXPECT_EQ(count("screen", GMR_FADED_IN), 1);
  // The buttons took the fade too: the back button draws once it has run.
  EXPECT_EQ(gmrButtonGetCode(gmrFindBackButton(d)), UI_BUTTON_BACK);
}

// Still shown (a message box closed over it): no second fade-in. Faded out:
// the next activation fades in again.
TEST_F(Frame, ReactivationFadesInOnlyAfterAFadeOut) {
  gmpDIALOG* d = shownScreen();
  g_seen.clear();
  gmpSend(d->self, GMP_DLG_ACTIVATE, 0, nullptr);
  EXPECT_EQ(count("item", GMR_FADE_IN), 0);
  EXPECT_EQ(gmpDlgIsLocked(d), 0);

  ASSERT_EQ(gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, {}), 1);
  EXPECT_EQ(gmrFrameOf(d)->shown, 0);
  EXPECT_EQ(gmpDlgIsLocked(d), 0);  // no later message: nothing to wait for
  gmpSend(d->self, GMP_DLG_ACTIVATE, 0, nullptr);
  EXPECT_EQ(count("item", GMR_FADE_IN), 1);
  EXPECT_EQ(gmpDlgIsLocked(d), 1);
}

// While a command is pending a second is refused and sends nothing; once it
// fired the next is taken. No frame record: refused.
TEST_F(Frame, FadeThenIsRefusedWhilePending) {
  gmpDIALOG* d = ui.pushScreen(gmrMenuFrameProc, screenProc);
  ASSERT_TRUE(d);
  EXPECT_EQ(gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, GMR_CLOSE_SCREEN), 0);
  EXPECT_EQ(count("item", GMR_FADE_OUT), 0);
  EXPECT_EQ(gmrFrameOf(d)->pendingMessage, static_cast<uint32_t>(GMR_FADED_IN));
  ui.frames(5, kFrameMs);
  EXPECT_EQ(gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, {GMR_ACTION, 7}), 1);
  EXPECT_EQ(count("item", GMR_FADE_OUT), 1);
  ui.frames(5, kFrameMs);
  ASSERT_EQ(count("item", GMR_ACTION), 1);
  EXPECT_EQ(
      std::find_if(g_seen.begin(), g_seen.end(), [](const Seen& s) { return s.message == GMR_ACTION; })->param, 7);
  EXPECT_EQ(gmrFadeThen(nullptr, 0.5f, GMR_FADE_OUT, {}), 0);
  EXPECT_EQ(gmrFadeThen(ui.dialog(), 0.5f, GMR_FADE_OUT, {}), 0);  // a dialog without a frame
}

// The screen kit: a screen pushed in the menu frame gets its dialog as the
// handler's, which names no other address and no dead record; opened after
// the fade-out, the screen comes with GMR_OPEN_SCREEN and is pushed from it.
// A null screen is no push.
TEST_F(Frame, TheKitPushesAndOpensAScreenAfterTheFade) {
  gmpDIALOG* d = gmrPushScreen(screenProc);
  ASSERT_TRUE(d);
  EXPECT_EQ(gmpGetTopDialog(), d);
  EXPECT_EQ(d->self->proc, gmrMenuFrameProc);
  EXPECT_EQ(count("screen", GMP_INIT_DIALOG), 1);
  const auto userData = reinterpret_cast<vekPtrInt>(d);
  EXPECT_EQ(gmrScreenDialog(userData, d->self), d);
  EXPECT_EQ(gmrScreenDialog(userData, ui.dialog()->self), nullptr);
  EXPECT_EQ(gmrScreenDialog(0, d->self), nullptr);
  EXPECT_EQ(gmrScreenDialog(userData, nullptr), nullptr);
  gmpDIALOG copy = *d;
  copy.magic = 0;
  EXPECT_EQ(gmrScreenDialog(reinterpret_cast<vekPtrInt>(&copy), d->self), nullptr);
  EXPECT_EQ(gmrPushScreen(nullptr), nullptr);
  EXPECT_EQ(gmrPushInRace(nullptr, GM_PUSH_OVERLAY), nullptr);
  EXPECT_EQ(gmpGetTopDialog(), d);

  ui.frames(5, kFrameMs);
  g_seen.clear();
  ASSERT_EQ(gmrOpenAfterFade(d, plainScreenProc), 1);
  EXPECT_EQ(count("item", GMR_FADE_OUT), 1);
  EXPECT_EQ(gmrOpenAfterFade(d, plainScreenProc), 0);  // one command at a time
  ui.frames(5, kFrameMs);
  const auto open = std::find_if(g_seen.begin(), g_seen.end(),
                                 [](const Seen& s) { return s.who == "screen" && s.message == GMR_OPEN_SCREEN; });
  ASSERT_NE(open, g_seen.end());
  EXPECT_EQ(GMR_OPEN_SCREEN.read(open->param), plainScreenProc);
  gmpDIALOG* next = gmrPushScreen(GMR_OPEN_SCREEN.read(open->param));
  ASSERT_TRUE(next);
  EXPECT_NE(next, d);
  EXPECT_EQ(gmpGetTopDialog(), next);
  EXPECT_EQ(count("plain", GMP_INIT_DIALOG), 1);
}

// 616 plays the screen change (the dialog set's entry 0), 624 the page
// change (entry 1); 615 plays nothing.
TEST_F(Frame, FadeOutAndPageFadeOutPlayTheirSounds) {
  gmpDIALOG* d = shownScreen();
  EXPECT_TRUE(dialogSounds().empty());
  gmpDlgBroadcast(d, GMR_FADE_OUT, 0, 0, d->self);
  EXPECT_EQ(dialogSounds(), std::vector<int32_t>({UI_SOUND_SCREEN - UI_SOUND_SCREEN}));
  gmpDlgBroadcast(d, GMR_PAGE_FADE_OUT, 0, 0, d->self);
  EXPECT_EQ(dialogSounds(), std::vector<int32_t>({0, UI_SOUND_PAGE - UI_SOUND_SCREEN}));
}

// Esc, Backspace and Enter, the action button focused, reach the screen as
// one notification from the back or action button within a second (a press
// runs its animation first; Backspace, which no item takes, the frame posts).
TEST_F(Frame, BackAndEnterReachTheirButtons) {
  struct Case {
    int32_t action;
    bool back;
  };
  const Case cases[] = {{GM_MENU_CANCEL, true}, {GM_MENU_BACKSPACE, true}, {GM_MENU_ACCEPT, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    gmpDIALOG* d = shownScreen();
    ASSERT_TRUE(d);
    gmpADDRESS* want = c.back ? gmrFindBackButton(d) : gmrFindActionButton(d);
    ASSERT_TRUE(want);
    gmpDlgSetCurItem(d, gmrFindActionButton(d));
    g_seen.clear();
    ui.menuActions({c.action});
    ui.frames(8, kFrameMs);
    std::vector<gmpADDRESS*> senders;
    for (const Seen& s : g_seen)
      if (s.who == "screen" && s.message == GMP_NOTIFY) senders.push_back(s.sender);
    EXPECT_EQ(senders, std::vector<gmpADDRESS*>({want}));
    gmpPopDialog(d, 1, 1, 0);
  }
}

// Backspace on a screen without a back button: answered, nothing posted.
TEST_F(Frame, BackspaceWithoutABackButtonPostsNothing) {
  g_setup.backCaption = 0;
  gmpDIALOG* d = shownScreen();
  ASSERT_FALSE(gmrFindBackButton(d));
  const INPActionMap map = UiHarness::menuMap({GM_MENU_BACKSPACE});
  EXPECT_EQ(gmpSend(d->self, GM_MSG_MENU_ACTIONS, &map, d->self), 1);
  ui.frames(8, kFrameMs);
  EXPECT_EQ(count("screen", GMP_NOTIFY), 0);
}

// A screen that refuses its init fails the push; its frame record goes with
// it (the leak check would see it).
TEST_F(Frame, AScreenRefusingInitFailsThePush) {
  g_setup.refuseInit = true;
  EXPECT_EQ(ui.pushScreen(gmrMenuFrameProc, screenProc), nullptr);
  EXPECT_EQ(gmpGetTopDialog(), ui.dialog());
  EXPECT_EQ(count("screen", GMP_INIT_DIALOG), 1);
}

// A screen that pops its own dialog on a close leaves the frame nothing to
// do (the leak and use checks watch the record).
TEST_F(Frame, AScreenClosingItselfEndsTheFrame) {
  g_setup.closesItself = true;
  gmpDIALOG* d = shownScreen();
  ASSERT_TRUE(d);
  EXPECT_EQ(gmpDlgSend(d, GMP_DLG_CLOSE, 0, nullptr), 1);
  EXPECT_EQ(gmpGetTopDialog(), ui.dialog());
  EXPECT_EQ(count("screen", GMP_TERM_DIALOG), 1);
}

// ---- decoration --------------------------------------------------------------

// The eight slots stand where the table says, 0.3 wide; the header and the
// two buttons at their rectangles with their codes; a slot outside 0..7 is
// refused.
TEST_F(Frame, MenuButtonsHeaderAndActionButtonsStandInTheirSlots) {
  gmpDIALOG* d = shownScreen();
  const float x0[UI_MENU_SLOTS] = {0.725f, 0.7525f, 0.77f, 0.78375f, 0.79125f, 0.795f, 0.79f, 0.78f};
  const float y0[UI_MENU_SLOTS] = {0.215f, 0.29f, 0.365f, 0.44f, 0.515f, 0.59f, 0.698333f, 0.773333f};
  for (int32_t slot = 0; slot < UI_MENU_SLOTS; ++slot) {
    SCOPED_TRACE(slot);
    ASSERT_EQ(gmrAddMenuButton(d, slot, 0, 200 + slot, 1, 0, 0), 1);
    gmpADDRESS* b = gmrFindMenuButton(d, slot);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->number, static_cast<uint32_t>(200 + slot));
    EXPECT_FLOAT_EQ(b->rect.x0, x0[slot]);
    EXPECT_FLOAT_EQ(b->rect.y0, y0[slot]);
    EXPECT_NEAR(b->rect.x1, x0[slot] + 0.3f, 1e-6);
    EXPECT_NEAR(b->rect.y1 - b->rect.y0, 0.0633333f, 1e-5);
  }
  EXPECT_EQ(gmrAddMenuButton(d, UI_MENU_SLOTS, 0, 299, 1, 0, 0), 0);
  EXPECT_EQ(gmrSelectMenuButton(d, -1), 0);
  gmpADDRESS* header = gmpDlgFindItem(d, GM_CLASS_HEADER, kHeaderId);
  ASSERT_TRUE(header);
  EXPECT_FLOAT_EQ(header->rect.y1, 0.136667f);
  gmpADDRESS* action = gmrFindActionButton(d);
  ASSERT_TRUE(action);
  EXPECT_EQ(action->number, static_cast<uint32_t>(kActionId));
  EXPECT_FLOAT_EQ(action->rect.y0, 0.873333f);
  EXPECT_TRUE(action->flags & GMPA_TABSTOP);
  gmpADDRESS* back = gmrFindBackButton(d);
  ASSERT_TRUE(back);
  EXPECT_FLOAT_EQ(back->rect.x0, 0.83f);
  EXPECT_TRUE(back->flags & GMPA_TABSTOP);
}

// Without an action caption the action button shows the default one and
// takes no focus; without a title no header is made.
TEST_F(Frame, NoActionCaptionMeansAnUnfocusableActionButton) {
  g_setup.actionCaption = 0;
  g_setup.title = 0;
  gmpDIALOG* d = shownScreen();
  gmpADDRESS* action = gmrFindActionButton(d);
  ASSERT_TRUE(action);
  EXPECT_FALSE(action->flags & GMPA_TABSTOP);
  EXPECT_FALSE(gmpDlgFindItem(d, GM_CLASS_HEADER, kHeaderId));
}

// A caption lights while its control has the focus.
TEST_F(Frame, FocusColourFollowsTheFocus) {
  gmpDIALOG* d = shownScreen();
  gmpADDRESS* probe = gmpDlgFindItem(d, kProbeClass, kProbeId);
  ASSERT_TRUE(probe);
  gmpSetColor(probe, 0x80123456);
  gmpDlgSetCurItem(d, gmrFindBackButton(d));
  gmrFocusColour(d, kBackId, kProbeId);
  EXPECT_EQ(gmpGetColor(probe), 0x80FFFFFFu);
  gmpDlgSetCurItem(d, gmrFindActionButton(d));
  gmrFocusColour(d, kBackId, kProbeId);
  EXPECT_EQ(gmpGetColor(probe), 0x80D0D0D0u);
}

// ---- pages ---------------------------------------------------------------------

// The first page starts with its tab selected; a press of another tab fades
// the page out (624, its sound) and 0.5 s later switches: the old page
// ends, the new starts, the selection follows. On close the current page
// ends before the screen's own ending.
TEST_F(Frame, TabsSwitchPagesThroughTheDelayedCommand) {
  g_setup.tabs = true;
  gmpDIALOG* d = shownScreen();
  ASSERT_TRUE(d);
  EXPECT_EQ(count("page0", GMP_INIT_DIALOG), 1);
  EXPECT_EQ(g_pages.current, kFirstTab);
  gmpADDRESS* tab[kTabs];
  for (int32_t i = 0; i < kTabs; ++i) ASSERT_TRUE(tab[i] = gmrFindMenuButton(d, i));
  EXPECT_FALSE(tab[0]->flags & GMPA_TABSTOP);  // selected
  EXPECT_TRUE(tab[2]->flags & GMPA_TABSTOP);

  g_seen.clear();
  gmpSend(d->self, GMP_NOTIFY, 0, tab[0]);  // the current tab: nothing
  EXPECT_EQ(gmrFrameOf(d)->pendingMessage, 0u);
  gmpSend(d->self, GMP_NOTIFY, 0, tab[2]);
  EXPECT_EQ(count("page0", GMR_PAGE_FADE_OUT), 1);
  EXPECT_EQ(dialogSounds(), std::vector<int32_t>({UI_SOUND_PAGE - UI_SOUND_SCREEN}));
  ui.frames(4, kFrameMs);
  EXPECT_EQ(count("page0", GMP_TERM_DIALOG), 0);
  ui.frame(kFrameMs);
  EXPECT_EQ(count("page0", GMP_TERM_DIALOG), 1);
  EXPECT_EQ(count("page2", GMP_INIT_DIALOG), 1);
  EXPECT_EQ(g_pages.current, kFirstTab + 2);
  EXPECT_FALSE(tab[2]->flags & GMPA_TABSTOP);
  EXPECT_TRUE(tab[0]->flags & GMPA_TABSTOP);
  // Messages go to the current page only.
  g_seen.clear();
  gmpSend(d->self, GMR_ACTION2, 0, nullptr);
  EXPECT_EQ(count("page2", GMR_ACTION2), 1);
  EXPECT_EQ(count("page0", GMR_ACTION2), 0);

  g_seen.clear();
  gmpPopDialog(d, 1, 1, 0);
  std::vector<std::string> order;
  for (const Seen& s : g_seen)
    if (s.message == GMP_TERM_DIALOG) order.push_back(s.who);
  EXPECT_EQ(order, std::vector<std::string>({"screen", "page2", "screen-own-term"}));
}

// ---- layout ---------------------------------------------------------------------

// Keys in 800 x 600 pixels: left, top, width, height. Any key missing
// answers 0 and leaves the rectangle.
TEST_F(Frame, LayoutReadsFourKeysOrLeavesTheRectangle) {
  setLayoutRect(kSection, "full", {80, 60, 400, 30});
  setPartialLayout("noX", {{"Y0", 60}, {"SX", 400}, {"SY", 30}});
  setPartialLayout("noY", {{"X0", 80}, {"SX", 400}, {"SY", 30}});
  setPartialLayout("noSX", {{"X0", 80}, {"Y0", 60}, {"SY", 30}});
  setPartialLayout("noSY", {{"X0", 80}, {"Y0", 60}, {"SX", 400}});
  gmpADDRESS* probe = gmpDlgCreateItem(ui.dialog(), kProbeClass, kProbeId, UI_ITEM_SHOWN);
  ASSERT_TRUE(probe);
  const gmpRECT before{0.2f, 0.3f, 0.4f, 0.5f};
  for (const char* name : {"noX", "noY", "noSX", "noSY", "absent"}) {
    SCOPED_TRACE(name);
    gmpSetRect(probe, &before);
    EXPECT_EQ(gmrLayoutControl(probe, kSection, name), 0);
    EXPECT_EQ(probe->rect.x0, before.x0);
    EXPECT_EQ(probe->rect.y1, before.y1);
  }
  EXPECT_EQ(gmrLayoutControl(probe, "dlgNOSECTION", "full"), 0);
  ASSERT_EQ(gmrLayoutControl(probe, kSection, "full"), 1);
  EXPECT_FLOAT_EQ(probe->rect.x0, 0.1f);
  EXPECT_FLOAT_EQ(probe->rect.y0, 0.1f);
  EXPECT_FLOAT_EQ(probe->rect.x1, 0.6f);
  EXPECT_FLOAT_EQ(probe->rect.y1, 0.15f);
  // Another reference screen: 640 x 480.
  ASSERT_EQ(gmrLayoutControlRef(probe, kSection, "full", 640, 480), 1);
  EXPECT_FLOAT_EQ(probe->rect.x0, 0.125f);
  EXPECT_FLOAT_EQ(probe->rect.y1, 0.1875f);
  // No split for a control without one.
  EXPECT_EQ(gmrLayoutSplit(probe, kSection, "full"), 0);
}

// A page's list: created at the provisional rectangle, laid out by name
// (two descriptors may share one; "none" in any case is skipped), stopped
// by a missing key, destroyed whole.
TEST_F(Frame, DescriptorListsCreateLayOutAndDestroy) {
  setLayoutRect(kSection, "btnA", {400, 300, 80, 60});
  const gmrCTRLDESC list[] = {{500, GM_CLASS_BUTTON, "btnA", kActionCaption},
                              {501, GM_CLASS_BUTTON, "NONE", 0},
                              {502, GM_CLASS_BUTTON, "btnA", 0},
                              {503, kProbeClass, "missing", 0},
                              {504, kProbeClass, "btnA", 0},
                              {0, 0, nullptr, 0}};
  gmpDIALOG* d = ui.dialog();
  ASSERT_EQ(gmrCreateControls(d, list, UI_ITEM_FOCUSABLE), 1);
  for (const gmrCTRLDESC* c = list; c->layout; ++c) {
    gmpADDRESS* item = gmpDlgFindItem(d, c->classId, c->id);
    ASSERT_TRUE(item) << c->id;
    EXPECT_EQ(item->rect.x1, UI_PROVISIONAL_RECT.x1);
    EXPECT_TRUE(item->flags & GMPA_TABSTOP);
  }
  EXPECT_EQ(gmrLayoutControls(d, list, kSection), 0);  // 503's keys are missing
  auto rect = [&](int32_t id, uint32_t cls) { return gmpDlgFindItem(d, cls, id)->rect; };
  EXPECT_FLOAT_EQ(rect(500, GM_CLASS_BUTTON).x0, 0.5f);
  EXPECT_FLOAT_EQ(rect(500, GM_CLASS_BUTTON).y1, 0.6f);
  EXPECT_FLOAT_EQ(rect(502, GM_CLASS_BUTTON).x0, 0.5f);
  EXPECT_EQ(rect(501, GM_CLASS_BUTTON).x1, UI_PROVISIONAL_RECT.x1);
  EXPECT_EQ(rect(504, kProbeClass).x1, UI_PROVISIONAL_RECT.x1);  // after the failure
  gmrDestroyControls(d, list);
  for (const gmrCTRLDESC* c = list; c->layout; ++c) EXPECT_FALSE(gmpDlgFindItem(d, c->classId, c->id)) << c->id;
  EXPECT_EQ(d->itemCount, 0);
}

// ---- background and sweeps ------------------------------------------------------------

// A draw: the four background pieces plain, the sweeps whose window is
// open, the pieces again additive. At 1200 ms (200 into the second) sweeps
// 2, 1 and 0 may restart, 3 and 4 (window 500..999) may not.
TEST_F(Frame, BackgroundIsDrawnPlainThenAdditiveAroundTheSweeps) {
  g_setup.backCaption = 0;
  g_setup.title = 0;
  gmpDIALOG* d = shownScreen();
  ASSERT_TRUE(d);
  // The action button alone stays; it is drawn by the items' pass at the end.
  for (gmrSWEEP& s : gmrSweeps) s.pos = {-1.0f, -1.0f};
  gmrSweeps[3].pos = gmrSweeps[4].pos = {2.0f, 2.0f};
  ui.setClockMs(1200);
  const std::vector<RendCall> calls = ui.drawScreen();
  ASSERT_GE(calls.size(), 11u);
  const std::vector<DrawnQuad> quads = UiHarness::drawnQuads(calls);
  const r2dRECT rects[4] = {
      {0, 0, 0.64f, 0.853f}, {0.64f, 0, 1, 0.853f}, {0, 0.853f, 0.64f, 1}, {0.64f, 0.853f, 1, 1}};
  const float vBottom[4] = {1.0f, 1.0f, 0.34f, 0.34f};
  for (int32_t pass = 0; pass < 2; ++pass)
    for (int32_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(pass * 4 + i);
      const size_t at = static_cast<size_t>(pass * 7 + i);
      EXPECT_EQ(quads[at].name, uiBackgroundNames[i]);
      EXPECT_NEAR(quads[at].rect.left, rects[i].left, 1e-5);
      EXPECT_NEAR(quads[at].rect.bottom, rects[i].bottom, 1e-5);
      EXPECT_NEAR(quads[at].uv.bottom, vBottom[i], 1e-6);
      EXPECT_EQ(quads[at].colour, 0xFFFFFFFFu);
      EXPECT_EQ((calls[at].material.flags & RENDM_ADD) != 0, pass == 1);
    }
  const char* const sweepMasks[3] = {UI_SWEEP_LINE, UI_SWEEP_LINE, UI_SWEEP_SPOT};  // sweeps 2, 1, 0
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(textureName(calls[4 + k], 0), sweepMasks[k]);
    EXPECT_EQ(calls[4 + k].material.textureCount, 2);
  }
}

// The in-race frame shades the whole screen, alpha blended, and draws no
// background.
TEST_F(Frame, InRaceFrameShadesTheScreen) {
  gmpDIALOG* d = ui.pushScreen(gmrInRaceFrameProc, screenProc);
  ASSERT_TRUE(d);
  const std::vector<RendCall> calls = ui.drawScreen();
  ASSERT_FALSE(calls.empty());
  const DrawnQuad shade = UiHarness::drawnQuads(calls).front();
  EXPECT_EQ(shade.texture, nullptr);
  EXPECT_EQ(shade.colour, 0x5F000000u);
  EXPECT_NEAR(shade.rect.right, 1.0f, 1e-6);
  EXPECT_NEAR(shade.rect.bottom, 1.0f, 1e-6);
  EXPECT_TRUE(calls.front().material.flags & RENDM_ALPHA);
}

// Delay 500, window 500: a sweep outside its region restarts only in the
// second half of a clock second; outside the window nothing is drawn.
TEST_F(Frame, SweepRestartsOnlyInsideItsWindow) {
  _gmrFindSweepTextures();
  struct Case {
    uint32_t clockMs;
    bool restarts;
  };
  const Case cases[] = {{1000, false}, {1499, false}, {1500, true}, {1999, true}, {2000, false}, {7730, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clockMs);
    gmrSweeps[3].pos = {2.0f, 2.0f};
    ui.setClockMs(c.clockMs);
    (void)ui.takeDrawn();
    EXPECT_EQ(gmrMenuApplyProjilki(3, 500, 500), 1);
    EXPECT_EQ(ui.takeDrawn().size(), c.restarts ? 1u : 0u);
    EXPECT_EQ(gmrSweeps[3].pos.x != 2.0f, c.restarts);
  }
  EXPECT_EQ(gmrMenuApplyProjilki(5, 0, 1000), 0);
  EXPECT_EQ(gmrMenuApplyProjilki(-1, 0, 1000), 0);
}

// A vertical line (sweep 1) restarts at a screen edge at mid height, 25 x
// 600 pixels halved, its speed 3..9 hundredths of the screen a second; its
// quad is clamped to the screen, the mask mapped by screen position.
TEST_F(Frame, SweepQuadIsClampedToTheScreen) {
  _gmrFindSweepTextures();
  ui.setClockMs(3100);
  gmrSweeps[1].pos = {-1.0f, -1.0f};
  ASSERT_EQ(gmrMenuApplyProjilki(1, 0, 500), 1);
  const gmrSWEEP& s = gmrSweeps[1];
  EXPECT_FLOAT_EQ(s.pos.y, 0.5f);
  EXPECT_TRUE(s.pos.x == 0.0f || s.pos.x == 1.0f);
  EXPECT_GE(std::abs(s.vel.x), 0.03f);
  EXPECT_LE(std::abs(s.vel.x), 0.09f);
  EXPECT_FLOAT_EQ(s.pixVel.x, s.vel.x * kW);
  EXPECT_EQ(s.vel.x > 0.0f, s.pos.x == 0.0f);  // from the left edge it runs right

  // Moved off the left edge and low: every corner clamped to the screen.
  gmrSweeps[1].pos = {0.0f, 0.9f};
  gmrSweeps[1].pixPos = {-5.0f, 500.0f};
  (void)ui.takeDrawn();
  ASSERT_EQ(gmrMenuApplyProjilki(1, 0, 500), 1);
  const std::vector<RendCall> calls = ui.takeDrawn();
  ASSERT_EQ(calls.size(), 1u);
  const RendCall& sweep = calls[0];
  ASSERT_EQ(sweep.vertices.size(), 4u);
  EXPECT_EQ(sweep.material.textureCount, 2);
  EXPECT_EQ(textureName(sweep, 0), UI_SWEEP_LINE);
  EXPECT_EQ(textureName(sweep, 1), UI_SWEEP_LINE_FLARE);
  // Added light (blend without the plain alpha bit), shaped by the flare
  // multiplying the mask.
  EXPECT_EQ(sweep.material.flags & (RENDM_BLEND | RENDM_ALPHA | RENDM_ADD), RENDM_BLEND | RENDM_ADD);
  EXPECT_TRUE(sweep.material.flags & RENDM_SECOND_MODULATE);
  // Half-size 12.5 x 300 around (-5, 500): x -17.5..7.5 -> 0..7.5, y 200..800 -> 200..600.
  const float xs[4] = {0.0f, 7.5f, 7.5f, 0.0f}, ys[4] = {200.0f, 200.0f, 600.0f, 600.0f};
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(sweep.vertices[k].x, xs[k]);
    EXPECT_FLOAT_EQ(sweep.vertices[k].y, ys[k]);
    EXPECT_FLOAT_EQ(sweep.vertices[k].u, xs[k] / kW);
    EXPECT_FLOAT_EQ(sweep.vertices[k].v, ys[k] / kH);
    EXPECT_EQ(sweep.vertices[k].color, 0x60FFFFFFu);
  }
  // Sweep 1's flare (1, 1, 0, 0) on the corners as (u0, v1), (u1, v1), (u1, v0), (u0, v0).
  const float fu[4] = {1, 0, 0, 1}, fv[4] = {0, 0, 1, 1};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(sweep.vertices[k].extra[0], fu[k]) << k;
    EXPECT_FLOAT_EQ(sweep.vertices[k].extra[1], fv[k]) << k;
  }
}

// Each kind restarts where it should: the spotlight on an edge of its
// region heading inward at 0.1 a second; the vertical lines at a screen edge
// at mid height, 0.03..0.09 a second; the horizontal ones at the top or
// bottom of their region in the middle, 0.05..0.15 a second. Several seeds
// of the generator, so both edges come up.
TEST_F(Frame, SweepsRestartWhereTheirKindStarts) {
  _gmrFindSweepTextures();
  ui.setClockMs(5000);  // 0 into the second: every window of delay 0 is open
  const r2dRECT regions[UI_SWEEPS] = {{-0.375f, -0.5f, 1.375f, 1.5f},
                                      {-0.5f, -0.5f, 1.5f, 1.5f},
                                      {-0.5f, -0.5f, 1.5f, 1.5f},
                                      {-0.65f, -0.65f, 1.65f, 1.65f},
                                      {-0.65f, -0.65f, 1.65f, 1.65f}};
  const uint32_t raceDraws = r3dRandState();
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    r3dFxSrand(seed);
    for (int32_t i = 0; i < UI_SWEEPS; ++i) {
      SCOPED_TRACE(std::to_string(seed) + "/" + std::to_string(i));
      gmrSweeps[i].pos = {9.0f, 9.0f};
      ASSERT_EQ(gmrMenuApplyProjilki(i, 0, 1000), 1);
      const gmrSWEEP& s = gmrSweeps[i];
      const r2dRECT& r = regions[i];
      EXPECT_FLOAT_EQ(s.pixPos.x, s.pos.x * kW);
      EXPECT_FLOAT_EQ(s.pixPos.y, s.pos.y * kH);
      if (i == 0) {
        EXPECT_NEAR(std::hypot(s.vel.x, s.vel.y), 0.1f, 1e-6);
        const bool onSide = (s.pos.x == r.left && s.vel.x > 0) || (s.pos.x == r.right && s.vel.x < 0);
        const bool onEnd = (s.pos.y == r.top && s.vel.y > 0) || (s.pos.y == r.bottom && s.vel.y < 0);
        EXPECT_TRUE(onSide || onEnd) << s.pos.x << ", " << s.pos.y;
        const float along = onSide ? s.pos.y : s.pos.x;
        EXPECT_TRUE(along >= 0.0f && along <= 1.0f) << along;
      } else if (i == 1 || i == 3) {
        EXPECT_FLOAT_EQ(s.pos.y, 0.5f);
        EXPECT_EQ(s.vel.x > 0.0f, s.pos.x == 0.0f);
        EXPECT_TRUE(s.pos.x == 0.0f || s.pos.x == 1.0f);
        EXPECT_TRUE(std::abs(s.vel.x) >= 0.03f && std::abs(s.vel.x) <= 0.09f) << s.vel.x;
        EXPECT_EQ(s.vel.y, 0.0f);
      } else {
        EXPECT_FLOAT_EQ(s.pos.x, 0.5f);
        EXPECT_TRUE(s.pos.y == r.top || s.pos.y == r.bottom);
        EXPECT_EQ(s.vel.y > 0.0f, s.pos.y == r.top);
        EXPECT_TRUE(std::abs(s.vel.y) >= 0.05f && std::abs(s.vel.y) <= 0.15f) << s.vel.y;
        EXPECT_EQ(s.vel.x, 0.0f);
      }
    }
  }
  // Decoration draws from the effects' generator alone.
  EXPECT_EQ(r3dRandState(), raceDraws);
}

// The horizontal lines turn their flare: sweep 2's (1, 0, 0, 1) goes on the
// corners as (u0, v0), (u0, v1), (u1, v1), (u1, v0).
TEST_F(Frame, HorizontalSweepsTurnTheirFlare) {
  _gmrFindSweepTextures();
  gmrSweeps[2].pos = {0.5f, 0.5f};  // inside: drawn where it stands
  gmrSweeps[2].pixPos = {400.0f, 300.0f};
  (void)ui.takeDrawn();
  ASSERT_EQ(gmrMenuApplyProjilki(2, 0, 500), 1);
  const std::vector<RendCall> calls = ui.takeDrawn();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].vertices.size(), 4u);
  const float fu[4] = {1, 1, 0, 0}, fv[4] = {0, 1, 1, 0};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(calls[0].vertices[k].extra[0], fu[k]) << k;
    EXPECT_FLOAT_EQ(calls[0].vertices[k].extra[1], fv[k]) << k;
  }
}

// A missing mask is reported once a screen, and nothing is drawn.
TEST_F(Frame, MissingSweepTextureIsReportedOnce) {
  txmDestroyTexture(txmFind(UI_SWEEP_SPOT));
  _gmrFindSweepTextures();
  EXPECT_EQ(gmrMenuApplyProjilki(0, 0, 1000), 0);
  EXPECT_EQ(gmrMenuApplyProjilki(0, 0, 1000), 0);
  EXPECT_EQ(gmrMenuApplyProjilki(1, 0, 1000), 1);
  size_t reported = 0;
  for (const std::string& e : ui.framework.reports.errors)
    if (e.find("gmrMenuApplyProjilki: ERROR: Texture 'Projilki' not found") != std::string::npos) ++reported;
  EXPECT_EQ(reported, 1u);
  ui.framework.reports.errors.clear();
}

}  // namespace
