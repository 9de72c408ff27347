// The race set-up: the car markers of a map, the racers of every game mode
// with their records, cars, cameras and focus, the split-screen choice and
// the finish script rule. The profile and the lobby are the tests' own.
#include "race/race_testface.h"
#include "race/tests/setup_fixture.h"

#include "modeldb/mod_kinds.h"
#include "modeldb/proc/modp.h"

#include <algorithm>

namespace racetest {

// Checks how a map and a game mode become the list of racers. The fixture supplies a layout, a
// profile and picture lookups; a test then picks the mode, car or lobby and runs _gmSetupMap, or
// fills one record with gmFillRacerSetup, and reads the result back through raceGetRacer. Profile,
// lobby, log, mode and racers are global state, so each test has to choose its mode and inputs
// before the set-up runs. The later tests cover the stored split-screen choice and find out from
// the log whether the finish script ran.
gmPLAYER* g_profile = nullptr;
// An entry's index here is the number a remote racer gets; its addrNum decides the place in the
// race.
std::vector<gmRaceNet_PLAYER> g_lobby;

namespace {

// The game's current profile, replaced for every test here (the lobby is the
// fixture's entries of the network table).
class CurrentProfile : public ::testing::Environment {
 public:
  void SetUp() override {
    gmPLAYERQUERIES queries{};
    // The lambda reads g_profile at each call, so a test swaps profiles by changing the pointer,
    // without installing the queries again.
    queries.getCurrent = [] { return g_profile; };
    gmPlayerSetQueries(&queries);
  }
  void TearDown() override { gmPlayerSetQueries(nullptr); }
};
// Registered during static initialisation, because googletest needs its environments before
// RUN_ALL_TESTS. It takes ownership of the object and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const kCurrentProfile =
    ::testing::AddGlobalTestEnvironment(new CurrentProfile);

// Made-up addresses, not pictures: the tests compare pointers and must never read through them.
pxaPICTURE* const kProfileFace = reinterpret_cast<pxaPICTURE*>(0x3000);
pxaPICTURE* const kAIFace = reinterpret_cast<pxaPICTURE*>(0x4000);
pxaPICTURE* anyFace(const char*, int32_t) { return kAIFace; }
pxaPICTURE* defaultFace(int32_t) { return kAIFace; }

std::vector<std::string> g_log;
int keepLog(uint32_t, const char* text) {
  g_log.emplace_back(text);
  return 1;
}
int keepWarning(const char* text) {
  if (text) g_log.emplace_back(text);
  return 1;
}

// AI 1..5 race in single races at level 0 when their mask has bit 1: 1 and
// 4 do. Demo racers 1..5 all exist.
std::string layoutText() {
  Section s("AIRace1");
  s.f("CoeffCommonOpponents", "1.0").s("PlayerPath", "player").s("GhostPath", "beach");
  // Masks of AI 1 to 5. Value 1 is contained in 1 and 5, which gives AI 1 and 4 in modes 1 and 4;
  // value 4 is contained in 4 and 5, which gives AI 3 and 4 in mode 5. AI 5 has no bit and appears
  // in none of the expected lists.
  const int32_t masks[] = {1, 2, 4, 5, 0};
  for (int32_t n = 1; n <= 5; ++n) {
    const std::string k = "AI" + std::to_string(n);
    s.i(k + "Ref", 1).i(k + "Car", 0).i(k + "Boost", 0).i(k + "Reson", 0).i(k + "Tires", 0);
    s.s(k + "Path", "ai").i(k + "Races", masks[n - 1]);
    s.i("Demo" + std::to_string(n) + "Ref", 1).s("Demo" + std::to_string(n) + "Path", "demo");
  }
  return s.end() + Section("AIPlayer1").i("Skin", 1).i("Car", 2).s("Face", "face1").end();
}

// Gives each test the same layout, profile and empty log. The static helpers build small maps;
// setupMode runs the set-up from a clean state, while setupModeKeepingMarkers runs it on what
// _raceCollectRacers has gathered.
class Setup : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    _raceSetFaceCalls(anyFace, defaultFace);
    layouts(layoutText());
    profile = gmPLAYER{};
    std::strcpy(profile.name, "Ann");
    profile.face = kProfileFace;
    // Only car type 1 is filled. The three upgrade levels differ, so swapped fields show up, and
    // skin 3 is the highest, which makes the ghost's skin wrap round to 0.
    profile.cars[1] = {1, 3, 2, 1, 3};  // owned, boost, resonator, tires, skin
    // googletest builds a new fixture object for every test, so the pointer must be set again each
    // time.
    g_profile = &profile;
    g_log.clear();
  }
  void TearDown() override {
    _raceSetFaceCalls(nullptr, nullptr);
    // Undoes the callback of the finish script test here, so that it goes even when an ASSERT
    // leaves the test early.
    vekSetLogCB(nullptr);
    RaceTest::TearDown();
  }

