// libFuzzer target of the per-face collision reader: the leading bytes shape
// a level (objects with face counts, a grid of two cells), the rest is the
// file; a read that succeeds has built lists that stay inside each object's
// faces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/framework/vek.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "fuzz/cdtf/cdtf_shape.h"
#include "game/gm.h"
#include "testing/framework.h"

namespace {

// Builds a fresh scene for one input, which the caller must destroy. An object may have 0 faces,
// and a cell may be empty or name the same object more than once.
scnSCENE* makeScene(const CdtfShape& shape) {
  scnSCENE* scene = scnCreate();
  if (!scene) return nullptr;
  const auto objects = static_cast<int32_t>(shape.faces.size());
  scene->staticCount = static_cast<int16_t>(objects);
  scene->statics = static_cast<objINSTANCE**>(vekCalloc(shape.faces.size(), sizeof(objINSTANCE*)));
  for (int32_t m = 0; m < objects; ++m) {
    objINSTANCE* o = objCreate();
    o->faceCount = shape.faces[static_cast<size_t>(m)];
    scene->statics[m] = o;
    // The first object becomes the level, so it has to exist before the others can be attached to
    // it.
    if (m == 0) scene->level = o;
    else objAttach(scene->level, o);
  }
  scnGRID* g = scnCreateGrid(static_cast<int32_t>(shape.cells.size()), 1, 1, objects);
  scene->grid = g;
  g->cellEntryCount = static_cast<uint16_t*>(vekCalloc(shape.cells.size(), sizeof(uint16_t)));
  g->cellFirstEntry = static_cast<int32_t*>(vekCalloc(shape.cells.size(), sizeof(int32_t)));
  // Room for 16 is enough: there are two cells of at most 4 entries each, so no more than 8 are
  // written.
  g->entries = static_cast<int32_t*>(vekCalloc(16, sizeof(int32_t)));
  int32_t at = 0;
  for (size_t c = 0; c < shape.cells.size(); ++c) {
    // Cells share one entry array, each owning a consecutive run. Cells of 3 and 2 entries start
    // at 0 and 3.
    g->cellFirstEntry[c] = at;
    g->cellEntryCount[c] = static_cast<uint16_t>(shape.cells[c].size());
    for (int32_t m : shape.cells[c]) g->entries[at++] = m;
  }
  return scene;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return drovak::testing::startFuzzing({.title = "cdtf fuzz"}) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The shape is read from the first eight bytes without a length check, so shorter inputs stop
  // here. Exactly eight leave an empty file for the reader.
  if (size < kShapeBytes) return 0;
  const CdtfShape shape = cdtfShapeOf(data);
  scnSCENE* scene = makeScene(shape);
  if (!scene) return 0;
  if (gmfReadCdtf(scene, data + kShapeBytes, size - kShapeBytes)) {
    const scnGRID* g = scene->grid;
    for (uint32_t e = 0; e < g->entryCount; ++e) {
      const int32_t faces = scene->statics[g->entries[e]]->faceCount;
      // Each entry has its own run of face indices, starting at its first face. An object of 15
      // faces allows 0 to 14, and one of 0 faces needs an empty run, as even index 0 aborts.
      for (int32_t i = 0; i < g->entryFaceCount[e]; ++i)
        if (g->faces[g->entryFirstFace[e] + i] >= faces) std::abort();
    }
  }
  // Reached after a refused read too, since refusal is a valid outcome and the next input builds
  // its own scene.
  scnDestroy(scene);
  return 0;
}
