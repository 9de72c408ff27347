// The level hooks, the race address 'RACE', the game's system addresses
// (events 11 and 24), the command Map2Pl and the race settings, in-process
// over the message framework with a language table and message scripts
// built here. The map loader's calls are replaced through the hooks' test
// seam; the lobby and the player profile by the doubles below.
#include "game/level/gm_level_local.h"
#include "game/level/gm_level_testface.h"

#include "core/dataio/tio.h"
#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "engine/flare/flare.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/config/gm_config_testface.h"
#include "modeldb/mod.h"
#include "platform/win/winbox.h"
#include "testing/framework.h"
#include "testing/quiet.h"
#include "testing/scratch.h"
#include "tools/strtab_writer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// ---- doubles of the lobby and the player profile ---------------------------

namespace {

struct Lobby {
  int32_t waitSync = 0;
  int32_t players = 0;
  int32_t synced = 0;  // bit per player
  std::vector<std::pair<uint32_t, int32_t>> sent;
  int32_t bpsLevel = 0;
  std::vector<std::pair<gmpADDRESS*, int32_t>> registered;  // with the packet server
} g_lobby;

struct Profile {
  bool selected = false;
  uint32_t openTracks = 0;  // bit per track
  uint32_t cars = 0;        // bit per enabled car
  int32_t car = 0;
  int32_t championshipWon = 0;
} g_profile;
int g_profileObject;  // what the current profile points at

gmPLAYER* profile() { return reinterpret_cast<gmPLAYER*>(&g_profileObject); }

// The screen each menu frame was pushed with.
std::map<gmpDIALOG*, vekPtrInt> g_framed;

// A screen the frame never calls here, one function each.
template <int N>
int32_t framedScreen(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return gmDefDialogProc(message, sender, param, userData, self);
}

// The lobby's entries of the network table: a host and its players.
gmNETSERVICES lobbyEntries() {
  gmNETSERVICES t{};
  t.version = GM_NET_VERSION;
  t.gmRaceNet_GetWaitSync = [] { return g_lobby.waitSync; };
  t.gmRaceNet_SetWaitSync = [](int32_t wait) { g_lobby.waitSync = wait; };
  t.gmRaceNet_GetNumPlayers = [] { return g_lobby.players; };
  t.gmRaceNet_IsPlayerSynced = [](int32_t player) { return (g_lobby.synced >> player) & 1; };
  t.gmRaceNet_SendTimedToAll = [](uint32_t message, int32_t delayMs) {
    g_lobby.sent.emplace_back(message, delayMs);
    return 1;
  };
  t.gmRaceNet_GetBpsLevel = [] { return g_lobby.bpsLevel; };
  t.gmServerRegister = [](gmpADDRESS* address, int32_t rate) {
    g_lobby.registered.emplace_back(address, rate);
    return 1;
  };
  return t;
}

// The interface's entries: the menu frame's page and the screens.
gmUISERVICES screenEntries() {
  gmUISERVICES t{};
  t.version = GM_UI_VERSION;
  // A menu frame that keeps the page the level hooks ask it to show, and
  // notes the screen it was pushed with.
  t.menuFrameProc = [](uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self) {
    if (message == GM_MSG_SHOW_PAGE && userData) reinterpret_cast<gmpDIALOG*>(userData)->user = param;
    if (message == GMP_INIT_DIALOG && userData) g_framed[reinterpret_cast<gmpDIALOG*>(userData)] = param;
    return gmDefDialogProc(message, sender, param, userData, self);
  };
  // The screens over the multiplayer menu, told apart by their procedures.
  t.scrMultiplayer = framedScreen<0>;
  t.scrNetServer = framedScreen<1>;
  t.scrNetClient = framedScreen<2>;
  t.scrLobby = framedScreen<3>;
  t.scrTwoPlayers = framedScreen<4>;
  // The screens of the game modes the interface installs, told apart by
  // their procedures.
  t.scrSingleRace = [](uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self) { return gmDefDialogProc(message, sender, param, userData, self); };
  t.scrTimeTrial = [](uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                      gmpADDRESS* self) {
    return gmDefDialogProc(message, sender, param, userData, self) ? 1 : 0;
  };
  return t;
}

// The profile double, answering every query of this program's tests.
const gmPLAYERQUERIES kProfileDouble = {
    [] { return g_profile.selected ? profile() : nullptr; },
    [](const gmPLAYER*, int32_t track) -> int32_t { return (g_profile.openTracks >> track) & 1; },
    [](const gmPLAYER*, int32_t car) -> int32_t { return (g_profile.cars >> car) & 1; },
    [](const gmPLAYER*) { return g_profile.car; },
    [](const gmPLAYER*) { return g_profile.championshipWon; },
};
class ProfileDouble : public ::testing::Environment {
 public:
  void SetUp() override { gmPlayerSetQueries(&kProfileDouble); }
  void TearDown() override { gmPlayerSetQueries(nullptr); }
};
[[maybe_unused]] ::testing::Environment* const kProfileDoubleEnv =
    ::testing::AddGlobalTestEnvironment(new ProfileDouble);

namespace fs = std::filesystem;

// ---- the map loader's calls ------------------------------------------------

struct Loader {
  gmfLOADER record{};
  std::string map;  // what the hooks see as the map being loaded
  int32_t progress = 0;
  int loadResult = 1;
  std::vector<std::pair<std::string, std::string>> loads;
} g_loader;

const gmfLOADERCALLS kLoaderCalls = {
    [] { return static_cast<const gmfLOADER*>(&g_loader.record); },
    [](const char* map, const char* entry) {
      g_loader.loads.emplace_back(map, entry);
      return g_loader.loadResult;
    },
    [] { return g_loader.progress; },
    [] { return g_loader.map.c_str(); },
};

// ---- channels --------------------------------------------------------------

bool has(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Track t's map is "track<t>.qv", its name "Track <t>".
std::string trackMap(int32_t t) { return "track" + std::to_string(t) + ".qv"; }

constexpr const char* kChampionship =
    "Section Keys \"Track1\"\n  AccessCash = 100\n  RaceTariff = 10\n  Place1 = 300\n  Place2 = 200\n"
    "  Place3 = 100\nEnd\n"
    "Section Keys \"Track2\"\n  AccessCash = 500\nEnd\n";
constexpr const char* kAiLayouts = "Section Keys \"AIRace1\"\n  CoeffCommonOpponents = 1.0\nEnd\n";

class Level : public ::testing::Test {
 protected:
  vekSTRTABLE* table_ = nullptr;

  void SetUp() override {
    winSetHeadless(1);
    using drovak::testing::Channels;
    // The scene script player keeps its nodes in the model database.
    ASSERT_TRUE(framework.start({.title = "Drovak",
                                 .parts = drovak::testing::Parts::kAll,
                                 .reports = Channels::kVekPrints | Channels::kVekErrors | Channels::kVekWarnings,
                                 .messages = {1000, 500, 500, 150, 50}}))
        << framework.failure();
    ASSERT_EQ(gmPathInit(), 1);
    _gmcResetOptions();
    _gmResetWorld();
    _gmfResetLevelHooks();
    g_lobby = Lobby();
    g_framed.clear();
    const gmNETSERVICES lobby = lobbyEntries();
    ASSERT_EQ(gmInstallNet(&lobby), 1);
    const gmUISERVICES screens = screenEntries();
    ASSERT_EQ(gmInstallUI(&screens), 1);
    g_profile = Profile();
    g_loader.record = gmfLOADER{};
    g_loader.map.clear();
    g_loader.progress = 0;
    g_loader.loadResult = 1;
    g_loader.loads.clear();
    _gmfSetLoaderCalls(&kLoaderCalls);
    std::vector<StrTabEntry> texts;
    for (uint32_t t = 0; t < GM_TRACK_COUNT; ++t) {
      texts.push_back({40000 + t, 0, "Track " + std::to_string(t)});
      texts.push_back({40020 + t, 0, "About " + std::to_string(t)});
    }
    for (uint32_t t = 0; t < GM_TRACK_COUNT; ++t) texts.push_back({40050 + t, 0, trackMap(t)});
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x10000, "English", 7, 3, texts);
    table_ = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_NE(table_, nullptr);
    vekCurTable = table_;
  }
  void TearDown() override {
    gmInstallUI(nullptr);
    gmInstallNet(nullptr);
    _gmfResetLevelHooks();
    framework.stop(drovak::testing::Parts::kMessages | drovak::testing::Parts::kModels);
    _gmfSetLoaderCalls(nullptr);
    vekFreeTable(table_);
    gmcTermScripts();
    gmPathTerm();
    _gmcResetOptions();
    framework.stop();
  }

  drovak::testing::Framework framework;
  std::vector<std::string>& prints = framework.reports.prints;
  std::vector<std::string>& errors = framework.reports.errors;
  std::vector<std::string>& warnings = framework.reports.warnings;

  static void addScript(const char* name, const char* text) {
    scrpSCRIPT* script = scrpConvertText(name, text, static_cast<int32_t>(std::strlen(text)));
    ASSERT_NE(script, nullptr) << name;
    gmcAddScript(script, 0);
  }
  static void addRaceScripts() {
    addScript(GM_SCRIPT_CHAMPIONSHIP, kChampionship);
    addScript(GM_SCRIPT_AI_LAYOUTS, kAiLayouts);
  }
  static void setDevMode(bool on) {
    _gmcResetOptions();
    if (!on) return;
    VEKCommandLine line;
    line.Parse("-dev");
    ASSERT_EQ(_gmcParseCmdLine(&line), 1);
    ASSERT_EQ(gmcIsDevMode(), 1);
  }
  static gmpADDRESS* createRace() { return gmpCreateAddress(GM_ADR_RACE, 0, GMPA_SYSTEM, _gmRaceProc, 0, 2); }
  static int32_t sendRace(uint32_t message, vekPtrInt param = 0) {
    return gmpSendTo(GM_ADR_RACE, 0, message, param, nullptr);
  }
  static gmpPROC procOf(gmpDIALOG* dialog) { return dialog && dialog->self ? dialog->self->proc : nullptr; }
  // Pops the top dialog and answers the one below.
  static gmpDIALOG* popTop() {
    gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
    return gmpGetTopDialog();
  }
};

}  // namespace

