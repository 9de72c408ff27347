// The demo data module of the loading screen and the start-up picture: the
// desktop both draw under everything, flat, and the start-up's three logos,
// discs of their colours on black, which add to the desktop where they lie.
#include <cmath>
#include <cstdint>
#include <string>

#include "game/gamedata.h"
#include "modeldb/pictures/pxa.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"

// ---- internal functions ----------------------------------------------------

namespace {

constexpr uint32_t kDesktopSide = 16;
constexpr uint32_t kLogoSide = 64;
constexpr float kLogoRadius = 0.45f;  // of the picture's side

// A channel as a level the pixel writer's truncation keeps exact.
float level(uint32_t colour, int shift) { return (static_cast<float>((colour >> shift) & 0xFF) + 0.5f) / 255.0f; }

mkdata::Paint disc(uint32_t colour) {
  const imPIXEL inside{level(colour, 16), level(colour, 8), level(colour, 0), 1.0f, 0};
  return [inside](float u, float v) {
    const float du = u - 0.5f, dv = v - 0.5f;
    return std::sqrt(du * du + dv * dv) <= kLogoRadius ? inside : imPIXEL{0.0f, 0.0f, 0.0f, 1.0f, 0};
  };
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

bool writeDesktop(const std::string& out) {
  const std::string dir = join(out, DEMO_TEXTURE_DIR);
  if (!makeFolder(dir)) return false;
  if (!writePicture(dir, DROVAK_PICTURE_DESKTOP,
                    makePicture(PXA_FMT_RGB888, kDesktopSide, flatPaint(0xFF000000u | DEMO_DESKTOP_COLOUR))))
    return false;
  const char* const logos[3] = {DROVAK_PICTURE_LOGO, DROVAK_PICTURE_LOGO_LEFT, DROVAK_PICTURE_LOGO_RIGHT};
  for (int i = 0; i < 3; ++i)
    if (!writePicture(dir, logos[i], makePicture(PXA_FMT_RGB888, kLogoSide, disc(DEMO_LOGO_COLOURS[i]))))
      return false;
  return true;
}

}  // namespace mkdata
