// The enumeration field '&ENM': one of up to UI_ENUM_ITEMS items chosen with
// two arrows, the change animated, the screen told at every step or once
// the animation has ended.
// Depends on the fields' shared fade and caption, the menu sound player,
// the layout store (the arrows' hit areas), the language table, the texture
// manager and the 2D and font drawing.
#include "ui/controls/ui_controls.h"
#include "ui/controls/ui_controls_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "game/raceui/gm_raceui.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/sound/ui_sound.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

// ---- types -----------------------------------------------------------------

namespace {

// Keeps a list of texts with one chosen index and shows it between two arrows, cross-fading from
// item to item. gmrEnumProc takes the messages: mouse points are sorted into parts of the field,
// and clicks or menu actions reach step, which moves the index at once. The timer then lets the
// drawn position follow and, in deferred mode, tells the dialog once it has arrived. Drawing only
// reads the record, which hangs on the field's user data from create to destroy. The arrow texture
// and the widened hit areas are shared by all fields and looked up by the first live one.
constexpr int32_t kTextSize = 64;

struct gmrENUMITEM {
  char text[kTextSize];
  uint32_t tint;
  int32_t value;
};

// kPartNone means the field is not lit; kPartElsewhere means lit with the mouse off both arrows,
// and still raises the glow.
enum MousePart : int32_t { kPartNone = 0, kPartLeft, kPartRight, kPartElsewhere };

struct gmrENUM {
  int32_t count;
  int32_t current;
  // Two steps of history, both -1 after a clear; gmrEnumGetPrevious decides which one is handed
  // out.
  int32_t previous, beforePrevious;
  fontFONT* font;
  gmrENUMITEM items[UI_ENUM_ITEMS];
  char caption[kTextSize];
  float split;
  float valueWidth;
  int32_t wrap;
  int32_t longText;
  int32_t arrowMark;
  int32_t deferred;
  // Set by a player's step in deferred mode and held until the timer has notified the dialog or
  // the list is cleared; changes made by the screen leave it alone.
  int32_t userChange;
  float captionRaise;
  float mouse[2];
  int32_t mousePart;
  uiFIELDFADE fade;
  int32_t changing;
  int32_t ran[2];  // the change ran in the last frame, in the frame before
  // Position in items, with a fraction between two neighbours; it counts only while changing is
  // set and is kept from 0 to below count.
  float shown;
  float flash[2];  // left, right
  float glow;
};

// ---- state -----------------------------------------------------------------

constexpr uint32_t kNoTint = 0xFFFFFFFF;
constexpr float kItemsPerSecond = 5.0f;
constexpr float kFlashFall = 10.0f, kGlowRate = 20.0f;  // per second
constexpr float kArrow = 32.0f;                         // pixels, square
constexpr float kTextInset = 40.0f;                     // pixels each side of the value area
constexpr float kShiftUnit = 0.00125f;                  // a pixel of the 800-pixel reference width
constexpr float kPi = 3.14159265f;
constexpr uint32_t kCentred = FONT_VCENTER | FONT_CENTER | FONT_PROPORTIONAL;
constexpr uint32_t kRight = FONT_VCENTER | FONT_RIGHT | FONT_PROPORTIONAL;
// The string ids of the two choice pairs: {value 0, value 1}.
constexpr int32_t kChoice12[2] = {UI_TEXT_CHOICE_NO, UI_TEXT_CHOICE_YES};
constexpr int32_t kChoice20[2] = {UI_TEXT_CHOICE_OFF, UI_TEXT_CHOICE_ON};

// Cells of UI_TEX_ARROWS: glow, arrow, disabled arrow; the right arrow's mirrored.
constexpr r2dRECT kCells[2][3] = {
    {{0.0f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 1.0f, 0.5f}, {0.5f, 0.5f, 1.0f, 1.0f}},
    {{0.5f, 0.0f, 0.0f, 0.5f}, {1.0f, 0.0f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.5f, 1.0f}},
};

txmTEXTURE* g_arrows = nullptr;
bool g_lookedUp = false;
int32_t g_live = 0;
// The arrows' hit areas widened: left arrow's left and right edge, then the right arrow's.
float g_shift[4] = {};

// ---- internal functions ----------------------------------------------------

gmrENUM* recordOf(gmpADDRESS* a) { return _gmrFieldRecord<gmrENUM>(a, GM_CLASS_ENUM); }

void readShifts() {
  static const char* const keys[4] = {UI_KEY_ENUM_SHIFT_X1_L, UI_KEY_ENUM_SHIFT_X2_L, UI_KEY_ENUM_SHIFT_X1_R,
                                      UI_KEY_ENUM_SHIFT_X2_R};
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t v = vekCfgIntOr(VEKCFG_SESSION, UI_SECTION_ENUM, keys[i], 0);
    g_shift[i] = static_cast<float>(v) * kShiftUnit;
  }
}

