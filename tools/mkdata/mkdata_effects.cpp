// The demo data module of the cars' effects: the tuning sections of the
// light adaption, the dust and its surfaces and the exhaust smoke (integer
// sliders: the effects divide them by their own divisors), the curves they
// look up by name and the dust's puff texture.
// Depends on the builder's shared writers and the slider file writer.
#include "game/gamedata.h"
#include "gamelib/vekgdata.h"
#include "math/r3d.h"
#include "modeldb/pictures/pxa.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/mkdata_local.h"

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

// One integer slider: its key and stored value (never negative: the effects
// read their keys unsigned).
struct Section {
  const char* name;
  std::vector<mkdata::SliderKey> sliders;
};

struct Curve {
  const char* name;
  float x0, y0, x1, y1;  // a straight piece, clamped at both ends
};

// ---- state -----------------------------------------------------------------

constexpr int32_t kSliderRange = 1000;

// Dust particle sizes and times are for the toy car (about 0.34 m long).
const Section kSections[] = {
    // Light level: 1.0 a second, a dead band of 0.02, cameras within 30 m.
    {"car_lmshd", {{"alphavel", 100}, {"deltaalpha", 2}, {"maxdist", 30}}},
    {"car_dustx",
     {{"GravityY", 40},
      {"DX", 60},
      {"DY", 60},
      {"TwistSpeed", 110},
      {"ScaleX", 100},
      {"ScaleXDisp", 20},
      {"ScaleY", 100},
      {"ScaleYDisp", 20},
      {"DynamicScale", 30},
      {"DynamicScaleForw", 20},
      {"SpeedAtt", 30},
      {"WheelSpinThresh", 30},
      {"WheelSpinScale", 150},
      {"WheelSpinSpeed", 5},
      {"ShiftX", 30},
      {"ZIgnoreRad", 5}}},
    // Surfaces: intensity (hundredths), colour and alpha, life and spread (hundredths of a second).
    {"surf_default",
     {{"DustX_IntScale", 30},
      {"DustX_ColorR", 150},
      {"DustX_ColorG", 130},
      {"DustX_ColorB", 100},
      {"DustX_ColorA", 160},
      {"DustX_TimeLife", 80},
      {"DustX_TimeLifeDisp", 20}}},
    {"surf_sand",
     {{"DustX_IntScale", 100},
      {"DustX_ColorR", 220},
      {"DustX_ColorG", 200},
      {"DustX_ColorB", 150},
      {"DustX_ColorA", 180},
      {"DustX_TimeLife", 120},
      {"DustX_TimeLifeDisp", 30}}},
    {"surf_wetsand",
     {{"DustX_IntScale", 40},
      {"DustX_ColorR", 140},
      {"DustX_ColorG", 120},
      {"DustX_ColorB", 90},
      {"DustX_ColorA", 140},
      {"DustX_TimeLife", 60},
      {"DustX_TimeLifeDisp", 10}}},
    {"surf_dunesand",
     {{"DustX_IntScale", 150},
      {"DustX_ColorR", 235},
      {"DustX_ColorG", 215},
      {"DustX_ColorB", 160},
      {"DustX_ColorA", 200},
      {"DustX_TimeLife", 150},
      {"DustX_TimeLifeDisp", 40}}},
    {"surf_gravel",
     {{"DustX_IntScale", 60},
      {"DustX_ColorR", 130},
      {"DustX_ColorG", 130},
      {"DustX_ColorB", 130},
      {"DustX_ColorA", 150},
      {"DustX_TimeLife", 50},
      {"DustX_TimeLifeDisp", 10}}},
    // Smoke drifts level; a backfire lasts 0.4 s and darkens to 30 % grey.
    {"exhausted_gas",
     {{"GravityY", 0},
      {"DX", 50},
      {"DY", 50},
      {"TwistSpeed", 120},
      {"ScaleX", 80},
      {"ScaleXDisp", 20},
      {"ScaleY", 80},
      {"ScaleYDisp", 20},
      {"DynamicScale", 30},
      {"Speed", 50},
      {"SpeedAtt", 50},
      {"TimeLife", 60},
      {"TimeLifeDisp", 20},
      {"ExplodeTime", 40},
      {"ExplodeColor", 30},
      {"ExplodeAlpha", 80},
      {"WheelSpin", 40}}},
};

const Curve kCurves[] = {
    {"light_car", 0.0f, 40.0f, 255.0f, 255.0f},  // light-map value to brightness: never quite black
    {"dust_int", 0.0f, 0.0f, 30.0f, 60.0f},      // particles a second by km/h
    {"dust_speed", 0.0f, 20.0f, 30.0f, 60.0f},   // particle speed in % of the car's by km/h
    {"eg_int", 0.0f, 10.0f, 60.0f, 40.0f},       // smoke particles a second by its input
};

constexpr uint32_t kDustSide = 32;
static_assert(std::size(kSections) + std::size(kCurves) + 1 == DEMO_EFFECT_FILES);

// ---- internal functions ----------------------------------------------------

bool writeSections(const std::string& out) {
  const std::string dir = mkdata::join(out, DEMO_SLIDER_DIR);
  if (!mkdata::makeFolder(dir)) return false;
  for (const Section& s : kSections)
    if (!mkdata::writeSliderSection(dir, s.name, s.sliders.data(), s.sliders.size(), kSliderRange, "car effects"))
      return false;
  return true;
}

bool writeCurves(const std::string& out) {
  const std::string dir = mkdata::join(out, DROVAK_SPLINE_DIR);
  if (!mkdata::makeFolder(dir)) return false;
  for (const Curve& c : kCurves)
    if (!mkdata::writeStraightCurve(dir, std::string(c.name) + ".spl", c.x0, c.y0, c.x1, c.y1)) return false;
  return true;
}

// A soft white puff: opaque in the middle, clear at the rim (the particles
// take their colour from the surface).
imPIXEL puff(float u, float v) {
  const float dx = u - 0.5f, dy = v - 0.5f;
  const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
  const float a = r >= 1.0f ? 0.0f : (1.0f - r) * (1.0f - r);
  return imPIXEL{1.0f, 1.0f, 1.0f, a, 0};
}

}  // namespace

// ---- public functions ------------------------------------------------------

bool mkdataWriteEffects(const char* folder) {
  if (!folder || !folder[0]) return mkdata::fail("no output folder");
  const std::string out = folder;
  if (!writeSections(out) || !writeCurves(out)) return false;
  const std::string textures = mkdata::join(out, DEMO_TEXTURE_DIR);
  return mkdata::makeFolder(textures) &&
         mkdata::writePicture(textures, DEMO_TEX_DUST, mkdata::makePicture(PXA_FMT_ARGB8888, kDustSide, puff));
}
