// Tests of the game manager's configuration half: config.gm and the data
// path table, the command line, the settings file with its ".bak", command
// files, the debug log (level filter, fallback folder, closing) and the
// diagnostics, which must never show the pack password.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/dataio/files/tiofiles.h"
#include "core/dataio/text/tiotext.h"
#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "game/config/gm_config_local.h"
#include "game/config/gm_config_testface.h"
#include "game/map/gm_map.h"
#include "platform/win/winbox.h"
#include "platform/win/winregistry.h"
#include "testing/framework.h"
#include "testing/runprogram.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"

namespace fs = std::filesystem;

namespace {

using drovak::testing::readText;
using drovak::testing::writeText;

std::vector<std::string> g_missing;  // keys the store was asked for and lacked

// The store hands back the name of the key it could not set. A null name is kept as an empty text,
// because building a std::string from a null pointer is undefined.
void missingCB(vekPtrInt, const char*, const char* key) { g_missing.emplace_back(key ? key : ""); }

// Removing the folder first clears what an earlier run left there, so a test that counts on a
// missing file or an empty folder starts from that state.
std::string folder(const std::string& name) {
  std::string dir = drovak::testing::scratchPath(name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A folder that cannot be made whatever the user's rights: it lies below a file.
std::string unwritableFolder(const std::string& name) {
  const std::string file = drovak::testing::scratchPath(name + ".file");
  writeText(file, "not a folder");
  return file + "/config";
}

// Gives each test two empty folders, one for the configuration and one for the data, and a freshly
// started framework. The configuration folder is chosen the way a user would do it, through
// "-ini", so every test here also passes through the command line code.
class GameConfig : public ::testing::Test {
 protected:
  std::string config_;
  std::string data_;
  // Must stay declared before reports_: members are initialised in the order of declaration, and
  // reports_ binds to a list inside this object. Clearing reports_ therefore clears the
  // framework's own list.
  drovak::testing::Framework framework;
  // Warnings and errors of the framework and the data I/O library, in order.
  std::vector<std::string>& reports_ = framework.reports.all;

  void SetUp() override {
    winSetHeadless(1);
    using drovak::testing::Channels;
    // The reports cover errors and warnings, so plain messages and prints do not turn up in
    // reports_. Tests that need the prints open a Reports object of their own.
    ASSERT_TRUE(framework.start({.title = "Drovak",
                                 .parts = drovak::testing::Parts::kFramework | drovak::testing::Parts::kData,
                                 .reports = Channels::kErrors | Channels::kWarnings}))
        << framework.failure();
    // The missing keys, the log level, the options and the pack password belong to the process and
    // not to the fixture. Without these resets a password or a "-dev" from one test would still
    // hold in the next.
    g_missing.clear();
    vekCfgSetMissingCB(missingCB);
    vekSetLogLevel(GM_LOG_START_LEVEL);
    _gmcResetOptions();
    _gmcResetPackPassword();
    // The test's own name becomes part of both folder names, so two tests do not write into the
    // same folder.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    config_ = folder("config-" + name);
    data_ = folder("data-" + name);
    _gmcSetDataFolder(data_.c_str());
    // Comes after the reset of the options, which would otherwise be free to undo the folder
    // chosen here. gmPathInit then gives the test an empty path table.
    ASSERT_EQ(useCommandLine(("-ini " + config_).c_str()), 1);
    ASSERT_EQ(gmPathInit(), 1);
  }

  // Takes down in the reverse sense of SetUp: table and log first, then every callback, and the
  // framework last. Several callbacks reach local variables of the test body, which are gone by
  // now, so none may stay installed when the framework stops.
  void TearDown() override {
    gmPathTerm();
    _gmCloseLog();
    gmSetLibraryLookup(nullptr);
    gmLogSetConsole(nullptr);
    _gmLogSetFallbackFolder(nullptr);
    vekCfgSetMissingCB(nullptr);
    // The four setters can share one loop because they have the same type; an initializer list of
    // differing function types would not compile. The log and data I/O callbacks are taken out
    // separately below.
    for (auto set : {vekSetPrintCB, vekSetMessageCB, vekSetWarningCB, vekSetErrorCB}) set(nullptr);
    vekSetLogCB(nullptr);
    tioSetMessageCB(nullptr);
    framework.stop();
  }

  // Looks for the part anywhere in any report gathered since the list was last cleared. It says
  // nothing about how often or in which order the reports came.
  bool reported(const std::string& part) const {
    for (const std::string& r : reports_)
      if (r.find(part) != std::string::npos) return true;
    return false;
  }

  // Runs only the early look-up of the configuration folder, not the parsing of the other options.
  // The answer is 1 when a folder was settled and 0 when the "-ini" value was refused.
  static int useCommandLine(const char* text) {
    VEKCommandLine cl;
    cl.Parse(text);
    return _gmcFindConfigFolder(&cl);
  }

  // Replaces config.gm in the configuration folder and reads it at once. It does not empty the
  // path table, so a test that compares the whole table calls gmPathInit before it.
  int readConfig(const std::string& text) {
    writeText(config_ + "/" GM_CONFIG_GM, text);
    return _gmcReadConfigGM();
  }

  // Writes the table as text, one record a line, in table order, and stops at the first index for
  // which gmPathAt answers null. A record of kind High, type TXM and key 2 becomes
  // "High|TXM|D/TexHi|2" once the folder is shortened to D. Comparing one string checks number,
  // order and content together.
  static std::string records() {
    std::string s;
    for (int32_t i = 0; const gmPATH_REC* r = gmPathAt(i); ++i)
      s += std::string(r->kind) + "|" + r->type + "|" + r->path + "|" + std::to_string(r->key) + "\n";
    return s;
  }
};

// ---- config.gm ------------------------------------------------------------------

struct ConfigCase {
  const char* name;
  const char* text;
  // The answer of _gmcReadConfigGM. A syntax error gives 0, while an unknown keyword or a refused
  // folder gives a warning at most and still 1, because reading goes on with the next line.
  int result;
  // Records as kind|type|path|key lines; "C" stands for the configuration
  // folder, "D" for the data folder.
  const char* records;
  // Null means that reports are not looked at for this case, not that there must be none.
  const char* report;  // a warning or error that must be given, or null
};

// A value that begins with ".\" or "./" lies below the configuration folder and a bare one below
// the data folder; backslashes become slashes and a closing one is dropped. Preferences sets the
// kind of the records after it, which is why the first Texturepath of that case stays under All
// and the later two are High. The number after a comma is the record's key, 0 when left out.
const ConfigCase kConfigCases[] = {
    {"minimal", "Database = \".\\Models\"\n", 1, "All|DB|C/Models|0\n", nullptr},
    {"keywords without case, comments", "# the demo\nDATABASE = \"Models\"\nsoundpath = \"Snd\\\"\n", 1,
     "All|DB|D/Models|0\nAll|Sound|D/Snd|0\n", nullptr},
    {"preferences and quality",
     "Texturepath = \"Tex\"\nPreferences = \"High\"\nTexturepath = \"TexHi\", 2\nSplinepath = \"./Spl\"\n", 1,
     "All|TXM|D/Tex|0\nHigh|TXM|D/TexHi|2\nHigh|Spline|C/Spl|0\n", nullptr},
    {"every record keyword", "TrackPath = \"T\"\nSettingsPath = \"S\"\nScriptPath = \"Sc\"\n", 1,
     "All|Track|D/T|0\nAll|Settings|D/S|0\nAll|Script|D/Sc|0\n", nullptr},
    {"unknown keyword with a path", "GhostPath = \".\\Ghosts\"\n", 1, "All|GhostPath|C/Ghosts|0\n",
     "Undefined keyword GhostPath"},
    {"unknown keyword without a path", "Fullscreen 1\nDatabase = \"DB\"\n", 1, "All|DB|D/DB|0\n",
     "Undefined keyword Fullscreen"},
    {"absolute folder", "Soundpath = \"/srv/sound/\"\n", 1, "All|Sound|/srv/sound|0\n", nullptr},
    {"syntax error keeps the records before it", "Database = \".\\A\"\nSoundpath \"S\"\nTrackPath = \"T\"\n", 0,
     "All|DB|C/A|0\n", "'=' expected"},
    {"unterminated string", "Database = \"A\n", 0, "", "Unterminated string"},
    {"quality that is no number", "Texturepath = \"T\", high\n", 0, "", "Integer numeric expected"},
    {"a folder above the data folder is refused", "Database = \"..\\up\"\nTrackPath = \"T\"\n", 1,
     "All|Track|D/T|0\n", "leaves the data folder"},
    {"a folder above the configuration folder is refused", "Database = \".\\..\\up\"\n", 1, "", nullptr},
};

TEST_F(GameConfig, ConfigScriptCases) {
  for (const ConfigCase& c : kConfigCases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, or a warning from an earlier case could satisfy the check of this
    // one. The table is emptied for the same reason.
    reports_.clear();
    gmPathInit();
    EXPECT_EQ(readConfig(c.text), c.result);
    std::string expected = c.records;
    // Only the letter is replaced, so "All|DB|C/Models|0" turns into the full folder followed by
    // "/Models|0". The replaced spot no longer matches the pattern, which lets the loop run on to
    // the next record and then end.
    for (size_t at; (at = expected.find("|C/")) != std::string::npos;) expected.replace(at + 1, 1, config_);
    for (size_t at; (at = expected.find("|D/")) != std::string::npos;) expected.replace(at + 1, 1, data_);
    EXPECT_EQ(records(), expected);
    if (c.report) {
      EXPECT_TRUE(reported(c.report)) << c.report;
    }
  }
}

// The user's cache folder: $XDG_CACHE_HOME when absolute, else ~/.cache;
// the word only at the start of the value, as a whole.
TEST_F(GameConfig, TheCacheWordNamesTheUsersCacheFolder) {
  // The pointers from getenv may go stale once setenv changes the variable, so the texts are
  // copied into keep. Afterwards the pointers serve just to tell a variable that was unset from
  // one that was set but empty.
  const char* const saved[2] = {std::getenv("XDG_CACHE_HOME"), std::getenv("HOME")};
  const std::string keep[2] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : ""};
  const struct {
    const char* xdg;   // null: unset
    const char* home;  // null: unset
    const char* value;
    const char* path;  // null: no record
  } cases[] = {
      {"/x/cache", "/h", GM_PATH_USER_CACHE "/drovak", "/x/cache/drovak"},
      {"relative", "/h", GM_PATH_USER_CACHE "/drovak", "/h/.cache/drovak"},
      {nullptr, "/h", GM_PATH_USER_CACHE "\\drovak", "/h/.cache/drovak"},
      {nullptr, nullptr, GM_PATH_USER_CACHE "/drovak", nullptr},
      // The rest of the value stays inside the cache folder.
      {"/x/cache", "/h", GM_PATH_USER_CACHE "/../up", nullptr},
      {"/x/cache", "/h", GM_PATH_USER_CACHE "\\a\\..\\..\\up", nullptr},
      {"/x/cache", "/h", GM_PATH_USER_CACHE "/", "/x/cache"},
      // Not the word: a folder below the data folder.
      {"/x/cache", "/h", GM_PATH_USER_CACHE "X/drovak", "D/" GM_PATH_USER_CACHE "X/drovak"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    if (c.xdg) setenv("XDG_CACHE_HOME", c.xdg, 1);
    else unsetenv("XDG_CACHE_HOME");
    if (c.home) setenv("HOME", c.home, 1);
    else unsetenv("HOME");
    // With the table emptied, records() holds this case's record or nothing at all. A refused
    // value must leave no record behind, hence the empty text expected for a null path.
    gmPathInit();
    readConfig(std::string(GM_PATH_CACHE " = \"") + c.value + "\"\n");
    std::string path = c.path ? c.path : "";
    // rfind with position 0 tests whether the text starts with "D/". The D is then replaced by the
    // data folder, while the absolute paths of the other cases stay as they are.
    if (path.rfind("D/", 0) == 0) path.replace(0, 1, data_);
    EXPECT_EQ(records(), c.path ? "All|" GM_PATH_CACHE "|" + path + "|0\n" : std::string());
  }
  // Puts both variables back for the tests that follow. The checks in the loop above are EXPECTs,
  // which do not end the test, so a failed case does not skip this step.
  for (int i = 0; i < 2; ++i) {
    const char* name = i ? "HOME" : "XDG_CACHE_HOME";
    if (saved[i]) setenv(name, keep[i].c_str(), 1);
    else unsetenv(name);
  }
}

TEST_F(GameConfig, MissingConfigScriptFailsAndTheDataFolderOneStandsIn) {
  // SetUp leaves both folders empty, so neither holds a config.gm and the read fails. The data
  // folder's script is written only after this check.
  EXPECT_EQ(_gmcReadConfigGM(), 0);
  writeText(data_ + "/" GM_CONFIG_GM, "Database = \"Models\"\n");
  EXPECT_EQ(_gmcReadConfigGM(), 1);
  EXPECT_EQ(records(), "All|DB|" + data_ + "/Models|0\n");
  // The configuration folder's own script wins.
  gmPathInit();
  // The data folder still has its script naming "Models". The table must hold the one record
  // "Mine", so the two scripts are not merged: the first one found is read alone.
  EXPECT_EQ(readConfig("Database = \".\\Mine\"\n"), 1);
  EXPECT_EQ(records(), "All|DB|" + config_ + "/Mine|0\n");
}

TEST_F(GameConfig, SetStoresIntegersAndTextsInTheRootOfStoreZero) {
  // Set fills values that exist already, so both keys are added before the script is read. The
  // null section stands for the root of the store.
  vekCFGVALUE* vsync = vekCfgAddInt(VEKCFG_APP, nullptr, "VIDEO_VSync");
  vekCFGVALUE* track = vekCfgAddString(VEKCFG_APP, nullptr, "SNDTrack", 64);
  ASSERT_TRUE(vsync && track);
  EXPECT_EQ(readConfig("Set \"VIDEO_VSync\" 1\nSet \"SNDTrack\" \"beach.ogg\"\n"), 1);
  int32_t value = 0;
  char text[64] = "";
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, nullptr, "VIDEO_VSync", &value), 1);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(vekCfgGetString(VEKCFG_APP, nullptr, "SNDTrack", text, sizeof text), 1);
  EXPECT_STREQ(text, "beach.ogg");
  EXPECT_TRUE(g_missing.empty());
}

TEST_F(GameConfig, SetOfAnUnknownKeyOrTypeReachesTheMissingKeyCallback) {
  ASSERT_TRUE(vekCfgAddInt(VEKCFG_APP, nullptr, "FixedTime"));
  // The second line names an existing key, but FixedTime holds an integer and the script offers a
  // text. It is reported just like a key that does not exist, and neither line makes the read
  // fail.
  EXPECT_EQ(readConfig("Set \"NoSuchKey\" 3\nSet \"FixedTime\" \"twenty\"\n"), 1);
  EXPECT_EQ(g_missing, (std::vector<std::string>{"NoSuchKey", "FixedTime"}));
}

TEST_F(GameConfig, DebuglevelRaisesTheLogLevelAndMarksItGiven) {
  // Debuglevel can raise the level but not lower it: from 5, a value of 3 leaves 5 and a value of
  // 8 gives 8. The value 3 still counts as given, and that mark is what later keeps the log open
  // after start-up.
  vekSetLogLevel(5);
  EXPECT_EQ(readConfig("Debuglevel = 3\n"), 1);
  EXPECT_EQ(vekGetLogLevel(), 5u);
  EXPECT_EQ(_gmcDebugLevelGiven(), 1);
  EXPECT_EQ(readConfig("Debuglevel = 8\n"), 1);
  EXPECT_EQ(vekGetLogLevel(), 8u);
}

// A pack with one file below a folder of the data; the password scrambles it.
void writePack(const std::string& path, const char* password, const char* entry, const std::string& text) {
  // The calls have a fixed order: entries are added first, then the header is stored, then the
  // content of each entry, and closing comes last. An ASSERT in this helper ends the helper alone;
  // the test that called it goes on.
  tioPACK* pack = tioPackInitFile(path.c_str(), password, "test pack");
  ASSERT_NE(pack, nullptr);
  ASSERT_GE(tioPackAddFile(pack, entry, TIO_PACK_SCRAMBLED), 0);
  ASSERT_EQ(tioPackStoreHeader(pack), 1);
  // The store call wants a writable buffer, so it gets a copy and the caller's text stays
  // untouched. Index 0 is the entry added just above, the first one in this pack.
  std::string copy = text;
  ASSERT_EQ(tioPackStoreFile(pack, 0, copy.data(), static_cast<int>(copy.size())), 1);
  ASSERT_EQ(tioPackCloseFile(pack), 1);
}

TEST_F(GameConfig, PackFileOpensWithTheConfiguredPasswordAndItsFilesAreFound) {
  writePack(data_ + "/main.pak", "Sesame-42", "Tracks\\beach.trk", "track");
  int32_t libraryCalls = 0;
  static int32_t* calls = &libraryCalls;
  // The lookup and the function it hands out are plain function pointers. A lambda can become one
  // only without captures, so the count is reached through a static pointer.
  gmSetLibraryLookup([](const char* name, int32_t bytes) -> void* {
    // The lookup is asked for a name together with the size of the arguments, counted as four
    // bytes a pointer: 8 for the two of SetPackFile, 4 for the single one of VEKGmdErrorCB in the
    // log test.
    if (std::string(name) != "SetPackFile" || bytes != 8) return nullptr;
    // The library's export, as its type says (gamelib/vekgame.h); the game
    // does not read the pack it answers.
    return reinterpret_cast<void*>(+[](const char*, const char* password) -> tioPACK* {
      EXPECT_STREQ(password, "Sesame-42");
      ++*calls;
      return nullptr;
    });
  });
  // The password stands before the pack in the script because opening the pack needs it. The
  // library is told once, with the same password.
  EXPECT_EQ(readConfig("PackPassword = \"Sesame-42\"\nPackFile = \"main.pak\"\nTrackPath = \"Tracks\"\n"), 1);
  EXPECT_EQ(libraryCalls, 1);
  EXPECT_STREQ(gmcPackPassword(), "Sesame-42");
  // No Tracks folder exists on disk; the file is found through the open pack. The search ignores
  // case, yet the answer keeps the caller's spelling, "BEACH.trk" and not the pack's "beach.trk".
  const char* found = gmPathFindFile(GM_PATH_TRACK, "BEACH.trk");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found), data_ + "/Tracks/BEACH.trk");
  // A pack that cannot be opened is reported, but it does not make the script fail.
  EXPECT_EQ(readConfig("PackFile = \"none.pak\"\n"), 1);
  EXPECT_TRUE(reported("Unable to load pack file"));
}