bool choosable(const gmrENUM* e) { return e->count > 1; }
// Decides both the bright colour and whether the mouse can hit an arrow, so a field with a single
// item stays dim and dead to clicks.
bool lit(const gmrENUM* e, const gmpADDRESS* self) {
  return _gmrFocusable(self) && _gmrFocused(self) && choosable(e);
}

// The pieces in normalised units.
struct Geometry {
  r2dRECT caption, left, right, text;
};

// The widest item text in pixels.
float widestItem(const gmrENUM* e) {
  int32_t widest = 0;
  for (int32_t i = 0; e->font && i < e->count; ++i)
    widest = std::max(widest, fontGetTextWidth(e->font, e->items[i].text, FONT_PROPORTIONAL));
  return static_cast<float>(widest);
}

// The value area is the part right of the split, narrowed on both sides by
// the value width; but never so far that the widest item's text no longer
// fits between the arrows (a share of the screen is not a share of a text).
Geometry geometryOf(const gmrENUM* e, const gmpADDRESS* self) {
  // Includes the slide's offset, so arrows, texts and hit areas move together during a fade.
  const gmpRECT r = _gmrFieldRect(self, &e->fade);
  // The arrows and the text's inset are pixels of the font's size: on a
  // screen whose fonts shrink, they shrink with them.
  const float k = e->font ? e->font->scale : 1.0f;
  // With 1600 pixels and a font scale of 2, w is 800: a 32-pixel arrow takes 0.04 of the screen,
  // 64 real pixels.
  const float w = static_cast<float>(r2dGetScreenWidth()) / k, h = static_cast<float>(r2dGetScreenHeight()) / k;
  const float splitX = r.x0 + e->split * (r.x1 - r.x0);
  // Half the room left beside the insets and the widest text. With w 800, scale 1, an area of 0.5
  // and a text of 120 pixels, (80 + 120) / 800 is 0.25, so spare is 0.125; a value width of 0.4
  // asks for 0.15 a side and gets 0.125.
  const float spare = 0.5f * (r.x1 - splitX - (2.0f * kTextInset + widestItem(e) / k) / w);
  // A negative spare counts as 0, so a text too wide for the area never pushes the arrows outside
  // it.
  const float narrow = std::min((1.0f - e->valueWidth) * 0.5f * (r.x1 - splitX), std::max(spare, 0.0f));
  const float v0 = splitX + narrow, v1 = r.x1 - narrow;
  const float aw = kArrow / w, ah = kArrow / h, ym = 0.5f * (r.y0 + r.y1);
  Geometry g;
  g.caption = {r.x0, r.y0, splitX, r.y1};
  g.left = {v0, ym - 0.5f * ah, v0 + aw, ym + 0.5f * ah};
  g.right = {v1 - aw, ym - 0.5f * ah, v1, ym + 0.5f * ah};
  g.text = {v0 + kTextInset / w, r.y0, v1 - kTextInset / w, r.y1};
  return g;
}

bool inside(float x0, float x1, float y0, float y1, const float* p) {
  return p[0] >= x0 && p[0] <= x1 && p[1] >= y0 && p[1] <= y1;
}

void updateMousePart(gmrENUM* e, const gmpADDRESS* self) {
  if (!lit(e, self)) {
    e->mousePart = kPartNone;
    return;
  }
  const Geometry g = geometryOf(e, self);
  const gmpRECT r = _gmrFieldRect(self, &e->fade);
  // The height tested is the whole field's, not the arrow's. The left arrow is tested first and
  // wins where widened areas overlap.
  if (inside(g.left.left - g_shift[0], g.left.right + g_shift[1], r.y0, r.y1, e->mouse)) e->mousePart = kPartLeft;
  else if (inside(g.right.left - g_shift[2], g.right.right + g_shift[3], r.y0, r.y1, e->mouse))
    e->mousePart = kPartRight;
  else e->mousePart = kPartElsewhere;
}

