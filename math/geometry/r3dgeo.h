// Geometry on top of the vector library: polygon records, nearest-point and
// intersection tests, polygon clipping, bounding volumes, prism fitting, the
// camera and its view frustum, collision shape records and mesh adjacency.
// Depends on math/r3d.h for vectors, matrices, quaternions and the root
// solvers, and on the framework for memory and warnings.
// Errors: results say it (0, a count, a side code); bad mesh indices are
// also a warning; nothing ends the program.
// Ownership: plain functions on caller-owned records; a camera from
// r3dCameraCreate goes back with r3dCameraDestroy, shape arrays with
// shpFreeArrays, adjacency arrays with r3dMeshAdjFree.
// Threads: main thread only (a few functions keep scratch state, noted below).
#pragma once

#include <cstdint>

#include "core/framework/vek.h"
#include "core/r3dtypes.h"
#include "math/r3d.h"

// ---- Types -----------------------------------------------------------------

// R3D_POLY_MAX and the bounding-volume records BBOX, BPRIZM, BSPHERE and BCYL
// come from core/r3dtypes.h, shared with core's file readers.

// Polygon of at most 20 vertices; its plane point is the first vertex.
struct r3dPOLY {
  int32_t count;
  r3dV v[R3D_POLY_MAX];
};

// 2D polygon of at most 20 vertices (screen points, or a prism base as x, z).
struct r2dPOLY {
  int32_t count;
  r2dV v[R3D_POLY_MAX];
};

// Clip rectangle of the screen clipping functions, min <= max on each axis.
struct r2dCLIPRECT {
  float xmin, ymin, xmax, ymax;
};

// Tagged bounding volume.
constexpr int32_t R3D_BVOL_BOX = 1;
constexpr int32_t R3D_BVOL_PRISM = 2;
constexpr int32_t R3D_BVOL_CYL = 3;
constexpr int32_t R3D_BVOL_SPHERE = 4;
constexpr int32_t R3D_BVOL_OBOX = 6;

struct r3dBVOL {
  int32_t type;
  union {
    BBOX box;
    BPRIZM prism;
    BCYL cyl;
    BSPHERE sphere;
    r3dOBOX obox;
  };
};

// Camera: frame, inverse, projection, view window and viewport.
constexpr uint32_t R3D_CAMERA_PERSPECTIVE = 1;

struct r3dCamera {
  r3dM matrix;        // camera to world: rows X (right), Y (up), Z (view), position
  r3dM inverse;       // world to camera
  r3dM projection;    // stored by the renderer when a view begins
  r3dM screenMatrix;  // projected coordinates to viewport pixels, y down
  float fovV, fovH;   // full angles, radians
  float sinHalfV, cosHalfV;
  float sinHalfH, cosHalfH;
  float viewDist;  // distance of the projection plane
  float nearDist;
  float farDist;
  r2dPOLY window;  // window corners on the projection plane
  float windowX, windowY, windowW, windowH;
  float viewportX, viewportY, viewportW, viewportH;
  float scaleX, scaleY;
  uint32_t flags;
};

// Infinite view pyramid of a camera.
struct r3dFrustum {
  float cornerDist;  // R: eye to a window corner
  float d[5];        // plane offsets
  r3dV corner[4];    // unit directions through the window corners
  r3dV normal[5];    // plane normals, pointing out of the volume
  r3dV apex;
};

// Collision shape record (kinds 0 to 4); owners fill it, these operations
// free its arrays and (without effect) transform it.
struct shpSHAPE {
  int32_t kind;
  int32_t flags;
  void* array1;
  void* array2;
  void** table;  // three owned arrays
  void* data;    // the kind's shape data
};

// Mesh adjacency.
constexpr uint32_t R3D_MESHADJ_SAME_DIR = 2;  // second face walks the edge the same way

struct r3dMeshAdjEdge;
struct r3dMeshAdjFace;

struct r3dMeshAdjVertex {
  int32_t index;
  int32_t reserved;
  int32_t edgeCount;
  int32_t edgeCapacity;
  int32_t growHint;
  r3dMeshAdjEdge** edges;
  int32_t reserved2[3];
};

