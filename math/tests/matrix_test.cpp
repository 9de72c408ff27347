// Vectors, matrices, frames, quaternions and the library start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "math/r3d.h"
#include "math/tests/math_test_util.h"

namespace {

// Angles are in degrees. The status of r3dMComposeTRS is dropped, so a test about tiny scales has
// to call that function itself.
r3dM Compose(float tx, float ty, float tz, float ax, float ay, float az, float sx = 1, float sy = 1,
             float sz = 1) {
  r3dM m;
  r3dMComposeTRS(tx, ty, tz, ax, ay, az, sx, sy, sz, &m);
  return m;
}

// With row vectors the left factor acts first: a point goes through a, then through b.
r3dM Mul(const r3dM& a, const r3dM& b) {
  r3dM o;
  r3dMMultiply(&a, &b, &o);
  return o;
}

// The axis must be 0, 1 or 2 for X, Y or Z; no other value fills the matrix.
r3dM Rot(int axis, float deg) {
  r3dM m;
  if (axis == 0) r3dMSetRotX(&m, deg);
  if (axis == 1) r3dMSetRotY(&m, deg);
  if (axis == 2) r3dMSetRotZ(&m, deg);
  return m;
}

// ---- Vectors ---------------------------------------------------------------

TEST(Vector, NormalizeThresholds) {
  // Half the 1e-6 limit: the call reports failure and must leave the vector as it was, not zero it
  // or blow it up.
  r3dV tiny{0.5e-6f, 0, 0};
  EXPECT_EQ(r3dVNormalize(&tiny), 0);
  EXPECT_EQ(tiny.x, 0.5e-6f);
  r3dV almost{1.0000005f, 0, 0};
  EXPECT_EQ(r3dVNormalize(&almost), 1);
  EXPECT_EQ(almost.x, 1.0000005f);  // within 1e-6 of unit length: left alone
  // Length 5, well away from 1, so this one really is divided.
  r3dV v{3, 0, 4};
  EXPECT_EQ(r3dVNormalize(&v), 1);
  EXPECT_TRUE(NearV(v, {0.6f, 0, 0.8f}, 1e-6f));
}

// ---- Rotations and modifiers -----------------------------------------------

TEST(Matrix, RotationsTurnTheNextAxis) {
  // A positive quarter turn takes Y to Z about X, Z to X about Y and X to Y about Z. This pins the
  // sign of the angle for each axis.
  struct Case {
    int axis;
    r3dV from, to;
  } cases[] = {{0, {0, 1, 0}, {0, 0, 1}}, {1, {0, 0, 1}, {1, 0, 0}}, {2, {1, 0, 0}, {0, 1, 0}}};
  for (const Case& c : cases) EXPECT_TRUE(NearV(Xform(Rot(c.axis, 90), c.from), c.to)) << c.axis;
}

TEST(Matrix, TranslateModes) {
  // The matrix starts at (5, 0, 5). Local moves along its own axes: 1 * (0, 0, -1) + 2 * (0, 1, 0)
  // + 3 * (1, 0, 0) = (3, 2, -1), giving (8, 2, 4). Global adds (1, 2, 3) as it stands, and the
  // unknown mode 3 moves nothing.
  struct Case {
    int mode;
    r3dV pos;
  } cases[] = {{R3D_SET, {1, 2, 3}}, {R3D_LOCAL, {5 + 3, 2, 5 - 1}}, {R3D_GLOBAL, {6, 2, 8}}, {3, {5, 0, 5}}};
  for (const Case& c : cases) {
    r3dM m = Rot(1, 90);  // X axis -> (0, 0, -1), Z axis -> (1, 0, 0)
    m.m[12] = 5;
    m.m[14] = 5;
    r3dMTranslate(&m, 1, 2, 3, c.mode);
    r3dV p;
    r3dMGetPos(&m, &p);
    EXPECT_TRUE(NearV(p, c.pos)) << "mode " << c.mode;
  }
}

// Rotation treats an unknown mode as local, whereas translation and scaling ignore one. Code that
// passes a mode through cannot count on one fallback for all three.
TEST(Matrix, RotateModeOutsideTheTableActsLocal) {
  r3dM a = Compose(1, 2, 3, 0, 30, 0), b = a;
  r3dMRotateX(&a, 40, 3);
  r3dMRotateX(&b, 40, R3D_LOCAL);
  EXPECT_TRUE(NearM(a, b));
  r3dM g = Compose(1, 2, 3, 0, 30, 0);
  r3dMRotateX(&g, 40, R3D_GLOBAL);
  // A global turn multiplies on the right, so it swings the position around the world origin as
  // well as turning the axes.
  EXPECT_TRUE(NearM(g, Mul(Compose(1, 2, 3, 0, 30, 0), Rot(0, 40))));
  // Set replaces the whole matrix: the earlier turns and the position are gone.
  r3dMRotateX(&g, 10, R3D_SET);
  EXPECT_TRUE(NearM(g, Rot(0, 10)));
}

TEST(Matrix, ScaleModes) {
  const r3dM base = Compose(1, 2, 3, 10, 20, 30);
  r3dM m = base;
  r3dMScale(&m, 2, 3, 4, R3D_SET);
  for (int k = 0; k < 16; ++k) {
    // Set writes only the three diagonal elements and leaves the rest bit for bit, so on a rotated
    // matrix the result is not a clean scale of 2, 3, 4.
    const float want = k == 0 ? 2 : k == 5 ? 3 : k == 10 ? 4 : base.m[k];
    EXPECT_EQ(m.m[k], want) << k;
  }
  m = base;
  r3dMScale(&m, 2, 3, 4, R3D_LOCAL);
  float sx, sy, sz;
  // A local scale stretches the matrix's own axes. The base has unit axes, so their lengths read
  // back as exactly the factors, up to rounding.
  r3dMGetScale(&m, &sx, &sy, &sz);
  EXPECT_NEAR(sx, 2, 1e-5f);
  EXPECT_NEAR(sy, 3, 1e-5f);
  EXPECT_NEAR(sz, 4, 1e-5f);
  m = base;
  r3dMScale(&m, 2, 3, 4, R3D_GLOBAL);
  EXPECT_TRUE(NearV(Xform(m, {0, 0, 0}), {2, 6, 12}));  // the position scales with the world
  m = base;
  // An unknown mode must change nothing at all, hence the zero tolerance.
  r3dMScale(&m, 2, 3, 4, 7);
  EXPECT_TRUE(NearM(m, base, 0));
}

// ---- Products and inverses -------------------------------------------------

TEST(Matrix, ProductAppliesLeftFirst) {
  const r3dM t = Compose(10, 0, 0, 0, 0, 0);
  const r3dM r = Rot(2, 90);
  // The origin first moves to (10, 0, 0) and the quarter turn about Z then carries it to (0, 10,
  // 0). In the other order the turn leaves the origin in place and only the move shows.
  EXPECT_TRUE(NearV(Xform(Mul(t, r), {0, 0, 0}), {0, 10, 0}));  // translate, then turn
  EXPECT_TRUE(NearV(Xform(Mul(r, t), {0, 0, 0}), {10, 0, 0}));
}

TEST(Matrix, InverseOfCompose) {
  // Each row holds position, angles in degrees and scale. The rows cover the identity, uneven
  // scale, right angles, and a near-vertical Y angle with a small scale and a distant position.
  const float cases[][9] = {{0, 0, 0, 0, 0, 0, 1, 1, 1},
                            {1, -2, 3, 10, 20, 30, 1, 1, 1},
                            {5, 5, -5, -45, 80, 170, 2, 3, 0.5f},
                            {-7, 0, 2, 90, 90, 90, 1, 1, 1},
                            {0, 100, 0, 0, -89, 0, 0.01f, 1, 1}};
  for (const auto& c : cases) {
    const r3dM m = Compose(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
    r3dM inv;
    ASSERT_EQ(r3dMInverse(&m, &inv), 1);
    // Both orders are checked, with a wider tolerance than the default because the small scale and
    // the large offset magnify rounding.
    EXPECT_TRUE(NearM(Mul(m, inv), r3dMIdentity, 2e-4f));
    EXPECT_TRUE(NearM(Mul(inv, m), r3dMIdentity, 2e-4f));
  }
}

TEST(Matrix, InverseOfSingularLeavesOutputAlone) {
  r3dM m = Compose(1, 2, 3, 10, 20, 30);
  m.m[4] = m.m[5] = m.m[6] = 0;  // zero Y axis
  r3dM out;
  // A recognisable byte pattern shows up any write to the output. The later memcmp compares bytes,
  // so it does not depend on what floats the pattern makes.
  std::memset(&out, 0x5A, sizeof(out));
  const r3dM before = out;
  EXPECT_EQ(r3dMInverse(&m, &out), 0);
  EXPECT_EQ(std::memcmp(&out, &before, sizeof(out)), 0);
}

TEST(Matrix, OrthoInverseMatchesGeneral) {
  r3dM m = Compose(3, -4, 5, 15, -60, 100);
  r3dM inv;
  // The general inverse is taken first because r3dMInvertOrtho overwrites its argument. The
  // shortcut is comparable here because the matrix has unit scale.
  ASSERT_EQ(r3dMInverse(&m, &inv), 1);
  r3dMInvertOrtho(&m);
  EXPECT_TRUE(NearM(m, inv));
}

TEST(Matrix, DeterminantAndMinor) {
  EXPECT_NEAR(r3dMDeterminant(&r3dMIdentity), 1.0f, 0);
  const r3dM m = Compose(1, 2, 3, 10, 20, 30, 2, 3, 4);
  // The determinant is the product of the scales, 2 * 3 * 4 = 24; rotation contributes a factor of
  // 1 and translation nothing.
  EXPECT_NEAR(r3dMDeterminant(&m), 24.0f, 1e-3f);
  EXPECT_NEAR(r3dMMinor3(&r3dMIdentity, 1, 2, 3, 1, 2, 3), 1.0f, 0);
}

// ---- Composition and decomposition -----------------------------------------

TEST(Matrix, ComposeIsScaleRotateXYZTranslate) {
  const r3dM m = Compose(1, 2, 3, 10, 20, 30, 2, 3, 4);
  r3dM s = r3dMIdentity;
  // On the identity, set mode gives a pure scale matrix, the first factor of the product below.
  r3dMScale(&s, 2, 3, 4, R3D_SET);
  const r3dM t = Compose(1, 2, 3, 0, 0, 0);
  // Read left to right, this is the order in which a point meets the steps: scale, X, Y, Z, then
  // translation.
  const r3dM want = Mul(Mul(Mul(Mul(s, Rot(0, 10)), Rot(1, 20)), Rot(2, 30)), t);
  EXPECT_TRUE(NearM(m, want));
}

TEST(Matrix, ComposeReportsTinyScaleButBuilds) {
  r3dM m;
  // The 0 is a warning, not a refusal: the matrix is still written in full, as the next two checks
  // show.
  EXPECT_EQ(r3dMComposeTRS(1, 2, 3, 0, 0, 0, 0.004f, 1, 1, &m), 0);
  EXPECT_FLOAT_EQ(m.m[0], 0.004f);
  EXPECT_FLOAT_EQ(m.m[12], 1.0f);
  // The limit applies to the magnitude and 0.005 itself passes, so a mirrored axis is accepted.
  EXPECT_EQ(r3dMComposeTRS(0, 0, 0, 0, 0, 0, 1, -0.005f, 1, &m), 1);
}

TEST(Matrix, AnglesOfCompose) {
  struct Case {
    // In the last two rows the Y angle is 90 or -90, where the X and Z turns share one axis and
    // cannot be told apart. X is then reported as 0 and Z takes up the rest: 30 - 10 = 20 at 90,
    // and 30 + 10 = 40 at -90.
    float ax, ay, az, wx, wy, wz;
  } cases[] = {
      {10, 20, 30, 10, 20, 30}, {-45, 60, 120, -45, 60, 120}, {170, -80, -170, 170, -80, -170},
      {0, 0, 0, 0, 0, 0},       {10, 90, 30, 0, 90, 20},      {10, -90, 30, 0, -90, 40},
  };
  for (const Case& c : cases) {
    float ax, ay, az;
    const r3dM m = Compose(0, 0, 0, c.ax, c.ay, c.az);
    r3dMToAngles(&m, &ax, &ay, &az);
    EXPECT_NEAR(ax, c.wx, 1e-2f) << c.ax << " " << c.ay << " " << c.az;
    EXPECT_NEAR(ay, c.wy, 1e-2f);
    EXPECT_NEAR(az, c.wz, 1e-2f);
    // Scale and position do not disturb the angles read from a normalised copy.
    const r3dM s = Compose(4, 5, 6, c.ax, c.ay, c.az, 2, 0.5f, 3);
    r3dMGetAngles(&s, &ax, &ay, &az);
    EXPECT_NEAR(ay, c.wy, 1e-2f);
    EXPECT_NEAR(az, c.wz, 1e-2f);
  }
}

TEST(Matrix, RemoveScale) {
  const r3dM m = Compose(1, 2, 3, 10, 20, 30, 2, 3, 4);
  r3dV s;
  r3dM u;
  r3dMRemoveScale(&m, &s, &u);
  EXPECT_TRUE(NearV(s, {2, 3, 4}));
  EXPECT_TRUE(NearM(u, Compose(1, 2, 3, 10, 20, 30)));
  r3dM z = r3dMIdentity;
  z.m[5] = 0;
  r3dMRemoveScale(&z, &s, &u);
  // An axis of zero length is reported as 0.001 instead of 0.
  EXPECT_FLOAT_EQ(s.y, 0.001f);
}

// ---- Frames ----------------------------------------------------------------

TEST(Frame, MakeFrameComputesOneMissingAxis) {
  const r3dV p{1, 2, 3}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  r3dM full, a, b, c;
  r3dMSetFrame(&p, &x, &y, &z, &full);
  // A null pointer marks the axis to be worked out from the other two. With the coordinate axes
  // the cross products are exact, so zero tolerance holds and a wrong sign would show at once.
  r3dMMakeFrame(&p, nullptr, &y, &z, &a);
  r3dMMakeFrame(&p, &x, nullptr, &z, &b);
  r3dMMakeFrame(&p, &x, &y, nullptr, &c);
  EXPECT_TRUE(NearM(a, full, 0));
  EXPECT_TRUE(NearM(b, full, 0));
  EXPECT_TRUE(NearM(c, full, 0));
}

TEST(Frame, InverseFrameUndoesFrame) {
  const r3dM f = Compose(4, -2, 7, 33, -12, 71);
  r3dV p, x, y, z;
  // r3dMGetAxes hands out Y before X, while r3dMMakeInvFrame takes X before Y. The types are the
  // same, so a swap would compile silently.
  r3dMGetAxes(&f, &p, &y, &x, &z);
  r3dM inv;
  r3dMMakeInvFrame(&p, &x, &y, &z, &inv);
  EXPECT_TRUE(NearM(Mul(f, inv), r3dMIdentity));
  EXPECT_TRUE(NearV(Xform(inv, p), {0, 0, 0}));
}

TEST(Frame, FromPosDirIsOrthonormalAlongDirection) {
  // Straight up and straight down are included because a Y axis used as a helper would be parallel
  // to them. The lengths vary to show that the direction need not be normalised by the caller.
  const r3dV dirs[] = {{0, 1, 0}, {0, -3, 0}, {1, 0, 0}, {1, 1, 1}, {-2, 0.5f, 7}, {0, 0, -1}};
  const r3dV pos{1, 2, 3};
  for (const r3dV& d : dirs) {
    r3dM m;
    r3dMFromPosDir(&pos, &d, &m);
    r3dV x, y, z, want = d;
    r3dMGetAxes(&m, nullptr, &y, &x, &z);
    r3dVNormalize(&want);
    EXPECT_TRUE(NearV(z, want));
    EXPECT_NEAR(r3dVLength(&x), 1, 1e-5f);
    EXPECT_NEAR(r3dVLength(&y), 1, 1e-5f);
    EXPECT_NEAR(r3dVDot(&x, &y), 0, 1e-5f);
    EXPECT_NEAR(r3dVDot(&y, &z), 0, 1e-5f);
    EXPECT_NEAR(r3dVDot(&x, &z), 0, 1e-5f);
  }
}

TEST(Frame, FromPosDirXZ) {
  const r3dV pos{0, 0, 0};
  r3dM m;
  // A vertical direction has nothing left once its Y part is dropped, and the frame then faces
  // along X.
  const r3dV up{0, 5, 0};
  r3dMFromPosDirXZ(&pos, &up, &m);
  r3dV z;
  r3dMGetZAxis(&m, &z);
  EXPECT_TRUE(NearV(z, {1, 0, 0}));
  // Dropping Y leaves (3, 0, 4) of length 5, hence (0.6, 0, 0.8).
  const r3dV d{3, 9, 4};
  r3dMFromPosDirXZ(&pos, &d, &m);
  r3dMGetZAxis(&m, &z);
  EXPECT_TRUE(NearV(z, {0.6f, 0, 0.8f}));
  r3dV x;
  r3dMGetXAxis(&m, &x);
  EXPECT_TRUE(NearV(x, {0.8f, 0, -0.6f}));  // Y x Z
}

TEST(Frame, FromTwoVectors) {
  struct Case {
    r3dV a, b;
    int result;
  } cases[] = {{{1, 0, 0}, {-1, 0, 0}, 0},
               {{0, 2, 0}, {0, 1, 0}, 1},
               {{1, 0, 0}, {0, 1, 0}, 1},
               {{1, 2, 3}, {-3, 0.5f, 2}, 1}};
  for (const Case& c : cases) {
    r3dM m;
    EXPECT_EQ(r3dMFromTwoVectors(&c.a, &c.b, &m), c.result);
    if (c.result == 0) continue;  // opposite vectors: no defined turn
    r3dV a = c.a, b = c.b, turned;
    r3dVNormalize(&a);
    r3dVNormalize(&b);
    r3dMTransformDir(&a, &turned, &m);
    EXPECT_TRUE(NearV(turned, b));
  }
  r3dM m;
  const r3dV a{1, 0, 0}, b{-1, 0, 0};
  // Opposite vectors return 0 but still write a matrix, here a half turn about X. That leaves the
  // X axis where it was and does not reach b, so callers have to look at the result.
  r3dMFromTwoVectors(&a, &b, &m);
  EXPECT_TRUE(NearM(m, Rot(0, 180)));
  const r3dV e{0, 0, 1};
  r3dMFromTwoVectors(&e, &e, &m);
  EXPECT_TRUE(NearM(m, r3dMIdentity, 0));
}

// ---- Oriented box and 2D ---------------------------------------------------

TEST(OBox, CornersAndPoints) {
  // One corner and three edge vectors, so the box spans 1..3, 1..4 and 1..5.
  const r3dOBOX box{{1, 1, 1}, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}};
  r3dV c[8];
  r3dOBoxCorners(&box, c);
  // Corner 2 is the origin corner plus the X and Y edges, 5 adds X and Z, and 7 adds Y and Z. The
  // index is therefore not a bit mask of the edges.
  EXPECT_TRUE(NearV(c[2], {3, 4, 1}));
  EXPECT_TRUE(NearV(c[5], {3, 1, 5}));
  EXPECT_TRUE(NearV(c[7], {1, 4, 5}));
  // Points on a face count as inside, with a little slack: 3.0005 against the limit of 3 passes,
  // 3.01 does not.
  struct Case {
    r3dV p;
    int in;
  } cases[] = {{{2, 2, 2}, 1},     {{1, 1, 1}, 1},     {{3.0005f, 4, 5}, 1},
               {{3.01f, 2, 2}, 0}, {{0.99f, 2, 2}, 0}, {{2, 2, 5.1f}, 0}};
  for (const Case& k : cases) EXPECT_EQ(r3dOBoxHasPoint(&k.p, &box), k.in);
}

TEST(Matrix2D, RotationAndInverse) {
  r2dM m, inv;
  r2dMRotation(&m, 30);
  // Elements 6 and 7 are the translation row of the row-vector 3x3 form.
  m.m[6] = 5;
  m.m[7] = -2;
  ASSERT_EQ(r2dMInverse(&m, &inv), 1);
  // p (x, y, 1) through m, then through the inverse.
  const float px = 3, py = 4;
  const float qx = px * m.m[0] + py * m.m[3] + m.m[6], qy = px * m.m[1] + py * m.m[4] + m.m[7];
  EXPECT_NEAR(qx * inv.m[0] + qy * inv.m[3] + inv.m[6], px, 1e-4f);
  EXPECT_NEAR(qx * inv.m[1] + qy * inv.m[4] + inv.m[7], py, 1e-4f);
  // The second row is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0.
  r2dM flat = {{1, 2, 0, 2, 4, 0, 0, 0, 1}};
  EXPECT_EQ(r2dMInverse(&flat, &inv), 0);
}

// ---- Quaternions -----------------------------------------------------------

TEST(Quaternion, MatrixRoundTrips) {
  // At a half turn w is 0 and the axis must be recovered from the other components, so each
  // coordinate axis is tried. At 270 degrees w is negative and the way back may yield -q, which
  // NearQ accepts. The axes are all unit length.
  struct Case {
    float deg;
    r3dV axis;
  } cases[] = {{0, {1, 0, 0}},   {90, {0, 1, 0}},           {180, {1, 0, 0}},       {180, {0, 1, 0}},
               {180, {0, 0, 1}}, {179.9f, {0.6f, 0, 0.8f}}, {-33, {0, 0.6f, 0.8f}}, {270, {0.48f, 0.6f, 0.64f}}};
  for (const Case& c : cases) {
    r3dQ q, back;
    r3dM m;
    r3dQFromAxisAngle(c.deg, &c.axis, &q);
    r3dQToMatrix(&q, &m);
    r3dMRotToQuat(&m, &back);
    EXPECT_TRUE(NearQ(back, q)) << c.deg;
    // The matrix turns the axis onto itself.
    r3dV a;
    r3dMTransformDir(&c.axis, &a, &m);
    EXPECT_TRUE(NearV(a, c.axis));
  }
  r3dQ q;
  const r3dM half = Rot(0, 180);
  r3dMRotToQuat(&half, &q);
  // Components are listed w, x, y, z: a half turn about X has w = cos 90 = 0 and x = sin 90 = 1.
  EXPECT_TRUE(NearQ(q, {0, 1, 0, 0}));
}

// Ties the sign of quaternion angles to that of the matrix builders; a transposed r3dQToMatrix
// would fail here.
TEST(Quaternion, AxisQuaternionMatchesAxisRotation) {
  const r3dV axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    r3dQ q;
    r3dM m;
    r3dQFromAxisAngle(37, &axes[i], &q);
    r3dQToMatrix(&q, &m);
    EXPECT_TRUE(NearM(m, Rot(i, 37))) << i;
  }
}