// The demo data's config.gm names folders that hold what the game asks for,
// and the sky as the background of the game's frames.
TEST_F(GameConfig, DemoDataConfigNamesTheFoldersOfTheDemoFiles) {
  const std::string demo = drovak::testing::scratchPath("demo-data");
  fs::remove_all(demo);
  const drovak::testing::ProgramResult r =
      drovak::testing::runProgram(DROVAK_MKDATA_PROGRAM, {demo}, drovak::testing::scratchDir());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Points the game at the generated data. The configuration folder from SetUp is still empty, so
  // the demo's own config.gm is the one that gets read.
  _gmcSetDataFolder(demo.c_str());
  // The frame's clear settings, as the game's defaults have them: no colour.
  for (const char* key : {"REND_BkColor", "REND_UseBkColor"}) {
    ASSERT_NE(vekCfgAddInt(VEKCFG_APP, nullptr, key), nullptr) << key;
    // Both values start at 0, so the sky colour and the 1 checked below can have come only from
    // the Set lines of the script.
    vekCfgSetInt(VEKCFG_APP, nullptr, key, 0);
  }
  ASSERT_EQ(_gmcReadConfigGM(), 1);  // the configuration folder has none
  int32_t background = 0, useBackground = 0;
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, nullptr, "REND_BkColor", &background), 1);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, nullptr, "REND_UseBkColor", &useBackground), 1);
  // The store keeps a signed 32-bit integer. The cast compares the same bits as an unsigned
  // colour, which matters when the top bit is set.
  EXPECT_EQ(static_cast<uint32_t>(background), DEMO_COLOUR_SKY);
  EXPECT_EQ(useBackground, 1);
  // The path types of the map files, the maps' per-face collision files, the
  // faces, the profiles, the recorded paths, the ghosts, the walkers' paths
  // and the cache are the game's own words, warned about and kept.
  const char* const ownWords[] = {GM_PATH_SCENE,          GM_PATH_CDTF,     GM_PATH_FACES,    GM_PATH_PLAYER,
                                  DEMO_PATH_CAR_PROFILES, DEMO_PATH_GHOSTS, DEMO_PATH_PEOPLE, GM_PATH_CACHE};
  // The exact number shows that config.gm caused no other warning or error. It is an ASSERT
  // because the loop below indexes reports_ by the position of each word, so the words must also
  // come in this order.
  ASSERT_EQ(reports_.size(), std::size(ownWords)) << reports_.front();
  for (size_t i = 0; i < std::size(ownWords); ++i)
    EXPECT_NE(reports_[i].find(std::string("Undefined keyword ") + ownWords[i]), std::string::npos) << reports_[i];
  // New profiles go to the configuration folder, never the data folder.
  const char* players = gmPathGet(GM_PATH_PLAYER, 0, 0);
  ASSERT_NE(players, nullptr);
  EXPECT_EQ(std::string(players), std::string(gmcConfigFolder()) + "/" DEMO_PLAYER_DIR);
  struct Wanted {
    const char* type;
    const char* name;
  };
  const Wanted wanted[] = {
      {GM_PATH_DB, DEMO_MAIN_DB},           {GM_PATH_DB, DEMO_LEVEL_DB},
      {GM_PATH_TXM, DEMO_FONT_PAGE ".pxa"}, {GM_PATH_TXM, DEMO_TEX_SAND ".pxa"},
      {GM_PATH_SPLINE, DROVAK_SPLINE_DEMO}, {GM_PATH_SETTINGS, DROVAK_RACE_FILE},
      {GM_PATH_SCENE, DEMO_LEVEL_DB},       {GM_PATH_FACES, GM_FACE_DEFAULT_FILE},
  };
  for (const Wanted& w : wanted) {
    EXPECT_NE(gmPathFindFile(w.type, w.name), nullptr) << w.type << " " << w.name;
  }
  // The pack is open: its texts read like files of the data folder.
  tioFINDDATA found;
  // This path looks like a file of the data folder but exists only in the pack. The search has to
  // find it while the file system, asked directly further down, has to deny it; together they show
  // that the pack answered.
  const std::string packed = demo + "/" DROVAK_PACK_TEXT_DIR "/" DROVAK_PACK_README;
  tioFINDSEARCH* s = tioFindFirstFile(packed.c_str(), &found);
  EXPECT_NE(s, nullptr);
  if (s) tioFindClose(s);
  EXPECT_FALSE(fs::exists(packed));
}

