// Render object nodes: life cycle, links, clones sharing arrays, walks,
// searches, flag setters, query stamps, render packets and shader lists.
#include <cstring>

#include "core/framework/vek.h"
#include "engine/obj/obj_local.h"

// ---- State -----------------------------------------------------------------

namespace {

// The first call of objNextQueryStamp clears every stamp.
int32_t g_queryStamp = 2147483647;

constexpr uint32_t kCloneRequest = OBJ_SHARE_VERTEX_DATA | OBJ_SHARE_VERTICES | OBJ_SHARE_FACES;
constexpr uint32_t kCloneAlwaysShared = OBJ_SHARE_STRIPS | OBJ_SHARE_FACE_POOLS;

// ---- Internal functions ----------------------------------------------------

// A copy of `count` elements of `src` into a fresh block; null src or count
// 0 gives null with success.
template <typename T>
bool dupArray(T** dst, const T* src, int64_t count) {
  *dst = nullptr;
  if (!src || count <= 0) return true;
  void* block = vekMalloc(static_cast<size_t>(count) * sizeof(T));
  if (!block) return false;
  std::memcpy(block, src, static_cast<size_t>(count) * sizeof(T));
  *dst = static_cast<T*>(block);
  return true;
}

// `p` moved from the array at `from` to the one at `to` when it points into
// the first `count` entries of `from` (one past the end included).
template <typename T>
T* rebase(T* p, T* from, T* to, int64_t count) {
  if (!p || !from || !to || p < from || p > from + count) return p;
  return to + (p - from);
}

int32_t childCount(const objINSTANCE* node) {
  int32_t n = 0;
  const objINSTANCE* first = node->child;
  if (!first) return 0;
  const objINSTANCE* c = first;
  do {
    ++n;
    c = c->next;
  } while (c && c != first);
  return n;
}

int walk(objINSTANCE* node, objWALKCB cb, void* user, uint32_t skip) {
  if (!node || !cb) return 1;
  // Counted first: a callback may detach its child, and with it the ring's start.
  int32_t n = childCount(node);
  objINSTANCE* c = node->child;
  for (int32_t i = 0; i < n && c && c->parent == node; ++i) {
    objINSTANCE* next = c->next;
    if (!(c->flags & skip) && !cb(c, user)) return 0;
    c = next;
  }
  return 1;
}

void freeStrips(objSTRIPTABLE* strips) {
  if (!strips) return;
  vekFree(strips->strips);
  vekFree(strips);
}

// The arrays a clone owns copies of, copied from its source; the clone's
// pointers start as the source's and are replaced one by one, so a failure
// half way leaves only owned copies or borrowed arrays behind.
bool copyOwnedArrays(objINSTANCE* c, const objINSTANCE* src, uint32_t share) {
  const bool shareData = share & OBJ_SHARE_VERTEX_DATA;
  const bool shareVerts = share & (OBJ_SHARE_VERTEX_DATA | OBJ_SHARE_VERTICES);
  const bool shareFaces = share & OBJ_SHARE_FACES;
  if (!shareVerts) c->vertices = nullptr;
  if (!shareData) c->vertexNormals = nullptr, c->vertexColors = nullptr, c->uvs = nullptr;
  if (!shareFaces) c->faces = nullptr;
  c->faceNormals = nullptr;
  c->texturePool = nullptr;
  c->rolePool = nullptr;
  c->skinVertices = nullptr;
  c->skinWeights = nullptr;
  c->indices = nullptr;

  bool ok = true;
  if (!shareVerts) ok = ok && dupArray(&c->vertices, src->vertices, src->vertexCount);
  if (!shareData) {
    ok = ok && dupArray(&c->vertexNormals, src->vertexNormals, src->vertexCount);
    ok = ok && dupArray(&c->vertexColors, src->vertexColors, src->vertexCount);
    ok = ok && dupArray(&c->uvs, src->uvs, src->uvCount);
  }
  if (!shareFaces) ok = ok && dupArray(&c->faces, src->faces, src->faceCount);
  ok = ok && dupArray(&c->faceNormals, src->faceNormals, src->faceCount);
  ok = ok && dupArray(&c->texturePool, src->texturePool, src->layerTotal);
  ok = ok && dupArray(&c->rolePool, src->rolePool, src->layerTotal);
  ok = ok && dupArray(&c->skinVertices, src->skinVertices, src->vertexCount);
  ok = ok && dupArray(&c->skinWeights, src->skinWeights, src->skinWeightCount);
  ok = ok && dupArray(&c->indices, src->indices, src->indexCount);
  if (!ok) return false;

  // Shared faces keep pointing into the source's pools: moving them would
  // change the source's faces too.
  if (!shareFaces && c->faces) {
    for (int32_t i = 0; i < c->faceCount; ++i) {
      objFACE& f = c->faces[i];
      f.textures = rebase(f.textures, src->texturePool, c->texturePool, src->layerTotal);
      f.roles = rebase(f.roles, src->rolePool, c->rolePool, src->layerTotal);
    }
  }
  if (c->skinVertices) {
    for (int32_t i = 0; i < c->vertexCount; ++i) {
      objSKINVERTEX& v = c->skinVertices[i];
      v.first = rebase(v.first, src->skinWeights, c->skinWeights, src->skinWeightCount);
    }
  }
  return true;
}

objINSTANCE* cloneNode(objINSTANCE* src, uint32_t share, int recursive, objINSTANCE* parent) {
  objINSTANCE* c = static_cast<objINSTANCE*>(vekMalloc(sizeof(objINSTANCE)));
  if (!c) return nullptr;
  *c = *src;
  c->shareFlags = (share & kCloneRequest) | kCloneAlwaysShared;
  c->parent = nullptr;
  c->child = nullptr;
  c->prev = c->next = c;
  c->shaderCount = 0;
  c->shaders = nullptr;
  c->packetCount = 0;
  c->packets = nullptr;
  c->driverData = nullptr;
  c->faceShapes = nullptr;
  c->aux = nullptr;
  c->faceMatrices = nullptr;
  c->invFaceMatrices = nullptr;
  c->faceEdges = nullptr;
  if (!copyOwnedArrays(c, src, share)) {
    objFreeData(c);
    vekFree(c);
    return nullptr;
  }
  if (parent) objAttach(parent, c);
  if (!objBuildRenderPackets(c, 0))
    vekLogPrintf(8, "_objCreateInstance(): ERROR: mesh \"%s\" can't generate packets\n", c->name);
  else if (!objBuildShaderList(c))
    vekLogPrintf(8, "_objCreateInstance(): ERROR: mesh \"%s\" can't generate shaders\n", c->name);
  if (!recursive || !src->child) return c;
  // Attaching puts each child first, behind the one attached before it; taking
  // the source's children from its second one round to its first keeps their
  // walk order in the clone.
  objINSTANCE* first = src->child;
  objINSTANCE* s = first->next;
  int32_t n = childCount(src);
  for (int32_t i = 0; i < n; ++i, s = s->next) {
    if (!cloneNode(s, share, recursive, c)) {
      objDestroy(c);
      return nullptr;
    }
  }
  return c;
}

bool sameRun(const objFACE& a, const objFACE& b) {
  if (a.material != b.material || a.layerCount != b.layerCount) return false;
  for (int32_t l = 0; l < a.layerCount; ++l) {
    const txmTEXTURE* ta = a.textures ? a.textures[l] : nullptr;
    const txmTEXTURE* tb = b.textures ? b.textures[l] : nullptr;
    if (ta != tb) return false;
  }
  return true;
}

// Packets of kind 0 (one per run of like faces) or, with a strip table, of
// kind 2; with `out` null only counted.
int32_t fillPackets(objINSTANCE* node, bool strips, objPACKET* out) {
  int32_t n = 0;
  auto put = [&](int32_t kind, int32_t first, int32_t count) {
    if (out) out[n] = objPACKET{kind, first, count, node, {0, 0}};
    ++n;
  };
  if (strips) {
    for (int32_t i = 0; i < node->strips->count; ++i) put(OBJ_PACKET_STRIP, i, node->strips->strips[i].faceCount);
    return n;
  }
  int32_t start = 0;
  for (int32_t i = 1; i <= node->faceCount; ++i) {
    if (i == node->faceCount || !sameRun(node->faces[i - 1], node->faces[i])) {
      put(OBJ_PACKET_FACES, start, i - start);
      start = i;
    }
  }
  return n;
}

int32_t fillShaders(objINSTANCE* node, objSHADER* out) {
  int32_t n = 0;
  for (int32_t i = 0; i < node->packetCount; ++i) {
    int32_t face = objRenderPacketGetFace(&node->packets[i]);
    if (face < 0 || face >= node->faceCount) {
      vekLogPrintf(8, "objBuildShaderList: ERROR: can't find start face for render packet #%d\n", i);
      return -1;
    }
    if (out) out[n] = objSHADER{node->faces[face].material, i, 1, node, 0, nullptr};
    ++n;
  }
  return n;
}

}  // namespace