TEST(Quaternion, NonUnitToMatrix) {
  r3dM m;
  // Length does not matter to the conversion, and a zero quaternion gives the identity instead of
  // dividing by zero. Normalising zero likewise leaves w at 0.
  const r3dQ two{2, 0, 0, 0}, zero{0, 0, 0, 0};
  r3dQToMatrix(&two, &m);
  EXPECT_TRUE(NearM(m, r3dMIdentity, 0));
  r3dQToMatrix(&zero, &m);
  EXPECT_TRUE(NearM(m, r3dMIdentity, 0));
  r3dQ q{0, 0, 0, 0};
  r3dQNormalize(&q);
  EXPECT_EQ(q.w, 0.0f);
}

TEST(Quaternion, ProductComposesTurns) {
  const r3dV ax{0.6f, 0, 0.8f}, ay{0, 1, 0};
  r3dQ a, b, ab;
  r3dQFromAxisAngle(40, &ax, &a);
  r3dQFromAxisAngle(-70, &ay, &b);
  // Quaternion products read right to left and matrix products left to right, which is why the
  // factors are swapped in the comparison.
  r3dQMultiply(&a, &b, &ab);
  r3dM ma, mb, mab;
  r3dQToMatrix(&a, &ma);
  r3dQToMatrix(&b, &mb);
  r3dQToMatrix(&ab, &mab);
  EXPECT_TRUE(NearM(mab, Mul(mb, ma)));  // a b turns by b first, then by a
}

