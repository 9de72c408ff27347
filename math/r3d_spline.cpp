// Key splines: a sorted key array evaluated by the kind's interpolation (step,
// linear, cubic Hermite, 2D Bezier y(x), polynomial through all keys) with
// clamp, extrapolation or wrap outside the key range, and a cached segment
// that makes slowly increasing parameters a short forward scan. Uses the
// framework's memory functions (splines are handed between libraries).
#include <cmath>
#include <cstring>
#include <vector>

#include "core/framework/vek.h"
#include "math/math_local.h"
#include "math/r3d.h"

using namespace r3d_;

// ---- Internal functions ----------------------------------------------------

namespace {

struct _KindInfo {
  int32_t kind;
  int32_t keySize;
};
constexpr _KindInfo kKinds[] = {
    {0, 0},
    {R3D_SPL_STEP, 12},
    {R3D_SPL_LINEAR, 12},
    {R3D_SPL_LINEAR2, 16},
    {R3D_SPL_LINEAR3, 20},
    {R3D_SPL_HERMITE, 20},
    {R3D_SPL_BEZIER2, 32},
    {R3D_SPL_BEZIER3, 44},
    {R3D_SPL_POLY, 12},
};

bool _knownKind(int32_t kind) {
  for (const _KindInfo& k : kKinds)
    if (k.kind == kind) return true;
  return false;
}

bool _byTime(int32_t kind) {
  return kind == R3D_SPL_STEP || kind == R3D_SPL_LINEAR || kind == R3D_SPL_LINEAR2 || kind == R3D_SPL_LINEAR3 ||
         kind == R3D_SPL_HERMITE || kind == R3D_SPL_POLY;
}

bool _timeEvaluated(int32_t kind) {
  return kind == R3D_SPL_STEP || kind == R3D_SPL_LINEAR || kind == R3D_SPL_HERMITE || kind == R3D_SPL_POLY;
}

uint8_t* _keyBytes(const r3dSpline* s, int32_t i) {
  return static_cast<uint8_t*>(s->keys) + static_cast<size_t>(i) * static_cast<size_t>(s->keySize);
}

// Every kind keeps flags, time and (for the one-value kinds) value as its
// first three words.
uint32_t _flags(const r3dSpline* s, int32_t i) {
  uint32_t f;
  std::memcpy(&f, _keyBytes(s, i), sizeof(f));
  return f;
}
float _word(const r3dSpline* s, int32_t i, int w) {
  float f;
  std::memcpy(&f, _keyBytes(s, i) + 4 * w, sizeof(f));
  return f;
}
float _time(const r3dSpline* s, int32_t i) { return _word(s, i, 1); }
float _value(const r3dSpline* s, int32_t i) { return _word(s, i, 2); }

// Keys that lie inline behind the record belong to its allocation.
bool _inlineKeys(const r3dSpline* s) { return s->keys == reinterpret_cast<const uint8_t*>(s) + sizeof(r3dSpline); }

void _freeKeys(r3dSpline* s) {
  if (s->keys && !_inlineKeys(s)) vekFree(s->keys);
  s->keys = nullptr;
}

float _linear(float t, float t0, float t1, float v0, float v1) {
  const float dt = t1 - t0;
  if (std::fabs(dt) < EPS) return 0.0f;
  return v0 + (v1 - v0) * (t - t0) / dt;
}

// What a polynomial evaluation needs that does not depend on the time: the
// key times and the denominators ti - tj, made as _lagrange makes them. Keys
// may be changed in place at any time, so an entry counts only while the key
// times match it bit for bit, checked at every evaluation (n compares beside
// n * n divisions). A few entries a thread. Shorter and longer curves are
// evaluated as they are: below, the plain loops cost less than finding the
// entry; above, an entry would grow large.
constexpr int32_t kPolyCachedFrom = 6;
constexpr int32_t kPolyCachedKeys = 64;
constexpr int kPolyEntries = 4;

struct _PolyEntry {
  const r3dSpline* spline = nullptr;  // the last curve it was made for: looked at first
  int32_t n = 0;
  int32_t stride = 0;   // n rounded up to whole vectors of four
  bool merged = false;  // keys share a time: evaluated as they are
  std::vector<uint32_t> timeBits;
  std::vector<double> times;
  std::vector<double> columns;  // n columns of stride: column j holds ti - tj at i; 1 at j and past n
  std::vector<double> weights;  // stride: one evaluation's products, 0 past n
};

uint32_t _timeBits(const r3dSpline* s, int32_t i) {
  uint32_t u;
  std::memcpy(&u, _keyBytes(s, i) + 4, sizeof(u));
  return u;
}

void _makeEntry(_PolyEntry& e, const r3dSpline* s) {
  const int32_t n = s->keyCount;
  const auto un = static_cast<size_t>(n);
  const size_t stride = (un + 3) & ~size_t{3};
  e.n = n;
  e.stride = static_cast<int32_t>(stride);
  e.timeBits.resize(un);
  e.times.resize(un);
  e.columns.assign(stride * un, 1.0);
  e.weights.assign(stride, 0.0);
  e.merged = false;
  for (int32_t i = 0; i < n; ++i) {
    e.timeBits[static_cast<size_t>(i)] = _timeBits(s, i);
    e.times[static_cast<size_t>(i)] = _time(s, i);
  }
  for (size_t j = 0; j < un; ++j)
    for (size_t i = 0; i < un; ++i) {
      if (i < j && e.times[i] == e.times[j]) e.merged = true;
      if (i != j) e.columns[j * stride + i] = e.times[i] - e.times[j];
    }
}

// The entry for the keys of s as they are now; null for short and long curves.
_PolyEntry* _polyEntry(const r3dSpline* s) {
  const int32_t n = s->keyCount;
  if (n < kPolyCachedFrom || n > kPolyCachedKeys) return nullptr;
  thread_local _PolyEntry entries[kPolyEntries];
  thread_local int next = 0;
  _PolyEntry* e = nullptr;
  for (_PolyEntry& x : entries)
    if (x.spline == s) e = &x;
  if (!e) {
    e = &entries[next];
    next = (next + 1) % kPolyEntries;
    e->spline = s;
    e->n = -1;
  }
  bool same = e->n == n;
  for (int32_t i = 0; same && i < n; ++i) same = e->timeBits[static_cast<size_t>(i)] == _timeBits(s, i);
  if (!same) _makeEntry(*e, s);
  return e;
}

// _lagrange over an entry without merged keys: every key's product gets its
// factors in the same order (j rising, j == i left out) and the products are
// summed in key order, so the value is the same bit for bit. Taken factor by
// factor across all keys, the divisions and products of different keys run
// side by side in whole vectors, as wide as the processor allows.
[[gnu::target_clones("avx512f", "avx2", "default")]] float _lagrangeColumns(const r3dSpline* s, _PolyEntry& e,
                                                                            float t) {
  const int32_t n = e.n, stride = e.stride;
  double* __restrict w = e.weights.data();
  for (int32_t i = 0; i < stride; ++i) w[i] = i < n ? _value(s, i) : 0.0;
  for (int32_t j = 0; j < n; ++j) {
    const double a = t - e.times[static_cast<size_t>(j)];
    const double* __restrict d = e.columns.data() + static_cast<size_t>(j) * static_cast<size_t>(stride);
    for (int32_t i = 0; i < stride; ++i) {
      const double scaled = w[i] * (a / d[i]);
      w[i] = i == j ? w[i] : scaled;
    }
  }
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) sum += w[i];
  return static_cast<float>(sum);
}

