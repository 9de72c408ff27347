// The finish screen: its controls from the descriptor list and the layout,
// the results table refilled from the referee's table, the championship's
// prize line and bonus table, the faces drawn in the first column, the end
// and restart roads.
// Depends on the menu frame and controls, the race table and settings, the
// car records (hits), the face textures, the player profile (the
// championship-won flag) and the money and time texts.
#include "ui/finish/ui_finish.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "engine/sscn/sscn.h"
#include "game/gm.h"
#include "game/player/gm_player.h"
#include "game/raceui/gm_raceui.h"
#include "game/settings/gm_layout.h"
#include "race/race.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/texts/ui_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// ---- types -----------------------------------------------------------------

namespace {

// The open screen's controls; all null while it is not open.
struct Screen {
  // The dialog these controls belong to; GMP_TERM_DIALOG empties the whole struct only when the
  // ending dialog is this one.
  gmpDIALOG* dialog;
  gmpADDRESS* table;
  gmpADDRESS* bonus;
  gmpADDRESS* label;
  gmpADDRESS* total;
  gmpADDRESS* currency;
  gmpADDRESS* cash;
  // The only control here that is not in gmrDescFinish: createControls makes it separately and
  // applyLayout gives it a fixed rectangle.
  gmpADDRESS* limit;
};

// ---- state -----------------------------------------------------------------

constexpr uint32_t kWhite = 0xFFFFFF;
// The colour channel that the screen's fades in init and fadeOut run on.
constexpr int32_t kAlphaChannel = 3;
// Text flags of the Part's statics and cells.
constexpr uint32_t kBottomLeft = FONT_BOTTOM | FONT_PROPORTIONAL;                   // 0x200001
constexpr uint32_t kBottomCentred = FONT_BOTTOM | FONT_CENTER | FONT_PROPORTIONAL;  // 0x210001
constexpr uint32_t kBottomRight = FONT_BOTTOM | FONT_RIGHT | FONT_PROPORTIONAL;     // 0x220001
constexpr uint32_t kCentred = FONT_VCENTER | FONT_CENTER | FONT_PROPORTIONAL;       // 0x110001
constexpr uint32_t kMiddleLeft = FONT_VCENTER | FONT_PROPORTIONAL;                  // 0x100001
// In normalised coordinates, so it covers the screen at any resolution.
constexpr r2dRECT kWholeScreen{0.0f, 0.0f, 1.0f, 1.0f};
constexpr int32_t kTextMax = 128;
#define KEY_CURRENCY "Currency"
// The euro sign of the game's code page.
constexpr char kEuro = static_cast<char>(0x88);

// One instance for the one open screen. init fills it and the dialog's end empties it, so a null
// g.table tells gmrFinishFillResults that there is nothing to fill.
Screen g{};
fontFONT* g_small = nullptr;
fontFONT* g_large = nullptr;
fontFONT* g_digits = nullptr;
// True once gmrFinishSetFonts got at least one font. All three overrides then count, null ones
// too: with only a small font given, largeFont() answers null and not the game's large font.
bool g_fontsSet = false;

// ---- internal functions ----------------------------------------------------

fontFONT* smallFont() { return g_fontsSet ? g_small : gmGetFont(GM_FONT_SMALL); }
fontFONT* largeFont() { return g_fontsSet ? g_large : gmGetFont(GM_FONT_LARGE); }
fontFONT* digitFont() { return g_fontsSet ? g_digits : gmGetFont(GM_FONT_DIGITS); }

// The string id travels as a pointer value, and vekConvertPtr turns it into the text it stands
// for.
const char* text(int32_t id) { return vekConvertPtr(reinterpret_cast<const char*>(static_cast<vekPtrInt>(id))); }

bool championship() { return gmGetGameMode() == GM_MODE_CHAMP; }
bool splitScreen() { return gmGetGameMode() == GM_MODE_SPLIT || gmGetGameMode() == GM_MODE_SPLIT_LAG; }

gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) {
  return d ? gmpDlgFindItem(d, classId, id) : nullptr;
}
gmpADDRESS* button(gmpDIALOG* d, int32_t id) { return item(d, GM_CLASS_MSGBOX_BUTTON, id); }

// Answers whether the key was read; callers give their variable a default first or skip the step
// on false.
bool layoutFloat(const char* key, float* out) {
  return vekCfgGetFloat(VEKCFG_SESSION, UI_FINISH_SECTION, key, out);
}

