// The two-player screen and its race page: the page table (race,
// controllers, keys), the split-screen choice read when the screen opens and
// written when it closes (with both players' bindings, so that a crash
// later keeps them), the race page's mode, laps or distance and track.
// Depends on the split-screen choice and the game mode, the menu frame,
// the controls, the option pages and the track texts.
#include "ui/twoplayer/ui_twoplayer.h"

#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "game/gm.h"
#include "game/raceui/gm_raceui.h"
#include "race/race.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/options/ui_opt_control.h"
#include "ui/texts/ui_texts.h"

#include <cstdint>
#include <iterator>

// ---- state -----------------------------------------------------------------

namespace {

// Runs the two-player screen as a frame around one current page, and supplies the race page
// itself. gmrScrTwoPlayers reads the stored choice, sets the game mode from it and passes the
// messages it does not handle to the current page through g_pages. The race page loads the choice
// into its enums and writes it back when it closes, when it is told to store and when another
// screen opens. The track is the exception, as trackChange sets it at once. On closing, the page
// has to finish before the choice is written out.
constexpr gmrPAGEPROC kPages[UI_TWO_TABS] = {gmrPageTwoPlayersRace, gmrPageOptControls, gmrPageOptKeys};
constexpr uint32_t kWhite = 0xFFFFFF, kDim = 0xD0D0D0;
constexpr uint32_t kHeading = FONT_BOTTOM | FONT_PROPORTIONAL;  // 0x200001
constexpr uint32_t kCentred = FONT_BOTTOM | FONT_CENTER | FONT_PROPORTIONAL;
constexpr float kSplit = 0.5f;
constexpr int32_t kArrowMark = 1, kItemMax = 64;
// The statics that follow their enum's focus: {enum, static}.
constexpr int32_t kFocusPairs[][2] = {{UI_TWO_TRACK, UI_TWO_TRACK_NAME},
                                      {UI_TWO_TRACK, UI_TWO_TRACK_INFO},
                                      {UI_TWO_MODE, UI_TWO_MODE_TEXT},
                                      {UI_TWO_MODE, UI_TWO_EXPLAIN}};

// The last field, current, is compared with button ids in onButton, so it holds a tab's id and not
// an index into kPages. It is 0 before a page starts and again after the screen closes.
gmrPAGES g_pages{kPages, UI_TWO_TABS, UI_TWO_TAB_RACE, 0};
// A track's position in the shot list, or -1 for a track without a shot. Filled by create and read
// by trackChange.
int32_t g_shotOf[GM_TRACK_COUNT];

// ---- internal functions ----------------------------------------------------

bool isTab(int32_t id) { return id >= UI_TWO_TAB_RACE && id < UI_TWO_TAB_RACE + UI_TWO_TABS; }
gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) {
  return d ? gmpDlgFindItem(d, classId, id) : nullptr;
}
gmpADDRESS* enumOf(gmpDIALOG* d, int32_t id) { return item(d, GM_CLASS_ENUM, id); }
gmpADDRESS* staticOf(gmpDIALOG* d, int32_t id) { return item(d, GM_CLASS_STATIC, id); }
// The value given to gmrEnumAddItem, which need not equal the item's index.
int32_t chosenValue(gmpADDRESS* e) { return gmrEnumGetValue(e, gmrEnumGetCurrent(e)); }

// Tab stop and enabled state change together, so that the keyboard focus cannot stop on a disabled
// control. A null control is ignored.
void setUsable(gmpDIALOG* d, gmpADDRESS* a, bool on) {
  if (!a) return;
  gmpDlgSetTabStop(d, a, on ? 1 : 0);
  gmpEnableAddress(a, on ? 1 : 0);
}

// ---- race page ----

uint32_t flagsOf(const gmrCTRLDESC& c) {
  if (c.classId == GM_CLASS_ENUM) return UI_ITEM_FOCUSABLE;
  return c.classId == GM_CLASS_SHOTLIST ? UI_ITEM_NOFOCUS : UI_ITEM_SHOWN;
}

