// Waterfall mist: at each "WATER_FALL_%d" marker four translucent sheets
// across the fall, three of them slowly twisting, fading as the camera comes
// close, and a white haze over the whole view while the camera is inside the
// mist's prism.
// Depends on the level's model, the renderer, the textures, the viewport
// cameras and the settings stores.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "engine/rend/rend.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/start/gm_start.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3dvalue.h"
#include "modeldb/mod.h"
#include "modeldb/proc/modp.h"
#include "race/world/water/water.h"
#include "race/world/water/waterfx_local.h"

using namespace r3dval;

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kTiny = 0.000001f;
// Taken off the near length, so the fade reaches its end this far before the corresponding point
// of the mist.
constexpr float kFadeMargin = 0.2f;
constexpr float kHazeDepth = 0.01f;  // in front of the near plane
constexpr uint32_t kSheetMaterial = 0xa0110043u;
constexpr uint32_t kHazeMaterial = 0xa0200003u;
constexpr int32_t kNameMax = 64;

std::vector<wfallFALL> g_falls;
// Shared by all falls; build needs it filled before the first fall is made.
wfallTUNING g_tuning{};
txmTEXTURE* g_base = nullptr;
txmTEXTURE* g_twist = nullptr;
txmTEXTURE* g_white = nullptr;

// ---- internal functions ----------------------------------------------------

void readTuning(const std::string& section) {
  wfallTUNING& t = g_tuning;
  const char* s = section.c_str();
  _waterCfgValue(s, "LenX", 0.01f, 0.0f, &t.lenX);
  _waterCfgValue(s, "LenY", 0.01f, 0.0f, &t.lenY);
  _waterCfgValue(s, "OffsetX", 0.01f, 100.0f, &t.offsetX);
  _waterCfgValue(s, "OffsetY", 0.01f, 100.0f, &t.offsetY);
  _waterCfgValue(s, "TLenX", 0.01f, 0.0f, &t.tLenX);
  _waterCfgValue(s, "TLenY", 0.01f, 0.0f, &t.tLenY);
  for (int32_t k = 0; k < WFALL_TWISTS; k++) {
    // Keys count from 1 and the arrays from 0: "TwistSpeed_1" fills twistSpeed[0].
    char key[32];
    std::snprintf(key, sizeof key, "TOffsetX_%d", int(k + 1));
    _waterCfgValue(s, key, 0.01f, 300.0f, &t.tOffsetX[k]);
    std::snprintf(key, sizeof key, "TOffsetY_%d", int(k + 1));
    _waterCfgValue(s, key, 0.01f, 100.0f, &t.tOffsetY[k]);
    std::snprintf(key, sizeof key, "TwistSpeed_%d", int(k + 1));
    _waterCfgValue(s, key, 1.0f, 0.0f, &t.twistSpeed[k]);
    std::snprintf(key, sizeof key, "TwistAlpha_%d", int(k + 1));
    _waterCfgValue(s, key, 0.01f, 0.0f, &t.twistAlpha[k]);
  }
  _waterCfgValue(s, "LenZNear", 0.01f, 0.0f, &t.lenZNear);
  _waterCfgValue(s, "LenZFar", 0.01f, 0.0f, &t.lenZFar);
  _waterCfgValue(s, "OffsetZ", 0.01f, 0.0f, &t.offsetZ);
  _waterCfgValue(s, "Alpha", 0.01f, 0.0f, &t.alpha);
  _waterCfgValue(s, "FogAlpha", 0.01f, 0.0f, &t.fogAlpha);
}

// w and h are half sizes, so w = 2 makes a sheet 4 wide. The corners go round the sheet, which the
// two triangles of drawSheet rely on.
void makeSheet(wfallFALL& f, int32_t k, float w, float h, float ox, float oy) {
  wfallSHEET& sheet = f.sheets[k];
  sheet.centre = add(add(f.position, mul(f.side, ox)), mul(f.up, oy));
  const r3dV ws = mul(f.side, w), hu = mul(f.up, h);
  sheet.corners[0] = sub(add(sheet.centre, ws), hu);
  sheet.corners[1] = add(add(sheet.centre, ws), hu);
  sheet.corners[2] = add(sub(sheet.centre, ws), hu);
  sheet.corners[3] = sub(sub(sheet.centre, ws), hu);
}

