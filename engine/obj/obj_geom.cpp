// Render object geometry: world matrices, boxes and prisms, vertex gathering,
// face and vertex normals, face matrices, and face picking.
#include <cmath>
#include <vector>

#include "core/framework/vek.h"
#include "engine/obj/obj_local.h"

// ---- Internal functions ----------------------------------------------------

namespace {

// Derives the working geometry of render nodes from their local matrices, vertices and faces, and
// picks faces from it. World matrices run down the tree, each from its parent's, while boxes are
// gathered upwards from the children. Normals, face matrices and picks take points through those
// world matrices, so the matrices must be current first. Face normals come next, because averaged
// vertex normals, face matrices and picking read the stored ones. Functions that take a work
// buffer overwrite it for each node, so its contents last only until the next transform.
constexpr float kZeroScale = 0.001f;
// The least float whose correctly rounded root is not below kZeroScale (one
// step under kZeroScale * kZeroScale, which rounds up): a squared length is
// below it exactly when its root is below kZeroScale, for every float,
// infinities and NaNs included.
constexpr float kZeroScaleSquared = 0x1.0c6f7ap-20f;
static_assert(kZeroScaleSquared < kZeroScale * kZeroScale);
// One tolerance with several uses: the shortest length worth normalising, the thinnest box side,
// and the slack of the facing and containment tests of the ray pick.
constexpr float kTiny = 1e-6f;
constexpr float kFlatBox = 0.01f;
// Both the starting distance of objFacesNearVSeg and its mark for "nothing found", so a face at
// this distance or beyond is not reported.
constexpr float kFarAway = 2000000.0f;
// Below this many faces a ray tries the faces without a box test first.
constexpr int32_t kRayBoxFaces = 8;

void addTo(r3dV* v, const r3dV& d) {
  v->x += d.x;
  v->y += d.y;
  v->z += d.z;
}

// Normalises vectors that are long enough and not unit already.
void normalizeAll(r3dV* v, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    float l = r3dVLength(&v[i]);
    // A vector shorter than kTiny stays as it is, which avoids dividing by zero: a vertex used by
    // no face keeps the normal (0,0,0).
    if (l >= kTiny && std::fabs(l - 1.0f) >= kTiny) r3dVScaleSelf(&v[i], 1.0f / l);
  }
}

// Vertex normals as the sum of the stored face normals of each vertex's faces.
bool sumFaceNormals(objINSTANCE* n) {
  if (!n->vertexNormals || !n->vertices || !n->faceNormals || !n->faces) return false;
  // The sums below add to what is there, so the old normals must be cleared first.
  for (int32_t i = 0; i < n->vertexCount; ++i) n->vertexNormals[i] = r3dV{0, 0, 0};
  for (int32_t f = 0; f < n->faceCount; ++f) {
    const objFACE& face = n->faces[f];
    if (!_objFaceOk(n, &face)) continue;
    // Each face counts equally, whatever its area or corner angle. A vertex shared by faces with
    // normals (1,0,0) and (0,1,0) sums to (1,1,0) and ends near (0.707,0.707,0).
    for (int32_t j = 0; j < face.vertexCount; ++j) addTo(&n->vertexNormals[face.vertices[j]], n->faceNormals[f]);
  }
  normalizeAll(n->vertexNormals, n->vertexCount);
  return true;
}

// The face's corners from the work buffer the node's vertices went into.
void facePoly(const objWORK* work, const objFACE& face, r3dPOLY* poly) {
  // Valid only while the work buffer still holds this node's vertices; a transform of another node
  // in between would give corners of the wrong mesh.
  poly->count = face.vertexCount;
  for (int32_t j = 0; j < face.vertexCount; ++j) poly->v[j] = work->vertices[face.vertices[j]];
}

r3dV faceNormal(const objINSTANCE* n, int32_t f, const r3dPOLY& poly) {
  // A stored normal wins without a check that it is up to date, so after a node moves its normals
  // must be refreshed before picking. Only a node with no normal array has them computed from the
  // world polygon.
  if (n->faceNormals) return n->faceNormals[f];
  r3dV out;
  r3dPolyNormal(&poly, &out);
  return out;
}

