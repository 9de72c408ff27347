/*
 * Exercises the reading and switching of the "RHW" settings against a settings store in memory, a
 * fake driver and two fake displays. The fixture starts the framework, writes a complete set of
 * keys and initialises the manager, so each test begins from settings that name a real mode. A
 * test then changes or leaves out keys, calls rhwGetConfig through get(), and checks the result,
 * the outputs and sometimes the driver record. Outputs are often preset to wrong values to show
 * that the call resets them.
 */
#include "core/framework/vekcfg.h"
#include "engine/rhw/tests/rhw_fixture.h"
#include "platform/win/winbox.h"
#include "testing/framework.h"

#include <string>
#include <vector>

namespace rhwtest {
namespace {

// The "RHW" section of store 0 in memory, as the hardware dialog leaves it.
class Settings : public Manager {
 protected:
  // The framework has to run before the keys are written, and the displays and the driver must be
  // in place before rhwInit, which reads both.
  void SetUp() override {
    winSetHeadless(1);
    ASSERT_TRUE(framework.start({})) << framework.failure();
    Manager::SetUp();
    writeSettings("");
    std::vector<winDISPLAY> list = {display(0, 640, 480, 32, true, "a"), display(640, 640, 480, 32, false, "b")};
    winSetDisplays(list.data(), 2);
    driver = &addStandardDriver().drv;
    ASSERT_EQ(rhwInit(), 1);
    count = rhwGetDrivers(&drivers);
  }
  // Undoes SetUp in reverse: the manager, the framework, then the headless switch.
  void TearDown() override {
    Manager::TearDown();
    framework.stop();
    winSetHeadless(-1);
  }
  // All keys but `skip`, naming the standard driver's 640x480x16 mode.
  static void writeSettings(const std::string& skip) {
    ASSERT_EQ(vekCfgAddSection(VEKCFG_APP, "RHW"), 1);
    if (skip != "Driver") vekCfgAddString(VEKCFG_APP, "RHW", "Driver", 400);
    for (const char* key : {"XResolution", "YResolution", "BPP", "WindowMode", "WaitWSync", "WaitPending",
                            "DeactOff", "ActOn", "ShowShift"})
      if (skip != key) vekCfgAddInt(VEKCFG_APP, "RHW", key);
    // The values are set even for the skipped key. FailWhenAKeyIsMissing relies on that leaving
    // the key missing.
    vekCfgSetString(VEKCFG_APP, "RHW", "Driver", "fake (recording adapter)");
    vekCfgSetInt(VEKCFG_APP, "RHW", "XResolution", 640);
    vekCfgSetInt(VEKCFG_APP, "RHW", "YResolution", 480);
    vekCfgSetInt(VEKCFG_APP, "RHW", "BPP", 16);
  }
  int get(rhwDRIVER** d, rhwMODE** m, uint32_t* flags) { return rhwGetConfig(count, drivers, d, m, flags); }

