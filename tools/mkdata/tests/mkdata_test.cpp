// Tests of drovak-mkdata: the program is run into the scratch folder and its
// text and settings files are read back with the system's own readers (string
// tables, settings store, pack, curve; the pictures and model databases have
// their contract tests in demodata_test.cpp); a second run must give the same
// bytes for every file, and
// bad arguments must fail with a message and leave nothing half-written.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/dataio/files/tiofiles.h"
#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "game/gamedata.h"
#include "game/gm_types.h"
#include "game/player/gm_player.h"
#include "math/r3d.h"
#include "race/world/world.h"
#include "testing/chunkbytes.h"
#include "testing/framework.h"
#include "testing/runprogram.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_antenna.h"
#include "tools/mkdata/demodata_carwater.h"
#include "tools/mkdata/demodata_dogguard.h"
#include "tools/mkdata/demodata_media.h"
#include "tools/mkdata/demodata_roadcar.h"
#include "tools/mkdata/demodata_setup.h"
#include "tools/mkdata/demodata_sounds.h"
#include "tools/mkdata/demodata_water.h"
#include "tools/mkdata/demodata_waterfx.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/options/ui_options.h"

namespace fs = std::filesystem;
using drovak::testing::ProgramResult;
using drovak::testing::runProgram;

namespace {

// The interface's layout sections: one slider file each.
size_t layoutSections() {
  std::set<std::string> sections;
  for (const gmrDESCLAYOUT* l = gmrDescLayouts; l->section; ++l) sections.insert(l->section);
  for (const gmrLAYOUTKEY* k = gmrLayoutKeys; k->section; ++k) sections.insert(k->section);
  return sections.size();
}

std::string scratch() {
  std::string dir = drovak::testing::scratchPath("mkdata");
  fs::create_directories(dir);
  return dir;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// An Ogg file with each page's stream serial number and checksum zeroed: the
// muxer numbers its streams at random, the rest repeats.
std::string oggWithoutSerials(std::string bytes) {
  constexpr size_t HEADER = 27, SERIAL = 14, CRC = 22, SEGMENTS = 26;
  for (size_t at = 0; at + HEADER <= bytes.size() && bytes.compare(at, 4, "OggS") == 0;) {
    std::fill(bytes.begin() + std::ptrdiff_t(at + SERIAL), bytes.begin() + std::ptrdiff_t(at + SERIAL + 4), '\0');
    std::fill(bytes.begin() + std::ptrdiff_t(at + CRC), bytes.begin() + std::ptrdiff_t(at + CRC + 4), '\0');
    const size_t segments = static_cast<unsigned char>(bytes[at + SEGMENTS]);
    if (at + HEADER + segments > bytes.size()) break;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += static_cast<unsigned char>(bytes[at + HEADER + i]);
    at += HEADER + segments + body;
  }
  return bytes;
}

// Every regular file below a folder with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    std::string bytes = readFile(e.path());
    files[fs::relative(e.path(), root).string()] =
        ext == ".ogg" || ext == ".ogv" ? oggWithoutSerials(bytes) : bytes;
  }
  return files;
}

ProgramResult mkdata(const std::vector<std::string>& args) {
  return runProgram(DROVAK_MKDATA_PROGRAM, args, scratch());
}

