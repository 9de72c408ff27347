// Distance and intersection tests: nearest points, rays against spheres and
// cylinders, swept spheres, polygon normals, areas and 2D winding.
#include <cstring>
#include <vector>

#include "math/geometry/tests/geo_test_util.h"

// Runs the r3d and r2d query functions on small shapes whose answers can be worked out by hand,
// many of them in tables of named cases. The queries return a code and write points, distances or
// ray parameters through pointers, so the tables look at those outputs only when the expected code
// is nonzero. Limits are not treated alike: the point-segment and segment-segment queries reject a
// distance equal to the limit, while the point-polygon queries accept it. The tests share no
// state, so they can run in any order.
TEST(PolyBasics, NormalsAreaAndFlatness) {
  r3dPOLY sq = unitSquareXZ();
  r3dV n;
  r3dPolyNormal(&sq, &n);
  EXPECT_TRUE(NearV(n, v3(0, 1, 0)));
  r3dV a = v3(0, 0, 0), b = v3(2, 0, 0), c = v3(0, 2, 0);
  EXPECT_FLOAT_EQ(r3dTriAreaSq(&a, &b, &c), 4.0f);  // area 2
  r3dTriNormal(&a, &b, &c, &n);
  EXPECT_TRUE(NearV(n, v3(0, 0, 1)));
  r3dPOLY line = makePoly({v3(0, 0, 0), v3(1, 0, 0), v3(2, 0, 0)});
  // Flat here means without area, not planar: three collinear points give 1, while the unit
  // square, which is just as planar, gives 0.
  EXPECT_EQ(r3dPolyIsFlat(&line, 1e-6f), 1);
  EXPECT_EQ(r3dPolyIsFlat(&sq, 1e-6f), 0);
  r3dV p = v3(0.3f, -2.5f, 7);
  EXPECT_FLOAT_EQ(r3dPolyPlaneDist(&p, &sq), 2.5f);
}

TEST(PolyBasics, LargestTriangle) {
  const r3dV verts[] = {v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0), v3(3, 0, 0), v3(0, 3, 0)};
  // The -1 ends the list early, so the trailing 1 is not used although the count passed is 7.
  // Vertices 0, 3 and 4 span legs of 3 and 3, area 4.5, and the function returns the square,
  // 20.25.
  const int32_t idx[] = {0, 1, 2, 3, 4, -1, 1};
  int32_t i = -9, j = -9, k = -9;
  EXPECT_FLOAT_EQ(r3dPolyLargestTri(verts, 7, idx, &i, &j, &k), 20.25f);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(j, 3);
  EXPECT_EQ(k, 4);
  // Fewer than three indices before the end mark: -1, nothing written.
  const int32_t two[] = {1, 2, -1, 3};
  i = j = k = -9;
  EXPECT_EQ(r3dPolyLargestTri(verts, 4, two, &i, &j, &k), -1.0f);
  EXPECT_EQ(i, -9);
  // Here the count ends the list instead of the mark: idx has five usable entries, but only two
  // may be read.
  EXPECT_EQ(r3dPolyLargestTri(verts, 2, idx, &i, &j, &k), -1.0f);
}

TEST(PolyBasics, WindingAndConvexity) {
  r2dPOLY ccw = makePoly2({v2(0, 0), v2(1, 0), v2(1, 1), v2(0, 1)});
  r2dPOLY cw = makePoly2({v2(0, 0), v2(0, 1), v2(1, 1), v2(1, 0)});
  // The vertex at (0.5, 0) lies on an edge and makes a zero turn, which must still count as
  // convex. In dent, the edges (-0.5, 0.2) and (0.5, 0.8) have the cross product -0.4 - 0.1 =
  // -0.5, a right turn, so it is refused.
  r2dPOLY collinear = makePoly2({v2(0, 0), v2(0.5f, 0), v2(1, 0), v2(1, 1), v2(0, 1)});
  r2dPOLY dent = makePoly2({v2(0, 0), v2(1, 0), v2(0.5f, 0.2f), v2(1, 1), v2(0, 1)});
  EXPECT_EQ(r2dPolyIsConvexCCW(&ccw), 1);
  EXPECT_EQ(r2dPolyIsConvexCCW(&cw), 0);
  EXPECT_EQ(r2dPolyIsConvexCCW(&collinear), 1);
  EXPECT_EQ(r2dPolyIsConvexCCW(&dent), 0);

  r2dPOLY five = makePoly2({v2(0, 0), v2(1, 0), v2(2, 0), v2(3, 0), v2(4, 0)});
  r2dPolyReverse(&five);
  // The reversal keeps vertex 1 in place, so slot i gets old vertex (2 - i) modulo 5. Slot 3 gives
  // -1, which is vertex 4, and slot 4 gives -2, which is vertex 3.
  const float order[] = {2, 1, 0, 4, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(five.v[i].x, order[i]) << i;

  r2dPolyMakeCCW(&cw);
  EXPECT_EQ(r2dPolyIsConvexCCW(&cw), 1);
  // The function works in place, so a copy is needed to show that a polygon already
  // counter-clockwise keeps its starting vertex and order.
  r2dPOLY before = ccw;
  r2dPolyMakeCCW(&ccw);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ccw.v[i].x, before.v[i].x);
}

