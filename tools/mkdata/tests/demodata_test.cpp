// Contract tests of the demo data set: mkdataWriteAll writes it once into a
// scratch folder, then each group of consumers' files is read back with the
// system's own readers (QV, .pxa, the texture manager's search, fonts, the
// level conversion) and every name those consumers ask for must be there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"
#include "engine/atx/atx.h"
#include "engine/font/font.h"
#include "engine/mod2/mod2.h"
#include "engine/txm/txm.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/gm_texts.h"
#include "game/proto/gm_proto.h"
#include "gamelib/vekgame.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "platform/win/wintext.h"
#include "race/race.h"
#include "race/world/world.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_antenna.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/menus/ui_notices.h"
#include "ui/multi/ui_multi.h"
#include "ui/texts/ui_texts.h"

namespace {

std::string g_out;

int32_t keepObject(objINSTANCE*, modOBJECT*) { return 0; }

class DemoData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_out = drovak::testing::scratchPath("demodata");
    std::filesystem::remove_all(g_out);  // a folder of an earlier run would answer for this one
    using drovak::testing::Parts;
    ASSERT_TRUE(s_framework.start(
        {.title = "demodata test", .parts = Parts::kFramework | Parts::kData | Parts::kModels | Parts::kScripts}))
        << s_framework.failure();
    ASSERT_TRUE(mkdataWriteAll(g_out.c_str()));
  }
  static void TearDownTestSuite() { s_framework.stop(); }
  void SetUp() override {
    ASSERT_EQ(txmInit(nullptr, 64), 1);
    ASSERT_EQ(txmAddPath(textureDir().c_str(), 1), 1);
  }
  void TearDown() override { txmTerm(); }

  static std::string textureDir() { return g_out + "/" DEMO_TEXTURE_DIR; }
  static std::string model(const char* file) { return g_out + "/" DEMO_MODEL_DIR "/" + file; }

  // Reads a QV file with the model reader; null on failure.
  static modOBJECT* loadQV(const std::string& path) { return modbLoadPath(path.c_str()); }

  inline static drovak::testing::Framework s_framework;
};

// ---- Pictures ------------------------------------------------------------------

TEST_F(DemoData, TexturesTheEngineAsksForAreFoundAndLoad) {
  std::vector<std::string> names = {DEMO_TEX_SHADOW_CHAR, DEMO_TEX_SHADOW_WHITE, DEMO_TEX_SHADOW_WHITE_INV,
                                    DEMO_TEX_PARTICLE,    DEMO_TEX_SUN,          DEMO_TEX_FLARE1,
                                    DEMO_TEX_FLARE2,      DEMO_TEX_FLARE3,       DEMO_TEX_SHINE,
                                    DEMO_TEX_SAND,        DEMO_TEX_LIGHTMAP,     DEMO_TEX_ROCK,
                                    DEMO_TEX_SEA,         DEMO_TEX_WOOD,         DEMO_TEX_CONCRETE,
                                    DEMO_TEX_PAINT,       DEMO_TEX_SAIL,         DEMO_TEX_CUBE};
  names.push_back(DEMO_TEX_DETAIL);
  for (int d = 2; d <= DEMO_DETAIL_LEVELS; ++d) names.push_back(DEMO_TEX_DETAIL + std::to_string(d));
  for (int f = 1; f <= DEMO_CUBE_FACES; ++f) names.push_back(std::string(DEMO_TEX_CUBE) + "." + std::to_string(f));
  for (int f = 1; f <= ACP_FRAMES; ++f)
    for (const char* pattern : {ACP_TEXTURE_COMMON, ACP_TEXTURE_CUSTOM})
      names.push_back(demoArrowTexture(pattern, f));
  std::set<int> formats;
  for (const std::string& name : names) {
    const char* file = txmFindFile(name.c_str(), nullptr);
    ASSERT_NE(file, nullptr) << name;
    pxaPICTURE* p = pxaLoadPicture(file);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_GT(p->header.mipCount, 1u) << name;
    EXPECT_EQ(p->header.width >> (p->header.mipCount - 1), 1u) << name;  // down to one pixel
    formats.insert(pxaHeaderCheckFormat(&p->header));
    pxaDestroyImage(p);
  }
  EXPECT_GE(formats.size(), 8u);
  EXPECT_EQ(formats.count(-1), 0u);
}

// A pixel as the picture reader gives it, 0x00RRGGBB.
uint32_t texel(const pxaPICTURE* p, int32_t x, int32_t y, int32_t level) {
  imPIXEL px{};
  pxaGetImPixel(p, x, y, level, &px);
  const auto byte = [](float f) { return static_cast<uint32_t>(std::lround(f * 255.0f)); };
  return byte(px.r) << 16 | byte(px.g) << 8 | byte(px.b);
}

// The renderer draws no face colour: the surfaces' textures carry it, exact
// in their formats, and the ground's light map is flat in its blocks.
TEST_F(DemoData, SurfaceTexturesAreFlatInTheirColours) {
  const struct {
    const char* name;
    uint32_t colour;
  } flat[] = {{DEMO_TEX_SAND, DEMO_COLOUR_GROUND},   {DEMO_TEX_ROCK, DEMO_COLOUR_WALL},
              {DEMO_TEX_SEA, DEMO_COLOUR_SEA},       {DEMO_TEX_WOOD, DEMO_COLOUR_BOX},
              {DEMO_TEX_CONCRETE, DEMO_COLOUR_RAMP}, {DEMO_TEX_PAINT, DEMO_COLOUR_PAINT},
              {DEMO_TEX_SAIL, DEMO_COLOUR_SAIL}};
  for (const auto& f : flat) {
    pxaPICTURE* p = pxaLoadPicture(txmFindFile(f.name, nullptr));
    ASSERT_NE(p, nullptr) << f.name;
    int32_t off = 0;
    for (uint32_t l = 0; l < p->header.mipCount; ++l) {
      const auto side = static_cast<int32_t>(p->header.width >> l);
      for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) off += texel(p, x, y, static_cast<int32_t>(l)) != (f.colour & 0xFFFFFF);
    }
    EXPECT_EQ(off, 0) << f.name << ": " << std::hex << texel(p, 0, 0, 0);
    pxaDestroyImage(p);
  }
  pxaPICTURE* lm = pxaLoadPicture(txmFindFile(DEMO_TEX_LIGHTMAP, nullptr));
  ASSERT_NE(lm, nullptr);
  const auto side = static_cast<int32_t>(lm->header.width), block = side / DEMO_LIGHTMAP_BLOCKS;
  int32_t off = 0;
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      const auto grey = static_cast<uint32_t>(demoLightMapLevel(x / block, y / block));
      off += texel(lm, x, y, 0) != (grey << 16 | grey << 8 | grey);
    }
  EXPECT_EQ(off, 0);
  pxaDestroyImage(lm);
}

