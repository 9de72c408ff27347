// The jobs as a user drives them through the scripted front end of the
// dialog model: an install folder fixture with a stub game, the program
// folder's settings file and language table, a configuration folder given
// with -ini as the game takes it.
#include "setup/setup.h"
#include "setup/tests/setup_fixture.h"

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

using SetupJobs = SetupFixture;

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

// The game's start-up dialogs want a person at a display: without one the
// graphics set-up starts nothing and waits for nothing, even when its OK is
// pressed.
TEST_F(SetupJobs, GraphicsSetUpWithoutADisplayStartsNothing) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(run("-install", {"press 1014"}), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("no display for the graphics set-up; the game is not started"), std::string::npos) << said;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(gameOut_));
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
