// The whole process in-process and headless: start-up to the running game and
// the shutdown, a close while the start-up still runs, and "Quit" from the
// command file. The loop hook watches the start-up and scripts the close.
#include "game/start/gm_start_local.h"
#include "game/start/gm_start_testface.h"

#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "game/config/gm_config_testface.h"
#include "gamelib/vekgame.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "platform/win/winwindow.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The demo database, the textures of its car prototypes, message scripts and
// faces of the build's data folder.
#define DATA_PATH_LINES "Texturepath = \"" DEMO_TEXTURE_DIR "\"\nScriptPath = \"" DEMO_SCRIPT_DIR "\"\n"
const std::string kConfig =
    "Database = \"" DEMO_MODEL_DIR "/" DEMO_MAIN_DB "\"\n" DATA_PATH_LINES DEMO_CONFIG_PROFILE_LINES;

// What the hook saw.
int32_t g_runningPass = -1;   // the first pass without '&STA'
int32_t g_stageAtClose = -1;  // the stage when the close was scripted
uint32_t g_closeAtPass = 0;
bool g_closeWhenRunning = false;
// What the running game had of the demo data's lists.
int32_t g_demoLaps = -1;
bool g_demoCurve = false;
bool g_databaseRoot = false;
bool g_windowShown = false;  // the main window when the game runs

void closeEvent() {
  winEVENT e;
  e.kind = WIN_EVENT_CLOSE;
  winPushEvent(e);
}

void watchStartup(uint32_t pass) {
  const bool startup = gmpFindAddress(GM_ADR_STARTUP, 0) != nullptr;
  if (!startup && g_runningPass < 0) {
    g_runningPass = static_cast<int32_t>(pass);
    vekCfgGetInt(VEKCFG_SESSION, "demo_tuning", DEMO_SLIDER_LAPS, &g_demoLaps);
    g_demoCurve = gmcFindSpline("demo") && *gmcFindSpline("demo");
    g_databaseRoot = modGetDBRoot() != nullptr;
    g_windowShown = winIsWindowVisible(_gmMainWindow) != 0;
    if (g_closeWhenRunning) closeEvent();
  }
  if (!g_closeWhenRunning && pass == g_closeAtPass && startup) {
    g_stageAtClose = _gmStartupStage();
    closeEvent();
  }
  // A start-up that never ends would hang the test: end it here.
  if (pass > 1000) _gmQuitFlag = 1;
}

