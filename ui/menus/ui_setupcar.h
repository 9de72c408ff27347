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
constexpr int32_t UI_TEXT_SETUPCAR_TITLE = UI_TEXT_CAR_SETUP, UI_TEXT_SETUPCAR_BACK = UI_TEXT_BACK;
constexpr int32_t UI_TEXT_SETUPCAR_TAB[UI_SETUPCAR_TABS] = {10059, 10057, 10058, 10056};
// The answer button of a notice (a box with one button).
constexpr int32_t UI_TEXT_SETUPCAR_OK = UI_TEXT_OK;

// ---- car page ------------------------------------------------------------------

#define UI_SETUPCAR_CAR_SECTION "dlgSETCAR"
constexpr int32_t UI_SETUPCAR_CAR_ENUM = 2200, UI_SETUPCAR_INFO_LEFT = 2201, UI_SETUPCAR_INFO_RIGHT = 2202,
                  UI_SETUPCAR_UPGRADES = 2203, UI_SETUPCAR_STATUS = 2204, UI_SETUPCAR_PRICE = 2205,
                  UI_SETUPCAR_SKIN = 2206, UI_SETUPCAR_BUY = 2207, UI_SETUPCAR_SELL = 2208;
// The car page's buttons sit in these menu slots; slots 1..4 (the upgrade
// tabs and the skin button) serve an owned car only.
constexpr int32_t UI_SETUPCAR_SKIN_SLOT = 4, UI_SETUPCAR_BUY_SLOT = 6, UI_SETUPCAR_SELL_SLOT = 7;
// The captions the descriptors give the levels' and upgrades' statics.
constexpr int32_t UI_SETUPCAR_INFO_LEFT_TEXT = 40816, UI_SETUPCAR_UPGRADES_TEXT = 40800;
// The car enum's order of the types.
inline constexpr int32_t UI_SETUPCAR_CAR_ORDER[3] = {0, 2, 1};
constexpr float UI_SETUPCAR_STATUS_BLINK = 1.0f;  // seconds per phase of the status
constexpr int32_t UI_TEXT_SETUPCAR_SKIN = 10012, UI_TEXT_SETUPCAR_BUY = 10013, UI_TEXT_SETUPCAR_SELL = 10060;
// The status when the cash is short of a car's price, the car bought, the
// question before selling refused, and the notice of too little money.
constexpr int32_t UI_TEXT_SETUPCAR_SHORT = 40808, UI_TEXT_SETUPCAR_BUY_QUESTION = 40815,
                  UI_TEXT_SETUPCAR_SELL_REFUSED = 40806, UI_TEXT_SETUPCAR_NO_MONEY = 40814;
// Language strings used as formats (rows of the formats table,
// ui/texts/ui_formats.cpp): the levels' names, "can buy" with the price, the
// price of a car not owned, the value of one owned, and the sale question
// with the car's resale and its upgrades' resale, all money as text.
constexpr int32_t UI_TEXT_SETUPCAR_LEVELS = UI_TEXT_FORMAT_SETUPCAR_LEVELS;
constexpr int32_t UI_TEXT_SETUPCAR_CAN_BUY = UI_TEXT_FORMAT_SETUPCAR_CAN_BUY;
constexpr int32_t UI_TEXT_SETUPCAR_PRICE = UI_TEXT_FORMAT_SETUPCAR_PRICE;
constexpr int32_t UI_TEXT_SETUPCAR_VALUE = UI_TEXT_FORMAT_SETUPCAR_VALUE;
constexpr int32_t UI_TEXT_SETUPCAR_SELL_QUESTION = UI_TEXT_FORMAT_SETUPCAR_SELL;

// ---- upgrade pages ---------------------------------------------------------------

#define UI_SETUPCAR_DETAIL_SECTION "dlgSETDETAIL"
constexpr int32_t UI_UPGRADE_BUY = 2500, UI_UPGRADE_SELL = 2501, UI_UPGRADE_SHOTS = 2502, UI_UPGRADE_LEVEL = 2503,
                  UI_UPGRADE_LABEL = 2504, UI_UPGRADE_INFO = 2505, UI_UPGRADE_CAR = 2506, UI_UPGRADE_STATUS = 2507,
                  UI_UPGRADE_STATUS_LINE = 2508;
constexpr int32_t UI_UPGRADE_BUY_SLOT = 6, UI_UPGRADE_SELL_SLOT = 7;
constexpr int32_t UI_TEXT_UPGRADE_BUY = 10010, UI_TEXT_UPGRADE_SELL = 10061;
// The label of each kind.
constexpr int32_t UI_TEXT_UPGRADE_LABEL[UI_UPGRADE_KINDS] = {40700, 40701, 40702};
// The price caption; the statuses of a level beyond the next, the owned
// level (with the resale caption) and a level below it; the notices of a
// level already owned, too little money and a level that is not the owned one.
constexpr int32_t UI_TEXT_UPGRADE_PRICE = 40703, UI_TEXT_UPGRADE_LATER = 40704, UI_TEXT_UPGRADE_OWNED = 40705,
                  UI_TEXT_UPGRADE_RESALE = 40706, UI_TEXT_UPGRADE_BELOW = 40707, UI_TEXT_UPGRADE_HAVE = 40710,
                  UI_TEXT_UPGRADE_NO_MONEY = 40712, UI_TEXT_UPGRADE_NOT_OWNED = 40713;
// The question of a purchase or a sale, with the cash it leaves (a format).
constexpr int32_t UI_TEXT_UPGRADE_QUESTION = UI_TEXT_FORMAT_UPGRADE_QUESTION;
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
