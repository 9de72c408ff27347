// The demo data of the cars' water effects: the tuning sections of the
// spray, the wake and the water trace (integer sliders: the effects divide
// them by their own divisors), the curves they look up by name, and the
// water trace's pictures, named by the demo car's model.
// Depends on the builder's shared writers, the slider file writer and the
// names the cars read (cars/car_water.h).
#include "cars/car_water.h"
#include "game/gamedata.h"
#include "gamelib/vekgdata.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "tools/mkdata/demodata_carwater.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/mkdata_local.h"

#include <string>
#include <vector>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t kSliderRange = 1000;
constexpr uint32_t kSide = 16;

struct Curve {
  const char* name;
  float x0, y0, x1, y1;  // a straight piece, clamped at both ends
};
const Curve kCurves[] = {
    {CAR_SPRAY_CURVE, 15.0f, 20.0f, 30.0f, 80.0f},  // spray particles a second by km/h
    {CAR_WTRACE_CURVE, 0.0f, 0.0f, 30.0f, 200.0f},  // the trace's scroll in percent by km/h
};

struct Picture {
  std::string name;
  uint32_t argb;
};
std::vector<Picture> pictures() {
  return {{CAR_WTRACE_TEXTURE, DEMO_WTRACE_ARGB},
          {std::string(CAR_WTRACE_TEXTURE) + CAR_WATER_ALPHA_SUFFIX, DEMO_WTRACE_ALPHA_ARGB}};
}

static_assert(std::size(DEMO_CARWATER_SECTIONS) + std::size(kCurves) + 2 == DEMO_CARWATER_FILES);

// ---- internal functions ----------------------------------------------------

bool writeSections(const std::string& out) {
  const std::string dir = mkdata::join(out, DEMO_SLIDER_DIR);
  if (!mkdata::makeFolder(dir)) return false;
  for (const demoCARWATER_SECTION& s : DEMO_CARWATER_SECTIONS)
    if (!mkdata::writeSliderSection(dir, s.name, s.keys, s.count, kSliderRange, "car water")) return false;
  return true;
}

bool writeCurves(const std::string& out) {
  const std::string dir = mkdata::join(out, DROVAK_SPLINE_DIR);
  if (!mkdata::makeFolder(dir)) return false;
  for (const Curve& c : kCurves)
    if (!mkdata::writeStraightCurve(dir, std::string(c.name) + ".spl", c.x0, c.y0, c.x1, c.y1)) return false;
  return true;
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

bool addCarWaterTextures(modOBJECT* model, int32_t* id) {
  for (const Picture& p : pictures()) {
    modOBJECT* n = named(MOD_GLBTEXTURE, p.name.c_str(), model);
    if (!n) return false;
    n->id = (*id)++;
  }
  return true;
}

}  // namespace mkdata

// ---- public functions ------------------------------------------------------

bool mkdataWriteCarWater(const char* folder) {
  if (!folder || !folder[0]) return mkdata::fail("no output folder");
  const std::string out = folder;
  if (!writeSections(out) || !writeCurves(out)) return false;
  const std::string textures = mkdata::join(out, DEMO_TEXTURE_DIR);
  if (!mkdata::makeFolder(textures)) return false;
  for (const Picture& p : pictures())
    if (!mkdata::writePicture(textures, p.name,
                              mkdata::makePicture(PXA_FMT_ARGB8888, kSide, mkdata::flatPaint(p.argb))))
      return false;
  return true;
}
