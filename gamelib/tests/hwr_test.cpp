// The video set-up dialog through the scripted front end: the section's
// defaults on a first start, the window box and the driver's capabilities,
// the mode kept across drivers, the monitor controls of ManualDisplay, and
// what Continue writes.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "engine/rhw/rhw.h"
#include "gamelib/gamelib_local.h"
#include "platform/win/windialog.h"
#include "platform/win/windisplay.h"
#include "testing/framework.h"

namespace {

struct Driver {
  rhwDRIVER record{};
  std::deque<rhwMODE> modes;
  std::vector<rhwMODE*> list;
};

class VideoSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start({})) << framework.failure();
    ASSERT_EQ(vekgRhwDefaults(VEKCFG_APP), 1);
    winDialogClearScript();
  }
  void TearDown() override {
    winDialogClearScript();
    framework.stop();
  }

  // A driver with modes {width, height, bpp, usable in a window}.
  rhwDRIVER* driver(const char* name, bool window, std::vector<std::vector<int>> modes, int32_t monitor = 0) {
    Driver& d = drivers_.emplace_back();
    std::snprintf(d.record.name, sizeof d.record.name, "%s", name);
    d.record.caps = RHW_CAPS_USABLE | (window ? RHW_CAPS_WINDOW : 0);
    for (const auto& m : modes) {
      rhwMODE& mode = d.modes.emplace_back();
      mode.width = m[0];
      mode.height = m[1];
      mode.bpp = m[2];
      mode.caps = m[3] ? RHW_MODE_WINDOW : 0;
      mode.refresh = 60;
      d.list.push_back(&mode);
    }
    d.record.modes = d.list.data();
    d.record.modeCount = static_cast<int32_t>(d.list.size());
    d.record.monitorIndex = monitor;
    records_.push_back(&d.record);
    hw_.driverCount = static_cast<int32_t>(records_.size());
    hw_.drivers = records_.data();
    return &d.record;
  }

  int32_t get(const char* key) {
    int32_t v = -99;
    vekCfgGetInt(VEKCFG_APP, VEKG_RHW_SECTION, key, &v);
    return v;
  }
  std::string driverName() {
    char name[RHW_NAME_SIZE] = "";
    vekCfgGetString(VEKCFG_APP, VEKG_RHW_SECTION, "Driver", name, sizeof name);
    return name;
  }
  // The dialog opened, looked at, closed without running.
  template <typename F>
  void look(F&& f) {
    void* state = nullptr;
    winDIALOG* d = vekgHwrDialog(&hw_, &state);
    ASSERT_NE(d, nullptr);
    f(d);
    vekgHwrDialogFree(d, state);
  }
  std::string selectedMode(winDIALOG* d) {
    std::string text;
    winItemGetText(d, 1016, winItemGetSel(d, 1016), &text);
    return text;
  }

  drovak::testing::Framework framework;
  std::deque<Driver> drivers_;
  std::vector<rhwDRIVER*> records_;
  vekgHARDWARE hw_{};
};

// A first start: the section's defaults, and Continue writes 640 x 480 at the
// desktop's depth, full screen, ShowShift 1.
TEST_F(VideoSetup, FirstStartWritesTheDefaults) {
  winDISPLAY desktop{};
  const int32_t depth = get("BPP");
  EXPECT_EQ(depth, winGetDisplay(0, &desktop) && desktop.depth > 0 ? desktop.depth : 32);
  EXPECT_EQ(get("XResolution"), 640);
  EXPECT_EQ(get("YResolution"), 480);
  EXPECT_EQ(get("WindowMode"), 0);
  EXPECT_EQ(get("ShowShift"), 1);
  driver("GL", true, {{800, 600, depth, 1}, {640, 480, 16, 1}, {640, 480, depth, 1}});
  EXPECT_EQ(vekgInitHwr(&hw_), 1);
  EXPECT_EQ(driverName(), "GL");
  EXPECT_EQ(get("XResolution") * 10000 + get("YResolution"), 6400480);
  EXPECT_EQ(get("BPP"), depth);
  EXPECT_EQ(get("WindowMode"), 0);
  EXPECT_EQ(get("ShowShift"), 1);
  EXPECT_EQ(vekgInitHwr(nullptr), -1);
}

// Continue writes the three flags without a control as 0 (they default to 1);
// Exit writes nothing.
TEST_F(VideoSetup, ContinueClearsTheFlagsWithoutControlsExitWritesNothing) {
  driver("GL", true, {{640, 480, 32, 1}});
  EXPECT_EQ(get("WaitPending") + get("DeactOff") + get("ActOn"), 3);
  winDialogPushScript("press 1011");
  EXPECT_EQ(vekgInitHwr(&hw_), 0);
  EXPECT_EQ(driverName(), "");
  EXPECT_EQ(get("WaitPending"), 1);
  winDialogPushScript("check 1010 1");
  winDialogPushScript("check 1005 0");
  winDialogPushScript("press 1009");
  EXPECT_EQ(vekgInitHwr(&hw_), 1);
  for (const char* key : {"WaitWSync", "WaitPending", "DeactOff", "ActOn", "ShowShift"})
    EXPECT_EQ(get(key), 0) << key;
  EXPECT_EQ(get("WindowMode"), 1);
}

