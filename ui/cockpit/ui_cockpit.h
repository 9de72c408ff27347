// The race cockpit '&CCK': the overlay over the running race with the local
// players' place, lap and clocks, the last lap time, timed picture messages
// by priority, the standings list, the split-screen knot and progress strip
// and the 3D arrow towards the next checkpoint. One cockpit per program: its
// state is module state that every '&CCK' address shares.
// Depends on the game manager (players, cameras, modes, fonts, settings and
// the layout store), the race table and guidance, the cars' records, the
// texture manager, scene objects, the renderer and the 2D and font drawing.
// Errors: the setters ignore players and ids out of range; a map start
// without the arrow or the split textures is logged and refused (0).
// Ownership: the scene owns the arrow object; the module owns its cameras;
// textures and fonts are borrowed.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_messages.h"

#include <cstdint>

struct fontFONT;
struct raceCAR_INFO;
struct r3dCamera;
struct scnSCENE;

// ---- ids, textures and sizes ---------------------------------------------------

// Display slots: the single screen (player 0), player 0 and player 1 in
// split screen.
constexpr int32_t UI_COCKPIT_SLOTS = 3;
constexpr int32_t UI_COCKPIT_PLAYERS = 2;
constexpr int32_t UI_COCKPIT_LIST_MAX = 6;  // standings rows
constexpr int32_t UI_COCKPIT_PLACES = 6;    // "place1".."place6"

// The timed picture messages ("signs") are named in game/gm_messages.h
// (GM_COCKPIT_*, ids 0..GM_COCKPIT_MESSAGES - 1, GM_COCKPIT_NONE none).

// The message rows: texture, region of it, width in units of an 800-wide
// screen (every message is UI_SIGN_HEIGHT of a 600-high one), priority.
struct gmrCOCKPITMSG {
  const char* texture;
  float u0, v0, u1, v1;
  float width;
  uint32_t priority;
};
constexpr float UI_SIGN_HEIGHT = 128.0f;
extern const gmrCOCKPITMSG gmrCockpitMessages[GM_COCKPIT_MESSAGES];

// How the cockpit starts its own messages each frame: show time, pause after
// and mode of the signal-lost, hit and wrong-way messages.
constexpr float UI_SIGN_CAR_SHOW = 1.0f;
constexpr float UI_SIGN_WRONG_WAY_SHOW = 1.5f;
constexpr float UI_SIGN_WRONG_WAY_PAUSE = 4.0f;
constexpr float UI_SIGN_ZOOM_TIME = 0.8f;  // a zoomed message grows for at most this long
constexpr float UI_LAP_TIME_SHOW = 5.0f;   // the last lap time shows this long
constexpr float UI_DEMO_TEXT_TIME = 10.0f;

#define UI_TEX_PLACE "place%d"
#define UI_TEX_LAP "lap"
#define UI_TEX_SPLIT_KNOT "split_uzel"
#define UI_TEX_SPLIT_ARROWS "split_arrows"
// The map's arrow prototype and its two coloured parts.
#define UI_COCKPIT_ARROW "Arrow"
#define UI_COCKPIT_ARROW_PART1 "extru9"
#define UI_COCKPIT_ARROW_PART2 "extru9_3"

// The user settings (store 0) of the standings list, the mini-maps and the
// arrow (the overtaking markers follow the arrow's). The layout's sections
// and keys (store 3) are ui/desc/ui_desc.h's.
#define UI_COCKPIT_SETTINGS "Cockpit"
#define UI_COCKPIT_SHOW_LIST "ShowList"
#define UI_COCKPIT_SHOW_MAP "ShowMap"
#define UI_COCKPIT_DIRECT_ARROW "DirectArrow"

// The standings list's box (fractions of the screen) and its measures in
// pixels at widths above UI_LIST_NARROW_WIDTH and at or below it.
constexpr float UI_LIST_LEFT = 0.01375f, UI_LIST_TOP = 0.1316667f, UI_LIST_RIGHT = 0.22125f,
                UI_LIST_BOTTOM = 0.4083333f;
