// The race entry: its controls from the descriptor list, the racer table with
// the faces it draws itself, the fee's payment and the track's load.
// Depends on the player profiles and faces, the track prices and opponent
// tables, the map loader, the menu frame, the controls and the shared car
// and upgrade texts.
#include "ui/menus/ui_raceentry.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "game/gm.h"
#include "game/input/gm_input.h"
#include "game/raceui/gm_raceui.h"
#include "game/settings/gm_layout.h"
#include "race/race.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_menus.h"
#include "ui/texts/ui_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

// ---- state -----------------------------------------------------------------

namespace {

// The top byte is zero, so this colour carries no alpha of its own: gmrRaceEntryDrawFace takes it
// from the table's colour, and init fades it in on the screen's.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kCentred = FONT_VCENTER | FONT_CENTER | FONT_PROPORTIONAL;
constexpr uint32_t kBottomCentred = FONT_BOTTOM | FONT_CENTER | FONT_PROPORTIONAL;
constexpr uint32_t kHeaderFace = FONT_VCENTER | FONT_PROPORTIONAL;
constexpr uint32_t kCell = FONT_VCENTER | FONT_PROPORTIONAL;
constexpr int32_t kMoneyText = 32;
constexpr int32_t kLevelText = 64;
constexpr int32_t kKeySize = 64;
// Rows until the layout says otherwise: six of them fill the table under
// its header.
constexpr float kRowHeight = 0.15f;
// The screen's own colour fades in on channel 3 (its alpha byte).
constexpr int32_t kAlphaChannel = 3;

// What the layout gave: the frame panel behind the controls (800 x 600
// units) and how much narrower than its column a face is drawn.
struct Layout {
  // Left, top, width and height, in that order; draw adds entries 0 and 2 for the right edge. With
  // 100 and 600 in the 800-unit width that edge is 700 / 800 = 0.875.
  int32_t frame[4] = {0, 0, 0, 0};
  // True only when all four numbers were read; otherwise draw leaves the panel out, however many
  // of them are filled.
  bool hasFrame = false;
  // In the cell's own units, finite and not negative; it is taken off the right edge of the cell
  // only.
  float faceShift = 0.0f;
};
// Shared because the face drawing is handed just a table and a cell. init resets it on each
// opening, so nothing from an earlier layout stays.
Layout g_layout;

fontFONT* g_small = nullptr;
fontFONT* g_large = nullptr;
// Switches both fonts together: while it is true a null g_small or g_large is handed out as it is
// and the game's font does not step in.
bool g_fontsSet = false;

// ---- internal functions ----------------------------------------------------

fontFONT* smallFont() { return g_fontsSet ? g_small : gmGetFont(GM_FONT_SMALL); }
fontFONT* largeFont() { return g_fontsSet ? g_large : gmGetFont(GM_FONT_LARGE); }

const char* text(int32_t id) { return _vekGetString(vekCurTable, id); }

// A null dialog gives a null item without a lookup.
gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) {
  return d ? gmpDlgFindItem(d, classId, id) : nullptr;
}
gmpADDRESS* tableOf(gmpDIALOG* d) { return item(d, GM_CLASS_TABLE, UI_RACEENTRY_TABLE); }

// A missing layout key is an answer.
bool present(const char* key) { return vekCfgHasKey(VEKCFG_SESSION, UI_RACEENTRY_SECTION, key) != 0; }
bool layoutInt(const char* key, int32_t* out) {
  return vekCfgGetIntIfPresent(VEKCFG_SESSION, UI_RACEENTRY_SECTION, key, out) != 0;
}
// Asking for the key first means that a missing one returns false with the caller's value
// untouched.
bool layoutFloat(const char* key, float* out) {
  return present(key) && vekCfgGetFloat(VEKCFG_SESSION, UI_RACEENTRY_SECTION, key, out) != 0;
}

struct Prices {
  int32_t fee = 0;
  int32_t prize = 0;
};