// ---- the path table ---------------------------------------------------------------

TEST_F(GameConfig, LookupTriesThePreferredKindThenAll) {
  // Three folders are set up so that each rule shows: both.pxa lies under All and under High,
  // common.pxa under All alone, and no record at all exists for Low.
  for (const char* d : {"all/a", "all/b", "high/a"}) fs::create_directories(data_ + "/" + d);
  writeText(data_ + "/all/a/common.pxa", "x");
  writeText(data_ + "/all/b/both.pxa", "x");
  writeText(data_ + "/high/a/both.pxa", "x");
  ASSERT_EQ(readConfig("Texturepath = \"all/a\"\nTexturepath = \"all/b\", 1\n"
                       "Preferences = \"High\"\nTexturepath = \"high\\a\", 1\n"),
            1);
  struct Case {
    const char* pref;
    const char* name;
    const char* found;  // below the data folder, or null
  };
  // High finds its own both.pxa first and falls back to All for common.pxa; Low, without records,
  // goes straight to All. Names that contain ".." or start at the root are refused even where the
  // file they lead to exists, as with "sub\..\both.pxa".
  const Case cases[] = {
      {nullptr, "both.pxa", "all/b/both.pxa"},    {"High", "both.pxa", "high/a/both.pxa"},
      {"High", "common.pxa", "all/a/common.pxa"}, {"Low", "common.pxa", "all/a/common.pxa"},
      {nullptr, "BOTH.PXA", "all/b/BOTH.PXA"},    {nullptr, "sub\\..\\both.pxa", nullptr},
      {nullptr, "missing.pxa", nullptr},          {nullptr, "../all/a/common.pxa", nullptr},
      {nullptr, "/etc/passwd", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pref ? c.pref : "All") + " " + c.name);
    gmPathSetPref(c.pref);
    const char* found = gmPathFindFile(GM_PATH_TXM, c.name);
    // "(null)" stands for no result on both sides, so that a null pointer can be compared and
    // printed as text.
    const std::string expected = c.found ? data_ + "/" + c.found : "(null)";
    EXPECT_EQ(std::string(found ? found : "(null)"), expected);
  }
  // By index: the key selects under "All"; another kind lists "All" of any key after its own.
  gmPathSetPref(nullptr);
  // The arguments are type, index and key. Under All, key 1 leaves just all/b, so index 1 has
  // nothing. Under "high", which matches High in spite of its case, the folder with key 1 comes
  // first, then all/a with key 0 and all/b with key 1, and index 3 ends the list.
  EXPECT_EQ(std::string(gmPathGet(GM_PATH_TXM, 0, 1)), data_ + "/all/b");
  EXPECT_EQ(gmPathGet(GM_PATH_TXM, 1, 1), nullptr);
  gmPathSetPref("high");
  EXPECT_EQ(std::string(gmPathGet(GM_PATH_TXM, 0, 1)), data_ + "/high/a");
  EXPECT_EQ(std::string(gmPathGet(GM_PATH_TXM, 1, 1)), data_ + "/all/a");
  EXPECT_EQ(std::string(gmPathGet(GM_PATH_TXM, 2, 1)), data_ + "/all/b");
  EXPECT_EQ(gmPathGet(GM_PATH_TXM, 3, 1), nullptr);
  // The name has 45 characters, so the answer 32 is not its length.
  EXPECT_EQ(gmPathSetPref("A-kind-name-longer-than-thirty-one-characters"), 32);
}

