// Scalar numerics: closed-form solvers up to degree four, a 2x2 linear solve,
// range and bilinear interpolation, angle wrapping and turning, periodic
// wrapping, and the library's random generator. Intermediate values are
// carried in double precision (the precision the original platform's
// floating-point unit used); results are 32-bit floats.
#include <cmath>
#include <cstdint>

#include "math/math_local.h"
#include "math/r3d.h"

using namespace r3d_;

// ---- State -----------------------------------------------------------------

namespace {
// The two states are separate, so numbers drawn through r3dFxRand never shift the sequence that
// r3dRand returns.
uint32_t g_randState = 1;
uint32_t g_fxState = 1;

// Linear congruential step; the unsigned arithmetic wraps modulo 2^32. The result is bits 16 to 30
// of the new state, so 0 to 32767. From state 1 the new state is 2745024 and the result 41.
int next(uint32_t* state) {
  *state = *state * 214013u + 2531011u;
  return static_cast<int>((*state >> 16) & 0x7FFFu);
}
}  // namespace

// ---- Internal functions ----------------------------------------------------

namespace {

constexpr double THIRD = 0.33333334f;  // the 32-bit third, widened

// Cube root with the sign restored; the exponent is the 32-bit 1/3 widened.
double _cbrt(double x) {
  // pow gives NaN for a negative base with a fractional exponent, so the root is taken of the
  // magnitude.
  double r = std::pow(std::fabs(x), 0.3333333432674408);
  return x < 0 ? -r : r;
}

double _clamp1(double v) { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }

}  // namespace

// ---- Public functions: random generator ------------------------------------

void r3dSrand(uint32_t seed) { g_randState = seed; }

int r3dRand() { return next(&g_randState); }

// The seed is the state itself, so passing this value to r3dSrand later resumes the sequence from
// this point.
uint32_t r3dRandState() { return g_randState; }

void r3dFxSrand(uint32_t seed) { g_fxState = seed; }

int r3dFxRand() { return next(&g_fxState); }

// ---- Public functions: solvers ---------------------------------------------

int r3dSolveQuadratic(float a, float b, float c, float* x1, float* x2) {
  const double A = a, B = b, C = c;
  if (std::fabs(A) >= 0.00001) {
    // With g as half of B/A, the roots are -g ± sqrt(D), the larger one first. For x² - 3x + 2, g
    // = -1.5 and D = 0.25, giving 2 and 1.
    double g = B / (2.0 * A);
    double D = g * g - C / A;
    // A D this close to zero, on either side, counts as a double root, so rounding cannot make it
    // vanish.
    if (std::fabs(D) >= EPS) {
      if (D <= 0) return 0;
      double s = std::sqrt(D);
      *x1 = static_cast<float>(s - g);
      *x2 = static_cast<float>(-g - s);
      return 2;
    }
    *x1 = *x2 = static_cast<float>(-g);
    return 1;
  }
  if (std::fabs(B) >= 0.00001) {
    *x1 = *x2 = static_cast<float>(-C / B);
    return 1;
  }
  // Returning 0 leaves x1 and x2 unwritten; callers must test the count first.
  return 0;
}

int r3dSolveCubic(float a, float b, float c, float d, float* x1, float* x2, float* x3) {
  if (std::fabs(a) < 0.00001f) {
    int n = r3dSolveQuadratic(b, c, d, x1, x2);
    if (n == 2) *x3 = *x2;
    else if (n == 1) *x3 = *x1;
    return n;
  }
  // Substituting x = y - h/3 removes the square term and leaves y³ + 3py + 2q = 0; the sign of D =
  // q² + p³ then decides how many real roots there are.
  const double h = static_cast<double>(b) / a, l = static_cast<double>(c) / a;
  const double q = (h * h * h * static_cast<double>(0.074074075f) - h * l * THIRD + d / (double)a) / 2.0;
  const double p = (l - h * h * THIRD) * THIRD;
  const double r = p * p * p;
  const double D = q * q + r;
  double r1, r2, r3;
  int n;
  if (std::fabs(D) >= EPS && D >= 0) {
    double s = std::sqrt(D);
    r1 = r2 = r3 = _cbrt(s - q) - _cbrt(q + s);
    n = 1;
  } else if (std::fabs(D) >= EPS) {
    // Rounding may push the ratio a hair past 1; acos would give NaN.
    double u = std::acos(_clamp1(-q / std::sqrt(-r))) / 3.0;
    // D is negative here, so p is too and both square roots are real. The roots come out largest,
    // smallest, middle: x³ - 6x² + 11x - 6 has v = w = 0.5 and shift -2, giving 3, 1, 2.
    double L = 2.0 * std::sqrt(-p);
    double v = std::cos(u) * L / 2.0;
    double w = std::sin(u) * std::sqrt(3.0) * L / 2.0;
    r1 = 2.0 * v;
    r2 = -v - w;
    r3 = w - v;
    n = 3;
  } else if (std::fabs(q) >= EPS) {
    // A simple root 2f and a double root -f, counted as two.
    double f = _cbrt(-q);
    r1 = 2.0 * f;
    r2 = r3 = -f;
    n = 2;
  } else {
    r1 = r2 = r3 = 0.0;
    n = 1;
  }
  const double shift = h / 3.0;
  *x1 = static_cast<float>(r1 - shift);
  *x2 = static_cast<float>(r2 - shift);
  *x3 = static_cast<float>(r3 - shift);
  return n;
}