  // A car marker (or another instance) below parent.
  static modOBJECT* instance(modOBJECT* parent, const char* name, const char* proto, const char* cls = "") {
    modOBJECT* node = modCreate(MOD_INSTANCE);
    modSetName(node, name);
    // The cast holds because the node was created as MOD_INSTANCE. An empty cls leaves the
    // instance without a class of its own.
    auto* inst = reinterpret_cast<modINSTANCE*>(node);
    std::snprintf(inst->name1, sizeof inst->name1, "%s", proto);
    std::snprintf(inst->name2, sizeof inst->name2, "%s", cls);
    modAttach(node, parent);
    return node;
  }
  static modOBJECT* folder(modOBJECT* parent, const char* name) {
    modOBJECT* node = modCreate(MOD_FOLDER);
    modSetName(node, name);
    // Without a parent the folder is a root, which the test itself has to pass to modDestroy.
    if (parent) modAttach(node, parent);
    return node;
  }
  // Counts direct children only, so a folder's own content has to be counted separately.
  static int32_t children(const modOBJECT* parent) {
    int32_t n = 0;
    for (modOBJECT* c = modGetNextChild(parent, nullptr); c; c = modGetNextChild(parent, c)) ++n;
    return n;
  }

  // The set-up of a map without markers in the mode.
  int32_t setupMode(int32_t mode) {
    _raceClearRacers();
    // Goes from the last camera down, so removing one cannot shift the index of those still to be
    // destroyed.
    for (int32_t n = gmCameraGetCount(); n > 0; --n) gmCameraDestroy(gmCameraGet(n - 1));
    gmSetGameMode(mode);
    return _gmSetupMap();
  }

  // The set-up of the markers collected (mode 0).
  int32_t setupModeKeepingMarkers() {
    // Racers are not cleared first as in setupMode, since the collected markers are the input of
    // this set-up.
    gmSetGameMode(GM_MODE_DIRECT);
    return _gmSetupMap();
  }

  gmPLAYER profile{};
};

// ---- car markers ---------------------------------------------------------------