// ---- the command line ---------------------------------------------------------------

struct CommandLineCase {
  const char* line;
  // 0 when an option that needs a value is the last word, as in "-dev -map". Options before it
  // keep their effect: that line fails and still leaves the developer mode on.
  int result;
  int32_t dev;
  uint32_t level;
  const char* config;  // "~" stands for the default configuration folder
  const char* map;
  const char* pref;
};

// The level is read from the leading digits, so "3abc" gives 3 and "none" gives 0; without
// "-debug" the start level 5 stays. A "-map" that begins with "." is taken relative to the
// configuration folder, so "-ini /games/a -map ./m.qv" gives "/games/a/m.qv".
const CommandLineCase kCommandLines[] = {
    {"", 1, 0, 5, "~", "", "All"},
    {"-DEV", 1, 1, 5, "~", "", "All"},
    {"-dev -assert -debug 8", 1, 1, 8, "~", "", "All"},
    {"-Debug 3abc", 1, 0, 3, "~", "", "All"},
    {"-debug none", 1, 0, 0, "~", "", "All"},
    {"-ini /games/cfg/", 1, 0, 5, "/games/cfg", "", "All"},
    {"-ini ./sub", 1, 0, 5, "~/sub", "", "All"},
    {"-ini .sub", 1, 0, 5, "~", "", "All"},  // refused: "." must be followed by a delimiter
    {"-ini /games/cfg -map .\\maps\\demo.qv", 1, 0, 5, "/games/cfg", "/games/cfg/maps/demo.qv", "All"},
    {"-pref High -unknown", 1, 0, 5, "~", "", "High"},
    {"-dev -map", 0, 1, 5, "~", "", "All"},
    {"-debug", 0, 0, 5, "~", "", "All"},
    {"-ini /games/a -map ./m.qv -INI /games/b", 1, 0, 5, "/games/a", "/games/a/m.qv", "All"},  // the first counts
};

