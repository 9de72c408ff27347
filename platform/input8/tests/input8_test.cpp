// input8 tests: the scan-code table, scripted devices read through the
// device interface, enumeration (scripts alone and beside SDL's offscreen
// devices) and the acquisition rules.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/input8/input8.h"
#include "platform/input8/input8_local.h"

namespace {

// ---- Scan codes ------------------------------------------------------------

struct KeyCase {
  // Only labels the trace of a failure; the name the key should have is asked of SDL in the loop
  // below.
  const char* name;
  int32_t sdl;
  // The code expected for sdl; the test also goes back from it to sdl, so a row pins both
  // directions.
  int32_t scan;
};

// Every key the settings' control presets bind.
const KeyCase kPresetKeys[] = {
    {"Up", SDL_SCANCODE_UP, 0xC8},
    {"Down", SDL_SCANCODE_DOWN, 0xD0},
    {"Left", SDL_SCANCODE_LEFT, 0xCB},
    {"Right", SDL_SCANCODE_RIGHT, 0xCD},
    {"Left Shift", SDL_SCANCODE_LSHIFT, 0x2A},
    {"Right Shift", SDL_SCANCODE_RSHIFT, 0x36},
    {"Space", SDL_SCANCODE_SPACE, 0x39},
    {"B", SDL_SCANCODE_B, 0x30},
    {"R", SDL_SCANCODE_R, 0x13},
    {"Tab", SDL_SCANCODE_TAB, 0x0F},
    {"A", SDL_SCANCODE_A, 0x1E},
    {"D", SDL_SCANCODE_D, 0x20},
    {"W", SDL_SCANCODE_W, 0x11},
    {"S", SDL_SCANCODE_S, 0x1F},
    {"Left Alt", SDL_SCANCODE_LALT, 0x38},
    {"Z", SDL_SCANCODE_Z, 0x2C},
    {"C", SDL_SCANCODE_C, 0x2E},
    {"Escape", SDL_SCANCODE_ESCAPE, 0x01},
    {"Pause", SDL_SCANCODE_PAUSE, 0xC5},
    {"1", SDL_SCANCODE_1, 0x02},
    {"2", SDL_SCANCODE_2, 0x03},
    {"3", SDL_SCANCODE_3, 0x04},
    {"4", SDL_SCANCODE_4, 0x05},
    {"5", SDL_SCANCODE_5, 0x06},
    {"6", SDL_SCANCODE_6, 0x07},
    {"7", SDL_SCANCODE_7, 0x08},
    {"F7", SDL_SCANCODE_F7, 0x41},
    {"F8", SDL_SCANCODE_F8, 0x42},
};

// Checks both directions of the table and the key's name for each row, so a change made to one
// direction only fails here.
TEST(Input8ScanCodes, PresetKeysRoundTrip) {
  for (const KeyCase& key : kPresetKeys) {
    SCOPED_TRACE(key.name);
    EXPECT_EQ(inp8ScanFromSdl(key.sdl), key.scan);
    EXPECT_EQ(inp8SdlFromScan(key.scan), key.sdl);
    EXPECT_EQ(inp8KeyName(key.scan), SDL_GetScancodeName(static_cast<SDL_Scancode>(key.sdl)));
  }
}

// Every scan code a keyboard control is built on has one key of its own.
TEST(Input8ScanCodes, EveryControlKeyHasItsOwnSdlKey) {
  // The codes that stand alone; the runs below fill in the rest. A set keeps each code once, which
  // lets its size be compared with the number of SDL keys found.
  std::set<int32_t> scans = {0x01, 0x57, 0x58, 0xB7, 0x46, 0xC5, 0x29, 0x0C, 0x0D, 0x0E, 0x0F, 0x1A, 0x1B,
                             0x2B, 0x56, 0x3A, 0x27, 0x28, 0x1C, 0x2A, 0x36, 0x33, 0x34, 0x35, 0x1D, 0x9D,
                             0xDB, 0x38, 0xB8, 0x39, 0xDC, 0xDD, 0xD2, 0xD3, 0xC7, 0xCF, 0xC9, 0xD1, 0xCB,
                             0xCD, 0xC8, 0xD0, 0x45, 0x52, 0x53, 0x9C, 0x4E, 0x4A, 0x37, 0xB5};
  // First and last code of each run, both included: {0x3B, 0x44} adds ten codes.
  const int32_t runs[][2] = {{0x3B, 0x44}, {0x02, 0x0B}, {0x10, 0x19}, {0x1E, 0x26},
                             {0x2C, 0x32}, {0x4F, 0x51}, {0x4B, 0x4D}, {0x47, 0x49}};
  for (const auto& run : runs)
    for (int32_t scan = run[0]; scan <= run[1]; ++scan) scans.insert(scan);
  std::set<int32_t> sdlKeys;
  for (int32_t scan : scans) {
    SCOPED_TRACE(scan);
    const int32_t sdl = inp8SdlFromScan(scan);
    // 0 is the answer for a code without a key, so a hole in the table ends the test here, with
    // the code in the trace.
    ASSERT_NE(sdl, 0);
    EXPECT_EQ(inp8ScanFromSdl(sdl), scan);
    // SDL has no name for the extra key beside left Shift.
    EXPECT_EQ(inp8KeyName(scan).empty(), scan == INP8_SC_OEM102);
    // Two scan codes that led to the same SDL key would add only one entry, and the sizes compared
    // below would differ.
    sdlKeys.insert(sdl);
  }
  EXPECT_EQ(sdlKeys.size(), scans.size());
  // Codes that must have no key: zero, two unused ones within a byte, and -1 and 256, which lie
  // just outside 0 to 255 and so test the range check on either side.
  for (int32_t scan : {0, 0x54, 0xFF, -1, 256}) EXPECT_EQ(inp8SdlFromScan(scan), 0) << scan;
  EXPECT_EQ(inp8ScanFromSdl(SDL_SCANCODE_UNKNOWN), 0);
  // SDL_NUM_SCANCODES is one past SDL's last scan code, the first value that must not be looked
  // up.
  EXPECT_EQ(inp8ScanFromSdl(SDL_NUM_SCANCODES), 0);
  EXPECT_EQ(inp8KeyName(0), "");
}

// A hat's direction bits give its angle clockwise from forward.
TEST(Input8Hats, DirectionBitsGiveTheAngle) {
  // The angle is in hundredths of a degree: right and down together lie halfway between 9000 and
  // 18000, at 13500. Up and down together cancel out and count as centred.
  struct Case {
    bool up, right, down, left;
    uint32_t angle;
  };
  const Case cases[] = {
      {false, false, false, false, INP8_HAT_CENTRED},
      {true, false, false, false, 0},
      {true, true, false, false, 4500},
      {false, true, false, false, 9000},
      {false, true, true, false, 13500},
      {false, false, true, false, 18000},
      {false, false, true, true, 22500},
      {false, false, false, true, 27000},
      {true, false, false, true, 31500},
      {true, false, true, false, INP8_HAT_CENTRED},
  };
  for (const Case& c : cases)
    EXPECT_EQ(_inp8HatAngle(c.up, c.right, c.down, c.left), c.angle) << c.up << c.right << c.down << c.left;
}

// ---- Scripted devices ------------------------------------------------------

struct Rig {
  // Made without the platform's own devices, so a test sees nothing but its script. It is declared
  // before device because members are destroyed in reverse order: the device goes first, while its
  // system still exists.
  std::unique_ptr<inp8System> system = inp8CreateSystem(false);
  // Stays a plain pointer that the rig never deletes; the tests use it to play the part of the
  // hardware.
  inp8Script* script = nullptr;
  std::unique_ptr<inp8Device> device;
  // Makes one script of the given kind and opens a device on it by its id. The device is left
  // unacquired, since several tests need to act before the acquisition.
  explicit Rig(int32_t kind) {
    script = system->AddScript(kind, "Scripted");
    device = system->CreateDevice(script->Info().id);
  }
};

// Compares the two views of a keyboard. The state shows A held although it went down before the
// acquisition, while the buffer holds only the three changes made after it.
TEST(Input8Scripted, KeyboardStateAndBufferedKeys) {
  Rig rig(INP8_KIND_KEYBOARD);
  // Has to come before Acquire: an acquired device refuses a new buffer size with
  // INP8_ERR_ACQUIRED.
  ASSERT_EQ(rig.device->SetBufferSize(4), INP8_OK);
  rig.script->KeyDown(INP8_SC_A);  // before acquisition: not buffered
  ASSERT_EQ(rig.device->Acquire(), INP8_OK);
  rig.script->KeyDown(INP8_SC_LSHIFT);
  // Letting A go and pressing it again leaves the state as it was but adds two events to the
  // buffer.
  rig.script->KeyUp(INP8_SC_A);
  rig.script->KeyDown(INP8_SC_A);

  inp8KeyboardState keys;
  ASSERT_EQ(rig.device->GetKeyboardState(&keys), INP8_OK);
  // Goes through all the keys rather than the two pressed, so a key wrongly shown down fails too.
  for (int32_t scan = 0; scan < INP8_KEYS; ++scan)
    EXPECT_EQ(keys.keys[scan], scan == INP8_SC_A || scan == INP8_SC_LSHIFT ? INP8_DOWN : 0) << scan;

  inp8KeyEvent events[4];
  // Goes in as the room in events and comes back as the number delivered. Asking for two of the
  // three events must leave the third for the next call.
  int32_t count = 2;
  ASSERT_EQ(rig.device->GetKeyEvents(events, &count), INP8_OK);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(events[0].scan, INP8_SC_LSHIFT);
  EXPECT_TRUE(events[0].down);
  EXPECT_EQ(events[1].scan, INP8_SC_A);
  EXPECT_FALSE(events[1].down);
  // There is room for four but only the second press of A is left, so count comes back as 1.
  count = 4;
  ASSERT_EQ(rig.device->GetKeyEvents(events, &count), INP8_OK);
  ASSERT_EQ(count, 1);
  EXPECT_TRUE(events[0].down);
}

// Three presses into a buffer of two: the first two, 1 and W, are kept and S is dropped, and the
// read still returns INP8_OK.
TEST(Input8Scripted, KeyBufferKeepsItsSizeAndMouseHasNone) {
  Rig rig(INP8_KIND_KEYBOARD);
  ASSERT_EQ(rig.device->SetBufferSize(2), INP8_OK);
  ASSERT_EQ(rig.device->Acquire(), INP8_OK);
  for (uint8_t scan : {INP8_SC_1, INP8_SC_W, INP8_SC_S}) rig.script->KeyDown(scan);
  // One larger than the device's buffer, so that a third event would show up in count.
  inp8KeyEvent events[3];
  int32_t count = 3;
  ASSERT_EQ(rig.device->GetKeyEvents(events, &count), INP8_OK);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(events[1].scan, INP8_SC_W);
  Rig mouse(INP8_KIND_MOUSE);
  EXPECT_EQ(mouse.device->SetBufferSize(2), INP8_ERR_WRONGKIND);
}

// Motion is relative and adds up between reads: 3 + 2 = 5, -4 + 1 = -3 and 120 + 120 = 240.
// Reading sets it back to zero, but a held button stays down.
TEST(Input8Scripted, MouseMotionAddsUpUntilRead) {
  Rig rig(INP8_KIND_MOUSE);
  ASSERT_EQ(rig.device->Acquire(), INP8_OK);
  rig.script->MoveMouse(3, -4, 120);
  rig.script->MoveMouse(2, 1, 120);
  rig.script->SetMouseButton(1, true);
  inp8MouseState mouse;
  ASSERT_EQ(rig.device->GetMouseState(&mouse), INP8_OK);
  EXPECT_EQ(mouse.dx, 5);
  EXPECT_EQ(mouse.dy, -3);
  EXPECT_EQ(mouse.wheel, 240);
  const uint8_t buttons[INP8_MOUSE_BUTTONS] = {0, INP8_DOWN, 0, 0};
  EXPECT_EQ(std::memcmp(mouse.buttons, buttons, sizeof buttons), 0);
  // Nothing has moved since the read above, so the motion must be zero now.
  ASSERT_EQ(rig.device->GetMouseState(&mouse), INP8_OK);
  EXPECT_EQ(mouse.dx, 0);
  EXPECT_EQ(mouse.dy, 0);
  EXPECT_EQ(mouse.wheel, 0);
  EXPECT_EQ(mouse.buttons[1], INP8_DOWN);
}

// What lies beyond the dead zone is stretched back over the full range: with a zone of 1000, 5500
// gives (5500 - 1000) * 10000 / (10000 - 1000) = 5000. A value on the edge of the zone reads 0,
// and 20000 is held to 10000 first.
TEST(Input8Scripted, JoystickAxesWithDeadZone) {
  struct Case {
    int32_t deadZone, value, expected;
  };
  const Case cases[] = {
      {0, -10000, -10000},  {0, 5000, 5000},      {0, 20000, 10000}, {50, 50, 0},
      {50, -10000, -10000}, {1000, 1000, 0},      {1000, -999, 0},   {1000, 5500, 5000},
      {1000, -5500, -5000}, {1000, 10000, 10000}, {10000, 10000, 0},
  };
  Rig rig(INP8_KIND_JOYSTICK);
  ASSERT_EQ(rig.device->Acquire(), INP8_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.deadZone << " " << c.value);
    // Set while the device is acquired, which is allowed here, unlike a change of the buffer size
    // or the cooperative level.
    ASSERT_EQ(rig.device->SetDeadZone(c.deadZone), INP8_OK);
    EXPECT_EQ(rig.device->DeadZone(), c.deadZone);
    for (int32_t axis = 0; axis < INP8_AXES; ++axis) rig.script->SetAxis(axis, c.value);
    inp8JoystickState joy;
    ASSERT_EQ(rig.device->Poll(), INP8_OK);
    ASSERT_EQ(rig.device->GetJoystickState(&joy), INP8_OK);
    for (int32_t axis = 0; axis < INP8_AXES; ++axis) EXPECT_EQ(joy.axes[axis], c.expected) << axis;
  }
  // Both ends of the range, 0 and 10000, are accepted in the cases above; these are the first
  // values beyond them.
  EXPECT_EQ(rig.device->SetDeadZone(-1), INP8_ERR_INVALIDPARAM);
  EXPECT_EQ(rig.device->SetDeadZone(10001), INP8_ERR_INVALIDPARAM);
}