// On false some controls may already exist; raceInit removes them.
bool create(gmpDIALOG* d) {
  for (const gmrCTRLDESC* c = gmrDescTwoPlayersRace; c->layout; ++c)
    if (!gmrCreateControl(d, c, flagsOf(*c))) return false;
  fontFONT* large = gmGetFont(GM_FONT_LARGE);
  fontFONT* small = gmGetFont(GM_FONT_SMALL);
  gmpADDRESS* mode = enumOf(d, UI_TWO_MODE);
  gmrEnumSetup(mode, UI_TEXT_TWO_MODE_CAPTION, large, kSplit, kArrowMark);
  gmrEnumAddItem(mode, UI_TEXT_TWO_LAPS_MODE, UI_TWO_MODE_LAPS);
  gmrEnumAddItem(mode, UI_TEXT_TWO_DIST_MODE, UI_TWO_MODE_DIST);
  gmpADDRESS* laps = enumOf(d, UI_TWO_LAPS);
  gmrEnumSetup(laps, UI_TEXT_TWO_LAPS_CAPTION, large, kSplit, kArrowMark);
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(UI_TWO_LAP_COUNTS)); ++i) {
    char text[kItemMax];
    gmrFormatText(text, sizeof text, UI_TEXT_TWO_LAPS_ITEM, "%d", UI_TWO_LAP_COUNTS[i]);
    gmrEnumAddItem(laps, reinterpret_cast<vekPtrInt>(text), i);
  }
  gmpADDRESS* dist = enumOf(d, UI_TWO_DIST);
  gmrEnumSetup(dist, UI_TEXT_TWO_DIST_CAPTION, large, kSplit, kArrowMark);
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(UI_TWO_DISTANCES)); ++i) {
    char text[kItemMax];
    gmrFormatText(text, sizeof text, UI_TEXT_TWO_DIST_ITEM, "%d", UI_TWO_DISTANCES[i]);
    gmrEnumAddItem(dist, reinterpret_cast<vekPtrInt>(text), i);
  }
  setUsable(d, dist, false);
  gmrStaticSetStyle(staticOf(d, UI_TWO_MODE_TEXT), large, kHeading, kDim, 0);
  gmrStaticSetStyle(staticOf(d, UI_TWO_EXPLAIN), small, FONT_PROPORTIONAL, kWhite, 0);
  gmrStaticSetStyle(staticOf(d, UI_TWO_TRACK_NAME), large, kCentred | kHeading, kWhite, 0);
  gmrStaticSetStyle(staticOf(d, UI_TWO_TRACK_INFO), small, FONT_PROPORTIONAL, kWhite, 0);
  gmpADDRESS* tracks = enumOf(d, UI_TWO_TRACK);
  gmrEnumSetup(tracks, reinterpret_cast<vekPtrInt>(""), large, 0.0f, kArrowMark);
  gmpADDRESS* shots = item(d, GM_CLASS_SHOTLIST, UI_TWO_SHOTS);
  // Counts the shots really added, so list positions stay dense when a track has none: with shots
  // for tracks 0 and 2 only, g_shotOf begins 0, -1, 1.
  int32_t shown = 0;
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track) {
    gmrEnumAddItem(tracks, reinterpret_cast<vekPtrInt>(""), track);
    char name[GM_TRACK_NAME_MAX] = "";
    g_shotOf[track] = -1;
    if (gmGetTrackShotName(track, 0, name) && gmrShotListAddByName(shots, nullptr, name, track))
      g_shotOf[track] = shown++;
  }
  return true;
}

// Brings the page in line with the mode enum: one of the two value enums is usable at a time, and
// both texts follow. Nothing is saved here; store does that.
void modeChange(gmpDIALOG* d) {
  const bool laps = chosenValue(enumOf(d, UI_TWO_MODE)) == UI_TWO_MODE_LAPS;
  setUsable(d, enumOf(d, UI_TWO_LAPS), laps);
  setUsable(d, enumOf(d, UI_TWO_DIST), !laps);
  gmrStaticSetText(staticOf(d, UI_TWO_MODE_TEXT), laps ? UI_TEXT_TWO_LAPS_MODE : UI_TEXT_TWO_DIST_MODE);
  gmrStaticSetText(staticOf(d, UI_TWO_EXPLAIN), laps ? UI_TEXT_TWO_LAPS_EXPLAIN : UI_TEXT_TWO_DIST_EXPLAIN);
}

// Works for a user's change and for load, which differ only in the last argument to the shot list.
// A value outside the track range changes nothing.
void trackChange(gmpDIALOG* d, bool loading) {
  const int32_t track = chosenValue(enumOf(d, UI_TWO_TRACK));
  if (track < 0 || track >= GM_TRACK_COUNT) return;
  // A track without a shot leaves the picture as it is, while its name and description still
  // change.
  if (g_shotOf[track] >= 0)
    gmrShotListSetCurrent(item(d, GM_CLASS_SHOTLIST, UI_TWO_SHOTS), g_shotOf[track], loading ? 0 : 1);
  char name[GM_TRACK_NAME_MAX] = "", info[GM_TRACK_TEXT_MAX] = "";
  gmGetTrackInfo(track, name, nullptr, info, nullptr, nullptr);
  // The track's texts go in as arguments of "%s", so a percent sign in them is printed and not
  // read as a conversion.
  gmrStaticPrintf(staticOf(d, UI_TWO_TRACK_NAME), "%s", name);
  gmrStaticPrintf(staticOf(d, UI_TWO_TRACK_INFO), "%s", info);
  gmSetCurTrack(track);
}