TEST_F(Setup, TheMarkerWalkTakesCarMarkersOutOfTheMapInOrder) {
  modOBJECT* root = folder(nullptr, "level");
  modOBJECT* player = instance(root, "player", "Car1");
  modGetTRS(player)->pos = {1.0f, 2.0f, 3.0f};
  modGetTRS(player)->rot = {0.0f, 90.0f, 0.0f};
  r3dV pos{}, dir{};
  // Worked out while the marker is still in the map. The start pose is compared with it exactly,
  // not within a tolerance.
  ASSERT_EQ(_modpTRSGetPosDir(player, &pos, &dir), 1);
  instance(root, "tree", "Tree");
  modOBJECT* sub = folder(root, "sub");
  instance(sub, "AI1", "Car2");
  instance(sub, "notACar", "Car1", "Thing");  // its own class is not a car's
  instance(root, "rival", "Tree", "Car");     // its own class is
  // A class of the instance's own outranks its prototype; with an empty one the prototype decides.
  // So player, AI1 and rival are taken: root goes from four children to two, sub from two to one.
  ASSERT_EQ(_raceCollectRacers(root), 1);
  EXPECT_EQ(children(root), 2);  // tree and sub stay
  EXPECT_EQ(children(sub), 1);

  float p[3], d[3];
  raceGetStartPose(p, d);
  EXPECT_EQ(p[0], pos.x);
  EXPECT_EQ(p[1], pos.y);
  EXPECT_EQ(p[2], pos.z);
  EXPECT_EQ(d[0], dir.x);
  EXPECT_EQ(d[2], dir.z);

  // Mode 0 races the markers themselves: "Player" (any case) is the player.
  ASSERT_EQ(setupModeKeepingMarkers(), 1);
  ASSERT_EQ(raceGetRacerCount(), 3);
  // AI numbers count up in the order of the walk, whatever the marker is called. AI1 comes before
  // rival because the content of sub is visited before the sibling that follows sub.
  const struct {
    int32_t kind, number;
    const char* marker;
  } want[] = {{carKIND_PLAYER, 0, "player"}, {carKIND_AI, 1, "AI1"}, {carKIND_AI, 2, "rival"}};
  for (int32_t j = 0; j < 3; ++j) {
    const carSETUP* s = raceGetRacer(j);
    EXPECT_EQ(s->kind, want[j].kind) << j;
    EXPECT_EQ(s->number, want[j].number) << j;
    ASSERT_NE(s->gameObject, nullptr);
    EXPECT_STREQ(s->gameObject->name, s->name);
  }
  // Elements 12 and 14 hold the marker's x of 1 and z of 3.
  const float* m = raceGetRacer(0)->gameObject->placement.m;
  EXPECT_FLOAT_EQ(m[12], 1.0f);
  EXPECT_FLOAT_EQ(m[14], 3.0f);
  gmFreeRacerNodes();  // GMP_INIT: the markers go, the racers stay
  EXPECT_EQ(raceGetRacerCount(), 3);
  modDestroy(root);
}

TEST_F(Setup, ASeventhMarkerFailsTheMap) {
  modOBJECT* root = folder(nullptr, "level");
  for (int32_t i = 0; i < RACE_MAX_RACERS; ++i) instance(root, ("car" + std::to_string(i)).c_str(), "Car1");
  EXPECT_EQ(_raceCollectRacers(root), 1);
  // Empties the list, so that the second walk counts from none.
  _raceClearRacers();
  modOBJECT* more = folder(nullptr, "level");
  for (int32_t i = 0; i <= RACE_MAX_RACERS; ++i) instance(more, ("car" + std::to_string(i)).c_str(), "Car1");
  EXPECT_EQ(_raceCollectRacers(more), 0);
  EXPECT_TRUE(hasError("Too many playes in race"));
  // The markers up to the limit had already left the map when the walk failed; the one too many is
  // still there.
  EXPECT_EQ(children(more), 1);
  modDestroy(root);
  modDestroy(more);
}

// ---- racers of every mode ----------------------------------------------------------

TEST_F(Setup, RacersOfEveryModeOnAMapWithoutMarkers) {
  dataFolder(RACE_PATH_GHOSTS, "ghosts",
             {"beach/Track1_Car1.scg", "beach/Track1_Car2.scg", "beach/Track1_Car3.scg"});
  gmSetCurCar(1);
  // Kind 0 is a local player, 1 an AI, 2 a ghost and 3 a demo racer. Modes 7 and 8 are left to the
  // network test because they need a lobby. Mode 0 without markers has no racers but still gets
  // one camera; modes 9 and 10 have a camera and a focus for each of two players.
  const struct {
    int32_t mode;
    std::vector<std::pair<int32_t, int32_t>> racers;  // kind, number
    int32_t cameras;
    std::vector<int32_t> focus;  // racer of local player 0, 1
  } cases[] = {
      {0, {}, 1, {}},
      {1, {{0, 0}, {1, 1}, {1, 4}}, 1, {0}},
      {2, {{0, 0}, {2, 0}}, 1, {0}},
      {3, {{0, 0}, {2, 1}, {2, 2}, {2, 3}}, 1, {0}},
      {4, {{0, 0}, {1, 1}, {1, 4}}, 1, {0}},
      {5, {{0, 0}, {1, 3}, {1, 4}}, 1, {0}},
      {6, {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}}, 1, {0}},
      {9, {{0, 0}, {0, 1}}, 2, {0, 1}},
      {10, {{0, 0}, {0, 1}}, 2, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(setupMode(c.mode), 1);
    ASSERT_EQ(raceGetRacerCount(), static_cast<int32_t>(c.racers.size()));
    EXPECT_EQ(gmCameraGetCount(), c.cameras);
    for (int32_t j = 0; j < raceGetRacerCount(); ++j) {
      carSETUP* s = raceGetRacer(j);
      EXPECT_EQ(s->kind, c.racers[j].first) << j;
      // Mode 3 lists ghosts 1 to 3, yet their finished records all hold number 0; the other kinds
      // keep the number in the table.
      EXPECT_EQ(s->number, s->kind == carKIND_GHOST && c.racers[j].second > 0 ? 0 : c.racers[j].second) << j;
      EXPECT_EQ(s->racerIndex, j);
      EXPECT_EQ(s->raceState, 0);
      ASSERT_NE(s->gameObject, nullptr);
      // The car got its own record with GMP_CREATE, and a prototype of its type.
      const carCAR_DATA* car = carOf(s->gameObject);
      ASSERT_NE(car, nullptr);
      EXPECT_EQ(car->setup, s);
      EXPECT_EQ(std::string(s->gameObject->proto->name), "Car" + std::to_string(s->carType + 1));
    }
    for (size_t p = 0; p < c.focus.size(); ++p)
      EXPECT_EQ(gmGetPlayerInst(static_cast<int32_t>(p)), raceGetRacer(c.focus[p])->gameObject) << p;
  }
  EXPECT_EQ(std::count(handed().begin(), handed().end(), nullptr), 0);
}

