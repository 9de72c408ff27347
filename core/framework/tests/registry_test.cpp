/*
 * Tests how vekInitApp fills the registry and the vekREGINFO record, and how the stores then
 * follow the start-up flags through vekInit and vekTerm. The fixture removes the registry key and
 * collects log lines in g_log, so a test can check the stored values and also which steps were
 * reported. The store tests call vekInitApp first, for the flags and file paths, then vekInit to
 * open the stores and vekTerm to close them. Flags and log callback are process-wide, so TearDown
 * resets them; files are not cleared, so tests remove the ones they depend on.
 */
#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "platform/win/winbox.h"
#include "platform/win/winpath.h"
#include "platform/win/winregistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* SHARED = "SOFTWARE\\Vekstan Studio\\VEK Shared";
constexpr const char* APPKEY = "SOFTWARE\\Vekstan Studio\\Racer\\1.0";

std::vector<std::string> g_log;
// Null text is stored as an empty line, since building a std::string from null is undefined.
int logCB(uint32_t, const char* t) {
  g_log.emplace_back(t ? t : "");
  return 1;
}

// Compares whole lines, so the caller must include the closing newline; loggedPart needs only a
// fragment.
bool logged(const std::string& line) {
  for (const std::string& l : g_log)
    if (l == line) return true;
  return false;
}

bool loggedPart(const std::string& part) {
  for (const std::string& l : g_log)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    winSetHeadless(1);
    winRegDeleteKey("SOFTWARE\\Vekstan Studio");
    winRegReload();
    g_log.clear();
    vekSetLogCB(logCB);
    vekSetLogLevel(8);
  }
  void TearDown() override {
    vekSetLogCB(nullptr);
    vekSetLogLevel(0);
    vekSetStartupFlags(0);
  }
};

}  // namespace

TEST_F(Registry, QuietSetUpWritesDefaultsInTheUsersFolders) {
  ASSERT_EQ(vekInitApp("Racer", "1.0", VEK_INIT_APP_STORE | VEK_INIT_QUIET), 1);
  EXPECT_EQ(vekGetStartupFlags(), VEK_INIT_APP_STORE | VEK_INIT_QUIET);
  EXPECT_TRUE(logged("vekInitApp(): full states 3\n"));
  // The same pointer is read again after the second vekInitApp, so the test relies on the record
  // being refilled in place.
  const vekREGINFO* reg = vekGetRegInfo();
  std::string home = winConfigHome();
  EXPECT_EQ(std::string(reg->configFilesDir), home + "\\Vekstan Studio\\");
  EXPECT_EQ(std::string(reg->commonConfig), home + "\\Vekstan Studio\\common.vek");
  EXPECT_EQ(std::string(reg->appConfig), home + "\\Vekstan Studio\\Racer_1.0.vek");
  EXPECT_EQ(std::string(reg->localFilesTbl), home + "\\Vekstan Studio\\DataFiles");
  EXPECT_EQ(std::string(reg->sharedFilesDir), "");  // empty stays without delimiter
  EXPECT_EQ(std::string(reg->installPath), winProgramDir() + "\\");
  EXPECT_EQ(std::string(reg->sourcePath), reg->installPath);
  EXPECT_EQ(reg->sharedVersion, 4u);
  EXPECT_EQ(reg->appVersion, 4u);
  uint32_t version = 0;
  EXPECT_TRUE(winRegGetDword(SHARED, "vekVersion", &version));
  EXPECT_EQ(version, 4u);
  std::string text;
  EXPECT_TRUE(winRegGetText(APPKEY, "ConfigFile", &text));
  EXPECT_EQ(text, "Racer_1.0.vek");
  EXPECT_TRUE(logged("Reg: store ConfigFile\n"));

  // Values already there are kept; an old version is raised.
  winRegSetText(SHARED, "ConfigFile", "mine.vek");
  // 2 is below the 4 stored by the first run, so the second run has to raise it and log the
  // update.
  winRegSetDword(APPKEY, "vekVersion", 2);
  // Without this, the "Reg: store ConfigFile" line of the first run would still be there and fail
  // the last check.
  g_log.clear();
  ASSERT_EQ(vekInitApp("Racer", "1.0", VEK_INIT_APP_STORE), 1);  // not quiet: all present now
  EXPECT_EQ(std::string(reg->commonConfig), home + "\\Vekstan Studio\\mine.vek");
  EXPECT_TRUE(logged("Reg: vekVersion updated\n"));
  EXPECT_FALSE(logged("Reg: store ConfigFile\n"));
}