TEST_F(DemoData, FontPageMeasuresEveryPrintableCharacter) {
  fontFONT* font =
      fontCreate(1, "system", 1, 0, 2, 4, DEMO_FONT_CELL, DEMO_FONT_CELL, DEMO_FONT_TOP_ROW, DEMO_FONT_BOTTOM_ROW,
                 DEMO_FONT_TOP_ROW, DEMO_FONT_TOP_ROW, DEMO_FONT_BOTTOM_ROW, DEMO_FONT_BOTTOM_ROW);
  ASSERT_NE(font, nullptr);
  const std::string page = textureDir() + "/" DEMO_FONT_PAGE ".pxa";
  ASSERT_EQ(fontLoadPage(font, page.c_str(), demoFontChars(), 0), 1);
  EXPECT_NE(txmFind(DEMO_FONT_PAGE), nullptr);
  for (int c = DEMO_FONT_FIRST_CHAR + 1; c <= DEMO_FONT_LAST_CHAR; ++c) {
    EXPECT_EQ(font->glyphs[c].page, 0) << c;
    EXPECT_GT(font->glyphs[c].width, 0) << static_cast<char>(c);
    EXPECT_LE(font->glyphs[c].left + font->glyphs[c].width, DEMO_FONT_CELL) << static_cast<char>(c);
  }
  EXPECT_LT(font->glyphs[uint8_t('i')].width, font->glyphs[uint8_t('W')].width);
  EXPECT_GT(fontGetTextWidth(font, "Drovak", FONT_PROPORTIONAL), 30);
  fontDestroy(font);
}

// ---- Main model database ---------------------------------------------------------

TEST_F(DemoData, MainDatabaseHoldsDescriptorCameraAndSoundGroups) {
  modOBJECT* root = loadQV(model(DEMO_MAIN_DB));
  ASSERT_NE(root, nullptr);
  const modOBJECT* desc = modFindObject(root, MOD_DESCR);
  ASSERT_NE(desc, nullptr);
  for (const char* key : {"App", "TexPath", "DBPath"}) {
    int found = 0;
    modFindKey(desc, key, &found);
    EXPECT_EQ(found, 1) << key;
  }
  EXPECT_NE(modFindName(root, DEMO_MAIN_CAMERA, MOD_CAMERA, 0), nullptr);
  for (const auto& g :
       {std::pair{DEMO_SNCH_DIALOG, DEMO_SOUND_DIALOG}, std::pair{DEMO_SNCH_CONTROL, DEMO_SOUND_CONTROL}}) {
    modOBJECT* group = modFindName(root, g.first, MOD_SNDCHANNEL, 0);
    ASSERT_NE(group, nullptr) << g.first;
    const modOBJECT* sound = modGetNextChildEx(group, nullptr, MOD_SOUND);
    ASSERT_NE(sound, nullptr) << g.first;
    EXPECT_STREQ(sound->name, g.second);
  }
  // The checkpoint arrows' channels, one sound a state, and their frames,
  // which the texture manager gets from the database at application start.
  for (const auto& [name, states] :
       {std::pair{ACP_CHANNEL_CHECKPOINT, ACP_CHECKPOINT_STATES}, std::pair{ACP_CHANNEL_PRESTART, 1}}) {
    modOBJECT* group = modFindName(root, name, MOD_SNDCHANNEL, 0);
    ASSERT_NE(group, nullptr) << name;
    int32_t count = 0;
    for (modOBJECT* c = modGetNextChildEx(group, nullptr, MOD_SOUND); c;
         c = modGetNextChildEx(group, c, MOD_SOUND))
      ++count;
    EXPECT_EQ(count, states) << name;
  }
  for (int f = 1; f <= ACP_FRAMES; ++f)
    for (const char* pattern : {ACP_TEXTURE_COMMON, ACP_TEXTURE_CUSTOM}) {
      const std::string texture = demoArrowTexture(pattern, f);
      const modOBJECT* node = modFindName(root, texture.c_str(), MOD_GLBTEXTURE, 0);
      ASSERT_NE(node, nullptr) << texture;
      EXPECT_NE(reinterpret_cast<const modGLBTEXTURE*>(node)->picture, nullptr) << texture;
    }
  modDestroy(root);
}

// The cars a race makes: the maps carry type 0's car with its detail
// prototypes, the game's database every type's car (made prototypes at
// start-up for the menus' previews) and the detail prototypes of types 1
// and 2, each of the car's class. Where the race looks a car up, it finds
// each type's model in one of them.
TEST_F(DemoData, EveryCarTypeIsInTheGamesDatabaseOrTheMaps) {
  modOBJECT* main = loadQV(model(DEMO_MAIN_DB));
  ASSERT_NE(main, nullptr);
  std::vector<modOBJECT*> maps;
  for (int32_t m = 0; m < DEMO_RACE_MAPS; ++m) {
    maps.push_back(loadQV(model(demoRaceMap(m).db)));
    ASSERT_NE(maps.back(), nullptr) << demoRaceMap(m).db;
  }
  for (int32_t type = 0; type < DEMO_CAR_TYPES; ++type)
    for (int32_t lod = 0; lod <= 3; ++lod) {
      const std::string name = demoCarModel(type, lod);
      // The game's database refers to the maps' models it lacks: a reference is not its own.
      modOBJECT* inMain = modFindName(main, name.c_str(), MOD_MODEL, MODF_SHALLOW);
      if (inMain && reinterpret_cast<modMODEL*>(inMain)->extFile) inMain = nullptr;
      const bool wantInMain = lod == 0 || type > 0;
      EXPECT_EQ(inMain != nullptr, wantInMain) << name;
      if (inMain) {
        EXPECT_STREQ(reinterpret_cast<modMODEL*>(inMain)->className, DEMO_CAR_CLASS) << name;
        EXPECT_EQ((inMain->usrState & GM_MODEL_USR_STARTUP) != 0, lod == 0) << name;
      }
      for (modOBJECT* map : maps)
        EXPECT_EQ(modFindName(map, name.c_str(), MOD_MODEL, MODF_SHALLOW) != nullptr, type == 0) << name;
    }
  for (modOBJECT* map : maps) modDestroy(map);
  modDestroy(main);
}