TEST(Quaternion, SlerpEnds) {
  const r3dV axis{0, 0.6f, 0.8f};
  r3dQ a, b, out;
  r3dQFromAxisAngle(20, &axis, &a);
  r3dQFromAxisAngle(110, &axis, &b);
  r3dQSlerp(&a, &b, 0, &out);
  EXPECT_TRUE(NearQ(out, a));
  r3dQSlerp(&a, &b, 1, &out);
  EXPECT_TRUE(NearQ(out, b));
  r3dQ half;
  // Both ends share an axis, so the midpoint is simply the mean angle, (20 + 110) / 2 = 65.
  r3dQFromAxisAngle(65, &axis, &half);
  r3dQSlerp(&a, &b, 0.5f, &out);
  EXPECT_TRUE(NearQ(out, half));
  // q and -q: the shorter arc makes them equal.
  r3dQ neg;
  r3dQScaleTo(&a, -1, &neg);
  r3dQSlerp(&a, &neg, 0.5f, &out);
  EXPECT_NEAR(out.w, a.w, 1e-5f);
  EXPECT_NEAR(out.z, a.z, 1e-5f);
  // Near-equal quaternions blend linearly.
  r3dQSlerpRaw(&a, &a, 0.3f, &out);
  EXPECT_NEAR(out.y, a.y, 1e-6f);
}