// Visits each well-formed face of a visible node with its world polygon;
// false when the node is hidden or its vertices do not fit the work buffer.
template <typename Fn>
bool forFacePolys(objWORK* work, objINSTANCE* node, Fn&& fn) {
  // Only this node's own flags are read: a hidden parent does not stop the test, and children are
  // not visited.
  if (!node || !work || (node->flags & (OBJ_HIDDEN | OBJ_ZERO_SCALE)) || !node->faces) return false;
  if (!objTransformVerts(work, node, nullptr)) return false;
  for (int32_t f = 0; f < node->faceCount; ++f) {
    const objFACE& face = node->faces[f];
    if (!_objFaceOk(node, &face)) continue;
    r3dPOLY poly;
    facePoly(work, face, &poly);
    fn(f, poly, faceNormal(node, f, poly));
  }
  return true;
}

}  // namespace

// ---- Transforms ----------------------------------------------------------------

bool _objAxisBelowZeroScale(float squaredLength) { return squaredLength < kZeroScaleSquared; }

void objGetWorldPos(const objINSTANCE* node, r3dV* out) { r3dMGetPos(&node->world, out); }
void objGetWorldAxisX(const objINSTANCE* node, r3dV* out) { r3dMGetXAxis(&node->world, out); }
void objGetWorldAxisZ(const objINSTANCE* node, r3dV* out) { r3dMGetZAxis(&node->world, out); }

int objUpdateNodeWorldMatrix(objINSTANCE* node) {
  if (!node) return 0;
  // The local matrix applies first and the parent's world second, so the parent's world must
  // already be current.
  if (node->parent) r3dMMultiply(&node->local, &node->parent->world, &node->world);
  else node->world = node->local;
  // The axes' squared lengths against the square bound: the same answer as
  // their lengths against kZeroScale, without the three roots.
  const float* m = node->world.m;
  // Elements 0-2, 4-6 and 8-10 are the three axes. An axis scaled to 0.0005 has the squared length
  // 0.00000025, below the bound of about 0.000001, so one collapsed axis is enough to flag the
  // node.
  if (_objAxisBelowZeroScale(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]) ||
      _objAxisBelowZeroScale(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]) ||
      _objAxisBelowZeroScale(m[8] * m[8] + m[9] * m[9] + m[10] * m[10])) {
    node->flags |= OBJ_ZERO_SCALE;
    return 0;
  }
  // Cleared on each good update, so a node that was shrunk to nothing comes back once its scale
  // grows again.
  node->flags &= ~OBJ_ZERO_SCALE;
  return 1;
}

int objUpdateWorldMatrix(objINSTANCE* node) {
  // A node of about zero scale ends the descent: its children keep their former world matrices and
  // flags. The result is 1 even then.
  if (!node || !objUpdateNodeWorldMatrix(node)) return 1;
  // The child ring walked as objForAllChild walks it, without its count
  // first: nothing here detaches a child.
  objINSTANCE* const first = node->child;
  objINSTANCE* c = first;
  // Siblings form a ring, so the walk ends on coming back to the first child; a null link or a
  // node with another parent ends it too.
  while (c && c->parent == node) {
    objUpdateWorldMatrix(c);
    c = c->next;
    if (c == first) break;
  }
  return 1;
}

int objTransformVerts(objWORK* work, const objINSTANCE* node, const r3dM* matrix) {
  if (!work || !node) return 0;
  // Having nothing to transform counts as success, and the work buffer is left untouched.
  if (node->vertexCount <= 0 || !node->vertices) return 1;
  // Checked before the first write, so a refusal leaves the buffer as it was.
  if (!work->vertices || work->capacity < node->vertexCount) return 0;
  r3dM m;
  // These vertices are in world space already; applying the world matrix would move them twice, so
  // only the caller's matrix is used, if there is one.
  if (node->flags & OBJ_WORLD_VERTICES) {
    if (!matrix) {
      for (int32_t i = 0; i < node->vertexCount; ++i) work->vertices[i] = node->vertices[i];
      return 1;
    }
    m = *matrix;
  } else if (matrix) {
    // World first, then the caller's matrix, joined once so that each vertex needs a single
    // transform.
    r3dMMultiply(&node->world, matrix, &m);
  } else {
    m = node->world;
  }
  for (int32_t i = 0; i < node->vertexCount; ++i) r3dMTransformPoint(&node->vertices[i], &work->vertices[i], &m);
  return 1;
}

// ---- Bounds ---------------------------------------------------------------------

