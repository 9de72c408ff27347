// The driver's object manager: vertex formats and their fills, prepare
// pools, vertex- and index-buffer records, and the front end's update,
// release, share, shader and batch slots.

#include <cstring>
#include <vector>

#include "core/framework/vek.h"
#include "engine/d3d8/d3d8_dev_local.h"
#include "engine/d3d8/d3d8_obj_local.h"
#include "engine/d3d8/d3d8r_local.h"
#include "engine/rend/rend.h"
#include "engine/txm/txm.h"
#include "math/r3d.h"

// ---- Types -----------------------------------------------------------------

namespace {

// Bytes of the parts of a vertex.
constexpr uint32_t kPos = 12, kNormal = 12, kColour = 4, kPair = 8;

struct ObjMng {
  vekPOOL* containers = nullptr;
  vekPOOL* poolHeap = nullptr;  // made as the heap of pools; pools come from the table
  d3d8rPREPAREPOOL pools[D3D8R_POOLS];
  std::vector<d3d8rDRAWRUN> runs[D3D8R_POOLS];  // of the pool of the same index
  d3d8rVBRECORD vbs[D3D8R_BUFFER_RECORDS];
  d3d8rIBRECORD ibs[D3D8R_BUFFER_RECORDS];
  int32_t cursor = 0;  // where the search for a free pool starts
  int32_t batchMode = 0;
  int32_t batch = 1;
  int64_t allocatedBytes = 0, usedBytes = 0;
};

// ---- State -----------------------------------------------------------------

ObjMng g;

// ---- Internal functions ----------------------------------------------------

gfx8Device* device() { return d3d8SystemPtr ? d3d8SystemPtr->device : nullptr; }

uint8_t* put(uint8_t* p, const void* src, uint32_t bytes) {
  std::memcpy(p, src, bytes);
  return p + bytes;
}

r2dV coordAt(const objINSTANCE* obj, int64_t index) {
  if (!obj->uvs || index < 0 || index >= obj->uvCount) return r2dV{0.0f, 0.0f};
  return obj->uvs[index];
}

uint32_t colourAt(const objINSTANCE* obj, int32_t v) {
  return obj->vertexColors ? obj->vertexColors[v] : 0xFFFFFFFFu;
}

const r3dV kZero{0.0f, 0.0f, 0.0f};

const r3dV& positionAt(const objINSTANCE* obj, int32_t v) {
  return (v >= 0 && v < obj->vertexCount) ? obj->vertices[v] : kZero;
}

const r3dV& faceNormal(const objINSTANCE* obj, int32_t face) {
  return obj->faceNormals ? obj->faceNormals[face] : kZero;
}

// The normal format 15 writes: the vertex normal when, turned into world
// space, it lies within 60 degrees of the face normal; else the face normal
// brought back into object space.
r3dV smoothedNormal(const objINSTANCE* obj, int32_t face, int32_t v) {
  r3dV fn = faceNormal(obj, face);
  if (obj->vertexNormals && v >= 0 && v < obj->vertexCount) {
    r3dV n = obj->vertexNormals[v], w;
    r3dMTransformDir(&n, &w, &obj->world);
    r3dVNormalize(&w);
    if (r3dVDot(&w, &fn) >= 0.5f) return n;
  }
  r3dM inv;
  if (!r3dMInverse(&obj->world, &inv)) return fn;
  r3dV out;
  r3dMTransformDir(&fn, &out, &inv);
  r3dVNormalize(&out);
  return out;
}

// One fill writer for every format: position, the normal, the colour and the
// 2D coordinate pairs, each when the mask asks for it; skipped parts keep
// what the buffer held.
struct Writer {
  const d3d8rVFORMAT& f;
  uint32_t mask;
  uint8_t* vertex(uint8_t* p, const r3dV& pos, const r3dV* normal, uint32_t colour) const {
    if (mask & D3D8R_CHG_POSITIONS) put(p, &pos, kPos);
    p += kPos;
    if (f.normal) {
      if (normal && (mask & D3D8R_CHG_NORMALS)) put(p, normal, kNormal);
      p += kNormal;
    }
    if (mask & D3D8R_CHG_COLOURS) put(p, &colour, kColour);
    return p + kColour;  // the coordinate pairs start here
  }
  void pair(uint8_t* pairs, int32_t k, r2dV uv) const {
    if (mask & D3D8R_CHG_TEXCOORDS) put(pairs + k * kPair, &uv, kPair);
  }
};

const d3d8rVFORMAT& formatOf(int32_t index);

// The corner of a face written at place i of its triangles: triangle t of
// the fan is corners (0, t + 1, t + 2); a face too small to draw is written
// as it is.
int32_t listCorner(int32_t corners, int32_t i) {
  if (corners < 3) return i;
  return i % 3 == 0 ? 0 : i / 3 + i % 3;
}

int32_t fillFaceAs(const d3d8rVFORMAT& f, const objINSTANCE* obj, int32_t face, uint8_t* dest, uint32_t mask) {
  const objFACE& fc = obj->faces[face];
  const Writer w{f, mask};
  const int32_t layers = fc.layerCount < f.pairs ? fc.layerCount : f.pairs;
  const int32_t written = d3d8rFaceBufferVertices(fc.vertexCount);
  for (int32_t i = 0; i < written; ++i, dest += f.size) {
    const int32_t j = listCorner(fc.vertexCount, i);
    int32_t v = fc.vertices ? fc.vertices[j] : -1;
    const bool known = v >= 0 && v < obj->vertexCount;
    r3dV normal = faceNormal(obj, face);
    if (f.index == 15) {
      normal = smoothedNormal(obj, face, v);
    } else if (obj->vertexNormals && known) {
      normal = obj->vertexNormals[v];
    }
    uint8_t* pairs = w.vertex(dest, positionAt(obj, v), &normal, known ? colourAt(obj, v) : 0xFFFFFFFFu);
    for (int32_t k = 0; k < f.pairs; ++k) {
      r2dV uv{0.0f, 0.0f};
      if (k < layers && k < fc.infoCount && fc.uvs) uv = coordAt(obj, fc.uvs[j * fc.infoCount + k]);
      w.pair(pairs, k, uv);
    }
  }
  return written;
}

int32_t fillVertexAs(const d3d8rVFORMAT& f, const objINSTANCE* obj, int32_t first, int32_t count, uint8_t* dest,
                     uint32_t mask) {
  const Writer w{f, mask};
  for (int32_t v = first; v < first + count; ++v, dest += f.size) {
    uint8_t* pairs = w.vertex(dest, positionAt(obj, v), nullptr, colourAt(obj, v));
    for (int32_t k = 0; k < 3; ++k)
      if (f.blocks[k] >= 0) w.pair(pairs, k, coordAt(obj, int64_t(f.blocks[k]) * obj->vertexCount + v));
  }
  return count;
}

template <int F>
int32_t fillFace(const objINSTANCE* obj, int32_t face, uint8_t* dest, uint32_t mask) {
  return fillFaceAs(formatOf(F), obj, face, dest, mask);
}

template <int F>
int32_t fillVertex(const objINSTANCE* obj, int32_t first, int32_t count, uint8_t* dest, uint32_t mask) {
  return fillVertexAs(formatOf(F), obj, first, count, dest, mask);
}

int neverDrawn(const objINSTANCE*) { return 0; }

constexpr uint32_t kXyzD = GFX8_FVF_XYZ | GFX8_FVF_DIFFUSE;
constexpr uint32_t kXyzND = GFX8_FVF_XYZ | GFX8_FVF_NORMAL | GFX8_FVF_DIFFUSE;
// Environment formats: n 2D sets, then the reflection vector's 3D set.
constexpr uint32_t kEnv0 = kXyzND | gfx8FvfTex(1) | gfx8FvfTexSize3(0);
constexpr uint32_t kEnv1 = kXyzND | gfx8FvfTex(2) | gfx8FvfTexSize3(1);
constexpr uint32_t kEnv2 = kXyzND | gfx8FvfTex(3) | gfx8FvfTexSize3(2);
constexpr uint32_t kEnv3 = kXyzND | gfx8FvfTex(4) | gfx8FvfTexSize3(3);

// Index: size, vertex format, normal, pairs the face fill writes, blocks of
// the vertex fill's sets, fills, check.
const d3d8rVFORMAT kFormats[D3D8R_VFORMATS] = {
    {0, 0, 0, false, 0, {-1, -1, -1}, nullptr, nullptr, nullptr},
    {1, 16, kXyzD, false, 0, {-1, -1, -1}, fillFace<1>, fillVertex<1>, nullptr},
    {2, 40, kEnv0, true, 0, {-1, -1, -1}, fillFace<2>, fillVertex<2>, nullptr},
    {3, 24, kXyzD | gfx8FvfTex(1), false, 1, {0, -1, -1}, fillFace<3>, fillVertex<3>, nullptr},
    {4, 32, kXyzD | gfx8FvfTex(2), false, 2, {0, 2, -1}, fillFace<4>, fillVertex<4>, nullptr},
    {5, 40, kXyzD | gfx8FvfTex(3), false, 3, {0, 2, 1}, fillFace<5>, fillVertex<5>, nullptr},
    {6, 48, kXyzD | gfx8FvfTex(4), false, 4, {-1, -1, -1}, fillFace<6>, nullptr, nullptr},
    {7, 48, kEnv1, true, 1, {0, -1, -1}, fillFace<7>, fillVertex<7>, nullptr},
    {8, 56, kEnv2, true, 2, {0, 1, -1}, fillFace<8>, fillVertex<8>, nullptr},
    {9, 64, kEnv3, true, 3, {0, 2, 1}, fillFace<9>, fillVertex<9>, nullptr},
    {10, 28, kXyzND, true, 0, {-1, -1, -1}, fillFace<10>, nullptr, nullptr},
    {11, 36, kXyzND | gfx8FvfTex(1), true, 1, {-1, -1, -1}, fillFace<11>, nullptr, nullptr},
    {12, 44, kXyzND | gfx8FvfTex(2), true, 2, {-1, -1, -1}, fillFace<12>, nullptr, nullptr},
    {13, 52, kXyzND | gfx8FvfTex(3), true, 3, {-1, -1, -1}, fillFace<13>, nullptr, nullptr},
    {14, 60, kXyzND | gfx8FvfTex(4), true, 4, {-1, -1, -1}, fillFace<14>, nullptr, nullptr},
    // No device format: made as a plain buffer and never drawn.
    {15, 44, 0, true, 2, {-1, -1, -1}, fillFace<15>, nullptr, neverDrawn},
};

const d3d8rVFORMAT& formatOf(int32_t index) { return kFormats[index]; }

// ---- Buffer records ----------------------------------------------------------

// A buffer about to be released leaves the stream or index binding the cache
// holds, so the device keeps no reference and the release check sees the last
// one go.
void releaseVB(gfx8VertexBuffer*& vb) {
  if (device())
    for (int32_t s = 0; s < D3D8_CACHE_STREAMS; ++s)
      if (d3d8StateCache.stream[s] == vb) d3d8SetStreamSource(uint32_t(s), nullptr, 0);
  D3D8_RELEASE(vb);
}

void releaseIB(gfx8IndexBuffer*& ib) {
  if (device() && d3d8StateCache.indices == ib) d3d8SetIndices(nullptr, 0);
  D3D8_RELEASE(ib);
}

void clearPool(d3d8rPREPAREPOOL* p) {
  std::memset(static_cast<void*>(p), 0, sizeof *p);
  p->vbRecord = p->ibRecord = -1;
}

int vbAlloc(int32_t format, uint32_t usage, int32_t count, int32_t* record, int32_t* base,
            gfx8VertexBuffer** out) {
  const d3d8rVFORMAT& f = kFormats[format];
  for (int32_t i = 0; i < D3D8R_BUFFER_RECORDS; ++i) {
    d3d8rVBRECORD& r = g.vbs[i];
    if (r.buffer) {
      if ((g.batchMode && r.batch != g.batch) || (usage & D3D8R_USE_PRIVATE) || r.used + count >= r.capacity ||
          r.format != format)
        continue;
      *base = r.used;
      r.used += count;
      ++r.refs;
      g.usedBytes += int64_t(count) * f.size;
      *record = i;
      *out = r.buffer;
      return 1;
    }
    gfx8Device* dev = device();
    if (!dev) return 0;
    int32_t capacity = count > 0 ? count : 1;
    gfx8VertexBuffer* vb = nullptr;
    if (D3D8_CHECK(dev->CreateVertexBuffer(uint32_t(capacity) * f.size, GFX8_USAGE_WRITEONLY, f.fvf,
                                           GFX8_POOL_MANAGED, &vb)))
      return 0;
    const uint32_t flags = D3D8R_BUF_BATCH | ((usage & D3D8R_USE_DYNAMIC) ? D3D8R_BUF_DYNAMIC : 0u);
    r = d3d8rVBRECORD{flags, format, g.batch, vb, 1, count, capacity};
    g.allocatedBytes += int64_t(capacity) * f.size;
    g.usedBytes += int64_t(count) * f.size;
    *record = i;
    *base = 0;
    *out = vb;
    return 1;
  }
  return 0;
}

int ibAlloc(int32_t count, int32_t* record, int32_t* first, gfx8IndexBuffer** out, uint32_t flags) {
  for (int32_t i = 0; i < D3D8R_BUFFER_RECORDS; ++i) {
    d3d8rIBRECORD& r = g.ibs[i];
    if (r.buffer) {
      if (r.used + count >= r.capacity) continue;
      *first = r.used;
      r.used += count;
      ++r.refs;
      g.usedBytes += int64_t(count) * 2;
      *record = i;
      *out = r.buffer;
      return 1;
    }
    gfx8Device* dev = device();
    if (!dev) return 0;
    int32_t capacity = count > 0 ? count : 1;
    const bool dynamic = flags & D3D8R_USE_DYNAMIC;
    gfx8IndexBuffer* ib = nullptr;
    if (D3D8_CHECK(dev->CreateIndexBuffer(uint32_t(capacity) * 2,
                                          GFX8_USAGE_WRITEONLY | (dynamic ? GFX8_USAGE_DYNAMIC : 0u),
                                          GFX8_FMT_INDEX16, GFX8_POOL_MANAGED, &ib)))
      return 0;
    r = d3d8rIBRECORD{dynamic ? D3D8R_BUF_DYNAMIC : 0u, ib, 1, count, capacity};
    g.allocatedBytes += int64_t(capacity) * 2;
    g.usedBytes += int64_t(count) * 2;
    *record = i;
    *first = 0;
    *out = ib;
    return 1;
  }
  return 0;
}

void vbRelease(int32_t record, int32_t count) {
  if (record < 0 || record >= D3D8R_BUFFER_RECORDS || !g.vbs[record].buffer) return;
  d3d8rVBRECORD& r = g.vbs[record];
  const uint32_t size = kFormats[r.format].size;
  g.usedBytes -= int64_t(count) * size;
  if (--r.refs > 0) return;
  g.allocatedBytes -= int64_t(r.capacity) * size;
  releaseVB(r.buffer);
  r = d3d8rVBRECORD{};
}

void ibRelease(int32_t record, int32_t count) {
  if (record < 0 || record >= D3D8R_BUFFER_RECORDS || !g.ibs[record].buffer) return;
  d3d8rIBRECORD& r = g.ibs[record];
  g.usedBytes -= int64_t(count) * 2;
  if (--r.refs > 0) return;
  g.allocatedBytes -= int64_t(r.capacity) * 2;
  releaseIB(r.buffer);
  r = d3d8rIBRECORD{};
}

// The pool hands back its ranges; it keeps its other fields.
void emptyPool(d3d8rPREPAREPOOL* p) {
  vbRelease(p->vbRecord, p->vertexCount);
  ibRelease(p->ibRecord, p->indexCount);
  p->vb = nullptr;
  p->ib = nullptr;
  p->vbRecord = p->ibRecord = -1;
}

d3d8rPREPAREPOOL* findFreePool() {
  for (int32_t k = 0; k < D3D8R_POOLS; ++k) {
    int32_t i = (g.cursor + k) % D3D8R_POOLS;
    if (!g.pools[i].inUse) {
      g.cursor = (i + 1) % D3D8R_POOLS;
      return &g.pools[i];
    }
  }
  return nullptr;
}

// ---- Preparation -------------------------------------------------------------

int32_t kindOf(const objINSTANCE* obj) {
  if ((obj->flags & D3D8R_OBJ_ENVMAP) && _d3d8rEnvMapsOn()) return D3D8R_KIND_ENV;
  return (obj->flags & D3D8R_OBJ_LIT) ? D3D8R_KIND_LIT : D3D8R_KIND_PLAIN;
}

bool dynamicObj(const objINSTANCE* obj) { return obj->flags & D3D8R_OBJ_DYNAMIC; }

bool dynamicPool(const d3d8rPREPAREPOOL* p) {
  return p->vbRecord >= 0 && (g.vbs[p->vbRecord].flags & D3D8R_BUF_DYNAMIC);
}

// The corners of all faces, or with `listed` the vertices their triangles
// take; `triangles` tells whether every face has three, so that they can be
// drawn as one list (a count of corners three times the faces is not enough:
// a face of two beside one of four).
int64_t faceVertexTotal(const objINSTANCE* obj, bool listed, bool* triangles) {
  int64_t total = 0;
  bool three = true;
  for (int32_t i = 0; i < obj->faceCount; ++i) {
    const int32_t corners = obj->faces[i].vertexCount;
    total += listed ? d3d8rFaceBufferVertices(corners) : corners;
    three = three && corners == 3;
  }
  *triangles = three;
  return total;
}

// The most vertices one object's buffer range may hold: no device buffer
// holds more (256 MB of the smallest format), and its counts and sizes stay
// well inside 32 bits. A device refuses larger formats' buffers itself.
constexpr int64_t kMostVertices = (int64_t(256) << 20) / 16;

// The first face and face count of a packet, inside the face list.
bool packetFaces(const objINSTANCE* obj, int32_t packet, int32_t* first, int32_t* count) {
  if (!obj->packets || packet < 0 || packet >= obj->packetCount) return false;
  int32_t f = objRenderPacketGetFace(&obj->packets[packet]);
  if (f < 0 || f >= obj->faceCount) return false;
  int32_t n = obj->packets[packet].count;
  *first = f;
  *count = n < 0 ? 0 : (n > obj->faceCount - f ? obj->faceCount - f : n);
  return true;
}

// Calls fn(face) for each face of the shader's packets, in order.
template <class Fn>
bool forShaderFaces(const objINSTANCE* obj, int32_t shader, Fn fn) {
  const objSHADER& s = obj->shaders[shader];
  for (int32_t p = s.firstPacket; p < s.firstPacket + s.packetCount; ++p) {
    int32_t first = 0, count = 0;
    if (!packetFaces(obj, p, &first, &count)) continue;
    for (int32_t f = first; f < first + count; ++f)
      if (!fn(f)) return false;
  }
  return true;
}

bool hasGeometry(const objINSTANCE* obj) {
  return obj && obj->faceCount > 0 && obj->faces && obj->vertexCount > 0 && obj->vertices;
}

// A failed preparation: the pool is no longer in use and the object loses
// its driver data.
int failPreparation(objINSTANCE* obj) {
  auto* c = static_cast<d3d8rCONTAINER*>(obj->driverData);
  if (c && c->pool) {
    emptyPool(c->pool);
    clearPool(c->pool);
    c->pool = nullptr;
  }
  if (c && --c->refs <= 0) vekPoolFree(g.containers, c);
  obj->driverData = nullptr;
  return 0;
}

// The container of an object, made when it has none.
d3d8rCONTAINER* containerOf(objINSTANCE* obj) {
  auto* c = static_cast<d3d8rCONTAINER*>(obj->driverData);
  if (c) return c;
  c = static_cast<d3d8rCONTAINER*>(vekPoolCalloc(g.containers, 1));
  if (!c) return nullptr;
  c->refs = 1;
  obj->driverData = c;
  return c;
}

bool tooManyShaders(const objINSTANCE* obj, const char* who) {
  if (obj->shaderCount <= D3D8R_POOL_SHADERS) return false;
  vekError("%s: ERROR: \"%s\" has %d shaders, a pool holds %d\n", who, obj->name, obj->shaderCount,
           D3D8R_POOL_SHADERS);
  return true;
}

// Takes a pool for a container that has none or whose pool is to be refilled.
d3d8rPREPAREPOOL* takePool(d3d8rCONTAINER* c, const char* message) {
  d3d8rPREPAREPOOL* p = c->pool;
  if (p) {
    emptyPool(p);
  } else if (!(p = findFreePool())) {
    vekError("%s", message);
    return nullptr;
  }
  clearPool(p);
  c->pool = p;
  return p;
}

// Sets up a taken pool: format, kind, counts, per-shader formats.
void setUpPool(d3d8rPREPAREPOOL* p, const objINSTANCE* obj, int32_t kind) {
  // The largest format of the shaders, as _d3d8rObjFindVertexFormat gives it.
  int32_t format = 0;
  for (int32_t s = 0; s < obj->shaderCount; ++s) {
    p->shaders[s].format = _d3d8rVBFindVertexFormat(obj, s);
    if (p->shaders[s].format > format) format = p->shaders[s].format;
  }
  if (format == 0) format = kind == D3D8R_KIND_ENV ? 9 : 6;
  p->kind = kind;
  p->format = &kFormats[format];
  p->inUse = 1;
  p->refill = 0;
  p->shaderCount = obj->shaderCount;
  p->objVertexCount = obj->vertexCount;
  p->objFaceCount = obj->faceCount;
}

bool stale(const d3d8rPREPAREPOOL* p, const objINSTANCE* obj, uint32_t mask, int32_t kind) {
  return (mask & (D3D8R_CHG_REBUILD | D3D8R_CHG_RESELECTED)) || kind != p->kind ||
         dynamicPool(p) != dynamicObj(obj);
}

uint32_t usageOf(const objINSTANCE* obj) { return dynamicObj(obj) ? (D3D8R_USE_PRIVATE | D3D8R_USE_DYNAMIC) : 0u; }

// Locks `count` vertices of the pool's range.
uint8_t* lockVertices(d3d8rPREPAREPOOL* p, int32_t count) {
  uint8_t* data = nullptr;
  const uint32_t size = p->format->size;
  if (D3D8_CHECK(p->vb->Lock(uint32_t(p->baseVertex) * size, uint32_t(count) * size, &data, 0))) return nullptr;
  return data;
}

// The face's indices: first, second, last, third, second-to-last, ...
int32_t putFaceIndices(const objFACE& face, uint16_t* out) {
  int32_t front = 1, back = face.vertexCount - 1, n = 0;
  if (!face.vertices) return 0;
  if (face.vertexCount > 0) out[n++] = face.vertices[0];
  for (bool fromFront = true; front <= back; fromFront = !fromFront)
    out[n++] = face.vertices[fromFront ? front++ : back--];
  return n;
}

// A heap still holding elements stays, with a message.
void destroyHeap(vekPOOL** heap, const char* name) {
  if (!*heap) return;
  if (vekPoolDestroy(*heap)) {
    *heap = nullptr;
    return;
  }
  vekError("d3d8rObjMngTermHW: ERROR: Can't destroy HEAP for %s\nthere is still exist some objects...", name);
}

// The head of both updates: the object's container (made when missing), or
// null after a failed preparation.
d3d8rCONTAINER* updateContainer(objINSTANCE* obj, const char* who) {
  d3d8rCONTAINER* c = containerOf(obj);
  if (c && !tooManyShaders(obj, who)) return c;
  failPreparation(obj);
  return nullptr;
}

// Empties a filled pool that the request outgrew; true when the pool is to
// be taken and filled from scratch.
bool needsRefill(d3d8rPREPAREPOOL* p, bool outgrown) {
  if (p && p->inUse && !p->refill && outgrown) {
    emptyPool(p);
    p->refill = 1;
  }
  return !p || p->refill;
}

// Adds a face written as `n` vertices to the runs of the shader whose runs
// start at `start`: triangles right after a list join it.
void addRun(std::vector<d3d8rDRAWRUN>& runs, size_t start, int32_t corners, int32_t written) {
  const auto n = uint32_t(written);
  const uint32_t kind = corners < 3 ? D3D8R_RUN_SKIP : D3D8R_RUN_LIST;
  if (runs.size() > start) {
    d3d8rDRAWRUN& last = runs.back();
    // A list stays well inside the devices' primitive limit.
    const uint32_t most = kind == D3D8R_RUN_LIST ? 3 * 0xFFFFu : D3D8R_RUN_VERTICES;
    if ((last & D3D8R_RUN_KIND) == kind && (last & D3D8R_RUN_VERTICES) + n <= most) {
      last += n;
      return;
    }
  }
  runs.push_back(kind | n);
}

// Writes the faces shader by shader from `first` on, at most `capacity`
// elements: put(face, written so far) answers the elements written, and each
// shader entry gets its first element and count. Fans drawn without indices
// get their runs: the list starts with where each shader's runs start, one
// more for where the last ones end.
template <class Put>
void fillShaders(const objINSTANCE* obj, d3d8rPREPAREPOOL* p, int32_t first, int32_t capacity, Put put) {
  std::vector<d3d8rDRAWRUN>& runs = g.runs[p - g.pools];
  runs.clear();
  const bool fans = p->primitive == D3D8R_PRIM_FANS && !p->ib;
  if (fans) runs.assign(size_t(obj->shaderCount) + 1, 0);
  int32_t written = 0;
  for (int32_t s = 0; s < obj->shaderCount; ++s) {
    d3d8rPOOLSHADER& e = p->shaders[s];
    e.primitive = p->primitive;
    e.first = first + written;
    const size_t start = runs.size();
    if (fans) runs[size_t(s)] = d3d8rDRAWRUN(start);
    forShaderFaces(obj, s, [&](int32_t f) {
      const int32_t corners = obj->faces[f].vertexCount;
      if (written + (p->ib ? corners : d3d8rFaceBufferVertices(corners)) > capacity) return false;
      const int32_t n = put(f, written);
      if (fans) addRun(runs, start, corners, n);
      written += n;
      return true;
    });
    e.count = first + written - e.first;
    e.oneList = 0;
    if (fans && runs.size() == start + 1 && (runs[start] & D3D8R_RUN_KIND) == D3D8R_RUN_LIST)
      e.oneList = int32_t(runs[start] & D3D8R_RUN_VERTICES);
  }
  if (fans) runs[size_t(obj->shaderCount)] = d3d8rDRAWRUN(runs.size());
  // Kept close to size: the level's runs would otherwise hold their growth room.
  if (runs.capacity() > runs.size() + runs.size() / 8 + 16) runs.shrink_to_fit();
}

}  // namespace

