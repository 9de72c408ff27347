// input8 core: the device every source is read through (acquisition, levels,
// dead zone, key buffer), the scripted sources of tests and the system that
// lists both. The SDL sources live in input8_sdl.cpp.
// Depends on: input8_local.h only; no third-party header here, so the rules
// hold the same for scripted and real devices.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/input8/input8_local.h"

namespace {

// ---- Types -----------------------------------------------------------------

// The cooperative-level and dead-zone rules, kept alike for every source.
bool ValidLevel(uint32_t flags);
int32_t ApplyDeadZone(int32_t value, int32_t deadZone);

// Device holds only a pointer to System, so this declaration is enough here. Device::Acquire calls
// HasFocus, so its body has to come after System is complete.
class System;

// One client's view of a source. What is down or deflected now stays in the source and is copied
// out at a read; presses, hat directions and key events between reads are pushed in through the
// inp8Listener calls and kept here. Several Devices can share one source, each with its own level,
// dead zone and key buffer.
class Device final : public inp8Device, public inp8Listener {
 public:
  Device(System* system, inp8Source* source);
  ~Device() override;

  const inp8DeviceInfo& Info() const override { return source_->info; }
  int32_t SetCooperativeLevel(intptr_t window, uint32_t flags) override {
    // With the level fixed while acquired, OnUnacquire gets the same level_ that OnAcquire was
    // given.
    if (acquired_) return INP8_ERR_ACQUIRED;
    if (!ValidLevel(flags)) return INP8_ERR_INVALIDPARAM;
    window_ = window;
    level_ = flags;
    return INP8_OK;
  }
  uint32_t CooperativeLevel() const override { return level_; }
  int32_t SetDeadZone(int32_t tenThousandths) override {
    if (source_->info.kind != INP8_KIND_JOYSTICK) return INP8_ERR_WRONGKIND;
    if (tenThousandths < 0 || tenThousandths > INP8_DEADZONE_MAX) return INP8_ERR_INVALIDPARAM;
    // Allowed while acquired, since the value is used only when axes are read: a change shows in
    // the next GetJoystickState.
    deadZone_ = tenThousandths;
    return INP8_OK;
  }
  int32_t DeadZone() const override { return deadZone_; }
  int32_t SetBufferSize(int32_t events) override {
    if (source_->info.kind != INP8_KIND_KEYBOARD) return INP8_ERR_WRONGKIND;
    if (events < 0) return INP8_ERR_INVALIDPARAM;
    if (acquired_) return INP8_ERR_ACQUIRED;
    bufferSize_ = events;
    buffer_.clear();
    return INP8_OK;
  }

  int32_t Acquire() override;
  int32_t Unacquire() override {
    if (!acquired_) return INP8_OK;
    acquired_ = false;
    // Without this, a tap from before the release would read as down in the first read after a new
    // Acquire. Buffered key events are left in place.
    ForgetPresses();
    source_->OnUnacquire(level_);
    return INP8_OK;
  }
  bool IsAcquired() const override { return acquired_; }
  int32_t Poll() override {
    const int32_t result = Ready(source_->info.kind);
    if (result != INP8_OK) return result;
    source_->Update();  // may find the device unplugged
    // Update can reach OnLost, which unacquires the device and sets lost_. The second Ready then
    // reports INP8_ERR_INPUTLOST from this same Poll and uses the report up, so a following read
    // answers INP8_ERR_NOTACQUIRED.
    return lost_ ? Ready(source_->info.kind) : INP8_OK;
  }