int objCalcBoxTree(objINSTANCE* node) {
  if (!node) return 1;
  // Children come first, so their boxes are finished when the second walk merges them. Hidden
  // children are left out of both walks and keep their old boxes.
  objForAllVisibleChild(
      node, [](objINSTANCE* c, void*) { return objCalcBoxTree(c); }, nullptr);
  node->flags &= ~OBJ_BOX_INVALID;
  // A node without faces gets no box of its own and can only take one from its children.
  int32_t count = node->faceCount > 0 ? _objPositionCount(node) : 0;
  BBOX box;
  r3dBBoxEmpty(&box);
  for (int32_t i = 0; i < count; ++i) {
    const r3dV* p = _objPosition(node, i);
    if (!p) continue;
    r3dV w = _objToWorld(node, p);
    r3dBBoxAddPoint(&box, &w);
  }
  // Still inverted means that no point was added; the node is marked invalid and its old box stays
  // in place until a child's replaces it.
  if (box.minx > box.maxx) {
    node->flags |= OBJ_BOX_INVALID;
  } else {
    // A flat mesh gets some thickness: a floor with every y at 2 ends with maxy 2.01.
    if (box.maxx - box.minx < kTiny) box.maxx = box.minx + kFlatBox;
    if (box.maxy - box.miny < kTiny) box.maxy = box.miny + kFlatBox;
    if (box.maxz - box.minz < kTiny) box.maxz = box.minz + kFlatBox;
    node->box = box;
  }
  objForAllVisibleChild(
      node,
      [](objINSTANCE* c, void* user) {
        objINSTANCE* n = static_cast<objINSTANCE*>(user);
        if (c->flags & OBJ_BOX_INVALID) return 1;
        if (n->flags & OBJ_BOX_INVALID) {
          // With no valid box yet, the child's is copied whole; growing the node's old box instead
          // would keep stale extents.
          n->box = c->box;
          n->flags &= ~OBJ_BOX_INVALID;
        } else {
          // The two opposite corners are enough to enclose an axis-aligned box.
          r3dV lo{c->box.minx, c->box.miny, c->box.minz}, hi{c->box.maxx, c->box.maxy, c->box.maxz};
          r3dBBoxAddPoint(&n->box, &lo);
          r3dBBoxAddPoint(&n->box, &hi);
        }
        return 1;
      },
      node);
  return 1;
}

void objCalcBox(const objINSTANCE* node, BBOX* out) {
  if (!node || !out) return;
  r3dBBoxEmpty(out);
  int32_t count = _objPositionCount(node);
  // Positions are taken without the world matrix, and children are not included. A node without
  // positions leaves the box empty.
  for (int32_t i = 0; i < count; ++i) {
    const r3dV* p = _objPosition(node, i);
    if (p) r3dBBoxAddPoint(out, p);
  }
}

int32_t objGetWorldVertices(objINSTANCE* node, int32_t capacity, r3dV* out) {
  if (!node || !out || capacity < 0) return -1;
  int32_t n = 0;
  bool over = false;
  _objVisit(node, false, [&](objINSTANCE* o) {
    int32_t count = _objPositionCount(o);
    // Written as a subtraction so the sum cannot overflow. With capacity 5000 and 4800 points
    // stored, a node of 300 exceeds the 200 left and the result is -1, though the earlier points
    // are already in the output.
    if (count > capacity - n) {
      over = true;
      return 0;
    }
    for (int32_t i = 0; i < count; ++i) {
      const r3dV* p = _objPosition(o, i);
      // Missing positions are skipped, so the result can be smaller than the sum of the counts.
      if (p) out[n++] = _objToWorld(o, p);
    }
    return 1;
  });
  return over ? -1 : n;
}

void objCalcBoxInMatrix(objINSTANCE* node, BBOX* out, const r3dM* matrix) {
  if (!node || !out || !matrix) return;
  std::vector<r3dV> points(OBJ_GATHER_MAX);
  int32_t n = objGetWorldVertices(node, OBJ_GATHER_MAX, points.data());
  // With no points, or more than OBJ_GATHER_MAX, the output is not written; a caller that needs to
  // tell must set it beforehand.
  if (n <= 0) return;
  r3dBBoxEmpty(out);
  for (int32_t i = 0; i < n; ++i) {
    r3dV p;
    r3dMTransformPoint(&points[i], &p, matrix);
    r3dBBoxAddPoint(out, &p);
  }
}

void objCalcBPrizm(objINSTANCE* node, BPRIZM* out) {
  if (!node || !out) return;
  std::vector<r3dV> points(OBJ_GATHER_MAX);
  int32_t n = objGetWorldVertices(node, OBJ_GATHER_MAX, points.data());
  // Fewer than three points, or too many to gather, leave the output unchanged.
  if (n >= 3) r3dBPrizmFromPoints(points.data(), n, out);
}