// ---- Public functions ----------------------------------------------------------

int d3d8rObjMngInit() {
  if (!g.containers && !(g.containers = vekPoolCreate(sizeof(d3d8rCONTAINER), 1000, 1000))) {
    vekError("ERROR: d3d8rObjMngInit: Can't allocate HEAP for pHeapObjPreparePoolContainer\n");
    return 0;
  }
  if (!g.poolHeap && !(g.poolHeap = vekPoolCreate(sizeof(d3d8rPREPAREPOOL), 1000, 1000))) {
    vekError("ERROR: d3d8rObjMngInit: Can't allocate HEAP for pHeapObjPreparePool\n");
    return 0;
  }
  return 1;
}

void d3d8rObjMngTerm() {
  destroyHeap(&g.containers, "pHeapObjPreparePoolContainer");
  destroyHeap(&g.poolHeap, "pHeapObjPreparePool");
}

int _d3d8rObjMngInitHW() {
  g.cursor = 0;
  return 1;
}

void d3d8rObjMngTermHw() {
  vekLogPrintf(8, "In d3d8rObjMngTermHw()\n");
  d3d8rReleaseBuffers();
  for (d3d8rPREPAREPOOL& p : g.pools) {
    if (!p.inUse) continue;
    p.vb = nullptr;
    p.ib = nullptr;
    p.vbRecord = p.ibRecord = -1;
    p.refill = 1;
  }
  for (d3d8rVBRECORD& r : g.vbs)
    if (r.buffer) {
      releaseVB(r.buffer);
      r = d3d8rVBRECORD{};
    }
  for (d3d8rIBRECORD& r : g.ibs)
    if (r.buffer) {
      releaseIB(r.buffer);
      r = d3d8rIBRECORD{};
    }
  g.allocatedBytes = g.usedBytes = 0;
  g.cursor = 0;
  vekLogPrintf(8, "Out of d3d8rObjMngTermHw()\n");
}