TEST_F(Setup, AGhostOfAnotherCarWithoutItsFileLeavesTheRace) {
  dataFolder(RACE_PATH_GHOSTS, "ghosts2", {"beach/Track1_Car3.scg"});
  gmSetCurCar(0);
  ASSERT_EQ(setupMode(3), 1);
  // Ghost 1 drives the player's own type and stays without a file; ghost 2's
  // file is missing; ghost 3 keeps the racer index it had.
  ASSERT_EQ(raceGetRacerCount(), 3);
  EXPECT_EQ(raceGetRacer(1)->carType, 0);
  EXPECT_EQ(raceGetRacer(1)->racerIndex, 1);
  EXPECT_EQ(raceGetRacer(2)->carType, 2);
  // Once a racer has left, the place in the list and racerIndex differ: place 2 holds index 3.
  // Neither can stand in for the other.
  EXPECT_EQ(raceGetRacer(2)->racerIndex, 3);
  EXPECT_EQ(raceGetRacer(3), nullptr);
}

TEST_F(Setup, NoProfileNoRace) {
  g_profile = nullptr;
  EXPECT_EQ(setupMode(1), 0);
  EXPECT_TRUE(hasError("can't find current player"));
  // A zeroed record is of kind 0, the local player, which cannot be filled without a profile.
  carSETUP s{};
  EXPECT_EQ(gmFillRacerSetup(&s), 0);
}

// ---- records by kind -------------------------------------------------------------------

