// The demo data module of the stones: below the beach's root a prototype of
// class "Stone" for each demo kind (a small box in the stone's frame, the
// knock channel), one placement of each along the track with its script
// keys, the stones' textures and the character light's curve. Their
// prop-shape and impulse sections are the cars' tuning (mkdata_car.cpp).
#include "game/gamedata.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "race/world/world.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"

#include <cstring>
#include <string>

// ---- internal functions ----------------------------------------------------

namespace {

// The box of each kind in the stone's own frame, about the size of its
// collision spheres (a placement's origin is where the kind's spheres hang).
BBOX shapeOf(int32_t kind) {
  switch (kind) {
    case 3: return {-0.12f, -0.1f, -0.12f, 0.12f, 0.27f, 0.12f};
    case 5: return {-0.08f, 0.0f, -0.08f, 0.08f, 0.16f, 0.08f};
    case 7: return {-0.1f, 0.0f, -0.08f, 0.1f, 0.15f, 0.08f};
    case 8: return {-0.08f, -0.13f, -0.08f, 0.08f, 0.13f, 0.08f};
    default: return {-0.15f, -0.15f, -0.15f, 0.15f, 0.15f, 0.15f};
  }
}

std::string keysOf(const demoSTONE& s) {
  std::string text =
      "Section Keys \"" STONE_SECTION_GEOM "\"\n  " STONE_KEY_TYPE " (Int) = " + std::to_string(s.kind) +
      "\nEnd\n";
  text +=
      "Section Keys \"" STONE_SECTION_PARAMS "\"\n  " STONE_KEY_FRICT " = 1.0\n  " STONE_KEY_HOOK " = 0.3\nEnd\n";
  if (s.wind) text += "Section Keys \"" STONE_SECTION_FORCES "\"\n  " STONE_KEY_WIND " (Int) = 1\nEnd\n";
  return text;
}

bool addPrototype(modOBJECT* root, const demoSTONE& s) {
  modOBJECT* m = mkdata::named(MOD_MODEL, s.proto, root);
  if (!m) return false;
  m->exState |= MOD_MOD_STX_ANIMATION;
  vekStrCopy(reinterpret_cast<modMODEL*>(m)->className, MOD_TEXT_MAX, DEMO_STONE_CLASS);
  // A bucket wears the base texture its recolouring replaces, and carries
  // the replacement.
  const bool bucket = s.kind == 5;
  const std::vector<const char*> textures =
      bucket ? std::vector<const char*>{DEMO_TEX_BUCKET, DEMO_TEX_BUCKET_RECOLOR}
             : std::vector<const char*>{DEMO_TEX_STONE};
  if (!mkdata::addTextures(m, textures)) return false;
  const uint32_t colour = bucket ? DEMO_COLOUR_BUCKET : DEMO_COLOUR_STONE;
  if (!mkdata::makeMesh(mkdata::boxSpec(s.proto, 0, shapeOf(s.kind), colour, {{'BAS1', 0}}), m)) return false;
  modOBJECT* channel = mkdata::named(MOD_SNDCHANNEL, DEMO_STONE_CHANNEL, m);
  if (!channel) return false;
  vekStrCopy(reinterpret_cast<modSNDCHANNEL*>(channel)->name, MOD_TEXT_MAX, DEMO_STONE_CHANNEL);
  return mkdata::named(MOD_SOUND, DEMO_SOUND_CONTROL, channel) != nullptr;
}

bool addPlacement(modOBJECT* level, const demoSTONE& s) {
  modOBJECT* inst = mkdata::named(MOD_INSTANCE, s.name, level);
  if (!inst) return false;
  mkdata::place(inst, {s.x, 0.3f, s.z}, 0);
  std::strncpy(reinterpret_cast<modINSTANCE*>(inst)->name1, s.proto, MOD_TEXT_MAX - 1);
  return mkdata::makeScript((std::string(s.name) + "Keys").c_str(), keysOf(s), inst) != nullptr;
}

// Light-map value 0..255 to brightness 64 + 0.75 x value: shade, never black.
bool writeLightCurve(const std::string& out) {
  const std::string dir = mkdata::join(out, DROVAK_SPLINE_DIR);
  if (!mkdata::makeFolder(dir)) return false;
  return mkdata::writeStraightCurve(dir, DEMO_CURVE_LIGHT, 0.0f, 64.0f, 255.0f, 255.25f);
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

bool addStones(const std::string& out, modOBJECT* root) {
  modOBJECT* level = modFindName(root, DEMO_LEVEL_MODEL, MOD_MODEL, 0);
  if (!level) return fail("no level model for the stones");
  const std::string dir = join(out, DEMO_TEXTURE_DIR);
  if (!makeFolder(dir) ||
      !writePicture(dir, DEMO_TEX_STONE, makePicture(PXA_FMT_RGB565, 8, flatPaint(DEMO_COLOUR_STONE))) ||
      !writePicture(dir, DEMO_TEX_BUCKET, makePicture(PXA_FMT_RGB565, 8, flatPaint(DEMO_COLOUR_BUCKET))) ||
      !writePicture(dir, DEMO_TEX_BUCKET_RECOLOR,
                    makePicture(PXA_FMT_RGB565, 8, flatPaint(DEMO_COLOUR_BUCKET_RECOLOR))))
    return false;
  for (const demoSTONE& s : kDemoStones)
    if (!addPrototype(root, s) || !addPlacement(level, s))
      return fail(std::string("cannot add the stone ") + s.name);
  return writeLightCurve(out);
}

}  // namespace mkdata