TEST(Input8Scripted, JoystickSlidersHatsAndButtons) {
  Rig rig(INP8_KIND_JOYSTICK);
  // Larger than the 2500 set on slider 0 further down, so a dead zone applied to sliders would
  // turn that reading into 0.
  ASSERT_EQ(rig.device->SetDeadZone(5000), INP8_OK);  // axes only
  ASSERT_EQ(rig.device->Acquire(), INP8_OK);
  inp8JoystickState joy;
  // Read before the script has set anything: untouched hats must say centred, because an angle of
  // 0 means pushed forward.
  ASSERT_EQ(rig.device->GetJoystickState(&joy), INP8_OK);
  for (uint32_t hat : joy.hats) EXPECT_EQ(hat, INP8_HAT_CENTRED);

  rig.script->SetSlider(0, 2500);
  // Past the end of the range, so it must read as INP8_SLIDER_MAX.
  rig.script->SetSlider(1, 12000);
  rig.script->SetHat(0, 4500);
  rig.script->SetHat(3, 27000);
  rig.script->SetButton(0, true);
  rig.script->SetButton(INP8_BUTTONS - 1, true);
  rig.script->SetButton(INP8_BUTTONS, true);  // beyond the last: ignored
  ASSERT_EQ(rig.device->GetJoystickState(&joy), INP8_OK);
  EXPECT_EQ(joy.sliders[0], 2500);
  EXPECT_EQ(joy.sliders[1], INP8_SLIDER_MAX);
  // Setting hats 0 and 3 must leave the two between them centred.
  const uint32_t hats[INP8_HATS] = {4500, INP8_HAT_CENTRED, INP8_HAT_CENTRED, 27000};
  for (int32_t i = 0; i < INP8_HATS; ++i) EXPECT_EQ(joy.hats[i], hats[i]) << i;
  for (int32_t i = 0; i < INP8_BUTTONS; ++i)
    EXPECT_EQ(joy.buttons[i], i == 0 || i == INP8_BUTTONS - 1 ? INP8_DOWN : 0) << i;

  EXPECT_EQ(rig.device->ButtonName(2), "Button 2");
  // Names are asked for by index, and one past the last gives an empty string rather than an
  // error.
  EXPECT_EQ(rig.device->ButtonName(INP8_BUTTONS), "");
  EXPECT_EQ(rig.device->AxisName(INP8_AXIS_RZ), "Z Rotation");
  EXPECT_EQ(rig.device->HatName(4), "");
}

