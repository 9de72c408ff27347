// Mesh to render object: the options, the texture list and the conversion of
// one 'MESH' node with its faces, layers and skin.
#include <cmath>
#include <cstring>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "engine/mod2/mod2.h"
#include "engine/mod2/mod2_local.h"
#include "engine/txm/txm.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"
#include "modeldb/mod_kinds.h"

namespace {

// Process-wide state. mod2ConvertObj returns null while g_options is 0 or g_callback is null, so
// both setters must have run before the first mesh is converted. g_errors only grows until
// mod2ResetErrorCount clears it.
uint32_t g_options = 0;
mod2CONVERTCB g_callback = nullptr;
int32_t g_errors = 0;

constexpr int32_t kMaxCorners = 4;
// A box lower than kThin is grown by kGrow. kGrow is also the least height a prism may have before
// it is inflated.
constexpr float kThin = 0.010001f;
constexpr float kGrow = 0.01f;

modMESH* asMesh(modOBJECT* node) { return reinterpret_cast<modMESH*>(node); }

// Callers pass null for unused slots and for allocations that failed, so this relies on vekFree
// accepting null.
void freeArrays(void* a, void* b, void* c, void* d) {
  vekFree(a);
  vekFree(b);
  vekFree(c);
  vekFree(d);
}

// A face is usable when it has at most four corners and every vertex index
// lies in the mesh.
bool faceVertsValid(const modMESH* m, const modFACE& f, int32_t vertCount) {
  // A face without corners passes even when it has no index array. The corner limit is not tested
  // here: convertFace refuses more than kMaxCorners, and that ends the whole mesh instead of
  // skipping the face.
  if (f.cornerCount < 0 || (f.cornerCount > 0 && !f.vertIndex)) return false;
  for (int32_t j = 0; j < f.cornerCount; ++j)
    if (f.vertIndex[j] >= static_cast<uint32_t>(vertCount)) return false;
  (void)m;
  return true;
}

// The caller has already ruled out a null uvIndex. A texRef of -1 means no texture and needs no
// list; other values must lie in the list, so with a count of 3 the references 0 to 2 pass, 3
// fails, and without a list only -1 passes.
bool layerValid(const modINFOTYPE& l, int32_t corners, int32_t uvCount, const mod2TEXLIST* list) {
  for (int32_t j = 0; j < corners; ++j)
    if (l.uvIndex[j] >= static_cast<uint32_t>(uvCount)) return false;
  if (l.texRef == -1) return true;
  return list && l.texRef >= 0 && l.texRef < list->count;
}

// Write positions in the four pools, carried from one convertFace call to the next. Each face
// moves them past the room that convertFaces counted for it.
struct FaceState {
  uint16_t* corners;
  uint16_t* uvs;
  txmTEXTURE** textures;
  int32_t* roles;
};

// One face into the next object face; false ends the conversion.
bool convertFace(objINSTANCE* o, const modMESH* m, int32_t index, const modFACE& f, const mod2TEXLIST* list,
                 FaceState& s, objFACE& out, int32_t uvCount) {
  if (f.cornerCount > kMaxCorners) {
    vekError("_mod2ConvertFace: ERROR: mesh \"%s\" too many vertices in face #%d", o->name, index);
    return false;
  }
  out.vertexCount = static_cast<uint8_t>(f.cornerCount);
  out.vertices = s.corners;
  // Narrowing to 16 bits loses nothing: the index is below the vertex count, which mod2ConvertObj
  // has limited to MOD_MESH_MAX.
  for (int32_t j = 0; j < f.cornerCount; ++j) s.corners[j] = static_cast<uint16_t>(f.vertIndex[j]);
  s.corners += f.cornerCount;
  out.material = static_cast<uint32_t>(f.tag);
  // This must match the count used in the sizing pass of convertFaces, or the positions would run
  // past the pools.
  const int32_t layers = f.info ? f.infoCount : 0;
  // infoCount includes layers that get skipped and is the row width of the UV block; layerCount,
  // set at the end, says how many columns are filled.
  out.infoCount = static_cast<uint8_t>(layers);
  out.uvs = s.uvs;
  out.textures = s.textures;
  out.roles = s.roles;
  int32_t done = 0;
  for (int32_t i = 0; i < layers; ++i) {
    const modINFOTYPE& l = f.info[i];
    // A layer without UV indices is passed over silently and not counted as an error.
    if (!l.uvIndex) continue;
    if (!layerValid(l, f.cornerCount, uvCount, list)) {
      vekWarning("mod2ConvertObj(): mesh \"%s\" face %d layer %d has a bad texture or UV index", m->obj.name,
                 index, i);
      ++g_errors;
      continue;
    }
    int32_t role = 0;
    // A layer code without a texture role is logged and skipped, but does not raise g_errors.
    if (!txmGetTextureRole(l.code, &role)) {
      vekLogPrintf(9,
                   "_mod2ConvertFace: ERROR: mesh \"%s\" can't convert texInfoType (obj=%s, face=%d, indUV=%d)\n",
                   m->obj.name, o->name, index, i);
      continue;
    }
    out.textures[done] = l.texRef == -1 ? nullptr : list->textures[l.texRef];
    out.roles[done] = role;
    // UV indices are stored corner by corner, one column per layer. With 3 corners and 2 layers,
    // corner 2 of layer 1 goes to 2 * 2 + 1 = 5. If layer 0 was skipped, layer 1 moves to column 0
    // and the row width stays 2.
    for (int32_t j = 0; j < f.cornerCount; ++j) out.uvs[j * layers + done] = static_cast<uint16_t>(l.uvIndex[j]);
    ++done;
  }
  out.layerCount = static_cast<uint8_t>(done);
  // The positions advance by the room reserved, not by the layers filled, so the next face starts
  // where the sizing pass expects it.
  s.uvs += static_cast<size_t>(f.cornerCount) * layers;
  s.textures += layers;
  s.roles += layers;
  return true;
}

// Faces with a bad vertex index are left out (warned and counted); the pools
// are sized from the faces kept.
bool convertFaces(objINSTANCE* o, modMESH* m, const mod2TEXLIST* list) {
  // A mesh without faces is not a failure; the object simply gets no face pools.
  if (m->faceCount <= 0 || !m->faces) return true;
  // The mesh may have handed its arrays over already: count what the object holds.
  const int32_t vertCount = o->vertexCount;
  const int32_t uvCount = o->uvCount;
  // Remembers the verdict of the first pass, so that sizing and filling agree on which faces are
  // kept.
  auto* keep = static_cast<uint8_t*>(vekCalloc(static_cast<size_t>(m->faceCount), 1));
  if (!keep) return false;
  int64_t corners = 0, layers = 0, uvs = 0;
  int32_t kept = 0;
  for (int32_t i = 0; i < m->faceCount; ++i) {
    const modFACE& f = m->faces[i];
    if (!faceVertsValid(m, f, vertCount)) {
      vekWarning("mod2ConvertObj(): mesh \"%s\" face %d has a bad vertex index", m->obj.name, i);
      ++g_errors;
      continue;
    }
    keep[i] = 1;
    ++kept;
    const int32_t n = f.info ? f.infoCount : 0;
    // A triangle with 2 layers adds 3 corners, 2 layers and 3 * 2 = 6 UV indices.
    corners += f.cornerCount;
    layers += n;
    uvs += static_cast<int64_t>(f.cornerCount) * n;
  }
  // The spare entry keeps each request above zero bytes when no face was kept, so a null result
  // can be read as lack of memory.
  auto* faces = static_cast<objFACE*>(vekCalloc(static_cast<size_t>(kept) + 1, sizeof(objFACE)));
  auto* normals = static_cast<r3dV*>(vekCalloc(static_cast<size_t>(kept) + 1, sizeof(r3dV)));
  auto* cornerPool = static_cast<uint16_t*>(vekCalloc(static_cast<size_t>(corners) + 1, sizeof(uint16_t)));
  auto* uvPool = static_cast<uint16_t*>(vekCalloc(static_cast<size_t>(uvs) + 1, sizeof(uint16_t)));
  auto* texPool = static_cast<txmTEXTURE**>(vekCalloc(static_cast<size_t>(layers) + 1, sizeof(txmTEXTURE*)));
  auto* rolePool = static_cast<int32_t*>(vekCalloc(static_cast<size_t>(layers) + 1, sizeof(int32_t)));
  if (!faces || !normals || !cornerPool || !uvPool || !texPool || !rolePool) {
    vekError("_mod2ConvertFaces(): ERROR: mesh \"%s\" Not enough memory to create object's face list\n",
             m->obj.name);
    // The pools do not belong to the object yet, so they must be freed here. Once assigned below
    // they stay with it, and after a later failure mod2ConvertObj destroys the object.
    freeArrays(faces, normals, cornerPool, uvPool);
    freeArrays(texPool, rolePool, keep, nullptr);
    return false;
  }
  o->faces = faces;
  o->faceNormals = normals;
  o->faceVertexPool = cornerPool;
  o->faceUvPool = uvPool;
  o->texturePool = texPool;
  o->rolePool = rolePool;
  o->faceVertexTotal = static_cast<int32_t>(corners);
  o->faceUvTotal = static_cast<int32_t>(uvs);
  o->layerTotal = static_cast<int32_t>(layers);
  FaceState s{cornerPool, uvPool, texPool, rolePool};
  int32_t at = 0;
  bool ok = true;
  for (int32_t i = 0; i < m->faceCount && ok; ++i) {
    if (!keep[i]) continue;
    // Normals run parallel to the kept faces, not to the mesh's: if face 1 of three is dropped,
    // mesh face 2 lands in slot 1.
    normals[at] = m->faces[i].normal;
    ok = convertFace(o, m, i, m->faces[i], list, s, faces[at], uvCount);
    ++at;
  }
  o->faceCount = at;
  vekFree(keep);
  return ok;
}

// Without MOD2_OPT_COPY_VERTS the mesh loses its array, so converting the same mesh again gives an
// object without vertices, and its faces with corners are then dropped and counted.
bool takeVertices(objINSTANCE* o, modMESH* m) {
  const bool copy = (g_options & MOD2_OPT_COPY_VERTS) != 0;
  const int32_t n = m->verts ? m->vertCount : 0;
  if (n > 0) {
    if (copy) {
      o->vertices = static_cast<r3dV*>(vekMalloc(sizeof(r3dV) * static_cast<size_t>(n)));
      if (!o->vertices) return false;
      std::memcpy(o->vertices, m->verts, sizeof(r3dV) * static_cast<size_t>(n));
    } else {
      o->vertices = m->verts;
      m->verts = nullptr;  // the count stays: the weights are sized by it
    }
    o->vertexCount = n;
  }
  // The colour array is made even for a mesh without vertices; the extra entry keeps the request
  // above zero bytes.
  o->vertexColors = static_cast<uint32_t*>(vekMalloc(sizeof(uint32_t) * (static_cast<size_t>(n) + 1)));
  if (!o->vertexColors) return false;
  for (int32_t i = 0; i < n; ++i) o->vertexColors[i] = 0xFFFFFFFFu;
  return true;
}

// Here the mesh's count is cleared along with its pointer, unlike the vertex count, which
// convertSkin still needs.
bool takeUVs(objINSTANCE* o, modMESH* m) {
  const int32_t n = m->uvs ? m->uvCount : 0;
  if (n > 0) {
    if (g_options & MOD2_OPT_COPY_VERTS) {
      o->uvs = static_cast<r2dV*>(vekMalloc(sizeof(r2dV) * static_cast<size_t>(n)));
      if (!o->uvs) return false;
      std::memcpy(o->uvs, m->uvs, sizeof(r2dV) * static_cast<size_t>(n));
    } else {
      o->uvs = m->uvs;
      m->uvs = nullptr;
      m->uvCount = 0;
    }
    o->uvCount = n;
  } else if (o->vertexCount > 0 && m->faceCount > 0) {
    // Drawing code reads a UV pair per corner; give it one zero pair.
    o->uvs = static_cast<r2dV*>(vekCalloc(1, sizeof(r2dV)));
    if (!o->uvs) return false;
    // The count stays 0 although one pair exists, so layerValid still rejects the layers of faces
    // with corners.
    o->uvCount = 0;
  }
  return true;
}

// Only the height is tested. A flat box with miny and maxy both 2 has height 0 and is inflated by
// 0.01; one 0.02 high stays as it is.
void setBounds(objINSTANCE* o, const modMESH* m) {
  o->box = m->box;
  if (o->box.maxy - o->box.miny < kThin) r3dBBoxInflate(&o->box, kGrow);
}

// A mesh marked MOD_MESH_STX_NOBBOX passes without prism, sphere or their flags. Other meshes need
// both; the prism is tested first, so a mesh lacking both reports MOD2_ERR_NO_PRISM.
bool takePrismSphere(objINSTANCE* o, const modMESH* m) {
  if (m->obj.exState & MOD_MESH_STX_NOBBOX) return true;
  if (!(m->obj.exState & MOD_MESH_STX_PRISM)) {
    vekErrorCode = MOD2_ERR_NO_PRISM;
    vekError("mod2ConvertObj(): ERROR: mesh \"%s\" has no BPrizm\n", m->obj.name);
    return false;
  }
  if (!(m->obj.exState & MOD_MESH_STX_SPHERE)) {
    vekErrorCode = MOD2_ERR_NO_SPHERE;
    vekError("mod2ConvertObj(): ERROR: mesh \"%s\" has no BSphere\n", m->obj.name);
    return false;
  }
  o->prism = m->prism;
  o->sphere = m->sphere;
  o->flags |= OBJ_HAS_PRISM | OBJ_HAS_SPHERE;
  if (!r3dBPrizmIsValid(&o->prism) || o->prism.ymax - o->prism.ymin < kGrow)
    r3dBPrizmInflate(&o->prism, kGrow, kGrow, kGrow);
  return true;
}

// smallScale is true when r3dMComposeTRS returned 0 for the mesh's transform; the object is hidden
// only if the mesh is also marked MOD_MESH_STX_NOBBOX. A missing MOD_ST_VISIBLE is reported, but
// the conversion goes on.
void setStateFlags(objINSTANCE* o, const modMESH* m, bool smallScale) {
  const uint32_t ex = m->obj.exState;
  if (smallScale && (ex & MOD_MESH_STX_NOBBOX)) o->flags |= OBJ_HIDDEN;
  if (ex & 0x4000) o->flags |= 0x83;
  if (ex & 0x20000) o->flags |= 0x200000;
  if (ex & 0x200) o->flags |= 0x80000;
  if (!(m->obj.state & MOD_ST_VISIBLE))
    vekError("mod2ConvertObj(): WARNING: mesh \"%s\" has no MOD_ST_VISIBLE flag\n", m->obj.name);
}

}  // namespace