  int32_t GetKeyboardState(inp8KeyboardState* state) override {
    if (!state) return INP8_ERR_INVALIDPARAM;
    // Cleared before Ready, so a refused read leaves no stale keys with a caller that ignores the
    // result.
    std::memset(state, 0, sizeof *state);
    const int32_t result = Ready(INP8_KIND_KEYBOARD);
    if (result != INP8_OK) return result;
    source_->ReadKeys(state);
    TakePresses(state->keys, INP8_KEYS);
    return INP8_OK;
  }
  int32_t GetMouseState(inp8MouseState* state) override {
    if (!state) return INP8_ERR_INVALIDPARAM;
    std::memset(state, 0, sizeof *state);
    const int32_t result = Ready(INP8_KIND_MOUSE);
    if (result != INP8_OK) return result;
    source_->ReadMouse(state);
    TakePresses(state->buttons, INP8_MOUSE_BUTTONS);
    return INP8_OK;
  }
  int32_t GetJoystickState(inp8JoystickState* state) override {
    if (!state) return INP8_ERR_INVALIDPARAM;
    std::memset(state, 0, sizeof *state);
    // An angle of 0 means forward, so zeroed hats would read as pushed. They are centred before
    // Ready so that a refused read shows them at rest too.
    for (uint32_t& hat : state->hats) hat = INP8_HAT_CENTRED;
    const int32_t result = Ready(INP8_KIND_JOYSTICK);
    if (result != INP8_OK) return result;
    source_->ReadJoystick(state);
    // Works on the caller's copy; the source keeps the raw values, and another device on it
    // applies its own dead zone.
    for (int32_t& axis : state->axes) axis = ApplyDeadZone(axis, deadZone_);
    // Has to run before TakePresses, which resets hatsAway_ as well. Only a hat centred now is
    // replaced: one pushed to 9000 and released between two reads reads 9000 once, then centred.
    for (int32_t hat = 0; hat < INP8_HATS; ++hat)
      if (state->hats[hat] == INP8_HAT_CENTRED) state->hats[hat] = hatsAway_[hat];
    TakePresses(state->buttons, INP8_BUTTONS);
    return INP8_OK;
  }
  int32_t GetKeyEvents(inp8KeyEvent* events, int32_t* count) override {
    // A null `events` is accepted with a *count of 0; the call then takes nothing but still
    // answers the device's condition.
    if (!count || *count < 0 || (*count > 0 && !events)) return INP8_ERR_INVALIDPARAM;
    const int32_t capacity = *count;
    *count = 0;
    const int32_t result = Ready(INP8_KIND_KEYBOARD);
    if (result != INP8_OK) return result;
    // With 5 events buffered and room for 3, the oldest 3 are handed over and erased, and 2 wait
    // for the next call.
    const int32_t taken = std::min<int32_t>(capacity, static_cast<int32_t>(buffer_.size()));
    std::copy(buffer_.begin(), buffer_.begin() + taken, events);
    buffer_.erase(buffer_.begin(), buffer_.begin() + taken);
    *count = taken;
    return INP8_OK;
  }

  std::string ButtonName(int32_t index) const override { return source_->ButtonName(index); }
  std::string AxisName(int32_t axis) const override { return source_->AxisName(axis); }
  std::string SliderName(int32_t slider) const override { return source_->SliderName(slider); }
  std::string HatName(int32_t hat) const override { return source_->HatName(hat); }

  void OnKey(const inp8KeyEvent& event) override {
    if (!acquired_) return;
    // A full buffer drops the new event and keeps the older ones. The default size of 0 buffers
    // nothing.
    if (static_cast<int32_t>(buffer_.size()) < bufferSize_) buffer_.push_back(event);
    // Set even when the buffer had no room. A release does not clear the mark, which is how a
    // short tap lasts until the next read.
    if (event.down) pressed_[event.scan] = 1;
  }
  void OnButton(int32_t button) override {
    // The bound is the size of pressed_, which keys and buttons share, not the button count of the
    // device's kind.
    if (acquired_ && button >= 0 && button < INP8_KEYS) pressed_[button] = 1;
  }
  void OnHat(int32_t hat, uint32_t angle) override {
    // The return to centre is ignored, because storing it would wipe the direction the next read
    // has to show.
    if (acquired_ && hat >= 0 && hat < INP8_HATS && angle != INP8_HAT_CENTRED) hatsAway_[hat] = angle;
  }
  void OnLost(bool focusOnly) override {
    // An unacquired device has nothing to lose, so it gets no loss report. A background device
    // keeps going when the focus leaves, but not when the source is unplugged.
    if (!acquired_ || (focusOnly && !(level_ & INP8_COOP_FOREGROUND))) return;
    Unacquire();
    lost_ = true;
  }

 private:
  // Whether a read of `kind` may go ahead; a loss is answered once.
  int32_t Ready(int32_t kind) {
    // The kind is checked first so that a read of the wrong kind does not use up a pending loss
    // report.
    if (source_->info.kind != kind) return INP8_ERR_WRONGKIND;
    if (lost_) {
      // After a loss the first read answers INP8_ERR_INPUTLOST, later ones INP8_ERR_NOTACQUIRED
      // until Acquire succeeds.
      lost_ = false;
      return INP8_ERR_INPUTLOST;
    }
    return acquired_ ? INP8_OK : INP8_ERR_NOTACQUIRED;
  }
  // A read shows every key or button pressed since the last one as down,
  // and a hat that left its centre in between at its last direction:
  // reads come once a frame, and a tap can be shorter than a frame.
  void TakePresses(uint8_t* buttons, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
      if (pressed_[i]) buttons[i] = INP8_DOWN;
    ForgetPresses();
  }
  void ForgetPresses() {
    std::memset(pressed_, 0, sizeof pressed_);
    for (uint32_t& hat : hatsAway_) hat = INP8_HAT_CENTRED;
  }

