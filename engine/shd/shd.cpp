#include "engine/shd/shd.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/framework/vek.h"
#include "engine/ofl/ofl.h"
#include "engine/txm/txm.h"
#include "math/geometry/r3dgeo.h"

namespace {

// ---- Types and state -------------------------------------------------------

constexpr int32_t kQueryObjects = 200;
constexpr int32_t kQueryFaces = 2000;
// The face list is made (and its failure reported) with the query list; no
// walk of this module fills it yet.
constexpr int32_t kFaceObjects = 300;
constexpr int32_t kFaceFaces = 2000;
constexpr float kTiny = 1e-6f;
// The gathering query sets none of the filter bits.
constexpr uint32_t kGatherQuery = 0x04;
// Intensity at the edge of a source's reach.
constexpr float kEdgeIntensity = 1.0f / 255.0f;
// How far from unit length a face normal may be for the face to get a bound,
// and the bound's safety margin (of the radius, and in world units per unit
// of the face's size).
constexpr float kBoundNormal = 1e-3f;
constexpr float kBoundMargin = 0.01f;
// The face test ahead of the normal loosens that bound by this share; the
// round share of the coordinates' size covers float rounding up to kFarCorner.
constexpr float kAheadShare = 0.02f;
constexpr float kRoundShare = 1e-4f;
constexpr float kFarCorner = 1e6f;

const char* const kTextureNames[SHD_TEX_COUNT] = {"sh_char", "shex_wht", "shex_wht_inv"};

struct Receiver {
  int32_t count;
  uint8_t sources[SHD_RECEIVER_SOURCES];
};
static_assert(SHD_MAX_SOURCES <= 256, "receiver source indices are bytes");

// The face being iterated: its frame, its vertices in that frame, the light axis.
struct FaceCache {
  bool valid;
  r3dV light;
  r3dM toFace;
  r3dPOLY local;
  int32_t next;  // position in the receiver's list
  // Where the face can be reached: the box of its vertices grown by how far
  // they stand off its plane; reach false: no bound, every source is tried.
  bool boundsValid;
  bool reach;
  BBOX box;
};

struct State {
  bool initialised;
  bool mapsMade;
  txmTEXTURE* textures[SHD_TEX_COUNT];
  OFL* objects;
  OFL* faces;
  int32_t mapSize;
  int32_t sourceCount;
  shdSOURCE sources[SHD_MAX_SOURCES];
  int32_t receiverCount;
  Receiver receivers[SHD_MAX_RECEIVERS];
  FaceCache face;
};

State g{};

// Where the faces of a bound may be reached from: the box of their corners,
// their largest coordinate and their largest pad for standing off their plane.
struct Reach {
  BBOX box;
  float far;
  float pad;
};

// The bound of a block of faces: the union of its faces' reaches. Open: a
// face has no bound, so every face is tried; empty: no face can be read.
struct Block {
  Reach reach;
  bool open;
  bool empty;
};

// The blocks of one receiver with the mesh they were made from. A mesh is
// blocked once it was seen unchanged from one frame to the next, so a mesh
// that moves every frame costs a comparison, not a second pass.
struct MeshBlocks {
  bool seen = false;
  bool made = false;
  const r3dV* vertices = nullptr;
  const objFACE* faces = nullptr;
  const r3dV* normals = nullptr;
  int32_t faceCount = 0;
  int32_t vertexCount = 0;
  bool worldVertices = false;
  r3dM world{};
  std::vector<r3dV> vertexCopy;
  std::vector<r3dV> normalCopy;
  std::vector<Block> blocks;
  // Each face's reach, and what it is: kFaceNone (not read), kFaceBound or kFaceOpen.
  std::vector<Reach> reaches;
  std::vector<uint8_t> kinds;
};
enum : uint8_t { kFaceNone = 0, kFaceBound = 1, kFaceOpen = 2 };

// One per static level object, made as receivers ask; dropped with the maps.
std::vector<MeshBlocks> gBlocks;

// ---- Internal functions --------------------------------------------------------

void freeMaps() {
  for (shdSOURCE& s : g.sources) {
    vekFree(s.shaded);
    s.shaded = nullptr;
  }
  std::vector<MeshBlocks>().swap(gBlocks);
  g.mapsMade = false;
  g.mapSize = 0;
  g.sourceCount = 0;
  g.receiverCount = 0;
}

bool shadesObject(const shdSOURCE& s, const objINSTANCE* mesh) {
  if (s.kind == SHD_KIND_MARKED && !(mesh->flags & SHD_OBJ_KIND4_TARGET)) return false;
  float dist = 0;
  // The source as a ray of no length: the distance from its position to the prism.
  if (r3dIntersectRayBPrizm(&s.position, &mesh->prism, nullptr, &dist, nullptr) && dist > s.radius) return false;
  return true;
}

void unmark(objINSTANCE* node) {
  node->shadowReceiver = -1;
  node->flags &= ~OBJ_SHADOW_RECEIVER;
}

// Plain comparisons (the library's fmin is a call); a coordinate that is not
// a number passes them unseen.
void growBox(BBOX* box, const r3dV& v) {
  BBOX& b = *box;
  b.minx = v.x < b.minx ? v.x : b.minx;
  b.miny = v.y < b.miny ? v.y : b.miny;
  b.minz = v.z < b.minz ? v.z : b.minz;
  b.maxx = v.x > b.maxx ? v.x : b.maxx;
  b.maxy = v.y > b.maxy ? v.y : b.maxy;
  b.maxz = v.z > b.maxz ? v.z : b.maxz;
}

// The world-to-face frame of the cached face: X axis, or the Y axis when X
// lies along the light, made perpendicular to the light.
bool buildFaceFrame(const r3dPOLY* face) {
  FaceCache& c = g.face;
  const r3dV axes[2] = {{1, 0, 0}, {0, 1, 0}};
  for (const r3dV& axis : axes) {
    r3dV u;
    r3dVScale(&c.light, r3dVDot(&axis, &c.light), &u);
    r3dVSub(&axis, &u, &u);
    if (!r3dVNormalize(&u)) continue;
    r3dV w;
    r3dVCross(&u, &c.light, &w);
    r3dMMakeInvFrame(&face->v[0], &u, &c.light, &w, &c.toFace);
    c.local.count = face->count;
    for (int32_t i = 0; i < face->count; i++) r3dMTransformPoint(&face->v[i], &c.local.v[i], &c.toFace);
    c.valid = true;
    return true;
  }
  return false;
}

// The bound of the cached face. A projection lands where the source's sphere
// meets the face projected onto its plane, which lies inside the vertices'
// box grown by their distance off that plane. Only a unit normal gives the
// face frame lengths of the world; other normals get no bound.
void buildFaceBounds(const r3dPOLY* face, const r3dV* normal) {
  FaceCache& c = g.face;
  c.boundsValid = true;
  const float length = r3dVDot(normal, normal);
  c.reach = length > 1.0f - kBoundNormal && length < 1.0f + kBoundNormal;
  if (!c.reach) return;
  BBOX& b = c.box;
  b = BBOX{face->v[0].x, face->v[0].y, face->v[0].z, face->v[0].x, face->v[0].y, face->v[0].z};
  // A coordinate that is not a number passes the box unseen, so their sum
  // decides whether to trust the bound.
  float off = 0.0f, sum = 0.0f;
  for (int32_t i = 0; i < face->count; i++) {
    const r3dV& v = face->v[i];
    sum += std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
    growBox(&b, v);
    const r3dV d{v.x - face->v[0].x, v.y - face->v[0].y, v.z - face->v[0].z};
    const float away = std::fabs(r3dVDot(&d, normal));
    off = away > off ? away : off;
  }
  c.reach = std::isfinite(sum + off);
  if (!c.reach) return;
  b.minx -= off;
  b.miny -= off;
  b.minz -= off;
  b.maxx += off;
  b.maxy += off;
  b.maxz += off;
}

// False when the source's sphere plainly misses the cached face's bound: the
// margin covers the rounding of the face frame, so no projection is lost.
bool mayReach(const shdSOURCE& s) {
  const FaceCache& c = g.face;
  if (!c.reach) return true;
  const BBOX& b = c.box;
  const r3dV& q = s.queryEnd;
  // Distance outside the box along each axis; inside, none.
  auto outside = [](float below, float above) { return below > 0.0f ? below : (above > 0.0f ? above : 0.0f); };
  const float dx = outside(b.minx - q.x, q.x - b.maxx);
  const float dy = outside(b.miny - q.y, q.y - b.maxy);
  const float dz = outside(b.minz - q.z, q.z - b.maxz);
  const float size = (b.maxx - b.minx) + (b.maxy - b.miny) + (b.maxz - b.minz);
  const float reach = s.radius * (1.0f + kBoundMargin) + kBoundMargin * (1.0f + size);
  return dx * dx + dy * dy + dz * dz <= reach * reach;
}

// Plain comparisons (the library's fmax is a call) of finite values.
float larger(float a, float b) { return a > b ? a : b; }

// The box of a face's corners and their largest coordinate; false when one
// is not finite or beyond kFarCorner.
bool cornerBox(const r3dPOLY* face, BBOX* box, float* far) {
  BBOX& b = *box;
  b = BBOX{face->v[0].x, face->v[0].y, face->v[0].z, face->v[0].x, face->v[0].y, face->v[0].z};
  // Comparisons pass over a number that is not, the differences do not.
  float finite = 0.0f;
  for (int32_t i = 1; i < face->count; i++) {
    const r3dV& v = face->v[i];
    finite += (v.x - v.x) + (v.y - v.y) + (v.z - v.z);
    growBox(&b, v);
  }
  if (!(finite == 0.0f && b.minx >= -kFarCorner && b.miny >= -kFarCorner && b.minz >= -kFarCorner &&
        b.maxx <= kFarCorner && b.maxy <= kFarCorner && b.maxz <= kFarCorner))
    return false;
  *far = larger(larger(larger(-b.minx, b.maxx), larger(-b.miny, b.maxy)), larger(-b.minz, b.maxz));
  return true;
}

// At least how far the corners stand off the plane of the first along the
// unit normal buildFaceBounds gets (the given one, or the normalised cross
// product of the first two edges), short of rounding; -1 when no bound holds.
// The cross product's length is at least its largest component, which spares
// the square root. A cross product r3dVNormalize leaves alone is too short
// for any projection, so its bound does not matter.
float spreadBound(const r3dPOLY* face, const r3dV* normal) {
  const r3dV& o = face->v[0];
  r3dV n;
  float scale = 1.0f;
  if (normal) {
    const float length = r3dVDot(normal, normal);
    if (!(length > 1.0f - kBoundNormal && length < 1.0f + kBoundNormal)) return -1.0f;
    n = *normal;
  } else {
    const r3dV a{face->v[1].x - o.x, face->v[1].y - o.y, face->v[1].z - o.z};
    const r3dV c{face->v[2].x - o.x, face->v[2].y - o.y, face->v[2].z - o.z};
    r3dVCross(&a, &c, &n);
    scale = larger(std::fabs(n.x), larger(std::fabs(n.y), std::fabs(n.z)));
    if (!(scale > 0.0f)) return -1.0f;
  }
  float most = 0.0f;
  for (int32_t i = 1; i < face->count; i++) {
    const r3dV d{face->v[i].x - o.x, face->v[i].y - o.y, face->v[i].z - o.z};
    most = larger(most, std::fabs(r3dVDot(&d, &n)));
  }
  return most / scale;
}

bool project(const shdSOURCE& s, const r3dPOLY* face, const r3dV* normal, shdFACESOURCE* out) {
  FaceCache& c = g.face;
  const float radius = s.radius;
  if (!c.valid) {
    r3dVScale(normal, -1.0f, &c.light);
    // A face without a normal has no plane to project onto.
    if (!(r3dVDot(&c.light, &c.light) >= kTiny * kTiny)) return false;
  }
  r3dV d;
  r3dVSub(&s.queryEnd, &face->v[0], &d);
  if (std::fabs(r3dVDot(&c.light, &d)) > radius) return false;
  // Most faces under a source's plane test lie beyond its reach: the bound
  // turns them away before the face frame is built.
  if (!c.boundsValid) buildFaceBounds(face, normal);
  if (!mayReach(s)) return false;
  if (!c.valid && !buildFaceFrame(face)) return false;
  r3dV p;
  r3dMTransformPoint(&s.queryEnd, &p, &c.toFace);
  const float rest = radius * radius - p.y * p.y;
  if (rest < kTiny) return false;
  const float r = std::sqrt(rest);
  if (!r2dPolyHitCircle(&c.local, &p, r)) return false;
  const float k = SHD_DISC_SCALE / r;
  for (int32_t i = 0; i < c.local.count; i++)
    out->uv[i] = r2dV{0.5f + k * (c.local.v[i].x - p.x), 0.5f + k * (c.local.v[i].z - p.z)};
  out->intensity = 1.0f;
  if (s.kind >= SHD_KIND_WHITE && s.kind <= SHD_KIND_OWN && radius >= kTiny) {
    const float t = p.y / radius;
    out->intensity = std::pow(kEdgeIntensity, t * t);
  }
  return true;
}

// The reach of one face (world polygon of 3 or more corners); false when no
// bound holds for it.
bool faceReach(const r3dPOLY* face, const r3dV* normal, Reach* out) {
  BBOX b;
  float far = 0.0f;
  if (!cornerBox(face, &b, &far)) return false;
  const float size = (b.maxx - b.minx) + (b.maxy - b.miny) + (b.maxz - b.minz);
  const float spread = spreadBound(face, normal);
  if (!(spread >= 0.0f)) return false;
  // mayReach passes a source within radius (1 + margin) + margin (1 + grown
  // size) of the box grown by the spread, the grown size being the size and
  // six spreads: a box farther out on one axis than this is turned away there.
  const float pad = spread * (1.0f + kAheadShare) + kAheadShare * (1.0f + size + 7.0f * spread);
  *out = Reach{b, far, pad};
  return true;
}

// Whether a source of the receiver may come within the reach. Every step is
// monotonic in the box, `far` and `pad`, so a reach that holds several faces'
// (the union of their boxes, the largest far and pad) passes any source one
// of those faces passes.
bool sourcesMeet(const Receiver& r, const Reach& x) {
  const BBOX& b = x.box;
  for (int32_t k = 0; k < r.count; k++) {
    const int32_t n = r.sources[k];
    if (n >= g.sourceCount) continue;
    const shdSOURCE& s = g.sources[n];
    const r3dV& q = s.queryEnd;
    const float qx = std::fabs(q.x), qy = std::fabs(q.y), qz = std::fabs(q.z);
    if (!(qx <= kFarCorner && qy <= kFarCorner && qz <= kFarCorner)) return true;
    const float reach =
        s.radius * (1.0f + kAheadShare) + x.pad + kRoundShare * (1.0f + larger(x.far, larger(qx, larger(qy, qz))));
    if (q.x + reach >= b.minx && q.x - reach <= b.maxx && q.y + reach >= b.miny && q.y - reach <= b.maxy &&
        q.z + reach >= b.minz && q.z - reach <= b.maxz)
      return true;
  }
  return false;
}

// Whether the mesh is the one the blocks were kept for: the same arrays, the
// same vertices and normals in them, and for local vertices the same matrix.
// The faces' corner lists of a level mesh are not rewritten in place.
bool sameMesh(const MeshBlocks& m, const objINSTANCE* node) {
  const bool world = (node->flags & OBJ_WORLD_VERTICES) != 0;
  if (!m.seen || m.vertices != node->vertices || m.faces != node->faces || m.normals != node->faceNormals ||
      m.faceCount != node->faceCount || m.vertexCount != node->vertexCount || m.worldVertices != world)
    return false;
  if (!world && std::memcmp(&m.world, &node->world, sizeof m.world) != 0) return false;
  if (std::memcmp(m.vertexCopy.data(), node->vertices, sizeof(r3dV) * size_t(node->vertexCount)) != 0)
    return false;
  return !node->faceNormals ||
         std::memcmp(m.normalCopy.data(), node->faceNormals, sizeof(r3dV) * size_t(node->faceCount)) == 0;
}

// Records the mesh as seen this frame, its blocks not made yet.
void keepMesh(MeshBlocks* m, const objINSTANCE* node) {
  m->seen = true;
  m->made = false;
  m->blocks.clear();
  m->reaches.clear();
  m->kinds.clear();
  m->vertices = node->vertices;
  m->faces = node->faces;
  m->normals = node->faceNormals;
  m->faceCount = node->faceCount;
  m->vertexCount = node->vertexCount;
  m->worldVertices = (node->flags & OBJ_WORLD_VERTICES) != 0;
  m->world = node->world;
  m->vertexCopy.assign(node->vertices, node->vertices + node->vertexCount);
  if (node->faceNormals) m->normalCopy.assign(node->faceNormals, node->faceNormals + node->faceCount);
  else m->normalCopy.clear();
}

void makeBlocks(MeshBlocks* m, const objINSTANCE* node) {
  const int32_t faces = node->faceCount;
  m->blocks.assign(size_t((faces + SHD_BLOCK_FACES - 1) / SHD_BLOCK_FACES), Block{{}, false, true});
  m->reaches.assign(size_t(faces), Reach{});
  m->kinds.assign(size_t(faces), kFaceNone);
  for (int32_t f = 0; f < faces; f++) {
    Block& b = m->blocks[size_t(f / SHD_BLOCK_FACES)];
    r3dPOLY poly;
    if (!shdFacePoly(node, f, &poly)) continue;
    Reach& x = m->reaches[size_t(f)];
    if (!faceReach(&poly, node->faceNormals ? &node->faceNormals[f] : nullptr, &x)) {
      m->kinds[size_t(f)] = kFaceOpen;
      b.open = true;
      b.empty = false;
      continue;
    }
    m->kinds[size_t(f)] = kFaceBound;
    if (b.empty) {
      b.reach = x;
      b.empty = false;
      continue;
    }
    growBox(&b.reach.box, r3dV{x.box.minx, x.box.miny, x.box.minz});
    growBox(&b.reach.box, r3dV{x.box.maxx, x.box.maxy, x.box.maxz});
    b.reach.far = larger(b.reach.far, x.far);
    b.reach.pad = larger(b.reach.pad, x.pad);
  }
  m->made = true;
}

// The kept blocks of a receiver, or null when it has none this frame.
const MeshBlocks* keptBlocks(const objINSTANCE* node) {
  if (!g.mapsMade || !node || node->id < 0 || size_t(node->id) >= gBlocks.size()) return nullptr;
  const int32_t slot = node->shadowReceiver;
  if (slot < 0 || slot >= g.receiverCount) return nullptr;
  const MeshBlocks& m = gBlocks[size_t(node->id)];
  return m.made ? &m : nullptr;
}

}  // namespace