// ---- Options ------------------------------------------------------------------------

void mod2SetOptions(uint32_t options) { g_options = options; }
uint32_t mod2GetOptions() { return g_options; }
void mod2SetConvertCallback(mod2CONVERTCB callback) { g_callback = callback; }
int32_t mod2GetErrorCount() { return g_errors; }
void mod2ResetErrorCount() { g_errors = 0; }
void _mod2CountError() { ++g_errors; }

// ---- Texture list -------------------------------------------------------------------

int mod2MakeTexList(modOBJECT* model, mod2TEXLIST* list) {
  // The list is emptied before anything can fail. A null model then gives 0, while a model without
  // textures gives 1 and an empty list.
  if (!list) return 0;
  *list = {};
  if (!model) return 0;
  const int32_t n = modGetNObjects(model, MOD_GLBTEXTURE);
  if (n <= 0) return 1;
  list->textures = static_cast<txmTEXTURE**>(vekCalloc(static_cast<size_t>(n), sizeof(txmTEXTURE*)));
  if (!list->textures) {
    vekErrorCode = MOD2_ERR_MEMORY;
    vekError("Not enough mermory to create temporary list");
    return 0;
  }
  list->count = n;
  for (int32_t i = 0; i < n; ++i) {
    // The IDs must run without a gap: for three nodes numbered 0, 1 and 3 the search for 2 fails
    // and the whole list is given up.
    modOBJECT* node = modFindID(model, i, MOD_GLBTEXTURE | MODF_SHALLOW);
    if (!node) {
      vekError("FATAL: texture ID list error");
      mod2FreeTexList(list);
      return 0;
    }
    txmTEXTURE* t = txmFind(node->name);
    if (!t) {
      // The slot stays null instead of being closed up, so positions in the list still equal the
      // IDs that faces refer to.
      vekWarning("Warning! Can't add texture to list");
      continue;
    }
    list->textures[i] = t;
    reinterpret_cast<modGLBTEXTURE*>(node)->texture = t;
    // Flags are only added, so a texture shared by several models keeps what an earlier one set.
    const uint32_t ex = node->exState;
    if (ex & 0x04) t->flags |= 0x01;
    if (ex & 0x08) t->flags |= 0x02;
    if (ex & 0x1000) t->flags |= 0x10;
    if (ex & 0x80000) t->flags |= 0x400;
  }
  return 1;
}

