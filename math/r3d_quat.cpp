// Quaternions (w first) and the conversions between rotation matrices and
// quaternions, used for slerp, matrix and TRS interpolation and turns about an
// axis through a point. Builds on the matrix functions; no state.
#include <cmath>

#include "math/math_local.h"
#include "math/r3d.h"

using namespace r3d_;

// ---- Internal functions ----------------------------------------------------

namespace {

float _dot4(const r3dQ& a, const r3dQ& b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }

// True when b lies on the far side of a: |a - b|^2 > |a + b|^2.
bool _farSide(const r3dQ& a, const r3dQ& b) {
  // The two squared lengths differ by -4 times the dot product, so this holds when the dot product
  // is negative. Since q and -q are the same rotation, callers negate one end to get the shorter
  // arc.
  r3dQ d, s;
  r3dQSub(&a, &b, &d);
  r3dQAdd(&a, &b, &s);
  return _dot4(d, d) > _dot4(s, s);
}

r3dQ _neg(const r3dQ& q) { return r3dQ{-q.w, -q.x, -q.y, -q.z}; }

// The ends as given and what of their angle does not depend on the fraction.
void _arc(const r3dQ& a, const r3dQ& b, r3dQARC& arc) {
  arc.a = a;
  arc.b = b;
  arc.cosine = _dot4(a, b);
  arc.theta = arc.sine = 0.0f;
  // Near either extreme the sine is too small to divide by, and a cosine rounded past 1 must not
  // reach acos. theta and sine then stay 0, and r3dQSlerpAt repeats these tests on the cosine
  // before using them, so the two places must agree.
  if (1.0f + arc.cosine > EPS && 1.0f - arc.cosine > EPS) {
    arc.theta = std::acos(arc.cosine);
    arc.sine = std::sin(arc.theta);
  }
}

}  // namespace

// ---- Public functions ------------------------------------------------------

float r3dQLength(const r3dQ* q) { return std::sqrt(_dot4(*q, *q)); }

void r3dQNormalize(r3dQ* q) {
  float l = r3dQLength(q);
  // A quaternion shorter than EPS is left as it was.
  if (l < EPS) return;
  r3dQScale(q, 1.0f / l);
}

void r3dQAdd(const r3dQ* a, const r3dQ* b, r3dQ* out) {
  *out = r3dQ{a->w + b->w, a->x + b->x, a->y + b->y, a->z + b->z};
}

void r3dQSub(const r3dQ* a, const r3dQ* b, r3dQ* out) {
  *out = r3dQ{a->w - b->w, a->x - b->x, a->y - b->y, a->z - b->z};
}

void r3dQScale(r3dQ* q, float s) { r3dQScaleTo(q, s, q); }

void r3dQScaleTo(const r3dQ* q, float s, r3dQ* out) { *out = r3dQ{q->w * s, q->x * s, q->y * s, q->z * s}; }

// In this file's matrix convention a * b turns by b first and then by a, the order of
// r3dMMultiply(B, A). The result is built in r, so out may be a or b.
void r3dQMultiply(const r3dQ* a, const r3dQ* b, r3dQ* out) {
  r3dV av = V(a->x, a->y, a->z), bv = V(b->x, b->y, b->z);
  r3dV c = cross(av, bv);
  r3dQ r;
  r.w = a->w * b->w - dot(av, bv);
  r.x = a->w * bv.x + b->w * av.x + c.x;
  r.y = a->w * bv.y + b->w * av.y + c.y;
  r.z = a->w * bv.z + b->w * av.z + c.z;
  *out = r;
}

void r3dQFromAxisAngle(float degrees, const r3dV* axis, r3dQ* out) { *out = quatFromAxisAngle(degrees, *axis); }

void r3dQSlerpBegin(const r3dQ* a, const r3dQ* b, r3dQARC* out) {
  _arc(*a, _farSide(*a, *b) ? _neg(*b) : *b, *out);
}

