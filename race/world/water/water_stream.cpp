// Streams, falling water and pools: the level's small water meshes whose
// texture flows or shimmers, with a transparent border, the waterfall sound
// on falling water, and the streams and pools in the water collision list;
// and the mesh helpers the water's dressing shares.
// Depends on the engine (render objects, culling, drawing), the sound
// manager, the viewport cameras and the settings stores.
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "modeldb/mod.h"
#include "race/world/water/water.h"
#include "race/world/water/waterfx_local.h"
#include "services/sound/snm.h"

// ---- types -----------------------------------------------------------------

namespace {

// One row of kKinds: a mesh whose name holds the tag takes the row, and its flags choose which
// steps prepare and updateOne run. Stream::kind stores the row's index, so the rows must stay in
// the order of the header's WSTR_KIND_ constants.
struct Kind {
  const char* tag;
  bool flows;
  bool shimmers;
  bool water;  // in the water collision list
  bool sound;
  uint32_t alpha;
};

// The mesh is only pointed to, and freeStream releases nothing but the sound channel.
struct Stream {
  int32_t kind;
  objINSTANCE* mesh;
  float time;
  // Filled for shimmering kinds only. updateOne works from this copy, so the offsets never add up
  // from frame to frame.
  std::vector<r2dV> uvOriginal;
  std::vector<int32_t> outline;
  snmCHANNEL* sound;
};

// ---- state -----------------------------------------------------------------

// Matched in this order: "stream_pool" is a stream.
constexpr Kind kKinds[] = {{WSTR_TAG_STREAM, true, false, true, false, 120},
                           {WSTR_TAG_FALL, true, false, false, true, 140},
                           {WSTR_TAG_POOL, false, true, true, false, 110}};
constexpr uint32_t kWhite = 0x00FFFFFFu;

std::vector<Stream> g_streams;
wstrTUNING g_tuning{};
vekCFGKEPT g_videoSwitch{};  // the streams' switch, read every frame

// ---- internal functions ----------------------------------------------------

int32_t kindOf(const char* name) {
  // The tag may stand anywhere in the name, and case counts. With no match the -1 makes walk look
  // among the node's children.
  for (int32_t k = 0; k < int32_t(std::size(kKinds)); k++)
    if (std::strstr(name, kKinds[k].tag)) return k;
  return -1;
}

void freeStream(Stream& s) {
  if (s.sound) snmChannelDelete(s.sound, 0);
  s.sound = nullptr;
}

// Turns one matched node into a stream. The record joins g_streams only in the last step, so a
// failure on the way adds nothing to the table; walk passes the false on and wlodStreamInit gives
// up.
bool prepare(objINSTANCE* node, int32_t kind) {
  Stream s{kind, _waterInnermost(node), 0.0f, {}, {}, nullptr};
  objINSTANCE* m = s.mesh;
  const Kind& k = kKinds[kind];
  // From here on WLOD_STATE_NO_DRAW stays set between calls. _waterDrawMesh and
  // _waterSeenByCameras lift it just for their own culling and drawing.
  m->flags |= WLOD_STATE_NO_DRAW | WLOD_STATE_NO_CDT;
  m->renderFlags = (m->renderFlags & ~OBJ_RF_CHANGED) | 3u;
  if (m->vertexCount <= 0 || !m->vertices) return false;
  if (!m->vertexColors) {
    m->vertexColors = static_cast<uint32_t*>(vekCalloc(size_t(m->vertexCount), sizeof(uint32_t)));
    if (!m->vertexColors) return false;
  }
  // The alpha lands in the top byte: 120 gives 0x78FFFFFF. This fills every vertex, so it must run
  // before the outline is made transparent below.
  for (int32_t v = 0; v < m->vertexCount; v++) m->vertexColors[v] = k.alpha << 24 | kWhite;
  if (!_waterMeshLoop(m, &s.outline) || s.outline.empty()) {
    vekError("wlodStreamInit: ERROR: stream '%s' has no boundary", m->name);
    return false;
  }
  for (int32_t v : s.outline) m->vertexColors[v] = kWhite;  // alpha 0: the water fades out at its edges
  if (k.shimmers && m->uvs && m->uvCount > 0) s.uvOriginal.assign(m->uvs, m->uvs + m->uvCount);
  if (!m->vertexNormals) objAllocVertexNormals(m);
  objAverageFaceNormals(m);
  rendObjMarkChanged(m, 0xffffffffu);
  // A mismatch is only reported and the set-up goes on; the texture loops in updateOne run by
  // uvCount, not by vertexCount.
  if (m->uvCount != m->vertexCount) vekError("Need To Delete unused uv-coordinates from watercoast (%s)", m->name);
  // The sound is optional: without a database root or channel node the pointer stays null and
  // updateOne skips the sound.
  if (k.sound) {
    modOBJECT* root = modGetDBRoot();
    modOBJECT* node2 = root ? modFindName(root, WSTR_CHANNEL, MOD_SNDCHANNEL, 0) : nullptr;
    if (node2) s.sound = snmChannelCreate(node2);
  }
  g_streams.push_back(std::move(s));
  return true;
}

// False when the walk must stop: a ninth stream or a failed preparation.
bool walk(objINSTANCE* node) {
  // Depth first. A matched node is not searched further, so it yields one stream. The child loop
  // cannot be broken off, so once ok is false the remaining calls return at once.
  bool ok = true;
  _waterForVisibleChildren(node, [&](objINSTANCE* c) {
    if (!ok) return;
    const int32_t kind = kindOf(c->name);
    if (kind < 0) {
      ok = walk(c);
      return;
    }
    if (int32_t(g_streams.size()) >= WSTR_MAX || !prepare(c, kind)) ok = false;
  });
  return ok;
}

// The settings hold whole numbers, so a ScrollVel of 50 becomes 0.5. A missing key leaves the
// value from an earlier level, because wlodStreamTerm does not reset the tuning.
void readTuning() {
  _waterCfgValue(WSTR_SECTION, "ScrollVel", 0.01f, 0.0f, &g_tuning.scrollVel);
  _waterCfgValue(WSTR_SECTION, "Noise", 0.004f, 0.0f, &g_tuning.noise);
  _waterCfgValue(WSTR_SECTION, "PoolNoiseLen", 0.002f, 0.0f, &g_tuning.poolNoiseLen);
  _waterCfgValue(WSTR_SECTION, "PoolNoiseFreq", 0.01f, 0.0f, &g_tuning.poolNoiseFreq);
}

void updateOne(Stream& s, float t) {
  s.time += t;
  objINSTANCE* m = s.mesh;
  // The clock above has already advanced, so a pool out of sight resumes at the right phase.
  // Scrolling and the sound's refresh wait until a camera sees the mesh.
  if (!_waterSeenByCameras(m)) return;
  const Kind& k = kKinds[s.kind];
  bool changed = false;
  if (k.flows && m->uvs && m->uvCount > 0) {
    float top = -3.0e38f;
    for (int32_t i = 0; i < m->uvCount; i++) {
      m->uvs[i].y += t * g_tuning.scrollVel * 0.5f;
      if (m->uvs[i].y > top) top = m->uvs[i].y;
    }
    // Keeps the coordinates small however long the flow runs. A top of 2.3 gives a shift of 1 and
    // ends at 1.3; the next frames shift by 0 until it reaches 2 again. The shift is a whole
    // number, so a repeating texture shows no jump.
    const float shift = std::trunc(top) - 1.0f;
    for (int32_t i = 0; i < m->uvCount; i++) m->uvs[i].y -= shift;
    changed = true;
  }
  if (k.shimmers && m->uvs && !s.uvOriginal.empty()) {
    const float a = g_tuning.poolNoiseFreq * s.time;
    const int32_t n = std::min(m->uvCount, int32_t(s.uvOriginal.size()));
    // Only even indexes circle around their original place; the odd ones stay put, so the texture
    // between them stretches and shrinks.
    for (int32_t i = 0; i < n; i += 2) {
      m->uvs[i].x = s.uvOriginal[size_t(i)].x + std::cos(a) * g_tuning.poolNoiseLen;
      m->uvs[i].y = s.uvOriginal[size_t(i)].y + std::sin(a) * g_tuning.poolNoiseLen;
    }
    changed = true;
  }
  if (changed) rendObjMarkChanged(m, 4);
  if (s.sound) {
    // The sound sits at the middle of the box in x and z and at its lowest y, the foot of the
    // fall.
    const r3dV at{(m->box.minx + m->box.maxx) * 0.5f, m->box.miny, (m->box.minz + m->box.maxz) * 0.5f};
    snmChannelSetPosition(s.sound, &at, nullptr, nullptr);
    snmChannelPlay(s.sound, 0);
  }
}

}  // namespace

