// The demo data of the cars' wheel traces, wake and dirt layer: the track
// textures of the tyre levels, the wake's texture with its alpha, the clean
// and dirty layers of the demo car's model, and the traces' tuning section.
// Depends on the picture and model writers of the builder and the names the
// cars read (cars/car_trace.h, cars/car_sfx.h).
#include "cars/car_sfx.h"
#include "cars/car_trace.h"
#include "gamelib/vekgdata.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"

#include <cstdio>
#include <string>
#include <vector>

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kSide = 16;
constexpr int32_t kIntRange = 100000;

std::string numbered(const char* pattern, int32_t n) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, n);
  return name;
}

// The names with their flat colours (0xAARRGGBB).
struct Picture {
  std::string name;
  uint32_t argb;
};

std::vector<Picture> pictures() {
  std::vector<Picture> out;
  for (int32_t n = 1; n <= CAR_TRACE_TEXTURES; ++n)
    out.push_back({numbered(CAR_TRACE_TEXTURE_PATTERN, n), DEMO_TRACE_TEXTURE_ARGB});
  out.push_back({DEMO_WAKE_TEXTURE, DEMO_WAKE_ARGB});
  out.push_back({std::string(DEMO_WAKE_TEXTURE) + "_alpha", DEMO_WAKE_ALPHA_ARGB});
  out.push_back({CAR_DIRT_CLEAN_TEXTURE, DEMO_DIRT_ARGB[0]});
  for (int32_t n = 1; n < DEMO_DIRT_LEVELS; ++n) out.push_back({numbered("dirt_car1_%d", n), DEMO_DIRT_ARGB[n]});
  return out;
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

bool writeCarEffectPictures(const std::string& textureDir) {
  for (const Picture& p : pictures())
    if (!writePicture(textureDir, p.name, makePicture(PXA_FMT_ARGB8888, kSide, flatPaint(p.argb)))) return false;
  return true;
}

bool addCarEffectTextures(modOBJECT* model, int32_t* id) {
  for (const Picture& p : pictures()) {
    modOBJECT* n = named(MOD_GLBTEXTURE, p.name.c_str(), model);
    if (!n) return false;
    n->id = (*id)++;
  }
  return true;
}

bool writeCarEffectSliders(const std::string& sliderDir) {
  std::vector<vekSlider> keys;
  for (const demoTRACE_KEY& k : DEMO_TRACE_KEYS)
    keys.push_back(vekgMakeSlider(k.key, 0, 0, kIntRange, k.value, 0.0f, 0.0f, "wheel traces"));
  const std::string path = join(sliderDir, CAR_TRACE_SECTION ".ini");
  return vekgWriteSliderText(path.c_str(), keys) ? true : fail("cannot write " + path);
}

}  // namespace mkdata
