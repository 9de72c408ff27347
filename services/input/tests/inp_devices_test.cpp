// The keyboard, mouse and joystick devices over scripted platform devices:
// control numbers, transitions, held controls, properties and names.
#include <cmath>

#include "services/input/tests/inp_rig.h"

using inptest::Rig;

// ---- keyboard --------------------------------------------------------------

// The control numbers are what stored bindings hold: a sample of each row.
TEST_F(Rig, KeyboardControlsOfScanCodes) {
  // Split properties are off in a fresh manager, so a left and a right modifier share one control
  // here: both shift keys give 58. Two scan codes share 44 in the same way. Scan code 0x54 has no
  // control and gives 0.
  Make();
  auto* kb = static_cast<DEV_KEYBOARD*>(manager->GetKeyboard());
  ASSERT_NE(kb, nullptr);
  const struct {
    uint8_t scan;
    int32_t control;
  } cases[] = {
      {INP8_SC_ESCAPE, 1},
      {INP8_SC_F1, 2},
      {INP8_SC_F10, 11},
      {INP8_SC_F11, 12},
      {INP8_SC_F12, 13},
      {INP8_SC_SYSRQ, 14},
      {INP8_SC_PAUSE, 16},
      {INP8_SC_GRAVE, 17},
      {INP8_SC_1, 18},
      {INP8_SC_0, 27},
      {INP8_SC_TAB, 31},
      {INP8_SC_Q, 32},
      {INP8_SC_P, 41},
      {INP8_SC_BACKSLASH, 44},
      {INP8_SC_OEM102, 44},
      {INP8_SC_A, 46},
      {INP8_SC_L, 54},
      {INP8_SC_RETURN, 57},
      {INP8_SC_LSHIFT, 58},
      {INP8_SC_RSHIFT, 58},
      {INP8_SC_Z, 59},
      {INP8_SC_SLASH, 68},
      {INP8_SC_LCONTROL, 70},
      {INP8_SC_RCONTROL, 70},
      {INP8_SC_LWIN, 71},
      {INP8_SC_LALT, 72},
      {INP8_SC_RALT, 72},
      {INP8_SC_SPACE, 73},
      {INP8_SC_RWIN, 75},
      {INP8_SC_APPS, 76},
      {INP8_SC_INSERT, 78},
      {INP8_SC_NEXT, 83},
      {INP8_SC_LEFT, 84},
      {INP8_SC_DOWN, 87},
      {INP8_SC_NUMLOCK, 88},
      {INP8_SC_NUMPAD1, 89},
      {INP8_SC_NUMPAD4, 92},
      {INP8_SC_NUMPAD9, 97},
      {INP8_SC_NUMPAD0, 98},
      {INP8_SC_DECIMAL, 99},
      {INP8_SC_NUMPADENTER, 100},
      {INP8_SC_ADD, 101},
      {INP8_SC_SUBTRACT, 102},
      {INP8_SC_MULTIPLY, 103},
      {INP8_SC_DIVIDE, 104},
      {0x54, 0},
  };
  for (const auto& c : cases) {
    // The cast makes a failure print the scan code as a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(kb->ControlOfScan(c.scan), c.control) << int(c.scan);
    keyboard->KeyDown(c.scan);
    Frame();
    // Control 0 stands for no control, so a pressed key that maps to it has no value of its own to
    // check.
    if (c.control) {
      EXPECT_EQ(Value(kb, c.control), 1.0f) << int(c.scan);
    }
    // The key has to be up again before the next case. Neighbouring rows share controls, so a left
    // shift still down would keep 58 at 1 and hide a right shift that does nothing.
    keyboard->KeyUp(c.scan);
    Frame();
  }
}