// ---- Message scripts ------------------------------------------------------------------

// Both scripts compile, and every key the race reads is there: the prices of
// every championship track, the AI layout of the first track and its player.
TEST_F(DemoData, RaceScriptsCompileWithEveryKeyTheRaceReads) {
  auto compile = [](const char* name) {
    const std::string path = g_out + "/" DEMO_SCRIPT_DIR "/" + name;
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return scrpConvertText(name, text.c_str(), static_cast<int32_t>(text.size()));
  };
  scrpSCRIPT* champ = compile(GM_SCRIPT_CHAMPIONSHIP);
  ASSERT_NE(champ, nullptr);
  for (int32_t i = 1; i <= DEMO_CHAMP_TRACKS; ++i) {
    const std::string section = "Track" + std::to_string(i);
    const std::pair<const char*, int32_t> keys[] = {{"AccessCash", demoAccessCash(i)},
                                                    {"RaceTariff", demoRaceTariff(i)},
                                                    {"Place1", demoPrize(i, 1)},
                                                    {"Place2", demoPrize(i, 2)},
                                                    {"Place3", demoPrize(i, 3)}};
    for (const auto& [key, value] : keys) {
      int32_t read = -1;
      EXPECT_EQ(scrpGetInt(champ, section.c_str(), key, &read), 1) << section << "/" << key;
      EXPECT_EQ(read, value) << section << "/" << key;
    }
    // Only the sea shore is open from the start besides what the cash opens.
    int32_t opened = 0;
    scrpGetInt(champ, section.c_str(), "IsOpened", &opened);
    EXPECT_EQ(opened, i == demoRaceMap(DEMO_MAP_SEA).track + 1 ? 1 : 0) << section;
  }
  scrpDestroy(champ);
}

// Every track's layout with its five opponents and demo racers, every AI
// player they name, a new profile's cash and cars.
static_assert(DEMO_AI_PLAYERS == RACE_AI_PLAYERS, "a name for every AI player");
static_assert(DEMO_CAR_TYPES == GM_CAR_COUNT, "a name for every car type");

TEST_F(DemoData, RaceScriptsHoldEveryTrackAndAIPlayer) {
  auto compile = [](const char* name) {
    const std::string path = g_out + "/" DEMO_SCRIPT_DIR "/" + name;
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return scrpConvertText(name, text.c_str(), static_cast<int32_t>(text.size()));
  };
  auto numbered = [](const char* pattern, int a, int b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return std::string(text);
  };
  scrpSCRIPT* ai = compile(GM_SCRIPT_AI_LAYOUTS);
  ASSERT_NE(ai, nullptr);
  int32_t value = 0;
  char text[160];
  for (int track = 1; track <= DEMO_CHAMP_TRACKS; ++track) {
    const std::string section = numbered(DEMO_AI_LAYOUT_PATTERN, track);
    float coeff = 0;
    EXPECT_EQ(scrpGetFloat(ai, section.c_str(), "CoeffCommonOpponents", &coeff), 1) << section;
    EXPECT_FLOAT_EQ(coeff, DEMO_AI_COEFF);
    for (int n = 1; n <= DEMO_AI_RACERS; ++n) {
      for (const char* key : {"Car", "Boost", "Reson", "Tires"})
        EXPECT_EQ(scrpGetInt(ai, section.c_str(), (numbered("AI%d", n) + key).c_str(), &value), 1)
            << section << key;
      EXPECT_EQ(scrpGetInt(ai, section.c_str(), numbered("AI%dRaces", n).c_str(), &value), 1);
      EXPECT_EQ(value, DEMO_AI_RACES);
      for (const char* pattern : {"AI%dRef", "Demo%dRef"}) {
        ASSERT_EQ(scrpGetInt(ai, section.c_str(), numbered(pattern, n).c_str(), &value), 1) << section << pattern;
        EXPECT_TRUE(value >= 1 && value <= DEMO_AI_PLAYERS) << section << pattern;
      }
      ASSERT_EQ(scrpGetString(ai, section.c_str(), numbered("AI%dPath", n).c_str(), sizeof text, text), 1);
      EXPECT_EQ(text, numbered(DEMO_AI_PATH_PATTERN, track, n));
      ASSERT_EQ(scrpGetString(ai, section.c_str(), numbered("Demo%dPath", n).c_str(), sizeof text, text), 1);
      EXPECT_EQ(text,
                numbered(n <= DEMO_PATH_DEMO_CARS ? DEMO_AI_DEMO_PATH_PATTERN : DEMO_AI_PATH_PATTERN, track, n));
    }
    ASSERT_EQ(scrpGetString(ai, section.c_str(), "PlayerPath", sizeof text, text), 1);
    EXPECT_EQ(text, numbered(DEMO_AI_PLAYER_PATH_PATTERN, track));
    ASSERT_EQ(scrpGetString(ai, section.c_str(), "GhostPath", sizeof text, text), 1);
    EXPECT_EQ(text, numbered(DEMO_AI_GHOST_PATH_PATTERN, track));
  }
  for (int n = 1; n <= DEMO_AI_PLAYERS; ++n) {
    const std::string section = numbered(DEMO_AI_PLAYER_PATTERN, n);
    EXPECT_EQ(scrpGetInt(ai, section.c_str(), "Skin", &value), 1) << section;
    ASSERT_EQ(scrpGetInt(ai, section.c_str(), "Car", &value), 1) << section;
    EXPECT_EQ(value, 0) << section;  // the type the maps carry and the paths are laid out for
    ASSERT_EQ(scrpGetString(ai, section.c_str(), "Face", sizeof text, text), 1) << section;
    EXPECT_EQ(text, numbered(DEMO_AI_FACE_PATTERN, (n - 1) % DEMO_FACE_COUNT + 1));
  }
  scrpDestroy(ai);

  scrpSCRIPT* champ = compile(GM_SCRIPT_CHAMPIONSHIP);
  ASSERT_NE(champ, nullptr);
  EXPECT_EQ(scrpGetInt(champ, "Common", "DefaultCash", &value), 1);
  EXPECT_EQ(value, DEMO_DEFAULT_CASH);
  for (int car = 1; car <= DEMO_CAR_TYPES; ++car) {
    ASSERT_EQ(scrpGetInt(champ, numbered("Car%d", car).c_str(), "IsEnabled", &value), 1) << car;
    EXPECT_EQ(value, car == 1 ? 1 : 0);
  }
  scrpDestroy(champ);
}