// ---- internal functions shared by the water's sources ----------------------------

objINSTANCE* _waterInnermost(objINSTANCE* node) {
  while (node && node->child) node = node->child;
  return node;
}

void _waterForVisibleChildren(objINSTANCE* node, const std::function<void(objINSTANCE*)>& f) {
  objINSTANCE* first = node ? node->child : nullptr;
  for (objINSTANCE* c = first; c;) {
    // Sibling lists may end in null or lead back to the first child; both end the loop. The next
    // node is read before f runs on this one.
    objINSTANCE* next = c->next == first ? nullptr : c->next;
    if (!(c->flags & (OBJ_HIDDEN | OBJ_ZERO_SCALE))) f(c);
    c = next;
  }
}

// From the first edge with one face along such edges, never straight back,
// until the start comes round again.
bool _waterMeshLoop(const objINSTANCE* m, std::vector<int32_t>* loop) {
  loop->clear();
  if (!m || m->vertexCount <= 0 || !m->faces) return false;
  // Counts the faces on each edge. The smaller vertex goes first in the key, so two neighbours
  // that run along an edge in opposite directions count as the same edge.
  std::map<std::pair<int32_t, int32_t>, int32_t> uses;
  // Keeps edges in the order the faces name them, which fixes where the loop starts. Faces 0 1 2
  // and 0 2 3 share edge 0-2, so the loop comes out as 0, 1, 2, 3.
  std::vector<std::pair<int32_t, int32_t>> order;
  for (int32_t f = 0; f < m->faceCount; f++) {
    const objFACE& face = m->faces[f];
    for (int32_t j = 0; j < face.vertexCount; j++) {
      const int32_t a = face.vertices[j], b = face.vertices[(j + 1) % face.vertexCount];
      if (a >= m->vertexCount || b >= m->vertexCount) return false;
      if (uses[std::minmax(a, b)]++ == 0) order.emplace_back(a, b);
    }
  }
  std::vector<std::vector<int32_t>> next(size_t(m->vertexCount));
  int32_t start = -1, second = -1;
  for (const auto& [a, b] : order) {
    if (uses[std::minmax(a, b)] != 1) continue;
    if (start < 0) start = a, second = b;
    next[size_t(a)].push_back(b);
    next[size_t(b)].push_back(a);
  }
  // A closed mesh has no edge with a single face and so no outline.
  if (start < 0) return false;
  std::vector<int32_t> out = {start};
  for (int32_t prev = start, at = second, steps = 0; at != start; steps++) {
    // Ends a walk that has got caught in a ring which does not pass through the start.
    if (steps > m->vertexCount) return false;
    out.push_back(at);
    int32_t go = -1;
    for (int32_t c : next[size_t(at)])
      if (c != prev) {
        go = c;
        break;
      }
    if (go < 0) return false;
    prev = at, at = go;
  }
  *loop = std::move(out);
  return true;
}

