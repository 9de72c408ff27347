// The camera record: field of view, view window on the projection plane,
// viewport, placement, transforms between world and camera space, projection
// and un-projection, interpolation and sphere culling. The frame is
// left-handed (X = Z x Y, default view along -Z) with a Direct3D-style screen
// matrix (y down); renderers convert, the camera keeps its conventions.
#include <cstring>

#include "math/geometry/geo_local.h"

using namespace geo;

// ---- Internal functions ----------------------------------------------------

namespace {

constexpr float PI = 3.14159265f;

// Frame with Z = dir and Y = up made perpendicular to it.
void _posDirUp(const r3dV& pos, const r3dV& dir, const r3dV& upIn, r3dM* out) {
  // Only up is normalised here, so dir must arrive at unit length and must not be parallel to up.
  r3dV up = normalized(upIn);
  float o = dot(up, dir);
  // Removing the part of up along dir leaves a vector of length sqrt(1 - o * o), so the division
  // makes it unit. With up (0, 1, 0) and dir (0, 0.6, 0.8), o is 0.6, the remainder (0, 0.64,
  // -0.48) has length 0.8, and y becomes (0, 0.8, -0.6).
  r3dV y = mul(sub(up, mul(dir, o)), 1.0f / std::sqrt(1.0f - o * o));
  r3dV x = cross(dir, y);
  r3dMSetFrame(&pos, &x, &y, &dir, out);
}

// Window corners run (x, y), (x + w, y), (x + w, y + h), (x, y + h). r3dFrustumFromCamera crosses
// neighbouring corners to get its side planes, so this order must hold. The width must not be zero
// because scaleX divides by it.
void _setWindowX(r3dCamera* c, float x, float w) {
  c->window.v[0].x = c->window.v[3].x = x;
  c->window.v[1].x = c->window.v[2].x = x + w;
  c->windowX = x;
  c->windowW = w;
  c->scaleX = c->viewportW / w;
}

void _setWindowY(r3dCamera* c, float y, float h) {
  c->window.v[0].y = c->window.v[1].y = y;
  c->window.v[2].y = c->window.v[3].y = y + h;
  c->windowY = y;
  c->windowH = h;
  c->scaleY = c->viewportH / h;
}

// Must run after each change to fovH or fovV, or the cached sines and cosines go stale.
void _storeHalfAngles(r3dCamera* c) {
  c->sinHalfV = std::sin(c->fovV / 2);
  c->cosHalfV = std::cos(c->fovV / 2);
  c->sinHalfH = std::sin(c->fovH / 2);
  c->cosHalfH = std::cos(c->fovH / 2);
}

// Centres the window on the view axis, at the size the two angles cut out of the plane at
// viewDist. With viewDist 1 and fovH 80 degrees the width is 2 * tan(40), about 1.68.
void _windowFromFOV(r3dCamera* c) {
  float w = 2 * c->viewDist * std::tan(c->fovH / 2);
  float h = 2 * c->viewDist * std::tan(c->fovV / 2);
  r3dCameraSetWindowX(c, -w / 2, w);
  r3dCameraSetWindowY(c, -h / 2, h);
}

// Casts each 2D point as a camera-space ray onto the plane of the polygon.
int _unproject(const r3dCamera* cam, int32_t count, const r2dV* in, const r3dPOLY* poly, int32_t* outCount,
               r3dV* out, const r3dV* normal, int flip, bool parallel) {
  // The limits on poly->count are checked before any ray is cast; a count of zero points still
  // succeeds and sets *outCount to 0.
  if (count < 0 || !poly || poly->count < 1 || poly->count > R3D_POLY_MAX) return 0;
  r3dV n = flip ? neg(*normal) : *normal;
  float d = cam->viewDist;
  for (int32_t i = 0; i < count; ++i) {
    // Perspective rays leave the eye through (x, y, viewDist). Parallel rays start at (x, y, 0)
    // and run straight along camera Z.
    r3dV start = parallel ? V(in[i].x, in[i].y, 0.0f) : V(0, 0, 0);
    r3dV dir = parallel ? V(0, 0, d) : V(in[i].x, in[i].y, d);
    // One miss fails the whole call. Earlier entries of out are then already written while
    // *outCount is left untouched, so callers must check the result first.
    if (!r3dIntersectRayPolyN(&start, &dir, poly, &out[i], &n)) return 0;
  }
  *outCount = count;
  return 1;
}

}  // namespace

// ---- Life cycle and set-up -------------------------------------------------

r3dCamera* r3dCameraCreate() {
  // The caller owns the record and releases it with r3dCameraDestroy. The result is null when the
  // allocation fails.
  auto* c = static_cast<r3dCamera*>(vekCalloc(1, sizeof(r3dCamera)));
  if (c) r3dCameraInit(c);
  return c;
}

