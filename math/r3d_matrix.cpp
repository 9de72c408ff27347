// Vectors, 4x4 row-vector matrices and frames: builders, the set/local/global
// modifiers, product, inverses, TRS composition and Euler decomposition, the
// oriented box and the small 2D affine matrix. No allocation, no state.
#include <cmath>
#include <cstring>

#include "math/math_local.h"
#include "math/r3d.h"

using namespace r3d_;

// ---- State (constant tables) -----------------------------------------------

const r3dM r3dMIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
const float r3dAxisX[4] = {1, 0, 0, 0};
const float r3dAxisY[4] = {0, 1, 0, 0};
const float r3dAxisZ[4] = {0, 0, 1, 0};
const r3dV r3dBoxFaceNormals[6] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}};

// ---- Internal functions ----------------------------------------------------

namespace {

// Rotation about one axis: the four elements of the two rows it turns.
void _rotation(r3dM& m, int axis, float degrees) {
  m = r3dMIdentity;
  float a = degrees * R3D_DEG2RAD;
  float c = std::cos(a), s = std::sin(a);
  int i = axis == 0 ? 1 : axis == 1 ? 2 : 0;  // Y->Z, Z->X, X->Y
  int j = axis == 0 ? 2 : axis == 1 ? 0 : 1;
  E(m, i, i) = c;
  E(m, i, j) = s;
  E(m, j, i) = -s;
  E(m, j, j) = c;
}

void _rotate(r3dM* m, int axis, float degrees, int mode) {
  r3dM r;
  _rotation(r, axis, degrees);
  r3dMApply(m, &r, mode);
}

// Determinant of a 3x3 sub-matrix, with double intermediates.
double _minor3(const r3dM& m, int r0, int r1, int r2, int c0, int c1, int c2) {
  auto e = [&](int r, int c) { return static_cast<double>(E(m, r, c)); };
  return e(r0, c0) * (e(r1, c1) * e(r2, c2) - e(r1, c2) * e(r2, c1)) -
         e(r0, c1) * (e(r1, c0) * e(r2, c2) - e(r1, c2) * e(r2, c0)) +
         e(r0, c2) * (e(r1, c0) * e(r2, c1) - e(r1, c1) * e(r2, c0));
}

void _others(int skip, int out[3]) {
  for (int i = 0, k = 0; i < 4; ++i)
    if (i != skip) out[k++] = i;
}

}  // namespace

// ---- Public functions: vectors ---------------------------------------------

float r3dVLength(const r3dV* v) { return len(*v); }

int r3dVNormalize(r3dV* v) {
  float l = len(*v);
  if (l < EPS) return 0;
  if (std::fabs(l - 1.0f) >= EPS) *v = mul(*v, 1.0f / l);
  return 1;
}

void r3dVSub(const r3dV* a, const r3dV* b, r3dV* out) { *out = sub(*a, *b); }
void r3dVAdd(const r3dV* a, const r3dV* b, r3dV* out) { *out = add(*a, *b); }
void r3dVCross(const r3dV* a, const r3dV* b, r3dV* out) { *out = cross(*a, *b); }
void r3dVScale(const r3dV* v, float s, r3dV* out) { *out = mul(*v, s); }
void r3dVScaleSelf(r3dV* v, float s) { *v = mul(*v, s); }
float r3dVDot(const r3dV* a, const r3dV* b) { return dot(*a, *b); }

// ---- Public functions: accessors -------------------------------------------

void r3dMGetPos(const r3dM* m, r3dV* out) { *out = row(*m, 3); }
void r3dMGetXAxis(const r3dM* m, r3dV* out) { *out = row(*m, 0); }
void r3dMGetYAxis(const r3dM* m, r3dV* out) { *out = row(*m, 1); }
void r3dMGetZAxis(const r3dM* m, r3dV* out) { *out = row(*m, 2); }

void r3dMGetAxes(const r3dM* m, r3dV* pos, r3dV* yAxis, r3dV* xAxis, r3dV* zAxis) {
  if (pos) *pos = row(*m, 3);
  if (yAxis) *yAxis = row(*m, 1);
  if (xAxis) *xAxis = row(*m, 0);
  if (zAxis) *zAxis = row(*m, 2);
}

void r3dMGetTranslation(const r3dM* m, float* x, float* y, float* z) {
  *x = m->m[12];
  *y = m->m[13];
  *z = m->m[14];
}

// ---- Public functions: builders --------------------------------------------