// ---- Public functions ----------------------------------------------------------

int shdInit() {
  shdTerm();
  int ok = 1;
  for (int32_t i = 0; i < SHD_TEX_COUNT; i++) {
    g.textures[i] = txmFind(kTextureNames[i]);
    if (!g.textures[i]) {
      vekError("shdInit: ERROR: can't find \"%s\" texture\n", kTextureNames[i]);
      ok = 0;
    }
  }
  g.objects = oflCreate(kQueryObjects, kQueryFaces);
  if (!g.objects) {
    vekError("shdInit: ERROR: can't create OFL for objects\n");
    ok = 0;
  }
  g.faces = oflCreate(kFaceObjects, kFaceFaces);
  if (!g.faces) {
    vekError("shdInit: ERROR: can't create OFL for faces\n");
    ok = 0;
  }
  g.initialised = g.objects && g.faces;
  return ok;
}

void shdTerm() {
  freeMaps();
  oflDestroy(g.objects);
  oflDestroy(g.faces);
  g = State{};
}

int shdInitMap(scnSCENE* scene) {
  if (!g.initialised) {
    vekError("shdInitMap: ERROR: shdInit() do not called before myself\n");
    return 0;
  }
  freeMaps();
  const int32_t size = scene && scene->staticCount > 0 ? scene->staticCount : 0;
  for (shdSOURCE& s : g.sources) {
    s.shaded = static_cast<uint8_t*>(vekCalloc(size_t(size ? size : 1), 1));
    if (!s.shaded) {
      freeMaps();
      vekError("shdInitMap: ERROR: malloc() failed on shdSourceList[].objIsShaded\n");
      return 0;
    }
  }
  g.mapSize = size;
  g.mapsMade = true;
  return 1;
}