// A driver that cannot run in a window greys out and unticks the box; a mode
// not usable in a window does the same.
TEST_F(VideoSetup, TheWindowBoxFollowsTheDriverAndMode) {
  driver("Windowed", true, {{640, 480, 32, 1}, {1024, 768, 32, 0}});
  driver("Full screen only", false, {{640, 480, 32, 1}});
  vekCfgSetInt(VEKCFG_APP, VEKG_RHW_SECTION, "WindowMode", 1);
  vekCfgSetString(VEKCFG_APP, VEKG_RHW_SECTION, "Driver", "Windowed");
  look([&](winDIALOG* d) {
    EXPECT_EQ(winIsItemEnabled(d, 1010), 1);
    EXPECT_EQ(winGetCheck(d, 1010), 1);
    winDialogPushScript("select 1003 1");
    winDialogPushScript("press 1011");
    EXPECT_EQ(winDialogRun(d), 0);
    EXPECT_EQ(winIsItemEnabled(d, 1010), 0);
    EXPECT_EQ(winGetCheck(d, 1010), 0);
  });
  look([&](winDIALOG* d) {
    winDialogPushScript("select 1016 1");  // 1024 x 768, full screen only
    winDialogPushScript("press 1011");
    winDialogRun(d);
    EXPECT_EQ(winIsItemEnabled(d, 1010), 0);
    EXPECT_EQ(winGetCheck(d, 1010), 0);
  });
}

// Switching drivers keeps 800 x 600 at the same depth where offered, else at
// another depth, else the first mode.
TEST_F(VideoSetup, SwitchingDriversKeepsTheMode) {
  driver("A", true, {{640, 480, 16, 1}, {800, 600, 16, 1}, {800, 600, 32, 1}});
  driver("B", true, {{640, 480, 32, 1}, {800, 600, 16, 1}, {800, 600, 32, 1}});
  driver("C", true, {{640, 480, 32, 1}, {800, 600, 16, 1}});
  driver("D", true, {{1024, 768, 32, 1}, {640, 480, 32, 1}});
  vekCfgSetString(VEKCFG_APP, VEKG_RHW_SECTION, "Driver", "A");
  vekCfgSetInt(VEKCFG_APP, VEKG_RHW_SECTION, "XResolution", 800);
  vekCfgSetInt(VEKCFG_APP, VEKG_RHW_SECTION, "YResolution", 600);
  vekCfgSetInt(VEKCFG_APP, VEKG_RHW_SECTION, "BPP", 32);
  look([&](winDIALOG* d) {
    EXPECT_EQ(selectedMode(d), "800 * 600 (32 bpp, 60 Hz)");
    const struct {
      const char* select;
      const char* mode;
    } steps[] = {{"select 1003 1", "800 * 600 (32 bpp, 60 Hz)"},
                 {"select 1003 2", "800 * 600 (16 bpp, 60 Hz)"},
                 {"select 1003 3", "1024 * 768 (32 bpp, 60 Hz)"}};
    for (const auto& s : steps) {
      winDialogPushScript(s.select);
      winDialogPushScript("press 1011");
      EXPECT_EQ(winDialogRun(d), 0);
      EXPECT_EQ(selectedMode(d), s.mode) << s.select;
    }
  });
}

// ManualDisplay 0: the monitor controls hidden and the dialog closed up by
// their height; 1: the list shown with the driver's monitor selected, and
// Continue stores the monitor chosen.
TEST_F(VideoSetup, MonitorControlsOfManualDisplay) {
  rhwMONITOR monitors[2]{};
  std::snprintf(monitors[0].info.device, sizeof monitors[0].info.device, "left");
  std::snprintf(monitors[1].info.device, sizeof monitors[1].info.device, "right");
  hw_.monitorCount = 2;
  hw_.monitors = monitors;
  driver("GL", true, {{640, 480, 32, 1}}, 1);
  int y0 = 0, y1 = 0, w = 0, h0 = 0, h1 = 0;
  look([&](winDIALOG* d) {
    EXPECT_EQ(winIsItemVisible(d, 1023), 0);
    winDialogControlRect(d, 1009, nullptr, &y0, nullptr, nullptr);
    winDialogGetSize(d, &w, &h0);
  });
  vekCfgAddInt(VEKCFG_APP, nullptr, "ManualDisplay");
  vekCfgSetInt(VEKCFG_APP, nullptr, "ManualDisplay", 1);
  look([&](winDIALOG* d) {
    EXPECT_EQ(winIsItemVisible(d, 1020), 1);
    EXPECT_EQ(winIsItemVisible(d, 1023), 1);
    EXPECT_EQ(winItemGetSel(d, 1023), 1);
    winDialogControlRect(d, 1009, nullptr, &y1, nullptr, nullptr);
    winDialogGetSize(d, &w, &h1);
  });
  // The distance from the monitor label's top to the line's: 115 - 85.
  EXPECT_EQ(y1 - y0, 30);
  EXPECT_EQ(h1 - h0, 30);
  EXPECT_EQ(h1, 141);
  winDialogPushScript("select 1023 0");
  winDialogPushScript("press 1009");
  EXPECT_EQ(vekgInitHwr(&hw_), 1);
  EXPECT_EQ(get("Monitor"), 0);
}

// Without drivers Continue cannot end the dialog: the run ends by Esc.
TEST_F(VideoSetup, ContinueWithoutADriverStays) {
  EXPECT_EQ(vekgInitHwr(&hw_), 0);
  EXPECT_EQ(driverName(), "");
}

}  // namespace
