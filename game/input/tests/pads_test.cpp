// The local players' pads on 'GINP' over scripted devices: two pads of one
// name, each player's by the settings; each race layout read from its own
// player's pad only; one pad alone as before; a pad pulled out keeps its
// place reading 0 and reads again once back; a pad plugged in later joins
// the device manager, never past its ten.
#include "game/input/tests/input_fixture.h"

#include "core/framework/vekcfg.h"
#include "game/gm.h"
#include "game/start/gm_start.h"

#include <string>

namespace {

struct PadScripts {
  inp8Script* first = nullptr;   // "Pad", listed first
  inp8Script* second = nullptr;  // "Pad" too
  inp8Script* wheel = nullptr;
  inp8System* system = nullptr;
};
PadScripts g_pads;

// Pad preset 2: forward on button 3 (control 3), left on the X axis.
constexpr int32_t kPadPreset = 2, kForwardButton = 2;

class PadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winSetHeadless(1);
    ASSERT_TRUE(framework.start({.title = "Drovak"})) << framework.failure();
    ASSERT_EQ(gmInputRegisterDefaults(), 1);
    ASSERT_EQ(gmcSetDefaultInput(), 1);
    ASSERT_TRUE(
        framework.start({.parts = drovak::testing::Parts::kMessages, .messages = {1000, 500, 500, 150, 50}}))
        << framework.failure();
    gmInstallMessageProcessors();
    inpSetSystemFactory([] {
      std::unique_ptr<inp8System> system = inp8CreateSystem(false);
      system->AddScript(INP8_KIND_KEYBOARD, "Keyboard");
      system->AddScript(INP8_KIND_MOUSE, "Mouse");
      g_pads.first = system->AddScript(INP8_KIND_JOYSTICK, "Pad");
      g_pads.second = system->AddScript(INP8_KIND_JOYSTICK, "Pad");
      g_pads.wheel = system->AddScript(INP8_KIND_JOYSTICK, "Wheel");
      g_pads.system = system.get();
      return system;
    });
    ginp = gmpCreateAddress(GM_ADR_INPUT, 0, GMPA_SYSTEM | GMPA_ENABLED, gmInputProc, 0, GM_INPUT_PRIORITY);
    ASSERT_NE(ginp, nullptr);
    ASSERT_EQ(gmpSend(ginp, GMP_INIT_APP, 0, nullptr), 1);
    manager = gmInputGetManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->GetNDevices(), 5);
  }
  void TearDown() override {
    framework.stop(drovak::testing::Parts::kMessages);
    inpSetSystemFactory({});
    g_pads = PadScripts{};
    gmcFreeLayout();
    framework.stop();
  }

  static void setPlayer(int32_t player, int32_t kind, const char* name, int32_t layout) {
    const std::string n = std::to_string(player + 1);
    vekCfgSetInt(VEKCFG_APP, "Input", ("KbdJoy" + n).c_str(), kind);
    vekCfgSetString(VEKCFG_APP, "Input", ("Joy" + n + "Name").c_str(), name);
    vekCfgSetInt(VEKCFG_APP, "Input", ("Player" + n + "Layout").c_str(), layout);
  }
  INPDevice* device(int32_t index) const { return manager->GetDevice(index); }
  // One frame of the devices, then the race layouts read.
  void frame() {
    ASSERT_EQ(gmpSend(ginp, GMP_TIMER, 0, nullptr), 1);
    for (int32_t layout : {GM_LAYOUT_RACE1, GM_LAYOUT_RACE2}) gmcGetLayout(layout)->Update(manager);
  }
  static float forward(int32_t layout) { return gmcGetLayout(layout)->GetAction(GM_ACTION_FORW)->value; }

  drovak::testing::Framework framework;
  gmpADDRESS* ginp = nullptr;
  InputDeviceManager* manager = nullptr;
};

}  // namespace