class Process : public ::testing::Test {
 protected:
  void SetUp() override {
    g_runningPass = g_stageAtClose = -1;
    g_closeAtPass = 0;
    g_closeWhenRunning = false;
    g_demoLaps = -1;
    g_demoCurve = g_databaseRoot = g_windowShown = false;
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    config_ = drovak::testing::scratchDir("process/" + name);
    fs::remove_all(config_);
    fs::create_directories(config_);
    write(GM_CONFIG_GM, kConfig);
    _gmSetLoopHook(watchStartup);
  }
  void TearDown() override {
    _gmSetLoopHook(nullptr);
    winClearEvents();
  }
  void write(const char* name, const std::string& text) {
    std::ofstream(config_ + "/" + name, std::ios::binary) << text;
  }
  std::string log() const {
    std::ifstream in(config_ + "/" GM_LOG_FILE, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int run() {
    const std::string commandLine = "-ini \"" + config_ + "\"";
    vekApp.Init(commandLine.c_str());
    int rc = gmcInitPreset();
    vekApp.Term();
    _gmcResetOptions();
    return rc;
  }
  std::string config_;
};

}  // namespace

TEST_F(Process, StartsUpToRunningAndShutsDownOnClose) {
  write(GM_AUTOEXEC_GM, "");
  g_closeWhenRunning = true;
  EXPECT_EQ(run(), 0);
  EXPECT_GE(g_runningPass, 0) << "the start-up never ended";
  EXPECT_EQ(_gmStartupStage(), GM_STAGE_LAST);
  EXPECT_TRUE(g_windowShown) << "the main window is shown once the start-up has run";
  const std::string text = log();
  for (const char* line : {"GM_EVENT_VEK_INIT return code: 1", "GM_EVENT_READ_CONFIG return code: 1",
                           "GM_EVENT_CREATE_GMP return code: 1", "_gmMainLoop: starting 0"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("Start-up failed"), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(config_ + "/" GM_SETTINGS_FILE));
  EXPECT_EQ(gmpFindAddress(GM_ADR_STARTUP, 0), nullptr);
}

// A close during the start-up ends the loop; '&STA' goes without a failure
// report and only the stages reached are torn down.
TEST_F(Process, CloseDuringStartupEndsWithoutAFailure) {
  write(GM_AUTOEXEC_GM, "");
  g_closeAtPass = 1;
  EXPECT_EQ(run(), 0);
  EXPECT_LT(g_runningPass, 0) << "the start-up should not have ended";
  EXPECT_GT(g_stageAtClose, 0);
  EXPECT_LT(g_stageAtClose, GM_STAGE_LAST);
  EXPECT_EQ(log().find("Start-up failed"), std::string::npos) << log();
  EXPECT_TRUE(fs::exists(config_ + "/" GM_SETTINGS_FILE));
}

TEST_F(Process, QuitInTheCommandFileEndsTheGame) {
  write(GM_AUTOEXEC_GM, "Quit\n");
  g_closeAtPass = UINT32_MAX;  // only the command file closes
  EXPECT_EQ(run(), 0);
  const std::string text = log();
  EXPECT_NE(text.find("Loading " GM_AUTOEXEC_GM), std::string::npos) << text;
  EXPECT_EQ(text.find("Start-up failed"), std::string::npos) << text;
  EXPECT_EQ(text.find("Unknown command"), std::string::npos) << text;
}

// With no config.gm of its own the game reads the demo data's: the start-up
// runs every stage to the last, with the database, the slider files in store
// 3 and the curves; the shutdown frees them.
TEST_F(Process, StartsOnTheDemoData) {
  fs::remove(config_ + "/" GM_CONFIG_GM);
  write(GM_AUTOEXEC_GM, "");
  g_closeWhenRunning = true;
  EXPECT_EQ(run(), 0);
  EXPECT_GE(g_runningPass, 0) << log();
  EXPECT_EQ(_gmStartupStage(), GM_STAGE_LAST);
  EXPECT_EQ(log().find("Start-up failed"), std::string::npos) << log();
  EXPECT_EQ(g_demoLaps, DEMO_SLIDER_LAPS_VALUE);
  EXPECT_TRUE(g_demoCurve);
  EXPECT_TRUE(g_databaseRoot);
  EXPECT_EQ(modGetDBRoot(), nullptr);
  EXPECT_EQ(gmcFindSpline("demo"), nullptr);
}

// The failing stage's code in the report; the stages below it are undone.
TEST_F(Process, FailingStagesReportTheirCodes) {
  struct Case {
    const char* config;
    const char* report;
    int code;
  };
  const Case cases[] = {
      {"Database = \"Models/none.qv\"\n", "code 531", 531},
      {"Database = \"Models/main.qv\"\n" DATA_PATH_LINES DEMO_CONFIG_PROFILE_LINES "Set \"NoSuchKey\" 1\n",
       "code 602", 602},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    write(GM_CONFIG_GM, c.config);
    write(GM_AUTOEXEC_GM, "");
    g_runningPass = -1;
    g_closeAtPass = UINT32_MAX;
    EXPECT_EQ(run(), c.code);
    EXPECT_NE(log().find(std::string("Start-up failed at stage ")), std::string::npos) << log();
    EXPECT_NE(log().find(c.report), std::string::npos) << log();
    EXPECT_EQ(modGetDBRoot(), nullptr);
  }
}
