// Tests of the game input layer: bindings (device, equality, display text),
// action maps over scripted devices (combination masking, press and level
// modes, analog and digital sources), 'GINP' handing the device values to
// the focus holder, and the screens' menu navigation by the menu map.
#include "game/input/tests/input_fixture.h"

#include "core/framework/vekcfg.h"
#include "engine/rend/rend.h"
#include "platform/win/winwindow.h"
#include "testing/quiet.h"

#include <string>
#include <vector>

namespace {

inp8Script* g_keyboard = nullptr;
inp8Script* g_joystick = nullptr;

// The active actions of a map, as "a b c".
std::string activeActions(const INPActionMap* map) {
  std::string s;
  for (int32_t a = 0; a < INP_MAP_ACTIONS; ++a)
    if (map->GetAction(a)->flags & INP_AF_ACTIVE) s += (s.empty() ? "" : " ") + std::to_string(a);
  return s;
}

// ---- recording addresses ---------------------------------------------------

constexpr uint32_t HOLDER = 'HOLD';  // holds focus channel 0 and reads its own map
constexpr uint32_t ITEM = 'ITEM';    // a control of a screen

struct Seen {
  uint32_t classId;
  int32_t number;
  uint32_t message;
};
std::vector<Seen> g_seen;
INPActionMap* g_holderMap = nullptr;
std::vector<std::string> g_holderActions;  // what the holder read, frame by frame
int32_t g_taker = -1;                      // the item number that takes accept and cancel
int32_t g_takenAction = 0;

int32_t countSeen(uint32_t message, uint32_t classId, int32_t number) {
  int32_t n = 0;
  for (const Seen& s : g_seen) n += s.message == message && s.classId == classId && s.number == number;
  return n;
}

int32_t holderProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (message == GM_MSG_DEVICE_VALUES) {
    g_holderMap->Update(GM_MSG_DEVICE_VALUES.read(param));
    g_holderActions.push_back(activeActions(g_holderMap));
  }
  return 1;
}

int32_t itemProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  g_seen.push_back({self->classId, static_cast<int32_t>(self->number), message});
  switch (message) {
    case GM_MSG_TAKES_ACTION:
      if (static_cast<int32_t>(self->number) != g_taker) return 0;
      g_takenAction = *GM_MSG_TAKES_ACTION.read(param);
      return 1;
    case GM_MSG_MENU_ACTIONS: return 0;  // the items leave navigation to the screen
    default: return 1;
  }
}

// The render address: it hears the window-mode switch.
int32_t renderProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  g_seen.push_back({self->classId, static_cast<int32_t>(self->number), message});
  return 1;
}

int32_t g_lines = 0;
int countLine(const rendVERTEX*, const rendVERTEX*, const rendMATERIAL*) {
  ++g_lines;
  return 1;
}

// ---- fixture ---------------------------------------------------------------

class GameInput : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    ASSERT_TRUE(gmpRegisterClass(HOLDER, "Holder", holderProc, 40));
    ASSERT_TRUE(gmpRegisterClass(ITEM, "Item", itemProc, 41));
    g_keyboard = g_scripts.keyboard;
    g_joystick = g_scripts.pad;
    g_seen.clear();
    g_holderActions.clear();
    g_taker = -1;
    g_takenAction = 0;
  }

  // One frame of 'GINP': the devices run, the focus holder gets their values.
  void frame() { ASSERT_EQ(gmpSend(ginp, GMP_TIMER, 0, nullptr), 1); }

  // A pushed screen with `count` focusable items numbered 0 to count-1.
  gmpDIALOG* pushScreen(int32_t count) {
    gmpDIALOG* d = gmpPushDialog(screenProc, 0, 0);
    EXPECT_NE(d, nullptr);
    for (int32_t i = 0; i < count; ++i) EXPECT_NE(gmpDlgCreateItem(d, ITEM, i, GMPA_TABSTOP), nullptr);
    gmpDlgSetCurItem(d, gmpDlgFindItem(d, ITEM, 0));
    return d;
  }

  // A holder address (without the focus) reading `map`, where Space is
  // action 6; null when it cannot be made.
  gmpADDRESS* jumpHolder(INPActionMap* map) {
    INPBinding jump;
    jump.SetDeviceKind(INP_KIND_KEYBOARD);
    jump.SetKey(73);  // Space
    if (!map->AddBinding(6, jump)) return nullptr;
    g_holderMap = map;
    return gmpCreateAddress(HOLDER, 0, GMPA_ENABLED, holderProc, 0, 40);
  }
  // Presses a key for one frame and releases it in the next.
  void tap(uint8_t scan) {
    g_keyboard->KeyDown(scan);
    frame();
    g_keyboard->KeyUp(scan);
    frame();
  }
};

