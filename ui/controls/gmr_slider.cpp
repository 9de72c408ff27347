// The slider '&SLD': an integer from a minimum to a maximum in steps, set
// with the arrows at the ends of its bar, by a click on the bar or by the
// menu actions.
// Depends on the fields' shared fade and caption, the menu sound player,
// the texture manager and the 2D drawing.
#include "ui/controls/ui_controls.h"
#include "ui/controls/ui_controls_local.h"

#include "core/framework/vek.h"
#include "engine/r2d/r2d.h"
#include "engine/txm/txm.h"
#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "game/raceui/gm_raceui.h"
#include "ui/sound/ui_sound.h"

#include <cmath>

// ---- types -----------------------------------------------------------------

namespace {

constexpr int32_t kCaptionSize = 128;

enum MousePart : int32_t { kPartNone = 0, kPartLeft, kPartRight, kPartBar };

struct gmrSLIDER {
  fontFONT* font;
  char caption[kCaptionSize];
  float split;
  int32_t minimum, maximum, value, step;
  int32_t arrowMark;
  float captionRaise;
  float mouse[2];
  // Refreshed by mouse messages and, unless it is kPartNone, by the timer. It decides both what a
  // press does and which arrow is drawn lit.
  int32_t mousePart;
  uiFIELDFADE fade;
  float flashTime;
  int32_t flashLeft;
};

// ---- state -----------------------------------------------------------------

constexpr float kFlashTime = 0.2f;
// At most this many scale marks (a range of more steps than pixels draws
// no more than a pixel's worth of them).
constexpr int32_t kMaxMarks = 4096;

txmTEXTURE* g_skin = nullptr;
bool g_lookedUp = false;
int32_t g_live = 0;

// ---- internal functions ----------------------------------------------------

gmrSLIDER* recordOf(gmpADDRESS* a) { return _gmrFieldRecord<gmrSLIDER>(a, GM_CLASS_SLIDER); }

// The pieces in normalised units: the bar area from the split to the right
// edge, UI_SLIDER_SIZE pixels high, the arrows as wide at its ends.
struct Geometry {
  r2dRECT caption, left, right, bar;
  float y0, y1;  // the control's height: the arrows' hit areas
};

Geometry geometryOf(const gmrSLIDER* s, const gmpADDRESS* self) {
  const gmpRECT r = _gmrFieldRect(self, &s->fade);
  const float aw = UI_SLIDER_SIZE / static_cast<float>(r2dGetScreenWidth());
  const float ah = UI_SLIDER_SIZE / static_cast<float>(r2dGetScreenHeight());
  // The arrows and the bar are centred on the height and do not stretch with it. A rectangle from
  // 0.2 to 0.7 with split 0.4 gives the caption the room up to 0.4, where the left arrow begins.
  const float splitX = r.x0 + s->split * (r.x1 - r.x0), ym = 0.5f * (r.y0 + r.y1);
  const float top = ym - 0.5f * ah, bottom = ym + 0.5f * ah;
  Geometry g;
  g.caption = {r.x0, r.y0, splitX, r.y1};
  g.left = {splitX, top, splitX + aw, bottom};
  g.right = {r.x1 - aw, top, r.x1, bottom};
  g.bar = {splitX + aw, top, r.x1 - aw, bottom};
  g.y0 = r.y0;
  g.y1 = r.y1;
  return g;
}

// All four edges count, so a point on the line between an arrow and the bar belongs to the arrow,
// which updateMousePart tests first.
bool within(float x0, float x1, float y0, float y1, const float* p) {
  return p[0] >= x0 && p[0] <= x1 && p[1] >= y0 && p[1] <= y1;
}

void updateMousePart(gmrSLIDER* s, const gmpADDRESS* self) {
  // Without focus no part is under the mouse, so a press changes nothing. With focus, whatever is
  // not an arrow counts as the bar, the caption too; setFromMouse turns the caption away.
  if (!_gmrFocusable(self) || !_gmrFocused(self)) {
    s->mousePart = kPartNone;
    return;
  }
  const Geometry g = geometryOf(s, self);
  if (within(g.left.left, g.left.right, g.y0, g.y1, s->mouse)) s->mousePart = kPartLeft;
  else if (within(g.right.left, g.right.right, g.y0, g.y1, s->mouse)) s->mousePart = kPartRight;
  else s->mousePart = kPartBar;
}

// Takes 64 bits so that a caller can add a step near the ends of int32_t without overflow. The
// result lies between two int32_t values, so the cast loses nothing.
int32_t clamped(const gmrSLIDER* s, int64_t v) {
  return static_cast<int32_t>(v < s->minimum ? s->minimum : v > s->maximum ? s->maximum : v);
}

// The value changed by the player: stored, notified, the flash on its side.
void change(gmrSLIDER* s, gmpADDRESS* self, int32_t v) {
  // Setting the same value again sends no message and starts no flash.
  if (v == s->value) return;
  s->flashLeft = v < s->value ? 1 : 0;
  s->flashTime = kFlashTime;
  s->value = v;
  // Sent after the store and pointing at the record's own value, so the receiver reads the new
  // one.
  gmpDlgSend(self->dialog, GMP_NOTIFY, GMP_NOTIFY.param(&s->value), self);
}

// An arrow: the step sound also when the value is at its end.
void stepBy(gmrSLIDER* s, gmpADDRESS* self, int32_t direction) {
  // At 98 with step 5 and maximum 100 this lands on 100. Pressed again, change() does nothing, and
  // the lines below still give the sound and the flash.
  change(s, self, clamped(s, static_cast<int64_t>(s->value) + static_cast<int64_t>(direction) * s->step));
  if (_gmrFocusable(self)) play(UI_SOUND_STEP, static_cast<int32_t>(self->number));
  s->flashLeft = direction < 0 ? 1 : 0;
  s->flashTime = kFlashTime;
}

// The value at the mouse on the bar, on the grid of steps from the minimum
// (the arrows' grid and the scale marks'), halves away from the minimum.
void setFromMouse(gmrSLIDER* s, gmpADDRESS* self) {
  const Geometry g = geometryOf(s, self);
  const float x = s->mouse[0];
  if (!within(g.left.left, g.right.right, g.y0, g.y1, s->mouse)) return;  // the caption
  if (x <= g.bar.left) return change(s, self, s->minimum);
  if (x >= g.bar.right) return change(s, self, s->maximum);
  // Reached just for points strictly between the bar's edges, so the width divided by is above
  // zero. A double holds the span of any int32_t range exactly.
  const double span = static_cast<double>(s->maximum) - s->minimum;
  const double at = static_cast<double>(x - g.bar.left) * span / static_cast<double>(g.bar.right - g.bar.left);
  const auto v = static_cast<int64_t>(at + 0.5) + s->minimum;
  // Compared before snapping: a click on the present value leaves it, even when gmrSliderSetPos
  // has put it off the grid.
  if (v == s->value) return;
  // From 0 to 100 in steps of 10, a click at 36 rounds to 4 steps and gives 40. Were the maximum
  // 95, a click at 95 would round to 10 steps, and the 100 would be cut back to 95.
  const int64_t steps = static_cast<int64_t>(std::floor(static_cast<double>(v - s->minimum) / s->step + 0.5));
  change(s, self, clamped(s, s->minimum + steps * s->step));
}

void timer(gmrSLIDER* s, gmpADDRESS* self) {
  if (_gmrFieldFadeStep(&s->fade)) return;
  s->flashTime -= gmpElapsedTime;
  if (s->flashTime < 0.0f) s->flashTime = 0.0f;
  // Looked at again on each tick, because the focus or the rectangle can change without a mouse
  // message. kPartNone stays until such a message comes.
  if (s->mousePart != kPartNone) updateMousePart(s, self);
}

float placeOf(const gmrSLIDER* s, const r2dRECT& barPx, int64_t v) {
  const double span = static_cast<double>(s->maximum) - s->minimum;
  // With minimum equal to maximum everything sits at the left end instead of dividing by zero.
  if (span <= 0.0) return barPx.left;
  return barPx.left + static_cast<float>(static_cast<double>(v - s->minimum) / span *
                                         static_cast<double>(barPx.right - barPx.left));
}

void draw(const gmrSLIDER* s, const gmpADDRESS* self) {
  const bool focused = _gmrFocusable(self) && _gmrFocused(self);
  const uint32_t colour = _gmrFieldColour(focused, &s->fade);
  const Geometry g = geometryOf(s, self);
  _gmrFieldDrawCaption(s->font, s->caption, g.caption, s->captionRaise, colour, s->arrowMark != 0,
                       _gmrFocusable(self));
  r2dRECT left, right, bar;
  r2dToScreenRect(&g.left, &left);
  r2dToScreenRect(&g.right, &right);
  r2dToScreenRect(&g.bar, &bar);
  const bool flashing = s->flashTime > 0.0f;
  auto arrowRow = [&](int32_t part, bool flashSide) {
    // Row 2 is the lit one, for the arrow under the mouse or flashing after a step to its side;
    // the others are 1 with focus and 0 without.
    if (s->mousePart == part || (flashing && flashSide)) return 2;
    return focused ? 1 : 0;
  };
  _gmrFieldTexPix(left, g_skin, colour, UI_SLIDER_LEFT[arrowRow(kPartLeft, s->flashLeft != 0)]);
  _gmrFieldTexPix(right, g_skin, colour, UI_SLIDER_RIGHT[arrowRow(kPartRight, s->flashLeft == 0)]);
  _gmrFieldTexPix(bar, g_skin, colour, UI_SLIDER_BAR[focused ? 1 : 0]);
  if (focused)
    for (const r2dRECT& overlay : UI_SLIDER_BAR_FOCUS) _gmrFieldTexPix(bar, g_skin, colour, overlay);
  const r2dRECT& mark = UI_SLIDER_MARK[s->mousePart != kPartNone ? 1 : 0];
  const float markWidth = (mark.right - mark.left) * UI_SLIDER_SIZE;
  int32_t marks = 0;
  // Counted in 64 bits, so the step past a maximum near the top of int32_t can't overflow and the
  // loop ends. From 0 to 10 by 4 the marks stand at 0, 4 and 8, with none at the maximum.
  for (int64_t v = s->minimum; v <= s->maximum && marks < kMaxMarks; v += s->step, ++marks) {
    const float x = placeOf(s, bar, v);
    _gmrFieldTexPix({x - 0.5f * markWidth, bar.top, x + 0.5f * markWidth, bar.bottom}, g_skin, colour, mark);
  }
  const float x = placeOf(s, bar, s->value);
  const float markerWidth = (UI_SLIDER_MARKER.right - UI_SLIDER_MARKER.left) * UI_SLIDER_SIZE;
  _gmrFieldTexPix({x - 0.5f * markerWidth, bar.top, x + 0.5f * markerWidth, bar.bottom}, g_skin, colour,
                  UI_SLIDER_MARKER);
}

int32_t create(gmpADDRESS* self) {
  auto* s = static_cast<gmrSLIDER*>(vekCalloc(1, sizeof(gmrSLIDER)));
  if (!s) {
    vekLogPrintf(0, "SLIDER: No memory\n");
    return 0;
  }
  s->font = gmGetFont(GM_FONT_LARGE);
  s->minimum = UI_SLIDER_MIN;
  s->maximum = UI_SLIDER_MAX;
  s->value = UI_SLIDER_MIN;
  s->step = UI_SLIDER_STEP;
  s->arrowMark = 1;
  s->captionRaise = UI_FIELD_CAPTION_RAISE;
  _gmrFieldFadeInit(&s->fade);
  gmpSetUserData(self, reinterpret_cast<vekPtrInt>(s));
  const gmpRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
  gmpSetRect(self, &whole);
  // The count comes first in the condition so that it rises for each slider, even when the skin is
  // already known; destroy() relies on it.
  if (g_live++ == 0 || !g_lookedUp) {
    g_lookedUp = true;
    g_skin = txmFind(UI_SLIDER_SKIN);
    if (!g_skin) vekError("SLIDER: can't find texture: %s", UI_SLIDER_SKIN);
  }
  return 1;
}

void destroy(gmrSLIDER* s, gmpADDRESS* self) {
  vekFree(s);
  gmpSetUserData(self, 0);
  // The texture manager may go before the next slider comes.
  if (g_live > 0 && --g_live == 0) {
    g_skin = nullptr;
    g_lookedUp = false;
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrSliderProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                      gmpADDRESS* self) {
  int32_t result = 0;
  if (gmrControlPrologue(message, sender, param, userData, self, create, &result)) return result;
  auto* s = reinterpret_cast<gmrSLIDER*>(userData);
  if (!s || !self) return 0;
  // Point and part are brought up to date before the message itself is handled, so a press acts on
  // where it landed and not on where the last move ended.
  if (const float* p = _gmrFieldMousePoint(message, param)) {
    s->mouse[0] = p[0];
    s->mouse[1] = p[1];
    updateMousePart(s, self);
  }
  switch (message) {
    case GMP_DESTROY: destroy(s, self); return 1;
    case GMP_TIMER: timer(s, self); return 1;
    case GMP_SET_FOCUS:
      if (_gmrFocusable(self)) play(UI_SOUND_CHANGE, static_cast<int32_t>(self->number));
      return 1;
    case GM_MSG_CURSOR_ENTER:
      // Made the current item first, because updateMousePart gives kPartNone to a slider without
      // focus.
      if (_gmrFocusable(self) && self->dialog && self->dialog->curItem != self)
        gmpDlgSetCurItem(self->dialog, self);
      updateMousePart(s, self);
      return 1;
    case GM_MSG_CURSOR_LEAVE: s->mousePart = kPartNone; return 1;
    case GM_MSG_LEFT_DOWN:
      if (s->mousePart == kPartLeft) stepBy(s, self, -1);
      else if (s->mousePart == kPartRight) stepBy(s, self, 1);
      else if (s->mousePart == kPartBar) setFromMouse(s, self);
      return 1;
    case GM_MSG_MENU_ACTIONS: {
      // One action per message, the first found pressed in this order. Home and End go straight to
      // change() and make no step sound. With none of the four pressed the result is 0, as for a
      // message not handled.
      const INPActionMap* map = GM_MSG_MENU_ACTIONS.read(param);
      if (_gmrMenuPressed(map, GM_MENU_LEFT)) stepBy(s, self, -1);
      else if (_gmrMenuPressed(map, GM_MENU_RIGHT)) stepBy(s, self, 1);
      else if (_gmrMenuPressed(map, GM_MENU_HOME)) change(s, self, s->minimum);
      else if (_gmrMenuPressed(map, GM_MENU_END)) change(s, self, s->maximum);
      else return 0;
      return 1;
    }
    case GMR_DRAW: draw(s, self); return 1;
    case GMR_FADE_IN:
    case GMR_PAGE_FADE_IN:
      s->mousePart = kPartNone;
      _gmrFieldFadeStart(&s->fade, true);
      return 1;
    case GMR_FADE_OUT:
    case GMR_PAGE_FADE_OUT:
      s->mousePart = kPartNone;
      _gmrFieldFadeStart(&s->fade, false);
      return 1;
    case GMP_SET_COLOR: return 1;
    default: return 0;
  }
}

int32_t gmrSliderSetup(gmpADDRESS* slider, vekPtrInt captionOrId, fontFONT* font, float split) {
  gmrSLIDER* s = recordOf(slider);
  if (!s) return 0;
  _gmrFieldCopyText(s->caption, kCaptionSize, captionOrId);
  s->font = font ? font : gmGetFont(GM_FONT_LARGE);
  // A split outside 0 to 1 is ignored and the old one kept, while the caption and the font still
  // take effect.
  if (split >= 0.0f && split <= 1.0f) s->split = split;
  return 1;
}

int32_t gmrSliderSetRange(gmpADDRESS* slider, int32_t minimum, int32_t maximum, int32_t step) {
  gmrSLIDER* s = recordOf(slider);
  if (!s || minimum > maximum) return 0;
  s->minimum = minimum;
  s->maximum = maximum;
  // At least 1, because draw() advances its loop by the step and setFromMouse divides by it.
  s->step = step < 1 ? 1 : step;
  // Done without a message or a flash: a value of 7 quietly becomes 10 in a range from 10 to 20.
  s->value = clamped(s, s->value);
  return 1;
}

int32_t gmrSliderSetPos(gmpADDRESS* slider, int32_t value) {
  gmrSLIDER* s = recordOf(slider);
  if (!s) return 0;
  // Clamped but not put on the grid of steps, and the dialog isn't notified: change() does that
  // for the player's own changes.
  s->value = clamped(s, value);
  return 1;
}

int32_t gmrSliderGetPos(gmpADDRESS* slider) {
  // An address that is no slider gives 0, which can't be told from a slider standing at 0.
  const gmrSLIDER* s = recordOf(slider);
  return s ? s->value : 0;
}