// The height for rows added later; a missing key, zero or a negative value falls back to
// UI_FINISH_ROW_HEIGHT.
float itemHeight() {
  float h = 0.0f;
  return layoutFloat(UI_KEY_TABLE_ITEM_HEIGHT, &h) && h > 0.0f ? h : UI_FINISH_ROW_HEIGHT;
}

// n - 1 widths from the keys, the last the rest of 1; false (nothing read)
// when one is missing or the rest falls outside 0..1.
bool layoutWidths(const char* format, int32_t n, float* widths) {
  // For three columns with keys 0.5 and 0.2 the last width becomes 0.3. On a false answer the
  // array may be partly written, so callers pass it on only after true.
  float sum = 0.0f;
  for (int32_t i = 0; i + 1 < n; ++i) {
    char key[48];
    std::snprintf(key, sizeof key, format, static_cast<int>(i));
    if (!layoutFloat(key, &widths[i])) return false;
    sum += widths[i];
  }
  widths[n - 1] = 1.0f - sum;
  // Keys that add up to more than 1, say 1.2, leave a rest of -0.2 and the whole set is refused.
  return widths[n - 1] >= 0.0f && widths[n - 1] <= 1.0f;
}

// The frame panel's rectangle from the rectFrame keys (units of the
// reference screen); false when one is missing.
bool frameRect(r2dRECT* out) {
  // Position and size, in the order x, y, width, height; the division below turns them into two
  // corners. With 100, 50, 400, 300 the right edge is 500 / w and the bottom 350 / h.
  int32_t v[4] = {};
  const char* suffix[4] = {UI_LAYOUT_X0, UI_LAYOUT_Y0, UI_LAYOUT_SX, UI_LAYOUT_SY};
  for (int32_t i = 0; i < 4; ++i) {
    char key[48];
    std::snprintf(key, sizeof key, suffix[i], UI_KEY_RECT_FRAME);
    // Leaves before the output is written, so a false answer keeps the caller's rectangle
    // unchanged.
    if (!vekCfgGetInt(VEKCFG_SESSION, UI_FINISH_SECTION, key, &v[i])) return false;
  }
  const float w = UI_LAYOUT_REF_W, h = UI_LAYOUT_REF_H;
  *out = r2dRECT{v[0] / w, v[1] / h, (v[0] + v[2]) / w, (v[1] + v[3]) / h};
  return true;
}

// The layout keys over the controls, then the restart button beside the end
// button at its width and the bonus limit at its fixed place.
void applyLayout(gmpDIALOG* d) {
  // An incomplete layout is only logged; the steps below still run and each missing key leaves its
  // setting as it was.
  if (!gmrLayoutControls(d, gmrDescFinish, UI_FINISH_SECTION))
    vekWarning("Finish screen: the layout in %s is incomplete", UI_FINISH_SECTION);
  float value = 0.0f;
  // Heights and widths go to the tables themselves, so setUpTables must have initialised them
  // before the first call from init.
  if (layoutFloat(UI_KEY_TABLE_HEADER_HEIGHT, &value)) gmrTableSetHeaderHeight(g.table, value);
  if (layoutFloat(UI_KEY_TABLE_ITEM_HEIGHT, &value)) gmrTableSetRowHeights(g.table, value);
  float widths[UI_FINISH_COLUMNS];
  if (layoutWidths(UI_KEY_TABLE_WIDTH, UI_FINISH_COLUMNS, widths)) gmrTableSetColumnWidths(g.table, widths);
  float bonusWidths[UI_FINISH_BONUS_COLUMNS];
  if (layoutWidths(UI_KEY_TABLE_BONUS_WIDTH, UI_FINISH_BONUS_COLUMNS, bonusWidths))
    gmrTableSetColumnWidths(g.bonus, bonusWidths);
  // Read only after gmrLayoutControls has run, because the restart button is placed from the end
  // button's final rectangle.
  const gmpADDRESS* end = button(d, UI_FINISH_END);
  if (gmpADDRESS* restart = button(d, UI_FINISH_RESTART); end && restart) {
    const gmpRECT& r = end->rect;
    const float x0 = r.x1 + UI_FINISH_BUTTON_GAP;
    // The same width and height, moved right: an end button from x 0.1 to 0.3 puts the restart
    // button from 0.3 to 0.5, both plus the gap.
    const gmpRECT beside{x0, r.y0, x0 + (r.x1 - r.x0), r.y1};
    gmpSetRect(restart, &beside);
  }
  gmpSetRect(g.limit, &UI_FINISH_LIMIT_RECT);
}