// Each modifier pair starts out merged on the left control; its split property moves the right key
// to a control of its own and changes both names.
TEST_F(Rig, KeyboardSplitModifiers) {
  Make();
  auto* kb = static_cast<DEV_KEYBOARD*>(manager->GetKeyboard());
  const struct {
    int32_t property;
    uint8_t rightScan;
    int32_t left, right;
    const char* name;
  } cases[] = {
      {INP_PROP_SPLIT_SHIFT, INP8_SC_RSHIFT, 58, 69, "Shift"},
      {INP_PROP_SPLIT_CTRL, INP8_SC_RCONTROL, 70, 77, "Ctrl"},
      {INP_PROP_SPLIT_ALT, INP8_SC_RALT, 72, 74, "Alt"},
  };
  for (const auto& c : cases) {
    // The right key stays down while the property changes, so one held key is seen first on the
    // left control and then on the right. For shift that is 58 before the split and 69 after it.
    keyboard->KeyDown(c.rightScan);
    Frame();
    EXPECT_EQ(Value(kb, c.left), 1.0f) << c.name;
    EXPECT_EQ(Value(kb, c.right), 0.0f) << c.name;
    EXPECT_STREQ(kb->GetControlName(c.left), c.name);
    EXPECT_STREQ(kb->GetControlName(c.right), c.name);
    EXPECT_TRUE(kb->SetProperty(c.property, 1));
    EXPECT_EQ(kb->GetProperty(c.property), 1);
    // The values are checked only after another frame has read the held key under the new setting.
    Frame();
    EXPECT_EQ(Value(kb, c.left), 0.0f) << c.name;
    EXPECT_EQ(Value(kb, c.right), 1.0f) << c.name;
    // Building a std::string on the right-hand side makes this compare the text and not the
    // pointers.
    EXPECT_EQ(kb->GetControlName(c.right), "Right " + std::string(c.name));
    EXPECT_EQ(kb->GetControlName(c.left), "Left " + std::string(c.name));
    keyboard->KeyUp(c.rightScan);
    // The split is undone so that each pair is tested with the other two merged. The key release
    // above is read by the first Frame of the next case.
    kb->SetProperty(c.property, 0);
  }
}

TEST_F(Rig, KeyboardNamesAndTransitions) {
  Make();
  INPDevice* kb = manager->GetKeyboard();
  EXPECT_STREQ(kb->GetName(), "Keyboard");
  EXPECT_EQ(kb->GetNControls(), INP_KEYBOARD_CONTROLS);
  EXPECT_STREQ(kb->GetControlName(2), "F1");
  EXPECT_STREQ(kb->GetControlName(13), "F12");
  EXPECT_EQ(kb->GetControlName(46), inp8KeyName(INP8_SC_A));
  EXPECT_EQ(kb->GetControlName(44), inp8KeyName(INP8_SC_BACKSLASH));  // the first scan code of it
  // 0 and 105 lie just outside the numbers the scan code table gives, 1 to 104. Both answer an
  // empty string, not null, and no flags further down.
  EXPECT_STREQ(kb->GetControlName(0), "");
  EXPECT_STREQ(kb->GetControlName(105), "");
  // Flags mark the change and not the state: over the frames up, down, down, up, up only the
  // second reads DOWN and only the fourth reads UP. A key held for a second frame is back to 0,
  // and so is one that was never pressed.
  const uint32_t expected[] = {0, INP_CF_DOWN, 0, INP_CF_UP, 0};
  const bool down[] = {false, true, true, false, false};
  for (int i = 0; i < 5; ++i) {
    if (down[i]) keyboard->KeyDown(INP8_SC_SPACE);
    else keyboard->KeyUp(INP8_SC_SPACE);
    Frame();
    EXPECT_EQ(kb->GetControlFlags(73), expected[i]) << i;
  }
  EXPECT_EQ(kb->GetControlFlags(0), 0u);
  EXPECT_EQ(kb->GetControlFlags(105), 0u);
}

