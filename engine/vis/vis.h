// Line of sight: casts a ray or a segment through the scene and reports the
// nearest front-facing face of the static level or bounding volume of a scene
// object; visIsVisible tells whether one point sees another.
// Depends on engine/ofl (grid queries and face polygons), engine/scn (scene,
// object volumes) and math/geometry (polygon and box tests).
// Errors: 0 answers; visInit gives 0 when its lists cannot be made; a cast
// started while another one walks the shared list logs an error and sees no
// static geometry.
// Ownership: the module owns its two lists between visInit and visTerm; hits
// are the caller's.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "engine/ofl/ofl.h"
#include "engine/scn/scn.h"

// Cast flags; the OFLQ_* bits also filter the grid query.
constexpr uint32_t VIS_STATIC_ONLY = 0x04;
constexpr uint32_t VIS_SKIP_MARKED = 0x20;  // objects flagged 0x04, carriers with state 0x400000
constexpr uint32_t VIS_HIT = 0x04;

constexpr int32_t VIS_STATIC_MESHES = 1000;
constexpr int32_t VIS_STATIC_FACES = 1000;
constexpr int32_t VIS_GRID_FACES = 1000;
constexpr int32_t VIS_MAX_PAIRS = 150;

// The layout of cdtRESULT's first fields.
struct visHIT {
  scnINSTANCE* object;  // null for level geometry
  int32_t index;        // the object's volume index, or the static mesh number
  int32_t face;
  r3dV point;
  float dist;  // from the start
  uint32_t flags;
};

int visInit();
void visTerm();
int visCastSegment(scnSCENE* scene, const r3dV* a, const r3dV* b, OFL* list, scnVOLHIT* pairs, int32_t pairCount,
                   uint32_t flags, visHIT* hit);
int visCastRay(scnSCENE* scene, const r3dV* start, const r3dV* dir, float length, OFL* list, scnVOLHIT* pairs,
               int32_t pairCount, uint32_t flags, visHIT* hit);
int visCastStatic(scnSCENE* scene, const r3dV* start, const r3dV* dir, float length, OFL* list, uint32_t flags,
                  visHIT* hit);
int visCastVolumes(scnSCENE* scene, const r3dV* start, const r3dV* dir, float length, scnVOLHIT* pairs,
                   int32_t pairCount, uint32_t flags, visHIT* hit);
// 1 when nothing blocks the segment a..b; a hit at exactly |a - b| does not block.
int visIsVisible(scnSCENE* scene, const r3dV* a, const r3dV* b, OFL* list, scnVOLHIT* pairs, int32_t pairCount,
                 uint32_t flags, visHIT* hit);
