// Tests of the race record of the player profile: the race-time slot per lap
// count, the sums and totals, demo races, the best lap per mode, the
// championship's prize, bonus and money record, and a failed save.
#include "ui/finish/ui_finish.h"

#include "core/framework/vekstr.h"
#include "game/gm.h"
#include "game/player/gm_player.h"
#include "testing/framework.h"
#include "testing/scratch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// A profile as a new one starts: every record empty, no place yet; car 1
// owned with boost 2 and skin 3.
std::unique_ptr<gmPLAYER> newProfile() {
  auto p = std::make_unique<gmPLAYER>();
  std::memset(p.get(), 0, sizeof(gmPLAYER));
  std::strcpy(p->name, "Tester");
  p->cash = 1000;
  p->cars[1] = gmPLAYER_CAR{1, 2, 0, 1, 3};
  for (gmPLAYER_TRACK& t : p->tracks) {
    t.bestLap.time = t.secondRecord.time = GM_PLAYER_NO_RECORD;
    for (gmPLAYER_RECORD& r : t.raceList) r.time = GM_PLAYER_NO_RECORD;
    t.bestPlace = GM_PLAYER_NO_PLACE;
  }
  return p;
}

// 14 March 2025, 9:05:30.
std::tm when() {
  std::tm t{};
  t.tm_mday = 14;
  t.tm_mon = 2;
  t.tm_year = 125;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 30;
  return t;
}

// A single race on track 3 in car 1: 95.5 s over 1200 m, second place.
gmrRACERESULT singleRace(int32_t laps) {
  gmrRACERESULT r{};
  r.mode = GM_MODE_SINGLE;
  r.track = 3;
  r.laps = laps;
  r.car = 1;
  r.place = 1;
  r.raceTime = 95.5f;
  r.distance = 1200.0f;
  r.prizes[0] = 1000;
  r.prizes[1] = 500;
  r.prizes[2] = 250;
  return r;
}

std::string bytesOf(const gmPLAYER& p) { return std::string(reinterpret_cast<const char*>(&p), sizeof p); }

// The slot of n laps gets the race time, every other slot stays empty; 20
// laps have no slot.
class LapCounts : public ::testing::TestWithParam<int32_t> {};

TEST_P(LapCounts, RaceTimeGoesToTheSlotOfTheLapCountOnly) {
  const int32_t laps = GetParam();
  auto p = newProfile();
  const gmrRACERESULT race = singleRace(laps);
  const int32_t result = gmrRecordRace(p.get(), race, when());
  const bool slot = laps < GM_PLAYER_RACE_LIST;
  EXPECT_EQ(result, UI_RECORD_WRITTEN | (slot ? UI_RECORD_NEW_TIME : 0));
  const gmPLAYER_TRACK& t = p->tracks[3];
  for (int32_t n = 0; n < GM_PLAYER_RACE_LIST; ++n)
    EXPECT_EQ(t.raceList[n].time, n == laps ? 95.5f : GM_PLAYER_NO_RECORD) << "slot " << n;
  if (slot) {
    const gmPLAYER_RECORD& r = t.raceList[laps];
    EXPECT_EQ(r.car, 1);
    EXPECT_EQ(r.carState.boost, 2);
    EXPECT_EQ(r.carState.skin, 3);
    EXPECT_EQ(r.date[0], 14);
    EXPECT_EQ(r.date[1], 3);
    EXPECT_EQ(r.date[2], 2025);
    EXPECT_EQ(r.clock[0], 9);
    EXPECT_EQ(r.clock[1], 5);
    EXPECT_EQ(r.clock[2], 30);
  }
  // Sums and totals whatever the lap count; no money outside the championship.
  EXPECT_EQ(t.raceCount, 1);
  EXPECT_FLOAT_EQ(t.time, 95.5f);
  EXPECT_FLOAT_EQ(t.trackDistance, 1200.0f);
  EXPECT_FLOAT_EQ(p->playTime, 95.5f);
  EXPECT_FLOAT_EQ(p->distance, 1200.0f);
  EXPECT_EQ(p->cash, 1000);
  EXPECT_EQ(t.bestPlace, GM_PLAYER_NO_PLACE);
}

INSTANTIATE_TEST_SUITE_P(Laps, LapCounts, ::testing::Values(3, 5, 7, 19, 20));

