// What the input fields share: the fade with its slide, the field colour,
// the caption with its underline and arrow mark.
// Depends on the fields' slide and drawing (ui/draw), the 2D and font
// drawing and the string table.
#include "ui/controls/ui_controls_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "game/gm_messages.h"
#include "game/settings/gm_layout.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"

// ---- state -----------------------------------------------------------------

namespace {

// Keeps one clock per field, the fade's time, from which both the alpha and the slide's offset are
// derived, so colour and position cannot drift apart. A fade message starts the clock, the field's
// timer steps it, and drawing reads it through _gmrFieldRect and _gmrFieldColour. The other
// helpers read mouse and menu messages, copy texts, and turn normalised rectangles into pixels for
// text, skipping whatever has no font, text or texture.
constexpr float kAlphaPerSecond = 510.0f;  // the fade's alpha: fully shown after 0.5 s
constexpr uint32_t kLit = 0xFFFFFF, kDim = 0xD0D0D0, kWhite = 0xFFFFFF;
constexpr uint32_t kCaptionFlags = FONT_BOTTOM | FONT_PROPORTIONAL;
constexpr float kMarkLeft = 16.0f;  // pixels from the caption's left edge to the mark's centre
constexpr int32_t kUnderline = 2;   // pixels

}  // namespace

// ---- internal functions ----------------------------------------------------

bool _gmrFocusable(const gmpADDRESS* a) { return (a->flags & GMPA_TABSTOP) != 0; }
bool _gmrFocused(const gmpADDRESS* a) { return (a->flags & GMPA_FOCUSED) != 0; }

void _gmrFieldFadeInit(uiFIELDFADE* f) {
  gmrSlideInit(&f->angle, &f->direction, &f->start);
  f->mode = UI_FIELD_FADE_NONE;
  // Starts at the end of a fade-in, so a field that never gets a fade message is already visible.
  f->time = UI_CONTROL_FADE_TIME;
}

void _gmrFieldSetSlide(uiFIELDFADE* f, int32_t mode) {
  const bool left = (mode & UI_FIELD_SLIDE_LEFT) != 0;
  // Mode 0 sets a zero direction; any other mode without the left bit points right.
  f->direction = mode == 0 ? r2dV{0.0f, 0.0f} : r2dV{left ? -1.0f : 1.0f, 0.0f};
  f->angle = left ? 180.0f : 0.0f;
}

void _gmrFieldFadeStart(uiFIELDFADE* f, bool in) {
  f->mode = in ? UI_FIELD_FADE_IN : UI_FIELD_FADE_OUT;
  // Begins at its own end even if the opposite fade is half done; the time reached so far is
  // discarded.
  f->time = in ? 0.0f : UI_CONTROL_FADE_TIME;
}

// Also true in the frame that ends the fade; false only at rest.
bool _gmrFieldFadeStep(uiFIELDFADE* f) {
  if (f->mode == UI_FIELD_FADE_OUT) {
    f->time -= gmpElapsedTime;
    if (f->time <= 0.0f) {
      f->time = 0.0f;
      f->mode = UI_FIELD_FADE_NONE;
    }
    return true;
  }
  if (f->mode == UI_FIELD_FADE_IN) {
    f->time += gmpElapsedTime;
    if (f->time >= UI_CONTROL_FADE_TIME) {
      f->time = UI_CONTROL_FADE_TIME;
      f->mode = UI_FIELD_FADE_NONE;
    }
    return true;
  }
  return false;
}

gmpRECT _gmrFieldRect(const gmpADDRESS* self, const uiFIELDFADE* f) {
  gmpRECT r = self->rect;
  gmrSlideOffset(&r, f->time, &f->direction, f->angle, f->start);
  return r;
}

uint32_t _gmrFieldColour(bool lit, const uiFIELDFADE* f) {
  float a = f->time * kAlphaPerSecond;
  // After 0.25 s of a fade-in the product is 127.5, later cut to 127. The upper limit keeps longer
  // times from overflowing the top byte.
  a = a < 0.0f ? 0.0f : a > 255.0f ? 255.0f : a;
  return (static_cast<uint32_t>(a) << 24) | (lit ? kLit : kDim);
}

void _gmrFieldCopyText(char* out, int32_t size, vekPtrInt textOrId) {
  const char* text = textOrId ? vekConvertPtr(reinterpret_cast<const char*>(textOrId)) : nullptr;
  vekStrCopy(out, static_cast<size_t>(size), text ? text : "");
}

const float* _gmrFieldMousePoint(uint32_t message, vekPtrInt param) {
  // Relies on the ids from GM_MSG_CURSOR_ENTER to GM_MSG_CURSOR_MOVE being consecutive and each
  // carrying a pointer to two floats.
  if (message < GM_MSG_CURSOR_ENTER || message > GM_MSG_CURSOR_MOVE) return nullptr;
  return reinterpret_cast<const float*>(param);
}

bool _gmrMenuPressed(const INPActionMap* map, int32_t action) {
  if (!map || action < 0 || action >= map->GetActionCount()) return false;
  const INPAction* a = map->GetAction(action);
  return a && (a->flags & INP_AF_ACTIVE);
}

void _gmrFieldDrawCaption(fontFONT* font, const char* caption, const r2dRECT& rect, float raise, uint32_t colour,
                          bool arrowMark, bool lit) {
  if (!caption || !caption[0]) return;
  const r2dRECT raised{rect.left, rect.top - raise, rect.right, rect.bottom - raise};
  _gmrFieldDrawText(font, caption, raised, kCaptionFlags, colour);
  gmrDrawFrame(&raised, colour, kUnderline, UI_FRAME_BOTTOM);
  if (!arrowMark) return;
  // The 16 pixels become a share of the screen: 0.02 at a width of 800.
  const float x = raised.left - kMarkLeft / static_cast<float>(r2dGetScreenWidth());
  // Takes only the alpha from the field's colour, so the mark fades along but stays white when the
  // field is dim.
  gmrDrawArrowMark((colour & 0xFF000000u) | kWhite, x, 0.5f * (raised.top + raised.bottom), lit ? 1 : 0, 0, 0);
}

void _gmrFieldDrawText(fontFONT* font, const char* text, const r2dRECT& rect, uint32_t flags, uint32_t colour) {
  if (!font || !text || !text[0]) return;
  r2dRECT px;
  r2dToScreenRect(&rect, &px);
  fontDrawText(font, text, &px, flags, colour);
}

void _gmrFieldTexPix(const r2dRECT& px, txmTEXTURE* texture, uint32_t colour, const r2dRECT& uv) {
  if (!texture) return;
  r2dDrawTexRectPix(&px, texture, colour, R2D_ALPHA, &uv);
}