// ---- Presses between two reads ----------------------------------------------

// A key or button of each kind of scripted device, pressed or let go, and
// whether a read shows it down.
struct PressKind {
  const char* what;
  int32_t kind;
  // Plain function pointers are enough, as the lambdas in the table capture nothing.
  void (*set)(inp8Script& script, bool down);
  // Returns whether the control reads down and hands the call's own result back through result, so
  // a test can check the two separately.
  bool (*read)(inp8Device& device, int32_t* result);
};

// One row for each kind of device, so that the same steps run unchanged over keys, mouse buttons
// and joystick buttons.
const PressKind kPressKinds[] = {
    {"key", INP8_KIND_KEYBOARD,
     [](inp8Script& s, bool down) { down ? s.KeyDown(INP8_SC_DOWN) : s.KeyUp(INP8_SC_DOWN); },
     [](inp8Device& d, int32_t* result) {
       inp8KeyboardState keys;
       *result = d.GetKeyboardState(&keys);
       // Looked at even when the read failed: the test of lost focus expects the key not to show
       // down then either.
       return keys.keys[INP8_SC_DOWN] == INP8_DOWN;
     }},
    {"mouse button", INP8_KIND_MOUSE, [](inp8Script& s, bool down) { s.SetMouseButton(1, down); },
     [](inp8Device& d, int32_t* result) {
       inp8MouseState mouse;
       *result = d.GetMouseState(&mouse);
       return mouse.buttons[1] == INP8_DOWN;
     }},
    {"joystick button", INP8_KIND_JOYSTICK, [](inp8Script& s, bool down) { s.SetButton(7, down); },
     [](inp8Device& d, int32_t* result) {
       inp8JoystickState joy;
       *result = d.GetJoystickState(&joy);
       return joy.buttons[7] == INP8_DOWN;
     }},
};