// Fills the shared state only after every control has been made; a failure on the way leaves it as
// init emptied it.
bool createControls(gmpDIALOG* d) {
  const bool champ = championship();
  // The descriptor list ends at the entry without a layout name.
  for (const gmrCTRLDESC* c = gmrDescFinish; c->layout; ++c) {
    uint32_t flags = UI_ITEM_SHOWN;
    if (c->classId == GM_CLASS_MSGBOX_BUTTON)
      flags = c->id == UI_FINISH_RESTART && champ ? UI_ITEM_NOFOCUS : UI_ITEM_FOCUSABLE;
    if (!gmrCreateControl(d, c, flags)) return false;
    if (c->classId == GM_CLASS_MSGBOX_BUTTON) gmrMsgBoxButtonSetCaption(button(d, c->id), c->stringId, c->id);
  }
  // Made by hand because the list has no entry for it; without it the screen counts as failed like
  // any other missing control.
  gmpADDRESS* limit = gmpDlgCreateItem(d, GM_CLASS_STATIC, UI_FINISH_LIMIT, UI_ITEM_SHOWN);
  if (!limit) return false;
  g.dialog = d;
  g.table = item(d, GM_CLASS_TABLE, UI_FINISH_TABLE);
  g.bonus = item(d, GM_CLASS_TABLE, UI_FINISH_BONUS);
  g.label = item(d, GM_CLASS_STATIC, UI_FINISH_LABEL);
  g.total = item(d, GM_CLASS_STATIC, UI_FINISH_TOTAL);
  g.currency = item(d, GM_CLASS_STATIC, UI_FINISH_CURRENCY);
  g.cash = item(d, GM_CLASS_STATIC, UI_FINISH_CASH);
  g.limit = limit;
  return true;
}

// Each table is initialised before its header, rows or cells are touched. The sizes set here are
// starting values that applyLayout, called later by init, can replace.
bool setUpTables() {
  const gmpRECT first{UI_FINISH_MARGIN, UI_FINISH_MARGIN, 1.0f - UI_FINISH_MARGIN, 1.0f - UI_FINISH_MARGIN_BOTTOM};
  gmpSetRect(g.table, &first);
  if (!gmrTableInit(g.table, nullptr, UI_FINISH_COLUMNS, UI_FINISH_WIDTHS, UI_FINISH_TABLE_STYLE, 0) ||
      !gmrTableCreateHeader(g.table, UI_FINISH_HEADER_HEIGHT, nullptr))
    return false;
  // Split screen has no faces: the racer header moves over the names.
  const int32_t racerColumn = splitScreen() ? 1 : 0;
  gmrTableSetHeaderText(g.table, racerColumn, largeFont(), kBottomCentred, kWhite, "%s",
                        text(UI_TEXT_FINISH_RACER));
  // The other of the first two columns gets an empty header: column 1 normally, column 0 in split
  // screen.
  gmrTableSetHeaderText(g.table, 1 - racerColumn, largeFont(), kBottomCentred, kWhite, "%s", "");
  // The remaining headers start at column 2 and take consecutive string ids. Their order has to
  // match the columns gmrFinishFillRow and gmrFinishFillGap write: place, time, gap, best lap,
  // average speed.
  for (int32_t i = 0; i < UI_TEXT_FINISH_HEADS; ++i)
    gmrTableSetHeaderText(g.table, i + 2, largeFont(), kBottomCentred, kWhite, "%s",
                          text(UI_TEXT_FINISH_HEAD + i));
  // Equal shares that add up to 1, kept when the layout has no complete set of bonus widths.
  float widths[UI_FINISH_BONUS_COLUMNS];
  std::fill(std::begin(widths), std::end(widths), 1.0f / UI_FINISH_BONUS_COLUMNS);
  if (!gmrTableInit(g.bonus, nullptr, UI_FINISH_BONUS_COLUMNS, widths, 0, 0)) return false;
  for (int32_t row = 0; row < UI_FINISH_BONUS_ROWS; ++row) {
    if (gmrTableAddRow(g.bonus, UI_FINISH_BONUS_ROW_HEIGHT, nullptr) < 0) return false;
    for (int32_t column = 0; column < UI_FINISH_BONUS_COLUMNS; ++column)
      gmrTableSetCellText(g.bonus, row, column, smallFont(), kCentred, kWhite, 0, "%s", "");
  }
  // Only a championship race fills it, once a bonus is paid.
  if (championship()) gmpEnableAddress(g.bonus, 0);
  return true;
}

