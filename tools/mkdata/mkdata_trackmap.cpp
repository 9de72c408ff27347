// The demo data module of the mini-maps: every track's map picture, the
// level its track loads seen from above through the track's own
// calibration pairs (the race's table), so that the mini-map shows the
// ground around the followed car where the car really is.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "modeldb/pictures/pxa.h"
#include "race/race_trackmaps.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_water.h"
#include "tools/mkdata/mkdata_local.h"

// ---- types -----------------------------------------------------------------

namespace {

// A footprint on the ground (x, z), metres.
struct Area {
  float x0, z0, x1, z1;
  bool holds(float x, float z) const { return x >= x0 && x <= x1 && z >= z0 && z <= z1; }
};

// What a level shows from above, painted in this order: the ground, the
// water, the road, the solids.
struct Level {
  int32_t map;  // DEMO_MAP_*
  float half;   // the ground: |x|, |z| up to this
  std::vector<Area> water;
  std::vector<Area> solids;
};

// World (x, z) of a map point (u, v) in texels, through the three pairs.
struct Calibration {
  float m0[2], du[2], dv[2];  // the map triangle's corner and edges
  float w0[2], a[2], b[2];    // the world triangle's
  float det;
  // The point's share of both edges of the map triangle, carried over to the world's.
  void toWorld(float u, float v, float* x, float* z) const {
    const float pu = u - m0[0], pv = v - m0[1];
    const float s = (pu * dv[1] - dv[0] * pv) / det, t = (du[0] * pv - pu * du[1]) / det;
    *x = w0[0] + s * a[0] + t * b[0];
    *z = w0[1] + s * a[1] + t * b[1];
  }
};

// ---- state -----------------------------------------------------------------

// A solid thinner than the smallest width grows to it about its middle.
Area solid(float x0, float z0, float x1, float z1) {
  const auto widen = [](float& lo, float& hi) {
    const float grow = std::max(0.0f, DEMO_TRACKMAP_MIN_SOLID - (hi - lo)) / 2;
    lo -= grow;
    hi += grow;
  };
  widen(x0, x1);
  widen(z0, z1);
  return {x0, z0, x1, z1};
}

// The levels' footprints as their modules build them (the wall, ramp, box,
// hut, windmill and gate of the beach; the wall, ramp and pool of the test
// level; the sea shore's sea).
std::vector<Level> levels() {
  constexpr float w = DEMO_WALL_Z, sea = DEMO_GROUND_HALF;
  const Level beach{DEMO_MAP_BEACH,
                    DEMO_GROUND_HALF,
                    {{sea, -8 * sea, 8 * sea, 8 * sea}},
                    {solid(-w, -w, w, -w), solid(-12, 0, -6, 6), solid(5, -3, 7, -1), solid(-16, -16, -12, -12),
                     solid(DEMO_WINDMILL_X - 1, DEMO_WINDMILL_Z - 1, DEMO_WINDMILL_X + 1, DEMO_WINDMILL_Z + 1),
                     solid(DEMO_GATE_X - 0.2f, DEMO_GATE_Z - 0.2f, DEMO_GATE_X, DEMO_GATE_Z + 0.2f)}};
  const Level flat{
      DEMO_MAP_TEST,
      DEMO_TEST_HALF,
      {{DEMO_TEST_POOL_X, DEMO_TEST_POOL_Z, DEMO_TEST_POOL_X + DEMO_TEST_TILE, DEMO_TEST_POOL_Z + DEMO_TEST_TILE}},
      {solid(-6, DEMO_TEST_WALL_Z, 6, DEMO_TEST_WALL_Z + 0.3f),
       solid(-1, DEMO_TEST_RAMP_Z0, 1, DEMO_TEST_RAMP_Z1)}};
  const Level shore{DEMO_MAP_SEA, DEMO_TEST_HALF, {{DEMO_SEA_X0, DEMO_SEA_Z0, DEMO_SEA_X1, DEMO_SEA_Z1}}, {}};
  return {beach, flat, shore};
}

// The level a track loads: its race map's, else the flat test level.
const Level& levelOf(const std::vector<Level>& all, int32_t track) {
  for (const Level& l : all)
    if (demoRaceMap(l.map).track == track) return l;
  for (const Level& l : all)
    if (l.map == DEMO_MAP_TEST) return l;
  return all.front();
}

// ---- internal functions ----------------------------------------------------

bool calibrate(const raceTRACK_MAP& t, Calibration* c) {
  for (int i = 0; i < 2; ++i) {
    c->m0[i] = t.map[0][i];
    c->du[i] = t.map[1][i] - t.map[0][i];
    c->dv[i] = t.map[2][i] - t.map[0][i];
    c->w0[i] = t.world[0][i];
    c->a[i] = t.world[1][i] - t.world[0][i];
    c->b[i] = t.world[2][i] - t.world[0][i];
  }
  c->det = c->du[0] * c->dv[1] - c->dv[0] * c->du[1];
  return std::fabs(c->det) > 1e-6f;
}

// Distance from (x, z) to the closed loop of the map's checkpoints and gates.
float distanceToLoop(const std::vector<demoRACE_POINT>& loop, float x, float z) {
  float best = 1e30f;
  for (size_t i = 0; i < loop.size(); ++i) {
    const demoRACE_POINT &p = loop[i], &q = loop[(i + 1) % loop.size()];
    const float ex = q.x - p.x, ez = q.z - p.z, len2 = ex * ex + ez * ez;
    const float k = len2 > 0 ? std::clamp(((x - p.x) * ex + (z - p.z) * ez) / len2, 0.0f, 1.0f) : 0.0f;
    const float dx = x - (p.x + k * ex), dz = z - (p.z + k * ez);
    best = std::min(best, std::sqrt(dx * dx + dz * dz));
  }
  return best;
}

uint32_t colourAt(const Level& level, float x, float z) {
  for (const Area& a : level.solids)
    if (a.holds(x, z)) return DEMO_COLOUR_MAP_SOLID;
  if (distanceToLoop(demoRaceMap(level.map).loop, x, z) <= std::strtof(DEMO_RACE_WIDTH, nullptr))
    return DEMO_COLOUR_MAP_ROAD;
  for (const Area& a : level.water)
    if (a.holds(x, z)) return DEMO_COLOUR_MAP_WATER;
  if (std::fabs(x) <= level.half && std::fabs(z) <= level.half) return DEMO_COLOUR_MAP_GROUND;
  return DEMO_COLOUR_MAP_OUTSIDE;
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

bool writeTrackMaps(const std::string& out) {
  const std::string pictures = join(out, DEMO_TEXTURE_DIR);
  if (!makeFolder(pictures)) return false;
  const std::vector<Level> all = levels();
  // The colours' pixels, made once.
  std::vector<std::pair<uint32_t, imPIXEL>> pixels;
  for (uint32_t rgb : {DEMO_COLOUR_MAP_OUTSIDE, DEMO_COLOUR_MAP_GROUND, DEMO_COLOUR_MAP_ROAD,
                       DEMO_COLOUR_MAP_SOLID, DEMO_COLOUR_MAP_WATER})
    pixels.emplace_back(rgb, flatPaint(0xFF000000u | rgb)(0, 0));
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track) {
    const Level& level = levelOf(all, track);
    Calibration c{};
    if (!calibrate(RACE_TRACK_MAPS[track], &c))
      return fail("track " + std::to_string(track) + ": flat calibration");
    char name[32];
    std::snprintf(name, sizeof name, RACE_TRACK_MAP_TEXTURE, static_cast<int>(track + 1));
    const Paint paint = [&](float u, float v) {
      float x = 0, z = 0;
      c.toWorld(u * RACE_TRACK_MAP_TEXELS, v * RACE_TRACK_MAP_TEXELS, &x, &z);
      const uint32_t colour = colourAt(level, x, z);
      for (const auto& [rgb, pixel] : pixels)
        if (rgb == colour) return pixel;
      return pixels[0].second;
    };
    if (!writePicture(pictures, name, makePicture(PXA_FMT_RGB888, DEMO_TRACKMAP_SIDE, paint))) return false;
  }
  return true;
}

}  // namespace mkdata