void r3dMSetRotX(r3dM* m, float degrees) { _rotation(*m, 0, degrees); }
void r3dMSetRotY(r3dM* m, float degrees) { _rotation(*m, 1, degrees); }
void r3dMSetRotZ(r3dM* m, float degrees) { _rotation(*m, 2, degrees); }

void r3dMSetFrame(const r3dV* pos, const r3dV* x, const r3dV* y, const r3dV* z, r3dM* out) {
  *out = r3dMIdentity;
  setRow(*out, 0, *x);
  setRow(*out, 1, *y);
  setRow(*out, 2, *z);
  setRow(*out, 3, *pos);
}

// Fills in one absent axis; further absent axes count as zero.
static void _frameAxes(const r3dV* x, const r3dV* y, const r3dV* z, r3dV& ox, r3dV& oy, r3dV& oz) {
  const r3dV zero = V(0, 0, 0);
  ox = x ? *x : zero;
  oy = y ? *y : zero;
  oz = z ? *z : zero;
  if (!x) ox = cross(oy, oz);
  else if (!y) oy = cross(oz, ox);
  else if (!z) oz = cross(ox, oy);
}

void r3dMMakeFrame(const r3dV* pos, const r3dV* x, const r3dV* y, const r3dV* z, r3dM* out) {
  r3dV ax, ay, az;
  _frameAxes(x, y, z, ax, ay, az);
  r3dMSetFrame(pos, &ax, &ay, &az, out);
}

void r3dMMakeInvFrame(const r3dV* pos, const r3dV* x, const r3dV* y, const r3dV* z, r3dM* out) {
  r3dV ax, ay, az;
  _frameAxes(x, y, z, ax, ay, az);
  r3dM& m = *out;
  m = r3dMIdentity;
  const r3dV axes[3] = {ax, ay, az};
  for (int c = 0; c < 3; ++c) {
    E(m, 0, c) = axes[c].x;
    E(m, 1, c) = axes[c].y;
    E(m, 2, c) = axes[c].z;
  }
  r3dMTranslate(out, -pos->x, -pos->y, -pos->z, R3D_LOCAL);
}

void r3dMFromPosDirXZ(const r3dV* pos, const r3dV* dir, r3dM* out) {
  r3dV z = V(dir->x, 0, dir->z);
  if (!r3dVNormalize(&z)) z = V(1, 0, 0);
  r3dV y = V(0, 1, 0);
  r3dMMakeFrame(pos, nullptr, &y, &z, out);
}

void r3dMFromPosDir(const r3dV* pos, const r3dV* dir, r3dM* out) {
  r3dV z = *dir;
  r3dVNormalize(&z);
  const r3dV worldY = V(0, 1, 0);
  float a = r3dVAngle(&z, &worldY);
  r3dV ref = (a > 45.0f && a < 135.0f) ? worldY : V(1, 0, 0);
  r3dV y = sub(ref, mul(z, dot(ref, z)));
  r3dVNormalize(&y);
  r3dMMakeFrame(pos, nullptr, &y, &z, out);
}

int r3dMFromTwoVectors(const r3dV* a, const r3dV* b, r3dM* out) {
  r3dV na = *a, nb = *b;
  r3dVNormalize(&na);
  r3dVNormalize(&nb);
  r3dV axis = cross(na, nb);
  if (len(axis) >= EPS) {
    r3dVNormalize(&axis);
    r3dQ q;
    r3dQFromAxisAngle(r3dVAngle(&na, &nb), &axis, &q);
    r3dQToMatrix(&q, out);
    return 1;
  }
  if (dot(na, nb) >= 0) {
    *out = r3dMIdentity;
    return 1;
  }
  r3dMSetRotX(out, 180.0f);
  return 0;
}

int r3dMComposeTRS(float tx, float ty, float tz, float ax, float ay, float az, float sx, float sy, float sz,
                   r3dM* out) {
  *out = r3dMIdentity;
  r3dMTranslate(out, tx, ty, tz, R3D_LOCAL);
  if (std::fabs(az) >= EPS) r3dMRotateZ(out, az, R3D_LOCAL);
  if (std::fabs(ay) >= EPS) r3dMRotateY(out, ay, R3D_LOCAL);
  if (std::fabs(ax) >= EPS) r3dMRotateX(out, ax, R3D_LOCAL);
  r3dMScale(out, sx, sy, sz, R3D_LOCAL);
  const float minScale = 0.005f;
  return std::fabs(sx) >= minScale && std::fabs(sy) >= minScale && std::fabs(sz) >= minScale;
}

// ---- Public functions: modifiers -------------------------------------------

