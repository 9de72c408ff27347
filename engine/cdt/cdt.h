// Collision detection: where a sphere or a vertical capsule touches the static
// level's faces or the bounding volumes of scene objects; the nearest contact
// or several, and a stepped sweep that pushes the shape out of what it meets;
// the hit's normal, polygon and node.
// Depends on engine/ofl (grid queries and face polygons) and engine/scn
// (scene, object volumes and their tests).
// Errors: 0 answers; cdtInit gives 0 when its lists cannot be made; a test
// started while another one walks the shared list logs an error and sees no
// static geometry.
// Ownership: the module owns its two lists between cdtInit and cdtTerm;
// results are the caller's and never point into the lists.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "engine/ofl/ofl.h"
#include "engine/scn/scn.h"

// Query flags; 0x01, 0x02, 0x20, 0x800, 0x1000 and 0x2000 also filter the
// grid query (OFLQ_*).
constexpr uint32_t CDT_STATIC_ONLY = 0x04;
constexpr uint32_t CDT_TEST_STILL = 0x08;      // sweeps also test a shape that does not move
constexpr uint32_t CDT_FALLBACK_START = 0x10;  // a push-out that still collides goes back to the start
constexpr uint32_t CDT_CAPSULE = 0x40;         // vertical capsule from the end point up by the height
constexpr uint32_t CDT_PUSH_XZ = 0x80;
constexpr uint32_t CDT_PUSH_Y = 0x100;
constexpr uint32_t CDT_MULTI = 0x400;

// Result flags.
constexpr uint32_t CDT_HIT = 0x04;
constexpr uint32_t CDT_STUCK = 0x02;  // the sweep was blocked and stayed at the start

constexpr int32_t CDT_STATIC_MESHES = 200;
constexpr int32_t CDT_STATIC_FACES = 5000;
constexpr int32_t CDT_GRID_FACES = 5000;
constexpr int32_t CDT_MAX_PAIRS = 150;

struct cdtQUERY {
  uint32_t flags;
  int32_t contactCount;     // written: contacts stored
  int32_t contactCapacity;  // multi-contact: most contacts to store
  float margin;             // multi-contact: how much farther further contacts may lie
  float spacing;            // multi-contact: least distance between stored contact points
  float radius;
  float height;  // capsule
  r3dV start;    // previous position (sweeps)
  r3dV end;      // position tested
  uint32_t reserved[5];
  void* volumePairs;  // null
  scnSCENE* scene;
  OFL* staticList;  // meshes to test instead of a grid query, or null
};

struct cdtRESULT {
  scnINSTANCE* object;  // null for level geometry
  int32_t index;        // the object's volume index, or the static mesh number
  int32_t face;
  r3dV point;
  float dist;
  uint32_t flags;
  uint32_t reserved[7];
};

int cdtInit();
void cdtTerm();
// Nearest contact at the query's end point; in multi-contact mode `result`
// is an array of contactCapacity records, the nearest first.
int cdtTest(cdtQUERY* query, cdtRESULT* result);
int cdtTestStatic(cdtQUERY* query, cdtRESULT* result);
int cdtTestVolumes(cdtQUERY* query, cdtRESULT* result);
// Moves from start to end in steps of about one radius; 1 on contact, with
// `position` pushed out of it.
int cdtTestMove(cdtQUERY* query, r3dV* position, cdtRESULT* result);
int cdtTestStep(cdtQUERY* query, r3dV* position, cdtRESULT* result);
int cdtGetHitNormal(scnSCENE* scene, const cdtRESULT* result, r3dPOLY* poly, r3dV* normal);
objINSTANCE* cdtGetHitObject(scnSCENE* scene, const cdtRESULT* result);
