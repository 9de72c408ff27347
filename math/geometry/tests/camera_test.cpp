// Camera set-up, placement, project/unproject round trips, interpolation,
// sphere culling, and view frustum tests of boxes, oriented boxes and prisms.
#include <cmath>

#include "math/geometry/tests/geo_test_util.h"

namespace {

constexpr float DEG = 0.017453292f;

r3dV row3(const r3dM& m, int r) { return v3(m.m[r * 4], m.m[r * 4 + 1], m.m[r * 4 + 2]); }

}  // namespace

TEST(Camera, Defaults) {
  r3dCamera* c = r3dCameraCreate();
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(c->fovH, 80 * DEG, 1e-6f);
  // 2 atan(tan 40 x 0.75): 64.37 degrees.
  EXPECT_NEAR(c->fovV / DEG, 64.3666f, 0.001f);
  EXPECT_NEAR(c->windowX, -0.8391f, 1e-4f);
  EXPECT_NEAR(c->windowW, 1.6782f, 1e-4f);
  EXPECT_EQ(c->window.count, 4);
  EXPECT_NEAR(c->window.v[2].x, 0.8391f, 1e-4f);
  EXPECT_EQ(c->viewportW, 640);
  EXPECT_EQ(c->viewportH, 480);
  EXPECT_NEAR(c->scaleX, 381.4f, 0.05f);
  EXPECT_NEAR(c->scaleY, 381.4f, 0.05f);
  EXPECT_EQ(c->flags, R3D_CAMERA_PERSPECTIVE);
  EXPECT_EQ(c->nearDist, 1);
  EXPECT_EQ(c->farDist, 100000);
  r3dV dir;
  r3dCameraGetDir(c, &dir);
  EXPECT_TRUE(NearV(dir, v3(0, 0, -1), 0));
  r3dCameraDestroy(c);
}

TEST(Camera, FieldOfViewWindowAndViewport) {
  r3dCamera c;
  r3dCameraInit(&c);
  r3dCameraSetFOVV(&c, 60, 0.5f);
  EXPECT_NEAR(c.fovV, 60 * DEG, 1e-6f);
  EXPECT_NEAR(std::tan(c.fovH / 2), std::tan(30 * DEG) / 0.5f, 1e-5f);
  EXPECT_NEAR(c.sinHalfV, 0.5f, 1e-6f);
  r3dCameraSetViewDist(&c, 2);
  EXPECT_NEAR(c.windowH, 4 * std::tan(30 * DEG), 1e-5f);
  EXPECT_NEAR(c.windowY, -c.windowH / 2, 1e-6f);
  r3dCameraSetWindow(&c, 0, 0, 2, 1);
  r3dCameraSetViewport(&c, 10, 20, 200, 100);
  EXPECT_EQ(c.scaleX, 100);
  EXPECT_EQ(c.scaleY, 100);
  EXPECT_EQ(c.window.v[2].x, 2);
  EXPECT_EQ(c.window.v[3].y, 1);
  r3dCameraSetNear(&c, 0.5f);
  r3dCameraSetFar(&c, 50);
  EXPECT_EQ(c.nearDist, 0.5f);
  EXPECT_EQ(c.farDist, 50);
}