void r3dCameraDestroy(r3dCamera* cam) { vekFree(cam); }

void r3dCameraInit(r3dCamera* cam) {
  std::memset(cam, 0, sizeof(*cam));
  cam->matrix = identity();
  // Turns the view axis to -Z. X = Z x Y then still gives (1, 0, 0), so the identity's other two
  // rows stay valid.
  M(cam->matrix, 2, 2) = -1.0f;
  cam->projection = identity();
  cam->screenMatrix = identity();
  cam->viewDist = 1.0f;
  cam->farDist = 100000.0f;
  cam->nearDist = 1.0f;
  cam->window.count = 4;
  // Needs viewDist already set, since the window size comes from it. The viewport is still zero
  // here, so both scales come out as 0 until the next call fills them in; that call in turn
  // divides by the window size set here.
  r3dCameraSetFOVH(cam, 80.0f, 0.75f);
  r3dCameraSetViewport(cam, 0, 0, 640, 480);
  cam->flags = R3D_CAMERA_PERSPECTIVE;
  r3dCameraUpdate(cam);
}

void r3dCameraSetFOVV(r3dCamera* cam, float degrees, float aspect) {
  cam->fovV = degrees * DEG2RAD;
  // aspect is height over width and applies to the tangents of the half angles, not to the angles.
  // In r3dCameraInit, 80 degrees across with aspect 0.75 gives about 64.4 degrees vertically, not
  // 60.
  cam->fovH = 2 * std::atan(std::tan(cam->fovV / 2) / aspect);
  _storeHalfAngles(cam);
  _windowFromFOV(cam);
}

void r3dCameraSetFOVH(r3dCamera* cam, float degrees, float aspect) {
  cam->fovH = degrees * DEG2RAD;
  cam->fovV = 2 * std::atan(std::tan(cam->fovH / 2) * aspect);
  _storeHalfAngles(cam);
  _windowFromFOV(cam);
}

// Keeps both angles and resizes the window to match the new distance. Any off-centre window set
// earlier is replaced by a centred one.
void r3dCameraSetViewDist(r3dCamera* cam, float dist) {
  cam->viewDist = dist;
  float w = 2 * dist * std::tan(cam->fovH / 2);
  float h = 2 * dist * std::tan(cam->fovV / 2);
  r3dCameraSetWindow(cam, -w / 2, -h / 2, w, h);
}

void r3dCameraSetNear(r3dCamera* cam, float dist) { cam->nearDist = dist; }
void r3dCameraSetFar(r3dCamera* cam, float dist) { cam->farDist = dist; }

void r3dCameraSetWindowX(r3dCamera* cam, float x, float w) {
  _setWindowX(cam, x, w);
  cam->window.count = 4;
}

void r3dCameraSetWindowY(r3dCamera* cam, float y, float h) {
  _setWindowY(cam, y, h);
  cam->window.count = 4;
}

void r3dCameraSetWindow(r3dCamera* cam, float x, float y, float w, float h) {
  _setWindowX(cam, x, w);
  _setWindowY(cam, y, h);
}

void r3dCameraSetViewport(r3dCamera* cam, float x, float y, float w, float h) {
  cam->viewportX = x;
  cam->viewportY = y;
  cam->viewportW = w;
  cam->viewportH = h;
  // Same ratio as in _setWindowX and _setWindowY, so the scales stay right whichever of window or
  // viewport changes last. The defaults give 640 / 1.678 and 480 / 1.259, both about 381 pixels
  // per unit.
  cam->scaleX = w / cam->windowW;
  cam->scaleY = h / cam->windowH;
}

// ---- Placement -------------------------------------------------------------

void r3dCameraSetPosition(r3dCamera* cam, float x, float y, float z) {
  setRow(cam->matrix, 3, V(x, y, z));
  r3dCameraUpdate(cam);
}

void r3dCameraMoveX(r3dCamera* cam, float d) {
  r3dMTranslate(&cam->matrix, d, 0, 0, R3D_LOCAL);
  r3dCameraUpdate(cam);
}

void r3dCameraMoveY(r3dCamera* cam, float d) {
  r3dMTranslate(&cam->matrix, 0, d, 0, R3D_LOCAL);
  r3dCameraUpdate(cam);
}

void r3dCameraMoveZ(r3dCamera* cam, float d) {
  // The sign is flipped here, unlike in the X and Y moves, so a positive d passes on a negative Z
  // offset.
  r3dMTranslate(&cam->matrix, 0, 0, -d, R3D_LOCAL);
  r3dCameraUpdate(cam);
}