// Polynomial through all keys. Keys sharing a time are merged (the first
// counts) so that no factor divides by zero.
float _lagrange(const r3dSpline* s, float t) {
  if (_PolyEntry* e = _polyEntry(s); e && !e->merged) return _lagrangeColumns(s, *e, t);
  double sum = 0.0;
  for (int32_t i = 0; i < s->keyCount; ++i) {
    const double ti = _time(s, i);
    bool duplicate = false;
    for (int32_t j = 0; j < i && !duplicate; ++j) duplicate = _time(s, j) == ti;
    if (duplicate) continue;
    double w = _value(s, i);
    for (int32_t j = 0; j < s->keyCount; ++j) {
      const double tj = _time(s, j);
      if (j == i || tj == ti) continue;
      w *= (t - tj) / (ti - tj);
    }
    sum += w;
  }
  return static_cast<float>(sum);
}

// Value inside segment s (0 <= s < count - 1) of a time-evaluated kind.
float _segmentValue(const r3dSpline* sp, int32_t s, float t) {
  const float t0 = _time(sp, s), t1 = _time(sp, s + 1);
  const float v0 = _value(sp, s), v1 = _value(sp, s + 1);
  switch (sp->kind) {
    case R3D_SPL_STEP: return v0;
    case R3D_SPL_LINEAR: return _linear(t, t0, t1, v0, v1);
    case R3D_SPL_HERMITE: {
      if (_flags(sp, s) == 1) return _linear(t, t0, t1, v0, v1);
      const float dt = t1 - t0;
      if (std::fabs(dt) < EPS) return (v0 + v1) / 2.0f;
      const float m0 = _word(sp, s, 4);      // key s's out-slope
      const float m1 = _word(sp, s + 1, 3);  // key s+1's in-slope
      const float u = (t - t0) / dt, u2 = u * u, u3 = u2 * u;
      return (2 * u3 - 3 * u2 + 1) * v0 + (3 * u2 - 2 * u3) * v1 + (u3 - 2 * u2 + u) * dt * m0 +
             (u3 - u2) * dt * m1;
    }
    case R3D_SPL_POLY:
      if (_flags(sp, s) == 1) return _linear(t, t0, t1, v0, v1);
      if (std::fabs(t0 - t) < EPS) return v0;
      if (std::fabs(t1 - t) < EPS) return v1;
      return _lagrange(sp, t);
    default: return 0.0f;
  }
}

