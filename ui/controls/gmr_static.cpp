// The static text '&STT': a label that cross-fades from its old text to its
// new one, blinks, draws edge lines, or draws the framed panel instead.
// Depends on the game manager's fonts, the font and 2D drawing and the
// interface's shared drawing (frame lines, panels).
#include "ui/controls/ui_controls.h"

#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "game/gm_messages.h"
#include "game/raceui/gm_raceui.h"
#include "ui/draw/ui_draw.h"

#include <cstdarg>

// ---- types -----------------------------------------------------------------

namespace {

// Blinking starts in kBlinkShown, and timer() then swaps the two visible states. kBlinkOff must
// stay 0, because create() relies on zeroed memory to start a label without blinking.
enum Blink : int32_t { kBlinkOff = 0, kBlinkHidden, kBlinkShown };

// One record per control, zeroed by create(), held in the control's user data and freed on
// GMP_DESTROY. It comes from vekCalloc and goes to vekFree, so no constructor or destructor runs:
// a member such as std::string would break it.
struct gmrSTATIC {
  fontFONT* font;
  uint32_t alignment;
  char text[UI_STATIC_TEXT];
  int32_t topEdge;
  int32_t bottomEdge;
  uint32_t style;
  // The text before the last gmrStaticPrintf, drawn only while a cross-fade runs.
  char oldText[UI_STATIC_TEXT];
  float blinkPeriod;
  int32_t crossFading;
  // Time left, counted down from UI_STATIC_CROSSFADE_TIME to 0.
  float crossFadeTime;
  int32_t blink;
  // Time left until the next swap between hidden and shown.
  float blinkTimer;
};

// ---- state -----------------------------------------------------------------

constexpr uint32_t kCreateColour = 0x00FFFFFF;  // white, transparent until the first fade-in
constexpr uint32_t kDefaultAlignment = FONT_PROPORTIONAL;
constexpr uint32_t kAlpha = 0xFF000000u, kRgb = 0x00FFFFFFu;
constexpr int32_t kAlphaChannel = 3;
constexpr float kEdgeRaise = 0.0033333f;  // the top edge sits this far above the rectangle
constexpr int32_t kEdgeThickness = 2;
// The old text's alpha falls from 255 to 0 over the cross-fade.
constexpr float kCrossFadeSlope = 255.0f / UI_STATIC_CROSSFADE_TIME;

// ---- internal functions ----------------------------------------------------

gmrSTATIC* recordOf(gmpADDRESS* a) {
  // The lookup by class and number must give back this very address. A control of another class
  // yields null, so its user data is never read as a gmrSTATIC.
  if (!a || a->classId != GM_CLASS_STATIC || gmpFindAddress(a->classId, static_cast<int32_t>(a->number)) != a)
    return nullptr;
  return reinterpret_cast<gmrSTATIC*>(a->userData);
}

int32_t create(gmpADDRESS* self) {
  auto* s = static_cast<gmrSTATIC*>(vekCalloc(1, sizeof(gmrSTATIC)));
  if (!s) {
    vekLogPrintf(0, "STATIC: No memory\n");
    return 0;
  }
  s->font = gmGetFont(GM_FONT_LARGE);
  s->alignment = kDefaultAlignment;
  gmpSetUserData(self, reinterpret_cast<vekPtrInt>(s));
  const gmpRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
  gmpSetRect(self, &whole);
  // The colour is transparent but not 0, so fade() does not skip a new label.
  gmpSetColor(self, kCreateColour);
  self->flags |= GMPA_NOFOCUS;
  return 1;
}

// Runs the two clocks of a label. The cross-fade goes on even when the blink below is held back by
// another dialog on top.
void timer(gmrSTATIC* s, gmpADDRESS* self) {
  const float step = gmpElapsedTime;
  if (s->crossFading) {
    s->crossFadeTime -= step;
    if (s->crossFadeTime < 0.0f) {
      s->crossFading = 0;
      s->crossFadeTime = 0.0f;
    }
  }
  // A static behind a modal dialog keeps its phase.
  if (s->blink == kBlinkOff || !self->dialog || self->dialog != gmpGetTopDialog()) return;
  s->blinkTimer -= step;
  if (s->blinkTimer < 0.0f) {
    s->blink = s->blink == kBlinkHidden ? kBlinkShown : kBlinkHidden;
    // The full period is loaded again and the overshoot dropped, so one call swaps at most once.
    // With period 0.5 and steps of 0.2 the timer runs 0.3, 0.1, -0.1, then swaps and restarts at
    // 0.5, not 0.4.
    s->blinkTimer = s->blinkPeriod;
  }
}

// 615/616/623/624: the alpha byte from one end to the other; a static of
// colour 0 stays as it is.
int32_t fade(gmpADDRESS* self, bool in) {
  if (gmpGetColor(self) == 0) return 1;
  gmpStartFade(self, kAlphaChannel, in ? 0 : 255, in ? 255 : 0, UI_CONTROL_FADE_TIME, 0, 1);
  return 1;
}

void drawText(const gmrSTATIC* s, const char* text, const r2dRECT& px, uint32_t colour) {
  if (s->font && text[0]) fontDrawText(s->font, text, &px, s->alignment, colour);
}

void draw(gmrSTATIC* s, gmpADDRESS* self) {
  const gmpRECT& r = self->rect;
  const uint32_t colour = self->color;
  // The panel replaces text and edges alike. It is tested before the blink, so a panel is drawn
  // even in the hidden phase.
  if (s->style & UI_STATIC_PANEL) {
    const r2dRECT rect{r.x0, r.y0, r.x1, r.y1};
    gmrDrawPanel(&rect, UI_PANEL_FILLED, colour, R2D_ALPHA);
    return;
  }
  // The hidden phase leaves out the edge lines as well as the text.
  if (s->blink == kBlinkHidden) return;
  const r2dRECT rect{r.x0, r.y0, r.x1, r.y1};
  r2dRECT px;
  r2dToScreenRect(&rect, &px);
  if (s->crossFading && (s->style & UI_STATIC_CROSSFADE)) {
    // This reduces to 255 * time left / UI_STATIC_CROSSFADE_TIME. Halfway through, a is 127.5: the
    // old text gets alpha 127 and the new one 255 - 127 = 128, so the two always add up to 255.
    // The clamp keeps the value within one byte before it is shifted.
    float a = (s->crossFadeTime - UI_STATIC_CROSSFADE_TIME) * kCrossFadeSlope + 255.0f;
    a = a < 0.0f ? 0.0f : a > 255.0f ? 255.0f : a;
    const auto oldAlpha = static_cast<uint32_t>(a);
    drawText(s, s->oldText, px, (oldAlpha << 24) | (colour & kRgb));
    drawText(s, s->text, px, ((255u - oldAlpha) << 24) | (colour & kRgb));
    s->style = 2;
  } else {
    drawText(s, s->text, px, colour);
  }
  if (!s->topEdge && !s->bottomEdge) return;
  // Only the top is raised. The bottom line stays on the rectangle's own lower edge.
  const r2dRECT edges{r.x0, r.y0 - kEdgeRaise, r.x1, r.y1};
  if (s->topEdge) gmrDrawFrame(&edges, colour, kEdgeThickness, UI_FRAME_TOP);
  if (s->bottomEdge) gmrDrawFrame(&edges, colour, kEdgeThickness, UI_FRAME_BOTTOM);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrStaticProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                      gmpADDRESS* self) {
  int32_t result = 0;
  // The prologue gets create() as the function that builds the record. When it returns nonzero,
  // the message ends here with the result it filled in.
  if (gmrControlPrologue(message, sender, param, userData, self, create, &result)) return result;
  if (message == GMP_SET_COLOR) return 1;
  auto* s = reinterpret_cast<gmrSTATIC*>(userData);
  if (!s || !self) return 0;
  switch (message) {
    case GMP_DESTROY:
      vekFree(s);
      // Clearing the user data makes recordOf() give null from here on, which the public functions
      // answer with a failure value or an empty string.
      gmpSetUserData(self, 0);
      return 1;
    case GMP_TIMER: timer(s, self); return 1;
    case GMR_DRAW: draw(s, self); return 1;
    case GMR_FADE_IN:
    case GMR_PAGE_FADE_IN: return fade(self, true);
    case GMR_FADE_OUT:
    case GMR_PAGE_FADE_OUT: return fade(self, false);
    default: return 0;
  }
}

// Sets the text, keeping the previous one for the cross-fade. A null format leaves the label
// empty. When the pointer resolves to another string, that string is copied as it stands and the
// further arguments are ignored.
int32_t gmrStaticPrintf(gmpADDRESS* label, const char* format, ...) {
  gmrSTATIC* s = recordOf(label);
  if (!s) return 0;
  // This copy must come before the new text is written, as both use the same record.
  vekStrCopy(s->oldText, UI_STATIC_TEXT, s->text);
  const char* resolved = vekConvertPtr(format);
  s->text[0] = 0;
  if (resolved && resolved != format) {
    // A string id: language strings become formats only through gmrFormatText.
    vekStrCopy(s->text, UI_STATIC_TEXT, resolved);
  } else if (resolved) {
    va_list args;
    va_start(args, format);
    vekVFormat(s->text, UI_STATIC_TEXT, resolved, args);
    va_end(args);
  }
  // Only a fully opaque label cross-fades, since draw() works out its alphas from the time left
  // and not from the label's own alpha. At any other alpha the text changes at once.
  if ((label->color & kAlpha) == kAlpha) {
    s->crossFading = 1;
    s->crossFadeTime = UI_STATIC_CROSSFADE_TIME;
  }
  return 1;
}

int32_t gmrStaticSetText(gmpADDRESS* label, vekPtrInt textOrId) {
  // The text goes in as an argument of "%s", so a percent sign in it is shown and not read as a
  // format. An id must be resolved here, because gmrStaticPrintf converts its format but not its
  // arguments.
  return gmrStaticPrintf(label, "%s", vekConvertPtr(reinterpret_cast<const char*>(textOrId)));
}

// The pointer leads into the record: the next text change overwrites what it shows, and it ends
// with the control. Any address that is not a static gives an empty string, never null.
const char* gmrStaticGetText(gmpADDRESS* label) {
  const gmrSTATIC* s = recordOf(label);
  return s ? s->text : "";
}

int32_t gmrStaticSetStyle(gmpADDRESS* label, fontFONT* font, uint32_t alignment, uint32_t color, uint32_t style) {
  gmrSTATIC* s = recordOf(label);
  if (!s) return 0;
  s->font = font ? font : gmGetSystemFont();
  s->alignment = alignment;
  s->style = style;
  // The label keeps its alpha, so restyling does not disturb a fade. A label at 0x80FFFFFF given
  // 0xFF102030 becomes 0x80102030.
  gmpSetColor(label, (label->color & kAlpha) | (color & kRgb));
  return 1;
}

int32_t gmrStaticSetEdge(gmpADDRESS* label, int32_t edge, int32_t on) {
  gmrSTATIC* s = recordOf(label);
  if (!s) return 0;
  // One edge per call; other values change nothing and return 0.
  switch (edge) {
    case UI_FRAME_TOP: s->topEdge = on ? 1 : 0; return 1;
    case UI_FRAME_BOTTOM: s->bottomEdge = on ? 1 : 0; return 1;
    default: return 0;
  }
}

// A positive period starts the blink afresh in the shown phase, even if it was already running.
// Zero or less stops it and leaves the label visible.
int32_t gmrStaticSetBlink(gmpADDRESS* label, float period) {
  gmrSTATIC* s = recordOf(label);
  if (!s) return 0;
  if (period > 0.0f) {
    s->blinkPeriod = period;
    s->blink = kBlinkShown;
    s->blinkTimer = period;
  } else {
    s->blinkPeriod = 0.0f;
    s->blink = kBlinkOff;
    s->blinkTimer = 0.0f;
  }
  return 1;
}