void r3dCameraPitch(r3dCamera* cam, float degrees) {
  r3dMRotateX(&cam->matrix, degrees, R3D_LOCAL);
  r3dCameraUpdate(cam);
}

void r3dCameraYaw(r3dCamera* cam, float degrees) {
  // A rotation about the global axis would also swing the position around the world origin. Taking
  // the position out and putting it back makes the camera turn on the spot.
  r3dV pos = row(cam->matrix, 3);
  setRow(cam->matrix, 3, V(0, 0, 0));
  r3dMRotateY(&cam->matrix, degrees, R3D_GLOBAL);
  setRow(cam->matrix, 3, pos);
  r3dCameraUpdate(cam);
}

// Mode 0 replaces the matrix, while modes 1 and 2 multiply with m as the first or the second
// factor. Any other mode keeps the matrix and only refreshes the inverse.
void r3dCameraSetMatrix(r3dCamera* cam, const r3dM* m, int mode) {
  if (mode == 0) {
    cam->matrix = *m;
  } else if (mode == 1 || mode == 2) {
    // The product goes into a temporary because cam->matrix is also an input.
    r3dM r;
    if (mode == 1) r3dMMultiply(m, &cam->matrix, &r);
    else r3dMMultiply(&cam->matrix, m, &r);
    cam->matrix = r;
  }
  r3dCameraUpdate(cam);
}

// Takes the Y axis before the X axis, while r3dMSetFrame takes X first; keep the swap in mind when
// passing arguments.
void r3dCameraSetFrame(r3dCamera* cam, const r3dV* pos, const r3dV* yAxis, const r3dV* xAxis, const r3dV* zAxis) {
  r3dMSetFrame(pos, xAxis, yAxis, zAxis, &cam->matrix);
  r3dCameraUpdate(cam);
}

void r3dCameraSetDir(r3dCamera* cam, const r3dV* dir) {
  r3dV z = normalized(*dir);
  r3dV up = V(0, 1, 0);
  r3dV y = sub(up, mul(z, dot(up, z)));
  // A vertical view leaves nothing of the world up vector, so world X stands in as the camera's
  // up. For any other direction the frame is rebuilt from world up, which drops existing roll.
  if (len(y) < EPS) y = V(1, 0, 0);
  else normalize(y);
  r3dV x = cross(z, y);
  r3dV pos = row(cam->matrix, 3);
  r3dMSetFrame(&pos, &x, &y, &z, &cam->matrix);
  r3dCameraUpdate(cam);
}

void r3dCameraLookAt(r3dCamera* cam, const r3dV* point) {
  r3dV d = sub(*point, row(cam->matrix, 3));
  r3dCameraSetDir(cam, &d);
}

void r3dCameraLevel(r3dCamera* cam) {
  r3dV z = row(cam->matrix, 2);
  z.y = 0;
  // Looking straight up or down leaves no horizontal direction to keep, so the camera turns to +Z.
  if (!normalize(z)) z = V(0, 0, 1);
  r3dCameraSetDir(cam, &z);
}

void r3dCameraSetPosDirUp(r3dCamera* cam, const r3dV* pos, const r3dV* dir, const r3dV* up) {
  _posDirUp(*pos, *dir, *up, &cam->matrix);
  r3dCameraUpdate(cam);
}

// Has to follow every change to matrix, because the world-to-view transforms and
// r3dCameraCullSphere read only inverse. The axes are normalised first so that the inverse is
// taken from the cleaned matrix.
void r3dCameraUpdate(r3dCamera* cam) {
  r3dMNormalizeAxes(&cam->matrix);
  cam->inverse = cam->matrix;
  r3dMInvertOrtho(&cam->inverse);
}

// ---- Queries and transforms ------------------------------------------------

void r3dCameraGetDir(const r3dCamera* cam, r3dV* out) { *out = row(cam->matrix, 2); }

void r3dCameraToView(const r3dCamera* cam, const r3dV* p, r3dV* out) { *out = xformPoint(*p, cam->inverse); }

void r3dCameraToViewDir(const r3dCamera* cam, const r3dV* d, r3dV* out) { *out = xformDir(*d, cam->inverse); }

void r3dCameraToViewList(const r3dCamera* cam, int32_t count, const r3dV* in, int32_t* outCount, r3dV* out) {
  for (int32_t i = 0; i < count; ++i) out[i] = xformPoint(in[i], cam->inverse);
  *outCount = count < 0 ? 0 : count;
}

