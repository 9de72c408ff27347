// The start-up picture: in the last frames of the start-up (outside
// developer mode) the desktop over the whole screen, the game's logo and two
// company logos added over it, and the loading text along the bottom.
// Depends on the texture manager, 2D drawing and fonts, the render device's
// state and the interface's font.
#include "game/gm_local.h"

#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "engine/txm/txm.h"
#include "game/gamedata.h"

#include <array>

// ---- state -----------------------------------------------------------------

namespace {

struct Picture {
  const char* name;
  r2dRECT rect;  // fractions of the screen
  txmTEXTURE* texture;
  bool failed;  // not tried again until the table is freed
};

constexpr int32_t GM_STARTUP_PICTURES = 4;
constexpr std::array<Picture, GM_STARTUP_PICTURES> kPictures = {{
    {DROVAK_PICTURE_DESKTOP, {0.0f, 0.0f, 1.0f, 1.0f}, nullptr, false},
    {DROVAK_PICTURE_LOGO, {0.16f, 0.04f, 0.8f, 0.893f}, nullptr, false},
    {DROVAK_PICTURE_LOGO_LEFT, {0.031f, 0.012f, 0.191f, 0.225f}, nullptr, false},
    {DROVAK_PICTURE_LOGO_RIGHT, {0.809f, 0.012f, 0.969f, 0.225f}, nullptr, false},
}};
// The picture shows from this call of the last stage on.
constexpr int32_t GM_STARTUP_PICTURE_CALL = 12;
constexpr uint32_t GM_STARTUP_TEX_FLAGS = 3;
// A slot of its own: freeing the table never takes a texture someone else
// made under the same name.
constexpr uint32_t GM_STARTUP_TEX_CREATE = TXM_CF_LOAD_NOW | TXM_CF_NEW_SLOT;
constexpr float GM_STARTUP_TEXT_BAND = 90.0f;  // pixels above the bottom
constexpr uint32_t GM_STARTUP_TEXT_FLAGS = 0x110001;
constexpr uint32_t GM_WHITE = 0xFFFFFFFF;

std::array<Picture, GM_STARTUP_PICTURES> g_pictures = kPictures;

// ---- internal functions ----------------------------------------------------

// A picture that does not load is not drawn: the driver binds only textures
// in video memory, and would draw with whatever was bound before.
void load(Picture& p) {
  const txmCREATE create{p.name, GM_STARTUP_TEX_FLAGS, GM_STARTUP_TEX_CREATE};
  txmTEXTURE* texture = txmCreateTexture(&create);
  if (texture && txmLoadTexture(texture, nullptr)) {
    p.texture = texture;
    return;
  }
  if (texture) txmDestroyTexture(texture);
  p.failed = true;
  vekWarning("The start-up picture %s is not loaded", p.name);
}

void drawText() {
  fontFONT* font = gmUI().getInterfaceFont();
  const char* text = _vekGetString(vekCurTable, DROVAK_TEXT_LOADING);
  if (!font || !fontCheckTextures(font) || !text) return;
  const auto w = static_cast<float>(r2dGetScreenWidth()), h = static_cast<float>(r2dGetScreenHeight());
  const r2dRECT band{0.0f, h - GM_STARTUP_TEXT_BAND, w, h};
  fontDrawText(font, text, &band, GM_STARTUP_TEXT_FLAGS, GM_WHITE);
}

}  // namespace

// ---- public functions ------------------------------------------------------

void gmStartupPictureDraw(int32_t lastStageCalls) {
  if (lastStageCalls < GM_STARTUP_PICTURE_CALL || gmcIsDevMode() || gmHardwareIsAcquiring()) return;
  bool first = true;
  for (Picture& p : g_pictures) {
    if (!p.texture && !p.failed) load(p);
    if (p.texture) r2dDrawTexRect(&p.rect, p.texture, GM_WHITE, first ? 0 : R2D_ADDITIVE, nullptr);
    first = false;
  }
  drawText();
}

void gmStartupPictureFree() {
  for (Picture& p : g_pictures)
    if (p.texture) txmDestroyTexture(p.texture);
  g_pictures = kPictures;
}

std::vector<std::string> gmStartupPictureNames() {
  std::vector<std::string> names;
  for (const Picture& p : kPictures) names.emplace_back(p.name);
  return names;
}