void shdTermMap() { freeMaps(); }

void shdAddSource(scnINSTANCE* owner, const r3dV* position, float radius, uint32_t color, int32_t kind,
                  int32_t reserved, txmTEXTURE* texture, const r3dM* matrix) {
  if (!g.mapsMade || !position) return;
  if (!(radius >= kTiny)) {
    vekError("shdAddSource: ERROR: please specify radius > 0\n");
    return;
  }
  if (g.sourceCount >= SHD_MAX_SOURCES) {
    vekError("shdAddSource: ERROR: maximum shadow sources is reached\n");
    return;
  }
  shdSOURCE& s = g.sources[g.sourceCount++];
  uint8_t* map = s.shaded;
  s = shdSOURCE{};
  s.owner = owner;
  s.kind = kind;
  s.reserved0 = reserved;
  s.position = *position;
  s.queryEnd = *position;
  s.radius = radius;
  s.color = color;
  s.texture = kind == SHD_KIND_OWN ? texture : nullptr;
  s.matrix = matrix ? *matrix : r3dMIdentity;
  s.shaded = map;
  std::memset(map, 0, size_t(g.mapSize));
}

void shdDropAllSources() { g.sourceCount = 0; }

void shdGatherSources(scnSCENE* scene) {
  if (!g.mapsMade || !scene) return;
  scnClearFlagsAllInst(scene, SCNF_NOQUERY);
  for (int32_t n = 0; n < g.sourceCount; n++) {
    shdSOURCE& s = g.sources[n];
    s.queryEnd = s.position;
    g.objects->count = 0;  // a level without a grid leaves the list untouched
    scnQuery(scene, &s.queryEnd, &s.queryEnd, s.radius, kGatherQuery, g.objects);
    for (int32_t i = 0; i < g.objects->count; i++) {
      const int32_t m = g.objects->objects[i];
      if (m < 0 || m >= g.mapSize || m >= scene->staticCount || !scene->statics[m]) continue;
      if (shadesObject(s, scene->statics[m])) s.shaded[m] = 1;
    }
  }
}