// Frees the array but not the textures, which the texture manager found. Emptying the list makes a
// second call harmless; mod2MakeProto relies on this when it fails after its list was already
// freed.
void mod2FreeTexList(mod2TEXLIST* list) {
  if (!list) return;
  vekFree(list->textures);
  *list = {};
}

// ---- Skin ---------------------------------------------------------------------------

int _mod2BindMatrix(const modOBJECT* mesh, r3dM* out) {
  *out = r3dMIdentity;
  // Climbs from the mesh to the root and multiplies each MESH node's bind matrix on the right: a
  // mesh A under B gives A * B. Nodes of other kinds add nothing but do not stop the climb. The
  // product goes through a temporary so that out is not source and target at once.
  for (const modOBJECT* n = mesh; n; n = n->parent) {
    if (n->kind != MOD_MESH) continue;
    const auto* m = reinterpret_cast<const modMESH*>(n);
    r3dM b, product;
    r3dMComposeTRS(m->bindPos.x, m->bindPos.y, m->bindPos.z, m->bindRot.x, m->bindRot.y, m->bindRot.z,
                   m->bindScale.x, m->bindScale.y, m->bindScale.z, &b);
    r3dMMultiply(out, &b, &product);
    *out = product;
  }
  return 1;
}

namespace {

// The weights of one vertex must sum to 100; the last one takes the difference.
void fixWeightSum(const objINSTANCE* o, modWEIGHT& w, int32_t vertex) {
  // Weights of 50, 30 and 10 sum to 90, so the last becomes 20. Sums within 0.01 of 100 are left
  // alone. The correction is written into the mesh itself.
  if (w.boneCount <= 0 || !w.weights) return;
  float sum = 0.0f;
  for (int32_t k = 0; k < w.boneCount; ++k) sum += w.weights[k];
  if (std::fabs(sum - 100.0f) < 0.01f) return;
  vekError("Object %s vert %d has invalid weight", o->name, vertex);
  w.weights[w.boneCount - 1] += 100.0f - sum;
}

bool boneValid(const modWEIGHT& w, int32_t k) {
  return w.bones && w.boneIds && w.bones[k] && w.bones[k]->kind == MOD_MESH;
}

// Stores each vertex once per bone, as a position in that bone's bind space: the mesh's bind
// matrix takes the vertex out of mesh space, the inverse of the bone's bind matrix takes it into
// the bone's. The first pass corrects the weights and counts them, the second fills one block
// shared by the vertices.
bool convertSkin(objINSTANCE* o, modMESH* m) {
  if (!m->weights || m->vertCount <= 0) return true;
  const int32_t n = m->vertCount;
  int64_t total = 0;
  for (int32_t v = 0; v < n; ++v) {
    fixWeightSum(o, m->weights[v], v);
    if (m->weights[v].boneCount > 0) total += m->weights[v].boneCount;
  }
  auto* table = static_cast<objSKINVERTEX*>(vekCalloc(static_cast<size_t>(n), sizeof(objSKINVERTEX)));
  auto* infl = static_cast<objSKINWEIGHT*>(vekCalloc(static_cast<size_t>(total) + 1, sizeof(objSKINWEIGHT)));
  if (!table || !infl) {
    freeArrays(table, infl, nullptr, nullptr);
    return false;
  }
  o->skinVertices = table;
  o->skinWeights = infl;
  r3dM bind;
  _mod2BindMatrix(&m->obj, &bind);
  int32_t at = 0;
  for (int32_t v = 0; v < n; ++v) {
    const modWEIGHT& w = m->weights[v];
    // Set even for a vertex that ends up without influences, where it points at the next free
    // entry; readers must go by count.
    table[v].first = infl + at;
    r3dV pose{};
    if (v < o->vertexCount) r3dMTransformPoint(&o->vertices[v], &pose, &bind);
    for (int32_t k = 0; k < w.boneCount; ++k) {
      r3dM boneBind, inverse;
      // A skipped weight takes no entry and the others are not scaled up: of 60 and 40 with the
      // second bone unusable, a single 0.6 remains.
      if (!boneValid(w, k) || v >= o->vertexCount ||
          !(_mod2BindMatrix(w.bones[k], &boneBind) && r3dMInverse(&boneBind, &inverse))) {
        vekWarning("mod2ConvertObj(): mesh \"%s\" vertex %d has a weight without a usable bone", m->obj.name, v);
        ++g_errors;
        continue;
      }
      objSKINWEIGHT& s = infl[at++];
      // Percent to fraction: 25 becomes 0.25.
      s.weight = w.weights[k] * 0.01f;
      r3dMTransformPoint(&pose, &s.position, &inverse);
      s.bone = nullptr;
      s.boneId = static_cast<int32_t>(w.boneIds[k]);
      ++table[v].count;
    }
  }
  o->skinWeightCount = at;
  return true;
}

}  // namespace