// The race's texts: tracks (the beach first, then the race map), car types,
// AI and split-screen players, event texts and every lap's ordinal.
TEST_F(DemoData, RaceTextsOfTracksCarsPlayersAndLaps) {
  const std::string file = g_out + "/" DROVAK_LANGUAGE_DIR "/" DROVAK_LANGUAGE_GAME_DIR "/" DROVAK_LANGUAGE_DEFAULT
                                   "." DROVAK_LANGUAGE_EXT;
  vekSTRTABLE* t = vekLoadTable(file.c_str());
  ASSERT_NE(t, nullptr);
  std::vector<int32_t> ids = {DROVAK_TEXT_SPLIT_NAME, DROVAK_TEXT_SPLIT_NAME + 1, DROVAK_TEXT_CAR_FINISHED,
                              DROVAK_TEXT_CAR_LAP,    DROVAK_TEXT_CAR_SHOT,       DROVAK_TEXT_CAR_DROWNED,
                              DROVAK_TEXT_CAR_RESET};
  for (int32_t i = 0; i < DEMO_CHAMP_TRACKS; ++i)
    for (int32_t base : {DROVAK_TEXT_TRACK_NAME, DROVAK_TEXT_TRACK_TEXT1, DROVAK_TEXT_TRACK_TEXT2,
                         DROVAK_TEXT_TRACK_TEXT3, DROVAK_TEXT_TRACK_MAP})
      ids.push_back(base + i);
  for (int32_t i = 0; i < DEMO_CAR_TYPES; ++i) ids.push_back(DROVAK_TEXT_CAR_TYPE + i);
  for (int32_t i = 0; i < DEMO_AI_PLAYERS; ++i) ids.push_back(DROVAK_TEXT_AI_NAME + i);
  for (int32_t lap = 1; lap <= DEMO_RACE_MAX_LAPS; ++lap) ids.push_back(lap + DROVAK_TEXT_LAP_ORDINAL);
  for (int32_t id : ids) EXPECT_STRNE(_vekGetString(t, id), "???") << id;
  // Each track names the map it loads: its race map's, else the flat test level.
  for (int32_t i = 0; i < DEMO_CHAMP_TRACKS; ++i) {
    const char* map = DEMO_TEST_MODEL;
    for (int32_t m = 0; m < DEMO_RACE_MAPS; ++m)
      if (demoRaceMap(m).track == i) map = demoRaceMap(m).model;
    EXPECT_STREQ(_vekGetString(t, DROVAK_TEXT_TRACK_MAP + i), map) << i;
  }
  EXPECT_STREQ(_vekGetString(t, DROVAK_TEXT_TRACK_MAP), DEMO_LEVEL_MODEL);
  EXPECT_STREQ(_vekGetString(t, 1 + DROVAK_TEXT_LAP_ORDINAL), "1st");
  EXPECT_STREQ(_vekGetString(t, 12 + DROVAK_TEXT_LAP_ORDINAL), "12th");
  EXPECT_STREQ(_vekGetString(t, 13 + DROVAK_TEXT_LAP_ORDINAL), "13th");
  EXPECT_STREQ(_vekGetString(t, 2 + DROVAK_TEXT_LAP_ORDINAL), "2nd");
  vekFreeTable(t);
}

// Every text and price the interface's car calls ask for, through those
// calls, on the demo table and "championship.ini": each car type's texts and
// price, each upgrade kind's texts at levels 0..3 and prices at 1..3.
TEST_F(DemoData, CarAndUpgradeTextsAndPricesOfEveryTypeAndLevel) {
  const std::string file = g_out + "/" DROVAK_LANGUAGE_DIR "/" DROVAK_LANGUAGE_GAME_DIR "/" DROVAK_LANGUAGE_DEFAULT
                                   "." DROVAK_LANGUAGE_EXT;
  vekSTRTABLE* t = vekLoadTable(file.c_str());
  ASSERT_NE(t, nullptr);
  vekCurTable = t;
  const std::string path = g_out + "/" DEMO_SCRIPT_DIR "/" GM_SCRIPT_CHAMPIONSHIP;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(
      gmcAddScript(scrpConvertText(GM_SCRIPT_CHAMPIONSHIP, text.c_str(), static_cast<int32_t>(text.size())), 0),
      1);
  using Texts = int32_t (*)(int32_t, int32_t, gmrTEXTBUF, gmrTEXTBUF, gmrTEXTBUF, gmrTEXTBUF);
  using Price = int32_t (*)(int32_t, int32_t, int32_t*);
  const Texts texts[UI_UPGRADE_KINDS] = {gmrGetBoostTexts, gmrGetResonatorTexts, gmrGetTiresTexts};
  const Price prices[UI_UPGRADE_KINDS] = {gmrGetBoostPrice, gmrGetResonatorPrice, gmrGetTiresPrice};
  for (int32_t type = 0; type < DEMO_CAR_TYPES; ++type) {
    char n[4][UI_CAR_TEXT_MAX];
    ASSERT_EQ(gmrGetCarTexts(type, {n[0], sizeof n[0]}, {n[1], sizeof n[1]}, {}, {n[2], sizeof n[2]},
                             {n[3], sizeof n[3]}),
              1);
    for (const char* s : n) EXPECT_STRNE(s, "") << "car " << type;
    EXPECT_LT(std::strlen(n[0]), size_t(UI_CAR_NAME_MAX));
    int32_t price = 0;
    ASSERT_EQ(gmrGetCarPrice(type, &price), 1) << type;
    EXPECT_EQ(price, demoCarPrice(type));
    for (int32_t kind = 0; kind < UI_UPGRADE_KINDS; ++kind)
      for (int32_t level = 0; level < GM_PLAYER_LEVELS; ++level) {
        char name[UI_CAR_NAME_MAX], shortName[UI_CAR_NAME_MAX], description[UI_CAR_TEXT_MAX];
        ASSERT_EQ(texts[kind](type, level, {}, {name, sizeof name}, {shortName, sizeof shortName},
                              {description, sizeof description}),
                  1);
        EXPECT_STRNE(name, "") << kind << " " << type << " " << level;
        EXPECT_STRNE(shortName, "") << kind << " " << type << " " << level;
        EXPECT_EQ(description[0] == '\0', level == 0) << kind << " " << type << " " << level;
        if (level == 0) continue;
        ASSERT_EQ(prices[kind](type, level - 1, &price), 1) << kind << " " << type << " " << level;
        EXPECT_EQ(price, demoUpgradePrice(kind, type, level));
      }
  }
  // The car panel's two captions.
  for (int32_t id : {UI_TEXT_CARPANEL_NAME, UI_TEXT_CARPANEL_CASH}) {
    char caption[UI_CAR_NAME_MAX] = "";
    EXPECT_TRUE(vekGetString(t, id, caption, sizeof caption) && caption[0]) << id;
  }
  gmcTermScripts();
  vekCurTable = nullptr;
  vekFreeTable(t);
}

