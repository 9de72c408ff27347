// The closing screens: the win notice over a race, the championship-won
// notice and the credits, whose text comes from the language table (one
// string a line, from UI_TEXT_CREDITS_FIRST) in blocks that cross-fade.
// Depends on the message framework, the menu frame (ui/frame/), the fonts
// and the 2D layer.
// Errors: lines past UI_CREDITS_LINES or UI_CREDITS_LINE_CHARS are cut; a
// missing string ends the text.
// Ownership: the module owns the line table; the frame owns the screens.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"

#include <cstdint>

struct fontFONT;

// ---- credits -------------------------------------------------------------------

constexpr int32_t UI_TEXT_CREDITS_FIRST = 50001;
constexpr int32_t UI_TEXT_CREDITS_TITLE = 43800;
constexpr int32_t UI_TEXT_CREDITS_BACK = 10006;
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

// The credits screen, pushed in the menu frame: the blocks one after the
// other, then the screen fades and closes; back fades and closes, Esc
// closes at once.
int32_t gmrScrCredits(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
