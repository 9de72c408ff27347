// The jobs as a user drives them through the scripted front end of the
// dialog model: an install folder fixture with a stub game, the program
// folder's settings file and language table, a configuration folder given
// with -ini as the game takes it.
#include "setup/setup.h"

#include "core/framework/vekapp.h"
#include "platform/win/winbox.h"
#include "platform/win/windialog.h"
#include "platform/win/winregistry.h"
#include "testing/scratch.h"
#include "tools/strtab_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using drovak::testing::readText;
using drovak::testing::scratchDir;
using drovak::testing::writeText;

namespace {

std::vector<std::string> g_boxes;

void boxSeen(const char* text, const char*, uint32_t, int) { g_boxes.push_back(text); }

class SetupJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratchDir("jobs/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    program_ = scratchDir(root_.substr(drovak::testing::scratchRoot().size() + 1) + "/install");
    config_ = root_ + "/config";
    fs::create_directories(config_);
    writeText(program_ + "/" SETUP_INI_FILE, "[DKSetup]\r\nLanguage=English\r\nBuild=9.87.6543\r\n");
    std::vector<StrTabEntry> texts = {{1, 0, "Drovak Setup"},  {2, 0, "Build %s"},    {10, 0, "Default"},
                                      {11, 0, "%d Hz"},        {500, 0, "no start"},  {502, 0, "game: %s"},
                                      {503, 0, "program: %s"}, {504, 0, "not found"}, {506, 0, "no script"},
                                      {600, 0, "profiles"},    {601, 0, "ghosts"},    {602, 0, "faces"}};
    for (int id = 1000; id <= 1032; ++id) texts.push_back({uint32_t(id), 0, "text " + std::to_string(id)});
    StrTabWriter w;
    w.header(0x10000);
    w.key(0x1234, 7);
    w.language("English");
    w.data(texts);
    ASSERT_TRUE(w.save((program_ + "/English.tbl").c_str()));
    gameOut_ = root_ + "/game.txt";
    stub(program_ + "/" SETUP_GAME_PROGRAM, "printf '%s|' \"$PWD\" \"$@\" > \"" + gameOut_ + "\"\n");
    winRegDeleteValue(SETUP_REG_KEY, SETUP_REG_INSTALL);
    g_boxes.clear();
    previous_ = winSetBoxObserver(boxSeen);
    winDialogClearScript();
  }
  void TearDown() override {
    winSetBoxObserver(previous_);
    winDialogClearScript();
  }

