// The controllers and key-binding pages on the interface harness, as tabs of
// the two-player screen: a pad named but not connected, two pads of one
// name, the enabling rule, what leaving the page stores; the pad layouts
// offered only with a pad, an edited binding making the layout the player's
// own and leaving the other rows, the other player's key told, the capture
// allowed on the keyboard and the shown player's own pad only.
#include "ui/options/tests/controls_fixture.h"

#include "game/settings/gm_settings.h"
#include "ui/options/ui_opt_control_testface.h"

namespace {

// Keyboard control codes of the presets (game/settings): the arrows of
// layout 0, W of layout 1.
constexpr int32_t kKeyUp = 86, kKeyDown = 87, kKeyW = 33;

INPBinding key(int32_t code, INPDevice* device) {
  INPBinding b;
  if (device) b.SetDevice(device);
  else b.SetDeviceKind(INP_KIND_KEYBOARD);
  b.SetKey(code);
  return b;
}

bool holds(const INPActionMap* map, int32_t action, int32_t code) {
  for (int32_t slot = 0; slot < INP_ACTION_BINDINGS; ++slot)
    if (const INPBinding* b = map->GetBinding(action, slot))
      for (int32_t i = 0; i < b->keyCount; ++i)
        if (b->keys[i] == code) return true;
  return false;
}

// Rows: Forward, Back (UI_OPT_KEYS_ROW_IDS).
constexpr int32_t kForwardRow = 10300, kBackRow = 10301;

}  // namespace

// A pad the settings name but that is not there shows "none", its sliders
// take no focus, and leaving the page forgets the name (the values stay).
TEST_F(ControlsPages, APadNotConnectedShowsNoneAndIsForgotten) {
  setInput("KbdJoy1", 1);
  setInput("Joy1Name", "Gone");
  setInput("Joy1Sens", 70);
  ASSERT_TRUE(openTab(1));
  EXPECT_EQ(gmrEnumGetCurrent(item(GM_CLASS_ENUM, UI_OPT_CONTROL_PAD)), 0);
  EXPECT_TRUE(focusable(GM_CLASS_ENUM, UI_OPT_CONTROL_PAD));
  EXPECT_FALSE(focusable(GM_CLASS_SLIDER, UI_OPT_CONTROL_SENS));
  EXPECT_FALSE(focusable(GM_CLASS_SLIDER, UI_OPT_CONTROL_DEAD));
  gmpPopDialog(screen, 1, 1, 0);
  EXPECT_EQ(inputText("Joy1Name"), "");
  EXPECT_EQ(inputInt("Joy1Sens"), 70);
  EXPECT_EQ(inputInt("KbdJoy1"), 1);
}

// A player with a pad kind but no pad's name drives with the keyboard (the
// kind's default is a pad kind): the page says so and its pad list takes no
// focus; a named pad keeps its kind; leaving the page as it was keeps the
// stored kind (the race reads a nameless pad kind as the keyboard).
TEST_F(ControlsPages, APlayerWithoutAPadIsShownTheKeyboard) {
  const struct {
    int32_t kind;
    const char* name;
    int32_t shown;
  } cases[] = {{1, "", 0}, {2, "", 0}, {0, "pad", 0}, {1, "pad", 1}, {2, "pad", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " name " << c.name);
    setInput("KbdJoy1", c.kind);
    setInput("Joy1Name", c.name);
    ASSERT_TRUE(openTab(1));
    EXPECT_EQ(gmrEnumGetCurrent(item(GM_CLASS_ENUM, UI_OPT_CONTROL_KIND)), c.shown);
    EXPECT_EQ(focusable(GM_CLASS_ENUM, UI_OPT_CONTROL_PAD), c.shown != 0);
    gmpPopDialog(screen, 1, 1, 0);
    EXPECT_EQ(inputInt("KbdJoy1"), c.kind);
  }
}