// The figures start at 0, so one that gmGetTrackPrices does not write reads as 0. Only the first
// of the three places becomes the prize. The texts, the check at the press and the payment all
// take the fee from here, which keeps them in agreement.
Prices pricesOf(int32_t track) {
  Prices p;
  int32_t places[3] = {0, 0, 0};
  gmGetTrackPrices(track, nullptr, &p.fee, places);
  p.prize = places[0];
  return p;
}

// Taking the array by reference keeps its size in the type, so sizeof gives 32 and not the size of
// a pointer. The text is emptied first, so a formatter that writes nothing leaves an empty string.
void money(double amount, char (&out)[kMoneyText]) {
  out[0] = '\0';
  gmFormatMoney(amount, out, sizeof out);
}

// An upgrade level's text: the level formatted, or the no-upgrade text.
void levelText(int32_t level, char (&out)[kLevelText]) {
  // Zero and negative levels both fall to the text without a number.
  if (level > 0) gmrFormatText(out, sizeof out, UI_TEXT_RACEENTRY_LEVEL, "%i", level);
  else vekStrCopy(out, sizeof out, text(UI_TEXT_RACEENTRY_NO_LEVEL));
}

// Borrows its name from the profile or from the loop's own carSETUP, so a Racer must not outlive
// the addRow call it is built for.
struct Racer {
  const char* name;
  int32_t car;
  int32_t resonator, boost, tires;
  fontFONT* nameFont;
};

// Fills one row: the face goes in as the row's data for the cell drawing to pick up, and columns 1
// to 5 get the name, the car and the three levels.
void addRow(gmpADDRESS* table, txmTEXTURE* face, const Racer& r) {
  // The result counts from 1, so the first row added gives 1 and becomes index 0. A result of 0
  // turns into -1, and no cell is written.
  const int32_t row = gmrTableAddRow(table, kRowHeight, face) - 1;
  if (row < 0) return;
  char car[UI_CAR_NAME_MAX] = "";
  gmrGetCarTexts(r.car, {}, {car, sizeof car}, {}, {}, {});
  char level[kLevelText];
  gmrTableSetCellText(table, row, 1, r.nameFont, kCell, kWhite, 0, "%s", r.name);
  gmrTableSetCellText(table, row, 2, smallFont(), kCentred, kWhite, 0, "%s", car);
  // The order must match the header captions over columns 3, 4 and 5, since the loop places the
  // levels by position.
  const int32_t levels[3] = {r.resonator, r.boost, r.tires};
  for (int32_t i = 0; i < 3; ++i) {
    levelText(levels[i], level);
    gmrTableSetCellText(table, row, 3 + i, smallFont(), kCentred, kWhite, 0, "%s", level);
  }
}

// Writes the track, the fee, the prize and the cash left after the fee. Without a profile the cash
// counts as 0 in that last sum.
void setUpStatics(gmpDIALOG* d, int32_t track) {
  const gmPLAYER* profile = gmPlayerGetCurrent();
  const Prices p = pricesOf(track);
  char name[GM_TRACK_NAME_MAX] = "";
  gmGetTrackInfo(track, name, nullptr, nullptr, nullptr, nullptr);
  gmpADDRESS* a = item(d, GM_CLASS_STATIC, UI_RACEENTRY_TRACK);
  gmrStaticSetStyle(a, largeFont(), kCentred, kWhite, 0);
  gmrStaticPrintf(a, "%s: \"%s\"", text(UI_TEXT_RACEENTRY_TRACK), name);
  // One buffer serves all three sums, so each has to be printed into its static before the next
  // call to money overwrites it.
  char amount[kMoneyText];
  money(p.fee, amount);
  a = item(d, GM_CLASS_STATIC, UI_RACEENTRY_FEE);
  gmrStaticSetStyle(a, largeFont(), kBottomCentred, kWhite, 0);
  gmrStaticPrintf(a, "%s: %s", text(UI_TEXT_RACEENTRY_FEE), amount);
  money(p.prize, amount);
  a = item(d, GM_CLASS_STATIC, UI_RACEENTRY_PRIZE);
  gmrStaticSetStyle(a, largeFont(), kBottomCentred, kWhite, 0);
  gmrStaticPrintf(a, "%s: %s", text(UI_TEXT_RACEENTRY_PRIZE), amount);
  // Worked out as the payment does: in 64 bits, clamped.
  money(gmrAddMoney(profile ? profile->cash : 0, -static_cast<int64_t>(p.fee)), amount);
  a = item(d, GM_CLASS_STATIC, UI_RACEENTRY_REMAINDER);
  gmrStaticSetStyle(a, smallFont(), kBottomCentred, kWhite, 0);
  gmrStaticPrintf(a, "(%s: %s)", text(UI_TEXT_RACEENTRY_REMAINDER), amount);
}