struct r3dMeshAdjEdge {
  int32_t index;
  uint32_t flags;
  r3dMeshAdjVertex* v0;  // start of the edge in its first face
  r3dMeshAdjVertex* v1;
  r3dMeshAdjFace* f0;
  r3dMeshAdjFace* f1;  // null for a border edge
  int32_t reserved;
};

struct r3dMeshAdjFace {
  int32_t index;
  int32_t reserved;
  int32_t edgeCount;
  r3dMeshAdjEdge** edges;  // one per corner, in corner order
  int32_t reserved2[3];
};

struct r3dMeshAdj {
  int32_t vertexCount;
  r3dMeshAdjVertex* vertices;
  r3dMeshAdjEdge* edges;
  int32_t edgeCount;
  int32_t faceCount;
  r3dMeshAdjFace* faces;
  int32_t reserved[6];
  int32_t* vertexWork;  // one per vertex, for the user
  int32_t* faceWork;    // one per face, for the user
  int32_t reserved2;
  int32_t* scratch;  // as long as the longest edge list
  int32_t vertexCapacity;
  int32_t edgeCapacity;
  int32_t faceCapacity;
};

// ---- Polygons and triangles ------------------------------------------------

void r3dPolyNormal(const r3dPOLY* poly, r3dV* out);
void r3dTriNormal(const r3dV* a, const r3dV* b, const r3dV* c, r3dV* out);
float r3dTriAreaSq(const r3dV* a, const r3dV* b, const r3dV* c);
int r3dPolyIsFlat(const r3dPOLY* poly, float eps);
float r3dPolyLargestTri(const r3dV* vertices, int32_t count, const int32_t* indices, int32_t* i, int32_t* j,
                        int32_t* k);
float r3dPlaneDist(const r3dV* p, const r3dPOLY* poly, const r3dV* normal);
float r3dPolyPlaneDist(const r3dV* p, const r3dPOLY* poly);
void r2dPolyReverse(r2dPOLY* poly);
void r2dPolyMakeCCW(r2dPOLY* poly);
int r2dPolyIsConvexCCW(const r2dPOLY* poly);

// ---- Nearest points and distances ------------------------------------------

float r3dSegDistSqXZ(const r3dV* p, const r3dV* a, const r3dV* b, r3dV* nearest);
float r3dSegDistSqYZ(const r3dV* p, const r3dV* a, const r3dV* b, r3dV* nearest);
float r3dSegDistSqXY(const r3dV* p, const r3dV* a, const r3dV* b, r3dV* nearest);
int r3dPointSegNear(const r3dV* p, const r3dV* a, const r3dV* b, float limit, float* dist, r3dV* point,
                    float* param);
float r3dPointSegDist(const r3dV* p, const r3dV* a, const r3dV* b);
int r3dSegSegNear(const r3dV* a0, const r3dV* a1, const r3dV* b0, const r3dV* b1, float limit, float* dist,
                  r3dV* onA, r3dV* onB);
int r3dPointPolyNear(const r3dV* p, const r3dPOLY* poly, const r3dV* normal, int bothSides, r3dV* point,
                     float* dist, float limit);
// The frame r3dPointPolyNear places a polygon in (its first corner, its
// first edge and the normal): world to frame and back, and the corners in
// the frame. Made once, it serves every later test of the same polygon.
struct r3dPOLYFRAME {
  r3dM toFrame;
  r3dM toWorld;
  r3dPOLY local;
};
void r3dPolyFrame(const r3dPOLY* poly, const r3dV* normal, r3dPOLYFRAME* out);
// The plane test r3dPointPolyNear starts with: 0 when p is farther than
// `limit` from the polygon's plane (or behind it unless both sides count),
// and no point of the polygon can then be taken.
int r3dPointNearPlane(const r3dV* p, const r3dPOLY* poly, const r3dV* normal, int bothSides, float limit);
// r3dPointPolyNear with the frame r3dPolyFrame made of the same polygon and
// normal: the same answer, bit for bit. The frame is read only when the
// point is near the polygon's plane.
int r3dPointPolyNearF(const r3dV* p, const r3dPOLY* poly, const r3dV* normal, int bothSides, r3dV* point,
                      float* dist, float limit, const r3dPOLYFRAME* frame);