void d3d8rReleaseBuffers() {
  for (d3d8rPREPAREPOOL& p : g.pools) {
    if (p.inUse) emptyPool(&p);
    p.refill = 1;
  }
}

int _d3d8rObjUpdateCB(objINSTANCE* obj, uint32_t mask) {
  if (!obj) return 0;
  // The first preparation leaves the object drawable whatever part it was
  // asked for: one changed before it was ever drawn (an animation started
  // first) comes with that part only, and the front end selects shaders only
  // when asked to, so those it has not selected get their records here. No
  // reselection mark: the preparation that follows is whole anyway.
  if (!obj->driverData)
    for (int32_t s = 0; s < obj->shaderCount && obj->shaders; ++s)
      if (!obj->shaders[s].driver) _d3d8rShaderSelect(obj, s);
  return (obj->renderFlags & D3D8R_RF_INDEXED) ? _d3d8rObjUpdateCB_IB(obj, mask) : _d3d8rObjUpdateCB_VB(obj, mask);
}

int _d3d8rObjUpdateCB_VB(objINSTANCE* obj, uint32_t mask) {
  if (!hasGeometry(obj)) return 0;
  const int32_t kind = kindOf(obj);
  d3d8rCONTAINER* c = updateContainer(obj, "_d3d8rObjUpdateCB_VB");
  if (!c) return 0;
  bool triangles = false;
  const int64_t listed = faceVertexTotal(obj, true, &triangles);
  if (listed > kMostVertices) {
    vekError("_d3d8rObjUpdateCB_VB: ERROR: object \"%s\" has too many vertices (%lld)\n", obj->name,
             static_cast<long long>(listed));
    return failPreparation(obj);
  }
  const auto total = int32_t(listed);
  d3d8rPREPAREPOOL* p = c->pool;
  const bool fresh = needsRefill(p, p && (stale(p, obj, mask, kind) || total > p->vertexCount));
  if (fresh) {
    if (!(p = takePool(c, "ERROR: _d3d8rObjUpdateCB_VB: Can't find free buffer to allocate\n")))
      return failPreparation(obj);
    setUpPool(p, obj, kind);
    p->vertexCount = total;
    if (!vbAlloc(p->format->index, usageOf(obj), total, &p->vbRecord, &p->baseVertex, &p->vb))
      return failPreparation(obj);
    mask = D3D8R_CHG_ALL;  // a new range holds nothing yet: fill every part of it
  }
  if (!p->format) {
    vekError("d3d8rObjUpdateCB_VB: ERROR: pVBType do not assigned to object \"%s\"\n", obj->name);
    return failPreparation(obj);
  }
  if (!p->format->fillFace) {
    vekError("_d3d8rObjUpdateCB_VB: ERROR: fillFaceCB for vertex do not assigned\n");
    return failPreparation(obj);
  }
  uint8_t* data = lockVertices(p, p->vertexCount);
  if (!data) return failPreparation(obj);
  p->primitive = triangles ? D3D8R_PRIM_LIST : D3D8R_PRIM_FANS;
  const uint32_t size = p->format->size;
  fillShaders(obj, p, p->baseVertex, p->vertexCount, [&](int32_t f, int32_t written) {
    return p->format->fillFace(obj, f, data + size_t(written) * size, mask);
  });
  if (D3D8_CHECK(p->vb->Unlock())) return failPreparation(obj);
  return 1;
}

