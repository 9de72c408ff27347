// View and projection matrices in the device's conventions (left-handed, row
// vectors, depth 0..1), kept with the math so that the renderer never builds
// its own.
#include "math/r3d.h"

#include <cmath>

namespace {

void zero(r3dM* m) {
  for (float& f : m->m) f = 0.0f;
}

}  // namespace

// Returns 0 and leaves out untouched when target coincides with eye or up is parallel to the view
// direction, as no axis can be normalised then. y needs no normalising because z and x are already
// unit length and perpendicular.
int r3dMLookAtLH(const r3dV* eye, const r3dV* target, const r3dV* up, r3dM* out) {
  r3dV z{target->x - eye->x, target->y - eye->y, target->z - eye->z};
  if (!r3dVNormalize(&z)) return 0;
  r3dV x;
  r3dVCross(up, &z, &x);
  if (!r3dVNormalize(&x)) return 0;
  r3dV y;
  r3dVCross(&z, &x, &y);
  r3dM r;
  const r3dV* axes[3] = {&x, &y, &z};
  for (int c = 0; c < 3; ++c) {
    r.m[0 + c] = axes[c]->x;
    r.m[4 + c] = axes[c]->y;
    r.m[8 + c] = axes[c]->z;
    // Minus the eye's projection on each axis, so that the eye itself lands on the origin.
    r.m[12 + c] = -r3dVDot(axes[c], eye);
  }
  r.m[3] = r.m[7] = r.m[11] = 0.0f;
  r.m[15] = 1.0f;
  *out = r;
  return 1;
}

int r3dMPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar, r3dM* out) {
  // The negated range test also turns away a NaN fovY.
  if (!(fovY > 0.0f && fovY < 3.14159265f) || aspect == 0.0f || !std::isfinite(aspect) || zNear == zFar) return 0;
  float yScale = 1.0f / std::tan(fovY * 0.5f);
  zero(out);
  out->m[0] = yScale / aspect;
  out->m[5] = yScale;
  // View z becomes w. With zNear 1 and zFar 101, m[10] is 1.01 and m[14] is -1.01, so z 1 gives
  // depth 0 and z 101 gives 101 / 101 = 1.
  out->m[10] = zFar / (zFar - zNear);
  out->m[11] = 1.0f;
  out->m[14] = -zNear * zFar / (zFar - zNear);
  return 1;
}

int r3dMOrthoLH(float width, float height, float zNear, float zFar, r3dM* out) {
  if (width == 0.0f || height == 0.0f || zNear == zFar) return 0;
  zero(out);
  out->m[0] = 2.0f / width;
  out->m[5] = 2.0f / height;
  out->m[10] = 1.0f / (zFar - zNear);
  out->m[14] = zNear / (zNear - zFar);
  out->m[15] = 1.0f;
  return 1;
}

void r3dMTranspose(const r3dM* m, r3dM* out) {
  // Built aside so that m and out may be the same matrix.
  r3dM t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[c * 4 + r] = m->m[r * 4 + c];
  *out = t;
}

void r3dMTransformVec4(const float in[4], float out[4], const r3dM* m) {
  // Also built aside, so in and out may be the same array.
  float t[4];
  for (int c = 0; c < 4; ++c)
    t[c] = in[0] * m->m[c] + in[1] * m->m[4 + c] + in[2] * m->m[8 + c] + in[3] * m->m[12 + c];
  for (int c = 0; c < 4; ++c) out[c] = t[c];
}