void notify(gmrENUM* e, gmpADDRESS* self) {
  gmpDlgSend(self->dialog, GMP_NOTIFY, GMP_NOTIFY.param(&e->current), self);
}

// Going from 2 to 3 after a step from 1 leaves previous 2 and beforePrevious 1.
void choose(gmrENUM* e, int32_t index) {
  e->beforePrevious = e->previous;
  e->previous = e->current;
  e->current = index;
}

// One step back (-1) or forward (+1) by the player.
void step(gmrENUM* e, gmpADDRESS* self, int32_t by) {
  if (!choosable(e)) return;
  const bool atEnd = by < 0 ? e->current <= 0 : e->current >= e->count - 1;
  if (!e->wrap && atEnd) return;
  // A change already running keeps its position, so quick repeated steps go on smoothly from
  // there. The start must be taken before choose moves current.
  if (!e->changing) {
    e->changing = 1;
    e->shown = static_cast<float>(e->current < 0 ? 0 : e->current);
  }
  // Also when a change the screen made still runs: the player's step is
  // notified once the animation ends.
  if (e->deferred) e->userChange = 1;
  e->flash[by < 0 ? 0 : 1] = 1.0f;
  // The end check above lets an index run over only when wrapping is on: with 5 items, 4 + 1 gives
  // 5 and becomes 0.
  int32_t next = e->current + by;
  if (next < 0) next = e->count - 1;
  if (next >= e->count) next = 0;
  choose(e, next);
  if (!e->deferred) notify(e, self);
  if (_gmrFocusable(self)) play(UI_SOUND_STEP, static_cast<int32_t>(self->number));
}

float toward(float v, float target, float rate) {
  const float d = rate * gmpElapsedTime;
  return v < target ? (v + d > target ? target : v + d) : (v - d < target ? target : v - d);
}

void timer(gmrENUM* e, gmpADDRESS* self) {
  _gmrFieldFadeStep(&e->fade);
  // The notification comes on the second tick after the one that ended the animation: ran[0] still
  // holds 1 on the first. A new step in between sets changing and puts it off until that change
  // has ended too.
  if (e->ran[1] && !e->ran[0] && !e->changing && e->deferred && e->userChange) {
    // Cleared before sending, so that a handler asking gmrEnumGetPrevious gets previous rather
    // than beforePrevious.
    e->userChange = 0;
    notify(e, self);
  }
  e->ran[1] = e->ran[0];
  // Taken before the code below can clear changing, so the frame that ends the animation still
  // counts as one in which it ran.
  e->ran[0] = e->changing;
  if (e->changing) {
    const float n = static_cast<float>(e->count);
    const float stepBy = kItemsPerSecond * gmpElapsedTime;
    float d = static_cast<float>(e->current) - e->shown;
    // Takes the shorter way round the list: with 5 items, from 4 to 0 the distance -4 becomes 1,
    // and the animation runs forward over the end.
    if (n > 0.0f) {
      if (d > 0.5f * n) d -= n;
      if (d < -0.5f * n) d += n;
    }
    if (std::fabs(d) < stepBy || n <= 0.0f) {
      e->shown = static_cast<float>(e->current);
      e->changing = 0;
    } else {
      e->shown += d > 0.0f ? stepBy : -stepBy;
      if (e->shown < 0.0f) e->shown += n;
      // Must follow the line before: a tiny negative position plus n can round to n itself, which
      // is no valid position.
      if (e->shown >= n) e->shown -= n;
    }
  }
  for (float& f : e->flash) f = toward(f, 0.0f, kFlashFall);
  e->glow = toward(e->glow, e->mousePart != kPartNone ? 1.0f : 0.0f, kGlowRate);
}

// Multiplies channel by channel: 0xD0 with a tint of 0x80 is 208 * 128 / 255, cut to 104. The
// tint's top byte is ignored; the alpha comes from the caller alone.
uint32_t tinted(uint32_t colour, uint32_t tint, uint32_t alpha) {
  if (tint == kNoTint) return (alpha << 24) | (colour & 0xFFFFFF);
  uint32_t out = alpha << 24;
  for (int32_t shift = 0; shift < 24; shift += 8) {
    const uint32_t c = (colour >> shift) & 0xFF, t = (tint >> shift) & 0xFF;
    out |= (c * t / 255u) << shift;
  }
  return out;
}

