// The tracks' tables: opponent masks, the readers of "AIlayouts.ini", the
// path, ghost and face names (kept inside their folders), shot names, the
// mini-map marks and the money format.
#include "race/race_testface.h"
#include "race/tests/setup_fixture.h"

#include <cmath>
#include <limits>

namespace racetest {
namespace {

// Two face pictures the tests' face lookup knows by file name.
pxaPICTURE* const kFace1 = reinterpret_cast<pxaPICTURE*>(0x1000);
// Neither address has a picture behind it, so the pointers may be compared but not dereferenced.
pxaPICTURE* const kFace2 = reinterpret_cast<pxaPICTURE*>(0x2000);
// Names passed to findFace in call order, so a test can tell a name refused before the lookup from
// one looked up and not found.
std::vector<std::string> g_faceAsked;
// When false, defaultFace returns null, which leaves a racer with an unknown face no picture at
// all.
bool g_hasDefault = true;

// Matches whole file names, extension included. A section that says "face2" therefore gets kFace2
// only if the reader asks for "face2.tga".
pxaPICTURE* findFace(const char* name, int32_t) {
  g_faceAsked.emplace_back(name);
  if (std::strcmp(name, "face1.tga") == 0) return kFace1;
  if (std::strcmp(name, "face2.tga") == 0) return kFace2;
  return nullptr;
}
pxaPICTURE* defaultFace(int32_t) { return g_hasDefault ? kFace1 : nullptr; }

// AI player 1 has face2, player 2 a face that does not exist, player 3 a
// face name that climbs out of the faces folder.
std::string players() {
  // Players 4 and 5 have a good face, so only the car number can make them fail. Car 3 is one
  // above the highest car read successfully here; 2147483647 would overflow an int32_t if one were
  // added before the range check.
  return Section("AIPlayer1").i("Skin", 2).i("Car", 1).s("Face", "face2").end() +
         Section("AIPlayer2").i("Skin", 1).i("Car", 2).s("Face", "nobody.tga").end() +
         Section("AIPlayer3").i("Skin", 0).i("Car", 0).s("Face", "../face2.tga").end() +
         Section("AIPlayer4").i("Skin", 0).i("Car", 3).s("Face", "face2").end() +
         Section("AIPlayer5").i("Skin", 0).i("Car", 2147483647).s("Face", "face2").end();
}

// Track 1 (index 0): AI 1..4 with race masks 1, 2, 4, 7; AI 5 refers to AI
// player 8; AI 6 has no AI6Car. Track 10 (index 9) has only a ghost folder.
std::string track1() {
  Section s("AIRace1");
  s.f("CoeffCommonOpponents", "1.25");
  // One mask per AI, in order: AI 1 to 3 hold a single bit each, and AI 4 holds all three, so it
  // shows up wherever one of these bits is tested.
  const int32_t masks[] = {1, 2, 4, 7};
  for (int32_t n = 1; n <= 4; ++n) {
    const std::string k = "AI" + std::to_string(n);
    // AI 4 refers to AI player 2, the others to player 1. The car here is 0 while player 1 has car
    // 1, so a test can see which of the two was taken.
    s.i(k + "Ref", n == 4 ? 2 : 1).i(k + "Car", 0).i(k + "Boost", n).i(k + "Reson", 2).i(k + "Tires", 3);
    // AI 2 names a path that is not in the profile folder set up below.
    s.s(k + "Path", n == 2 ? "missing" : "ai" + std::to_string(n)).i(k + "Races", masks[n - 1]);
  }
  // AI 5 also has no Races key, so the mask test expects it in no race.
  s.i("AI5Ref", 8).i("AI5Car", 0).i("AI5Boost", 0).i("AI5Reson", 0).i("AI5Tires", 0).s("AI5Path", "ai1");
  // Every other key AI 5 has is present for AI 6 too, and its Ref is valid, so the absent car key
  // is what makes it fail.
  s.i("AI6Ref", 1).i("AI6Boost", 0).i("AI6Reson", 0).i("AI6Tires", 0).s("AI6Path", "ai1");
  s.s("PlayerPath", "player").s("GhostPath", "beach").i("Demo1Ref", 1).s("Demo1Path", "demo1");
  s.i("Demo2Ref", 3).s("Demo2Path", "demo1");
  return s.end();
}

// Each test starts with the face stubs, the layouts and a folder of recorded paths in place. The
// ghost folder is left out on purpose: a test that needs it must create it, and another relies on
// its absence.
class Tracks : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    // These globals outlive a test, and one test leaves g_hasDefault false, so both are reset
    // here.
    g_faceAsked.clear();
    g_hasDefault = true;
    _raceSetFaceCalls(findFace, defaultFace);
    // Section numbers are one higher than track indices: "AIRace10" is read as track 9 and
    // "AIRace3" as track 2. Track 1 has no section.
    layouts(players() + track1() + Section("AIRace10").s("GhostPath", "coast").end() +
            Section("AIRace3").s("GhostPath", "../up").s("PlayerPath", "/etc/passwd").end());
    paths = dataFolder(RACE_PATH_CAR_PROFILES, "profiles",
                       {"ai1.dat", "ai3.dat", "player.dat", "player2.dat", "demo1.dat", "ai4.dat"});
  }
  void TearDown() override {
    _raceSetFaceCalls(nullptr, nullptr);
    RaceTest::TearDown();
  }
  // Zeroes all other fields, so a nonzero value found later was written by the reader under test.
  // The number picks the AI or demo keys, the racer index the network path.
  static carSETUP record(int32_t number, int32_t racerIndex = 0) {
    carSETUP s{};
    s.number = number;
    s.racerIndex = racerIndex;
    return s;
  }
  std::string paths;
};