// The texts the menus' controls and the main menu's quit question ask for,
// each once in its table: the answers of a question and of the two choice
// pairs are two texts each, and the refused characters of a chat line are
// printable ones.
TEST_F(DemoData, MenuTextsAndEveryIdOnceInItsTable) {
  const std::string dir = g_out + "/" DROVAK_LANGUAGE_DIR "/";
  const std::string file = "/" DROVAK_LANGUAGE_DEFAULT "." DROVAK_LANGUAGE_EXT;
  vekSTRTABLE* t = vekLoadTable((dir + DROVAK_LANGUAGE_GAME_DIR + file).c_str());
  ASSERT_NE(t, nullptr);
  for (int32_t id : {UI_TEXT_MAIN_MENU_TITLE, UI_TEXT_QUIT, UI_TEXT_QUIT_QUESTION, UI_TEXT_MSGBOX_YES,
                     UI_TEXT_MSGBOX_NO, UI_TEXT_CHOICE_YES, UI_TEXT_CHOICE_NO, UI_TEXT_CHOICE_ON,
                     UI_TEXT_CHOICE_OFF, UI_TEXT_NOTHING_BOUND, UI_TEXT_CHAT_REFUSED, DROVAK_TEXT_UNLOADING})
    EXPECT_TRUE(_vekGetString(t, id)[0] && std::strcmp(_vekGetString(t, id), "???") != 0) << id;
  // The main menu's eight buttons, each captioned apart.
  for (int32_t i = 0; i < UI_MAIN_MENU_BUTTONS; ++i) {
    const char* caption = _vekGetString(t, UI_MAIN_MENU_BUTTON[i].caption);
    EXPECT_TRUE(caption[0] && std::strcmp(caption, "???") != 0) << UI_MAIN_MENU_BUTTON[i].caption;
    for (int32_t j = 0; j < i; ++j) EXPECT_STRNE(caption, _vekGetString(t, UI_MAIN_MENU_BUTTON[j].caption));
  }
  const std::pair<int32_t, int32_t> pairs[] = {{UI_TEXT_MSGBOX_YES, UI_TEXT_MSGBOX_NO},
                                               {UI_TEXT_CHOICE_YES, UI_TEXT_CHOICE_NO},
                                               {UI_TEXT_CHOICE_ON, UI_TEXT_CHOICE_OFF}};
  for (const auto& [one, other] : pairs) EXPECT_STRNE(_vekGetString(t, one), _vekGetString(t, other)) << one;
  for (const char* c = _vekGetString(t, UI_TEXT_CHAT_REFUSED); *c; ++c)
    EXPECT_GT(static_cast<unsigned char>(*c), 32u) << int(*c);
  vekFreeTable(t);
  // The tables keep their entries sorted: an id given twice sits beside itself.
  for (const char* table : {DROVAK_LANGUAGE_GAME_DIR, DROVAK_LANGUAGE_SYSTEM_DIR}) {
    vekSTRTABLE* each = vekLoadTable((dir + table + file).c_str());
    ASSERT_NE(each, nullptr) << table;
    ASSERT_GT(each->count, 1u) << table;
    for (uint32_t i = 1; i < each->count; ++i) {
      const vekSTRENTRY &a = each->entries[i - 1], &b = each->entries[i];
      EXPECT_FALSE(a.id == b.id && a.subId == b.subId) << table << ": id " << a.id << "@" << a.subId << " twice";
    }
    vekFreeTable(each);
  }
}