  System* system_;
  inp8Source* source_;
  intptr_t window_ = 0;
  // A valid level from the start, so Acquire works without SetCooperativeLevel and without the
  // focus.
  uint32_t level_ = INP8_COOP_NONEXCLUSIVE | INP8_COOP_BACKGROUND;
  int32_t deadZone_ = 0;
  int32_t bufferSize_ = 0;
  std::vector<inp8KeyEvent> buffer_;
  uint8_t pressed_[INP8_KEYS] = {};  // keys or buttons by index
  uint32_t hatsAway_[INP8_HATS] = {INP8_HAT_CENTRED, INP8_HAT_CENTRED, INP8_HAT_CENTRED, INP8_HAT_CENTRED};
  bool acquired_ = false;
  bool lost_ = false;
};

// Both ends of a scripted device: the caller feeds it through inp8Script, and Devices read it
// through inp8Source. Setters store the state and broadcast changes at once, so a press and
// release between two reads still reaches the listeners.
class Script final : public inp8Source, public inp8Script {
 public:
  Script() {
    std::memset(&keys_, 0, sizeof keys_);
    std::memset(&mouse_, 0, sizeof mouse_);
    std::memset(&joy_, 0, sizeof joy_);
    for (uint32_t& hat : joy_.hats) hat = INP8_HAT_CENTRED;
  }
  const inp8DeviceInfo& Info() const override { return info; }
  void KeyDown(int32_t scan) override { SetKey(scan, true); }
  void KeyUp(int32_t scan) override { SetKey(scan, false); }
  void MoveMouse(int32_t dx, int32_t dy, int32_t wheel) override {
    mouse_.dx += dx;
    mouse_.dy += dy;
    mouse_.wheel += wheel;
  }
  void SetMouseButton(int32_t button, bool down) override {
    if (button < 0 || button >= INP8_MOUSE_BUTTONS) return;
    // Only the step from up to down is sent; setting a held button down again is no new press.
    if (down && !mouse_.buttons[button]) BroadcastButton(button);
    mouse_.buttons[button] = down ? INP8_DOWN : 0;
  }
  void SetAxis(int32_t axis, int32_t value) override {
    if (axis >= 0 && axis < INP8_AXES) joy_.axes[axis] = std::clamp(value, INP8_AXIS_MIN, INP8_AXIS_MAX);
  }
  void SetSlider(int32_t slider, int32_t value) override {
    if (slider >= 0 && slider < INP8_SLIDERS)
      joy_.sliders[slider] = std::clamp(value, INP8_SLIDER_MIN, INP8_SLIDER_MAX);
  }
  void SetHat(int32_t hat, uint32_t value) override {
    if (hat < 0 || hat >= INP8_HATS) return;
    if (value != joy_.hats[hat]) BroadcastHat(hat, value);
    joy_.hats[hat] = value;
  }
  void SetButton(int32_t button, bool down) override {
    if (button < 0 || button >= INP8_BUTTONS) return;
    if (down && !joy_.buttons[button]) BroadcastButton(button);
    joy_.buttons[button] = down ? INP8_DOWN : 0;
  }
  void Unplug() override {
    attached = false;
    // False means more than the focus is gone, so background devices are lost too. The stored
    // keys, axes and buttons stay as they were for a later Plug.
    Lose(false);
  }
  void Plug() override { attached = true; }

  void ReadKeys(inp8KeyboardState* state) override { *state = keys_; }
  void ReadMouse(inp8MouseState* state) override {
    *state = mouse_;
    // Reading uses the motion up: of two devices made of one script, the first to read gets all of
    // it.
    mouse_.dx = mouse_.dy = mouse_.wheel = 0;
  }
  void ReadJoystick(inp8JoystickState* state) override { *state = joy_; }
  std::string ButtonName(int32_t index) const override {
    // _inp8ButtonName checks no range, so the count in info decides here. A keyboard script has a
    // count of 0 and answers "" for every index.
    return index >= 0 && index < info.buttons ? _inp8ButtonName(index) : "";
  }
  std::string AxisName(int32_t axis) const override {
    return axis >= 0 && axis < info.axes ? _inp8AxisName(axis) : "";
  }
  std::string SliderName(int32_t slider) const override {
    return slider >= 0 && slider < info.sliders ? _inp8SliderName(slider) : "";
  }
  std::string HatName(int32_t hat) const override { return hat >= 0 && hat < info.hats ? _inp8HatName(hat) : ""; }

