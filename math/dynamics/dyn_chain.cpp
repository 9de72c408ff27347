// Link chains: point masses joined by links of fixed length, with bending
// springs towards a rest shape, damping relative to the parent link, air
// drag and gravity. Driven links are placed by the owner; the free links
// follow with exact length constraints solved per segment between driven
// links (a tridiagonal system), then are projected back to their lengths.
#include "math/dynamics/r3ddyn.h"
#include "math/r3dvalue.h"

#include <cstdint>
#include <cstring>

using namespace r3dval;

// ---- State -------------------------------------------------------------------

thread_local chainFORCEHOOK chainForceHook = nullptr;

namespace {

// The latest link frames and their inverses, one cache a thread. A frame
// chainSetMatrices makes is inverted there for the link after it and again by
// the damping two steps later, when its states have become the previous ones;
// the same bits give the same inverse, so the second one is looked up.
constexpr int32_t kInverses = 8;
struct Inverse {
  r3dM frame;
  r3dM inverse;
  int ok;
};
struct Inverses {
  Inverse entries[kInverses];
  int32_t count = 0, next = 0;
};
thread_local Inverses t_inverses;

}  // namespace

// ---- Internal functions ----------------------------------------------------

namespace {

const r3dV GRAVITY = {0.0f, -10.0f, 0.0f};

// The same 64 bytes: memcmp's answer without a call per cache entry; frames
// that differ mostly do so in their first word.
bool _sameBits(const r3dM& a, const r3dM& b) {
  const char* p = reinterpret_cast<const char*>(a.m);
  const char* q = reinterpret_cast<const char*>(b.m);
  for (size_t k = 0; k < sizeof a.m; k += sizeof(uint64_t)) {
    uint64_t x, y;
    std::memcpy(&x, p + k, sizeof x);
    std::memcpy(&y, q + k, sizeof y);
    if (x != y) return false;
  }
  return true;
}

// r3dMInverse, kept in the cache of recent frames.
int _remember(Inverses& c, const r3dM& m, r3dM* out) {
  Inverse& e = c.entries[c.next];
  c.next = (c.next + 1) % kInverses;
  if (c.count < kInverses) ++c.count;
  e.frame = m;
  e.ok = r3dMInverse(&m, &e.inverse);
  if (e.ok) *out = e.inverse;
  return e.ok;
}

// r3dMInverse through the cache of recent frames.
int _inverse(Inverses& c, const r3dM& m, r3dM* out) {
  for (int32_t i = 0; i < c.count; ++i) {
    const Inverse& e = c.entries[i];
    if (!_sameBits(e.frame, m)) continue;
    if (e.ok) *out = e.inverse;
    return e.ok;
  }
  return _remember(c, m, out);
}

bool _driven(const chainLINK& l) { return (l.flags & CHAIN_DRIVEN) != 0; }

// Unit vector from a to b and the distance; false when they coincide.
bool _unit(const r3dV& a, const r3dV& b, r3dV* d, float* l) {
  r3dV v = sub(b, a);
  *l = len(v);
  if (*l < EPS) return false;
  *d = mul(v, 1.0f / *l);
  return true;
}

// Components small enough that no square, length or product of two
// lengths overflows (NaN fails too).
bool _moderate(const r3dV& v) {
  const float k = 1e18f;
  return std::fabs(v.x) <= k && std::fabs(v.y) <= k && std::fabs(v.z) <= k;
}

float _sinAngle(const r3dV& a, const r3dV& b) { return len(cross(normalized(a), normalized(b))); }

void _derive(int32_t n, const chainLINK* links, const chainSTATE* prev, chainSTATE* cur, float dt) {
  for (int32_t i = 0; i < n; ++i) {
    if (!_driven(links[i])) continue;
    if (dt < EPS) {
      cur[i].velocity = cur[i].accel = V(0, 0, 0);
      continue;
    }
    cur[i].velocity = mul(sub(cur[i].position, prev[i].position), 1.0f / dt);
    cur[i].accel = mul(sub(cur[i].velocity, prev[i].velocity), 1.0f / dt);
  }
}

void _drag(int32_t n, const chainLINK* links, chainSTATE* cur, int dragFlag) {
  for (int32_t i = 1; i < n; ++i) {
    if (_driven(links[i])) continue;
    r3dV d;
    float l;
    if (!_unit(cur[i - 1].position, cur[i].position, &d, &l)) continue;
    r3dV w = dragFlag ? d : V(0, 0, 0);
    r3dV r = sub(w, cur[i].velocity);
    if (len2(r) < EPS_SQ) continue;
    float k = links[i].dragD * l * std::sqrt(links[i].dragC / l) * _sinAngle(d, r);
    cur[i].force = add(cur[i].force, mul(r, k));
  }
}

void _bend(int32_t n, const chainLINK* links, chainSTATE* cur) {
  bool chained = (links[0].flags & CHAIN_REST_CHAINED) != 0;
  r3dM frame = identity();
  for (int32_t i = 0; i < n; ++i) {
    if (chained) {
      if (_driven(links[i])) {
        frame = cur[i].matrix;
      } else {
        r3dM f;
        r3dMMultiply(&links[i].rest, &frame, &f);
        frame = f;
      }
    }
    if (i == 0 || _driven(links[i])) continue;
    r3dV d;
    float l;
    if (!_unit(cur[i - 1].position, cur[i].position, &d, &l)) continue;
    r3dV e = chained ? row(frame, 0) : xformDir(row(links[i].rest, 0), cur[i - 1].matrix);
    normalize(e);
    r3dV t = sub(e, d);
    t = sub(t, mul(d, dot(t, d)));
    if (len(t) < EPS) continue;
    normalize(t);
    float a = r3dVAngleStable(&e, &d) * DEG2RAD * links[i].stiffness;
    if (!chained) a /= l;
    cur[i].force = add(cur[i].force, mul(t, a));
    cur[i - 1].force = sub(cur[i - 1].force, mul(t, a));
  }
}

void _damp(int32_t n, const chainLINK* links, const chainSTATE* prev, chainSTATE* cur, float dt) {
  Inverses& cache = t_inverses;
  for (int32_t i = 1; i < n; ++i) {
    if (_driven(links[i])) continue;
    r3dM inv;
    if (!_inverse(cache, prev[i - 1].matrix, &inv)) continue;
    r3dV target = xformPoint(xformPoint(prev[i].position, inv), cur[i - 1].matrix);
    float l = len(sub(cur[i].position, cur[i - 1].position));
    if (dt * l < EPS) continue;
    r3dV f = mul(sub(cur[i].position, target), links[i].damping / (dt * l));
    cur[i].force = sub(cur[i].force, f);
    cur[i - 1].force = add(cur[i - 1].force, f);
  }
}

// Solves the tridiagonal system in place (solution in rhs); no pivoting.
bool _tridiag(float* lower, float* diag, float* upper, float* rhs, int32_t count) {
  for (int32_t j = 0; j + 1 < count; ++j) {
    float p = diag[j];
    if (std::fabs(p) < EPS) return false;
    diag[j + 1] -= upper[j] * lower[j + 1] / p;
    rhs[j + 1] -= lower[j + 1] * rhs[j] / p;
  }
  for (int32_t i = count - 1; i >= 1; --i) {
    if (std::fabs(diag[i]) < EPS) return false;
    rhs[i - 1] -= upper[i - 1] * rhs[i] / diag[i];
  }
  for (int32_t j = 0; j < count; ++j) {
    if (std::fabs(diag[j]) < EPS) return false;
    rhs[j] /= diag[j];
  }
  return true;
}

// Links first..first+m of one segment between driven links.
bool _solveSegment(chainWORK* w, const chainLINK* links, chainSTATE* s, int32_t first, int32_t m) {
  if (!w->invMass || !w->link || !w->lower || !w->diag || !w->upper || !w->rhs) return false;
  const chainLINK* L = links + first;
  chainSTATE* S = s + first;
  for (int32_t k = 0; k <= m; ++k) w->invMass[k] = _driven(L[k]) || !(L[k].mass > 0) ? 0.0f : 1.0f / L[k].mass;
  for (int32_t k = 0; k < m; ++k) w->link[k] = sub(S[k].position, S[k + 1].position);
  auto known = [&](int32_t k) { return _driven(L[k]) ? S[k].accel : mul(S[k].force, w->invMass[k]); };
  for (int32_t k = 0; k < m; ++k) {
    const r3dV& d = w->link[k];
    w->diag[k] = len2(d) * (w->invMass[k] + w->invMass[k + 1]);
    w->lower[k] = k >= 1 ? -dot(w->link[k - 1], d) * w->invMass[k] : 0.0f;
    w->upper[k] = k <= m - 2 ? -dot(d, w->link[k + 1]) * w->invMass[k + 1] : 0.0f;
    w->rhs[k] = dot(sub(known(k + 1), known(k)), d) - len2(sub(S[k].velocity, S[k + 1].velocity));
  }
  if (!_tridiag(w->lower, w->diag, w->upper, w->rhs, m)) return false;
  for (int32_t k = 0; k <= m; ++k) {
    if (_driven(L[k])) continue;
    r3dV f = S[k].force;
    if (k < m) f = add(f, mul(w->link[k], w->rhs[k]));
    if (k >= 1) f = sub(f, mul(w->link[k - 1], w->rhs[k - 1]));
    S[k].accel = mul(f, w->invMass[k]);
  }
  return true;
}

void _solve(chainWORK* w, int32_t n, const chainLINK* links, chainSTATE* cur) {
  int32_t i = 0;
  while (i < n - 1) {
    int32_t j = i + 1;
    while (j < n - 1 && !_driven(links[j])) ++j;
    if (!(j == i + 1 && _driven(links[i]) && _driven(links[j]))) {
      if (!_solveSegment(w, links, cur, i, j - i)) {
        vekLogPrintf(6, "chain: constraint solve failed at links %d..%d\n", i, j);
        return;
      }
    }
    i = j;
  }
}

void _project(int32_t n, const chainLINK* links, const chainSTATE* cur, chainSTATE* next) {
  for (int32_t i = 1; i < n; ++i) {
    if (_driven(links[i])) continue;
    r3dV u;
    float l;
    if (!_unit(next[i - 1].position, next[i].position, &u, &l) &&
        !_unit(cur[i - 1].position, cur[i].position, &u, &l))
      continue;
    float keep = len(sub(cur[i].position, cur[i - 1].position));
    next[i].position = add(next[i - 1].position, mul(u, keep));
    const r3dV& v = next[i].velocity;
    next[i].velocity = add(sub(v, mul(u, dot(u, v))), mul(u, dot(u, next[i - 1].velocity)));
  }
}

}  // namespace