// The arc is only read, so one r3dQSlerpBegin serves many fractions without repeating the
// arccosine.
void r3dQSlerpAt(const r3dQARC* arc, float t, r3dQ* out) {
  const r3dQ qa = arc->a, qb = arc->b;
  const float c = arc->cosine;
  if (1.0f + c > EPS) {
    float wa, wb;
    if (1.0f - c > EPS) {
      const float theta = arc->theta, st = arc->sine;
      // At 90 degrees and t = 0.5 both weights are sin 45 / 1 = 0.707, which keeps unit ends at
      // unit length.
      wa = std::sin((1.0f - t) * theta) / st;
      wb = std::sin(t * theta) / st;
    } else {
      // The ends nearly coincide, so plain linear weights do.
      wa = 1.0f - t;
      wb = t;
    }
    *out = r3dQ{wa * qa.w + wb * qb.w, wa * qa.x + wb * qb.x, wa * qa.y + wb * qb.y, wa * qa.z + wb * qb.z};
    return;
  }
  // Opposite: blend towards a perpendicular quaternion; its scalar part is
  // taken over unblended.
  const float halfPi = 1.5707964f;
  r3dQ p{qa.z, -qa.y, qa.x, -qa.w};
  float wa = std::sin((1.0f - t) * halfPi), wb = std::sin(t * halfPi);
  *out = r3dQ{p.w, wa * qa.x + wb * p.x, wa * qa.y + wb * p.y, wa * qa.z + wb * p.z};
}

void r3dQSlerp(const r3dQ* a, const r3dQ* b, float t, r3dQ* out) {
  r3dQARC arc;
  r3dQSlerpBegin(a, b, &arc);
  r3dQSlerpAt(&arc, t, out);
}

// Keeps the sign of b, so the arc may be the longer one; r3dMInterpolateArcs relies on this.
void r3dQSlerpRaw(const r3dQ* a, const r3dQ* b, float t, r3dQ* out) {
  r3dQARC arc;
  _arc(*a, *b, arc);
  r3dQSlerpAt(&arc, t, out);
}

void r3dQToMatrix(const r3dQ* q, r3dM* out) { quatToMatrix(*q, *out); }

void r3dMRotToQuat(const r3dM* mp, r3dQ* out) {
  const r3dM& m = *mp;
  // For a rotation this sum is 4w², so r is 2w and d is 1 / (4w). A turn of 90 degrees about X
  // gives tr = 2, w = 0.707, d = 0.354 and x = 0.354 * 2 = 0.707.
  float tr = E(m, 0, 0) + E(m, 1, 1) + E(m, 2, 2) + 1.0f;
  if (tr > 0.001f) {
    float r = std::sqrt(tr);
    float d = 0.5f / r;
    *out = r3dQ{r / 2.0f, d * (E(m, 1, 2) - E(m, 2, 1)), d * (E(m, 2, 0) - E(m, 0, 2)),
                d * (E(m, 0, 1) - E(m, 1, 0))};
    return;
  }
  // w is close to 0 here, as for a half turn, and dividing by it would lose precision. The largest
  // diagonal element marks the largest vector component, which becomes the divisor instead.
  int i = E(m, 1, 1) > E(m, 0, 0) ? 1 : 0;
  if (E(m, 2, 2) > E(m, i, i)) i = 2;
  const int next[3] = {1, 2, 0};
  int j = next[i], k = next[j];
  // h is twice component i. A half turn about Y has the diagonal -1, 1, -1, so i = 1, h = sqrt(4)
  // = 2 and y = 1.
  float h = std::sqrt(E(m, i, i) - (E(m, j, j) + E(m, k, k)) + 1.0f);
  float v[3];
  v[i] = h / 2.0f;
  v[j] = (E(m, i, j) + E(m, j, i)) * 0.5f / h;
  v[k] = (E(m, i, k) + E(m, k, i)) * 0.5f / h;
  *out = r3dQ{(E(m, j, k) - E(m, k, j)) * 0.5f / h, v[0], v[1], v[2]};
}