constexpr int32_t UI_LIST_NARROW_WIDTH = 640;
constexpr float UI_LIST_INDENT = 23.0f;
constexpr float UI_LIST_TIME_WIDE = 70.0f, UI_LIST_TIME_NARROW = 50.0f;
constexpr float UI_LIST_TOP_WIDE = 10.0f, UI_LIST_TOP_NARROW = 4.0f;
constexpr float UI_LIST_BOTTOM_INSET = 10.0f;
constexpr float UI_LIST_ROW_WIDE = 23.0f, UI_LIST_ROW_NARROW = 19.0f;
constexpr float UI_LIST_ROW_HEIGHT = 19.0f;  // a row drawn needs this much above the area's bottom
constexpr float UI_LIST_GAP_MAX = 599.999f;
constexpr float UI_LIST_NO_GAP = -1000000.0f;  // below it a car has no comparable time
constexpr uint32_t UI_LIST_GREY = 0xFF7F7F7Fu;
#define UI_LIST_NO_TIME "---"

// ---- the class and its setters ---------------------------------------------------

// The handler of the class '&CCK' (both addresses of the race interface).
int32_t gmrCockpitProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self);

// Starts message `message` (-1 clears) in the slots of `player` (0: slots 0
// and 1; 1: slot 2): a slot showing the same id keeps it running; a shown
// message of higher priority is kept; else the slot shows it for showTime
// seconds and stays taken pauseAfter more; mode 1 zooms it in.
void gmrCockpitShowMessage(int32_t player, int32_t message, float showTime, float pauseAfter, int32_t mode);
// The last lap time shown for UI_LAP_TIME_SHOW seconds (player 0, or any
// other value for player 1).
void gmrCockpitShowLapTime(int32_t player, float time);
// One race-table entry of a local player: its place, lap and lap time; the
// race time raises the total.
void gmrCockpitSetStanding(const raceCAR_INFO* entry, int32_t player);
// The whole race table in place order for the standings list (at most
// UI_COCKPIT_LIST_MAX entries are taken); the gaps are corrected against
// local player 0's car. The interface table's order: (table, count).
void gmrCockpitSetRaceList(const raceCAR_INFO* table, int32_t count);
void gmrCockpitSetWrongWay(int32_t player, int32_t wrongWay);
// The scene scripts' Show3 calls it; nothing on the cockpit depends on it.
void gmrCockpitRestartTimer();

// ---- tests -----------------------------------------------------------------------

// A slot's message state, the standings list's records and the race clock.
struct gmrCOCKPITSLOT {
  int32_t place, lap;
  float lapTime, lastLapTime, lastLapShow;
  int32_t message;
  float msgRemaining, msgPause, msgDuration;
  int32_t msgMode, msgFirst;
};
const gmrCOCKPITSLOT* gmrCockpitSlot(int32_t slot);  // null out of range
int32_t gmrCockpitListCount();
// Record n's place, race time and gap; 0 out of range.
int32_t gmrCockpitListRecord(int32_t n, int32_t* place, float* raceTime, float* gap);
float gmrCockpitRaceClock();
float gmrCockpitTotalTime();
// The fonts drawn with (null: the game's digit and interface fonts) and the
// scene the map start looks for the arrow in (null: the game's).
void gmrCockpitSetFonts(fontFONT* digits, fontFONT* text);
void gmrCockpitSetScene(scnSCENE* scene);
// The guidance the arrow follows, in raceGuideGet's form (null: the race's).
using gmrCOCKPITGUIDE = int32_t (*)(int32_t player, float* angle, float* second, float* progress, float* alpha,
                                    int32_t* visible);
void gmrCockpitSetGuide(gmrCOCKPITGUIDE guide);
// The arrow's camera (null outside an address's life) and the arrow object
// (null outside a map).
r3dCamera* gmrCockpitArrowCamera();
struct scnINSTANCE;
scnINSTANCE* gmrCockpitArrow();
