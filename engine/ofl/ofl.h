// Object/face lists and scene queries: the reusable list record, the pair of
// lists a query module keeps for itself, the stamped walks of the level's
// collision grid (box ranges and segment walks) with their face sources and
// filter, the walks of a face volume's face grid, and the face index that
// narrows the level's faces down to those a point or ray test may take.
// Depends on engine/scn (scene, grid, static table), engine/obj (query
// stamps of the level tree) and engine/vox (segment walks).
// Errors: oflCreate gives null when out of memory; a full list ends a walk
// early and keeps what it found; the only message is oflOwnTake's on a
// nested take.
// Ownership: the caller owns a list; face sources in it point into the grid
// and stay valid until the next query or until the level is freed. The face
// index is the grid's, freed with it.
// Threads: main thread only; the stamp and grid marks are shared by all walks.
#pragma once

#include <cstdint>

#include "core/r3dtypes.h"
#include "engine/scn/scn.h"

// Query flags read by scnQueryFilter (shared with collision and sight).
constexpr uint32_t OFLQ_NO_UNOWNED = 0x01;   // drop meshes of no scene object
constexpr uint32_t OFLQ_NO_OWNED = 0x02;     // drop meshes of a scene object
constexpr uint32_t OFLQ_NO_MARKED = 0x20;    // drop mesh state 0x400000 and objects flagged 0x04
constexpr uint32_t OFLQ_NO_STATE2 = 0x800;   // drop mesh state 0x02
constexpr uint32_t OFLQ_NO_STATE4 = 0x1000;  // drop mesh state 0x04
constexpr uint32_t OFLQ_NO_STATE100000 = 0x2000;

// Below this radius scnQuery walks the segment instead of the box.
constexpr float OFL_SEG_RADIUS = 1e-6f;

struct OFL {
  int32_t count;
  int32_t* objects;  // static mesh numbers; face numbers for face-grid walks
  uint16_t* runCounts;
  int32_t* runStarts;
  int32_t faceTotal;
  uint16_t* faces;
  int32_t objectCapacity;
  int32_t faceCapacity;       // 0: object-only list without face sources
  uint8_t** faceBits;         // per entry: the mesh's face bitmap, or null
  uint16_t** faceLists;       // per entry: the mesh's face-number list, or null
  uint16_t** faceListCounts;  // per entry: that list's length, or null
  uint32_t reserved0;
  uint16_t* ownMarks;  // used instead of the grid's mesh marks when set (mesh capacity entries)
  uint32_t reserved1;
  void* reserved2;  // freed with the list
};

OFL* oflCreate(int32_t objectCapacity, int32_t faceCapacity);
void oflDestroy(OFL* list);

// The lists a query module keeps for itself: the static meshes a query walks
// when the caller brings no list, and the faces of one face grid. The static
// list is lent out one query at a time.
struct oflOWN {
  OFL* statics;
  OFL* faceGrid;
  bool staticsInUse;
};

// Makes both lists (freeing any made before); 0 and nothing kept when out of memory.
int oflOwnInit(oflOWN* own, int32_t meshes, int32_t faces, int32_t gridFaces);
void oflOwnTerm(oflOWN* own);
// Lends the static list, or null when it is missing or already lent
// (`nested` is reported then). Give it back with oflOwnRelease.
OFL* oflOwnTake(oflOWN* own, const char* nested);
void oflOwnRelease(oflOWN* own);

// The current stamp of the walks over the scene grid.
uint32_t scnQueryStamp();
// Static meshes near the sweep of a sphere from p to q (radius >= 1e-6) or
// along the segment p..q, filtered by `flags`. A grid not yet filled leaves
// the list as it was.
void scnQuery(scnSCENE* scene, const r3dV* p, const r3dV* q, float radius, uint32_t flags, OFL* list);
void scnQueryBox(scnSCENE* scene, const r3dV* p, const r3dV* q, float radius, OFL* list, uint32_t stamp);
void scnQuerySeg(scnSCENE* scene, const r3dV* p, const r3dV* q, OFL* list, uint32_t stamp);
void scnQueryFilter(scnSCENE* scene, uint32_t flags, OFL* list);

// Face numbers of a face grid (world-to-grid matrix applied to p and q).
void scnGridFacesBox(scnGRID* grid, const r3dV* p, const r3dV* q, float radius, OFL* list);
void scnGridFacesSeg(scnGRID* grid, const r3dV* p, const r3dV* q, OFL* list);

// Whether list entry i names its own candidate faces (a bitmap or a face
// list); otherwise every face of its mesh is a candidate, in ascending order.
bool oflEntryHasFaces(const OFL* list, int32_t i);
// Candidate faces of list entry i for a mesh of faceCount faces: its bitmap,
// its face list, or all faces. Start with *cursor = 0; -1 ends.
int32_t oflNextFace(const OFL* list, int32_t i, int32_t faceCount, int32_t* cursor);
// The same, but from `gridFaces` (a face-grid walk of the mesh) when not null.
int32_t oflNextCandidate(const OFL* list, int32_t i, const OFL* gridFaces, int32_t faceCount, int32_t* cursor);
// The face grid of the bound volume a mesh belongs to, or null.
scnGRID* oflMeshFaceGrid(const objINSTANCE* mesh);

