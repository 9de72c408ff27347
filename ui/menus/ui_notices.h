// The closing screens: the win notice over a race, the championship-won
// notice and the credits, whose text comes from the language table (one
// string a line, from UI_TEXT_CREDITS_FIRST) in blocks that cross-fade; the
// logo that fades with the notice and the credits.
// Depends on the message framework, the menu frame (ui/frame/), the
// controls, the car preview, the player panel, the profiles, the fonts,
// the texture manager and the 2D layer.
// Errors: lines past UI_CREDITS_LINES or UI_CREDITS_LINE_CHARS are cut; a
// missing string ends the text; the notices refuse to open without a
// current profile; a missing logo texture draws nothing.
// Ownership: the module owns the line table and the logo state; the frame
// and the framework own the screens and their items.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_texts.h"
#include "ui/menus/ui_logo.h"
#include "ui/menus/ui_menus.h"

#include <cstdint>

struct fontFONT;
struct txmTEXTURE;

// ---- credits -------------------------------------------------------------------

constexpr int32_t UI_CREDITS_HEADER = 3600, UI_CREDITS_BACK = 3601, UI_CREDITS_ACTION = 3602;
constexpr int32_t UI_CREDITS_LINES = 200;      // lines kept
constexpr int32_t UI_CREDITS_LINE_CHARS = 99;  // characters a line keeps
constexpr char UI_CREDITS_BLOCK_END = '$';     // a line beginning with it ends a block
// The cycle: a block stays UI_CREDITS_SHOW seconds, then fades into the
// next over UI_CREDITS_FADE.
constexpr float UI_CREDITS_SHOW = 6.0f;
constexpr float UI_CREDITS_FADE = 0.5f;
// The block's rows, in units of a 640 x 480 screen.
constexpr float UI_CREDITS_TOP = 92.0f, UI_CREDITS_LEFT = 112.0f, UI_CREDITS_RIGHT = 500.0f;
constexpr float UI_CREDITS_ROW_GAP = 5.0f;
constexpr float UI_CREDITS_VIRTUAL_W = 640.0f, UI_CREDITS_VIRTUAL_H = 480.0f;
constexpr uint32_t UI_CREDITS_TITLE_FLAGS = 0x1;     // a title line, underlined
constexpr uint32_t UI_CREDITS_NAME_FLAGS = 0x20001;  // a line beginning with a space
constexpr int32_t UI_CREDITS_UNDERLINE = 2;          // pixels

// Reads the lines from the current language table (until the first missing
// or empty string) and starts the show: no block shown, the first coming in
// at once. The count of lines.
int32_t gmrCreditsStart();
int32_t gmrCreditsLineCount();
const char* gmrCreditsLine(int32_t line);  // null out of range
// The first line after the next block end from `line` on, or -1 when none
// follows.
int32_t gmrCreditsNextBlock(int32_t line);
// Advances the show by gmpElapsedTime and draws it; 0 once the last block
// has gone, else 1.
int32_t gmrCreditsStep();
// Draws the block from its first line, white with the colour's alpha.
void gmrCreditsDrawBlock(int32_t first, uint32_t colour);
// The show's state (tests): seconds into the cycle, the shown block's and
// the next block's first lines (-1 none).
float gmrCreditsElapsed();
int32_t gmrCreditsShown();
int32_t gmrCreditsNext();
// The font of the lines; null: the game's large font.
void gmrCreditsSetFont(fontFONT* font);

// The credits screen, pushed in the menu frame: once the logo is steady the
// blocks one after the other, then the screen fades and closes; back fades
// and closes, Esc closes at once.
int32_t gmrScrCredits(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// ---- win notice --------------------------------------------------------------

constexpr int32_t UI_WIN_TITLE = 3700, UI_WIN_TEXT = 3701, UI_WIN_FACE = 3702;
inline constexpr gmpRECT UI_WIN_FACE_RECT{0.125f, 0.4083333f, 0.2875f, 0.67f};
inline constexpr gmpRECT UI_WIN_TITLE_RECT{0.3f, 0.45f, 0.64625f, 0.5166667f};
inline constexpr gmpRECT UI_WIN_TEXT_RECT{0.3f, 0.5333333f, 0.64625f, 0.8f};
constexpr uint32_t UI_WIN_SHADE = 0x7F000000;  // laid over the race under the notice

// The win notice over the race, pushed alone (no frame, flags 0) by the
// scene scripts' ShowWin: the current profile's face and two texts over a
// shaded screen. It has no button; the next HideWin or the map's unloading
// closes it. Refuses to open without a current profile.
int32_t gmrScrWinNotice(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self);

// ---- championship-won notice ---------------------------------------------------

constexpr int32_t UI_CHAMP_WON_HEADER = 3703, UI_CHAMP_WON_ACTION = 3704, UI_CHAMP_WON_BACK = 3705;
constexpr int32_t UI_CHAMP_WON_PREVIEW = 3706, UI_CHAMP_WON_TITLE = 3707, UI_CHAMP_WON_TEXT = 3708;
inline constexpr gmpRECT UI_CHAMP_WON_PREVIEW_RECT{0.36375f, 0.425f, 0.866875f, 0.9616667f};
inline constexpr gmpRECT UI_CHAMP_WON_TITLE_RECT{0.14f, 0.4216667f, 0.6525f, 0.4766667f};
inline constexpr gmpRECT UI_CHAMP_WON_TEXT_RECT{0.14f, 0.5666667f, 0.413125f, 0.8583333f};
constexpr uint32_t UI_CHAMP_WON_TITLE_COLOUR = 0xD0D0D0;

// The championship-won notice, pushed in the menu frame after the last
// championship track was won: the player panel, the current car with the
// profile's upgrades, two texts and the logo. It takes the profile's
// championship-won flag (shown once). Back fades it out; closing it ends
// the championship and opens the credits, which lead back to the main
// menu. Refuses to open without a current profile.
int32_t gmrScrChampionshipWon(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                              gmpADDRESS* self);
