// Internals shared by the controllers and key-binding pages (ui/options/
// gmr_opt_control*.cpp): a player's input settings read and written whole,
// the pad enumeration's values.
// Not for other folders: they use ui/options/ui_opt_control.h.
#pragma once

#include "game/input/gm_input.h"

#include <cstdint>
#include <string>

// ---- a player's input settings ------------------------------------------------

// The keys are the input layer's (GM_INPUT_SECTION, GM_PLAYER_KEYS).
constexpr int32_t UI_OPT_PAD_NAME_MAX = 256;
struct gmrPLAYERINPUT {
  int32_t kind = 0;
  std::string name;
  int32_t sens = 50, deadZone = 50;
  int32_t layout = 0;
};
gmrPLAYERINPUT _gmrReadPlayerInput(int32_t player);
void _gmrWritePlayerInput(int32_t player, const gmrPLAYERINPUT& in);

// ---- pads ---------------------------------------------------------------------

// A pad enumeration's item value: the device's index in the manager plus
// one (0 is "none"); a pulled pad keeps its place there.
constexpr int32_t _gmrPadValue(int32_t index) { return index + 1; }
constexpr int32_t _gmrPadIndex(int32_t value) { return value - 1; }
// The manager's index of the player's pad of that name: the one the race
// gives the player when it has the name, else the first of the name; -1
// when none is listed.
int32_t _gmrPadIndexOf(int32_t player, const std::string& name);
