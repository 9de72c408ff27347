// The game manager's input layer: what the modules above read of the
// control layouts' keyboard bindings, the menu map's actions and the
// screens' default procedure.
// Depends on the settings' control layouts (game/settings/gm_settings.h)
// and the message framework.
// Errors: an unknown layout or action answers an empty list.
// Ownership: the caller owns the list.
// Threads: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// ---- the local players' pads -------------------------------------------------
// The settings of local player 0 and 1's controls, in GM_INPUT_SECTION: the
// controller kind (0 keyboard, 1 pad, 2 pad read digitally), the pad's name,
// its sensitivity and dead zone, the layout (0..4 a preset, 5 the player's own).
#define GM_INPUT_SECTION "Input"
struct gmPLAYERKEYS {
  const char* kind;
  const char* name;
  const char* sens;
  const char* deadZone;
  const char* layout;
};
inline constexpr gmPLAYERKEYS GM_PLAYER_KEYS[2] = {
    {"KbdJoy1", "Joy1Name", "Joy1Sens", "Joy1DZone", "Player1Layout"},
    {"KbdJoy2", "Joy2Name", "Joy2Sens", "Joy2DZone", "Player2Layout"},
};
// Player 0 takes the first joystick named by its Input/Joy1Name (any case),
// player 1 the first other joystick named by Joy2Name, so two pads of one
// model serve one player each; a player whose KbdJoy is 0 has none. Null
// without one (or without the manager).
class INPDevice;
class INPActionMap;
INPDevice* gmInputPadOf(InputDeviceManager* manager, int32_t player);
INPDevice* gmInputPlayerPad(int32_t player);  // of the manager of 'GINP'
// The map's joystick bindings bound to the pad; without a pad they are
// dropped (a binding without a device reads every pad, the other
// player's too). Other bindings and the actions' modes stay.
void gmInputBindPad(INPActionMap* map, INPDevice* pad);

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

// ---- the key script of -keys -------------------------------------------------
// Blank-separated words, each a step: a key name (tab, enter, esc, space,
// back, up, down, left, right, f7, or one letter; any case) pressed on the
// scripted keyboard for one read of the devices (a letter is pressed on the
// game window too, as typed key sequences read it), a wait in seconds
// (above 0, at most
// GM_KEYS_WAIT_MAX), or "shot=<file>" (the frame on screen saved as PNG; a
// name of 1 to GM_KEYS_FILE_MAX - 1 bytes). At most GM_KEYS_STEPS_MAX steps.
struct gmKEYSTEP {
  int32_t kind = 0;  // GM_KEYSTEP_*
  float seconds = 0;
  int32_t scan = 0;  // INP8_SC_*
  char typed = 0;    // the letter also pressed on the window, 0 none
  std::string file;
};
constexpr int32_t GM_KEYSTEP_WAIT = 0, GM_KEYSTEP_KEY = 1, GM_KEYSTEP_SHOT = 2;
constexpr float GM_KEYS_WAIT_MAX = 600.0f;
constexpr size_t GM_KEYS_STEPS_MAX = 256, GM_KEYS_FILE_MAX = 1024;
// The steps of a script; false, with *error naming the word or the count,
// for a script that has a word of no step or too many (the steps read up to
// it are left in *steps).
bool gmReadKeyScript(const char* text, std::vector<gmKEYSTEP>* steps, std::string* error);