  drovak::testing::Framework framework;
  rhwDRIVER* driver = nullptr;
  rhwDRIVER** drivers = nullptr;
  int32_t count = 0;
};

TEST_F(Settings, NameTheDriverModeAndFlags) {
  vekCfgSetInt(VEKCFG_APP, "RHW", "WindowMode", 1);
  // Any non-zero value counts as on, not just 1.
  vekCfgSetInt(VEKCFG_APP, "RHW", "WaitPending", 5);
  vekCfgSetInt(VEKCFG_APP, "RHW", "ActOn", 0);
  rhwDRIVER* d = nullptr;
  rhwMODE* m = nullptr;
  // ActOn is stored as 0 and ShowShift was given no value, so both bits must be cleared, while
  // 0x10003 belongs to no key and must survive.
  uint32_t flags = RHW_CFG_ACTON | RHW_CFG_SHOWSHIFT | 0x10003;  // other bits stay
  ASSERT_EQ(get(&d, &m, &flags), 1);
  EXPECT_EQ(d, driver);
  EXPECT_EQ(m, rhwFindMode(driver, 640, 480, 16));
  EXPECT_EQ(flags, RHW_CFG_WINDOWMODE | RHW_CFG_WAITPENDING | 0x10003);
}

TEST_F(Settings, FailWhenTheyNameNoDriver) {
  struct Case {
    const char* what;
    const char* driverName;
    int32_t bpp;
  } cases[] = {
      {"letter case differs", "Fake (recording adapter)", 16},
      {"unknown driver", "other", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vekCfgSetString(VEKCFG_APP, "RHW", "Driver", c.driverName);
    vekCfgSetInt(VEKCFG_APP, "RHW", "BPP", c.bpp);
    // Both start non-null, so the null expected in m below shows that a failed call resets it.
    rhwDRIVER* d = driver;
    rhwMODE* m = driver->modes[0];
    uint32_t flags = 0;
    EXPECT_EQ(get(&d, &m, &flags), 0);
    EXPECT_EQ(m, nullptr);
  }
}

// A size the driver does not offer (another monitor, a smaller desktop)
// takes the driver's nearest mode: nearest in width plus height, then in
// depth, the first of equals; a warning names both.
TEST_F(Settings, ASizeNotOfferedFallsBackToTheNearestMode) {
  // The driver offers 640x480x32, 640x480x16 and 800x600x32.
  struct Case {
    // The three values written to the settings.
    int32_t width, height, bpp;
    rhwMODE* expected;
    const char* warning;  // "" when the mode is offered
  };
  // The third case needs 64-bit distances: 800x600 lies 4294965894 away and 640x480 lies
  // 4294966174, both beyond 32-bit signed range. The last shows size outranking depth, as
  // 640x480x16 would match the depth.
  const Case cases[] = {
      {640, 480, 16, rhwFindMode(driver, 640, 480, 16), ""},
      {1600, 1200, 32, rhwFindMode(driver, 800, 600, 32),
       "rhwGetConfig(): mode 1600x1200x32 is not offered; 800x600x32 is used"},
      {0x7FFFFFFF, 0x7FFFFFFF, 16, rhwFindMode(driver, 800, 600, 32),
       "rhwGetConfig(): mode 2147483647x2147483647x16 is not offered; 800x600x32 is used"},
      {700, 500, 16, rhwFindMode(driver, 640, 480, 16),  // 80 from 640x480, 200 from 800x600
       "rhwGetConfig(): mode 700x500x16 is not offered; 640x480x16 is used"},
      {640, 480, 24, rhwFindMode(driver, 640, 480, 32),  // 8 bits from both depths: the first
       "rhwGetConfig(): mode 640x480x24 is not offered; 640x480x32 is used"},
      {800, 600, 16, rhwFindMode(driver, 800, 600, 32),
       "rhwGetConfig(): mode 800x600x16 is not offered; 800x600x32 is used"},
  };
  // Collects the warnings so their exact text can be compared; the loop empties it before each
  // case.
  drovak::testing::Reports reports(drovak::testing::Channels::kVekWarnings);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    reports.warnings.clear();
    vekCfgSetInt(VEKCFG_APP, "RHW", "XResolution", c.width);
    vekCfgSetInt(VEKCFG_APP, "RHW", "YResolution", c.height);
    vekCfgSetInt(VEKCFG_APP, "RHW", "BPP", c.bpp);
    rhwDRIVER* d = nullptr;
    rhwMODE* m = nullptr;
    uint32_t flags = 0;
    EXPECT_EQ(get(&d, &m, &flags), 1);
    EXPECT_EQ(d, driver);
    // Stops if the table names a mode the fake driver lacks, which would make the comparison below
    // meaningless.
    ASSERT_NE(c.expected, nullptr);
    EXPECT_EQ(m, c.expected);
    // Compares the whole list, so an offered mode must give no warning and a replaced one exactly
    // one.
    EXPECT_EQ(reports.warnings, c.warning[0] ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
  }
  reports.release();
  // A driver without modes has no nearest one.
  rhwDRIVER bare{};
  // Both the mode array and the count are zero, so the search ends without a candidate.
  EXPECT_EQ(rhwFindNearestMode(&bare, 640, 480, 32), nullptr);
}

TEST_F(Settings, FailWhenAKeyIsMissing) {
  for (const char* key : {"Driver", "XResolution", "YResolution", "BPP"}) {
    SCOPED_TRACE(key);
    // A restart gives a store without the section, the way to get rid of a key already added. The
    // driver list from SetUp stays in use.
    framework.stop();
    ASSERT_TRUE(framework.start({})) << framework.failure();
    writeSettings(key);
    rhwDRIVER* d = nullptr;
    rhwMODE* m = nullptr;
    // Starts with a bit set to show that the flags are worked out before the driver and size are
    // looked up, and so even when the call fails.
    uint32_t flags = RHW_CFG_WINDOWMODE;
    EXPECT_EQ(get(&d, &m, &flags), 0);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(flags, 0u);  // the flag keys read as they are
  }
}

// A name longer than a driver's is no driver, even when it begins with one.
TEST_F(Settings, ALongDriverNameIsRefusedNotCut) {
  // The manager holds pointers to the fake's records, so it must let go before they are cleared.
  rhwTerm();
  rec.drivers.clear();
  // 255 characters and the terminator fill a driver name's 256 bytes exactly, the longest name
  // that can match.
  std::string longest(RHW_NAME_SIZE - 1, 'n');
  addStandardDriver(longest.c_str());
  ASSERT_EQ(rhwInit(), 1);
  count = rhwGetDrivers(&drivers);
  rhwDRIVER* d = nullptr;
  rhwMODE* m = nullptr;
  uint32_t flags = 0;
  vekCfgSetString(VEKCFG_APP, "RHW", "Driver", longest.c_str());
  EXPECT_EQ(get(&d, &m, &flags), 1);
  // One extra character is the critical case: 256 still fit the reader's buffer of 257, so the
  // length check must refuse them. Cut to 255 they would equal the real name.
  for (size_t extra : {1u, 2u, 100u}) {
    SCOPED_TRACE(extra);
    vekCfgSetString(VEKCFG_APP, "RHW", "Driver", (longest + std::string(extra, 'n')).c_str());
    EXPECT_EQ(get(&d, &m, &flags), 0);
    EXPECT_EQ(d, nullptr);
  }
}

TEST_F(Settings, AMonitorOutsideTheTableIsIgnored) {
  vekCfgAddInt(VEKCFG_APP, "RHW", "Monitor");
  struct Case {
    // Two displays make 0 and 1 valid. 2 is the first index past the installed ones and 10 the
    // first past the table's capacity.
    int32_t monitor, expected;
  } cases[] = {{1, 1}, {0, 0}, {2, 0}, {-1, 0}, {10, 0}, {0x7FFFFFFF, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monitor);
    // Reset for each case, so an ignored value shows as 0 and not as the index of the case before.
    driver->monitorIndex = 0;
    vekCfgSetInt(VEKCFG_APP, "RHW", "Monitor", c.monitor);
    rhwDRIVER* d = nullptr;
    rhwMODE* m = nullptr;
    uint32_t flags = 0;
    EXPECT_EQ(get(&d, &m, &flags), 1);
    EXPECT_EQ(driver->monitorIndex, c.expected);
    // Copies the monitor's handle through the index, so the check below shows which table entry
    // was really used.
    rhwUpdateWindowModes();  // and the table stays in bounds
    EXPECT_EQ(driver->monitor, winDisplayHandle(c.expected));
  }
}

TEST_F(Settings, WindowModeSwitches) {
  int32_t value = -1;
  // The toggle treats any non-zero value as on: 7 becomes 0, and the second call makes it 1, not
  // 7.
  vekCfgSetInt(VEKCFG_APP, "RHW", "WindowMode", 7);
  EXPECT_EQ(rhwSetWindowMode(2), 1);
  EXPECT_EQ(rhwSetWindowMode(2), 1);
  ASSERT_EQ(vekCfgGetInt(VEKCFG_APP, "RHW", "WindowMode", &value), 1);
  EXPECT_EQ(value, 1);  // toggled twice: on as before
  // Operation 1 switches window mode off, 0 switches it on and 2 toggles.
  EXPECT_EQ(rhwSetWindowMode(1), 1);
  ASSERT_EQ(vekCfgGetInt(VEKCFG_APP, "RHW", "WindowMode", &value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(rhwSetWindowMode(2), 1);
  ASSERT_EQ(vekCfgGetInt(VEKCFG_APP, "RHW", "WindowMode", &value), 1);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(rhwSetWindowMode(0), 1);
  // Operations outside 0 to 2 are refused before the setting is read.
  EXPECT_EQ(rhwSetWindowMode(3), 0);
  EXPECT_EQ(rhwSetWindowMode(-1), 0);
}

}  // namespace
}  // namespace rhwtest