TEST(Quaternion, SlerpRawOfOpposites) {
  const r3dQ a{1, 0, 0, 0}, b{-1, 0, 0, 0};
  r3dQ out;
  // Unlike r3dQSlerp, the raw form does not flip one end to take the shorter arc. The halfway
  // result between these opposites has length of about 0.707, so it is not a unit quaternion.
  r3dQSlerpRaw(&a, &b, 0.5f, &out);
  EXPECT_NEAR(out.w, 0, 1e-6f);
  EXPECT_NEAR(out.x, 0, 1e-6f);
  EXPECT_NEAR(out.y, 0, 1e-6f);
  EXPECT_NEAR(out.z, -0.70710677f, 1e-5f);
}

TEST(Quaternion, MatrixInterpolation) {
  r3dM out;
  const r3dM a = Rot(1, 0), b = Rot(1, 90);
  r3dMInterpolate(&a, &b, 0.5f, &out);
  EXPECT_TRUE(NearM(out, Rot(1, 45)));
  r3dM s, l;
  // The short way from 0 to 90 passes 45 at the middle. The long way covers -270 degrees, so its
  // middle is -135, which is 45 - 180.
  r3dMInterpolateArcs(&a, &b, 0.5f, &s, &l);
  EXPECT_TRUE(NearM(s, Rot(1, 45)));
  EXPECT_TRUE(NearM(l, Rot(1, 45 - 180)));
}