// ---- Public functions ------------------------------------------------------

chainHANDLE* chainCreate(int32_t n) {
  if (n < 1) return nullptr;
  auto* h = static_cast<chainHANDLE*>(vekCalloc(1, sizeof(chainHANDLE)));
  if (!h) return nullptr;
  auto* w = static_cast<chainWORK*>(vekCalloc(1, sizeof(chainWORK)));
  if (!w) {
    vekFree(h);
    return nullptr;
  }
  size_t links = static_cast<size_t>(n);
  w->n = n;
  // n entries each (the link arrays need n - 1): a one-link chain still gets arrays.
  w->invMass = static_cast<float*>(vekCalloc(links, sizeof(float)));
  w->link = static_cast<r3dV*>(vekCalloc(links, sizeof(r3dV)));
  w->lower = static_cast<float*>(vekCalloc(links, sizeof(float)));
  w->diag = static_cast<float*>(vekCalloc(links, sizeof(float)));
  w->upper = static_cast<float*>(vekCalloc(links, sizeof(float)));
  w->rhs = static_cast<float*>(vekCalloc(links, sizeof(float)));
  h->work = w;
  return h;
}

int chainDestroy(chainHANDLE* handle) {
  if (!handle) return 1;
  if (chainWORK* w = handle->work) {
    vekFree(w->invMass);
    vekFree(w->link);
    vekFree(w->lower);
    vekFree(w->diag);
    vekFree(w->upper);
    vekFree(w->rhs);
    vekFree(w);
  }
  vekFree(handle);
  return 1;
}

