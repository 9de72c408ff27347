// The statistics page: its controls from the descriptor list, the ranking
// table of the profiles for the current track and the chosen kind.
// Depends on the player profiles and the race choice, the menu frame's page
// steps, the controls and the shared time and car texts.
#include "ui/menus/ui_stats.h"

#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "game/gm.h"
#include "game/raceui/gm_raceui.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/texts/ui_texts.h"

#include <strings.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

// ---- types -----------------------------------------------------------------

namespace {

// Shows one page of player records and ranks the profiles by their result on the current track. On
// initialisation the page procedure creates the controls, adds one table row per profile with the
// profile pointer as row data, then fills the texts and the list of kinds. gmrStatShowKind
// rewrites the value and car columns and sorts the rows, first during set-up and again when the
// kind field notifies the page. Display and sorting share the same record lookup and validity
// test, so a row that shows the none texts also ranks as having no record.
struct Order {
  int32_t track;
  int32_t kind;
};

// ---- state -----------------------------------------------------------------

constexpr uint32_t kWhite = 0xFFFFFF;
// Text flags: names and titles on the bottom line, headers and notes centred.
constexpr uint32_t kBottom = FONT_BOTTOM | FONT_PROPORTIONAL;
constexpr uint32_t kBottomCentred = FONT_BOTTOM | FONT_CENTER | FONT_PROPORTIONAL;
constexpr uint32_t kCentred = FONT_VCENTER | FONT_CENTER | FONT_PROPORTIONAL;
constexpr uint32_t kHeaderName = FONT_VCENTER | FONT_PROPORTIONAL;
// The kind's enum slides in from below.
constexpr int32_t kKindSlide = 0x40000;
// The race list's slots of the time kinds.
constexpr int32_t kLaps[UI_STAT_KINDS] = {0, 0, 3, 5, 7};
// Relative, not absolute: gmrStatHasRecord multiplies it by the no-record value before comparing.
constexpr double kEmptyTolerance = 1e-6;

fontFONT* g_small = nullptr;
fontFONT* g_large = nullptr;
// While false, the two getters below ask for the game's fonts on each call; once true they return
// the stored pointers.
bool g_fontsSet = false;

// ---- internal functions ----------------------------------------------------

fontFONT* smallFont() { return g_fontsSet ? g_small : gmGetFont(GM_FONT_SMALL); }
fontFONT* largeFont() { return g_fontsSet ? g_large : gmGetFont(GM_FONT_LARGE); }

bool kindOk(int32_t kind) { return kind >= 0 && kind < UI_STAT_KINDS; }

// Carries a text id in the pointer's value. The result is no address to read from, so callers here
// pass it through vekConvertPtr before it reaches a "%s".
const char* text(int32_t id) { return reinterpret_cast<const char*>(static_cast<vekPtrInt>(id)); }

gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) {
  return d ? gmpDlgFindItem(d, classId, id) : nullptr;
}
gmpADDRESS* tableOf(gmpDIALOG* d) { return item(d, GM_CLASS_TABLE, UI_STAT_TABLE); }

// Sort callback: the row data are the profiles, and the parameter is the Order that
// gmrStatShowKind keeps on its stack during the sort.
int32_t compareRows(void* a, void* b, void* parameter) {
  const auto* o = static_cast<const Order*>(parameter);
  return gmrStatCompare(static_cast<const gmPLAYER*>(a), static_cast<const gmPLAYER*>(b), o->track, o->kind);
}

