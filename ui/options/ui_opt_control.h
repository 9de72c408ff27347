// The controllers and key-binding pages: tabs of the options screen and of
// the two-player screen. The controllers page chooses each local player's
// controller kind, pad, sensitivity and dead zone (section Input); the
// key-binding page edits the eight car actions of the shown player (6100
// picks player 1 or 2), the layout presets and the player's own map.
// Depends on the menu frame's page tables and descriptor lists, the enum,
// slider, static and hot-key controls, the input layer's action maps and
// device manager, the user settings store.
// Errors: a pad named in the settings but not connected reads as none; a
// bad layout setting selects the first item; nothing is fatal.
// Ownership: the screen's dialog owns the controls; bindings live in the
// input layer's maps.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_texts.h"
#include "game/settings/gm_settings.h"
#include "ui/frame/ui_frame.h"

#include <cstdint>

// ---- controllers page --------------------------------------------------------------

#define UI_OPT_CONTROL_SECTION "dlgCONTROL"
constexpr int32_t UI_OPT_CONTROL_PLAYER1 = 6000, UI_OPT_CONTROL_PLAYER2 = 6001;
// Per player p (0 or 1): kind, pad, sensitivity, dead zone at 6002 + 4 * p.
constexpr int32_t UI_OPT_CONTROL_KIND = 6002, UI_OPT_CONTROL_PAD = 6003, UI_OPT_CONTROL_SENS = 6004,
                  UI_OPT_CONTROL_DEAD = 6005, UI_OPT_CONTROL_ROW_STEP = 4;

// ---- key-binding page --------------------------------------------------------------

#define UI_OPT_KEYS_SECTION "dlgCONTROL_PLAYER"
constexpr int32_t UI_OPT_KEYS_SHOW_FOR = 6100, UI_OPT_KEYS_LAYOUT = 6101, UI_OPT_KEYS_EXPLAIN = 6102;
// The hot-key rows: their ids are also their captions' string ids; the
// car action (game/settings/gm_settings.h) of each.
constexpr int32_t UI_OPT_KEYS_ROWS = 8;
inline constexpr int32_t UI_OPT_KEYS_ROW_IDS[UI_OPT_KEYS_ROWS] = {10300, 10301, 10302, 10303,
                                                                  10304, 10306, 10305, 10307};
inline constexpr int32_t UI_OPT_KEYS_ROW_ACTIONS[UI_OPT_KEYS_ROWS] = {
    GM_ACTION_FORW,  GM_ACTION_BACK, GM_ACTION_LEFT,  GM_ACTION_RIGHT,
    GM_ACTION_BOOST, GM_ACTION_JUMP, GM_ACTION_BRAKE, GM_ACTION_RESET};
// The layout values (game/gm_texts.h names their texts); the heading above
// the rows, its id the own layout's text.
constexpr int32_t UI_OPT_LAYOUT_OWN = 5, UI_OPT_LAYOUT_FIRST_PAD = 2;
constexpr int32_t UI_OPT_KEYS_HEADING = UI_TEXT_OPT_LAYOUT[UI_OPT_LAYOUT_OWN];

// ---- pages -----------------------------------------------------------------------------

// Page procedures (gmrPAGEPROC: user data is the screen dialog, self the
// screen's address) for a screen's page table. Both work for either screen,
// one screen at a time; each ends its controls on GMP_TERM_DIALOG.
int32_t gmrPageOptControls(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                           gmpADDRESS* self);
int32_t gmrPageOptKeys(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self);

// The remaps stick: both players' bindings written to the settings as at
// shutdown and the settings file saved. The options and two-player screens
// call it when they close.
void gmrOptControlsCommit();