TEST(Camera, PlacementOperations) {
  r3dCamera c;
  r3dCameraInit(&c);
  r3dCameraMoveZ(&c, 5);  // backwards: the default view direction is -Z
  EXPECT_TRUE(NearV(row3(c.matrix, 3), v3(0, 0, 5)));
  r3dCameraMoveX(&c, 1);
  r3dCameraMoveY(&c, 2);
  EXPECT_TRUE(NearV(row3(c.matrix, 3), v3(1, 2, 5)));
  r3dCameraYaw(&c, 90);
  EXPECT_TRUE(NearV(row3(c.matrix, 2), v3(-1, 0, 0)));
  EXPECT_TRUE(NearV(row3(c.matrix, 3), v3(1, 2, 5)));
  r3dCameraPitch(&c, 30);
  r3dCameraLevel(&c);
  EXPECT_TRUE(NearV(row3(c.matrix, 1), v3(0, 1, 0)));
  EXPECT_TRUE(NearV(row3(c.matrix, 2), v3(-1, 0, 0)));

  r3dV up = v3(0, 1, 0);
  r3dCameraSetDir(&c, &up);
  EXPECT_TRUE(NearV(row3(c.matrix, 1), v3(1, 0, 0)));
  EXPECT_TRUE(NearV(row3(c.matrix, 0), v3(0, 0, -1)));  // X = Z x Y

  r3dV target = v3(1, 2, 15);
  r3dCameraLookAt(&c, &target);
  EXPECT_TRUE(NearV(row3(c.matrix, 2), v3(0, 0, 1)));
  // The frame stays left-handed: X = Z x Y.
  r3dV x = row3(c.matrix, 0), y = row3(c.matrix, 1), z = row3(c.matrix, 2);
  EXPECT_TRUE(NearV(x, v3(z.y * y.z - z.z * y.y, z.z * y.x - z.x * y.z, z.x * y.y - z.y * y.x)));

  r3dV pos = v3(3, 4, 5), dir = v3(1, 0, 0), upish = v3(0.5f, 2, 0);
  r3dCameraSetPosDirUp(&c, &pos, &dir, &upish);
  EXPECT_TRUE(NearV(row3(c.matrix, 1), v3(0, 1, 0)));
  EXPECT_TRUE(NearV(row3(c.matrix, 3), pos));
  r3dCameraSetPosition(&c, 0, 0, 0);
  EXPECT_TRUE(NearV(row3(c.matrix, 3), v3(0, 0, 0)));

  r3dM shift;
  r3dMComposeTRS(0, 0, 7, 0, 0, 0, 1, 1, 1, &shift);
  r3dCameraSetMatrix(&c, &shift, 2);  // global: world translation
  EXPECT_TRUE(NearV(row3(c.matrix, 3), v3(0, 0, 7)));
  r3dCameraSetMatrix(&c, &shift, 0);
  EXPECT_TRUE(NearV(row3(c.matrix, 2), v3(0, 0, 1)));
  // The frame is passed as position, Y, X, Z and lands as rows X, Y, Z, position.
  r3dV fp = v3(1, 2, 3), fx = v3(0, 0, 1), fy = v3(0, 1, 0), fz = v3(-1, 0, 0);
  r3dCameraSetFrame(&c, &fp, &fy, &fx, &fz);
  EXPECT_TRUE(NearV(row3(c.matrix, 0), fx, 0));
  EXPECT_TRUE(NearV(row3(c.matrix, 1), fy, 0));
  EXPECT_TRUE(NearV(row3(c.matrix, 2), fz, 0));
  EXPECT_TRUE(NearV(row3(c.matrix, 3), fp, 0));
  // Mode 1 (m x camera) moves along the camera's own axes: +Z local is world -X.
  r3dCameraSetMatrix(&c, &shift, 1);
  EXPECT_TRUE(NearV(row3(c.matrix, 3), v3(-6, 2, 3)));
  // The inverse always matches the matrix.
  r3dM prod;
  r3dMMultiply(&c.matrix, &c.inverse, &prod);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(prod.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;
}

TEST(Camera, ProjectUnprojectRoundTrips) {
  r3dCamera c;
  r3dCameraInit(&c);
  r3dV pos = v3(2, 1, 10), dir = v3(0, 0, -1);
  r3dV upv = v3(0, 1, 0);
  r3dCameraSetPosDirUp(&c, &pos, &dir, &upv);
  const r3dV world[] = {v3(2, 1, 0), v3(3, -1, 4), v3(-5, 2.5f, -20), v3(2.1f, 1.2f, 9)};
  // The plane z = 0 in camera space terms is the far wall of each point.
  for (const r3dV& w : world) {
    r3dV view;
    r3dCameraToView(&c, &w, &view);
    ASSERT_GT(view.z, 0);
    r2dV screen;
    r3dCameraProject(&c, &view, &screen);
    r3dPOLY plane = makePoly({v3(0, 0, view.z), v3(1, 0, view.z), v3(1, 1, view.z)});
    r3dV facing = v3(0, 0, -1), back;
    int32_t n = -1;
    ASSERT_EQ(r3dCameraUnprojectToPlane(&c, 1, &screen, &plane, &n, &back, &facing, 0), 1);
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(NearV(back, view, 1e-3f));
    r3dV again;
    r3dMTransformPoint(&back, &again, &c.matrix);
    EXPECT_TRUE(NearV(again, w, 1e-3f));
  }
  // The plane's own normal, flipped to face the camera, gives the same.
  r2dV pts[2] = {v2(0.1f, 0.2f), v2(-0.3f, 0.05f)};
  r3dPOLY wall = makePoly({v3(0, 0, 5), v3(1, 0, 5), v3(1, 1, 5)});  // normal +Z (away)
  r3dV out[2];
  int32_t n = -1;
  ASSERT_EQ(r3dCameraUnprojectToPoly(&c, 2, pts, &wall, &n, out, 1), 1);
  EXPECT_TRUE(NearV(out[0], v3(0.5f, 1, 5)));
  n = -1;
  EXPECT_EQ(r3dCameraUnprojectToPoly(&c, 2, pts, &wall, &n, out, 0), 0);  // the back face misses
  EXPECT_EQ(n, -1);
  // Parallel rays.
  r3dV facing = v3(0, 0, -1);
  ASSERT_EQ(r3dCameraUnprojectList(&c, 2, pts, &wall, &n, out, &facing, 0), 1);
  EXPECT_TRUE(NearV(out[1], v3(-0.3f, 0.05f, 5)));

  // z = 0 multiplies instead of dividing; parallel projection scales only.
  r3dV flat = v3(0.5f, 0.25f, 0);
  r2dV s;
  r3dCameraProject(&c, &flat, &s);
  EXPECT_FLOAT_EQ(s.x, 500000.0f);
  c.flags = 0;
  r3dV deep = v3(0.5f, 0.25f, 40);
  r3dCameraProject(&c, &deep, &s);
  EXPECT_FLOAT_EQ(s.x, 0.5f);

  r3dV list[3] = {v3(2, 1, 9), v3(2, 1, 8), v3(0, 0, 0)}, vl[3];
  int32_t vn = 0;
  r3dCameraToViewList(&c, 3, list, &vn, vl);
  EXPECT_EQ(vn, 3);
  EXPECT_TRUE(NearV(vl[1], v3(0, 0, 2)));
  r2dV xy[3];
  r3dCameraProjectListXY(&c, 3, vl, &vn, xy);
  EXPECT_EQ(xy[2].x, vl[2].x);
  r3dV d = v3(0, 0, -1), vd;
  r3dCameraToViewDir(&c, &d, &vd);
  EXPECT_TRUE(NearV(vd, v3(0, 0, 1)));
}

TEST(Camera, Interpolate) {
  // Camera frames are left-handed (X = Z x Y).
  r3dM a, b, out;
  r3dV p0 = v3(0, 0, 0), x0 = v3(1, 0, 0), y0 = v3(0, 1, 0), z0 = v3(0, 0, -1);
  r3dV p1 = v3(10, 0, 0), x1 = v3(0, 0, 1), z1 = v3(1, 0, 0);
  r3dMSetFrame(&p0, &x0, &y0, &z0, &a);
  r3dMSetFrame(&p1, &x1, &y0, &z1, &b);
  r3dCameraInterpolate(&a, &b, 1, 0, &out);  // b = 0, a > 0: the second matrix
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(out.m[i], b.m[i], 1e-5f) << i;
  r3dCameraInterpolate(&a, &b, 0, 0, &out);  // no fraction: the first
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(out.m[i], a.m[i], 1e-5f) << i;
  r3dCameraInterpolate(&a, &b, 1, 2, &out);
  EXPECT_TRUE(NearV(row3(out, 3), v3(5, 0, 0)));
  EXPECT_TRUE(NearV(row3(out, 2), v3(0.7071068f, 0, -0.7071068f)));
  EXPECT_TRUE(NearV(row3(out, 1), v3(0, 1, 0)));
  r3dCameraInterpolate(&a, &b, 5, 2, &out);  // clamped to 1
  EXPECT_TRUE(NearV(row3(out, 3), v3(10, 0, 0)));
}

TEST(Camera, CullSphere) {
  r3dCamera c;
  r3dCameraInit(&c);
  struct Case {
    const char* what;
    r3dV centre;
    float r;
    int want;
  };
  const Case cases[] = {
      {"ahead", v3(0, 0, -10), 1, 0},
      {"behind", v3(0, 0, 10), 1, 1},
      {"straddling the near distance", v3(0, 0, -0.5f), 1, 0},
      {"far to the side", v3(100, 0, -10), 1, 1},
      {"beside but large", v3(12, 0, -10), 5, 0},
      {"inside horizontally, far above: not asked", v3(0, 1000, -10), 1, 0},
      {"beyond the far distance", v3(0, 0, -1e6f), 1, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(r3dCameraCullSphere(&c, nullptr, &k.centre, k.r), k.want) << k.what;
  // Overlapping the horizontal edge of the view, far above it: the vertical test decides.
  r3dV high = v3(12, 100, -10);
  EXPECT_EQ(r3dCameraCullSphere(&c, nullptr, &high, 5), 1);
}

TEST(Frustum, BuildAndTestBoxes) {
  r3dCamera c;
  r3dCameraInit(&c);
  r3dFrustum f;
  r3dFrustumFromCamera(&c, &f);
  EXPECT_NEAR(f.cornerDist, std::sqrt(1 + 0.8391f * 0.8391f + 0.6293f * 0.6293f), 1e-3f);
  EXPECT_NEAR(f.d[4], -1.0f, 1e-5f);  // the fifth plane at the projection distance
  EXPECT_TRUE(NearV(f.normal[4], v3(0, 0, 1)));
  // Side normals point out of the volume.
  r3dV inside = v3(0, 0, -10);
  for (int i = 0; i < 4; ++i) {
    float s = f.normal[i].x * inside.x + f.normal[i].y * inside.y + f.normal[i].z * inside.z;
    EXPECT_LT(s, 0) << i;
  }
  struct Case {
    const char* what;
    BBOX box;
    int want;
  };
  const Case cases[] = {
      {"behind", BBOX{-1, -1, 2, 1, 1, 4}, 1},
      {"around the eye, small", BBOX{-0.4f, -0.4f, -0.4f, 0.4f, 0.4f, 0.4f}, 1},
      {"small, well inside", BBOX{-0.5f, -0.5f, -10.5f, 0.5f, 0.5f, -9.5f}, -1},
      {"crossing a side", BBOX{5, -0.5f, -10.5f, 20, 0.5f, -9.5f}, 0},
      {"beside, outside", BBOX{30, -1, -11, 32, 1, -9}, 1},
      {"beyond the far distance", BBOX{-1, -1, -200001, 1, 1, -199999}, -1},
  };
  for (const Case& k : cases) EXPECT_EQ(r3dFrustumTestBBox(&c, &f, &k.box), k.want) << k.what;
  BBOX aroundLarge{-3, -3, -3, 3, 3, 3};
  EXPECT_NE(r3dFrustumTestBBox(&c, &f, &aroundLarge), 1);

  // The same boxes as oriented boxes and as prisms.
  for (const Case& k : cases) {
    const BBOX& b = k.box;
    r3dOBOX ob{v3(b.minx, b.miny, b.minz), v3(b.maxx - b.minx, 0, 0), v3(0, b.maxy - b.miny, 0),
               v3(0, 0, b.maxz - b.minz)};
    EXPECT_EQ(r3dFrustumTestOBox(&c, &f, &ob), k.want) << k.what;
    BPRIZM p{};
    p.count = 4;
    p.c[0] = v2(b.minx, b.minz);
    p.c[1] = v2(b.maxx, b.minz);
    p.c[2] = v2(b.maxx, b.maxz);
    p.c[3] = v2(b.minx, b.maxz);
    p.ymin = b.miny;
    p.ymax = b.maxy;
    EXPECT_EQ(r3dFrustumTestBPrizm(&c, &f, &p), k.want) << k.what;
  }
  // A turned oriented box far outside is still rejected.
  r3dOBOX turned{v3(40, 0, -10), v3(1, 1, 0), v3(-1, 1, 0), v3(0, 0, 1)};
  EXPECT_EQ(r3dFrustumTestOBox(&c, &f, &turned), 1);
}

TEST(Frustum, PlaneAndAxisPrimitives) {
  r3dCamera c;
  r3dCameraInit(&c);
  r3dFrustum f;
  r3dFrustumFromCamera(&c, &f);
  r3dV centre = v3(0, 0, -10);
  r3dV half[3] = {v3(1, 0, 0), v3(0, 1, 0), v3(0, 0, 1)};
  EXPECT_EQ(r3dFrustumPlaneBBox(&f, 4, &centre, half), -1);
  r3dV behind = v3(0, 0, 5);
  EXPECT_EQ(r3dFrustumPlaneBox(&f, 4, &behind, half), 1);
  // A degenerate axis (half-axis parallel to a plane normal) never rejects.
  r3dV zero = v3(0, 0, 0);
  EXPECT_EQ(r3dFrustumAxisBBox(&zero, &behind, half, &f.apex, f.corner, f.cornerDist), -1);
  EXPECT_EQ(r3dFrustumAxisBox(&zero, &behind, half, &f.apex, f.corner, f.cornerDist), -1);
  // The view axis: the pyramid starts at the window and runs to infinity.
  r3dV ahead = v3(0, 0, -1);
  EXPECT_EQ(r3dFrustumAxisBox(&ahead, &behind, half, &f.apex, f.corner, f.cornerDist), 1);
  EXPECT_EQ(r3dFrustumAxisBox(&ahead, &centre, half, &f.apex, f.corner, f.cornerDist), -1);
  // An axis across the view: corners on both sides, so no separation.
  r3dV across = v3(1, 0, 0);
  EXPECT_EQ(r3dFrustumAxisBox(&across, &behind, half, &f.apex, f.corner, f.cornerDist), -1);
}