  static void stub(const std::string& path, const std::string& body) {
    writeText(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
  }

  int run(const std::string& option, std::initializer_list<const char*> script = {}) {
    for (const char* line : script) winDialogPushScript(line);
    VEKCommandLine cl;
    cl.Parse((option + " -ini " + config_).c_str());
    return setupMain(&cl, program_);
  }

  // A file a child writes, once it is there.
  static std::string waitFor(const std::string& path) {
    for (int i = 0; i < 600 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return readText(path);
  }

  std::string root_, program_, config_, gameOut_;
  winBoxObserver previous_ = nullptr;
};

}  // namespace

TEST_F(SetupJobs, NoOptionDoesNothing) {
  writeText(config_ + "/game_dbg.log", "x");
  EXPECT_EQ(run(""), 0);
  EXPECT_TRUE(fs::exists(config_ + "/game_dbg.log"));
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(SetupJobs, PlayStartsTheGameInItsFolderWithTheConfigurationFolder) {
  EXPECT_EQ(run("-startup", {"press 1000"}), 0);
  EXPECT_EQ(waitFor(gameOut_), fs::canonical(program_).string() + "|-ini|" + config_ + "|");
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(SetupJobs, FailedStartShows502AndTheLauncherStays) {
  // A game whose interpreter is missing cannot start.
  writeText(program_ + "/" SETUP_GAME_PROGRAM, "#!/nonexistent/interpreter\n");
  EXPECT_EQ(run("-startup", {"press 1000", "press 1002", "press 1008"}), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].rfind("game: 2 (", 0), 0u) << g_boxes[0];
}

TEST_F(SetupJobs, GraphicsButtonStartsTheGameWithShift) {
  EXPECT_EQ(run("-startup", {"press 1006", "press 1008"}), 0);
  EXPECT_EQ(waitFor(gameOut_), fs::canonical(program_).string() + "|-shift|-ini|" + config_ + "|");
}

TEST_F(SetupJobs, GraphicsDialogWaitsForTheGame) {
  EXPECT_EQ(run("-install", {"press 1014"}), 0);
  // The dialog closed only after the game had ended: its output is there.
  EXPECT_TRUE(fs::exists(gameOut_));
  EXPECT_NE(readText(gameOut_).find("|-shift|"), std::string::npos);
}

TEST_F(SetupJobs, DocumentationGoesToXdgOpen) {
  const std::string bin = root_ + "/bin";
  const std::string out = root_ + "/docs.txt";
  stub(bin + "/xdg-open", "printf '%s' \"$1\" > \"" + out + "\"\n");
  writeText(program_ + "/Docs/index.htm", "<html></html>");
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  EXPECT_EQ(run("-startup", {"press 1004", "press 1008"}), 0);
  EXPECT_EQ(waitFor(out), program_ + "/Docs/index.htm");
  fs::remove(out);
  EXPECT_EQ(run("-help"), 0);
  EXPECT_EQ(waitFor(out), program_ + "/Docs/index.htm");
  setenv("PATH", path.c_str(), 1);
}

TEST_F(SetupJobs, EditorReadsAndRewritesTheScript) {
  const std::string script =
      "Database = \"Models\"\nSet \"VIDEO_VSync\" 0 # sync\nSet \"DblClick\"    300\nSet \"Inp_Sync\" 0\n"
      "Set \"VIDEO_ForceRefreshRate\" 85\n";
  writeText(config_ + "/config.gm", script);
  EXPECT_EQ(run("-config", {"check 1019 1", "text 1032 450", "press 1014"}), 0);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(readText(config_ + "/config.gm"),
            "Database = \"Models\"\r\nSet \"VIDEO_VSync\" 1 # sync\r\nSet \"DblClick\"    450\r\n"
            "Set \"Inp_Sync\" 0\r\nSet \"VIDEO_ForceRefreshRate\" 85\r\n");
  // Cancel writes nothing.
  EXPECT_EQ(run("-config", {"check 1019 0", "press 1015"}), 0);
  EXPECT_NE(readText(config_ + "/config.gm").find("\"VIDEO_VSync\" 1"), std::string::npos);
}

TEST_F(SetupJobs, EditorWithoutInstallFolderReports506) {
  writeText(config_ + "/config.gm", "Set \"VIDEO_VSync\" 0\n");
  fs::remove(program_ + "/" SETUP_GAME_PROGRAM);
  EXPECT_EQ(run("-config", {"check 1019 1", "press 1014", "press 1015"}), 0);
  ASSERT_EQ(g_boxes.size(), 2u);  // on opening and on OK
  EXPECT_EQ(g_boxes[0], "no script");
  EXPECT_EQ(readText(config_ + "/config.gm"), "Set \"VIDEO_VSync\" 0\n");
}

TEST_F(SetupJobs, RemovalDialogAndSilentRemoval) {
  writeText(config_ + "/config.gm",
            "PlayerPath = \"./Players\"\nGhostPath = \"./Ghosts\"\nFacesPath = \"./Faces\"\n");
  for (const char* f : {"Drovak.vek", "Drovak.vek.bak", "game_dbg.log", "Players/a.scp", "Players/a.bak",
                        "Ghosts/t/x.scg", "Faces/f.tga"})
    writeText(config_ + "/" + f, "x");
  // Cancel: the backup and the log are gone all the same.
  EXPECT_EQ(run("-uninstall", {"press 1015"}), 0);
  EXPECT_FALSE(fs::exists(config_ + "/Drovak.vek.bak"));
  EXPECT_FALSE(fs::exists(config_ + "/game_dbg.log"));
  EXPECT_TRUE(fs::exists(config_ + "/Drovak.vek"));
  // OK with the settings box cleared: profiles and ghosts go, faces stay.
  EXPECT_EQ(run("-uninstall", {"check 1001 0", "press 1014"}), 0);
  EXPECT_TRUE(fs::exists(config_ + "/Drovak.vek"));
  EXPECT_FALSE(fs::exists(config_ + "/Players/a.scp"));
  EXPECT_FALSE(fs::exists(config_ + "/Players/a.bak"));
  EXPECT_FALSE(fs::exists(config_ + "/Ghosts/t/x.scg"));
  EXPECT_TRUE(fs::exists(config_ + "/Faces/f.tga"));
  // The silent removal takes the rest, faces too.
  EXPECT_EQ(run("-installall"), 0);
  EXPECT_FALSE(fs::exists(config_ + "/Drovak.vek"));
  EXPECT_FALSE(fs::exists(config_ + "/Faces/f.tga"));
  EXPECT_TRUE(fs::exists(config_ + "/config.gm"));
}