// Which pad is whose: devices 2 and 3 are the two "Pad"s, 4 the "Wheel".
TEST_F(PadsTest, EachPlayerTakesThePadOfItsName) {
  const struct {
    const char* what;
    int32_t kind1;
    const char* name1;
    int32_t kind2;
    const char* name2;
    int32_t pad1, pad2;  // device index, -1 for none
  } cases[] = {
      {"two pads of one model", 1, "Pad", 1, "Pad", 2, 3},
      {"any case", 2, "pAD", 1, "PAD", 2, 3},
      {"the wheel and a pad", 1, "Wheel", 1, "Pad", 4, 2},
      {"a keyboard player has none", 0, "Pad", 1, "Pad", -1, 2},
      {"one wheel for two", 1, "Wheel", 1, "Wheel", 4, -1},
      {"no name", 1, "", 1, "Joystick", -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setPlayer(0, c.kind1, c.name1, 0);
    setPlayer(1, c.kind2, c.name2, 1);
    EXPECT_EQ(gmInputPlayerPad(0), c.pad1 < 0 ? nullptr : device(c.pad1));
    EXPECT_EQ(gmInputPlayerPad(1), c.pad2 < 0 ? nullptr : device(c.pad2));
  }
}

// Both players on the same pad preset with pads of one name: before, both
// pads drove both cars.
TEST_F(PadsTest, TwoSameNamedPadsEachDriveOnlyTheirOwnCar) {
  setPlayer(0, 1, "Pad", kPadPreset);
  setPlayer(1, 1, "Pad", kPadPreset);
  gmcApplyInput(GM_INPUT_RACE);
  EXPECT_FALSE(device(4)->IsEnabled()) << "the wheel is nobody's";
  g_pads.second->SetButton(kForwardButton, true);
  frame();
  EXPECT_EQ(forward(GM_LAYOUT_RACE1), 0.0f);
  EXPECT_GT(forward(GM_LAYOUT_RACE2), 0.0f);
  g_pads.second->SetButton(kForwardButton, false);
  g_pads.first->SetButton(kForwardButton, true);
  frame();
  frame();
  EXPECT_GT(forward(GM_LAYOUT_RACE1), 0.0f);
  EXPECT_EQ(forward(GM_LAYOUT_RACE2), 0.0f);
}

// One pad, player 2 on the keyboard: player 1's car reads the pad as it
// always did; player 2's layout has no pad binding to read any pad with.
TEST_F(PadsTest, OnePadAloneDrivesItsPlayersCar) {
  setPlayer(0, 1, "Pad", kPadPreset);
  setPlayer(1, 0, "", 1);
  gmcApplyInput(GM_INPUT_RACE);
  g_pads.first->SetButton(kForwardButton, true);
  frame();
  EXPECT_GT(forward(GM_LAYOUT_RACE1), 0.0f);
  EXPECT_EQ(forward(GM_LAYOUT_RACE2), 0.0f);
  EXPECT_FALSE(device(3)->IsEnabled());
}

// A pad pulled out mid-race keeps its place and its player, reading 0; it
// reads again once back.
TEST_F(PadsTest, APadPulledAndReturnedKeepsItsPlace) {
  setPlayer(0, 1, "Pad", kPadPreset);
  setPlayer(1, 1, "Pad", kPadPreset);
  gmcApplyInput(GM_INPUT_RACE);
  INPDevice* second = device(3);
  g_pads.second->SetButton(kForwardButton, true);
  frame();
  ASSERT_GT(forward(GM_LAYOUT_RACE2), 0.0f);
  g_pads.second->Unplug();
  for (int32_t i = 0; i < 3; ++i) frame();
  EXPECT_EQ(manager->GetNDevices(), 5);
  EXPECT_EQ(device(3), second);
  EXPECT_EQ(gmInputPlayerPad(1), second);
  EXPECT_EQ(forward(GM_LAYOUT_RACE2), 0.0f);
  EXPECT_EQ(second->GetControlValues()[kForwardButton + 1], 0.0f);
  g_pads.second->Plug();
  g_pads.second->SetButton(kForwardButton, true);
  for (int32_t i = 0; i < 3; ++i) frame();
  EXPECT_GT(forward(GM_LAYOUT_RACE2), 0.0f);
  EXPECT_EQ(forward(GM_LAYOUT_RACE1), 0.0f);
}

// A pad plugged in later is listed after the others and read; the manager
// keeps to its ten devices.
TEST_F(PadsTest, APadPluggedInLaterJoinsWithinTheTen) {
  inp8Script* late = g_pads.system->AddScript(INP8_KIND_JOYSTICK, "Late");
  frame();
  ASSERT_EQ(manager->GetNDevices(), 6);
  EXPECT_STREQ(device(5)->GetName(), "Late");
  device(5)->SetEnabled(true);
  late->SetButton(0, true);
  frame();
  EXPECT_GT(device(5)->GetControlValues()[1], 0.0f);
  for (int32_t i = 0; i < 6; ++i) g_pads.system->AddScript(INP8_KIND_JOYSTICK, "More");
  frame();
  EXPECT_EQ(manager->GetNDevices(), INP_MAX_DEVICES);
}