// Columns and header must both exist before captions can be set. On false, init removes the
// controls and refuses the screen.
bool setUpTable(gmpDIALOG* d) {
  gmpADDRESS* table = tableOf(d);
  if (!gmrTableInit(table, nullptr, UI_RACEENTRY_COLUMNS, UI_RACEENTRY_WIDTHS, UI_RACEENTRY_TABLE_STYLE, 0) ||
      !gmrTableCreateHeader(table, UI_RACEENTRY_HEADER_HEIGHT, nullptr))
    return false;
  gmrTableSetHeaderText(table, 0, largeFont(), kHeaderFace, kWhite, "%s", text(UI_TEXT_RACEENTRY_HEAD_FACE));
  gmrTableSetHeaderText(table, 1, largeFont(), kCentred, kWhite, "%s", "");
  // The four captions belong to columns 2 to 5; column 1, the racer's name, was given an empty one
  // above.
  for (int32_t i = 0; i < 4; ++i)
    gmrTableSetHeaderText(table, 2 + i, largeFont(), kCentred, kWhite, "%s", text(UI_TEXT_RACEENTRY_HEAD[i]));
  return true;
}

// The table's sizes and the screen's own keys; each missing one is logged
// and leaves what was there.
bool applyTableLayout(gmpDIALOG* d) {
  gmpADDRESS* table = tableOf(d);
  // A missing key only clears this flag and the remaining keys are still tried, so a partial
  // section applies as far as it goes and init gives a single warning.
  bool complete = true;
  float value = 0.0f;
  if (layoutFloat(UI_KEY_TABLE_HEAD_HEIGHT, &value)) gmrTableSetHeaderHeight(table, value);
  else complete = false;
  if (layoutFloat(UI_KEY_TABLE_ITEM_HEIGHT, &value)) gmrTableSetRowHeights(table, value);
  else complete = false;
  float widths[UI_RACEENTRY_COLUMNS] = {};
  float sum = 0.0f;
  bool widthsRead = true;
  // Reads every column but the last and stops at the first width that is missing or negative. A
  // NaN stops it too, because it fails the >= test.
  for (int32_t i = 0; i + 1 < UI_RACEENTRY_COLUMNS && widthsRead; ++i) {
    char key[kKeySize];
    std::snprintf(key, sizeof key, UI_KEY_TABLE_COL_WIDHT, static_cast<int>(i));
    widthsRead = layoutFloat(key, &widths[i]) && widths[i] >= 0.0f;
    sum += widths[i];
  }
  // The last column takes the rest, which must be a share of the table.
  widths[UI_RACEENTRY_COLUMNS - 1] = 1.0f - sum;
  // A sum above 1 would make the last width negative. Widths adding up to 0.85 leave 0.15 for the
  // last column. The widths are set together or not at all.
  if (widthsRead && sum >= 0.0f && sum <= 1.0f) gmrTableSetColumnWidths(table, widths);
  else complete = false;
  char key[kKeySize];
  // Assumed complete until a key is missing. The loop goes on after a miss, so the flag and not
  // the numbers tells whether the frame can be used.
  g_layout.hasFrame = true;
  const char* const suffix[4] = {UI_LAYOUT_X0, UI_LAYOUT_Y0, UI_LAYOUT_SX, UI_LAYOUT_SY};
  for (int32_t i = 0; i < 4; ++i) {
    std::snprintf(key, sizeof key, suffix[i], UI_KEY_RECT_FRAME);
    if (!layoutInt(key, &g_layout.frame[i])) g_layout.hasFrame = false;
  }
  if (!g_layout.hasFrame) complete = false;
  // The face's shift comes from outside: only a finite width inside the cell.
  if (!layoutFloat(UI_KEY_TABLE_MORDA_SHIFT, &g_layout.faceShift) || !std::isfinite(g_layout.faceShift) ||
      g_layout.faceShift < 0.0f) {
    // Zero lets the face use the full column. A shift wider than the cell does pass this test; the
    // width check in gmrRaceEntryDrawFace then draws nothing.
    g_layout.faceShift = 0.0f;
    complete = false;
  }
  return complete;
}