// Both players name "pad": player 1 shows the first pad, player 2 the
// second; the pads' lists hold "none" and both; leaving stores the device's
// own name and the sliders.
TEST_F(ControlsPages, TwoPadsOfOneNameOneEach) {
  for (const char* n : {"1", "2"}) {
    setInput((std::string("KbdJoy") + n).c_str(), 1);
    setInput((std::string("Joy") + n + "Name").c_str(), "pad");
  }
  ASSERT_TRUE(openTab(1));
  gmpADDRESS* pad1 = item(GM_CLASS_ENUM, UI_OPT_CONTROL_PAD);
  gmpADDRESS* pad2 = item(GM_CLASS_ENUM, UI_OPT_CONTROL_PAD + UI_OPT_CONTROL_ROW_STEP);
  EXPECT_EQ(gmrEnumGetCount(pad1), 3);
  EXPECT_EQ(gmrEnumGetValue(pad1, gmrEnumGetCurrent(pad1)), kFirstPad + 1);
  EXPECT_EQ(gmrEnumGetValue(pad2, gmrEnumGetCurrent(pad2)), kSecondPad + 1);
  EXPECT_TRUE(focusable(GM_CLASS_SLIDER, UI_OPT_CONTROL_SENS + UI_OPT_CONTROL_ROW_STEP));
  gmrSliderSetPos(item(GM_CLASS_SLIDER, UI_OPT_CONTROL_SENS + UI_OPT_CONTROL_ROW_STEP), 30);
  gmrSliderSetPos(item(GM_CLASS_SLIDER, UI_OPT_CONTROL_DEAD + UI_OPT_CONTROL_ROW_STEP), 80);
  gmpPopDialog(screen, 1, 1, 0);
  EXPECT_EQ(inputText("Joy1Name"), "Pad");
  EXPECT_EQ(inputText("Joy2Name"), "Pad");
  EXPECT_EQ(inputInt("Joy2Sens"), 30);
  EXPECT_EQ(inputInt("Joy2DZone"), 80);
}

// The pad list takes the focus only with a pad kind; the sliders only with
// a pad kind and a pad chosen; the kind index is what is stored.
TEST_F(ControlsPages, PadAndSlidersFollowTheKindAndThePad) {
  ASSERT_TRUE(openTab(1));
  const struct {
    int32_t kind, pad;
    bool padFocus, sliderFocus;
  } cases[] = {{0, 0, false, false}, {0, 1, false, false}, {1, 0, true, false},
               {1, 2, true, true},   {2, 1, true, true},   {2, 0, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " pad " << c.pad);
    choose(UI_OPT_CONTROL_PAD, c.pad);
    choose(UI_OPT_CONTROL_KIND, c.kind);
    EXPECT_EQ(focusable(GM_CLASS_ENUM, UI_OPT_CONTROL_PAD), c.padFocus);
    EXPECT_EQ(focusable(GM_CLASS_SLIDER, UI_OPT_CONTROL_SENS), c.sliderFocus);
    EXPECT_EQ(focusable(GM_CLASS_SLIDER, UI_OPT_CONTROL_DEAD), c.sliderFocus);
  }
  gmpPopDialog(screen, 1, 1, 0);
  EXPECT_EQ(inputInt("KbdJoy1"), 2);
}

// The three pad layouts are offered only to a player with a pad kind and a
// pad named.
TEST_F(ControlsPages, PadLayoutsOnlyWithAPad) {
  const struct {
    int32_t kind;
    const char* name;
    int32_t items;
  } cases[] = {{0, "Pad", 3}, {1, "", 3}, {1, "Pad", 6}, {2, "Gone", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " name " << c.name);
    setInput("KbdJoy1", c.kind);
    setInput("Joy1Name", c.name);
    ASSERT_TRUE(openTab(2));
    EXPECT_EQ(gmrEnumGetCount(item(GM_CLASS_ENUM, UI_OPT_KEYS_LAYOUT)), c.items);
    gmpPopDialog(screen, 1, 1, 0);
  }
}

