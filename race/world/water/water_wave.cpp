// Shore waves: small breaking waves born near the level's "water_wave_%d"
// markers on the crests of the main sea object's circular wave, riding it
// toward the shore on the water surface, swelling and fading, drawn as
// camera-facing quads.
// Depends on the water manager's sea objects, the water query, the viewport
// cameras, the renderer and the settings stores.
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/framework/vek.h"
#include "engine/rend/rend.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "math/r3d.h"
#include "math/r3dvalue.h"
#include "modeldb/mod.h"
#include "modeldb/proc/modp.h"
#include "race/world/collisions/ocol.h"
#include "race/world/water/water.h"
#include "race/world/water/waterfx_local.h"

using namespace r3dval;

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kTiny = 0.000001f;
constexpr float kPi = 3.14159265f;
constexpr float kSpawnReach = 1.0f;
constexpr uint32_t kMaterialFlags = 0x80000003u;  // transparent, two textures
constexpr int32_t kNameMax = 64;

std::vector<r3dV> g_spots;
// Both run parallel to g_spots, index for index. A timer that falls below zero asks for a wave.
std::vector<float> g_long, g_short;  // per spot, seconds to the next wave
// A fixed table, so the pointers wwavGet hands out stay valid, though a slot may be reused for
// another wave; active tells whether it is taken.
wwavWAVE g_waves[WWAV_SLOTS];
WaterObject* g_sea = nullptr;
txmTEXTURE* g_texture = nullptr;
txmTEXTURE* g_mask = nullptr;
wwavSPOT_TUNING g_spot{};
wwavTUNING g_wave{};

// ---- internal functions ----------------------------------------------------

void readSpotTuning() {
  _waterCfgValue(WWAV_SECTION_SPOT, "TimeLong", 0.01f, 0.0f, &g_spot.timeLong);
  _waterCfgValue(WWAV_SECTION_SPOT, "TimeShort", 0.01f, 0.0f, &g_spot.timeShort);
  _waterCfgValue(WWAV_SECTION_SPOT, "Angle", 1.0f, 0.0f, &g_spot.angle);
  _waterCfgValue(WWAV_SECTION_SPOT, "Len", 0.01f, 0.0f, &g_spot.len);
  _waterCfgValue(WWAV_SECTION_SPOT, "ActiveRad", 1.0f, 0.0f, &g_spot.activeRad);
}

void readWaveTuning() {
  wwavTUNING& t = g_wave;
  const struct {
    const char* key;
    float* value;
  } keys[] = {{"TimeLifeLong", &t.timeLifeLong},
              {"TimeLifeShort", &t.timeLifeShort},
              {"TimeLifeShortDisp", &t.timeLifeShortDisp},
              {"Len", &t.len},
              {"Height", &t.height},
              {"DHeight", &t.dHeight},
              {"AnimSpeed", &t.animSpeed},
              {"AnimWait", &t.animWait},
              {"IncTime", &t.incTime},
              {"DecTime", &t.decTime}};
  for (const auto& k : keys) *k.value = _waterScaledParam(WWAV_SECTION_WAVE, k.key, 100.0f);
}

// y from the water below the point (the sea's offset when there is none);
// false when no water was found.
bool onWater(r3dV* point, r3dV* normal) {
  // Set before the query, so the search starts at the sea's height and the point keeps that height
  // if nothing is found. The caller's normal is written only on success.
  point->y = g_sea ? g_sea->params.offset : 0.0f;
  float surface = 0.0f;
  r3dV n = V(0, 1, 0);
  if (!objWaterHeight(point, kSpawnReach, 1, &n, &surface, nullptr)) return false;
  point->y = surface;
  if (normal) *normal = n;
  return true;
}

// Needs g_sea. The height is zero because distances from the centre are measured in the ground
// plane.
r3dV centre() { return V(g_sea->params.posX, 0.0f, g_sea->params.posZ); }