int r3dPointPolyNearM(const r3dV* p, const r3dPOLY* poly, const r3dV* normal, int bothSides, r3dV* point,
                      float* dist, float limit, const r3dM* worldToFrame);
int r3dPointPolyNearV(const r3dV* p, const r3dPOLY* poly, const r3dV* normal, int bothSides, r3dV* point,
                      float* dist, float limit, const r3dM* worldToFrame, const r3dPOLY* local);
int r3dSegPolyNear(const r3dV* p0, const r3dV* p1, const r3dPOLY* poly, const r3dV* normal, r3dV* onSeg,
                   r3dV* onPoly, float* dist, float limit);
int r3dVSegPolyNear(const r3dV* p, float height, const r3dPOLY* poly, const r3dV* normal, r3dV* onSeg,
                    r3dV* onPoly, float* dist, float limit);

// ---- Rays and moving spheres -----------------------------------------------

int r3dIntersectSegSphere(const r3dV* start, const r3dV* dir, const r3dV* centre, float radius, r3dV* point,
                          float* dist);
int r3dRaySphereRoots(const r3dV* centre, const r3dV* start, const r3dV* dir, float radius, float roots[2]);
int r3dRayCylinderRoots(const r3dV* start, const r3dV* dir, const r3dV* base, const r3dV* axis, float radius,
                        float params[2], float heights[2]);
int r3dSweepSphereEdge(const r3dV* centre, const r3dV* dir, float maxParam, const r3dV* e0, const r3dV* e1,
                       float radius, float* param);
int r3dSweepSpherePoly(const r3dV* centre, const r3dV* dir, const r3dPOLY* poly, const r3dV* normal, float radius,
                       float* param);

// ---- Rays and planes (front side only) -------------------------------------

int r3dIntersectRayPolyN(const r3dV* start, const r3dV* dir, const r3dPOLY* poly, r3dV* hit, const r3dV* normal);
int r3dIntersectRayPoly(const r3dV* start, const r3dV* dir, const r3dPOLY* poly, r3dV* hit);
int r3dIntersectRayPlane(const r3dV* start, const r3dV* dir, const r3dPOLY* poly, r3dV* hit, const r3dV* normal,
                         float* dist);
int r3dIntersectRayPlanePN(const r3dV* start, const r3dV* dir, const r3dV* planePoint, const r3dV* normal,
                           r3dV* hit, float* dist);
int r3dIntersectSegPoly(const r3dV* start, const r3dV* end, const r3dPOLY* poly, const r3dV* normal, r3dV* hit);

// ---- Points in polygons ----------------------------------------------------

int r2dLineSide(const r2dV* p, const r2dV* a, const r2dV* b, float tol);
int r2dPolyHasPoint(const r2dPOLY* poly, const r2dV* p, float tol);
int r3dPolyHasPointXZ(const r3dPOLY* poly, const r3dV* p);
int r3dPolyHasPointProjY(const r3dPOLY* poly, const r3dV* p, float tol);
int r3dPolyHasPointProjX(const r3dPOLY* poly, const r3dV* p, float tol);
int r3dPolyHasPointProjZ(const r3dPOLY* poly, const r3dV* p, float tol);
int r3dPolyHasPointN(const r3dPOLY* poly, const r3dV* p, const r3dV* normal, float tol);
// The axis r3dPolyHasPointN projects along for `normal`: 0 x, 1 y, 2 z.
int r3dPolyProjAxis(const r3dV* normal);
int r3dPolyHasPoint(const r3dPOLY* poly, const r3dV* p, float tol);
int r2dPolyHitCircle(const r3dPOLY* poly, const r3dV* centre, float radius);
int r2dPolyTouchCircle(const r3dPOLY* poly, const r3dV* centre, float radius);

// ---- Clipping ----------------------------------------------------------------
// Results: 1 nothing remains, -1 wholly kept, 0 clipped. A polygon clip whose
// result would exceed 20 vertices reports 1 with a warning.