// ---- race settings ---------------------------------------------------------

// The lap count by game mode; the set count only where the mode uses it.
TEST_F(Level, LapsByGameMode) {
  gmSetNLaps(7);
  const int32_t want[GM_MODE_COUNT] = {5, 7, 19, 19, 3, 5, 2, 7, 7, 7, INT32_MAX};
  for (int32_t mode = 0; mode < GM_MODE_COUNT; ++mode) {
    gmSetGameMode(mode);
    EXPECT_EQ(gmGetNLaps(), want[mode]) << mode;
  }
  gmSetGameMode(11);  // refused
  EXPECT_EQ(gmGetGameMode(), GM_MODE_COUNT - 1);
}

TEST_F(Level, TrackTextsShotNamesAndPrices) {
  char name[GM_TRACK_NAME_MAX], map[GM_TRACK_NAME_MAX], text[GM_TRACK_TEXT_MAX];
  ASSERT_EQ(gmGetTrackInfo(3, name, map, text, nullptr, nullptr), 1);
  EXPECT_STREQ(name, "Track 3");
  EXPECT_STREQ(map, "track3.qv");
  EXPECT_STREQ(text, "About 3");
  EXPECT_EQ(gmGetTrackInfo(10, name, map, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(gmGetTrackInfo(-1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);

  const struct {
    int32_t track, n, result;
    const char* name;
  } shots[] = {{0, -1, 5, "shot_Beach1_L"}, {1, 0, 5, "shot_Country3_0"}, {9, 4, 5, "shot_Beach4_4"},
               {6, 2, 5, "shot_Urban1_2"},  {0, 5, 0, nullptr},           {0, -2, 0, nullptr},
               {10, 0, 0, nullptr},         {-1, 0, 0, nullptr}};
  for (const auto& c : shots) {
    char shot[GM_TRACK_NAME_MAX] = "";
    EXPECT_EQ(gmGetTrackShotName(c.track, c.n, shot), c.result) << c.track << " " << c.n;
    if (c.name) {
      EXPECT_STREQ(shot, c.name);
    }
  }
  EXPECT_EQ(gmGetTrackShotName(4, 1, nullptr), 5);

  int32_t access = -1, tariff = -1, prizes[3] = {-1, -1, -1};
  EXPECT_EQ(gmGetTrackPrices(0, &access, &tariff, prizes), 0);  // no script yet
  addScript(GM_SCRIPT_CHAMPIONSHIP, kChampionship);
  ASSERT_EQ(gmGetTrackPrices(0, &access, &tariff, prizes), 1);
  EXPECT_EQ(access, 100);
  EXPECT_EQ(tariff, 10);
  EXPECT_EQ(prizes[0], 300);
  EXPECT_EQ(prizes[2], 100);
  tariff = -7;  // a missing key leaves its output alone
  ASSERT_EQ(gmGetTrackPrices(1, &access, &tariff, nullptr), 1);
  EXPECT_EQ(access, 500);
  EXPECT_EQ(tariff, -7);
  EXPECT_EQ(gmGetTrackPrices(10, &access, nullptr, nullptr), 0);
}

// ---- the race address ------------------------------------------------------

// Both message scripts must be in the list; creation resets mode and laps.
TEST_F(Level, RaceNeedsBothScripts) {
  addScript(GM_SCRIPT_CHAMPIONSHIP, kChampionship);
  EXPECT_EQ(createRace(), nullptr);
  addScript(GM_SCRIPT_AI_LAYOUTS, kAiLayouts);
  gmSetGameMode(GM_MODE_SINGLE);
  gmSetNLaps(9);
  ASSERT_NE(createRace(), nullptr);
  EXPECT_EQ(gmGetGameMode(), 0);
  EXPECT_EQ(gmGetSetNLaps(), GM_LAPS_DEFAULT);
}

// A lap count outside 1..20 becomes 5 when a map is initialised.
TEST_F(Level, MapInitBringsTheLapCountIntoRange) {
  addRaceScripts();
  ASSERT_NE(createRace(), nullptr);
  gmSetGameMode(GM_MODE_SINGLE);
  const struct { int32_t set, after; } cases[] = {{25, 5}, {0, 5}, {-3, 5}, {1, 1}, {20, 20}, {12, 12}};
  for (const auto& c : cases) {
    gmSetNLaps(c.set);
    EXPECT_EQ(sendRace(GMP_INIT_MAP, GMP_INIT_MAP.param(&g_loader.record)), 1) << c.set;
    EXPECT_EQ(gmGetNLaps(), c.after) << c.set;
  }
}

// A network host waiting for the players starts the race once all are in
// sync: at once without players, not while one is missing.
TEST_F(Level, NetworkHostStartsWhenEveryPlayerIsSynced) {
  addRaceScripts();
  ASSERT_NE(createRace(), nullptr);
  gmSetGameMode(GM_MODE_NET_SERVER);
  g_lobby.waitSync = 1;
  EXPECT_EQ(sendRace(GMP_TIMER), 1);
  ASSERT_EQ(g_lobby.sent.size(), 1u);
  EXPECT_EQ(g_lobby.sent[0], std::make_pair(GM_NET_ID_START, GM_NET_START_DELAY_MS));
  EXPECT_EQ(g_lobby.waitSync, 0);

  g_lobby.sent.clear();
  g_lobby.waitSync = 1;
  g_lobby.players = 2;
  g_lobby.synced = 0x1;
  sendRace(GMP_TIMER);
  EXPECT_TRUE(g_lobby.sent.empty());
  g_lobby.synced = 0x3;
  sendRace(GMP_TIMER);
  EXPECT_EQ(g_lobby.sent.size(), 1u);
  EXPECT_EQ(g_lobby.waitSync, 0);

  // A client never sends the start.
  g_lobby.sent.clear();
  g_lobby.waitSync = 1;
  gmSetGameMode(GM_MODE_NET_CLIENT);
  sendRace(GMP_TIMER);
  EXPECT_TRUE(g_lobby.sent.empty());
}

// In a network race 'RACE' registers with the packet server at the
// statistics' rate of the session's bandwidth level; in other modes not.
TEST_F(Level, NetworkRaceRegistersTheStatisticsRate) {
  addRaceScripts();
  gmpADDRESS* race = createRace();
  ASSERT_NE(race, nullptr);
  const struct {
    int32_t mode;
    int32_t level;
    int32_t rate;  // -1: not registered
  } cases[] = {
      {GM_MODE_NET_SERVER, 0, 1}, {GM_MODE_NET_SERVER, 2, 2}, {GM_MODE_NET_CLIENT, 4, 2}, {GM_MODE_SINGLE, 4, -1}};
  for (const auto& c : cases) {
    g_lobby.registered.clear();
    g_lobby.bpsLevel = c.level;
    gmSetGameMode(c.mode);
    EXPECT_EQ(sendRace(GMP_INIT), 1);
    if (c.rate < 0) {
      EXPECT_TRUE(g_lobby.registered.empty()) << c.mode;
      continue;
    }
    ASSERT_EQ(g_lobby.registered.size(), 1u) << c.mode;
    EXPECT_EQ(g_lobby.registered[0].first, race);
    EXPECT_EQ(g_lobby.registered[0].second, c.rate) << c.mode << " " << c.level;
  }
}

TEST_F(Level, RaceAnswersItsMessagesOnly) {
  addRaceScripts();
  ASSERT_NE(createRace(), nullptr);
  const uint8_t bytes[80] = {};
  const gmSERVERITEM stats{79, bytes};  // longer than a record: the race cuts it
  const struct {
    uint32_t message;
    vekPtrInt param;
    int32_t result;
  } cases[] = {{GMP_SYSTEM_STOP, 0, 1}, {GMP_TIMER_CLASS, 0, 1},
               {GMP_INIT_APP, 0, 1},    {GMP_INIT, 0, 1},
               {GMP_TERM, 0, 1},        {GMP_TERM_MAP, 0, 1},
               {GM_RACE_START, 0, 1},   {GM_SERVER_PACKET, GM_SERVER_PACKET.param(&stats), 1},
               {GM_RACE_SETUP, 0, 1},   {GM_RACE_RESTART, 0, 1},
               {GMP_DRAW, 0, 0},        {GM_MSG_SCRIPT_MAP, 0, 0},
               {GMP_TERM_APP, 0, 1}};
  for (const auto& c : cases) EXPECT_EQ(sendRace(c.message, c.param), c.result) << c.message;
  // The statistics' rates, not the cars' states' (4..25 a second).
  const int32_t rates[][2] = {{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {9, 2}};
  for (const auto& r : rates) EXPECT_EQ(gmRaceSendRate(r[0]), r[1]) << r[0];
}

// Without the race module the cars' questions on their entries hear "no race".
TEST_F(Level, WithoutARaceACarHasNoEntry) {
  scnINSTANCE car{};
  int32_t place = 5, lap = 5;
  float dist = 5.0f, lapTime = 5.0f, best = 5.0f;
  EXPECT_EQ(gmRaceGetCarInfo(&car, &place, &dist, &lapTime, &best, &lap), 0);
  EXPECT_EQ(place, -1);
  EXPECT_EQ(lap, -1);
  EXPECT_EQ(dist, 0.0f);
  EXPECT_EQ(lapTime, 0.0f);
  EXPECT_EQ(best, 0.0f);
  EXPECT_EQ(gmRaceGetCarInfo(&car, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  gmRaceSetCarLap(&car, 2);
  EXPECT_EQ(gmRaceGetAvgSpeedKmh(&car), 0.0f);
}

// Level hook 5 sets the map up through the race address; without it the load fails.
TEST_F(Level, MapStartHookAsksTheRace) {
  EXPECT_EQ(gmfLevelHook(5), 0);
  addRaceScripts();
  ASSERT_NE(createRace(), nullptr);
  EXPECT_EQ(gmfLevelHook(5), 1);
  EXPECT_EQ(gmfLevelHook(4), 1);
  EXPECT_EQ(gmfLevelHook(6), 1);
}

// ---- the game's system addresses -------------------------------------------

// Event 11 creates every address; event 24 destroys them but the AI
// emulation and the command address.
TEST_F(Level, SystemAddressesCreatedAndDestroyed) {
  addRaceScripts();
  ASSERT_EQ(gmGameEvent(GM_EVENT_SYS_ADDR_USER), 1);
  const uint32_t all[] = {'GSRV',         'GAIE', GM_ADR_SYSTEM, 'G_IF', GM_ADR_RACE, 'GSND', GM_ADR_SCENE_SCRIPT,
                          'A_CP',         'WTRL', 'FOG$',        'WSPL', 'BRMN',      'GMSI', FLARE_SHINE_CLASS,
                          FLARE_SUN_CLASS};
  for (uint32_t id : all) EXPECT_NE(gmpFindAddress(id, 0), nullptr) << std::hex << id;
  EXPECT_NE(gmpFindAddress(FLARE_SUN_CLASS, 1), nullptr);
  gmpADDRESS* race = gmpFindAddress(GM_ADR_RACE, 0);
  EXPECT_EQ(race->priority, 2);
  EXPECT_EQ(gmpFindAddress('GMSI', 0)->flags & (GMPA_SYSTEM | GMPA_ENABLED), GMPA_SYSTEM | GMPA_ENABLED);
  // The command address takes Map2Pl.
  EXPECT_EQ(gmpSendTo(GM_CLASS_COMMAND, 0, GMP_COMMAND, "Map2Pl x", nullptr), 0);

  EXPECT_EQ(gmGameEvent(GM_EVENT_TERM_SYS_ADDR_USER), 1);
  for (uint32_t id : all) {
    const bool stays = id == 'GAIE';
    EXPECT_EQ(gmpFindAddress(id, 0) != nullptr, stays) << std::hex << id;
  }
  EXPECT_EQ(gmpFindAddress(FLARE_SUN_CLASS, 1), nullptr);
  uint32_t classId = 0;
  int32_t number = 0;
  bool command = false;
  for (gmpADDRESS* a = gmpGetNextAddress(nullptr, &classId, &number); a;
       a = gmpGetNextAddress(a, &classId, &number))
    command = command || classId == GM_CLASS_COMMAND;
  EXPECT_TRUE(command);
}

// Each system address states the frame broadcasts its procedure does nothing
// with, and answers each of them 0 when it is delivered all the same.
TEST_F(Level, SystemAddressesStateTheFrameBroadcastsTheyLeaveAlone) {
  addRaceScripts();
  ASSERT_EQ(gmGameEvent(GM_EVENT_SYS_ADDR_USER), 1);
  using Messages = std::vector<uint32_t>;
  const Messages idle = {GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK2, GM_FRAME_TICK3};
  const struct {
    uint32_t classId;
    int32_t number;
    Messages quiet;
  } cases[] = {
      {'GSRV', 0, {GMP_TIMER, GMP_DRAW, GMP_TIMER_CLASS, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK3}},
      {'G_IF', 0, idle},
      {'A_CP', 0, idle},
      {'GAIE', 0, {GMP_TIMER, GMP_DRAW, GMP_TIMER_CLASS, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK3}},
      {GM_ADR_SYSTEM, 0, {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK2, GM_FRAME_TICK3}},
      {'GSND', 0, {GMP_TIMER, GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2}},
      {GM_ADR_SCENE_SCRIPT, 0, idle},
      {'GMSI', 0, {GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3}},
      {FLARE_SHINE_CLASS, 0, {GMP_TIMER, GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK2}},
      {FLARE_SUN_CLASS, 1, {GMP_TIMER, GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK3}},
      {GM_CLASS_COMMAND, 0, {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3}},
      // The stand-in of the race module, used without it, states nothing.
      {GM_ADR_RACE, 0, {}},
  };
  for (const auto& c : cases) {
    gmpADDRESS* a = gmpFindAddress(c.classId, c.number);
    ASSERT_NE(a, nullptr) << std::hex << c.classId;
    EXPECT_EQ(drovak::testing::statedFrameQuiet(a), c.quiet) << std::hex << c.classId;
    for (uint32_t m : c.quiet)
      EXPECT_EQ(a->proc(m, nullptr, 0, a->userData, a), 0) << std::hex << c.classId << " " << m;
  }
  // What they act on is still delivered: the third tick's broadcast reaches the sound's address.
  EXPECT_EQ(gmpIsStatedQuiet(gmpFindAddress('GSND', 0), GM_FRAME_TICK3), 0);
  EXPECT_EQ(gmGameEvent(GM_EVENT_TERM_SYS_ADDR_USER), 1);
}

// Without "AIlayouts.ini" the race address is refused: event 11 still
// creates the later addresses, answers 0, and the start-up stage fails with 559.
TEST_F(Level, MissingScriptFailsTheStartupStage) {
  addScript(GM_SCRIPT_CHAMPIONSHIP, kChampionship);
  EXPECT_EQ(gmGameEvent(GM_EVENT_SYS_ADDR_USER), 0);
  EXPECT_EQ(gmpFindAddress(GM_ADR_RACE, 0), nullptr);
  for (uint32_t id : {uint32_t('GSND'), GM_ADR_SCENE_SCRIPT, uint32_t('BRMN'), uint32_t('GMSI')})
    EXPECT_NE(gmpFindAddress(id, 0), nullptr) << std::hex << id;
  EXPECT_EQ(_gmStageFailCode(59), 559);
  EXPECT_TRUE(has(errors, GM_SCRIPT_AI_LAYOUTS));
  gmGameEvent(GM_EVENT_TERM_SYS_ADDR_USER);
}

// ---- the level hooks -------------------------------------------------------

// The map being loaded selects its track; hook 3 reports a map that matches
// none and keeps the current track.
TEST_F(Level, MapSelectsItsTrack) {
  gmSetCurTrack(2);
  g_loader.map = "TRACK5.QV";
  EXPECT_EQ(gmfLevelHook(0), 1);
  EXPECT_EQ(gmGetCurTrack(), 5);
  EXPECT_TRUE(has(prints, "Map codes diff: changed from 2 to 5"));

  g_loader.map = "elsewhere.qv";
  EXPECT_EQ(gmfLevelHook(0), 1);
  EXPECT_EQ(gmGetCurTrack(), 5);

  // The map's level holds the entry script hook 3 starts.
  modOBJECT* level = modCreate(MOD_MODEL);
  modOBJECT* entry = modCreate(MOD_SCRIPT);
  ASSERT_TRUE(level && entry);
  modSetName(level, "elsewhere");
  modSetName(entry, GM_DEFAULT_ENTRY);
  entry->exState |= DROVAK_SCENE_SCRIPT_STATE | MOD_SCRI_STX_NOCOMPILE;
  reinterpret_cast<modSCRIPT*>(entry)->text = vekStrDup("0 NOP\n");
  reinterpret_cast<modSCRIPT*>(entry)->length = 6;
  modAttach(entry, level);
  g_loader.record.staticModel = level;
  gmpCreateAddress(GM_ADR_SCENE_SCRIPT, 0, GMPA_SYSTEM, gmScriptProc, 0, 18);
  std::strcpy(g_loader.record.entryPoint, GM_DEFAULT_ENTRY);
  EXPECT_EQ(gmfLevelHook(3), 1);
  EXPECT_TRUE(has(errors, "Map is not compatible with level list"));
  EXPECT_EQ(gmGetCurTrack(), 5);
  gmScriptStop();
  gmpDestroyAddress(GM_ADR_SCENE_SCRIPT, 0);
  g_loader.record.staticModel = nullptr;
  modDestroy(level);
}

// Hook 1 switches to the race display on its first call; in developer mode
// the later calls show no loading screen and hook 2 keeps no progress.
TEST_F(Level, DeveloperModeSkipsTheLoadingScreen) {
  for (const auto& [section, key, value] :
       {std::tuple{"VideoRace", "XResolution", 1024}, std::tuple{"VideoRace", "YResolution", 768},
        std::tuple{"Video", "VIDEO_RunInWindow", 1}, std::tuple{"RHW", "XResolution", 640},
        std::tuple{"RHW", "YResolution", 480}, std::tuple{"RHW", "WindowMode", 0}}) {
    vekCfgAddSection(VEKCFG_APP, section);
    vekCFGVALUE* v = vekCfgAddInt(VEKCFG_APP, section, key);
    ASSERT_NE(v, nullptr);
    v->data.i = value;
  }
  for (bool dev : {true, false}) {
    SCOPED_TRACE(dev);
    setDevMode(dev);
    _gmfResetLevelHooks();
    g_loader.progress = 42;
    EXPECT_EQ(gmfLevelHook(1), -1);
    EXPECT_EQ(_gmfRaceDisplay(), 1);
    EXPECT_EQ(gmfLevelHook(1), 1);
    EXPECT_EQ(gmfLevelHook(2), 1);
    EXPECT_EQ(_gmfShownProgress(), dev ? 0 : 42);
  }
  int32_t x = 0, window = 0;
  vekCfgGetInt(VEKCFG_APP, "RHW", "XResolution", &x);
  vekCfgGetInt(VEKCFG_APP, "RHW", "WindowMode", &window);
  EXPECT_EQ(x, 1024);
  EXPECT_EQ(window, 1);
  EXPECT_EQ(gmSettingsError(), 0);
}

// A network game without its session fails the next loading stage with the
// console lines; other modes go on.
TEST_F(Level, NetworkGameWithoutSessionFailsTheLoad) {
  for (int32_t mode : {GM_MODE_NET_CLIENT, GM_MODE_NET_SERVER}) {
    prints.clear();
    gmSetGameMode(mode);
    EXPECT_EQ(gmfLevelHook(2), 0) << mode;
    const std::vector<std::string> want = {"",
                                           "================================", "Session was terminated by server",
                                           "================================"};
    EXPECT_EQ(prints, want);
  }
  gmSetGameMode(GM_MODE_SINGLE);
  EXPECT_EQ(gmfLevelHook(2), 1);
}

// A loaded map pushes the race display and sets the running flag; the
// unload pops it and clears the flags; hook 16 pushes the mode's menus with
// the menus flag held only meanwhile.
TEST_F(Level, HooksAroundARaceAndTheMenusAfterIt) {
  gmRaceFlags = GM_RACE_FLAG_10 | GM_RACE_FLAG_GHOSTS | GM_RACE_FLAG_100;
  EXPECT_EQ(gmfLevelHook(8), 1);  // a failed load
  EXPECT_EQ(gmRaceFlags, GM_RACE_FLAG_10);

  EXPECT_EQ(gmfLevelHook(7), 1);
  EXPECT_EQ(gmRaceFlags, GM_RACE_FLAG_10 | GM_RACE_FLAG_RUNNING);
  ASSERT_NE(_gmfMenuDialog(), nullptr);
  EXPECT_EQ(procOf(gmpGetTopDialog()), gmUI().scrRaceHud);
  EXPECT_EQ(gmfLevelHook(10), 1);
  EXPECT_EQ(gmpGetTopDialog(), nullptr);
  EXPECT_EQ(_gmfMenuDialog(), nullptr);
  EXPECT_EQ(gmRaceFlags, 0u);

  struct Case {
    int32_t mode;
    gmpPROC page;                // shown by the main menu
    std::vector<gmpPROC> above;  // screens pushed over it, top first
  };
  const Case cases[] = {
      {GM_MODE_SINGLE, gmUI().scrSingleRace, {}},
      {GM_MODE_GHOSTS, gmUI().scrTimeTrial, {}},
      {GM_MODE_CHAMP_PRACTICE, gmUI().scrChampionship, {}},
      {GM_MODE_CHAMP, gmUI().scrChampionship, {}},
      {GM_MODE_NET_SERVER, gmUI().scrMultiplayer, {gmUI().scrLobby, gmUI().scrNetServer}},
      {GM_MODE_NET_CLIENT, gmUI().scrMultiplayer, {gmUI().scrLobby, gmUI().scrNetClient}},
      {GM_MODE_SPLIT_LAG, gmUI().scrMultiplayer, {gmUI().scrTwoPlayers}},
      {0, nullptr, {}},
  };
  g_profile.selected = true;
  g_profile.car = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    gmSetGameMode(c.mode);
    EXPECT_EQ(gmfLevelHook(16), 1);
    EXPECT_EQ(gmRaceFlags & GM_RACE_FLAG_MENUS, 0u);
    gmpDIALOG* top = gmpGetTopDialog();
    for (gmpPROC screen : c.above) {
      EXPECT_EQ(procOf(top), gmUI().menuFrameProc);
      EXPECT_EQ(g_framed[top], reinterpret_cast<vekPtrInt>(screen));
      top = popTop();
    }
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(procOf(top), gmUI().menuFrameProc);
    EXPECT_EQ(top->user, reinterpret_cast<vekPtrInt>(c.page));
    EXPECT_EQ(popTop(), nullptr);
  }
  EXPECT_EQ(gmGetCurCar(), 2);  // the time trial took the profile's car

  g_profile.championshipWon = 1;
  gmSetGameMode(GM_MODE_CHAMP);
  gmfLevelHook(16);
  EXPECT_EQ(gmpGetTopDialog()->user, reinterpret_cast<vekPtrInt>(gmUI().scrChampionshipWon));
  popTop();
  EXPECT_EQ(gmfLevelHook(15), 1);
  EXPECT_EQ(gmpGetTopDialog()->user, 0);  // the main menu shows its first page
  EXPECT_EQ(gmfLevelHook(13), 0);
  EXPECT_EQ(gmfLevelHook(17), 0);
}

// The return to the menus' display takes six frames of the unload, and
// none while a load runs.
TEST_F(Level, MapStartStepSequence) {
  setDevMode(true);
  EXPECT_EQ(gmfLevelHook(1), -1);  // into the race display
  ASSERT_EQ(_gmfRaceDisplay(), 1);
  EXPECT_EQ(gmfLevelHook(10), 1);
  const int32_t counters[] = {1, 2, 3, 4, 5};
  for (int32_t want : counters) {
    EXPECT_EQ(gmfLevelHook(11), -1);
    EXPECT_EQ(_gmfReturnCounter(), want);
    if (want == 2) {
      EXPECT_EQ(_gmfRaceDisplay(), 0);
    }
  }
  EXPECT_EQ(gmfLevelHook(11), 1);

  gmfLevelHook(10);
  ASSERT_NE(gmpCreateAddress(GM_ADR_LOAD, 0, GMPA_SYSTEM, gmIdleSystemProc, 0, 15), nullptr);
  EXPECT_EQ(gmfMapStartStep(), 1);
  EXPECT_EQ(_gmfReturnCounter(), 0);
  EXPECT_EQ(gmfLevelHook(14), 1);  // a load runs: the interface stays unloaded
}

// ---- race verification -----------------------------------------------------

TEST_F(Level, VerifyRaceTable) {
  EXPECT_EQ(gmfVerifyRace(), 0);  // no profile
  g_profile.selected = true;
  g_profile.openTracks = 0x3FF & ~(1u << 4);
  g_profile.cars = 0x1;
  struct Case {
    int32_t mode, track, laps, car, result;
    const char* error;
  };
  const Case cases[] = {
      {GM_MODE_SINGLE, 0, 3, 0, 1, nullptr},
      {GM_MODE_SINGLE, 4, 3, 0, 0, "track is closed"},
      {GM_MODE_SINGLE, 0, 21, 0, 0, "incorrect nLaps"},
      {GM_MODE_SINGLE, 0, 0, 0, 0, "incorrect nLaps"},
      {GM_MODE_SINGLE, 0, 3, 1, 0, "Car is not enabled: 1"},
      {GM_MODE_OWN_GHOST, 0, 3, 1, 1, nullptr},  // a closed car in time trial
      {GM_MODE_GHOSTS, 0, 3, 2, 1, nullptr},
      {GM_MODE_CHAMP_PRACTICE, 0, 3, 0, 1, nullptr},
      {GM_MODE_CHAMP, 0, 3, 0, 1, nullptr},
      {GM_MODE_NET_SERVER, 0, 20, 0, 1, nullptr},
      {GM_MODE_NET_CLIENT, 0, 3, 0, 0, "incorrect race type"},
      {GM_MODE_SPLIT, 0, 3, 0, 0, "incorrect race type"},
      {0, 0, 3, 0, 0, "incorrect race type"},
      {6, 0, 3, 0, 0, "incorrect race type"},
      {GM_MODE_SPLIT_LAG, 0, 3, 0, 0, "incorrect nLaps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.track << " " << c.laps << " " << c.car);
    errors.clear();
    gmSetGameMode(c.mode);
    gmSetCurTrack(c.track);
    gmSetNLaps(c.laps);
    gmSetCurCar(c.car);
    EXPECT_EQ(gmfVerifyRace(), c.result);
    if (c.error) {
      EXPECT_TRUE(has(errors, c.error));
    } else {
      EXPECT_TRUE(errors.empty());
    }
  }
}

// ---- Map2Pl ----------------------------------------------------------------

TEST_F(Level, Map2PlCommand) {
  auto command = [](const char* line) {
    return _gmMap2PlCmd(GMP_COMMAND, nullptr, GMP_COMMAND.param(line), 0, nullptr);
  };
  EXPECT_EQ(command("Quit"), 1);
  EXPECT_EQ(command("Map2Plx beach.qv"), 1);
  EXPECT_EQ(command("Map2Pl beach.qv"), 0);
  EXPECT_TRUE(has(warnings, "Not available"));
  EXPECT_TRUE(g_loader.loads.empty());

  setDevMode(true);
  EXPECT_EQ(command("  map2pl"), 0);
  EXPECT_TRUE(has(errors, "Missing map name"));
  EXPECT_TRUE(g_loader.loads.empty());
  EXPECT_EQ(gmGetGameMode(), 0);

  EXPECT_EQ(command("MAP2PL beach.qv ignored"), 0);
  ASSERT_EQ(g_loader.loads.size(), 1u);
  EXPECT_EQ(g_loader.loads[0], std::make_pair(std::string("beach.qv"), std::string("2PLEntry")));
  EXPECT_EQ(gmGetGameMode(), GM_MODE_SPLIT);

  g_loader.loadResult = 0;
  EXPECT_EQ(command("Map2Pl other.qv"), 0);
  EXPECT_TRUE(has(errors, "gmfLoadScene(other.qv) failed"));

  const std::string longName(400, 'a');
  EXPECT_EQ(command(("Map2Pl " + longName).c_str()), 0);
  EXPECT_EQ(g_loader.loads.back().first.size(), static_cast<size_t>(GM_MAP_NAME_MAX - 1));

  for (uint32_t m : {1u, 2u, 3u, 100u, 105u, 110u}) EXPECT_EQ(_gmMap2PlCmd(m, nullptr, 0, 0, nullptr), 1) << m;
  for (uint32_t m : {4u, 21u, 104u, 111u, 600u}) EXPECT_EQ(_gmMap2PlCmd(m, nullptr, 0, 0, nullptr), 0) << m;
}
