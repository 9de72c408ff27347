// The input layer's test set-up, shared by the input and cursor tests: the
// settings store with the input defaults, the message framework with the
// game's processors, and 'GINP' over scripted devices (a keyboard, a mouse
// and the joysticks "Pad" and "Wheel", in that order) that the tests feed.
// Headless; main thread only.
#pragma once

#include "game/input/gm_input_local.h"
#include "game/settings/gm_layout.h"

#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "engine/svc/svc.h"
#include "platform/input8/input8.h"
#include "platform/win/winbox.h"
#include "services/input/inp.h"
#include "testing/framework.h"

#include <gtest/gtest.h>

struct InputScripts {
  inp8Script* keyboard = nullptr;
  inp8Script* mouse = nullptr;
  inp8Script* pad = nullptr;
};
inline InputScripts g_scripts;

inline INPDevice* deviceOfType(InputDeviceManager* manager, int32_t type) {
  for (int32_t i = 0; i < manager->GetNDevices(); ++i)
    if (manager->GetDevice(i)->GetType() == type) return manager->GetDevice(i);
  return nullptr;
}

// A screen's procedure that leaves everything to the screens' default.
inline int32_t screenProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                          gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  return gmDefDialogProc(message, sender, param, userData, self);
}

class InputFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    winSetHeadless(1);
    ASSERT_TRUE(framework.start({.title = "Drovak"})) << framework.failure();
    ASSERT_EQ(gmInputRegisterDefaults(), 1);
    ASSERT_TRUE(
        framework.start({.parts = drovak::testing::Parts::kMessages, .messages = {1000, 500, 500, 150, 50}}))
        << framework.failure();
    gmInstallMessageProcessors();
    inpSetSystemFactory([] {
      std::unique_ptr<inp8System> system = inp8CreateSystem(false);
      g_scripts.keyboard = system->AddScript(INP8_KIND_KEYBOARD, "Keyboard");
      g_scripts.mouse = system->AddScript(INP8_KIND_MOUSE, "Mouse");
      g_scripts.pad = system->AddScript(INP8_KIND_JOYSTICK, "Pad");
      system->AddScript(INP8_KIND_JOYSTICK, "Wheel");
      return system;
    });
    ginp = gmpCreateAddress(GM_ADR_INPUT, 0, GMPA_SYSTEM | GMPA_ENABLED, gmInputProc, 0, GM_INPUT_PRIORITY);
    ASSERT_NE(ginp, nullptr);
    // The start-up's GMP_INIT_APP acquires the devices.
    ASSERT_EQ(gmpSend(ginp, GMP_INIT_APP, 0, nullptr), 1);
    manager = gmInputGetManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->GetNDevices(), 4);
  }
  void TearDown() override {
    framework.stop(drovak::testing::Parts::kMessages);
    EXPECT_EQ(gmInputGetManager(), nullptr);
    inpSetSystemFactory({});
    g_scripts = InputScripts{};
    framework.stop();
  }

  drovak::testing::Framework framework;
  gmpADDRESS* ginp = nullptr;
  InputDeviceManager* manager = nullptr;
};