// Takes the first free slot. When all are taken it answers false, and wlodWaveUpdateAll leaves the
// timer below zero so that the next update tries again.
bool spawn(const r3dV& at, const r3dV& direction, const r3dV& normal, bool isLong) {
  for (wwavWAVE& w : g_waves) {
    if (w.active) continue;
    w = wwavWAVE{};
    w.life = isLong ? g_wave.timeLifeLong : g_wave.timeLifeShort + _waterRandomSigned() * g_wave.timeLifeShortDisp;
    w.remaining = w.life;
    w.frame = float(r3dFxRand()) * R3D_RAND_SCALE;
    w.frameSign = 1.0f;
    // The start stays fixed for the whole life; updateWave works out each position from it.
    w.position = w.start = at;
    w.normal = normal;
    w.direction = direction;
    w.sea = g_sea;
    w.active = 1;
    return true;
  }
  return false;
}

// x and z are shifted independently, so the points spread over a square around the spot. The
// direction leads away from the sea's centre, or along x for a point exactly on it.
bool scatterPoint(const r3dV& spot, r3dV* at, r3dV* direction) {
  *at = V(spot.x + _waterRandomSigned() * g_spot.len, g_sea->params.offset,
          spot.z + _waterRandomSigned() * g_spot.len);
  r3dV d = sub(*at, centre());
  d.y = 0.0f;
  if (!r3dVNormalize(&d)) d = V(1, 0, 0);
  *direction = d;
  return true;
}

