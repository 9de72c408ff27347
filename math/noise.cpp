// Noise fields of five kinds over a hashed lattice of random entries, and the
// approach functions. Noise set-up reseeds the library's random generator, so
// every generator of a size gets the same permutation.
#include <cmath>
#include <cstring>

#include "core/framework/vek.h"
#include "math/math_local.h"
#include "math/r3d.h"

using namespace r3d_;

// ---- Types -----------------------------------------------------------------

namespace {

struct _Jitter {
  float jx, jy, jz, value;
};

using _SeedFn = void (*)(noiseGEN*, int32_t index);
using _EvalFn = float (*)(const noiseGEN*, const r3dV&);

// The record behind one kind number. The seed and eval functions cast the untyped entries to their
// own type, so entrySize must be the size of that same type.
struct noiseKIND {
  int32_t entrySize;
  _SeedFn seed;
  _EvalFn eval;
};

// ---- State -----------------------------------------------------------------

int32_t g_noiseRef = 0;
r3dSpline* g_curve = nullptr;  // four keys at times 0..3; values overwritten per use
constexpr int KERNEL_ENTRIES = 2001;
float g_kernel[KERNEL_ENTRIES];
bool g_kernelReady = false;

// ---- Internal functions: lattice -------------------------------------------

// Integer cell and fraction of a coordinate; a coordinate that is not a
// number or beyond the integer range counts as 0.
void _cell(float v, int64_t& cell, float& frac) {
  // Working in double keeps the floor and the fraction exact enough for large floats. Floor also
  // makes the fraction non-negative below zero: -0.25 gives cell -1 and fraction 0.75.
  const double f = std::floor(static_cast<double>(v));
  // Written as a negated test so that a NaN, which fails every comparison, lands here too. The
  // limit also leaves room for the small offsets later added to the cell without overflowing.
  if (!(std::fabs(f) < 4.0e18)) {
    cell = 0;
    frac = 0.0f;
    return;
  }
  cell = static_cast<int64_t>(f);
  frac = static_cast<float>(static_cast<double>(v) - f);
}

// Folds the three cells through the permutation one axis at a time, z first. The mask wraps
// negatives as well, provided size is a power of two: with size 8, cell -1 reads slot 7 and cell 8
// reads slot 0.
int32_t _hash(const noiseGEN* g, int64_t x, int64_t y, int64_t z) {
  const int64_t m = g->size - 1;
  const int32_t* p = g->perm;
  return p[(p[(p[z & m] + y) & m] + x) & m];
}

template <typename T>
const T& _entry(const noiseGEN* g, int32_t i) {
  return static_cast<const T*>(g->entries)[i];
}

// Piecewise cubic of a distance: 1 at 0, zero at 1 and 2, and slightly negative between them
// (-0.0625 at 1.5). Beyond 2 it does not stay at zero (-1 at 3), so callers must cut off there.
float _kernel(float d) {
  const float d2 = d * d, d3 = d2 * d;
  if (d < 1.0f) return (3 * d3 - 5 * d2 + 2) / 2.0f;
  return (-d3 + 5 * d2 - 8 * d + 4) / 2.0f;
}

float _fade(float f) { return f * f * (3.0f - 2.0f * f); }
float _lerp(float a, float b, float t) { return a + (b - a) * t; }

// ---- Internal functions: seeding -------------------------------------------

void _seedGradient(noiseGEN* g, int32_t i) {
  const float z = 1.0f - 2.0f * frand();
  const float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
  const float a = frand() * 360.0f;  // used as radians as it stands
  static_cast<r3dV*>(g->entries)[i] = V(r * std::cos(a), r * std::sin(a), z);
}

void _seedValue(noiseGEN* g, int32_t i) { static_cast<float*>(g->entries)[i] = 2.0f * frand() - 1.0f; }

void _seedJitter(noiseGEN* g, int32_t i, float scale, float offset) {
  _Jitter& e = static_cast<_Jitter*>(g->entries)[i];
  e.jx = frand();
  e.jy = frand();
  e.jz = frand();
  e.value = scale * frand() - offset;
}
void _seedJitterFull(noiseGEN* g, int32_t i) { _seedJitter(g, i, 2.0f, 1.0f); }
void _seedJitterHalf(noiseGEN* g, int32_t i) { _seedJitter(g, i, 1.0f, 0.5f); }

// ---- Internal functions: evaluation ----------------------------------------

struct _Point {
  int64_t X, Y, Z;
  float fx, fy, fz;
};

_Point _split(const r3dV& p) {
  _Point q;
  _cell(p.x, q.X, q.fx);
  _cell(p.y, q.Y, q.fy);
  _cell(p.z, q.Z, q.fz);
  return q;
}

// Each of the eight surrounding corners contributes the dot product of its gradient and the offset
// from that corner; these are blended along z, then y, then x. At a lattice point the result is 0
// before any stretch.
float _evalGradient(const noiseGEN* g, const r3dV& p) {
  const _Point q = _split(p);
  float d[2][2][2];
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int c = 0; c < 2; ++c) {
        const r3dV& gr = _entry<r3dV>(g, _hash(g, q.X + a, q.Y + b, q.Z + c));
        d[a][b][c] = (q.fx - a) * gr.x + (q.fy - b) * gr.y + (q.fz - c) * gr.z;
      }
  const float sz = _fade(q.fz), sy = _fade(q.fy), sx = _fade(q.fx);
  float yx[2];
  for (int a = 0; a < 2; ++a)
    yx[a] = _lerp(_lerp(d[a][0][0], d[a][0][1], sz), _lerp(d[a][1][0], d[a][1][1], sz), sy);
  float v = _lerp(yx[0], yx[1], sx);
  if (g->flags & NOISE_STRETCH) {
    if (v < -0.3f) return -1.0f;
    if (v > 0.3f) return 1.0f;
    // Maps -0.3..0.3 linearly onto -1..1, so 0.15 becomes about 0.5; values outside were already
    // pinned above.
    v = (v + 0.3f) * 3.3333333f - 1.0f;
  }
  return v;
}