// Builds the screen in dependent steps: controls, table columns, texts and rows, then the layout
// over them, and last the focus and the fade. A control or table that cannot be made returns 0
// with the controls destroyed, while a gap in the layout only warns.
int32_t init(gmpDIALOG* d, gmpADDRESS* self) {
  g_layout = Layout{};
  // The list ends at the entry whose layout name is null.
  for (const gmrCTRLDESC* c = gmrDescRaceEntry; c->layout; ++c) {
    const bool focusable = c->classId == GM_CLASS_MSGBOX_BUTTON;
    if (!gmrCreateControl(d, c, focusable ? UI_ITEM_FOCUSABLE : UI_ITEM_SHOWN)) {
      gmrDestroyControls(d, gmrDescRaceEntry);
      return 0;
    }
    // A button's press reports its own id.
    if (focusable) gmrMsgBoxButtonSetCaption(item(d, c->classId, c->id), c->stringId, c->id);
  }
  if (!setUpTable(d)) {
    gmrDestroyControls(d, gmrDescRaceEntry);
    return 0;
  }
  const int32_t track = gmGetCurTrack();
  setUpStatics(d, track);
  gmrRaceEntryFillTable(d);
  // The result is kept and tested second below, so that applyTableLayout runs even when the
  // controls' layout was incomplete.
  const bool laidOut = gmrLayoutControls(d, gmrDescRaceEntry, UI_RACEENTRY_SECTION) != 0;
  if (!applyTableLayout(d) || !laidOut)
    vekWarning("Race entry: the layout in %s is incomplete", UI_RACEENTRY_SECTION);
  // The race button is the default.
  gmpSetFocus(item(d, GM_CLASS_MSGBOX_BUTTON, UI_RACEENTRY_RACE), 0, 0);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  // The colour starts with alpha 0 and the fade raises that byte to 0xFF. draw passes this colour
  // to the frame panel, which therefore appears gradually.
  gmpSetColor(self, kWhite);
  gmpStartFade(self, kAlphaChannel, 0, 0xFF, UI_FADE_TIME, 0, 1);
  return 1;
}

// Paints from back to front: the shade over the whole screen, the frame panel, then the controls
// through the broadcast. Another order would cover the controls.
void draw(gmpDIALOG* d, gmpADDRESS* self) {
  const r2dRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
  r2dDrawRect(&whole, UI_RACEENTRY_SHADE, R2D_ALPHA);
  if (g_layout.hasFrame) {
    // The layout's 800 x 600 units are divided down to the 0 to 1 range that the drawing calls
    // use.
    const auto w = static_cast<float>(UI_LAYOUT_REF_W), h = static_cast<float>(UI_LAYOUT_REF_H);
    const r2dRECT frame{static_cast<float>(g_layout.frame[0]) / w, static_cast<float>(g_layout.frame[1]) / h,
                        static_cast<float>(g_layout.frame[0] + g_layout.frame[2]) / w,
                        static_cast<float>(g_layout.frame[1] + g_layout.frame[3]) / h};
    gmrDrawPanel(&frame, UI_PANEL_FILLED, gmpGetColor(self), R2D_ALPHA);
  }
  gmpDlgBroadcast(d, GMR_DRAW, 0, 0, self);
}

// The id travels with GMR_CLOSE_SCREEN and comes back as that message's param once the fade is
// over. There it decides between starting the race and just closing.
void fadeThenClose(gmpDIALOG* d, int32_t id) {
  gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, {GMR_CLOSE_SCREEN, id});
}

