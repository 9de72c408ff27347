// The controllers and key pages' and the two-player screens' test set-up:
// the interface harness with the menu controls, the slider and the hot key,
// every screen laid out, the game's settings defaults and control layouts,
// a device manager over scripted devices (a keyboard, a mouse and two pads
// named "Pad") that the fields and pages use, and the two-player screen
// pushed in the menu frame.
// Headless; main thread only.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/framework/vekcfg.h"
#include "game/gm.h"
#include "game/settings/gm_layout.h"
#include "game/start/gm_start.h"
#include "platform/input8/input8.h"
#include "services/input/inp.h"
#include "testing/uiharness.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
#include "ui/options/ui_opt_control.h"
#include "ui/twoplayer/ui_twoplayer.h"

class ControlsPages : public ::testing::Test {
 protected:
  static constexpr int32_t kFrameMs = 125, kOpenFrames = 8;
  // Device indices: keyboard, mouse, the two pads.
  static constexpr int32_t kKeyboard = 0, kMouse = 1, kFirstPad = 2, kSecondPad = 3;

  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {})) << ui.failure();
    ASSERT_TRUE(ui.addMenuControls()) << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_HOTKEY, "GMR_HotKey", gmrHotKeyProc, UI_CONTROL_PRIORITY));
    ui.layOutEveryScreen();
    ASSERT_EQ(gmcSetDefaultSettings(), 1);
    inpSetSystemFactory([] {
      std::unique_ptr<inp8System> system = inp8CreateSystem(false);
      system->AddScript(INP8_KIND_KEYBOARD, "Keyboard");
      system->AddScript(INP8_KIND_MOUSE, "Mouse");
      system->AddScript(INP8_KIND_JOYSTICK, "Pad");
      system->AddScript(INP8_KIND_JOYSTICK, "Pad");
      return system;
    });
    manager = new InputDeviceManager;
    ASSERT_EQ(manager->GetNDevices(), 4);
    gmrHotKeyUseDevices(manager);
    modeBefore = gmGetGameMode();
  }
  void TearDown() override {
    while (gmpGetTopDialog() && gmpGetTopDialog() != ui.dialog()) gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
    gmrHotKeyUseDevices(nullptr);
    delete manager;
    inpSetSystemFactory(nullptr);
    gmcFreeLayout();
    gmSetGameMode(modeBefore);
    ui.stop();
  }

  static void setInput(const char* key, int32_t value) { vekCfgSetInt(VEKCFG_APP, "Input", key, value); }
  static void setInput(const char* key, const char* text) { vekCfgSetString(VEKCFG_APP, "Input", key, text); }
  static int32_t inputInt(const char* key) {
    int32_t v = -1;
    vekCfgGetInt(VEKCFG_APP, "Input", key, &v);
    return v;
  }
  static std::string inputText(const char* key) {
    char text[256] = "";
    vekCfgGetString(VEKCFG_APP, "Input", key, text, sizeof text);
    return text;
  }

  // The two-player screen, on the tab of that index (0 race, 1 controllers, 2 keys).
  gmpDIALOG* openTab(int32_t index) {
    screen = ui.pushScreen(gmrMenuFrameProc, gmrScrTwoPlayers);
    if (!screen) return nullptr;
    ui.frames(kOpenFrames, kFrameMs);
    if (index > 0) {
      gmpADDRESS* tab = gmpDlgFindItem(screen, GM_CLASS_BUTTON, UI_TWO_TAB_RACE + index);
      if (!tab) return nullptr;
      gmpSend(screen->self, GMP_NOTIFY, 0, tab);
      ui.frames(kOpenFrames, kFrameMs);
    }
    return gmrTwoPlayersCurrentPage() == UI_TWO_TAB_RACE + index ? screen : nullptr;
  }
  gmpADDRESS* item(uint32_t classId, int32_t id) const { return gmpDlgFindItem(screen, classId, id); }
  // A control's change told to its screen, as the control tells it.
  void changed(gmpADDRESS* control, vekPtrInt param = 0) { gmpSend(screen->self, GMP_NOTIFY, param, control); }
  void choose(int32_t enumId, int32_t index) {
    gmpADDRESS* e = item(GM_CLASS_ENUM, enumId);
    ASSERT_TRUE(e) << enumId;
    gmrEnumSetCurrent(e, index, 0);
    int32_t current = index;
    changed(e, reinterpret_cast<vekPtrInt>(&current));
  }
  bool focusable(uint32_t classId, int32_t id) const {
    const gmpADDRESS* a = item(classId, id);
    return a && (a->flags & GMPA_TABSTOP) != 0;
  }
  INPDevice* device(int32_t index) const { return manager->GetDevice(index); }

  drovak::testing::UiHarness ui;
  InputDeviceManager* manager = nullptr;
  gmpDIALOG* screen = nullptr;
  int32_t modeBefore = 0;
};
