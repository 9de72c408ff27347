// Internals the input fields share ('&EDT', '&ENM', '&SLD', '&HKY'): the
// half-second fade with its slide, the field colour and the caption drawn
// left of the value.
#pragma once

#include "core/messages/gmp.h"
#include "engine/r2d/r2d.h"

#include <cstdint>

class INPActionMap;
struct fontFONT;

// ---- types -----------------------------------------------------------------

enum uiFIELD_FADE : int32_t { UI_FIELD_FADE_NONE = 0, UI_FIELD_FADE_OUT, UI_FIELD_FADE_IN };

// Where a field slides from during its fades, and the fade itself.
struct uiFIELDFADE {
  r2dV direction;
  float angle;
  float start;
  int32_t mode;  // uiFIELD_FADE
  float time;    // 0..UI_CONTROL_FADE_TIME; fully shown at the end
};

// ---- internal functions ----------------------------------------------------

// The record of an address of the class, or null.
template <typename T>
T* _gmrFieldRecord(gmpADDRESS* a, uint32_t classId) {
  if (!a || a->classId != classId || gmpFindAddress(a->classId, static_cast<int32_t>(a->number)) != a)
    return nullptr;
  return reinterpret_cast<T*>(a->userData);
}

bool _gmrFocusable(const gmpADDRESS* a);
bool _gmrFocused(const gmpADDRESS* a);

// A field's fade as created: shown, its slide drawn from the creation count.
void _gmrFieldFadeInit(uiFIELDFADE* f);
// 0: no slide; a mode with UI_FIELD_SLIDE_LEFT slides from the left, any
// other from the right.
void _gmrFieldSetSlide(uiFIELDFADE* f, int32_t mode);
// 615/623 (in) and 616/624 (out).
void _gmrFieldFadeStart(uiFIELDFADE* f, bool in);
// One timer step: true while a fade runs (it took the step).
bool _gmrFieldFadeStep(uiFIELDFADE* f);
// The control's rectangle moved by the slide of the fade.
gmpRECT _gmrFieldRect(const gmpADDRESS* self, const uiFIELDFADE* f);
// 0xFFFFFF lit or 0xD0D0D0, with the alpha of the fade (time x 510).
uint32_t _gmrFieldColour(bool lit, const uiFIELDFADE* f);
// A header text or a string id, cut to fit `size`.
void _gmrFieldCopyText(char* out, int32_t size, vekPtrInt textOrId);
// The mouse point of messages 113..119 (null for the others or without a point).
const float* _gmrFieldMousePoint(uint32_t message, vekPtrInt param);

// Menu action `action` pressed in the menu map (GM_MSG_MENU_ACTIONS).
bool _gmrMenuPressed(const INPActionMap* map, int32_t action);

// The caption in `rect` (normalised) raised by `raise`, its 2-pixel
// underline and, with the mark on, the small arrow mark 16 pixels left of
// it in white with the colour's alpha.
void _gmrFieldDrawCaption(fontFONT* font, const char* caption, const r2dRECT& rect, float raise, uint32_t colour,
                          bool arrowMark, bool lit);
// The text drawn in pixels, a blank text drawn as nothing.
void _gmrFieldDrawText(fontFONT* font, const char* text, const r2dRECT& rect, uint32_t flags, uint32_t colour);
// A textured rectangle in pixels, alpha blended, a region of the
// atlas; nothing without the texture.
void _gmrFieldTexPix(const r2dRECT& px, struct txmTEXTURE* texture, uint32_t colour, const r2dRECT& uv);
