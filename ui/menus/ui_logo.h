// The logo at the upper right corner of the main menu, the championship-won
// notice and the credits: its texture, its fade with its screen and its
// drawing, added to what is below it.
// Depends on the message framework, the texture manager and the 2D drawing.
// Errors: a logo without its texture draws nothing.
// Ownership: the screen owns its logo record; the texture is the manager's.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"

#include <cstdint>

struct txmTEXTURE;

#define UI_LOGO_TEXTURE "logoDK_Main"
inline constexpr gmpRECT UI_LOGO_RECT{0.84f, 0.0f, 1.0f, 0.21333334f};
// The logo's states: it fades in with its screen (GMR_FADE_IN) until steady
// at UI_LOGO_STEADY_ALPHA, and out (GMR_FADE_OUT) from there until hidden.
constexpr int32_t UI_LOGO_FADING_IN = 1, UI_LOGO_STEADY = 0, UI_LOGO_FADING_OUT = -1, UI_LOGO_HIDDEN = -2;
constexpr float UI_LOGO_STEADY_ALPHA = 0.5f;

struct gmrLOGO {
  txmTEXTURE* texture;  // null: nothing drawn
  float alpha;
  int32_t state;
};

// The texture found and the logo hidden until its screen fades in.
void gmrLogoStart(gmrLOGO* logo);
// A screen's message as the logo takes it: GMR_FADE_IN and GMR_FADE_OUT
// start the fades, GMP_TIMER moves them on by the frame time, GMP_DRAW_ITEM
// draws it (additive; opaque white when steady, else grey of alpha x 510).
void gmrLogoMessage(gmrLOGO* logo, uint32_t message);