float r3dSolveCubicUnit(float a, float b, float c, float d) {
  // Without a real cubic term the answer is 0; _bezierParam in the spline code solves that case as
  // a quadratic before calling here.
  if (std::fabs(a) < 0.001f) return 0.0f;
  const double A3 = a, B = b, C = c, Dd = d;
  const double A = (2.0 * B * B * B / (27.0 * A3 * A3 * A3) - B * C / (3.0 * A3 * A3) + Dd / A3) / 2.0;
  // 0.33333 (slightly below a third) is what the curve evaluation was tuned with.
  const double Bq = ((3.0 * A3 * C - B * B) / (3.0 * A3 * A3)) * static_cast<double>(0.33333f);
  const double G = A * A + Bq * Bq * Bq;
  if (G >= 0) {
    double s = std::sqrt(G);
    return static_cast<float>(_cbrt(s - A) + _cbrt(-A - s) - B / (3.0 * A3));
  }
  // phi is built from the magnitude of A alone, so the sign of A is carried by S.
  const double J = A >= 0 ? 1.0 : -1.0;
  const double S = J * std::sqrt(-Bq);
  const double phi = std::acos(_clamp1(std::sqrt(std::fabs(A * A / (Bq * Bq * Bq))))) * THIRD;
  const double U = B / (3.0 * A3);
  const double third = static_cast<double>(1.0471976f);
  const double cand[3] = {-2.0 * S * std::cos(phi) - U, 2.0 * S * std::cos(third - phi) - U,
                          2.0 * S * std::cos(phi + third) - U};
  double result = 0.0;
  // The tolerance admits roots that rounding pushed just past 0 or 1, and the clamps below pull
  // them back. If several candidates fit, the last wins; if none does, the result is 0.
  for (double v : cand)
    if (v > -0.001 && v < 1.001) result = v;
  if (result < 0.0) result = 0.0;
  if (result > 1.0) result = 1.0;
  return static_cast<float>(result);
}

int r3dSolveQuartic(float a, float b, float c, float d, float* x1, float* x2, float* x3, float* x4) {
  const double A = a, B = b, C = c, Dd = d;
  // The leading coefficient is taken as 1 and a belongs to x³. Substituting x = y - a/4 leaves y⁴
  // + py² + qy + r.
  const double p = B - 3.0 * A * A / 8.0;
  const double q = C + A * A * A / 8.0 - A * B / 2.0;
  const double r = A * A * (B / 16.0 - 3.0 * A * A / 256.0) - A * C / 4.0 + Dd;
  float o[4] = {0, 0, 0, 0};
  int n;
  if (std::fabs(r) >= EPS) {
    float z3[3];
    // A root z of this resolvent cubic lets the quartic split into two quadratics, y² + vy + (z -
    // u) and y² - vy + (z + u), where u² = z² - r and v² = 2z - p.
    r3dSolveCubic(1.0f, static_cast<float>(-p / 2.0), static_cast<float>(-r),
                  static_cast<float>(r * p / 2.0 - q * q / 8.0), &z3[0], &z3[1], &z3[2]);
    const double z = z3[0];
    double sq[2] = {z * z - r, 2.0 * z - p};
    double root[2];
    for (int i = 0; i < 2; ++i) {
      if (std::fabs(sq[i]) < EPS) root[i] = 0.0;
      else if (sq[i] > 0) root[i] = std::sqrt(sq[i]);
      else return 0;
    }
    const double u = root[0], v = root[1];
    // The split needs 2uv = q, but both square roots are non-negative, so v takes the sign of q.
    const float sv = static_cast<float>(q >= 0 ? v : -v);
    const int k1 = r3dSolveQuadratic(1.0f, sv, static_cast<float>(z - u), &o[0], &o[1]);
    const float c2 = static_cast<float>(z + u);
    // Roots are packed from o[0] upward, the second quadratic writing just after those of the
    // first. Only the first n outputs count; later ones may be filler.
    if (k1 == 1) {
      n = r3dSolveQuadratic(1.0f, -sv, c2, &o[1], &o[2]) + 1;
      o[3] = o[2];
    } else if (k1 == 2) {
      n = r3dSolveQuadratic(1.0f, -sv, c2, &o[2], &o[3]) + 2;
    } else {
      n = r3dSolveQuadratic(1.0f, -sv, c2, &o[0], &o[1]);
      o[2] = o[3] = o[1];
    }
  } else {
    // With r near zero y factors out, so 0 is a root and the cubic supplies the others. If q is 0
    // as well, the root 0 is counted twice.
    o[0] = 0.0f;
    n = 1 + r3dSolveCubic(1.0f, 0.0f, static_cast<float>(p), static_cast<float>(q), &o[1], &o[2], &o[3]);
  }
  const double shift = A / 4.0;
  *x1 = static_cast<float>(o[0] - shift);
  *x2 = static_cast<float>(o[1] - shift);
  *x3 = static_cast<float>(o[2] - shift);
  *x4 = static_cast<float>(o[3] - shift);
  return n;
}

