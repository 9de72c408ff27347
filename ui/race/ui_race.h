// The two screens at the bottom of the dialog stack: the root screen (the
// debug console and the loading desktop; Esc falls back to it) and the race
// HUD over every race (the overlay controls, the pause, the race's hot keys,
// the demo keys and the network notices of a race).
// Depends on the game manager (dialog stack, settings, level, network and
// lobby calls) and the interface's cockpit, chat, message box and frame.
// Errors: a missing overlay or layout key leaves its part as it was; a
// network body that does not read is ignored.
// Ownership: the framework owns the dialogs; the overlay controls are the
// game's (made at event 16) and are never destroyed here.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"

#include <cstdint>

class INPActionMap;

// ---- root screen and race HUD ----------------------------------------------------

// The screen procedures (the game's interface table entries scrRoot and
// scrRaceHud).
int32_t gmrScrRoot(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
int32_t gmrScrRaceHud(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// The text of the notice the HUD shows when the session ends under the race
// (GMR_NET_SESSION) for the network library's reason (netTermReason): the
// host ended it, the connection was lost, or another end.
int32_t gmrSessionNoticeText(int32_t reason);

// The pause of the race: UI_PAUSE_OFF resumes (the idle state emptied),
// UI_PAUSE_ON pauses (refused in a demo race: nothing changes),
// UI_PAUSE_TOGGLE the inverse of the state. The GM_PAUSE broadcast's result
// (nonzero when no handler refused); 0 for a refused pause.
constexpr int32_t UI_PAUSE_OFF = 0, UI_PAUSE_ON = 1, UI_PAUSE_TOGGLE = 2;
int32_t gmrSetPause(int32_t mode);
int32_t gmrIsPaused();

// The mini-maps' places from the layout keys UI_KEY_MAP_POS_X/Y[n] of section
// UI_SECTION_MAP (store 3, units of an 800 x 600 screen), each map
// UI_MAP_WIDTH x UI_MAP_HEIGHT of the screen; a missing key keeps the
// built-in coordinate.
constexpr float UI_MAP_WIDTH = 0.2075f, UI_MAP_HEIGHT = 0.2766667f;
void gmrMapReadLayout();

// The race's hot keys (the in-race key layout): actions of the map the HUD
// reads once a frame. Esc, its first, is the menu map's to act on.
constexpr int32_t UI_KEY_ESCAPE = 1, UI_KEY_PAUSE = 2, UI_KEY_RESUME = 3, UI_KEY_CHAT1 = 4, UI_KEY_CHAT7 = 10,
                  UI_KEY_HIDE_HUD = 11, UI_KEY_SCREENSHOT = 12;
