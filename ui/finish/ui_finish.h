// The race finish's record in the player profile: the best lap kept lap by
// lap, and a finished race written once when the finish screen closes
// (records per track and lap count, totals, the championship's prize and
// bonus), then saved.
// Depends on the player profiles (game/player), the race settings and table,
// the car records (distance, hits) and the chat for the record texts.
// Errors: nothing is written without a profile, the local car or its race
// entry (0); a failed save is logged with the file's name and leaves the
// profile changed in memory.
// Ownership: the profile stays the profile list's; nothing is kept.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <ctime>

struct gmPLAYER;
struct gmPLAYER_RECORD;
struct scnINSTANCE;

// ---- types -----------------------------------------------------------------

// What a race leaves for the profile, gathered from the race's state.
struct gmrRACERESULT {
  int32_t mode;   // game mode (GM_MODE_*)
  int32_t demo;   // a demo race: the profile stays untouched
  int32_t track;  // 0..GM_TRACK_COUNT - 1
  int32_t laps;   // the mode's lap count
  int32_t car;    // car type 0..GM_CAR_COUNT - 1
  int32_t place;  // 0-based
  float raceTime;
  float distance;     // driven by the car in the race
  int32_t prizes[3];  // the track's Place1..Place3
  int32_t bonus;      // the race's bonus money (championship)
};

// ---- constants -------------------------------------------------------------

// The championship's last track: winning it completes the championship.
constexpr int32_t UI_CHAMP_LAST_TRACK = 9;
// The bonus pays this much per second of lead and per hit.
constexpr int32_t UI_BONUS_PER_SECOND = 5;
constexpr int32_t UI_BONUS_PER_HIT = 5;

// ---- public functions ------------------------------------------------------

// The championship bonus: 5 x the whole seconds of lead (rounded to nearest)
// + 5 x hits, never above the third place's prize nor below 0.
int32_t gmrFinishBonus(float playerTime, float nextTime, int32_t hits, int32_t thirdPrize);
// The finish screen's bonus money of the current race (0 at its creation).
void gmrFinishSetBonus(int32_t bonus);
int32_t gmrFinishGetBonus();

// Whether the mode keeps the profile's best lap: modes 1..8 but the demo 6.
int32_t gmrModeKeepsBestLap(int32_t mode);
// A record stamped now: value, car type, the profile's entry of that car and
// the local date and time.
void gmrStampRecord(gmPLAYER_RECORD* record, const gmPLAYER* player, float value, int32_t car, const std::tm& now);

// Keeps a lap time as the track's best lap when it beats the record. 1 when
// written, 0 when not (no profile, bad track or car, another mode, a demo).
int32_t gmrRecordBestLap(gmPLAYER* player, const gmrRACERESULT& race, float lapTime, const std::tm& now);
// Writes a finished race into the profile (not saved). Bit 0: written; bit 1:
// a new race-time record; bit 2: the championship was completed. 0 for no
// profile, a demo race or a bad track or car. Lap counts outside 1..19 have
// no record slot: only the sums and totals change.
constexpr int32_t UI_RECORD_WRITTEN = 1, UI_RECORD_NEW_TIME = 2, UI_RECORD_CHAMP_WON = 4;
int32_t gmrRecordRace(gmPLAYER* player, const gmrRACERESULT& race, const std::tm& now);

// Money held plus money added (negative: paid), summed in 64 bits and
// clamped into the profile's range.
int32_t gmrAddMoney(int32_t held, int64_t added);

// Saves the profile after a race; a failure is logged with the file's name.
// 1, or 0 when it could not be written.
int32_t gmrProfileSaveRace(gmPLAYER* player);

// The race referee's call on each lap of a local player: local player 0's
// best lap against the current profile, with its chat text. 0 when there is
// no profile, no local car or no race entry, else 1.
int32_t gmrProfileUpdateBestLap();
// The race into the current profile when the finish screen closes, its
// chat text and the save (a failure logged with the file's name). 1 when the
// race was written and saved, else 0.
int32_t gmrProfileStoreRace();