void shdResetReceivers() { g.receiverCount = 0; }

void shdMarkReceiver(objINSTANCE* node) {
  if (!g.mapsMade || !node) return;
  const int32_t id = node->id;
  if (node->owner || (node->renderFlags & OBJ_RF_BLENDED) || id < 0 || id >= g.mapSize ||
      g.receiverCount >= SHD_MAX_RECEIVERS) {
    unmark(node);
    return;
  }
  Receiver& r = g.receivers[g.receiverCount];
  r.count = 0;
  for (int32_t n = 0; n < g.sourceCount && r.count < SHD_RECEIVER_SOURCES; n++)
    if (g.sources[n].shaded[id]) r.sources[r.count++] = uint8_t(n);
  if (!r.count) {
    unmark(node);
    return;
  }
  node->shadowReceiver = g.receiverCount++;
  node->flags |= OBJ_SHADOW_RECEIVER;
}

int shdNextFaceSource(objINSTANCE* node, uint32_t, const r3dPOLY* face, const r3dV* normal, shdFACESOURCE* out,
                      int first) {
  if (first) {
    g.face.valid = false;
    g.face.boundsValid = false;
    g.face.next = 0;
  }
  if (!g.mapsMade || !node || !face || !normal || !out) return 0;
  if (face->count < 1 || face->count > R3D_POLY_MAX) return 0;
  const int32_t slot = node->shadowReceiver;
  if (slot < 0 || slot >= g.receiverCount) return 0;
  const Receiver& r = g.receivers[slot];
  while (g.face.next < r.count) {
    const int32_t n = r.sources[g.face.next++];
    if (n >= g.sourceCount) continue;
    if (project(g.sources[n], face, normal, out)) {
      out->source = n;
      return 1;
    }
  }
  return 0;
}