// The polynomial through four values at times 0..3, evaluated at t.
float _curve4(const float v[4], float t) {
  r3dSPLKEY local[4];
  r3dSpline tmp{};
  r3dSpline* s = g_curve;
  if (!s) {  // module not started: same curve on the stack
    for (int i = 0; i < 4; ++i) local[i] = r3dSPLKEY{0, static_cast<float>(i), 0.0f};
    tmp.kind = R3D_SPL_POLY;
    tmp.keyCount = 4;
    tmp.keySize = sizeof(r3dSPLKEY);
    tmp.keys = local;
    s = &tmp;
  }
  // All four values are rewritten on each call, so nothing carries over between uses of the shared
  // curve; its times must stay 0..3.
  for (int i = 0; i < 4; ++i) static_cast<r3dSPLKEY*>(s->keys)[i].value = v[i];
  return r3dSplEval(s, t, nullptr);
}

float _evalCubic(const noiseGEN* g, const r3dV& p) {
  const _Point q = _split(p);
  float vx[4];
  for (int a = 0; a < 4; ++a) {
    float vy[4];
    for (int b = 0; b < 4; ++b) {
      float vz[4];
      // The four cells run from two below to one above the point's cell, which therefore sits at
      // time 2. That is why the fraction is evaluated at 2 + f, between the third and fourth keys.
      for (int c = 0; c < 4; ++c) vz[c] = _entry<float>(g, _hash(g, q.X + a - 2, q.Y + b - 2, q.Z + c - 2));
      vy[b] = _curve4(vz, q.fz + 2.0f);
    }
    vx[a] = _curve4(vy, q.fy + 2.0f);
  }
  return _curve4(vx, q.fx + 2.0f);
}

// Sum of contrib(offset of the point from the cell, entry index) over the
// cells within reach of the point's cell on each axis.
template <typename F>
float _cellSum(const noiseGEN* g, const r3dV& p, int reach, F contrib) {
  const _Point q = _split(p);
  float sum = 0.0f;
  for (int i = -reach; i <= reach; ++i)
    for (int j = -reach; j <= reach; ++j)
      for (int k = -reach; k <= reach; ++k)
        sum += contrib(q.fx - i, q.fy - j, q.fz - k, _hash(g, q.X + i, q.Y + j, q.Z + k));
  return sum;
}