int objExtendSphere(objINSTANCE* node, BSPHERE* sphere) {
  if (!node || !sphere) return 1;
  // The centre stays fixed and the radius only grows, so the caller must set both first. A radius
  // of 2 with a farthest vertex 3 away becomes 3.
  _objForTree(node, false, [&](objINSTANCE* n) {
    if (!n->vertices) return;
    for (int32_t i = 0; i < n->vertexCount; ++i) {
      r3dV w = _objToWorld(n, &n->vertices[i]), d;
      r3dVSub(&w, &sphere->centre, &d);
      float l = r3dVLength(&d);
      if (l > sphere->radius) sphere->radius = l;
    }
  });
  return 1;
}

int32_t objGetMaxVertexCount(const objINSTANCE* node) {
  int32_t most = 0;
  _objForTree(const_cast<objINSTANCE*>(node), true, [&](objINSTANCE* n) {
    // A work buffer of at least this capacity fits any one of the visited nodes, since transforms
    // fill it one node at a time.
    if (n->vertexCount > most) most = n->vertexCount;
  });
  return most;
}

// ---- Normals ----------------------------------------------------------------------

int objCalcFaceNormals(objINSTANCE* node, objWORK* work) {
  _objForTree(node, false, [&](objINSTANCE* n) {
    // A node too large for the work buffer is passed over and keeps its old normals; the result is
    // still 1.
    if (!n->faceNormals || !n->faces || !objTransformVerts(work, n, nullptr)) return;
    for (int32_t f = 0; f < n->faceCount; ++f) {
      const objFACE& face = n->faces[f];
      if (!_objFaceOk(n, &face)) continue;
      const r3dV* v = work->vertices;
      // The first three corners alone decide the normal, so a quad is taken as flat.
      r3dTriNormal(&v[face.vertices[0]], &v[face.vertices[1]], &v[face.vertices[2]], &n->faceNormals[f]);
    }
  });
  return 1;
}

int objUpdateFaceNormals(objINSTANCE* node) {
  _objForTree(node, false, [](objINSTANCE* n) {
    if (!n->faceNormals || !n->faces) return;
    for (int32_t f = 0; f < n->faceCount; ++f) {
      const objFACE& face = n->faces[f];
      if (!_objFaceOk(n, &face)) continue;
      // Transforms just the three corners it needs for each face, so unlike objCalcFaceNormals it
      // needs no work buffer and has no size limit.
      r3dV p0 = _objToWorld(n, &n->vertices[face.vertices[0]]);
      r3dV p1 = _objToWorld(n, &n->vertices[face.vertices[1]]);
      r3dV p2 = _objToWorld(n, &n->vertices[face.vertices[2]]);
      r3dV a, b;
      r3dVSub(&p1, &p0, &a);
      r3dVSub(&p2, &p1, &b);
      // Corners (0,0,0), (1,0,0), (1,1,0) give edges (1,0,0) and (0,1,0), and so the normal
      // (0,0,1).
      r3dVCross(&a, &b, &n->faceNormals[f]);
      r3dVNormalize(&n->faceNormals[f]);
    }
  });
  return 1;
}

objINSTANCE* objAllocVertexNormals(objINSTANCE* node) {
  bool ok = true;
  // A node borrowing its vertex data keeps its owner's normals.
  _objForTree(node, true, [&](objINSTANCE* n) {
    // Arrays already present are kept, so a repeated call only fills in what is missing.
    if (n->vertexNormals || n->vertexCount <= 0 || (n->shareFlags & OBJ_SHARE_VERTEX_DATA)) return;
    n->vertexNormals = static_cast<r3dV*>(vekCalloc(static_cast<size_t>(n->vertexCount), sizeof(r3dV)));
    // The walk goes on after a failure; arrays that were allocated stay with their nodes although
    // the result is null.
    if (!n->vertexNormals) ok = false;
  });
  return ok ? node : nullptr;
}

