// Test helper for spatial queries: builds a scene whose static level holds
// meshes of world-space faces, with a filled collision grid in one of the
// three face-source layouts (all faces, per-mesh bitmaps, per-mesh lists),
// and random levels for comparisons against brute force.
// Depends on: engine/scn, engine/obj.
// Errors: none; the layouts are built as asked. Ownership: the caller frees
// the scene with scnDestroy. Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scn/scn.h"

namespace drovak::testing {

struct LevelMesh {
  std::vector<r3dV> vertices;                // world space
  std::vector<std::vector<uint16_t>> faces;  // 3 or 4 corners, counter-clockwise seen from the front
  uint32_t flags = 0;                        // extra state flags
};

enum class FaceSource { All, Bitmap, List };

// The grid covers `box` with cx x cy x cz cells; a face is listed in every
// cell its box touches.
scnSCENE* makeLevel(const std::vector<LevelMesh>& meshes, const BBOX& box, int32_t cx, int32_t cy, int32_t cz,
                    FaceSource source);

// `count` meshes of `faces` random triangles each, of about `size`, inside box.
std::vector<LevelMesh> randomMeshes(uint32_t seed, int32_t count, int32_t faces, const BBOX& box, float size);

// One quad a, b, c, d (front side counter-clockwise).
LevelMesh quadMesh(const r3dV& a, const r3dV& b, const r3dV& c, const r3dV& d);

// A floor of n x n square tiles of side `tile` at y = 0 from the origin, facing up.
LevelMesh floorTiles(int32_t n, float tile = 1.0f);

// Face box of face f of a mesh.
BBOX faceBox(const LevelMesh& mesh, int32_t f);

}  // namespace drovak::testing

namespace drovak::testing {

// A scene object whose one volume is a sphere of radius sqrt(3) around `at`
// (a box of half size 1 as its tree).
scnINSTANCE* addBall(scnSCENE* scene, const r3dV& at);

// A scene object whose tree is one box of half sizes `half` around its own
// origin, placed at `at`; no volumes.
scnINSTANCE* addBox(scnSCENE* scene, const r3dV& at, const r3dV& half);

// A prototype of the scene: an empty tree, the name and the class name.
scnPROTO* addProto(scnSCENE* scene, const char* name, const char* className);

}  // namespace drovak::testing