int chainStepPositions(chainHANDLE* handle, int32_t n, const chainLINK* links, const chainSTATE* previous,
                       chainSTATE* current, chainSTATE* next, int dragFlag, float dtDerive, float dtIntegrate) {
  if (!handle || !handle->work || !links || !previous || !current || !next || n < 1) return 0;
  if (n > handle->work->n) {
    vekWarning("chain: %d links exceed the %d the chain was created for\n", n, handle->work->n);
    return 0;
  }
  _derive(n, links, previous, current, dtDerive);
  // Driven links start from zero too, so the reactions bending and damping
  // leave on them are this step's and do not pile up across steps.
  for (int32_t i = 0; i < n; ++i) current[i].force = _driven(links[i]) ? V(0, 0, 0) : mul(GRAVITY, links[i].mass);
  _drag(n, links, current, dragFlag);
  if (const chainFORCEHOOK hook = chainForceHook) {
    for (int32_t i = 0; i < n; ++i) {
      if (_driven(links[i])) continue;
      r3dV f = V(0, 0, 0);
      hook(i, n, links, &f);
      current[i].force = add(current[i].force, f);
    }
  }
  _bend(n, links, current);
  _damp(n, links, previous, current, dtDerive);
  _solve(handle->work, n, links, current);
  for (int32_t i = 0; i < n; ++i) {
    if (_driven(links[i])) continue;
    next[i].velocity = add(current[i].velocity, mul(current[i].accel, 0.5f * dtIntegrate));
    next[i].position = add(current[i].position, mul(next[i].velocity, dtIntegrate));
    next[i].force = current[i].force;
    next[i].accel = current[i].accel;
  }
  _project(n, links, current, next);
  return 1;
}

