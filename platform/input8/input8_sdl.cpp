// input8 on SDL2: the scan-code table, and the keyboard, mouse and joystick
// sources. Key events, presses and the wheel come from an event watch (SDL
// has no wheel state, and its state arrays miss a press let go before the
// read), key and button state from SDL's own state arrays; a game
// controller known to SDL's database is read through its mapping.
// Depends on: SDL2 (video state for keyboard and mouse, joystick and game
// controller subsystems started here).
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <memory>
#include <utility>

#include "platform/input8/input8_local.h"

namespace {

// ---- Types -----------------------------------------------------------------

struct ScanPair {
  // Never 0 in the table, because both maps built from it use 0 for a key without a counterpart.
  // It indexes an array of INP8_KEYS entries, so it must stay below that.
  uint8_t scan;
  SDL_Scancode sdl;
};

// The one table both directions are built from.
constexpr ScanPair kScanTable[] = {
    {INP8_SC_ESCAPE, SDL_SCANCODE_ESCAPE},
    {0x02, SDL_SCANCODE_1},
    {0x03, SDL_SCANCODE_2},
    {0x04, SDL_SCANCODE_3},
    {0x05, SDL_SCANCODE_4},
    {0x06, SDL_SCANCODE_5},
    {0x07, SDL_SCANCODE_6},
    {0x08, SDL_SCANCODE_7},
    {0x09, SDL_SCANCODE_8},
    {0x0A, SDL_SCANCODE_9},
    {INP8_SC_0, SDL_SCANCODE_0},
    {INP8_SC_MINUS, SDL_SCANCODE_MINUS},
    {INP8_SC_EQUALS, SDL_SCANCODE_EQUALS},
    {INP8_SC_BACK, SDL_SCANCODE_BACKSPACE},
    {INP8_SC_TAB, SDL_SCANCODE_TAB},
    {INP8_SC_Q, SDL_SCANCODE_Q},
    {INP8_SC_W, SDL_SCANCODE_W},
    {INP8_SC_E, SDL_SCANCODE_E},
    {INP8_SC_R, SDL_SCANCODE_R},
    {INP8_SC_T, SDL_SCANCODE_T},
    {INP8_SC_Y, SDL_SCANCODE_Y},
    {INP8_SC_U, SDL_SCANCODE_U},
    {INP8_SC_I, SDL_SCANCODE_I},
    {INP8_SC_O, SDL_SCANCODE_O},
    {INP8_SC_P, SDL_SCANCODE_P},
    {INP8_SC_LBRACKET, SDL_SCANCODE_LEFTBRACKET},
    {INP8_SC_RBRACKET, SDL_SCANCODE_RIGHTBRACKET},
    {INP8_SC_RETURN, SDL_SCANCODE_RETURN},
    {INP8_SC_LCONTROL, SDL_SCANCODE_LCTRL},
    {INP8_SC_A, SDL_SCANCODE_A},
    {INP8_SC_S, SDL_SCANCODE_S},
    {INP8_SC_D, SDL_SCANCODE_D},
    {INP8_SC_F, SDL_SCANCODE_F},
    {INP8_SC_G, SDL_SCANCODE_G},
    {INP8_SC_H, SDL_SCANCODE_H},
    {INP8_SC_J, SDL_SCANCODE_J},
    {INP8_SC_K, SDL_SCANCODE_K},
    {INP8_SC_L, SDL_SCANCODE_L},
    {INP8_SC_SEMICOLON, SDL_SCANCODE_SEMICOLON},
    {INP8_SC_APOSTROPHE, SDL_SCANCODE_APOSTROPHE},
    {INP8_SC_GRAVE, SDL_SCANCODE_GRAVE},
    {INP8_SC_LSHIFT, SDL_SCANCODE_LSHIFT},
    {INP8_SC_BACKSLASH, SDL_SCANCODE_BACKSLASH},
    {INP8_SC_Z, SDL_SCANCODE_Z},
    {INP8_SC_X, SDL_SCANCODE_X},
    {INP8_SC_C, SDL_SCANCODE_C},
    {INP8_SC_V, SDL_SCANCODE_V},
    {INP8_SC_B, SDL_SCANCODE_B},
    {INP8_SC_N, SDL_SCANCODE_N},
    {INP8_SC_M, SDL_SCANCODE_M},
    {INP8_SC_COMMA, SDL_SCANCODE_COMMA},
    {INP8_SC_PERIOD, SDL_SCANCODE_PERIOD},
    {INP8_SC_SLASH, SDL_SCANCODE_SLASH},
    {INP8_SC_RSHIFT, SDL_SCANCODE_RSHIFT},
    {INP8_SC_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY},
    {INP8_SC_LALT, SDL_SCANCODE_LALT},
    {INP8_SC_SPACE, SDL_SCANCODE_SPACE},
    {INP8_SC_CAPITAL, SDL_SCANCODE_CAPSLOCK},
    {0x3B, SDL_SCANCODE_F1},
    {0x3C, SDL_SCANCODE_F2},
    {0x3D, SDL_SCANCODE_F3},
    {0x3E, SDL_SCANCODE_F4},
    {0x3F, SDL_SCANCODE_F5},
    {0x40, SDL_SCANCODE_F6},
    {INP8_SC_F7, SDL_SCANCODE_F7},
    {INP8_SC_F8, SDL_SCANCODE_F8},
    {0x43, SDL_SCANCODE_F9},
    {INP8_SC_F10, SDL_SCANCODE_F10},
    {INP8_SC_NUMLOCK, SDL_SCANCODE_NUMLOCKCLEAR},
    {INP8_SC_SCROLL, SDL_SCANCODE_SCROLLLOCK},
    {INP8_SC_NUMPAD7, SDL_SCANCODE_KP_7},
    {INP8_SC_NUMPAD8, SDL_SCANCODE_KP_8},
    {INP8_SC_NUMPAD9, SDL_SCANCODE_KP_9},
    {INP8_SC_SUBTRACT, SDL_SCANCODE_KP_MINUS},
    {INP8_SC_NUMPAD4, SDL_SCANCODE_KP_4},
    {INP8_SC_NUMPAD5, SDL_SCANCODE_KP_5},
    {INP8_SC_NUMPAD6, SDL_SCANCODE_KP_6},
    {INP8_SC_ADD, SDL_SCANCODE_KP_PLUS},
    {INP8_SC_NUMPAD1, SDL_SCANCODE_KP_1},
    {INP8_SC_NUMPAD2, SDL_SCANCODE_KP_2},
    {INP8_SC_NUMPAD3, SDL_SCANCODE_KP_3},
    {INP8_SC_NUMPAD0, SDL_SCANCODE_KP_0},
    {INP8_SC_DECIMAL, SDL_SCANCODE_KP_PERIOD},
    {INP8_SC_OEM102, SDL_SCANCODE_NONUSBACKSLASH},
    {INP8_SC_F11, SDL_SCANCODE_F11},
    {INP8_SC_F12, SDL_SCANCODE_F12},
    {INP8_SC_NUMPADENTER, SDL_SCANCODE_KP_ENTER},
    {INP8_SC_RCONTROL, SDL_SCANCODE_RCTRL},
    {INP8_SC_DIVIDE, SDL_SCANCODE_KP_DIVIDE},
    {INP8_SC_SYSRQ, SDL_SCANCODE_PRINTSCREEN},
    {INP8_SC_RALT, SDL_SCANCODE_RALT},
    {INP8_SC_PAUSE, SDL_SCANCODE_PAUSE},
    {INP8_SC_HOME, SDL_SCANCODE_HOME},
    {INP8_SC_UP, SDL_SCANCODE_UP},
    {INP8_SC_PRIOR, SDL_SCANCODE_PAGEUP},
    {INP8_SC_LEFT, SDL_SCANCODE_LEFT},
    {INP8_SC_RIGHT, SDL_SCANCODE_RIGHT},
    {INP8_SC_END, SDL_SCANCODE_END},
    {INP8_SC_DOWN, SDL_SCANCODE_DOWN},
    {INP8_SC_NEXT, SDL_SCANCODE_PAGEDOWN},
    {INP8_SC_INSERT, SDL_SCANCODE_INSERT},
    {INP8_SC_DELETE, SDL_SCANCODE_DELETE},
    {INP8_SC_LWIN, SDL_SCANCODE_LGUI},
    {INP8_SC_RWIN, SDL_SCANCODE_RGUI},
    {INP8_SC_APPS, SDL_SCANCODE_APPLICATION},
};

// Lookup arrays for both directions, filled once from kScanTable and constant afterwards. Entries
// the table doesn't name keep their 0, which callers read as no such key. SDL_SCANCODE_1 has the
// value 30, so its row gives fromSdl[30] = 2 and toSdl[2] = 30.
struct ScanMaps {
  uint8_t fromSdl[SDL_NUM_SCANCODES] = {};
  int32_t toSdl[INP8_KEYS] = {};
  ScanMaps() {
    // Each code should stand in one row only: a second row with the same code would silently
    // overwrite the first in one direction and leave the two maps disagreeing.
    for (const ScanPair& pair : kScanTable) {
      fromSdl[pair.sdl] = pair.scan;
      toSdl[pair.scan] = pair.sdl;
    }
  }
};

const ScanMaps& Maps() {
  // Built on first use. The language makes this initialisation thread-safe, which matters because
  // event watches also come through here and SDL may run them on the thread that adds the event.
  static const ScanMaps maps;
  return maps;
}

// Declared ahead because the keyboard and mouse constructors register it, while its body needs the
// complete SdlMouse.
int SDLCALL WatchEvents(void* user, SDL_Event* event);

// The system keyboard and mouse: one source each, SDL keeps their state.
// Their state is what the window layer's last event pump left.
class SdlKeyboard final : public inp8Source {
 public:
  SdlKeyboard() {
    info.kind = INP8_KIND_KEYBOARD;
    info.name = "Keyboard";
    info.id = "6f1d2b61d5a011cfbfc7444553540000";
    info.buttons = INP8_KEYS;
    // Registered last: the watch tells the sources apart by info.kind, so that must be set before
    // an event can arrive. The destructor removes the same function and pointer pair, or SDL would
    // go on calling with a dead object.
    SDL_AddEventWatch(WatchEvents, this);
  }
  ~SdlKeyboard() override { SDL_DelEventWatch(WatchEvents, this); }
  // Only marks keys that are down and never clears one, so the caller has to pass in a state that
  // is already zeroed. Without SDL's video subsystem the state is left untouched.
  void ReadKeys(inp8KeyboardState* state) override {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    // SDL reports its own array length; the second bound keeps the index inside fromSdl should
    // that length ever be larger.
    for (int i = 0; i < count && i < SDL_NUM_SCANCODES; ++i)
      if (keys[i] && Maps().fromSdl[i]) state->keys[Maps().fromSdl[i]] = INP8_DOWN;
  }
};

class SdlMouse final : public inp8Source {
 public:
  SdlMouse() {
    info.kind = INP8_KIND_MOUSE;
    info.name = "Mouse";
    info.id = "6f1d2b60d5a011cfbfc7444553540000";
    info.axes = 3;
    info.buttons = INP8_MOUSE_BUTTONS;
    SDL_AddEventWatch(WatchEvents, this);
  }
  ~SdlMouse() override { SDL_DelEventWatch(WatchEvents, this); }
  // Reading consumes: the wheel total is reset here, and SDL_GetRelativeMouseState returns the
  // motion since its previous call and starts again from zero. A second read with no events in
  // between gets no motion, though buttons still show as held.
  void ReadMouse(inp8MouseState* state) override {
    // The wheel comes from our own event watch and not from SDL's mouse state, so it is handed
    // over before the video check.
    state->wheel = wheel_;
    wheel_ = 0;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    int dx = 0, dy = 0;
    const Uint32 buttons = SDL_GetRelativeMouseState(&dx, &dy);
    state->dx = dx;
    state->dy = dy;
    // This order defines the button numbers: 0 left, 1 right, 2 middle, 3 first extra. Press must
    // use the same numbers, or a press event and the polled state would name different buttons.
    const Uint32 masks[INP8_MOUSE_BUTTONS] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK,
                                              SDL_BUTTON_X1MASK};
    for (int32_t i = 0; i < INP8_MOUSE_BUTTONS; ++i) state->buttons[i] = (buttons & masks[i]) ? INP8_DOWN : 0;
  }
  // An exclusive mouse is the game's alone: SDL's relative mode hides and
  // holds the pointer.
  void OnAcquire(uint32_t level) override {
    // Relative mode is one switch for the whole of SDL, not one for each window or device. Other
    // cooperation levels leave the pointer as it is.
    if ((level & INP8_COOP_EXCLUSIVE) && SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(SDL_TRUE);
  }
  // Expects the level that OnAcquire was given: without the exclusive bit, relative mode would
  // stay on after the release.
  void OnUnacquire(uint32_t level) override {
    if ((level & INP8_COOP_EXCLUSIVE) && SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(SDL_FALSE);
  }
  // Adds up between reads, so turns in opposite directions cancel out: three clicks up and one
  // down give 360 - 120 = 240. ReadMouse sets the total back to 0.
  void AddWheel(int32_t clicks) { wheel_ += clicks * 120; }
  void Press(uint8_t sdlButton) {
    // Indexed by SDL's button number, which starts at 1, so slot 0 is a filler. SDL's right button
    // is 3 and becomes 1, matching the masks in ReadMouse. A second extra button is 5, past the
    // end of the array, and is dropped.
    const int32_t buttons[] = {-1, 0, 2, 1, 3};  // SDL's left, middle, right, first extra
    if (sdlButton < std::size(buttons) && buttons[sdlButton] >= 0) BroadcastButton(buttons[sdlButton]);
  }

 private:
  int32_t wheel_ = 0;
};

// Registered once for the keyboard and once for the mouse, so each event passes here twice and the
// kind check picks the source it belongs to. It runs while SDL is adding the event, so listeners
// are called before the application polls it.
int SDLCALL WatchEvents(void* user, SDL_Event* event) {
  auto* source = static_cast<inp8Source*>(user);
  if (source->info.kind == INP8_KIND_MOUSE && event->type == SDL_MOUSEWHEEL) {
    // A system set to reversed scrolling delivers negated amounts and marks them as flipped.
    // Negating again makes a turn count the same way under either setting.
    static_cast<SdlMouse*>(source)->AddWheel(event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y
                                                                                              : event->wheel.y);
  } else if (source->info.kind == INP8_KIND_MOUSE && event->type == SDL_MOUSEBUTTONDOWN) {
    static_cast<SdlMouse*>(source)->Press(event->button.button);
  } else if (source->info.kind == INP8_KIND_KEYBOARD && (event->type == SDL_KEYDOWN || event->type == SDL_KEYUP) &&
             !event->key.repeat) {
    // Held keys repeat their key-down event. Those were filtered out above, so listeners get one
    // press and one release. A key missing from the scan table maps to 0 and is not reported.
    const SDL_Scancode sdl = event->key.keysym.scancode;
    const uint8_t scan = sdl >= 0 && sdl < SDL_NUM_SCANCODES ? Maps().fromSdl[sdl] : 0;
    if (scan) source->Broadcast({scan, event->type == SDL_KEYDOWN});
  }
  return 0;
}

// Holds SDL's controller subsystem up while a joystick of ours is open.
std::string g_mappings;              // inp8SetControllerMappings
// Atomic because SDL may run the watch on another thread than the one that refreshes the list.
std::atomic<bool> g_plugged{false};  // a controller was plugged in since the last refresh
// Weak, so this global does not keep the subsystem up: it shuts down when the last source sharing
// it goes, and lock() then returns null.
std::weak_ptr<struct ControllerSubsystem> g_subsystem;

// Only raises a flag. Opening the device here would change the source list in the middle of event
// delivery, so that work waits for _inp8RefreshPlatform.
int SDLCALL WatchPlugs(void*, SDL_Event* event) {
  if (event->type == SDL_JOYDEVICEADDED) g_plugged = true;
  return 0;
}

// One reference on SDL's game controller subsystem, shared by the sources that need it. The
// mapping file is read in the constructor, before any joystick is opened, so its entries count
// when SdlJoystick asks whether a device is a game controller. A file name set later has no effect
// on a subsystem that is already up.
struct ControllerSubsystem {
  ControllerSubsystem() : up(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    if (!up) return;
    // A missing file is the usual case: only one that is there and refused is told.
    if (FILE* f = g_mappings.empty() ? nullptr : std::fopen(g_mappings.c_str(), "rb")) {
      std::fclose(f);
      if (SDL_GameControllerAddMappingsFromFile(g_mappings.c_str()) < 0)
        SDL_Log("input8: controller mappings %s not read: %s", g_mappings.c_str(), SDL_GetError());
    }
    SDL_AddEventWatch(WatchPlugs, nullptr);
  }
  ~ControllerSubsystem() {
    // SDL counts its subsystem starts. After a failed start there is nothing of ours to give back,
    // and a quit here could take away a reference held by someone else.
    if (!up) return;
    SDL_DelEventWatch(WatchPlugs, nullptr);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  const bool up;
};

int32_t AxisValue(Sint16 value) {
  // Widened to 32 bits before multiplying. 32767 gives exactly INP8_AXIS_MAX; SDL's range reaches
  // one step further on the negative side, to -32768, and the clamp keeps that inside the limits.
  return std::clamp<int32_t>(int32_t{value} * INP8_AXIS_MAX / 32767, INP8_AXIS_MIN, INP8_AXIS_MAX);
}

// SDL sets two bits for a diagonal, so up and right can both be passed as true.
uint32_t HatValue(Uint8 hat) {
  return _inp8HatAngle(hat & SDL_HAT_UP, hat & SDL_HAT_RIGHT, hat & SDL_HAT_DOWN, hat & SDL_HAT_LEFT);
}

// A joystick, or a game controller read through SDL's controller database:
// sticks on X/Y and X/Y rotation, triggers on Z and Z rotation, the pad on
// hat 0, the other buttons in SDL's order.
class SdlJoystick final : public inp8Source {
 public:
  // The index is only a position in SDL's current device list and shifts as devices come and go,
  // so it is used here and not kept. On failure stick_ stays null and the caller must check
  // Opened() before using the object.
  SdlJoystick(std::shared_ptr<ControllerSubsystem> subsystem, int index) : subsystem_(std::move(subsystem)) {
    if (SDL_IsGameController(index)) pad_ = SDL_GameControllerOpen(index);
    // With a pad, the joystick handle belongs to the controller object and must not be closed
    // separately. A pad that won't open as a controller is tried as a plain joystick.
    stick_ = pad_ ? SDL_GameControllerGetJoystick(pad_) : SDL_JoystickOpen(index);
    if (!stick_) return;
    // SDL gives a device a new instance number each time it is plugged in, and events carry that
    // number. It is set before the watch is added, because Watched compares against it.
    instance_ = SDL_JoystickInstanceID(stick_);
    SDL_AddEventWatch(Watch, this);
    info.kind = INP8_KIND_JOYSTICK;
    const char* name = pad_ ? SDL_GameControllerName(pad_) : SDL_JoystickName(stick_);
    info.name = name ? name : "Joystick";
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(stick_), guid, sizeof guid);
    info.id = guid;
    if (pad_) {
      info.axes = INP8_AXES;
      info.hats = 1;
      // The four pad directions are reported as hat 0 and so are not counted as buttons.
      info.buttons = std::min<int32_t>(INP8_BUTTONS, SDL_CONTROLLER_BUTTON_MAX - 4);
    } else {
      // SDL returns a negative number on failure, which counts as none. Axes beyond INP8_AXES
      // become sliders: a stick with one more than that reports it as slider 0.
      const int axes = std::max(0, SDL_JoystickNumAxes(stick_));
      info.axes = std::min(axes, INP8_AXES);
      info.sliders = std::clamp(axes - INP8_AXES, 0, INP8_SLIDERS);
      info.hats = std::clamp(SDL_JoystickNumHats(stick_), 0, INP8_HATS);
      info.buttons = std::clamp(SDL_JoystickNumButtons(stick_), 0, INP8_BUTTONS);
    }
  }
  // Handles are closed in the body, before the members are destroyed, so the subsystem reference
  // is still held while SDL closes the device. After TakeOver has emptied the object both handles
  // are null and nothing is closed.
  ~SdlJoystick() override {
    SDL_DelEventWatch(Watch, this);
    if (pad_) SDL_GameControllerClose(pad_);
    else if (stick_) SDL_JoystickClose(stick_);
  }
  bool Opened() const { return stick_ != nullptr; }
  // A pulled source never matches, even though it keeps its old instance number until TakeOver
  // replaces it.
  bool Holds(SDL_JoystickID instance) const { return attached && instance_ == instance; }
  // A pulled pad's source takes the handles of the same pad come back.
  void TakeOver(SdlJoystick& back) {
    // The watch comes off before the handles change, so no event is matched against a
    // half-replaced device.
    SDL_DelEventWatch(Watch, this);
    if (pad_) SDL_GameControllerClose(pad_);
    else if (stick_) SDL_JoystickClose(stick_);
    // Nulling the other object's handles passes on ownership; otherwise its destructor would close
    // the device this source has just received. The info and the listener list stay, so devices
    // made of this source carry on with it.
    pad_ = std::exchange(back.pad_, nullptr);
    stick_ = std::exchange(back.stick_, nullptr);
    instance_ = back.instance_;
    SDL_DelEventWatch(Watch, &back);
    SDL_AddEventWatch(Watch, this);
    attached = true;
  }

  void Update() override {
    // Polls the devices now, so the reads that follow see current values even if the event loop
    // hasn't run.
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(stick_)) {
      // Cleared before listeners are told, so they already find the source detached. It also makes
      // the source a candidate for TakeOver. The dead handle stays open until then or until
      // destruction.
      attached = false;
      Lose(false);
    }
  }
  void ReadJoystick(inp8JoystickState* state) override {
    if (pad_) return ReadPad(state);
    for (int32_t i = 0; i < info.axes; ++i) state->axes[i] = AxisValue(SDL_JoystickGetAxis(stick_, i));
    // Sliders run from 0 upwards, while SDL's axes are centred on 0, so the value is shifted
    // first: -32768 gives 0, 32767 gives 65535 / 65535 of INP8_SLIDER_MAX, and a resting 0 lands
    // near the middle.
    for (int32_t i = 0; i < info.sliders; ++i)
      state->sliders[i] = (int32_t{SDL_JoystickGetAxis(stick_, INP8_AXES + i)} + 32768) * INP8_SLIDER_MAX / 65535;
    for (int32_t i = 0; i < info.hats; ++i) state->hats[i] = HatValue(SDL_JoystickGetHat(stick_, i));
    for (int32_t i = 0; i < info.buttons; ++i)
      state->buttons[i] = SDL_JoystickGetButton(stick_, i) ? INP8_DOWN : 0;
  }
  std::string ButtonName(int32_t index) const override {
    if (index < 0 || index >= info.buttons) return "";
    if (pad_) return Text(SDL_GameControllerGetStringForButton(PadButton(index)));
    return _inp8ButtonName(index);
  }
  std::string AxisName(int32_t axis) const override {
    if (axis < 0 || axis >= info.axes) return "";
    return pad_ ? Text(SDL_GameControllerGetStringForAxis(kPadAxes[axis])) : _inp8AxisName(axis);
  }
  std::string SliderName(int32_t slider) const override {
    return slider >= 0 && slider < info.sliders ? _inp8SliderName(slider) : "";
  }
  std::string HatName(int32_t hat) const override {
    if (hat < 0 || hat >= info.hats) return "";
    return pad_ ? "D-Pad" : _inp8HatName(hat);
  }

 private:
  // Listed in input8's axis order, not SDL's, and used for both values and names so that the two
  // agree. SDL's triggers run from 0 to 32767, so a released one reads 0 and not the minimum.
  static constexpr SDL_GameControllerAxis kPadAxes[INP8_AXES] = {
      SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,  SDL_CONTROLLER_AXIS_TRIGGERLEFT,
      SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};

  // SDL returns null for a control without a name, and building a std::string from null is
  // undefined.
  static std::string Text(const char* text) { return text ? text : ""; }
  // The presses of this device among SDL's events (a pad's through its
  // mapping, its pad directions as hat 0).
  static int SDLCALL Watch(void* user, SDL_Event* event) {
    static_cast<SdlJoystick*>(user)->Watched(*event);
    return 0;
  }
  void Watched(const SDL_Event& e) {
    // SDL sends raw joystick events for a pad as well as the mapped ones. Only the mapped ones are
    // used here, or one press would be reported twice under different numbers.
    if (pad_) {
      if (e.type != SDL_CONTROLLERBUTTONDOWN || e.cbutton.which != instance_) return;
      const int32_t b = e.cbutton.button;
      if (b >= SDL_CONTROLLER_BUTTON_DPAD_UP && b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT) {
        // Reports the one direction just pressed: right pressed while up is held arrives as right,
        // whereas ReadPad combines the two into a diagonal.
        BroadcastHat(0, _inp8HatAngle(b == SDL_CONTROLLER_BUTTON_DPAD_UP, b == SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
                                      b == SDL_CONTROLLER_BUTTON_DPAD_DOWN, b == SDL_CONTROLLER_BUTTON_DPAD_LEFT));
        return;
      }
      // The inverse of PadButton. SDL numbers the pad directions 11 to 14, so button 10 stays 10
      // and button 15 becomes 11.
      const int32_t index = b < SDL_CONTROLLER_BUTTON_DPAD_UP ? b : b - 4;
      if (index >= 0 && index < info.buttons) BroadcastButton(index);
    } else if (e.type == SDL_JOYBUTTONDOWN && e.jbutton.which == instance_) {
      if (e.jbutton.button < info.buttons) BroadcastButton(e.jbutton.button);
    } else if (e.type == SDL_JOYHATMOTION && e.jhat.which == instance_ && e.jhat.hat < info.hats) {
      BroadcastHat(e.jhat.hat, HatValue(e.jhat.value));
    }
  }
  // Pad buttons in SDL's order with the four pad directions taken out.
  static SDL_GameControllerButton PadButton(int32_t index) {
    return static_cast<SDL_GameControllerButton>(index < SDL_CONTROLLER_BUTTON_DPAD_UP ? index : index + 4);
  }
  void ReadPad(inp8JoystickState* state) {
    for (int32_t i = 0; i < INP8_AXES; ++i)
      state->axes[i] = AxisValue(SDL_GameControllerGetAxis(pad_, kPadAxes[i]));
    // Unlike a plain joystick's hat, this one is put together from four separate buttons.
    state->hats[0] = _inp8HatAngle(SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_UP),
                                   SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
                                   SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_DOWN),
                                   SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    for (int32_t i = 0; i < info.buttons; ++i)
      state->buttons[i] = SDL_GameControllerGetButton(pad_, PadButton(i)) ? INP8_DOWN : 0;
  }

