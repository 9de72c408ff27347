// The integrating contact solver: one contact of a body against a surface
// that does not move, with Coulomb friction and restitution. The collision is
// integrated over the normal impulse in compression, restitution and final
// phases, with sticking and sliding, and closed-form finishes; slow contacts
// take a short rule instead. The resulting impulse is applied to the body.
#include "math/dynamics/r3ddyn.h"
#include "math/r3dvalue.h"

using namespace r3dval;

// ---- Types -----------------------------------------------------------------

namespace {

constexpr int STEPS = 1000;

struct _Solver {
  bool sticking = false;
  bool compression = true;
  bool restitution = false;
  bool finalPhase = false;
  float W = 0;   // normal work
  float Wr = 0;  // restitution work done
  r3dV u{};      // relative velocity in contact coordinates (z normal)
  float mu = 0;
  float e = 0;
  r3dM K{};      // collision matrix, [3][3] = 1
  r3dM Kinv{};   // its inverse, zero when singular
  r3dV r{};      // lever arm in contact coordinates
  r3dM frame{};  // contact frame: rows tangent, tangent, normal
};

// ---- Internal functions ----------------------------------------------------

r3dV _toContact(const _Solver& s, const r3dV& w) {
  return V(dot(w, row(s.frame, 0)), dot(w, row(s.frame, 1)), dot(w, row(s.frame, 2)));
}

r3dV _Kmul(const _Solver& s, const r3dV& v) {
  r3dV o;
  rbM3MulVec(&s.K, &v, &o);
  return o;
}

void _contactMatrix(_Solver& s, const rbCONTACT* c) {
  const RigidBody* a = c->a;
  r3dMFromPosDir(&c->pointA, &c->normal, &s.frame);
  r3dV pv;
  rbPointVelocity(a, &c->pointA, &pv);
  s.u = _toContact(s, pv);
  s.r = _toContact(s, sub(c->pointA, a->position));
  // World inverse inertia from the orientation, then into contact coordinates.
  r3dM rot;
  r3dQToMatrix(&a->orientation, &rot);
  r3dM cm = identity(), cmt = identity(), rt = identity(), t1, t2, t3, iw, ic;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      E(cm, i, j) = E(s.frame, i, j);
      E(cmt, i, j) = E(s.frame, j, i);
      E(rt, i, j) = E(rot, j, i);
    }
  rbM3Mul(&rt, &a->invInertia, &t1);
  rbM3Mul(&t1, &rot, &iw);
  rbM3Mul(&cm, &iw, &t2);
  rbM3Mul(&t2, &cmt, &ic);
  r3dM skew = identity();
  E(skew, 0, 0) = 0, E(skew, 0, 1) = -s.r.z, E(skew, 0, 2) = s.r.y;
  E(skew, 1, 0) = s.r.z, E(skew, 1, 1) = 0, E(skew, 1, 2) = -s.r.x;
  E(skew, 2, 0) = -s.r.y, E(skew, 2, 1) = s.r.x, E(skew, 2, 2) = 0;
  rbM3Mul(&skew, &ic, &t3);
  r3dM sis;
  rbM3Mul(&t3, &skew, &sis);
  s.K = identity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) E(s.K, i, j) = (i == j ? a->invMass : 0.0f) - E(sis, i, j);
  E(s.K, 3, 3) = 1.0f;
  for (float& x : s.Kinv.m) x = 0.0f;
  r3dMInverse(&s.K, &s.Kinv);
}

// Impulse direction while sliding against the tangential velocity; false
// when the tangential speed is too small to give one.
bool _frictionDir(const r3dV& u, float mu, r3dV* d) {
  float s = std::sqrt(u.x * u.x + u.y * u.y);
  if (s < 0.0001f) return false;
  *d = V(-mu * u.x / s, -mu * u.y / s, 1.0f);
  return true;
}

bool _stickStable(const _Solver& s) {
  float k22 = E(s.Kinv, 2, 2), k02 = E(s.Kinv, 0, 2), k12 = E(s.Kinv, 1, 2);
  return s.mu * s.mu * k22 * k22 > k02 * k02 + k12 * k12;
}