// Buffered reading shows keys without a control of their own as control 0.
TEST_F(Rig, KeyboardSyncGivesControlZeroForUnnumberedKeys) {
  Make();
  INPDevice* kb = manager->GetKeyboard();
  const uint8_t unnumbered = 0x59;
  // The rest of the test rests on this scan code having no control, so it stops here if the table
  // ever gives it one.
  ASSERT_EQ(static_cast<DEV_KEYBOARD*>(kb)->ControlOfScan(unnumbered), 0);
  keyboard->KeyDown(unnumbered);
  Frame();
  EXPECT_EQ(Value(kb, 0), 0.0f);
  // Releasing the key before the switch to buffered reading makes the next KeyDown a new press,
  // which is what buffered reading reports.
  keyboard->KeyUp(unnumbered);
  EXPECT_TRUE(kb->SetProperty(INP_PROP_SYNC, 1));
  keyboard->KeyDown(unnumbered);
  Frame();
  EXPECT_EQ(Value(kb, 0), 1.0f);
  // The key is still down here. Control 0 follows the press event and not the held state, so it
  // falls back without a release.
  Frame();
  EXPECT_EQ(Value(kb, 0), 0.0f);  // one event, one frame
  // This frame holds two events, the release of the unnumbered key and the press of a numbered
  // one. Neither may raise control 0.
  keyboard->KeyUp(unnumbered);
  keyboard->KeyDown(INP8_SC_A);  // a key with a number is not control 0
  Frame();
  EXPECT_EQ(Value(kb, 0), 0.0f);
}

// Changing the window or the exclusive property sets the platform device's cooperative level
// again. The spy shows the level that arrived and whether the device was acquired again
// afterwards.
TEST_F(Rig, KeyboardCooperativeLevels) {
  Make();
  INPDevice* kb = manager->GetKeyboard();
  inptest::Spy* spy = SpyOf(INP8_KIND_KEYBOARD);
  ASSERT_NE(spy, nullptr);
  ASSERT_TRUE(spy->IsAcquired());
  EXPECT_TRUE(kb->SetProperty(INP_PROP_WINDOW, 1234));
  EXPECT_EQ(kb->GetProperty(INP_PROP_WINDOW), 1234);
  EXPECT_EQ(spy->CooperativeLevel(), INP8_COOP_NONEXCLUSIVE | INP8_COOP_FOREGROUND);
  EXPECT_TRUE(spy->IsAcquired());  // unacquired around the change only
  EXPECT_TRUE(kb->SetProperty(INP_PROP_EXCLUSIVE, 1));
  // Exclusive use adds the flag that turns the Windows key off; going back to shared use has to
  // take away both, as the next level check shows.
  EXPECT_EQ(spy->CooperativeLevel(), INP8_COOP_EXCLUSIVE | INP8_COOP_FOREGROUND | INP8_COOP_NOWINKEY);
  EXPECT_TRUE(spy->IsAcquired());
  EXPECT_TRUE(kb->SetProperty(INP_PROP_EXCLUSIVE, 0));
  EXPECT_EQ(spy->CooperativeLevel(), INP8_COOP_NONEXCLUSIVE | INP8_COOP_FOREGROUND);
  EXPECT_EQ(kb->GetProperty(INP_PROP_EXCLUSIVE), 0);  // not answered
}

// Which ids each device takes and answers.
TEST_F(Rig, PropertiesTakenByEachDevice) {
  // The lists hold raw ids on purpose, so that renumbering a property constant shows up here. The
  // loop runs from 0 to 12, which also tries an id on either side of the listed ones and checks
  // refusals as strictly as acceptance.
  Make();
  const struct {
    int32_t type;
    std::vector<int32_t> taken;
  } cases[] = {
      {INP_TYPE_KEYBOARD, {2, 6, 7, 8, 9, 10, 11}},
      {INP_TYPE_MOUSE, {2, 3, 4, 5, 6, 11}},
      {INP_TYPE_JOYSTICK, {3, 4, 6}},
  };
  for (const auto& c : cases) {
    INPDevice* d = Device(c.type);
    ASSERT_NE(d, nullptr) << c.type;
    for (int32_t id = 0; id <= 12; ++id) {
      const bool expected = std::find(c.taken.begin(), c.taken.end(), id) != c.taken.end();
      EXPECT_EQ(d->SetProperty(id, 0), expected) << c.type << " id " << id;
    }
  }
  // The manager passes a property to its devices and answers true only if all of them take it.
  // Mouse and joystick take the sensitivity, but one refusal is enough. The window is taken by all
  // three; 6 is the one id found in all three lists.
  EXPECT_FALSE(manager->SetProperty(INP_PROP_SENS, 50));  // the keyboard refuses it
  EXPECT_TRUE(manager->SetProperty(INP_PROP_WINDOW, 0));
}

