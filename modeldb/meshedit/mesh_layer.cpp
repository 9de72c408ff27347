// Texture layers of faces (info types) and their UVs, the texture and shader
// numbers faces refer to, and binding those numbers and the skin bones to
// the nodes of the mesh's model.
#include <algorithm>
#include <unordered_map>

#include "modeldb/meshedit/meshedit_local.h"

// ---- Internal functions -----------------------------------------------------------------

namespace {

// Adds, finds and removes the texture layers of faces, reads and separates their UVs, searches and
// renumbers texture and shader numbers, and resolves those numbers and bone IDs to node pointers.
// Layers are keyed by code within a face, and both adding and removing go through
// modpMeshFaceFindInfoType. The numbers and the bound pointers are separate fields:
// modpMeshReplaceTexRef changes only numbers, so modpMeshSetTexPtr has to run after it before the
// pointers agree. The UV list belongs to the mesh and its entries can be shared between layers, so
// unsharing counts references from layers of other codes too.
constexpr uint32_t kBaseFirst = MOD_LAYER_BASE1, kBaseLast = MOD_LAYER_BASE9;
constexpr uint32_t kLightmapFirst = MOD_LAYER_LM1, kLightmapLast = MOD_LAYER_LM9;

// The face of the mesh that holds the layer, or null.
const modFACE* _layerFace(const modMESH* m, const modINFOTYPE* layer) {
  // The owner is found by address range, because the length of a layer's UV index array is the
  // corner count of its face. A copy of a layer record held outside the mesh therefore gives null.
  for (int32_t i = 0; i < m->faceCount; ++i) {
    const modFACE& f = m->faces[i];
    if (f.info && layer >= f.info && layer < f.info + f.infoCount) return &f;
  }
  return nullptr;
}

// Nodes of one kind of a model by ID, each looked up once.
class ByID {
 public:
  ByID(modOBJECT* model, uint32_t code) : model_(model), code_(code) {}
  modOBJECT* operator()(int32_t id) {
    if (!model_ || id == -1) return nullptr;
    // A failed lookup is stored as null too, so a missing ID is searched for once however many
    // faces use it. Entries are not refreshed, so a ByID must not be kept across changes to the
    // model's nodes.
    auto [it, fresh] = found_.try_emplace(id, nullptr);
    if (fresh) it->second = modFindID(model_, id, code_);
    return it->second;
  }

 private:
  modOBJECT* model_;
  uint32_t code_;
  std::unordered_map<int32_t, modOBJECT*> found_;
};

// Calls match(mesh, face index, layer or null) for each face reference to
// number in the mode's fields, in order; stops when it returns true.
template <class F>
modOBJECT* _forRefs(modOBJECT* start, uint32_t mode, int32_t number, F&& match) {
  for (modOBJECT* n : _mpPreOrder(start)) {
    modMESH* m = _mpMesh(n);
    if (!m) continue;
    for (int32_t i = 0; i < m->faceCount; ++i) {
      modFACE& f = m->faces[i];
      // With both mode bits set, a face's shader tag is tried before its layers, so a face that
      // matches both ways is reported first as a shader match with a null layer.
      if ((mode & MODP_TEX_SHADERS) && f.tag == number && match(m, i, nullptr)) return n;
      if (mode & MODP_TEX_LAYERS)
        for (int32_t l = 0; l < f.infoCount; ++l)
          if (f.info[l].texRef == number && match(m, i, &f.info[l])) return n;
    }
  }
  return nullptr;
}

}  // namespace

// ---- Public functions: layers -------------------------------------------------------------------

int modpFaceIsTextureBase(uint32_t code) { return code >= kBaseFirst && code <= kBaseLast ? 1 : 0; }

int modpFaceIsTextureLightmap(uint32_t code) { return code >= kLightmapFirst && code <= kLightmapLast ? 1 : 0; }

modINFOTYPE* modpMeshFaceFindInfoType(modOBJECT* mesh, int32_t face, uint32_t code) {
  modFACE* f = _mpFace(_mpMesh(mesh), face);
  if (!f) return nullptr;
  for (int32_t l = 0; l < f->infoCount; ++l)
    if (f->info[l].code == code) return &f->info[l];
  return nullptr;
}