// Finds an exact match only, the first if a value occurs twice, and gives -1 for none; there is no
// nearest choice.
int32_t indexOf(const int32_t* values, int32_t count, int32_t value) {
  for (int32_t i = 0; i < count; ++i)
    if (values[i] == value) return i;
  return -1;
}

// The stored choice; a lap count or distance without an item stops here.
void load(gmpDIALOG* d) {
  int32_t value = 0;
  // Any stored type other than laps counts as distance, the same rule init uses for the game mode.
  const int32_t type = gmGetTwoPlayersLag(&value) == UI_TWO_MODE_LAPS ? UI_TWO_MODE_LAPS : UI_TWO_MODE_DIST;
  gmrEnumSetCurrentByValue(enumOf(d, UI_TWO_MODE), type, 0);
  const bool laps = type == UI_TWO_MODE_LAPS;
  // Set here as well as in modeChange, because the return below for an unknown value comes before
  // that call.
  setUsable(d, enumOf(d, UI_TWO_LAPS), laps);
  setUsable(d, enumOf(d, UI_TWO_DIST), !laps);
  // The choice is stored as the number itself and the enum wants a position: a lap count that
  // stands third in UI_TWO_LAP_COUNTS gives index 2.
  const int32_t index = laps
                            ? indexOf(UI_TWO_LAP_COUNTS, static_cast<int32_t>(std::size(UI_TWO_LAP_COUNTS)), value)
                            : indexOf(UI_TWO_DISTANCES, static_cast<int32_t>(std::size(UI_TWO_DISTANCES)), value);
  if (index < 0) {
    vekWarning("Two players: no item for the stored %s %d", laps ? "lap count" : "distance",
               static_cast<int>(value));
    return;
  }
  gmrEnumSetCurrent(enumOf(d, laps ? UI_TWO_LAPS : UI_TWO_DIST), index, 0);
  gmrEnumSetCurrentByValue(enumOf(d, UI_TWO_TRACK), gmGetCurTrack(), 0);
  modeChange(d);
  trackChange(d, true);
}

// Writes the game mode together with the choice, so the two agree. Without the mode enum, as after
// a failed raceInit, nothing is written.
void store(gmpDIALOG* d) {
  gmpADDRESS* mode = enumOf(d, UI_TWO_MODE);
  if (!mode) return;
  if (chosenValue(mode) == UI_TWO_MODE_LAPS) {
    const int32_t i = gmrEnumGetCurrent(enumOf(d, UI_TWO_LAPS));
    // An index outside 0..4 falls back to the first lap count, so the table is never read with a
    // negative index.
    const int32_t laps = UI_TWO_LAP_COUNTS[i >= 0 && i < 5 ? i : 0];
    gmSetGameMode(GM_MODE_SPLIT);
    gmSetNLaps(laps);
    gmSetTwoPlayersLag(UI_TWO_MODE_LAPS, laps);
  } else {
    const int32_t i = gmrEnumGetCurrent(enumOf(d, UI_TWO_DIST));
    gmSetGameMode(GM_MODE_SPLIT_LAG);
    gmSetTwoPlayersLag(UI_TWO_MODE_DIST, UI_TWO_DISTANCES[i >= 0 && i < 3 ? i : 0]);
  }
}

