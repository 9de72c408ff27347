// The joystick device: a game controller's axes as two half controls each,
// sliders, hat directions and 20 buttons as controls 0 to 58, with their
// transitions at 0.6 / 0.4, held controls and names. Depends on
// platform/input8 for the state, dead zone and names, and on the math
// library's 0.1-degree sine and cosine tables for the hats.
#include <cmath>

#include "math/r3d.h"
#include "services/input/inp.h"
#include "services/input/inp_local.h"

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t kButtonNames = 22;  // controls 1 to 22 are named as buttons
constexpr float kHatSlack = 0.0001f;  // a hat direction counts beyond this

// What a control from 23 on reads and how it is named: the platform's name
// of the axis (or slider or hat) and a suffix.
enum Source { AXIS, SLIDER, HAT };
struct Named {
  Source source;
  int32_t index;
  const char* suffix;
};

Named named(int32_t control) {
  static const Named halves[] = {
      {AXIS, INP8_AXIS_X, " (Forw)"},
      {AXIS, INP8_AXIS_X, " (Back)"},  // 23, 24
      {AXIS, INP8_AXIS_Y, " (Forw)"},
      {AXIS, INP8_AXIS_Y, " (Back)"},  // 25, 26
      {AXIS, INP8_AXIS_X, "1 Push"},
      {AXIS, INP8_AXIS_X, "1 Pull"},  // 27, 28
      {AXIS, INP8_AXIS_Z, " (Forw)"},
      {AXIS, INP8_AXIS_Z, " (Back)"},  // 29, 30
      {AXIS, INP8_AXIS_RZ, " (Forw)"},
      {AXIS, INP8_AXIS_RZ, " (Back)"},  // 31, 32
      {AXIS, INP8_AXIS_X, "2 Push"},
      {AXIS, INP8_AXIS_X, "2 Pull"},  // 33, 34
      {AXIS, INP8_AXIS_X, " Rudder1 Left"},
      {AXIS, INP8_AXIS_X, " Rudder1 Right"},  // 35, 36
      {AXIS, INP8_AXIS_RY, " (Forw)"},
      {AXIS, INP8_AXIS_RY, " (Back)"},  // 37, 38
      {AXIS, INP8_AXIS_RX, " (Forw)"},
      {AXIS, INP8_AXIS_RX, " (Back)"},  // 39, 40
      {SLIDER, 0, ""},
      {SLIDER, 1, ""},  // 41, 42
  };
  static const char* const directions[4] = {" (Left)", " (Right)", " (Up)", " (Down)"};
  if (control < INP_JOY_HAT0) return halves[control - INP_JOY_X];
  const int32_t k = control - INP_JOY_HAT0;
  return {HAT, k / 4, directions[k % 4]};
}

// The negative-half control of each platform axis (the positive one follows).
constexpr int32_t kAxisControl[INP8_AXES] = {INP_JOY_X, INP_JOY_Y, INP_JOY_Z, INP_JOY_RX, INP_JOY_RY, INP_JOY_RZ};

bool isAnalog(int32_t control) { return control >= INP_JOY_X && control <= INP_JOY_SLIDER1; }

}  // namespace

// ---- public functions ------------------------------------------------------

DEV_JOYSTICK::DEV_JOYSTICK(InputDeviceManager* manager, inp8System* system, const inp8DeviceInfo& info)
    : INPDevice(manager), info_(info), device_(system ? system->CreateDevice(info.id) : nullptr) {
  SetProperty(INP_PROP_DEADZONE, 10);
}

DEV_JOYSTICK::~DEV_JOYSTICK() = default;

const char* DEV_JOYSTICK::GetName() const { return info_.name.c_str(); }

bool DEV_JOYSTICK::SetProperty(int32_t id, intptr_t value) {
  switch (id) {
    case INP_PROP_SENS: sensitivity_ = static_cast<float>(value) / 100.0f; return true;
    case INP_PROP_DEADZONE:
      deadZone_ = static_cast<float>(value) / 100.0f;
      // The platform's dead zone grows with the square of the setting.
      if (device_) device_->SetDeadZone(static_cast<int32_t>(std::lround(deadZone_ * deadZone_ * 5000.0f)));
      return true;
    case INP_PROP_WINDOW: window_ = value; return true;
    default: return false;
  }
}

intptr_t DEV_JOYSTICK::GetProperty(int32_t id) const {
  if (id == INP_PROP_DEADZONE) return std::lround(deadZone_ * 100.0f);
  if (id == INP_PROP_WINDOW) return window_;
  return 0;
}