int32_t curItem(gmpDIALOG* d) {
  int32_t number = -1;
  return gmpDlgGetCurItem(d, nullptr, &number) ? number : -1;
}

// ---- bindings --------------------------------------------------------------

TEST_F(GameInput, BindingTakesTheKindOfItsDevice) {
  INPBinding b;
  for (int32_t type : {INP_TYPE_KEYBOARD, INP_TYPE_MOUSE, INP_TYPE_JOYSTICK}) {
    INPDevice* dev = deviceOfType(manager, type);
    ASSERT_NE(dev, nullptr);
    b.SetDevice(dev);
    INPDevice* out = nullptr;
    EXPECT_EQ(b.GetDevice(&out), type);
    EXPECT_EQ(out, dev);
  }
  b.SetDevice(nullptr);
  EXPECT_EQ(b.GetDevice(nullptr), INP_KIND_NONE);
  INPDevice unknown(manager);  // the base class: no kind of its own
  b.SetDevice(&unknown);
  EXPECT_EQ(b.GetDevice(nullptr), INP_KIND_NONE);
}

TEST_F(GameInput, BindingsAreEqualWithTheSameKindAndDeviceAndACodeInCommon) {
  INPDevice* keyboard = deviceOfType(manager, INP_TYPE_KEYBOARD);
  INPBinding shiftTab, tab, tabOfKeyboard, joyTab, empty;
  shiftTab.SetDeviceKind(INP_KIND_KEYBOARD);
  shiftTab.SetKeyPair(58, 31);
  tab.SetDeviceKind(INP_KIND_KEYBOARD);
  tab.SetKey(31);
  tabOfKeyboard.SetDevice(keyboard);
  tabOfKeyboard.SetKey(31);
  joyTab.SetDeviceKind(INP_KIND_JOYSTICK);
  joyTab.SetKey(31);
  const struct {
    const INPBinding* a;
    const INPBinding* b;
    bool equal;
  } cases[] = {
      {&shiftTab, &tab, true},       {&tab, &shiftTab, true},
      {&tab, &tabOfKeyboard, false}, {&tab, &joyTab, false},
      {&tab, nullptr, false},        {&empty, &empty, false},
      {&tab, &empty, false},         {&tabOfKeyboard, &tabOfKeyboard, true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.a->IsEqual(c.b), c.equal) << (&c - cases);
}

TEST_F(GameInput, TextNamesModifiersFirstJoinedByTheSeparator) {
  INPDevice* keyboard = deviceOfType(manager, INP_TYPE_KEYBOARD);
  const std::string shift = keyboard->GetControlName(58), tab = keyboard->GetControlName(31);
  ASSERT_FALSE(shift.empty());
  ASSERT_FALSE(tab.empty());
  INPBinding b;
  b.SetDeviceKind(INP_KIND_KEYBOARD);
  b.SetKeyPair(31, 58);  // stored as Tab, then left Shift
  EXPECT_EQ(std::string(b.GetText(manager, '+')), shift + "+" + tab);
  b.SetKey(31);
  EXPECT_EQ(std::string(b.GetText(manager, '+')), tab);

  INPDevice* pad = deviceOfType(manager, INP_TYPE_JOYSTICK);
  INPBinding joy;
  joy.SetDevice(pad);
  joy.SetKeyPair(23, 1);
  const std::string axis = pad->GetControlName(23), button = pad->GetControlName(1);
  EXPECT_EQ(std::string(joy.GetText(manager, ' ')), axis + " " + button);

  INPBinding empty, kindOnly;
  kindOnly.SetDeviceKind(INP_KIND_JOYSTICK);
  kindOnly.SetKey(1);
  EXPECT_STREQ(empty.GetText(manager, '+'), "???");
  EXPECT_STREQ(kindOnly.GetText(manager, '+'), "???");  // a joystick needs its own device
  EXPECT_STREQ(b.GetText(nullptr, '+'), "???");         // no keyboard to name the key
}

TEST_F(GameInput, AddBindingToAFullActionChangesNothing) {
  INPActionMap map;
  INPBinding b;
  b.SetDeviceKind(INP_KIND_KEYBOARD);
  for (int32_t code = 1; code <= INP_ACTION_BINDINGS; ++code) {
    b.SetKey(code);
    ASSERT_TRUE(map.AddBinding(5, b));
  }
  b.SetKeys(3, std::vector<int32_t>{40, 41, 42}.data());
  EXPECT_FALSE(map.AddBinding(5, b));
  EXPECT_FALSE(map.AddBinding(INP_MAP_ACTIONS, b));
  EXPECT_EQ(map.GetMaxKeyCount(), 1);
  for (int32_t slot = 0; slot < INP_ACTION_BINDINGS; ++slot) EXPECT_EQ(map.GetBinding(5, slot)->keys[0], slot + 1);
}

// ---- action maps over the devices ------------------------------------------

TEST_F(GameInput, MenuMapMasksCombinationsAndCountsPressesOnce) {
  INPActionMap* menu = gmInputGetMenuMap();
  ASSERT_NE(menu, nullptr);
  struct Step {
    std::vector<uint8_t> down, up;  // keys pressed and released before the frame
    const char* active;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"Shift+Tab", {{{INP8_SC_LSHIFT, INP8_SC_TAB}, {}, "10"}}},
      {"Tab", {{{INP8_SC_TAB}, {}, "9"}}},
      {"Shift, then Tab", {{{INP8_SC_LSHIFT}, {}, ""}, {{INP8_SC_TAB}, {}, "10"}}},
      {"Enter held", {{{INP8_SC_RETURN}, {}, "11"}, {{}, {}, ""}, {{}, {}, ""}}},
      {"keypad Enter", {{{INP8_SC_NUMPADENTER}, {}, "11"}}},
      {"Alt+Enter", {{{INP8_SC_LALT, INP8_SC_RETURN}, {}, "17"}}},
      {"Escape twice", {{{INP8_SC_ESCAPE}, {}, "12"}, {{}, {INP8_SC_ESCAPE}, ""}, {{INP8_SC_ESCAPE}, {}, "12"}}},
      {"arrows", {{{INP8_SC_UP, INP8_SC_RIGHT}, {}, "2 3"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Step& s : c.steps) {
      for (uint8_t key : s.down) g_keyboard->KeyDown(key);
      for (uint8_t key : s.up) g_keyboard->KeyUp(key);
      manager->ProcessFrame();
      menu->Update(manager);
      EXPECT_EQ(activeActions(menu), s.active);
    }
    for (int32_t scan = 0; scan < INP8_KEYS; ++scan) g_keyboard->KeyUp(scan);
    manager->ProcessFrame();
  }
}

TEST_F(GameInput, JoystickValuesCountAsAnalogInLevelModeAndAsOneInDigitalMode) {
  INPDevice* pad = deviceOfType(manager, INP_TYPE_JOYSTICK);
  ASSERT_TRUE(pad->SetProperty(INP_PROP_DEADZONE, 0));
  INPActionMap map;
  INPBinding right;
  right.SetDeviceKind(INP_KIND_JOYSTICK);
  right.SetKey(INP_JOY_X + 1);  // the positive half of X
  ASSERT_TRUE(map.AddBinding(3, right));
  const struct {
    int32_t mode;
    int32_t axis;
    float value;
    int32_t flags;
  } cases[] = {
      {INP_MODE_LEVEL, 5000, 0.5f, INP_AF_ACTIVE | INP_AF_ANALOG},
      {INP_MODE_DIGITAL, 5000, 1.0f, INP_AF_ACTIVE | INP_AF_DIGITAL},
      {INP_MODE_LEVEL, -5000, 0.0f, 0},
      {7, 5000, 0.0f, 0},  // no such mode: never counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    map.SetActionMode(3, c.mode);
    g_joystick->SetAxis(INP8_AXIS_X, c.axis);
    manager->ProcessFrame();
    map.Update(manager);
    EXPECT_FLOAT_EQ(map.GetAction(3)->value, c.value);
    EXPECT_EQ(map.GetAction(3)->flags, c.flags);
  }
  // A disabled device is not read.
  map.SetActionMode(3, INP_MODE_LEVEL);
  g_joystick->SetAxis(INP8_AXIS_X, 10000);
  manager->ProcessFrame();
  pad->SetEnabled(false);
  map.Update(manager);
  EXPECT_EQ(map.GetAction(3)->flags, 0);
}

TEST_F(GameInput, BindingsOfAParticularDeviceIgnoreOtherDevicesOfTheKind) {
  INPActionMap map;
  INPDevice other(manager);
  INPBinding b;
  b.SetDevice(deviceOfType(manager, INP_TYPE_KEYBOARD));
  b.SetKey(73);  // Space
  ASSERT_TRUE(map.AddBinding(1, b));
  b.SetDeviceKind(INP_KIND_KEYBOARD);
  b.device = &other;  // a keyboard binding of a device that is not listed
  ASSERT_TRUE(map.AddBinding(2, b));
  g_keyboard->KeyDown(INP8_SC_SPACE);
  manager->ProcessFrame();
  map.Update(manager);
  EXPECT_EQ(activeActions(&map), "1");
  map.ClearValues();
  EXPECT_EQ(activeActions(&map), "");
  EXPECT_EQ(map.GetAction(1)->value, 0.0f);
}

// An action bound on two kinds sums what each device gives it, and every
// value and flag of a frame is gone in the next frame that does not count it.
TEST_F(GameInput, ValuesOfAFrameLastThatFrameOnlyAcrossDevices) {
  INPDevice* pad = deviceOfType(manager, INP_TYPE_JOYSTICK);
  ASSERT_TRUE(pad->SetProperty(INP_PROP_DEADZONE, 0));
  INPActionMap map;
  INPBinding space, right;
  space.SetDeviceKind(INP_KIND_KEYBOARD);
  space.SetKey(73);
  right.SetDeviceKind(INP_KIND_JOYSTICK);
  right.SetKey(INP_JOY_X + 1);
  ASSERT_TRUE(map.AddBinding(5, space));
  ASSERT_TRUE(map.AddBinding(5, right));
  ASSERT_TRUE(map.AddBinding(9, right));
  const struct {
    bool spaceDown;
    int32_t axis;
    float value5, value9;
    int32_t flags5;
  } frames[] = {
      // 1 from Space, 0.5 from X, which 5 takes out before 9 is weighed.
      {true, 5000, 1.5f, 0.0f, INP_AF_ACTIVE | INP_AF_DIGITAL | INP_AF_ANALOG},
      {false, 5000, 0.5f, 0.0f, INP_AF_ACTIVE | INP_AF_ANALOG},
      {true, 0, 1.0f, 0.0f, INP_AF_ACTIVE | INP_AF_DIGITAL},
      {false, 0, 0.0f, 0.0f, 0},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(&f - frames);
    if (f.spaceDown) g_keyboard->KeyDown(INP8_SC_SPACE);
    else g_keyboard->KeyUp(INP8_SC_SPACE);
    g_joystick->SetAxis(INP8_AXIS_X, f.axis);
    manager->ProcessFrame();
    map.Update(manager);
    EXPECT_FLOAT_EQ(map.GetAction(5)->value, f.value5);
    EXPECT_EQ(map.GetAction(5)->flags, f.flags5);
    EXPECT_FLOAT_EQ(map.GetAction(9)->value, f.value9);
    for (int32_t a = 0; a < INP_MAP_ACTIONS; ++a) {
      if (a == 5 || a == 9) continue;
      EXPECT_EQ(map.GetAction(a)->value, 0.0f) << a;
      EXPECT_EQ(map.GetAction(a)->flags, 0) << a;
    }
  }
}

TEST_F(GameInput, BindingsChangedBetweenUpdatesCountFromTheNextUpdate) {
  // Shift+Space held: a two-key binding takes both keys before the one-key
  // bindings are weighed, so Space alone counts only while it is not bound.
  INPActionMap map;
  INPBinding space, shiftSpace;
  space.SetDeviceKind(INP_KIND_KEYBOARD);
  space.SetKey(73);
  shiftSpace.SetDeviceKind(INP_KIND_KEYBOARD);
  shiftSpace.SetKeyPair(58, 73);
  ASSERT_TRUE(map.AddBinding(1, space));
  g_keyboard->KeyDown(INP8_SC_LSHIFT);
  g_keyboard->KeyDown(INP8_SC_SPACE);
  manager->ProcessFrame();
  map.Update(manager);
  EXPECT_EQ(activeActions(&map), "1");
  ASSERT_TRUE(map.AddBinding(2, shiftSpace));
  map.Update(manager);
  EXPECT_EQ(activeActions(&map), "2");
  INPActionMap copy;
  copy.Copy(map);
  map.ClearAction(2);
  map.Update(manager);
  EXPECT_EQ(activeActions(&map), "1");
  copy.Update(manager);
  EXPECT_EQ(activeActions(&copy), "2");
  map.ClearAction(1);
  map.Update(manager);
  EXPECT_EQ(activeActions(&map), "");
}

// ---- 'GINP' and the screens ------------------------------------------------

// The frame broadcasts other than the timer are stated quiet: each answers 0
// and reads no device; the timer still hands the holder its values.
TEST_F(GameInput, OnlyTheTimerOfTheFrameBroadcastsReadsTheDevices) {
  const std::vector<uint32_t> quiet = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2,
                                       GM_FRAME_TICK3};
  EXPECT_EQ(drovak::testing::statedFrameQuiet(ginp), quiet);
  INPActionMap map;
  gmpADDRESS* holder = jumpHolder(&map);
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(gmpSetFocus(holder, 0, 0), 1);
  g_keyboard->KeyDown(INP8_SC_SPACE);
  for (uint32_t m : quiet) {
    EXPECT_EQ(gmInputProc(m, nullptr, 0, ginp->userData, ginp), 0) << m;
    EXPECT_EQ(gmpBroadcastClass(GM_ADR_INPUT, m, 0, GMPB_PRIORITY), 0) << m;
  }
  EXPECT_TRUE(g_holderActions.empty());
  frame();
  EXPECT_EQ(g_holderActions, std::vector<std::string>{"6"});
}

TEST_F(GameInput, AKeyPressReachesTheFocusHolderAsItsBoundAction) {
  INPActionMap map;
  gmpADDRESS* holder = jumpHolder(&map);
  ASSERT_NE(holder, nullptr);
  frame();  // no holder yet: nobody hears
  EXPECT_TRUE(g_holderActions.empty());
  ASSERT_EQ(gmpSetFocus(holder, 0, 0), 1);
  frame();
  g_keyboard->KeyDown(INP8_SC_SPACE);
  frame();
  frame();
  g_keyboard->KeyUp(INP8_SC_SPACE);
  frame();
  EXPECT_EQ(g_holderActions, (std::vector<std::string>{"", "6", "6", ""}));
  g_holderMap = nullptr;
}

TEST_F(GameInput, MenuActionsMoveTheFocusBetweenTheItemsOfAScreen) {
  gmpDIALOG* d = pushScreen(3);
  ASSERT_EQ(gmpGetFocus(0), d->self);
  ASSERT_EQ(curItem(d), 0);
  const struct {
    uint8_t key;
    int32_t item;
  } steps[] = {
      {INP8_SC_DOWN, 1}, {INP8_SC_TAB, 2},  {INP8_SC_RIGHT, 0},
      {INP8_SC_UP, 2},   {INP8_SC_LEFT, 1}, {INP8_SC_HOME, 1},
  };
  for (const auto& s : steps) {
    tap(s.key);
    EXPECT_EQ(curItem(d), s.item) << int(s.key);
  }
  g_keyboard->KeyDown(INP8_SC_LSHIFT);
  tap(INP8_SC_TAB);
  EXPECT_EQ(curItem(d), 0);
  // The current item is asked first every frame.
  EXPECT_GT(countSeen(GM_MSG_MENU_ACTIONS, ITEM, 0), 0);
}

TEST_F(GameInput, AcceptGoesToTheFirstItemThatTakesIt) {
  gmpDIALOG* d = pushScreen(3);
  g_taker = 2;
  g_keyboard->KeyDown(INP8_SC_RETURN);
  frame();
  EXPECT_EQ(curItem(d), 2);
  EXPECT_EQ(g_takenAction, GM_MENU_ACCEPT);
  EXPECT_EQ(countSeen(GM_MSG_TAKES_ACTION, ITEM, 0), 1);
  EXPECT_EQ(countSeen(GM_MSG_TAKES_ACTION, ITEM, 1), 1);
  EXPECT_EQ(countSeen(GM_MSG_MENU_ACTIONS, ITEM, 2), 1);  // the taker gets the actions
}

TEST_F(GameInput, EscapeWithoutATakerKeepsTheItemAndIsDone) {
  gmpDIALOG* d = pushScreen(3);
  gmpDlgSetCurItem(d, gmpDlgFindItem(d, ITEM, 1));
  g_keyboard->KeyDown(INP8_SC_ESCAPE);
  manager->ProcessFrame();
  INPActionMap* menu = gmInputGetMenuMap();
  menu->Update(manager);
  ASSERT_EQ(activeActions(menu), "12");
  EXPECT_EQ(gmpSend(d->self, GM_MSG_MENU_ACTIONS, menu, nullptr), 1);
  EXPECT_EQ(curItem(d), 1);
  for (int32_t item = 0; item < 3; ++item) EXPECT_EQ(countSeen(GM_MSG_TAKES_ACTION, ITEM, item), 1);
  // Without any navigation action the screen leaves the actions to others.
  menu->ClearValues();
  EXPECT_EQ(gmpSend(d->self, GM_MSG_MENU_ACTIONS, menu, nullptr), 0);
}

TEST_F(GameInput, ALockedScreenUpdatesTheMenuMapButMovesNoFocus) {
  gmpDIALOG* d = pushScreen(3);
  ASSERT_EQ(gmpDlgLock(d), 1);
  g_keyboard->KeyDown(INP8_SC_DOWN);
  frame();
  EXPECT_EQ(activeActions(gmInputGetMenuMap()), "4");
  EXPECT_EQ(curItem(d), 0);
  EXPECT_EQ(countSeen(GM_MSG_MENU_ACTIONS, ITEM, 0), 0);
  g_keyboard->KeyUp(INP8_SC_DOWN);
  frame();
  ASSERT_EQ(gmpDlgUnlock(d), 1);
  tap(INP8_SC_DOWN);
  EXPECT_EQ(curItem(d), 1);
}

TEST_F(GameInput, ScreenActivationReleasesTheHoveredItem) {
  gmpDIALOG* d = pushScreen(2);
  ASSERT_EQ(gmpSetFocus(gmpDlgFindItem(d, ITEM, 1), 1, 0), 1);
  ASSERT_EQ(gmpSend(d->self, GMP_DLG_ACTIVATE, 0, nullptr), 1);
  EXPECT_EQ(gmpGetFocus(1), nullptr);
  // Keys go on to the current item.
  int32_t key = 'a';
  gmpSend(d->self, GMP_KEY_PRESSED, &key, nullptr);
  EXPECT_EQ(countSeen(GMP_KEY_PRESSED, ITEM, 0), 1);
}

TEST_F(GameInput, PropertiesAndTheWindowHookReachTheDevicesWhileGinpLives) {
  INPDevice* keyboard = deviceOfType(manager, INP_TYPE_KEYBOARD);
  gmInputSetProperty(INP_PROP_SPLIT_SHIFT, 1);
  EXPECT_EQ(keyboard->GetProperty(INP_PROP_SPLIT_SHIFT), 1);
  intptr_t result = 0;
  EXPECT_EQ(gmInputWindowHook(nullptr, WIN_WM_ENTERSIZEMOVE, 0, 0, &result), 0);
  EXPECT_FALSE(manager->IsActive());
  gmpDestroyAddress(GM_ADR_INPUT, 0);
  EXPECT_EQ(gmInputGetManager(), nullptr);
  EXPECT_EQ(gmInputGetMenuMap(), nullptr);
  EXPECT_EQ(gmInputWindowHook(nullptr, WIN_WM_ENTERSIZEMOVE, 0, 0, &result), 0);
  gmInputSetProperty(INP_PROP_SPLIT_SHIFT, 0);  // nothing to reach
}

TEST_F(GameInput, AltEnterAsksTheRenderAddressToSwitchTheWindowMode) {
  gmpDIALOG* d = pushScreen(2);
  ASSERT_NE(gmpCreateAddress(GM_ADR_RENDER, 0, GMPA_SYSTEM | GMPA_ENABLED, renderProc, 0, 20), nullptr);
  g_keyboard->KeyDown(INP8_SC_LALT);
  tap(INP8_SC_RETURN);
  EXPECT_EQ(countSeen(GM_WINDOW_MAXIMIZE, GM_ADR_RENDER, 0), 1);
  EXPECT_EQ(curItem(d), 0);
  EXPECT_EQ(g_takenAction, 0);  // not also an accept
}

TEST_F(GameInput, AScreenFramesItsItemsWhenTheSettingAsks) {
  gmpDIALOG* d = pushScreen(3);
  ASSERT_NE(vekCfgAddInt(VEKCFG_APP, nullptr, "RenderControlRect"), nullptr);
  rendSetScreenLineCB(countLine);
  for (int32_t on : {0, 1}) {
    vekCfgSetInt(VEKCFG_APP, nullptr, "RenderControlRect", on);
    g_lines = 0;
    EXPECT_EQ(gmpSend(d->self, GMP_DRAW, 0, nullptr), 1);
    EXPECT_EQ(g_lines, on * 3 * 4) << on;  // four edges an item
  }
  rendSetScreenLineCB(nullptr);
}

TEST(GameInputStartup, TheInputAddressHasItsOwnStartupStage) { EXPECT_EQ(_gmStageFailCode(43), 543); }

}  // namespace
