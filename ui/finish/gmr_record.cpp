// The race finish's record in the player profile: the best lap during the
// race, the finished race's records, sums, prize and bonus, and the save.
// Depends on the player profiles, the race settings and table, the car
// records, the chat and the time texts.
#include "ui/finish/ui_finish.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "game/gm.h"
#include "game/player/gm_player.h"
#include "race/race.h"
#include "ui/chat/ui_chat.h"
#include "ui/texts/ui_texts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t TIME_TEXT_MAX = 32;

// gatherRace copies this into the race result, so gmrFinishSetBonus must run before
// gmrProfileStoreRace. The value stays until the next set, and gmrRecordRace pays it out in
// championship mode alone.
int32_t g_bonus = 0;  // the current race's, set by the finish screen

// ---- internal functions ----------------------------------------------------

bool isEmptyRecord(float value) { return std::fabs(value - GM_PLAYER_NO_RECORD) <= GM_PLAYER_NO_RECORD * 1e-6f; }

// Guards the array accesses of the recording functions: race.track indexes player->tracks and
// race.car indexes player->cars. Demo races are turned away here too, so they leave the profile
// unchanged.
bool validRace(const gmPLAYER* player, const gmrRACERESULT& race) {
  return player && !race.demo && race.track >= 0 && race.track < GM_TRACK_COUNT && race.car >= 0 &&
         race.car < GM_CAR_COUNT;
}

// Slot n of a track's race list holds the races of n laps; a race of
// another lap count has none (the list would be overrun).
bool hasRaceSlot(int32_t laps) { return laps >= 1 && laps < GM_PLAYER_RACE_LIST; }

std::tm localNow() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm now{};
  localtime_r(&t, &now);
  return now;
}

int32_t millisecondsNow() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000);
}

// Prefers the name in the car's setup and falls back to the scene object's own name; a null car
// gives an empty text, not a null pointer.
const char* carName(scnINSTANCE* car) {
  const carCAR_DATA* record = carOf(car);
  if (record && record->setup) return record->setup->name;
  return car ? car->name : "";
}

// The record text with the car's name and the time, when the mode shows
// race texts for the car.
void postRecord(int32_t textId, scnINSTANCE* car, float time) {
  if (!gmIsCarMsgShown(car, 0, 1)) return;
  char timeText[TIME_TEXT_MAX];
  gmrTimeToText(time, timeText, sizeof timeText, UI_TIME_LAP);
  gmrChatPostNamedText(UI_CHAT_KIND_EVENT, textId, carName(car), timeText);
}