TEST(Quaternion, TRSInterpolation) {
  const r3dM a = Compose(0, 0, 0, 0, 0, 0, 1, 1, 1), b = Compose(10, 0, 0, 0, 90, 0, 3, 3, 3);
  r3dM out;
  r3dMInterpolateTRS(&a, &b, 0.5f, &out);
  float sx, sy, sz;
  r3dMGetScale(&out, &sx, &sy, &sz);
  EXPECT_NEAR(sx, 2, 1e-4f);
  EXPECT_NEAR(sy, 2, 1e-4f);
  EXPECT_NEAR(sz, 2, 1e-4f);
  // Position, angle and scale are blended separately: 10 halves to 5, 90 to 45, and the scale
  // between 1 and 3 is 2. Blending the matrix elements directly would shrink the turned axes.
  EXPECT_TRUE(NearM(out, Compose(5, 0, 0, 0, 45, 0, 2, 2, 2)));
  const r3dM c = Compose(1, 2, 3, 10, 20, 30, 2, 3, 4);
  r3dMInterpolateTRS(&c, &b, 0, &out);
  EXPECT_TRUE(NearM(out, c));
}

TEST(Quaternion, QuaternionOfScaledMatrix) {
  const r3dM m = Compose(4, 5, 6, 10, 20, 30, 2, 3, 4), u = Compose(0, 0, 0, 10, 20, 30);
  r3dQ a, b;
  // r3dMToQuat copes with scale; r3dMRotToQuat is given the unscaled twin as reference.
  r3dMToQuat(&m, &a);
  r3dMRotToQuat(&u, &b);
  EXPECT_TRUE(NearQ(a, b));
  r3dV pos;
  r3dMToPosQuat(&u, &pos, &a);
  EXPECT_TRUE(NearQ(a, b));
}