// Takes a camera-space point and gives window-plane units, not pixels. With viewDist 1, (2, 1, 4)
// lands on (0.5, 0.25). Points behind the eye are not rejected: their negative z mirrors both
// coordinates.
void r3dCameraProject(const r3dCamera* cam, const r3dV* p, r2dV* out) {
  float d = cam->viewDist;
  if (cam->flags & R3D_CAMERA_PERSPECTIVE) {
    // Near z = 0 a fixed factor replaces the division, which avoids dividing by zero and pushes
    // the point far out. The sign of z is ignored there.
    if (std::fabs(p->z) >= EPS) *out = V2(d * p->x / p->z, d * p->y / p->z);
    else *out = V2(d * p->x * 1000000.0f, d * p->y * 1000000.0f);
  } else {
    *out = V2(d * p->x, d * p->y);
  }
}

// Drops z with no scaling by viewDist, whatever the camera flags say. r3dCameraUnprojectList is
// its counterpart, casting parallel rays back from the same x and y.
void r3dCameraProjectListXY(const r3dCamera* cam, int32_t count, const r3dV* in, int32_t* outCount, r2dV* out) {
  (void)cam;
  for (int32_t i = 0; i < count; ++i) out[i] = V2(in[i].x, in[i].y);
  *outCount = count < 0 ? 0 : count;
}

int r3dCameraUnprojectToPlane(const r3dCamera* cam, int32_t count, const r2dV* in, const r3dPOLY* poly,
                              int32_t* outCount, r3dV* out, const r3dV* normal, int flip) {
  return _unproject(cam, count, in, poly, outCount, out, normal, flip, false);
}

int r3dCameraUnprojectToPoly(const r3dCamera* cam, int32_t count, const r2dV* in, const r3dPOLY* poly,
                             int32_t* outCount, r3dV* out, int flip) {
  // Needs at least three points because the normal is computed from the polygon; the variants that
  // are handed a normal accept a single point.
  if (!poly || poly->count < 3 || poly->count > R3D_POLY_MAX) return 0;
  r3dV n;
  r3dPolyNormal(poly, &n);
  return _unproject(cam, count, in, poly, outCount, out, &n, flip, false);
}

int r3dCameraUnprojectList(const r3dCamera* cam, int32_t count, const r2dV* in, const r3dPOLY* poly,
                           int32_t* outCount, r3dV* out, const r3dV* normal, int flip) {
  return _unproject(cam, count, in, poly, outCount, out, normal, flip, true);
}

void r3dCameraInterpolate(const r3dM* m1, const r3dM* m2, float a, float b, r3dM* out) {
  float t = a / b;
  // Written as a negated test so that the NaN from 0 / 0 also becomes 0. A positive a over a zero
  // b gives infinity, which the next line clamps to 1.
  if (!(t >= 0.0f)) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  r3dM n1 = *m1, n2 = *m2;
  r3dMNormalizeAxes(&n1);
  r3dMNormalizeAxes(&n2);
  r3dV p = add(mul(row(n1, 3), 1 - t), mul(row(n2, 3), t));
  // The axes are blended linearly and renormalised, so the turning speed is not quite even. The
  // blended Y is no longer exactly square to Z, which _posDirUp corrects.
  r3dV z = normalized(add(mul(row(n1, 2), 1 - t), mul(row(n2, 2), t)));
  r3dV y = normalized(add(mul(row(n1, 1), 1 - t), mul(row(n2, 1), t)));
  _posDirUp(p, z, y, out);
}

// Returns 1 to cull and 0 to keep the sphere. farDist is not tested, and the side limits come from
// the field of view, not from the window offsets.
int r3dCameraCullSphere(const r3dCamera* cam, const r3dFrustum* frustum, const r3dV* centre, float radius) {
  (void)frustum;
  r3dV v = xformPoint(*centre, cam->inverse);
  if (cam->nearDist > v.z + radius) return 1;
  const r3dV ahead = V(0, 0, 1);
  float a1 = std::fabs(r3dVAngleXZ(&v, &ahead)) * DEG2RAD;
  float h = cam->fovH / 2;
  if (a1 < h) return 0;
  float e = a1 - h;
  float s = std::sqrt(v.x * v.x + v.z * v.z);
  // More than 90 degrees past the side plane, the nearest point of the view wedge is the eye
  // itself, so the plain distance s decides.
  if (e > PI / 2) return s > radius ? 1 : 0;
  // s * sin(e) is the distance from the centre to the side plane. With a half angle of 40 degrees,
  // a centre at 70 degrees and s = 10, it is 5: radius 4 is culled, radius 6 goes on to the
  // vertical test.
  if (s * std::sin(e) > radius) return 1;
  float a2 = std::fabs(r3dVAngleYZ(&v, &ahead)) * DEG2RAD;
  float g = cam->fovV / 2;
  if (a2 < g) return 0;
  e = a2 - g;
  s = std::sqrt(v.y * v.y + v.z * v.z);
  if (e > PI / 2) return s > radius ? 1 : 0;
  return s * std::sin(e) > radius ? 1 : 0;
}
