/*
 * Finds the nearest thing a ray meets by testing candidates in turn and shrinking the allowed
 * distance with each hit. A segment is reduced to a unit direction and a length, then passed to
 * the ray cast, which searches the static level first and the object volumes only up to the static
 * hit. Callers may supply candidate lists; otherwise the static pass borrows a single shared list,
 * which visInit must have made and which one cast at a time can hold. Visibility is then a
 * comparison of the hit distance with the segment length.
 */
#include "engine/vis/vis.h"

#include <cmath>
#include <cstring>

#include "core/framework/vek.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"

namespace {

// Keeps visCastSegment from dividing by a length near zero.
constexpr float kMinSegment = 0.001f;
// Serves as the shortest ray, the limit for edge-on faces and the tolerance of the
// point-in-polygon test.
constexpr float kTiny = 1e-6f;
constexpr int32_t kScreenedFaces = 8;  // smaller meshes skip the bound tests
constexpr uint32_t kCarrierMarked = 0x400000;
constexpr uint32_t kObjectMarked = 0x04;

oflOWN gOwn{};

// The bound tests of a mesh of many faces: its sphere, then its world box.
bool preTest(objINSTANCE* mesh, const r3dV* start, const r3dV* dir, float best) {
  if (mesh->faceCount < kScreenedFaces) return true;
  const BSPHERE* b = objGetBoundSphere(mesh);
  float d = 0;
  // A sphere first met beyond the nearest hit so far cannot hold a closer face, so the mesh is
  // dropped.
  if (b && (!r3dIntersectSegSphere(start, dir, &b->centre, b->radius, nullptr, &d) || d > best)) return false;
  scnINSTANCE* o = mesh->owner;
  if (o) {
    if (!(o->flags & SCNF_RAYBOXES)) return true;
    // The owner's boxes must be brought up to date before the box is read below.
    scnUpdate(o, SCND_BOXES);
  }
  return r3dIntersectSegBBox(start, dir, &mesh->box, best, nullptr, nullptr, nullptr) != 0;
}

// The ray's hit on the front of a face within `best`: its distance and point.
bool polyHit(const r3dPOLY& poly, const r3dV& n, const r3dV* start, const r3dV* dir, float best, float* dist,
             r3dV* point) {
  const float u = r3dVDot(&n, dir);
  if (u > -kTiny) return false;  // back side or edge-on
  // From (5,5,5) along +x to a wall at x = 10 facing -x, u is -1 and the two dot products are -5
  // and -10, so t is 5.
  const float t = -(r3dVDot(&n, start) - r3dVDot(&n, &poly.v[0])) / u;
  if (!(t >= 0 && t <= best)) return false;
  const r3dV p{start->x + dir->x * t, start->y + dir->y * t, start->z + dir->z * t};
  if (!r3dPolyHasPointN(&poly, &p, &n, kTiny)) return false;
  *dist = t;
  *point = p;
  return true;
}

bool faceHit(const scnSCENE* s, const objINSTANCE* mesh, int32_t f, const r3dV* start, const r3dV* dir, float best,
             float* dist, r3dV* point) {
  r3dPOLY poly;
  r3dV n;
  // The order matters: poly and n are usable only after oflFacePoly has succeeded.
  return oflFacePoly(s, mesh, f, &poly, &n) && polyHit(poly, n, start, dir, best, dist, point);
}

}  // namespace

int visInit() { return oflOwnInit(&gOwn, VIS_STATIC_MESHES, VIS_STATIC_FACES, VIS_GRID_FACES); }

void visTerm() { oflOwnTerm(&gOwn); }

// The direction must have unit length, or the reported distance is not a true one.
int visCastStatic(scnSCENE* s, const r3dV* start, const r3dV* dir, float length, OFL* list, uint32_t flags,
                  visHIT* hit) {
  if (!s || !start || !dir) return 0;
  const r3dV end{start->x + dir->x * length, start->y + dir->y * length, start->z + dir->z * length};
  bool taken = false;
  if (!list) {
    list = oflOwnTake(&gOwn, "sight cast started inside another one: no static hit");
    // The list still belongs to the outer cast here, so this return must not release it.
    if (!list) return 0;
    taken = true;
    // Only a borrowed list is filled here. A caller's list must already hold the candidates for
    // this segment.
    scnQuery(s, start, &end, 0, flags, list);
  }
  float best = length;
  int32_t bestMesh = -1, bestFace = 0;
  r3dV bestPoint{0, 0, 0};
  for (int32_t i = 0; i < list->count; i++) {
    const int32_t m = list->objects[i];
    // Mesh numbers are checked because a supplied list may not match the scene's current statics.
    if (!s->statics || m < 0 || m >= s->staticCount || !s->statics[m]) continue;
    objINSTANCE* mesh = s->statics[m];
    if (!preTest(mesh, start, dir, best)) continue;
    oflFACEINDEX* index = !mesh->owner && oflFaceIndexUsed() ? oflFaceIndex(s) : nullptr;
    if (index && oflIndexMesh(index, s, m)) {
      oflForIndexedFaces(s, list, i, index, {start, &end, 0.0f},
                         [&](int32_t f, const r3dPOLY& poly, const r3dV& n) {
                           float t;
                           r3dV p;
                           if (polyHit(poly, n, start, dir, best, &t, &p)) {
                             // The lambda holds best by reference, so each hit narrows the search
                             // for the faces after it.
                             best = t;
                             bestMesh = m;
                             bestFace = f;
                             bestPoint = p;
                           }
                           return true;
                         });
      continue;
    }
    const OFL* gridFaces = nullptr;
    if (scnINSTANCE* o = mesh->owner) {
      // This update may run the owner's callback, which may itself start a cast. The shared list
      // is still held at that point, so such a cast finds no static geometry.
      scnUpdate(o, SCND_ALLVOLS);
      scnGRID* grid = oflMeshFaceGrid(mesh);
      if (grid && gOwn.faceGrid) {
        scnGridFacesSeg(grid, start, &end, gOwn.faceGrid);
        vekMessage(" %d", gOwn.faceGrid->count);
        gridFaces = gOwn.faceGrid;
      }
    }
    if (!oflPrepareMesh(s, mesh)) continue;
    // The cursor carries the position from one candidate to the next and must restart for each
    // mesh.
    int32_t cursor = 0;
    for (;;) {
      const int32_t f = oflNextCandidate(list, i, gridFaces, mesh->faceCount, &cursor);
      if (f < 0) break;
      float t;
      r3dV p;
      // Hits at exactly the best distance are accepted, so of two faces at equal distance the
      // later one is reported.
      if (!faceHit(s, mesh, f, start, dir, best, &t, &p)) continue;
      best = t;
      bestMesh = m;
      bestFace = f;
      bestPoint = p;
    }
  }
  if (taken) oflOwnRelease(&gOwn);
  // On a miss the caller's hit is left as it was.
  if (bestMesh < 0) return 0;
  if (hit) {
    const objINSTANCE* mesh = s->statics[bestMesh];
    hit->object = mesh->owner;
    // An owned mesh reports a volume number of its owner, so the index must be read together with
    // the object.
    hit->index = mesh->owner ? mesh->boundVolume : bestMesh;
    hit->face = bestFace;
    hit->point = bestPoint;
    hit->dist = best;
  }
  return 1;
}