// Cash equal to the fee is enough. Without a profile the answer is false, even for a fee of 0.
bool cashCoversFee(const gmPLAYER* profile, int32_t fee) { return profile && profile->cash >= fee; }

void cashShort(gmpDIALOG* owner) { gmrMessageBox(owner, UI_TEXT_NO_CASH_FOR_FEE, UI_TEXT_OK, 0, 0); }

// Pays and loads the track; the screens go. 0: the screen is gone.
int32_t race(gmpDIALOG* d) {
  gmPLAYER* profile = gmPlayerGetCurrent();
  const int32_t track = gmGetCurTrack();
  const int32_t fee = pricesOf(track).fee;
  // Asked a second time because the fade ran between the button press and this point.
  if (!cashCoversFee(profile, fee)) {
    // The cash changed since the press: back to the championship, unpaid.
    gmpPopDialog(d, 1, 1, 1);
    // The notice needs an owner that still exists, so it goes to the dialog that is on top after
    // the pop and not to d.
    if (gmpDIALOG* below = gmpGetTopDialog()) cashShort(below);
    return 0;
  }
  // The fee is taken and saved before the track loads. A save that fails is logged, and the race
  // starts all the same with the reduced cash in memory.
  profile->cash = gmrAddMoney(profile->cash, -static_cast<int64_t>(fee));
  if (!gmPlayerSave(nullptr, profile))
    vekError("Race entry: the fee could not be saved in the profile %s", profile->file);
  char map[GM_TRACK_NAME_MAX] = "";
  gmGetTrackInfo(track, nullptr, map, nullptr, nullptr, nullptr);
  gmrMenusLoadRace(map, gmrRaceEntryPoint(track));
  return 0;
}

// True only when the message's action map has a cancel action and that action is active. The count
// is tested first so that GetAction gets a valid index.
bool escape(vekPtrInt param) {
  const INPActionMap* map = GM_MSG_MENU_ACTIONS.read(param);
  if (!map || GM_MENU_CANCEL >= map->GetActionCount()) return false;
  const INPAction* a = map->GetAction(GM_MENU_CANCEL);
  return a && (a->flags & INP_AF_ACTIVE);
}