void r3dMTranslate(r3dM* m, float x, float y, float z, int mode) {
  r3dM& a = *m;
  switch (mode) {
    case R3D_SET: setRow(a, 3, V(x, y, z)); break;
    case R3D_LOCAL:
      for (int j = 0; j < 3; ++j) E(a, 3, j) += x * E(a, 0, j) + y * E(a, 1, j) + z * E(a, 2, j);
      break;
    case R3D_GLOBAL:
      E(a, 3, 0) += x;
      E(a, 3, 1) += y;
      E(a, 3, 2) += z;
      break;
    default: break;
  }
}

void r3dMScale(r3dM* m, float sx, float sy, float sz, int mode) {
  r3dM& a = *m;
  const float s[3] = {sx, sy, sz};
  switch (mode) {
    case R3D_SET:
      a.m[0] = sx;
      a.m[5] = sy;
      a.m[10] = sz;
      break;
    case R3D_LOCAL:
      for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 3; ++j) E(a, r, j) *= s[r];
      break;
    case R3D_GLOBAL:
      for (int r = 0; r < 4; ++r)
        for (int j = 0; j < 3; ++j) E(a, r, j) *= s[j];
      break;
    default: break;
  }
}

void r3dMRotateX(r3dM* m, float degrees, int mode) { _rotate(m, 0, degrees, mode); }
void r3dMRotateY(r3dM* m, float degrees, int mode) { _rotate(m, 1, degrees, mode); }
void r3dMRotateZ(r3dM* m, float degrees, int mode) { _rotate(m, 2, degrees, mode); }

void r3dMApply(r3dM* m, const r3dM* n, int mode) {
  r3dM t;
  if (mode == R3D_SET) t = *n;
  else if (mode == R3D_GLOBAL) r3dMMultiply(m, n, &t);
  else r3dMMultiply(n, m, &t);
  *m = t;
}

// ---- Public functions: products, inverses, decomposition -------------------

void r3dMMultiply(const r3dM* a, const r3dM* b, r3dM* out) {
  const r3dM& A = *a;
  const r3dM& B = *b;
  r3dM& O = *out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      E(O, i, j) = E(A, i, 0) * E(B, 0, j) + E(A, i, 1) * E(B, 1, j) + E(A, i, 2) * E(B, 2, j);
  for (int j = 0; j < 4; ++j)
    E(O, 3, j) =
        E(A, 3, 0) * E(B, 0, j) + E(A, 3, 1) * E(B, 1, j) + E(A, 3, 2) * E(B, 2, j) + E(A, 3, 3) * E(B, 3, j);
}

float r3dMMinor3(const r3dM* m, int r0, int r1, int r2, int c0, int c1, int c2) {
  return static_cast<float>(_minor3(*m, r0, r1, r2, c0, c1, c2));
}

float r3dMDeterminant(const r3dM* m) { return r3dMMinor3(m, 0, 1, 2, 0, 1, 2) * m->m[15]; }

int r3dMInverse(const r3dM* m, r3dM* out) {
  float det = r3dMDeterminant(m);
  if (std::fabs(det) < EPS_SQ) return 0;
  r3dM t;
  for (int i = 0; i < 4; ++i) {
    int rs[3];
    _others(i, rs);
    for (int j = 0; j < 4; ++j) {
      int cs[3];
      _others(j, cs);
      double minor = _minor3(*m, rs[0], rs[1], rs[2], cs[0], cs[1], cs[2]);
      E(t, j, i) = static_cast<float>(((i + j) & 1 ? -minor : minor) / det);
    }
  }
  *out = t;
  return 1;
}

void r3dMInvertOrtho(r3dM* m) {
  r3dM r = r3dMIdentity;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) E(r, i, j) = E(*m, j, i);
  r3dM t = r3dMIdentity;
  setRow(t, 3, V(-E(*m, 3, 0), -E(*m, 3, 1), -E(*m, 3, 2)));
  r3dMMultiply(&t, &r, m);
}

void r3dMNormalizeAxes(r3dM* m) {
  for (int r = 0; r < 3; ++r) setRow(*m, r, mul(row(*m, r), 1.0f / len(row(*m, r))));
}

void r3dMTransformPoint(const r3dV* p, r3dV* out, const r3dM* m) {
  r3dV d;
  r3dMTransformDir(p, &d, m);
  *out = add(d, row(*m, 3));
}