void drawItem(const gmrENUM* e, int32_t index, const r2dRECT& box, uint32_t colour, float share) {
  if (index < 0 || index >= e->count) return;
  const gmrENUMITEM& item = e->items[index];
  uint32_t flags = kCentred;
  if (e->longText && e->font) {
    r2dRECT px;
    r2dToScreenRect(&box, &px);
    if (static_cast<float>(fontGetTextWidth(e->font, item.text, FONT_PROPORTIONAL)) > px.right - px.left)
      flags = kRight;
  }
  const auto alpha = static_cast<uint32_t>(static_cast<float>(colour >> 24) * share + 0.5f);
  _gmrFieldDrawText(e->font, item.text, box, flags, tinted(colour, item.tint, alpha > 255 ? 255 : alpha));
}

void drawArrow(const gmrENUM* e, const r2dRECT& arrow, int32_t side, uint32_t colour) {
  r2dRECT px;
  r2dToScreenRect(&arrow, &px);
  const float g = std::sin(e->glow * kPi * 0.5f);
  const float grow = 3.0f * (1.0f + g);
  // Outward offset in pixels: 4 at rest, 7 with full glow. A flash pulls the glow up to 8 pixels
  // inwards and back, since the sine is 0 at flash 1 and 0 and peaks at 0.5.
  const float away = (4.0f + 3.0f * g - 8.0f * std::sin(e->flash[side] * kPi)) * (side == 0 ? -1.0f : 1.0f);
  const r2dRECT glow{px.left + away, px.top - grow, px.right + away, px.bottom + grow};
  _gmrFieldTexPix(glow, g_arrows, colour, kCells[side][0]);
  const bool atEnd = side == 0 ? e->current <= 0 : e->current >= e->count - 1;
  const bool blocked = !choosable(e) || (!e->wrap && atEnd);
  _gmrFieldTexPix(px, g_arrows, colour, kCells[side][blocked ? 2 : 1]);
}

void draw(const gmrENUM* e, const gmpADDRESS* self) {
  const uint32_t colour = _gmrFieldColour(lit(e, self), &e->fade);
  const Geometry g = geometryOf(e, self);
  _gmrFieldDrawCaption(e->font, e->caption, g.caption, e->captionRaise, colour, e->arrowMark != 0,
                       _gmrFocusable(self) && choosable(e));
  drawArrow(e, g.left, 0, colour);
  drawArrow(e, g.right, 1, colour);
  if (e->current < 0) return;
  if (!e->changing) {
    drawItem(e, e->current, g.text, colour, 1.0f);
    return;
  }
  // A position of 1.25 draws item 1 with 0.75 of the alpha and item 2 with 0.25; past the last
  // item the partner is item 0, matching the wrap in the timer.
  const auto first = static_cast<int32_t>(std::floor(e->shown));
  const float part = e->shown - static_cast<float>(first);
  const int32_t second = first + 1 >= e->count ? 0 : first + 1;
  drawItem(e, first, g.text, colour, 1.0f - part);
  drawItem(e, second, g.text, colour, part);
}

// Leaves caption, layout and mode settings alone. The old items stay in memory, but count 0 puts
// them out of reach; dropping userChange also cancels a notification still due.
void clear(gmrENUM* e) {
  e->count = 0;
  e->current = 0;
  e->previous = e->beforePrevious = -1;
  e->changing = 0;
  e->userChange = 0;
}

int32_t create(gmpADDRESS* self) {
  auto* e = static_cast<gmrENUM*>(vekCalloc(1, sizeof(gmrENUM)));
  if (!e) {
    vekLogPrintf(0, "ENUM: No memory\n");
    return 0;
  }
  clear(e);
  e->font = gmGetFont(GM_FONT_LARGE);
  e->captionRaise = UI_FIELD_CAPTION_RAISE;
  e->valueWidth = 1.0f;
  e->wrap = 1;
  e->arrowMark = 1;
  _gmrFieldFadeInit(&e->fade);
  gmpSetUserData(self, reinterpret_cast<vekPtrInt>(e));
  const gmpRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
  gmpSetRect(self, &whole);
  if (g_live++ == 0 || !g_lookedUp) {
    g_lookedUp = true;
    g_arrows = txmFind(UI_TEX_ARROWS);
    if (!g_arrows) vekError("ENUM: Can't find texture: %s", UI_TEX_ARROWS);
    readShifts();
  }
  return 1;
}