int r3dPolyClipZ(float zc, const r3dPOLY* poly, r3dPOLY* out);
int r3dPolyClipY(int keepAbove, float yc, const r3dPOLY* poly, r3dPOLY* out);
void r2dRectFromPoly(const r2dPOLY* rectPoly, r2dCLIPRECT* rect);
int r2dOutcode(const r2dV* p, const r2dCLIPRECT* rect);
int r2dPolyClassify(const r2dPOLY* poly, const r2dCLIPRECT* rect, uint32_t* flags, int32_t* count);
int r2dPolyClipRect(const r2dPOLY* poly, const r2dCLIPRECT* rect, r2dPOLY* out, uint32_t flags, int32_t count);
int r2dPolyClipRectR(const r2dPOLY* poly, const r2dCLIPRECT* rect, r2dPOLY* out);
int r2dRectClassify(const r2dPOLY* poly, const r2dPOLY* rectPoly, uint32_t* flags, int32_t* count);
int r2dRectClipPoly(const r2dPOLY* poly, const r2dPOLY* rectPoly, r2dPOLY* out);
int r2dRectClipSeg(const r3dV* a, const r3dV* b, const r2dPOLY* rectPoly, r3dV* outA, r3dV* outB);
int r3dClipSegZ(float nearZ, float farZ, r3dV* a, r3dV* b);
// Counted-list forms for buffers larger than a polygon record (each clip
// plane can add a vertex): the output holds `capacity` points; the input may
// hold up to 64.
int r3dPolyClipZList(float zc, int32_t count, const r3dV* in, int32_t capacity, int32_t* outCount, r3dV* out);
int r2dRectClipList(int32_t count, const r2dV* in, const r2dPOLY* rectPoly, int32_t capacity, int32_t* outCount,
                    r2dV* out);

// ---- Vector functions --------------------------------------------------------

void r3dVPerpendicular(const r3dV* v, r3dV* out);
void r3dVRotateAxis(const r3dV* v, const r3dV* axis, float degrees, r3dV* out);
void r3dVCrossNorm(const r3dV* a, const r3dV* b, r3dV* out);

// ---- Bounding volumes: box ---------------------------------------------------

// Outward face normals in face order: r3dBoxFaceNormals of math/r3d.h.

BBOX* r3dBBoxEmpty(BBOX* box);
void r3dBBoxFromPoints(const r3dV* a, const r3dV* b, BBOX* box);
void r3dBBoxAddPoint(BBOX* box, const r3dV* p);
void r3dBBoxInflate(BBOX* box, float margin);
void r3dBBoxFitXZ(const r3dV* points, int32_t n, BBOX* box);
int r3dBBoxHasPoint(const r3dV* p, const BBOX* box);
int r3dBBoxOverlap(const BBOX* a, const BBOX* b);
void r3dBBoxCorners(const BBOX* box, r3dV corners[8]);
void r3dBBoxGetFace(const BBOX* box, int32_t face, r3dPOLY* poly);
void r3dBBoxFaces(const BBOX* box, r3dPOLY polys[6]);
void r3dBBoxFacePoint(const BBOX* box, int32_t face, r3dV* p);
int r3dBBoxFaceHasPoint(const BBOX* box, int32_t face, const r3dV* p);
int r3dBBoxOutcode(const r3dV* p, const r3dV* boxMin, const r3dV* boxMax);
void r3dBBoxDelta(const r3dV* p, const BBOX* box, float out[6]);

// ---- Bounding volumes: prism -------------------------------------------------

int r3dBPrizmIsValid(const BPRIZM* prism);
void r3dBPrizmNormalize(BPRIZM* prism);
int r3dBPrizmGrow(BPRIZM* prism, const r3dV* growMax, const r3dV* growMin);
int r3dBPrizmInflate(BPRIZM* prism, float x, float y, float z);
int r3dBPrizmHasPoint(const r3dV* p, const BPRIZM* prism);
void r3dBPrizmCorners(const BPRIZM* prism, r3dV corners[8]);
void r3dBPrizmFaces(const BPRIZM* prism, r3dPOLY polys[6]);
void r3dBPrizmGetFace(const BPRIZM* prism, int32_t face, r3dPOLY* poly);
void r3dBPrizmCenter(const BPRIZM* prism, r3dV* c);
void r3dBPrizmDelta(const r3dV* p, const BPRIZM* prism, float out[10]);