// The two language pairs: every text of the shared library's dialogs and
// reports by its control id in both System tables (the second in Cyrillic of
// code page 1251), the start-up hardware dialog's texts and its errors
// 400-402 in both Game tables, the second Game table the English one.
TEST_F(DemoData, LanguagePairsHoldTheDialogsTexts) {
  const std::string dir = g_out + "/" DROVAK_LANGUAGE_DIR "/";
  auto load = [&](const char* table, const char* language) {
    return vekLoadTable((dir + table + "/" + language + "." DROVAK_LANGUAGE_EXT).c_str());
  };
  vekSTRTABLE* system[] = {load(DROVAK_LANGUAGE_SYSTEM_DIR, DROVAK_LANGUAGE_DEFAULT),
                           load(DROVAK_LANGUAGE_SYSTEM_DIR, DEMO_LANGUAGE_SECOND)};
  vekSTRTABLE* game[] = {load(DROVAK_LANGUAGE_GAME_DIR, DROVAK_LANGUAGE_DEFAULT),
                         load(DROVAK_LANGUAGE_GAME_DIR, DEMO_LANGUAGE_SECOND)};
  for (vekSTRTABLE* t : {system[0], system[1], game[0], game[1]}) ASSERT_NE(t, nullptr);
  EXPECT_STREQ(system[1]->language, DEMO_LANGUAGE_SECOND);
  EXPECT_STREQ(game[1]->language, DEMO_LANGUAGE_SECOND);
  for (const vekgTEXT& t : VEKG_DIALOG_TEXTS) EXPECT_STREQ(_vekGetString(system[0], t.id), t.english) << t.id;
  for (const vekgTEXT& t : VEKG_FAIL_TEXTS) EXPECT_STREQ(_vekGetString(system[0], t.id), t.english) << t.id;
  // Each translated text reads back, character by character, as its UTF-8.
  for (const demoTRANSLATION& t : DEMO_RUSSIAN_TEXTS) {
    std::string back;
    int cyrillic = 0;
    for (const char* c = _vekGetString(system[1], t.id); *c; ++c) {
      const int32_t cp = winCodePageChar(static_cast<uint8_t>(*c), WIN_CP_CYRILLIC);
      ASSERT_GT(cp, 0) << t.id;
      cyrillic += cp >= 0x0400 && cp <= 0x04FF;
      if (cp < 0x80) back += static_cast<char>(cp);
      else if (cp < 0x800) back += {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    }
    EXPECT_EQ(back, t.utf8) << t.id;
    EXPECT_GT(cyrillic, 0) << t.id;
  }
  for (const vekgTEXT& t : VEKG_DIALOG_TEXTS) EXPECT_STRNE(_vekGetString(system[1], t.id), "???") << t.id;
  for (const DrovakText& t : DROVAK_HARDWARE_TEXTS) EXPECT_STREQ(_vekGetString(game[0], t.id), t.english) << t.id;
  for (int32_t id : {DROVAK_TEXT_NO_3D_DRIVER, DROVAK_TEXT_NO_VIDEO_MODE, DROVAK_TEXT_NO_WINDOW_MODE})
    EXPECT_EQ(std::string(_vekGetString(game[0], id)).find("???"), std::string::npos) << id;
  ASSERT_EQ(game[0]->count, game[1]->count);
  for (uint32_t i = 0; i < game[0]->count; ++i) {
    EXPECT_EQ(game[0]->entries[i].id, game[1]->entries[i].id);
    EXPECT_STREQ(game[0]->entries[i].text, game[1]->entries[i].text) << game[0]->entries[i].id;
  }
  for (vekSTRTABLE* t : {system[0], system[1], game[0], game[1]}) vekFreeTable(t);
}

// The texts the race HUD and the in-race menu show, each in the game table
// at its id: the cockpit's (41900..41903), the HUD's notices and chat lines,
// the in-race menu's headings, settings, choices and buttons (the buttons'
// ids as its layout list gives them), the one format with its one "%s".
TEST_F(DemoData, RaceHudAndInRaceMenuTexts) {
  const std::string file = g_out + "/" DROVAK_LANGUAGE_DIR "/" DROVAK_LANGUAGE_GAME_DIR "/" DROVAK_LANGUAGE_DEFAULT
                                   "." DROVAK_LANGUAGE_EXT;
  vekSTRTABLE* t = vekLoadTable(file.c_str());
  ASSERT_NE(t, nullptr);
  const std::vector<int32_t> ids = {
      10800,
      41900,
      41901,
      41902,
      41903,  // cockpit
      20217,
      20218,
      42110,
      44801,
      44802,
      44803,
      10062,  // race HUD
      10030,
      10821,
      10154,
      25,
      26,
      27,
      10031,
      10816,
      10840,  // in-race menu
      10817,
      10041,
      10950,
      10951,
      10829,
      10318,
      10319,
      10070,
      42000,  //
      42001,
      10067,
      20201,
      UI_TEXT_CHOICE_OFF,
      UI_TEXT_CHOICE_ON  // and the cockpit switches' choices
  };
  std::set<std::string> texts;
  for (int32_t id : ids) {
    const std::string text = _vekGetString(t, id);
    EXPECT_TRUE(!text.empty() && text != "???") << id;
    EXPECT_EQ(text.find('%'), id == 20201 ? text.find("%s") : std::string::npos) << id << ": " << text;
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), ids.size());  // no two say the same
  EXPECT_EQ(std::string(_vekGetString(t, 20201)).find('%', std::string(_vekGetString(t, 20201)).find("%s") + 1),
            std::string::npos);
  // The demo's own list holds exactly the HUD's and the menu's ids (10800,
  // the map's unloading caption, and the choices are the game's and the
  // controls' texts).
  std::set<int32_t> listed;
  for (const demoTEXT& h : DEMO_HUD_TEXTS) {
    EXPECT_TRUE(listed.insert(h.id).second) << h.id;
    EXPECT_STREQ(_vekGetString(t, h.id), h.english) << h.id;
  }
  EXPECT_EQ(listed.size() + 3, ids.size());
  for (const gmrCTRLDESC* d = gmrDescInRace; d->layout; ++d) EXPECT_EQ(listed.count(d->stringId), 1u) << d->id;
  vekFreeTable(t);
}

// The closing screens' texts: the notices' four and their captions, the
// two titles each taking the profile's name as the one "%s" (every format
// row of the interface passes against the table); the credits from 50001
// up to the first missing string, in at least two blocks (a "$" line
// before the last line).
TEST_F(DemoData, NoticeAndCreditsTexts) {
  const std::string file = g_out + "/" DROVAK_LANGUAGE_DIR "/" DROVAK_LANGUAGE_GAME_DIR "/" DROVAK_LANGUAGE_DEFAULT
                                   "." DROVAK_LANGUAGE_EXT;
  vekSTRTABLE* t = vekLoadTable(file.c_str());
  ASSERT_NE(t, nullptr);
  for (int32_t id : {UI_TEXT_WIN_TITLE, UI_TEXT_WIN_TEXT, UI_TEXT_CHAMP_WON_TITLE, UI_TEXT_CHAMP_WON_TEXT,
                     UI_TEXT_CHAMPIONSHIP, UI_TEXT_BACK, UI_TEXT_CREDITS_TITLE, UI_TEXT_MAIN_MENU_TITLE}) {
    const std::string text = _vekGetString(t, id);
    EXPECT_TRUE(!text.empty() && text != "???") << id;
  }
  for (int32_t id : {UI_TEXT_WIN_TITLE, UI_TEXT_CHAMP_WON_TITLE}) {
    char signature[8] = "";
    EXPECT_EQ(gmrFormatSignature(_vekGetString(t, id), signature, sizeof signature), 1) << id;
    EXPECT_STREQ(signature, "s") << id;
  }
  EXPECT_EQ(gmrCheckFormats(t), 0);
  gmrCheckFormats(nullptr);
  std::vector<std::string> lines;
  char line[UI_CREDITS_LINE_CHARS + 1];
  while (lines.size() < size_t(UI_CREDITS_LINES) &&
         vekGetString(t, UI_TEXT_CREDITS_FIRST + int32_t(lines.size()), line, sizeof line) && line[0])
    lines.push_back(line);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_LT(lines.size(), size_t(UI_CREDITS_LINES));
  size_t blockEnds = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) blockEnds += lines[i][0] == UI_CREDITS_BLOCK_END;
  EXPECT_GE(blockEnds, 1u);
  EXPECT_NE(lines.back()[0], UI_CREDITS_BLOCK_END);
  vekFreeTable(t);
}

