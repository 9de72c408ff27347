// The championship screen and its standings page: the ten tracks of the
// current profile's championship with the score that opens each, the entry
// fee, the best place reached and the prizes; from here a paid championship
// race (through the race entry screen), a free practice race, the car set-up
// and the reset of the championship. The other two tabs are the shared map
// info and statistics pages.
// Depends on the player profiles (game/player/), the race choice and the
// championship data (game/level/), the menu frame's decoration, page tables
// and delayed command, the table, static, button and message box, the player
// panel and the game's money formatter.
// Errors: without a profile the screen refuses its activation and no button
// acts; a race that cannot start (no money, a closed track, a refused race
// choice) ends in a one-button message box and costs nothing; a failed
// profile save is logged with the file name and told in a message box. The
// page procedure answers 0 when its controls cannot be made.
// Ownership: the frame owns the screen's dialog and items; the table's rows
// hold track numbers, not pointers.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_texts.h"
#include "ui/menus/ui_menus.h"

#include <cstdint>

struct fontFONT;
struct gmPLAYER;

// ---- screen ------------------------------------------------------------------------

// The screen's controls: header, action (race) and back buttons, the three
// tabs, the menu buttons car set-up and practice, and the reset button the
// standings page adds.
constexpr int32_t UI_CHAMP_HEADER = 1900, UI_CHAMP_ACTION = 1901, UI_CHAMP_BACK = 1902;
constexpr int32_t UI_CHAMP_TAB_STANDINGS = 1903, UI_CHAMP_TAB_MAP_INFO = 1904, UI_CHAMP_TAB_STATISTICS = 1905;
constexpr int32_t UI_CHAMP_TABS = 3;
constexpr int32_t UI_CHAMP_SETUP = 1906, UI_CHAMP_RESET = 1907, UI_CHAMP_PRACTICE = 1908;
// Menu slots of the buttons (the tabs take slots 0..2).
constexpr int32_t UI_CHAMP_SLOT_SETUP = 3, UI_CHAMP_SLOT_RESET = 4, UI_CHAMP_SLOT_PRACTICE = 6;

// The message box results the screen acts on: rebuild the page, reset.
constexpr int32_t UI_CHAMP_RESULT_REBUILD = 620, UI_CHAMP_RESULT_RESET = UI_CHAMP_RESET;
// GMR_ACTION's parameters: the race entry screen, the practice race.
constexpr int32_t UI_CHAMP_GO_ENTRY = -1, UI_CHAMP_GO_PRACTICE = -2;
// The race's entry point of the map.
#define UI_CHAMP_PRACTICE_ENTRY "RaceEntry"

// The screen procedure (pushed in the menu frame). After its own handling
// every message goes to the current page.
int32_t gmrScrChampionship(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                           gmpADDRESS* self);
// A press of the screen's buttons: 1 when it acted on it, 0 for another
// sender or without a profile.
int32_t gmrChampOnButton(gmpDIALOG* dialog, gmpADDRESS* sender, vekPtrInt param);
// The current tab's id, 0 while a race is being started (no page).
int32_t gmrChampCurrentPage();

// ---- standings page ------------------------------------------------------------------

#define UI_CHAMP_SECTION "dlgCHAMP"
constexpr int32_t UI_CHAMP_TABLE = 1909, UI_CHAMP_SCROLL = 1910, UI_CHAMP_TRACK_NAME = 1911,
                  UI_CHAMP_TRACK_INFO = 1912;
// The table: columns track, opening score, fee, best place, prizes; the
// widths until the layout's, the fifth taking what the four leave.
constexpr int32_t UI_CHAMP_COLUMNS = 5;
static_assert(sizeof UI_TEXT_CHAMP_HEAD / sizeof UI_TEXT_CHAMP_HEAD[0] == UI_CHAMP_COLUMNS);  // game/gm_texts.h
inline constexpr float UI_CHAMP_WIDTHS[UI_CHAMP_COLUMNS] = {0.2f, 0.2f, 0.16f, 0.16f, 0.28f};
constexpr uint32_t UI_CHAMP_TABLE_STYLE = 0x500000;
constexpr float UI_CHAMP_HEADER_HEIGHT = 0.16f, UI_CHAMP_ROW_HEIGHT = 0.1f, UI_CHAMP_SCROLL_WIDTH = 0.04f;
constexpr int32_t UI_CHAMP_PLACES = 6;
static_assert(sizeof UI_TEXT_CHAMP_PLACE / sizeof UI_TEXT_CHAMP_PLACE[0] == UI_CHAMP_PLACES);  // game/gm_texts.h

// The page procedure (a gmrPAGEPROC: user data is the screen dialog).
int32_t gmrPageChampStandings(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                              gmpADDRESS* self);
// The current track's row selected, the practice button focusable when the
// track is open, the player panel filled, its name and three lines shown.
void gmrChampShowTrack(gmpDIALOG* dialog);
// The ten rows made again; the selected track kept, else the current one.
void gmrChampFillTable(gmpDIALOG* dialog);
// The place column of every row from the current profile.
void gmrChampUpdatePlaces(gmpDIALOG* dialog);
// The string id of the place column for the profile's track: closed, not
// placed, or the place's name. 0 for a bad track.
int32_t gmrChampPlaceText(const gmPLAYER* profile, int32_t track);
// The track the page starts on: the current one when the profile (null:
// the current profile) may race it, else the last of the tracks open one after another from track 0 (0
// when none is).
int32_t gmrChampStartTrack(const gmPLAYER* profile, int32_t current);
// The fonts the page writes with: the game's small and large fonts, unless
// a test put others in (null puts the game's back).
void gmrChampSetFonts(fontFONT* small, fontFONT* large);