int r3dSolveLinear2(float a, float b, float c, float d, float e, float f, float* x, float* y) {
  // Cramer's rule for ax + by = e and cx + dy = f. With 2x + y = 5 and x + 3y = 10, det is 5, x =
  // 1 and y = 3. A near-zero det returns 0 and leaves x and y unwritten.
  const double det = static_cast<double>(a) * d - static_cast<double>(b) * c;
  if (std::fabs(det) < EPS) return 0;
  *x = static_cast<float>((static_cast<double>(e) * d - static_cast<double>(b) * f) / det);
  *y = static_cast<float>((static_cast<double>(a) * f - static_cast<double>(c) * e) / det);
  return 1;
}

// ---- Public functions: interpolation ---------------------------------------

float r3dLerpRange(float a, float b, float c, float d, float v) {
  // v is not clamped, so values outside c..d extrapolate; a source range of no width gives 0, not
  // a.
  if (std::fabs(d - c) < EPS) return 0.0f;
  return a + (b - a) * (v - c) / (d - c);
}

float r3dBilinear(const r2dV* corner0, const r2dV* corner1, const r2dV* p, float a, float b, float c, float d) {
  // a (x0, y0), b (x0, y1), c (x1, y0), d (x1, y1)
  auto frac = [](float v, float v0, float v1) { return std::fabs(v1 - v0) < EPS ? 0.5f : (v - v0) / (v1 - v0); };
  // A cell with no extent along an axis yields 0.5, the mean of its two sides.
  const float tx = frac(p->x, corner0->x, corner1->x);
  const float ty = frac(p->y, corner0->y, corner1->y);
  auto lerp = [](float u, float v, float t) { return u + (v - u) * t; };
  const float xFirst = lerp(lerp(a, c, tx), lerp(b, d, tx), ty);
  const float yFirst = lerp(lerp(a, b, ty), lerp(c, d, ty), tx);
  return (xFirst + yFirst) / 2.0f;
}

// Takes one number from the r3dRand sequence whatever the percentage.
int r3dRandPercent(float percent) { return static_cast<float>(r3dRand()) * R3D_RAND_SCALE * 100.0f < percent; }

// ---- Public functions: angles and wrapping ---------------------------------

float r3dAngleWrap360(float degrees) {
  const double a = degrees;
  // Whole turns, truncated toward zero, which is why negative angles get an extra 360: 725 has n =
  // 2 and gives 5, while -30 has n = 0 and gives 330.
  const double n = std::trunc(a * static_cast<double>(0.0027777778f));
  return static_cast<float>(a >= 0 ? a - 360.0 * n : a + 360.0 - 360.0 * n);
}

float r3dAngleWrap180(float degrees) {
  float w = r3dAngleWrap360(degrees);
  // 180 itself becomes -180, and 190 becomes -170.
  return w >= 180.0f ? w - 360.0f : w;
}

void r3dAngleWrap180Ptr(float* degrees) { *degrees = r3dAngleWrap180(*degrees); }

float r3dAngleApproach(float current, float target, float step) {
  const float c = r3dAngleWrap360(current), d = r3dAngleWrap360(target);
  // The sign of the sine gives the shorter way round without handling the 0/360 seam.
  const float e = std::sin((current - target) * R3D_DEG2RAD);
  float r;
  if (e > EPS) {  // faster by decreasing
    float m = (d <= c ? c : c + 360.0f) - step;
    r = d < m ? m : d;
  } else if (e < -EPS) {
    // Moving c below d makes the way upward continuous, and the smaller value stops at the target.
    // From 350 to 10 by 5, c becomes -10, r is -5 and the result 355.
    float m = (d < c ? c - 360.0f : c) + step;
    r = m < d ? m : d;
  } else {
    // The sine also vanishes for opposite angles; the distance tells them from equal ones, and
    // opposite angles turn upward.
    r = std::fabs(c - d) >= 0.1f ? c + step : d;
  }
  return r3dAngleWrap360(r);
}

float r3dWrapRange(float v, float lo, float hi) {
  const float w = hi - lo;
  float r = lo;
  if (std::fabs(w) >= EPS) {
    // A value already inside takes no library call: the floor of (0, 1) is +0
    // (a signed zero goes through the call, which keeps its sign).
    const float turns = (v - lo) / w;
    // Subtracts whole widths: in 0..4, 9 has 2.25 turns and gives 1, while -1 has floor -1 and
    // gives 3.
    r = v - w * (turns > 0.0f && turns < 1.0f ? 0.0f : std::floor(turns));
  }
  if (r < lo) return lo;
  // r3dSplEval wraps times with this function, and a time at or past the last key would count as
  // after the end.
  if (r > hi - EPS) return hi - EPS;
  return r;
}