int32_t _waterStaticNumber(const objINSTANCE* mesh) {
  scnSCENE* scene = _wlodScene();
  if (!scene || !scene->statics) return -1;
  for (int32_t m = 0; m < scene->staticCount; m++)
    if (scene->statics[m] == mesh) return m;
  return -1;
}

bool _waterSeenByCameras(objINSTANCE* mesh) {
  for (int32_t k = 0; k < gmCameraGetCount(); k++) {
    const gmCAMERA* c = gmCameraGet(k);
    if (!c) continue;
    r3dFrustum frustum{};
    r3dFrustumFromCamera(&c->camera, &frustum);
    int32_t clip = 0;
    // The flag is lifted for the culling test and set again whatever the result, so pass only
    // meshes that are meant to keep it.
    mesh->flags &= ~WLOD_STATE_NO_DRAW;
    const bool seen = rendCullObjCamera(&c->camera, &frustum, mesh, &clip, -1) == REND_VISIBLE;
    mesh->flags |= WLOD_STATE_NO_DRAW;
    if (seen) return true;
  }
  return false;
}

void _waterDrawMesh(objINSTANCE* mesh, int32_t* culled) {
  mesh->flags &= ~WLOD_STATE_NO_DRAW;
  int32_t clip = 0;
  const int32_t result = rendCullObj(mesh, &clip);
  if (culled) *culled = result;
  if (result == REND_VISIBLE) rendRenderObj(mesh, &clip);
  mesh->flags |= WLOD_STATE_NO_DRAW;
}