int _d3d8rObjUpdateCB_IB(objINSTANCE* obj, uint32_t mask) {
  if (!hasGeometry(obj)) return 0;
  const int32_t kind = kindOf(obj);
  d3d8rCONTAINER* c = updateContainer(obj, "_d3d8rObjUpdateCB_IB");
  if (!c) return 0;
  bool triangles = false;
  const auto indices = int32_t(faceVertexTotal(obj, false, &triangles));
  d3d8rPREPAREPOOL* p = c->pool;
  const bool fresh = needsRefill(
      p, p && (stale(p, obj, mask, kind) || indices > p->indexCount || obj->vertexCount > p->vertexCount));
  if (fresh) {
    if (!(p = takePool(c, "ERROR: _d3d8rObjUpdateCB_IB: Can't find free buffer to allocate\n")))
      return failPreparation(obj);
    setUpPool(p, obj, kind);
    p->vertexCount = obj->vertexCount;
    p->indexCount = indices;
    if (!vbAlloc(p->format->index, usageOf(obj), p->vertexCount, &p->vbRecord, &p->baseVertex, &p->vb) ||
        !ibAlloc(indices, &p->ibRecord, &p->firstIndex, &p->ib, 0))
      return failPreparation(obj);
    mask = D3D8R_CHG_ALL;
  }
  if (!p->format->fillVertex) {
    vekError("_d3d8rObjUpdateCB_IB: ERROR: fillVertCB for vertex do not found\n");
    return failPreparation(obj);
  }
  uint8_t* data = lockVertices(p, p->vertexCount);
  if (!data) return failPreparation(obj);
  p->format->fillVertex(obj, 0, p->vertexCount, data, mask);
  if (D3D8_CHECK(p->vb->Unlock())) return failPreparation(obj);
  if (!fresh) return 1;

  // A new index range: each face's corners, shader by shader.
  p->primitive = triangles ? D3D8R_PRIM_LIST : D3D8R_PRIM_FANS;
  uint8_t* bytes = nullptr;
  if (D3D8_CHECK(p->ib->Lock(uint32_t(p->firstIndex) * 2, uint32_t(indices) * 2, &bytes, 0)))
    return failPreparation(obj);
  auto* out = reinterpret_cast<uint16_t*>(bytes);
  fillShaders(obj, p, p->firstIndex, indices,
              [&](int32_t f, int32_t written) { return putFaceIndices(obj->faces[f], out + written); });
  if (D3D8_CHECK(p->ib->Unlock())) return failPreparation(obj);
  return 1;
}