// Presses and releases between reads, and what each read shows: a tap
// between two reads shows once, a held key stays down, a press let go and
// pressed again is held at the read.
TEST(Input8Presses, ATapBetweenTwoReadsShowsOnce) {
  // Each step makes its changes and then reads once. A press is remembered until the next read, so
  // "du" shows down once and the empty step after it shows up; "dudu" is still a single showing,
  // as taps are not counted.
  struct Step {
    const char* changes;  // 'd' down, 'u' up, in order, before the read
    bool down;            // what the read shows
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"tap", {{"du", true}, {"", false}, {"", false}}},
      {"two taps", {{"dudu", true}, {"", false}}},
      {"held", {{"d", true}, {"", true}, {"u", false}, {"", false}}},
      {"let go and pressed again", {{"dud", true}, {"", true}, {"u", false}}},
      {"held, let go and pressed again", {{"d", true}, {"ud", true}, {"u", false}}},
      {"tap after a read while held", {{"d", true}, {"u", false}, {"du", true}, {"", false}}},
  };
  for (const PressKind& kind : kPressKinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.what) + ": " + c.what);
      // A new rig for each case, so no press left from one case can show in the next.
      Rig rig(kind.kind);
      ASSERT_EQ(rig.device->Acquire(), INP8_OK);
      for (size_t i = 0; i < c.steps.size(); ++i) {
        // One call for each letter, in order: "ud" lets go and presses again, leaving the control
        // held at the read.
        for (const char* change = c.steps[i].changes; *change; ++change) kind.set(*rig.script, *change == 'd');
        int32_t result = -1;
        EXPECT_EQ(kind.read(*rig.device, &result), c.steps[i].down) << "read " << i;
        EXPECT_EQ(result, INP8_OK);
      }
    }
  }
}

// Presses count only while the device is acquired: one made before the
// acquisition, or before a loss of the focus, is gone at the next read.
TEST(Input8Presses, OnlyPressesWhileAcquiredCount) {
  for (const PressKind& kind : kPressKinds) {
    SCOPED_TRACE(kind.what);
    Rig rig(kind.kind);
    // The foreground level is what makes SetFocus(false) below take the device away; a background
    // device would go on reading.
    ASSERT_EQ(rig.device->SetCooperativeLevel(0, INP8_COOP_NONEXCLUSIVE | INP8_COOP_FOREGROUND), INP8_OK);
    int32_t result = -1;
    kind.set(*rig.script, true);
    kind.set(*rig.script, false);
    ASSERT_EQ(rig.device->Acquire(), INP8_OK);
    // A tap that was over before Acquire is forgotten, whereas a key still held at that moment
    // does read down.
    EXPECT_FALSE(kind.read(*rig.device, &result)) << "pressed before the acquisition";
    kind.set(*rig.script, true);
    kind.set(*rig.script, false);
    // Drops the tap made just before it, so the new acquisition starts with nothing remembered.
    ASSERT_EQ(rig.device->Unacquire(), INP8_OK);
    ASSERT_EQ(rig.device->Acquire(), INP8_OK);
    EXPECT_FALSE(kind.read(*rig.device, &result)) << "pressed before an unacquisition";
    kind.set(*rig.script, true);
    kind.set(*rig.script, false);
    // The tap came while the device was acquired but was not read in time; the loss of the focus
    // discards it, and the next read reports INP8_ERR_INPUTLOST.
    rig.system->SetFocus(false);
    EXPECT_FALSE(kind.read(*rig.device, &result));
    EXPECT_EQ(result, INP8_ERR_INPUTLOST);
    rig.system->SetFocus(true);
    ASSERT_EQ(rig.device->Acquire(), INP8_OK);
    EXPECT_FALSE(kind.read(*rig.device, &result)) << "pressed before the focus went";
    EXPECT_EQ(result, INP8_OK);
    // Each device of a source keeps its own presses.
    auto other = rig.system->CreateDevice(rig.script->Info().id);
    ASSERT_EQ(other->Acquire(), INP8_OK);
    kind.set(*rig.script, true);
    kind.set(*rig.script, false);
    // Both devices must show the one tap: a read by the first uses up only its own record, not
    // that of the other.
    EXPECT_TRUE(kind.read(*rig.device, &result));
    EXPECT_TRUE(kind.read(*other, &result));
    // The first device has now shown the tap once, so it reads up again.
    EXPECT_FALSE(kind.read(*rig.device, &result));
  }
}

// A hat pushed and back between two reads reads at its last direction once;
// one still pushed reads where it is.
TEST(Input8Presses, AHatBackAtItsCentreReadsItsLastDirectionOnce) {
  Rig rig(INP8_KIND_JOYSTICK);
  ASSERT_EQ(rig.device->Acquire(), INP8_OK);
  // Each call is a full read of the device and so uses up a remembered direction; calling it twice
  // in a row is part of the test.
  const auto hat = [&rig](int32_t h) {
    inp8JoystickState joy;
    EXPECT_EQ(rig.device->GetJoystickState(&joy), INP8_OK);
    return joy.hats[h];
  };
  rig.script->SetHat(1, 9000);
  rig.script->SetHat(1, 18000);
  rig.script->SetHat(1, INP8_HAT_CENTRED);
  // The hat passed 9000 and 18000 before it came back: the later direction is shown, and only at
  // this read.
  EXPECT_EQ(hat(1), 18000u);
  EXPECT_EQ(hat(1), INP8_HAT_CENTRED);
  rig.script->SetHat(1, 9000);
  rig.script->SetHat(1, INP8_HAT_CENTRED);
  rig.script->SetHat(1, 27000);
  // Still pushed at the read, so the present 27000 wins over the 9000 that came and went.
  EXPECT_EQ(hat(1), 27000u);
  rig.script->SetHat(1, INP8_HAT_CENTRED);
  // 27000 was already shown by the read above, so coming back to the centre must not show it
  // again.
  EXPECT_EQ(hat(1), INP8_HAT_CENTRED);
}

