// The setup program's jobs on the demo data's own layout: a data folder with
// the demo's config.gm and face pictures as the builder wrote them, a
// configuration folder with what the game saves there, the program folder
// with the builder's settings file and table beside a stub game. Each job
// runs without a display (nobody there: nothing is deleted, written or
// started) and with one (the dialogs' ImGui front end, a user's clicks and
// typing), and the three folders are compared byte for byte around it: only
// what the user asked for changes, and never the game's own data. A quit
// signal ends a waiting dialog and the game the graphics set-up started.
#include "setup/setup.h"
#include "setup/tests/setup_fixture.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "game/config/gm_config.h"
#include "game/config/gm_config_testface.h"
#include "platform/win/windialog_testface.h"
#include "platform/win/winquit.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using drovak::testing::FolderBytes;
using drovak::testing::folderBytes;
using drovak::testing::folderChanges;
using drovak::testing::readText;
using drovak::testing::writeText;

namespace {

const fs::path kData = DROVAK_DATA_DIR;
// The SDL key codes of Enter and Esc are their characters.
constexpr int32_t kKeyEnter = '\r', kKeyEscape = 27;

// What the game saves in its configuration folder, and what it keeps there
// that no removal touches.
const char* const kSaved[] = {"Drovak.vek",         "Drovak.vek.bak",     "game_dbg.log",
                              "Players/Player.scp", "Players/Player.bak", "Ghosts/beach/best.scg"};
const char* const kKept[] = {"autoexec.gm", "Players/notes.txt", "Screenshots/shot0001.png"};

std::string goneLines() {
  FolderBytes names;
  for (const char* f : kSaved) names[f] = "";
  return folderChanges(names, {});
}

// A user's action on a frame of the dialog's window.
using Act = std::function<void(winDIALOG*)>;

void clickAt(const winDIALOG* d, int id, bool square) {
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(winDialogControlPixels(d, id, &x, &y, &w, &h)) << id;
  // A check box takes the click on its square, other controls in their middle.
  winDialogClick(square ? x + h / 2 : x + w / 2, y + h / 2);
}
Act click(int id) {
  return [id](winDIALOG* d) { clickAt(d, id, false); };
}
Act tick(int id) {
  return [id](winDIALOG* d) { clickAt(d, id, true); };
}
Act type(const char* text) {
  return [text](winDIALOG*) { winDialogType(text); };
}
Act key(int32_t sdlKey) {
  return [sdlKey](winDIALOG*) { winDialogKey(sdlKey); };
}

struct Shown {
  std::vector<Act> acts;  // one every other frame from the third on
  int frames = 0;
  static void hook(winDIALOG* d, int number, void* user) {
    auto* self = static_cast<Shown*>(user);
    self->frames = number;
    const int step = number - 2;
    if (step >= 0 && step % 2 == 0 && size_t(step / 2) < self->acts.size()) self->acts[size_t(step / 2)](d);
    if (number > 200) winDialogKey(kKeyEscape);  // never waits for a user
  }
};

class SetupDemo : public SetupFixture {
 protected:
  void SetUp() override {
    SetupFixture::SetUp();
    data_ = root_ + "/data";
    fs::create_directories(data_);
    fs::copy_file(kData / GM_CONFIG_GM, data_ + "/" GM_CONFIG_GM);
    fs::copy(kData / "Faces", data_ + "/Faces", fs::copy_options::recursive);
    for (const char* f : {SETUP_INI_FILE, "English." SETUP_TABLE_EXT, SETUP_DOCS_FILE}) {
      fs::create_directories(fs::path(program_ + "/" + f).parent_path());
      fs::copy_file(kData / "Setup" / f, program_ + "/" + f, fs::copy_options::overwrite_existing);
    }
    // The desktop's opener: says what it was asked to open.
    stub(root_ + "/bin/xdg-open", "printf '%s' \"$1\" > '" + root_ + "/opened.txt'\n");
    path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (root_ + "/bin:" + path_).c_str(), 1);
    _gmcSetDataFolder(data_.c_str());
    // The fallback folder of the settings file and the log: this test's own.
    setenv("XDG_STATE_HOME", (root_ + "/state").c_str(), 1);
    for (const char* f : kSaved) writeText(config_ + "/" + f, std::string("saved ") + f);
    for (const char* f : kKept) writeText(config_ + "/" + f, std::string("kept ") + f);
  }
  void TearDown() override {
    setenv("PATH", path_.c_str(), 1);
    _gmcSetDataFolder(nullptr);
    unsetenv("XDG_STATE_HOME");
    winSetHeadless(-1);
    SetupFixture::TearDown();
  }