float _evalKernel(const noiseGEN* g, const r3dV& p) {
  return _cellSum(g, p, 2, [g](float ox, float oy, float oz, int32_t e) {
    const float d2 = ox * ox + oy * oy + oz * oz;
    // The cut-off at distance 2 matches the end of the kernel, and a reach of two cells is enough
    // to find every lattice point that close.
    return d2 > 4.0f ? 0.0f : _kernel(std::sqrt(d2)) * _entry<float>(g, e);
  });
}

// Squared distance from the point to a cell's jittered point.
float _jitterDist2(float ox, float oy, float oz, const _Jitter& e) {
  const float dx = ox - e.jx, dy = oy - e.jy, dz = oz - e.jz;
  return dx * dx + dy * dy + dz * dz;
}

float _evalSparse(const noiseGEN* g, const r3dV& p) {
  return _cellSum(g, p, 2, [g](float ox, float oy, float oz, int32_t i) {
    const _Jitter& e = _entry<_Jitter>(g, i);
    const float d2 = _jitterDist2(ox, oy, oz, e);
    return d2 > 4.0f ? 0.0f : _kernel(std::sqrt(d2)) * e.value;
  });
}

// Jitter stays within a cell, so a reach of one finds the points closer than 1, visiting 27 cells
// instead of 125. The table is indexed by squared distance, which avoids a square root: 0.25 reads
// entry 125, the kernel at 0.5. It must have been filled, as noiseCreate does for this kind.
float _evalSparseTable(const noiseGEN* g, const r3dV& p) {
  return _cellSum(g, p, 1, [g](float ox, float oy, float oz, int32_t i) {
    const _Jitter& e = _entry<_Jitter>(g, i);
    const float d2 = _jitterDist2(ox, oy, oz, e);
    return d2 > 1.0f ? 0.0f : g_kernel[static_cast<int>(d2 * 500.0f)] * e.value * 0.5f;
  });
}

// Indexed by the generator's kind, so the order of the rows is fixed, and the range checks on kind
// must match their number.
const noiseKIND kKinds[5] = {
    {sizeof(r3dV), _seedGradient, _evalGradient},
    {sizeof(float), _seedValue, _evalCubic},
    {sizeof(float), _seedValue, _evalKernel},
    {sizeof(_Jitter), _seedJitterFull, _evalSparse},
    {sizeof(_Jitter), _seedJitterHalf, _evalSparseTable},
};

void _fillKernel() {
  if (g_kernelReady) return;
  // Entry i holds the kernel at squared distance i * 0.002, so the last one, 2000, stands for
  // distance 2.
  for (int i = 0; i < KERNEL_ENTRIES; ++i) g_kernel[i] = _kernel(std::sqrt(static_cast<float>(i) * 0.002f));
  g_kernelReady = true;
}

}  // namespace

// ---- Public functions: noise -----------------------------------------------

int noiseInit() {
  // Counts users; only the first call builds the curve. A failed build puts the count back to 0,
  // so a later call tries again.
  if (g_noiseRef++ >= 1) return 1;
  g_curve = r3dSplCreate(R3D_SPL_POLY, 0, 0);
  bool ok = g_curve != nullptr;
  for (int i = 0; ok && i < 4; ++i) {
    const r3dSPLKEY k{0, static_cast<float>(i), 0.0f};
    ok = r3dSplInsertKey(g_curve, i, &k) == i;
  }
  if (!ok) {
    r3dSplDestroy(g_curve);
    g_curve = nullptr;
    g_noiseRef = 0;
    return 0;
  }
  return 1;
}

void noiseTerm() {
  if (g_noiseRef <= 0) return;  // unmatched
  // Only the call that matches the first noiseInit goes on to free the curve.
  if (g_noiseRef-- > 1) return;
  r3dSplDestroy(g_curve);
  g_curve = nullptr;
}

