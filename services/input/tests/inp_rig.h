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
#include "testing/inp8forward.h"

namespace inptest {

class Spy;
inline std::vector<Spy*> g_spies;              // live spies, in the order made
inline int32_t g_namedButtons = INP8_BUTTONS;  // joystick buttons that keep their platform name

class Spy final : public drovak::testing::ForwardDevice {
 public:
  explicit Spy(std::unique_ptr<inp8Device> real) : ForwardDevice(std::move(real)) { g_spies.push_back(this); }
  ~Spy() override { std::erase(g_spies, this); }
  std::string ButtonName(int32_t i) const override { return i < g_namedButtons ? real().ButtonName(i) : ""; }
};

class SpySystem final : public drovak::testing::ForwardSystem {
 protected:
  std::unique_ptr<inp8Device> Wrap(std::unique_ptr<inp8Device> device) override {
    return std::make_unique<Spy>(std::move(device));
  }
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
