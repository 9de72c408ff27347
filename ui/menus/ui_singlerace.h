// The single-race and time-trial screens: two tabbed screens of the menu
// frame sharing one page table (the race set-up page, the map info page,
// the statistics page) and a button to the car set-up screen; the action
// button stores the page's choice, checks it and loads the track at its
// race entry. The race set-up page: track, laps and opponents (single
// race) or the ghost (time trial), and the car with its preview.
// Depends on the player profiles and the race choice (game/), the menu
// frame's decoration, page tables and descriptor steps, the controls, the
// car preview sets and the car texts.
// Errors: a page answers 0 from its creation when a control cannot be made
// or a layout key of its section is missing (the screen then refuses to
// open, or shows no page after a tab change); a refused choice shows a
// message box and rebuilds the page; a load that does not start is logged.
// Ownership: the frame owns the screen's dialog and items; the page's
// controls are items of the screen's dialog, destroyed with the page.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_texts.h"
#include "ui/menus/ui_menus.h"

#include <cstdint>

struct fontFONT;

// ---- screens -------------------------------------------------------------------

// The screens' items: header, action and back buttons, the three tabs
// (menu slots 0..2, the page table's ids) and the car set-up button (slot 3).
constexpr int32_t UI_RACE_HEADER = 1800, UI_RACE_ACTION = 1801, UI_RACE_BACK = 1802;
constexpr int32_t UI_RACE_TAB_SETUP = 1803, UI_RACE_TAB_MAP_INFO = 1804, UI_RACE_TAB_STATISTICS = 1805;
constexpr int32_t UI_RACE_TABS = 3;
constexpr int32_t UI_RACE_CAR_SETUP = 1806, UI_RACE_CAR_SETUP_SLOT = 3;
// The message box's result of a refused choice.
constexpr int32_t UI_RACE_REFUSED_RESULT = 620;
// GMR_SWITCH_PAGE's parameter that starts the race instead of a page.
constexpr int32_t UI_RACE_SWITCH_START = -1;
// Seconds of the page's fade-out before the check (the other fades are the
// frame's UI_FADE_TIME).
constexpr float UI_RACE_START_FADE = 1.0f;
// The menu sound of the action button.
constexpr int32_t UI_RACE_START_SOUND = 5;
// The entry point of a single race and a time trial.
#define UI_RACE_ENTRY "RaceEntry"

// The page id the screens show: a tab id, or none (0 while a race starts;
// another value between pages).
int32_t gmrRaceCurrentPage();
// The screens' shared button handler (the frame's GMP_NOTIFY): 1 when the
// sender was one of the screens' buttons and was handled.
int32_t gmrRaceOnButton(gmpDIALOG* dialog, gmpADDRESS* sender, vekPtrInt param);

// ---- race set-up page ---------------------------------------------------------------

// The page's layout sections: the shared rows and the time trial's ghost rows.
#define UI_RACESUM_SECTION "dlgRACESUM"
#define UI_RACESUM_GHOST_SECTION "dlgRACESUM_GHOST"
// Its controls (the descriptor lists gmrDescRaceSum and gmrDescRaceSumGhost):
// laps and skill in game mode 1 only, the ghost rows in modes 2 and 3 only.
constexpr int32_t UI_RACESUM_SHOT = 2400, UI_RACESUM_TRACK = 2401, UI_RACESUM_TRACK_NAME = 2402,
                  UI_RACESUM_TRACK_INFO = 2403, UI_RACESUM_LAPS = 2404, UI_RACESUM_SKILL = 2405,
                  UI_RACESUM_PREVIEW = 2406, UI_RACESUM_CAR = 2407, UI_RACESUM_CAR_NAME = 2408,
                  UI_RACESUM_CAR_INFO = 2409, UI_RACESUM_CLOSED = 2410, UI_RACESUM_GHOST = 2411,
                  UI_RACESUM_GHOST_EXPLAIN = 2412;
// The laps' items and their order (the lap count other than these shows
// the first); the car types in the car enum's order.
constexpr int32_t UI_RACESUM_LAP_ITEMS = 3;
inline constexpr int32_t UI_RACESUM_LAP_COUNTS[UI_RACESUM_LAP_ITEMS] = {3, 5, 7};
inline constexpr const char* UI_RACESUM_LAP_TEXTS[UI_RACESUM_LAP_ITEMS] = {"3", "5", "7"};
inline constexpr int32_t UI_RACESUM_CAR_ORDER[3] = {0, 2, 1};
// The enums' caption shares before the layout's own.
constexpr float UI_RACESUM_SPLIT = 0.605f, UI_RACESUM_GHOST_SPLIT = 0.585f;
// The ghost type's setting (store 0): 0 against the player's own ghost
// (game mode 2), 1 against the three cars' recorded ghosts (mode 3).
#define UI_SETTING_GHOST_SECTION "Player"
#define UI_SETTING_GHOST_MODE "GhostMode"

// The page procedure (a gmrPAGEPROC: user data is the screen dialog).
int32_t gmrPageRaceSetup(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self);
// The track enum's choice shown (its picture slid to unless loading, its
// name, description and closed note) and made the current track.
void gmrRaceSetupTrackChange(gmpDIALOG* dialog, int32_t loading);
// The car enum's choice shown (preview with the profile's upgrades for an
// owned car, name, upgrade lines or the not-owned note) and made the
// current car; the car set-up button focusable only for an owned car.
void gmrRaceSetupCarChange(gmpDIALOG* dialog);
// The fonts the page writes with: the game's small and large fonts, unless
// a test put others in (null puts the game's back).
void gmrRaceSetupSetFonts(fontFONT* small, fontFONT* large);