TEST_F(Setup, PlayerAndGhostRecords) {
  dataFolder(RACE_PATH_CAR_PROFILES, "profiles", {"player.dat"});
  dataFolder(RACE_PATH_GHOSTS, "ghosts3", {});
  gmSetCurCar(1);
  gmSetGameMode(GM_MODE_SINGLE);
  carSETUP player{};
  ASSERT_EQ(gmFillRacerSetup(&player), 1);
  EXPECT_STREQ(player.name, "Ann");
  EXPECT_EQ(player.carType, 1);
  EXPECT_EQ(player.boost, 3);
  EXPECT_EQ(player.resonator, 2);
  EXPECT_EQ(player.tires, 1);
  EXPECT_EQ(player.skin, 3);
  EXPECT_EQ(player.face, kProfileFace);
  EXPECT_FLOAT_EQ(player.personalCoeff, 1.0f);
  EXPECT_NE(std::string(player.fileName).find("player.dat"), std::string::npos);

  // Number 0 is the ghost of the player's current car: it takes upgrades and face from the profile
  // but is named after the car type. It needs no ghost file, as the folder lists none.
  carSETUP own{};
  own.kind = carKIND_GHOST;
  // Starts as finished, to show that the fill resets the state.
  own.raceState = 2;
  ASSERT_EQ(gmFillRacerSetup(&own), 1);
  char typeName[16];
  _raceCarTypeName(1, typeName);
  EXPECT_STREQ(own.name, typeName);
  EXPECT_EQ(own.skin, 0);  // (3 + 1) mod 4: it never looks like the player's car
  EXPECT_EQ(own.boost, 3);
  EXPECT_EQ(own.face, kProfileFace);
  EXPECT_EQ(own.raceState, 0);

  carSETUP stored{};
  stored.kind = carKIND_GHOST;
  // Number 3 means car type 2, one less. The fill returns 1 and names the file although the folder
  // does not list it; dropping a ghost whose file is missing is left to _gmSetupMap.
  stored.number = 3;
  ASSERT_EQ(gmFillRacerSetup(&stored), 1);
  EXPECT_EQ(stored.carType, 2);
  EXPECT_EQ(stored.face, nullptr);
  EXPECT_NE(std::string(stored.fileName).find("Track1_Car3.scg"), std::string::npos);

  carSETUP unknown{};
  unknown.kind = 5;
  EXPECT_EQ(gmFillRacerSetup(&unknown), 0);
}

TEST_F(Setup, SplitScreenRecords) {
  gmSetTwoPlayersCar(1, 2);
  // The arguments are player, upgrade and level. The upgrades are 0 boost, 1 resonator, 2 tires
  // and 3 skin, so this is boost 3 for the second player and the next call is skin 2.
  gmSetTwoPlayersUpgrade(1, 0, 3);
  gmSetTwoPlayersUpgrade(1, 3, 2);
  gmSetGameMode(GM_MODE_SPLIT_LAG);
  carSETUP second{};
  // In split-screen the racer index selects the player's choice. Name and car do not come from the
  // profile, and the face stays null although the profile has one.
  second.racerIndex = 1;
  ASSERT_EQ(gmFillRacerSetup(&second), 1);  // no PlayerPath file: still 1
  EXPECT_STREQ(second.name, _vekGetString(vekCurTable, DROVAK_TEXT_SPLIT_NAME + 1));
  EXPECT_EQ(second.carType, 2);
  EXPECT_EQ(second.boost, 3);
  EXPECT_EQ(second.skin, 2);
  EXPECT_EQ(second.face, nullptr);
}

// ---- network racers -------------------------------------------------------------------

gmRaceNet_PLAYER lobbyPlayer(const char* name, int32_t addrNum, int32_t car) {
  gmRaceNet_PLAYER p{};
  // A name that fills the field is left without a terminator, which the set-up has to cope with;
  // shorter names end in the zeros of p.
  std::memcpy(p.name, name, std::min(sizeof p.name, std::strlen(name)));
  p.addrNum = addrNum;
  p.car = car;
  p.boost = 1;
  p.player = reinterpret_cast<void*>(static_cast<intptr_t>(100 + addrNum));
  return p;
}

TEST_F(Setup, NetworkRacersAreTheLobbyPlayersByAddressNumber) {
  gmSetCurCar(1);
  // The lobby order differs from the address numbers on purpose: the racers come out as entries 1,
  // 0 and 2.
  g_lobby = {lobbyPlayer("me", 1, 0), lobbyPlayer("SixteenCharsLong", 0, 2), lobbyPlayer("you", 2, 1)};
  for (int32_t mode : {7, 8}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(setupMode(mode), 1);
    ASSERT_EQ(raceGetRacerCount(), 3);
    const carSETUP* r0 = raceGetRacer(0);  // address number 0: lobby player 1
    EXPECT_EQ(r0->kind, carKIND_REMOTE);
    EXPECT_EQ(r0->number, 1);
    EXPECT_STREQ(r0->name, "SixteenCharsLon");  // bounded and terminated
    EXPECT_EQ(r0->carType, 2);
    EXPECT_EQ(r0->face, nullptr);
    EXPECT_EQ(r0->netPlayer, reinterpret_cast<void*>(100));
    const carSETUP* r1 = raceGetRacer(1);  // the local player
    EXPECT_EQ(r1->kind, carKIND_PLAYER);
    // The lobby entry of "me" says car 0; the local racer drives the car set by gmSetCurCar
    // instead.
    EXPECT_EQ(r1->carType, 1);
    EXPECT_EQ(r1->face, kProfileFace);
    EXPECT_EQ(gmGetPlayerInst(0), r1->gameObject);
  }
  // A racer without a lobby player fails the set-up, and so does an empty lobby.
  g_lobby = {lobbyPlayer("me", 0, 0), lobbyPlayer("you", 2, 1)};
  EXPECT_EQ(setupMode(7), 0);
  g_lobby.clear();
  EXPECT_EQ(setupMode(8), 0);
}

