// Tests of the profiles' console commands, typed as the console sends them:
// lines broadcast to the '&CMD' addresses the profile loader made, over the
// fixture's championship prices. Each change is checked in the profile file
// read back; each refusal leaves the profile and its file as they were.
#include "game/player/tests/player_fixture.h"

#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "game/config/gm_config_testface.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace profiles {
namespace {

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The money text the commands get from the race's format, marked so that
// the test sees the amount handed over.
int32_t markedMoney(double amount, char* buffer, int32_t size) {
  return std::snprintf(buffer, static_cast<size_t>(size), "<%.0f>", amount) < size ? 1 : 0;
}

class Commands : public ProfileWorld {
 protected:
  drovak::testing::Reports& reports_ = framework.reports;
  gmPLAYER* anna_ = nullptr;  // current
  gmPLAYER* ben_ = nullptr;

  void SetUp() override {
    ProfileWorld::SetUp();
    using drovak::testing::Channels;
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start(
        {.parts = Parts::kMessages, .reports = Channels::kVekPrints, .messages = {100, 50, 50, 150, 0}}))
        << framework.failure();
    ASSERT_EQ(vekCfgAddSection(VEKCFG_APP, GM_SETTING_PLAYER_SECTION), 1);
    ASSERT_NE(vekCfgAddString(VEKCFG_APP, GM_SETTING_PLAYER_SECTION, GM_SETTING_PLAYER_NAME, GM_PLAYER_NAME_MAX),
              nullptr);
    gmRACESERVICES race{};
    race.version = GM_RACE_VERSION;
    race.formatMoney = markedMoney;
    gmInstallRace(&race);
    writeFace(GM_FACE_DEFAULT_FILE, GM_FACE_WIDTH, GM_FACE_HEIGHT, 0.5f);
    writeFace("face2.tga", GM_FACE_WIDTH, GM_FACE_HEIGHT, 0.25f);
    ASSERT_EQ(gmFaceLoadAll(), 1);
    for (const char* name : {"Anna", "Ben"}) {
      gmPLAYER* p = gmPlayerCreate(name, nullptr);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(gmPlayerSave(nullptr, p), 1);
    }
    // The commands come with the profiles loaded from their folder.
    gmPlayerFreeAll();
    ASSERT_EQ(gmPlayerLoadAll(), 1);
    anna_ = gmPlayerFind("Anna");
    ben_ = gmPlayerFind("Ben");
    ASSERT_TRUE(anna_ && ben_);
    gmPlayerSelect(anna_);
    setDevMode(true);
    reports_.clear();
  }

  void TearDown() override {
    framework.stop(drovak::testing::Parts::kMessages);
    ProfileWorld::TearDown();
  }

  static void setDevMode(bool on) {
    _gmcResetOptions();
    if (!on) return;
    VEKCommandLine line;
    line.Parse("-dev");
    ASSERT_EQ(_gmcParseCmdLine(&line), 1);
  }

  // 0 when one of the '&CMD' addresses took the line.
  static int32_t type(const std::string& line) {
    return gmpBroadcastClass(GM_CLASS_COMMAND, GMP_COMMAND, line.c_str(), GMPB_STOP);
  }

  // The profile as its file holds it now (freed at the end of the test).
  const gmPLAYER& onDisk(const gmPLAYER* p) {
    gmPLAYER* read = gmPlayerLoad(p->file);
    EXPECT_NE(read, nullptr) << p->file;
    if (!read) return *p;
    loaded_.push_back(read);
    return *read;
  }
  ~Commands() override {
    for (gmPLAYER* p : loaded_) gmPlayerFree(p);
  }

  bool printed(const std::string& line) const {
    return std::find(reports_.prints.begin(), reports_.prints.end(), line) != reports_.prints.end();
  }

 private:
  std::vector<gmPLAYER*> loaded_;
};