// ---- mouse -----------------------------------------------------------------

TEST_F(Rig, MouseSensitivityAndPositions) {
  Make();
  INPDevice* m = Device(INP_TYPE_MOUSE);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->GetName(), "Mouse");
  // Id 1 is answered although SetProperty refuses it.
  EXPECT_EQ(m->GetProperty(1), 1);
  EXPECT_EQ(m->GetProperty(INP_PROP_SENS), 50);
  // Both settings are kept within 0 to 100: 150 is stored as 100 and -5 as 0, while 80 passes
  // unchanged.
  const struct { intptr_t set, stored; } clamps[] = {{150, 100}, {-5, 0}, {80, 80}};
  for (const auto& c : clamps) {
    m->SetProperty(INP_PROP_SENS, c.set);
    EXPECT_EQ(m->GetProperty(INP_PROP_SENS), c.stored) << c.set;
    m->SetProperty(INP_PROP_DEADZONE, c.set);
    EXPECT_EQ(m->GetProperty(INP_PROP_DEADZONE), c.stored) << c.set;
  }
  // The loop leaves the sensitivity at 80, and the deltas below hold for 50 only. At 50 a count is
  // worth 0.05, so 100 gives 5, -50 gives -2.5 and 120 gives 6.
  m->SetProperty(INP_PROP_SENS, 50);
  mouse->MoveMouse(100, -50, 120);
  mouse->SetMouseButton(1, true);
  Frame();
  float delta[3];
  static_cast<DEV_MOUSE*>(m)->GetDeltas(delta);
  EXPECT_FLOAT_EQ(delta[0], 5.0f);
  EXPECT_FLOAT_EQ(delta[1], -2.5f);
  EXPECT_FLOAT_EQ(delta[2], 6.0f);
  float x, y, wheel;
  // Each flag starts as the opposite of the expected answer, so the checks fail if the call leaves
  // it unwritten.
  bool left = true, right = false;
  ASSERT_TRUE(manager->GetMouseState(&x, &y, &wheel, &left, &right));
  // The numbers fit a position that starts at 0.5, moves by a tenth of the delta and is mapped by
  // (p + 1) / 2. For y that is 0.5 - 0.25 = 0.25, mapped to 0.625; the wheel would reach 0.5 + 0.6
  // = 1.1 and stops at 1.
  EXPECT_FLOAT_EQ(x, 1.0f);      // 0.5 + 0.5, mapped
  EXPECT_FLOAT_EQ(y, 0.625f);    // 0.25
  EXPECT_FLOAT_EQ(wheel, 1.0f);  // clamped at 1
  EXPECT_FALSE(left);
  EXPECT_TRUE(right);
  // A caller may pass null for the values it does not want.
  EXPECT_TRUE(manager->GetMouseState(nullptr, nullptr, nullptr, nullptr, nullptr));
  // The mouse has been moved and a button is down, yet its control values stay 0: motion and
  // buttons are reported through GetDeltas and GetMouseState instead.
  for (int32_t i = 0; i < INP_MOUSE_CONTROLS; ++i) EXPECT_EQ(Value(m, i), 0.0f);
  EXPECT_EQ(m->GetControlFlags(1), 0u);
  EXPECT_STREQ(m->GetControlName(1), "");
}