TEST_F(GameConfig, CommandLineTable) {
  const std::string home = winConfigHome();
  for (const CommandLineCase& c : kCommandLines) {
    SCOPED_TRACE(c.line);
    // The parser changes just what the line mentions. Options, data folder and log level are
    // therefore put back for every line, or "-debug 8" would still show in the case after it.
    _gmcResetOptions();
    _gmcSetDataFolder(data_.c_str());
    vekSetLogLevel(GM_LOG_START_LEVEL);
    VEKCommandLine cl;
    cl.Parse(c.line);
    EXPECT_EQ(_gmcParseCmdLine(&cl), c.result);
    EXPECT_EQ(gmcIsDevMode(), c.dev);
    EXPECT_EQ(vekGetLogLevel(), c.level);
    std::string config = c.config;
    // Only the "~" is swapped for the default folder, so "~/sub" becomes that folder followed by
    // "/sub".
    if (config[0] == '~') config = home + config.substr(1);
    EXPECT_EQ(std::string(gmcConfigFolder()), config);
    EXPECT_STREQ(gmcStartupMap(), c.map);
    EXPECT_STREQ(gmPathGetPref(), c.pref);
  }
}

// -shot, -drive and -keys are the developer mode's tools, and those of a
// run without a display: nobody there ends it or sees its frames.
TEST_F(GameConfig, ShotDriveAndKeysNeedTheDeveloperModeOrNoDisplay) {
  // The second line carries "-dev" at its very end, so the three options cannot be judged as they
  // are met: the decision needs the whole line. The quotes keep "tab enter" together as one value.
  const struct {
    const char* line;
    int headless;
    bool kept;
  } cases[] = {
      {"-shot a.png -drive 2 -keys \"tab enter\"", 0, false},
      {"-shot a.png -drive 2 -keys \"tab enter\" -dev", 0, true},
      {"-shot a.png -drive 2 -keys \"tab enter\"", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + (c.headless ? ", headless" : ", with a display"));
    _gmcResetOptions();
    winSetHeadless(c.headless);
    VEKCommandLine cl;
    cl.Parse(c.line);
    // Dropping the three options is no error. The line still parses with 1, and the getters answer
    // empty texts and 0 seconds.
    EXPECT_EQ(_gmcParseCmdLine(&cl), 1);
    EXPECT_STREQ(gmcShotFile(), c.kept ? "a.png" : "");
    EXPECT_EQ(gmcDriveSeconds(), c.kept ? 2.0f : 0.0f);
    EXPECT_STREQ(gmcKeyScript(), c.kept ? "tab enter" : "");
  }
  winSetHeadless(-1);
  _gmcResetOptions();
}

// The folder is looked up twice, before the log opens and with the whole
// command line: both take the first -ini, and neither takes a refused one.
TEST_F(GameConfig, BothLookupsOfTheConfigurationFolderAgree) {
  struct Case {
    const char* line;
    int found;  // the first look-up's answer
    const char* config;
  };
  const Case cases[] = {
      {"", 1, "~"},
      {"-dev -ini /games/cfg", 1, "/games/cfg"},
      {"-ini /games/a -ini /games/b", 1, "/games/a"},
      {"-ini .sub", 0, "~"},
      {"-ini .sub -ini /games/b", 0, "~"},
  };
  const std::string home = winConfigHome();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string config = c.config;
    if (config[0] == '~') config = home + config.substr(1);
    // For "-ini .sub -ini /games/b" the refused first value is not made good by the second: the
    // look-up answers 0 and the default folder is used. The full parse answers 1 for the same
    // line, so the folder, not the result, is what the two have in common.
    EXPECT_EQ(useCommandLine(c.line), c.found);
    EXPECT_EQ(std::string(gmcConfigFolder()), config);
    VEKCommandLine cl;
    cl.Parse(c.line);
    EXPECT_EQ(_gmcParseCmdLine(&cl), 1);
    EXPECT_EQ(std::string(gmcConfigFolder()), config);
  }
}

TEST_F(GameConfig, LanguageFolderDefaultsAndOption) {
  VEKCommandLine cl;
  cl.Parse(("-ini " + config_).c_str());
  ASSERT_EQ(_gmcParseCmdLine(&cl), 1);
  // Without "-lang" the Language folder of the configuration is taken if it exists, else the one
  // of the data. That is settled while parsing, so the same line is parsed again after the folder
  // has been created.
  EXPECT_EQ(std::string(gmcLanguageFolder()), data_ + "/Language");
  fs::create_directories(config_ + "/Language");
  ASSERT_EQ(_gmcParseCmdLine(&cl), 1);
  EXPECT_EQ(std::string(gmcLanguageFolder()), config_ + "/Language");
  cl.Parse(("-ini " + config_ + " -lang /opt/lang/").c_str());
  ASSERT_EQ(_gmcParseCmdLine(&cl), 1);
  EXPECT_STREQ(gmcLanguageFolder(), "/opt/lang");
}

// ---- the settings file ------------------------------------------------------------

int32_t lapsSetting() {
  // Starts at -1, so a key missing from the store cannot pass for a saved number of laps.
  int32_t laps = -1;
  vekCfgGetInt(VEKCFG_APP, "Race", "Laps", &laps);
  return laps;
}

void setLaps(int32_t laps) {
  // Tests call this more than once on the same store, so adding a section or key that exists
  // already has to succeed as well.
  ASSERT_EQ(vekCfgAddSection(VEKCFG_APP, "Race"), 1);
  vekCFGVALUE* v = vekCfgAddInt(VEKCFG_APP, "Race", "Laps");
  ASSERT_NE(v, nullptr);
  vekCfgSetInt(VEKCFG_APP, "Race", "Laps", laps);
}

TEST_F(GameConfig, SettingsRoundTripKeepsABackupAndADamagedFileFallsBackToIt) {
  const std::string path = config_ + "/" GM_SETTINGS_FILE;
  EXPECT_EQ(gmcWriteSettings(), 0);  // nothing read yet: no path
  // The file does not exist yet. The call matters because it settles the path, which the write
  // before it lacked.
  gmcReadSettings(GM_SETTINGS_FILE);
  EXPECT_EQ(std::string(gmcSettingsPath()), path);
  // Two writes are needed to tell the files apart: the second leaves 9 in the main file and the 7
  // of the first in the ".bak". Each later read that yields 9 or 7 thus names the file it came
  // from.
  setLaps(7);
  ASSERT_EQ(gmcWriteSettings(), 1);
  setLaps(9);
  ASSERT_EQ(gmcWriteSettings(), 1);
  EXPECT_TRUE(fs::exists(path + ".bak"));

  // Empties the store, so the value checked next must come from the file and not from memory.
  _veksClear(VEKCFG_APP);
  ASSERT_EQ(gmcReadSettings(GM_SETTINGS_FILE), 1);
  EXPECT_EQ(lapsSetting(), 9);

  // The main file damaged: the copy of the write before it takes its place.
  writeText(path, "CKEV but not a store");
  _veksClear(VEKCFG_APP);
  ASSERT_EQ(gmcReadSettings(GM_SETTINGS_FILE), 1);
  EXPECT_EQ(lapsSetting(), 7);
}