  // Declared first so that it is destroyed last among the members.
  std::shared_ptr<ControllerSubsystem> subsystem_;  // closed before it goes
  SDL_GameController* pad_ = nullptr;
  SDL_Joystick* stick_ = nullptr;
  SDL_JoystickID instance_ = -1;
};

// Keeps the controller subsystem up while the system lives, with or without
// a pad, so that pads plugged in later are seen; of no kind, never listed.
class SubsystemHolder final : public inp8Source {
 public:
  explicit SubsystemHolder(std::shared_ptr<ControllerSubsystem> subsystem) : subsystem_(std::move(subsystem)) {
    // Marks it as not present. It isn't an SdlJoystick either, so the casts in
    // _inp8RefreshPlatform pass it over when they look for a pulled pad.
    attached = false;
  }

 private:
  std::shared_ptr<ControllerSubsystem> subsystem_;
};

// Several pads of one model share SDL's GUID: later ones get a count in the
// last digits so each id names one device.
void MakeIdsUnique(std::vector<std::unique_ptr<inp8Source>>& sources) {
  for (size_t i = 0; i < sources.size(); ++i) {
    int copies = 0;
    // Only the first 28 of the 32 digits are compared, since the last four may already hold a
    // count from an earlier run. Counting the earlier entries gives the second pad of a model 0001
    // and the third 0002. Running it again gives the same ids as long as the order of the list is
    // kept.
    for (size_t j = 0; j < i; ++j)
      if (sources[j]->info.id.compare(0, 28, sources[i]->info.id, 0, 28) == 0) ++copies;
    // The length check protects the replace at position 28 and leaves sources without a full id
    // alone.
    if (copies > 0 && sources[i]->info.id.size() == 32) {
      char tail[5];
      std::snprintf(tail, sizeof tail, "%04x", static_cast<unsigned>(copies));
      sources[i]->info.id.replace(28, 4, tail);
    }
  }
}

}  // namespace