// SDL's events, as the window's event pump passes them: a key and a mouse
// button pressed and let go before the read (SDL's state arrays never see
// them down) read down once.
TEST(Input8Presses, SdlKeyAndMouseTapsBetweenTwoReadsShowOnce) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    // The inner block destroys the system and its devices before SDL's video is shut down at the
    // end of the test.
    auto system = inp8CreateSystem(true);
    std::unique_ptr<inp8Device> keyboard, mouse;
    // Kind 0 lists every kind. Name and origin are both compared, so that a scripted device of the
    // same name is not picked.
    for (const auto& info : system->EnumDevices(0)) {
      if (info.name == "Keyboard" && !info.scripted) keyboard = system->CreateDevice(info.id);
      if (info.name == "Mouse" && !info.scripted) mouse = system->CreateDevice(info.id);
    }
    ASSERT_TRUE(keyboard && mouse);
    ASSERT_EQ(keyboard->Acquire(), INP8_OK);
    ASSERT_EQ(mouse->Acquire(), INP8_OK);
    // Builds one event and queues it. An ASSERT that fails in here leaves only the lambda, so the
    // test itself goes on.
    const auto push = [](Uint32 type, SDL_Scancode key, Uint8 button) {
      SDL_Event e{};
      e.type = type;
      // SDL_Event is a union, so only the part that belongs to the type may be filled in; the
      // argument for the other part is ignored.
      if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = key;
      } else {
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.button = button;
      }
      ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    // The indices of the bytes that read down.
    const auto down = [](const uint8_t* bytes, int32_t count) {
      std::vector<int32_t> out;
      for (int32_t i = 0; i < count; ++i)
        if (bytes[i]) out.push_back(i);
      return out;
    };
    const auto keysDown = [&] {
      inp8KeyboardState keys;
      EXPECT_EQ(keyboard->GetKeyboardState(&keys), INP8_OK);
      return down(keys.keys, INP8_KEYS);
    };
    const auto buttonsDown = [&] {
      inp8MouseState state;
      EXPECT_EQ(mouse->GetMouseState(&state), INP8_OK);
      return down(state.buttons, INP8_MOUSE_BUTTONS);
    };
    push(SDL_KEYDOWN, SDL_SCANCODE_DOWN, 0);
    push(SDL_KEYUP, SDL_SCANCODE_DOWN, 0);
    push(SDL_MOUSEBUTTONDOWN, SDL_SCANCODE_UNKNOWN, SDL_BUTTON_RIGHT);
    push(SDL_MOUSEBUTTONUP, SDL_SCANCODE_UNKNOWN, SDL_BUTTON_RIGHT);
    push(SDL_MOUSEBUTTONDOWN, SDL_SCANCODE_UNKNOWN, SDL_BUTTON_X1);
    push(SDL_MOUSEBUTTONUP, SDL_SCANCODE_UNKNOWN, SDL_BUTTON_X1);
    // The whole list is compared, so a second key shown down by mistake fails as well.
    EXPECT_EQ(keysDown(), std::vector<int32_t>{INP8_SC_DOWN});
    // The indices do not follow SDL's numbering: SDL numbers the right button 3, after the middle
    // one, but here it is index 1. The first extra button is index 3.
    EXPECT_EQ(buttonsDown(), (std::vector<int32_t>{1, 3}));
    EXPECT_TRUE(keysDown().empty());
    EXPECT_TRUE(buttonsDown().empty());
    // A repeat is no new press; a key the table lacks is none either.
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.repeat = 1;
    // A is pressed nowhere else in this test, so if it read down it could only come from the
    // repeat.
    repeat.key.keysym.scancode = SDL_SCANCODE_A;
    ASSERT_EQ(SDL_PushEvent(&repeat), 1);
    push(SDL_KEYDOWN, SDL_SCANCODE_F20, 0);
    EXPECT_TRUE(keysDown().empty());
  }
  // Clears what the test left in SDL's queue, which outlives it and would otherwise reach the
  // tests that run after it.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A joystick's and a pad's button and hat (a pad's directions) pressed and
