// The demo data module of the player faces: DEMO_FACE_COUNT face pictures
// "face1.tga", "face2.tga", ... of the game's face size in DEMO_FACES_DIR,
// each a flat colour with a lighter band across the middle, written with the
// project's TGA writer (each file whole or not at all).
#include "game/gm.h"
#include "modeldb/pictures/pxa.h"
#include "modeldb/pictures/tga.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"

#include <string>

// ---- internal functions ----------------------------------------------------

namespace {

imPIXEL pixelOf(uint32_t argb, float scale) {
  auto channel = [&](int shift) { return scale * static_cast<float>((argb >> shift) & 0xFF) / 255.0f; };
  return imPIXEL{channel(16), channel(8), channel(0), 1.0f, 0};
}

bool writeFace(const std::string& dir, int32_t n) {
  imIMAGE* image = imCreateImage(GM_FACE_WIDTH, GM_FACE_HEIGHT);
  if (!image) return mkdata::fail("out of memory for a face");
  pxaApplyImgFormat(&image->format, PXA_FMT_RGB888);
  const imPIXEL base = pixelOf(demoFaceColour(n), 0.8f), band = pixelOf(demoFaceColour(n), 1.0f);
  imFill(image, &base);
  imFillRect(image, 0, GM_FACE_HEIGHT / 3, GM_FACE_WIDTH, GM_FACE_HEIGHT / 3, &band);
  const std::string path = mkdata::join(dir, ("face" + std::to_string(n) + ".tga").c_str());
  const bool ok = tgaWriteImage(image, path.c_str()) == 1;
  imDestroyImage(image);
  return ok || mkdata::fail("cannot write " + path);
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

bool writeFaces(const std::string& out) {
  const std::string dir = join(out, DEMO_FACES_DIR);
  if (!makeFolder(dir)) return false;
  for (int32_t n = 1; n <= DEMO_FACE_COUNT; ++n)
    if (!writeFace(dir, n)) return false;
  return true;
}

}  // namespace mkdata
