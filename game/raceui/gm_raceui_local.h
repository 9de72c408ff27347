// Internals of the game manager's race interface shared between the files of
// game/raceui/: the fonts' life and the root dialog of the race.
// Not for other folders: they use game/gm_local.h or the faces.
#pragma once

#include "game/gm_local.h"

// ---- fonts and in-race interface ----
// The three fonts: 1, or 0 (the text fonts freed, the digits font kept
// until gmTermFonts). The digits page is the texture DROVAK_FONT_DIGITS_PAGE,
// which must hold its source picture (the database's; without one it is
// loaded from the texture paths); the text pages are those of
// game/gamedata.h (a page without its character list is skipped).
int32_t gmInitFonts();
void gmTermFonts();
constexpr int32_t GM_FONT_LIST_MAX = 4096;  // bytes of a page's character list