int _d3d8rObjReleaseCB(objINSTANCE* obj) {
  if (!obj) return 0;
  // Released whenever the object holds a container, so that a pool is never
  // left behind by an object whose geometry went away.
  auto* c = static_cast<d3d8rCONTAINER*>(obj->driverData);
  if (c && --c->refs <= 0) {
    if (c->pool) {
      if (c->pool->inUse) emptyPool(c->pool);
      clearPool(c->pool);
      c->pool->refill = 1;
    }
    vekPoolFree(g.containers, c);
  }
  obj->driverData = nullptr;
  return 0;
}

int _d3d8rObjShareCB(objINSTANCE* source, objINSTANCE* target, int32_t share) {
  if (!source || !target || source->faceCount <= 0 || target->faceCount <= 0 ||
      source->faceCount != target->faceCount || source->vertexCount != target->vertexCount || !source->driverData)
    return 0;
  if (share && target->driverData != source->driverData) {
    _d3d8rObjReleaseCB(target);
    auto* c = static_cast<d3d8rCONTAINER*>(source->driverData);
    ++c->refs;
    target->driverData = c;
  }
  return 1;
}

int _d3d8rShaderCB(int32_t code, objINSTANCE* obj, int32_t shader) {
  if (code < 0 || code > 3) return 0;
  if (!obj || code == 2) return 1;
  int32_t first = shader, last = shader;
  if (shader < 0) {
    first = 0;
    last = obj->shaderCount - 1;
  } else if (shader >= obj->shaderCount) {
    return 1;
  }
  for (int32_t s = first; s <= last; ++s) {
    if (code == 0) _d3d8rShaderChangeObjColor(obj, s);
    if (code == 1) _d3d8rShaderReselect(obj, s);
    if (code == 3) _d3d8rShaderRelease(obj, s);
  }
  return 1;
}

