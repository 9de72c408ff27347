// Vectors, 4x4 row-vector matrices and frames: builders, the set/local/global
// modifiers, product, inverses, TRS composition and Euler decomposition, the
// oriented box and the small 2D affine matrix. No allocation, no state.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "math/math_local.h"
#include "math/r3d.h"
#include "math/r3dlanes.h"

using namespace r3d_;
using r3dlanes::F4;
using r3dlanes::load4;
using r3dlanes::store4;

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

// Pairs of doubles for the element-wise work (rows of floats: r3dlanes).
typedef double D2 __attribute__((vector_size(16)));

D2 _load2(const double* p) {
  D2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void _storeCofactors(float* p, D2 lo, D2 hi) {
  p[0] = static_cast<float>(lo[0]);
  p[1] = static_cast<float>(lo[1]);
  p[2] = static_cast<float>(hi[0]);
  p[3] = static_cast<float>(hi[1]);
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
  // The library's normalising rule step by step, so that a length already
  // taken is used again where the plain form would take it a second time:
  // a vector left as it was keeps its length, the axis is scaled by the
  // length just tested.
  r3dV na = *a, nb = *b;
  float la = len(na), lb = len(nb);
  if (la >= EPS && std::fabs(la - 1.0f) >= EPS) {
    na = mul(na, 1.0f / la);
    la = len(na);
  }
  if (lb >= EPS && std::fabs(lb - 1.0f) >= EPS) {
    nb = mul(nb, 1.0f / lb);
    lb = len(nb);
  }
  r3dV axis = cross(na, nb);
  const float l = len(axis);
  if (l >= EPS) {
    if (std::fabs(l - 1.0f) >= EPS) axis = mul(axis, 1.0f / l);
    quatToMatrix(quatFromAxisAngle(acosDeg(cosAngle(na, nb, la, lb)), axis), *out);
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
  // Whole rows of B at a time: each lane adds its products in the same order
  // as the element-by-element sum, so the bits are those of the scalar form.
  const F4 b0 = load4(b->m), b1 = load4(b->m + 4), b2 = load4(b->m + 8), b3 = load4(b->m + 12);
  const float* A = a->m;
  store4(out->m, A[0] * b0 + A[1] * b1 + A[2] * b2);
  store4(out->m + 4, A[4] * b0 + A[5] * b1 + A[6] * b2);
  store4(out->m + 8, A[8] * b0 + A[9] * b1 + A[10] * b2);
  store4(out->m + 12, A[12] * b0 + A[13] * b1 + A[14] * b2 + A[15] * b3);
}

float r3dMMinor3(const r3dM* m, int r0, int r1, int r2, int c0, int c1, int c2) {
  return static_cast<float>(_minor3(*m, r0, r1, r2, c0, c1, c2));
}

float r3dMDeterminant(const r3dM* m) { return r3dMMinor3(m, 0, 1, 2, 0, 1, 2) * m->m[15]; }

int r3dMInverse(const r3dM* m, r3dM* out) {
  // Cofactor (i, j), which goes to element (j, i), expands along the first
  // row left when row i is struck out; the 2x2 minors of the two rows below
  // it are shared. Rows 0 and 1 (struck out: 1 and 0) share rows 2, 3; rows 2
  // and 3 expand along row 0 over rows 1, 3 and 1, 2: each pair of cofactors
  // is one pair of doubles, and each lane does what _minor3 does.
  const float* e = m->m;
  auto el = [e](int r, int c) { return static_cast<double>(e[r * 4 + c]); };
  D2 low[4][4];  // rows 1, 3 | rows 1, 2
  for (int c0 = 0; c0 < 3; ++c0)
    for (int c1 = c0 + 1; c1 < 4; ++c1)
      low[c0][c1] = el(1, c0) * D2{el(3, c1), el(2, c1)} - el(1, c1) * D2{el(3, c0), el(2, c0)};
  auto lower = [&](int c0, int c1, int c2) {
    return el(0, c0) * low[c1][c2] - el(0, c1) * low[c0][c2] + el(0, c2) * low[c0][c1];
  };
  const D2 last = lower(0, 1, 2);  // cofactors (2, 3) and (3, 3): the latter is the determinant's
  const float det = static_cast<float>(last[1]) * e[15];
  if (std::fabs(det) < EPS_SQ) return 0;
  double high[4][4];  // rows 2, 3
  for (int c0 = 0; c0 < 3; ++c0)
    for (int c1 = c0 + 1; c1 < 4; ++c1) high[c0][c1] = el(2, c0) * el(3, c1) - el(2, c1) * el(3, c0);
  auto upper = [&](int c0, int c1, int c2) {
    const D2 a{el(1, c0), el(0, c0)}, b{el(1, c1), el(0, c1)}, c{el(1, c2), el(0, c2)};
    return a * high[c1][c2] - b * high[c0][c2] + c * high[c0][c1];
  };
  // Column j struck out leaves these three; odd i + j take the minus sign.
  static constexpr int kCols[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
  alignas(16) double cof[16];
  for (int j = 0; j < 4; ++j) {
    const D2 sign = j & 1 ? D2{-1.0, 1.0} : D2{1.0, -1.0};
    const int* c = kCols[j];
    const D2 top = upper(c[0], c[1], c[2]) * sign, bottom = (j == 3 ? last : lower(c[0], c[1], c[2])) * sign;
    std::memcpy(cof + j * 4, &top, sizeof top);
    std::memcpy(cof + j * 4 + 2, &bottom, sizeof bottom);
  }
  const double d = det;
  uint32_t detBits;
  std::memcpy(&detBits, &det, sizeof detBits);
  if ((detBits & 0x007FFFFFu) == 0 && std::isfinite(det)) {
    // A power of two (a rigid frame's determinant rounds to 1 about half the
    // time): its reciprocal is exact, and a product with it rounds the same
    // real number the quotient does.
    const double r = 1.0 / d;
    for (int k = 0; k < 16; k += 4) _storeCofactors(out->m + k, _load2(cof + k) * r, _load2(cof + k + 2) * r);
    return 1;
  }
  for (int k = 0; k < 16; k += 4) _storeCofactors(out->m + k, _load2(cof + k) / d, _load2(cof + k + 2) / d);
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
