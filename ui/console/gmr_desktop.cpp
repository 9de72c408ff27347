// The desktop '&DSK': a picture over the whole screen with a caption in its
// middle, shown while a map loads.
// Depends on the game manager (message ids, the system font), the texture
// manager, the font and 2D drawing.
#include "ui/console/ui_console.h"

#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "game/gm_messages.h"

#include <new>

// ---- types -----------------------------------------------------------------

namespace {

// Shows one picture with a centred caption, keeping the state in a heap record whose pointer is
// the address's user data. GMP_CREATE allocates the record, GMP_DRAW_ITEM paints from it and
// GMP_DESTROY frees it. The setters and getters reach the same record through recordOf, so they
// take effect only between creation and destruction; a change made by gmrDesktopSet appears at the
// next draw.
struct gmrDESKTOP {
  fontFONT* font = nullptr;
  txmTEXTURE* texture = nullptr;
  char caption[256] = {};
  uint32_t textureFlags = 0;
};

// ---- state -----------------------------------------------------------------

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kCaptionFlags = FONT_VCENTER | FONT_CENTER | FONT_PROPORTIONAL;

// ---- internal functions ----------------------------------------------------

gmrDESKTOP* recordOf(gmpADDRESS* a) {
  // The user data is cast unchecked below, so an address of another class must be turned away
  // here.
  if (!a || a->classId != GM_ADR_DESKTOP || gmpFindAddress(a->classId, static_cast<int32_t>(a->number)) != a)
    return nullptr;
  return reinterpret_cast<gmrDESKTOP*>(a->userData);
}

int32_t create(gmpADDRESS* self) {
  auto* d = new (std::nothrow) gmrDESKTOP;
  if (!d) return 0;
  d->font = gmGetSystemFont();
  gmpSetUserData(self, reinterpret_cast<vekPtrInt>(d));
  // Rectangles are fractions of the screen: 0 to 1 both ways covers it all at any resolution.
  const gmpRECT rect{0.0f, 0.0f, 1.0f, 1.0f};
  gmpSetRect(self, &rect);
  gmpSetColor(self, kWhite);
  return 1;
}

void draw(const gmrDESKTOP* d, const gmpADDRESS* self) {
  const r2dRECT rect{self->rect.x0, self->rect.y0, self->rect.x1, self->rect.y1};
  // The address's colour tints the picture only; the caption stays white.
  if (d->texture) r2dDrawTexRect(&rect, d->texture, self->color, d->textureFlags, nullptr);
  if (!d->font || !d->caption[0]) return;
  r2dRECT px;
  // Text is laid out in pixels, unlike the picture, so the rectangle is converted first.
  r2dToScreenRect(&rect, &px);
  fontDrawText(d->font, d->caption, &px, kCaptionFlags, kWhite);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrDesktopProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (message == GMP_CREATE) return self ? create(self) : 0;
  auto* d = reinterpret_cast<gmrDESKTOP*>(userData);
  if (!self || !d) return 1;
  switch (message) {
    case GMP_DESTROY:
      delete d;
      // With the user data zeroed, recordOf yields null and later calls do nothing instead of
      // reaching the freed record.
      gmpSetUserData(self, 0);
      return 1;
    case GMP_DRAW_ITEM: draw(d, self); return 1;
    default: return 1;
  }
}

int32_t gmrDesktopSet(gmpADDRESS* desktop, const char* picture, const char* caption, uint32_t flags) {
  gmrDESKTOP* d = recordOf(desktop);
  if (!d) return 0;
  gmpStopFades(desktop);
  d->textureFlags = flags;
  const char* text = caption ? vekConvertPtr(caption) : nullptr;
  // A null caption, or one that converts to null, becomes empty text, which draw skips.
  vekStrCopy(d->caption, sizeof d->caption, text ? text : "");
  if (!picture) {
    d->texture = nullptr;
    return 1;
  }
  // A picture that cannot be found or loaded leaves the one shown.
  txmTEXTURE* t = txmFind(picture);
  if (t && txmLoadTexture(t, nullptr)) d->texture = t;
  return 1;
}

void gmrDesktopSetFont(gmpADDRESS* desktop, fontFONT* font) {
  if (gmrDESKTOP* d = recordOf(desktop); d && font) d->font = font;
}

txmTEXTURE* gmrDesktopTexture(gmpADDRESS* desktop) {
  gmrDESKTOP* d = recordOf(desktop);
  return d ? d->texture : nullptr;
}

const char* gmrDesktopCaption(gmpADDRESS* desktop) {
  gmrDESKTOP* d = recordOf(desktop);
  // Points into the record: the next gmrDesktopSet overwrites the text and destruction ends it.
  return d ? d->caption : nullptr;
}
