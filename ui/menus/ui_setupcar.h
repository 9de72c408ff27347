// The car set-up screen (gmrScrSetupCar, ui/menus/ui_menus.h): where the
// current profile spends its money on the three car types, their paint and
// the three upgrade kinds (levels 1..3), each purchase and sale confirmed by
// a question and saved at once. Four tabs: the car page and one upgrade page
// per kind; the car panel (ui/panel/) shows the result, and a freshly bought
// upgrade blinks on the preview car for UI_SETUPCAR_BLINK_TIME seconds.
// Depends on the player profiles (game/player/), the current car, the menu
// frame's decoration, page tables and page steps, the controls, the car
// panel and the player panel, the car texts and prices (ui/texts/).
// Errors: without a profile the pages show nothing and every action does
// nothing; a price missing from the championship script makes its car or
// level neither buyable nor sellable (logged); a failed profile save is
// logged with the file name. Money sums are taken in 64 bits and clamped.
// Ownership: the screen's frame owns the controls; the blink keeps a copy
// of the bought car's levels, never a pointer into the profile list.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_texts.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_menus.h"
#include "ui/texts/ui_texts.h"

#include <cstdint>

struct gmPLAYER;

// ---- screen --------------------------------------------------------------------

constexpr int32_t UI_SETUPCAR_HEADER = 2000, UI_SETUPCAR_ACTION = 2001, UI_SETUPCAR_BACK = 2002;
// The tabs, in the menu slots 0..3: the car page, then the upgrade pages of
// UI_UPGRADE_BOOST, UI_UPGRADE_RESONATOR and UI_UPGRADE_TIRES.
constexpr int32_t UI_SETUPCAR_TAB_CAR = 2003;
constexpr int32_t UI_SETUPCAR_TABS = 1 + UI_UPGRADE_KINDS;
static_assert(sizeof UI_TEXT_SETUPCAR_TAB / sizeof UI_TEXT_SETUPCAR_TAB[0] ==
              UI_SETUPCAR_TABS);  // game/gm_texts.h
static_assert(sizeof UI_TEXT_UPGRADE_LABEL / sizeof UI_TEXT_UPGRADE_LABEL[0] ==
              UI_UPGRADE_KINDS);  // game/gm_texts.h

// ---- car page ------------------------------------------------------------------

#define UI_SETUPCAR_CAR_SECTION "dlgSETCAR"
constexpr int32_t UI_SETUPCAR_CAR_ENUM = 2200, UI_SETUPCAR_INFO_LEFT = 2201, UI_SETUPCAR_INFO_RIGHT = 2202,
                  UI_SETUPCAR_UPGRADES = 2203, UI_SETUPCAR_STATUS = 2204, UI_SETUPCAR_PRICE = 2205,
                  UI_SETUPCAR_SKIN = 2206, UI_SETUPCAR_BUY = 2207, UI_SETUPCAR_SELL = 2208;
// The car page's buttons sit in these menu slots; slots 1..4 (the upgrade
// tabs and the skin button) serve an owned car only.
constexpr int32_t UI_SETUPCAR_SKIN_SLOT = 4, UI_SETUPCAR_BUY_SLOT = 6, UI_SETUPCAR_SELL_SLOT = 7;
// The car enum's order of the types.
inline constexpr int32_t UI_SETUPCAR_CAR_ORDER[3] = {0, 2, 1};
constexpr float UI_SETUPCAR_STATUS_BLINK = 1.0f;  // seconds per phase of the status

// ---- upgrade pages ---------------------------------------------------------------

#define UI_SETUPCAR_DETAIL_SECTION "dlgSETDETAIL"
constexpr int32_t UI_UPGRADE_BUY = 2500, UI_UPGRADE_SELL = 2501, UI_UPGRADE_SHOTS = 2502, UI_UPGRADE_LEVEL = 2503,
                  UI_UPGRADE_LABEL = 2504, UI_UPGRADE_INFO = 2505, UI_UPGRADE_CAR = 2506, UI_UPGRADE_STATUS = 2507,
                  UI_UPGRADE_STATUS_LINE = 2508;
constexpr int32_t UI_UPGRADE_BUY_SLOT = 6, UI_UPGRADE_SELL_SLOT = 7;
// Only the booster page's status of a level beyond the next blinks.
constexpr float UI_UPGRADE_LATER_BLINK = 0.5f;

// The blink of a purchase: the preview alternates every UI_SETUPCAR_BLINK_STEP
// seconds between the level before (first) and the one bought, for
// UI_SETUPCAR_BLINK_TIME seconds.
constexpr double UI_SETUPCAR_BLINK_TIME = 5.0, UI_SETUPCAR_BLINK_STEP = 0.2;

// ---- pages and calls ---------------------------------------------------------------

// The screen's page table by tab (gmrPAGEPROC: user data is the screen dialog).
int32_t gmrPageCar(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// One upgrade page procedure per kind (UI_UPGRADE_BOOST ..), the same behaviour.
extern const gmrPAGEPROC gmrPageUpgrade[UI_UPGRADE_KINDS];
// The car page shows the car chosen in its enum, which becomes the current car.
void gmrShowCarPage(gmpDIALOG* dialog);
// The upgrade page shows its chosen level (loading: the page is being made,
// the pictures do not slide).
void gmrUpgradeShow(gmpDIALOG* dialog, int32_t loading);
// The resale of the car type 0..2 plus the resale of every upgrade level the
// profile owns on it, summed in 64 bits and clamped to the int range; 0 for
// a null profile or a bad type, a missing price counting 0.
int32_t gmrCarValue(const gmPLAYER* profile, int32_t type);