int shdFaceInReach(const objINSTANCE* node, const r3dPOLY* face, const r3dV* normal) {
  if (!g.mapsMade || !node || !face || face->count < 3 || face->count > R3D_POLY_MAX) return 1;
  const int32_t slot = node->shadowReceiver;
  if (slot < 0 || slot >= g.receiverCount) return 1;
  Reach x;
  if (!faceReach(face, normal, &x)) return 1;
  return sourcesMeet(g.receivers[slot], x) ? 1 : 0;
}

int shdFacePoly(const objINSTANCE* node, int32_t f, r3dPOLY* out) {
  if (!node || !out || !node->faces || !node->vertices || f < 0 || f >= node->faceCount) return 0;
  const objFACE& face = node->faces[f];
  const int32_t n = face.vertexCount;
  if (n < 3 || n > R3D_POLY_MAX || !face.vertices) return 0;
  // Only the face's own corners are written: clearing the whole polygon for
  // every face cost more than the reach test.
  out->count = n;
  for (int32_t j = 0; j < n; ++j) {
    const uint16_t vi = face.vertices[j];
    if (vi >= node->vertexCount) return 0;
    out->v[j] = node->vertices[vi];
    if (!(node->flags & OBJ_WORLD_VERTICES)) r3dMTransformPoint(&out->v[j], &out->v[j], &node->world);
  }
  return 1;
}