// Draws without replacement: each pick is taken from the pool and the tail is moved down over it.
// The process-wide generator is left reseeded and advanced, but is untouched if the allocation
// fails.
int noiseMakePerm(int32_t* perm, int32_t n) {
  if (!perm || n <= 0) return 0;
  int32_t* pool = static_cast<int32_t*>(vekMalloc(sizeof(int32_t) * static_cast<size_t>(n)));
  if (!pool) return 0;
  for (int32_t i = 0; i < n; ++i) pool[i] = i;
  r3dSrand(1);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t left = n - i;
    // Single precision as the scale constant; the product stays below left + 1.
    int32_t j = static_cast<int32_t>(frand() * static_cast<float>(left));
    // The pick is a 1-based position. With 4 left, a fraction of 0.6 gives 2 and takes pool[1]; a
    // product below 1 truncates to 0 and is raised to the first slot.
    if (j < 1) j = 1;
    if (j > left) j = left;
    perm[i] = pool[j - 1];
    std::memmove(pool + j - 1, pool + j, sizeof(int32_t) * static_cast<size_t>(left - j));
  }
  vekFree(pool);
  return 1;
}

// The entries start zeroed, so the field is flat until noiseEval fills them. The caller owns the
// result and may add NOISE_UNIT to its flags.
noiseGEN* noiseCreate(int32_t kind, int32_t n) {
  if (n < 1 || n > 32767 || kind < 0 || kind > 4) return nullptr;
  noiseGEN* g = static_cast<noiseGEN*>(vekCalloc(1, sizeof(noiseGEN)));
  if (!g) return nullptr;
  g->kind = kind;
  g->size = n;
  g->perm = static_cast<int32_t*>(vekMalloc(sizeof(int32_t) * static_cast<size_t>(n)));
  g->entries = vekCalloc(static_cast<size_t>(n), static_cast<size_t>(kKinds[kind].entrySize));
  if (!g->perm || !g->entries || !noiseMakePerm(g->perm, n)) {
    noiseDestroy(g);
    return nullptr;
  }
  if (kind == 0) g->flags |= NOISE_STRETCH;
  if (kind == 4) _fillKernel();
  return g;
}

void noiseDestroy(noiseGEN* gen) {
  if (!gen) return;
  vekFree(gen->entries);
  vekFree(gen->perm);
  vekFree(gen);
}

// Fills the entries in index order rather than sampling the field; the same seed, kind and size
// give the same entries. Later draws from r3dRand continue from where this stops.
void noiseEval(noiseGEN* gen, uint32_t seed) {
  if (!gen || gen->kind < 0 || gen->kind > 4) return;
  r3dSrand(seed);
  for (int32_t i = 0; i < gen->size; ++i) kKinds[gen->kind].seed(gen, i);
}

float noiseEvalUnit(noiseGEN* gen, const r3dV* p) {
  if (!gen || !p || gen->kind < 0 || gen->kind > 4) return 0.0f;
  float v = kKinds[gen->kind].eval(gen, *p);
  // Halves and shifts without clamping: -0.5 becomes 0.25, and a value outside -1..1 stays outside
  // 0..1.
  if (gen->flags & NOISE_UNIT) v = (v + 1.0f) / 2.0f;
  return v;
}

// ---- Public functions: approach --------------------------------------------

float mathApproach(float value, float target, float rate, float dt) {
  const float s = rate * dt;
  // Moves by a full step unless the target is nearer than that, so it never overshoots: with a
  // step of 2 towards 4, 10 gives 8 and 5 gives 4. A negative step moves away from the target.
  if (std::fabs(value - target) >= s) return value >= target ? value - s : value + s;
  return target;
}

// Each axis approaches by itself, so the path need not be straight: a step of 1 from (0, 0, 0)
// towards (4, 1, 0) gives (1, 1, 0).
void mathApproachV(const r3dV* value, const r3dV* target, float rate, float dt, r3dV* out) {
  *out = V(mathApproach(value->x, target->x, rate, dt), mathApproach(value->y, target->y, rate, dt),
           mathApproach(value->z, target->z, rate, dt));
}

// Grows with the distance between a and d, measured as a share of b and raised to the power c: a =
// 7, d = 5, b = 4, c = 2 gives 0.5 squared, 0.25. From distance b on, the share stays 1; a tiny or
// negative b returns 0 before the division.
float mathPowFalloff(float a, float b, float c, float d) {
  if (b < EPS) return 0.0f;
  float f = std::fabs(a - d);
  if (std::isnan(f)) f = 0.0f;
  if (f > b) f = b;
  f /= b;
  if (f > 1.0f) f = 1.0f;
  return std::pow(f, c);
}
