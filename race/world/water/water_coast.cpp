// Coast strips: the wet bands of sand along the beaches, whose texture
// scrolls along the strip and whose transparency follows the circular wave
// of the level's main sea object; and the choice of that main sea object.
// Depends on the water manager's sea objects, the engine (render objects,
// culling, drawing) and the settings stores.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/framework/vek.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "race/world/water/water.h"
#include "race/world/water/waterfx_local.h"

// ---- types -----------------------------------------------------------------

namespace {

// One prepared coast mesh. sea points into the water list's objects, so strips must be dropped
// before that list is cleared or refilled.
struct Strip {
  objINSTANCE* mesh;
  WaterObject* sea;
  float uMin, uMax;
  // First index and length of the block each layer uses in the mesh's texture coordinates; the
  // scroll relies on the base block being contiguous.
  int32_t baseFirst, baseCount;
  int32_t alphaFirst, alphaCount;
  std::vector<uint8_t> pinned;  // the strip's two ends
  // Written by wlodCoastRender and read by the following update. It starts at 0, so a new strip is
  // updated before its first draw.
  int32_t culled;               // of the last view test, 0 visible
};

// ---- state -----------------------------------------------------------------

constexpr float kTiny = 0.000001f;
constexpr float kLift = 0.002f;  // above the sand, against z-fighting
// White with alpha 0; the code puts an alpha into the top eight bits by OR.
constexpr uint32_t kWhite = 0x00FFFFFFu;

std::vector<Strip> g_strips;
wcstTUNING g_tuning{};

// ---- internal functions ----------------------------------------------------

// The index ranges each layer's coordinates use; false for a face that has
// not exactly two layers.
bool layerRanges(objINSTANCE* m, int32_t* bMin, int32_t* bMax, int32_t* aMin, int32_t* aMax) {
  *bMin = *aMin = INT32_MAX;
  *bMax = *aMax = -1;
  for (int32_t f = 0; f < m->faceCount; f++) {
    const objFACE& face = m->faces[f];
    if (face.layerCount != WCST_LAYERS || !face.roles || !face.uvs) {
      vekError("ERROR: _wlodCoastPrepareObject() : object \"%s\" has a face of %d texture layers\n", m->name,
               int(face.layerCount));
      return false;
    }
    int32_t base = 0, alpha = 0;
    for (int32_t i = 0; i < face.layerCount; i++) {
      int32_t* lo = nullptr;
      int32_t* hi = nullptr;
      if (face.roles[i] == TXM_ROLE_BASE) {
        base++;
        lo = bMin, hi = bMax;
      } else if (face.roles[i] == TXM_ROLE_ALPHA) {
        alpha++;
        lo = aMin, hi = aMax;
      } else {
        // An unknown role is reported and skipped, which also makes one of the counts below wrong,
        // but the mesh is still accepted.
        vekError(
            "ERROR: _wlodCoastPrepareObject() : object \"%s\" contain unknown material texture (infoType = %d)\n",
            m->name, int(face.roles[i]));
        continue;
      }
      for (int32_t j = 0; j < face.vertexCount; j++) {
        // Indices lie corner by corner with infoCount entries each: corner 2, layer 1 with
        // infoCount 2 is entry 5.
        const int32_t uv = face.uvs[j * face.infoCount + i];
        if (uv < *lo) *lo = uv;
        if (uv > *hi) *hi = uv;
      }
    }
    if (base != 1)
      vekError("ERROR: _wlodCoastPrepareObject() : object \"%s\" contain invalid number of BASE textures (%d)\n",
               m->name, int(base));
    if (alpha != 1)
      vekError("ERROR: _wlodCoastPrepareObject() : object \"%s\" contain invalid number of ALPHA textures (%d)\n",
               m->name, int(alpha));
  }
  return true;
}

// Turns one tagged node into a strip. A false result makes wlodCoastInit give up all strips, and
// what was already changed on the mesh stays changed.
bool prepare(objINSTANCE* node, WaterList* list) {
  Strip s{};
  s.mesh = _waterInnermost(node);
  s.sea = wlodFindMainSea(list);
  objINSTANCE* m = s.mesh;
  if (!s.sea || !m || m->vertexCount <= 0 || !m->vertices || !m->faces) return false;
  m->flags |= WLOD_STATE_NO_DRAW | WLOD_STATE_NO_CDT;
  m->renderFlags |= 3u;
  m->color = 0xFF000000u | kWhite;
  if (!m->vertexNormals) objAllocVertexNormals(m);
  objAverageFaceNormals(m);
  int32_t bMin, bMax, aMin, aMax;
  if (!layerRanges(m, &bMin, &bMax, &aMin, &aMax)) return false;
  // A layer that no face used still has its maximum at -1, so the overlap tests and the block
  // sizes must treat it apart.
  const bool empty = bMax < 0 || aMax < 0;
  // Tests whether an end of the base range falls inside the alpha range. The reverse test below is
  // needed too: base 0 to 9 and alpha 4 to 6 is caught there alone.
  if (!empty && ((bMin >= aMin && bMin <= aMax) || (bMax >= aMin && bMax <= aMax)))
    vekError("ERROR: _wlodCoastPrepareObject() : object \"%s\" has non-sorted UV's array\n", m->name);
  if (!empty && ((aMin >= bMin && aMin <= bMax) || (aMax >= bMin && aMax <= bMax)))
    vekError("ERROR: _wlodCoastPrepareObject() : object \"%s\" has non-sorted UV's array\n", m->name);
  // The ranges are inclusive, so 8 to 15 becomes first 8, count 8.
  s.baseFirst = bMax < 0 ? 0 : bMin;
  s.baseCount = bMax < 0 ? 0 : bMax - bMin + 1;
  s.alphaFirst = aMax < 0 ? 0 : aMin;
  s.alphaCount = aMax < 0 ? 0 : aMax - aMin + 1;
  if (s.baseCount + s.alphaCount != m->uvCount)
    vekError("Need To Delete unused uv-coordinates from watercoast (%s)", m->name);
  // Coordinates beyond the array would be written by the scroll: keep the block inside it.
  if (s.baseFirst + s.baseCount > m->uvCount || !m->uvs)
    s.baseCount = m->uvs ? std::max(0, m->uvCount - s.baseFirst) : 0;
  for (int32_t v = 0; v < m->vertexCount; v++) m->vertices[v].y += kLift;
  s.uMin = 3.0e38f, s.uMax = -3.0e38f;
  for (int32_t i = s.baseFirst; i < s.baseFirst + s.baseCount; i++) {
    s.uMin = std::min(s.uMin, m->uvs[i].x);
    s.uMax = std::max(s.uMax, m->uvs[i].x);
  }
  // Existing colours are kept here; updateOne replaces those of the unpinned vertices later.
  if (!m->vertexColors) {
    m->vertexColors = static_cast<uint32_t*>(vekCalloc(size_t(m->vertexCount), sizeof(uint32_t)));
    if (!m->vertexColors) return false;
    for (int32_t v = 0; v < m->vertexCount; v++) m->vertexColors[v] = 0xFF000000u | kWhite;
  }
  s.pinned.assign(size_t(m->vertexCount), 0);
  // The u values belong to texture coordinates, not to vertices, so the end vertices can be found
  // only through the corners of the faces. With u from 0 to 4, corners at 0 and 4 are pinned and
  // one at 0.5 is not.
  for (int32_t f = 0; f < m->faceCount; f++) {
    const objFACE& face = m->faces[f];
    for (int32_t i = 0; i < face.layerCount; i++) {
      if (face.roles[i] != TXM_ROLE_BASE) continue;
      for (int32_t j = 0; j < face.vertexCount; j++) {
        const int32_t uv = face.uvs[j * face.infoCount + i], v = face.vertices[j];
        if (uv >= m->uvCount || v >= m->vertexCount) continue;
        const float u = m->uvs[uv].x;
        if (u < s.uMin + kTiny || u > s.uMax - kTiny) {
          s.pinned[size_t(v)] = 1;
          m->vertexColors[v] = kWhite;  // alpha 0: the ends stay invisible
        }
      }
    }
  }
  rendObjMarkChanged(m, 0xffffffffu);
  g_strips.push_back(std::move(s));
  return true;
}

// Searches the visible tree for tagged nodes. A tagged node is handled as a whole and not searched
// further; the first failure makes the remaining callbacks return at once.
bool walk(objINSTANCE* node, WaterList* list, bool on) {
  bool ok = true;
  _waterForVisibleChildren(node, [&](objINSTANCE* c) {
    if (!ok) return;
    if (!std::strstr(c->name, WCST_TAG)) {
      ok = walk(c, list, on);
      return;
    }
    if (!on) {
      objSetFlagsTree(c, WLOD_STATE_NO_DRAW | WLOD_STATE_NO_CDT);
      return;
    }
    if (int32_t(g_strips.size()) >= WCST_MAX || !prepare(c, list)) ok = false;
  });
  return ok;
}

// One tuning serves all strips. It is read after the walk has succeeded, so a failed init leaves
// the earlier values in place.
void readTuning() {
  _waterCfgValue(WCST_SECTION, "HeightOn", 0.01f, 100.0f, &g_tuning.heightOn);
  _waterCfgValue(WCST_SECTION, "HeightOff", 0.01f, 100.0f, &g_tuning.heightOff);
  _waterCfgValue(WCST_SECTION, "ScrollVel", 0.01f, 0.0f, &g_tuning.scrollVel);
  _waterCfgValue(WCST_SECTION, "AlphaMin", 1.0f / 255.0f, 0.0f, &g_tuning.alphaMin);
  _waterCfgValue(WCST_SECTION, "AlphaMax", 1.0f / 255.0f, 0.0f, &g_tuning.alphaMax);
  _waterCfgValue(WCST_SECTION, "ActiveRad", 1.0f, 0.0f, &g_tuning.activeRad);
}

void updateOne(Strip& s, float dt) {
  // A strip out of view is skipped. Its alpha catches up later because it depends on the sea's
  // absolute time, while its scroll simply resumes where it stopped.
  if (s.culled != 0) return;
  objINSTANCE* m = s.mesh;
  const WaterParams& w = s.sea->params;
  const float time = s.sea->time;
  for (int32_t v = 0; v < m->vertexCount; v++) {
    if (s.pinned[size_t(v)]) continue;
    const r3dV& p = m->vertices[v];
    const float f = wlodCoastAlpha(g_tuning, w, p.x, p.z, time);
    // wlodCoastAlpha does not limit its result, and converting a negative float to unsigned is
    // undefined, so the clamp must come first.
    const float clamped = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    // An alpha of 0.5 gives 127, hence the colour 0x7FFFFFFF.
    m->vertexColors[v] = uint32_t(clamped * 255.0f) << 24 | kWhite;
  }
  if (s.baseCount > 0) {
    float low = 3.0e38f;
    for (int32_t i = s.baseFirst; i < s.baseFirst + s.baseCount; i++) {
      m->uvs[i].y -= dt * g_tuning.scrollVel;
      low = std::min(low, m->uvs[i].y);
    }
    // A whole-number shift, the same for the entire block, keeps the values small without a
    // visible jump in a repeating texture. A lowest v of 0.98 gives shift -1 and becomes 1.98; 1.7
    // gives shift 0.
    const float shift = std::trunc(low) - 1.0f;
    for (int32_t i = s.baseFirst; i < s.baseFirst + s.baseCount; i++) m->uvs[i].y -= shift;
  }
  rendObjMarkChanged(m, 6);
}

}  // namespace

