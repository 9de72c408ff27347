// input8: the input devices beneath the game's device classes. A system lists
// the keyboard, the mouse and every joystick or game controller (name, stable
// id, axis/slider/hat/button counts), makes a device of one, and the device
// is acquired and polled for its state: keyboard as 256 key bytes by scan
// code, mouse as relative motion, wheel and buttons, joystick as axes,
// sliders, hats and buttons. Scripted devices, fed by a test, stand beside
// the real ones (and alone headless).
// Depends on: SDL2 (keyboard, mouse, joystick and game controller) inside the
// module; nothing of the project.
// Errors: calls answer an inp8Result (INP8_OK or a code, never an exception);
// state reads on an unacquired or lost device answer a code and zeroed state.
// Ownership: the caller owns a system and the devices it makes (unique_ptr);
// a device must go before its system; scripts belong to the system.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---- Results ---------------------------------------------------------------

enum inp8Result : int32_t {
  INP8_OK = 0,
  INP8_ERR_NOTACQUIRED = 1,  // read before Acquire, or after Unacquire
  INP8_ERR_INPUTLOST = 2,    // focus or the device was lost: acquire again
  INP8_ERR_ACQUIRED = 3,     // the call needs an unacquired device
  INP8_ERR_INVALIDPARAM = 4,
  INP8_ERR_NOTFOUND = 5,      // no such device, or it was unplugged
  INP8_ERR_WRONGKIND = 6,     // a state read of another kind of device
  INP8_ERR_OTHERHASPRIO = 7,  // foreground device without the focus
};
const char* inp8ResultText(int32_t result);  // never null

// ---- Devices and levels ----------------------------------------------------

enum inp8Kind : int32_t { INP8_KIND_KEYBOARD = 1, INP8_KIND_MOUSE = 2, INP8_KIND_JOYSTICK = 3 };

// Cooperative level: exactly one of exclusive / non-exclusive and one of
// foreground / background; no-Windows-key only with exclusive foreground.
constexpr uint32_t INP8_COOP_EXCLUSIVE = 0x01;
constexpr uint32_t INP8_COOP_NONEXCLUSIVE = 0x02;
constexpr uint32_t INP8_COOP_FOREGROUND = 0x04;
constexpr uint32_t INP8_COOP_BACKGROUND = 0x08;
constexpr uint32_t INP8_COOP_NOWINKEY = 0x10;

struct inp8DeviceInfo {
  int32_t kind = 0;
  std::string name;  // product name; "Keyboard" / "Mouse" for the system ones
  std::string id;    // 32 hex digits, stable for the same device across runs
  int32_t axes = 0, sliders = 0, hats = 0, buttons = 0;
  bool scripted = false;
};

// ---- State records ---------------------------------------------------------

constexpr int32_t INP8_KEYS = 256;
constexpr uint8_t INP8_DOWN = 0x80;  // a key or button byte that is down

constexpr int32_t INP8_AXES = 6;  // X, Y, Z, X rotation, Y rotation, Z rotation
constexpr int32_t INP8_AXIS_X = 0, INP8_AXIS_Y = 1, INP8_AXIS_Z = 2;
constexpr int32_t INP8_AXIS_RX = 3, INP8_AXIS_RY = 4, INP8_AXIS_RZ = 5;
constexpr int32_t INP8_SLIDERS = 2;
constexpr int32_t INP8_HATS = 4;
constexpr int32_t INP8_BUTTONS = 20;
constexpr int32_t INP8_MOUSE_BUTTONS = 4;  // left, right, middle, fourth

// Ranges of the reads: axes are centred on 0, sliders start at 0.
constexpr int32_t INP8_AXIS_MIN = -10000, INP8_AXIS_MAX = 10000;
constexpr int32_t INP8_SLIDER_MIN = 0, INP8_SLIDER_MAX = 10000;
// Hats: hundredths of degrees clockwise from forward, or centred.
constexpr uint32_t INP8_HAT_CENTRED = 0xFFFFFFFFu;
// Dead zone of the axes in ten-thousandths of the half range (0 to 10000).
constexpr int32_t INP8_DEADZONE_MAX = 10000;

