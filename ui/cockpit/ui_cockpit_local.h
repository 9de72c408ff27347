// Internals of the cockpit shared by its files: the module state every
// '&CCK' address reads, the layout values and the drawing steps of the slot,
// the standings list and the split screen.
#pragma once

#include "ui/cockpit/ui_cockpit.h"

#include "engine/r2d/r2d.h"
#include "math/r3d.h"

struct carSETUP;
struct objINSTANCE;
struct txmTEXTURE;

// ---- types -----------------------------------------------------------------

struct gmrCOCKPITRECORD {
  carSETUP* setup;  // null: the car has none and the row is skipped
  int32_t place;
  float raceTime;
  float gap;
};

// Layout values: X in fractions of the width, Y of the height, per slot.
struct gmrCOCKPITLAYOUT {
  r2dV placePos[UI_COCKPIT_SLOTS];
  r2dV lapPos[UI_COCKPIT_SLOTS];
  r2dV lapNumPos[UI_COCKPIT_SLOTS];
  float msgOffsetY[UI_COCKPIT_SLOTS];
  float splitUzelPosX;
  float timeLapBlinkInSec;
  float timeTotalPosY[2];  // slots 0 and 1
  float timeLapPosY[UI_COCKPIT_SLOTS];
};

struct gmrCOCKPIT {
  gmrCOCKPITSLOT slots[UI_COCKPIT_SLOTS];
  float totalTime;
  float raceClock;  // seconds since the start; -1 before it
  int32_t wrongWay[UI_COCKPIT_PLAYERS];
  int32_t listCount;
  gmrCOCKPITRECORD list[UI_COCKPIT_LIST_MAX];
  float listBlink;  // 0..4 s
  gmrCOCKPITLAYOUT layout;
  txmTEXTURE* places[UI_COCKPIT_PLACES];
  txmTEXTURE* lap;
  txmTEXTURE* messages[GM_COCKPIT_MESSAGES];
  txmTEXTURE* knot;
  txmTEXTURE* arrows;
  scnINSTANCE* arrow;
  objINSTANCE* arrowParts[2];
  r3dM arrowLocal;  // the model's first node (below the placement root) as the map made it
  r3dCamera* arrowCamera;
  r3dCamera* viewCamera;
  fontFONT* digits;  // tests' fonts; null: the game's
  fontFONT* text;
  scnSCENE* scene;        // tests' scene; null: the game's
  gmrCOCKPITGUIDE guide;  // tests' guidance; null: the race's
};

// ---- state -----------------------------------------------------------------

extern gmrCOCKPIT _gmrCockpit;

// ---- internal functions ----------------------------------------------------

// The fonts in use.
fontFONT* _gmrCockpitDigitFont();
fontFONT* _gmrCockpitTextFont();
// The screen in pixels.
float _gmrCockpitW();
float _gmrCockpitH();
// Text in a rectangle of fractions of the screen, or of pixels.
void _gmrCockpitText(fontFONT* font, const char* text, const r2dRECT& rect, uint32_t flags, uint32_t colour);
void _gmrCockpitTextPix(fontFONT* font, const char* text, const r2dRECT& px, uint32_t flags, uint32_t colour);
// The user's choice of the arrow pointing straight at the next gate (1) over
// the guide's (0), read every frame.
int32_t _gmrCockpitDirectArrow();
// One slot (row -1: slot 0; 0: slot 1; 1: slot 2).
void _gmrCockpitDrawPlayer(int32_t row);
// The standings list of slot 0 (gmr_cockpit_list.cpp).
void _gmrCockpitDrawList();
// The split screen: knot, strip and both players' slots (gmr_cockpit_split.cpp).
void _gmrCockpitDrawSplit();
