// The game manager's race interface: the interface's bitmap fonts and the
// racers' cube map. The cockpit's timed messages are in game/gm_messages.h.
// Depends on the font and texture modules (records through pointers).
// Errors: null while a font does not exist.
// Ownership: the manager owns the fonts; callers borrow them.
// Threads: main thread only.
#pragma once

#include <cstdint>

struct txmTEXTURE;

// ---- fonts and in-race interface -------------------------------------------
// The interface's three bitmap fonts and the race controls exist from game
// event 16 (start-up stage 93) to event 27. The fonts belong to the game
// manager: callers borrow them and never free them.

struct fontFONT;

enum gmFONT : int32_t {
  GM_FONT_DIGITS = 0,  // the cockpit's numbers, "0123456789:'/.,"
  GM_FONT_SMALL = 1,   // the small text font: the interface font
  GM_FONT_LARGE = 2,   // the large text font
  GM_FONT_COUNT = 3,
};
// The in-race controls (event 16), found by class and number, and the
// system interface addresses the render system creates; the race HUD and
// the root screen hold them as items.
constexpr int32_t GM_CONSOLE_NUMBER = 10000;    // '&CON'
constexpr int32_t GM_MESSAGES_NUMBER = 10001;   // '&MSG'
constexpr int32_t GM_DESKTOP_NUMBER = 10002;    // '&DSK'
constexpr int32_t GM_STATSCENE_NUMBER = 10003;  // the engine's static scene renderer
constexpr int32_t GM_COCKPIT_NUMBER = 10004;
constexpr int32_t GM_SPLIT_COCKPIT_NUMBER = 10005;
constexpr int32_t GM_MINIMAP_NUMBER = 10006;  // and the second, 10007
constexpr int32_t GM_CHAT_NUMBER = 10009;

// Null while the font does not exist, and for a kind outside the three.
fontFONT* gmGetFont(int32_t kind);
// The interface's layouts are made for a screen this many pixels high (the
// interface's reference screen). On a lower screen the three fonts shrink
// with it, so that every text takes the share of its place it takes there;
// on a higher one they keep their size (a bitmap grows blurred). Set for
// the screen's height when the fonts are made and whenever the display
// changes size.
constexpr int32_t GM_FONT_REF_HEIGHT = 600;
void gmFitFontsToScreen(int32_t height);
// The render system's own font ("English"); null outside its life.
fontFONT* gmGetSystemFont();

// The racers' environment cube map ("cubemap_racer"), or null.
txmTEXTURE* gmGetRacerCubeMap();