// Unlike the keyboard, the mouse is shared in the background by default. Fullscreen and exclusive
// each lead to the same exclusive foreground level.
TEST_F(Rig, MouseCooperativeLevels) {
  Make();
  INPDevice* m = Device(INP_TYPE_MOUSE);
  inptest::Spy* spy = SpyOf(INP8_KIND_MOUSE);
  const uint32_t shared = INP8_COOP_NONEXCLUSIVE | INP8_COOP_BACKGROUND;
  const uint32_t alone = INP8_COOP_EXCLUSIVE | INP8_COOP_FOREGROUND;
  const struct {
    int32_t id;
    intptr_t value;
    uint32_t level;
  } steps[] = {
      {INP_PROP_WINDOW, 99, shared},  {INP_PROP_FULLSCREEN, 1, alone}, {INP_PROP_FULLSCREEN, 0, shared},
      {INP_PROP_EXCLUSIVE, 1, alone}, {INP_PROP_EXCLUSIVE, 1, alone},  {INP_PROP_EXCLUSIVE, 0, shared},
  };
  // The steps build on each other, so their order matters: fullscreen is switched off again before
  // exclusive is tried. Setting exclusive twice must leave the level as it is and the device
  // acquired.
  for (const auto& s : steps) {
    EXPECT_TRUE(m->SetProperty(s.id, s.value));
    EXPECT_EQ(spy->CooperativeLevel(), s.level) << s.id << " " << s.value;
    EXPECT_TRUE(spy->IsAcquired());
  }
  EXPECT_EQ(m->GetProperty(INP_PROP_WINDOW), 99);
}

// ---- joystick --------------------------------------------------------------

TEST_F(Rig, JoystickAxesSlidersButtonsAndHats) {
  Make();
  INPDevice* joy = Device(INP_TYPE_JOYSTICK);
  ASSERT_NE(joy, nullptr);
  // Without a dead zone the readings are exact fractions of the axis range of 10000, so 2500 reads
  // 0.25.
  joy->SetProperty(INP_PROP_DEADZONE, 0);
  inp8Script* pad = joysticks[0];
  // Axes have two controls, one for each direction, and only the deflected side reads above 0: X
  // at -10000 gives 23, X at +5000 gives 24. Button n is control n + 1. Hat n has four controls
  // from 43 + 4n, in the order left, right, up, down, and its angle is in hundredths of a degree.
  // Hat 3 at 22500 therefore sets 55 and 58.
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; the script they act
    // on is passed in.
    void (*set)(inp8Script*);
    std::vector<std::pair<int32_t, float>> expected;  // every other control reads 0
  };
  const Case cases[] = {
      {"X at -10000", [](inp8Script* p) { p->SetAxis(INP8_AXIS_X, -10000); }, {{23, 1.0f}}},
      {"X at +5000", [](inp8Script* p) { p->SetAxis(INP8_AXIS_X, 5000); }, {{24, 0.5f}}},
      {"Y", [](inp8Script* p) { p->SetAxis(INP8_AXIS_Y, 2500); }, {{26, 0.25f}}},
      {"Z", [](inp8Script* p) { p->SetAxis(INP8_AXIS_Z, -2500); }, {{29, 0.25f}}},
      {"Z rotation", [](inp8Script* p) { p->SetAxis(INP8_AXIS_RZ, 10000); }, {{32, 1.0f}}},
      {"Y rotation", [](inp8Script* p) { p->SetAxis(INP8_AXIS_RY, -10000); }, {{37, 1.0f}}},
      {"X rotation", [](inp8Script* p) { p->SetAxis(INP8_AXIS_RX, 10000); }, {{40, 1.0f}}},
      {"sliders", [](inp8Script* p) { p->SetSlider(0, 10000), p->SetSlider(1, 2500); }, {{41, 1.0f}, {42, 0.25f}}},
      {"buttons 1 and 20",
       [](inp8Script* p) { p->SetButton(0, true), p->SetButton(19, true); },
       {{1, 1.0f}, {20, 1.0f}}},
      {"hat 0 at 45 degrees", [](inp8Script* p) { p->SetHat(0, 4500); }, {{44, 1.0f}, {45, 1.0f}}},
      {"hat 0 forward", [](inp8Script* p) { p->SetHat(0, 0); }, {{45, 1.0f}}},
      {"hat 1 right", [](inp8Script* p) { p->SetHat(1, 9000); }, {{48, 1.0f}}},
      {"hat 2 back", [](inp8Script* p) { p->SetHat(2, 18000); }, {{54, 1.0f}}},
      {"hat 3 left", [](inp8Script* p) { p->SetHat(3, 27000); }, {{55, 1.0f}}},
      {"hat 3 back left", [](inp8Script* p) { p->SetHat(3, 22500); }, {{55, 1.0f}, {58, 1.0f}}},
      {"centred hat", [](inp8Script* p) { p->SetHat(0, 0x0000FFFF); }, {}},
  };
  for (const Case& c : cases) {
    // The scripted pad keeps its state between cases, so everything is put at rest before a case
    // sets its own inputs.
    for (int32_t a = 0; a < INP8_AXES; ++a) pad->SetAxis(a, 0);
    for (int32_t s = 0; s < INP8_SLIDERS; ++s) pad->SetSlider(s, 0);
    for (int32_t h = 0; h < INP8_HATS; ++h) pad->SetHat(h, INP8_HAT_CENTRED);
    for (int32_t b = 0; b < INP8_BUTTONS; ++b) pad->SetButton(b, false);
    c.set(pad);
    Frame();
    // The whole control array is compared, which catches an input that also moves a control it
    // should not.
    std::vector<float> want(INP_JOYSTICK_CONTROLS, 0.0f);
    for (const auto& [control, value] : c.expected) want[control] = value;
    for (int32_t i = 0; i < INP_JOYSTICK_CONTROLS; ++i)
      EXPECT_FLOAT_EQ(Value(joy, i), want[i]) << c.name << " " << i;
  }
}