// ---- Bounding volumes: sphere, cylinder, oriented box, descriptor -----------

int r3dBSphereTestPoint(const r3dV* p, const BSPHERE* sphere, r3dV* nearest, float* dist);
void r3dBSphereDelta(const r3dV* p, const BSPHERE* sphere, r3dV* out);
int r3dBCylTestPoint(const r3dV* p, const BCYL* cyl, r3dV* nearest, float* dist);
void r3dBCylRimNearest(const r3dV* p, const r3dV* centre, float radius, r3dV* nearest, float* dist);
void r3dOBoxTransform(const r3dM* m, const r3dOBOX* obox, r3dOBOX* out);
void r3dBVolGetBBox(const r3dBVOL* bvol, BBOX* box);
int r3dBVolHasPoint(const r3dV* p, const r3dBVOL* bvol);

// ---- Bounding volumes: rays, segments, nearest points ----------------------

int r3dIntersectSegBBox(const r3dV* start, const r3dV* dir, const BBOX* box, float length, r3dV* hit, float* dist,
                        int32_t* face);
int r3dBBoxClipSeg(const r3dV* a, const r3dV* b, const BBOX* box, r3dV* outA, r3dV* outB);
int r3dIntersectSegBPrizm(const r3dV* start, const r3dV* dir, const BPRIZM* prism, r3dV* hit, float* dist,
                          int32_t* face);
int r3dIntersectRayBBox(const r3dV* p, const BBOX* box, r3dV* nearest, float* dist, int32_t* face);
int r3dIntersectRayBPrizm(const r3dV* p, const BPRIZM* prism, r3dV* nearest, float* dist, int32_t* face);
int r3dVSegBBoxNear(const r3dV* p, float height, const BBOX* box, r3dV* contact, float* dist, int32_t* face);
int r3dVSegBPrizmNear(const r3dV* p, float height, const BPRIZM* prism, r3dV* contact, float* dist, int32_t* face);

// ---- Prism fitting (keeps the last extent in scratch state) ----------------

int r3dBPrizmFromPoints(const r3dV* points, int32_t count, BPRIZM* prism);
float r3dBPrizmRotExtent(const r3dV* points, int32_t count, float degrees);
void r3dBPrizmFromExtent(float degrees, BPRIZM* prism);

// ---- Camera ------------------------------------------------------------------

r3dCamera* r3dCameraCreate();
void r3dCameraDestroy(r3dCamera* cam);
void r3dCameraInit(r3dCamera* cam);
void r3dCameraSetFOVV(r3dCamera* cam, float degrees, float aspect);
void r3dCameraSetFOVH(r3dCamera* cam, float degrees, float aspect);
void r3dCameraSetViewDist(r3dCamera* cam, float dist);
void r3dCameraSetNear(r3dCamera* cam, float dist);
void r3dCameraSetFar(r3dCamera* cam, float dist);
void r3dCameraSetWindowX(r3dCamera* cam, float x, float w);
void r3dCameraSetWindowY(r3dCamera* cam, float y, float h);
void r3dCameraSetWindow(r3dCamera* cam, float x, float y, float w, float h);
void r3dCameraSetViewport(r3dCamera* cam, float x, float y, float w, float h);

void r3dCameraSetPosition(r3dCamera* cam, float x, float y, float z);
void r3dCameraMoveX(r3dCamera* cam, float d);
void r3dCameraMoveY(r3dCamera* cam, float d);
void r3dCameraMoveZ(r3dCamera* cam, float d);
void r3dCameraPitch(r3dCamera* cam, float degrees);
void r3dCameraYaw(r3dCamera* cam, float degrees);
void r3dCameraSetMatrix(r3dCamera* cam, const r3dM* m, int mode);
void r3dCameraSetFrame(r3dCamera* cam, const r3dV* pos, const r3dV* yAxis, const r3dV* xAxis, const r3dV* zAxis);
void r3dCameraSetDir(r3dCamera* cam, const r3dV* dir);
void r3dCameraLookAt(r3dCamera* cam, const r3dV* point);
void r3dCameraLevel(r3dCamera* cam);
void r3dCameraSetPosDirUp(r3dCamera* cam, const r3dV* pos, const r3dV* dir, const r3dV* up);
void r3dCameraUpdate(r3dCamera* cam);