void destroy(gmrENUM* e, gmpADDRESS* self) {
  vekFree(e);
  gmpSetUserData(self, 0);
  // The texture manager may go before the next field comes.
  if (g_live > 0 && --g_live == 0) {
    g_arrows = nullptr;
    g_lookedUp = false;
  }
}

// Values equal indices here, so a screen may use gmrEnumGetCurrent as the chosen value. Settings
// such as wrap survive.
int32_t replaceByChoice(gmpADDRESS* field, const int32_t (&ids)[2]) {
  gmrENUM* e = recordOf(field);
  if (!e) return 0;
  clear(e);
  for (int32_t value = 0; value < 2; ++value) gmrEnumAddItem(field, static_cast<vekPtrInt>(ids[value]), value);
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrEnumProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmrControlPrologue(message, sender, param, userData, self, create, &result)) return result;
  if (message == GM_RELOAD_PARAMS) {
    readShifts();
    return 1;
  }
  auto* e = reinterpret_cast<gmrENUM*>(userData);
  if (!e || !self) return 0;
  if (const float* p = _gmrFieldMousePoint(message, param)) {
    e->mouse[0] = p[0];
    e->mouse[1] = p[1];
    updateMousePart(e, self);
  }
  switch (message) {
    case GMP_DESTROY: destroy(e, self); return 1;
    case GMP_TIMER: timer(e, self); return 1;
    case GMP_SET_FOCUS:
      if (_gmrFocusable(self) && choosable(e)) play(UI_SOUND_CHANGE, static_cast<int32_t>(self->number));
      return 1;
    case GM_MSG_CURSOR_ENTER:
      if (_gmrFocusable(self) && choosable(e) && self->dialog && self->dialog->curItem != self)
        gmpDlgSetCurItem(self->dialog, self);
      // Worked out again because gmpDlgSetCurItem may have given this field the focus, without
      // which no part is hit.
      updateMousePart(e, self);
      return 1;
    case GM_MSG_LEFT_DOWN:
      if (e->mousePart == kPartLeft) step(e, self, -1);
      else if (e->mousePart == kPartRight) step(e, self, 1);
      return 1;
    case GM_MSG_MENU_ACTIONS: {
      const INPActionMap* map = GM_MSG_MENU_ACTIONS.read(param);
      // Left wins when both are pressed. Returning 0 happens only with neither pressed; a step
      // refused at the list's end still counts as handled.
      if (_gmrMenuPressed(map, GM_MENU_LEFT)) step(e, self, -1);
      else if (_gmrMenuPressed(map, GM_MENU_RIGHT)) step(e, self, 1);
      else return 0;
      return 1;
    }
    case GMR_DRAW: draw(e, self); return 1;
    case GMR_FADE_IN:
    case GMR_PAGE_FADE_IN: _gmrFieldFadeStart(&e->fade, true); return 1;
    case GMR_FADE_OUT:
    case GMR_PAGE_FADE_OUT: _gmrFieldFadeStart(&e->fade, false); return 1;
    case GMP_SET_COLOR: return 1;
    default: return 0;
  }
}

int32_t gmrEnumSetup(gmpADDRESS* field, vekPtrInt captionOrId, fontFONT* font, float split, int32_t arrowMark) {
  gmrENUM* e = recordOf(field);
  if (!e) return 0;
  _gmrFieldCopyText(e->caption, kTextSize, captionOrId);
  e->font = font ? font : gmGetFont(GM_FONT_LARGE);
  // A split outside 0 to 1 is skipped silently: the old one stays and the call still returns 1,
  // unlike gmrEnumSetSplit.
  if (split >= 0.0f && split <= 1.0f) e->split = split;
  e->arrowMark = arrowMark;
  return 1;
}

int32_t gmrEnumSetCaption(gmpADDRESS* field, vekPtrInt captionOrId) {
  gmrENUM* e = recordOf(field);
  if (!e) return 0;
  _gmrFieldCopyText(e->caption, kTextSize, captionOrId);
  return 1;
}

int32_t gmrEnumSetSplit(gmpADDRESS* field, float split) {
  gmrENUM* e = recordOf(field);
  // Written as a negated range test so that NaN is refused too.
  if (!e || !(split >= 0.0f && split <= 1.0f)) return 0;
  e->split = split;
  return 1;
}

int32_t gmrEnumSetValueWidth(gmpADDRESS* field, float share) {
  gmrENUM* e = recordOf(field);
  if (!e || !(share >= 0.0f && share <= 1.0f)) return 0;
  e->valueWidth = share;
  return 1;
}