// Direction (c, s) along which sliding keeps going; (1, 0) unless exactly
// one direction qualifies. Returns whether one did.
bool _slideDirection(const _Solver& sv, float* cOut, float* sOut) {
  float A = E(sv.K, 0, 0), B = E(sv.K, 1, 1), C = E(sv.K, 0, 1), D = E(sv.K, 0, 2), E = r3dval::E(sv.K, 1, 2);
  float mu = sv.mu;
  float h = mu * C, m1 = mu * (A - B), o = h + E;
  float roots[4] = {0, 0, 0, 0};
  int n;
  if (std::fabs(o) >= EPS)
    n = r3dSolveQuartic(2 * (D + m1) / o, -6 * h / o, 2 * (D - m1) / o, (h - E) / o, &roots[0], &roots[1],
                        &roots[2], &roots[3]);
  else n = r3dSolveCubic(2 * (D + m1), -6 * h, 2 * (D - m1), h - E, &roots[0], &roots[1], &roots[2]);
  if (n > 4) n = 4;
  int found = 0;
  float fc = 1, fs = 0;
  for (int i = 0; i < n; ++i) {
    float t = roots[i];
    float c = (1 - t * t) / (1 + t * t), s = 2 * t / (1 + t * t);
    if (!(c * D + s * E - mu * (A * c * c + 2 * C * c * s + B * s * s) > 0)) continue;
    // A repeated root is the same direction, not a second one.
    if (found && std::fabs(c - fc) < EPS && std::fabs(s - fs) < EPS) continue;
    ++found;
    fc = c;
    fs = s;
  }
  if (found != 1) {
    *cOut = 1;
    *sOut = 0;
    return false;
  }
  *cOut = fc;
  *sOut = fs;
  return true;
}

bool _changed(float before, float after) { return (before > 0 && after < 0) || (before < 0 && after > 0); }

// Clamps tangential components that passed through zero; true when both did
// (the contact then sticks).
bool _signTest(r3dV& u, float ox, float oy) {
  bool cx = _changed(ox, u.x), cy = _changed(oy, u.y);
  if (cx && cy) {
    u.x = u.y = 0;
    return true;
  }
  if (cx) u.x = 0;
  if (cy) u.y = 0;
  return false;
}

// One compression-style step of size step along the normal; false when the
// contact sticks (no direction, vanishing normal rate, or both signs flipped).
bool _compressionStep(_Solver& s, float step, bool work) {
  r3dV d;
  if (!_frictionDir(s.u, s.mu, &d)) return false;
  r3dV kd = _Kmul(s, d);
  if (std::fabs(kd.z) < 0.0001f) return false;
  float dp = step / kd.z;
  float ox = s.u.x, oy = s.u.y;
  s.u.x += kd.x * dp;
  s.u.y += kd.y * dp;
  if (work) s.W += s.u.z * dp;
  s.u.z += step;
  return !_signTest(s.u, ox, oy);
}

void _finishSticking(_Solver& s) {
  float k22 = E(s.Kinv, 2, 2);
  s.u.x = s.u.y = 0;
  if (std::fabs(k22) < EPS_SQ) return;  // a singular matrix gives no impulse anyway
  if (s.compression) {
    s.W -= 0.5f * k22 * s.u.z * s.u.z;
    s.u.z = 0;
  }
  s.u.z = std::sqrt(std::fmax(0.0f, s.u.z * s.u.z + 2 * (-s.e * s.W - s.Wr) / k22));
}

void _finishSliding(_Solver& s) {
  float c, sn;
  _slideDirection(s, &c, &sn);
  r3dV d = V(-s.mu * c, -s.mu * sn, 1);
  r3dV kd = _Kmul(s, d);
  float kz = kd.z;
  if (s.compression) {
    if (std::fabs(kz) > EPS) {
      s.u.x -= kd.x * s.u.z / kz;
      s.u.y -= kd.y * s.u.z / kz;
    }
    if (std::fabs(2 * kz) > EPS) s.W -= s.u.z * s.u.z / (2 * kz);
    s.u.z = 0;
  }
  float b = s.u.z;
  float q = 2 * kz * (-s.e * s.W - s.Wr) + b * b;
  if (q > 0) s.u.z = std::sqrt(q);
  if (std::fabs(kz) > EPS) {
    s.u.x += kd.x * (s.u.z - b) / kz;
    s.u.y += kd.y * (s.u.z - b) / kz;
  }
}