class MkData : public ::testing::Test {
 protected:
  std::string out_;
  void SetUp() override {
    out_ = scratch() + "/out";
    fs::remove_all(out_);
    ProgramResult r = mkdata({out_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(framework.start(
        {.title = "mkdata test", .parts = drovak::testing::Parts::kFramework | drovak::testing::Parts::kData}))
        << framework.failure();
  }
  void TearDown() override {
    tioPackFreeRoot(nullptr);
    framework.stop();
  }
  drovak::testing::Framework framework;
  std::string path(const char* rel) const { return out_ + "/" + rel; }
};

}  // namespace

TEST_F(MkData, StringTablesAreAnEnglishPairWithSubIdsAndAKey) {
  const char* files[] = {DROVAK_LANGUAGE_DIR "/" DROVAK_LANGUAGE_GAME_DIR "/English.tbl",
                         DROVAK_LANGUAGE_DIR "/" DROVAK_LANGUAGE_SYSTEM_DIR "/English.tbl"};
  for (const char* f : files) {
    vekSTRTABLE* t = vekLoadTable(path(f).c_str());
    ASSERT_NE(t, nullptr) << f;
    EXPECT_GE(t->version >> 16, 2u) << f;  // a version that carries sub-ids
    EXPECT_NE(t->keySeed, 0u);
    EXPECT_NE(t->keyStep, 0u);
    EXPECT_STREQ(t->language, "English");
    EXPECT_STREQ(_vekGetString(t, DROVAK_TEXT_TITLE), "Drovak");
    vekFreeTable(t);
  }
  vekSTRTABLE* game = vekLoadTable(path(files[0]).c_str());
  ASSERT_NE(game, nullptr);
  EXPECT_STREQ(_vekGetExString(game, DROVAK_TEXT_GREETING, DROVAK_SUB_GREETING), "Welcome to Drovak!");
  EXPECT_STREQ(_vekGetExString(game, DROVAK_TEXT_GREETING, DROVAK_SUB_PACKED_FILES), "Packed files");
  EXPECT_STREQ(_vekGetExString(game, DROVAK_TEXT_GREETING, DROVAK_SUB_SETTINGS), "Settings");
  EXPECT_STREQ(_vekGetString(game, DROVAK_TEXT_GOODBYE), "Goodbye.");
  // Every text the game asks the table for has one (a missing one reads "???").
  for (int32_t id :
       {DROVAK_TEXT_SESSION_NAME, DROVAK_TEXT_UNLOADING, DROVAK_TEXT_CHAT1, DROVAK_TEXT_CHAT2, DROVAK_TEXT_LOADING,
        DROVAK_TEXT_TRACK_NAME, DROVAK_TEXT_TRACK_TEXT1, DROVAK_TEXT_TRACK_TEXT2, DROVAK_TEXT_TRACK_TEXT3})
    EXPECT_STRNE(_vekGetString(game, id), "???") << id;
  // The demo level is the first track, matched by its model's name.
  EXPECT_STREQ(_vekGetString(game, DROVAK_TEXT_TRACK_MAP), DEMO_LEVEL_MODEL);
  // Texts are stored scrambled, never in clear.
  EXPECT_EQ(readFile(path(files[0])).find("Welcome"), std::string::npos);
  vekFreeTable(game);
}

TEST_F(MkData, SettingsStoreHoldsTypedValues) {
  std::string image = readFile(path(DROVAK_SETTINGS_FILE));
  ASSERT_FALSE(image.empty());
  ASSERT_EQ(_veksReadMemory(VEKCFG_SESSION, image.data(), image.size()), 1);
  EXPECT_STREQ(vekCfgGetStore(VEKCFG_SESSION)->title, "Drovak");
  char player[64] = "";
  int32_t laps = 0;
  float volume = 0.0f;
  uint32_t type = 0;
  ASSERT_EQ(
      vekCfgGetString(VEKCFG_SESSION, DROVAK_SETTINGS_SECTION, DROVAK_SETTINGS_PLAYER, player, sizeof player), 1);
  EXPECT_STREQ(player, "Player 1");
  ASSERT_EQ(vekCfgGetInt(VEKCFG_SESSION, DROVAK_SETTINGS_SECTION, DROVAK_SETTINGS_LAPS, &laps), 1);
  EXPECT_EQ(laps, 3);
  ASSERT_EQ(vekCfgGetFloat(VEKCFG_SESSION, DROVAK_SETTINGS_SECTION, DROVAK_SETTINGS_VOLUME, &volume), 1);
  EXPECT_FLOAT_EQ(volume, 0.75f);
  // Exactly the three values, nothing stray.
  EXPECT_NE(vekCfgGetValueAt(VEKCFG_SESSION, DROVAK_SETTINGS_SECTION, 2, &type), nullptr);
  EXPECT_EQ(vekCfgGetValueAt(VEKCFG_SESSION, DROVAK_SETTINGS_SECTION, 3, &type), nullptr);
}

// The user settings a new configuration folder starts with name the profile
// the game's first start makes, by the name the language table gives it.
TEST_F(MkData, UserSettingsNameTheFirstStartsProfile) {
  std::string image = readFile(path(DEMO_USER_SETTINGS_FILE));
  ASSERT_FALSE(image.empty());
  ASSERT_EQ(_veksReadMemory(VEKCFG_SESSION, image.data(), image.size()), 1);
  char name[64] = "";
  ASSERT_EQ(vekCfgGetString(VEKCFG_SESSION, GM_SETTING_PLAYER_SECTION, GM_SETTING_PLAYER_NAME, name, sizeof name),
            1);
  EXPECT_STREQ(name, DEMO_DEFAULT_PLAYER);
  vekSTRTABLE* game = vekLoadTable(
      path(DROVAK_LANGUAGE_DIR "/" DROVAK_LANGUAGE_GAME_DIR "/" DROVAK_LANGUAGE_DEFAULT "." DROVAK_LANGUAGE_EXT)
          .c_str());
  ASSERT_NE(game, nullptr);
  EXPECT_STREQ(_vekGetString(game, DROVAK_TEXT_DEFAULT_PLAYER), name);
  vekFreeTable(game);
}

TEST_F(MkData, PackHoldsPlainTextFilesInASubfolder) {
  tioPACK* pack = tioPackLoadRoot(path(DROVAK_PACK_FILE).c_str(), nullptr);
  ASSERT_NE(pack, nullptr);
  ASSERT_GE(pack->entryCount, 2);
  ASSERT_LE(pack->entryCount, 3);
  const std::string raw = readFile(path(DROVAK_PACK_FILE));
  for (int i = 0; i < pack->entryCount; ++i) {
    const tioPACKENTRY& e = pack->entries[i];
    EXPECT_EQ(std::string(e.name).rfind(DROVAK_PACK_TEXT_DIR "\\", 0), 0u) << e.name;
    EXPECT_EQ(e.flags & TIO_PACK_SCRAMBLED, 0u) << e.name;
    EXPECT_GT(e.size, 0u);
    // Opened by its name below the pack's folder, through the normal open.
    std::string name = out_ + "/" + std::string(e.name);
    for (char& c : name)
      if (c == '\\') c = '/';
    tioHANDLE* h = tioInitFile(name.c_str(), TIO_READ | TIO_BINARY);
    ASSERT_NE(h, nullptr) << name;
    std::string text(static_cast<size_t>(tiohGetFileSize(h)), '\0');
    EXPECT_EQ(tiohbRead(h, text.data(), 1, static_cast<int>(text.size())), static_cast<int>(text.size()));
    EXPECT_EQ(tiohGetErrorState(h), 0);
    tiohTermHandle(h);
    EXPECT_EQ(text.size(), e.size);
    EXPECT_NE(raw.find(text), std::string::npos) << "stored plain: " << name;
  }
  EXPECT_FALSE(fs::exists(path(DROVAK_PACK_TEXT_DIR)));  // packed only, nothing loose
}

TEST_F(MkData, CurveReadsBackAsARisingBezier) {
  r3dSpline* s = r3dSplImportTxt(path(DROVAK_SPLINE_DIR "/" DROVAK_SPLINE_DEMO).c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, R3D_SPL_BEZIER2);
  EXPECT_EQ(s->keyCount, 3);
  int32_t status = 0;
  const struct { float t, y; } cases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
  for (const auto& c : cases) EXPECT_NEAR(r3dSplEval(s, c.t, &status), c.y, 1e-3f) << c.t;
  r3dSplDestroy(s);
}

TEST_F(MkData, SecondRunGivesTheSameBytesAndNoStrayFiles) {
  auto first = snapshot(out_);
  // Seven files of text and settings, the user settings of a first start, the game's config.gm, the shared
  // library's two slider and two sound data files, the two model databases
  // and the level's per-face collision file, the pictures: 17 named
  // textures, the detail levels, the cube map with its faces, the font page;
  // and the race's two message scripts; the interface fonts' files: the
  // digits and cursor textures, two text fonts' pages with their lists; the
  // car's 70 files (its database, textures with the shadows of the three car
  // types and the tyres of type 1, tuning sliders, scripts and curves); the cars' flat test level and its per-face
  // collision file; the player faces; the checkpoint arrows' frames of both kinds and their tuning slider file;
  // the lens flares' tuning slider file; the interface file and the race texture file with the pictures of their
  // 10 (one the progress bar's, one the scroll bar's, one the slider's) + 7 (the rest of the background, the
  // sweeps') + 13 (the buttons' four faces and nine bars) + 36 (the upgrades') + 16 (the skins of car types 2 and
  // 3), the main menu's logo, the tracks' pictures, the options' cockpit preview with its layers' two pictures
  // each and 25 (the race HUD's) textures, the buttons' six curves; a
  // slider file per interface layout section; the ten tracks' map pictures;
  // each race map's per-face collision file again under the map's name; the
  // recorded paths of each race map's first track; the stones' textures and light
  // curve; the creatures' files; the bursts' pictures and tuning and the beach's fog section; the road cars'
  // routes, pictures and tuning; the sounds' tone files; the media's tracks, clip, script and command file;
  // the cars' traces', wake's and dirt's files; the antennas' slider files and scrape; the desktop and the
  // start-up's logos; the setup program's files; the second language pair's
  // two tables.
  const size_t pictures = 17 + DEMO_DETAIL_LEVELS + 1 + DEMO_CUBE_FACES + 1;
  const size_t fonts = 2 + 2 * DEMO_TEXT_FONT_PAGES * 2;
  const size_t arrows = 2 * ACP_FRAMES + 1;
  const size_t interface = 2 + 10 + (UI_BACKGROUND_PIECES - 1) + UI_SWEEP_TEXTURES + 4 + UI_BUTTON_BARS +
                           DEMO_IF_UPGRADE_TEXTURES + DEMO_IF_SKIN_TEXTURES + 1 +
                           GM_TRACK_COUNT * (DROVAK_TRACK_SHOTS + 1) + 25 + UI_BUTTON_SPLINES + 1 +
                           2 * std::size(UI_OPT_COCK_LETTERS);
  ASSERT_EQ(first.size(), 7u + 1u + 1u + 4u + 3u + pictures + 2u + fonts + 70u + 2u + DEMO_FACE_COUNT + arrows +
                              1u + interface + layoutSections() + GM_TRACK_COUNT + DEMO_RACE_MAPS +
                              DEMO_RACE_MAPS * DEMO_PATH_FILES + DEMO_STONE_FILES + DEMO_CREATURE_FILES +
                              DEMO_BURST_FILES + DEMO_DOGGUARD_FILES + DEMO_ROADCAR_FILES + DEMO_ANIM_FILES +
                              std::size(kDemoTones) + DEMO_WATER_FILES + DEMO_WATERFX_FILES + DEMO_MEDIA_FILES +
                              DEMO_EFFECT_FILES + DEMO_CAR_EFFECT_FILES + DEMO_ANTENNA_FILES +
                              DEMO_CARWATER_FILES + DEMO_DESKTOP_FILES + DEMO_SETUP_FILES + 2u);
  ProgramResult r = mkdata({out_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(snapshot(out_), first);
}

TEST(MkDataArguments, BadArgumentsFailWithAMessage) {
  const std::string base = scratch() + "/bad";
  fs::remove_all(base);
  fs::create_directories(base);
  std::ofstream(base + "/file") << "x";
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{}, 2, "usage"},
      {{""}, 2, "usage"},
      {{base + "/a", base + "/b"}, 2, "usage"},
      {{base + "/file"}, 1, "not a folder"},
      {{base + "/file/sub"}, 1, "cannot create folder"},
  };
  for (const auto& c : cases) {
    ProgramResult r = mkdata(c.args);
    EXPECT_EQ(r.exitCode, c.code) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(readFile(base + "/file"), "x");
  EXPECT_FALSE(fs::exists(base + "/a"));
}