int32_t gmrEnumSetWrap(gmpADDRESS* field, int32_t on) {
  gmrENUM* e = recordOf(field);
  if (!e) return 0;
  e->wrap = on ? 1 : 0;
  return 1;
}

int32_t gmrEnumSetLongText(gmpADDRESS* field, int32_t on) {
  gmrENUM* e = recordOf(field);
  if (!e) return 0;
  e->longText = on ? 1 : 0;
  return 1;
}

int32_t gmrEnumSetDeferred(gmpADDRESS* field, int32_t on) {
  gmrENUM* e = recordOf(field);
  if (!e) return 0;
  e->deferred = on ? 1 : 0;
  return 1;
}

int32_t gmrEnumClear(gmpADDRESS* field) {
  gmrENUM* e = recordOf(field);
  if (!e) return 0;
  clear(e);
  return 1;
}

int32_t gmrEnumAddItem(gmpADDRESS* field, vekPtrInt textOrId, int32_t value) {
  gmrENUM* e = recordOf(field);
  if (!e || e->count >= UI_ENUM_ITEMS) return -1;
  gmrENUMITEM& item = e->items[e->count];
  _gmrFieldCopyText(item.text, kTextSize, textOrId);
  item.tint = kNoTint;
  item.value = value;
  return e->count++;
}

int32_t gmrEnumSetItemTint(gmpADDRESS* field, int32_t index, uint32_t colour) {
  gmrENUM* e = recordOf(field);
  if (!e || index < 0 || index >= e->count) return 0;
  e->items[index].tint = colour;
  return 1;
}

int32_t gmrEnumFindText(gmpADDRESS* field, const char* text) {
  gmrENUM* e = recordOf(field);
  if (!e || !text) return -1;
  for (int32_t i = 0; i < e->count; ++i)
    if (strcasecmp(e->items[i].text, text) == 0) return i;
  return -1;
}

int32_t gmrEnumSetChoice12(gmpADDRESS* field) { return replaceByChoice(field, kChoice12); }
int32_t gmrEnumSetChoice20(gmpADDRESS* field) { return replaceByChoice(field, kChoice20); }

// Sends no notification itself, so a screen can set its own field without hearing an echo. With
// animate 0 during a running change, that change goes on towards the new index; otherwise the item
// shows at once.
int32_t gmrEnumSetCurrent(gmpADDRESS* field, int32_t index, int32_t animate) {
  gmrENUM* e = recordOf(field);
  if (!e || index < 0 || index >= e->count) return 0;
  if (animate && !e->changing) {
    e->changing = 1;
    e->shown = static_cast<float>(e->current < 0 ? 0 : e->current);
  }
  choose(e, index);
  return 1;
}

int32_t gmrEnumSetCurrentByValue(gmpADDRESS* field, int32_t value, int32_t animate) {
  gmrENUM* e = recordOf(field);
  if (!e || e->count <= 0) return 0;
  int32_t index = 0;
  // The loop does not stop at a match, so the last of several equal values wins; with no match
  // item 0 is chosen.
  for (int32_t i = 0; i < e->count; ++i)
    if (e->items[i].value == value) index = i;
  return gmrEnumSetCurrent(field, index, animate);
}

int32_t gmrEnumGetCurrent(gmpADDRESS* field) {
  const gmrENUM* e = recordOf(field);
  return e ? e->current : -1;
}

int32_t gmrEnumGetValue(gmpADDRESS* field, int32_t index) {
  const gmrENUM* e = recordOf(field);
  return e && index >= 0 && index < e->count ? e->items[index].value : 0;
}

int32_t gmrEnumGetCount(gmpADDRESS* field) {
  const gmrENUM* e = recordOf(field);
  return e ? e->count : 0;
}

int32_t gmrEnumGetPrevious(gmpADDRESS* field) {
  const gmrENUM* e = recordOf(field);
  if (!e) return -1;
  // While a player's deferred step is still unreported, the older entry is returned; the timer
  // clears userChange just before it notifies.
  return e->deferred && e->userChange ? e->beforePrevious : e->previous;
}

int32_t gmrEnumSetSlide(gmpADDRESS* field, int32_t mode) {
  gmrENUM* e = recordOf(field);
  if (!e) return 0;
  _gmrFieldSetSlide(&e->fade, mode);
  return 1;
}