TEST_F(Rig, JoystickDeadZone) {
  Make();
  INPDevice* joy = Device(INP_TYPE_JOYSTICK);
  inptest::Spy* spy = SpyOf(INP8_KIND_JOYSTICK);
  // A new joystick answers 10 while its platform device has 50. Setting a value passes on ten
  // times as much, so 20 becomes 200.
  EXPECT_EQ(joy->GetProperty(INP_PROP_DEADZONE), 10);
  EXPECT_EQ(spy->DeadZone(), 50);
  EXPECT_TRUE(joy->SetProperty(INP_PROP_DEADZONE, 20));
  EXPECT_EQ(spy->DeadZone(), 200);
  EXPECT_EQ(joy->GetProperty(INP_PROP_DEADZONE), 20);
  // An axis exactly at the dead zone's edge, 200, still counts as at rest.
  joysticks[0]->SetAxis(INP8_AXIS_X, 200);
  Frame();
  EXPECT_EQ(Value(joy, 24), 0.0f);
  joysticks[0]->SetAxis(INP8_AXIS_X, 10000);
  Frame();
  EXPECT_FLOAT_EQ(Value(joy, 24), 1.0f);  // the ends stay the ends
  EXPECT_TRUE(joy->SetProperty(INP_PROP_SENS, 70));
  EXPECT_EQ(joy->GetProperty(INP_PROP_SENS), 0);  // stored, not answered
}

// An analog control goes down on rising past 0.6 and up on falling below 0.4. Between the two
// nothing changes, so an axis trembling around one of the limits does not give a string of
// transitions: 0.61 reads DOWN, 0.41 reads nothing, 0.39 reads UP.
TEST_F(Rig, JoystickTransitionsAtSixAndFourTenths) {
  Make();
  INPDevice* joy = Device(INP_TYPE_JOYSTICK);
  joy->SetProperty(INP_PROP_DEADZONE, 0);
  const struct {
    int32_t axis;
    uint32_t flags;
  } steps[] = {{5900, INP_CF_ANALOG}, {6100, INP_CF_ANALOG | INP_CF_DOWN}, {9000, INP_CF_ANALOG},
               {4100, INP_CF_ANALOG}, {3900, INP_CF_ANALOG | INP_CF_UP},   {0, INP_CF_ANALOG}};
  for (const auto& s : steps) {
    joysticks[0]->SetAxis(INP8_AXIS_X, s.axis);
    Frame();
    EXPECT_EQ(joy->GetControlFlags(24), s.flags) << s.axis;
  }
  // A button shows the same transitions without the analog flag. Script button 2 is control 3.
  joysticks[0]->SetButton(2, true);
  Frame();
  EXPECT_EQ(joy->GetControlFlags(3), INP_CF_DOWN);
  joysticks[0]->SetButton(2, false);
  Frame();
  EXPECT_EQ(joy->GetControlFlags(3), INP_CF_UP);
  // 0 and 59 lie outside the control range of 1 to 58. Slider 42 is analog even at rest, while 43,
  // the first hat control, is not.
  EXPECT_EQ(joy->GetControlFlags(0), 0u);
  EXPECT_EQ(joy->GetControlFlags(59), 0u);
  EXPECT_EQ(joy->GetControlFlags(42), INP_CF_ANALOG);
  EXPECT_EQ(joy->GetControlFlags(43), 0u);
}