// The recorded paths' and the ghosts' path types, with their folders.
TEST_F(DemoData, ConfigurationNamesThePathAndGhostFolders) {
  EXPECT_STREQ(DEMO_PATH_CAR_PROFILES, RACE_PATH_CAR_PROFILES);
  EXPECT_STREQ(DEMO_PATH_GHOSTS, RACE_PATH_GHOSTS);
  std::ifstream in(g_out + "/" GM_CONFIG_GM);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(DEMO_PATH_CAR_PROFILES " = \"" DEMO_CAR_PROFILES_DIR "\""), std::string::npos) << text;
  // The ghosts are the player's: in the configuration folder, made when a ghost is saved.
  EXPECT_NE(text.find(DEMO_PATH_GHOSTS " = \"./" DEMO_GHOSTS_DIR "\""), std::string::npos) << text;
  EXPECT_TRUE(std::filesystem::is_directory(g_out + "/" DEMO_CAR_PROFILES_DIR));
  EXPECT_FALSE(std::filesystem::exists(g_out + "/" DEMO_GHOSTS_DIR));
}

// ---- The level ----------------------------------------------------------------------

class DemoLevel : public DemoData {
 protected:
  void SetUp() override {
    DemoData::SetUp();
    root = loadQV(model(DEMO_LEVEL_DB));
    ASSERT_NE(root, nullptr);
    level = modFindName(root, DEMO_LEVEL_MODEL, MOD_MODEL, 0);
    ASSERT_NE(level, nullptr);
    scene = scnCreate();
    ASSERT_NE(scene, nullptr);
    mod2SetOptions(MOD2_OPT_GAME);
    mod2SetConvertCallback(keepObject);
    mod2ResetErrorCount();
  }
  void TearDown() override {
    scnDestroy(scene);
    mod2SetConvertCallback(nullptr);
    mod2SetOptions(0);
    modDestroy(root);
    DemoData::TearDown();
  }
  modOBJECT* root = nullptr;
  modOBJECT* level = nullptr;
  scnSCENE* scene = nullptr;
};

TEST_F(DemoLevel, ConvertsIntoTheStaticLevelWithoutErrors) {
  EXPECT_EQ(level->exState & 0x01u, 0x01u);
  ASSERT_EQ(mod2ConvertStatic(level, scene), 1);
  EXPECT_EQ(mod2GetErrorCount(), 0);
  ASSERT_EQ(scene->staticCount, DEMO_LEVEL_MESHES + DEMO_RACE_CHECKPOINTS +  // and the arrows' posts
                                    DEMO_ANIM_MESHES +                       // and the animated objects
                                    DEMO_CEILING_MESHES);                    // and the antennas' ceiling
  const struct {
    int32_t id;
    const char* name;
  } meshes[] = {{DEMO_ID_GROUND, DEMO_MESH_GROUND}, {DEMO_ID_RAMP, DEMO_MESH_RAMP}, {DEMO_ID_WALL, DEMO_MESH_WALL},
                {DEMO_ID_BOX, DEMO_MESH_BOX},       {DEMO_ID_HUT, DEMO_MESH_HUT},   {DEMO_ID_SEA, DEMO_MESH_SEA},
                {DEMO_ID_BUOY, DEMO_MESH_BUOY}};
  for (const auto& m : meshes) {
    ASSERT_NE(scene->statics[m.id], nullptr) << m.name;
    EXPECT_STREQ(scene->statics[m.id]->name, m.name);
    EXPECT_EQ(scene->statics[m.id]->flags & (OBJ_HAS_PRISM | OBJ_HAS_SPHERE), OBJ_HAS_PRISM | OBJ_HAS_SPHERE);
  }
  ASSERT_NE(scene->grid, nullptr);
  EXPECT_EQ(scene->grid->cells.countX, DEMO_COLL_CELLS_X);
  EXPECT_NE(scene->grid->faces, nullptr);  // per-face sets were read
  EXPECT_EQ(scene->collisionMeshCount, 5);
  scnFreeLevel(scene);
}

TEST_F(DemoLevel, NamedItemsTheEngineLooksFor) {
  // Global textures 0..n-1, each a picture in the texture folder.
  for (int32_t i = 0; i < DEMO_LEVEL_TEXTURES; ++i) {
    modOBJECT* t = modFindID(level, i, MOD_GLBTEXTURE | MODF_SHALLOW);
    ASSERT_NE(t, nullptr) << i;
    EXPECT_NE(txmFindFile(t->name, nullptr), nullptr) << t->name;
  }
  // The ground is sand under its light map.
  const auto* ground = reinterpret_cast<const modMESH*>(modFindName(level, DEMO_MESH_GROUND, MOD_MESH, 0));
  ASSERT_NE(ground, nullptr);
  ASSERT_EQ(ground->faces[0].infoCount, 2);
  EXPECT_EQ(ground->faces[0].info[1].code, static_cast<uint32_t>('LM_1'));
  const modOBJECT* lightMap = modFindID(level, ground->faces[0].info[1].texRef, MOD_GLBTEXTURE | MODF_SHALLOW);
  EXPECT_STREQ(lightMap->name, DEMO_TEX_LIGHTMAP);
  EXPECT_NE(lightMap->exState & DROVAK_LIGHTMAP_TEXTURE_STATE, 0u);  // the game keeps its picture
  EXPECT_NE(modFindName(level, DEMO_SUN_MARKER, MOD_ALL, 0), nullptr);
  EXPECT_NE(modFindName(level, DEMO_TRIGGER_VOLUME, MOD_VOLUME, 0), nullptr);
  int found = 0;
  EXPECT_STREQ(modFindKey(modFindName(level, DEMO_MESH_HUT, MOD_MESH, 0), DEMO_VISIBILITY_KEY, &found), "Self");
  const struct {
    const char* name;
    uint32_t flag;
  } animated[] = {{DEMO_MESH_SEA, ATEX_SCROLL_U}, {DEMO_MESH_BUOY, ATEX_BLINK}};
  for (const auto& a : animated) {
    atexENTRY e{};
    EXPECT_EQ(atexParseName(a.name, &e), 1) << a.name;
    EXPECT_TRUE(e.flags & a.flag) << a.name;
  }
}