float _extrapolate(r3dSpline* sp, int32_t where, float t) {
  const int32_t n = sp->keyCount;
  const bool before = where == R3D_SEG_BEFORE;
  const int32_t e = before ? 0 : n - 1;  // end key
  const int32_t o = before ? 1 : n - 2;  // its neighbour
  const float te = _time(sp, e), ve = _value(sp, e);
  switch (sp->kind) {
    case R3D_SPL_LINEAR: return _linear(t, _time(sp, o), te, _value(sp, o), ve);
    case R3D_SPL_HERMITE: return ve + (t - te) * _word(sp, e, 3);  // the end key's in-slope, at both ends
    case R3D_SPL_POLY: {
      const float to = _time(sp, o);
      const float u = before ? te + 0.001f * (to - te) : te - 0.001f * (te - to);
      if (std::fabs(u - te) < EPS) return 0.0f;
      const int32_t s = r3dSplFindSegment(sp, u);
      const float vu = s >= 0 && s < n - 1 ? _segmentValue(sp, s, u) : ve;
      return ve + (vu - ve) * (t - te) / (u - te);
    }
    default: return ve;
  }
}

// Parameter of a Bezier segment at a coordinate. The unit-interval cubic
// solver answers 0 when the cubic term vanishes, which is the case for every
// segment with evenly spaced handles (a straight x(u)); such a segment would
// evaluate to its first key's value throughout, so the lower-degree equation
// is solved instead.
float _bezierParam(float a, float b, float c, float d) {
  if (std::fabs(a) >= 0.001f) return r3dSolveCubicUnit(a, b, c, d);
  float r[2];
  const int n = r3dSolveQuadratic(b, c, d, &r[0], &r[1]);
  float u = 0.0f;
  for (int i = n - 1; i >= 0; --i)
    if (r[i] > -0.001f && r[i] < 1.001f) u = r[i];
  return u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
}

float _evalBezier2(const r3dSpline* sp, float t, int32_t* status) {
  const int32_t n = sp->keyCount;
  if (n <= 0) return 0.0f;
  auto key = [&](int32_t i) {
    r3dSPLKEYB2 k;
    std::memcpy(&k, _keyBytes(sp, i), sizeof(k));
    return k;
  };
  const r3dSPLKEYB2 first = key(0), last = key(n - 1);
  if (t <= first.x) {
    *status = 1;
    return first.y;
  }
  if (t >= last.x) {
    *status = 1;
    return last.y;
  }
  for (int32_t i = 0; i + 1 < n; ++i) {
    const r3dSPLKEYB2 a = key(i), b = key(i + 1);
    if (!(t >= a.x - EPS && t <= b.x + EPS)) continue;
    const float x0 = a.x, x1 = a.out[0], x2 = b.in[0], x3 = b.x;
    const float y0 = a.y, y1 = a.out[1], y2 = b.in[1], y3 = b.y;
    const float u = _bezierParam(x3 - 3 * x2 + 3 * x1 - x0, 3 * x0 - 6 * x1 + 3 * x2, 3 * x1 - 3 * x0, x0 - t);
    const float v = 1.0f - u;
    *status = 1;
    return v * v * v * y0 + 3 * v * v * u * y1 + 3 * v * u * u * y2 + u * u * u * y3;
  }
  return 0.0f;
}

}  // namespace

