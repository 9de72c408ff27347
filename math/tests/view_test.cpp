/*
 * Pushes chosen points through the left-handed view and projection matrices and compares where
 * they land with values worked out by hand. The look-at cases use r3dMTransformPoint, while the
 * projection cases go through project, which carries w and divides by it. Builders must return 1
 * on good input and 0 on degenerate input. The tests share no state, so their order does not
 * matter.
 */
#include "math/r3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Projects a point and divides by w.
void project(const r3dM& m, float x, float y, float z, float out[3]) {
  float in[4] = {x, y, z, 1.0f}, h[4];
  r3dMTransformVec4(in, h, &m);
  // ASSERT_NE leaves only this helper, so after a zero w the caller goes on with out as it was.
  ASSERT_NE(h[3], 0.0f);
  for (int i = 0; i < 3; ++i) out[i] = h[i] / h[3];
}

}  // namespace

TEST(ViewMatrices, LookAtMapsEyeToOriginAndTargetOntoPlusZ) {
  struct Case {
    r3dV eye, target, up;
    r3dV probe, expected;  // a point in world space and where the view puts it
  } cases[] = {
      // Looking along +z from (1,2,3): world +x is view right.
      {{1, 2, 3}, {1, 2, 10}, {0, 1, 0}, {2, 2, 3}, {1, 0, 0}},
      {{1, 2, 3}, {1, 2, 10}, {0, 1, 0}, {1, 2, 10}, {0, 0, 7}},
      {{1, 2, 3}, {1, 2, 10}, {0, 1, 0}, {1, 5, 3}, {0, 3, 0}},
      // Looking along +x: world -z is view right in a left-handed frame.
      {{0, 0, 0}, {5, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 0, 0}},
      {{0, 0, 0}, {5, 0, 0}, {0, 1, 0}, {3, 0, 0}, {0, 0, 3}},
  };
  for (const Case& c : cases) {
    r3dM m;
    ASSERT_EQ(r3dMLookAtLH(&c.eye, &c.target, &c.up, &m), 1);
    r3dV p;
    r3dMTransformPoint(&c.probe, &p, &m);
    EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(p.z, c.expected.z, 1e-5f);
  }
  // Starts from known values, so a refused call that still wrote its output would show.
  r3dM untouched = r3dMIdentity;
  r3dV a{1, 1, 1}, up{0, 1, 0}, above{1, 5, 1};
  EXPECT_EQ(r3dMLookAtLH(&a, &a, &up, &untouched), 0);      // eye on the target
  EXPECT_EQ(r3dMLookAtLH(&a, &above, &up, &untouched), 0);  // up along the view
  for (int i = 0; i < 16; ++i) EXPECT_EQ(untouched.m[i], r3dMIdentity.m[i]);
}

TEST(ViewMatrices, PerspectiveMapsTheFrustumToTheUnitBoxAndNegativeAspectMirrors) {
  const float fov = 1.0f, aspect = 4.0f / 3.0f, zn = 0.5f, zf = 100.0f;
  // Half the view height at depth 1, so at depth 10 the top edge lies at 10 * t.
  const float t = std::tan(fov * 0.5f);
  // A negative aspect must flip x alone: the same corner gives x = -1 while y stays 1.
  for (float sign : {1.0f, -1.0f}) {
    r3dM m;
    ASSERT_EQ(r3dMPerspectiveFovLH(fov, sign * aspect, zn, zf, &m), 1);
    float p[3];
    project(m, 0, 0, zn, p);
    EXPECT_NEAR(p[2], 0.0f, 1e-6f);
    project(m, 0, 0, zf, p);
    EXPECT_NEAR(p[2], 1.0f, 1e-5f);
    // Top-right corner of the view at depth 10.
    project(m, t * 10 * aspect, t * 10, 10, p);
    EXPECT_NEAR(p[0], sign, 1e-5f);
    EXPECT_NEAR(p[1], 1.0f, 1e-5f);
  }
  r3dM m;
  // A zero aspect, a zero angle and equal planes each leave a scale without a finite value.
  EXPECT_EQ(r3dMPerspectiveFovLH(fov, 0.0f, zn, zf, &m), 0);
  EXPECT_EQ(r3dMPerspectiveFovLH(0.0f, aspect, zn, zf, &m), 0);
  EXPECT_EQ(r3dMPerspectiveFovLH(fov, aspect, zn, zn, &m), 0);
}

TEST(ViewMatrices, OrthoMapsTheBoxAndTransposeRoundTrips) {
  r3dM m;
  // A box 8 wide and 6 high spans x from -4 to 4 and y from -3 to 3; depths 1 to 11 map to 0 to 1.
  ASSERT_EQ(r3dMOrthoLH(8, 6, 1, 11, &m), 1);
  float p[3];
  project(m, 4, 3, 1, p);
  EXPECT_NEAR(p[0], 1.0f, 1e-6f);
  EXPECT_NEAR(p[1], 1.0f, 1e-6f);
  EXPECT_NEAR(p[2], 0.0f, 1e-6f);
  project(m, -4, -3, 11, p);
  EXPECT_NEAR(p[0], -1.0f, 1e-6f);
  EXPECT_NEAR(p[1], -1.0f, 1e-6f);
  EXPECT_NEAR(p[2], 1.0f, 1e-6f);
  EXPECT_EQ(r3dMOrthoLH(0, 6, 1, 11, &m), 0);

  r3dM a, t, back;
  // Distinct values make a misplaced element visible: index 1 must trade with 4, and 3 with 12.
  for (int i = 0; i < 16; ++i) a.m[i] = static_cast<float>(i);
  r3dMTranspose(&a, &t);
  EXPECT_EQ(t.m[1], 4.0f);
  EXPECT_EQ(t.m[12], 3.0f);
  r3dMTranspose(&t, &back);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(back.m[i], a.m[i]);
  r3dMTranspose(&a, &a);  // in place
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.m[i], t.m[i]);
}
