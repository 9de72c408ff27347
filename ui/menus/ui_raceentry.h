// The race entry: the screen over the championship screen before a paid
// championship race. It shows the field (the player and the track's
// championship opponents with their faces, cars and upgrade levels), the
// track, the entry fee, the first prize and the money left after the fee;
// its race button pays the fee, saves the profile and loads the track, its
// back button and Esc leave without paying.
// Depends on the player profiles and faces (game/player/), the track prices
// and opponent tables (race/), the map loader, the menu frame and the
// table, static and message box button controls.
// Errors: the screen answers 0 from its creation when a control cannot be
// made; a layout key missing leaves the controls where they were made
// (logged). The fee is taken only while the cash covers it, else the
// cash-short notice shows and nothing is paid; a failed profile save is
// logged with the file's name and the race still starts.
// Ownership: the table's rows point at the face textures of the face slots,
// which outlive the screen.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_texts.h"
#include "ui/menus/ui_menus.h"

#include <cstdint>

struct fontFONT;
struct gmrCELLDRAW;

// ---- controls and texts --------------------------------------------------------

// The screen's layout section and controls (the descriptor list gmrDescRaceEntry).
#define UI_RACEENTRY_SECTION "dlgCHRACE"
constexpr int32_t UI_RACEENTRY_RACE = 3300, UI_RACEENTRY_BACK = 3301, UI_RACEENTRY_TABLE = 3302,
                  UI_RACEENTRY_TRACK = 3303, UI_RACEENTRY_FEE = 3304, UI_RACEENTRY_PRIZE = 3305,
                  UI_RACEENTRY_REMAINDER = 3306;

// The table: face, name, car, resonator, boost, tires; the last column takes
// what the others leave.
constexpr int32_t UI_RACEENTRY_COLUMNS = 6;
inline constexpr float UI_RACEENTRY_WIDTHS[UI_RACEENTRY_COLUMNS] = {0.1f, 0.19f, 0.17f, 0.18f, 0.18f, 0.18f};
constexpr uint32_t UI_RACEENTRY_TABLE_STYLE = 0x500000;
constexpr float UI_RACEENTRY_HEADER_HEIGHT = 0.1f;
// The face picture's shape in its cell: width at most this share of the
// height, height at most this share of the width.
constexpr float UI_RACEENTRY_FACE_ASPECT = 0.5948276f, UI_RACEENTRY_FACE_TALL = 1.6811594f;
// The dark layer over the screens below, and the frame panel's rectangle
// (layout keys UI_KEY_RECT_FRAME of the section, 800 x 600 units).
constexpr uint32_t UI_RACEENTRY_SHADE = 0x7F000020;

// The map's entry points: the championship's last track has its own.
#define UI_ENTRY_RACE "RaceEntry"
#define UI_ENTRY_CHAMPIONSHIP "ChampionshipEntry"
constexpr int32_t UI_RACEENTRY_OWN_ENTRY_TRACK = 9;

// ---- screen --------------------------------------------------------------------

// The screen procedure, run in gmrInRaceFrameProc (pushed with flags 4) over
// the championship screen, with game mode 5 set.
int32_t gmrScrRaceEntry(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self);
// The racer table filled again: row 0 the current profile (face slot 0),
// then each opponent 1..5 that runs championship races on the current track
// and whose record reads (its face put in slot i). The rows' data are the
// face textures. 0 without the table.
int32_t gmrRaceEntryFillTable(gmpDIALOG* dialog);
// Draws a row's face into its cell (column 0, a row with a texture); 1 when
// drawn.
int32_t gmrRaceEntryDrawFace(gmpADDRESS* table, const gmrCELLDRAW* cell);
// The entry point of the track's map.
const char* gmrRaceEntryPoint(int32_t track);
// The fonts the screen writes with: the game's small and large fonts, unless
// a test put others in (null puts the game's back).
void gmrRaceEntrySetFonts(fontFONT* small, fontFONT* large);