// ---- Meshes -------------------------------------------------------------------------

objINSTANCE* mod2ConvertObj(modOBJECT* node, const mod2TEXLIST* textures) {
  if (!g_options || !g_callback || !node || node->kind != MOD_MESH) return nullptr;
  modMESH* m = asMesh(node);
  // The object keeps its ID in 16 signed bits, with -1 as the lowest accepted, and faces keep
  // vertex and UV indices in 16 unsigned bits. Larger values would wrap, so the mesh is refused
  // before anything is allocated.
  if (node->id < -1 || node->id > INT16_MAX || m->vertCount > MOD_MESH_MAX || m->faceCount > MOD_MESH_MAX ||
      m->uvCount > MOD_MESH_MAX) {
    vekErrorCode = MOD2_ERR_BAD_INDEX;
    vekWarning(
        "mod2ConvertObj(): mesh \"%s\" has more than 65535 vertices, UVs or faces, or its ID %d does not fit",
        node->name, node->id);
    ++g_errors;
    return nullptr;
  }
  objINSTANCE* o = objCreate();
  if (!o) {
    vekErrorCode = MOD2_ERR_MEMORY;
    vekError("Not enough memory to create object (vertex list alloc failed)");
    return nullptr;
  }
  // The scene finds a part's pose by the object's ID, so it carries the mesh's.
  o->id = static_cast<int16_t>(node->id);
  // Keeps the top byte of the first face's colour and sets the other three to full: 0x80402010
  // becomes 0x80FFFFFF.
  o->color = m->faceCount > 0 && m->faces ? (m->faces[0].colour | 0x00FFFFFFu) : 0xFFFFFFFFu;
  o->reserved = 0xFFFFFFFFu;
  std::strncpy(o->name, node->name, OBJ_NAME_SIZE - 1);
  const bool normalScale =
      r3dMComposeTRS(m->trs.pos.x, m->trs.pos.y, m->trs.pos.z, m->trs.rot.x, m->trs.rot.y, m->trs.rot.z,
                     m->trs.scale.x, m->trs.scale.y, m->trs.scale.z, &o->local) != 0;
  setBounds(o, m);
  const char* failure = nullptr;
  // Handled apart from the failures below, because the specific error code is already set and must
  // not be replaced by MOD2_ERR_MEMORY.
  if (!takePrismSphere(o, m)) {
    objDestroy(o);
    return nullptr;
  }
  setStateFlags(o, m, !normalScale);
  // The order matters: faces are checked against the object's vertex and UV counts, packets are
  // built after the faces, and the skin reads the object's vertices because the mesh may have
  // handed its own over. A failure at any step is reported as MOD2_ERR_MEMORY.
  if (!takeVertices(o, m)) {
    failure = "convert VertList";
  } else if (!takeUVs(o, m)) {
    failure = "convert UVCoordList";
  } else if (!convertFaces(o, m, textures)) {
    failure = "convert FaceList";
  } else if (!objBuildRenderPackets(o, 0) || !objBuildShaderList(o)) {
    failure = "generate packets";
  } else if (!(g_options & MOD2_OPT_NO_SKIN) && !convertSkin(o, m)) {
    failure = "convert skin";
  }
  if (failure) {
    vekErrorCode = MOD2_ERR_MEMORY;
    vekError("mod2ConvertObj(): ERROR: mesh \"%s\" can't %s\n", node->name, failure);
    // Arrays taken over from the mesh stay with the object and are not handed back.
    objDestroy(o);
    return nullptr;
  }
  // Called last, so the callback sees a finished object.
  g_callback(o, node);
  vekErrorCode = MOD2_ERR_NONE;
  return o;
}