int _d3d8rShaderReselect(objINSTANCE* obj, int32_t shader) {
  const d3d8rPREPAREPOOL* p = d3d8rObjGetPrepared(obj);
  const int32_t before = p && shader < p->shaderCount ? p->shaders[shader].format : 0;
  _d3d8rShaderRelease(obj, shader);
  if (!_d3d8rShaderSelect(obj, shader)) return 0;
  if (_d3d8rVBFindVertexFormat(obj, shader) != before) rendObjMarkChanged(obj, D3D8R_CHG_RESELECTED);
  return 1;
}

void _d3d8rObjBatchCB(int32_t end) {
  if (end == 0) {
    g.batchMode = 1;
    ++g.batch;
  } else if (end == 1) {
    g.batchMode = 0;
  }
}

int32_t _d3d8rVBFindVertexFormat(const objINSTANCE* obj, int32_t shader) {
  if (!obj || shader < 0 || shader >= obj->shaderCount || !obj->shaders) return 0;
  int32_t n = 0, first = 0, count = 0;
  if (packetFaces(obj, obj->shaders[shader].firstPacket, &first, &count)) {
    const objFACE& face = obj->faces[first];
    txmROLES roles;
    if (face.textures && face.roles) txmSortMaterialTextures(face.layerCount, face.textures, face.roles, &roles);
    else roles.count = 0;
    n = int32_t(roles.count);
  }
  if (obj->renderFlags & D3D8R_RF_ENVDETAIL) return 15;
  if (n > 4) {
    vekError(
        "_d3d8rVBFindVertexFormat: ERROR: \"%s\": Can't assign more, than 4 textures (3, in case with EMAP'om) "
        "on matShader\n",
        obj->name);
    return 6;
  }
  if ((obj->flags & D3D8R_OBJ_ENVMAP) && _d3d8rEnvMapsOn()) {
    static const int32_t env[5] = {2, 7, 8, 9, 9};
    if (n == 4)
      vekError(
          "_d3d8rVBFindVertexFormat: ERROR: \"%s\": Can't assign more, than 3 textures on matShader with "
          "EMAP'om\n",
          obj->name);
    return env[n];
  }
  if (obj->flags & D3D8R_OBJ_LIT) return 10 + n;
  static const int32_t plain[5] = {1, 3, 4, 5, 6};
  return plain[n];
}

