/*
 * Finds where a sphere or an upright capsule touches a scene's static meshes and object volumes,
 * and moves such a shape without leaving it in contact where it can. cdtTestMove cuts a motion
 * into steps shorter than the radius; cdtTestStep tests the end of one step and pushes the shape
 * back out; cdtTest looks at the meshes first and then lets a nearer volume replace that contact.
 * A result is read back through cdtGetHitNormal and cdtGetHitObject. The mesh tests share one
 * working buffer, so cdtInit comes before them and cdtTerm after.
 */
#include "engine/cdt/cdt.h"

#include <cmath>
#include <cstring>

#include "core/framework/vek.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"

namespace {

// A contact must beat the current best by more than this. With radius 1, a face at 0.99995 is no
// hit, so a sphere just pushed out to its radius does not hit the same face again unless CDT_MULTI
// widens the reach.
constexpr float kContactSlack = 0.0001f;
constexpr float kSphereSlack = 0.00001f;
// Serves both as the smallest radius that is moved and as the shortest step that is tested.
constexpr float kMinRadius = 0.00001f;
constexpr float kTiny = 1e-6f;
constexpr uint32_t kOwnerSkip = SCNF_NOQUERY | SCNF_NOVOLSEARCH | SCNF_NOCONSTRAINTS;

// The list in here is lent to one test at a time. Its faceGrid is refilled for each owned mesh
// that has a grid, even when the caller brings a list, so its faces hold for the current mesh
// only.
oflOWN gOwn{};

r3dV add(const r3dV& a, const r3dV& b) { return r3dV{a.x + b.x, a.y + b.y, a.z + b.z}; }
r3dV sub(const r3dV& a, const r3dV& b) { return r3dV{a.x - b.x, a.y - b.y, a.z - b.z}; }
r3dV scale(const r3dV& a, float s) { return r3dV{a.x * s, a.y * s, a.z * s}; }
float len(const r3dV& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

bool capsule(const cdtQUERY* q) { return (q->flags & CDT_CAPSULE) != 0; }

// The sphere that bounds the shape: for the grid query and the mesh pre-test.
void reach(const cdtQUERY* q, r3dV* centre, float* radius) {
  // q->end is the centre of a sphere but the foot of a capsule, whose height runs upwards from it.
  // Height 2 and radius 1 give h = 1, a centre 1 above the foot and a radius of sqrt(2).
  if (!capsule(q)) {
    *centre = q->end;
    *radius = q->radius;
    return;
  }
  const float h = q->height / 2;
  *centre = r3dV{q->end.x, q->end.y + h, q->end.z};
  *radius = std::sqrt(h * h + q->radius * q->radius);
}

// Meshes a test skips before any face work.
bool skipMesh(const cdtQUERY* q, objINSTANCE* mesh, const r3dV& centre, float radius) {
  const scnINSTANCE* o = mesh->owner;
  if (o && ((q->flags & OFLQ_NO_OWNED) || (o->flags & kOwnerSkip))) return true;
  if (!o && (q->flags & OFLQ_NO_UNOWNED)) return true;
  const BSPHERE* b = objGetBoundSphere(mesh);
  // A mesh without a bound sphere is kept and goes on to the face tests.
  return b && len(sub(b->centre, centre)) > b->radius + radius + kSphereSlack;
}

// Calls fn(face, contact point, distance) for each candidate face of list
// entry i within `limit` of the shape; false when the mesh is skipped.
template <typename Fn>
bool forContacts(cdtQUERY* q, OFL* list, int32_t i, const r3dV& centre, float radius, float limit, Fn&& fn) {
  scnSCENE* s = q->scene;
  const int32_t m = list->objects[i];
  if (!s->statics || m < 0 || m >= s->staticCount || !s->statics[m]) return false;
  objINSTANCE* mesh = s->statics[m];
  if (skipMesh(q, mesh, centre, radius)) return false;
  // The index serves spheres against unowned meshes. Capsules, owned meshes and meshes that cannot
  // be indexed fall through to the candidate walk below.
  if (!mesh->owner && !capsule(q) && oflFaceIndexUsed()) {
    oflFACEINDEX* index = oflFaceIndex(s);
    if (index && oflIndexMesh(index, s, m)) {
      oflForIndexedFaces(s, list, i, index, {&q->end, nullptr, limit},
                         [&](int32_t f, const r3dPOLY& poly, const r3dV& n) {
                           r3dV p;
                           float d = limit;
                           // The plane distance is cheaper than the polygon test and rejects far
                           // faces before a frame is looked up.
                           if (!r3dPointNearPlane(&q->end, &poly, &n, 0, limit)) return true;
                           // Faces under the cars are tested again and again: their frames are kept.
                           const r3dPOLYFRAME* frame = oflIndexFaceFrame(index, m, f, &poly, &n);
                           if (frame ? r3dPointPolyNearF(&q->end, &poly, &n, 0, &p, &d, limit, frame)
                                     : r3dPointPolyNear(&q->end, &poly, &n, 0, &p, &d, limit))
                             fn(f, p, d);
                           return true;
                         });
      return true;
    }
  }
  const OFL* gridFaces = nullptr;
  if (mesh->owner) {
    // The owner's volumes are brought up to date before the grid of its mesh is read.
    scnUpdate(mesh->owner, SCND_ALLVOLS);
    scnGRID* grid = oflMeshFaceGrid(mesh);
    // The grid walk covers the whole reach, not only the cell of the end point.
    if (grid && gOwn.faceGrid) {
      scnGridFacesBox(grid, &q->end, &q->end, radius, gOwn.faceGrid);
      gridFaces = gOwn.faceGrid;
    }
  }
  if (!oflPrepareMesh(s, mesh)) return false;
  int32_t cursor = 0;
  for (;;) {
    // gridFaces stays null without a grid, and the walk then relies on the list entry and the face
    // count. A negative face ends it.
    const int32_t f = oflNextCandidate(list, i, gridFaces, mesh->faceCount, &cursor);
    if (f < 0) break;
    r3dPOLY poly;
    r3dV n, p;
    if (!oflFacePoly(s, mesh, f, &poly, &n)) continue;
    float d = limit;
    if (capsule(q)) {
      r3dV onSeg;
      if (!r3dVSegPolyNear(&q->end, q->height, &poly, &n, &onSeg, &p, &d, limit)) continue;
      // The limit can include the multi-contact margin, so the horizontal distance from the axis
      // is checked against the plain radius as well.
      const float dx = p.x - q->end.x, dz = p.z - q->end.z;
      if (std::sqrt(dx * dx + dz * dz) > q->radius + kContactSlack) continue;
    } else if (!r3dPointPolyNear(&q->end, &poly, &n, 0, &p, &d, limit)) {
      continue;
    }
    fn(f, p, d);
  }
  return true;
}

// The meaning of index depends on object: a volume number when there is an owner, a static mesh
// number when object is null. Flags are added to, not set, so the record must be cleared
// beforehand.
void fill(cdtRESULT* r, scnSCENE* s, int32_t m, int32_t face, const r3dV& p, float d) {
  const objINSTANCE* mesh = s->statics[m];
  r->object = mesh->owner;
  r->index = mesh->owner ? mesh->boundVolume : m;
  r->face = face;
  r->point = p;
  r->dist = d;
  r->flags |= CDT_HIT;
}

// Multi-contact mode: further contacts within reach of the nearest, spaced
// apart, each with its own face (the cars read the surface of every contact).
void gatherMore(cdtQUERY* q, OFL* list, const r3dV& centre, float radius, float nearest, cdtRESULT* out) {
  // With radius 1 and margin 0.2, a nearest contact at 0.5 gives a limit of 0.7, and one at 1.1
  // gives 1.2.
  const float limit = (nearest < q->radius ? nearest : q->radius) + q->margin;
  const cdtRESULT first = out[0];
  for (int32_t i = 0; i < list->count && q->contactCount < q->contactCapacity; i++) {
    const int32_t m = list->objects[i];
    forContacts(q, list, i, centre, radius, limit, [&](int32_t f, const r3dV& p, float d) {
      // The face walk cannot be stopped from here, so the capacity is checked again for each
      // contact; without it one mesh could write past the end of out.
      if (q->contactCount >= q->contactCapacity || !(d < limit)) return;
      // The nearest contact is already the first record.
      if (first.index == (q->scene->statics[m]->owner ? q->scene->statics[m]->boundVolume : m) &&
          first.face == f && first.object == q->scene->statics[m]->owner)
        return;
      // Contacts are kept in walk order, not by distance, and each is compared with those already
      // kept, the nearest included.
      for (int32_t k = 0; k < q->contactCount; k++)
        if (len(sub(out[k].point, p)) < q->spacing) return;
      cdtRESULT& r = out[q->contactCount++];
      std::memset(&r, 0, sizeof r);
      fill(&r, q->scene, m, f, p, d);
    });
  }
}

}  // namespace

int cdtInit() { return oflOwnInit(&gOwn, CDT_STATIC_MESHES, CDT_STATIC_FACES, CDT_GRID_FACES); }

void cdtTerm() { oflOwnTerm(&gOwn); }

// With CDT_MULTI and a capacity above 1, result must point at contactCapacity records. The record
// is not cleared here; cdtTest clears the first one.
int cdtTestStatic(cdtQUERY* q, cdtRESULT* result) {
  if (!q || !q->scene) return 0;
  cdtRESULT local{};
  if (!result) result = &local;
  q->contactCount = 0;
  r3dV centre;
  float radius;
  reach(q, &centre, &radius);
  OFL* list = q->staticList;
  bool taken = false;
  // A list from the caller is used as it stands, with no scene query and no release. Otherwise the
  // shared list is borrowed, and a nested test that cannot have it reports no contact.
  if (!list) {
    list = oflOwnTake(&gOwn, "collision test started inside another one: no static contact");
    if (!list) return 0;
    taken = true;
    scnQuery(q->scene, &centre, &centre, radius, q->flags, list);
  }
  const bool multi = (q->flags & CDT_MULTI) != 0;
  // In multi mode a face beyond the radius but inside the margin counts as a hit: radius 1 and
  // margin 0.2 accept 1.1. Each later mesh is searched with the best distance so far as its limit.
  float best = multi ? q->radius + q->margin : q->radius;
  int32_t bestMesh = -1, bestFace = 0;
  r3dV bestPoint{0, 0, 0};
  for (int32_t i = 0; i < list->count; i++) {
    const int32_t m = list->objects[i];
    forContacts(q, list, i, centre, radius, best, [&](int32_t f, const r3dV& p, float d) {
      if (d + kContactSlack < best) {
        best = d;
        bestMesh = m;
        bestFace = f;
        bestPoint = p;
      }
    });
  }
  if (bestMesh >= 0) {
    fill(result, q->scene, bestMesh, bestFace, bestPoint, best);
    q->contactCount = 1;
    // The list is walked again, so it stays lent until then.
    if (multi && q->contactCapacity > 1) gatherMore(q, list, centre, radius, best, result);
  }
  if (taken) oflOwnRelease(&gOwn);
  return bestMesh >= 0 ? 1 : 0;
}

// Reads flags and dist before writing, so result must be cleared or hold the mesh contact. The
// return value is 1 only when a volume took over the record; an earlier mesh contact that stays
// gives 0.
int cdtTestVolumes(cdtQUERY* q, cdtRESULT* result) {
  if (!q || !q->scene) return 0;
  cdtRESULT local{};
  if (!result) result = &local;
  scnVOLHIT pairs[CDT_MAX_PAIRS];
  int32_t n = 0;
  const r3dV top{q->end.x, q->end.y + q->height, q->end.z};
  scnQueryVolumes(q->scene, &q->end, capsule(q) ? &top : &q->end, q->radius, pairs, &n, CDT_MAX_PAIRS);
  // A level contact found before stays unless a volume is nearer.
  float best = (result->flags & CDT_HIT) && result->dist < q->radius ? result->dist : q->radius;
  int found = 0;
  for (int32_t i = 0; i < n; i++) {
    scnINSTANCE* o = pairs[i].object;
    const int32_t v = pairs[i].volume;
    r3dV p;
    float d = 0;
    int32_t face = -1;
    const int r = capsule(q) ? scnVolNearVSeg(&q->end, q->height, o, v, q->radius, &p, &d, &face)
                             : scnVolNearPoint(&q->end, o, v, q->radius, &p, &d, &face);
    // With a mesh contact at 0.6, a volume has to be nearer than 0.5999 to replace it.
    if (r != 1 || !(d + kContactSlack < best)) continue;
    best = d;
    result->object = o;
    result->index = v;
    result->face = face;
    result->point = p;
    result->dist = d;
    found = 1;
  }
  if (found) result->flags |= CDT_HIT;
  return found;
}

int cdtTest(cdtQUERY* q, cdtRESULT* result) {
  cdtRESULT local;
  if (!result) result = &local;
  std::memset(result, 0, sizeof *result);
  if (!q) return 0;
  int hit = cdtTestStatic(q, result);
  if (!(q->flags & CDT_STATIC_ONLY) && cdtTestVolumes(q, result)) {
    // After a mesh hit the count stands, since the volume overwrote the first record instead of
    // adding one.
    if (!hit) q->contactCount = 1;
    hit = 1;
  }
  return hit;
}

int cdtTestStep(cdtQUERY* q, r3dV* position, cdtRESULT* result) {
  *position = q->end;
  // A shape that hardly moved is reported as free at q->end unless CDT_TEST_STILL asks for the
  // test.
  if (!(q->flags & CDT_TEST_STILL) && len(sub(q->end, q->start)) < kMinRadius) return 0;
  cdtRESULT hit;
  if (!cdtTest(q, &hit)) return 0;
  // Moves a point away from the contact until it is one radius off: radius 1 and distance 0.6 give
  // a push of 0.4. The flat form pushes in the horizontal plane alone.
  auto sphereOut = [&](const r3dV& at, const cdtRESULT& h, bool flat) {
    r3dV u = sub(at, h.point);
    if (flat) u.y = 0;
    r3dVNormalize(&u);
    return add(at, scale(u, q->radius - h.dist));
  };
  if (!capsule(q)) {
    *position = sphereOut(q->end, hit, false);
  } else if (q->flags & CDT_PUSH_Y) {
    // Shortens the vertical move by the overlap at whichever end of the capsule is nearer the
    // contact. Height 2, rising from 0 to 0.5 under a contact at 2.3: a = 0.2, b = 1.8, t = 0.3,
    // and y becomes 0.2997. The clamps keep t from reversing the move or exceeding it.
    const float dy = q->end.y - q->start.y;
    const float a = std::fabs(q->end.y + q->height - hit.point.y), b = std::fabs(q->end.y - hit.point.y);
    float t = b > a ? dy - a : b + dy;
    if (dy * t < 0) t = 0;
    if (std::fabs(dy) < std::fabs(t)) t = dy;
    position->y = q->start.y + 0.999f * t;
  } else if (q->flags & CDT_PUSH_XZ) {
    *position = sphereOut(q->end, hit, true);
  }
  // A correction that lands about a radius or more from the start is dropped for the start
  // position. Any other is tested again, as the push may have led into a second surface.
  if (len(sub(*position, q->start)) > q->radius - kTiny) {
    *position = q->start;
  } else {
    cdtQUERY again = *q;
    again.end = *position;
    cdtRESULT second;
    if (cdtTest(&again, &second)) {
      hit = second;
      // Capsules and CDT_FALLBACK_START give up at the second contact; other spheres get one more
      // push and return to the start if a third test still hits.
      if (q->flags & (CDT_FALLBACK_START | CDT_CAPSULE)) {
        *position = q->start;
        hit.flags |= CDT_STUCK;
      } else {
        *position = sphereOut(*position, second, false);
        again.end = *position;
        cdtRESULT third;
        if (cdtTest(&again, &third)) {
          hit = third;
          *position = q->start;
        }
        // A sphere whose pushes cancel out the step is stuck too, even if the last test was free.
        if (std::fabs(position->x - q->start.x) <= kTiny && std::fabs(position->y - q->start.y) <= kTiny &&
            std::fabs(position->z - q->start.z) <= kTiny)
          hit.flags |= CDT_STUCK;
      }
    }
  }
  if (result) *result = hit;
  return 1;
}

int cdtTestMove(cdtQUERY* q, r3dV* position, cdtRESULT* result) {
  if (!q || !position) return 0;
  if (result) std::memset(result, 0, sizeof *result);
  *position = q->end;
  if (q->radius < kMinRadius) return 0;
  const r3dV d = sub(q->end, q->start);
  // The added 0.3 radius keeps each step below one radius: radius 1 and length 2 give ceil(2.3) =
  // 3 steps of 0.67. Zero length still gives one step.
  int32_t n = int32_t(std::ceil((len(d) + 0.3f * q->radius) / q->radius));
  if (n < 1) n = 1;
  const r3dV step = scale(d, 1.0f / float(n));
  cdtQUERY copy = *q;
  // Stops at the first step that hits, with position and result as that step left them. A free run
  // ends at q->end itself, clear of the rounding of the summed steps.
  for (int32_t i = 1; i <= n; i++) {
    copy.end = add(copy.start, step);
    if (cdtTestStep(&copy, position, result)) return 1;
    copy.start = *position;
  }
  *position = q->end;
  return 0;
}

int cdtGetHitNormal(scnSCENE* s, const cdtRESULT* r, r3dPOLY* poly, r3dV* normal) {
  if (!s || !r) return 0;
  r3dPOLY localPoly;
  r3dV localNormal;
  if (!poly) poly = &localPoly;
  if (!normal) normal = &localNormal;
  if (scnINSTANCE* o = r->object) {
    if (r->index < 0 || r->index >= o->volCount) return 0;
    const scnBVOL& v = o->vols[r->index];
    // A sphere volume has no face, so poly is left unfilled and the normal runs from the centre to
    // the contact. A contact at the centre still returns 1, with a near-zero normal.
    if (v.type == SCNV_SPHERE) {
      *normal = sub(r->point, v.shape.sphere.centre);
      const float l = len(*normal);
      if (l >= kTiny && std::fabs(l - 1.0f) >= kTiny) *normal = scale(*normal, 1.0f / l);
      return 1;
    }
    scnVolGetFace(o, r->index, r->face, poly, normal);
    return 1;
  }
  if (!s->statics || r->index < 0 || r->index >= s->staticCount || !s->statics[r->index]) return 0;
  objINSTANCE* mesh = s->statics[r->index];
  // The face number is checked and the mesh prepared before its polygon is read.
  if (r->face < 0 || r->face >= mesh->faceCount || !oflPrepareMesh(s, mesh)) return 0;
  return oflFacePoly(s, mesh, r->face, poly, normal);
}

objINSTANCE* cdtGetHitObject(scnSCENE* s, const cdtRESULT* r) {
  if (!s || !r) return nullptr;
  if (scnINSTANCE* o = r->object) {
    if (r->index < 0 || r->index >= o->volCount) return nullptr;
    // A volume without a node of its own answers with the root of the owner's tree.
    return o->vols[r->index].node ? o->vols[r->index].node : o->tree;
  }
  if (!s->statics || r->index < 0 || r->index >= s->staticCount) return nullptr;
  return s->statics[r->index];
}