// Alignment matters for the total line: the label is left aligned, the total centred and the
// currency right aligned, and fillPrize computes their rectangles on that basis.
void setUpStatics() {
  gmrStaticSetStyle(g.label, largeFont(), kBottomLeft, kWhite, 0);
  gmrStaticSetStyle(g.total, digitFont(), kBottomCentred, kWhite, 0);
  gmrStaticSetStyle(g.currency, smallFont(), kBottomRight, kWhite, 0);
  gmrStaticSetStyle(g.cash, largeFont(), kCentred, kWhite, 0);
  gmrStaticSetStyle(g.limit, largeFont(), kCentred, kWhite, 0);
  for (gmpADDRESS* s : {g.label, g.total, g.currency, g.cash, g.limit}) gmrStaticPrintf(s, "%s", "");
}

int32_t init(gmpDIALOG* d, gmpADDRESS* self) {
  // Emptied first, so no pointer of an earlier dialog survives if making the controls fails.
  g = Screen{};
  if (!createControls(d) || !setUpTables()) {
    vekError("Finish screen: its controls cannot be made");
    g = Screen{};
    return 0;
  }
  setUpStatics();
  applyLayout(d);
  // Starts every screen without a bonus; fillPrize sets another value only when the player's place
  // earns a prize.
  gmrFinishSetBonus(0);
  // The restart is the default, where it may be chosen.
  gmpDlgSetCurItem(d, button(d, championship() ? UI_FINISH_END : UI_FINISH_RESTART));
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  // This white has an alpha of 0, so the screen starts invisible and the fade on channel 3 raises
  // it to 255.
  gmpSetColor(self, kWhite);
  gmpStartFade(self, kAlphaChannel, 0, 255, UI_FADE_TIME, 0, 1);
  return 1;
}

// The screen fades out, then closes with the message (end or restart).
void fadeOut(gmpDIALOG* d, gmpADDRESS* self, gmpMSG<> message) {
  // The message is handed over to arrive after the fade, when gmrScrFinish acts on it. A second
  // request during the fade stops here and does not start the fade again.
  if (!gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, message)) return;  // a close is under way
  gmpStartFade(self, kAlphaChannel, 255, 0, UI_FADE_TIME, 0, 1);
}

// The race ends: the screen goes, the race into the profile (once: the
// screen is gone), the map unloads to the mode's menus.
void endRace(gmpDIALOG* d) {
  gmpPopDialog(d, 1, 1, 1);
  // Without a running race only the dialog goes: nothing is stored and no unload is asked for.
  if (!(gmRaceFlags & GM_RACE_FLAG_RUNNING)) return;
  // The unload runs on later frames: the race table is still there. The
  // level hook reads the flag after the unload.
  if (gmPLAYER* player = gmPlayerGetCurrent()) player->championshipWon = 0;
  // Has to come before the unload, since the result is taken from the race that is still loaded.
  gmrProfileStoreRace();
  gmfUnloadScene(GM_UNLOAD_MODE_MENUS);
}

// Unlike endRace this stores nothing in the profile and unloads no map; it closes the dialog and
// broadcasts the restart.
void restartRace(gmpDIALOG* d) {
  gmpPopDialog(d, 1, 1, 1);
  gmpBroadcast(GM_RACE_RESTART, nullptr, GMPB_PRIORITY);
}

bool cancelled(vekPtrInt param) {
  const INPActionMap* map = GM_MSG_MENU_ACTIONS.read(param);
  // The index is checked against the map's size before the action is fetched.
  if (!map || GM_MENU_CANCEL >= map->GetActionCount()) return false;
  const INPAction* a = map->GetAction(GM_MENU_CANCEL);
  return a && (a->flags & INP_AF_ACTIVE);
}