  struct Folders {
    FolderBytes config, data, program;
  };
  Folders snapshot() const { return {folderBytes(config_), folderBytes(data_), folderBytes(program_)}; }

  // The job with a display: the dialogs' window, the user's acts in it.
  int runShown(const std::string& option, std::vector<Act> acts) {
    Shown shown{std::move(acts)};
    winSetHeadless(0);
    winDialogSetFrameHook(Shown::hook, &shown);
    const int rc = run(option);
    winDialogSetFrameHook(nullptr, nullptr);
    winSetHeadless(-1);
    return rc;
  }

  std::string data_, path_;
};

// ---- every job, with and without a display ----------------------------------------

struct Job {
  const char* option;
  bool display;
  std::vector<Act> acts;
  std::string configChanges;  // as folderChanges says them
  bool gameStarted;
  const char* said;  // on stderr, "" for nothing asked
};

TEST_F(SetupDemo, EveryJobWithAndWithoutADisplayChangesOnlyWhatTheUserAsked) {
  const Job jobs[] = {
      // Nobody there: the launcher exits, the others cancel; only the one
      // unattended removal removes.
      {"-startup", false, {}, "", false, "nobody there to answer, 1008 taken"},
      {"-install", false, {}, "", false, "nobody there to answer, 1015 taken"},
      {"-uninstall", false, {}, "", false, "nobody there to answer, 1015 taken"},
      {"-config", false, {}, "", false, "nobody there to answer, 1015 taken"},
      {"-installall", false, {}, goneLines(), false, "is not a folder of saved data"},
      // A user at a display.
      {"-startup", true, {key(kKeyEnter)}, "", false, ""},
      {"-install", true, {click(SETUP_ID_OK)}, "", true, ""},
      {"-uninstall", true, {tick(SETUP_ID_REMOVE_FACES), click(SETUP_ID_OK)}, goneLines(), false, ""},
      // Closed: a person answered, so the backup and the log go (as when
      // the dialog opened, once); the saved data stays.
      {"-uninstall", true, {key(kKeyEscape)}, "gone Drovak.vek.bak\ngone game_dbg.log\n", false, ""},
      {"-config", true, {click(SETUP_ID_DBLCLICK), type("450"), click(SETUP_ID_OK)}, "new config.gm\n", false, ""},
      // OK with nothing changed writes nothing: no copy of the data folder's.
      {"-config", true, {click(SETUP_ID_OK)}, "", false, ""},
      {"-installall", true, {}, goneLines(), false, "is not a folder of saved data"},
      // The documentation opens either way: no dialog, nothing written.
      {"-help", false, {}, "", false, ""},
      {"-help", true, {}, "", false, ""},
  };
  // The editor's copy: the data folder's script with the double-click time
  // typed, every line otherwise as it was (its ends CR LF).
  const std::string demoScript = readText(data_ + "/" GM_CONFIG_GM);
  std::string typed450;
  for (size_t at = 0; at < demoScript.size();) {
    const size_t end = demoScript.find('\n', at);
    std::string line = demoScript.substr(at, end - at);
    if (line.rfind("Set \"DblClick\"", 0) == 0) line.replace(line.size() - 3, 3, "450");
    typed450 += line + "\r\n";
    at = end + 1;
  }
  ASSERT_NE(typed450.find("Set \"DblClick\"                       450\r\n"), std::string::npos);
  for (const Job& job : jobs) {
    SCOPED_TRACE(std::string(job.option) + (job.display ? " with a display" : " without one"));
    // Each job on the same layout afresh.
    TearDown();
    SetUp();
    const Folders before = snapshot();
    testing::internal::CaptureStderr();
    const int rc = job.display ? runShown(job.option, job.acts) : run(job.option);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 0);
    const Folders after = snapshot();
    EXPECT_EQ(folderChanges(before.config, after.config), job.configChanges) << said;
    EXPECT_EQ(folderChanges(before.data, after.data), "") << "the game's data";
    EXPECT_EQ(folderChanges(before.program, after.program), "") << "the game's folder";
    EXPECT_EQ(fs::exists(gameOut_), job.gameStarted) << said;
    EXPECT_NE(said.find(job.said), std::string::npos) << said;
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
    if (job.configChanges == "new config.gm\n") EXPECT_EQ(readText(config_ + "/" GM_CONFIG_GM), typed450);
    if (std::string(job.option) == "-help") {
      // The opener's shell makes the file before it writes the page's name.
      for (int i = 0; i < 100 && readText(root_ + "/opened.txt").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_EQ(readText(root_ + "/opened.txt"), program_ + "/" SETUP_DOCS_FILE);
    }
  }
}

