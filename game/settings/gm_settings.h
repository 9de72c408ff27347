// The game manager's settings: the game's part of the user's settings store
// with its defaults, the control layouts (action maps, game/settings/gm_layout.h)
// and the car actions they bind.
// Depends on the framework's settings store and the input layer's action maps.
// Errors: registration answers 0 when a section cannot be added.
// Ownership: the manager owns the layouts; callers borrow them.
// Threads: main thread only.
#pragma once

#include <cstdint>

// ---- settings tree and control layouts -------------------------------------
// The game's part of the user's settings store with its defaults, the ten
// control layouts (five presets, the players' own two, the two race layouts
// and the in-race key layout) and the players' own bindings, kept in the
// settings file as 44-byte records.

// Registers the settings tree (game event 2); 0 when a section cannot be added.
int32_t gmcSetDefaultSettings();
// The defaults that need the language table (game event 6).
void gmcSetDefaultChat();
// Stores both players' own bindings and frees the layouts (game event 28).
void gmcSaveBindings();
// Stores both players' own bindings, the layouts kept (a screen that
// changed them, so that a crash later keeps them).
void gmcWriteBindings();

// The layouts (action maps, game/settings/gm_layout.h): presets 0..4, chosen by the
// settings Input/Player1Layout and Player2Layout (another value chooses the
// player's own layout), the players' own layouts, the race layouts the cars
// read and the in-race keys (every action in press mode).
class INPActionMap;
constexpr int32_t GM_LAYOUT_PRESETS = 5;
constexpr int32_t GM_LAYOUT_OWN1 = 5;
constexpr int32_t GM_LAYOUT_OWN2 = 6;
constexpr int32_t GM_LAYOUT_RACE1 = 7;
constexpr int32_t GM_LAYOUT_RACE2 = 8;
constexpr int32_t GM_LAYOUT_KEYS = 9;
constexpr int32_t GM_LAYOUT_COUNT = 10;
// Null for a bad number and outside game events 2 to 28.
INPActionMap* gmcGetLayout(int32_t layout);

// The car actions of the layouts.
constexpr int32_t GM_ACTION_BOOST = 1;
constexpr int32_t GM_ACTION_LEFT = 2;
constexpr int32_t GM_ACTION_RIGHT = 3;
constexpr int32_t GM_ACTION_FORW = 4;
constexpr int32_t GM_ACTION_BACK = 5;
constexpr int32_t GM_ACTION_JUMP = 6;
constexpr int32_t GM_ACTION_BRAKE = 7;
constexpr int32_t GM_ACTION_RESET = 8;
constexpr int32_t GM_CAR_ACTIONS = 8;