// The face in its cell less the shift on the right, at most the picture's
// proportions, centred, added white at the table's alpha.
void drawFace(const gmrCELLDRAW* cell) {
  // Only data rows of column 0 with a texture are drawn. Header cells have a negative row, and
  // split screen has no faces.
  if (!cell || cell->row < 0 || cell->column != 0 || !cell->userData || splitScreen()) return;
  float shift = 0.0f;
  layoutFloat(UI_KEY_TABLE_MORDA_SHIFT, &shift);
  const float sw = static_cast<float>(r2dGetScreenWidth()), sh = static_cast<float>(r2dGetScreenHeight());
  if (sw <= 0.0f || sh <= 0.0f) return;
  // Normalised edges become pixels, because the picture's proportions only hold in pixels. The
  // shift is a fraction of the screen width and comes off the right edge.
  const float x0 = cell->x0 * sw, x1 = (cell->x1 - shift) * sw, y0 = cell->y0 * sh, y1 = cell->y1 * sh;
  float w = x1 - x0, h = y1 - y0;
  if (w <= 0.0f || h <= 0.0f) return;
  // First the width is limited by the height, then the height by the width already reduced, so the
  // order matters. If both factors were 1, a 120 x 40 cell would give 40 x 40 and a 30 x 40 cell
  // 30 x 30.
  w = std::min(w, UI_FINISH_FACE_WIDTH * h);
  h = std::min(h, UI_FINISH_FACE_HEIGHT * w);
  const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
  const r2dRECT rect{(cx - w * 0.5f) / sw, (cy - h * 0.5f) / sh, (cx + w * 0.5f) / sw, (cy + h * 0.5f) / sh};
  // Taking the alpha from the table's colour lets the faces fade with it; without a table they are
  // opaque.
  const uint32_t alpha = g.table ? g.table->color & 0xFF000000u : 0xFF000000u;
  // The pointer is the texture that fillRow stored as the row's data, so nothing but a texture may
  // be put there.
  r2dDrawTexRect(&rect, static_cast<txmTEXTURE*>(cell->userData), alpha | kWhite, R2D_ADDITIVE, nullptr);
}

void draw(gmpDIALOG* d, uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
          gmpADDRESS* self) {
  // Painted from back to front: the shade over the whole screen, the frame panel, then the
  // controls.
  r2dDrawRect(&kWholeScreen, UI_FINISH_SHADE, R2D_ALPHA);
  r2dRECT frame{};
  // Without a complete set of frame keys there is no panel. The screen's own colour is passed, so
  // the panel follows the fade.
  if (frameRect(&frame)) gmrDrawPanel(&frame, UI_PANEL_FILLED, self->color, R2D_ALPHA);
  gmpDlgBroadcast(d, GMR_DRAW, 0, 0, self);
  gmDefDialogProc(message, sender, param, userData, self);
}

// The racer's face: the player's slot 0, an opponent's its number's.
txmTEXTURE* faceOf(scnINSTANCE* car) {
  // Null for a car without record, set-up or face, and for other kinds of driver; drawFace then
  // leaves the cell empty.
  const carCAR_DATA* record = carOf(car);
  const carSETUP* setup = record ? record->setup : nullptr;
  if (!setup || !setup->face) return nullptr;
  if (setup->kind == carKIND_PLAYER) return gmFaceGetTexture(0);
  if (setup->kind == carKIND_AI || setup->kind == carKIND_PLAYBACK) return gmFaceGetTexture(setup->number);
  return nullptr;
}

void fillRow(int32_t row, const raceCAR_INFO& e) {
  // Set on every refill, even to null: rows are reused, and a row may now hold a different racer.
  gmrTableSetRowData(g.table, row, faceOf(e.car));
  gmrFinishFillRow(g.table, row, e, smallFont());
}

void money(double amount, char* out, int32_t size) {
  // When the formatter fails, the amount is written as a plain whole number, so the buffer always
  // holds a text.
  if (!gmFormatMoney(amount, out, size)) std::snprintf(out, static_cast<size_t>(size), "%.0f", amount);
}

// The currency's unit after the total: "$/unit", the euro sign's, or the
// unit alone.
void currencyText(char* out, size_t size) {
  int32_t currency = 0;
  // A missing setting counts as 0, the dollar form; any value other than 0 and 1 gives the unit
  // alone.
  if (!vekCfgGetInt(VEKCFG_APP, nullptr, KEY_CURRENCY, &currency)) currency = 0;
  const char* unit = text(UI_TEXT_FINISH_UNIT);
  if (currency == 0) std::snprintf(out, size, "$/%s", unit);
  else if (currency == 1) std::snprintf(out, size, "%c/%s", kEuro, unit);
  else std::snprintf(out, size, "%s", unit);
}

float textWidth(fontFONT* font, const char* s) {
  // Without a font the width is 0, so the placement in fillPrize still gets a usable number.
  return font ? static_cast<float>(fontGetTextWidth(font, s, FONT_PROPORTIONAL)) : 0.0f;
}