int objCalcVertexNormals(objINSTANCE* node) {
  _objForTree(node, false, [](objINSTANCE* n) {
    // Works from the raw vertices, so the normals are in the vertices' own space and no stored
    // face normals are needed.
    if (!n->vertices || n->vertexCount <= 0 || !n->vertexNormals) return;
    for (int32_t i = 0; i < n->vertexCount; ++i) n->vertexNormals[i] = r3dV{0, 0, 0};
    for (int32_t f = 0; f < n->faceCount && n->faces; ++f) {
      const objFACE& face = n->faces[f];
      if (!_objFaceOk(n, &face)) continue;
      // The corners as a strip: P0, P1, P(n-1), P2, P(n-2), ...
      int32_t seq[R3D_POLY_MAX];
      int32_t count = face.vertexCount, lo = 2, hi = count - 1;
      seq[0] = 0;
      seq[1] = 1;
      // Takes corners alternately from the end and the start: a quad gives 0, 1, 3, 2, and so the
      // triangles 0-1-3 and 1-3-2.
      for (int32_t k = 2; k < count; ++k) seq[k] = (k % 2 == 0) ? hi-- : lo++;
      for (int32_t k = 0; k + 2 < count; ++k) {
        uint16_t ia = face.vertices[seq[k]], ib = face.vertices[seq[k + 1]], ic = face.vertices[seq[k + 2]];
        r3dV ab, bc, nrm;
        r3dVSub(&n->vertices[ib], &n->vertices[ia], &ab);
        r3dVSub(&n->vertices[ic], &n->vertices[ib], &bc);
        r3dVCross(&ab, &bc, &nrm);
        r3dVNormalize(&nrm);
        // Winding alternates along a strip, so every other triangle is flipped to make them agree.
        // For the unit square (0,0), (1,0), (1,1), (0,1), the first triangle gives +z and is
        // turned to -z, and the second gives -z directly.
        if (k % 2 == 0) r3dVScaleSelf(&nrm, -1.0f);
        // A corner collects one share for each triangle it is in, so corners 1 and 3 of a quad
        // count twice.
        addTo(&n->vertexNormals[ia], nrm);
        addTo(&n->vertexNormals[ib], nrm);
        addTo(&n->vertexNormals[ic], nrm);
      }
    }
    normalizeAll(n->vertexNormals, n->vertexCount);
  });
  return 1;
}

int objAverageFaceNormals(objINSTANCE* node) {
  // The vertex normals end up in the space of the stored face normals, which the functions here
  // compute in world space.
  _objForTree(node, false, [](objINSTANCE* n) { sumFaceNormals(n); });
  return 1;
}

int objCalcLocalVertexNormals(objINSTANCE* node) {
  _objForTree(node, false, [](objINSTANCE* n) {
    if (!sumFaceNormals(n)) return;
    r3dM inv;
    // The sums are in world space and the inverse world matrix brings them back to the node's. If
    // there is no inverse, they stay as summed.
    if (!r3dMInverse(&n->world, &inv)) return;
    for (int32_t i = 0; i < n->vertexCount; ++i)
      r3dMTransformDir(&n->vertexNormals[i], &n->vertexNormals[i], &inv);
  });
  return 1;
}

// ---- Face matrices ---------------------------------------------------------------

int objAllocFaceMatrices(objINSTANCE* node) {
  bool ok = true;
  _objForTree(node, true, [&](objINSTANCE* n) {
    if (n->faceCount <= 0) return;
    size_t count = static_cast<size_t>(n->faceCount);
    // Each array is tested by itself, so a call after a partial failure allocates only the missing
    // one.
    if (!n->faceMatrices) n->faceMatrices = static_cast<r3dM*>(vekCalloc(count, sizeof(r3dM)));
    if (!n->invFaceMatrices) n->invFaceMatrices = static_cast<r3dM*>(vekCalloc(count, sizeof(r3dM)));
    if (!n->faceMatrices || !n->invFaceMatrices) ok = false;
  });
  return ok ? 1 : 0;
}