void _finishAnalytic(_Solver& s) {
  if (_stickStable(s)) _finishSticking(s);
  else _finishSliding(s);
}

void _resolveSlow(_Solver& s, float minSeparation, float t) {
  s.u.z = -s.e * s.u.z;
  if (s.u.z < minSeparation) s.u.z = minSeparation;
  float f = t * s.mu * 10;
  float ts = std::sqrt(s.u.x * s.u.x + s.u.y * s.u.y);
  if (ts >= f) {
    if (ts > 0) {
      s.u.x -= f * s.u.x / ts;
      s.u.y -= f * s.u.y / ts;
    }
  } else if (_stickStable(s)) {
    s.u.x = s.u.y = 0;
  } else {
    float c, sn;
    // Friction over the time would stop the sliding; without a unique
    // direction to keep sliding along, it stops.
    if (_slideDirection(s, &c, &sn)) {
      s.u.x = 0.01f * c;
      s.u.y = 0.01f * sn;
    } else {
      s.u.x = s.u.y = 0;
    }
  }
}

// Integrates compression, restitution and the final phase; false when the
// contact ends sticking and needs the closed-form finish.
bool _integrate(_Solver& s) {
  float step = 0.001f * std::fabs(s.u.z);
  for (int i = 0; i < STEPS; ++i)
    if (!_compressionStep(s, step, true)) return false;

  s.compression = false;
  s.restitution = true;
  float I = -2 * s.e * s.W *
            (E(s.K, 2, 2) - s.mu * std::sqrt(E(s.K, 2, 0) * E(s.K, 2, 0) + E(s.K, 2, 1) * E(s.K, 2, 1)));
  if (I < EPS) I = 0;
  float uzEnd = std::sqrt(I);
  if (uzEnd < step) return true;

  // A velocity that is not a number (broken input) must not reach the int conversion.
  float kf = std::floor(uzEnd / step + 0.5f);
  int kick = !(kf > 0.0f) ? 0 : (kf < 2.0e9f ? static_cast<int>(kf) : 2000000000);
  for (int i = 0; i < kick; ++i) {
    if (!_compressionStep(s, step, false)) return false;
    if (s.u.z > 0.0005f) break;
    if (s.u.z > uzEnd) return true;
  }

  s.restitution = false;
  s.finalPhase = true;
  float target = -s.e * s.W;
  float dW = target * 0.001f;
  int steps = target >= 0 ? STEPS : 0;
  for (int i = 0; i < steps; ++i) {
    r3dV d;
    if (!_frictionDir(s.u, s.mu, &d) || std::fabs(s.u.z) < 0.0001f) return false;
    float dp = dW / s.u.z;
    r3dV kd = _Kmul(s, d);
    float ox = s.u.x, oy = s.u.y;
    s.u = add(s.u, mul(kd, dp));
    s.Wr += dW;
    if (_signTest(s.u, ox, oy)) return false;
  }
  return true;
}

}  // namespace

// ---- Public functions ------------------------------------------------------

void rbSolveContacts(rbCONTACT* contact, float minSeparation, float mu, float e, float t) {
  if (!contact || !contact->a) return;
  _Solver s;
  s.mu = mu;
  s.e = e;
  _contactMatrix(s, contact);
  r3dV u0 = s.u;
  if (std::fabs(s.u.z) <= minSeparation) {
    _resolveSlow(s, minSeparation, t);
  } else if (!_integrate(s)) {
    s.sticking = true;
    _finishAnalytic(s);
  }
  if (s.u.z < minSeparation) s.u.z = minSeparation;
  r3dV p;
  r3dV du = sub(s.u, u0);
  rbM3MulVec(&s.Kinv, &du, &p);
  r3dV world = add(add(mul(row(s.frame, 0), p.x), mul(row(s.frame, 1), p.y)), mul(row(s.frame, 2), p.z));
  rbApplyImpulseAt(contact, &world);
}