modINFOTYPE* modpMeshFaceAddInfoType(modOBJECT* mesh, int32_t face, uint32_t code) {
  if (modINFOTYPE* layer = modpMeshFaceFindInfoType(mesh, face, code)) return layer;
  modFACE* f = _mpFace(_mpMesh(mesh), face);
  // infoCount rises only after the array has room, so a failed resize leaves the layer count
  // right.
  if (!f || !modMeshOwnFace(f) || !_mpResize(&f->info, int64_t{f->infoCount} + 1)) return nullptr;
  modINFOTYPE* layer = &f->info[f->infoCount++];
  *layer = modINFOTYPE{};
  // 0 would count as a node ID; -1 is the number ByID resolves to null without a search.
  layer->texRef = -1;
  layer->code = code;
  return layer;
}

int modpMeshFaceRemoveInfoType(modOBJECT* mesh, int32_t face, uint32_t code) {
  modFACE* f = _mpFace(_mpMesh(mesh), face);
  if (!modpMeshFaceFindInfoType(mesh, face, code) || !modMeshOwnFace(f)) return 0;
  // Looked up again after modMeshOwnFace, so that no layer pointer from before that call is used.
  modINFOTYPE* layer = modpMeshFaceFindInfoType(mesh, face, code);
  // The UV indices are freed before the last layer overwrites this record, or their pointer would
  // be lost. Layer order is not kept: removing the first of three leaves the third in front of the
  // second.
  vekFree(layer->uvIndex);
  *layer = f->info[--f->infoCount];
  if (f->infoCount == 0) {
    vekFree(f->info);
    f->info = nullptr;
  }
  return 1;
}

int modpMeshAddInfoType(modOBJECT* mesh, uint32_t code) {
  modMESH* m = _mpMesh(mesh);
  if (!m) return 0;
  // Faces before the failing one keep their new layer. Calling again is harmless, since a face
  // that has the layer just returns it.
  for (int32_t i = 0; i < m->faceCount; ++i)
    if (!modpMeshFaceAddInfoType(mesh, i, code)) return 0;
  return 1;
}

int32_t modpMeshRemoveInfoType(modOBJECT* mesh, uint32_t code) {
  modMESH* m = _mpMesh(mesh);
  if (!m) return 0;
  for (int32_t i = 0; i < m->faceCount; ++i) modpMeshFaceRemoveInfoType(mesh, i, code);
  return m->faceCount;
}

int modpMeshUnshareInfoTypeUVs(modOBJECT* mesh, uint32_t code) {
  modMESH* m = _mpMesh(mesh);
  if (!m) return 0;
  const uint32_t uvCount = static_cast<uint32_t>(m->uvCount > 0 ? m->uvCount : 0);
  // References to each entry from any layer; indices outside the list are left alone.
  std::vector<int32_t> refs(uvCount, 0);
  // fn receives a reference to the stored index, so the last walk can redirect a corner in place.
  // uvCount keeps the length from before the list grows, which bounds refs and left.
  auto forLayers = [&](bool codeOnly, auto&& fn) {
    for (int32_t i = 0; i < m->faceCount; ++i) {
      modFACE& f = m->faces[i];
      for (int32_t l = 0; l < f.infoCount; ++l) {
        modINFOTYPE& layer = f.info[l];
        if (!layer.uvIndex || (codeOnly && layer.code != code)) continue;
        for (int32_t c = 0; c < _mpCorners(&f); ++c)
          if (layer.uvIndex[c] < uvCount) fn(layer.uvIndex[c]);
      }
    }
  };
  forLayers(false, [&](uint32_t& i) { ++refs[i]; });
  // Every reference but the last one left to an entry takes a copy; counted
  // first, so the list grows once and nothing changes when it cannot.
  std::vector<int32_t> left = refs;
  int64_t copies = 0;
  // An entry used by three corners of this code counts 3, 2, 1: two copies, and the third corner
  // keeps the original. If one of the three belongs to another code, both corners of this code
  // take copies and the other layer keeps the entry.
  forLayers(true, [&](uint32_t& i) {
    if (left[i]-- > 1) ++copies;
  });
  if (copies == 0) return 1;
  if (!_mpResize(&m->uvs, int64_t{m->uvCount} + copies)) return 0;
  forLayers(true, [&](uint32_t& i) {
    // refs is read with the old index before i is overwritten. Each corner is visited once, so a
    // redirected index is not looked up in refs again.
    if (refs[i]-- > 1) {
      m->uvs[m->uvCount] = m->uvs[i];
      i = static_cast<uint32_t>(m->uvCount++);
    }
  });
  return 1;
}

