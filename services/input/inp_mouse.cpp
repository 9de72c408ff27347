// The mouse device: relative motion scaled by the sensitivity into positions
// that the state query reads, and the buttons. Its controls stay 0: the game
// reads the mouse through the query, not through bindings.
// Depends on platform/input8 for the mouse state and the cooperative levels.
#include <algorithm>

#include "services/input/inp.h"
#include "services/input/inp_local.h"

// ---- public functions ------------------------------------------------------

DEV_MOUSE::DEV_MOUSE(InputDeviceManager* manager, inp8System* system)
    : INPDevice(manager), device_(_inpFirstDevice(system, INP8_KIND_MOUSE)) {}

DEV_MOUSE::~DEV_MOUSE() = default;

// Full screen takes the mouse for the game alone; in a window it is shared.
uint32_t DEV_MOUSE::ScreenLevel() const {
  return fullScreen_ ? INP8_COOP_EXCLUSIVE | INP8_COOP_FOREGROUND : INP8_COOP_NONEXCLUSIVE | INP8_COOP_BACKGROUND;
}

bool DEV_MOUSE::SetProperty(int32_t id, intptr_t value) {
  switch (id) {
    case INP_PROP_SYNC: sync_ = value != 0; return true;
    case INP_PROP_SENS: sensitivity_ = static_cast<int32_t>(std::clamp<intptr_t>(value, 0, 100)); return true;
    case INP_PROP_DEADZONE: deadZone_ = static_cast<int32_t>(std::clamp<intptr_t>(value, 0, 100)); return true;
    case INP_PROP_FULLSCREEN:
    case INP_PROP_WINDOW:
      if (id == INP_PROP_FULLSCREEN) fullScreen_ = value != 0;
      else window_ = value;
      _inpSetLevel(device_.get(), window_, ScreenLevel());
      return true;
    case INP_PROP_EXCLUSIVE:
      if ((value != 0) != exclusive_) {
        exclusive_ = value != 0;
        _inpSetLevel(device_.get(), window_,
                     exclusive_ ? INP8_COOP_EXCLUSIVE | INP8_COOP_FOREGROUND : ScreenLevel());
      }
      return true;
    default: return false;
  }
}

intptr_t DEV_MOUSE::GetProperty(int32_t id) const {
  switch (id) {
    case 1: return 1;  // asked to tell a mouse from the other devices
    case INP_PROP_SYNC: return sync_;
    case INP_PROP_SENS: return sensitivity_;
    case INP_PROP_DEADZONE: return deadZone_;
    case INP_PROP_WINDOW: return window_;
    default: return 0;
  }
}

void DEV_MOUSE::SetAcquired(bool acquired) {
  // Only a successful acquisition counts; only a counted one is undone.
  if (!device_) return;
  if (acquired) {
    if (_inpAcquire(device_.get(), true) == INP8_OK) acquired_ = true;
  } else if (acquired_) {
    _inpAcquire(device_.get(), false);
    acquired_ = false;
  }
}

void DEV_MOUSE::ProcessFrame(int32_t) {
  std::fill(std::begin(controls_), std::end(controls_), 0.0f);
  if (!device_) return;
  inp8MouseState state;
  if (_inpReadRetrying(device_.get(), [&] { return device_->GetMouseState(&state); }) != INP8_OK) return;
  left_ = (state.buttons[0] & INP8_DOWN) != 0;
  right_ = (state.buttons[1] & INP8_DOWN) != 0;
  middle_ = (state.buttons[2] & INP8_DOWN) != 0;
  const int32_t movement[3] = {state.dx, state.dy, state.wheel};
  for (int i = 0; i < 3; ++i) {
    delta_[i] = static_cast<float>(sensitivity_) * static_cast<float>(movement[i]) * 0.001f;
    position_[i] = std::clamp(position_[i] + delta_[i] * 0.1f, -1.0f, 1.0f);
  }
}

void DEV_MOUSE::GetState(float position[3], bool* left, bool* right, bool* middle) const {
  std::copy(std::begin(position_), std::end(position_), position);
  if (left) *left = left_;
  if (right) *right = right_;
  if (middle) *middle = middle_;
}

void DEV_MOUSE::GetDeltas(float delta[3]) const { std::copy(std::begin(delta_), std::end(delta_), delta); }
