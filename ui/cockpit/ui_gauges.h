// The cockpit's instruments on its second address '&CCK' 10005: two round
// dials in the lower corners of a single screen (boost energy and power
// level on the left, speed and booster level on the right) with their
// numbers, one combined dial per player in split screen, and the overtaking
// markers that warn of a car close beside the player's. The race referee
// hands in the values every frame.
// Depends on the game manager (game mode, fonts, layout and user settings),
// the texture manager and the 2D and font drawing.
// Errors: a missing texture makes GMP_INIT_MAP answer 0 and its part is not
// drawn; a missing layout key keeps the value it had.
// Ownership: the textures stay the texture manager's.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_texts.h"

#include <cstdint>

// ---- textures ------------------------------------------------------------------

// Single screen: the dial face, the sector fill of both values, the needles
// (the first value's needle in the upper half, the second's in the lower),
// the overtaking marker (base and pointer regions below).
#define UI_TEX_DIAL_FACE "cockpit_sp1"
#define UI_TEX_DIAL_SECTOR "cockpit_sp2"
#define UI_TEX_DIAL_NEEDLES "cockpit_sp4"
#define UI_TEX_OVERTAKING "overtaking"
// Split screen: face, the first value's sector, the second value's sector,
// needles (halves as above).
#define UI_TEX_SPLIT_FACE "split_sp1"
#define UI_TEX_SPLIT_SECTOR1 "split_sp2"
#define UI_TEX_SPLIT_SECTOR2 "split_sp3"
#define UI_TEX_SPLIT_NEEDLES "split_sp4"

// ---- layout ---------------------------------------------------------------------

// The layout (store 3, ui/desc/ui_desc.h's keys), read on GM_RELOAD_PARAMS:
// shifts and positions in units of an 800 x 600 screen, the split corners
// stored UI_SPLIT_SHIFT_BIAS above their value, angles in degrees. The
// overtaking markers show with the user setting UI_COCKPIT_DIRECT_ARROW
// (ui_cockpit.h).
constexpr int32_t UI_SPLIT_SHIFT_BIAS = 200;

// Dial scales and default angles.
constexpr float UI_DIAL_MAX_100 = 100.0f;  // boost energy, power level
constexpr float UI_DIAL_MAX_50 = 50.0f;    // speed, booster level
constexpr float UI_DIAL_ANG_MIN = -45.0f, UI_DIAL_ANG_MAX = 135.0f;
constexpr float UI_SPLIT_HALF1_ANG_MAX = -225.0f;  // the 0..50 half turns clockwise
constexpr float UI_OVERTAKING_DEF_MIN = 25.0f, UI_OVERTAKING_DEF_MAX = -24.0f;

// The single-screen dials before their shift (fractions of the screen): the
// left one (boost energy, power level) and the right one (speed, booster
// level, drawn mirrored).
constexpr float UI_DIAL_LEFT_X0 = -0.025f, UI_DIAL_LEFT_X1 = 0.295f;
constexpr float UI_DIAL_RIGHT_X0 = 0.705f, UI_DIAL_RIGHT_X1 = 1.025f;
constexpr float UI_DIAL_Y0 = 0.64f, UI_DIAL_Y1 = 1.0666667f;
// The split dial: a square of this many pixels.
constexpr float UI_SPLIT_DIAL_SIZE = 255.0f;
// A needle in units of the dial's side: from the centre outwards, its
// length and width.
constexpr float UI_NEEDLE_LENGTH = 0.45f, UI_NEEDLE_WIDTH = 0.0625f;
// The overtaking marker: base (region 0.25..1 of the texture) and pointer
// (region 0..0.25), fractions of the screen.
constexpr float UI_OVERTAKING_BASE_W = 0.12f, UI_OVERTAKING_H = 0.2133333f;
constexpr float UI_OVERTAKING_POINTER_W = 0.04f;
constexpr float UI_OVERTAKING_SPLIT_U = 0.25f;

// ---- calls ------------------------------------------------------------------------

// The handler of '&CCK' 10005 (the game's in-race interface creates it).
int32_t gmrSplitCockpitProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                            gmpADDRESS* self);
// A player's gauge values: in split screen (modes 9 and 10) those of player
// 0 or 1 (another player changes nothing); otherwise the one set, whatever
// the player.
void gmrCockpitSetGauges(int32_t player, float speed, float boosterLevel, float boostEnergy, float powerLevel);
// The overtaking state: side flags (1 a car on the left, 2 on the right, 0
// none) and that side's intensity 0..1.
void gmrCockpitSetOvertaking(int32_t sideFlags, float intensity);
