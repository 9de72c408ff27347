// The two-player screens: two players on one machine, one keyboard and
// their pads, each with half of the screen. The two-player screen holds the
// race page (laps or a lead distance, the track) and the controllers and
// key-binding pages (ui/options/); its action opens the two-car choice,
// where each player picks a car, its levels and skin, and whose action loads
// the track at UI_TWOPLAYERS_ENTRY.
// Depends on the split-screen choice (race/race.h), the menu frame's screen
// kit, page tables and descriptor lists, the controls, the two-player car
// panel, the option pages and the menus' road into a race.
// Errors: a stored choice out of range reads as 0 (race/race.h warns); the
// car screen refuses to open on one that is still out of range; a lap count
// or distance the page has no item for leaves the page partly loaded.
// Ownership: the screens' frames own the controls.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_texts.h"

#include <cstdint>

// ---- two-player screen ---------------------------------------------------------

constexpr int32_t UI_TWO_HEADER = 4200, UI_TWO_ACTION = 4201, UI_TWO_BACK = 4202;
// The tabs in the menu slots 0..2: race, controllers, keys.
constexpr int32_t UI_TWO_TAB_RACE = 4203, UI_TWO_TABS = 3;
// The map's entry script of a split-screen race.
#define UI_TWOPLAYERS_ENTRY "2PLEntry"

// ---- race page -------------------------------------------------------------------

#define UI_TWO_RACE_SECTION "dlgTWOPLAYERS_RACESUM"
constexpr int32_t UI_TWO_MODE = 4900, UI_TWO_LAPS = 4901, UI_TWO_DIST = 4902, UI_TWO_SHOTS = 4903,
                  UI_TWO_TRACK = 4904, UI_TWO_TRACK_NAME = 4905, UI_TWO_TRACK_INFO = 4906, UI_TWO_MODE_TEXT = 4907,
                  UI_TWO_EXPLAIN = 4908;
// The mode enum's values are the lag types of race/race.h: 2 laps, 1 distance.
constexpr int32_t UI_TWO_MODE_LAPS = 2, UI_TWO_MODE_DIST = 1;
inline constexpr int32_t UI_TWO_LAP_COUNTS[5] = {1, 2, 3, 4, 5};
inline constexpr int32_t UI_TWO_DISTANCES[3] = {200, 400, 600};

// ---- two-car choice ----------------------------------------------------------------

#define UI_TWO_CARS_SECTION "dlgTWOPLAYERS_CHOOSE2CARS"
constexpr int32_t UI_TWO_CARS_HEADER = 5600, UI_TWO_CARS_ACTION = 5601, UI_TWO_CARS_BACK = 5602;
// Per player p: skin button, booster, resonator, tires and car enums.
inline constexpr int32_t UI_TWO_CARS_SKIN[2] = {5603, 5604};
inline constexpr int32_t UI_TWO_CARS_BOOST[2] = {5605, 5606};
inline constexpr int32_t UI_TWO_CARS_RESON[2] = {5607, 5608};
inline constexpr int32_t UI_TWO_CARS_TIRES[2] = {5609, 5610};
inline constexpr int32_t UI_TWO_CARS_CAR[2] = {5611, 5612};
inline constexpr int32_t UI_TWO_CARS_SKIN_SLOT[2] = {0, 5};
constexpr int32_t UI_TWO_CARS_START_SOUND = 5;

// ---- screens and page --------------------------------------------------------------

int32_t gmrScrTwoPlayers(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self);
int32_t gmrPageTwoPlayersRace(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                              gmpADDRESS* self);
int32_t gmrScrChooseTwoCars(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                            gmpADDRESS* self);
// The tab id of the page shown (0 while none).
int32_t gmrTwoPlayersCurrentPage();