// A network race's best race: only lap counts 1..19 have a record slot (a
// lap count from the network outside them writes nothing, in particular
// not past the track's list); the record takes the lobby's car type and
// that car's entry of the profile; a slower race keeps it; nothing is summed.
TEST(Record, ANetworkBestRaceTakesLapCountsOneToNineteenOnly) {
  const struct {
    int32_t laps;
    int32_t written;
  } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {7, 1}, {19, 1}, {20, 0}, {1000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.laps);
    auto p = newProfile();
    const std::string before = bytesOf(*p);
    EXPECT_EQ(gmrRecordBestRace(p.get(), 3, c.laps, 95.5f, 1, when()), c.written);
    if (!c.written) {
      EXPECT_EQ(bytesOf(*p), before);
      continue;
    }
    const gmPLAYER_RECORD& r = p->tracks[3].raceList[c.laps];
    EXPECT_EQ(r.time, 95.5f);
    EXPECT_EQ(r.car, 1);
    EXPECT_EQ(r.carState.skin, 3);  // car 1's entry: boost 2, skin 3
    EXPECT_EQ(r.date[2], 2025);
    EXPECT_EQ(p->tracks[3].raceCount, 0);
    EXPECT_EQ(gmrRecordBestRace(p.get(), 3, c.laps, 100.0f, 1, when()), 0);
    EXPECT_EQ(p->tracks[3].raceList[c.laps].time, 95.5f);
  }
  auto p = newProfile();
  EXPECT_EQ(gmrRecordBestRace(p.get(), GM_TRACK_COUNT, 5, 95.5f, 1, when()), 0);
  EXPECT_EQ(gmrRecordBestRace(p.get(), 3, 5, 95.5f, GM_CAR_COUNT, when()), 0);
  EXPECT_EQ(gmrRecordBestRace(nullptr, 3, 5, 95.5f, 1, when()), 0);
}

TEST(Record, ASlowerRaceKeepsTheRecordButAddsToTheSums) {
  auto p = newProfile();
  gmrRACERESULT race = singleRace(5);
  ASSERT_EQ(gmrRecordRace(p.get(), race, when()), UI_RECORD_WRITTEN | UI_RECORD_NEW_TIME);
  race.raceTime = 100.0f;
  EXPECT_EQ(gmrRecordRace(p.get(), race, when()), UI_RECORD_WRITTEN);
  EXPECT_EQ(p->tracks[3].raceList[5].time, 95.5f);
  EXPECT_EQ(p->tracks[3].raceCount, 2);
  EXPECT_FLOAT_EQ(p->tracks[3].time, 195.5f);
}

TEST(Record, ADemoRaceLeavesTheProfileUntouched) {
  auto p = newProfile();
  const std::string before = bytesOf(*p);
  gmrRACERESULT race = singleRace(5);
  race.demo = 1;
  EXPECT_EQ(gmrRecordRace(p.get(), race, when()), 0);
  EXPECT_EQ(gmrRecordBestLap(p.get(), race, 12.0f, when()), 0);
  race.mode = GM_MODE_CHAMP;
  race.place = 0;
  EXPECT_EQ(gmrRecordRace(p.get(), race, when()), 0);
  EXPECT_EQ(bytesOf(*p), before);
}

TEST(Record, BestLapIsKeptInRaceModesButNotInDemoOrSplitScreen) {
  for (int32_t mode = 0; mode < GM_MODE_COUNT; ++mode) {
    auto p = newProfile();
    gmrRACERESULT race = singleRace(5);
    race.mode = mode;
    const bool kept = mode >= 1 && mode <= 8 && mode != 6;
    EXPECT_EQ(gmrRecordBestLap(p.get(), race, 20.25f, when()), kept ? 1 : 0) << "mode " << mode;
    EXPECT_EQ(p->tracks[3].bestLap.time, kept ? 20.25f : GM_PLAYER_NO_RECORD) << "mode " << mode;
  }
  auto p = newProfile();
  const gmrRACERESULT race = singleRace(5);
  ASSERT_EQ(gmrRecordBestLap(p.get(), race, 20.25f, when()), 1);
  EXPECT_EQ(gmrRecordBestLap(p.get(), race, 21.0f, when()), 0);  // slower
  EXPECT_EQ(gmrRecordBestLap(p.get(), race, 19.0f, when()), 1);
  EXPECT_EQ(p->tracks[3].bestLap.time, 19.0f);
  EXPECT_EQ(p->tracks[3].bestLap.car, 1);
}

// Places 1..3 pay their prize plus the bonus, others nothing; the money
// record and the best place follow.
struct ChampCase {
  int32_t place;
  int32_t bonus;
  int32_t paid;
};
class Championship : public ::testing::TestWithParam<ChampCase> {};

TEST_P(Championship, PrizePlusBonusForTheFirstThreePlaces) {
  const ChampCase c = GetParam();
  auto p = newProfile();
  p->score = 40;
  gmrRACERESULT race = singleRace(5);
  race.mode = GM_MODE_CHAMP;
  race.place = c.place;
  race.bonus = c.bonus;
  const int32_t result = gmrRecordRace(p.get(), race, when());
  EXPECT_EQ(result & UI_RECORD_CHAMP_WON, 0);  // track 3 is not the last
  EXPECT_EQ(p->cash, 1000 + c.paid);
  EXPECT_EQ(p->score, 40 + c.paid);
  EXPECT_EQ(p->tracks[3].bestPlace, c.place);
  // The empty money record takes even nothing.
  EXPECT_EQ(p->tracks[3].secondRecord.time, static_cast<float>(c.paid));
  EXPECT_EQ(p->tracks[3].secondRecord.car, 1);
}