TEST_F(GameConfig, SettingsFileMovesToTheFallbackFolderWhenTheConfigurationFolderIsUnwritable) {
  // XDG_STATE_HOME is pointed at a scratch folder, which keeps the test out of the user's real
  // state folder. The game adds its own "drovak" folder below it.
  const std::string state = folder("state-home");
  ASSERT_EQ(setenv("XDG_STATE_HOME", state.c_str(), 1), 0);
  ASSERT_EQ(useCommandLine(("-ini " + unwritableFolder("settings")).c_str()), 1);
  gmcReadSettings(GM_SETTINGS_FILE);
  EXPECT_EQ(std::string(gmcSettingsPath()), state + "/drovak/" GM_SETTINGS_FILE);
  setLaps(4);
  EXPECT_EQ(gmcWriteSettings(), 1);
  EXPECT_TRUE(fs::exists(state + "/drovak/" GM_SETTINGS_FILE));
  EXPECT_TRUE(reported("the settings file is"));
  unsetenv("XDG_STATE_HOME");
}

TEST_F(GameConfig, ModuleDefaultsFillStoreZeroWithoutReplacingReadValues) {
  ASSERT_EQ(vekCfgAddSection(VEKCFG_APP, "Video"), 1);
  vekCFGVALUE* limit = vekCfgAddInt(VEKCFG_APP, "Video", "FPS_Limit");
  ASSERT_NE(limit, nullptr);
  // Written straight into the value, with the not-loaded flag taken away, to look like a value
  // from the file. The defaults must respect that and leave 30 alone.
  limit->data.i = 30;
  limit->flags &= static_cast<uint16_t>(~VEKCFG_NOT_LOADED);  // as read from the settings file
  EXPECT_EQ(gmcRegisterModuleDefaults(), 1);
  int32_t v = -1;
  char name[128] = "";
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, "Video", "FPS_Limit", &v), 1);
  EXPECT_EQ(v, 30);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, nullptr, "FixedTime", &v), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, nullptr, "SND_Init", &v), 1);
  EXPECT_EQ(v, 1);
  // A failed read shows that the default was not put under Input; the next check finds the same
  // key in the root.
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, "Input", "DblClick", &v), 0);  // a root key
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, nullptr, "DblClick", &v), 1);
  EXPECT_EQ(v, 300);
  EXPECT_EQ(vekCfgGetString(VEKCFG_APP, "Network", "serverName", name, sizeof name), 1);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, "Network", "maxPlayersNum", &v), 1);
  EXPECT_EQ(v, 6);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, "Sound", "SoundVolume", &v), 1);
  EXPECT_EQ(v, 70);
}

// ---- command files ------------------------------------------------------------------

std::vector<std::string> g_done[2];  // commands each handler carried out

// The number gives each handler a function and a list of its own. Answering 1 passes the command
// on and 0 takes it. Handler 0 knows "Quit", handler 1 knows "Quit" and "Other", so "Quit" is the
// command both would accept.
template <int N>
int32_t commandProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  if (message != GMP_COMMAND) return 1;
  const std::string line = GMP_COMMAND.read(param);
  // For a line without a blank, find answers npos and substr then returns the whole line, so a
  // bare "Quit" works too.
  const std::string word = line.substr(0, line.find(' '));
  const bool mine = word == "Quit" || (N == 1 && word == "Other");
  if (!mine) return 1;
  g_done[N].push_back(line);
  return 0;
}

TEST_F(GameConfig, CommandFileLinesGoToTheFirstHandlerThatTakesThem) {
  // Starts the message part on top of the parts SetUp has started; it is stopped on its own at the
  // end of the test. The handlers need it before they can get an address.
  ASSERT_TRUE(framework.start({.parts = drovak::testing::Parts::kMessages, .messages = {100, 50, 50, 150, 0}}))
      << framework.failure();
  ASSERT_TRUE(gmpCreateAddress(GM_CLASS_COMMAND, 0, GMPA_SYSTEM, commandProc<0>, 0, 1));
  ASSERT_TRUE(gmpCreateAddress(GM_CLASS_COMMAND, 1, GMPA_SYSTEM, commandProc<1>, 0, 1));
  drovak::testing::Reports reports(drovak::testing::Channels::kVekPrints);
  const std::vector<std::string>& printed = reports.prints;
  g_done[0].clear();
  g_done[1].clear();
  // "Other" is refused by handler 0 and goes on to handler 1, with its double blank kept and the
  // carriage return removed. "Nope" is refused by both and ends as a printed complaint, without
  // making the file fail. The comment line reaches nobody.
  writeText(config_ + "/" GM_AUTOEXEC_GM, "# start-up commands\nOther  map beach\r\nNope 1\nQuit\n");
  EXPECT_EQ(gmcExecFile(GM_AUTOEXEC_GM), 1);
  EXPECT_EQ(g_done[1].front(), "Other  map beach");
  EXPECT_EQ(g_done[0].size() + g_done[1].size(), 2u);  // "Quit" carried out once only
  EXPECT_NE(std::find(printed.begin(), printed.end(), "Unknown command Nope 1"), printed.end());
  EXPECT_EQ(gmcExecFile(GM_DEBUG_GM), 0);  // missing
  EXPECT_EQ(gmcExecFile("../outside.gm"), 0);
  framework.stop(drovak::testing::Parts::kMessages);
}

// Lines longer than the text reader's first buffer (4096 bytes) arrive whole:
// the pieces of a long comment were taken for keywords and commands of their
// own, and a long command was cut.
TEST_F(GameConfig, LongLinesOfConfigAndCommandFilesArriveWhole) {
  // The comment ends in the word "Quit", so a reader that hands out pieces would produce a real
  // command from its tail. With more than 5000 characters it is longer than the first buffer.
  const std::string comment = "# " + std::string(5000, 'c') + " Quit";
  gmPathInit();
  reports_.clear();
  EXPECT_EQ(readConfig(comment + "\r\nDatabase = \".\\Models\"\r\n" + comment), 1);
  EXPECT_EQ(records(), "All|DB|" + config_ + "/Models|0\n");
  EXPECT_TRUE(reports_.empty()) << reports_.front();

  ASSERT_TRUE(framework.start({.parts = drovak::testing::Parts::kMessages, .messages = {100, 50, 50, 150, 0}}))
      << framework.failure();
  ASSERT_TRUE(gmpCreateAddress(GM_CLASS_COMMAND, 0, GMPA_SYSTEM, commandProc<0>, 0, 1));
  drovak::testing::Reports reports(drovak::testing::Channels::kVekPrints);
  g_done[0].clear();
  const std::string quit = "Quit " + std::string(5000, 'q');
  // The last line has no line end, so the file also checks that a long command closed only by the
  // end of the file arrives whole.
  writeText(config_ + "/" GM_AUTOEXEC_GM, comment + "\n" + quit + "\r\n" + comment + "\n" + quit);
  EXPECT_EQ(gmcExecFile(GM_AUTOEXEC_GM), 1);
  EXPECT_EQ(g_done[0], (std::vector<std::string>{quit, quit}));
  EXPECT_TRUE(reports.prints.empty()) << reports.prints.front();
  framework.stop(drovak::testing::Parts::kMessages);
}

