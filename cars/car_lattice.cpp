// The body deformation lattice: a grid of control points over a scene
// object's box that the vertices of its whole tree follow. Each vertex is
// bound once to a cell; each frame it is rebuilt by trilinear interpolation
// of the cell's eight corners. Nothing moves the control points yet, so the
// rebuild gives every vertex back its bound position; the vertices are
// rebuilt only when the lattice changed since the last rebuild.
// Depends on the scene (matrices, the dirty mark) and the object trees.
#include "cars/car_local.h"

#include "core/framework/vek.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"

#include <cmath>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

struct ffdCOORD {
  float fraction[3];
  uint8_t cell[3];
};

// One object of the tree: its rest pose and, when it is shown and has
// vertices, the lattice coordinates of its vertices.
struct ffdNODE {
  objINSTANCE* object;
  objINSTANCE* parent;  // the tree's parent entry's object, null for the root
  r3dM restLocal;
  r3dM restChain;
  r3dM invRestChain;
  std::vector<ffdCOORD> coords;
};

}  // namespace

struct FfdLattice {
  r3dV boxMin;
  r3dV boxMax;
  int32_t cells[3];
  r3dV points[FFD_MAX_X + 1][FFD_MAX_Y + 1][FFD_MAX_Z + 1];
  std::vector<ffdNODE> nodes;  // depth first: a parent before its children
  // The vertices stand as the control points put them: the rebuild, a pure
  // function of the lattice, is skipped. Whatever changes the points or the
  // rest pose clears it.
  bool deformed = false;
};

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kThinBox = 1e-6f;
constexpr float kBoxMargin = 0.001f;
constexpr int32_t kCarCells[3] = {4, 4, 8};

// The lattice of each scene object that has one.
std::unordered_map<const scnINSTANCE*, std::unique_ptr<FfdLattice>>& lattices() {
  static std::unordered_map<const scnINSTANCE*, std::unique_ptr<FfdLattice>> map;
  return map;
}

// ---- internal functions ----------------------------------------------------

bool hasCoords(const objINSTANCE* o) { return !(o->flags & OBJ_HIDDEN) && o->vertexCount > 0 && o->vertices; }

int collect(objINSTANCE* o, void* user) {
  auto* nodes = static_cast<std::vector<ffdNODE>*>(user);
  ffdNODE n{};
  n.object = o;
  n.parent = o->parent;
  nodes->push_back(std::move(n));
  objForAllChild(o, collect, user);
  return 1;
}