int visCastVolumes(scnSCENE* s, const r3dV* start, const r3dV* dir, float length, scnVOLHIT* pairs,
                   int32_t pairCount, uint32_t flags, visHIT* hit) {
  if (!s || !start || !dir) return 0;
  scnVOLHIT found[VIS_MAX_PAIRS];
  if (!pairs) {
    const r3dV end{start->x + dir->x * length, start->y + dir->y * length, start->z + dir->z * length};
    // The query writes the number of pairs over the pairCount argument, whatever the caller
    // passed.
    scnQueryVolumes(s, start, &end, 0, found, &pairCount, VIS_MAX_PAIRS);
    pairs = found;
  }
  float best = length;
  int any = 0;
  for (int32_t i = 0; i < pairCount; i++) {
    scnINSTANCE* o = pairs[i].object;
    const int32_t v = pairs[i].volume;
    if (!o || v < 0 || v >= o->volCount) continue;
    if ((flags & VIS_SKIP_MARKED) &&
        ((o->flags & kObjectMarked) || (o->vols[v].node && (o->vols[v].node->flags & kCarrierMarked))))
      continue;
    r3dV p;
    float d = 0;
    int32_t face = -1;
    // The strict comparison means a volume at exactly the given length is no hit, so level
    // geometry at the same distance wins.
    if (scnVolHitRay(start, dir, o, v, best, &p, &d, &face) != 1 || !(d < best)) continue;
    best = d;
    any = 1;
    if (hit) {
      hit->object = o;
      hit->index = v;
      hit->face = face;
      hit->point = p;
      hit->dist = d;
    }
  }
  return any;
}

int visCastRay(scnSCENE* s, const r3dV* start, const r3dV* dir, float length, OFL* list, scnVOLHIT* pairs,
               int32_t pairCount, uint32_t flags, visHIT* hit) {
  visHIT local{};
  // The static pass hands its distance on through the hit, so one is needed even if the caller
  // wants none.
  if (!hit) hit = &local;
  hit->flags = 0;
  // Also turns away a NaN length.
  if (!(length >= kTiny)) return 0;
  int found = visCastStatic(s, start, dir, length, list, flags, hit);
  // With a wall at 10 and a ball at 12.27, the volume pass searches only 10 units and the wall's
  // hit stands.
  if (found) length = hit->dist;
  if (!(flags & VIS_STATIC_ONLY) && visCastVolumes(s, start, dir, length, pairs, pairCount, flags, hit)) found = 1;
  if (found) hit->flags |= VIS_HIT;
  return found;
}

int visCastSegment(scnSCENE* s, const r3dV* a, const r3dV* b, OFL* list, scnVOLHIT* pairs, int32_t pairCount,
                   uint32_t flags, visHIT* hit) {
  if (!a || !b) return 0;
  r3dV d{b->x - a->x, b->y - a->y, b->z - a->z};
  const float length = r3dVLength(&d);
  if (!(length >= kMinSegment)) return 0;
  // From (5,5,5) to (15,5,5) the length is 10 and the direction becomes (1,0,0).
  d = r3dV{d.x / length, d.y / length, d.z / length};
  return visCastRay(s, a, &d, length, list, pairs, pairCount, flags, hit);
}

int visIsVisible(scnSCENE* s, const r3dV* a, const r3dV* b, OFL* list, scnVOLHIT* pairs, int32_t pairCount,
                 uint32_t flags, visHIT* hit) {
  visHIT local{};
  if (!hit) hit = &local;
  // No hit means visible, and so does a segment too short to be cast.
  if (!visCastSegment(s, a, b, list, pairs, pairCount, flags, hit)) return 1;
  const r3dV d{b->x - a->x, b->y - a->y, b->z - a->z};
  // A wall 5 units away blocks a segment of 10, since 10 > 5, but not one of exactly 5.
  return r3dVLength(&d) > hit->dist ? 0 : 1;
}