int32_t raceInit(gmpDIALOG* d, gmpADDRESS* self) {
  // A null dialog is refused before create runs, and in that case there are no controls to
  // destroy.
  if (!d || !create(d)) {
    vekError("Two players: a control of the race page cannot be made");
    if (d) gmrDestroyControls(d, gmrDescTwoPlayersRace);
    return 0;
  }
  if (!gmrLayoutControls(d, gmrDescTwoPlayersRace, UI_TWO_RACE_SECTION))
    vekWarning("Two players: the layout in %s is incomplete", UI_TWO_RACE_SECTION);
  // Needs the items that create added, since it selects among them.
  load(d);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

// ---- screen ----

int32_t init(gmpDIALOG* d, vekPtrInt userData, gmpADDRESS* self) {
  if (!d) return 0;
  gmrScreenHeader(d, UI_TEXT_MULTI_TWO_PLAYERS, UI_TWO_HEADER, UI_TEXT_TWO_ACTION, UI_TWO_ACTION, UI_TEXT_BACK,
                  UI_TWO_BACK);
  // Ids run on from UI_TWO_TAB_RACE, which is what isTab tests. A new tab needs its entry in
  // kPages and in UI_TEXT_TWO_TAB at the same position.
  for (int32_t i = 0; i < UI_TWO_TABS; ++i)
    gmrAddMenuButton(d, i, UI_TEXT_TWO_TAB[i], UI_TWO_TAB_RACE + i, 1, 0, 1);
  // Has to precede the page's start at the end of this function, because the race page's load
  // takes its values from what is read here.
  gmTwoPlayersRead();
  int32_t value = 0;
  gmSetGameMode(gmGetTwoPlayersLag(&value) == UI_TWO_MODE_LAPS ? GM_MODE_SPLIT : GM_MODE_SPLIT_LAG);
  // g_pages outlives the screen, so each opening starts it afresh.
  g_pages = gmrPAGES{kPages, UI_TWO_TABS, UI_TWO_TAB_RACE, 0};
  return gmrPagesProc(&g_pages, GMP_INIT_DIALOG, nullptr, 0, userData, self);
}

// True means the button is dealt with; false lets gmrScrTwoPlayers pass the message on to the
// current page, which may have buttons of its own.
bool onButton(gmpDIALOG* d, gmpADDRESS* sender) {
  if (!sender || sender->classId != GM_CLASS_BUTTON) return false;
  const auto id = static_cast<int32_t>(sender->number);
  switch (id) {
    case UI_TWO_ACTION: gmrOpenAfterFade(d, gmrScrChooseTwoCars); return true;
    case UI_TWO_BACK: gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, GMR_CLOSE_SCREEN); return true;
    default: break;
  }
  if (!isTab(id)) return false;
  // Pressing the tab already shown does nothing but still counts as handled. Otherwise the current
  // page fades out first, and the new tab's id travels with the switch message.
  if (id != g_pages.current && isTab(g_pages.current))
    gmrFadeThen(d, UI_FADE_TIME, GMR_PAGE_FADE_OUT, {GMR_SWITCH_PAGE, id});
  return true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrPageTwoPlayersRace(uint32_t message, gmpADDRESS* sender, vekPtrInt, vekPtrInt userData,
                              gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return raceInit(d, self);
    case GMP_TERM_DIALOG:
      // Must run while the enums still exist, so before gmrDestroyControls.
      store(d);
      gmrDestroyControls(d, gmrDescTwoPlayersRace);
      return 1;
    case GMR_OPEN_SCREEN:
    // Answers 0 here, leaving the opening of the other screen to gmrScrTwoPlayers.
    case GMR_STORE_PAGE: store(d); return 0;
    case GMP_TIMER:
      for (const auto& pair : kFocusPairs) gmrFocusColour(d, pair[0], pair[1]);
      return 0;
    case GMP_NOTIFY:
      if (!sender || sender->classId != GM_CLASS_ENUM) return 0;
      // The lap and distance enums need no reaction: store reads them when the page is left.
      if (sender->number == UI_TWO_MODE) modeChange(d);
      else if (sender->number == UI_TWO_TRACK) trackChange(d, false);
      else return 0;
      return 1;
    default: return 0;
  }
}

int32_t gmrScrTwoPlayers(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, userData, self);
    case GMP_TERM_DIALOG:
      // The page ends first, because the race page's store puts the last choice in place for
      // gmTwoPlayersWrite below. current is cleared after this call, which still needs it to find
      // the page.
      if (isTab(g_pages.current)) gmrPagesProc(&g_pages, message, sender, param, userData, self);
      g_pages.current = 0;
      gmTwoPlayersWrite();
      gmrOptControlsCommit();
      return 1;
    case GMP_NOTIFY:
      // The frame's own buttons are tried first; other notifications drop through to the current
      // page.
      if (d && onButton(d, sender)) return 1;
      break;
    case GMR_OPEN_SCREEN:
      // The race page keeps its choice before the cars' screen reads it.
      gmrPagesProc(&g_pages, message, sender, param, userData, self);
      // The message carries the procedure of the screen to open, for example gmrScrChooseTwoCars
      // from the action button.
      gmrPushScreen(GMR_OPEN_SCREEN.read(param));
      return 1;
    // Only takes the screen down; storing and writing belong to GMP_TERM_DIALOG.
    case GMR_CLOSE_SCREEN: gmpPopDialog(d, 1, 1, 1); return 0;
    default: break;
  }
  return gmrPagesProc(&g_pages, message, sender, param, userData, self);
}

// A tab's id, or 0 once the screen has closed.
int32_t gmrTwoPlayersCurrentPage() { return g_pages.current; }