// ---- public functions ------------------------------------------------------

WaterObject* wlodFindMainSea(WaterList* list) {
  if (!list || list->objects.empty()) return nullptr;
  for (WaterObject& o : list->objects)
    if (o.name == WCST_MAIN_SEA) return &o;
  // Without an object of the main name the first one serves. A null result, for an empty list,
  // makes prepare fail.
  return &list->objects.front();
}

// Transparency at a point of the XZ plane from the phase of the circular wave around (posX, posZ).
float wlodCoastAlpha(const wcstTUNING& t, const WaterParams& w, float x, float z, float time) {
  const float r = std::sqrt((x - w.posX) * (x - w.posX) + (z - w.posZ) * (z - w.posZ));
  // With length2 near zero the distance drops out and all points share one phase, which also
  // avoids the division.
  const float phase = (std::fabs(w.length2) < kTiny ? 0.0f : r / w.length2) + w.period2 * time;
  const float h = std::sin(phase);
  // Only the sign matters: it tells whether the wave rises or falls. An amp2 or period2 of 0 gives
  // rate 0 and takes the rising branch.
  const float rate = w.amp2 * w.period2 * std::cos(phase);
  if (rate > 0.0f && h > t.heightOn) return t.alphaMin;
  // While rising, alpha runs from alphaMax at h = -1 to alphaMin at heightOn. With heightOn 0,
  // alphaMax 1 and alphaMin 0, h = -0.5 gives 0.5.
  if (rate >= 0.0f) {
    if (h < -1.0f) return t.alphaMax;
    if (h > t.heightOn) return t.alphaMin;
    const float span = t.heightOn + 1.0f;
    return std::fabs(span) < kTiny ? 0.0f : t.alphaMax + (h + 1.0f) * (t.alphaMin - t.alphaMax) / span;
  }
  if (h < -1.0f) return t.alphaMax;
  if (h > 1.0f) return t.alphaMin;
  // While falling, the same change is spread over the full -1 to 1, so h = -0.5 gives 0.75 with
  // those values.
  return t.alphaMax + (h + 1.0f) * (t.alphaMin - t.alphaMax) * 0.5f;
}