INSTANTIATE_TEST_SUITE_P(Places, Championship,
                         ::testing::Values(ChampCase{0, 30, 1030}, ChampCase{1, 30, 530}, ChampCase{2, 0, 250},
                                           ChampCase{3, 30, 0}, ChampCase{5, 30, 0}));

TEST(Record, ChampionshipKeepsTheBestMoneyAndPlace) {
  auto p = newProfile();
  gmrRACERESULT race = singleRace(5);
  race.mode = GM_MODE_CHAMP;
  race.place = 1;  // 500
  gmrRecordRace(p.get(), race, when());
  race.place = 2;  // 250: neither record nor place improves
  gmrRecordRace(p.get(), race, when());
  EXPECT_EQ(p->tracks[3].secondRecord.time, 500.0f);
  EXPECT_EQ(p->tracks[3].bestPlace, 1);
  EXPECT_EQ(p->cash, 1000 + 500 + 250);
}

TEST(Record, WinningTheLastTrackCompletesTheChampionship) {
  auto p = newProfile();
  gmrRACERESULT race = singleRace(5);
  race.mode = GM_MODE_CHAMP;
  race.track = UI_CHAMP_LAST_TRACK;
  race.place = 1;
  EXPECT_EQ(gmrRecordRace(p.get(), race, when()) & UI_RECORD_CHAMP_WON, 0);
  EXPECT_EQ(p->championshipWon, 0);
  race.place = 0;
  EXPECT_NE(gmrRecordRace(p.get(), race, when()) & UI_RECORD_CHAMP_WON, 0);
  EXPECT_EQ(p->championshipWon, 1);
}

TEST(Record, CashIsClampedNotWrapped) {
  auto p = newProfile();
  p->cash = INT32_MAX - 100;
  gmrRACERESULT race = singleRace(5);
  race.mode = GM_MODE_CHAMP;
  race.place = 0;
  gmrRecordRace(p.get(), race, when());
  EXPECT_EQ(p->cash, INT32_MAX);
}

// The bonus: 5 per whole second of lead (rounded to nearest) and 5 per hit,
// capped at the third place's prize.
struct BonusCase {
  float player, next;
  int32_t hits, third, bonus;
};
class Bonus : public ::testing::TestWithParam<BonusCase> {};

TEST_P(Bonus, LeadAndHitsUpToTheThirdPrize) {
  const BonusCase c = GetParam();
  EXPECT_EQ(gmrFinishBonus(c.player, c.next, c.hits, c.third), c.bonus);
}

INSTANTIATE_TEST_SUITE_P(Cases, Bonus,
                         ::testing::Values(BonusCase{60.0f, 63.4f, 0, 250, 15},    // 3.4 s -> 3
                                           BonusCase{60.0f, 63.6f, 0, 250, 20},    // 3.6 s -> 4
                                           BonusCase{60.0f, 62.0f, 4, 250, 30},    // 2 s, 4 hits
                                           BonusCase{60.0f, 120.0f, 0, 250, 250},  // 300 capped
                                           BonusCase{60.0f, 61.0f, 60, 250, 250},  // 305 capped
                                           BonusCase{60.0f, 60.0f, 0, 0, 0}));

// The save: to a file the profile names; a folder that cannot be made fails
// and the failure names the file.
class Save : public ::testing::Test {
 protected:
  drovak::testing::Framework framework;
  void SetUp() override {
    using drovak::testing::Channels;
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start(
        {.title = "Drovak", .parts = Parts::kFramework | Parts::kData, .reports = Channels::kErrors}))
        << framework.failure();
  }
  void TearDown() override { framework.stop(); }
};

TEST_F(Save, AFailedSaveIsLoggedWithTheFileName) {
  const std::string dir = drovak::testing::scratchDir("ui_record/save");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto p = newProfile();
  // A file stands where the profile's folder should be.
  std::ofstream(dir + "/blocked") << "x";
  const std::string bad = dir + "/blocked/Tester.scp";
  std::strcpy(p->file, bad.c_str());
  framework.reports.all.clear();
  EXPECT_EQ(gmrProfileSaveRace(p.get()), 0);
  bool named = false;
  for (const std::string& line : framework.reports.all) named = named || line.find(bad) != std::string::npos;
  EXPECT_TRUE(named);

  const std::string good = dir + "/Tester.scp";
  std::strcpy(p->file, good.c_str());
  EXPECT_EQ(gmrProfileSaveRace(p.get()), 1);
  EXPECT_TRUE(std::filesystem::exists(good));
}

}  // namespace