// let go between two of SDL's updates, both before the read: SDL's virtual
// devices stand in for the real ones.
TEST(Input8Presses, SdlJoystickAndPadTapsBetweenTwoReadsShowOnce) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  // The unknown type is read as a plain joystick with its own hat; the other goes through SDL's
  // game controller layer, where the directions are buttons.
  for (const SDL_JoystickType type : {SDL_JOYSTICK_TYPE_UNKNOWN, SDL_JOYSTICK_TYPE_GAMECONTROLLER}) {
    const bool pad = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    SCOPED_TRACE(pad ? "pad" : "joystick");
    // Six axes, fifteen buttons and one hat, enough for both types: the pad's directions go up to
    // button 14.
    const int index = SDL_JoystickAttachVirtual(type, 6, 15, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_EQ(SDL_IsGameController(index) == SDL_TRUE, pad);
    // The test's own handle on the virtual device, through which it sets buttons and hat; the
    // system under test has to open the device for itself.
    SDL_Joystick* feed = SDL_JoystickOpen(index);
    ASSERT_TRUE(feed) << SDL_GetError();
    {
      auto system = inp8CreateSystem(true);
      const auto sticks = system->EnumDevices(INP8_KIND_JOYSTICK);
      // Expects the virtual device to be the only one, so the test needs a machine with no other
      // joystick plugged in.
      ASSERT_EQ(sticks.size(), 1u);
      auto device = system->CreateDevice(sticks[0].id);
      ASSERT_TRUE(device);
      ASSERT_EQ(device->Acquire(), INP8_OK);
      // A pad's button 3 is its fourth in SDL's order (Y); the joystick's
      // fourth is its own. The pad's directions are its buttons 11 to 14.
      const int tapped = 3, direction = pad ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT : -1;
      // Each call ends with an update of its own, so SDL sees the press before the release. With a
      // single update after both, the button would never have been down for SDL.
      const auto tap = [&](bool down) {
        SDL_JoystickSetVirtualButton(feed, tapped, down);
        if (pad) SDL_JoystickSetVirtualButton(feed, direction, down);
        else SDL_JoystickSetVirtualHat(feed, 0, down ? SDL_HAT_RIGHT : SDL_HAT_CENTERED);
        SDL_JoystickUpdate();
      };
      const auto read = [&](inp8JoystickState* joy) {
        ASSERT_EQ(device->Poll(), INP8_OK);
        ASSERT_EQ(device->GetJoystickState(joy), INP8_OK);
      };
      inp8JoystickState joy;
      tap(true);
      tap(false);
      read(&joy);
      // All buttons are checked: a pad's direction must show in the hat alone and not as a button
      // as well.
      for (int32_t b = 0; b < INP8_BUTTONS; ++b) EXPECT_EQ(joy.buttons[b], b == tapped ? INP8_DOWN : 0) << b;
      EXPECT_EQ(joy.hats[0], 9000u);
      // A second read with no change in between: button and hat have been shown once and are back
      // at rest.
      read(&joy);
      EXPECT_EQ(joy.buttons[tapped], 0);
      EXPECT_EQ(joy.hats[0], INP8_HAT_CENTRED);
      // Held over two reads: down at both.
      tap(true);
      read(&joy);
      read(&joy);
      EXPECT_EQ(joy.buttons[tapped], INP8_DOWN);
      EXPECT_EQ(joy.hats[0], 9000u);
      // Let go before the device is taken away, so the pass ends with nothing held.
      tap(false);
    }
    SDL_JoystickClose(feed);
    // Leaves no joystick behind, since the next pass and the later tests count the devices they
    // find.
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  }
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// ---- Enumeration -----------------------------------------------------------

TEST(Input8Enumeration, ScriptsAreListedByKindWithStableIds) {
  auto system = inp8CreateSystem(false);
  // Without the platform's devices and before any script the list is empty, so the four entries
  // below are the scripts alone.
  EXPECT_TRUE(system->EnumDevices(0).empty());
  system->AddScript(INP8_KIND_JOYSTICK, "Pad one");
  system->AddScript(INP8_KIND_MOUSE, "Mouse");
  system->AddScript(INP8_KIND_KEYBOARD, "Keyboard");
  system->AddScript(INP8_KIND_JOYSTICK, "Pad two");
  // A kind that does not exist gives no script and adds nothing, as the count of four below
  // confirms.
  EXPECT_EQ(system->AddScript(4, "Nothing"), nullptr);

  // Listed by kind, not in the order added: the keyboard was added third but comes first. Within a
  // kind the order of adding holds, so Pad one stays ahead of Pad two.
  const auto all = system->EnumDevices(0);
  ASSERT_EQ(all.size(), 4u);
  const char* names[] = {"Keyboard", "Mouse", "Pad one", "Pad two"};
  const int32_t kinds[] = {INP8_KIND_KEYBOARD, INP8_KIND_MOUSE, INP8_KIND_JOYSTICK, INP8_KIND_JOYSTICK};
  std::set<std::string> ids;
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].name, names[i]);
    EXPECT_EQ(all[i].kind, kinds[i]);
    EXPECT_TRUE(all[i].scripted);
    // An id is 32 lower-case hexadecimal digits, and no two devices of a system share one.
    EXPECT_EQ(all[i].id.size(), 32u);
    EXPECT_EQ(all[i].id.find_first_not_of("0123456789abcdef"), std::string::npos);
    ids.insert(all[i].id);
  }
  EXPECT_EQ(ids.size(), all.size());
  const auto pads = system->EnumDevices(INP8_KIND_JOYSTICK);
  ASSERT_EQ(pads.size(), 2u);
  EXPECT_EQ(pads[0].axes, INP8_AXES);
  EXPECT_EQ(pads[0].sliders, INP8_SLIDERS);
  EXPECT_EQ(pads[0].hats, INP8_HATS);
  EXPECT_EQ(pads[0].buttons, INP8_BUTTONS);
  // The same order of scripts gives the same ids in another system.
  auto again = inp8CreateSystem(false);
  // This system has only the one script, so the first pad's id must not depend on the scripts
  // added after it.
  again->AddScript(INP8_KIND_JOYSTICK, "Pad one");
  EXPECT_EQ(again->EnumDevices(INP8_KIND_JOYSTICK)[0].id, pads[0].id);
  EXPECT_EQ(system->CreateDevice("no such id"), nullptr);
}

TEST(Input8Enumeration, PlatformKeyboardAndMouseComeFirstHeadless) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    auto system = inp8CreateSystem(true);
    // Must be listed after the platform's keyboard but before the mouse: kind decides first, then
    // platform before script.
    system->AddScript(INP8_KIND_KEYBOARD, "Scripted keyboard");
    const auto all = system->EnumDevices(0);
    // At least three rather than exactly, because real joysticks on the machine would follow at
    // the end of the list.
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0].name, "Keyboard");
    EXPECT_FALSE(all[0].scripted);
    EXPECT_EQ(all[1].name, "Scripted keyboard");
    EXPECT_EQ(all[2].name, "Mouse");
    // Real joysticks, if there are some, must not report more buttons than the joystick state has
    // room for.
    for (const auto& info : system->EnumDevices(INP8_KIND_JOYSTICK)) EXPECT_LE(info.buttons, INP8_BUTTONS);

    // Nothing pressed on the offscreen display: the reads are idle.
    auto keyboard = system->CreateDevice(all[0].id);
    auto mouse = system->CreateDevice(all[2].id);
    ASSERT_TRUE(keyboard && mouse);
    ASSERT_EQ(keyboard->Acquire(), INP8_OK);
    ASSERT_EQ(mouse->SetCooperativeLevel(0, INP8_COOP_EXCLUSIVE | INP8_COOP_FOREGROUND), INP8_OK);
    ASSERT_EQ(mouse->Acquire(), INP8_OK);
    inp8KeyboardState keys;
    ASSERT_EQ(keyboard->GetKeyboardState(&keys), INP8_OK);
    for (uint8_t key : keys.keys) EXPECT_EQ(key, 0);
    inp8MouseState state;
    EXPECT_EQ(mouse->GetMouseState(&state), INP8_OK);
    EXPECT_EQ(state.wheel, 0);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ---- Acquisition -----------------------------------------------------------

