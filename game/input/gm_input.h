// The game manager's input layer: what the modules above read of the
// control layouts' keyboard bindings, the menu map's actions and the
// screens' default procedure.
// Depends on the settings' control layouts (game/settings/gm_settings.h)
// and the message framework.
// Errors: an unknown layout or action answers an empty list.
// Ownership: the caller owns the list.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/messages/gmp.h"

// ---- menu map ----------------------------------------------------------------
// Actions of the menu map (all in press mode), which the screens and their
// controls read in the map of GM_MSG_MENU_ACTIONS.
constexpr int32_t GM_MENU_LEFT = 1, GM_MENU_RIGHT = 2, GM_MENU_UP = 3, GM_MENU_DOWN = 4, GM_MENU_HOME = 5,
                  GM_MENU_END = 6, GM_MENU_PAGE_UP = 7, GM_MENU_PAGE_DOWN = 8, GM_MENU_NEXT = 9, GM_MENU_PREV = 10,
                  GM_MENU_ACCEPT = 11, GM_MENU_CANCEL = 12, GM_MENU_SPACE = 13, GM_MENU_BACKSPACE = 14,
                  GM_MENU_INSERT = 15, GM_MENU_DELETE = 16, GM_MENU_WINDOW_MODE = 17;

// The default procedure of the interface screens: menu navigation by the
// menu map (the current item first, then the screen: next, previous, accept
// and back offered to the items that take them); whatever it does not
// finish goes on to gmpDefDialogProc.
int32_t gmDefDialogProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self);

class InputDeviceManager;
// The device manager of 'GINP' (the interface's key capture reads it); null
// before it exists.
InputDeviceManager* gmInputGetManager();

// The input modes: 1 the menus (the menu map, the cursor when drawn), 2 a
// race (the players' layouts and devices); other modes set the window mode
// only.
constexpr int32_t GM_INPUT_MENUS = 1, GM_INPUT_RACE = 2;
void gmcApplyInput(int32_t menuMode);

// ---- control layouts: the keys of an action ------------------------------
// The scan codes (INP8_SC_*) of the keyboard keys held together for an
// action of a layout: its first keyboard binding whose keys the keyboard
// has; empty without one (or without the layout or a keyboard).
std::vector<int32_t> gmcLayoutKeyScans(int32_t layout, int32_t action);