float component(const r3dV& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

// ---- public functions of the module ----------------------------------------

FfdLattice* ffdCreateLattice(scnINSTANCE* object) {
  if (!object || !object->tree || lattices().count(object)) return nullptr;
  std::unique_ptr<FfdLattice> lattice(new (std::nothrow) FfdLattice{});
  if (!lattice) return nullptr;
  try {
    collect(object->tree, &lattice->nodes);
    for (ffdNODE& n : lattice->nodes)
      if (hasCoords(n.object)) n.coords.resize(static_cast<size_t>(n.object->vertexCount));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  FfdLattice* out = lattice.get();
  lattices()[object] = std::move(lattice);
  return out;
}

FfdLattice* ffdGetLattice(const scnINSTANCE* object) {
  auto it = lattices().find(object);
  return it == lattices().end() ? nullptr : it->second.get();
}

int32_t ffdInitLattice(scnINSTANCE* object, const r3dV* boxMin, const r3dV* boxMax, int32_t nx, int32_t ny,
                       int32_t nz) {
  FfdLattice* l = ffdGetLattice(object);
  if (!l || !boxMin || !boxMax) return 0;
  // The grid holds at most this many cells; a larger request is refused.
  if (nx < 1 || ny < 1 || nz < 1 || nx > FFD_MAX_X || ny > FFD_MAX_Y || nz > FFD_MAX_Z) {
    vekWarning("lattice: %d x %d x %d cells refused (at most %d x %d x %d)", nx, ny, nz, FFD_MAX_X, FFD_MAX_Y,
               FFD_MAX_Z);
    return 0;
  }
  l->boxMin = *boxMin;
  l->boxMax = *boxMax;
  l->cells[0] = nx;
  l->cells[1] = ny;
  l->cells[2] = nz;
  l->deformed = false;
  for (int32_t i = 0; i <= nx; ++i)
    for (int32_t j = 0; j <= ny; ++j)
      for (int32_t k = 0; k <= nz; ++k)
        l->points[i][j][k] = {static_cast<float>(i) / static_cast<float>(nx),
                              static_cast<float>(j) / static_cast<float>(ny),
                              static_cast<float>(k) / static_cast<float>(nz)};
  scnUpdate(object, SCND_MATRICES | SCND_INVERSE | SCND_BOXES);
  for (ffdNODE& n : l->nodes) n.restLocal = n.object->local;
  for (ffdNODE& n : l->nodes) {
    for (size_t v = 0; v < n.coords.size(); ++v) {
      r3dV world, p;
      r3dMTransformPoint(&n.object->vertices[v], &world, &n.object->world);
      r3dMTransformPoint(&world, &p, &object->invPlacement);
      ffdCOORD& c = n.coords[v];
      for (int axis = 0; axis < 3; ++axis) {
        const float lo = component(*boxMin, axis), hi = component(*boxMax, axis);
        const float f = hi - lo < kThinBox ? 0.0f : (component(p, axis) - lo) / (hi - lo);
        const float scaled = static_cast<float>(l->cells[axis]) * f;
        // A vertex on the far face (or outside the box) still reads inside the grid.
        int32_t cell = static_cast<int32_t>(scaled);
        if (cell > l->cells[axis] - 1) cell = l->cells[axis] - 1;
        if (cell < 0) cell = 0;
        c.cell[axis] = static_cast<uint8_t>(cell);
        c.fraction[axis] = scaled - static_cast<float>(cell);
      }
    }
  }
  return 1;
}

void ffdDeform(scnINSTANCE* object) {
  FfdLattice* l = ffdGetLattice(object);
  if (!l) return;
  // The scene still hears of the pose each frame, as when it was rebuilt.
  scnMarkDirty(object, SCND_POSE);
  if (l->deformed) return;
  l->deformed = true;
  // Rest chains relative to the scene object, parents first.
  std::unordered_map<const objINSTANCE*, const ffdNODE*> byObject;
  for (ffdNODE& n : l->nodes) {
    const auto parent = n.parent ? byObject.find(n.parent) : byObject.end();
    if (n.object == object->tree || parent == byObject.end()) {
      n.restChain = r3dMIdentity;
      n.invRestChain = r3dMIdentity;
    } else {
      r3dMMultiply(&n.restLocal, &parent->second->restChain, &n.restChain);
      if (!r3dMInverse(&n.restChain, &n.invRestChain)) n.invRestChain = r3dMIdentity;
    }
    byObject[n.object] = &n;
  }
  const r3dV size = {l->boxMax.x - l->boxMin.x, l->boxMax.y - l->boxMin.y, l->boxMax.z - l->boxMin.z};
  for (ffdNODE& n : l->nodes) {
    for (size_t v = 0; v < n.coords.size(); ++v) {
      const ffdCOORD& c = n.coords[v];
      r3dV q = {0.0f, 0.0f, 0.0f};
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
          for (int d = 0; d < 2; ++d) {
            const float w = (a ? c.fraction[0] : 1.0f - c.fraction[0]) *
                            (b ? c.fraction[1] : 1.0f - c.fraction[1]) *
                            (d ? c.fraction[2] : 1.0f - c.fraction[2]);
            const r3dV& cp = l->points[c.cell[0] + a][c.cell[1] + b][c.cell[2] + d];
            q.x += w * cp.x;
            q.y += w * cp.y;
            q.z += w * cp.z;
          }
      const r3dV p = {l->boxMin.x + q.x * size.x, l->boxMin.y + q.y * size.y, l->boxMin.z + q.z * size.z};
      r3dMTransformPoint(&p, &n.object->vertices[v], &n.invRestChain);
    }
  }
}

void ffdDestroyLattice(scnINSTANCE* object) { lattices().erase(object); }

// The car's lattice: 4 x 4 x 8 cells over the box of its tree, grown a little
// so that the box strictly holds every vertex.
int32_t carCreateLattice(carCAR_DATA* car) { return ffdCreateLattice(car->gameObject) ? 1 : 0; }

int32_t carInitLattice(carCAR_DATA* car) {
  scnINSTANCE* object = car->gameObject;
  if (!ffdGetLattice(object)) return 0;
  scnUpdate(object, SCND_MATRICES | SCND_INVERSE);
  r3dV lo = {HUGE_VALF, HUGE_VALF, HUGE_VALF}, hi = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
  for (const ffdNODE& n : ffdGetLattice(object)->nodes)
    for (size_t v = 0; v < n.coords.size(); ++v) {
      r3dV world, p;
      r3dMTransformPoint(&n.object->vertices[v], &world, &n.object->world);
      r3dMTransformPoint(&world, &p, &object->invPlacement);
      lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
      hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
  if (lo.x > hi.x) lo = hi = {0.0f, 0.0f, 0.0f};
  lo = {lo.x - kBoxMargin, lo.y - kBoxMargin, lo.z - kBoxMargin};
  hi = {hi.x + kBoxMargin, hi.y + kBoxMargin, hi.z + kBoxMargin};
  return ffdInitLattice(object, &lo, &hi, kCarCells[0], kCarCells[1], kCarCells[2]);
}

void carUpdateLattice(carCAR_DATA* car) { ffdDeform(car->gameObject); }

void carDestroyLattice(carCAR_DATA* car) { ffdDestroyLattice(car->gameObject); }