wfallFALL build(const r3dV& p, const r3dV& d) {
  const wfallTUNING& t = g_tuning;
  wfallFALL f{};
  f.position = p;
  f.direction = d;
  f.up = V(0, 1, 0);
  // Perpendicular to the direction and level. Its length is that of the direction's horizontal
  // part, so a tilted direction narrows sheets and prism.
  f.side = cross(f.up, d);
  makeSheet(f, 0, t.lenX, t.lenY, t.offsetX, t.offsetY);
  for (int32_t k = 0; k < WFALL_TWISTS; k++) makeSheet(f, k + 1, t.tLenX, t.tLenY, t.tOffsetX[k], t.tOffsetY[k]);
  // The prism reaches 1.5 lenX to either side of the offset: lenX 2 and offsetX 1 give +4 and -2
  // along side.
  const r3dV a = mul(f.side, 1.5f * t.lenX + t.offsetX), b = mul(f.side, t.offsetX - 1.5f * t.lenX);
  const r3dV nearZ = mul(d, t.lenZNear), farZ = mul(d, -t.lenZFar);
  // The four corners must stay in order around the outline, since wfallInside takes each
  // neighbouring pair as an edge.
  f.prism[0] = add(add(p, a), nearZ);
  f.prism[1] = add(add(p, b), nearZ);
  f.prism[2] = add(add(p, b), farZ);
  f.prism[3] = add(add(p, a), farZ);
  // The height range is that of sheet 0: y 10, lenY 3 and offsetY 1 give 8 to 14.
  f.bottom = p.y - t.lenY + t.offsetY;
  f.top = p.y + t.lenY + t.offsetY;
  return f;
}

// Rodrigues' turn of a point about the axis through a centre.
r3dV turn(const r3dV& point, const r3dV& centre, const r3dV& axis, float radians) {
  const r3dV v = sub(point, centre);
  const float c = std::cos(radians), s = std::sin(radians);
  // Keeps the point's distance from the centre only if the axis has length one.
  const r3dV out = add(add(mul(v, c), mul(cross(axis, v), s)), mul(axis, dot(axis, v) * (1.0f - c)));
  return add(centre, out);
}

void drawSheet(gmCAMERA* camera, const wfallSHEET& sheet, txmTEXTURE* texture, float alpha) {
  const uint32_t colour =
      uint32_t((alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha)) * 255.0f) << 24 | 0x00FFFFFFu;
  rendMATERIAL material{};
  material.flags = kSheetMaterial;
  material.textureCount = texture ? 1 : 0;
  material.textures[0] = texture;
  // Two triangles that share the diagonal between corners 0 and 2.
  const int32_t corners[2][3] = {{0, 1, 2}, {2, 3, 0}};
  const float uvs[2][3][2] = {{{1, 0}, {0, 0}, {1, 1}}, {{0, 1}, {1, 1}, {0, 0}}};
  for (int32_t t = 0; t < 2; t++) {
    rendWVERTEX tri[3] = {};
    for (int32_t k = 0; k < 3; k++) {
      const r3dV& c = sheet.corners[corners[t][k]];
      tri[k].x = c.x, tri[k].y = c.y, tri[k].z = c.z;
      tri[k].color = colour;
      tri[k].u = uvs[t][k][0], tri[k].v = uvs[t][k][1];
    }
    rendRenderPoly(&camera->camera, 3, tri, 0, &material);
  }
}

void drawHaze(gmCAMERA* camera, float fade) {
  const r3dCamera& c = camera->camera;
  const uint32_t colour = uint32_t(std::lround(fade * 255.0f)) << 24 | 0x00FFFFFFu;
  // The quad is given in screen coordinates and covers the whole viewport. With a near distance of
  // 0.1 its depth is 0.11 and its rhw about 0.909.
  const float z = c.nearDist + kHazeDepth;
  const float xs[4] = {c.viewportX, c.viewportX + c.viewportW, c.viewportX + c.viewportW, c.viewportX};
  const float ys[4] = {c.viewportY, c.viewportY, c.viewportY + c.viewportH, c.viewportY + c.viewportH};
  const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
  rendVERTEX quad[4] = {};
  for (int32_t k = 0; k < 4; k++) {
    quad[k].x = xs[k], quad[k].y = ys[k], quad[k].z = z, quad[k].rhw = c.nearDist / z;
    quad[k].color = colour;
    quad[k].u = us[k], quad[k].v = vs[k];
  }
  rendMATERIAL material{};
  material.flags = kHazeMaterial;
  material.textureCount = g_white ? 1 : 0;
  material.textures[0] = g_white;
  rendRenderPolyCompat(4, quad, &material);
}

}  // namespace

// ---- public functions ------------------------------------------------------

// The textures are asked for only when the level has a fall: a level
// without one needs no mist pictures.
int32_t wlodFallInit(const gmMAPRECORD* map) {
  // Starting from an empty list lets the init be repeated, and the emptiness is also what triggers
  // the one-time loading below.
  wlodFallTerm();
  gmdAddDebugVar("Fall", nullptr, 0);
  if (_waterSwitchOff(WSPL_VIDEO_KEY)) return 1;
  modOBJECT* root = svcMapRoot(map);
  // Markers are numbered from 1 and the first gap ends the search: with 1, 2 and 4 present, two
  // falls are made.
  for (int32_t n = 1; root && n <= WFALL_MAX; n++) {
    char name[kNameMax];
    std::snprintf(name, sizeof name, WFALL_MARKER, int(n));
    modOBJECT* marker = modFindName(root, name, MOD_MARKER, 0);
    if (!marker) break;
    if (g_falls.empty()) {
      g_base = txmFind(WFALL_TEXTURE_BASE);
      g_twist = txmFind(WFALL_TEXTURE_TWIST);
      g_white = txmFind(WFALL_TEXTURE_HAZE);
      // The haze picture may be missing, as drawHaze then draws an untextured quad; the two sheet
      // pictures are required.
      if (!g_base || !g_twist) {
        vekError("wlodFallInit: ERROR: textures \"%s\" and \"%s\" are needed", WFALL_TEXTURE_BASE,
                 WFALL_TEXTURE_TWIST);
        wlodFallTerm();
        return 0;
      }
      // Must come before build, which takes all sizes from the tuning.
      readTuning(std::string(WLOD_SECTION_PREFIX) + wlodLevelName() + WFALL_SECTION_SUFFIX);
    }
    r3dV p{}, d{};
    // One marker without a transform fails the init and drops the falls already built.
    if (!_modpTRSGetPosDir(marker, &p, &d)) {
      vekError("wlodFallInit: ERROR: marker '%s' has no transform", name);
      wlodFallTerm();
      return 0;
    }
    g_falls.push_back(build(p, d));
  }
  return 1;
}