// ---- opponents -----------------------------------------------------------------

TEST_F(Tracks, OpponentMaskBitsByModeAndLevel) {
  // In mode 1 the level picks the bit: level 0 tests 1, level 1 tests 2, levels 2 and 3 test 4,
  // and level 4 matches nobody. Mode 5 tests bit 4 even at level 0, and mode 4 tests bit 1 even at
  // level 2.
  struct Case {
    int32_t mode, level;
    bool in[5];  // AI 1..5
  } const cases[] = {
      {1, 0, {true, false, false, true, false}},   {1, 1, {false, true, false, true, false}},
      {1, 2, {false, false, true, true, false}},   {1, 3, {false, false, true, true, false}},  // ultra as hard
      {1, 4, {false, false, false, false, false}}, {5, 0, {false, false, true, true, false}},
      {4, 2, {true, false, false, true, false}},   {2, 0, {false, false, false, false, false}},
      {7, 0, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    // gmIsAIInRace has no level argument and uses the current setting, so this must come before
    // the queries.
    gmSetAILevel(c.level);
    for (int32_t n = 1; n <= 5; ++n)
      EXPECT_EQ(gmIsAIInRace(0, n, c.mode), c.in[n - 1] ? 1 : 0) << c.mode << " " << c.level << " AI" << n;
  }
  EXPECT_EQ(gmIsAIInRace(-1, 1, 5), 0);
  EXPECT_EQ(gmIsAIInRace(10, 1, 5), 0);
  EXPECT_EQ(gmIsAIInRace(1, 1, 5), 0);  // no section
}

TEST_F(Tracks, AnOpponentTakesItsPlayerLevelsAndPath) {
  carSETUP s = record(1);
  ASSERT_EQ(gmReadAIOpponent(0, &s), 1);
  EXPECT_FLOAT_EQ(s.commonCoeff, 1.25f);
  // No section sets a personal coefficient and record left it 0, so the reader supplies the 1.
  EXPECT_FLOAT_EQ(s.personalCoeff, 1.0f);
  EXPECT_STREQ(s.name, _vekGetString(vekCurTable, DROVAK_TEXT_AI_NAME));
  EXPECT_EQ(s.carType, 1);  // the AI player's car, not AI1Car
  EXPECT_EQ(s.skin, 2);
  EXPECT_EQ(s.face, kFace2);  // "face2" found as a picture file
  EXPECT_EQ(s.boost, 1);
  EXPECT_EQ(s.resonator, 2);
  EXPECT_EQ(s.tires, 3);
  EXPECT_EQ(std::string(s.fileName), std::string(gmPathFindFile(RACE_PATH_CAR_PROFILES, "ai1.dat")));

  // A path file that does not exist leaves the path empty: still an opponent.
  carSETUP missing = record(2);
  // Copies "old" with its terminator, to show that a stale name is erased and not just left alone.
  std::memcpy(missing.fileName, "old", 4);
  EXPECT_EQ(gmReadAIOpponent(0, &missing), 1);
  EXPECT_STREQ(missing.fileName, "");
}

TEST_F(Tracks, OpponentFailures) {
  struct Case {
    int32_t track, number;
  } const cases[] = {{0, 5} /* AI player 8 */, {0, 6} /* no AI6Car */, {0, 7} /* no keys */, {1, 1}, {-1, 1}};
  for (const Case& c : cases) {
    carSETUP s = record(c.number);
    EXPECT_EQ(gmReadAIOpponent(c.track, &s), 0) << c.track << " " << c.number;
  }
  carSETUP s{};
  // 8 and -1 are no AI players; 4 and 5 drive cars that do not exist.
  for (int32_t player : {0, 8, -1, 4, 5}) EXPECT_EQ(gmReadAIPlayer(player, &s), 0) << player;
}

TEST_F(Tracks, AFaceFallsBackToTheDefaultAndNeverLeavesItsFolder) {
  carSETUP s{};
  ASSERT_EQ(gmReadAIPlayer(2, &s), 1);
  EXPECT_EQ(s.face, kFace1);  // "nobody.tga" is not a face: the default
  // Drops the names logged for player 2, so the check below covers player 3 alone.
  g_faceAsked.clear();
  ASSERT_EQ(gmReadAIPlayer(3, &s), 1);
  EXPECT_EQ(s.face, kFace1);
  EXPECT_TRUE(g_faceAsked.empty());  // "../face2.tga" is never looked up
  g_hasDefault = false;
  EXPECT_EQ(gmReadAIPlayer(2, &s), 0);  // no face at all
}

TEST_F(Tracks, DemoRacersHaveNoUpgrades) {
  carSETUP s = record(1);
  // Nonzero levels beforehand make the zero sum below proof that the reader clears them.
  s.boost = s.tires = s.resonator = 3;
  ASSERT_EQ(gmReadDemoOpponent(0, &s), 1);
  EXPECT_EQ(s.boost + s.tires + s.resonator, 0);
  EXPECT_EQ(s.carType, 1);
  EXPECT_EQ(std::string(s.fileName), paths + "/demo1.dat");
  carSETUP other = record(2);
  EXPECT_EQ(gmReadDemoOpponent(0, &other), 1);  // AI player 3
  carSETUP none = record(3);
  EXPECT_EQ(gmReadDemoOpponent(0, &none), 0);
}

// ---- recorded paths and ghosts ---------------------------------------------------

TEST_F(Tracks, PlayerAndNetworkPaths) {
  // The last argument of gmGetPlayerPathFile picks the recording: 0 gives "player.dat", 1 gives
  // "player2.dat", both from the one key "player".
  carSETUP s = record(0, 0);
  ASSERT_EQ(gmGetPlayerPathFile(0, &s, 0), 1);
  EXPECT_EQ(std::string(s.fileName), paths + "/player.dat");
  ASSERT_EQ(gmGetPlayerPathFile(0, &s, 1), 1);
  EXPECT_EQ(std::string(s.fileName), paths + "/player2.dat");
  EXPECT_EQ(gmGetPlayerPathFile(1, &s, 0), 0);  // no key

  // Racer 0 of a network race drives the player's path, racer n AI n's.
  const struct {
    int32_t racer;
    const char* file;
  } cases[] = {{0, "player.dat"}, {1, "ai1.dat"}, {3, "ai3.dat"}, {2, nullptr}};
  // Racer 2 leads to AI 2, whose file does not exist: the call still succeeds with an empty name.
  // An absent key, as for racer 7 below, is a failure instead.
  for (const auto& c : cases) {
    carSETUP n = record(0, c.racer);
    ASSERT_EQ(gmGetNetPathFile(0, &n), 1) << c.racer;
    EXPECT_EQ(std::string(n.fileName), c.file ? paths + "/" + c.file : std::string()) << c.racer;
  }
  carSETUP far = record(0, 7);
  EXPECT_EQ(gmGetNetPathFile(0, &far), 0);  // no AI7Path
  carSETUP unsafe = record(0, 0);
  EXPECT_EQ(gmGetPlayerPathFile(2, &unsafe, 0), 1);  // "/etc/passwd" is not a data name
  EXPECT_STREQ(unsafe.fileName, "");
}

TEST_F(Tracks, GhostFileNames) {
  // The folder gets no files, yet the names below are returned: unlike a recorded path, a ghost
  // name does not depend on its file existing.
  const std::string ghosts = dataFolder(RACE_PATH_GHOSTS, "ghosts", {});
  carSETUP s{};
  s.carType = 2;
  // Leftovers from another racer, which the call must clear. Only the car type is an input: type 2
  // on track 9 gives "Track10_Car3", both counted from 1 in the name.
  s.number = 3;
  s.boost = s.skin = 2;
  s.face = kFace1;
  ASSERT_EQ(gmGetGhostFile(9, &s), 1);
  EXPECT_EQ(std::string(s.fileName), ghosts + "/coast/Track10_Car3.scg");
  EXPECT_EQ(s.number, 0);
  EXPECT_EQ(s.boost + s.skin, 0);
  EXPECT_EQ(s.face, nullptr);
  s.carType = 0;
  ASSERT_EQ(gmGetGhostFile(0, &s), 1);
  EXPECT_EQ(std::string(s.fileName), ghosts + "/beach/Track1_Car1.scg");
  EXPECT_EQ(gmGetGhostFile(1, &s), 0);  // no GhostPath key
  EXPECT_EQ(gmGetGhostFile(2, &s), 0);  // "../up" leaves the ghost folder
}

TEST_F(Tracks, AGhostNeedsTheGhostFolder) {
  carSETUP s{};
  // The same track and car succeed in the test above, so the missing folder alone causes this
  // failure.
  EXPECT_EQ(gmGetGhostFile(0, &s), 0);
}

// ---- track tables ------------------------------------------------------------------

TEST_F(Tracks, ShotNames) {
  char name[GM_TRACK_NAME_MAX];
  // With a null buffer the call just returns the number of shots. The numbered shots run from 0 to
  // 4, and -1 asks for the "_L" name.
  for (int32_t t = 0; t < GM_TRACK_COUNT; ++t) EXPECT_EQ(gmGetTrackShotName(t, 0, nullptr), 5) << t;
  const struct {
    int32_t track, n, result;
    const char* name;
  } cases[] = {{0, -1, 5, "shot_Beach1_L"}, {9, 4, 5, "shot_Beach4_4"}, {3, 0, 5, "shot_Urban2_0"},
               {0, 5, 0, nullptr},          {0, -2, 0, nullptr},        {10, 0, 0, nullptr}};
  for (const auto& c : cases) {
    // The dash shows that a refused call leaves the buffer as it was.
    std::strcpy(name, "-");
    EXPECT_EQ(gmGetTrackShotName(c.track, c.n, name), c.result) << c.track << " " << c.n;
    EXPECT_STREQ(name, c.name ? c.name : "-");
  }
}

TEST_F(Tracks, MiniMapMarks) {
  float uv[2] = {-1, -1};
  ASSERT_EQ(gmGetTrackMapCheckpoint(0, 0, uv), 1);
  EXPECT_FLOAT_EQ(uv[0], 316.0f / 512.0f);
  EXPECT_FLOAT_EQ(uv[1], 213.0f / 512.0f);
  ASSERT_EQ(gmGetTrackMapCheckpoint(7, 6, uv), 1);
  EXPECT_FLOAT_EQ(uv[0], 350.0f / 512.0f);
  // Index 4 is past this track's marks but still accepted: it succeeds and overwrites the previous
  // mark with 0, 0. Index 8 is refused.
  ASSERT_EQ(gmGetTrackMapCheckpoint(0, 4, uv), 1);  // Beach1 has four checkpoints
  EXPECT_EQ(uv[0], 0.0f);
  EXPECT_EQ(uv[1], 0.0f);
  EXPECT_EQ(gmGetTrackMapCheckpoint(0, 8, uv), 0);
  EXPECT_EQ(gmGetTrackMapCheckpoint(10, 0, uv), 0);
  EXPECT_EQ(gmLoadTrackMap(10, nullptr, nullptr), nullptr);
}

// ---- money ----------------------------------------------------------------------------

TEST_F(Tracks, NumberFormat) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    // Values beyond 64 bits are clamped: 1e30 prints as the largest int64_t, and -1e30 as the same
    // digits with a minus. NaN prints as 0.
    float value;
    // The group size counts digits from the right, so 1234567 in groups of 4 is "123 4567", and 0
    // turns grouping off. Decimals round with carry: 9.999 with two becomes "10.00".
    int32_t currency, group, decimals;
    // Where a digit follows "\x88" the literal is split in two, because a hex escape takes in
    // every hex digit after it.
    const char* text;
  } cases[] = {
      {0.0f, 0, 3, 0, "$0"},
      {999.0f, 0, 3, 0, "$999"},
      {1000.0f, 0, 3, 0, "$1 000"},
      {2000000.0f, 0, 3, 0, "$2 000 000"},
      {-5000.0f, 0, 3, 0, "$-5 000"},
      {1234567.0f, 1, 3, 0,
       "\x88"
       "1 234 567"},
      {1234567.0f, 0, 0, 0, "$1234567"},
      {1234567.0f, 0, 4, 0, "$123 4567"},
      {12.25f, 0, 3, 2, "$12.25"},
      {9.999f, 0, 3, 2, "$10.00"},
      {-0.5f, 1, 3, 1, "\x88-0.5"},
      {nan, 0, 3, 0, "$0"},
      {1e30f, 0, 0, 0, "$9223372036854775807"},
      {-1e30f, 0, 3, 2, "$-9 223 372 036 854 775 807.00"},
  };
  for (const auto& c : cases) {
    char text[64] = "-";
    ASSERT_EQ(gmFormatNumber(c.value, c.currency, c.group, c.decimals, text, sizeof text), 1) << c.text;
    EXPECT_STREQ(text, c.text);
  }
}