// ---- Shared internals --------------------------------------------------------

int _objVisitCB(objINSTANCE* node, bool all, objWALKCB fn, void* user) {
  if (!fn(node, user)) return 0;
  struct Ctx {
    bool all;
    objWALKCB fn;
    void* user;
  } ctx{all, fn, user};
  objWALKCB next = [](objINSTANCE* child, void* c) -> int {
    Ctx* x = static_cast<Ctx*>(c);
    return _objVisitCB(child, x->all, x->fn, x->user);
  };
  return all ? objForAllChild(node, next, &ctx) : objForAllVisibleChild(node, next, &ctx);
}

bool _objFaceOk(const objINSTANCE* node, const objFACE* face) {
  if (face->vertexCount < 3 || face->vertexCount > R3D_POLY_MAX || !face->vertices || !node->vertices)
    return false;
  for (int32_t j = 0; j < face->vertexCount; ++j)
    if (face->vertices[j] >= node->vertexCount) return false;
  return true;
}

int32_t _objPositionCount(const objINSTANCE* node) {
  if (!node->vertices || node->vertexCount <= 0) return 0;
  return node->indices && node->indexCount > 0 ? node->indexCount : node->vertexCount;
}

const r3dV* _objPosition(const objINSTANCE* node, int32_t i) {
  if (node->indices && node->indexCount > 0) {
    uint16_t k = node->indices[i];
    return k < node->vertexCount ? &node->vertices[k] : nullptr;
  }
  return &node->vertices[i];
}