// The race as the local player 0's car and entry left it; false without them.
bool gatherRace(gmrRACERESULT* race, scnINSTANCE** car, const raceCAR_INFO** entry) {
  *car = gmGetPlayerInst(0);
  if (!*car) return false;
  int32_t count = 0;
  const raceCAR_INFO* table = raceGetTable(&count);
  // The row index doubles as the zero-based place, so the table must be in finishing order: the
  // second row gives place 1. If no row holds the car, -1 remains and the race is not gathered.
  int32_t place = -1;
  for (int32_t i = 0; i < count; ++i)
    if (table[i].car == *car) place = i;
  if (place < 0) return false;
  *entry = &table[place];
  const carCAR_DATA* record = carOf(*car);
  *race = gmrRACERESULT{};
  race->mode = gmGetGameMode();
  race->demo = gmfIsDemoRace();
  race->track = gmGetCurTrack();
  race->laps = gmGetNLaps();
  race->car = record ? record->type : gmGetCurCar();
  race->place = place;
  race->raceTime = (*entry)->raceTime;
  race->distance = record ? record->distance : 0.0f;
  gmGetTrackPrices(race->track, nullptr, nullptr, race->prizes);
  race->bonus = g_bonus;
  return true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrFinishBonus(float playerTime, float nextTime, int32_t hits, int32_t thirdPrize) {
  // Adding 0.5 before truncating rounds a positive lead to the nearest second: 3.4 s becomes 3.9
  // and then 3, 3.6 s becomes 4.1 and then 4.
  const double lead = std::trunc(static_cast<double>(nextTime) - playerTime + 0.5);
  const double bonus = UI_BONUS_PER_SECOND * lead + UI_BONUS_PER_HIT * static_cast<double>(hits);
  // The clamp runs on doubles so that the cast to int32_t stays in range. The inner max keeps the
  // upper bound from falling below 0, which std::clamp does not allow. With a third prize of 250,
  // a lead of 60 s is worth 300 and pays 250.
  return static_cast<int32_t>(std::clamp(bonus, 0.0, static_cast<double>(std::max(thirdPrize, 0))));
}

void gmrFinishSetBonus(int32_t bonus) { g_bonus = bonus; }
int32_t gmrFinishGetBonus() { return g_bonus; }

int32_t gmrModeKeepsBestLap(int32_t mode) {
  // A range test, so it relies on the order of the mode constants: a mode inserted between the two
  // ends would keep best laps as well.
  return mode >= GM_MODE_SINGLE && mode <= GM_MODE_NET_CLIENT && mode != GM_MODE_DEMO ? 1 : 0;
}

void gmrStampRecord(gmPLAYER_RECORD* record, const gmPLAYER* player, float value, int32_t car,
                    const std::tm& now) {
  record->time = value;
  record->car = car;
  // A car type outside the profile's list gets a zeroed state instead of a read past the array.
  record->carState = car >= 0 && car < GM_CAR_COUNT ? player->cars[car] : gmPLAYER_CAR{};
  record->date[0] = static_cast<uint16_t>(now.tm_mday);
  // std::tm counts months from 0 and years from 1900: 2 and 125 are stored as 3 and 2025.
  record->date[1] = static_cast<uint16_t>(now.tm_mon + 1);
  record->date[2] = static_cast<uint16_t>(now.tm_year + 1900);
  record->date[3] = 0;
  record->clock[0] = static_cast<uint16_t>(now.tm_hour);
  record->clock[1] = static_cast<uint16_t>(now.tm_min);
  record->clock[2] = static_cast<uint16_t>(now.tm_sec);
  // std::tm carries no milliseconds, so they are read from the system clock here.
  record->clock[3] = static_cast<uint16_t>(millisecondsNow());
}

int32_t gmrRecordBestLap(gmPLAYER* player, const gmrRACERESULT& race, float lapTime, const std::tm& now) {
  if (!validRace(player, race) || !gmrModeKeepsBestLap(race.mode)) return 0;
  gmPLAYER_RECORD& best = player->tracks[race.track].bestLap;
  // Written as a negated "less than" so that a NaN is refused along with an equal or slower lap.
  if (!(lapTime < best.time)) return 0;
  gmrStampRecord(&best, player, lapTime, race.car, now);
  return 1;
}

// Returns 0 with the profile untouched, or UI_RECORD_WRITTEN plus flags for what was achieved. The
// sums grow on each accepted call, so call it once per race.
int32_t gmrRecordRace(gmPLAYER* player, const gmrRACERESULT& race, const std::tm& now) {
  if (!validRace(player, race)) return 0;
  int32_t result = UI_RECORD_WRITTEN;
  gmPLAYER_TRACK& track = player->tracks[race.track];
  // The slot check must come first, as it keeps the lap count from indexing past raceList. A race
  // of 20 laps sets no record but still counts in the sums below.
  if (hasRaceSlot(race.laps) && race.raceTime < track.raceList[race.laps].time) {
    gmrStampRecord(&track.raceList[race.laps], player, race.raceTime, race.car, now);
    result |= UI_RECORD_NEW_TIME;
  }
  track.time += race.raceTime;
  player->playTime += race.raceTime;
  ++track.raceCount;
  track.trackDistance += race.distance;
  player->distance += race.distance;
  if (race.mode != GM_MODE_CHAMP) return result;
  // 64 bits wide, so prize plus bonus cannot overflow before gmrAddMoney limits the result to the
  // int32_t range.
  int64_t money = 0;
  // Places are zero-based: place 1 with a prize of 500 and a bonus of 30 earns 530, place 3 earns
  // nothing, not even the bonus.
  if (race.place >= 0 && race.place < 3) money = static_cast<int64_t>(race.prizes[race.place]) + race.bonus;
  player->cash = gmrAddMoney(player->cash, money);
  player->score = gmrAddMoney(player->score, money);
  if (race.place >= 0) track.bestPlace = std::min(track.bestPlace, race.place);
  // In this record the time field holds money, and more is better. The empty marker therefore
  // needs its own test below, which also lets a first race that paid 0 fill the record.
  gmPLAYER_RECORD& best = track.secondRecord;
  if (money > static_cast<int64_t>(best.time) || isEmptyRecord(best.time))
    gmrStampRecord(&best, player, static_cast<float>(money), race.car, now);
  if (race.place == 0 && race.track == UI_CHAMP_LAST_TRACK) {
    player->championshipWon = 1;
    result |= UI_RECORD_CHAMP_WON;
  }
  return result;
}

// Unlike gmrRecordRace it adds nothing to the sums and takes the car type from the caller.
int32_t gmrRecordBestRace(gmPLAYER* player, int32_t track, int32_t laps, float raceTime, int32_t car,
                          const std::tm& now) {
  if (!player || track < 0 || track >= GM_TRACK_COUNT || car < 0 || car >= GM_CAR_COUNT || !hasRaceSlot(laps))
    return 0;
  gmPLAYER_RECORD& record = player->tracks[track].raceList[laps];
  if (!(raceTime < record.time)) return 0;
  gmrStampRecord(&record, player, raceTime, car, now);
  return 1;
}

// A failed save is logged and returns 0; the changes already made to the profile in memory remain.
int32_t gmrProfileSaveRace(gmPLAYER* player) {
  if (!player) return 0;
  if (gmPlayerSave(nullptr, player)) return 1;
  vekError("The race could not be saved in the profile %s", player->file);
  return 0;
}

// Changes the profile in memory without saving it. The result 1 means that the race could be read,
// not that the lap was a record.
int32_t gmrProfileUpdateBestLap() {
  gmPLAYER* player = gmPlayerGetCurrent();
  gmrRACERESULT race{};
  scnINSTANCE* car = nullptr;
  const raceCAR_INFO* entry = nullptr;
  if (!player || !gatherRace(&race, &car, &entry)) return 0;
  if (gmrRecordBestLap(player, race, entry->bestLap, localNow()))
    postRecord(UI_TEXT_RECORD_LAP, car, entry->bestLap);
  return 1;
}

int32_t gmrProfileStoreRace() {
  gmPLAYER* player = gmPlayerGetCurrent();
  gmrRACERESULT race{};
  scnINSTANCE* car = nullptr;
  const raceCAR_INFO* entry = nullptr;
  if (!player || !gatherRace(&race, &car, &entry) || race.demo) return 0;
  // Must precede the save, which writes what this call changed. The save follows even without a
  // new record, because the sums have grown.
  const int32_t written = gmrRecordRace(player, race, localNow());
  if (!written) return 0;
  if (written & UI_RECORD_NEW_TIME) postRecord(UI_TEXT_RECORD_RACE, car, race.raceTime);
  return gmrProfileSaveRace(player);
}

int32_t gmrProfileStoreBestRace(int32_t car) {
  gmPLAYER* player = gmPlayerGetCurrent();
  gmrRACERESULT race{};
  scnINSTANCE* own = nullptr;
  const raceCAR_INFO* entry = nullptr;
  if (!player || !gatherRace(&race, &own, &entry) || race.demo) return 0;
  // The result is dropped on purpose: the profile is saved whether or not the time was a record,
  // and the caller learns whether the save worked.
  gmrRecordBestRace(player, race.track, race.laps, race.raceTime, car, localNow());
  return gmrProfileSaveRace(player);
}