// False when the wave dies.
bool updateWave(wwavWAVE& w, float t) {
  w.remaining -= t;
  if (w.remaining < 0.0f) return false;
  w.elapsed += t;
  const WaterParams& p = w.sea->params;
  const r3dV c = V(p.posX, 0.0f, p.posZ);
  r3dV out = sub(w.start, c);
  out.y = 0.0f;
  const float from = len(out);
  if (!r3dVNormalize(&out)) out = w.direction;
  // Computed from the start and the total elapsed time, so no error builds up. The speed, period2
  // * length2, is the one at which the crest in wwavCrestPoint moves, which keeps a long wave on
  // its crest. With a start 50 from the centre, period2 2, length2 3 and 4 seconds elapsed, it is
  // 50 - 24 = 26 away.
  r3dV at = add(c, mul(out, from - p.period2 * w.elapsed * p.length2));
  r3dV normal = w.normal;
  if (!onWater(&at, &normal)) return false;
  w.position = at;
  w.normal = normal;
  // The travel direction turned by a right angle in the ground plane: (1, 0, 0) gives (0, 0, 1).
  // wwavQuad lays the width of the quad along it.
  r3dV side = V(-w.direction.z, 0.0f, w.direction.x);
  if (r3dVNormalize(&side)) w.side = side;
  w.fade = wwavFade(g_wave, w.life, w.life - w.remaining);
  w.animTimer += t;
  // At most one step per update. What is left stays in the timer, so a long frame is caught up
  // over the following updates.
  if (w.animTimer > g_wave.animWait) {
    w.frame += g_wave.animWait * g_wave.animSpeed * (w.frameSign < 0.0f ? -1.0f : 1.0f);
    w.animTimer -= g_wave.animWait;
  }
  return true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t wwavCrestPoint(const WaterObject* sea, const r3dV* spot, float turnDegrees, r3dV* point, r3dV* direction) {
  if (!sea || !spot || !point || !direction) return 0;
  const WaterParams& p = sea->params;
  // length2 is the wavelength divided by two pi, so a distance divided by it is a phase in
  // radians.
  const float wavelength = 2.0f * kPi * p.length2;
  r3dV bearing = V(spot->x - p.posX, 0.0f, spot->z - p.posZ);
  const float d = len(bearing);
  if (d < kTiny || std::fabs(wavelength) < kTiny) return 0;
  // Distance at which the phase, distance / length2 + period2 * time, equals a quarter turn, the
  // peak of a sine. It shrinks as time goes on, so crests run toward the centre when period2 and
  // length2 are positive.
  const float crest = (kPi / 2.0f - p.period2 * sea->time) * p.length2;
  // Steps by whole wavelengths to the first crest beyond the spot. With crest -5, wavelength 10
  // and d 22, the truncated 3.7 gives 3, so r is 25.
  const float r = crest + wavelength * std::trunc((d - crest) / wavelength + 1.0f);
  bearing = mul(bearing, 1.0f / d);
  const float a = turnDegrees * R3D_DEG2RAD, c = std::cos(a), s = std::sin(a);
  // Turns the bearing about the vertical axis and leaves r alone, so the point stays on the same
  // circular crest.
  bearing = V(bearing.x * c + bearing.z * s, 0.0f, bearing.z * c - bearing.x * s);
  *point = V(p.posX + r * bearing.x, p.offset, p.posZ + r * bearing.z);
  *direction = bearing;
  return 1;
}

// With life 10, incTime 0.2 and decTime 0.6, age 1 gives 0.5, age 4 gives 1 and age 8 gives 0.5.
// The fade-out is tested first, so it wins where the two stretches overlap.
float wwavFade(const wwavTUNING& t, float life, float age) {
  const float decStart = t.decTime * life;
  if (age >= decStart) {
    const float span = life - decStart;
    if (age > life || std::fabs(span) < kTiny) return 0.0f;
    return 1.0f - (age - decStart) / span;
  }
  if (age >= 0.0f) {
    const float span = t.incTime * life;
    if (std::fabs(span) < kTiny) return 1.0f;  // no fade-in: full strength from the start
    const float f = age / span;
    return f > 1.0f ? 1.0f : f;
  }
  return 0.0f;
}

int32_t wlodWaveInit(const gmMAPRECORD* map, WaterList* list) {
  wlodWaveTerm();
  gmdAddDebugVar("water_wave", nullptr, 0);
  gmdAddDebugVar("watercdt", nullptr, 0);
  g_sea = wlodFindMainSea(list);
  // Not an error: with no sea and no spots, the update and the drawing find nothing to do and the
  // level still starts.
  if (!g_sea || (_waterSwitchExists(WLOD_VIDEO_QUALITY) && wlodRenderQuality() == 0)) {
    g_sea = nullptr;
    return 1;
  }
  readSpotTuning();
  if (modOBJECT* root = svcMapRoot(map)) {
    for (int32_t n = 1; n <= WWAV_MAX_SPOTS; n++) {
      char name[kNameMax];
      std::snprintf(name, sizeof name, WWAV_MARKER, int(n));
      modOBJECT* marker = modFindName(root, name, MOD_MARKER, 0);
      // The first missing number ends the search: with markers 1, 2 and 4, only two spots are
      // kept.
      if (!marker) break;
      r3dV at{};
      _modpTRSGetPosDir(marker, &at, nullptr);
      g_spots.push_back(at);
    }
  }
  // Starting at zero makes both kinds of wave due on the first update with a positive step in
  // which a camera sees the spot.
  g_long.assign(g_spots.size(), 0.0f);
  g_short.assign(g_spots.size(), 0.0f);
  readWaveTuning();
  if (g_spots.empty()) return 1;  // no wave is drawn: no picture is needed
  g_texture = txmFind(WWAV_TEXTURE);
  g_mask = txmFind(WWAV_TEXTURE_ALPHA);
  if (!g_texture || !g_mask) {
    vekError("wlodWaveInit: ERROR: textures \"%s\" and \"%s\" are needed", WWAV_TEXTURE, WWAV_TEXTURE_ALPHA);
    wlodWaveTerm();
    return 0;
  }
  return 1;
}

// Also serves as the reset at the start of wlodWaveInit and after a missing texture. Both tunings
// keep their values.
void wlodWaveTerm() {
  g_spots.clear();
  g_long.clear();
  g_short.clear();
  for (wwavWAVE& w : g_waves) w = wwavWAVE{};
  g_sea = nullptr;
  g_texture = g_mask = nullptr;
}

void wlodWaveUpdateAll(float t) {
  if (g_spots.empty() || !g_sea) return;
  // Runs before the spawning, so a slot freed here can be refilled in the same call. A new wave
  // has neither side nor fade until its first pass through this loop, so it is not visible before
  // the next update.
  for (wwavWAVE& w : g_waves)
    if (w.active && !updateWave(w, t)) w.active = 0;
  for (size_t i = 0; i < g_spots.size(); i++) {
    if (!_waterPointSeen(&g_spots[i], g_spot.activeRad)) {
      // Out of sight the timers are held at zero, so a spot sends waves as soon as it is seen
      // again.
      g_long[i] = g_short[i] = 0.0f;
      continue;
    }
    r3dV at, direction, normal = V(0, 1, 0);
    g_long[i] -= t;
    if (g_long[i] < 0.0f &&
        wwavCrestPoint(g_sea, &g_spots[i], _waterRandomSigned() * g_spot.angle, &at, &direction)) {
      // The result may be ignored: without water the point keeps the sea's offset, and updateWave
      // ends the wave if it still finds none.
      onWater(&at, &normal);
      if (spawn(at, direction, normal, true)) g_long[i] = g_spot.timeLong;
    }
    g_short[i] -= t;
    if (g_short[i] < 0.0f && scatterPoint(g_spots[i], &at, &direction)) {
      // Clears the normal that the long wave above may have written.
      normal = V(0, 1, 0);
      onWater(&at, &normal);
      if (spawn(at, direction, normal, false)) g_short[i] = g_spot.timeShort;
    }
  }
}

int32_t wwavQuad(const wwavWAVE& w, const r3dV& eye, rendWVERTEX quad[4]) {
  if (!w.active) return 0;
  const r3dV side = w.side;
  const r3dV e = sub(eye, w.position);
  // Removes the part of the view that runs along the side axis. The quad can then turn about that
  // axis only, and the cross product below gives its upward edge at right angles to the view.
  const r3dV perp = sub(e, mul(side, dot(e, side)));
  r3dV f = cross(side, perp);
  // An eye exactly on the side axis gives no facing direction, so there is nothing to draw.
  if (!r3dVNormalize(&f)) return 0;
  // The cross product points downward when the eye is on the far side of the travel direction;
  // flipping it keeps the top edge up.
  if (dot(perp, w.direction) < 0.0f) f = mul(f, -1.0f);
  const r3dV lift = mul(w.normal, dot(w.normal, f) * (g_wave.dHeight - 1.0f));
  // The fade scales the height as well as the alpha below, so a wave swells as it appears and
  // sinks as it vanishes.
  const r3dV rise = mul(f, g_wave.height * w.fade);
  const r3dV left = add(sub(w.position, mul(side, g_wave.len)), lift);
  const r3dV right = add(add(w.position, mul(side, g_wave.len)), lift);
  const r3dV corners[4] = {left, right, add(right, rise), add(left, rise)};
  // The frame shifts only the base picture's u. The mask coordinates stay put, so the picture
  // slides beneath a still outline.
  const float us[4] = {w.frame, w.frame + 1.0f, w.frame + 1.0f, w.frame};
  const float vs[4] = {1, 1, 0, 0};
  const float mask[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  const float a = w.fade < 0.0f ? 0.0f : (w.fade > 1.0f ? 1.0f : w.fade);
  for (int32_t k = 0; k < 4; k++) {
    quad[k] = rendWVERTEX{};
    quad[k].x = corners[k].x, quad[k].y = corners[k].y, quad[k].z = corners[k].z;
    // Strength 0.5 becomes 127 in the top byte, giving 0x7FFFFFFF. The clamp above keeps the
    // product within 0 to 255.
    quad[k].color = uint32_t(a * 255.0f) << 24 | 0x00FFFFFFu;
    quad[k].u = us[k], quad[k].v = vs[k];
    quad[k].extra[0] = mask[k][0], quad[k].extra[1] = mask[k][1];
  }
  return 1;
}

void wlodWaveRender(gmCAMERA* camera) {
  // The texture is null when the level has no spots or the waves were not set up.
  if (!camera || !g_texture) return;
  rendMATERIAL material{};
  material.flags = kMaterialFlags;
  material.textureCount = 2;
  material.textures[0] = g_texture;
  material.roles[0] = TXM_ROLE_BASE;
  material.textures[1] = g_mask;
  material.roles[1] = TXM_ROLE_ALPHA;
  const r3dV eye = row(camera->camera.matrix, 3);
  for (const wwavWAVE& w : g_waves) {
    rendWVERTEX quad[4];
    if (wwavQuad(w, eye, quad)) rendRenderPoly(&camera->camera, 4, quad, 0, &material);
  }
}

int32_t wwavSpotCount() { return int32_t(g_spots.size()); }

const wwavWAVE* wwavGet(int32_t slot) { return slot >= 0 && slot < WWAV_SLOTS ? &g_waves[slot] : nullptr; }

int32_t wwavLiveCount() {
  int32_t n = 0;
  for (const wwavWAVE& w : g_waves) n += w.active ? 1 : 0;
  return n;
}

const wwavTUNING& wwavGetTuning() { return g_wave; }