TEST_F(Setup, NetworkLapCountsFitTheirField) {
  gmSetNLaps(20);
  for (int32_t mode : {7, 8}) {
    gmSetGameMode(mode);
    EXPECT_EQ(gmGetNLaps(), GM_NET_LAPS_MAX);
  }
  gmSetGameMode(GM_MODE_SINGLE);
  // The network limit does not overwrite the stored count, so 20 is back outside the network
  // modes.
  EXPECT_EQ(gmGetNLaps(), 20);
  // The count is global and would otherwise carry over into later tests.
  gmSetNLaps(GM_LAPS_DEFAULT);
}

// ---- split-screen choice -----------------------------------------------------------------

TEST_F(Setup, TwoPlayersChoiceAndSettings) {
  vekCfgAddSection(VEKCFG_APP, "TwoPlayers");
  for (const char* k : {"car1", "car2", "boost1", "boost2", "reson1", "reson2", "tires1", "tires2", "skin1",
                        "skin2", "lagType", "fixedNLaps", "lagMetre"})
    vekCfgAddInt(VEKCFG_APP, "TwoPlayers", k)->data.i = 0;
  // Players are 0 and 1, car types 0 to 2. A refused call changes nothing: {0, 3} and {1, -1} come
  // after the good ones, and the choices are still 2 and 1.
  const struct {
    int32_t player, type, result;
  } cars[] = {{0, 2, 1}, {1, 1, 1}, {2, 1, 0}, {-1, 0, 0}, {0, 3, 0}, {1, -1, 0}};
  for (const auto& c : cars) EXPECT_EQ(gmSetTwoPlayersCar(c.player, c.type), c.result) << c.player << c.type;
  EXPECT_EQ(gmGetTwoPlayersCar(0), 2);
  EXPECT_EQ(gmGetTwoPlayersCar(1), 1);
  // A player out of range reads as 0, the same as a valid type 0.
  EXPECT_EQ(gmGetTwoPlayersCar(5), 0);
  EXPECT_EQ(gmSetTwoPlayersUpgrade(0, 2, 3), 1);
  EXPECT_EQ(gmSetTwoPlayersUpgrade(0, 4, 1), 0);
  EXPECT_EQ(gmSetTwoPlayersUpgrade(0, 1, 4), 0);
  EXPECT_EQ(gmGetTwoPlayersUpgrade(0, 2), 3);
  EXPECT_EQ(gmGetTwoPlayersUpgrade(0, 9), 0);

  ASSERT_EQ(gmTwoPlayersWrite(), 1);
  int32_t value = -1;
  // Keys count players from 1 and the calls count from 0: "car1" belongs to player 0, and "tires1"
  // is that player's upgrade 2.
  vekCfgGetInt(VEKCFG_APP, "TwoPlayers", "car1", &value);
  EXPECT_EQ(value, 2);
  vekCfgGetInt(VEKCFG_APP, "TwoPlayers", "tires1", &value);
  EXPECT_EQ(value, 3);
  // Changed in the configuration only, so the value seen afterwards must come from
  // gmTwoPlayersRead.
  vekCfgSetInt(VEKCFG_APP, "TwoPlayers", "skin2", 1);
  ASSERT_EQ(gmTwoPlayersRead(), 1);
  EXPECT_EQ(gmGetTwoPlayersUpgrade(1, 3), 1);
  // A hand-edited file: a car or a level out of range reads as 0 with a
  // warning naming the key, the rest as written.
  vekCfgSetInt(VEKCFG_APP, "TwoPlayers", "car2", 7);
  vekCfgSetInt(VEKCFG_APP, "TwoPlayers", "boost1", -2);
  vekCfgSetInt(VEKCFG_APP, "TwoPlayers", "reson2", 4);
  // Emptied just before the read, so that the count of three warnings below is exact.
  g_log.clear();
  const vekTEXTCB before = vekSetWarningCB(keepWarning);
  ASSERT_EQ(gmTwoPlayersRead(), 1);
  vekSetWarningCB(before);
  for (const char* key : {"car2 7", "boost1 -2", "reson2 4"})
    EXPECT_TRUE(std::any_of(g_log.begin(), g_log.end(),
                            [key](const std::string& l) { return l.find(key) != std::string::npos; }))
        << "no warning of " << key;
  EXPECT_EQ(g_log.size(), 3u) << "a warning for each value out of range, none for the others";
  EXPECT_EQ(gmGetTwoPlayersCar(0), 2);
  EXPECT_EQ(gmGetTwoPlayersCar(1), 0);
  EXPECT_EQ(gmGetTwoPlayersUpgrade(0, 0), 0);
  EXPECT_EQ(gmGetTwoPlayersUpgrade(1, 1), 0);
  EXPECT_EQ(gmGetTwoPlayersUpgrade(0, 2), 3);

  // Type 2 is a fixed lap count; every other type a lag distance.
  EXPECT_EQ(gmSetTwoPlayersLag(2, 7), 1);
  EXPECT_EQ(gmGetTwoPlayersLag(&value), 2);
  EXPECT_EQ(value, 7);
  // Type 5 is stored as type 1. The distance of 150 does not touch fixedNLaps, which still holds
  // the 7 from before.
  EXPECT_EQ(gmSetTwoPlayersLag(5, 150), 1);
  EXPECT_EQ(gmGetTwoPlayersLag(&value), 1);
  EXPECT_EQ(value, 150);
  vekCfgGetInt(VEKCFG_APP, "TwoPlayers", "fixedNLaps", &value);
  EXPECT_EQ(value, 7);
  // Without a place for the value the call returns 0, although the stored type is 1.
  EXPECT_EQ(gmGetTwoPlayersLag(nullptr), 0);
}

