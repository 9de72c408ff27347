// Collision shape operations: releasing the arrays a shape owns, and the
// per-step transform, which has no effect on any data (callers rely only on
// its returning).
#include "math/geometry/r3dgeo.h"

// ---- Public functions ------------------------------------------------------

void shpFreeArrays(shpSHAPE* shape) {
  if (!shape) return;
  vekFree(shape->array2);
  shape->array2 = nullptr;
  vekFree(shape->array1);
  shape->array1 = nullptr;
  if (shape->table) {
    for (int i = 0; i < 3; ++i) {
      vekFree(shape->table[i]);
      shape->table[i] = nullptr;
    }
    vekFree(shape->table);
    shape->table = nullptr;
  }
}

void shpTransform(shpSHAPE* shape, const r3dM* m, vekPtrInt unused) {
  // The transformed sample points were never kept by anyone; nothing to do.
  (void)shape;
  (void)m;
  (void)unused;
}