// The offset comes off before scaling: a stored 5 with scale 0.002 and offset 0 gives 0.01.
// Without the key the caller's value is left as it was.
bool _waterCfgValue(const char* section, const char* key, float scale, float offset, float* value) {
  int32_t v = 0;
  if (!vekCfgGetIntIfPresent(VEKCFG_SESSION, section, key, &v)) return false;
  *value = (float(v) - offset) * scale;
  return true;
}

bool _waterSwitchOff(const char* key) {
  vekCFGKEPT fresh{};
  return _waterSwitchOff(&fresh, key);
}

// Only a stored 0 means off; if the read fails, the feature counts as on.
bool _waterSwitchOff(vekCFGKEPT* kept, const char* key) {
  int32_t on = 1;
  return vekCfgGetIntKeptQuiet(kept, VEKCFG_APP, WSPL_VIDEO_SECTION, key, &on) && on == 0;
}

bool _waterSwitchExists(const char* key) { return vekCfgHasKey(VEKCFG_APP, WSPL_VIDEO_SECTION, key) != 0; }

// ---- public functions ------------------------------------------------------

int32_t wlodStreamInit(const gmMAPRECORD*) {
  wlodStreamTerm();
  gmdAddDebugVar("Stream", nullptr, 0);
  scnSCENE* scene = _wlodScene();
  // A level without a scene counts as success with no streams. A failed walk may have added some
  // already, so the table is emptied again.
  if (scene && scene->level && !walk(scene->level)) {
    wlodStreamTerm();
    return 0;
  }
  readTuning();
  return 1;
}

void wlodStreamTerm() {
  for (Stream& s : g_streams) freeStream(s);
  g_streams.clear();
}

void wlodStreamUpdateAll(float dt) {
  // Returning here also stops the streams' clocks, so the shimmer goes on from where it stood.
  if (_waterSwitchOff(&g_videoSwitch, WSPL_VIDEO_KEY)) return;
  for (Stream& s : g_streams) updateOne(s, dt);
}

void wlodStreamRender(gmCAMERA*) {
  for (Stream& s : g_streams) _waterDrawMesh(s.mesh, nullptr);
}

// On entry count holds the room in out, on return the number found. With room for 2 and three
// matches, two are written and the answer is 0. A null out only counts, without regard to the
// room.
int32_t wlodStreamCollectCDT(int32_t* out, int32_t* count) {
  if (!count) return 0;
  const int32_t room = *count;
  int32_t n = 0;
  for (const Stream& s : g_streams) {
    const int32_t number = _waterStaticNumber(s.mesh);
    if (!kKinds[s.kind].water || number < 0) continue;
    if (out) {
      if (n >= room) {
        *count = n;
        return 0;
      }
      out[n] = number;
    }
    n++;
  }
  *count = n;
  return 1;
}

int32_t wstrCount() { return int32_t(g_streams.size()); }

objINSTANCE* wstrMesh(int32_t i) { return i >= 0 && i < wstrCount() ? g_streams[size_t(i)].mesh : nullptr; }

int32_t wstrKind(int32_t i) { return i >= 0 && i < wstrCount() ? g_streams[size_t(i)].kind : -1; }

float wstrTime(int32_t i) { return i >= 0 && i < wstrCount() ? g_streams[size_t(i)].time : 0.0f; }

const wstrTUNING& wstrGetTuning() { return g_tuning; }
