// Visibility volumes: the 'VVOL' address, its volume table, the loading of
// the visibility grid into the scene and the per-camera layer bits.
#include <strings.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/framework/vek.h"
#include "engine/svc/svc.h"
#include "engine/vvol/vvol.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"

namespace {

// ---- State --------------------------------------------------------------------

constexpr float kSphereTolerance = 0.001f;
// One bit for each of the viewports 0 to 31.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

// The first gCount of gCapacity entries are in use. Growing may move the table, so pointers into
// it don't outlast a grow.
vvolVOLUME* gVolumes = nullptr;
int32_t gCount = 0;
int32_t gCapacity = 0;
// Must be set before GMP_INIT_MAP: collectMesh looks up its objects in this scene's level and
// fails the load when there is none.
scnSCENE* gScene = nullptr;
bool gVolumesOn = true;  // "HH1" switches
bool gGridOn = true;     // "HH2" switches
// Object IDs at or above this have no bit in a cell set and must not be looked up there.
int32_t gGridBits = 0;   // bits in each cell set of the scene's grid

// ---- Internal functions ----------------------------------------------------------

bool grow(int32_t capacity) {
  // The result goes to a local first, so on failure gVolumes and gCapacity still describe the old
  // table.
  auto* table = static_cast<vvolVOLUME*>(vekRealloc(gVolumes, sizeof(vvolVOLUME) * static_cast<size_t>(capacity)));
  if (!table) return false;
  gVolumes = table;
  gCapacity = capacity;
  return true;
}

// A null `a`, such as a missing key, equals nothing; `b` must not be null.
bool same(const char* a, const char* b) { return a && strcasecmp(a, b) == 0; }

// The ID the "Visibility" key names; 0 when it names none.
int32_t keyTarget(const modOBJECT* node, const char* key) {
  if (same(key, "Self")) return node->id;
  if (same(key, "Parent")) {
    const modOBJECT* parent = node->parent;
    // A parent with ID 0 is refused because 0 already means "no target" to the caller.
    if (parent && parent->kind == MOD_MESH && parent->id != 0) return parent->id;
    vekWarning("VolVisibility: wrong parent");
    return 0;
  }
  int32_t id = 0;
  const char* end = key ? key + std::strlen(key) : nullptr;
  // The whole text must be a number: "12" gives 12, while "12a" stops at the "a" and gives 0. A
  // number too large for int32_t is read to its end but leaves id at 0, so it is refused too.
  if (!key || std::from_chars(key, end, id).ptr != end) return 0;
  return id;
}

// Gives 0 when the key is missing or doesn't start with a number. Text after the number is
// ignored, so "2.5m" reads as 2.5.
float keyFloat(const modOBJECT* node, const char* name) {
  const char* text = modFindKey(node, name, nullptr);
  float v = 0.0f;
  if (text) std::from_chars(text, text + std::strlen(text), v);
  return v;
}

// The node's volume grown on every side.
void makeShape(const modOBJECT* node, vvolVOLUME* v) {
  // The cast holds because the walk asks for MOD_MESH nodes only. The shapes are copied before
  // they grow, so the mesh keeps its own bounds.
  const auto* mesh = reinterpret_cast<const modMESH*>(node);
  const float e = keyFloat(node, "VisibilityExpand");
  const char* type = modFindKey(node, "VisibilityType", nullptr);
  if (same(type, "BPrizm")) {
    // The type must always match the union member written with it, since holds() picks the member
    // by type.
    v->type = VVOL_PRISM;
    v->prism = mesh->prism;
    r3dBPrizmInflate(&v->prism, e, e, e);
    return;
  }
  if (same(type, "BSphere")) {
    v->type = VVOL_SPHERE;
    v->sphere = mesh->sphere;
    v->sphere.radius += e;
    return;
  }
  // A missing type means a box without a warning; an unknown one warns and becomes a box as well.
  if (type && !same(type, "BBox")) vekWarning("VolVisibility: wrong volume type");
  v->type = VVOL_BOX;
  v->box = mesh->box;
  r3dBBoxInflate(&v->box, e);
}

struct Collect {
  bool failed;
};

// Meshes without the key are passed over. A bad reference only warns and skips the node, but a
// missing object or a lack of memory sets `failed`, and the map load answers 0.
int collectMesh(modOBJECT* node, void* user) {
  int found = 0;
  const char* key = modFindKey(node, "Visibility", &found);
  if (!found) return 1;
  if (gCount == gCapacity && !grow(gCapacity + VVOL_GROW)) {
    vekWarning("VolVisibility: not enough memory");
    static_cast<Collect*>(user)->failed = true;
    return 0;
  }
  const int32_t id = keyTarget(node, key);
  if (id == 0) {
    vekWarning("VolVisibility: wrong object reference");
    return 1;
  }
  objINSTANCE* object = gScene && gScene->level ? objFindID(gScene->level, id) : nullptr;
  if (!object) {
    vekError("VolVisibility: object %i not found", id);
    static_cast<Collect*>(user)->failed = true;
    return 0;
  }
  // Taken only after the grow above, which may have moved the table, and after the checks, so a
  // skipped node uses no entry.
  vvolVOLUME* v = &gVolumes[gCount++];
  v->object = object;
  makeShape(node, v);
  return 1;
}

bool holds(const vvolVOLUME& v, const r3dV* p) {
  switch (v.type) {
    case VVOL_BOX: return r3dBBoxHasPoint(p, &v.box) != 0;
    case VVOL_PRISM: return r3dBPrizmHasPoint(p, &v.prism) != 0;
    default: {
      r3dV d;
      r3dVSub(p, &v.sphere.centre, &d);
      // The tolerance keeps a point on the surface inside despite rounding: with radius 2, a
      // distance of 2.0005 still counts.
      return r3dVLength(&d) <= v.sphere.radius + kSphereTolerance;
    }
  }
}

int64_t gridCells(const modGRID& g) {
  // The scene stores the counts as int16_t, hence the limit on each axis. It also keeps the 64-bit
  // product below from overflowing.
  if (g.cellsX <= 0 || g.cellsY <= 0 || g.cellsZ <= 0 || g.cellsX > INT16_MAX || g.cellsY > INT16_MAX ||
      g.cellsZ > INT16_MAX)
    return 0;
  const int64_t n = int64_t{g.cellsX} * g.cellsY * g.cellsZ;
  return n <= MOD_GRID_CELLS_MAX ? n : 0;
}

// Copies the "HH information" node's cell sets into the scene. A grid the
// level conversion gave the scene stays: the scene frees one grid only. That
// one holds a bit for each collision mesh.
bool loadGrid(modOBJECT* root) {
  gGridBits = 0;
  if (gScene && gScene->cellLists) gGridBits = gScene->collisionMeshCount;
  if (!gScene || gScene->cellLists || !root) return true;
  const auto* h = reinterpret_cast<const modHIDING*>(modFindID(root, VVOL_GRID_ID, MOD_HIDING));
  const int64_t cells = h ? gridCells(h->grid) : 0;
  // A level without a usable grid is no error: the load succeeds and the volumes work alone.
  if (!h || !h->cells || !cells) return true;
  if (h->bitCount != gScene->staticCount) {
    vekWarning("HH information is corrupted");
    return true;
  }
  // 20 bits give 3 bytes, and the highest bit, 19, lies in byte 2. A multiple of 8 gets one byte
  // more than its bits fill: 16 bits also give 3.
  const size_t bytes = static_cast<size_t>(h->bitCount) / 8 + 1;
  // Zeroed, so a cell without a set stays null for cellAt, and the cleanup below can tell unfilled
  // entries from allocated ones.
  void** lists = static_cast<void**>(vekCalloc(static_cast<size_t>(cells), sizeof(void*)));
  bool ok = lists != nullptr;
  for (int64_t i = 0; ok && i < cells; i++) {
    if (!h->cells[i]) continue;
    lists[i] = vekMalloc(bytes);
    if (lists[i]) std::memcpy(lists[i], h->cells[i], bytes);
    else ok = false;
  }
  // All or nothing: the scene is changed only after every set has been copied.
  if (!ok) {
    if (lists)
      for (int64_t i = 0; i < cells; i++) vekFree(lists[i]);
    vekFree(lists);
    vekError("Not enough memory to allocate HH info");
    return false;
  }
  const modGRID& g = h->grid;
  // From here the scene owns the lists and the sets.
  gScene->cellLists = lists;
  gScene->cellBlock = nullptr;
  gGridBits = h->bitCount;
  gScene->cellCount[0] = static_cast<int16_t>(g.cellsX);
  gScene->cellCount[1] = static_cast<int16_t>(g.cellsY);
  gScene->cellCount[2] = static_cast<int16_t>(g.cellsZ);
  gScene->cellOrigin = g.min;
  // A grid from 0 to 100 with 4 cells gives a size of 25. gridCells has already ruled out a count
  // of zero.
  gScene->cellSize = {(g.max.x - g.min.x) / static_cast<float>(g.cellsX),
                      (g.max.y - g.min.y) / static_cast<float>(g.cellsY),
                      (g.max.z - g.min.z) / static_cast<float>(g.cellsZ)};
  return true;
}

// One axis of the grid cell holding p; -1 outside (NaN sizes fall outside).
int32_t cellAxis(float p, float origin, float size, int16_t count) {
  const float f = (p - origin) / size;
  // With origin 10, size 25 and count 4, p = 60 gives cell 2, while p = 110 gives 4 and is
  // outside. The test comes before the cast because converting a NaN or an out-of-range float to
  // an integer is undefined.
  if (!(f >= 0.0f && f < static_cast<float>(count))) return -1;
  return static_cast<int32_t>(f);
}

// The bit set of the grid cell holding p, or null.
const uint8_t* cellAt(const r3dV* p) {
  if (!gScene || !gScene->cellLists) return nullptr;
  const int16_t* n = gScene->cellCount;
  const int32_t x = cellAxis(p->x, gScene->cellOrigin.x, gScene->cellSize.x, n[0]);
  const int32_t y = cellAxis(p->y, gScene->cellOrigin.y, gScene->cellSize.y, n[1]);
  const int32_t z = cellAxis(p->z, gScene->cellOrigin.z, gScene->cellSize.z, n[2]);
  if (x < 0 || y < 0 || z < 0) return nullptr;
  // z runs fastest and x slowest. With counts 2, 3, 4, the cell (1, 2, 3) is 3 + 4 * (2 + 3 * 1) =
  // 23, the last of 24.
  return static_cast<const uint8_t*>(gScene->cellLists[z + n[2] * (y + n[1] * x)]);
}

// Changes only the bits in the mask, so the other viewports keep theirs.
void setBit(objINSTANCE* o, uint32_t mask, bool on) {
  if (on) o->layerMask |= mask;
  else o->layerMask &= ~mask;
}

// Changes no object by itself; the next vvolUpdateView of each viewport applies it.
void switchVolumes(const char*) { gVolumesOn = !gVolumesOn; }

// Off, every static object is drawn everywhere until the grid is back on.
void switchGrid(const char*) {
  gGridOn = !gGridOn;
  // Nothing is restored when the grid comes back on, as the next view update rewrites the bits.
  // Turning it off has to set the masks here, because updates then skip the grid pass.
  if (gGridOn || !gScene) return;
  for (int32_t i = 0; i < gScene->staticCount; i++)
    if (gScene->statics[i]) gScene->statics[i]->layerMask = kAllLayers;
}

}  // namespace

