// The per-face helpers the world shares: the per-map face cache, surface
// kinds from the level's material flags, the water-only height query over
// the water list, texture binding by name prefix, per-face normals of a
// query result and the drawn test.
// Depends on the engine (collision results, sight casts, object lists,
// render objects, textures), the model database (the level's materials) and
// the game (scene, loader, cameras).
#include <cctype>
#include <cstring>

#include "core/framework/vek.h"
#include "engine/cdt/cdt.h"
#include "engine/obj/obj.h"
#include "engine/ofl/ofl.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "engine/vis/vis.h"
#include "game/map/gm_map.h"
#include "game/objects/gm_objects.h"
#include "math/r3dvalue.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds2.h"
#include "race/world/collisions/ocol_local.h"

using namespace r3dval;

// ---- state -----------------------------------------------------------------

namespace {

// Material bits in table order and the kind each gives; bit 6 gives none.
struct KindBit {
  uint32_t bit;
  int32_t kind;
};
// Order matters when a material has several bits set, because objSurfaceKindOfFlags stops at the
// first match: flags 0x3 give kind 2, not 1.
constexpr KindBit kKindBits[] = {{0x1, 2},  {0x2, 1},  {0x4, 3},   {0x8, 7},  {0x10, 4},
                                 {0x20, 5}, {0x80, 8}, {0x100, 6}, {0x200, 9}};

// One list reused by each water query. objFaceCacheCreateIn makes it and objFaceCacheFree destroys
// it.
OFL* gCache = nullptr;
// Borrowed, never destroyed here. While null, objGetSurfaceKind falls back to the game's scene,
// but water queries find nothing.
scnSCENE* gScene = nullptr;
// Set while a query fills and casts against gCache, since a nested query would overwrite the list
// in use.
bool gQuerying = false;

struct Material {
  uint32_t id;
  uint32_t flags;
};
Material gMaterials[OBJ_MAX_MATERIALS];
int32_t gMaterialCount = 0;

// Borrowed meshes without duplicates; the order carries no meaning, as removal moves the last
// entry into the gap.
objINSTANCE* gWater[OBJ_WATER_MAX];
int32_t gWaterCount = 0;

}  // namespace

// ---- internal functions ----------------------------------------------------

