// The demo data module of the beach's bursts and fog: the bullet effects'
// textures and tuning, the burst and bullet channels of the game database,
// the level's fog section and its fog zone along the wall.
#include "gamelib/vekgdata.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/pictures/pxa.h"
#include "race/world/world.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/mkdata_local.h"

#include <cstdio>
#include <string>
#include <vector>

// ---- state -----------------------------------------------------------------

namespace {

// Read as ARGB, this is black with alpha 0x80, or 128 of 255, so the darkening comes from the
// alpha alone.
constexpr uint32_t kColourShadow = 0x80000000;  // half-dark
constexpr int32_t kChannelSounds = 1;

// ---- internal functions ----------------------------------------------------

template <size_t N>
bool writeTuning(const std::string& dir, const std::string& section, const demoTUNING_KEY (&keys)[N]) {
  return mkdata::writeSliderSection(dir, section.c_str(), keys, N, 1000, "");
}

// Returns false when either the volume or its script cannot be made. A volume created before the
// script fails is not removed here.
bool addFogZone(modOBJECT* level) {
  modOBJECT* node = mkdata::named(MOD_VOLUME, DEMO_FOG_ZONE, level);
  if (!node) return false;
  node->exState |= MOD_VOL_STX_ACTIVE;
  auto* v = reinterpret_cast<modVOLUME*>(node);
  v->type = MOD_VOL_BOX;
  v->box = {DEMO_FOG_BOX[0], DEMO_FOG_BOX[1], DEMO_FOG_BOX[2], DEMO_FOG_BOX[3], DEMO_FOG_BOX[4], DEMO_FOG_BOX[5]};
  char text[256];
  // The key names are joined to the text as adjacent literals, so those macros must stay string
  // literals. The casts match %g and %u, since variadic arguments are not converted to fit the
  // format. The whole script must fit in 256 bytes with its terminator, or snprintf cuts off the
  // closing End.
  std::snprintf(text, sizeof text,
                "Section Keys \"" FOG_ZONE_SECTION "\"\n  " FOG_KEY_START " = 0.0\n  " FOG_KEY_END
                " = 40.0\n  " FOG_KEY_END_INT " = %g\n  " FOG_KEY_COLOR " (Int) = %u\nEnd\n",
                static_cast<double>(DEMO_FOG_DENSITY), static_cast<unsigned>(DEMO_FOG_COLOR));
  return mkdata::makeScript("FogScript", text, node) != nullptr;
}

}  // namespace

// ---- public functions ------------------------------------------------------

namespace mkdata {

// Gives the named textures consecutive ids above the highest one found and returns the first. With
// ids 0 and 3 present, three names get 4, 5 and 6 and the result is 4; a gap such as 1 is not
// reused. An empty list returns the next free id. On failure the result is -1, and textures
// already added stay in the level.
int32_t addLevelTextures(modOBJECT* level, const std::vector<const char*>& names) {
  int32_t next = 0;
  for (modOBJECT* n = modGetNextChild(level, nullptr); n; n = modGetNextChild(level, n))
    if (n->kind == MOD_GLBTEXTURE && n->id >= next) next = n->id + 1;
  const int32_t first = next;
  for (const char* name : names) {
    modOBJECT* t = named(MOD_GLBTEXTURE, name, level);
    if (!t) return -1;
    t->id = next++;
  }
  return first;
}

// A null root or a missing level model gives false. The texture result is tested with >= 0 because
// 0 is a valid first id, in a level that had no textures.
bool addBursts(modOBJECT* root) {
  modOBJECT* level = root ? modFindName(root, DEMO_LEVEL_MODEL, MOD_MODEL, 0) : nullptr;
  return level && addLevelTextures(level, {BRMN_TEX_FOOTPRINT, BRMN_TEX_DUST, DEMO_TEX_WHEEL_SHADOW}) >= 0 &&
         addFogZone(level);
}

bool addBurstChannels(modOBJECT* root) {
  return addSoundSet(root, BRMN_CHANNEL_BURST, kChannelSounds) &&
         addSoundSet(root, BRMN_CHANNEL_BULLET, kChannelSounds);
}

// Both folders must exist before anything is written into them. The first failure ends the run
// with false and leaves the earlier files in place.
bool writeBursts(const std::string& out) {
  const std::string textures = join(out, DEMO_TEXTURE_DIR);
  const std::string settings = join(out, DEMO_SLIDER_DIR);
  if (!makeFolder(textures) || !makeFolder(settings)) return false;
  // The dust's puff is the cars' dust picture (mkdata_effects.cpp).
  const struct {
    const char* name;
    uint32_t colour;
  } pictures[] = {{BRMN_TEX_FOOTPRINT, DEMO_BULLET_HOLE_COLOUR}, {DEMO_TEX_WHEEL_SHADOW, kColourShadow}};
  for (const auto& p : pictures)
    if (!writePicture(textures, p.name, makePicture(PXA_FMT_ARGB8888, 8, flatPaint(p.colour)))) return false;
  // The && chain writes the sections in this order and stops at the first that fails. The last
  // section's name is a prefix plus the level model's name, so it changes with DEMO_LEVEL_MODEL.
  return writeTuning(settings, BRMN_SECTION, DEMO_BURST_MNG) &&
         writeTuning(settings, BRMN_SECTION_DUST, DEMO_BULLET_DUST) &&
         writeTuning(settings, BRMN_SECTION_SMOKE, DEMO_BULLET_SMOKE) &&
         writeTuning(settings, BRMN_SECTION_EXPLODE, DEMO_BULLET_EXPLODE) &&
         writeTuning(settings, std::string(FOG_LEVEL_SECTION) + DEMO_LEVEL_MODEL, DEMO_FOG_LEVEL);
}

}  // namespace mkdata
