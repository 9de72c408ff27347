// The checks of a screen as a player meets it, on the running game's own
// frames, shared by the menus' tour and the main road's finish screen:
//  - the texts it asked the language table for are all there (the table
//    counts the lookups of absent ids);
//  - no two of its controls overlap unless the descriptor lists give them
//    one stem (a control shown in place of the other) or neither is laid
//    out from the layout;
//  - a table's rows stand apart on the frame: the table's area read back
//    holds a band of text ink per row, each no taller than a row.
// With DROVAK_TOUR_FRAMES naming a folder, every screen looked at is written
// there as a PNG file, for a person to look at. Also what the finish screen
// shows and its frame's panel, and the profile's record read back from
// memory and from its file, as the roads that race read them.
// Depends on the interface's descriptors, controls and screens, the game's
// frame read-back and the race's referee table.
// Errors: what a check finds is kept as a line of the findings; nothing
// fails by itself. Ownership: the findings are the caller's. Threads: main
// thread only, while the game runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/messages/gmp.h"
#include "game/player/gm_player.h"
#include "race/race.h"
#include "testing/textcheck.h"

namespace drovak::testing {

struct ScreenFindings {
  std::vector<std::string> visited;   // screens looked at, in order
  std::vector<std::string> problems;  // one line each
  std::vector<std::string> misses;    // "screen: id"
};

// A control drawn as a frame around others (the options' quick-chat
// frame, around its heading and texts): controls and texts lie inside it.
bool framesOthers(const gmpADDRESS* control);

// The running game's string table counts what it lacks (it is asked for an
// id no table has); then the count starts afresh, so that the next look
// sees only what came after. False when that lookup was not counted.
bool startCountingMisses();

// The common checks of `dialog` shown as the screen `name`: its controls
// that overlap, and the texts asked for and absent since the last look (the
// count starts afresh).
void lookAtScreen(const std::string& name, gmpDIALOG* dialog, ScreenFindings* found);

// The texts a frame of `name` drew (a TextWatch's take of that frame), with
// the top dialog as it stands: testing/textcheck.h's checks.
void lookAtTexts(const std::string& name, const std::vector<DrawnText>& texts, ScreenFindings* found);

// The table `id` of `dialog`: its shown rows (at least `atLeast`) apart on
// the frame, each band of ink no taller than the table's row height (the
// layout's key `rowKey` of `section`, a share of the table's height).
void lookAtTableRows(const std::string& name, gmpDIALOG* dialog, int32_t id, int32_t atLeast, const char* section,
                     const char* rowKey, ScreenFindings* found);

// The finish screen `dialog` as the screen "finish": the common checks and
// the results' rows apart, one a car of the referee's table.
void lookAtFinishScreen(gmpDIALOG* dialog, ScreenFindings* found);

// The lines, each on a line of its own and indented, for a failure's text.
std::string findingLines(const std::vector<std::string>& lines);

// ---- the finish screen and the profile read back ----------------------------------

// The finish screen's results as it shows them: the referee's table, the
// results table's rows, its selection and every cell ("(none)" for a cell
// without text), and the row of `player` (its index in the referee's table,
// which the screen lists in order) with its referee entry.
struct FinishResults {
  bool taken = false;  // the finish screen was up
  bool onTop = false;  // and the top dialog
  int32_t raceCount = -1, rows = -1, selected = -1, playerRow = -1;
  raceCAR_INFO entry{};                         // the player's, when playerRow >= 0
  std::vector<std::vector<std::string>> cells;  // [row][column]
  // The cell, or "(none)" out of range.
  std::string cell(int32_t row, int32_t column) const;
};
FinishResults readFinishResults(const scnINSTANCE* player);

// The finish screen's frame: a pixel inside the frame rectangle the
// layout's rectFrame keys place (right of the controls' column), one in the
// margin left of it, and the panel picture's middle texel; the first should
// be the panel's flat colour, the second not.
struct FinishPanel {
  bool taken = false;
  uint32_t inside = 0, outside = 0, panel = 0;
};
FinishPanel probeFinishPanel();

// The current profile's record of `track` and its cash, in memory and as
// its file holds them.
struct TrackRecord {
  bool taken = false, fileRead = false;
  gmPLAYER_TRACK memory{}, file{};
  int32_t cash = -1, fileCash = -1;
};
TrackRecord readTrackRecord(int32_t track);

}  // namespace drovak::testing