int chainStep(chainHANDLE* handle, int32_t n, const chainLINK* links, const chainSTATE* previous,
              chainSTATE* current, chainSTATE* next, int dragFlag, float dtDerive, float reserved,
              float dtIntegrate) {
  (void)reserved;
  if (!chainStepPositions(handle, n, links, previous, current, next, dragFlag, dtDerive, dtIntegrate)) return 0;
  r3dM base = next[0].matrix;
  chainSetMatrices(&base, n, links, next);
  return 1;
}

void chainSetMatrices(const r3dM* base, int32_t n, const chainLINK* links, chainSTATE* states) {
  if (n < 1) return;
  states[0].matrix = *base;
  setRow(states[0].matrix, 3, states[0].position);
  Inverses& cache = t_inverses;
  for (int32_t k = 1; k < n; ++k) {
    const r3dM& p = states[k - 1].matrix;
    r3dM inv;
    // A frame made just now: not looked for (a repeated one would give the
    // same bits again), kept for the damping's look-up.
    if (!_remember(cache, p, &inv)) inv = identity();
    r3dV dir = normalized(xformPoint(states[k].position, inv));
    r3dV x = row(links[k].rest, 0);
    r3dM r;
    // The angle is taken only near a half turn: above this cosine it is
    // far below 180 degrees. Moderate vectors whose dot product is at least
    // 0 have a cosine of at least 0: no lengths to take.
    if ((dot(x, dir) >= 0.0f && _moderate(x) && _moderate(dir)) || r3dVCosAngle(&x, &dir) > -0.99f ||
        std::fabs(r3dVAngle(&x, &dir) - 180.0f) >= 0.00001f) {
      r3dMFromTwoVectors(&x, &dir, &r);
    } else {
      // Exactly reversed: half a turn about an axis perpendicular to the rest direction.
      r3dV xn = normalized(x);
      r3dV axis = sub(V(0, 1, 0), mul(xn, xn.y));
      if (!normalize(axis)) axis = normalized(sub(V(1, 0, 0), mul(xn, xn.x)));
      r3dQ q;
      r3dQFromAxisAngle(180.0f, &axis, &q);
      r3dQToMatrix(&q, &r);
    }
    r3dM t, m;
    r3dMMultiply(&links[k].rest, &r, &t);
    r3dMMultiply(&t, &p, &m);
    setRow(m, 3, states[k].position);
    states[k].matrix = m;
  }
}

float r3dVAngleStable(const r3dV* a, const r3dV* b) {
  float s = _sinAngle(*a, *b);
  float c = r3dVCosAngle(a, b);
  if (s >= c) return std::acos(c) * RAD2DEG;
  return std::asin(s) * RAD2DEG;
}