struct inp8KeyboardState {
  uint8_t keys[INP8_KEYS];  // by scan code (INP8_SC_*), INP8_DOWN when down
};
struct inp8MouseState {
  int32_t dx, dy, wheel;  // movement since the last read (wheel in clicks x 120)
  uint8_t buttons[INP8_MOUSE_BUTTONS];
};
struct inp8JoystickState {
  int32_t axes[INP8_AXES];
  int32_t sliders[INP8_SLIDERS];
  uint32_t hats[INP8_HATS];
  uint8_t buttons[INP8_BUTTONS];
};
struct inp8KeyEvent {
  uint8_t scan;
  bool down;
};

// ---- Scan codes ------------------------------------------------------------
// The numbering that keyboard tables and stored key bindings rest on.

constexpr uint8_t INP8_SC_ESCAPE = 0x01;
constexpr uint8_t INP8_SC_1 = 0x02;  // digits 1 to 9 at 0x02 to 0x0A
constexpr uint8_t INP8_SC_0 = 0x0B;
constexpr uint8_t INP8_SC_MINUS = 0x0C, INP8_SC_EQUALS = 0x0D, INP8_SC_BACK = 0x0E, INP8_SC_TAB = 0x0F;
constexpr uint8_t INP8_SC_Q = 0x10, INP8_SC_W = 0x11, INP8_SC_E = 0x12, INP8_SC_R = 0x13, INP8_SC_T = 0x14;
constexpr uint8_t INP8_SC_Y = 0x15, INP8_SC_U = 0x16, INP8_SC_I = 0x17, INP8_SC_O = 0x18, INP8_SC_P = 0x19;
constexpr uint8_t INP8_SC_LBRACKET = 0x1A, INP8_SC_RBRACKET = 0x1B, INP8_SC_RETURN = 0x1C, INP8_SC_LCONTROL = 0x1D;
constexpr uint8_t INP8_SC_A = 0x1E, INP8_SC_S = 0x1F, INP8_SC_D = 0x20, INP8_SC_F = 0x21, INP8_SC_G = 0x22;
constexpr uint8_t INP8_SC_H = 0x23, INP8_SC_J = 0x24, INP8_SC_K = 0x25, INP8_SC_L = 0x26;
constexpr uint8_t INP8_SC_SEMICOLON = 0x27, INP8_SC_APOSTROPHE = 0x28, INP8_SC_GRAVE = 0x29;
constexpr uint8_t INP8_SC_LSHIFT = 0x2A, INP8_SC_BACKSLASH = 0x2B;
constexpr uint8_t INP8_SC_Z = 0x2C, INP8_SC_X = 0x2D, INP8_SC_C = 0x2E, INP8_SC_V = 0x2F, INP8_SC_B = 0x30;
constexpr uint8_t INP8_SC_N = 0x31, INP8_SC_M = 0x32;
constexpr uint8_t INP8_SC_COMMA = 0x33, INP8_SC_PERIOD = 0x34, INP8_SC_SLASH = 0x35, INP8_SC_RSHIFT = 0x36;
constexpr uint8_t INP8_SC_MULTIPLY = 0x37, INP8_SC_LALT = 0x38, INP8_SC_SPACE = 0x39, INP8_SC_CAPITAL = 0x3A;
constexpr uint8_t INP8_SC_F1 = 0x3B;  // F1 to F10 at 0x3B to 0x44
constexpr uint8_t INP8_SC_F7 = 0x41, INP8_SC_F8 = 0x42, INP8_SC_F10 = 0x44;
constexpr uint8_t INP8_SC_NUMLOCK = 0x45, INP8_SC_SCROLL = 0x46;
constexpr uint8_t INP8_SC_NUMPAD7 = 0x47, INP8_SC_NUMPAD8 = 0x48, INP8_SC_NUMPAD9 = 0x49, INP8_SC_SUBTRACT = 0x4A;
constexpr uint8_t INP8_SC_NUMPAD4 = 0x4B, INP8_SC_NUMPAD5 = 0x4C, INP8_SC_NUMPAD6 = 0x4D, INP8_SC_ADD = 0x4E;
constexpr uint8_t INP8_SC_NUMPAD1 = 0x4F, INP8_SC_NUMPAD2 = 0x50, INP8_SC_NUMPAD3 = 0x51, INP8_SC_NUMPAD0 = 0x52;
constexpr uint8_t INP8_SC_DECIMAL = 0x53, INP8_SC_OEM102 = 0x56, INP8_SC_F11 = 0x57, INP8_SC_F12 = 0x58;
constexpr uint8_t INP8_SC_NUMPADENTER = 0x9C, INP8_SC_RCONTROL = 0x9D, INP8_SC_DIVIDE = 0xB5;
constexpr uint8_t INP8_SC_SYSRQ = 0xB7, INP8_SC_RALT = 0xB8, INP8_SC_PAUSE = 0xC5;
constexpr uint8_t INP8_SC_HOME = 0xC7, INP8_SC_UP = 0xC8, INP8_SC_PRIOR = 0xC9, INP8_SC_LEFT = 0xCB;
constexpr uint8_t INP8_SC_RIGHT = 0xCD, INP8_SC_END = 0xCF, INP8_SC_DOWN = 0xD0, INP8_SC_NEXT = 0xD1;
constexpr uint8_t INP8_SC_INSERT = 0xD2, INP8_SC_DELETE = 0xD3;
constexpr uint8_t INP8_SC_LWIN = 0xDB, INP8_SC_RWIN = 0xDC, INP8_SC_APPS = 0xDD;