TEST(Input8Acquisition, ReadsNeedAnAcquiredDeviceOfTheirKind) {
  Rig rig(INP8_KIND_KEYBOARD);
  inp8KeyboardState keys;
  inp8MouseState mouse;
  inp8JoystickState joy;
  // Held from before the acquisition on: it must stay hidden while the device is not acquired and
  // appear once it is.
  rig.script->KeyDown(INP8_SC_SPACE);
  EXPECT_EQ(rig.device->GetKeyboardState(&keys), INP8_ERR_NOTACQUIRED);
  // A read that fails must still leave the state blank rather than show the held key.
  EXPECT_EQ(keys.keys[INP8_SC_SPACE], 0);
  ASSERT_EQ(rig.device->Acquire(), INP8_OK);
  // Acquiring twice is no error, so callers need not ask first.
  EXPECT_EQ(rig.device->Acquire(), INP8_OK);
  EXPECT_EQ(rig.device->Poll(), INP8_OK);
  EXPECT_EQ(rig.device->GetKeyboardState(&keys), INP8_OK);
  EXPECT_EQ(keys.keys[INP8_SC_SPACE], INP8_DOWN);
  // The device is acquired at this point, so the refusal is about its kind alone.
  EXPECT_EQ(rig.device->GetMouseState(&mouse), INP8_ERR_WRONGKIND);
  EXPECT_EQ(rig.device->GetJoystickState(&joy), INP8_ERR_WRONGKIND);
  EXPECT_EQ(rig.device->SetDeadZone(100), INP8_ERR_WRONGKIND);
  EXPECT_EQ(rig.device->GetKeyboardState(nullptr), INP8_ERR_INVALIDPARAM);
  ASSERT_EQ(rig.device->Unacquire(), INP8_OK);
  EXPECT_EQ(rig.device->GetKeyboardState(&keys), INP8_ERR_NOTACQUIRED);
}

TEST(Input8Acquisition, CooperativeLevels) {
  struct Case {
    uint32_t flags;
    int32_t result;
  };
  // The flags must name exactly one of exclusive and nonexclusive and exactly one of foreground
  // and background. INP8_COOP_NOWINKEY is refused with a nonexclusive level, and an unknown bit
  // such as 0x100 spoils flags that are otherwise valid.
  const Case cases[] = {
      {INP8_COOP_NONEXCLUSIVE | INP8_COOP_FOREGROUND, INP8_OK},
      {INP8_COOP_NONEXCLUSIVE | INP8_COOP_BACKGROUND, INP8_OK},
      {INP8_COOP_EXCLUSIVE | INP8_COOP_FOREGROUND, INP8_OK},
      {INP8_COOP_EXCLUSIVE | INP8_COOP_FOREGROUND | INP8_COOP_NOWINKEY, INP8_OK},
      {INP8_COOP_NONEXCLUSIVE | INP8_COOP_FOREGROUND | INP8_COOP_NOWINKEY, INP8_ERR_INVALIDPARAM},
      {INP8_COOP_EXCLUSIVE | INP8_COOP_NONEXCLUSIVE | INP8_COOP_FOREGROUND, INP8_ERR_INVALIDPARAM},
      {INP8_COOP_EXCLUSIVE | INP8_COOP_FOREGROUND | INP8_COOP_BACKGROUND, INP8_ERR_INVALIDPARAM},
      {INP8_COOP_EXCLUSIVE, INP8_ERR_INVALIDPARAM},
      {0, INP8_ERR_INVALIDPARAM},
      {INP8_COOP_NONEXCLUSIVE | INP8_COOP_BACKGROUND | 0x100, INP8_ERR_INVALIDPARAM},
  };
  Rig rig(INP8_KIND_KEYBOARD);
  for (const Case& c : cases) {
    // Taken afresh in each pass, because a refused call must leave the level set by the last
    // accepted one.
    const uint32_t before = rig.device->CooperativeLevel();
    EXPECT_EQ(rig.device->SetCooperativeLevel(7, c.flags), c.result) << c.flags;
    EXPECT_EQ(rig.device->CooperativeLevel(), c.result == INP8_OK ? c.flags : before) << c.flags;
  }
  // A level is changed only between acquisitions.
  ASSERT_EQ(rig.device->Acquire(), INP8_OK);
  EXPECT_EQ(rig.device->SetCooperativeLevel(7, INP8_COOP_NONEXCLUSIVE | INP8_COOP_BACKGROUND), INP8_ERR_ACQUIRED);
  EXPECT_EQ(rig.device->SetBufferSize(8), INP8_ERR_ACQUIRED);
}

TEST(Input8Acquisition, FocusLossLosesForegroundDevicesOnly) {
  Rig rig(INP8_KIND_MOUSE);
  // A second device on the same mouse that keeps the level it was made with; it must go on reading
  // without the focus.
  auto background = rig.system->CreateDevice(rig.script->Info().id);
  ASSERT_EQ(rig.device->SetCooperativeLevel(0, INP8_COOP_EXCLUSIVE | INP8_COOP_FOREGROUND), INP8_OK);
  ASSERT_EQ(rig.device->Acquire(), INP8_OK);
  ASSERT_EQ(background->Acquire(), INP8_OK);

  rig.system->SetFocus(false);
  inp8MouseState mouse;
  EXPECT_FALSE(rig.device->IsAcquired());
  // The loss is reported once; after that the device is simply not acquired, so a caller that
  // misses the first result sees only INP8_ERR_NOTACQUIRED.
  EXPECT_EQ(rig.device->GetMouseState(&mouse), INP8_ERR_INPUTLOST);
  EXPECT_EQ(rig.device->GetMouseState(&mouse), INP8_ERR_NOTACQUIRED);
  // A foreground device cannot be acquired again until the focus is back.
  EXPECT_EQ(rig.device->Acquire(), INP8_ERR_OTHERHASPRIO);
  EXPECT_EQ(background->GetMouseState(&mouse), INP8_OK);

  rig.system->SetFocus(true);
  EXPECT_EQ(rig.device->Acquire(), INP8_OK);
  EXPECT_EQ(rig.device->GetMouseState(&mouse), INP8_OK);
}

