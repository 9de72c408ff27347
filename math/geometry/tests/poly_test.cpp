// Polygon tests and clipping: rays against planes, points in polygons,
// circles, plane, rectangle and depth clipping (including polygons that grow
// and polygons that would not fit), and the small vector functions.
#include <cmath>
#include <string>

#include "math/geometry/tests/geo_test_util.h"

namespace {

std::string g_warning;
int _captureWarning(const char* text) {
  g_warning += text;
  return 1;
}

// Regular polygon of n vertices and the given radius in the XY plane (CCW).
r2dPOLY regular2(int n, float radius) {
  r2dPOLY p{};
  for (int i = 0; i < n; ++i) {
    float a = static_cast<float>(i) * 6.2831853f / static_cast<float>(n);
    p.v[p.count++] = v2(radius * std::cos(a), radius * std::sin(a));
  }
  return p;
}

}  // namespace

TEST(RayPlane, FrontSideOnly) {
  r3dPOLY sq = unitSquareXZ();
  r3dV n = v3(0, 1, 0), hit;
  float dist = -1;
  r3dV onPlane = v3(0.5f, 0, 0.5f), down = v3(0, -1, 0), up = v3(0, 1, 0);
  // Starting on the plane and moving against the normal: hit at the start.
  ASSERT_EQ(r3dIntersectRayPlane(&onPlane, &down, &sq, &hit, &n, &dist), 1);
  EXPECT_TRUE(NearV(hit, onPlane, 0));
  EXPECT_EQ(dist, 0.0f);
  EXPECT_EQ(r3dIntersectRayPolyN(&onPlane, &up, &sq, &hit, &n), 0);
  r3dV above = v3(3, 2, 3), slow = v3(0, -0.5f, 0);
  ASSERT_EQ(r3dIntersectRayPlanePN(&above, &slow, &sq.v[0], &n, &hit, &dist), 1);
  EXPECT_TRUE(NearV(hit, v3(3, 0, 3)));
  EXPECT_FLOAT_EQ(dist, 4.0f);  // in units of the direction's length
  r3dV below = v3(0, -2, 0);
  EXPECT_EQ(r3dIntersectRayPoly(&below, &down, &sq, nullptr), 0);  // behind the plane
  EXPECT_EQ(r3dIntersectRayPoly(&above, &down, &sq, nullptr), 1);
  r3dV sideways = v3(1, 0, 0);
  EXPECT_EQ(r3dIntersectRayPoly(&above, &sideways, &sq, nullptr), 0);  // parallel
}