// ---- Internal functions ----------------------------------------------------

std::vector<std::unique_ptr<inp8Source>> _inp8PlatformSources() {
  std::vector<std::unique_ptr<inp8Source>> sources;
  sources.push_back(std::make_unique<SdlKeyboard>());
  sources.push_back(std::make_unique<SdlMouse>());
  // Controllers attached now; later ones come with _inp8RefreshPlatform.
  auto subsystem = std::make_shared<ControllerSubsystem>();
  g_subsystem = subsystem;
  // Cleared only once the subsystem is up, as the loop below opens whatever is already connected.
  // A plug event during the loop sets it again, and the next refresh skips pads that are already
  // held.
  g_plugged = false;
  if (subsystem->up) {
    sources.push_back(std::make_unique<SubsystemHolder>(subsystem));
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      auto stick = std::make_unique<SdlJoystick>(subsystem, i);
      if (stick->Opened()) sources.push_back(std::move(stick));
    }
  }
  MakeIdsUnique(sources);
  return sources;
}

bool _inp8RefreshPlatform(std::vector<std::unique_ptr<inp8Source>>& sources) {
  // Read and cleared in one step before the scan, so a controller plugged in during the scan
  // raises the flag again and is found next time. With nothing new this costs only the exchange.
  if (!g_plugged.exchange(false)) return false;
  std::shared_ptr<ControllerSubsystem> subsystem = g_subsystem.lock();
  if (!subsystem || !subsystem->up) return false;
  bool changed = false;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    // Available without opening the device, so pads already in use are recognised before a second
    // handle is made.
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(i);
    bool held = false;
    for (const auto& s : sources)
      if (auto* stick = dynamic_cast<SdlJoystick*>(s.get()); stick && stick->Holds(instance)) held = true;
    if (held) continue;
    auto stick = std::make_unique<SdlJoystick>(subsystem, i);
    if (!stick->Opened()) continue;
    // The first pulled source of its model takes it back.
    SdlJoystick* pulled = nullptr;
    // Matches on the same 28 digits as MakeIdsUnique, because the pulled source may carry a count
    // in its tail that the freshly opened one lacks.
    for (const auto& s : sources)
      if (auto* old = dynamic_cast<SdlJoystick*>(s.get());
          old && !old->attached && old->info.id.compare(0, 28, stick->info.id, 0, 28) == 0) {
        pulled = old;
        break;
      }
    // After TakeOver the temporary object is empty and disappears at the end of this pass. The old
    // source keeps its place in the list and its id, so a returning pad is not seen as a new
    // device.
    if (pulled) pulled->TakeOver(*stick);
    else sources.push_back(std::move(stick));
    changed = true;
  }
  MakeIdsUnique(sources);
  return changed;
}

// ---- Public functions ------------------------------------------------------

void inp8SetControllerMappings(const std::string& file) { g_mappings = file; }

// Returns 0 for a code that is out of range or has no counterpart; inp8SdlFromScan does the same
// the other way.
int32_t inp8ScanFromSdl(int32_t sdlScancode) {
  return sdlScancode > 0 && sdlScancode < SDL_NUM_SCANCODES ? Maps().fromSdl[sdlScancode] : 0;
}

int32_t inp8SdlFromScan(int32_t scan) { return scan > 0 && scan < INP8_KEYS ? Maps().toSdl[scan] : 0; }

// Gives SDL's name for the physical key, whatever the keyboard layout: scan code 2 maps to
// SDL_SCANCODE_1 and gives "1". Codes missing from the table give an empty string.
std::string inp8KeyName(int32_t scan) {
  const int32_t sdl = inp8SdlFromScan(scan);
  if (!sdl) return "";
  const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(sdl));
  return name ? name : "";
}