int32_t _d3d8rObjFindVertexFormat(const objINSTANCE* obj) {
  int32_t best = 0;
  for (int32_t s = 0; obj && s < obj->shaderCount; ++s) {
    int32_t f = _d3d8rVBFindVertexFormat(obj, s);
    if (f > best) best = f;
  }
  return best;
}

const d3d8rPREPAREPOOL* d3d8rObjGetPrepared(const objINSTANCE* obj) {
  const auto* c = obj ? static_cast<const d3d8rCONTAINER*>(obj->driverData) : nullptr;
  const d3d8rPREPAREPOOL* p = c ? c->pool : nullptr;
  return p && p->inUse && !p->refill && p->vb ? p : nullptr;
}

const d3d8rDRAWRUN* d3d8rObjPoolRuns(const d3d8rPREPAREPOOL* pool, int32_t shader, int32_t* count) {
  *count = 0;
  if (pool < g.pools || pool >= g.pools + D3D8R_POOLS) return nullptr;
  const std::vector<d3d8rDRAWRUN>& runs = g.runs[pool - g.pools];
  if (shader < 0 || size_t(shader) + 1 >= runs.size()) return nullptr;
  const d3d8rDRAWRUN begin = runs[size_t(shader)], end = runs[size_t(shader) + 1];
  if (begin > end || end > runs.size()) return nullptr;
  *count = int32_t(end - begin);
  return runs.data() + begin;
}

const d3d8rVFORMAT* d3d8rGetVertexFormat(int32_t index) {
  return index >= 1 && index < D3D8R_VFORMATS ? &kFormats[index] : nullptr;
}

void d3d8rObjGetStats(d3d8rOBJSTATS* out) {
  if (!out) return;
  *out = d3d8rOBJSTATS{g.allocatedBytes, g.usedBytes, 0, 0, 0, g.batch, g.batchMode};
  for (const d3d8rVBRECORD& r : g.vbs) out->vertexBuffers += r.buffer ? 1 : 0;
  for (const d3d8rIBRECORD& r : g.ibs) out->indexBuffers += r.buffer ? 1 : 0;
  for (const d3d8rPREPAREPOOL& p : g.pools) out->poolsInUse += p.inUse ? 1 : 0;
}