// Each refusal names its reason and changes neither the profile nor its file.
TEST_F(Commands, RefusalsChangeNothing) {
  struct Case {
    int32_t cash;  // the current profile's cash before the line
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {DEFAULT_CASH, "Select Nobody", "Player Nobody not found"},
      {DEFAULT_CASH, "select", "Missing player name"},
      {DEFAULT_CASH, "Remove Nobody", "Player Nobody not found in list"},
      {DEFAULT_CASH, "Remove anna", "Unable to remove current player"},
      {DEFAULT_CASH, "Create ben", "Player ben already exist"},
      {DEFAULT_CASH, "Create Cleo nosuch.tga", "Player picture file not found"},
      {DEFAULT_CASH, "Buy", "Missing keyword"},
      {DEFAULT_CASH, "Buy Wheels 1", "Undefined keyword Wheels"},
      {DEFAULT_CASH, "Buy Car", "Missing car index (1...3)"},
      {DEFAULT_CASH, "Buy Car 4", "Wrong car index (1...3)"},
      {DEFAULT_CASH, "Buy Car x", "Wrong car index (1...3)"},
      {DEFAULT_CASH, "Buy Car 1", "Car #1 is already available"},
      {CAR2_PRICE - 1, "buy car 2", "You have no enough money to access to this car (you have 1499, 1500 need)"},
      // Car 3 has no price: not for sale, whatever the cash.
      {DEFAULT_CASH, "Buy Car 3", "You have no enough money to access to this car (you have 1500, 0 need)"},
      {DEFAULT_CASH, "Buy Boost 1", "Missing upgrade index (1...3)"},
      {DEFAULT_CASH, "Buy Boost 1 4", "Wrong upgrade index (1...3)"},
      {DEFAULT_CASH, "Buy Boost 2 1", "You have to buy car #2 before"},
      {DEFAULT_CASH, "Buy Boost 1 2", "You can't buy this booster: current upgrade level is 0"},
      {DEFAULT_CASH, "Buy Res 1 3", "You can't buy this resonator: current upgrade level is 0"},
      {DEFAULT_CASH, "Buy Tire 1 2", "You can't buy this tires: current upgrade level is 0"},
      {BOOST1_PRICES[0] - 1, "Buy Boost 1 1",
       "You have no enough money to access to this upgrade (you have 99, 100 need)"},
      {DEFAULT_CASH, "EmRace", "Missing map name"},
      {DEFAULT_CASH, "EmRace Q 1", "Undefined track name Q"},
      {DEFAULT_CASH, "EmRace Nowhere 1", "Undefined track name Nowhere"},
      {DEFAULT_CASH, "EmRace b 1", "Track b is not opened"},
      {DEFAULT_CASH, "EmRace A", "Missing finish place code (1...6)"},
      {DEFAULT_CASH, "EmRace A 7", "Wrong finish place code (1...6)"},
      {TRACK1_TARIFF - 1, "EmRace A 1",
       "You have no enough money to access to this track (you have 99, 100 need)"},
      {DEFAULT_CASH, "Give", "Should specify parameter to give"},
      {DEFAULT_CASH, "Give cash", "Should specify value"},
      {DEFAULT_CASH, "Give cash lots", "Should specify value"},
      {DEFAULT_CASH, "Give money 5", "Unknown parameter to give"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    anna_->cash = c.cash;
    ASSERT_EQ(gmPlayerSave(nullptr, anna_), 1);
    std::vector<char> before(sizeof(gmPLAYER));
    std::memcpy(before.data(), anna_, before.size());
    const std::string file = readBytes(anna_->file);
    const int32_t count = [] {
      int32_t n = 0;
      while (gmPlayerGet(n)) ++n;
      return n;
    }();
    reports_.clear();
    EXPECT_EQ(type(c.line), 0);
    EXPECT_EQ(reports_.errors, std::vector<std::string>{c.error});
    EXPECT_TRUE(reports_.prints.empty());
    EXPECT_EQ(std::memcmp(before.data(), anna_, before.size()), 0);
    EXPECT_EQ(readBytes(anna_->file), file);
    EXPECT_EQ(gmPlayerGet(count), nullptr);
    EXPECT_NE(gmPlayerGet(count - 1), nullptr);
    EXPECT_EQ(gmPlayerGetCurrent(), anna_);
  }
}

// The developer commands need the developer mode and a current profile; the
// words of Give are checked first.
TEST_F(Commands, DeveloperCommandsNeedTheModeAndAProfile) {
  for (bool dev : {false, true}) {
    setDevMode(dev);
    if (dev) gmPlayerSelect(nullptr);
    for (const char* line : {"GetInfo", "GetStat", "Buy Car 2", "EmRace A 1", "Give cash 5"}) {
      SCOPED_TRACE(std::string(line) + (dev ? " without profile" : " without -dev"));
      reports_.clear();
      EXPECT_EQ(type(line), 0);
      EXPECT_EQ(reports_.errors, std::vector<std::string>{"Command not available"});
      EXPECT_TRUE(reports_.prints.empty());
    }
    reports_.clear();
    EXPECT_EQ(type("Give cash"), 0);
    EXPECT_EQ(reports_.errors, std::vector<std::string>{"Should specify value"});
  }
  EXPECT_EQ(anna_->cash, DEFAULT_CASH);
  EXPECT_FALSE(anna_->cars[1].available);
}

// A price equal to the cash leaves none; upgrades go one level at a time at
// their level's price; every purchase is in the file at once.
TEST_F(Commands, PurchasesPayTheirPrices) {
  EXPECT_EQ(type("Buy Car 2"), 0);
  EXPECT_TRUE(reports_.errors.empty());
  EXPECT_EQ(reports_.prints, (std::vector<std::string>{"Spent: 1500", "Car #2 is enabled; new player cash: 0"}));
  EXPECT_EQ(onDisk(anna_).cash, 0);
  EXPECT_EQ(onDisk(anna_).cars[1].available, 1);

  anna_->cash = 1000;
  reports_.clear();
  for (const char* line : {"Buy Boost 1 1", "Buy Boost 1 2", "Buy Res 1 1", "Buy Tire 1 1"})
    EXPECT_EQ(type(line), 0) << line;
  EXPECT_TRUE(reports_.errors.empty());
  const int32_t left = 1000 - BOOST1_PRICES[0] - BOOST1_PRICES[1] - RESONATOR1_PRICE - TIRES1_PRICE;
  EXPECT_EQ(left, 500);
  // A tire purchase prints what it spent and no line of its own.
  EXPECT_EQ(reports_.prints,
            (std::vector<std::string>{
                "Spent: 100", "Boost upgrade #1 for car #1, is enabled; new player cash: 900", "Spent: 200",
                "Boost upgrade #2 for car #1, is enabled; new player cash: 700", "Spent: 150",
                "Resonator upgrade #1 for car #1, is enabled; new player cash: 550", "Spent: 50"}));
  const gmPLAYER& saved = onDisk(anna_);
  EXPECT_EQ(saved.cash, left);
  EXPECT_EQ(saved.cars[0].boost, 2);
  EXPECT_EQ(saved.cars[0].resonator, 1);
  EXPECT_EQ(saved.cars[0].tires, 1);
}

// Place 5 pays the tariff and wins nothing; place 2 on the same track, named
// by its map, wins the second prize; the best place keeps the better one.
TEST_F(Commands, EmulatedRacesPayTariffsAndPrizes) {
  EXPECT_EQ(type("EmRace a 5"), 0);
  EXPECT_EQ(reports_.prints, (std::vector<std::string>{"Spent: 100", "You win 0; new player cash: 1400"}));
  EXPECT_EQ(onDisk(anna_).tracks[0].bestPlace, 4);
  EXPECT_EQ(onDisk(anna_).tracks[0].raceCount, 1);

  reports_.clear();
  EXPECT_EQ(type(std::string("EmRace ") + "sANDPIT" + " 2"), 0);
  const int32_t cash = DEFAULT_CASH - 2 * TRACK1_TARIFF + TRACK1_PRIZES[1];
  EXPECT_EQ(reports_.prints,
            (std::vector<std::string>{"Spent: 100", "You win 500; new player cash: " + std::to_string(cash)}));
  reports_.clear();
  EXPECT_EQ(type("EmRace A 6"), 0);
  const gmPLAYER& saved = onDisk(anna_);
  EXPECT_EQ(saved.cash, cash - TRACK1_TARIFF);
  EXPECT_EQ(saved.tracks[0].bestPlace, 1);  // second, kept over the later sixth
  EXPECT_EQ(saved.tracks[0].raceCount, 3);
  EXPECT_EQ(saved.tracks[1].raceCount, 0);
}

// Cash and score stop at the 32-bit limits both ways; the money text gets
// the exact amount; a lap count is set for the race, not saved.
TEST_F(Commands, GiveSaturatesAtTheLimits) {
  struct Case {
    const char* line;
    int32_t cash, score;
    const char* print;
  };
  const Case cases[] = {
      {"Give cash 2147483000", INT32_MAX, 0, "New player cash: <2147483647>"},
      {"Give cash 1", INT32_MAX, 0, "New player cash: <2147483647>"},
      {"Give cash -99999999999999999999999", INT32_MIN, 0, "New player cash: <-2147483648>"},
      {"Give cash 48", INT32_MIN + 48, 0, "New player cash: <-2147483600>"},
      {"Give scores 2000000000", INT32_MIN + 48, 2000000000, "New player scores: 2000000000"},
      {"give SCORES 2000000000", INT32_MIN + 48, INT32_MAX, "New player scores: 2147483647"},
      {"Give scores -5", INT32_MIN + 48, INT32_MAX - 5, "New player scores: 2147483642"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    reports_.clear();
    EXPECT_EQ(type(c.line), 0);
    EXPECT_EQ(reports_.prints, std::vector<std::string>{c.print});
    EXPECT_EQ(onDisk(anna_).cash, c.cash);
    EXPECT_EQ(onDisk(anna_).score, c.score);
  }

  reports_.clear();
  EXPECT_EQ(type("Give time 12.5"), 0);
  EXPECT_EQ(onDisk(anna_).playTime, 12.5f);
  EXPECT_EQ(reports_.prints, std::vector<std::string>{"New player time: 12.500000"});

  const std::string file = readBytes(anna_->file);
  gmSetNLaps(3);
  reports_.clear();
  for (const char* line : {"Give nlaps 0", "Give nlaps 21", "Give nlaps 7"}) EXPECT_EQ(type(line), 0);
  EXPECT_EQ(reports_.prints, (std::vector<std::string>{"Incorrect number of laps: 0",
                                                       "Incorrect number of laps: 21", "New number laps: 7"}));
  gmSetGameMode(GM_MODE_SINGLE);  // a mode that races the set count
  EXPECT_EQ(gmGetNLaps(), 7);
  EXPECT_EQ(readBytes(anna_->file), file);
}

// A new profile never takes a file another has: not one on disk that no
// listed profile reads, nor one a listed profile of another name reads.
TEST_F(Commands, CreatedProfilesTakeFilesOfTheirOwn) {
  // Cleo's file appears after the list was loaded; Ben's profile is to be
  // written to the file Dana would take, not there yet.
  const std::string cleo = players_ + "/Cleo.scp";
  ASSERT_EQ(gmPlayerSave(cleo.c_str(), ben_), 1);
  const std::string cleoBytes = readBytes(cleo);
  const std::string dana = players_ + "/Dana.scp";
  vekStrCopy(ben_->file, sizeof ben_->file, dana.c_str());

  for (const char* name : {"Cleo", "Dana"}) {
    SCOPED_TRACE(name);
    reports_.clear();
    EXPECT_EQ(type(std::string("Create ") + name + " face2.tga"), 0);
    EXPECT_TRUE(reports_.errors.empty());
    EXPECT_EQ(reports_.prints, std::vector<std::string>{std::string("Player is created and selected: ") + name});
    gmPLAYER* p = gmPlayerFind(name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(gmPlayerGetCurrent(), p);
    EXPECT_EQ(fs::path(p->file).parent_path(), fs::path(players_));
    EXPECT_NE(std::string(p->file), players_ + "/" + name + ".scp");
    EXPECT_TRUE(fs::exists(p->file));
    EXPECT_EQ(onDisk(p).cash, DEFAULT_CASH);
    char setting[GM_PLAYER_NAME_MAX] = {};
    EXPECT_EQ(
        vekCfgGetString(VEKCFG_APP, GM_SETTING_PLAYER_SECTION, GM_SETTING_PLAYER_NAME, setting, sizeof setting),
        1);
    EXPECT_STREQ(setting, name);
  }
  EXPECT_EQ(readBytes(cleo), cleoBytes);
  EXPECT_FALSE(fs::exists(dana));

  // The face is a copy of the one named; a quoted name keeps its space.
  const pxaPICTURE* face2 = gmFaceFind("face2.tga", 0);
  ASSERT_NE(face2, nullptr);
  EXPECT_EQ(
      std::memcmp(gmPlayerFind("Cleo")->face->levels[0], face2->levels[0], GM_FACE_WIDTH * GM_FACE_HEIGHT * 3), 0);
  EXPECT_EQ(type("Create \"Eve Ray\""), 0);
  ASSERT_NE(gmPlayerFind("eve ray"), nullptr);
}

TEST_F(Commands, SelectAndRemove) {
  EXPECT_EQ(type("SELECT ben"), 0);
  EXPECT_EQ(gmPlayerGetCurrent(), ben_);
  EXPECT_EQ(reports_.prints, std::vector<std::string>{"Player selected: Ben"});
  const std::string annaFile = anna_->file;
  reports_.clear();
  EXPECT_EQ(type("Remove Anna"), 0);
  EXPECT_TRUE(reports_.errors.empty() && reports_.prints.empty());
  EXPECT_EQ(gmPlayerFind("Anna"), nullptr);
  EXPECT_FALSE(fs::exists(annaFile));
  // The only profile left, with none current.
  gmPlayerSelect(nullptr);
  EXPECT_EQ(type("Remove Ben"), 0);
  EXPECT_EQ(reports_.errors, std::vector<std::string>{"Unable to remove player Ben datafile"});
  EXPECT_EQ(gmPlayerFind("Ben"), ben_);
}

TEST_F(Commands, InfoAndStatPrintTheProfile) {
  anna_->score = 600;  // opens track 2 (index 1)
  EXPECT_EQ(type("getinfo"), 0);
  ASSERT_EQ(reports_.prints.size(), 7u);
  EXPECT_EQ(reports_.prints[0], "Player name: Anna");
  EXPECT_EQ(reports_.prints[1], std::string("Player src file: ") + anna_->file);
  EXPECT_EQ(reports_.prints[2], "Player cash: 1500, score: 600");
  EXPECT_EQ(reports_.prints[6], "  Race Nlaps: 3; Skill: 0");
  reports_.clear();
  EXPECT_EQ(type("GetStat"), 0);
  // A heading, three lines per car, a heading, three lines per track.
  ASSERT_EQ(reports_.prints.size(), 1u + 3 * GM_CAR_COUNT + 1 + 3 * GM_TRACK_COUNT);
  EXPECT_EQ(reports_.prints[2], "    Available: 1; Skin code: 0");
  auto trackLine = [&](int32_t track, int32_t line) {
    return reports_.prints[1 + 3 * GM_CAR_COUNT + 3 * track + line];
  };
  EXPECT_EQ(trackLine(1, 1), "  Race #1");
  EXPECT_EQ(trackLine(1, 2), "    Opened : 1; Entry count: 0");  // a score of 500 opens it
  EXPECT_EQ(trackLine(9, 2), "    Opened : 0; Entry count: 0");  // the last one waits for every win
  EXPECT_EQ(trackLine(0, 3), "    Place: 2147483647; Lap: 2000000.00; Time: 0.00");
}

// A line none of the six knows goes on to the next handler; the framework's
// life-cycle messages are taken, others not.
TEST_F(Commands, OtherLinesAndMessagesPassOn) {
  EXPECT_NE(type("Jump 3"), 0);
  EXPECT_NE(type(""), 0);
  EXPECT_NE(type("Selection Anna"), 0);
  EXPECT_TRUE(reports_.errors.empty() && reports_.prints.empty());
  int32_t handlers = 0;
  for (int32_t n = 0; n < 100; ++n) {
    gmpADDRESS* a = gmpFindAddress(GM_CLASS_COMMAND, n);
    if (!a) continue;
    ++handlers;
    for (uint32_t m : {1u, 2u, 3u, 100u, 105u, 110u}) EXPECT_EQ(a->proc(m, nullptr, 0, 0, a), 1) << m;
    for (uint32_t m : {4u, 21u, 104u, 111u, 600u}) EXPECT_EQ(a->proc(m, nullptr, 0, 0, a), 0) << m;
    // The frame broadcasts pass it by: stated quiet, and answered 0 when delivered.
    const uint32_t frame[] = {GM_FRAME_TICK2, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK3};
    for (uint32_t m : frame) {
      EXPECT_EQ(a->proc(m, nullptr, 0, 0, a), 0) << m;
      EXPECT_EQ(gmpBroadcastClass(GM_CLASS_COMMAND, m, 0, 0), 0) << m;
    }
    EXPECT_NE(a->quiet, 0u);
  }
  EXPECT_EQ(handlers, 6);
  // Loading the profiles again keeps the six.
  gmPlayerFreeAll();
  ASSERT_EQ(gmPlayerLoadAll(), 1);
  EXPECT_EQ(gmpGetFreeNmb(GM_CLASS_COMMAND), 6);
}

}  // namespace
}  // namespace profiles
