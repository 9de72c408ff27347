// The logo of the main menu, the championship-won notice and the credits.
// Depends on the message framework, the texture manager and the 2D layer.
#include "ui/menus/ui_logo.h"

#include "engine/r2d/r2d.h"
#include "engine/txm/txm.h"
#include "game/gm.h"

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr float kLogoGrey = 510.0f;  // a fading logo's grey per unit of alpha

}  // namespace

// ---- public functions ------------------------------------------------------

void gmrLogoStart(gmrLOGO* logo) {
  if (!logo) return;
  logo->texture = txmFind(UI_LOGO_TEXTURE);
  logo->alpha = 0.0f;
  logo->state = UI_LOGO_HIDDEN;
}

void gmrLogoMessage(gmrLOGO* logo, uint32_t message) {
  if (!logo) return;
  switch (message) {
    case GMR_FADE_IN:
      logo->alpha = 0.0f;
      logo->state = UI_LOGO_FADING_IN;
      break;
    case GMR_FADE_OUT:
      logo->alpha = UI_LOGO_STEADY_ALPHA;
      logo->state = UI_LOGO_FADING_OUT;
      break;
    case GMP_TIMER:
      if (logo->state == UI_LOGO_FADING_OUT) {
        logo->alpha -= gmpElapsedTime;
        if (logo->alpha < 0.0f) logo->state = UI_LOGO_HIDDEN;
      } else if (logo->state == UI_LOGO_FADING_IN) {
        logo->alpha += gmpElapsedTime;
        if (logo->alpha > UI_LOGO_STEADY_ALPHA) logo->state = UI_LOGO_STEADY;
      }
      break;
    case GMP_DRAW_ITEM: {
      if (logo->state == UI_LOGO_HIDDEN || !logo->texture) break;
      uint32_t colour = kOpaqueWhite;
      if (logo->state != UI_LOGO_STEADY) {
        float grey = logo->alpha * kLogoGrey;
        grey = grey < 0.0f ? 0.0f : grey > 255.0f ? 255.0f : grey;
        const auto g = static_cast<uint32_t>(grey);
        colour = g << 24 | g << 16 | g << 8 | g;
      }
      const r2dRECT rect{UI_LOGO_RECT.x0, UI_LOGO_RECT.y0, UI_LOGO_RECT.x1, UI_LOGO_RECT.y1};
      r2dDrawTexRect(&rect, logo->texture, colour, R2D_ADDITIVE, nullptr);
      break;
    }
    default: break;
  }
}