int32_t shdReceiverBlocks(const objINSTANCE* node) {
  if (!g.mapsMade || !node || !node->faces || !node->vertices || node->faceCount <= 0 || node->vertexCount <= 0)
    return 0;
  const int32_t slot = node->shadowReceiver;
  if (slot < 0 || slot >= g.receiverCount || node->id < 0 || node->id >= g.mapSize) return 0;
  if (gBlocks.size() < size_t(g.mapSize)) gBlocks.resize(size_t(g.mapSize));
  MeshBlocks& m = gBlocks[size_t(node->id)];
  if (!sameMesh(m, node)) {
    keepMesh(&m, node);
    return 0;
  }
  if (!m.made) makeBlocks(&m, node);
  return int32_t(m.blocks.size());
}

int shdBlockInReach(const objINSTANCE* node, int32_t block) {
  const MeshBlocks* m = keptBlocks(node);
  if (!m || block < 0 || size_t(block) >= m->blocks.size()) return 1;
  const Block& b = m->blocks[size_t(block)];
  if (b.empty) return 0;
  return b.open || sourcesMeet(g.receivers[node->shadowReceiver], b.reach) ? 1 : 0;
}

int shdKeptFaceInReach(const objINSTANCE* node, int32_t f) {
  const MeshBlocks* m = keptBlocks(node);
  if (!m || f < 0 || size_t(f) >= m->kinds.size()) return 1;
  const uint8_t kind = m->kinds[size_t(f)];
  if (kind == kFaceNone) return 0;
  return kind == kFaceOpen || sourcesMeet(g.receivers[node->shadowReceiver], m->reaches[size_t(f)]) ? 1 : 0;
}

int32_t shdGetSourceCount() { return g.sourceCount; }

const shdSOURCE* shdGetSource(int32_t index) {
  return index >= 0 && index < g.sourceCount ? &g.sources[index] : nullptr;
}

txmTEXTURE* shdGetTexture(int32_t slot) { return slot >= 0 && slot < SHD_TEX_COUNT ? g.textures[slot] : nullptr; }

int32_t shdGetReceiverCount() { return g.receiverCount; }