// The texture pointers are only forgotten, not released, and the tuning keeps its last values.
void wlodFallTerm() {
  g_falls.clear();
  g_base = g_twist = g_white = nullptr;
}

// Sheet 0 stands; sheet 3 turns the other way.
void wlodFallUpdateAll(float dt) {
  for (wfallFALL& f : g_falls)
    for (int32_t k = 0; k < WFALL_TWISTS; k++) {
      const float sign = k == WFALL_TWISTS - 1 ? -1.0f : 1.0f;
      // The speed is in degrees per unit of dt: 90 with dt 0.1 turns the sheet by 9 degrees. The
      // corners are turned in place, so each call continues from the last position.
      const float radians = sign * dt * g_tuning.twistSpeed[k] * R3D_DEG2RAD;
      wfallSHEET& sheet = f.sheets[k + 1];
      for (r3dV& c : sheet.corners) c = turn(c, sheet.centre, f.direction, radians);
    }
}

// Whether a point is within the height range and on the same side of all four edges. Either
// winding works, and points on a boundary count as inside.
int32_t wfallInside(const wfallFALL& f, const r3dV& point) {
  if (point.y < f.bottom || point.y > f.top) return 0;
  int32_t sign = 0;
  for (int32_t k = 0; k < 4; k++) {
    const r3dV& a = f.prism[k];
    const r3dV& b = f.prism[(k + 1) % 4];
    // The sign tells the side of the edge a to b. In the unit square (0,0), (1,0), (1,1), (0,1)
    // the point (2, 0.5) gives 0.5 for the first edge and -1 for the second, so it is outside.
    const float c = (b.x - a.x) * (point.z - a.z) - (b.z - a.z) * (point.x - a.x);
    const int32_t s = c > 0.0f ? 1 : (c < 0.0f ? -1 : 0);
    if (s == 0) continue;
    if (sign == 0) sign = s;
    else if (s != sign) return 0;
  }
  return 1;
}

// Strength of the haze for a camera position: the full alpha at or behind the fall, dropping to 0
// at distance l along the level direction.
float wfallFade(const wfallFALL& f, const r3dV& camera) {
  const wfallTUNING& t = g_tuning;
  r3dV n = V(f.direction.x, 0.0f, f.direction.z);
  // A vertical direction has no level part to measure along, so the full alpha is returned.
  if (!r3dVNormalize(&n)) return t.alpha;
  const float e = (camera.x - f.position.x) * n.x + (camera.z - f.position.z) * n.z;
  const float l = t.lenZNear - t.offsetZ - kFadeMargin;
  if (e < 0.0f) return t.alpha;
  if (e > l || std::fabs(l) < kTiny) return 0.0f;
  // With lenZNear 5 and offsetZ 0.8, l is 4; alpha 0.6 at distance 1 then gives 0.45.
  return t.alpha * (1.0f - e / l);
}

void wlodFallRender(gmCAMERA* camera) {
  if (!camera) return;
  const r3dV eye = row(camera->camera.matrix, 3);
  for (const wfallFALL& f : g_falls) {
    const float fade = wfallFade(f, eye);
    if (fade < 0.999999f) {
      // The sheets use the complement of the haze: a fade of 0.45 leaves 0.55 of their own alpha,
      // and near 1 they are skipped.
      drawSheet(camera, f.sheets[0], g_base, (1.0f - fade) * g_tuning.fogAlpha);
      for (int32_t k = 0; k < WFALL_TWISTS; k++)
        drawSheet(camera, f.sheets[k + 1], g_twist, (1.0f - fade) * g_tuning.twistAlpha[k]);
    }
    // Tested apart from the sheets, so the haze still appears once they are skipped; drawn after
    // them, it covers this fall's sheets.
    if (wfallInside(f, eye)) drawHaze(camera, fade);
  }
}

int32_t wfallCount() { return int32_t(g_falls.size()); }

// The pointer is valid until the next init or term, which empties the vector.
const wfallFALL* wfallGet(int32_t i) { return i >= 0 && i < wfallCount() ? &g_falls[size_t(i)] : nullptr; }

const wfallTUNING& wfallGetTuning() { return g_tuning; }