// ---- the debug log ----------------------------------------------------------------

TEST_F(GameConfig, LogFiltersByLevelWritesThePrefixAndKeepsPercentSigns) {
  ASSERT_EQ(_gmOpenLog(), 1);
  EXPECT_EQ(std::string(gmLogPath()), config_ + "/" GM_LOG_FILE);
  EXPECT_EQ(vekGetLogLevel(), 5u);
  std::vector<std::string> errorLine, console;
  static std::vector<std::string>* lib = &errorLine;
  static std::vector<std::string>* con = &console;
  // Collects what goes to the console, to be held against the file and the library. Like the
  // library's function it is a lambda without captures and writes through a static pointer.
  gmLogSetConsole([](const char* t) {
    con->emplace_back(t);
    return 1;
  });
  // Sent before the library lookup is set: it must reach file and console but be missing from the
  // library's list.
  vekError("before the library");
  gmSetLibraryLookup([](const char* name, int32_t bytes) -> void* {
    if (std::string(name) != "VEKGmdErrorCB" || bytes != 4) return nullptr;
    return reinterpret_cast<void*>(+[](const char* t) {
      lib->emplace_back(t);
      return 1;
    });
  });
  // The level is 5 here, so this line and the message after it, both of level 8, are dropped.
  // After vekSetLogLevel(8) a message does get through.
  vekLogPrintf(8, "per-frame line\n");
  vekMessage("message text");
  // The finished text contains a percent sign. If it were used as a format a second time further
  // down, "% o" would be read as a conversion and the line would be spoilt.
  vekWarning("%s", "50% off");
  vekError("broken %d", 3);
  vekPrint("printed");
  vekLogPrintf(3, "level three\n");
  vekSetLogLevel(8);
  vekMessage("now a message");
  _gmCloseLog();
  // Closing ends the file, not the console: this warning must be missing from the log and present
  // in the console list.
  vekWarning("after the close");
  const std::string log = readText(config_ + "/" GM_LOG_FILE);
  EXPECT_EQ(log.find("per-frame"), std::string::npos);
  EXPECT_EQ(log.find("message text"), std::string::npos);
  EXPECT_NE(log.find("Level: 2; before the library\n"), std::string::npos);
  EXPECT_NE(log.find("Level: 5; 50% off\n"), std::string::npos);
  EXPECT_NE(log.find("Level: 2; broken 3\n"), std::string::npos);
  EXPECT_NE(log.find("Level: 0; printed\n"), std::string::npos);
  EXPECT_NE(log.find("Level: 3; level three\n"), std::string::npos);
  EXPECT_NE(log.find("Level: 8; now a message\n"), std::string::npos);
  EXPECT_EQ(log.find("after the close"), std::string::npos);
  EXPECT_NE(log.find("Level: 0; Build date: "), std::string::npos);
  EXPECT_NE(log.find("--- System/programm information complete"), std::string::npos);
  // The library receives errors and prints, but not warnings. The console also gets warnings and,
  // once the level allows it, messages; the line sent with vekLogPrintf at level 3 goes to the
  // file alone.
  EXPECT_EQ(errorLine, (std::vector<std::string>{"broken 3", "printed"}));
  EXPECT_EQ(console, (std::vector<std::string>{"before the library", "50% off", "broken 3", "printed",
                                               "now a message", "after the close"}));
}

// A writer that leaves out the newline (the network layer's registrations)
// still gets a line of its own: the next line does not run on after it.
TEST_F(GameConfig, LogEndsALineItsWriterLeftOpen) {
  ASSERT_EQ(_gmOpenLog(), 1);
  vekLogPrintf(5, "GM_NET: net message with id %d register at table index %d", 6, 0);
  vekLogPrintf(3, "next\n");
  // An empty text still makes a line, made of the prefix alone, and the line after it starts
  // afresh.
  vekLogPrintf(3, "%s", "");
  vekLogPrintf(3, "last\n");
  _gmCloseLog();
  const std::string log = readText(config_ + "/" GM_LOG_FILE);
  EXPECT_NE(log.find("Level: 5; GM_NET: net message with id 6 register at table index 0\nLevel: 3; next\n"
                     "Level: 3; \nLevel: 3; last\n"),
            std::string::npos)
      << log;
}

TEST_F(GameConfig, LogGoesToTheFallbackFolderWhenTheConfigurationFolderIsUnwritable) {
  const std::string state = folder("log-state");
  _gmLogSetFallbackFolder(state.c_str());
  ASSERT_EQ(useCommandLine(("-ini " + unwritableFolder("log")).c_str()), 1);
  ::testing::internal::CaptureStderr();
  // The move to the other folder is announced on the error output, so the user can learn where the
  // log went. The capture spans just this call.
  ASSERT_EQ(_gmOpenLog(), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::string(gmLogPath()), state + "/" GM_LOG_FILE);
  EXPECT_NE(err.find(state + "/" GM_LOG_FILE), std::string::npos) << err;
  vekWarning("kept");
  // Read while the log is still open, so a line has to be in the file as soon as it has been
  // written, not first at closing.
  EXPECT_NE(readText(state + "/" GM_LOG_FILE).find("Level: 5; kept\n"), std::string::npos);
}

TEST_F(GameConfig, OpeningTheLogTruncatesItButFindingTheFolderDoesNot) {
  const std::string path = config_ + "/" GM_LOG_FILE;
  writeText(path, "the running game's log\n");
  // The look-up runs before the log is opened and must leave an existing log as it is. Only
  // _gmOpenLog starts the file anew.
  ASSERT_EQ(useCommandLine(("-ini " + config_).c_str()), 1);
  EXPECT_EQ(readText(path), "the running game's log\n");
  ASSERT_EQ(_gmOpenLog(), 1);
  EXPECT_EQ(readText(path).find("the running game's log"), std::string::npos);
}

