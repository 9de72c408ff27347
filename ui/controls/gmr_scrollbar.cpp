// The vertical scroll bar '&VSB': its arrows, thumb and track laid out from
// its rectangle and drawn from one skin, the clicks that step it and tell
// its owner (a table, the chat console).
// Depends on the menu sound player (ui/ui.h), the game manager's message
// ids, the texture manager and the 2D drawing.
#include "ui/controls/ui_controls.h"

#include "core/framework/vek.h"
#include "engine/r2d/r2d.h"
#include "engine/txm/txm.h"
#include "game/gm_messages.h"
#include "ui/sound/ui_sound.h"

#include <algorithm>

// ---- types -----------------------------------------------------------------

namespace {

constexpr int32_t kParts = 4;

// One bar's record, held in the address's user data until GMP_DESTROY. It can scroll while page <
// total, and its own steps keep position from 0 to total - page: with total 10 and page 4, from 0
// to 6.
struct gmrSCROLLBAR {
  gmpADDRESS* owner;
  int32_t total;
  int32_t position;
  int32_t page;
  float upEnd;
  float downStart;
  int32_t look[kParts];
  // The last point received, in the same normalised units as the bar's rectangle; (-1, -1) stands
  // for no pointer.
  float pointer[2];
  float repeat;
  uint32_t repeatSide;
};

// The parts' rectangles (normalised) for one layout.
struct Layout {
  r2dRECT part[kParts];  // the thumb's own; the track: the area between the arrows
};

// ---- state -----------------------------------------------------------------

constexpr float kThumbAspect = 0.325f;  // thumb width to the height of its area
constexpr float kTravelArrow = 0.18421052f, kTravelThumb = 0.140625f;
constexpr float kTiny = 0.000001f;
constexpr int32_t kAlphaChannel = 3;
constexpr float kColumns = 4.0f, kRows = 3.0f;

txmTEXTURE* g_skin = nullptr;

// ---- internal functions ----------------------------------------------------

gmrSCROLLBAR* recordOf(gmpADDRESS* a) {
  // The address has to be the very one registered under its class and number before its user data
  // is taken for a bar. The public calls turn the null into 0 or -1.
  if (!a || a->classId != GM_CLASS_SCROLLBAR || gmpFindAddress(a->classId, static_cast<int32_t>(a->number)) != a)
    return nullptr;
  return reinterpret_cast<gmrSCROLLBAR*>(a->userData);
}

bool canScroll(const gmrSCROLLBAR* s) { return s->page < s->total; }

Layout layout(const gmrSCROLLBAR* s, const gmpADDRESS* self) {
  const float sw = static_cast<float>(r2dGetScreenWidth()), sh = static_cast<float>(r2dGetScreenHeight());
  // In pixels: the thumb's proportions are the art's.
  const float x0 = self->rect.x0 * sw, x1 = self->rect.x1 * sw;
  const float y0 = self->rect.y0 * sh, y1 = self->rect.y1 * sh, h = y1 - y0;
  const float upBottom = y0 + h * s->upEnd, downTop = y0 + h * s->downStart;
  const float w = x1 - x0, area = downTop - upBottom;
  float tx0 = x0, tx1 = x1, c = area;
  const float d = kThumbAspect * area;
  // The thumb fits the area between the arrows without changing shape. An area 400 pixels high
  // allows a width of 130: a bar 200 wide centres it with 35 free each side, while a bar 26 wide
  // is filled and the height c is cut to 80.
  if (w > d) {
    tx0 = x0 + 0.5f * (w - d);
    tx1 = tx0 + d;
  } else {
    c = w / kThumbAspect;
  }
  // Half the thumb's travel: it moves from g above the centre of the area to g below it.
  const float g = kTravelArrow * (upBottom - y0) + 0.5f * (area - c) + kTravelThumb * c;
  float shift = -g;
  // Position 0 gives -g and total - page gives +g. With total 10 and page 4, position 3 gives g *
  // 6 / 6 - g = 0, the exact middle. A bar that can't scroll rests its thumb at the top end, and
  // the test also keeps the divisor above zero.
  if (canScroll(s))
    shift = g * static_cast<float>(s->position) * 2.0f / static_cast<float>(s->total - s->page) - g;
  const float ty0 = upBottom + 0.5f * (area - c) + shift;
  Layout l{};
  l.part[UI_SCROLL_PART_UP] = {x0 / sw, y0 / sh, x1 / sw, upBottom / sh};
  l.part[UI_SCROLL_PART_DOWN] = {x0 / sw, downTop / sh, x1 / sw, y1 / sh};
  l.part[UI_SCROLL_PART_THUMB] = {tx0 / sw, ty0 / sh, tx1 / sw, (ty0 + c) / sh};
  l.part[UI_SCROLL_PART_TRACK] = {x0 / sw, upBottom / sh, x1 / sw, downTop / sh};
  return l;
}

// Left and top edges count, right and bottom do not, so two parts that share an edge never both
// claim a point, and an arrow of no height can't be hit.
bool inside(const r2dRECT& r, const float p[2]) {
  return p[0] >= r.left && p[0] < r.right && p[1] >= r.top && p[1] < r.bottom;
}

void refreshLooks(gmrSCROLLBAR* s, gmpADDRESS* self) {
  const Layout l = layout(s, self);
  const bool scroll = canScroll(s);
  for (int32_t p : {UI_SCROLL_PART_UP, UI_SCROLL_PART_DOWN}) {
    if (!scroll) s->look[p] = UI_SCROLL_DISABLED;
    else s->look[p] = inside(l.part[p], s->pointer) ? UI_SCROLL_LIT : UI_SCROLL_NORMAL;
  }
  s->look[UI_SCROLL_PART_THUMB] = scroll ? UI_SCROLL_NORMAL : UI_SCROLL_DISABLED;
  s->look[UI_SCROLL_PART_TRACK] = UI_SCROLL_NORMAL;
}

// Moves by `step` (already within range), shows the side pressed and tells
// the owner when asked.
void stepBy(gmrSCROLLBAR* s, gmpADDRESS* self, int32_t step, bool tell) {
  // A page click with nothing left to scroll comes here with 0: no sound, no lit side, no message.
  if (step == 0) return;
  play(UI_SOUND_STEP, static_cast<int32_t>(self->number));
  // Moved before the owner is told, so an owner that asks for the position during the message gets
  // the new one. The looks don't depend on it and need no refresh.
  s->position += step;
  s->repeat = UI_SCROLL_REPEAT;
  s->repeatSide = step < 0 ? UI_SCROLL_UP : UI_SCROLL_DOWN;
  // The message carries the address of this call's own `step`, so the receiver has to read it
  // before gmpSend returns.
  if (tell && s->owner) gmpSend(s->owner, GMR_SCROLL_STEP, &step, self);
}

void click(gmrSCROLLBAR* s, gmpADDRESS* self) {
  // The thumb lies over the track, so it has to be tested before it, or a click on the thumb would
  // page.
  const Layout l = layout(s, self);
  const float* p = s->pointer;
  if (inside(l.part[UI_SCROLL_PART_UP], p)) {
    if (s->position > 0) stepBy(s, self, -1, true);
  } else if (inside(l.part[UI_SCROLL_PART_DOWN], p)) {
    if (s->position < s->total - s->page) stepBy(s, self, 1, true);
  } else if (inside(l.part[UI_SCROLL_PART_THUMB], p)) {
    // On the thumb: nothing.
  } else if (inside(l.part[UI_SCROLL_PART_TRACK], p)) {
    // One page at most, cut to what is left. With total 100 and page 10, position 85 leaves 5
    // below, so the step is 5; position 4 leaves 4 above, so it is -4. The max with 0 covers a
    // page longer than the list, where the rest is negative.
    int32_t step = 0;
    if (p[1] < l.part[UI_SCROLL_PART_THUMB].top) step = -std::min(s->position, s->page);
    else step = std::max(0, std::min(s->total - s->position - s->page, s->page));
    stepBy(s, self, step, true);
  }
}

void drawPart(txmTEXTURE* t, const r2dRECT& rect, int32_t part, int32_t look, uint32_t colour, float v0 = 0.0f,
              float v1 = 1.0f) {
  // v0 and v1 are fractions of the part's own cell, not of the skin, so half a track can show just
  // its own stretch of the art.
  const uiREGION r = uiScrollRegion(part, look);
  const float h = r.v1 - r.v0;
  const r2dRECT uv{r.u0, r.v0 + h * v0, r.u1, r.v0 + h * v1};
  r2dDrawTexRect(&rect, t, colour, R2D_ALPHA, &uv);
}

void draw(gmrSCROLLBAR* s, gmpADDRESS* self) {
  if (!g_skin) return;
  const Layout l = layout(s, self);
  // Forces white and keeps just the top byte, the alpha, so the skin shows in its own colours.
  const uint32_t colour = self->color | 0xFFFFFFu;
  const bool pressing = s->repeat > kTiny;
  // The track in two pieces split at the thumb's middle; the side of the
  // last step lit while it shows pressed.
  const r2dRECT& track = l.part[UI_SCROLL_PART_TRACK];
  const r2dRECT& thumb = l.part[UI_SCROLL_PART_THUMB];
  float mid = 0.5f * (thumb.top + thumb.bottom);
  mid = std::clamp(mid, track.top, track.bottom);
  // The art is cut at the same fraction as the track, so neither piece is stretched: a track from
  // 0.2 to 0.8 with the thumb's middle at 0.35 splits at 0.25. A track of no height skips the
  // division.
  const float split = track.bottom > track.top ? (mid - track.top) / (track.bottom - track.top) : 0.0f;
  const int32_t trackLook = s->look[UI_SCROLL_PART_TRACK];
  const bool upLit = pressing && s->repeatSide == UI_SCROLL_UP;
  const bool downLit = pressing && s->repeatSide == UI_SCROLL_DOWN;
  drawPart(g_skin, {track.left, track.top, track.right, mid}, UI_SCROLL_PART_TRACK,
           upLit ? UI_SCROLL_LIT : trackLook, colour, 0.0f, split);
  drawPart(g_skin, {track.left, mid, track.right, track.bottom}, UI_SCROLL_PART_TRACK,
           downLit ? UI_SCROLL_LIT : trackLook, colour, split, 1.0f);
  drawPart(g_skin, l.part[UI_SCROLL_PART_UP], UI_SCROLL_PART_UP,
           upLit ? UI_SCROLL_LIT : s->look[UI_SCROLL_PART_UP], colour);
  drawPart(g_skin, l.part[UI_SCROLL_PART_DOWN], UI_SCROLL_PART_DOWN,
           downLit ? UI_SCROLL_LIT : s->look[UI_SCROLL_PART_DOWN], colour);
  drawPart(g_skin, thumb, UI_SCROLL_PART_THUMB, s->look[UI_SCROLL_PART_THUMB], colour);
}

// A missing skin is logged and the bars draw nothing: like every control's
// art, it does not stop the program.
int32_t findSkin() {
  g_skin = txmFind(UI_SCROLL_SKIN);
  if (!g_skin) vekLogPrintf(0, "VSCROLL: Can't load texture: %s\n", UI_SCROLL_SKIN);
  return 1;
}

int32_t create(gmpADDRESS* self) {
  auto* s = static_cast<gmrSCROLLBAR*>(vekCalloc(1, sizeof(gmrSCROLLBAR)));
  if (!s) {
    vekLogPrintf(0, "VSCROLL: No memory\n");
    return 0;
  }
  // The record comes zeroed, so total 0 with page 1 makes a new bar unable to scroll. With upEnd 0
  // and downStart 1 the track takes the whole height until gmrScrollSetOwner gives the arrows
  // their room.
  s->page = 1;
  s->downStart = 1.0f;
  // Outside every part, since (0, 0) would lie inside the full rectangle set below.
  s->pointer[0] = s->pointer[1] = -1.0f;
  gmpSetUserData(self, reinterpret_cast<vekPtrInt>(s));
  const gmpRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
  gmpSetRect(self, &whole);
  gmpSetColor(self, 0xFFFFFFFFu);
  if (!g_skin) g_skin = txmFind(UI_SCROLL_SKIN);
  refreshLooks(s, self);
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

uiREGION uiScrollRegion(int32_t part, int32_t look) {
  // The skin is a grid with a column for each part and a row for each look. Part 1 with look 2
  // gives u from 0.25 to 0.5 and v from 2/3 to 1. Numbers out of range take the nearest cell.
  const float p = static_cast<float>(std::clamp(part, 0, kParts - 1));
  const float k = static_cast<float>(std::clamp(look, 0, 2));
  return {p / kColumns, k / kRows, (p + 1.0f) / kColumns, (k + 1.0f) / kRows};
}

int32_t gmrVSrollBarProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (message == GMP_CREATE) return self ? create(self) : 0;
  if (message == GMP_INIT_APP) return findSkin();
  if (message == GMP_SET_USERDATA || message == GMP_TIMER_CLASS || (message > GMP_INIT_APP && message <= GMP_TERM))
    return 1;
  auto* s = reinterpret_cast<gmrSCROLLBAR*>(userData);
  if (!s || !self) return 0;
  switch (message) {
    case GMP_DESTROY:
      vekFree(s);
      gmpSetUserData(self, 0);
      return 1;
    case GMP_TIMER:
      if (s->repeat > kTiny) s->repeat -= gmpElapsedTime;
      else s->repeatSide = 0;
      return 1;
    case GMP_SET_FOCUS:
      if (canScroll(s)) play(UI_SOUND_CHANGE, static_cast<int32_t>(self->number));
      return 1;
    case GM_MSG_CURSOR_ENTER:
    case GM_MSG_CURSOR_LEAVE:
    case GM_MSG_LEFT_DOWN:
    case GM_MSG_RIGHT_DOWN:
    case GM_MSG_CURSOR_MOVE: {
      // Enter and leave carry no point: the last one seen stays.
      if (message != GM_MSG_CURSOR_ENTER && message != GM_MSG_CURSOR_LEAVE)
        if (const float* p = GM_MSG_LEFT_DOWN.read(param)) {
          // Stored before the looks or the click are worked out, as both read the point from the
          // record: a press counts where it landed even if no move came first.
          s->pointer[0] = p[0];
          s->pointer[1] = p[1];
        }
      if (message == GM_MSG_CURSOR_LEAVE) s->pointer[0] = s->pointer[1] = -1.0f;
      if (message == GM_MSG_CURSOR_LEAVE || message == GM_MSG_CURSOR_MOVE) refreshLooks(s, self);
      if (message == GM_MSG_LEFT_DOWN) click(s, self);
      return 1;
    }
    case GMR_DRAW: draw(s, self); return 1;
    case GMR_FADE_IN:
    case GMR_PAGE_FADE_IN: gmpStartFade(self, kAlphaChannel, 0, 255, UI_CONTROL_FADE_TIME, 0, 1); return 1;
    case GMR_FADE_OUT:
    case GMR_PAGE_FADE_OUT: gmpStartFade(self, kAlphaChannel, 255, 0, UI_CONTROL_FADE_TIME, 0, 1); return 1;
    case GMP_SET_COLOR:
    case GM_MSG_MENU_ACTIONS: return 1;
    default: return 0;
  }
}

int32_t gmrScrollSetOwner(gmpADDRESS* bar, gmpADDRESS* owner, float upEnd, float downStart) {
  gmrSCROLLBAR* s = recordOf(bar);
  if (!s) return 0;
  s->owner = owner;
  s->upEnd = upEnd;
  s->downStart = downStart;
  refreshLooks(s, bar);
  return 1;
}

int32_t gmrScrollSetTotal(gmpADDRESS* bar, int32_t total) {
  gmrSCROLLBAR* s = recordOf(bar);
  if (!s || total < 0) return 0;
  s->total = total;
  refreshLooks(s, bar);
  return 1;
}

int32_t gmrScrollSetPage(gmpADDRESS* bar, int32_t page) {
  gmrSCROLLBAR* s = recordOf(bar);
  if (!s || page <= 0) return 0;
  s->page = page;
  refreshLooks(s, bar);
  return 1;
}

int32_t gmrScrollGetPos(gmpADDRESS* bar) {
  const gmrSCROLLBAR* s = recordOf(bar);
  return s ? s->position : -1;
}

int32_t gmrScrollSetPos(gmpADDRESS* bar, int32_t position) {
  gmrSCROLLBAR* s = recordOf(bar);
  // Refuses instead of clamping: total 10 takes 0 to 9, and an empty list takes just 0. Neither
  // sound nor message follows, unlike a click.
  if (!s || position < 0 || (position >= s->total && !(position == 0 && s->total == 0))) return 0;
  s->position = position;
  return 1;
}

int32_t gmrScrollLineUp(gmpADDRESS* bar) {
  gmrSCROLLBAR* s = recordOf(bar);
  if (!s) return 0;
  // The owner is not told, so a step asked for by code gives the sound and the lit side alone. At
  // the end of the range nothing moves and the call still returns 1.
  if (s->position > 0) stepBy(s, bar, -1, false);
  return 1;
}

int32_t gmrScrollLineDown(gmpADDRESS* bar) {
  gmrSCROLLBAR* s = recordOf(bar);
  if (!s) return 0;
  if (s->position < s->total - s->page) stepBy(s, bar, 1, false);
  return 1;
}

int32_t gmrScrollGetLook(gmpADDRESS* bar, int32_t part) {
  // Reports the stored look. The short lighting after a step is added in draw() and doesn't show
  // here.
  const gmrSCROLLBAR* s = recordOf(bar);
  return s && part >= 0 && part < kParts ? s->look[part] : -1;
}