// Player 1 on the arrows: Forward given the down arrow (captured from the
// keyboard, the preset's own binding naming no device) takes it from Back;
// the layout becomes the player's own and the own map holds the rows.
TEST_F(ControlsPages, AnEditedKeyMakesTheLayoutOwnAndLeavesTheOtherRow) {
  setInput("Player1Layout", 0);
  ASSERT_TRUE(openTab(2));
  gmpADDRESS* forward = item(GM_CLASS_HOTKEY, kForwardRow);
  gmpADDRESS* back = item(GM_CLASS_HOTKEY, kBackRow);
  ASSERT_TRUE(forward && back);
  INPBinding shown;
  ASSERT_EQ(gmrHotKeyGetBinding(back, 0, &shown), 1);
  ASSERT_EQ(shown.keys[0], kKeyDown);
  const INPBinding captured = key(kKeyDown, device(kKeyboard));
  ASSERT_EQ(gmrHotKeySetBinding(forward, 0, &captured), 1);
  int32_t slot = 0;
  changed(forward, reinterpret_cast<vekPtrInt>(&slot));
  INPBinding left;
  EXPECT_TRUE(gmrHotKeyGetBinding(back, 0, &left) == 0 || left.keyCount == 0) << "Back keeps the down arrow";
  EXPECT_EQ(inputInt("Player1Layout"), UI_OPT_LAYOUT_OWN);
  gmpADDRESS* layouts = item(GM_CLASS_ENUM, UI_OPT_KEYS_LAYOUT);
  EXPECT_EQ(gmrEnumGetValue(layouts, gmrEnumGetCurrent(layouts)), UI_OPT_LAYOUT_OWN);
  const INPActionMap* own = gmcGetLayout(GM_LAYOUT_OWN1);
  EXPECT_TRUE(holds(own, GM_ACTION_FORW, kKeyDown));
  EXPECT_FALSE(holds(own, GM_ACTION_BACK, kKeyDown));
  EXPECT_FALSE(holds(own, GM_ACTION_FORW, kKeyUp));
  // Stored without a device: the race binds it to whatever keyboard it has.
  const INPBinding* stored = own->GetBinding(GM_ACTION_FORW, 0);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->device, nullptr);
}

// A key player 2's layout uses (W, forward on layout 1) shown for player 1
// is told with player 2's action; another key is not.
TEST_F(ControlsPages, TheOtherPlayersKeyIsTold) {
  setInput("Player1Layout", 0);
  setInput("Player2Layout", 1);
  ASSERT_TRUE(openTab(2));
  gmpADDRESS* back = item(GM_CLASS_HOTKEY, kBackRow);
  const INPBinding w = key(kKeyW, device(kKeyboard));
  ASSERT_EQ(gmrHotKeySetBinding(back, 0, &w), 1);
  ASSERT_EQ(gmrHotKeySetBinding(back, 1, nullptr), 1);
  ASSERT_EQ(gmpDlgSetCurItem(screen, back), 1);
  ui.frame(kFrameMs);
  int32_t row = -1;
  EXPECT_EQ(_gmrOptKeysExplained(&row), UI_TEXT_OPT_KEYS_USED_BY_1);
  EXPECT_EQ(row, kForwardRow);
  ASSERT_EQ(gmpDlgSetCurItem(screen, item(GM_CLASS_HOTKEY, kForwardRow)), 1);
  ui.frame(kFrameMs);
  EXPECT_EQ(_gmrOptKeysExplained(&row), UI_TEXT_OPT_KEYS_EXPLAIN);
  EXPECT_EQ(row, 0);
}

// A capture for player 2 (both on pads of one name) may read the keyboard
// and player 2's own pad, nothing else.
TEST_F(ControlsPages, ACaptureListensToTheKeyboardAndTheShownPlayersPad) {
  for (const char* n : {"1", "2"}) {
    setInput((std::string("KbdJoy") + n).c_str(), 1);
    setInput((std::string("Joy") + n + "Name").c_str(), "Pad");
  }
  ASSERT_TRUE(openTab(2));
  choose(UI_OPT_KEYS_SHOW_FOR, 1);
  EXPECT_EQ(_gmrOptKeysShown(), 1);
  int32_t slot = 0;
  EXPECT_NE(
      gmpDlgSend(screen, GMR_HOTKEY_CAPTURE, GMR_HOTKEY_CAPTURE.param(&slot), item(GM_CLASS_HOTKEY, kForwardRow)),
      0);
  EXPECT_TRUE(device(kKeyboard)->IsEnabled());
  EXPECT_FALSE(device(kMouse)->IsEnabled());
  EXPECT_FALSE(device(kFirstPad)->IsEnabled());
  EXPECT_TRUE(device(kSecondPad)->IsEnabled());
}