// World polygons of a mesh's faces: oflPrepareMesh puts the mesh's world
// vertices into the scene's work buffer (0 when that fails); oflFacePoly then
// gives face f's polygon and unit normal (0 for a malformed face).
int oflPrepareMesh(scnSCENE* scene, const objINSTANCE* mesh);
int oflFacePoly(const scnSCENE* scene, const objINSTANCE* mesh, int32_t f, r3dPOLY* poly, r3dV* normal);
// The same polygon and normal, bit for bit, made from the mesh's own vertices
// without the work buffer: for a test that reads a few faces of a large mesh.
int oflMeshFacePoly(const objINSTANCE* mesh, int32_t f, r3dPOLY* poly, r3dV* normal);

// ---- Face index -----------------------------------------------------------------

// What the sphere tests and sight casts derive from the level's static
// meshes: each face's bounds and, for a larger mesh, a grid over x and z.
// A candidate list holds, in ascending order, every face that the point test
// (r3dPointPolyNear) or the ray test through the polygon's projection could
// take, so that the exact test over it answers as a walk over all faces.
// The index hangs on the scene's grid and is freed with it; a mesh of a
// scene object is not indexed.
struct oflFACEINDEX;

// The scene's index, made on the first call; null without a grid or memory.
oflFACEINDEX* oflFaceIndex(scnSCENE* scene);
// Whether static mesh m is indexed as it stands now (its vertices, faces and
// world matrix those the index was made from); a mesh that changed is
// indexed again first. Only such a mesh may be passed to the calls below.
bool oflIndexMesh(oflFACEINDEX* index, scnSCENE* scene, int32_t m);
// Faces of mesh m the point test at p with `limit` may take: their count,
// with *faces pointing at the index's scratch until the next call.
int32_t oflIndexNearPoint(oflFACEINDEX* index, int32_t m, const r3dV* p, float limit, const int32_t** faces);
// Whether the point test at p with `limit` cannot take face f of mesh m.
bool oflIndexFarFromPoint(const oflFACEINDEX* index, int32_t m, int32_t f, const r3dV* p, float limit);
// The same for the ray test of a point on the segment a..b.
int32_t oflIndexOnSegment(oflFACEINDEX* index, int32_t m, const r3dV* a, const r3dV* b, const int32_t** faces);
bool oflIndexOffSegment(const oflFACEINDEX* index, int32_t m, int32_t f, const r3dV* a, const r3dV* b);

// The point test's frame (r3dPolyFrame) of face f of indexed mesh m, made
// from its polygon and normal as oflMeshFacePoly gives them on the first ask
// and kept until the mesh is indexed again; null when out of memory.
const r3dPOLYFRAME* oflIndexFaceFrame(oflFACEINDEX* index, int32_t m, int32_t f, const r3dPOLY* poly,
                                      const r3dV* normal);

// One query of the index: the point test at `a` within `limit`, or, when `b`
// is set, the ray test of a point on the segment a..b.
struct oflINDEXQUERY {
  const r3dV* a;
  const r3dV* b;
  float limit;
};

// The faces of list entry i (an indexed static mesh) that the query may
// take, in ascending order: the entry's own faces the index does not rule
// out, else the index's candidates. Each one that is well formed goes to
// `test(f, poly, normal)` with its world polygon (oflMeshFacePoly: only the
// candidates' corners are made, not the whole mesh's); `test` answering
// false ends the walk.
template <typename Test>
void oflForIndexedFaces(scnSCENE* s, const OFL* list, int32_t i, oflFACEINDEX* index, const oflINDEXQUERY& q,
                        Test&& test) {
  const int32_t m = list->objects[i];
  const objINSTANCE* mesh = s->statics[m];
  auto visit = [&](int32_t f) {
    r3dPOLY poly;
    r3dV n;
    return !oflMeshFacePoly(mesh, f, &poly, &n) || test(f, poly, n);
  };
  if (oflEntryHasFaces(list, i)) {
    int32_t cursor = 0;
    for (int32_t f; (f = oflNextFace(list, i, mesh->faceCount, &cursor)) >= 0;) {
      const bool out =
          q.b ? oflIndexOffSegment(index, m, f, q.a, q.b) : oflIndexFarFromPoint(index, m, f, q.a, q.limit);
      if (!out && !visit(f)) return;
    }
    return;
  }
  const int32_t* faces = nullptr;
  const int32_t n =
      q.b ? oflIndexOnSegment(index, m, q.a, q.b, &faces) : oflIndexNearPoint(index, m, q.a, q.limit, &faces);
  for (int32_t k = 0; k < n; k++)
    if (!visit(faces[k])) return;
}
// The grid of mesh m; no cells when its faces are scanned.
struct oflINDEXGRID {
  int32_t countX, countZ;
  float originX, originZ, sizeX, sizeZ;
};
oflINDEXGRID oflIndexGrid(const oflFACEINDEX* index, int32_t m);
// Tests compare the queries with the index and without it; on by default.
void oflUseFaceIndex(bool on);
bool oflFaceIndexUsed();