// Returns 1 also when there is no scene or the strips are switched off; 0 means that a strip could
// not be prepared.
int32_t wlodCoastInit(WaterList* list, const gmMAPRECORD*) {
  wlodCoastTerm();
  gmdAddDebugVar("coast", nullptr, 0);
  scnSCENE* scene = _wlodScene();
  // The switch has to exist as well as not be off; otherwise walk just flags the tagged nodes and
  // makes no strips.
  const bool on = !_waterSwitchOff(WCST_VIDEO_KEY) && _waterSwitchExists(WCST_VIDEO_KEY);
  if (scene && scene->level && !walk(scene->level, list, on)) {
    wlodCoastTerm();  // the strips prepared before the failing one go too
    return 0;
  }
  readTuning();
  return 1;
}

void wlodCoastUpdateAll(float dt) {
  for (Strip& s : g_strips) updateOne(s, dt);
}

void wlodCoastRender(gmCAMERA*) {
  for (Strip& s : g_strips) _waterDrawMesh(s.mesh, &s.culled);
}

// Forgets the strips only: the flags, lifted vertices and colours of the meshes remain as prepare
// left them.
void wlodCoastTerm() { g_strips.clear(); }

int32_t wcstCount() { return int32_t(g_strips.size()); }

objINSTANCE* wcstMesh(int32_t i) { return i >= 0 && i < wcstCount() ? g_strips[size_t(i)].mesh : nullptr; }

// Returns 0 for a strip or vertex index out of range, the same as for an unpinned vertex.
int32_t wcstPinned(int32_t i, int32_t vertex) {
  if (i < 0 || i >= wcstCount()) return 0;
  const Strip& s = g_strips[size_t(i)];
  return vertex >= 0 && size_t(vertex) < s.pinned.size() ? s.pinned[size_t(vertex)] : 0;
}

const wcstTUNING& wcstGetTuning() { return g_tuning; }