TEST(Input8Acquisition, UnpluggedDeviceIsLostAndHidden) {
  Rig rig(INP8_KIND_JOYSTICK);
  ASSERT_EQ(rig.device->Acquire(), INP8_OK);
  rig.script->Unplug();
  inp8JoystickState joy;
  // Poll is the first call after the loss and takes the INP8_ERR_INPUTLOST, so the read after it
  // finds the device not acquired.
  EXPECT_EQ(rig.device->Poll(), INP8_ERR_INPUTLOST);
  EXPECT_EQ(rig.device->GetJoystickState(&joy), INP8_ERR_NOTACQUIRED);
  EXPECT_EQ(rig.device->Acquire(), INP8_ERR_NOTFOUND);
  EXPECT_TRUE(rig.system->EnumDevices(INP8_KIND_JOYSTICK).empty());
  // The id is still that of the script, but while it is unplugged no new device can be made from
  // it.
  EXPECT_EQ(rig.system->CreateDevice(rig.script->Info().id), nullptr);
  rig.script->Plug();
  // The device made before the loss works again after a new Acquire; it need not be created anew.
  EXPECT_EQ(rig.device->Acquire(), INP8_OK);
  EXPECT_EQ(rig.device->GetJoystickState(&joy), INP8_OK);
}

TEST(Input8Acquisition, ResultsHaveText) {
  // Relies on the result codes being consecutive up to INP8_ERR_OTHERHASPRIO; a code added after
  // it needs this bound moved to be covered.
  for (int32_t result = INP8_OK; result <= INP8_ERR_OTHERHASPRIO; ++result)
    EXPECT_STRNE(inp8ResultText(result), "unknown result") << result;
  EXPECT_STREQ(inp8ResultText(99), "unknown result");
}

}  // namespace

// ---- Plugging ---------------------------------------------------------------

// A pad plugged in after the system was made is listed at the next refresh;
// pulled out, its device is lost; back again (a new SDL device of the same
// model), the old source takes it and the device made before reads again
// under its old id.
TEST(Input8Plugging, APadPluggedLaterIsListedAndAReturningOneTakesItsPlace) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  {
    auto system = inp8CreateSystem(true);
    // Needs a machine with no joystick of its own, as the counts of one below do.
    ASSERT_TRUE(system->EnumDevices(INP8_KIND_JOYSTICK).empty());
    // Refresh returns whether it found something new, so with nothing plugged in it must say no.
    EXPECT_FALSE(system->Refresh()) << "nothing plugged in";
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 15, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    // Lets SDL notice the new device before the system is asked to look for it.
    SDL_PumpEvents();
    EXPECT_TRUE(system->Refresh());
    const auto sticks = system->EnumDevices(INP8_KIND_JOYSTICK);
    ASSERT_EQ(sticks.size(), 1u);
    auto device = system->CreateDevice(sticks[0].id);
    ASSERT_TRUE(device);
    ASSERT_EQ(device->Acquire(), INP8_OK);
    ASSERT_EQ(device->Poll(), INP8_OK);

    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    SDL_PumpEvents();
    // Asks only for a failure, not for a particular result.
    EXPECT_NE(device->Poll(), INP8_OK) << "a pulled pad is lost";
    EXPECT_TRUE(system->EnumDevices(INP8_KIND_JOYSTICK).empty());

    // The same type and the same numbers of axes, buttons and hats, which makes it the same model
    // to SDL although it is a new device.
    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 15, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_PumpEvents();
    EXPECT_TRUE(system->Refresh());
    const auto back = system->EnumDevices(INP8_KIND_JOYSTICK);
    ASSERT_EQ(back.size(), 1u) << "the same pad once, not a second";
    EXPECT_EQ(back[0].id, sticks[0].id);
    // The return of the pad does not bring the acquisition back: the old device has to be acquired
    // again before it reads.
    ASSERT_EQ(device->Acquire(), INP8_OK);
    SDL_Joystick* feed = SDL_JoystickOpen(index);
    ASSERT_TRUE(feed) << SDL_GetError();
    SDL_JoystickSetVirtualButton(feed, 2, 1);
    SDL_JoystickUpdate();
    inp8JoystickState joy;
    ASSERT_EQ(device->Poll(), INP8_OK);
    ASSERT_EQ(device->GetJoystickState(&joy), INP8_OK);
    EXPECT_EQ(joy.buttons[2], INP8_DOWN) << "the device made before reads the returned pad";
    // The test's handle and the device are both let go before the virtual joystick is detached.
    SDL_JoystickClose(feed);
    device.reset();
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  }
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The configuration's controller database is added to SDL's when the
// system starts: its pad is known by its GUID. A missing file changes
// nothing.
TEST(Input8Plugging, TheControllerDatabaseFileIsAdded) {
  const std::string file = ::testing::TempDir() + "input8_gamecontrollerdb.txt";
  const char* guid = "03000000f00d0000beef000001000000";
  {
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_TRUE(f);
    // Holds a comment line as well as one mapping, as real database files do. SDL's loader skips
    // mappings meant for another platform, so this entry counts only on Linux.
    std::fprintf(f, "# a test pad\n%s,Test Pad Of The Database,a:b0,b:b1,leftx:a0,lefty:a1,platform:Linux,\n",
                 guid);
    std::fclose(f);
  }
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  const SDL_JoystickGUID id = SDL_JoystickGetGUIDFromString(guid);
  // Set before the system is made, because the file is read while it starts.
  inp8SetControllerMappings(file);
  {
    auto system = inp8CreateSystem(true);
    // SDL returns a newly allocated string, which the caller has to release with SDL_free.
    char* mapping = SDL_GameControllerMappingForGUID(id);
    ASSERT_TRUE(mapping) << "the file's pad is not known";
    EXPECT_TRUE(std::strstr(mapping, "Test Pad Of The Database"));
    SDL_free(mapping);
  }
  // Nothing is expected of the next system but that it starts and ends without the file.
  inp8SetControllerMappings(::testing::TempDir() + "no-such-file.txt");
  { auto system = inp8CreateSystem(true); }
  inp8SetControllerMappings("");
  std::remove(file.c_str());
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