// ---- finish script -------------------------------------------------------------------------

TEST_F(Setup, TheFinishScriptRunsOnceTheLocalPlayersAreThrough) {
  // The script is seen only through its log line, so level and callback have to be set before the
  // first run.
  vekSetLogLevel(9);
  vekSetLogCB(keepLog);
  // Empties the log on each call, so an answer covers only what was logged since the previous one.
  // Ask once per step.
  auto ran = [] {
    const bool r = std::any_of(g_log.begin(), g_log.end(), [](const std::string& l) {
      return l.find("execute finish script") != std::string::npos;
    });
    g_log.clear();
    return r;
  };
  ASSERT_EQ(setupMode(9), 1);
  carSETUP* p0 = raceGetRacer(0);
  carSETUP* p1 = raceGetRacer(1);
  gmRunFinishScript(p0->gameObject);
  EXPECT_FALSE(ran());  // nobody finished
  p0->raceState = 2;
  gmRunFinishScript(p0->gameObject);
  EXPECT_FALSE(ran());  // the first of two runs nothing
  p1->raceState = 2;
  gmRunFinishScript(p1->gameObject);
  EXPECT_TRUE(ran());  // the second runs it

  // Sets up new racers, so p0 and p1 must not be used from here on.
  ASSERT_EQ(setupMode(1), 1);
  raceGetRacer(0)->raceState = 2;
  // The player has finished, but the car passed in is the opponent's, and that alone keeps the
  // script from running.
  gmRunFinishScript(raceGetRacer(1)->gameObject);
  EXPECT_FALSE(ran());  // an opponent's lap
  EXPECT_EQ(gmRunFinishScript(nullptr), 0);
  gmRunFinishScript(raceGetRacer(0)->gameObject);
  EXPECT_TRUE(ran());
  EXPECT_EQ(gmIsPlayerFinished(0), 1);
  EXPECT_EQ(gmIsPlayerFinished(1), 0);
}

}  // namespace
}  // namespace racetest