int32_t modpFaceTexGetUV(const modOBJECT* mesh, const modINFOTYPE* layer, int32_t count, r2dV* out) {
  const modMESH* m = _mpMesh(mesh);
  if (!m || !layer || !layer->uvIndex || !out || count <= 0) return 0;
  const modFACE* f = _layerFace(m, layer);
  if (!f) return 0;
  const int32_t n = std::min(count, _mpCorners(f));
  // All indices are checked before the first write, so a bad one leaves out untouched.
  for (int32_t c = 0; c < n; ++c)
    if (!m->uvs || layer->uvIndex[c] >= static_cast<uint32_t>(m->uvCount)) return 0;
  for (int32_t c = 0; c < n; ++c) out[c] = m->uvs[layer->uvIndex[c]];
  return n;
}

int32_t modpFaceTexGetUV_R2DV(const modOBJECT* mesh, const modINFOTYPE* layer, int32_t count, r2dV* out) {
  return modpFaceTexGetUV(mesh, layer, count, out);
}

// ---- Public functions: references -------------------------------------------------------------------

modOBJECT* modpMeshFindTexRef(modOBJECT* start, uint32_t mode, int32_t number, int32_t* face) {
  return _forRefs(start, mode, number, [&](modMESH*, int32_t i, modINFOTYPE*) {
    if (face) *face = i;
    return true;
  });
}

modOBJECT* modpMeshFindTexRefEx(modOBJECT* start, uint32_t mode, int32_t number, void*, void*,
                                modINFOTYPE** layer) {
  return _forRefs(start, mode, number, [&](modMESH*, int32_t, modINFOTYPE* found) {
    if (layer) *layer = found;
    return true;
  });
}

int32_t modpMeshReplaceTexRef(modOBJECT* start, uint32_t mode, int32_t oldNumber, int32_t newNumber) {
  int32_t count = 0;
  // Returning false keeps the walk going through the whole subtree. Swapping numbers 3 and 7 takes
  // a spare number, because after replacing 3 by 7 the two groups can no longer be told apart.
  _forRefs(start, mode, oldNumber, [&](modMESH* m, int32_t i, modINFOTYPE* layer) {
    if (layer) layer->texRef = newNumber;
    else m->faces[i].tag = newNumber;
    ++count;
    return false;
  });
  return count;
}

// ---- Public functions: binding --------------------------------------------------------------------------

int modpMeshSetTexPtr(modOBJECT* start, uint32_t mode) {
  if (!start) return 0;
  _mpForMeshes(start, [&](modMESH* m) {
    // The caches are made anew for each mesh, since meshes below start can have different nearest
    // models. Without a model each lookup gives null, which clears old bindings.
    modOBJECT* model = modFindRoot(&m->obj, MOD_MODEL);
    ByID texture(model, MOD_GLBTEXTURE);
    ByID shader(model, MOD_MAT_SHADER);
    for (int32_t i = 0; i < m->faceCount; ++i) {
      modFACE& f = m->faces[i];
      if (mode & MODP_TEX_LAYERS)
        for (int32_t l = 0; l < f.infoCount; ++l) f.info[l].texture = texture(f.info[l].texRef);
      if (mode & MODP_TEX_SHADERS) f.shader = shader(f.tag);
    }
  });
  return 1;
}

void modpMeshSetWeightRef(modOBJECT* start) {
  _mpForMeshes(start, [](modMESH* m) {
    if (!m->weights) return;
    ByID bone(modFindRoot(&m->obj, MOD_MODEL), MOD_MESH);
    for (int32_t i = 0; i < m->vertCount; ++i) {
      modWEIGHT& w = m->weights[i];
      if (!w.boneIds || !w.bones) continue;
      // An ID that casts to -1 unbinds the influence, as ByID takes it for no reference.
      for (int32_t j = 0; j < w.boneCount; ++j) w.bones[j] = bone(static_cast<int32_t>(w.boneIds[j]));
    }
  });
}

void modpMeshClearWeightRef(modOBJECT* start) {
  _mpForMeshes(start, [](modMESH* m) {
    if (!m->weights) return;
    for (int32_t i = 0; i < m->vertCount; ++i) {
      modWEIGHT& w = m->weights[i];
      // A negative count is taken as 0, so the fill never gets an end before its start.
      if (w.bones) std::fill(w.bones, w.bones + std::max(w.boneCount, 0), nullptr);
    }
  });
}