// A static spanning 0.5 ± half (pixels) across, at least its font's height
// high around its middle.
void placeCentred(gmpADDRESS* s, fontFONT* font, float half) {
  const float sw = static_cast<float>(r2dGetScreenWidth()), sh = static_cast<float>(r2dGetScreenHeight());
  if (!s || sw <= 0.0f || sh <= 0.0f) return;
  gmpRECT r = s->rect;
  // Pixels become screen fractions: a half of 80 on a screen 800 wide gives 0.4 to 0.6.
  r.x0 = 0.5f - half / sw;
  r.x1 = 0.5f + half / sw;
  const float fh = font ? static_cast<float>(fontGetHeight(font)) : 0.0f;
  // Only a rectangle too low for its font grows, evenly around its middle. At 600 lines, 0.02 is
  // 12 pixels; a font 24 high makes it 0.04.
  if ((r.y1 - r.y0) * sh < fh) {
    const float mid = (r.y0 + r.y1) * 0.5f;
    r.y0 = mid - fh * 0.5f / sh;
    r.y1 = mid + fh * 0.5f / sh;
  }
  gmpSetRect(s, &r);
}

void noPrize() {
  gmpEnableAddress(g.bonus, 0);
  for (gmpADDRESS* s : {g.label, g.total, g.currency}) gmrStaticPrintf(s, "%s", "");
  gmrStaticPrintf(g.cash, "%s", text(UI_TEXT_FINISH_NO_PRIZE));
}

// The championship's prize line and bonus for the player's place.
void fillPrize(const raceCAR_INFO* entries, int32_t count, int32_t own) {
  // No prize without a player in the table, below third place or for the last car. The last test
  // also guarantees that entries[own + 1] exists below: with three cars the third gets nothing,
  // with four it does.
  if (own < 0 || own >= 3 || own == count - 1) {
    noPrize();
    return;
  }
  gmpEnableAddress(g.bonus, 1);
  int32_t prizes[3] = {};
  gmGetTrackPrices(gmGetCurTrack(), nullptr, nullptr, prizes);
  // The prizes are indexed by place from 0, so the third place's prize is prizes[2], which also
  // serves as the bonus limit shown.
  const int32_t prize = prizes[own];
  const raceCAR_INFO& mine = entries[own];
  // The lead over the next car, with 0.5 added so that the truncation below rounds to the nearest
  // second: 12.6 becomes 13.1 and then 13, 12.4 becomes 12.9 and then 12.
  const double leadTime = static_cast<double>(entries[own + 1].raceTime) - mine.raceTime + 0.5;
  // Limited before the conversion, since a huge race time would not fit an int32_t.
  const int32_t lead = static_cast<int32_t>(std::clamp(std::trunc(leadTime), -1.0e6, 1.0e6));
  const carCAR_DATA* car = carOf(mine.car);
  const int32_t hits = car ? car->world.objectHits : 0;
  // Gets the exact times, not the rounded lead; the total below uses this result and not the sum
  // of the amounts shown in the cells.
  const int32_t bonus = gmrFinishBonus(mine.raceTime, entries[own + 1].raceTime, hits, prizes[2]);
  char line[kTextMax], amount[kTextMax];
  money(prizes[2], amount, sizeof amount);
  gmrStaticPrintf(g.limit, "%s", gmrFormatText(line, sizeof line, UI_TEXT_FINISH_LIMIT, "%s", amount));
  gmrTableSetCellText(g.bonus, 0, 0, smallFont(), kCentred, kWhite, 0, "%s",
                      gmrFormatText(line, sizeof line, UI_TEXT_FINISH_HITS, "%d", static_cast<int>(hits)));
  gmrTableSetCellText(g.bonus, 0, 1, smallFont(), kCentred, kWhite, 0, "%i",
                      static_cast<int>(UI_BONUS_PER_HIT * hits));
  // Column 2 is passed over and keeps the empty text from setUpTables, between the hits in 0 and 1
  // and the lead in 3 and 4.
  gmrTableSetCellText(g.bonus, 0, 3, smallFont(), kCentred, kWhite, 0, "%s",
                      gmrFormatText(line, sizeof line, UI_TEXT_FINISH_LEAD, "%d", static_cast<int>(lead)));
  gmrTableSetCellText(g.bonus, 0, 4, smallFont(), kCentred, kWhite, 0, "%i",
                      static_cast<int>(UI_BONUS_PER_SECOND * lead));
  gmrTableSetSel(g.bonus, 1);
  char label[kTextMax], total[kTextMax], unit[kTextMax];
  std::snprintf(label, sizeof label, "%s:", text(UI_TEXT_FINISH_TOTAL));
  // Added in 64 bits and capped: 2147483000 + 1000 would pass the int32_t maximum, so 2147483647
  // is shown.
  std::snprintf(total, sizeof total, "%i", static_cast<int>(std::min<int64_t>(int64_t{prize} + bonus, INT32_MAX)));
  currencyText(unit, sizeof unit);
  gmrStaticPrintf(g.label, "%s", label);
  gmrStaticPrintf(g.total, "%s", total);
  gmrStaticPrintf(g.currency, "%s", unit);
  money(prize, amount, sizeof amount);
  gmrStaticPrintf(g.cash, "%s: %s", text(UI_TEXT_FINISH_PRIZE), amount);
  // The total's width in pixels, measured after its text is final; all three rectangles of the
  // line depend on it.
  const float w = textWidth(digitFont(), total);
  // The left-aligned label starts far enough out to end one gap before the total. With a label of
  // 60, a total of 100 and a gap of 10 the half is 120: the label runs from -120 to -60 around the
  // middle, the total from -50 to 50. The currency mirrors this on the right.
  placeCentred(g.label, largeFont(), textWidth(largeFont(), label) + w * 0.5f + UI_FINISH_LINE_GAP);
  placeCentred(g.total, digitFont(), w);
  placeCentred(g.currency, smallFont(), textWidth(smallFont(), unit) + w * 0.5f + UI_FINISH_LINE_GAP);
  gmrFinishSetBonus(bonus);
}

}  // namespace