// Whatever config.gm names, the removal takes only the user's saved data:
// folders outside the configuration and fallback folders (the root, the
// game's folder) are left out, and a recursive removal from the
// configuration folder does not enter the game's data lying below it.
TEST_F(SetupDemo, ConfigGmCannotLeadTheRemovalIntoTheGamesFolders) {
  const std::string nested = config_ + "/gamedata";
  fs::create_directories(nested);
  fs::rename(data_ + "/Faces", nested + "/Faces");
  writeText(nested + "/Ghosts/demo.scg", "the demo's ghost");
  _gmcSetDataFolder(nested.c_str());
  writeText(program_ + "/record.scg", "beside the game");
  writeText(program_ + "/Players/Demo.scp", "beside the game");
  writeText(config_ + "/" GM_CONFIG_GM, "GhostPath = \"./\"\nPlayerPath = \"" + program_ +
                                            "/Players\"\nFacesPath = \"/\"\nGhostPath = \"" + program_ +
                                            "\"\nFacesPath = \"Faces\"\n");
  const FolderBytes data = folderBytes(nested), program = folderBytes(program_);
  EXPECT_EQ(run("-installall"), 0);
  EXPECT_EQ(folderChanges(data, folderBytes(nested)), "") << "the game's data";
  EXPECT_EQ(folderChanges(program, folderBytes(program_)), "") << "the game's folder";
  EXPECT_FALSE(fs::exists(config_ + "/Ghosts/beach/best.scg")) << "the user's ghosts below ./ go";
  EXPECT_FALSE(fs::exists(config_ + "/Drovak.vek"));
}

// The game's folder inside the configuration folder (a user's "-ini" on
// the folder the game was unpacked to): a removal that walks the
// configuration folder never enters it, with the dialog's OK or silently.
TEST_F(SetupDemo, TheRemovalNeverEntersTheGamesFolderInsideTheConfigurationFolder) {
  // The removal dialog answered OK with every box ticked, then the silent one.
  for (const char* option : {"-uninstall", "-installall"}) {
    SCOPED_TRACE(option);
    TearDown();
    SetUp();
    const std::string inside = config_ + "/game";
    fs::copy(program_, inside, fs::copy_options::recursive);
    program_ = inside;
    for (const char* f : {"Ghosts/demo.scg", "Players/Demo.scp", "Faces/Demo.tga", "Drovak.vek"})
      writeText(program_ + "/" + f, std::string("the game's ") + f);
    writeText(config_ + "/" GM_CONFIG_GM,
              "GhostPath = \"./\"\nPlayerPath = \"./game/Players\"\n"
              "FacesPath = \"./game/Faces\"\n");
    const FolderBytes game = folderBytes(program_);
    const bool dialog = std::string(option) == "-uninstall";
    EXPECT_EQ(dialog ? run(option, {"check 1007 1", "press 1014"}) : run(option), 0);
    EXPECT_EQ(folderChanges(game, folderBytes(program_)), "") << "the game's folder";
    EXPECT_FALSE(fs::exists(config_ + "/Ghosts/beach/best.scg")) << "the user's ghosts below ./ go";
    EXPECT_FALSE(fs::exists(config_ + "/Drovak.vek"));
  }
}

// ---- the demo script and the editor ---------------------------------------------------