TEST_F(Registry, FlagsSelectTheSteps) {
  struct Case {
    uint32_t flags;
    const char* steps;
  };
  const Case cases[] = {{0x108, "0"},       {0x08, "0"},        {0x04 | 0x40, "1"}, {0x10 | 0x40, "1"},
                        {0x02 | 0x40, "2"}, {0x20 | 0x40, "3"}, {0x01 | 0x40, "1"}};
  for (const Case& c : cases) {
    // Several cases expect the same number, so a line left by an earlier case could pass for this
    // one's.
    g_log.clear();
    vekInitApp(nullptr, nullptr, c.flags);
    EXPECT_TRUE(logged(std::string("vekInitApp(): full states ") + c.steps + "\n")) << c.flags;
    EXPECT_EQ(vekGetStartupFlags(), c.flags);
  }
}

TEST_F(Registry, MissingKeyWithoutQuietEndsTheProgramWithTheOneExitCode) {
  // In this style the child process starts the test binary afresh, so SetUp runs there again
  // before vekInitApp ends it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(vekInitApp("Racer", "1.0", VEK_INIT_SHARED_KEY), ::testing::ExitedWithCode(VEK_EXIT_FATAL), "");
}

TEST_F(Registry, StoresFollowTheStartUpFlagsThroughInitAndTerm) {
  ASSERT_EQ(vekInitApp("Racer", "2.0", VEK_INIT_APP_STORE | VEK_INIT_COMMON_STORE | VEK_INIT_QUIET), 1);
  std::string appFile = vekGetRegInfo()->appConfig;
  // With the file gone, finding it after vekInit proves that vekInit created it.
  winRemove(appFile.c_str());
  ASSERT_EQ(vekInit("Racer"), 1);
  EXPECT_TRUE(winExists(appFile.c_str()));  // created at start
  EXPECT_TRUE(winExists(vekGetRegInfo()->commonConfig));
  EXPECT_STREQ(vekCfgGetStore(VEKCFG_APP)->title, "Racer");
  vekCfgAddSection(VEKCFG_APP, "Game");
  vekCfgAddInt(VEKCFG_APP, "Game", "Laps");
  vekCfgSetInt(VEKCFG_APP, "Game", "Laps", 7);
  vekTerm();  // saved, with the former file kept as ".bak"
  EXPECT_TRUE(winExists((appFile + ".bak").c_str()));

  ASSERT_EQ(vekInit("Racer"), 1);
  int32_t laps = 0;
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, "Game", "Laps", &laps), 1);
  EXPECT_EQ(laps, 7);
  vekCfgSetInt(VEKCFG_APP, "Game", "Laps", 9);
  // Added while 9 is only in memory, so vekTerm drops it and the next vekInit reads 7 back from
  // the file.
  vekSetStartupFlags(vekGetStartupFlags() | VEK_INIT_NO_SAVE);
  vekTerm();  // not saved
  vekSetStartupFlags(vekGetStartupFlags() & ~VEK_INIT_NO_SAVE);
  ASSERT_EQ(vekInit("Racer"), 1);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, "Game", "Laps", &laps), 1);
  EXPECT_EQ(laps, 7);
  vekSetStartupFlags(0);
  vekTerm();
  EXPECT_EQ(vekCfgGetStore(VEKCFG_APP), nullptr);
}

// A folder in the place of the application's store file: the store runs on
// its defaults and vekTerm does not try to save over the folder.
TEST_F(Registry, AppStoreFileThatCannotBeReadIsNotSavedOverAtTerm) {
  ASSERT_EQ(vekInitApp("Racer", "3.0", VEK_INIT_APP_STORE | VEK_INIT_QUIET), 1);
  std::string appFile = vekGetRegInfo()->appConfig;
  winRemove(appFile.c_str());
  ASSERT_EQ(winMkdirs(appFile.c_str()), 0);
  g_log.clear();
  ASSERT_EQ(vekInit("Racer"), 1);
  EXPECT_TRUE(loggedPart("is a folder"));
  EXPECT_STREQ(vekCfgGetStore(VEKCFG_APP)->title, "Racer");
  vekCfgAddSection(VEKCFG_APP, "Game");
  vekTerm();
  EXPECT_TRUE(winIsDirectory(appFile.c_str()));
  EXPECT_FALSE(loggedPart("could not be saved"));
  EXPECT_FALSE(winExists((appFile + ".damaged").c_str()));
  // SetUp clears only the registry, so the folder would otherwise still stand in the store file's
  // place on a later run.
  winRemove(appFile.c_str());
}