TEST(SegDist, ProjectedDistancesTable) {
  struct Case {
    r3dV p, a, b;
    float want;
    r3dV nearest;
  };
  // The wanted values are squared distances in the XZ projection. In the first row the heights 9
  // and 0 to 5 play no part, leaving 1; in the third, x runs from 3 back to b at 1, giving 2
  // squared = 4.
  const Case xz[] = {
      {v3(0.5f, 9, 1), v3(0, 0, 0), v3(1, 5, 0), 1.0f, v3(0.5f, 0, 0)},  // middle: keeps a's y
      {v3(-1, 0, 0), v3(0, 1, 0), v3(1, 2, 0), 1.0f, v3(0, 1, 0)},       // before a
      {v3(3, 0, 0), v3(0, 1, 0), v3(1, 2, 0), 4.0f, v3(1, 2, 0)},        // beyond b
      // a = b within 0.001: a is reported, the distance is measured to b.
      {v3(0, 0, 1), v3(0, 0, 0), v3(0.0005f, 0, 0), 1.00000025f, v3(0, 0, 0)},
  };
  for (const Case& c : xz) {
    r3dV q;
    EXPECT_NEAR(r3dSegDistSqXZ(&c.p, &c.a, &c.b, &q), c.want, 1e-5f);
    EXPECT_TRUE(NearV(q, c.nearest));
    // The nearest point is optional: a null pointer must not change the distance.
    EXPECT_NEAR(r3dSegDistSqXZ(&c.p, &c.a, &c.b, nullptr), c.want, 1e-5f);
  }
  r3dV p = v3(7, 0.5f, 2), a = v3(0, 0, 0), b = v3(0, 1, 0), q;
  // Dropping x leaves only the z offset of 2, so the result is 4; the x offset of 7 would have
  // added 49. The XY call below likewise ignores z = 9 and returns 3 squared.
  EXPECT_NEAR(r3dSegDistSqYZ(&p, &a, &b, &q), 4.0f, 1e-6f);
  EXPECT_TRUE(NearV(q, v3(0, 0.5f, 0)));
  p = v3(0.5f, 3, 9);
  b = v3(1, 0, 0);
  EXPECT_NEAR(r3dSegDistSqXY(&p, &a, &b, &q), 9.0f, 1e-6f);
}

TEST(SegDist, PointSegmentLimitAndDegenerate) {
  r3dV a = v3(0, 0, 0), b = v3(2, 0, 0);
  r3dV p = v3(1, 1, 0), q;
  float d = -1, t = -1;
  // Unlike the projected functions above, this one reports a plain distance and takes a plain
  // limit. The parameter is a fraction of the segment: x = 1 on a length of 2 gives 0.5.
  EXPECT_EQ(r3dPointSegNear(&p, &a, &b, 2.0f, &d, &q, &t), 1);
  EXPECT_FLOAT_EQ(d, 1.0f);
  EXPECT_FLOAT_EQ(t, 0.5f);
  EXPECT_TRUE(NearV(q, v3(1, 0, 0)));
  // Exactly at the limit is not near.
  EXPECT_EQ(r3dPointSegNear(&p, &a, &b, 1.0f, &d, &q, &t), 0);
  // Clamped beyond b.
  p = v3(5, 0, 0);
  // Unclamped, the parameter would be 5 / 2 = 2.5. It is held at 1, so the distance is measured
  // from b: 5 - 2 = 3.
  EXPECT_EQ(r3dPointSegNear(&p, &a, &b, 10.0f, &d, &q, &t), 1);
  EXPECT_FLOAT_EQ(t, 1.0f);
  EXPECT_FLOAT_EQ(d, 3.0f);
  EXPECT_FLOAT_EQ(r3dPointSegDist(&p, &a, &b), 3.0f);
  // Degenerate segment: distance to b, point a, parameter 0.
  r3dV c = v3(0, 0, 0), e = v3(0, 0, 1e-7f);
  p = v3(0, 3, 0);
  EXPECT_EQ(r3dPointSegNear(&p, &c, &e, 10.0f, &d, &q, &t), 1);
  EXPECT_NEAR(d, 3.0f, 1e-6f);
  EXPECT_TRUE(NearV(q, c));
  EXPECT_EQ(t, 0.0f);
}