// The demo data's config.gm carries a line for each of the editor's
// settings, at the game's own defaults: the editor has something to change
// and the game starts as without them.
TEST(SetupDemoScript, EveryTechnicalSettingHasItsLineAtTheGamesDefault) {
  const std::string script = readText((kData / GM_CONFIG_GM).string());
  EXPECT_TRUE(setupMissingOptions(script).empty());
  int32_t values[SETUP_OPTIONS];
  for (int i = 0; i < SETUP_OPTIONS; ++i) values[i] = -12345;
  setupReadValues(script, values);
  ASSERT_TRUE(vekInit("Drovak"));
  ASSERT_EQ(gmcRegisterModuleDefaults(), 1);
  for (int i = 0; i < SETUP_OPTIONS; ++i) {
    int32_t def = -1;
    ASSERT_EQ(vekCfgGetInt(VEKCFG_APP, nullptr, setupOptions[i].key, &def), 1) << setupOptions[i].key;
    EXPECT_EQ(values[i], def) << setupOptions[i].key;
  }
  vekTerm();
}

// A setting whose line the user's script lacks cannot be changed: the
// editor names it (OK writes the others), and Cancel in that box writes
// nothing.
TEST_F(SetupDemo, TheEditorNamesTheSettingsItCannotChange) {
  const std::string script = "Set \"Inp_Sync\" 1\nSet \"DblClick\" 300\n";
  writeText(config_ + "/" GM_CONFIG_GM, script);
  winPushBoxReply(WIN_IDCANCEL);
  EXPECT_EQ(run("-config", {"check 1019 1", "text 1032 450", "press 1014", "press 1015"}), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("no line for these settings, so they stay as they are: Wait for vertical sync."),
            std::string::npos)
      << g_boxes[0];
  EXPECT_EQ(readText(config_ + "/" GM_CONFIG_GM), script);
  g_boxes.clear();
  // OK: the lines there are written; only the changed missing one is named.
  EXPECT_EQ(run("-config", {"check 1019 1", "text 1032 450", "press 1014"}), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].find("Sound"), std::string::npos) << "not changed, not named: " << g_boxes[0];
  EXPECT_EQ(readText(config_ + "/" GM_CONFIG_GM), "Set \"Inp_Sync\" 1\r\nSet \"DblClick\" 450\r\n");
  // A script with every line: nothing to name.
  g_boxes.clear();
  fs::remove(config_ + "/" GM_CONFIG_GM);
  EXPECT_EQ(run("-config", {"check 1019 1", "press 1014"}), 0);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// ---- quit signals and the game the graphics set-up started --------------------------------

// SIGTERM while the removal dialog waits for its user: the program ends at
// once, exit 0, nothing removed.
TEST_F(SetupDemo, AQuitSignalEndsTheWaitingRemovalAndRemovesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        winQuitSignalsInstall();
        const Folders before = snapshot();
        const int rc = runShown("-uninstall", {[](winDIALOG*) { raise(SIGTERM); }});
        const Folders after = snapshot();
        const bool same =
            folderChanges(before.config, after.config).empty() && folderChanges(before.data, after.data).empty();
        std::exit(rc == 0 && same ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "quit signal 15, closed");
}

// The game the graphics set-up started ends with the setup program: on a
// quit signal while it waits (the stub game sends it), and when the program
// is killed outright (its parent-death signal).
TEST_F(SetupDemo, TheGameTheGraphicsSetUpStartedEndsWithIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string pidFile = root_ + "/game.pid";
  const auto gone = [](pid_t pid) {
    for (int i = 0; i < 100; ++i) {
      // A zombie no one reaped counts as ended.
      const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
      if (stat.empty() || stat.find(") Z ") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  stub(program_ + "/" SETUP_GAME_PROGRAM, "printf '%s' $$ > '" + pidFile + "'\nkill -TERM $PPID\nexec sleep 30\n");
  EXPECT_EXIT(
      {
        winQuitSignalsInstall();
        const int rc = runShown("-install", {click(SETUP_ID_OK)});
        const pid_t game = pid_t(std::atoi(readText(pidFile).c_str()));
        std::exit(rc == 0 && game > 0 && gone(game) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "quit signal; the game it started ends too");

  fs::remove(pidFile);
  stub(program_ + "/" SETUP_GAME_PROGRAM, "printf '%s' $$ > '" + pidFile + "'\nexec sleep 30\n");
  EXPECT_EXIT(
      {
        const pid_t setup = fork();
        if (setup == 0) {
          runShown("-install", {click(SETUP_ID_OK)});
          _exit(0);
        }
        for (int i = 0; i < 400 && readText(pidFile).empty(); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const pid_t game = pid_t(std::atoi(readText(pidFile).c_str()));
        kill(setup, SIGKILL);
        waitpid(setup, nullptr, 0);
        std::exit(game > 0 && gone(game) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