// The scan code of an SDL scancode, 0 for a key without one; and back, 0
// (SDL's unknown key) for a scan code without a key. One table serves both.
int32_t inp8ScanFromSdl(int32_t sdlScancode);
int32_t inp8SdlFromScan(int32_t scan);
// The platform's name of the key with that scan code, "" when none (SDL has
// none for the extra key beside left Shift, INP8_SC_OEM102).
std::string inp8KeyName(int32_t scan);

// ---- Devices ---------------------------------------------------------------

class inp8Device {
 public:
  virtual ~inp8Device() = default;
  virtual const inp8DeviceInfo& Info() const = 0;

  // Refused while acquired (INP8_ERR_ACQUIRED) and for a flag set that is
  // not a valid level. `window` is only remembered.
  virtual int32_t SetCooperativeLevel(intptr_t window, uint32_t flags) = 0;
  virtual uint32_t CooperativeLevel() const = 0;
  // Axes only: a read within the dead zone is 0, beyond it rescaled so the
  // ends of the range stay the ends. Joysticks only (else INP8_ERR_WRONGKIND).
  virtual int32_t SetDeadZone(int32_t tenThousandths) = 0;
  virtual int32_t DeadZone() const = 0;
  // Keyboard only: how many key events the buffer keeps (0 turns it off).
  // Refused while acquired.
  virtual int32_t SetBufferSize(int32_t events) = 0;

  // Acquire answers INP8_OK when already acquired; a foreground level needs
  // the system's focus (INP8_ERR_OTHERHASPRIO). Losing the focus or the
  // device unacquires it: the next read answers INP8_ERR_INPUTLOST.
  virtual int32_t Acquire() = 0;
  virtual int32_t Unacquire() = 0;
  virtual bool IsAcquired() const = 0;
  // Joysticks are polled before a read; the other kinds answer INP8_OK.
  virtual int32_t Poll() = 0;

