// The main menu: the hub every menu road starts from and returns to. Its
// eight menu buttons, the track pictures' slide show that now and then gives
// way to a turning car, the current player's panel, the logo, the first-run
// profile check and the idle demo race.
// Depends on the player profiles (game/player/), the race choice, the map
// loader, the menu frame's decoration and layout (ui/frame/), the controls,
// the car preview and the player panel.
// Errors: a control not made leaves the screen without it; a missing layout
// key stops the layout where it is (logged); a missing track picture leaves
// it out of the slide show.
// Ownership: the frame owns the screen's dialog and items; the slide show's
// state is global and outlives the screen.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gamedata.h"
#include "game/gm_texts.h"
#include "ui/menus/ui_logo.h"
#include "ui/menus/ui_menus.h"

#include <cstdint>

// ---- items and texts -------------------------------------------------------------

// The decoration: header, action button (single race) and back button (quit).
constexpr int32_t UI_MAIN_MENU_HEADER = 1600, UI_MAIN_MENU_ACTION = 1601, UI_MAIN_MENU_BACK = 1602;
// The menu buttons.
constexpr int32_t UI_MAIN_MENU_CHAMPIONSHIP = 1603, UI_MAIN_MENU_SINGLE = 1604, UI_MAIN_MENU_TIME_TRIAL = 1605,
                  UI_MAIN_MENU_PROFILES = 1606, UI_MAIN_MENU_OPTIONS = 1607, UI_MAIN_MENU_CREDITS = 1608,
                  UI_MAIN_MENU_DEMO = 1609, UI_MAIN_MENU_MULTIPLAYER = 1610;
// The result the quit question's yes reports (UI_TEXT_QUIT_QUESTION).
constexpr int32_t UI_MAIN_MENU_QUIT = 1611;
// The controls of the descriptor list gmrDescMain.
constexpr int32_t UI_MAIN_MENU_SHOTS = 1612, UI_MAIN_MENU_PREVIEW = 1613, UI_MAIN_MENU_INFO_HEADER = 1614,
                  UI_MAIN_MENU_INFO = 1615;
#define UI_MAIN_MENU_SECTION "dlgMAIN"

// A menu button: its slot in the frame's column, caption and item.
struct gmrMAINBUTTON {
  int32_t slot;
  int32_t caption;
  int32_t id;
};
constexpr int32_t UI_MAIN_MENU_BUTTONS = 8;
inline constexpr gmrMAINBUTTON UI_MAIN_MENU_BUTTON[UI_MAIN_MENU_BUTTONS] = {
    {0, UI_TEXT_CHAMPIONSHIP, UI_MAIN_MENU_CHAMPIONSHIP},
    {1, UI_TEXT_SINGLE_RACE, UI_MAIN_MENU_SINGLE},
    {2, UI_TEXT_TIME_TRIAL, UI_MAIN_MENU_TIME_TRIAL},
    {3, UI_TEXT_MULTIPLAYER, UI_MAIN_MENU_MULTIPLAYER},
    {4, 10021, UI_MAIN_MENU_PROFILES},
    {5, 10044, UI_MAIN_MENU_OPTIONS},
    {6, 10019, UI_MAIN_MENU_DEMO},
    {7, 10020, UI_MAIN_MENU_CREDITS},
};

// ---- slide show, logo and idle demo -----------------------------------------------

// Track pictures 0..3 of every track, each shown this long.
constexpr int32_t UI_MAIN_MENU_PICTURES = 4;
constexpr float UI_MAIN_MENU_SLIDE_SECONDS = 4.0f;
// After a group of pictures a car comes one time in this many.
constexpr int32_t UI_MAIN_MENU_CAR_ODDS = 5;
// Seconds without a button press before the demo race, its map and entry.
constexpr float UI_MAIN_MENU_IDLE_SECONDS = 180.0f;
#define UI_MAIN_MENU_DEMO_MAP "Beach_1"
#define UI_MAIN_MENU_DEMO_ENTRY "DemoEntry"

// The slide show and logo state, kept while the program runs.
struct gmrMAINSHOW {
  float timer;       // seconds since the last picture change
  int32_t counter;   // pictures shown of the current track, 0..3
  int32_t track;     // the shown track, 0..9
  int32_t car;       // the shown car, 0..2
  int32_t index;     // the slide show's current entry
  int32_t carShown;  // 1 while the car preview stands in for the pictures
  gmrLOGO logo;
};
const gmrMAINSHOW* gmrMainMenuShow();
// The same state for the multiplayer menu, which shows the slide show by
// its own rules and leaves it where the main menu goes on.
gmrMAINSHOW* gmrMainMenuSharedShow();

// ---- calls ---------------------------------------------------------------------

// The screen procedure is gmrScrMainMenu (ui/menus/ui_menus.h), which hands
// the button presses here: the idle demo cancelled, then the button's road.
// 1, or 0 for another id.
int32_t gmrMainMenuOnButton(gmpDIALOG* dialog, int32_t controlId, vekPtrInt param);

// Tests: the random source of the slide show (0..32767; null: the effects'
// generator), and the program's start again (the next activation is the
// first, the slide show and logo as at start).
void gmrMainMenuSetRandom(int (*random)());
void gmrMainMenuRestart();