void r3dMToPosQuat(const r3dM* m, r3dV* pos, r3dQ* q) {
  if (pos) r3dMGetPos(m, pos);
  if (q) {
    r3dM r = *m;
    setRow(r, 3, V(0, 0, 0));
    r3dMRotToQuat(&r, q);
  }
}

void r3dMToQuat(const r3dM* m, r3dQ* out) {
  float sx, sy, sz;
  r3dMGetScale(m, &sx, &sy, &sz);
  r3dM ts, inv, r;
  // ts holds the scale and position of m without its rotation. Multiplying its inverse by m
  // cancels the scale, and the leftover translation does not touch the 3x3 block that
  // r3dMRotToQuat reads.
  r3dMComposeTRS(m->m[12], m->m[13], m->m[14], 0, 0, 0, sx, sy, sz, &ts);
  if (!r3dMInverse(&ts, &inv)) {
    // A zero axis has no rotation to measure; keep the raw block's reading.
    r3dMRotToQuat(m, out);
    return;
  }
  r3dMMultiply(&inv, m, &r);
  r3dMRotToQuat(&r, out);
}

void r3dMInterpolateArcs(const r3dM* m1, const r3dM* m2, float t, r3dM* outShort, r3dM* outLong) {
  r3dQ q1, q2, q;
  r3dMRotToQuat(m1, &q1);
  r3dMRotToQuat(m2, &q2);
  // Puts both ends on the same side, so q2 gives the short way round and its negative, the same
  // rotation, the long one.
  if (_farSide(q1, q2)) q2 = _neg(q2);
  if (outShort) {
    r3dQSlerpRaw(&q1, &q2, t, &q);
    r3dQToMatrix(&q, outShort);
  }
  if (outLong) {
    r3dQ n = _neg(q2);
    r3dQSlerpRaw(&q1, &n, t, &q);
    r3dQToMatrix(&q, outLong);
  }
}

void r3dMInterpolate(const r3dM* m1, const r3dM* m2, float t, r3dM* out) {
  r3dMInterpolateArcs(m1, m2, t, out, nullptr);
}

void r3dMInterpolateTRS(const r3dM* m1, const r3dM* m2, float t, r3dM* out) {
  r3dV s1, s2;
  r3dM u1, u2, r;
  r3dMRemoveScale(m1, nullptr, &u1);
  r3dMRemoveScale(m2, nullptr, &u2);
  // The true axis lengths are blended, not those of r3dMRemoveScale, which puts 0.001 in place of
  // a near-zero one.
  r3dMGetScale(m1, &s1.x, &s1.y, &s1.z);
  r3dMGetScale(m2, &s2.x, &s2.y, &s2.z);
  r3dMInterpolate(&u1, &u2, t, &r);
  setRow(r, 3, V(0, 0, 0));
  const float u = 1.0f - t;
  r3dV tr = add(mul(row(*m1, 3), u), mul(row(*m2, 3), t));
  r3dV s = add(mul(s1, u), mul(s2, t));
  *out = r3dMIdentity;
  // Each local step goes in front of the earlier ones, so a point is scaled first, then turned,
  // then moved.
  r3dMTranslate(out, tr.x, tr.y, tr.z, R3D_LOCAL);
  r3dMApply(out, &r, R3D_LOCAL);
  r3dMScale(out, s.x, s.y, s.z, R3D_LOCAL);
}

void r3dMAxisRotation(const r3dV* point, const r3dV* axis, float degrees, r3dM* out) {
  r3dQ q;
  r3dQFromAxisAngle(degrees, axis, &q);
  r3dQToMatrix(&q, out);
  // The local step moves the point to the origin before the turn and the global one moves it back
  // after, so the point itself stays fixed.
  r3dMTranslate(out, -point->x, -point->y, -point->z, R3D_LOCAL);
  r3dMTranslate(out, point->x, point->y, point->z, R3D_GLOBAL);
}