int32_t notify(gmpDIALOG* d, gmpADDRESS* sender) {
  if (!sender || sender->classId != GM_CLASS_MSGBOX_BUTTON) return 1;
  if (sender->number == UI_RACEENTRY_BACK) {
    fadeThenClose(d, UI_RACEENTRY_BACK);
  } else if (sender->number == UI_RACEENTRY_RACE) {
    // Checking here lets the notice appear over this screen, which stays open. Only with enough
    // cash does the fade towards race begin.
    if (cashCoversFee(gmPlayerGetCurrent(), pricesOf(gmGetCurTrack()).fee)) fadeThenClose(d, UI_RACEENTRY_RACE);
    else cashShort(d);
  }
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrRaceEntryFillTable(gmpDIALOG* dialog) {
  gmpADDRESS* table = tableOf(dialog);
  if (!table) return 0;
  // Emptying the table first makes a repeated call rebuild the rows instead of adding them twice.
  gmrTableClear(table);
  const int32_t track = gmGetCurTrack();
  if (const gmPLAYER* profile = gmPlayerGetCurrent()) {
    // The player's picture has to be put in place before slot 0's texture is fetched for the row
    // below.
    gmFaceSetPlayerTexture(profile);
    // The clamp keeps the index inside the profile's car array, whatever the current car is.
    const int32_t car = std::clamp(gmGetCurCar(), 0, GM_CAR_COUNT - 1);
    const gmPLAYER_CAR& c = profile->cars[car];
    addRow(table, gmFaceGetTexture(0), {profile->name, car, c.resonator, c.boost, c.tires, largeFont()});
  }
  // Slot 0 is the player's, so opponents start at 1. Those not in this championship race, or whose
  // data cannot be read, get no row, and the table closes up without gaps.
  for (int32_t i = 1; i < GM_FACE_SLOTS; ++i) {
    carSETUP setup{};
    // Set before the read, because gmReadAIOpponent gets no other word of which opponent is
    // wanted.
    setup.number = i;
    if (!gmIsAIInRace(track, i, GM_MODE_CHAMP) || !gmReadAIOpponent(track, &setup)) continue;
    // Forces an end to the name before it is printed with %s, in case it fills the whole array.
    setup.name[sizeof setup.name - 1] = '\0';
    gmFaceSetTexture(i, static_cast<const pxaPICTURE*>(setup.face));
    addRow(table, gmFaceGetTexture(i),
           {setup.name, setup.carType, setup.resonator, setup.boost, setup.tires, smallFont()});
  }
  return 1;
}

// Draws the face of one cell and returns 1 only when something was drawn. Other columns, rows
// outside the table and rows without a texture return 0.
int32_t gmrRaceEntryDrawFace(gmpADDRESS* table, const gmrCELLDRAW* cell) {
  if (!table || !cell || cell->column != 0 || cell->row < 0 || cell->row >= gmrTableGetRowCount(table) ||
      !cell->userData)
    return 0;
  r2dRECT r{cell->x0, cell->y0, cell->x1 - g_layout.faceShift, cell->y1};
  float w = r.right - r.left, h = r.bottom - r.top;
  if (!(w > 0.0f) || !(h > 0.0f)) return 0;
  // The width is limited by the height first, then the height by the width that results, so the
  // order of these two lines matters. Both only shrink, and the face stays inside the cell.
  w = std::min(w, UI_RACEENTRY_FACE_ASPECT * h);
  h = std::min(h, UI_RACEENTRY_FACE_TALL * w);
  // Centred in the narrowed cell: from 0.10 to 0.20 with a shift of 0.02 the centre is 0.14, left
  // of the column's middle at 0.15.
  const float cx = (r.left + r.right) * 0.5f, cy = (r.top + r.bottom) * 0.5f;
  const r2dRECT face{cx - w * 0.5f, cy - h * 0.5f, cx + w * 0.5f, cy + h * 0.5f};
  // Keeps the table's alpha so that the faces fade with it: 0x80123456 becomes 0x80FFFFFF.
  const uint32_t colour = (gmpGetColor(table) & 0xFF000000u) | kWhite;
  return r2dDrawTexRect(&face, static_cast<txmTEXTURE*>(cell->userData), colour, R2D_ADDITIVE, nullptr) ? 1 : 0;
}

// Names the place in the map where the race is entered: one track has its own, and all others
// share the ordinary one.
const char* gmrRaceEntryPoint(int32_t track) {
  return track == UI_RACEENTRY_OWN_ENTRY_TRACK ? UI_ENTRY_CHAMPIONSHIP : UI_ENTRY_RACE;
}

// Routes the screen's messages. The buttons reach notify, which starts a fade; its end arrives as
// GMR_CLOSE_SCREEN, and only then does the screen go or the race start.
int32_t gmrScrRaceEntry(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 1;
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, self);
    case GMP_TERM_DIALOG: gmrDestroyControls(d, gmrDescRaceEntry); return 1;
    // The screen's own layers take the frame's place; the buttons draw as items.
    case GMP_DRAW:
      draw(d, self);
      gmDefDialogProc(message, sender, param, userData, self);
      return 0;
    case GMP_NOTIFY: return notify(d, sender);
    case GMR_TABLE_CELL:
      if (sender && sender->classId == GM_CLASS_TABLE) gmrRaceEntryDrawFace(sender, GMR_TABLE_CELL.read(param));
      return 1;
    case GM_MSG_MENU_ACTIONS:
      if (!escape(param)) return 1;
      // The cancel action closes at once, without the fade that the back button goes through.
      gmpPopDialog(d, 1, 1, 1);
      return 0;
    case GMR_CLOSE_SCREEN:
      if (static_cast<int32_t>(param) == UI_RACEENTRY_RACE) return race(d);
      gmpPopDialog(d, 1, 1, 1);
      return 0;
    default: return 1;
  }
}

// Passing two nulls returns to the game's own fonts. One font alone still replaces both, leaving
// the other null.
void gmrRaceEntrySetFonts(fontFONT* small, fontFONT* large) {
  g_fontsSet = small || large;
  g_small = small;
  g_large = large;
}
