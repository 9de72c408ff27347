// The setup library's parts one by one: the command-line table, the settings
// file, the single instance between two processes, the install folder, the
// launcher's spawn, the editor's line rewriting and safe write, the removal.
#include "setup/setup.h"

#include "core/framework/vekapp.h"
#include "platform/win/winregistry.h"
#include "testing/killsave.h"
#include "testing/scratch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;
using drovak::testing::readText;
using drovak::testing::scratchDir;
using drovak::testing::writeText;

namespace {

int32_t stateOf(const char* text) {
  VEKCommandLine cl;
  cl.Parse(text);
  return setupStateOf(&cl);
}

void makeProgram(const std::string& path, const std::string& body) {
  writeText(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

int32_t valuesOf(const char* key, int32_t v, std::vector<int32_t>* values) {
  values->assign(SETUP_OPTIONS, 0);
  for (int i = 0; i < SETUP_OPTIONS; ++i)
    if (std::string(setupOptions[i].key) == key) (*values)[size_t(i)] = v;
  return v;
}

std::string rewritten(const std::string& script, const char* key, int32_t v) {
  std::vector<int32_t> values;
  valuesOf(key, v, &values);
  // Every other option keeps the script's own value.
  setupReadValues(script, values.data());
  valuesOf(key, v, &values);
  std::vector<int32_t> kept(SETUP_OPTIONS, 0);
  setupReadValues(script, kept.data());
  for (int i = 0; i < SETUP_OPTIONS; ++i)
    if (std::string(setupOptions[i].key) != key) values[size_t(i)] = kept[size_t(i)];
  return setupRewriteScript(script, values.data());
}

}  // namespace

TEST(SetupCommandLine, FirstOptionOfTheTableWins) {
  const struct {
    const char* line;
    int32_t state;
  } cases[] = {
      {"", SETUP_NONE},
      {"startup", SETUP_NONE},
      {"-startup", SETUP_LAUNCHER},
      {"-STARTUP", SETUP_LAUNCHER},
      {"-installall", SETUP_REMOVE_ALL},
      // "-install" is tested before "-installall", wherever each stands.
      {"-installall -install", SETUP_GRAPHICS},
      {"-uninstall", SETUP_REMOVAL},
      {"-config -help", SETUP_DOCS},
      {"-config", SETUP_CONFIG},
      {"-startup -uninstall", SETUP_REMOVAL},
      {"-startupx", SETUP_NONE},
  };
  for (const auto& c : cases) EXPECT_EQ(stateOf(c.line), c.state) << c.line;
}

TEST(SetupIni, KeysOfItsSectionWithoutCaseElseDefaults) {
  const setupINI none = setupParseIni("");
  EXPECT_EQ(none.language, "English");
  EXPECT_EQ(none.build, "1.00.0000");
  const setupINI ini = setupParseIni(
      "[Other]\r\nLanguage=German\r\n[dksetup]\r\n  language = Russian \r\nbroken line\r\nBUILD=2.01\r\n");
  EXPECT_EQ(ini.language, "Russian");
  EXPECT_EQ(ini.build, "2.01");
  // Values longer than their fields are cut at the field's size.
  const setupINI longer = setupParseIni("[DKSetup]\nBuild=" + std::string(40, '7') + "\n");
  EXPECT_EQ(longer.build, std::string(SETUP_BUILD_MAX - 1, '7'));
}

// The settings file and the configuration script are read a whole line at a
// time: a long line before a key hides nothing, whatever its line end.
TEST(SetupIni, LongLinesHideNothing) {
  const std::string filler(10000, 'c');
  for (const char* end : {"\n", "\r\n"}) {
    const std::string e = end;
    const setupINI ini = setupParseIni("; " + filler + e + "[DKSetup]" + e + "Other=" + filler + e +
                                       "Language=German" + e + filler);
    EXPECT_EQ(ini.language, "German");
    int32_t values[SETUP_OPTIONS];
    for (int32_t& v : values) v = -1;
    const std::string script = "# " + filler + e + "Set \"VIDEO_VSync\" 1" + e + "# " + filler;
    setupReadValues(script, values);
    int32_t vsync = -2;
    for (int i = 0; i < SETUP_OPTIONS; ++i)
      if (std::string(setupOptions[i].key) == "VIDEO_VSync") vsync = values[i];
    EXPECT_EQ(vsync, 1);
    EXPECT_EQ(setupRewriteScript(script, values),
              "# " + filler + "\r\nSet \"VIDEO_VSync\" 1\r\n# " + filler + "\r\n");
  }
}

TEST(SetupInstance, SameJobRaisesTheFirstAnotherRunsBeside) {
  const std::string name = "DKSetupTest." + std::to_string(getpid());
  ASSERT_FALSE(setupInstanceClaim(SETUP_LAUNCHER, name.c_str()));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A second launcher ends; a removal runs beside it; junk is dropped.
    const bool same = setupInstanceClaim(SETUP_LAUNCHER, name.c_str());
    const bool other = setupInstanceClaim(SETUP_REMOVAL, name.c_str());
    _exit((same ? 1 : 0) | (other ? 0 : 2));
  }
  static int raised = 0;
  raised = 0;
  int status = 0;
  for (int i = 0; i < 2000 && waitpid(child, &status, WNOHANG) == 0; ++i) {
    setupInstancePoll(SETUP_LAUNCHER, [] { ++raised; });
    usleep(2000);
  }
  setupInstanceRelease();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(raised, 1);
}

// An abstract name is anyone's to bind: a process of another user that
// listens under it and answers "same job" is not believed, and its asking
// raises nothing here. (The other user is made by dropping root's effective
// user id, which the peer's credentials carry: root only.)
TEST(SetupInstance, AnotherUsersListenerIsNotBelieved) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string name = "DKSetupTest.peer." + std::to_string(getpid());
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t squatter = fork();
  ASSERT_GE(squatter, 0);
  if (squatter == 0) {
    // Binds and listens as another user under this user's name; answers
    // every asker "same job, come to the front".
    if (seteuid(65534) != 0 || setupInstanceClaim(SETUP_LAUNCHER, name.c_str())) _exit(9);
    (void)!write(ready[1], "r", 1);
    for (int i = 0; i < 2500; ++i) {
      setupInstancePoll(SETUP_LAUNCHER, nullptr);
      usleep(2000);
    }
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  testing::internal::CaptureStderr();
  const bool ended = setupInstanceClaim(SETUP_LAUNCHER, name.c_str());
  const std::string said = testing::internal::GetCapturedStderr();
  kill(squatter, SIGKILL);
  waitpid(squatter, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  setupInstanceRelease();
  EXPECT_FALSE(ended) << "another user's word ended this instance";
  EXPECT_NE(said.find("runs as user 65534, not as this user"), std::string::npos) << said;
}

TEST(SetupFolders, InstallFolderHoldsTheGame) {
  fs::remove_all(scratchDir("folders"));
  const std::string program = scratchDir("folders/program");
  const std::string installed = scratchDir("folders/installed");
  winRegDeleteValue(SETUP_REG_KEY, SETUP_REG_INSTALL);
  EXPECT_EQ(setupInstallFolder(program), "");  // no game beside the program
  makeProgram(program + "/" SETUP_GAME_PROGRAM, "exit 0\n");
  EXPECT_EQ(setupInstallFolder(program), program);
  ASSERT_TRUE(winRegSetText(SETUP_REG_KEY, SETUP_REG_INSTALL, (installed + "/").c_str()));
  EXPECT_EQ(setupInstallFolder(program), "");
  makeProgram(installed + "/" SETUP_GAME_PROGRAM, "exit 0\n");
  EXPECT_EQ(setupInstallFolder(program), installed);
  winRegDeleteValue(SETUP_REG_KEY, SETUP_REG_INSTALL);
}

TEST(SetupLaunch, SpawnsWithArgvInTheFolderAndWaits) {
  const std::string dir = scratchDir("launch");
  const std::string out = dir + "/out.txt";
  makeProgram(dir + "/stub", "printf '%s|' \"$PWD\" \"$@\" > \"" + out + "\"\n");
  const int pid = setupSpawn(dir + "/stub", {"-shift", "a b", "$HOME;x"}, dir);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(setupWaitChild(pid, 30));
  EXPECT_EQ(readText(out), fs::canonical(dir).string() + "|-shift|a b|$HOME;x|");
  // A name that is not absolute is never searched for.
  EXPECT_EQ(setupSpawn("stub", {}, dir), -1);
  EXPECT_EQ(setupSpawn(dir + "/missing", {}, dir), -1);
  // A child that does not end is not waited on past the bound.
  makeProgram(dir + "/sleeper", "exec sleep 30\n");
  const int sleeper = setupSpawn(dir + "/sleeper", {}, dir);
  ASSERT_GT(sleeper, 0);
  EXPECT_FALSE(setupWaitChild(sleeper, 0));
  kill(sleeper, SIGKILL);
  EXPECT_TRUE(setupWaitChild(sleeper, 30));
}

TEST(SetupEditor, LinesRewrittenInPlace) {
  const struct {
    const char* script;
    const char* key;
    int32_t value;
    const char* expected;
  } cases[] = {
      // The value keeps its place; the line keeps its length.
      {"Set \"VIDEO_VSync\" 0\n", "VIDEO_VSync", 1, "Set \"VIDEO_VSync\" 1\r\n"},
      {"Set \"DblClick\"    300\n", "DblClick", 450, "Set \"DblClick\"    450\r\n"},
      {"Set \"DblClick\" 300   \n", "DblClick", 45, "Set \"DblClick\"     45\r\n"},
      {"set  \"alt+enter\" 0\n", "Alt+Enter", 1, "set  \"alt+enter\" 1\r\n"},
      // Not a setting line of the table: left as it is.
      {"Set \"VIDEO_VSync \" 0\n", "VIDEO_VSync", 1, "Set \"VIDEO_VSync \" 0\r\n"},
      {"Set \"VIDEO_VSync\"0\n", "VIDEO_VSync", 1, "Set \"VIDEO_VSync\"0\r\n"},
      {"Setx \"VIDEO_VSync\" 0\n", "VIDEO_VSync", 1, "Setx \"VIDEO_VSync\" 0\r\n"},
      {"# Set \"VIDEO_VSync\" 0\n", "VIDEO_VSync", 1, "# Set \"VIDEO_VSync\" 0\r\n"},
      // Line ends: LF becomes CR LF, CR LF stays, a last line gets one.
      {"a\nSet \"VIDEO_VSync\" 0\r\nb", "VIDEO_VSync", 1, "a\r\nSet \"VIDEO_VSync\" 1\r\nb\r\n"},
      {"\n\n", "VIDEO_VSync", 1, "\r\n\r\n"},
      // A comment after the value stays; the value fills up to it.
      {"Set \"VIDEO_VSync\" 0 # sync\n", "VIDEO_VSync", 1, "Set \"VIDEO_VSync\" 1 # sync\r\n"},
      {"Set \"DblClick\" 300# ms\n", "DblClick", 7, "Set \"DblClick\"   7# ms\r\n"},
      // A longer value grows the line; key and quotes stay whole.
      {"Set \"DblClick\" 3\n", "DblClick", 12345, "Set \"DblClick\" 12345\r\n"},
      {"Set \"DblClick\" 3 # ms\n", "DblClick", 12345, "Set \"DblClick\" 12345 # ms\r\n"},
      {"Set \"VIDEO_ForceRefreshRate\" 0\n", "VIDEO_ForceRefreshRate", 100,
       "Set \"VIDEO_ForceRefreshRate\" 100\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewritten(c.script, c.key, c.value), c.expected) << c.script;
}

TEST(SetupEditor, ValuesReadFromSettingLines) {
  std::vector<int32_t> values(SETUP_OPTIONS, -1);
  setupReadValues(
      "Set \"VIDEO_VSync\" 1 # on\r\nset \"dblclick\" 0x20\nSet \"NET_Init\" \"x\"\nSet \"SND_Init\" 0",
      values.data());
  const auto at = [&](const char* key) {
    for (int i = 0; i < SETUP_OPTIONS; ++i)
      if (std::string(setupOptions[i].key) == key) return values[size_t(i)];
    return -2;
  };
  EXPECT_EQ(at("VIDEO_VSync"), 1);
  EXPECT_EQ(at("DblClick"), 32);
  EXPECT_EQ(at("NET_Init"), -1);  // not a number: kept
  EXPECT_EQ(at("SND_Init"), 0);
  EXPECT_EQ(at("Inp_Sync"), -1);  // not in the script
}

TEST(SetupEditor, WritesBesideALinkTargetKeepingTheMode) {
  const std::string dir = scratchDir("editor/link");
  const std::string real = scratchDir("editor/real") + "/config.gm";
  writeText(real, "old\n");
  ::chmod(real.c_str(), 0640);
  const std::string link = dir + "/config.gm";
  fs::remove(link);
  fs::create_symlink(real, link);
  std::string why;
  ASSERT_TRUE(setupWriteScript(link, "new\r\n", &why)) << why;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readText(real), "new\r\n");
  struct stat st;
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // No temporary file stays in either folder.
  for (const std::string& folder : {dir, scratchDir("editor/real")})
    EXPECT_EQ(drovak::testing::strayNames(folder, {"config.gm"}), std::vector<std::string>{}) << folder;
  // A folder that cannot take the temporary file leaves the script as it was.
  EXPECT_FALSE(setupWriteScript(dir + "/missing/config.gm", "x", &why));
  EXPECT_NE(why.find("cannot write"), std::string::npos);
}

namespace {

// The DblClick value "config.gm" reads as (-1 when it does not read whole).
int32_t dblClickOf(const std::string& script) {
  std::vector<int32_t> values(SETUP_OPTIONS, -1);
  setupReadValues(script, values.data());
  for (int i = 0; i < SETUP_OPTIONS; ++i)
    if (std::string(setupOptions[i].key) == "DblClick") return values[size_t(i)];
  return -1;
}

// A script as the editor writes it: its setting line after a long comment.
std::string scriptWith(int32_t dblClick, size_t comment) {
  return "# " + std::string(comment, 'c') + "\r\nSet \"DblClick\" " + std::to_string(dblClick) + "\r\n";
}

}  // namespace

TEST(SetupEditor, KilledWritersLeaveAWholeScriptAndOneTemporaryAtMost) {
  const std::string dir = drovak::testing::freshScratchDir("editor/kill");
  const std::string path = dir + "/config.gm";
  const std::string a = scriptWith(32, 200000), b = scriptWith(48, 300000);
  std::string why;
  ASSERT_TRUE(setupWriteScript(path, a, &why)) << why;
  drovak::testing::KillPlan plan;
  plan.seed = 74;
  const std::string problem = drovak::testing::killDuringSaves(
      plan, [&](uint64_t i) { setupWriteScript(path, i % 2 ? a : b, &why); },
      [&](int) {
        const std::string now = readText(path);
        std::string wrong;
        if (now != a && now != b) wrong = "the script holds " + std::to_string(now.size()) + " other bytes; ";
        else if (dblClickOf(now) != (now == a ? 32 : 48)) wrong = "the script reads otherwise; ";
        if (drovak::testing::strayNames(dir, {"config.gm"}).size() > 1) wrong += "more than one temporary file";
        return wrong;
      });
  EXPECT_EQ(problem, "");
  // The next write clears what the killed writers left.
  ASSERT_TRUE(setupWriteScript(path, a, &why));
  EXPECT_EQ(drovak::testing::strayNames(dir, {"config.gm"}), std::vector<std::string>{});
}

TEST(SetupEditor, AWriteFailingAtAnyByteLeavesTheScriptAsItWas) {
  const std::string dir = drovak::testing::freshScratchDir("editor/fail");
  const std::string path = dir + "/config.gm";
  const std::string a = scriptWith(32, 1500), b = scriptWith(48, 2500);
  std::string why;
  ASSERT_TRUE(setupWriteScript(path, a, &why)) << why;
  EXPECT_EQ(drovak::testing::failEveryWrite([&] { return setupWriteScript(path, b, &why); }, {path}, dir), "");
  EXPECT_NE(why.find("cannot write " + path), std::string::npos) << why;
}

TEST(SetupRemoval, NoLinkFollowedCaseIgnoredEachTriedOnce) {
  const std::string root = scratchDir("removal/tree");
  const std::string outside = scratchDir("removal/outside");
  fs::remove_all(root);
  fs::create_directories(root + "/Ghosts/beach/deep");
  fs::create_directories(root + "/Ghosts/.hidden");
  fs::create_directories(root + "/Players/kept.scp");  // undeletable: a folder named like a profile
  for (const char* f :
       {"Ghosts/a.scg", "Ghosts/beach/B.SCG", "Ghosts/beach/deep/c.scg", "Ghosts/.hidden/d.scg",
        "Ghosts/beach/note.txt", "Players/Ann.SCP", "Players/ann.bak", "Players/notes.bak", "Players/Bob.scp"})
    writeText(root + "/" + f, "x");
  writeText(outside + "/far.scg", "x");
  writeText(outside + "/far.scp", "x");
  fs::create_symlink(outside, root + "/Ghosts/linked");
  fs::create_symlink(outside + "/far.scp", root + "/Players/link.scp");

  std::vector<std::string> stayed;
  setupDeleteFiles(root + "/Ghosts", "*.scg", true, &stayed);
  EXPECT_FALSE(fs::exists(root + "/Ghosts/a.scg"));
  EXPECT_FALSE(fs::exists(root + "/Ghosts/beach/B.SCG"));
  EXPECT_FALSE(fs::exists(root + "/Ghosts/beach/deep/c.scg"));
  EXPECT_TRUE(fs::exists(root + "/Ghosts/.hidden/d.scg"));  // dot-folders are not entered
  EXPECT_TRUE(fs::exists(root + "/Ghosts/beach/note.txt"));
  EXPECT_TRUE(fs::exists(outside + "/far.scg"));  // the linked folder is not entered
  EXPECT_TRUE(stayed.empty());

  setupGAMEFILES files;
  files.players = {root + "/Players"};
  setupREMOVAL what;
  what.settings = what.ghosts = false;
  setupRemoveChosen(files, what, nullptr, &stayed);
  EXPECT_FALSE(fs::exists(root + "/Players/Ann.SCP"));
  EXPECT_FALSE(fs::exists(root + "/Players/ann.bak"));  // its profile's backup
  EXPECT_FALSE(fs::exists(root + "/Players/Bob.scp"));
  EXPECT_TRUE(fs::exists(root + "/Players/notes.bak"));  // no profile of that name
  EXPECT_FALSE(fs::is_symlink(root + "/Players/link.scp"));
  EXPECT_TRUE(fs::exists(outside + "/far.scp"));  // the link went, its target stays
  EXPECT_EQ(stayed, (std::vector<std::string>{root + "/Players/kept.scp"}));
}

TEST(SetupRemoval, SilentOrderAndProgress) {
  // One undeletable entry a step: the order of what stays is the order of the steps.
  const std::string root = scratchDir("removal/order");
  fs::remove_all(root);
  setupGAMEFILES files;
  files.homes = {root + "/home", root + "/fallback"};
  files.players = {root + "/players"};
  files.ghosts = {root + "/ghosts"};
  files.faces = {root + "/faces"};
  for (const char* d : {"home/Drovak.vek.bak", "home/game_dbg.log", "fallback/Drovak.vek", "players/p.scp",
                        "ghosts/sub/g.scg", "faces/f.tga"})
    fs::create_directories(root + "/" + d);
  writeText(root + "/faces/g.tga", "x");
  static std::vector<int32_t> steps;
  steps.clear();
  std::vector<std::string> stayed;
  setupREMOVAL all;
  all.faces = true;
  setupRemoveAlways(files, &stayed);
  setupRemoveChosen(
      files, all, [](int32_t id) { steps.push_back(id); }, &stayed);
  EXPECT_EQ(stayed, (std::vector<std::string>{root + "/home/Drovak.vek.bak", root + "/home/game_dbg.log",
                                              root + "/fallback/Drovak.vek", root + "/players/p.scp",
                                              root + "/ghosts/sub/g.scg", root + "/faces/f.tga"}));
  EXPECT_EQ(steps, (std::vector<int32_t>{SETUP_TEXT_PROGRESS_PROFILES, SETUP_TEXT_PROGRESS_GHOSTS,
                                         SETUP_TEXT_PROGRESS_FACES}));
  EXPECT_FALSE(fs::exists(root + "/faces/g.tga"));
}

TEST(SetupRemoval, GameFilesFoundWithoutCase) {
  const std::string root = scratchDir("removal/case");
  fs::remove_all(root);
  for (const char* f :
       {"home/DROVAK.VEK.BAK", "home/Game_Dbg.Log", "home/drovak.vek", "home/Drovak.vek.old", "Players/a.scp"})
    writeText(root + "/" + f, "x");
  setupGAMEFILES files;
  files.homes = {root + "/home"};
  files.players = {root + "/players"};  // as config.gm may spell it
  std::vector<std::string> stayed;
  setupRemoveAlways(files, &stayed);
  setupRemoveChosen(files, setupREMOVAL{}, nullptr, &stayed);
  EXPECT_TRUE(stayed.empty());
  EXPECT_FALSE(fs::exists(root + "/home/DROVAK.VEK.BAK"));
  EXPECT_FALSE(fs::exists(root + "/home/Game_Dbg.Log"));
  EXPECT_FALSE(fs::exists(root + "/home/drovak.vek"));
  EXPECT_FALSE(fs::exists(root + "/Players/a.scp"));
  EXPECT_TRUE(fs::exists(root + "/home/Drovak.vek.old"));
}