namespace {

// The cast holds only for MOD_MAT_SHADER nodes, the kind objReadMaterialFlags asks modWalk for.
int readMaterial(modOBJECT* node, void*) {
  const auto* s = reinterpret_cast<const modMATSHADER*>(node);
  if (s->code == OBJ_SURFACE_SHADER && s->argCount >= 1 && s->args)
    objSetMaterialFlags(static_cast<uint32_t>(node->id), s->args[0].value);
  return 1;
}

// An unlisted id gives 0, which becomes surface kind 0.
uint32_t materialFlags(uint32_t id) {
  for (int32_t i = 0; i < gMaterialCount; i++)
    if (gMaterials[i].id == id) return gMaterials[i].flags;
  return 0;
}

// Compares pointers without reading the mesh, so listWater can drop a water mesh that is not among
// the scene's statics before touching its fields.
int32_t staticIndex(const objINSTANCE* mesh) {
  if (!gScene || !gScene->statics) return -1;
  for (int32_t m = 0; m < gScene->staticCount; m++)
    if (gScene->statics[m] == mesh) return m;
  return -1;
}

// The water list's meshes into the face cache, every face listed.
void listWater() {
  OFL* l = gCache;
  l->count = 0;
  l->faceTotal = 0;
  for (int32_t i = 0; i < gWaterCount && l->count < l->objectCapacity; i++) {
    const int32_t m = staticIndex(gWater[i]);
    if (m < 0) continue;
    const int32_t faces = gWater[i]->faceCount;
    // A mesh is listed whole or not at all, and the loop goes on to smaller ones: with room for
    // 100 faces and 90 used, a mesh of 20 is passed over while a later one of 10 still fits.
    if (faces <= 0 || l->faceTotal + faces > l->faceCapacity) continue;
    const int32_t e = l->count++;
    l->objects[e] = m;
    l->runStarts[e] = l->faceTotal;
    l->runCounts[e] = static_cast<uint16_t>(faces);
    for (int32_t f = 0; f < faces; f++) l->faces[l->faceTotal + f] = static_cast<uint16_t>(f);
    // No bit set is given; the index list below is the form objCalcListedFaceNormals requires.
    l->faceBits[e] = nullptr;
    // List and count point into the cache's own arrays, so they last only until the next fill or
    // the cache's destruction.
    l->faceLists[e] = l->faces + l->faceTotal;
    l->faceListCounts[e] = &l->runCounts[e];
    l->faceTotal += faces;
  }
}

// Ignores case. A name shorter than the prefix fails at its terminator, before any read past its
// end.
bool startsWith(const char* name, const char* prefix) {
  const size_t n = std::strlen(prefix);
  for (size_t i = 0; i < n; i++)
    if (!name[i] ||
        std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

struct Bind {
  const char* prefix;
  txmTEXTURE* texture;
};

// The first base-role texture of each face that starts with the prefix is
// replaced; hidden and zero-scaled objects are skipped with their subtrees.
void bindTree(objINSTANCE* node, const Bind& b) {
  if (!node) return;
  objINSTANCE* first = node->child;
  // Siblings may form a ring, so the walk ends on coming back to the first child as well as on
  // null. The root's own faces are not bound, only those of its descendants.
  for (objINSTANCE* c = first; c; c = c->next == first ? nullptr : c->next) {
    if (c->flags & (OBJ_HIDDEN | OBJ_ZERO_SCALE)) continue;
    for (int32_t f = 0; f < c->faceCount; f++) {
      objFACE& face = c->faces[f];
      if (!face.textures || !face.roles) continue;
      for (int32_t l = 0; l < face.layerCount; l++) {
        if (face.roles[l] != TXM_ROLE_BASE) continue;
        if (face.textures[l] && startsWith(face.textures[l]->name, b.prefix)) face.textures[l] = b.texture;
        // Leaves after the first base layer whether or not its name matched, so later base layers
        // keep their textures.
        break;
      }
    }
    rendObjMarkChanged(c, REND_CHANGE_SHADERS);
    bindTree(c, b);
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t objFaceCacheCreateIn(scnSCENE* scene) {
  // This also empties the water list, so water has to be added after the cache is created.
  objFaceCacheFree();
  gCache = oflCreate(OBJ_FACE_CACHE_OBJECTS, OBJ_FACE_CACHE_FACES);
  gScene = scene;
  return gCache ? 1 : 0;
}

int32_t objFaceCacheCreate() {
  const gmfLOADER* loader = gmfGetLoader();
  // The table outlives the cache, so the previous level's materials are dropped here before the
  // new level's are read.
  objClearMaterialFlags();
  if (loader && loader->staticModel) objReadMaterialFlags(loader->staticModel);
  return objFaceCacheCreateIn(gmGetScene());
}

void objFaceCacheFree() {
  if (gCache) oflDestroy(gCache);
  gCache = nullptr;
  gScene = nullptr;
  gQuerying = false;
  gWaterCount = 0;
}

// Returns how many ids were added; one already in the table has its flags replaced and is not
// counted.
int32_t objReadMaterialFlags(modOBJECT* level) {
  if (!level) return 0;
  const int32_t before = gMaterialCount;
  modWalk(level, MOD_MAT_SHADER, readMaterial, nullptr);
  return gMaterialCount - before;
}

// A known id is updated even when the table is full; a new one is then dropped and reads back as
// flags 0.
void objSetMaterialFlags(uint32_t material, uint32_t flags) {
  for (int32_t i = 0; i < gMaterialCount; i++)
    if (gMaterials[i].id == material) {
      gMaterials[i].flags = flags;
      return;
    }
  if (gMaterialCount < OBJ_MAX_MATERIALS) gMaterials[gMaterialCount++] = Material{material, flags};
}

void objClearMaterialFlags() { gMaterialCount = 0; }

int32_t objSurfaceKindOfFlags(uint32_t flags) {
  for (const KindBit& k : kKindBits)
    if (flags & k.bit) return k.kind;
  return 0;
}

// Takes the lowest nonzero kind, unlike the table order within one material: separate flags 0x1
// and 0x2 give kinds 2 and 1, so the result is 1.
int32_t objSurfaceKindOfMaterials(const uint32_t* flags, int32_t count) {
  int32_t best = 0;
  for (int32_t i = 0; i < count; i++) {
    const int32_t k = objSurfaceKindOfFlags(flags[i]);
    if (k && (!best || k < best)) best = k;
  }
  return best;
}

int32_t objGetSurfaceKind(const cdtRESULT* hit) {
  scnSCENE* scene = gScene ? gScene : gmGetScene();
  if (!hit || !(hit->flags & CDT_HIT) || !scene) return 0;
  objINSTANCE* object = cdtGetHitObject(scene, hit);
  if (!object) return 0;
  // Tested before the face checks, so the object's state decides even for a volume hit or a face
  // out of range.
  if (object->flags & OBJ_STATE_SURFACE7) return 7;
  // A scene object's volume face is no face of its mesh.
  if (hit->object || hit->face < 0 || hit->face >= object->faceCount || !object->faces) return 0;
  const uint32_t flags = materialFlags(object->faces[hit->face].material);
  return objSurfaceKindOfMaterials(&flags, 1);
}

// Outputs are written only when water is found, and each may be null. Depth is the point's height
// minus the surface's, so it is negative under water: a point at 1.0 below a surface at 1.5 gives
// -0.5.
int32_t objWaterHeight(const r3dV* point, float, int32_t waterOnly, r3dV* normal, float* surface, float* depth) {
  if (!waterOnly) {
    vekError("fOnlyWater must be TRUE");
    return 0;
  }
  if (!gCache || !gScene || !point) return 0;
  if (gQuerying) {
    vekError("A water query started inside another one");
    return 0;
  }
  gQuerying = true;
  // Starting above the point lets the downward ray meet a surface the point has already sunk
  // below.
  const r3dV start = V(point->x, point->y + OBJ_WATER_RISE, point->z);
  const r3dV down = V(0, -1, 0);
  listWater();
  // Must follow listWater, as only listed faces get their normals recomputed.
  objCalcListedFaceNormals(gScene, gCache);
  visHIT hit{};
  const int found = gCache->count > 0 &&
                    visCastRay(gScene, &start, &down, OBJ_WATER_REACH, gCache, nullptr, 0, VIS_STATIC_ONLY, &hit);
  // Emptied on a miss too, so no stale entries stay listed between queries.
  gCache->count = 0;
  gQuerying = false;
  if (!found) return 0;
  if (surface) *surface = hit.point.y;
  if (depth) *depth = point->y - hit.point.y;
  if (normal) {
    cdtRESULT r{};
    r.object = hit.object;
    r.index = hit.index;
    r.face = hit.face;
    r.point = hit.point;
    r.dist = hit.dist;
    r.flags = CDT_HIT;
    *normal = V(0, 1, 0);
    cdtGetHitNormal(gScene, &r, nullptr, normal);
  }
  return 1;
}

int32_t objIsUnderWater(const r3dV* point, float* depth) {
  float d = 0.0f;
  const int32_t found = objWaterHeight(point, 0.0f, 1, nullptr, nullptr, &d);
  if (depth) *depth = found ? d : 0.0f;
  // The small margin keeps a point lying on the surface from counting as under water.
  return found && d < -1e-6f ? 1 : 0;
}

// Returns 1 once the tree has been walked, even if no texture matched.
int32_t objBindTextureByPrefix(scnINSTANCE* object, const char* prefix, txmTEXTURE* texture) {
  if (!object || !object->tree || !prefix) return 0;
  bindTree(object->tree, Bind{prefix, texture});
  return 1;
}

void objCalcListedFaceNormals(scnSCENE* scene, OFL* list) {
  if (!scene || !list) return;
  for (int32_t i = 0; i < list->count; i++) {
    const int32_t m = list->objects[i];
    const bool bits = list->faceBits && list->faceBits[i];
    const bool indices = list->faceLists && list->faceLists[i] && list->faceListCounts && list->faceListCounts[i];
    // An entry without an index list ends the whole call, leaving later entries' normals as they
    // were; an unusable mesh or face is merely skipped.
    if (!bits && !indices) {
      vekError("use perface collision");
      return;
    }
    if (!indices) {
      vekError("use new version of perface collision");
      return;
    }
    if (!scene->statics || m < 0 || m >= scene->staticCount || !scene->statics[m]) continue;
    objINSTANCE* mesh = scene->statics[m];
    if (!mesh->faceNormals || !mesh->faces || !mesh->vertices) continue;
    const int32_t n = *list->faceListCounts[i];
    for (int32_t k = 0; k < n; k++) {
      const int32_t f = list->faceLists[i][k];
      if (f < 0 || f >= mesh->faceCount) continue;
      const objFACE& face = mesh->faces[f];
      if (face.vertexCount < 3 || !face.vertices) continue;
      r3dV v[3];
      bool ok = true;
      for (int32_t j = 0; j < 3; j++) {
        const uint16_t at = face.vertices[j];
        if (at >= mesh->vertexCount) ok = false;
        else
          v[j] = (mesh->flags & OBJ_WORLD_VERTICES) ? mesh->vertices[at]
                                                    : xformPoint(mesh->vertices[at], mesh->world);
      }
      if (!ok) continue;
      // The first three vertices, in world space, decide the normal, and their winding gives its
      // side: (0,0,0), (0,0,1), (1,0,0) has edges (0,0,1) and (1,0,-1), whose cross product is
      // (0,1,0), straight up.
      mesh->faceNormals[f] = normalized(cross(sub(v[1], v[0]), sub(v[2], v[1])));
    }
  }
}

// No camera is tested singly: the object's drawn flag counts as long as at least one camera
// exists.
int32_t objIsVisibleToAnyCamera(const objINSTANCE* object) {
  return object && gmCameraGetCount() > 0 && (object->flags & OBJ_DRAWN) ? 1 : 0;
}

int32_t objWaterAdd(objINSTANCE* water) {
  if (!water || gWaterCount >= OBJ_WATER_MAX) return 0;
  for (int32_t i = 0; i < gWaterCount; i++)
    if (gWater[i] == water) return 1;
  gWater[gWaterCount++] = water;
  return 1;
}

void objWaterRemove(objINSTANCE* water) {
  for (int32_t i = 0; i < gWaterCount; i++)
    if (gWater[i] == water) {
      // The last entry fills the gap: removing A from A, B, C leaves C, B.
      gWater[i] = gWater[--gWaterCount];
      return;
    }
}

void objWaterClear() { gWaterCount = 0; }