r3dV _objToWorld(const objINSTANCE* node, const r3dV* p) {
  if (node->flags & OBJ_WORLD_VERTICES) return *p;
  r3dV out;
  r3dMTransformPoint(p, &out, &node->world);
  return out;
}

// ---- Life cycle and links -------------------------------------------------

objINSTANCE* objCreate() {
  objINSTANCE* node = static_cast<objINSTANCE*>(vekCalloc(1, sizeof(objINSTANCE)));
  if (!node) return nullptr;
  node->world = r3dMIdentity;
  node->local = r3dMIdentity;
  node->prev = node->next = node;
  node->layerMask = 0xFFFFFFFFu;
  node->boundVolume = -1;
  node->color = 0xFFFFFFFFu;
  node->shadowReceiver = -1;
  return node;
}

void objAttach(objINSTANCE* parent, objINSTANCE* child) {
  if (!parent || !child || parent == child) return;
  // A node sits in one ring only; attaching it again moves it.
  if (child->parent) objDetach(child);
  objINSTANCE* first = parent->child;
  if (first) {
    child->prev = first;
    child->next = first->next;
    first->next->prev = child;
    first->next = child;
  } else {
    child->prev = child->next = child;
  }
  parent->child = child;
  child->parent = parent;
}

void objDetach(objINSTANCE* node) {
  if (!node) return;
  objINSTANCE* parent = node->parent;
  if (parent) {
    if (node->next == node) parent->child = nullptr;
    else if (parent->child == node) parent->child = node->next;
  }
  node->prev->next = node->next;
  node->next->prev = node->prev;
  node->prev = node->next = node;
  node->parent = nullptr;
}

int objDestroy(objINSTANCE* node) {
  if (!node) return 1;
  while (node->child) objDestroy(node->child);
  objDetach(node);
  objFreeData(node);
  vekFree(node);
  return 1;
}