// ---- public functions ------------------------------------------------------

void gmrFinishSetResults(int32_t count, const raceCAR_INFO* entries) {
  // The network finish screen has its own results (ui/multi/).
  const int32_t mode = gmGetGameMode();
  if (gmIsNetMode(mode)) return;
  gmrFinishFillResults(count, entries);
}

// Can be called again with new results: the row count is matched first, then the rows are filled,
// then the gaps, and in a championship the prize.
void gmrFinishFillResults(int32_t count, const raceCAR_INFO* entries) {
  if (!g.table || !entries || count < 0) return;
  // Bounds the number of rows; extra rows are then removed from the end, so the remaining indices
  // stay valid.
  count = std::min(count, RACE_MAX_CARS);
  while (gmrTableGetRowCount(g.table) > count) gmrTableDeleteRow(g.table, gmrTableGetRowCount(g.table) - 1);
  const float height = itemHeight();
  while (gmrTableGetRowCount(g.table) < count)
    if (gmrTableAddRow(g.table, height, nullptr) < 0) return;
  const scnINSTANCE* player = gmGetPlayerInst(0);
  int32_t own = -1;
  for (int32_t i = 0; i < count; ++i) {
    fillRow(i, entries[i]);
    // The player is found by instance, not by name; own stays -1 when that car is not among the
    // entries.
    if (player && entries[i].car == player) own = i;
  }
  if (own >= 0) gmrTableSetSel(g.table, own);
  // A second pass, because the gaps need the player's time and the player may stand below rows
  // already filled.
  for (int32_t i = 0; i < count; ++i)
    gmrFinishFillGap(g.table, i, entries[i], own >= 0 ? &entries[own] : nullptr, smallFont());
  if (championship()) fillPrize(entries, count, own);
}