void r3dCameraGetDir(const r3dCamera* cam, r3dV* out);
void r3dCameraToView(const r3dCamera* cam, const r3dV* p, r3dV* out);
void r3dCameraToViewDir(const r3dCamera* cam, const r3dV* d, r3dV* out);
// Counted lists are passed as a count and the vectors; the output count is
// written where the operation succeeds (it always equals the input count).
void r3dCameraToViewList(const r3dCamera* cam, int32_t count, const r3dV* in, int32_t* outCount, r3dV* out);
void r3dCameraProject(const r3dCamera* cam, const r3dV* p, r2dV* out);
void r3dCameraProjectListXY(const r3dCamera* cam, int32_t count, const r3dV* in, int32_t* outCount, r2dV* out);
int r3dCameraUnprojectToPlane(const r3dCamera* cam, int32_t count, const r2dV* in, const r3dPOLY* poly,
                              int32_t* outCount, r3dV* out, const r3dV* normal, int flip);
int r3dCameraUnprojectToPoly(const r3dCamera* cam, int32_t count, const r2dV* in, const r3dPOLY* poly,
                             int32_t* outCount, r3dV* out, int flip);
int r3dCameraUnprojectList(const r3dCamera* cam, int32_t count, const r2dV* in, const r3dPOLY* poly,
                           int32_t* outCount, r3dV* out, const r3dV* normal, int flip);
void r3dCameraInterpolate(const r3dM* m1, const r3dM* m2, float a, float b, r3dM* out);
int r3dCameraCullSphere(const r3dCamera* cam, const r3dFrustum* frustum, const r3dV* centre, float radius);

// ---- View frustum (results: 1 outside, -1 inside, 0 crossing) --------------

void r3dFrustumFromCamera(const r3dCamera* cam, r3dFrustum* fr);
int r3dFrustumTestBBox(const r3dCamera* cam, const r3dFrustum* fr, const BBOX* box);
int r3dFrustumTestOBox(const r3dCamera* cam, const r3dFrustum* fr, const r3dOBOX* box);
int r3dFrustumTestBPrizm(const r3dCamera* cam, const r3dFrustum* fr, const BPRIZM* prism);
int r3dFrustumPlaneBBox(const r3dFrustum* fr, int32_t plane, const r3dV* centre, const r3dV half[3]);
int r3dFrustumPlaneBox(const r3dFrustum* fr, int32_t plane, const r3dV* centre, const r3dV half[3]);
int r3dFrustumAxisBBox(const r3dV* axis, const r3dV* centre, const r3dV half[3], const r3dV* apex,
                       const r3dV corners[4], float cornerDist);
int r3dFrustumAxisBox(const r3dV* axis, const r3dV* centre, const r3dV half[3], const r3dV* apex,
                      const r3dV corners[4], float cornerDist);

// ---- Collision shapes --------------------------------------------------------

void shpFreeArrays(shpSHAPE* shape);
void shpTransform(shpSHAPE* shape, const r3dM* m, vekPtrInt unused);

// ---- Mesh adjacency ----------------------------------------------------------
// A record must start zeroed; a rebuild reuses its arrays.

int r3dMeshAdjBuild(int32_t vertexCount, int32_t faceCount, const int32_t* faceSizes,
                    const int32_t* const* faceVertices, r3dMeshAdj* adj);
void r3dMeshAdjClear(r3dMeshAdj* adj);
void r3dMeshAdjFree(r3dMeshAdj* adj);
r3dMeshAdjEdge* r3dMeshAdjFindEdge(r3dMeshAdjVertex* a, int32_t otherIndex);