 private:
  void SetKey(int32_t scan, bool down) {
    // 0 is refused because it stands for a key without a scan code.
    if (scan <= 0 || scan >= INP8_KEYS) return;
    const bool was = keys_.keys[scan] != 0;
    keys_.keys[scan] = down ? INP8_DOWN : 0;
    // Unlike buttons, keys send releases too, since the event buffer records both. A repeated
    // KeyDown sends nothing.
    if (was != down) Broadcast({static_cast<uint8_t>(scan), down});
  }

  inp8KeyboardState keys_;
  inp8MouseState mouse_;
  inp8JoystickState joy_;
};

class System final : public inp8System {
 public:
  explicit System(bool platformDevices) {
    platform_ = platformDevices;
    // Filled before any AddScript call, which keeps scripts behind the platform's devices.
    if (platformDevices) sources_ = _inp8PlatformSources();
  }

  inp8Script* AddScript(int32_t kind, const std::string& name) override {
    if (kind < INP8_KIND_KEYBOARD || kind > INP8_KIND_JOYSTICK) return nullptr;
    auto script = std::make_unique<Script>();
    inp8DeviceInfo& info = script->info;
    info.kind = kind;
    info.name = name;
    info.scripted = true;
    char id[40];
    // The id is 8 fixed digits, 8 for the kind and 16 for a running number, 32 in all. Adding the
    // same scripts in the same order gives the same ids.
    std::snprintf(id, sizeof id, "53435249%08x%016x", static_cast<unsigned>(kind),
                  static_cast<unsigned>(++scripts_));
    info.id = id;
    if (kind == INP8_KIND_MOUSE) {
      info.axes = 3;  // x, y and the wheel
      info.buttons = INP8_MOUSE_BUTTONS;
    } else if (kind == INP8_KIND_JOYSTICK) {
      info.axes = INP8_AXES;
      info.sliders = INP8_SLIDERS;
      info.hats = INP8_HATS;
      info.buttons = INP8_BUTTONS;
    }
    // Taken before the move empties `script`; the object itself stays where it is.
    Script* handle = script.get();
    sources_.push_back(std::move(script));
    return handle;
  }

  std::vector<inp8DeviceInfo> EnumDevices(int32_t kind) override {
    std::vector<inp8DeviceInfo> list;
    // One pass for each kind groups the list by kind, and within a kind the order of sources_
    // holds.
    for (int32_t pass = INP8_KIND_KEYBOARD; pass <= INP8_KIND_JOYSTICK; ++pass) {
      if (kind != 0 && kind != pass) continue;
      for (const auto& source : sources_)
        if (source->attached && source->info.kind == pass) list.push_back(source->info);
    }
    return list;
  }

  std::unique_ptr<inp8Device> CreateDevice(const std::string& id) override {
    for (const auto& source : sources_)
      if (source->attached && source->info.id == id) return std::make_unique<Device>(this, source.get());
    return nullptr;
  }

  void SetFocus(bool focused) override {
    focused_ = focused;
    // Gaining the focus acquires nothing: a device lost here stays unacquired until its owner
    // calls Acquire.
    if (!focused)
      for (const auto& source : sources_) source->Lose(true);
  }
  bool HasFocus() const override { return focused_; }
  bool Refresh() override { return platform_ && _inp8RefreshPlatform(sources_); }