TEST_F(Tracks, NumberFormatRefusesBadArgumentsAndCutsToTheBuffer) {
  // Room for five characters and the terminator, so "$1 234 567" is cut to "$1 23" below and the
  // call still returns 1.
  char text[6] = "-";
  const struct {
    // Each row spoils one argument: currencies other than 0 and 1, a group or decimal count of 16,
    // a negative group, and a size of 0.
    int32_t currency, group, decimals, size;
  } bad[] = {{2, 3, 0, 6}, {-1, 3, 0, 6}, {0, 16, 0, 6}, {0, -1, 0, 6}, {0, 3, 16, 6}, {0, 3, 0, 0}};
  for (const auto& b : bad) EXPECT_EQ(gmFormatNumber(1.0f, b.currency, b.group, b.decimals, text, b.size), 0);
  EXPECT_EQ(gmFormatNumber(1.0f, 0, 3, 0, nullptr, 6), 0);
  ASSERT_EQ(gmFormatNumber(1234567.0f, 0, 3, 0, text, sizeof text), 1);
  EXPECT_STREQ(text, "$1 23");
}

TEST_F(Tracks, MoneyUsesTheCurrencySetting) {
  char text[32];
  ASSERT_EQ(gmFormatMoney(1500.0f, text, sizeof text), 1);
  EXPECT_STREQ(text, "$1 500");  // no setting: dollars
  // Added after the first call, so the second result shows that the setting is read on each call
  // and not remembered.
  vekCfgAddInt(VEKCFG_APP, nullptr, "Currency")->data.i = 1;
  ASSERT_EQ(gmFormatMoney(1500.0f, text, sizeof text), 1);
  EXPECT_STREQ(text,
               "\x88"
               "1 500");
}

}  // namespace
}  // namespace racetest
