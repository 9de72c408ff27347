// The statistics page: the third tab of the single-race, time-trial and
// championship screens. For the current track it ranks every player profile
// by one record of its track entry (championship money, best lap, or race
// time over 3, 5 or 7 laps) with the car that made it.
// Depends on the player profiles (game/player/), the race choice, the menu
// frame's page steps and the table, enumeration, static and shot list.
// Errors: the page procedure answers 0 when its controls cannot be made; a
// layout key missing leaves a control where it was made (logged). Records
// come from profile files: a value that is not a number, or empty, counts as
// no record.
// Ownership: the page stores nothing; the rows point at the profile list's
// profiles, which outlive the page.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_texts.h"

#include <cstdint>

struct fontFONT;
struct gmPLAYER;
struct gmPLAYER_RECORD;

// ---- kinds ---------------------------------------------------------------------
// Enum item values of the statistic kinds. Money is offered only while the
// championship screen runs (gmPlayerGetChampionshipRunning).
constexpr int32_t UI_STAT_MONEY = 0, UI_STAT_BEST_LAP = 1, UI_STAT_LAPS3 = 2, UI_STAT_LAPS5 = 3, UI_STAT_LAPS7 = 4;
constexpr int32_t UI_STAT_KINDS = 5;
static_assert(sizeof UI_TEXT_STAT_VALUE_HEAD / sizeof UI_TEXT_STAT_VALUE_HEAD[0] ==
              UI_STAT_KINDS);                                                            // game/gm_texts.h
static_assert(sizeof UI_TEXT_STAT_ITEM / sizeof UI_TEXT_STAT_ITEM[0] == UI_STAT_KINDS);  // game/gm_texts.h

// The page's layout section and controls (the descriptor list gmrDescStat).
#define UI_STAT_SECTION "dlgSTAT"
constexpr int32_t UI_STAT_TRACK_NAME = 2900, UI_STAT_TRACK_INFO = 2901, UI_STAT_SHOT = 2902, UI_STAT_KIND = 2903,
                  UI_STAT_LABEL = 2904, UI_STAT_TABLE = 2905, UI_STAT_SCROLL = 2906, UI_STAT_CLOSED = 2907;
// The table: columns name, value, car.
constexpr int32_t UI_STAT_COLUMNS = 3;
inline constexpr float UI_STAT_WIDTHS[UI_STAT_COLUMNS] = {0.34f, 0.3f, 0.36f};
constexpr uint32_t UI_STAT_TABLE_STYLE = 0x500000;
constexpr float UI_STAT_HEADER_HEIGHT = 0.12f, UI_STAT_ROW_HEIGHT = 0.1f, UI_STAT_SCROLL_WIDTH = 0.04f;

// ---- records and ranking ---------------------------------------------------------

// A time of this many seconds or more is no record (times only: money
// above it is real).
constexpr float UI_STAT_TIME_LIMIT = 10000.0f;

// The kind's record in the profile's entry of the track 0..9; null for a bad
// profile, track or kind.
const gmPLAYER_RECORD* gmrStatRecord(const gmPLAYER* profile, int32_t track, int32_t kind);
// 1 when the record holds a value to show: not empty (within a relative 1e-6
// of GM_PLAYER_NO_RECORD), a number, and for the time kinds within
// 0..UI_STAT_TIME_LIMIT. 0 for a null record.
int32_t gmrStatHasRecord(const gmPLAYER_RECORD* record, int32_t kind);
// A money record's value as an integer, clamped into the int range.
int32_t gmrStatMoney(const gmPLAYER_RECORD* record);
// The table's order of two profiles for the track and kind: below 0 when a
// goes first. Records first (money larger first, times smaller first), then
// the profiles without one; equal values by name without case.
int32_t gmrStatCompare(const gmPLAYER* a, const gmPLAYER* b, int32_t track, int32_t kind);
// The profiles ordered in place by gmrStatCompare (equal ones keep their order).
void gmrStatRank(const gmPLAYER** profiles, int32_t count, int32_t track, int32_t kind);

// ---- page --------------------------------------------------------------------------

// The page procedure (a gmrPAGEPROC: user data is the screen dialog).
int32_t gmrPageStatistics(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                          gmpADDRESS* self);
// Column 1's header and the value and car of every row for the kind, then
// the rows sorted. 0 for a dialog without the page's table or a bad kind.
int32_t gmrStatShowKind(gmpDIALOG* dialog, int32_t kind);
// The fonts the page writes with: the game's small and large fonts, unless
// a test put others in (null puts the game's back).
void gmrStatSetFonts(fontFONT* small, fontFONT* large);