  // A read is the state now, except that a key or button pressed since the
  // last read reads as down even when already let go, and a hat that left
  // its centre since then and is back reads at its last direction: reads
  // come once a frame, and a tap can be shorter than a frame. Presses count
  // only while the device is acquired.
  virtual int32_t GetKeyboardState(inp8KeyboardState* state) = 0;
  virtual int32_t GetMouseState(inp8MouseState* state) = 0;
  virtual int32_t GetJoystickState(inp8JoystickState* state) = 0;
  // Takes up to *count buffered key events, oldest first; *count becomes
  // the number taken. Events arrive only while acquired.
  virtual int32_t GetKeyEvents(inp8KeyEvent* events, int32_t* count) = 0;

  // The platform's name of a joystick button (0-based), axis (INP8_AXIS_*),
  // slider or hat; "" when the device has none.
  virtual std::string ButtonName(int32_t index) const = 0;
  virtual std::string AxisName(int32_t axis) const = 0;
  virtual std::string SliderName(int32_t slider) const = 0;
  virtual std::string HatName(int32_t hat) const = 0;
};

// ---- Scripts ---------------------------------------------------------------
// A device a test feeds. Its state is what the next read of a device made of
// it answers, with the presses in between as for the platform's devices;
// mouse motion and wheel add up until read.

class inp8Script {
 public:
  virtual ~inp8Script() = default;
  virtual const inp8DeviceInfo& Info() const = 0;
  virtual void KeyDown(int32_t scan) = 0;
  virtual void KeyUp(int32_t scan) = 0;
  virtual void MoveMouse(int32_t dx, int32_t dy, int32_t wheel) = 0;
  virtual void SetMouseButton(int32_t button, bool down) = 0;
  virtual void SetAxis(int32_t axis, int32_t value) = 0;  // clamped to the range
  virtual void SetSlider(int32_t slider, int32_t value) = 0;
  virtual void SetHat(int32_t hat, uint32_t value) = 0;
  virtual void SetButton(int32_t button, bool down) = 0;
  // Unplugs the device: acquired devices made of it become lost and
  // Acquire answers INP8_ERR_NOTFOUND until Plug.
  virtual void Unplug() = 0;
  virtual void Plug() = 0;
};

// ---- System ----------------------------------------------------------------

class inp8System {
 public:
  virtual ~inp8System() = default;
  // Scripted devices are listed after the platform's, in the order added.
  // A joystick script has 6 axes, 2 sliders, 4 hats and 20 buttons.
  virtual inp8Script* AddScript(int32_t kind, const std::string& name) = 0;
  // Attached devices of a kind (0 for all): keyboards, mice, joysticks.
  virtual std::vector<inp8DeviceInfo> EnumDevices(int32_t kind) = 0;
  // Null when no listed device has that id.
  virtual std::unique_ptr<inp8Device> CreateDevice(const std::string& id) = 0;
  // Whether the game window has the focus; headless it always starts with it.
  // Losing it unacquires every foreground device.
  virtual void SetFocus(bool focused) = 0;
  virtual bool HasFocus() const = 0;
  // Takes the platform's controllers plugged in since the last call: a new
  // one is listed after the others, one that was pulled out and comes back
  // (the same model and place in the list of its model) is attached again
  // under its old id, so devices made of it read again. True when the list
  // changed. Scripts are plugged by their own calls.
  virtual bool Refresh() = 0;
};

// A controller database file (SDL's text format, one mapping a line) added
// to SDL's own when the controller subsystem starts, so that its pads are
// named and read as controllers; "" for none. Lines SDL refuses are skipped.
void inp8SetControllerMappings(const std::string& file);

// With `platformDevices` the SDL keyboard, mouse and joysticks are listed
// (the joystick subsystem is started here; without a display SDL's keyboard
// and mouse read as idle); without, only scripts.
std::unique_ptr<inp8System> inp8CreateSystem(bool platformDevices);
