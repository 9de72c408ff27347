// Tests of the input modes and the menu cursor 'GMSI' over scripted devices:
// which devices the menus and a race use, window against full screen, hover,
// clicks and double clicks on the items of a screen, the cursor's edges and
// its drawing, and the race layouts read through the devices.
#include "game/input/gm_input_testface.h"
#include "game/input/tests/input_fixture.h"

#include "core/framework/vekcfg.h"
#include "engine/r2d/r2d.h"
#include "engine/rend/rend.h"
#include "engine/txm/txm.h"
#include "platform/win/winwindow.h"

#include <string>
#include <vector>

namespace {

inp8Script* g_mouse = nullptr;
inp8Script* g_joystick = nullptr;

constexpr uint32_t ITEM = 'ITEM';
constexpr int32_t WIDTH = 640, HEIGHT = 480;

struct Seen {
  int32_t item;
  uint32_t message;
  float x, y;
};
std::vector<Seen> g_seen;
txmTEXTURE g_itemCursor{};  // the texture item 1 shows as its cursor
std::vector<rendVERTEX> g_drawn;

int32_t itemProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  const auto item = static_cast<int32_t>(self->number);
  if (message >= GM_MSG_CURSOR_ENTER && message <= GM_MSG_DOUBLE_CLICK && message != GM_MSG_CURSOR_TEXTURE &&
      message != GM_MSG_WINDOW_MOUSE) {
    const auto* point = reinterpret_cast<const float*>(param);
    g_seen.push_back({item, message, point ? point[0] : -1.0f, point ? point[1] : -1.0f});
  }
  if (message == GM_MSG_CURSOR_TEXTURE && item == 1) *GM_MSG_CURSOR_TEXTURE.read(param) = &g_itemCursor;
  return 1;
}

int drawPoly(int32_t count, rendVERTEX* vertices, const rendMATERIAL*) {
  g_drawn.assign(vertices, vertices + count);
  return 1;
}

// The messages the items got, as "item:message" joined by blanks.
std::string seen() {
  std::string s;
  for (const Seen& e : g_seen)
    s += (s.empty() ? "" : " ") + std::to_string(e.item) + ":" + std::to_string(e.message);
  return s;
}

void putInt(const char* section, const char* key, int32_t value) {
  ASSERT_EQ(vekCfgAddSection(VEKCFG_APP, section), 1);
  ASSERT_NE(vekCfgAddInt(VEKCFG_APP, section, key), nullptr);
  vekCfgSetInt(VEKCFG_APP, section, key, value);
}

class MenuCursor : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    ASSERT_EQ(gmcSetDefaultInput(), 1);
    ASSERT_TRUE(gmpRegisterClass(ITEM, "Item", itemProc, 41));
    g_mouse = g_scripts.mouse;
    g_joystick = g_scripts.pad;
    _gmCursorReset();
    gmsi = gmpCreateAddress(GM_ADR_MENU_CURSOR, 0, GMPA_SYSTEM | GMPA_ENABLED, gmCursorProc, 0, 10);
    ASSERT_NE(gmsi, nullptr);
    // A null main window of the frame's size: it keeps the pointer switch.
    _gmMainWindow = winCreateWindow("GM_CURSOR_TEST", "test", WIDTH, HEIGHT, winDefWindowProc);
    ASSERT_NE(_gmMainWindow, nullptr);
    r2dSetScreenSize(WIDTH, HEIGHT);
    gmpElapsedTime = 0.02f;
    g_seen.clear();
    g_drawn.clear();
  }
  void TearDown() override {
    winDestroyWindow(_gmMainWindow);
    _gmMainWindow = nullptr;
    rendSetScreenPolyCB(nullptr);
    gmcSaveBindings();  // frees the layouts
    InputFixture::TearDown();
  }

  // Items 0 (left half), 1 (upper right quarter) and 2 (lower right quarter).
  gmpDIALOG* pushScreen() {
    gmpDIALOG* d = gmpPushDialog(screenProc, 0, 0);
    EXPECT_NE(d, nullptr);
    const gmpRECT rects[] = {{0.0f, 0.0f, 0.5f, 1.0f}, {0.5f, 0.0f, 1.0f, 0.5f}, {0.5f, 0.5f, 1.0f, 1.0f}};
    for (int32_t i = 0; i < 3; ++i) {
      gmpADDRESS* item = gmpDlgCreateItem(d, ITEM, i, GMPA_TABSTOP);
      EXPECT_NE(item, nullptr);
      gmpSetRect(item, &rects[i]);
    }
    g_seen.clear();
    return d;
  }

  // One frame: 'GINP' runs the devices, then the cursor.
  void frame() {
    ASSERT_EQ(gmpSend(ginp, GMP_TIMER, 0, nullptr), 1);
    ASSERT_EQ(gmpSend(gmsi, GMP_TIMER, 0, nullptr), 1);
  }

  void windowMouse(uint32_t message, int32_t x, int32_t y) {
    EXPECT_EQ(gmIntroWndHook(nullptr, message, 0, (y << 16) | x, nullptr), 0);
  }

  gmpADDRESS* gmsi = nullptr;
};

