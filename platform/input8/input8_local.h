// input8 internals shared by the device core (input8.cpp) and the SDL side
// (input8_sdl.cpp): a source is one physical or scripted device the system
// lists; devices made of it read it and keep the acquisition rules.
#pragma once

#include <vector>

#include "platform/input8/input8.h"

// ---- Types -----------------------------------------------------------------

class inp8Listener {
 public:
  virtual ~inp8Listener() = default;
  virtual void OnKey(const inp8KeyEvent& event) = 0;
  // A mouse or joystick button went down; a hat left its centre (angle).
  virtual void OnButton(int32_t button) = 0;
  virtual void OnHat(int32_t hat, uint32_t angle) = 0;
  // The source was unplugged, or the focus went and the level needs it.
  virtual void OnLost(bool focusOnly) = 0;
};

class inp8Source {
 public:
  virtual ~inp8Source() = default;
  inp8DeviceInfo info;
  bool attached = true;
  std::vector<inp8Listener*> listeners;

  virtual void Update() {}  // fresh joystick state before a read
  virtual void ReadKeys(inp8KeyboardState* state) { (void)state; }
  virtual void ReadMouse(inp8MouseState* state) { (void)state; }  // takes the motion
  virtual void ReadJoystick(inp8JoystickState* state) { (void)state; }
  virtual void OnAcquire(uint32_t level) { (void)level; }
  virtual void OnUnacquire(uint32_t level) { (void)level; }
  virtual std::string ButtonName(int32_t index) const {
    (void)index;
    return "";
  }
  virtual std::string AxisName(int32_t axis) const {
    (void)axis;
    return "";
  }
  virtual std::string SliderName(int32_t slider) const {
    (void)slider;
    return "";
  }
  virtual std::string HatName(int32_t hat) const {
    (void)hat;
    return "";
  }

  void Broadcast(const inp8KeyEvent& event);
  void BroadcastButton(int32_t button);
  void BroadcastHat(int32_t hat, uint32_t angle);
  void Lose(bool focusOnly);
};

// ---- Internal functions ----------------------------------------------------

// The platform's sources: keyboard, mouse, then one a joystick (SDL side).
std::vector<std::unique_ptr<inp8Source>> _inp8PlatformSources();
// Controllers plugged in since the last call (SDL's device events): new ones
// appended, returning ones attached again in their old source. True when
// the list changed.
bool _inp8RefreshPlatform(std::vector<std::unique_ptr<inp8Source>>& sources);
// Generic names of a joystick's objects, for devices without names of their own.
std::string _inp8AxisName(int32_t axis);  // by INP8_AXIS_*
std::string _inp8SliderName(int32_t slider);
std::string _inp8ButtonName(int32_t button);
std::string _inp8HatName(int32_t hat);
// Hundredths of degrees of a hat's direction bits, or INP8_HAT_CENTRED.
uint32_t _inp8HatAngle(bool up, bool right, bool down, bool left);