// Writes columns 1, 2, 3, 5 and 6. Column 0 belongs to the face and column 4 to gmrFinishFillGap,
// which needs the player's entry as well.
void gmrFinishFillRow(gmpADDRESS* table, int32_t row, const raceCAR_INFO& e, fontFONT* font) {
  gmrTableSetCellText(table, row, 1, font, kMiddleLeft, kWhite, 0, "%s", e.car ? e.car->name : "");
  // The entries must come in finishing order, as the place is simply the row counted from 1.
  gmrTableSetCellText(table, row, 2, font, kBottomCentred, kWhite, 0, "%i", static_cast<int>(row + 1));
  char time[kTextMax];
  gmrTimeToText(e.raceTime, time, sizeof time, UI_TIME_LAP);
  gmrTableSetCellText(table, row, 3, font, kBottomCentred, kWhite, 0, "%s", time);
  // A car that never drove a whole lap has no best lap: no time, rather
  // than the referee's "none yet" value clamped into one.
  if (e.bestLap >= RACE_NO_TIME) {
    gmrTableSetCellText(table, row, 5, font, kBottomCentred, kWhite, 0, "%s", text(UI_TEXT_STAT_NO_VALUE));
  } else {
    // NaN is replaced first because std::clamp would pass it through; other laps are kept within 0
    // and UI_FINISH_LAP_MAX.
    const float lap = std::isnan(e.bestLap) ? 0.0f : std::clamp(e.bestLap, 0.0f, UI_FINISH_LAP_MAX);
    gmrTimeToText(lap, time, sizeof time, UI_TIME_LAP);
    gmrTableSetCellText(table, row, 5, font, kBottomCentred, kWhite, 0, "%s", time);
  }
  gmrTableSetCellText(table, row, 6, font, kBottomCentred, kWhite, 0, "%3.2f %s",
                      static_cast<double>(e.avgSpeed * UI_FINISH_KMH), text(UI_TEXT_FINISH_SPEED_UNIT));
}

void gmrFinishFillGap(gmpADDRESS* table, int32_t row, const raceCAR_INFO& e, const raceCAR_INFO* own,
                      fontFONT* font) {
  // Without a player's entry there is nothing to compare with, so the cell is emptied, which also
  // clears a gap from an earlier filling.
  if (!own) {
    gmrTableSetCellText(table, row, 4, font, kBottomCentred, kWhite, 0, "%s", "");
  } else if (&e == own) {
    // Compared by address: own must point into the same array as e, since a copy of the entry
    // would not be recognised as the player's row.
    gmrTableSetCellText(table, row, 4, font, kBottomCentred, kWhite, 0, "%s", text(UI_TEXT_FINISH_OWN_GAP));
  } else {
    char time[kTextMax];
    // The size of the gap and its sign are written separately. Against an own time of 61.0, a car
    // at 63.5 shows + and 2.5 seconds, one at 59.0 shows - and 2.0.
    gmrTimeToText(std::fabs(e.raceTime - own->raceTime), time, sizeof time, UI_TIME_LAP);
    gmrTableSetCellText(table, row, 4, font, kBottomCentred, kWhite, 0, "%s%s",
                        e.raceTime > own->raceTime ? "+" : "-", time);
  }
}

// Null while the screen is not open.
gmpDIALOG* gmrFinishDialog() { return g.dialog; }

// Three nulls bring back the game's fonts. Headers and statics take their fonts when the screen is
// set up, so the call belongs before it opens; cells filled later use the new fonts.
void gmrFinishSetFonts(fontFONT* small, fontFONT* large, fontFONT* digits) {
  g_fontsSet = small || large || digits;
  g_small = small;
  g_large = large;
  g_digits = digits;
}

// Closing takes two steps: a button or the cancel action starts the fade with a message, and that
// message comes back here to end or restart the race.
int32_t gmrScrFinish(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 1;
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, self);
    case GMP_TERM_DIALOG:
      // A dialog that is not the one recorded leaves the state alone.
      if (g.dialog == d) g = Screen{};
      return 1;
    case GMP_DRAW: draw(d, message, sender, param, userData, self); return 0;
    case GMP_NOTIFY:
      if (sender && sender->classId == GM_CLASS_MSGBOX_BUTTON) {
        // The end button and the cancel action share this message, so both leave through endRace.
        if (sender->number == UI_FINISH_END) fadeOut(d, self, GMR_CLOSE_SCREEN);
        else if (sender->number == UI_FINISH_RESTART && !championship()) fadeOut(d, self, GMR_ACTION);
      }
      return 1;
    case GM_MSG_MENU_ACTIONS:
      // Other menu actions are answered with 1; only an active cancel is handled here and answered
      // with 0.
      if (!cancelled(param)) return 1;
      // Disabled before the fade, so the button takes no part while the screen is closing.
      gmpEnableAddress(button(d, UI_FINISH_END), 0);
      fadeOut(d, self, GMR_CLOSE_SCREEN);
      return 0;
    case GMR_CLOSE_SCREEN: endRace(d); return 1;
    case GMR_ACTION: restartRace(d); return 1;
    case GMR_TABLE_CELL: drawFace(GMR_TABLE_CELL.read(param)); return 1;
    // Reads the layout keys again, so changed values reach the open screen without rebuilding its
    // controls.
    case GM_RELOAD_PARAMS.number: applyLayout(d); return 1;
    default: return 1;
  }
}