void r3dMTransformDir(const r3dV* p, r3dV* out, const r3dM* m) {
  const r3dM& a = *m;
  r3dV v = *p;
  *out = V(v.x * E(a, 0, 0) + v.y * E(a, 1, 0) + v.z * E(a, 2, 0),
           v.x * E(a, 0, 1) + v.y * E(a, 1, 1) + v.z * E(a, 2, 1),
           v.x * E(a, 0, 2) + v.y * E(a, 1, 2) + v.z * E(a, 2, 2));
}

void r3dMSub(const r3dM* a, const r3dM* b, r3dM* out) {
  for (int k = 0; k < 16; ++k) out->m[k] = a->m[k] - b->m[k];
}

void r3dMGetScale(const r3dM* m, float* sx, float* sy, float* sz) {
  *sx = len(row(*m, 0));
  *sy = len(row(*m, 1));
  *sz = len(row(*m, 2));
}

void r3dMRemoveScale(const r3dM* m, r3dV* scales, r3dM* out) {
  float s[3];
  r3dMGetScale(m, &s[0], &s[1], &s[2]);
  for (float& v : s)
    if (std::fabs(v) < EPS) v = 0.001f;
  if (scales) *scales = V(s[0], s[1], s[2]);
  *out = *m;
  r3dMScale(out, 1.0f / s[0], 1.0f / s[1], 1.0f / s[2], R3D_LOCAL);
}

void r3dMGetAngles(const r3dM* m, float* ax, float* ay, float* az) {
  r3dM n = *m;
  r3dMNormalizeAxes(&n);
  r3dMToAngles(&n, ax, ay, az);
}

void r3dMToAngles(const r3dM* m, float* ax, float* ay, float* az) {
  const float* e = m->m;
  float m2 = e[2];
  if (std::fabs(1.0f - std::fabs(m2)) > EPS) {
    float s = -m2 < -1.0f ? -1.0f : (-m2 > 1.0f ? 1.0f : -m2);
    *ay = std::asin(s) * R3D_RAD2DEG;
    *ax = std::atan2(e[6], e[10]) * R3D_RAD2DEG;
    *az = std::atan2(e[1], e[0]) * R3D_RAD2DEG;
  } else {
    // Gimbal lock: only az - ax is defined; ax is taken as 0.
    *ay = -m2 >= 0 ? 90.0f : -90.0f;
    *ax = 0.0f;
    *az = -std::atan2(e[4], e[5]) * R3D_RAD2DEG;
  }
}

// ---- Public functions: oriented box and 2D ---------------------------------

void r3dOBoxCorners(const r3dOBOX* box, r3dV out[8]) {
  const r3dV& o = box->origin;
  const r3dV &a = box->e1, &b = box->e2, &c = box->e3;
  out[0] = o;
  out[1] = add(o, a);
  out[2] = add(add(o, a), b);
  out[3] = add(o, b);
  out[4] = add(o, c);
  out[5] = add(add(o, a), c);
  out[6] = add(add(add(o, a), b), c);
  out[7] = add(add(o, b), c);
}

int r3dOBoxHasPoint(const r3dV* p, const r3dOBOX* box) {
  const float l[3] = {len(box->e1), len(box->e2), len(box->e3)};
  r3dV u1 = mul(box->e1, 1.0f / l[0]), u2 = mul(box->e2, 1.0f / l[1]), u3 = mul(box->e3, 1.0f / l[2]);
  r3dM inv;
  r3dMMakeInvFrame(&box->origin, &u1, &u2, &u3, &inv);
  r3dV q;
  r3dMTransformPoint(p, &q, &inv);
  const float k[3] = {q.x, q.y, q.z};
  for (int i = 0; i < 3; ++i)
    if (!(k[i] > -0.001f && k[i] < l[i] + 0.001f)) return 0;
  return 1;
}

void r2dMRotation(r2dM* m, float degrees) {
  float a = degrees * R3D_DEG2RAD;
  float c = std::cos(a), s = std::sin(a);
  const float v[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
  std::memcpy(m->m, v, sizeof(v));
}

int r2dMInverse(const r2dM* m, r2dM* out) {
  const float* a = m->m;
  float det = a[0] * a[4] - a[3] * a[1];
  if (std::fabs(det) < EPS) return 0;
  float o[9];
  o[0] = a[4] / det;
  o[1] = -a[1] / det;
  o[3] = -a[3] / det;
  o[4] = a[0] / det;
  o[2] = o[5] = 0.0f;
  o[8] = 1.0f;
  o[6] = -a[6] * o[0] - a[7] * o[3];
  o[7] = -a[6] * o[1] - a[7] * o[4];
  std::memcpy(out->m, o, sizeof(o));
  return 1;
}