// ---- Public functions --------------------------------------------------------------

void vvolSetScene(scnSCENE* scene) { gScene = scene; }

int32_t vvolGetCount() { return gCount; }

const vvolVOLUME* vvolGetVolume(int32_t i) { return i >= 0 && i < gCount ? &gVolumes[i] : nullptr; }

void vvolUpdateView(const r3dV* pos, int32_t viewport) {
  // The mask has 32 bits, and a shift by 32 or more, or by a negative count, is undefined.
  if (!pos || viewport < 0 || viewport > 31) return;
  const uint32_t mask = 1u << viewport;
  // Volumes go first and the grid second, so for an object both reach, the grid's bit stands.
  for (int32_t i = 0; i < gCount; i++) setBit(gVolumes[i].object, mask, !gVolumesOn || holds(gVolumes[i], pos));
  const uint8_t* cell = gGridOn ? cellAt(pos) : nullptr;
  // Outside the grid, or in a cell without a set, static objects keep the bits the grid last gave
  // them. A non-null cell also proves that gScene is set for the loop below.
  if (!cell) return;
  for (int32_t i = 0; i < gScene->staticCount; i++) {
    objINSTANCE* o = gScene->statics[i];
    if (!o || o->id < 0 || o->id >= gGridBits) continue;
    // ID 19 reads byte 2 (19 >> 3), bit 3 (19 & 7).
    setBit(o, mask, (cell[o->id >> 3] >> (o->id & 7)) & 1);
  }
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kVvolQuiet[] = {GMP_TIMER, GMP_DRAW, GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t vvolProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  switch (message) {
    case GMP_CREATE: {
      // The camera change must stay off this list, since the layer bits are updated there.
      gmpSetQuietMessages(vvolProc, kVvolQuiet, static_cast<int32_t>(std::size(kVvolQuiet)));
      const svcSERVICES* svc = svcGet();
      svc->addKeySequence("HH1", switchVolumes);
      svc->addKeySequence("HH2", switchGrid);
      return 1;
    }
    case GMP_AFTER_CAMERA_CHANGE: {
      const gmCAMERA* camera = GMP_AFTER_CAMERA_CHANGE.read(param);
      if (!camera) return 1;
      r3dV pos;
      r3dMGetPos(&camera->camera.matrix, &pos);
      // The camera's index serves as the viewport number, and so picks the layer bit.
      vvolUpdateView(&pos, camera->index);
      return 1;
    }
    case GMP_INIT_APP: return grow(VVOL_GROW) ? 1 : 0;
    case GMP_TERM_APP:
      vekFree(gVolumes);
      gVolumes = nullptr;
      // With count and capacity both zero, the next volume collected would allocate a new table.
      gCount = gCapacity = 0;
      return 1;
    case GMP_INIT_MAP: {
      // Only the count is reset; the table's memory is reused from map to map.
      gCount = 0;
      gGridBits = 0;
      modOBJECT* root = svcMapRoot(GMP_INIT_MAP.read(param));
      Collect c{false};
      if (root) modWalk(root, MOD_MESH, collectMesh, &c);
      // The grid is loaded only if all volumes were collected. A map without a root has neither
      // and still answers 1.
      return !c.failed && loadGrid(root) ? 1 : 0;
    }
    // Stops view updates from reaching objects of the level that is ending. The grid is not freed
    // here, as it belongs to the scene.
    case GMP_TERM_MAP: gCount = 0; return 1;
    case GMP_DESTROY:
    case GMP_TIMER_CLASS:
    case GMP_INIT:
    case GMP_TERM: return 1;
    default: return 0;
  }
}