// ---- Public functions ------------------------------------------------------

size_t r3dSplKeySize(int32_t kind) {
  for (const _KindInfo& k : kKinds)
    if (k.kind == kind) return static_cast<size_t>(k.keySize);
  return 0;
}

r3dSpline* r3dSplCreate(int32_t kind, uint32_t flags, int32_t value) {
  if (!_knownKind(kind)) return nullptr;
  r3dSpline* s = static_cast<r3dSpline*>(vekCalloc(1, sizeof(r3dSpline)));
  if (!s) return nullptr;
  s->kind = kind;
  s->flags = flags;
  s->value = value;
  s->keySize = static_cast<int32_t>(r3dSplKeySize(kind));
  return s;
}

void r3dSplDestroy(r3dSpline* spline) {
  if (!spline) return;
  _freeKeys(spline);
  vekFree(spline);
}

int r3dSplSetKeyCount(r3dSpline* spline, int32_t n) {
  if (!spline) return 0;
  _freeKeys(spline);
  spline->keyCount = 0;
  spline->cachedSegment = 0;
  if (n <= 0 || spline->keySize <= 0) return n == 0 ? 1 : 0;
  void* keys = vekCalloc(static_cast<size_t>(n), static_cast<size_t>(spline->keySize));
  if (!keys) return 0;
  spline->keys = keys;
  spline->keyCount = n;
  return 1;
}

r3dSpline* r3dSplDuplicate(const r3dSpline* spline) {
  if (!spline) return nullptr;
  r3dSpline* d = static_cast<r3dSpline*>(vekMalloc(sizeof(r3dSpline)));
  if (!d) return nullptr;
  *d = *spline;
  d->keys = nullptr;
  const size_t bytes = static_cast<size_t>(spline->keyCount > 0 ? spline->keyCount : 0) *
                       static_cast<size_t>(spline->keySize > 0 ? spline->keySize : 0);
  if (bytes > 0 && spline->keys) {
    d->keys = vekMalloc(bytes);
    if (!d->keys) {
      vekFree(d);
      return nullptr;
    }
    std::memcpy(d->keys, spline->keys, bytes);
  } else {
    d->keyCount = 0;
  }
  return d;
}

int32_t r3dSplFindSegment(r3dSpline* spline, float t) {
  const int32_t n = spline->keyCount;
  if (n <= 0 || !spline->keys) return R3D_SEG_EMPTY;
  if (t < _time(spline, 0)) return R3D_SEG_BEFORE;
  if (t >= _time(spline, n - 1)) return R3D_SEG_AFTER;
  if (spline->cachedSegment < 0 || spline->cachedSegment >= n) spline->cachedSegment = 0;
  const int32_t start = _time(spline, spline->cachedSegment) < t ? spline->cachedSegment : 0;
  for (int32_t j = start; j <= n - 2; ++j) {
    if (_time(spline, j + 1) > t) {
      spline->cachedSegment = j;
      return j;
    }
  }
  return R3D_SEG_NOTFOUND;
}

