// The race settings the game manager keeps for the race and the world: game
// mode, lap counts, current track and car, the shared race flags, and the
// track catalogue's texts, screenshot names and championship prices.
// Depends on the current language table and the script list.
#include "game/level/gm_level_local.h"

#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"

#include <climits>
#include <cstdio>
#include <iterator>
#include <string>

// ---- state -----------------------------------------------------------------

uint32_t gmRaceFlags = 0;

namespace {

constexpr int32_t GM_TRACK_SHOTS = DROVAK_TRACK_SHOTS;
// gmGetTrackShotName indexes this table with any track that validTrack accepts, so a table of
// another length must stop the build.
static_assert(std::size(DROVAK_TRACK_SHOT_NAMES) == GM_TRACK_COUNT);

int32_t g_mode = 0;
int32_t g_laps = GM_LAPS_DEFAULT;
int32_t g_track = 0;
int32_t g_car = 0;
int32_t g_aiLevel = 0;

// ---- internal functions ----------------------------------------------------

bool validTrack(int32_t track) { return track >= 0 && track < GM_TRACK_COUNT; }

// A null out skips that text, so callers can ask for just the ones they need; otherwise out must
// have room for size characters.
void copyText(int32_t id, char* out, int32_t size) {
  if (out) vekStrCopy(out, static_cast<size_t>(size), _vekGetString(vekCurTable, id));
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmGetGameMode() { return g_mode; }

// A mode outside 0 to GM_MODE_COUNT - 1 is ignored and the previous mode stays in force.
void gmSetGameMode(int32_t mode) {
  if (mode >= 0 && mode < GM_MODE_COUNT) g_mode = mode;
}

// The mode decides whether the stored setting counts at all: with g_laps at 7, a single race gives
// 7, a championship race 5 and the demo 2.
int32_t gmGetNLaps() {
  switch (g_mode) {
    case GM_MODE_DIRECT:
    case GM_MODE_CHAMP: return 5;
    case GM_MODE_SINGLE:
    case GM_MODE_SPLIT: return g_laps;
    // The race information of a network race carries the lap in 4 bits.
    case GM_MODE_NET_SERVER:
    case GM_MODE_NET_CLIENT: return g_laps < GM_NET_LAPS_MAX ? g_laps : GM_NET_LAPS_MAX;
    case GM_MODE_OWN_GHOST:
    case GM_MODE_GHOSTS: return 19;
    case GM_MODE_CHAMP_PRACTICE: return 3;
    case GM_MODE_DEMO: return 2;
    // The largest int32_t serves as a race without a lap limit; adding to this result would
    // overflow.
    case GM_MODE_SPLIT_LAG: return INT32_MAX;
    default: return 1;
  }
}

// Stored as given. The network cap is applied on reading in gmGetNLaps, so the chosen count
// survives a switch to a network mode and back.
void gmSetNLaps(int32_t laps) { g_laps = laps; }
int32_t gmGetSetNLaps() { return g_laps; }

int32_t gmGetCurTrack() { return g_track; }
void gmSetCurTrack(int32_t track) {
  if (validTrack(track)) g_track = track;
}
int32_t gmGetCurCar() { return g_car; }
void gmSetCurCar(int32_t car) {
  if (car >= 0 && car < GM_CAR_COUNT) g_car = car;
}

int32_t gmGetAILevel() { return g_aiLevel; }
void gmSetAILevel(int32_t level) { g_aiLevel = level; }

// The text ids of each kind run in track order, so track 3 has its name at DROVAK_TEXT_TRACK_NAME
// + 3. An invalid track returns 0 and leaves the buffers untouched.
int32_t gmGetTrackInfo(int32_t track, char* name, char* map, char* text1, char* text2, char* text3) {
  if (!validTrack(track)) return 0;
  copyText(DROVAK_TEXT_TRACK_NAME + track, name, GM_TRACK_NAME_MAX);
  copyText(DROVAK_TEXT_TRACK_MAP + track, map, GM_TRACK_NAME_MAX);
  copyText(DROVAK_TEXT_TRACK_TEXT1 + track, text1, GM_TRACK_TEXT_MAX);
  copyText(DROVAK_TEXT_TRACK_TEXT2 + track, text2, GM_TRACK_TEXT_MAX);
  copyText(DROVAK_TEXT_TRACK_TEXT3 + track, text3, GM_TRACK_TEXT_MAX);
  return 1;
}

// n = -1 selects the large picture, 0 to GM_TRACK_SHOTS - 1 the small ones. With a null name the
// call just checks its arguments and returns the number of small pictures.
int32_t gmGetTrackShotName(int32_t track, int32_t n, char* name) {
  if (!validTrack(track) || n < -1 || n >= GM_TRACK_SHOTS) return 0;
  if (name) {
    const char* base = DROVAK_TRACK_SHOT_NAMES[track];
    if (n == -1) std::snprintf(name, GM_TRACK_NAME_MAX, DROVAK_TRACK_SHOT_LARGE, base);
    else std::snprintf(name, GM_TRACK_NAME_MAX, DROVAK_TRACK_SHOT_SMALL, base, static_cast<int>(n));
  }
  return GM_TRACK_SHOTS;
}

// The result 1 means the script was found, not that every price was read, so callers should preset
// their outputs.
int32_t gmGetTrackPrices(int32_t track, int32_t* accessCash, int32_t* raceTariff, int32_t prizes[3]) {
  if (!validTrack(track)) return 0;
  const scrpSCRIPT* script = gmcFindScript(GM_SCRIPT_CHAMPIONSHIP);
  if (!script) return 0;
  // Script sections count from 1: track 0 is read from "Track1".
  const std::string section = "Track" + std::to_string(track + 1);
  // A missing key leaves its output as it was.
  auto read = [&](const char* key, int32_t* out) {
    int32_t value = 0;
    if (out && scrpGetInt(script, section.c_str(), key, &value) == 1) *out = value;
  };
  read("AccessCash", accessCash);
  read("RaceTariff", raceTariff);
  if (prizes) {
    read("Place1", &prizes[0]);
    read("Place2", &prizes[1]);
    read("Place3", &prizes[2]);
  }
  return 1;
}

// Restores the same values the variables start with, including the flags that code outside can
// change directly.
void _gmResetWorld() {
  g_mode = 0;
  g_laps = GM_LAPS_DEFAULT;
  g_track = 0;
  g_car = 0;
  g_aiLevel = 0;
  gmRaceFlags = 0;
}