 private:
  bool platform_ = false;
  // Devices keep raw pointers to these sources. Each source is allocated on its own, so growth of
  // the vector leaves those pointers valid.
  std::vector<std::unique_ptr<inp8Source>> sources_;
  uint32_t scripts_ = 0;
  bool focused_ = true;
};

// ---- Internal functions ----------------------------------------------------

bool ValidLevel(uint32_t flags) {
  const uint32_t known = INP8_COOP_EXCLUSIVE | INP8_COOP_NONEXCLUSIVE | INP8_COOP_FOREGROUND |
                         INP8_COOP_BACKGROUND | INP8_COOP_NOWINKEY;
  if (flags & ~known) return false;
  const bool exclusive = flags & INP8_COOP_EXCLUSIVE, shared = flags & INP8_COOP_NONEXCLUSIVE;
  const bool fore = flags & INP8_COOP_FOREGROUND, back = flags & INP8_COOP_BACKGROUND;
  // Equal flags mean both or neither of a pair is set. For example 0x05, exclusive and foreground,
  // passes, while 0x07 and 0x04 fail.
  if (exclusive == shared || fore == back) return false;
  return !(flags & INP8_COOP_NOWINKEY) || (exclusive && fore);
}

int32_t ApplyDeadZone(int32_t value, int32_t deadZone) {
  if (deadZone <= 0) return value;
  const int32_t size = value < 0 ? -value : value;
  // Beyond the zone, the rest of the range is stretched over the whole, so values start near 0 at
  // the edge without a jump. With a zone of 2000, 6000 becomes 4000 * 10000 / 8000 = 5000, and
  // 10000 stays 10000.
  if (size <= deadZone) return 0;
  // Keeps the division below from a zero divisor when a value beyond the range meets a full dead
  // zone.
  if (deadZone >= INP8_DEADZONE_MAX) return 0;
  const int64_t scaled = int64_t{size - deadZone} * INP8_AXIS_MAX / (INP8_DEADZONE_MAX - deadZone);
  return value < 0 ? -static_cast<int32_t>(scaled) : static_cast<int32_t>(scaled);
}

Device::Device(System* system, inp8Source* source) : system_(system), source_(source) {
  // From here on the source calls this device, which ignores the calls until it is acquired.
  source_->listeners.push_back(this);
}

Device::~Device() {
  // Reaches the source, as does the list below, so the source must still exist when a device is
  // destroyed.
  Unacquire();
  auto& list = source_->listeners;
  list.erase(std::remove(list.begin(), list.end(), static_cast<inp8Listener*>(this)), list.end());
}

int32_t Device::Acquire() {
  if (acquired_) return INP8_OK;
  if (!source_->attached) return INP8_ERR_NOTFOUND;
  if ((level_ & INP8_COOP_FOREGROUND) && !system_->HasFocus()) return INP8_ERR_OTHERHASPRIO;
  acquired_ = true;
  // Acquiring again drops a loss that no read has reported yet.
  lost_ = false;
  source_->OnAcquire(level_);
  return INP8_OK;
}

}  // namespace

void inp8Source::Broadcast(const inp8KeyEvent& event) {
  // Listeners must not join or leave the list from inside a callback, as that would invalidate
  // this loop.
  for (inp8Listener* listener : listeners) listener->OnKey(event);
}

void inp8Source::BroadcastButton(int32_t button) {
  for (inp8Listener* listener : listeners) listener->OnButton(button);
}

void inp8Source::BroadcastHat(int32_t hat, uint32_t angle) {
  for (inp8Listener* listener : listeners) listener->OnHat(hat, angle);
}

void inp8Source::Lose(bool focusOnly) {
  for (inp8Listener* listener : listeners) listener->OnLost(focusOnly);
}

std::string _inp8AxisName(int32_t axis) {
  static const char* const names[INP8_AXES] = {"X Axis",     "Y Axis",     "Z Axis",
                                               "X Rotation", "Y Rotation", "Z Rotation"};
  return axis >= 0 && axis < INP8_AXES ? names[axis] : "";
}

std::string _inp8SliderName(int32_t slider) { return "Slider " + std::to_string(slider); }

std::string _inp8ButtonName(int32_t button) { return "Button " + std::to_string(button); }

std::string _inp8HatName(int32_t hat) { return "Hat " + std::to_string(hat); }

uint32_t _inp8HatAngle(bool up, bool right, bool down, bool left) {
  // Opposite directions cancel out: left, right and up together give x 0 and y 1, which is
  // angles[1][2], or 0 for forward. Right alone gives angles[2][1], or 9000.
  const int32_t x = (right ? 1 : 0) - (left ? 1 : 0), y = (up ? 1 : 0) - (down ? 1 : 0);
  // Clockwise from forward, by the eight directions a hat can show.
  static const uint32_t angles[3][3] = {{22500, 27000, 31500}, {18000, INP8_HAT_CENTRED, 0}, {13500, 9000, 4500}};
  return angles[x + 1][y + 1];
}

// ---- Public functions ------------------------------------------------------

const char* inp8ResultText(int32_t result) {
  switch (result) {
    case INP8_OK: return "ok";
    case INP8_ERR_NOTACQUIRED: return "device not acquired";
    case INP8_ERR_INPUTLOST: return "input lost";
    case INP8_ERR_ACQUIRED: return "device is acquired";
    case INP8_ERR_INVALIDPARAM: return "invalid parameter";
    case INP8_ERR_NOTFOUND: return "device not found";
    case INP8_ERR_WRONGKIND: return "wrong kind of device";
    case INP8_ERR_OTHERHASPRIO: return "another window has the focus";
    default: return "unknown result";
  }
}

std::unique_ptr<inp8System> inp8CreateSystem(bool platformDevices) {
  return std::make_unique<System>(platformDevices);
}
