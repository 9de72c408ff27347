// The race finish: the finish screen over the dimmed race (the results
// table the referee refills every frame, the championship's prize and bonus,
// the end and restart buttons), and the race's record in the player profile:
// the best lap kept lap by lap, and a finished race written once when the
// finish screen ends the race (records per track and lap count, totals, the
// championship's prize and bonus), then saved.
// Depends on the player profiles (game/player), the race settings and table,
// the car records (distance, hits), the menu frame and controls, the face
// textures and the chat for the record texts.
// Errors: nothing is written without a profile, the local car or its race
// entry (0); a failed save is logged with the file's name and leaves the
// profile changed in memory. The results are refused (nothing shown) while
// the screen is not open; a layout key missing leaves a control where it
// was made (logged).
// Ownership: the profile stays the profile list's; the frame owns the
// screen's dialog and items, the race its table; the screen keeps pointers
// to its controls only while it is open.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_texts.h"

#include <cstdint>
#include <ctime>

struct fontFONT;
struct gmPLAYER;
struct gmPLAYER_RECORD;
struct raceCAR_INFO;
struct scnINSTANCE;

// ---- types -----------------------------------------------------------------

// What a race leaves for the profile, gathered from the race's state.
struct gmrRACERESULT {
  int32_t mode;   // game mode (GM_MODE_*)
  int32_t demo;   // a demo race: the profile stays untouched
  int32_t track;  // 0..GM_TRACK_COUNT - 1
  int32_t laps;   // the mode's lap count
  int32_t car;    // car type 0..GM_CAR_COUNT - 1
  int32_t place;  // 0-based
  float raceTime;
  float distance;     // driven by the car in the race
  int32_t prizes[3];  // the track's Place1..Place3
  int32_t bonus;      // the race's bonus money (championship)
};

// ---- constants -------------------------------------------------------------

// The championship's last track: winning it completes the championship.
constexpr int32_t UI_CHAMP_LAST_TRACK = 9;
// The bonus pays this much per second of lead and per hit.
constexpr int32_t UI_BONUS_PER_SECOND = 5;
constexpr int32_t UI_BONUS_PER_HIT = 5;

// ---- public functions ------------------------------------------------------

// The championship bonus: 5 x the whole seconds of lead (rounded to nearest)
// + 5 x hits, never above the third place's prize nor below 0.
int32_t gmrFinishBonus(float playerTime, float nextTime, int32_t hits, int32_t thirdPrize);
// The finish screen's bonus money of the current race (0 at its creation).
void gmrFinishSetBonus(int32_t bonus);
int32_t gmrFinishGetBonus();

// Whether the mode keeps the profile's best lap: modes 1..8 but the demo 6.
int32_t gmrModeKeepsBestLap(int32_t mode);
// A record stamped now: value, car type, the profile's entry of that car and
// the local date and time.
void gmrStampRecord(gmPLAYER_RECORD* record, const gmPLAYER* player, float value, int32_t car, const std::tm& now);

// Keeps a lap time as the track's best lap when it beats the record. 1 when
// written, 0 when not (no profile, bad track or car, another mode, a demo).
int32_t gmrRecordBestLap(gmPLAYER* player, const gmrRACERESULT& race, float lapTime, const std::tm& now);
// Writes a finished race into the profile (not saved). Bit 0: written; bit 1:
// a new race-time record; bit 2: the championship was completed. 0 for no
// profile, a demo race or a bad track or car. Lap counts outside 1..19 have
// no record slot: only the sums and totals change.
constexpr int32_t UI_RECORD_WRITTEN = 1, UI_RECORD_NEW_TIME = 2, UI_RECORD_CHAMP_WON = 4;
int32_t gmrRecordRace(gmPLAYER* player, const gmrRACERESULT& race, const std::tm& now);

// A network race's best race time into the track's record of its lap count
// (the race time, car type `car`, that car's entry of the profile, now);
// nothing is summed. 1 when it beat the record, 0 when not, for no profile,
// a bad track or car or a lap count without a record slot (outside 1..19).
int32_t gmrRecordBestRace(gmPLAYER* player, int32_t track, int32_t laps, float raceTime, int32_t car,
                          const std::tm& now);

// Saves the profile after a race; a failure is logged with the file's name.
// 1, or 0 when it could not be written.
int32_t gmrProfileSaveRace(gmPLAYER* player);

// The race referee's call on each lap of a local player: local player 0's
// best lap against the current profile, with its chat text. 0 when there is
// no profile, no local car or no race entry, else 1.
int32_t gmrProfileUpdateBestLap();
// The race into the current profile when the finish screen closes, its
// chat text and the save (a failure logged with the file's name). 1 when the
// race was written and saved, else 0.
int32_t gmrProfileStoreRace();