TEST(Quaternion, AxisRotationThroughPoint) {
  const r3dV point{1, 0, 0}, axis{0, 1, 0};
  r3dM m;
  r3dMAxisRotation(&point, &axis, 180, &m);
  // The axis is the vertical line through x = 1, so a half turn carries the origin to x = 2, and a
  // point on that line stays put at any height.
  EXPECT_TRUE(NearV(Xform(m, {0, 0, 0}), {2, 0, 0}));
  EXPECT_TRUE(NearV(Xform(m, {1, 5, 0}), {1, 5, 0}));
}

// ---- Library start ---------------------------------------------------------

TEST(Tables, ReferenceCountedStart) {
  // The count must be 0 on entry, or the tables would outlive the second r3dTerm and the null
  // checks would fail.
  ASSERT_EQ(r3dInit(), 1);
  float* cosTable = r3dTableCos;
  ASSERT_NE(cosTable, nullptr);
  ASSERT_EQ(r3dInit(), 1);
  EXPECT_EQ(r3dTableCos, cosTable);
  // Takes the count from 2 to 1, so the tables have to survive.
  r3dTerm();
  ASSERT_NE(r3dTableCos, nullptr);
  // The index is in tenths of a degree: 600 is 60 degrees and 300 is 30.
  EXPECT_NEAR(r3dTableCos[600], 0.5f, 1e-6f);
  EXPECT_NEAR(r3dTableSin[300], 0.5f, 1e-6f);
  EXPECT_TRUE(std::isfinite(r3dTableTan[900]));
  // The angle nearest to 90 degrees in single precision lies just past pi/2, where the tangent is
  // hugely negative, hence the fabs.
  EXPECT_GT(std::fabs(r3dTableTan[900]), 1e6f);
  EXPECT_NEAR(r3dTableACos[0], 1.5707964f, 1e-7f);
  EXPECT_EQ(r3dTableACos[30000], 0.0f);
  // The last matching call frees the tables and clears the pointers.
  r3dTerm();
  EXPECT_EQ(r3dTableCos, nullptr);
  EXPECT_EQ(r3dTableACos, nullptr);
  r3dTerm();  // unmatched: ignored
  // A fresh start works after a full stop, and the closing r3dTerm leaves the count at 0 for
  // whatever runs next.
  ASSERT_EQ(r3dInit(), 1);
  r3dTerm();
}

}  // namespace