// Keeps fractions significant: a difference of 0.4 gives 1, where a plain conversion to int would
// give 0 and lose the order.
int32_t sign(double v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Column 1 and 2 of a row: the record's value and car, or the none texts.
void fillRow(gmpADDRESS* table, int32_t row, const gmPLAYER* profile, int32_t track, int32_t kind) {
  const gmPLAYER_RECORD* r = gmrStatRecord(profile, track, kind);
  fontFONT* font = smallFont();
  // This also catches a null record, so r may be dereferenced only after this branch has returned.
  if (!gmrStatHasRecord(r, kind)) {
    gmrTableSetCellText(table, row, 1, font, kBottomCentred, kWhite, 0, "%s",
                        vekConvertPtr(text(UI_TEXT_STAT_NO_VALUE)));
    gmrTableSetCellText(table, row, 2, font, kBottomCentred, kWhite, 0, "%s",
                        vekConvertPtr(text(UI_TEXT_STAT_NO_CAR)));
    return;
  }
  if (kind == UI_STAT_MONEY) {
    gmrTableSetCellText(table, row, 1, font, kBottomCentred, kWhite, 0, "%i", gmrStatMoney(r));
  } else {
    char time[32];
    gmrTimeToText(r->time, time, sizeof time, UI_TIME_LAP);
    gmrTableSetCellText(table, row, 1, font, kBottomCentred, kWhite, 0, "%s", time);
  }
  char car[UI_CAR_NAME_MAX];
  gmrGetCarTexts(r->car, {car, sizeof car}, {}, {}, {}, {});
  gmrTableSetCellText(table, row, 2, font, kBottomCentred, kWhite, 0, "%s", car);
}

bool createControls(gmpDIALOG* d) {
  // The descriptor list ends at the entry whose layout is null. A failure stops at once and leaves
  // the controls already made for init to destroy.
  for (const gmrCTRLDESC* c = gmrDescStat; c->layout; ++c) {
    const bool focusable = c->id == UI_STAT_KIND || c->id == UI_STAT_TABLE;
    if (!gmrCreateControl(d, c, focusable ? UI_ITEM_FOCUSABLE : UI_ITEM_SHOWN)) return false;
  }
  return true;
}

void setUpTexts(gmpDIALOG* d, int32_t track) {
  char name[GM_TRACK_NAME_MAX] = "", info[GM_TRACK_TEXT_MAX] = "";
  gmGetTrackInfo(track, name, nullptr, info, nullptr, nullptr);
  gmpADDRESS* a = item(d, GM_CLASS_STATIC, UI_STAT_TRACK_NAME);
  gmrStaticSetStyle(a, largeFont(), kBottom, kWhite, 0);
  gmrStaticPrintf(a, "%s", name);
  a = item(d, GM_CLASS_STATIC, UI_STAT_TRACK_INFO);
  gmrStaticSetStyle(a, smallFont(), FONT_PROPORTIONAL, kWhite, 0);
  gmrStaticPrintf(a, "%s", info);
  gmrStaticSetStyle(item(d, GM_CLASS_STATIC, UI_STAT_LABEL), largeFont(), kBottom, kWhite, 0);
  a = item(d, GM_CLASS_STATIC, UI_STAT_CLOSED);
  gmrStaticSetStyle(a, smallFont(), kCentred, kWhite, 0);
  // One parameter takes either form: an empty string for an open track, or the id of the closed
  // text.
  const bool open = gmPlayerIsTrackOpen(gmPlayerGetCurrent(), track) != 0;
  gmrStaticSetText(a, open ? reinterpret_cast<vekPtrInt>("") : static_cast<vekPtrInt>(UI_TEXT_STAT_CLOSED));
}

void setUpShot(gmpDIALOG* d, int32_t track) {
  gmpADDRESS* shots = item(d, GM_CLASS_SHOTLIST, UI_STAT_SHOT);
  char name[GM_TRACK_NAME_MAX];
  if (shots && gmGetTrackShotName(track, 0, name) && gmrShotListAddByName(shots, nullptr, name, 0))
    gmrShotListSetCurrent(shots, 0, 0);
}

void setUpKinds(gmpDIALOG* d) {
  gmpADDRESS* field = item(d, GM_CLASS_ENUM, UI_STAT_KIND);
  gmrEnumSetup(field, reinterpret_cast<vekPtrInt>(""), nullptr, 0.0f, 1);
  gmrEnumSetSlide(field, kKindSlide);
  // Money is offered only while a championship runs. Item positions therefore differ from kinds
  // (item 0 is the best lap otherwise), so readers must take the kind from gmrEnumGetValue, not
  // from the position.
  const int32_t first = gmPlayerGetChampionshipRunning() ? UI_STAT_MONEY : UI_STAT_BEST_LAP;
  for (int32_t kind = first; kind < UI_STAT_KINDS; ++kind) gmrEnumAddItem(field, UI_TEXT_STAT_ITEM[kind], kind);
  gmrEnumSetCurrent(field, 0, 0);
}

bool setUpTable(gmpDIALOG* d) {
  gmpADDRESS* table = tableOf(d);
  if (!gmrTableInit(table, nullptr, UI_STAT_COLUMNS, UI_STAT_WIDTHS, UI_STAT_TABLE_STYLE, 0) ||
      !gmrTableCreateHeader(table, UI_STAT_HEADER_HEIGHT, nullptr) ||
      !gmrTableAttachScrollBar(table, UI_STAT_SCROLL, UI_STAT_SCROLL_WIDTH))
    return false;
  // Column 1 gets no header here because its text depends on the kind; gmrStatShowKind writes it.
  gmrTableSetHeaderText(table, 0, largeFont(), kHeaderName, kWhite, "%s",
                        vekConvertPtr(text(UI_TEXT_STAT_NAME_HEAD)));
  gmrTableSetHeaderText(table, 2, largeFont(), kCentred, kWhite, "%s", vekConvertPtr(text(UI_TEXT_STAT_CAR_HEAD)));
  for (int32_t i = 0; gmPLAYER* p = gmPlayerGet(i); ++i) {
    // The call's result is one above the row's index, so 0 becomes -1 and counts as failure. The
    // profile pointer stored here is what filling, sorting and selectCurrent later rely on.
    const int32_t row = gmrTableAddRow(table, UI_STAT_ROW_HEIGHT, p) - 1;
    if (row < 0) return false;
    gmrTableSetCellText(table, row, 0, smallFont(), kBottom, kWhite, 0, "%s", p->name);
  }
  return true;
}

// The current profile's row selected, in the middle of the view when it can be.
void selectCurrent(gmpDIALOG* d) {
  gmpADDRESS* table = tableOf(d);
  const int32_t row = gmrTableFindRow(table, gmPlayerGetCurrent());
  if (row < 0) return;
  gmrTableSetSel(table, row);
  // With 10 visible rows, row 12 puts row 7 at the top; row 3 would give -2 and is held at 0.
  gmrTableSetTop(table, std::max(0, row - gmrTableVisibleRows(table) / 2));
}

int32_t init(gmpDIALOG* d, gmpADDRESS* self) {
  // The order matters: the table's set-up looks up a control that createControls has made. If
  // either step fails, the controls are destroyed and 0 is returned.
  if (!d || !createControls(d) || !setUpTable(d)) {
    gmrDestroyControls(d, gmrDescStat);
    return 0;
  }
  // An incomplete layout is only reported; the page still opens.
  if (!gmrLayoutControls(d, gmrDescStat, UI_STAT_SECTION))
    vekWarning("Statistics: the layout in %s is incomplete", UI_STAT_SECTION);
  gmrTableSyncScrollBar(tableOf(d));
  const int32_t track = gmGetCurTrack();
  setUpTexts(d, track);
  setUpShot(d, track);
  setUpKinds(d);
  gmpADDRESS* field = item(d, GM_CLASS_ENUM, UI_STAT_KIND);
  gmrStatShowKind(d, gmrEnumGetValue(field, gmrEnumGetCurrent(field)));
  // Must follow gmrStatShowKind, since the sort decides which row the current profile ends up in.
  selectCurrent(d);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

void term(gmpDIALOG* d) {
  gmrDestroyControls(d, gmrDescStat);
  // The scroll bar was attached by setUpTable under its own id, so it is looked up again and
  // destroyed only if still present.
  if (item(d, GM_CLASS_SCROLLBAR, UI_STAT_SCROLL)) gmpDestroyAddress(GM_CLASS_SCROLLBAR, UI_STAT_SCROLL);
}

}  // namespace

// ---- public functions ------------------------------------------------------

const gmPLAYER_RECORD* gmrStatRecord(const gmPLAYER* profile, int32_t track, int32_t kind) {
  // Guards both array accesses below; callers get null for a missing profile, a track out of range
  // or an unknown kind.
  if (!profile || track < 0 || track >= GM_TRACK_COUNT || !kindOk(kind)) return nullptr;
  const gmPLAYER_TRACK& t = profile->tracks[track];
  switch (kind) {
    case UI_STAT_MONEY: return &t.secondRecord;
    case UI_STAT_BEST_LAP: return &t.bestLap;
    // kLaps turns the kind into a slot: a kind of 3 arriving here reads raceList[5].
    default: return &t.raceList[kLaps[kind]];
  }
}

int32_t gmrStatHasRecord(const gmPLAYER_RECORD* record, int32_t kind) {
  if (!record || !kindOk(kind) || !std::isfinite(record->time)) return 0;
  const double v = record->time, empty = GM_PLAYER_NO_RECORD;
  if (std::fabs(v - empty) <= kEmptyTolerance * empty) return 0;
  // Negative values are valid for money, but a time must lie from 0 up to, not including, the
  // limit.
  if (kind != UI_STAT_MONEY && (v < 0.0 || v >= UI_STAT_TIME_LIMIT)) return 0;
  return 1;
}

int32_t gmrStatMoney(const gmPLAYER_RECORD* record) {
  // NaN would pass through the clamp unchanged, so it is caught first. The clamp keeps the
  // conversion defined: 3e9 becomes 2147483647.
  if (!record || std::isnan(record->time)) return 0;
  const double v = std::clamp(static_cast<double>(record->time), static_cast<double>(INT32_MIN),
                              static_cast<double>(INT32_MAX));
  return static_cast<int32_t>(v);
}

// A negative result puts a ahead of b. A record beats none, then more money or the shorter time
// wins, and ties as well as pairs without records fall to the name.
int32_t gmrStatCompare(const gmPLAYER* a, const gmPLAYER* b, int32_t track, int32_t kind) {
  const gmPLAYER_RECORD* ra = gmrStatRecord(a, track, kind);
  const gmPLAYER_RECORD* rb = gmrStatRecord(b, track, kind);
  const int32_t ha = gmrStatHasRecord(ra, kind), hb = gmrStatHasRecord(rb, kind);
  if (ha != hb) return ha ? -1 : 1;
  if (ha) {
    int32_t order = 0;
    if (kind == UI_STAT_MONEY) {
      // Compared as the whole amounts shown in the table: 100.2 and 100.7 both become 100 and tie,
      // leaving the name to decide.
      const int32_t ma = gmrStatMoney(ra), mb = gmrStatMoney(rb);
      order = ma > mb ? -1 : ma < mb ? 1 : 0;
    } else {
      order = sign(static_cast<double>(ra->time) - rb->time);
    }
    if (order) return order;
  }
  // A null profile sorts behind a real one, and two nulls are equal; this must precede the access
  // to the names.
  if (!a || !b) return a ? -1 : b ? 1 : 0;
  return sign(strcasecmp(a->name, b->name));
}

void gmrStatRank(const gmPLAYER** profiles, int32_t count, int32_t track, int32_t kind) {
  if (!profiles || count <= 0) return;
  // Reorders the caller's pointers in place. Names differing only in case compare equal, and the
  // stable sort keeps such entries in their given order.
  std::stable_sort(profiles, profiles + count,
                   [&](const gmPLAYER* a, const gmPLAYER* b) { return gmrStatCompare(a, b, track, kind) < 0; });
}

int32_t gmrStatShowKind(gmpDIALOG* dialog, int32_t kind) {
  gmpADDRESS* table = tableOf(dialog);
  if (!table || !kindOk(kind)) return 0;
  Order order{gmGetCurTrack(), kind};
  gmrTableSetHeaderText(table, 1, largeFont(), kCentred, kWhite, "%s",
                        vekConvertPtr(text(UI_TEXT_STAT_VALUE_HEAD[kind])));
  const int32_t rows = gmrTableGetRowCount(table);
  // The name column is left alone: it does not depend on the kind and was written when the row was
  // added.
  for (int32_t row = 0; row < rows; ++row)
    fillRow(table, row, static_cast<const gmPLAYER*>(gmrTableGetRowData(table, row)), order.track, kind);
  gmrTableSort(table, compareRows, &order);
  return 1;
}

int32_t gmrPageStatistics(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                          gmpADDRESS* self) {
  (void)param;
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, self);
    case GMP_TERM_DIALOG: term(d); return 1;
    case GMP_NOTIFY:
      // Both class and number are checked, so notifications from other controls, the table
      // included, are answered with 0.
      if (sender && sender->classId == GM_CLASS_ENUM && sender->number == UI_STAT_KIND) {
        gmrStatShowKind(d, gmrEnumGetValue(sender, gmrEnumGetCurrent(sender)));
        return 1;
      }
      return 0;
    case GMP_TIMER: gmrFocusColour(d, UI_STAT_KIND, UI_STAT_LABEL); return 0;
    default: return 0;
  }
}

void gmrStatSetFonts(fontFONT* small, fontFONT* large) {
  // Either font being set switches both getters to the stored pointers; passing two nulls returns
  // to the game's fonts.
  g_fontsSet = small || large;
  g_small = small;
  g_large = large;
}