TEST_F(Rig, JoystickButtonHeldThroughClearState) {
  Make();
  INPDevice* joy = Device(INP_TYPE_JOYSTICK);
  joysticks[0]->SetButton(0, true);
  Frame();
  EXPECT_EQ(Value(joy, 1), 1.0f);
  // The button is still physically down. Clearing zeroes its value and keeps it silent until it
  // has been released, so the old press cannot act a second time.
  joy->ClearState();
  EXPECT_EQ(Value(joy, 1), 0.0f);  // at once
  Frame();
  EXPECT_EQ(Value(joy, 1), 0.0f);
  EXPECT_EQ(joy->GetControlFlags(1), 0u);
  joysticks[0]->SetButton(0, false);
  // The release ends the hold without an UP flag, since the matching press was already dropped.
  // Only the press after it counts as new.
  Frame();
  EXPECT_EQ(joy->GetControlFlags(1), 0u);
  Frame();
  EXPECT_EQ(joy->GetControlFlags(1), 0u);
  joysticks[0]->SetButton(0, true);
  Frame();
  EXPECT_EQ(joy->GetControlFlags(1), INP_CF_DOWN);
}

TEST_F(Rig, JoystickNames) {
  // namedButtons is how many buttons keep a platform name, which counts from 0: control 2 is
  // "Button 1". A button without one is named by letter, so control 3 is C and control 21 is U.
  // Numbers outside the range, 0 and 59, give the bare prefix.
  const struct {
    int32_t namedButtons;
    int32_t control;
    const char* name;
  } cases[] = {
      {2, 3, "JOY C"},  // no platform name for button 3
      {2, 2, "JOY Button 1"},
      {20, 1, "JOY Button 0"},
      {20, 20, "JOY Button 19"},
      {20, 21, "JOY U"},
      {20, 22, "JOY V"},
      {20, 23, "JOY X Axis (Forw)"},
      {20, 24, "JOY X Axis (Back)"},
      {20, 26, "JOY Y Axis (Back)"},
      {20, 27, "JOY X Axis1 Push"},
      {20, 28, "JOY X Axis1 Pull"},
      {20, 29, "JOY Z Axis (Forw)"},
      {20, 31, "JOY Z Rotation (Forw)"},
      {20, 34, "JOY X Axis2 Pull"},
      {20, 35, "JOY X Axis Rudder1 Left"},
      {20, 36, "JOY X Axis Rudder1 Right"},
      {20, 37, "JOY Y Rotation (Forw)"},
      {20, 40, "JOY X Rotation (Back)"},
      {20, 41, "JOY Slider 0"},
      {20, 42, "JOY Slider 1"},
      {20, 43, "JOY Hat 0 (Left)"},
      {20, 46, "JOY Hat 0 (Down)"},
      {20, 48, "JOY Hat 1 (Right)"},
      {20, 57, "JOY Hat 3 (Up)"},
      {20, 0, "JOY"},
      {20, 59, "JOY"},
  };
  for (const auto& c : cases) {
    // TearDown puts this back to its full count, so each case sets it again, before the devices
    // are made.
    inptest::g_namedButtons = c.namedButtons;
    Make();
    INPDevice* joy = Device(INP_TYPE_JOYSTICK);
    EXPECT_STREQ(joy->GetName(), "Pad 1");
    EXPECT_STREQ(joy->GetControlName(c.control), c.name);
    // Called by hand because each case makes a new manager. The framework calls it once more at
    // the end, which does no harm as the manager pointer is null by then.
    TearDown();
  }
}
