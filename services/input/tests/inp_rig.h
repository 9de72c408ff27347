// The test rig of the input devices: a manager over a scripts-only platform
// input system with a keyboard, a mouse and joysticks the test drives, and a
// spy around every platform device it makes (its level, dead zone and
// acquisition are visible; joystick button names can be hidden).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/winwindow.h"
#include "services/input/inp.h"

namespace inptest {

class Spy;
inline std::vector<Spy*> g_spies;  // live spies, in the order made
inline int32_t g_namedButtons = INP8_BUTTONS;  // joystick buttons that keep their platform name

class Spy final : public inp8Device {
 public:
  explicit Spy(std::unique_ptr<inp8Device> real) : real_(std::move(real)) { g_spies.push_back(this); }
  ~Spy() override { std::erase(g_spies, this); }
  const inp8DeviceInfo& Info() const override { return real_->Info(); }
  int32_t SetCooperativeLevel(intptr_t w, uint32_t f) override { return real_->SetCooperativeLevel(w, f); }
  uint32_t CooperativeLevel() const override { return real_->CooperativeLevel(); }
  int32_t SetDeadZone(int32_t t) override { return real_->SetDeadZone(t); }
  int32_t DeadZone() const override { return real_->DeadZone(); }
  int32_t SetBufferSize(int32_t n) override { return real_->SetBufferSize(n); }
  int32_t Acquire() override { return real_->Acquire(); }
  int32_t Unacquire() override { return real_->Unacquire(); }
  bool IsAcquired() const override { return real_->IsAcquired(); }
  int32_t Poll() override { return real_->Poll(); }
  int32_t GetKeyboardState(inp8KeyboardState* s) override { return real_->GetKeyboardState(s); }
  int32_t GetMouseState(inp8MouseState* s) override { return real_->GetMouseState(s); }
  int32_t GetJoystickState(inp8JoystickState* s) override { return real_->GetJoystickState(s); }
  int32_t GetKeyEvents(inp8KeyEvent* e, int32_t* n) override { return real_->GetKeyEvents(e, n); }
  std::string ButtonName(int32_t i) const override { return i < g_namedButtons ? real_->ButtonName(i) : ""; }
  std::string AxisName(int32_t a) const override { return real_->AxisName(a); }
  std::string SliderName(int32_t s) const override { return real_->SliderName(s); }
  std::string HatName(int32_t h) const override { return real_->HatName(h); }

 private:
  std::unique_ptr<inp8Device> real_;
};

class SpySystem final : public inp8System {
 public:
  SpySystem() : real_(inp8CreateSystem(false)) {}
  inp8Script* AddScript(int32_t kind, const std::string& name) override { return real_->AddScript(kind, name); }
  std::vector<inp8DeviceInfo> EnumDevices(int32_t kind) override { return real_->EnumDevices(kind); }
  std::unique_ptr<inp8Device> CreateDevice(const std::string& id) override {
    auto real = real_->CreateDevice(id);
    return real ? std::make_unique<Spy>(std::move(real)) : nullptr;
  }
  void SetFocus(bool focused) override { real_->SetFocus(focused); }
  bool HasFocus() const override { return real_->HasFocus(); }

 private:
  std::unique_ptr<inp8System> real_;
};

// The platform devices a rig asks for.
struct Devices {
  bool keyboard = true;
  bool mouse = true;
  int32_t joysticks = 1;
};

class Rig : public ::testing::Test {
 protected:
  void TearDown() override {
    delete manager;
    manager = nullptr;
    inpSetSystemFactory(nullptr);
    g_namedButtons = INP8_BUTTONS;
  }

  // Makes the manager over scripted devices, enables and activates them.
  void Make(Devices want = {}) {
    inpSetSystemFactory([this, want] {
      auto system = std::make_unique<SpySystem>();
      keyboard = want.keyboard ? system->AddScript(INP8_KIND_KEYBOARD, "Keyboard") : nullptr;
      mouse = want.mouse ? system->AddScript(INP8_KIND_MOUSE, "Mouse") : nullptr;
      joysticks.clear();
      for (int32_t i = 0; i < want.joysticks; ++i)
        joysticks.push_back(system->AddScript(INP8_KIND_JOYSTICK, "Pad " + std::to_string(i + 1)));
      platform = system.get();
      return std::unique_ptr<inp8System>(std::move(system));
    });
    manager = new InputDeviceManager;
    for (int32_t i = 0; i < manager->GetNDevices(); ++i) manager->GetDevice(i)->SetEnabled(true);
    manager->Activate(true);
  }

  // The listed device of a type (the n-th of it).
  INPDevice* Device(int32_t type, int32_t n = 0) const {
    for (int32_t i = 0; i < manager->GetNDevices(); ++i)
      if (manager->GetDevice(i)->GetType() == type && n-- == 0) return manager->GetDevice(i);
    return nullptr;
  }
  // The spy of the platform device made of a kind (the n-th of it).
  static Spy* SpyOf(int32_t kind, int32_t n = 0) {
    for (Spy* s : g_spies)
      if (s->Info().kind == kind && n-- == 0) return s;
    return nullptr;
  }

  float Value(INPDevice* device, int32_t control) const { return device->GetControlValues()[control]; }
  void Frame() { manager->ProcessFrame(); }

  InputDeviceManager* manager = nullptr;
  inp8System* platform = nullptr;
  inp8Script* keyboard = nullptr;
  inp8Script* mouse = nullptr;
  std::vector<inp8Script*> joysticks;
};

}  // namespace inptest