TEST(SegPolyCross, TwoSidedSegmentTable) {
  r3dPOLY sq = unitSquareXZ();
  r3dV n = v3(0, 1, 0);
  struct Case {
    const char* what;
    r3dV a, b;
    int want;
    r3dV hit;
  };
  const Case cases[] = {
      {"down through", v3(0.5f, 1, 0.5f), v3(0.5f, -1, 0.5f), 1, v3(0.5f, 0, 0.5f)},
      {"up through (two-sided)", v3(0.25f, -1, 0.5f), v3(0.25f, 3, 0.5f), 1, v3(0.25f, 0, 0.5f)},
      {"stops short", v3(0.5f, 2, 0.5f), v3(0.5f, 1, 0.5f), 0, v3(0, 0, 0)},
      {"through the plane outside", v3(2, 1, 2), v3(2, -1, 2), 0, v3(0, 0, 0)},
      {"parallel", v3(0, 0.5f, 0), v3(1, 0.5f, 1), 0, v3(0, 0, 0)},
      {"a point on the polygon", v3(0.5f, 0, 0.5f), v3(0.5f, 0, 0.5f), 1, v3(0.5f, 0, 0.5f)},
      {"a point beside it", v3(2, 0, 0.5f), v3(2, 0, 0.5f), 0, v3(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r3dV hit;
    ASSERT_EQ(r3dIntersectSegPoly(&c.a, &c.b, &sq, &n, &hit), c.want);
    if (c.want) {
      EXPECT_TRUE(NearV(hit, c.hit));
    }
  }
}

TEST(PointInPoly, LineSideAndConvexTest) {
  r2dV a = v2(0, 0), b = v2(1, 0);
  r2dV left = v2(0.5f, 1), right = v2(0.5f, -1), on = v2(0.5f, 0);
  EXPECT_EQ(r2dLineSide(&left, &a, &b, 1e-6f), -1);
  EXPECT_EQ(r2dLineSide(&right, &a, &b, 1e-6f), 1);
  EXPECT_EQ(r2dLineSide(&on, &a, &b, 1e-6f), 0);
  r2dV near = v2(0.5f, -0.1f);
  EXPECT_EQ(r2dLineSide(&near, &a, &b, 0.2f), 0);  // tolerance on the cross product

  r2dPOLY ccw = makePoly2({v2(0, 0), v2(2, 0), v2(2, 2), v2(0, 2)});
  r2dPOLY cw = makePoly2({v2(0, 0), v2(0, 2), v2(2, 2), v2(2, 0)});
  struct Case {
    r2dV p;
    int want;
  };
  const Case cases[] = {{v2(1, 1), 1}, {v2(2, 1), 1}, {v2(0, 0), 1}, {v2(3, 1), 0}, {v2(1, -0.5f), 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(r2dPolyHasPoint(&ccw, &c.p, 1e-6f), c.want) << c.p.x << "," << c.p.y;
    EXPECT_EQ(r2dPolyHasPoint(&cw, &c.p, 1e-6f), c.want) << c.p.x << "," << c.p.y;
  }
}

TEST(PointInPoly, CrossingTestsAndTolerance) {
  r3dPOLY sq = unitSquareXZ();
  struct Case {
    const char* what;
    r3dV p;
    int want;
  };
  const Case cases[] = {
      {"inside", v3(0.5f, 7, 0.5f), 1},
      {"level with the lower ends", v3(0.5f, 0, 0), 1},
      {"level with the upper ends", v3(0.5f, 0, 1), 0},
      {"outside", v3(1.5f, 0, 0.5f), 0},
      {"just outside", v3(1.00001f, 0, 0.5f), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(r3dPolyHasPointXZ(&sq, &c.p), c.want) << c.what;
  r3dV justOut = v3(1.00001f, 0, 0.5f), far = v3(1.1f, 0, 0.5f), top = v3(0.5f, 0, 1);
  EXPECT_EQ(r3dPolyHasPointProjY(&sq, &justOut, 0.001f), 1);
  EXPECT_EQ(r3dPolyHasPointProjY(&sq, &top, 0.001f), 1);
  EXPECT_EQ(r3dPolyHasPointProjY(&sq, &far, 0.001f), 0);
  r3dPOLY empty{};
  EXPECT_EQ(r3dPolyHasPointXZ(&empty, &justOut), 0);

  // The projection follows the normal; |n.x| = |n.y| > |n.z| takes XZ.
  r3dPOLY wall = makePoly({v3(0, 0, 0), v3(0, 2, 0), v3(0, 2, 1), v3(0, 0, 1)});
  r3dV inWall = v3(5, 1, 0.5f), diag = v3(1, 1, 0);
  EXPECT_EQ(r3dPolyHasPoint(&wall, &inWall, 1e-6f), 1);  // YZ projection ignores x
  EXPECT_EQ(r3dPolyHasPointN(&wall, &inWall, &diag, 1e-6f), 0);
  r3dV inXZ = v3(0, 9, 0.5f);
  r3dPOLY slab = makePoly({v3(-1, 0, 0), v3(-1, 0, 1), v3(1, 0, 1), v3(1, 0, 0)});
  EXPECT_EQ(r3dPolyHasPointN(&slab, &inXZ, &diag, 1e-6f), 1);
  r3dPOLY xy = makePoly({v3(0, 0, 0), v3(1, 0, 0), v3(1, 1, 0), v3(0, 1, 0)});
  r3dV inXY = v3(0.5f, 0.5f, 4);
  EXPECT_EQ(r3dPolyHasPointProjZ(&xy, &inXY, 1e-6f), 1);
  EXPECT_EQ(r3dPolyHasPointProjX(&wall, &inWall, 1e-6f), 1);
}

TEST(PointInPoly, CircleAgainstPolygon) {
  r3dPOLY sq = unitSquareXZ();
  struct Case {
    const char* what;
    r3dV c;
    float r;
    int want;
  };
  const Case cases[] = {
      {"centre inside", v3(0.5f, 0, 0.5f), 0.1f, 1},
      {"touches an edge", v3(1.2f, 0, 0.5f), 0.3f, 1},
      {"short of an edge", v3(1.4f, 0, 0.5f), 0.3f, 0},
      {"covers a corner", v3(1.2f, 0, 1.2f), 0.3f, 1},
      {"far away", v3(10, 0, 10), 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(r2dPolyHitCircle(&sq, &c.c, c.r), c.want) << c.what;
  r3dV inside = v3(0.5f, 0, 0.5f);
  EXPECT_EQ(r2dPolyTouchCircle(&sq, &inside, 0.1f), 0);  // no vertex or edge within reach
}

TEST(Clip, PlaneClipsTable) {
  r3dPOLY sq = unitSquareXZ();
  r3dPOLY out{};
  out.count = -7;
  // Wholly kept, nothing kept, and a real cut.
  EXPECT_EQ(r3dPolyClipZ(-1, &sq, &out), -1);
  EXPECT_EQ(out.count, 4);
  out.count = -7;
  EXPECT_EQ(r3dPolyClipZ(2, &sq, &out), 1);
  EXPECT_EQ(out.count, -7);  // not written when nothing remains
  ASSERT_EQ(r3dPolyClipZ(0.5f, &sq, &out), 0);
  ASSERT_EQ(out.count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_GE(out.v[i].z, 0.5f);
  EXPECT_TRUE(NearV(out.v[0], v3(0, 0, 0.5f)));

  // A triangle touching the plane at one vertex keeps only that vertex.
  r3dPOLY tri = makePoly({v3(0, 0, 1), v3(1, 0, 0), v3(-1, 0, 0)});
  out.count = -7;
  EXPECT_EQ(r3dPolyClipZ(1, &tri, &out), 1);
  EXPECT_EQ(out.count, -7);

  // Cutting off one corner of a triangle grows it to four vertices.
  r3dPOLY big = makePoly({v3(0, 0, 0), v3(0, 4, 0), v3(4, 0, 0)});
  ASSERT_EQ(r3dPolyClipY(0, 1, &big, &out), 0);
  ASSERT_EQ(out.count, 4);
  // Kept vertices and crossings in walking order.
  const r3dV below[4] = {v3(0, 0, 0), v3(0, 1, 0), v3(3, 1, 0), v3(4, 0, 0)};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(NearV(out.v[i], below[i])) << i;
  ASSERT_EQ(r3dPolyClipY(1, 1, &big, &out), 0);
  EXPECT_EQ(out.count, 3);
  for (int i = 0; i < out.count; ++i) EXPECT_GE(out.v[i].y, 1.0f);
  // In place.
  r3dPOLY inPlace = big;
  ASSERT_EQ(r3dPolyClipY(0, 1, &inPlace, &inPlace), 0);
  EXPECT_EQ(inPlace.count, 4);
}

TEST(Clip, PlaneClipThatWouldNotFit) {
  // A convex 20-gon in the XY plane loses one vertex and gains two.
  r3dPOLY ring{};
  for (int i = 0; i < R3D_POLY_MAX; ++i) {
    float a = static_cast<float>(i) * 6.2831853f / R3D_POLY_MAX;
    ring.v[ring.count++] = v3(std::cos(a), std::sin(a), 0);
  }
  r3dPOLY out{};
  out.count = -7;
  g_warning.clear();
  vekTEXTCB old = vekSetWarningCB(_captureWarning);
  EXPECT_EQ(r3dPolyClipY(0, 0.99f, &ring, &out), 1);
  vekSetWarningCB(old);
  EXPECT_EQ(out.count, -7);
  EXPECT_NE(g_warning.find("does not fit"), std::string::npos);
  // A record with a bad count is refused the same way.
  r3dPOLY bad = ring;
  bad.count = 99;
  EXPECT_EQ(r3dPolyClipZ(0, &bad, &out), 1);
}

TEST(Clip, RectangleClipsTable) {
  r2dPOLY rect = makePoly2({v2(1, 1), v2(-1, 1), v2(-1, -1), v2(1, -1)});  // corners 0 and 2 opposite
  r2dCLIPRECT r;
  r2dRectFromPoly(&rect, &r);
  EXPECT_EQ(r.xmin, -1);
  EXPECT_EQ(r.xmax, 1);
  EXPECT_EQ(r.ymin, -1);
  EXPECT_EQ(r.ymax, 1);

  uint32_t flags = 0;
  int32_t count = 0;
  r2dPOLY inside = makePoly2({v2(-0.5f, -0.5f), v2(0.5f, -0.5f), v2(0, 0.5f)});
  EXPECT_EQ(r2dRectClassify(&inside, &rect, &flags, &count), -1);
  EXPECT_EQ(flags, 0u);
  r2dPOLY wide = makePoly2({v2(-3, -0.5f), v2(3, -0.5f), v2(0, 5)});
  EXPECT_EQ(r2dRectClassify(&wide, &rect, &flags, &count), 0);
  EXPECT_EQ(flags, 1u | 4u | 2u);
  EXPECT_EQ(count, 3);

  r2dPOLY out{};
  ASSERT_EQ(r2dRectClipPoly(&inside, &rect, &out), -1);
  EXPECT_EQ(out.count, 3);
  // The wide triangle grows: its clip has more vertices than it had.
  ASSERT_EQ(r2dRectClipPoly(&wide, &rect, &out), 0);
  EXPECT_GT(out.count, 3);
  for (int i = 0; i < out.count; ++i) {
    EXPECT_GE(out.v[i].x, -1.0f);
    EXPECT_LE(out.v[i].x, 1.0f);
    EXPECT_GE(out.v[i].y, -1.0f);
    EXPECT_LE(out.v[i].y, 1.0f);
  }
  r2dPOLY away = makePoly2({v2(5, 5), v2(6, 5), v2(6, 6)});
  out.count = -7;
  EXPECT_EQ(r2dRectClipPoly(&away, &rect, &out), 1);
  EXPECT_EQ(out.count, -7);
  // A polygon covering the whole rectangle becomes the rectangle.
  r2dPOLY cover = makePoly2({v2(-5, -5), v2(5, -5), v2(5, 5), v2(-5, 5)});
  ASSERT_EQ(r2dRectClipPoly(&cover, &rect, &out), 0);
  ASSERT_EQ(out.count, 4);
  // Stages x min, y min, x max, y max each start the walk at the first vertex.
  const r2dV corners[4] = {v2(-1, 1), v2(-1, -1), v2(1, -1), v2(1, 1)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(out.v[i].x, corners[i].x) << i;
    EXPECT_FLOAT_EQ(out.v[i].y, corners[i].y) << i;
  }
}

TEST(Clip, RectangleClipThatWouldNotFit) {
  // Each side of the rectangle cuts one vertex of the 20-gon: 24 vertices.
  r2dPOLY ring = regular2(R3D_POLY_MAX, 1.0f);
  r2dPOLY rect = makePoly2({v2(-0.98f, -0.98f), v2(0.98f, -0.98f), v2(0.98f, 0.98f), v2(-0.98f, 0.98f)});
  r2dPOLY out{};
  out.count = -7;
  g_warning.clear();
  vekTEXTCB old = vekSetWarningCB(_captureWarning);
  EXPECT_EQ(r2dRectClipPoly(&ring, &rect, &out), 1);
  vekSetWarningCB(old);
  EXPECT_EQ(out.count, -7);
  EXPECT_FALSE(g_warning.empty());
  // One side only: 21 vertices still do not fit.
  r2dPOLY half = makePoly2({v2(-0.98f, -5), v2(5, -5), v2(5, 5), v2(-0.98f, 5)});
  EXPECT_EQ(r2dRectClipPoly(&ring, &half, &out), 1);
  // A smaller polygon that grows within the record is fine.
  r2dPOLY oct = regular2(8, 1.0f);
  ASSERT_EQ(r2dRectClipPoly(&oct, &rect, &out), 0);
  EXPECT_EQ(out.count, 12);
}

// The counted-list forms keep what a record cannot: a 20-gon grows to 21
// at a plane and to 24 in a rectangle, within a capacity of 25.
TEST(Clip, CountedListsHoldTheGrowth) {
  r3dV ring3[R3D_POLY_MAX];
  const r2dPOLY ring = regular2(R3D_POLY_MAX, 1.0f);
  for (int i = 0; i < R3D_POLY_MAX; ++i) ring3[i] = v3(ring.v[i].x, 0, ring.v[i].y);
  constexpr int32_t kCapacity = R3D_POLY_MAX + 5;
  r3dV out3[kCapacity];
  int32_t n = -7;
  ASSERT_EQ(r3dPolyClipZList(-0.99f, R3D_POLY_MAX, ring3, kCapacity, &n, out3), 0);
  EXPECT_EQ(n, R3D_POLY_MAX + 1);
  for (int32_t i = 0; i < n; ++i) EXPECT_GE(out3[i].z, -0.99f);
  EXPECT_EQ(r3dPolyClipZList(-2, R3D_POLY_MAX, ring3, kCapacity, &n, out3), -1);
  EXPECT_EQ(n, R3D_POLY_MAX);
  n = -7;
  g_warning.clear();
  vekTEXTCB old = vekSetWarningCB(_captureWarning);
  EXPECT_EQ(r3dPolyClipZList(-0.99f, R3D_POLY_MAX, ring3, R3D_POLY_MAX, &n, out3), 1);
  EXPECT_EQ(n, -7);
  EXPECT_NE(g_warning.find("does not fit"), std::string::npos);

  r2dPOLY rect = makePoly2({v2(-0.98f, -0.98f), v2(0.98f, -0.98f), v2(0.98f, 0.98f), v2(-0.98f, 0.98f)});
  r2dV out2[kCapacity];
  ASSERT_EQ(r2dRectClipList(R3D_POLY_MAX, ring.v, &rect, kCapacity, &n, out2), 0);
  EXPECT_EQ(n, R3D_POLY_MAX + 4);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_LE(std::fabs(out2[i].x), 0.98f + 1e-6f);
    EXPECT_LE(std::fabs(out2[i].y), 0.98f + 1e-6f);
  }
  EXPECT_EQ(r2dRectClipList(R3D_POLY_MAX, ring.v, &rect, R3D_POLY_MAX, &n, out2), 1);
  vekSetWarningCB(old);
  r2dPOLY big = makePoly2({v2(-5, -5), v2(5, -5), v2(5, 5), v2(-5, 5)});
  ASSERT_EQ(r2dRectClipList(R3D_POLY_MAX, ring.v, &big, kCapacity, &n, out2), -1);
  EXPECT_EQ(n, R3D_POLY_MAX);
  EXPECT_EQ(out2[3].x, ring.v[3].x);
  const r2dV away[3] = {v2(5, 5), v2(6, 5), v2(6, 6)};
  EXPECT_EQ(r2dRectClipList(3, away, &rect, kCapacity, &n, out2), 1);
}

TEST(Clip, ScreenSegmentWithDepth) {
  r2dPOLY rect = makePoly2({v2(-1, -1), v2(1, -1), v2(1, 1), v2(-1, 1)});
  r3dV a = v3(-0.5f, 0, 1), b = v3(0.5f, 0.5f, 2), oa, ob;
  EXPECT_EQ(r2dRectClipSeg(&a, &b, &rect, &oa, &ob), -1);
  EXPECT_TRUE(NearV(oa, a, 0));
  a = v3(-2, 0, 1);
  b = v3(2, 0, 3);
  ASSERT_EQ(r2dRectClipSeg(&a, &b, &rect, &oa, &ob), 0);
  EXPECT_TRUE(NearV(oa, v3(-1, 0, 1.2f)));  // depth interpolated in 1/z
  EXPECT_TRUE(NearV(ob, v3(1, 0, 2)));
  a = v3(2, 0, 1);
  b = v3(3, 5, 1);
  EXPECT_EQ(r2dRectClipSeg(&a, &b, &rect, &oa, &ob), 1);  // both beyond x max
  a = v3(-3, 0, 1);
  b = v3(0, 3, 1);
  EXPECT_EQ(r2dRectClipSeg(&a, &b, &rect, &oa, &ob), 1);  // passes the corner outside
  // The ends are clipped in the outputs: A, moved onto x min, is what shows
  // that the rest lies above the rectangle.
  EXPECT_TRUE(NearV(oa, v3(-1, 2, 1)));
  EXPECT_TRUE(NearV(ob, b, 0));
}

TEST(Clip, DepthRangeOfSegment) {
  struct Case {
    const char* what;
    r3dV a, b;
    int want;
    r3dV oa, ob;
  };
  const Case cases[] = {
      {"inside", v3(0, 0, 2), v3(1, 1, 5), -1, v3(0, 0, 2), v3(1, 1, 5)},
      {"swapped and clipped at near", v3(2, 2, 5), v3(0, 0, 0), 0, v3(0.4f, 0.4f, 1), v3(2, 2, 5)},
      {"wholly before near", v3(0, 0, 0), v3(1, 1, 0.5f), 1, v3(0, 0, 0), v3(0, 0, 0)},
      {"crosses far: dropped", v3(0, 0, 2), v3(0, 0, 200), 1, v3(0, 0, 0), v3(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r3dV a = c.a, b = c.b;
    ASSERT_EQ(r3dClipSegZ(1, 100, &a, &b), c.want);
    if (c.want != 1) {
      EXPECT_TRUE(NearV(a, c.oa));
      EXPECT_TRUE(NearV(b, c.ob));
    }
  }
}

TEST(VectorFns, PerpendicularRotateCrossNorm) {
  r3dV out = v3(9, 9, 9), zero = v3(0, 0, 0), x = v3(1, 0, 0), z2 = v3(0, 0, 2);
  r3dVPerpendicular(&zero, &out);
  EXPECT_TRUE(NearV(out, zero, 0));
  r3dVPerpendicular(&x, &out);
  EXPECT_TRUE(NearV(out, v3(0, 1, 0)));
  r3dVPerpendicular(&z2, &out);
  EXPECT_TRUE(NearV(out, v3(0, -1, 0)));

  r3dV yAxis = v3(0, 1, 0);
  r3dVRotateAxis(&x, &yAxis, 90, &out);
  EXPECT_TRUE(NearV(out, v3(0, 0, -1)));  // rotation about Y turns Z towards X
  r3dV big = v3(0, 5, 0);
  r3dVRotateAxis(&x, &big, 90, &out);
  EXPECT_TRUE(NearV(out, v3(0, 0, -1)));
  out = v3(9, 9, 9);
  r3dVRotateAxis(&x, &zero, 90, &out);
  EXPECT_TRUE(NearV(out, v3(9, 9, 9), 0));

  r3dV b = v3(1, 1, 0);
  r3dVCrossNorm(&x, &b, &out);
  EXPECT_TRUE(NearV(out, v3(0, 1, 0)));
  r3dV parallel = v3(3, 0, 0);
  r3dVCrossNorm(&x, &parallel, &out);
  EXPECT_TRUE(NearV(out, zero));
}