void objFreeData(objINSTANCE* node) {
  if (!node) return;
  const uint32_t s = node->shareFlags;
  if (!(s & (OBJ_SHARE_VERTEX_DATA | OBJ_SHARE_VERTICES))) vekFree(node->vertices);
  node->vertices = nullptr;
  if (!(s & OBJ_SHARE_VERTEX_DATA)) {
    vekFree(node->vertexNormals);
    vekFree(node->vertexColors);
    vekFree(node->uvs);
  }
  node->vertexNormals = nullptr;
  node->vertexColors = nullptr;
  node->uvs = nullptr;
  if (!(s & OBJ_SHARE_FACES)) vekFree(node->faces);
  node->faces = nullptr;
  if (!(s & OBJ_SHARE_SKIN)) {
    vekFree(node->skinVertices);
    vekFree(node->skinWeights);
  }
  node->skinVertices = nullptr;
  node->skinWeights = nullptr;
  if (!(s & OBJ_SHARE_STRIPS)) freeStrips(node->strips);
  node->strips = nullptr;
  if (!(s & OBJ_SHARE_FACE_POOLS)) {
    vekFree(node->faceVertexPool);
    vekFree(node->faceUvPool);
  }
  node->faceVertexPool = nullptr;
  node->faceUvPool = nullptr;
  if (node->faceShapes) {
    for (int32_t i = 0; i < node->faceCount; ++i) shpFreeArrays(&node->faceShapes[i]);
    vekFree(node->faceShapes);
    node->faceShapes = nullptr;
  }
  void** owned[] = {reinterpret_cast<void**>(&node->faceNormals),
                    reinterpret_cast<void**>(&node->texturePool),
                    reinterpret_cast<void**>(&node->rolePool),
                    reinterpret_cast<void**>(&node->indices),
                    &node->aux,
                    reinterpret_cast<void**>(&node->faceMatrices),
                    reinterpret_cast<void**>(&node->invFaceMatrices),
                    &node->faceEdges,
                    reinterpret_cast<void**>(&node->packets),
                    reinterpret_cast<void**>(&node->shaders)};
  for (void** p : owned) {
    vekFree(*p);
    *p = nullptr;
  }
  node->packetCount = 0;
  node->shaderCount = 0;
}

objINSTANCE* objCreateInstance(objINSTANCE* tree, uint32_t share, int recursive) {
  if (!tree) return nullptr;
  return cloneNode(tree, share, recursive, nullptr);
}

// ---- Walks ------------------------------------------------------------------

int objForAllVisibleChild(objINSTANCE* node, objWALKCB cb, void* user) {
  return walk(node, cb, user, OBJ_HIDDEN | OBJ_ZERO_SCALE);
}

int objForAllChild(objINSTANCE* node, objWALKCB cb, void* user) { return walk(node, cb, user, 0); }

// ---- Searches and flags -------------------------------------------------------

namespace {

objINSTANCE* findFirst(objINSTANCE* node, bool all, bool (*match)(const objINSTANCE*, const void*),
                       const void* key) {
  if (!node || !key) return nullptr;
  objINSTANCE* found = nullptr;
  _objVisit(node, all, [&](objINSTANCE* n) {
    if (!match(n, key)) return 1;
    found = n;
    return 0;
  });
  return found;
}

bool matchName(const objINSTANCE* n, const void* key) {
  return std::strncmp(n->name, static_cast<const char*>(key), OBJ_NAME_SIZE) == 0;
}

bool matchPrefix(const objINSTANCE* n, const void* key) {
  const char* prefix = static_cast<const char*>(key);
  return std::strncmp(n->name, prefix, std::strlen(prefix)) == 0;
}

bool matchId(const objINSTANCE* n, const void* key) { return n->id == *static_cast<const int32_t*>(key); }

}  // namespace

objINSTANCE* objFindName(objINSTANCE* node, const char* name) { return findFirst(node, false, matchName, name); }
objINSTANCE* objFindNamePrefix(objINSTANCE* node, const char* prefix) {
  return findFirst(node, false, matchPrefix, prefix);
}
objINSTANCE* objFindID(objINSTANCE* node, int32_t id) { return findFirst(node, false, matchId, &id); }
objINSTANCE* objFindNameAll(objINSTANCE* node, const char* name) { return findFirst(node, true, matchName, name); }
objINSTANCE* objFindIDAll(objINSTANCE* node, int32_t id) { return findFirst(node, true, matchId, &id); }