void DEV_JOYSTICK::SetAcquired(bool acquired) {
  pulled_ = _inpAcquire(device_.get(), acquired) == INP8_ERR_NOTFOUND && acquired;
}

void DEV_JOYSTICK::ProcessFrame(int32_t) {
  _inpNextFrame(current_, previous_, INP_JOYSTICK_CONTROLS);
  if (!device_) return;
  const int32_t polled = device_->Poll();
  // Lost (focus or cable), or pulled out before: acquire again; a pad still
  // away reads 0 and is tried again next frame.
  if (polled == INP8_ERR_INPUTLOST || (polled == INP8_ERR_NOTACQUIRED && pulled_)) {
    pulled_ = device_->Acquire() == INP8_ERR_NOTFOUND;
  }
  if (polled != INP8_OK) return;
  inp8JoystickState state;
  if (device_->GetJoystickState(&state) == INP8_OK) {
    for (int32_t a = 0; a < INP8_AXES; ++a) {
      const int32_t v = state.axes[a];
      if (v < 0) current_[kAxisControl[a]] = static_cast<float>(-v) * 0.0001f;
      else current_[kAxisControl[a] + 1] = static_cast<float>(v) * 0.0001f;
    }
    current_[INP_JOY_SLIDER0] = static_cast<float>(state.sliders[0]) * 0.0001f;
    current_[INP_JOY_SLIDER1] = static_cast<float>(state.sliders[1]) * 0.0001f;
    for (int32_t h = 0; h < INP8_HATS; ++h) {
      const uint32_t value = state.hats[h];
      if ((value & 0xFFFFu) == 0xFFFFu) continue;  // centred
      // Hundredths of a degree clockwise from forward, looked up in tenths.
      const int32_t tenth = static_cast<int32_t>((value / 10u) % R3D_TABLE_TRIG);
      const float s = r3dTableSin[tenth], c = r3dTableCos[tenth];
      float* hat = current_ + INP_JOY_HAT0 + 4 * h;
      if (s < -kHatSlack) hat[0] = 1.0f;
      if (s > kHatSlack) hat[1] = 1.0f;
      if (c > kHatSlack) hat[2] = 1.0f;
      if (c < -kHatSlack) hat[3] = 1.0f;
    }
    for (int32_t b = 0; b < INP8_BUTTONS; ++b)
      if (state.buttons[b] & INP8_DOWN) current_[INP_JOY_BUTTON1 + b] = 1.0f;
  }
  _inpApplyHold(current_, previous_, held_, INP_JOYSTICK_CONTROLS, &heldCount_, 0.2f);
}

void DEV_JOYSTICK::ClearState() {
  ProcessFrame(0);
  heldCount_ = _inpHold(current_, held_, INP_JOYSTICK_CONTROLS);
  for (int32_t i = 0; i < INP_JOYSTICK_CONTROLS; ++i)
    if (held_[i] != 0.0f) current_[i] = 0.0f;
}

uint32_t DEV_JOYSTICK::GetControlFlags(int32_t index) const {
  if (index < 1 || index >= INP_JOYSTICK_CONTROLS) return 0;
  const uint32_t base = isAnalog(index) ? INP_CF_ANALOG : 0;
  if (_inpIsHeld(held_, heldCount_, index)) return base;
  if (previous_[index] < 0.6f && current_[index] >= 0.6f) return base | INP_CF_DOWN;
  if (previous_[index] >= 0.4f && current_[index] < 0.4f) return base | INP_CF_UP;
  return base;
}

const char* DEV_JOYSTICK::GetControlName(int32_t index) const {
  if (index >= 1 && index <= kButtonNames) {
    const std::string name = device_ ? device_->ButtonName(index - 1) : "";
    if (name.empty()) return _inpName("JOY %c", 'A' + index - 1);
    return _inpName("JOY %s", name.c_str());
  }
  if (index <= kButtonNames || index >= INP_JOYSTICK_CONTROLS) return _inpName("JOY");
  const Named n = named(index);
  std::string name;
  if (device_) {
    name = n.source == AXIS     ? device_->AxisName(n.index)
           : n.source == SLIDER ? device_->SliderName(n.index)
                                : device_->HatName(n.index);
  }
  return _inpName("JOY%s%s%s", name.empty() ? "" : " ", name.c_str(), n.suffix);
}