TEST_F(MenuCursor, WindowAndFullScreenChooseTheCursorAndTheDevices) {
  INPDevice* keyboard = deviceOfType(manager, INP_TYPE_KEYBOARD);
  INPDevice* mouse = deviceOfType(manager, INP_TYPE_MOUSE);
  INPDevice* pad = deviceOfType(manager, INP_TYPE_JOYSTICK);
  const struct {
    int32_t windowMode;  // RHW/WindowMode
    int32_t input;       // gmcApplyInput's mode
    int32_t cursor;
    bool mouse;
    bool pointer;  // the desktop's pointer over the window
  } cases[] = {
      {1, 1, GM_CURSOR_SYSTEM, false, true}, {0, 1, GM_CURSOR_DRAWN, true, false},
      {1, 2, GM_CURSOR_NONE, false, false},  {0, 2, GM_CURSOR_NONE, false, false},
      {1, 1, GM_CURSOR_SYSTEM, false, true},  // back from a race to the menus
      {1, 3, GM_CURSOR_NONE, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    putInt("RHW", "WindowMode", c.windowMode);
    mouse->SetEnabled(!c.mouse);
    gmcApplyInput(c.input);
    EXPECT_EQ(gmCursorMode(), c.cursor);
    EXPECT_EQ(winIsCursorShown(_gmMainWindow), c.pointer ? 1 : 0);
    if (c.input == 3) continue;  // no devices change
    EXPECT_EQ(mouse->IsEnabled(), c.mouse);
    EXPECT_TRUE(keyboard->IsEnabled());
    EXPECT_EQ(pad->IsEnabled(), c.input == 1);  // no player names it for the race
  }
  EXPECT_EQ(mouse->GetProperty(INP_PROP_SENS), 80);  // a race slows the mouse down
}

TEST_F(MenuCursor, InAWindowTheWindowMessagesDriveTheCursor) {
  putInt("RHW", "WindowMode", 1);
  gmcApplyInput(1);
  pushScreen();
  windowMouse(WIN_WM_MOUSEMOVE, 480, 120);  // over item 1
  frame();                                  // the system cursor stays where it was
  windowMouse(WIN_WM_LBUTTONDOWN, 480, 120);
  windowMouse(WIN_WM_LBUTTONDBLCLK, 480, 120);
  windowMouse(WIN_WM_RBUTTONUP, 100, 400);  // over item 0
  windowMouse(0x0206, 100, 400);            // another mouse message: ignored
  EXPECT_EQ(seen(), "1:113 1:119 1:115 1:122 1:114 0:113 0:118");
  EXPECT_FLOAT_EQ(g_seen[1].x, 0.75f);
  EXPECT_FLOAT_EQ(g_seen[1].y, 0.25f);
  EXPECT_EQ(gmpGetFocus(1), gmpFindAddress(ITEM, 0));
  // The mouse device does not move it.
  g_mouse->MoveMouse(-1000, -1000, 0);
  frame();
  EXPECT_EQ(gmpGetFocus(1), gmpFindAddress(ITEM, 0));
}

// The pause message of the race switches the input: unpaused (the race HUD
// opening) to the race, where neither cursor shows, paused to the menus.
TEST_F(MenuCursor, ThePauseOfTheRaceSwitchesTheInputModes) {
  ASSERT_NE(gmpCreateAddress(GM_ADR_SYSTEM, 0, GMPA_SYSTEM, _gmSysProc, 0, 1), nullptr);
  INPDevice* pad = deviceOfType(manager, INP_TYPE_JOYSTICK);
  const struct {
    int32_t windowMode;
    int32_t paused, kind;
    int32_t cursor;
    bool pointer, pad;  // no player names the pad for the race
  } cases[] = {
      {1, 0, GM_PAUSE_HUD, GM_CURSOR_NONE, false, false},
      {1, 1, GM_PAUSE_OVERLAY, GM_CURSOR_SYSTEM, true, true},
      {0, 0, GM_PAUSE_KEY, GM_CURSOR_NONE, false, false},
      {0, 1, GM_PAUSE_KEY, GM_CURSOR_DRAWN, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    putInt("RHW", "WindowMode", c.windowMode);
    gmBroadcastPause(c.paused, c.kind);
    EXPECT_EQ(gmCursorMode(), c.cursor);
    EXPECT_EQ(winIsCursorShown(_gmMainWindow), c.pointer ? 1 : 0);
    EXPECT_EQ(pad->IsEnabled(), c.pad);
  }
}

// A window of another size than the frame (a desktop full screen) shows the
// frame scaled with its aspect kept; its mouse points become frame pixels,
// (point - bar) x frame / shown size, and a point on a bar clamps to the
// frame's edge. The item under the frame pixel is the one hovered.
TEST_F(MenuCursor, WindowPointsOfAScaledFrameMapToFramePixels) {
  putInt("RHW", "WindowMode", 1);
  gmcApplyInput(1);
  const struct {
    int32_t windowWidth, windowHeight, frameWidth, frameHeight;
    int32_t x, y;  // in the window
    int32_t frameX, frameY;
    int32_t item;
  } cases[] = {
      {640, 480, 640, 480, 480, 120, 480, 120, 1},  // the frame's own size
      // 1280 x 720 shows 640 x 480 as 960 x 720 from x 160.
      {1280, 720, 640, 480, 160, 0, 0, 0, 0},
      {1280, 720, 640, 480, 700, 100, 360, 66, 1},
      {1280, 720, 640, 480, 700, 400, 360, 266, 2},
      {1280, 720, 640, 480, 1119, 719, 639, 479, 2},
      {1280, 720, 640, 480, 50, 100, 0, 66, 0},       // on the left bar
      {1280, 720, 640, 480, 1250, 700, 639, 466, 2},  // on the right bar
      // 800 x 900 shows 800 x 600 unscaled from y 150.
      {800, 900, 800, 600, 600, 100, 600, 0, 1},  // on the bar above
      {800, 900, 800, 600, 600, 500, 600, 350, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    ASSERT_EQ(winPlaceWindow(_gmMainWindow, 0, 0, c.windowWidth, c.windowHeight, 1), 1);
    r2dSetScreenSize(c.frameWidth, c.frameHeight);
    pushScreen();
    windowMouse(WIN_WM_MOUSEMOVE, c.x, c.y);
    int32_t x = -1, y = -1;
    gmCursorGetPos(&x, &y);
    EXPECT_EQ(x, c.frameX);
    EXPECT_EQ(y, c.frameY);
    EXPECT_EQ(gmpGetFocus(1), gmpFindAddress(ITEM, c.item));
    gmpPopDialog(nullptr, 1, 1, 0);
    gmpSetFocus(nullptr, 1, 0);
  }
}

TEST_F(MenuCursor, InFullScreenTheMouseDeviceMovesTheDrawnCursor) {
  putInt("RHW", "WindowMode", 0);
  gmcApplyInput(1);
  pushScreen();
  windowMouse(WIN_WM_LBUTTONDOWN, 10, 10);  // window messages are not for a drawn cursor
  EXPECT_EQ(seen(), "");
  frame();  // the mouse starts at three quarters: item 2
  int32_t x = 0, y = 0;
  gmCursorGetPos(&x, &y);
  EXPECT_EQ(x, WIDTH * 3 / 4);
  EXPECT_EQ(y, HEIGHT * 3 / 4);
  frame();  // not moved: no second move message
  g_mouse->MoveMouse(-1000, -1000, 0);
  frame();
  EXPECT_EQ(seen(), "2:113 2:119 2:114 0:113 0:119");
  EXPECT_EQ(gmpGetFocus(1), gmpFindAddress(ITEM, 0));
}

TEST_F(MenuCursor, TwoClicksWithinTheDoubleClickTimeGiveADoubleClick) {
  putInt("RHW", "WindowMode", 0);
  gmcApplyInput(1);
  const struct {
    float frameSeconds;
    const char* clicks;
  } cases[] = {
      {0.02f, "2:115 2:117 2:122 2:117"},
      {0.2f, "2:115 2:117 2:115 2:117"},  // 400 ms after the first: a new click
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frameSeconds);
    _gmCursorReset();
    gmcApplyInput(1);
    pushScreen();
    gmpElapsedTime = c.frameSeconds;
    frame();
    for (bool down : {true, false, true, false}) {
      g_mouse->SetMouseButton(0, down);
      frame();
    }
    ASSERT_GE(g_seen.size(), 2u);
    g_seen.erase(g_seen.begin(), g_seen.begin() + 2);  // the hover of the first frame
    EXPECT_EQ(seen(), c.clicks);
    gmpPopDialog(nullptr, 1, 1, 0);
    gmpSetFocus(nullptr, 1, 0);
  }
}

TEST_F(MenuCursor, TheCursorStopsTenPixelsBeforeTheRightAndBottomEdges) {
  putInt("RHW", "WindowMode", 0);
  gmcApplyInput(1);
  pushScreen();
  g_mouse->MoveMouse(100000, 100000, 0);
  frame();
  int32_t x = 0, y = 0;
  gmCursorGetPos(&x, &y);
  EXPECT_EQ(x, WIDTH - 10);
  EXPECT_EQ(y, HEIGHT - 10);
  g_mouse->MoveMouse(-100000, -100000, 0);
  frame();
  gmCursorGetPos(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // A new display size centres it.
  const int32_t size[2] = {800, 600};
  EXPECT_EQ(gmpSend(gmsi, GM_MSG_SCREEN_SIZE, size, nullptr), 1);
  gmCursorGetPos(&x, &y);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
}

TEST_F(MenuCursor, ALockedScreenHearsNoCursor) {
  putInt("RHW", "WindowMode", 1);
  gmcApplyInput(1);
  gmpDIALOG* d = pushScreen();
  ASSERT_EQ(gmpDlgLock(d), 1);
  windowMouse(WIN_WM_LBUTTONDOWN, 480, 120);
  EXPECT_EQ(seen(), "");
  EXPECT_EQ(gmpGetFocus(1), nullptr);
}

TEST_F(MenuCursor, TheDrawnCursorIsATexturedSquareAtItsPosition) {
  rendSetScreenPolyCB(drawPoly);
  putInt("RHW", "WindowMode", 0);
  gmcApplyInput(1);
  pushScreen();
  ASSERT_EQ(gmpSend(gmsi, GMP_INIT_APP, 0, nullptr), 1);  // no "cursor" texture here
  frame();                                                // over item 2, which has no cursor of its own
  ASSERT_EQ(gmpSend(gmsi, GMP_DRAW, 0, nullptr), 1);
  EXPECT_TRUE(g_drawn.empty());
  g_mouse->MoveMouse(0, -1000, 0);  // up to item 1, which has one
  frame();
  int32_t x = 0, y = 0;
  gmCursorGetPos(&x, &y);
  ASSERT_EQ(gmpSend(gmsi, GMP_DRAW, 0, nullptr), 1);
  ASSERT_EQ(g_drawn.size(), 4u);
  const float corners[4][4] = {{0, 0, 0, 0}, {0, 32, 0, 1}, {32, 32, 1, 1}, {32, 0, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g_drawn[i].x, static_cast<float>(x) + corners[i][0]);
    EXPECT_EQ(g_drawn[i].y, static_cast<float>(y) + corners[i][1]);
    EXPECT_EQ(g_drawn[i].u, corners[i][2]);
    EXPECT_EQ(g_drawn[i].v, corners[i][3]);
    EXPECT_EQ(g_drawn[i].color, 0xFFFFFFFFu);
  }
  // In a window the system cursor shows instead.
  g_drawn.clear();
  putInt("RHW", "WindowMode", 1);
  gmcApplyInput(1);
  ASSERT_EQ(gmpSend(gmsi, GMP_DRAW, 0, nullptr), 1);
  EXPECT_TRUE(g_drawn.empty());
}

// ---- the race's devices and layouts ----------------------------------------

TEST_F(MenuCursor, ANamedJoystickDrivesPlayerOnesDigitalLayout) {
  putInt("RHW", "WindowMode", 0);
  vekCfgSetInt(VEKCFG_APP, "Input", "Player1Layout", 4);
  vekCfgSetInt(VEKCFG_APP, "Input", "KbdJoy1", 2);
  vekCfgSetString(VEKCFG_APP, "Input", "Joy1Name", "pad");  // names compare without case
  vekCfgSetInt(VEKCFG_APP, "Input", "Joy1DZone", 0);
  gmcApplyInput(2);
  INPDevice* pad = manager->GetDevice(2);
  INPDevice* wheel = manager->GetDevice(3);
  ASSERT_STREQ(pad->GetName(), "Pad");
  EXPECT_TRUE(pad->IsEnabled());
  EXPECT_FALSE(wheel->IsEnabled());
  EXPECT_EQ(pad->GetProperty(INP_PROP_DEADZONE), 0);
  INPActionMap* race = gmcGetLayout(GM_LAYOUT_RACE1);
  for (int32_t a = GM_ACTION_BOOST; a <= GM_ACTION_RESET; ++a)
    EXPECT_EQ(race->GetAction(a)->mode, INP_MODE_DIGITAL);
  // Half way left steers fully: the third joystick preset in digital mode.
  g_joystick->SetAxis(INP8_AXIS_X, -5000);
  manager->ProcessFrame();
  race->Update(manager);
  EXPECT_FLOAT_EQ(race->GetAction(GM_ACTION_LEFT)->value, 1.0f);
  EXPECT_EQ(race->GetAction(GM_ACTION_LEFT)->flags, INP_AF_ACTIVE | INP_AF_DIGITAL);
}

TEST_F(MenuCursor, AJoystickNamedByBothPlayersTakesPlayerOnesSettings) {
  const struct {
    const char* joy1;
    const char* joy2;
    int32_t kbdJoy1;
    int32_t deadZone;  // of the joystick "Pad"
    bool enabled;
  } cases[] = {
      {"Pad", "Pad", 1, 20, true},
      {"Wheel", "PAD", 1, 40, true},
      {"Pad", "Wheel", 0, 10, false},  // player 1 uses no joystick: "Pad" is nobody's
  };
  INPDevice* pad = manager->GetDevice(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    ASSERT_TRUE(pad->SetProperty(INP_PROP_DEADZONE, 10));
    vekCfgSetString(VEKCFG_APP, "Input", "Joy1Name", c.joy1);
    vekCfgSetString(VEKCFG_APP, "Input", "Joy2Name", c.joy2);
    vekCfgSetInt(VEKCFG_APP, "Input", "KbdJoy1", c.kbdJoy1);
    vekCfgSetInt(VEKCFG_APP, "Input", "Joy1DZone", 20);
    vekCfgSetInt(VEKCFG_APP, "Input", "Joy2DZone", 40);
    gmcApplyInput(2);
    EXPECT_EQ(pad->GetProperty(INP_PROP_DEADZONE), c.deadZone);
    EXPECT_EQ(pad->IsEnabled(), c.enabled);
  }
}

}  // namespace