// What a network race on the beach replicates near its start: a stone and
// the standing person, both within reach of the cars' first metres.
TEST_F(DemoLevel, AStoneAndAPersonNearTheNetworkRacesStart) {
  for (const char* name : {DEMO_NET_STONE, DEMO_PERSON_STANDING}) {
    modOBJECT* inst = modFindName(level, name, MOD_INSTANCE, 0);
    ASSERT_NE(inst, nullptr) << name;
    const modTRS* t = modGetTRS(inst);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_LT(std::hypot(t->pos.x - DEMO_BEACH_START_X, t->pos.z - DEMO_BEACH_START_Z), DEMO_NET_NEAR) << name;
  }
  EXPECT_STREQ(kDemoStones[0].name, DEMO_NET_STONE);
}

// A first start's network settings: the section the game registers, this
// machine the server a join looks for.
TEST_F(DemoData, UserSettingsHoldTheNetworkSection) {
  std::ifstream in(g_out + "/" DEMO_USER_SETTINGS_FILE, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(image.empty());
  ASSERT_EQ(_veksReadMemory(VEKCFG_SESSION, image.data(), image.size()), 1);
  const std::pair<const char*, int32_t> numbers[] = {
      {"curProviderId", 0}, {"maxPlayersNum", DEMO_NETWORK_PLAYERS}, {"portNum", 0}};
  for (const auto& [key, want] : numbers) {
    int32_t value = -1;
    ASSERT_EQ(vekCfgGetInt(VEKCFG_SESSION, DEMO_NETWORK_SECTION, key, &value), 1) << key;
    EXPECT_EQ(value, want) << key;
  }
  const std::pair<const char*, const char*> texts[] = {{"serverName", DEMO_NETWORK_SERVER},
                                                       {"sessionName", DEMO_NETWORK_SESSION}};
  for (const auto& [key, want] : texts) {
    char value[128] = "";
    ASSERT_EQ(vekCfgGetString(VEKCFG_SESSION, DEMO_NETWORK_SECTION, key, value, sizeof value), 1) << key;
    EXPECT_STREQ(value, want) << key;
  }
  EXPECT_EQ(DEMO_NETWORK_PLAYERS, DEMO_NET_RACERS);
  // The create screen's field shows the session name whole: it holds at
  // most UI_NET_NAME_MAX characters.
  EXPECT_LE(std::strlen(DEMO_NETWORK_SESSION), size_t(UI_NET_NAME_MAX));
}

TEST_F(DemoLevel, PrototypesAndTheDynamicPlacement) {
  modOBJECT* mill = modFindName(root, DEMO_PROTO_WINDMILL, MOD_MODEL, 0);
  scnPROTO* p = mod2MakeProto(mill, scene, 0);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->seqCount, 1);
  EXPECT_STREQ(p->seqs[0].name, DEMO_WINDMILL_SEQUENCE);
  EXPECT_EQ(p->volCount, 1);
  ASSERT_NE(p->script, nullptr);
  float speed = 0;
  EXPECT_EQ(scrpGetFloat(p->script, DEMO_WINDMILL_SECTION, DEMO_WINDMILL_SPEED_KEY, &speed), 1);
  EXPECT_NE(objFindName(p->tree, DEMO_WINDMILL_SAILS), nullptr);
  scnPROTO* gate = mod2MakeProto(modFindName(root, DEMO_PROTO_GATE, MOD_MODEL, 0), scene, 0);
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(mod2GetErrorCount(), 0);
  ASSERT_EQ(gate->seqCount, 2);
  EXPECT_NE(modFindName(level, DEMO_WINDMILL_PLACEMENT, MOD_INSTANCE, 0), nullptr);
  // The Dynamic's script: two message-triggered animations naming sequences of its prototype.
  modOBJECT* dyn = modFindName(level, DEMO_GATE_PLACEMENT, MOD_DYNAMIC, 0);
  ASSERT_NE(dyn, nullptr);
  EXPECT_STREQ(reinterpret_cast<modDYNAMIC*>(dyn)->text, DEMO_PROTO_GATE);
  scnPLACEMENT place;
  ASSERT_EQ(mod2MakeInstDesc(dyn, &place), 1);
  ASSERT_NE(place.script, nullptr);
  const struct {
    const char* section;
    int32_t message;
    const char* sequence;
  } anims[] = {{"Anim1", DEMO_GATE_MSG_OPEN, DEMO_GATE_OPEN}, {"Anim2", DEMO_GATE_MSG_CLOSE, DEMO_GATE_CLOSE}};
  for (const auto& a : anims) {
    int32_t message = 0;
    EXPECT_EQ(scrpGetInt(place.script, "Common", a.section, &message), 1);
    EXPECT_EQ(message, a.message);
    char sequence[64] = {};
    EXPECT_EQ(scrpGetString(place.script, a.section, "sequence", sizeof sequence, sequence), 1);
    EXPECT_STREQ(sequence, a.sequence);
    bool known = false;
    for (int32_t s = 0; s < gate->seqCount; ++s) known = known || std::string(gate->seqs[s].name) == sequence;
    EXPECT_TRUE(known) << sequence;
  }
  scrpDestroy(place.script);
}

}  // namespace