int32_t r3dSplInsertKey(r3dSpline* spline, int32_t index, const void* key) {
  if (!spline || !key) return -1;
  int32_t pos;
  if (_byTime(spline->kind)) {
    float t;
    std::memcpy(&t, static_cast<const uint8_t*>(key) + 4, sizeof(t));
    const int32_t s = r3dSplFindSegment(spline, t);
    if (s >= 0) pos = s + 1;
    else if (s == R3D_SEG_AFTER) pos = spline->keyCount;
    else if (s == R3D_SEG_BEFORE || s == R3D_SEG_EMPTY) pos = 0;
    else {
      // Keys out of order (or a NaN time): the interface reports 0 here, which
      // callers cannot tell from "inserted at 0", so say so in the log.
      vekLogPrintf(8, "r3dSplInsertKey: no place for a key at time %g\n", static_cast<double>(t));
      return 0;
    }
  } else if (spline->kind == R3D_SPL_BEZIER2 || spline->kind == R3D_SPL_BEZIER3) {
    pos = index;
  } else {
    return -1;
  }
  const int32_t n = spline->keyCount;
  if (pos < 0 || pos > n || spline->keySize <= 0) return -1;
  const size_t ks = static_cast<size_t>(spline->keySize);
  uint8_t* keys = static_cast<uint8_t*>(vekMalloc((static_cast<size_t>(n) + 1) * ks));
  if (!keys) return -1;
  if (n > 0 && spline->keys) {
    std::memcpy(keys, spline->keys, static_cast<size_t>(pos) * ks);
    std::memcpy(keys + (static_cast<size_t>(pos) + 1) * ks, _keyBytes(spline, pos),
                static_cast<size_t>(n - pos) * ks);
  }
  std::memcpy(keys + static_cast<size_t>(pos) * ks, key, ks);
  _freeKeys(spline);
  spline->keys = keys;
  spline->keyCount = n + 1;
  return pos;
}

float r3dSplEval(r3dSpline* spline, float t, int32_t* status) {
  int32_t scratch;
  if (!status) status = &scratch;
  *status = 0;
  if (!spline) return 0.0f;
  if (spline->kind == R3D_SPL_BEZIER2) return _evalBezier2(spline, t, status);
  if (!_timeEvaluated(spline->kind)) return 0.0f;

  const int32_t n = spline->keyCount;
  int32_t s = r3dSplFindSegment(spline, t);
  if (s == R3D_SEG_NOTFOUND || s == R3D_SEG_EMPTY) return 0.0f;
  if (s == R3D_SEG_BEFORE || s == R3D_SEG_AFTER) {
    const uint32_t flags = spline->flags;
    if (n == 1 || flags == R3D_SPL_CLAMP || (spline->kind == R3D_SPL_STEP && flags == 1)) {
      *status = 1;
      return _value(spline, s == R3D_SEG_BEFORE ? 0 : n - 1);
    }
    if (flags == R3D_SPL_EXTRAPOLATE) {
      // Status 1 at both ends (also after the last key of a Hermite curve).
      *status = 1;
      return _extrapolate(spline, s, t);
    }
    t = r3dWrapRange(t, _time(spline, 0), _time(spline, n - 1));
    s = r3dSplFindSegment(spline, t);
    if (s == R3D_SEG_BEFORE) s = 0;
    if (s == R3D_SEG_AFTER) s = n - 2;
  }
  if (s < 0 || s >= n - 1) return 0.0f;
  *status = 1;
  return _segmentValue(spline, s, t);
}

void* r3dSplKey(const r3dSpline* spline, int32_t index) {
  if (!spline || !spline->keys || index < 0 || index >= spline->keyCount) return nullptr;
  return _keyBytes(spline, index);
}

float* r3dSplKeyInHandle(const r3dSpline* spline, void* key) {
  if (!spline || !key || (spline->kind & 0xF00) != 0x400) return nullptr;
  const int nib = (spline->kind >> 4) & 0xF;
  if (nib != 2 && nib != 3) return nullptr;
  return reinterpret_cast<float*>(static_cast<uint8_t*>(key) + (nib == 2 ? 16 : 20));
}

float* r3dSplKeyOutHandle(const r3dSpline* spline, void* key) {
  if (!spline || !key || (spline->kind & 0xF00) != 0x400) return nullptr;
  const int nib = (spline->kind >> 4) & 0xF;
  if (nib != 2 && nib != 3) return nullptr;
  return reinterpret_cast<float*>(static_cast<uint8_t*>(key) + (nib == 2 ? 24 : 32));
}

static_assert(sizeof(r3dSPLKEY) == 12 && sizeof(r3dSPLKEY2) == 16 && sizeof(r3dSPLKEY3) == 20 &&
                  sizeof(r3dSPLKEYH) == 20 && sizeof(r3dSPLKEYB2) == 32 && sizeof(r3dSPLKEYB3) == 44,
              "key records must match the kinds' key sizes");