TEST(SegDist, SegmentSegmentTable) {
  struct Case {
    const char* what;
    r3dV a0, a1, b0, b1;
    float dist;
    r3dV onA, onB;
  };
  // For the parallel pair, x from 2 to 5 is equally near, so the row also pins down which pair is
  // reported: the one at b0. In "both clamped" the ends differ by (2, 0, 1), hence the square root
  // of 5. The last row later runs with a limit of 0, and even a distance of 0 is then not near.
  const Case cases[] = {
      {"skew, crossing over", v3(-1, 0, 0), v3(1, 0, 0), v3(0, -1, 2), v3(0, 1, 2), 2.0f, v3(0, 0, 0),
       v3(0, 0, 2)},
      {"parallel side by side", v3(0, 0, 0), v3(10, 0, 0), v3(2, 1, 0), v3(5, 1, 0), 1.0f, v3(2, 0, 0),
       v3(2, 1, 0)},
      {"both clamped", v3(0, 0, 0), v3(1, 0, 0), v3(3, 0, 1), v3(3, 0, 2), std::sqrt(5.0f), v3(1, 0, 0),
       v3(3, 0, 1)},
      {"first is a point", v3(0, 1, 0), v3(0, 1, 0), v3(-1, 0, 0), v3(1, 0, 0), 1.0f, v3(0, 1, 0), v3(0, 0, 0)},
      {"second is a point", v3(-1, 0, 0), v3(1, 0, 0), v3(0.5f, 2, 0), v3(0.5f, 2, 0), 2.0f, v3(0.5f, 0, 0),
       v3(0.5f, 2, 0)},
      {"touching ends", v3(0, 0, 0), v3(1, 0, 0), v3(1, 0, 0), v3(1, 1, 0), 0.0f, v3(1, 0, 0), v3(1, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float d = -1;
    r3dV pa, pb;
    ASSERT_EQ(r3dSegSegNear(&c.a0, &c.a1, &c.b0, &c.b1, 100.0f, &d, &pa, &pb), 1);
    EXPECT_NEAR(d, c.dist, 1e-5f);
    EXPECT_TRUE(NearV(pa, c.onA));
    EXPECT_TRUE(NearV(pb, c.onB));
    // The limit is exclusive.
    EXPECT_EQ(r3dSegSegNear(&c.a0, &c.a1, &c.b0, &c.b1, c.dist, nullptr, nullptr, nullptr), 0);
  }
}

TEST(PointPoly, NearestPointsTable) {
  r3dPOLY sq = unitSquareXZ();
  r3dV n = v3(0, 1, 0);
  struct Case {
    const char* what;
    r3dV p;
    int bothSides;
    float limit;
    int want;
    float dist;
    r3dV point;
  };
  // A returned 0 leaves the distance and point columns without meaning; they are just filled with
  // zeros. The two "at the limit" rows fix that a distance equal to the limit is accepted, both
  // above the face and beside an edge.
  const Case cases[] = {
      {"above the inside", v3(0.5f, 2, 0.5f), 0, 10, 1, 2, v3(0.5f, 0, 0.5f)},
      {"beside an edge", v3(1.5f, 0, 0.5f), 0, 10, 1, 0.5f, v3(1, 0, 0.5f)},
      {"near a corner", v3(2, 0, 2), 0, 10, 1, std::sqrt(2.0f), v3(1, 0, 1)},
      {"behind, one-sided", v3(0.5f, -1, 0.5f), 0, 10, 0, 0, v3(0, 0, 0)},
      {"behind, both sides", v3(0.5f, -1, 0.5f), 1, 10, 1, 1, v3(0.5f, 0, 0.5f)},
      {"beyond the limit", v3(0.5f, 5, 0.5f), 0, 4, 0, 0, v3(0, 0, 0)},
      {"edge beyond the limit", v3(4, 0, 0.5f), 0, 2, 0, 0, v3(0, 0, 0)},
      {"above the inside, at the limit", v3(0.5f, 2, 0.5f), 0, 2, 1, 2, v3(0.5f, 0, 0.5f)},
      {"beside an edge, at the limit", v3(1.5f, 0, 0.5f), 0, 0.5f, 1, 0.5f, v3(1, 0, 0.5f)},
  };
  r3dM toFrame;
  // This is the direction of the square's first edge, from v[0] to v[1]. The next line takes its
  // cross product with the normal, (-1, 0, 0), which completes a right-handed frame with its
  // origin at v[0].
  r3dV x = v3(0, 0, 1), z;
  z = v3(x.y * n.z - x.z * n.y, x.z * n.x - x.x * n.z, x.x * n.y - x.y * n.x);
  r3dMMakeInvFrame(&sq.v[0], &x, &n, &z, &toFrame);
  r3dPOLY local = sq;
  // The V form below takes the corners already moved by the same matrix, so local must be rebuilt
  // whenever sq or toFrame changes. Copying sq first also gives local its count.
  for (int i = 0; i < 4; ++i) r3dMTransformPoint(&sq.v[i], &local.v[i], &toFrame);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r3dV q;
    float d = -1;
    ASSERT_EQ(r3dPointPolyNear(&c.p, &sq, &n, c.bothSides, &q, &d, c.limit), c.want);
    if (c.want) {
      EXPECT_NEAR(d, c.dist, 1e-5f);
      EXPECT_TRUE(NearV(q, c.point));
    }
    // With the frame made once beforehand: the same answer, bit for bit;
    // the plane test alone keeps every point that is taken.
    r3dPOLYFRAME kept;
    r3dPolyFrame(&sq, &n, &kept);
    // Both result pairs start from the same values, so the byte comparison is also meaningful for
    // rejected points, where the outputs may not have been written.
    r3dV qf{7, 7, 7};
    float df = -1;
    r3dV qp{7, 7, 7};
    float dp = -1;
    ASSERT_EQ(r3dPointPolyNear(&c.p, &sq, &n, c.bothSides, &qp, &dp, c.limit), c.want);
    ASSERT_EQ(r3dPointPolyNearF(&c.p, &sq, &n, c.bothSides, &qf, &df, c.limit, &kept), c.want);
    EXPECT_EQ(std::memcmp(&qf, &qp, sizeof qf), 0);
    EXPECT_EQ(std::memcmp(&df, &dp, sizeof df), 0);
    if (c.want) {
      // The check goes one way only: a point that the full query takes must pass the plane test,
      // but a rejected point may pass it too. That is what lets the plane test serve as an early
      // filter.
      EXPECT_EQ(r3dPointNearPlane(&c.p, &sq, &n, c.bothSides, c.limit), 1);
    }
    // The forms with a caller-given frame agree.
    r3dV qm;
    float dm = -1;
    ASSERT_EQ(r3dPointPolyNearM(&c.p, &sq, &n, c.bothSides, &qm, &dm, c.limit, &toFrame), c.want);
    ASSERT_EQ(r3dPointPolyNearV(&c.p, &sq, &n, c.bothSides, &qm, &dm, c.limit, &toFrame, &local), c.want);
    if (c.want) {
      EXPECT_NEAR(dm, c.dist, 1e-5f);
      EXPECT_TRUE(NearV(qm, c.point));
    }
  }
}

TEST(SegPoly, PiercingAboveAndBeside) {
  r3dPOLY sq = unitSquareXZ();
  r3dV n = v3(0, 1, 0);
  r3dV a = v3(0.5f, 1, 0.5f), b = v3(0.5f, -1, 0.5f), ps, pp;
  float d = -1;
  ASSERT_EQ(r3dSegPolyNear(&a, &b, &sq, &n, &ps, &pp, &d, 10), 1);
  EXPECT_EQ(d, 0.0f);
  EXPECT_TRUE(NearV(ps, v3(0.5f, 0, 0.5f)));
  // With a tolerance of 0, the point on the polygon must equal the point on the segment exactly
  // when the segment pierces the square.
  EXPECT_TRUE(NearV(pp, ps, 0));

  a = v3(0.2f, 3, 0.2f);
  b = v3(0.8f, 1, 0.8f);
  ASSERT_EQ(r3dSegPolyNear(&a, &b, &sq, &n, &ps, &pp, &d, 10), 1);
  EXPECT_NEAR(d, 1.0f, 1e-5f);
  EXPECT_TRUE(NearV(ps, b));

  // A segment beside the square, parallel to an edge: the edge pair decides.
  a = v3(2, 0.5f, 0);
  b = v3(2, 0.5f, 1);
  ASSERT_EQ(r3dSegPolyNear(&a, &b, &sq, &n, &ps, &pp, &d, 10), 1);
  // The gaps are 1 in x and 0.5 in y, so the distance is the root of 1.25, about 1.118, and the
  // limit of 1 below refuses it. The whole overlap in z is equally near, which is why only pp.x is
  // checked.
  EXPECT_NEAR(d, std::sqrt(1.25f), 1e-5f);
  EXPECT_NEAR(pp.x, 1.0f, 1e-5f);
  EXPECT_EQ(r3dSegPolyNear(&a, &b, &sq, &n, &ps, &pp, &d, 1.0f), 0);
}

TEST(SegPoly, VerticalSegmentAgainstWall) {
  // A wall in the plane x = 0 from y 0 to 2, facing +X.
  r3dPOLY wall = makePoly({v3(0, 0, 0), v3(0, 2, 0), v3(0, 2, 1), v3(0, 0, 1)});
  r3dV n;
  r3dPolyNormal(&wall, &n);
  ASSERT_TRUE(NearV(n, v3(1, 0, 0)));
  r3dV p = v3(0.5f, -1, 0.5f), ps, pp;
  float d = -1;
  // The segment rises from p by the given length, here from y = -1 to 3. It is parallel to the
  // wall, so a range of heights is equally near and the test accepts pp.y anywhere between 0 and
  // 2.
  ASSERT_EQ(r3dVSegPolyNear(&p, 4, &wall, &n, &ps, &pp, &d, 10), 1);
  EXPECT_NEAR(d, 0.5f, 1e-5f);
  EXPECT_NEAR(pp.x, 0.0f, 1e-5f);
  EXPECT_GE(pp.y, 0.0f);
  EXPECT_LE(pp.y, 2.0f);
  // Wholly above the wall: the slab clip leaves nothing.
  p = v3(0.5f, 3, 0.5f);
  // The bottom end is only about 1.118 from the wall's top edge, well within the limit of 10, yet
  // the answer is 0. Without overlap in height there is no result, so this is not a general
  // nearest-distance query.
  EXPECT_EQ(r3dVSegPolyNear(&p, 1, &wall, &n, &ps, &pp, &d, 10), 0);
  // Wholly below.
  p = v3(0.5f, -5, 0.5f);
  EXPECT_EQ(r3dVSegPolyNear(&p, 1, &wall, &n, &ps, &pp, &d, 10), 0);
}

TEST(RaySphere, SegSphereTable) {
  struct Case {
    const char* what;
    r3dV start, dir;
    int want;
    r3dV point;
    float dist;
  };
  const r3dV centre = v3(0, 0, 0);
  // Code 2 means that the start is already inside, reported as the start itself at distance 0. The
  // distance is in world units whatever the length of dir: with dir of length 2 it is still 5 - 1
  // = 4, not 2.
  const Case cases[] = {
      {"starts inside", v3(0.2f, 0, 0), v3(0, 0, 1), 2, v3(0.2f, 0, 0), 0},
      {"hits the front", v3(0, 0, -5), v3(0, 0, 1), 1, v3(0, 0, -1), 4},
      {"unnormalised direction", v3(0, 0, -5), v3(0, 0, 2), 1, v3(0, 0, -1), 4},
      {"points away", v3(0, 0, -5), v3(0, 0, -1), 0, v3(0, 0, 0), 0},
      {"misses beside", v3(2, 0, -5), v3(0, 0, 1), 0, v3(0, 0, 0), 0},
      {"tangent", v3(1, 0, -5), v3(0, 0, 1), 1, v3(1, 0, 0), 5},
      {"no direction", v3(0, 0, -5), v3(0, 0, 0), 0, v3(0, 0, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r3dV q = v3(9, 9, 9);
    float d = -1;
    ASSERT_EQ(r3dIntersectSegSphere(&c.start, &c.dir, &centre, 1.0f, &q, &d), c.want);
    if (c.want) {
      EXPECT_TRUE(NearV(q, c.point, 1e-3f));
      EXPECT_NEAR(d, c.dist, 1e-3f);
    }
  }
}

TEST(RaySphere, SphereAndCylinderRoots) {
  r3dV c = v3(0, 0, 0), s = v3(0, 0, -5), d = v3(0, 0, 1);
  float r[2] = {0, 0};
  ASSERT_EQ(r3dRaySphereRoots(&c, &s, &d, 1.0f, r), 2);
  // The order of the two roots is not relied on, hence min and max.
  EXPECT_FLOAT_EQ(std::min(r[0], r[1]), 4.0f);
  EXPECT_FLOAT_EQ(std::max(r[0], r[1]), 6.0f);
  // A negative radius has to be refused explicitly, since its square would pass for a sphere of
  // radius 1.
  EXPECT_EQ(r3dRaySphereRoots(&c, &s, &d, -1.0f, r), 0);
  r3dV beside = v3(3, 0, -5);
  EXPECT_EQ(r3dRaySphereRoots(&c, &beside, &d, 1.0f, r), 0);

  r3dV start = v3(-5, 0, 0), dir = v3(1, 0, 0), base = v3(0, -1, 0), axis = v3(0, 1, 0);
  float t[2], h[2];
  ASSERT_EQ(r3dRayCylinderRoots(&start, &dir, &base, &axis, 1.0f, t, h), 2);
  EXPECT_FLOAT_EQ(std::min(t[0], t[1]), 4.0f);
  EXPECT_FLOAT_EQ(std::max(t[0], t[1]), 6.0f);
  // h holds the height of each hit along the axis, measured from base: the ray runs at y = 0 and
  // base is at -1, so both are 1.
  EXPECT_FLOAT_EQ(h[0], 1.0f);
  EXPECT_FLOAT_EQ(h[1], 1.0f);
  // A ray along the axis never meets the mantle.
  EXPECT_EQ(r3dRayCylinderRoots(&base, &axis, &base, &axis, 1.0f, t, h), 0);
  EXPECT_EQ(r3dRayCylinderRoots(&start, &dir, &base, &axis, -1.0f, t, h), 0);
}

TEST(Sweep, SphereAgainstEdge) {
  r3dV e0 = v3(0, 0, 0), e1 = v3(0, 0, 1), down = v3(0, -1, 0);
  struct Case {
    const char* what;
    r3dV centre;
    float maxParam;
    int want;
    float param;
  };
  // Over the middle, contact comes when the centre is 0.5 above the edge: 2 - 0.5 = 1.5. At z =
  // 1.3 the centre is 0.3 past the end, so it touches at height sqrt(0.25 - 0.09) = 0.4, giving
  // 1.6.
  const Case cases[] = {
      {"over the middle", v3(0, 2, 0.5f), 10, 1, 1.5f},
      {"beyond the end: end sphere", v3(0, 2, 1.3f), 10, 1, 1.6f},
      {"too far to reach", v3(0, 2, 0.5f), 1, 0, 0},
      {"passes beside", v3(2, 2, 0.5f), 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float t = -1;
    ASSERT_EQ(r3dSweepSphereEdge(&c.centre, &down, c.maxParam, &e0, &e1, 0.5f, &t), c.want);
    if (c.want) {
      EXPECT_NEAR(t, c.param, 1e-4f);
    }
  }
}

TEST(Sweep, SphereAgainstPolygon) {
  r3dPOLY sq = unitSquareXZ();
  r3dV down = v3(0, -1, 0), up = v3(0, 1, 0);
  r3dV inside = v3(0.5f, 0.3f, 0.5f);
  float t = 9;
  ASSERT_EQ(r3dSweepSpherePoly(&inside, &down, &sq, nullptr, 0.5f, &t), 1);
  EXPECT_NEAR(t, -0.2f, 1e-5f);  // first touched the plane 0.2 back
  // The same overlapping sphere gives no contact when it moves away from the front side.
  EXPECT_EQ(r3dSweepSpherePoly(&inside, &up, &sq, nullptr, 0.5f, &t), 0);
  r3dV high = v3(0.5f, 0.7f, 0.5f);
  // At height 0.7 the sphere is still 0.2 clear of the plane, so there is no contact to report
  // even though it moves towards the square.
  EXPECT_EQ(r3dSweepSpherePoly(&high, &down, &sq, nullptr, 0.5f, &t), 0);
  // Over the plane beside the square: the edge contact adds its parameter.
  r3dV beside = v3(1.3f, 0.3f, 0.5f);
  r3dV n = v3(0, 1, 0);
  ASSERT_EQ(r3dSweepSpherePoly(&beside, &down, &sq, &n, 0.5f, &t), 1);
  // The plane was reached at 0.3 - 0.5 = -0.2. The centre is 0.3 outside the edge, which it
  // touches at height 0.4, another 0.1 further on: -0.2 + 0.1 = -0.1.
  EXPECT_NEAR(t, -0.1f, 1e-4f);
}