void objSetFlagsTree(objINSTANCE* node, uint32_t bits) {
  _objForTree(node, false, [&](objINSTANCE* n) { n->flags |= bits; });
}

void objClearFlagsTree(objINSTANCE* node, uint32_t bits) {
  _objForTree(node, false, [&](objINSTANCE* n) { n->flags &= ~bits; });
}

void objSetRenderFlagsTree(objINSTANCE* node, uint32_t bits) {
  _objForTree(node, false, [&](objINSTANCE* n) { n->renderFlags |= bits; });
}

void objSetExFlagsTree(objINSTANCE* node, uint32_t bits) {
  _objForTree(node, true, [&](objINSTANCE* n) { n->exFlags |= bits; });
}

void objSetBlendTree(objINSTANCE* node, int32_t mode, uint32_t alpha) {
  _objForTree(node, false, [&](objINSTANCE* n) {
    uint32_t base = n->renderFlags & ~OBJ_RF_BLEND_BITS;
    switch (mode) {
      case 1: n->renderFlags = base | 0x103; break;
      case 2: n->renderFlags = base | 0x105; break;
      case 3: n->renderFlags = base | 0x121; break;
      default: n->renderFlags = 0; break;
    }
    n->color = (n->color & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24);
  });
}

void objSetColorTree(objINSTANCE* node, uint32_t color) {
  _objForTree(node, false, [&](objINSTANCE* n) {
    n->color = color;
    n->renderFlags |= OBJ_RF_CHANGED;
  });
}

int objNextQueryStamp(objINSTANCE* level, int32_t limit) {
  if (g_queryStamp < limit) {
    ++g_queryStamp;
    return 1;
  }
  g_queryStamp = 1;
  objClearQueryStamps(level);
  return 0;
}

int32_t objGetQueryStamp() { return g_queryStamp; }

void objClearQueryStamps(objINSTANCE* level) {
  _objForTree(level, false, [](objINSTANCE* n) { n->queryStamp = 0; });
}

// ---- Packets and shaders --------------------------------------------------------

int objBuildRenderPackets(objINSTANCE* node, int strips) {
  if (!node) return 0;
  vekFree(node->packets);
  node->packets = nullptr;
  node->packetCount = 0;
  if (node->faceCount <= 0 || !node->faces || node->vertexCount <= 0) return 1;
  const bool useStrips = strips && node->strips && node->strips->strips && node->strips->count > 0;
  int32_t n = fillPackets(node, useStrips, nullptr);
  objPACKET* packets = static_cast<objPACKET*>(vekCalloc(static_cast<size_t>(n), sizeof(objPACKET)));
  if (!packets) return 0;
  fillPackets(node, useStrips, packets);
  node->packets = packets;
  node->packetCount = n;
  return 1;
}

int objBuildShaderList(objINSTANCE* node) {
  if (!node) return 0;
  vekFree(node->shaders);
  node->shaders = nullptr;
  node->shaderCount = 0;
  if (node->faceCount <= 0 || !node->faces || node->vertexCount <= 0 || node->packetCount <= 0) return 1;
  int32_t n = fillShaders(node, nullptr);
  if (n < 0) return 0;
  objSHADER* shaders = static_cast<objSHADER*>(vekCalloc(static_cast<size_t>(n), sizeof(objSHADER)));
  if (!shaders) return 0;
  if (fillShaders(node, shaders) != n) {
    vekLogPrintf(8, "objBuildShaderList: ERROR: wrong number of given objects\n");
    vekFree(shaders);
    return 0;
  }
  node->shaders = shaders;
  node->shaderCount = n;
  return 1;
}

int32_t objRenderPacketGetFace(const objPACKET* packet) {
  if (!packet) return -1;
  switch (packet->kind) {
    case 0:
    case 1: return packet->first;
    case OBJ_PACKET_STRIP: {
      const objSTRIPTABLE* t = packet->owner ? packet->owner->strips : nullptr;
      if (!t || !t->strips || packet->first < 0 || packet->first >= t->count) {
        vekLogPrintf(8, "objRenderPacketGetFace: ERROR: Can't find any stripe info...\n");
        return -1;
      }
      return t->strips[packet->first].firstFace;
    }
    default: vekLogPrintf(8, "objRenderPacketGetFace: ERROR: unknown renderPacket type\n"); return -1;
  }
}