TEST_F(GameConfig, LogClosesAtTheEndOfStartUpUnlessADebuglevelWasGiven) {
  struct Case {
    const char* name;
    uint32_t level;
    int32_t debuglevel;  // of config.gm, 0 for none
    bool openAfterDebugStage, openAfterLastStage;
  };
  // Level 0 closes the log at the first stage already. Level 5 lasts until the last stage, and a
  // Debuglevel from config.gm keeps the log open beyond it.
  const Case cases[] = {
      {"default", 5, 0, true, false},
      {"-debug 0", 0, 0, false, false},
      {"Debuglevel 3", 5, 3, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(_gmOpenLog(), 1);
    vekSetLogLevel(c.level);
    _gmcSetDebugLevel(c.debuglevel);
    _gmLogStartupClose(0);
    EXPECT_EQ(gmLogIsOpen() != 0, c.openAfterDebugStage);
    _gmLogStartupClose(1);
    EXPECT_EQ(gmLogIsOpen() != 0, c.openAfterLastStage);
  }
}

TEST_F(GameConfig, AssertHookLogsAndGoesOn) {
  ASSERT_EQ(_gmOpenLog(), 1);
  // The arguments are file, line and level. The answer 1 lets the program go on, and the text is
  // logged at the level of an error.
  EXPECT_EQ(_gmAssertCB("gmcmd.cpp", 12, 2), 1);
  _gmCloseLog();
  EXPECT_NE(readText(gmLogPath()).find("Level: 2; Assertion failed on gmcmd.cpp, 12; level 2\n"),
            std::string::npos);
}

// ---- diagnostics and the password -----------------------------------------------------

TEST_F(GameConfig, ThePackPasswordNeverReachesTheLogNorTheSettingsStore) {
  // All the passwords in this test begin with "SecretWord", so one search of the log covers them.
  // The second line is indented and in lower case to show that masking and reading accept that
  // form too; being the later one, it is the password in force.
  const char* script =
      "PackPassword = \"SecretWordOne\"\n"
      "  set \"PackPassword\" \"SecretWordTwo\"\n"
      "Database = \"Models\"\n";
  writeText(config_ + "/" GM_CONFIG_GM, script);
  ASSERT_EQ(_gmOpenLog(), 1);  // dumps config.gm
  // High enough to let every line of the dumps through, so no password is missing merely because
  // its line was filtered out.
  vekSetLogLevel(100);
  ASSERT_EQ(_gmcReadConfigGM(), 1);
  EXPECT_STREQ(gmcPackPassword(), "SecretWordTwo");
  char text[64];
  EXPECT_EQ(vekCfgGetString(VEKCFG_APP, nullptr, TIO_PACK_PASSWORD_KEY, text, sizeof text), 0);
  // Even a value of that name put into the store by hand is masked.
  ASSERT_EQ(vekCfgAddSection(VEKCFG_APP, "Demo"), 1);
  ASSERT_TRUE(vekCfgAddString(VEKCFG_APP, "Demo", TIO_PACK_PASSWORD_KEY, 64));
  vekCfgSetString(VEKCFG_APP, "Demo", TIO_PACK_PASSWORD_KEY, "SecretWordThree");
  gmdDumpConfig();
  gmdDumpSystemInfo();
  _gmCloseLog();
  const std::string log = readText(gmLogPath());
  EXPECT_EQ(log.find("SecretWord"), std::string::npos);
  EXPECT_NE(log.find("Database = \"Models\""), std::string::npos);
  // The entry itself is listed with its name; it is the value that must not appear.
  EXPECT_NE(log.find("name = \"" TIO_PACK_PASSWORD_KEY "\""), std::string::npos);
  EXPECT_NE(log.find("--- CFG (_veksLocalSect) information complete"), std::string::npos);
}

// The dump reads its command files in pieces: a password line longer than a
// piece is masked whole, and the next line is shown again.
TEST_F(GameConfig, ALongPasswordLineIsMaskedWhole) {
  // 9000 blanks push the password far from its keyword, so the piece that holds it does not
  // contain the word "PackPassword". The mask has to last until the line ends, and no longer, or
  // Database would vanish as well.
  writeText(config_ + "/" GM_CONFIG_GM,
            "PackPassword =" + std::string(9000, ' ') + "\"SecretWordLong\"\nDatabase = \"Models\"\n");
  ASSERT_EQ(_gmOpenLog(), 1);  // dumps config.gm
  _gmCloseLog();
  const std::string log = readText(gmLogPath());
  EXPECT_EQ(log.find("SecretWord"), std::string::npos);
  EXPECT_NE(log.find("Database = \"Models\""), std::string::npos);
}

TEST_F(GameConfig, ConfigDumpShowsValuesAndCutsBinariesAt128Bytes) {
  ASSERT_EQ(_gmOpenLog(), 1);
  ASSERT_EQ(vekCfgAddSection(VEKCFG_APP, "Video"), 1);
  vekCFGVALUE* gamma = vekCfgAddInt(VEKCFG_APP, "Video", "VIDEO_Gamma");
  vekCFGVALUE* blob = vekCfgAddBinary(VEKCFG_APP, "Video", "Blob", 200);
  ASSERT_TRUE(gamma && blob);
  vekCfgSetInt(VEKCFG_APP, "Video", "VIDEO_Gamma", 100);
  // 200 bytes, all alike, are stored, and the dump may show the first 128 of them as 256 hex
  // digits. The line end expected right after the digits proves the cut, since an uncut value
  // would go on with more of them.
  std::vector<uint8_t> bytes(200, 0xAB);
  vekCfgSetBinary(VEKCFG_APP, "Video", "Blob", bytes.data(), 200);
  gmdDumpConfig();
  _gmCloseLog();
  const std::string log = readText(gmLogPath());
  EXPECT_NE(log.find("Section[1]: name = \"Video\""), std::string::npos);
  EXPECT_NE(log.find("VEKS_KEY_DWORD = 100 (0x00000064)"), std::string::npos);
  std::string hex;
  for (int i = 0; i < 128; ++i) hex += "AB";
  EXPECT_NE(log.find("VEKS_KEY_BINARY = " + hex + "\n"), std::string::npos);
}

TEST_F(GameConfig, FolderListingPutsASubfolderBeforeTheNextEntryAndEndsOnALoop) {
  const std::string top = folder("listing");
  writeText(top + "/a.txt", "a");
  writeText(top + "/b/inner.txt", "inner");
  writeText(top + "/c.txt", "c");
  // The link leads back to the top folder, so a listing that followed it would walk the same files
  // again and again.
  fs::create_directory_symlink(top, top + "/b/loop");
  ASSERT_EQ(_gmOpenLog(), 1);
  _gmdListFolder(top.c_str());
  _gmdDumpTextFile((top + "/missing.gm").c_str());
  _gmCloseLog();
  const std::string log = readText(gmLogPath());
  // Positions in the log stand for the order of the listing: a.txt, the folder b, its inner.txt,
  // then c.txt. The sizes are those of the texts written above, 1 byte for "a" and 5 for "inner".
  const size_t a = log.find(top + "/a.txt\t1 bytes");
  const size_t b = log.find(top + "/b\t");
  const size_t inner = log.find(top + "/b/inner.txt\t5 bytes");
  const size_t c = log.find(top + "/c.txt\t");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(inner, std::string::npos);
  EXPECT_TRUE(a < b && b < inner && inner < c);
  // The slash at the end matters: the link may be listed itself, but nothing below it.
  EXPECT_EQ(log.find(top + "/b/loop/"), std::string::npos);
  EXPECT_NE(log.find("fopen(\"" + top + "/missing.gm\"): failed"), std::string::npos);
}

}  // namespace