int objCalcFaceMatrices(objINSTANCE* node) {
  bool ok = true;
  _objForTree(node, true, [&](objINSTANCE* n) {
    if (n->faceCount <= 0) return;
    // Needs objAllocFaceMatrices and current face normals beforehand. A node lacking an array
    // makes the result 0, but the other nodes are still computed.
    if (!n->faceMatrices || !n->invFaceMatrices || !n->faceNormals || !n->faces) {
      ok = false;
      return;
    }
    for (int32_t f = 0; f < n->faceCount; ++f) {
      const objFACE& face = n->faces[f];
      if (!_objFaceOk(n, &face)) continue;
      r3dV p0 = _objToWorld(n, &n->vertices[face.vertices[0]]);
      r3dV p1 = _objToWorld(n, &n->vertices[face.vertices[1]]);
      r3dV e, b;
      r3dVSub(&p1, &p0, &e);
      r3dVNormalize(&e);
      const r3dV& nrm = n->faceNormals[f];
      // Completes the frame with an axis in the face's plane, square to the first edge: edge
      // (1,0,0) and normal (0,0,1) give (0,-1,0).
      r3dVCross(&e, &nrm, &b);
      r3dMMakeInvFrame(&p0, &e, &nrm, &b, &n->faceMatrices[f]);
      // Should the inversion fail, the opposite matrix is built directly from the same origin and
      // axes, so the pair is always filled.
      if (!r3dMInverse(&n->faceMatrices[f], &n->invFaceMatrices[f]))
        r3dMMakeFrame(&p0, &e, &nrm, &b, &n->invFaceMatrices[f]);
    }
  });
  return ok ? 1 : 0;
}

// ---- Picking ------------------------------------------------------------------------

int objFacesNearPoint(objWORK* work, const r3dV* point, float limit, objINSTANCE* node, r3dV* outPoint,
                      float* outDist, int32_t* outFace) {
  if (!point) return 0;
  // The limit shrinks to each accepted distance, so later faces must be at least as near. With
  // limit 5 and distances 4, 6, 4, the first is taken, the second refused, and the third replaces
  // the first, because ties go to the later face.
  float best = limit;
  int found = 0;
  forFacePolys(work, node, [&](int32_t f, const r3dPOLY& poly, const r3dV& nrm) {
    r3dV p;
    float d = best;
    if (!r3dPointPolyNear(point, &poly, &nrm, 1, &p, &d, best) || d > best) return;
    best = d;
    found = 1;
    if (outPoint) *outPoint = p;
    if (outDist) *outDist = d;
    if (outFace) *outFace = f;
  });
  // On 0 the outputs have not been written.
  return found;
}

int objFacesNearVSeg(objWORK* work, const r3dV* point, float height, objINSTANCE* node, r3dV* outPoint,
                     float* outDist, int32_t* outFace) {
  if (!point) return 0;
  float best = kFarAway;
  forFacePolys(work, node, [&](int32_t f, const r3dPOLY& poly, const r3dV& nrm) {
    r3dV onSeg, onPoly;
    float d = best;
    // Ties are refused here, so the first of several equally near faces is kept, unlike in
    // objFacesNearPoint.
    if (!r3dVSegPolyNear(point, height, &poly, &nrm, &onSeg, &onPoly, &d, best) || d >= best) return;
    best = d;
    if (outPoint) *outPoint = onPoly;
    if (outDist) *outDist = d;
    if (outFace) *outFace = f;
  });
  return best < kFarAway ? 1 : 0;
}

int objFacesHitRay(objWORK* work, const r3dV* start, const r3dV* dir, float length, objINSTANCE* node,
                   r3dV* outPoint, float* outDist, int32_t* outFace) {
  // The node is checked here because its face count and box are read before forFacePolys makes its
  // own check. The box must be current: a stale one can reject a ray that meets the faces.
  if (!start || !dir || !node) return 0;
  // The cheap bound test: a node of many faces with a valid world box must
  // have the ray meet that box within the length.
  if (node->faceCount >= kRayBoxFaces && !(node->flags & OBJ_BOX_INVALID) &&
      !r3dIntersectSegBBox(start, dir, &node->box, length, nullptr, nullptr, nullptr))
    return 0;
  float best = length;
  int found = 0;
  forFacePolys(work, node, [&](int32_t f, const r3dPOLY& poly, const r3dV& nrm) {
    // Skips faces turned away from the ray or edge-on to it. For direction (0,0,-1), a normal of
    // (0,0,1) gives -1 and is tested, while (0,0,-1) gives 1 and is skipped.
    if (r3dVDot(&nrm, dir) > -kTiny) return;
    r3dV hit;
    float d;
    if (!r3dIntersectRayPlane(start, dir, &poly, &hit, &nrm, &d) || d > best) return;
    // The distance is accepted only after this test; otherwise a near plane crossed outside its
    // polygon would hide a real hit farther along.
    if (!r3dPolyHasPoint(&poly, &hit, kTiny)) return;
    best = d;
    found = 1;
    if (outPoint) *outPoint = hit;
    if (outDist) *outDist = d;
    if (outFace) *outFace = f;
  });
  return found;
}