// A network race's end (its finish screen closing): with a current
// profile, the local car in the race table and no demo race, the local car's
// race time into the best race of the race's lap count as car type `car`
// (the lobby's), then the profile saved in any case. 1 when saved, else 0.
int32_t gmrProfileStoreBestRace(int32_t car);

// ---- finish screen -----------------------------------------------------------

// The layout section and controls (the descriptor list gmrDescFinish; the
// restart button is placed by code right of the end button, the bonus limit
// at a fixed rectangle).
#define UI_FINISH_SECTION "dlgFINISH"
constexpr int32_t UI_FINISH_END = 5900, UI_FINISH_RESTART = 5901, UI_FINISH_TABLE = 5902, UI_FINISH_BONUS = 5903,
                  UI_FINISH_LIMIT = 5904, UI_FINISH_LABEL = 5905, UI_FINISH_TOTAL = 5906,
                  UI_FINISH_CURRENCY = 5907, UI_FINISH_CASH = 5908;
constexpr int32_t UI_TEXT_FINISH_HEADS = 5;  // columns 2..6

// The results table: face, name, place, race time, gap to the player, best
// lap, average speed; a row per car of the race table (RACE_MAX_CARS).
constexpr int32_t UI_FINISH_COLUMNS = 7;
inline constexpr float UI_FINISH_WIDTHS[UI_FINISH_COLUMNS] = {0.07f, 0.23f, 0.15f, 0.15f, 0.15f, 0.15f, 0.1f};
constexpr uint32_t UI_FINISH_TABLE_STYLE = 0x500000;
constexpr float UI_FINISH_HEADER_HEIGHT = 0.12f;
constexpr float UI_FINISH_ROW_HEIGHT = 0.1f;  // until the layout's tableItemHeight
// The table's first rectangle: the screen less these margins.
constexpr float UI_FINISH_MARGIN = 0.1f, UI_FINISH_MARGIN_BOTTOM = 0.3f;
// A best lap shows clamped into 0..UI_FINISH_LAP_MAX seconds: 599.99 as
// written (the time texts cut the hundredths, and 599.99 as a float lies
// just below).
constexpr float UI_FINISH_LAP_MAX = 599.995f;
constexpr float UI_FINISH_KMH = 3.6f;  // m/s to km/h
// The bonus table: two rows of half its height, six columns; the restart
// button's gap right of the end button; the bonus limit's rectangle.
constexpr int32_t UI_FINISH_BONUS_COLUMNS = 6, UI_FINISH_BONUS_ROWS = 2;
constexpr float UI_FINISH_BONUS_ROW_HEIGHT = 0.5f;
constexpr float UI_FINISH_BUTTON_GAP = 0.01875f;
inline constexpr gmpRECT UI_FINISH_LIMIT_RECT{0.0f, 0.7416667f, 1.0f, 0.80833334f};
// The prize line's statics stand this many pixels apart from the total.
constexpr float UI_FINISH_LINE_GAP = 10.0f;
// Drawing: the layer over the race, the face's proportions in its cell.
constexpr uint32_t UI_FINISH_SHADE = 0x7F000020;
constexpr float UI_FINISH_FACE_WIDTH = 0.5948276f, UI_FINISH_FACE_HEIGHT = 1.6811594f;

// The screen procedure (pushed in gmrInRaceFrameProc with it as the push
// parameter, flags 0). Its end button (and Esc) ends the race: the screen
// goes, the race is written into the profile and the map unloads to the
// mode's menus; its restart button (not in a championship race) races again
// without writing the profile. Pushed by the "LevelFinish" script's ShowTable.
int32_t gmrScrFinish(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// The referee's call every frame with its table sorted by place (at most
// six entries): the network modes have a finish screen of their own, every
// other mode fills this one.
void gmrFinishSetResults(int32_t count, const raceCAR_INFO* entries);
// Fills the results table (and in a championship race the prize and bonus);
// nothing while the finish screen is not open. Rows are added up to the
// count and kept; rows past it go.
void gmrFinishFillResults(int32_t count, const raceCAR_INFO* entries);
// The results' columns 1..6 of one row, shared with the network finish
// screen: the car's name, the place (row + 1), the race time, the best lap
// clamped into 0..UI_FINISH_LAP_MAX, the average speed in km/h; and column
// 4, the gap to the local player's entry `own` (its own row: text 41306;
// none without one: empty).
void gmrFinishFillRow(gmpADDRESS* table, int32_t row, const raceCAR_INFO& entry, fontFONT* font);
void gmrFinishFillGap(gmpADDRESS* table, int32_t row, const raceCAR_INFO& entry, const raceCAR_INFO* own,
                      fontFONT* font);
// The screen's dialog while it is open, else null.
gmpDIALOG* gmrFinishDialog();
// The fonts the screen writes with: the game's small, large and digit fonts,
// unless a test put others in (all null puts the game's back).
void gmrFinishSetFonts(fontFONT* small, fontFONT* large, fontFONT* digits);
