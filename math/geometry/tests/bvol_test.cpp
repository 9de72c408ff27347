// Bounding volumes, prism fitting and collision shape records.
#include <cfloat>
#include <cstring>

#include "core/dataio/tio.h"
#include "math/geometry/tests/geo_test_util.h"

namespace {

BBOX box(float x0, float y0, float z0, float x1, float y1, float z1) { return BBOX{x0, y0, z0, x1, y1, z1}; }

// Corners are given as (x, z), so a corner's y field holds a world z. The empty initialiser starts
// count at 0 and leaves unset corners zero. Nothing checks the list's length against the size of
// p.c, so callers must keep it within that.
BPRIZM prism(std::initializer_list<r2dV> corners, float y0, float y1) {
  BPRIZM p{};
  for (const r2dV& c : corners) p.c[p.count++] = c;
  p.ymin = y0;
  p.ymax = y1;
  return p;
}

}  // namespace

TEST(BBox, GrowthAndPointTests) {
  BBOX b;
  // Min at FLT_MAX and max at -FLT_MAX mean the first added point replaces all six bounds, which
  // is why one point gives minx == maxx == 2 below.
  r3dBBoxEmpty(&b);
  EXPECT_EQ(b.minx, FLT_MAX);
  EXPECT_EQ(b.maxz, -FLT_MAX);
  BBOX unit = box(0, 0, 0, 1, 1, 1);
  EXPECT_EQ(r3dBBoxOverlap(&b, &unit), 0);  // the empty box overlaps nothing
  r3dV p = v3(2, 3, 4);
  r3dBBoxAddPoint(&b, &p);
  EXPECT_EQ(b.minx, 2);
  EXPECT_EQ(b.maxx, 2);
  EXPECT_EQ(b.miny, 3);
  EXPECT_EQ(b.maxz, 4);
  r3dV q = v3(-1, 5, 4);
  r3dBBoxAddPoint(&b, &q);
  EXPECT_EQ(b.minx, -1);
  EXPECT_EQ(b.maxy, 5);
  r3dBBoxInflate(&b, 0.5f);
  EXPECT_EQ(b.minx, -1.5f);
  EXPECT_EQ(b.maxz, 4.5f);

  r3dV pts[] = {v3(1, 7, -2), v3(-3, 8, 5), v3(0, 9, 1)};
  // The y range 42 to 43 lies outside the points' 7 to 9, so a y bound taken from the points would
  // show.
  BBOX fit = box(0, 42, 0, 0, 43, 0);
  r3dBBoxFitXZ(pts, 3, &fit);
  EXPECT_EQ(fit.minx, -3);
  EXPECT_EQ(fit.maxx, 1);
  EXPECT_EQ(fit.minz, -2);
  EXPECT_EQ(fit.maxz, 5);
  EXPECT_EQ(fit.miny, 42);  // y is not written
  // Neither point is the low corner on every axis: min x comes from c and max z from a, so each
  // axis has to be sorted separately.
  r3dV a = v3(1, 0, 3), c = v3(-1, 2, 0);
  r3dBBoxFromPoints(&a, &c, &fit);
  EXPECT_EQ(fit.minx, -1);
  EXPECT_EQ(fit.maxz, 3);

  struct Case {
    r3dV p;
    int want;
  };
  // The box has a small slack on its faces: 0.00009 outside still counts as inside, 0.001 does
  // not.
  const Case cases[] = {{v3(0.5f, 0.5f, 0.5f), 1},
                        {v3(1.00009f, 0.5f, 0.5f), 1},
                        {v3(1.001f, 0.5f, 0.5f), 0},
                        {v3(-0.00009f, 0, 0), 1},
                        {v3(0.5f, -0.1f, 0.5f), 0}};
  for (const Case& k : cases) EXPECT_EQ(r3dBBoxHasPoint(&k.p, &unit), k.want) << k.p.x << "," << k.p.y;

  BBOX side = box(1, 0, 0, 2, 1, 1);
  BBOX into = box(0.9f, 0, 0, 2, 1, 1);
  EXPECT_EQ(r3dBBoxOverlap(&unit, &side), 0);  // sharing a face only
  EXPECT_EQ(r3dBBoxOverlap(&unit, &into), 1);

  // One bit is set for each bound the point breaks. Here x is below min and y above max, giving
  // 17; out2 breaks three bounds and gives 14.
  r3dV mn = v3(0, 0, 0), mx = v3(1, 1, 1), out = v3(-1, 2, 0.5f);
  EXPECT_EQ(r3dBBoxOutcode(&out, &mn, &mx), 1 | 16);
  r3dV out2 = v3(2, -1, -1);
  EXPECT_EQ(r3dBBoxOutcode(&out2, &mn, &mx), 8 | 2 | 4);
  float d[6];
  // The values fit bound minus point in the order of the BBOX fields: d[0] = 0 - (-1) = 1 and d[4]
  // = 1 - 2 = -1.
  r3dBBoxDelta(&out, &unit, d);
  EXPECT_EQ(d[0], 1);
  EXPECT_EQ(d[4], -1);
}

TEST(BBox, FacesCornersAndNormals) {
  BBOX b = box(-1, -2, -3, 1, 2, 3);
  r3dPOLY faces[6];
  r3dBBoxFaces(&b, faces);
  // Three things must agree on each face index: the winding of the polygon, the normal table and
  // the face point. Renumbering faces in just one of them fails here.
  for (int i = 0; i < 6; ++i) {
    r3dV n;
    r3dPolyNormal(&faces[i], &n);
    EXPECT_TRUE(NearV(n, r3dBoxFaceNormals[i])) << "face " << i;
    r3dV fp;
    r3dBBoxFacePoint(&b, i, &fp);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(r3dPlaneDist(&faces[i].v[k], &faces[i], &n), 0, 1e-6f);
    EXPECT_NEAR(r3dPlaneDist(&fp, &faces[i], &n), 0, 1e-6f);
  }
  // An index past the last face still sets count to 4 but leaves the vertices alone, so a caller
  // cannot detect a bad index from count.
  r3dPOLY bad{};
  bad.v[0] = v3(7, 7, 7);
  r3dBBoxGetFace(&b, 6, &bad);
  EXPECT_EQ(bad.count, 4);
  EXPECT_TRUE(NearV(bad.v[0], v3(7, 7, 7), 0));
  r3dV c[8];
  r3dBBoxCorners(&b, c);
  EXPECT_TRUE(NearV(c[0], v3(-1, -2, -3), 0));
  EXPECT_TRUE(NearV(c[2], v3(1, 2, -3), 0));
  EXPECT_TRUE(NearV(c[7], v3(-1, 2, 3), 0));
  // Face 5 is the max y side. Both points have y = 2, but offTop has x = 1.5, past the box's 1.
  // The unknown index 9 further down gives 0 even for a point on the box.
  r3dV onTop = v3(0.5f, 2, -1), offTop = v3(1.5f, 2, 0);
  EXPECT_EQ(r3dBBoxFaceHasPoint(&b, 5, &onTop), 1);
  EXPECT_EQ(r3dBBoxFaceHasPoint(&b, 5, &offTop), 0);
  EXPECT_EQ(r3dBBoxFaceHasPoint(&b, 9, &onTop), 0);
}

TEST(BBox, SegmentAndRayQueries) {
  BBOX b = box(0, 0, 0, 1, 1, 1);
  struct Case {
    const char* what;
    r3dV start, dir;
    float length;
    int want;
    r3dV hit;
    int face;
  };
  // hit and face are compared only when want is 1, so the zeros in the miss rows are fillers. From
  // x = -2 the box is 2 away: length 5 reaches it, 1.5 does not. The diagonal row meets x = 0 and
  // y = 0 together, and the tie goes to face 3, the min x side.
  const Case cases[] = {
      {"from -x", v3(-2, 0.5f, 0.5f), v3(1, 0, 0), 5, 1, v3(0, 0.5f, 0.5f), 3},
      {"from above", v3(0.5f, 3, 0.25f), v3(0, -1, 0), 5, 1, v3(0.5f, 1, 0.25f), 5},
      {"too short", v3(-2, 0.5f, 0.5f), v3(1, 0, 0), 1.5f, 0, v3(0, 0, 0), 0},
      {"parallel to a face", v3(-2, 1.5f, 0.5f), v3(1, 0, 0), 5, 0, v3(0, 0, 0), 0},
      {"passes beside", v3(-2, 0.5f, 3), v3(1, 0, 0), 5, 0, v3(0, 0, 0), 0},
      {"through an edge region diagonally", v3(-1, -1, 0.5f), v3(1, 1, 0), 5, 1, v3(0, 0, 0.5f), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r3dV hit;
    float dist = -1;
    int32_t face = -1;
    ASSERT_EQ(r3dIntersectSegBBox(&c.start, &c.dir, &b, c.length, &hit, &dist, &face), c.want);
    if (c.want == 1) {
      EXPECT_TRUE(NearV(hit, c.hit));
      EXPECT_EQ(face, c.face);
      // The expected distance is measured from the hit itself because the diagonal direction (1,
      // 1, 0) is not unit length: the answer there is sqrt(2), not the step count of 1.
      float dx = hit.x - c.start.x, dy = hit.y - c.start.y, dz = hit.z - c.start.z;
      EXPECT_NEAR(dist, std::sqrt(dx * dx + dy * dy + dz * dz), 1e-5f);
    }
  }
  // A start 0.0001 outside still counts as inside: 2, outputs untouched.
  r3dV start = v3(1.0001f, 0.5f, 0.5f), dir = v3(-1, 0, 0), hit = v3(9, 9, 9);
  float dist = -1;
  int32_t face = -1;
  EXPECT_EQ(r3dIntersectSegBBox(&start, &dir, &b, 5, &hit, &dist, &face), 2);
  EXPECT_TRUE(NearV(hit, v3(9, 9, 9), 0));
  EXPECT_EQ(dist, -1);

  // Clipping a segment to the box.
  r3dV a = v3(0.2f, 0.2f, 0.2f), e = v3(0.8f, 0.8f, 0.8f), oa, ob;
  ASSERT_EQ(r3dBBoxClipSeg(&a, &e, &b, &oa, &ob), 1);
  EXPECT_TRUE(NearV(oa, a, 0));
  EXPECT_TRUE(NearV(ob, e, 0));
  // Both ends are outside on opposite sides, so each one moves: x = -1 to 0 and x = 2 to 1.
  a = v3(-1, 0.5f, 0.5f);
  e = v3(2, 0.5f, 0.5f);
  ASSERT_EQ(r3dBBoxClipSeg(&a, &e, &b, &oa, &ob), 1);
  EXPECT_TRUE(NearV(oa, v3(0, 0.5f, 0.5f)));
  EXPECT_TRUE(NearV(ob, v3(1, 0.5f, 0.5f)));
  a = v3(2, 0, 0);
  e = v3(3, 1, 1);
  EXPECT_EQ(r3dBBoxClipSeg(&a, &e, &b, &oa, &ob), 0);
  a = v3(-1, 1.5f, 0.5f);
  e = v3(1.5f, 3, 0.5f);
  EXPECT_EQ(r3dBBoxClipSeg(&a, &e, &b, &oa, &ob), 0);  // misses past a corner
  EXPECT_TRUE(NearV(oa, a, 0));                        // the outputs start as the ends
  EXPECT_TRUE(NearV(ob, e, 0));
  // The ends break different bounds, so neither can be rejected at once. Moving a to x = 0 covers
  // 2/3 of the segment and puts y at 0.5 + 2.5 * 2/3, about 2.17, above the box. The moved point
  // stays in oa, so the outputs are a clipped segment only when the result is 1.
  a = v3(-1, 0.5f, 0.5f);
  e = v3(0.5f, 3, 0.5f);
  EXPECT_EQ(r3dBBoxClipSeg(&a, &e, &b, &oa, &ob), 0);  // a, moved onto x min, lies above
  EXPECT_TRUE(NearV(oa, v3(0, 0.5f + 2.5f * 2 / 3, 0.5f)));
  EXPECT_TRUE(NearV(ob, e, 0));
  BBOX flipped = box(1, 1, 1, 0, 0, 0);
  a = v3(-1, 0.5f, 0.5f);
  e = v3(2, 0.5f, 0.5f);
  EXPECT_EQ(r3dBBoxClipSeg(&a, &e, &flipped, &oa, &ob), 1);

  // Nearest surface point from outside and inside.
  r3dV p = v3(0.5f, 3, 0.5f), near;
  ASSERT_EQ(r3dIntersectRayBBox(&p, &b, &near, &dist, &face), 1);
  EXPECT_TRUE(NearV(near, v3(0.5f, 1, 0.5f)));
  EXPECT_FLOAT_EQ(dist, 2);
  EXPECT_EQ(face, 5);
  // The point is outside on two axes and each is clamped, which gives sqrt(1 + 1). The face is not
  // checked because the nearest point lies on an edge shared by two faces.
  p = v3(2, 2, 0.5f);
  ASSERT_EQ(r3dIntersectRayBBox(&p, &b, &near, &dist, &face), 1);
  EXPECT_TRUE(NearV(near, v3(1, 1, 0.5f)));
  EXPECT_NEAR(dist, std::sqrt(2.0f), 1e-5f);
  // Inside returns 2 as the segment query does, but here the distance is written as 0 instead of
  // being left alone.
  p = v3(0.5f, 0.5f, 0.5f);
  ASSERT_EQ(r3dIntersectRayBBox(&p, &b, &near, &dist, &face), 2);
  EXPECT_EQ(dist, 0);

  // Vertical segment beside the box.
  p = v3(1.5f, -1, 0.5f);
  ASSERT_EQ(r3dVSegBBoxNear(&p, 3, &b, &near, &dist, &face), 1);
  EXPECT_NEAR(dist, 0.5f, 1e-5f);
  EXPECT_EQ(face, 1);
  // From y = 5 the segment shares no height with the box. The distance is then set to 2000000, so
  // callers must look at the result before using it.
  p = v3(1.5f, 5, 0.5f);
  EXPECT_EQ(r3dVSegBBoxNear(&p, 1, &b, &near, &dist, &face), 0);
  EXPECT_EQ(dist, 2000000.0f);
}

TEST(Prism, NormaliseValidateGrow) {
  BPRIZM flat = prism({v2(0, 0), v2(0, 1), v2(1, 1), v2(1, 0)}, 2, 2);  // clockwise in (x, z)
  r3dBPrizmNormalize(&flat);
  // Floats near 2 are 1.2e-7 to 2.4e-7 apart, so the 2e-6 gap cannot come out exactly.
  EXPECT_NEAR(flat.ymax - flat.ymin, 2e-6f, 3e-7f);
  // Cross product of the edges from corner 0 to corners 1 and 2; positive means counter-clockwise
  // in (x, z). The input corners give 0 * 1 - 1 * 1 = -1, so passing requires the corners to be
  // reordered.
  float wind = (flat.c[1].x - flat.c[0].x) * (flat.c[2].y - flat.c[0].y) -
               (flat.c[1].y - flat.c[0].y) * (flat.c[2].x - flat.c[0].x);
  EXPECT_GE(wind, -1e-6f);
  BPRIZM upside = prism({v2(0, 0), v2(1, 0), v2(1, 1), v2(0, 1)}, 3, 1);
  r3dBPrizmNormalize(&upside);
  EXPECT_EQ(upside.ymin, 1);
  EXPECT_EQ(upside.ymax, 3);

  struct Case {
    const char* what;
    BPRIZM p;
    int want;
  };
  // A valid prism has a counter-clockwise base, right angles and ymin not above ymax. The
  // parallelogram fails on its angles: edges (2, 0) and (0.5, 1) have dot product 1, not 0.
  const Case cases[] = {
      {"rectangle", prism({v2(0, 0), v2(2, 0), v2(2, 1), v2(0, 1)}, 0, 1), 1},
      {"clockwise", prism({v2(0, 0), v2(0, 1), v2(2, 1), v2(2, 0)}, 0, 1), 0},
      {"no height", prism({v2(0, 0), v2(2, 0), v2(2, 1), v2(0, 1)}, 1, 0), 0},
      {"parallelogram", prism({v2(0, 0), v2(2, 0), v2(2.5f, 1), v2(0.5f, 1)}, 0, 1), 0},
      {"trapezoid", prism({v2(0, 0), v2(3, 0), v2(2, 1), v2(1, 1)}, 0, 1), 0},
      {"collapsed edge", prism({v2(0, 0), v2(0, 0), v2(0, 0), v2(0, 0)}, 0, 1), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(r3dBPrizmIsValid(&c.p), c.want) << c.what;

  BPRIZM g = prism({v2(0, 0), v2(2, 0), v2(2, 1), v2(0, 1)}, 0, 1);
  // The amounts are for x, y and z, and each applies to both sides: x 0..2 becomes -0.5..2.5, z
  // 0..1 becomes -0.25..1.25 and y 0..1 becomes -1..2.
  EXPECT_EQ(r3dBPrizmInflate(&g, 0.5f, 1, 0.25f), 1);
  EXPECT_TRUE(NearV(v3(g.c[0].x, 0, g.c[0].y), v3(-0.5f, 0, -0.25f)));
  EXPECT_TRUE(NearV(v3(g.c[2].x, 0, g.c[2].y), v3(2.5f, 0, 1.25f)));
  EXPECT_EQ(g.ymin, -1);
  EXPECT_EQ(g.ymax, 2);
  BPRIZM s = prism({v2(0, 0), v2(2, 0), v2(2, 1), v2(0, 1)}, 0, 1);
  BPRIZM before = s;
  // Taking 1.5 off both x sides turns width 2 into -1, while y and z keep 0.8. The prism is
  // modified even when the call returns 0, so a caller that may need the old one must copy it
  // first.
  r3dV shrink = v3(-1.5f, -0.1f, -0.1f);
  EXPECT_EQ(r3dBPrizmGrow(&s, &shrink, &shrink), 0);  // inverted along x
  EXPECT_NE(std::memcmp(&s, &before, sizeof(s)), 0);  // but changed
}

TEST(Prism, PointsFacesCentre) {
  BPRIZM ccw = prism({v2(0, 0), v2(2, 0), v2(2, 2), v2(0, 2)}, 0, 1);
  // The same square wound the other way: the point test must give equal answers for both windings,
  // unlike the validity check.
  BPRIZM cw = prism({v2(0, 0), v2(0, 2), v2(2, 2), v2(2, 0)}, 0, 1);
  struct Case {
    r3dV p;
    int want;
  };
  const Case cases[] = {
      {v3(1, 0.5f, 1), 1}, {v3(2, 0.5f, 1), 1}, {v3(1, 1.0009f, 1), 1}, {v3(1, 1.01f, 1), 0}, {v3(3, 0.5f, 1), 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(r3dBPrizmHasPoint(&c.p, &ccw), c.want);
    EXPECT_EQ(r3dBPrizmHasPoint(&c.p, &cw), c.want);
  }
  r3dPOLY faces[6];
  r3dBPrizmFaces(&ccw, faces);
  r3dV centre;
  r3dBPrizmCenter(&ccw, &centre);
  EXPECT_TRUE(NearV(centre, v3(1, 0.5f, 1)));
  for (int i = 0; i < 6; ++i) {
    r3dV n, fc = v3(0, 0, 0);
    r3dPolyNormal(&faces[i], &n);
    // Adding a quarter of each vertex gives the middle of the face.
    for (int k = 0; k < 4; ++k)
      fc = v3(fc.x + faces[i].v[k].x / 4, fc.y + faces[i].v[k].y / 4, fc.z + faces[i].v[k].z / 4);
    // Outward: the normal points away from the centre.
    float out = n.x * (fc.x - centre.x) + n.y * (fc.y - centre.y) + n.z * (fc.z - centre.z);
    EXPECT_GT(out, 0) << "face " << i;
  }
  r3dPOLY one;
  r3dBPrizmGetFace(&ccw, 4, &one);
  EXPECT_TRUE(NearV(one.v[1], v3(2, 0, 0), 0));
  float d[10];
  r3dV p = v3(1, 1, 1);
  // The values fit corner minus point as (x, z) pairs, with the y bounds last: d[2] = 2 - 1, d[3]
  // = 0 - 1 and d[9] = 1 - 1.
  r3dBPrizmDelta(&p, &ccw, d);
  EXPECT_EQ(d[2], 1);
  EXPECT_EQ(d[3], -1);
  EXPECT_EQ(d[9], 0);

  r3dV start = v3(1, 0.5f, -3), dir = v3(0, 0, 1), hit;
  float dist = -1;
  int32_t face = -1;
  // Unlike the box query this takes no length, so the direction alone decides between hit and
  // miss. Face 3 is the side at z = 0, between corners 0 and 1, so side numbers are not
  // first-corner indices.
  ASSERT_EQ(r3dIntersectSegBPrizm(&start, &dir, &ccw, &hit, &dist, &face), 1);
  EXPECT_TRUE(NearV(hit, v3(1, 0.5f, 0)));
  EXPECT_FLOAT_EQ(dist, 3);
  EXPECT_EQ(face, 3);
  r3dV away = v3(0, 0, -1);
  EXPECT_EQ(r3dIntersectSegBPrizm(&start, &away, &ccw, &hit, &dist, &face), 0);
  r3dV in = v3(1, 0.5f, 1);
  ASSERT_EQ(r3dIntersectSegBPrizm(&in, &dir, &ccw, &hit, &dist, &face), 2);
  EXPECT_EQ(dist, 0);

  r3dV above = v3(1, 4, 1), near;
  ASSERT_EQ(r3dIntersectRayBPrizm(&above, &ccw, &near, &dist, &face), 1);
  EXPECT_TRUE(NearV(near, v3(1, 1, 1)));
  EXPECT_FLOAT_EQ(dist, 3);
  EXPECT_EQ(face, 5);
  r3dV beside = v3(3, -1, 1);
  ASSERT_EQ(r3dVSegBPrizmNear(&beside, 3, &ccw, &near, &dist, &face), 1);
  EXPECT_NEAR(dist, 1, 1e-5f);
}

TEST(SphereCyl, PointTests) {
  BSPHERE s{v3(1, 1, 1), 2};
  r3dV in = v3(2, 1, 1), out = v3(1, 5, 1), near = v3(9, 9, 9);
  float dist = -1;
  // The point is 1 from the centre, within radius 2. Inside returns 2 and leaves the distance at
  // its earlier -1, so it must not be read then.
  EXPECT_EQ(r3dBSphereTestPoint(&in, &s, &near, &dist), 2);
  EXPECT_EQ(dist, -1);
  // Distance is measured to the surface: 4 from the centre less radius 2. The delta checked below
  // runs from the point to the centre, 1 - 5 = -4.
  EXPECT_EQ(r3dBSphereTestPoint(&out, &s, &near, &dist), 1);
  EXPECT_FLOAT_EQ(dist, 2);
  EXPECT_TRUE(NearV(near, v3(1, 3, 1)));
  r3dV delta;
  r3dBSphereDelta(&out, &s, &delta);
  EXPECT_TRUE(NearV(delta, v3(0, -4, 0)));

  // Base centre, radius, height: the solid spans y 0 to 2. The rim rows are 3-4-5 triangles: (4,
  // 6, 0) is 4 - 1 = 3 out and 6 - 2 = 4 up, so 5 away.
  BCYL c{v3(0, 0, 0), 1, 2};
  struct Case {
    const char* what;
    r3dV p;
    int want;
    float dist;
    r3dV near;
  };
  const Case cases[] = {
      {"beside", v3(3, 1, 0), 1, 2, v3(1, 1, 0)},
      {"above the rim", v3(4, 6, 0), 1, 5, v3(1, 2, 0)},
      {"below the rim", v3(0, -4, 4), 1, 5, v3(0, 0, 1)},
      {"inside", v3(0.5f, 1, 0), 2, 0, v3(0, 0, 0)},
      {"on the top disc", v3(0.5f, 2, 0), 2, 0, v3(0, 0, 0)},
      {"above the top", v3(0.5f, 3, 0), 1, 1, v3(0.5f, 2, 0)},
      {"below the bottom", v3(0.5f, -0.5f, 0.2f), 1, 0.5f, v3(0.5f, 0, 0.2f)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    r3dV n;
    float d = -1;
    ASSERT_EQ(r3dBCylTestPoint(&k.p, &c, &n, &d), k.want);
    if (k.want == 1) {
      EXPECT_NEAR(d, k.dist, 1e-5f);
      EXPECT_TRUE(NearV(n, k.near));
    }
  }
  // The descriptor test needs 1e-6 above the base and counts the top disc.
  r3dBVOL v{};
  v.type = R3D_BVOL_CYL;
  v.cyl = c;
  r3dV top = v3(0.5f, 2, 0), base = v3(0.5f, 0, 0);
  EXPECT_EQ(r3dBVolHasPoint(&top, &v), 1);
  EXPECT_EQ(r3dBVolHasPoint(&base, &v), 0);
  // On the axis every rim point is equally near and there is no sideways direction to normalise,
  // so a plain division would give NaN. The distance is sqrt(5 * 5 + 1 * 1).
  r3dV axis = v3(0, 5, 0), centre = v3(0, 0, 0);
  float d = -1;
  r3dBCylRimNearest(&axis, &centre, 1, &near, &d);
  EXPECT_NEAR(d, std::sqrt(26.0f), 1e-5f);
  EXPECT_TRUE(std::isfinite(near.x));
}

TEST(BVol, DescriptorBoxesAndPoints) {
  r3dBVOL v{};
  BBOX b = box(1, 2, 3, 4, 5, 6);
  v.type = R3D_BVOL_PRISM;
  // The search for the minimum starts at 2000000, and 2100000 is not below that, so min x comes
  // out lower than the prism's own. The box is tight only for coordinates within that limit.
  v.prism = prism({v2(2100000, 0), v2(2200000, 0), v2(2200000, 1), v2(2100000, 1)}, -1, 1);
  r3dBVolGetBBox(&v, &b);
  EXPECT_EQ(b.minx, 2000000.0f);  // the start bound stays
  EXPECT_EQ(b.maxx, 2200000.0f);
  EXPECT_EQ(b.miny, -1);
  v.type = R3D_BVOL_SPHERE;
  v.sphere = BSPHERE{v3(1, 1, 1), 2};
  r3dBVolGetBBox(&v, &b);
  EXPECT_EQ(b.minx, -1);
  EXPECT_EQ(b.maxz, 3);
  r3dV p = v3(1, 3.0009f, 1), q = v3(1, 3.01f, 1);
  EXPECT_EQ(r3dBVolHasPoint(&p, &v), 1);
  EXPECT_EQ(r3dBVolHasPoint(&q, &v), 0);
  v.type = R3D_BVOL_CYL;
  v.cyl = BCYL{v3(0, 1, 0), 2, 3};
  r3dBVolGetBBox(&v, &b);
  EXPECT_EQ(b.minx, -2);
  EXPECT_EQ(b.miny, 1);
  EXPECT_EQ(b.maxy, 4);
  // An oriented box descriptor is not handled by these two calls: the output box keeps its old
  // contents and the point test gives 0. Callers must not take the box as filled in for this type.
  BBOX keep = b;
  v.type = R3D_BVOL_OBOX;
  r3dBVolGetBBox(&v, &b);
  EXPECT_EQ(std::memcmp(&b, &keep, sizeof(b)), 0);
  EXPECT_EQ(r3dBVolHasPoint(&p, &v), 0);
  EXPECT_EQ(r3dBVolHasPoint(nullptr, &v), 0);
  EXPECT_EQ(r3dBVolHasPoint(&p, nullptr), 0);
  v.type = R3D_BVOL_BOX;
  v.box = box(0, 0, 0, 1, 1, 1);
  r3dV inBox = v3(0.5f, 0.5f, 0.5f);
  EXPECT_EQ(r3dBVolHasPoint(&inBox, &v), 1);

  r3dOBOX ob{v3(1, 0, 0), v3(2, 0, 0), v3(0, 1, 0), v3(0, 0, 3)};
  r3dM m;
  // A 90 degree turn about Y takes +X to -Z and +Z to +X. The origin turns to (0, 0, -1) and then
  // shifts by 5 in x; the edge vectors turn but do not shift.
  r3dMComposeTRS(5, 0, 0, 0, 90, 0, 1, 1, 1, &m);
  r3dOBOX moved;
  r3dOBoxTransform(&m, &ob, &moved);
  EXPECT_TRUE(NearV(moved.origin, v3(5, 0, -1)));
  EXPECT_TRUE(NearV(moved.e1, v3(0, 0, -2)));
  EXPECT_TRUE(NearV(moved.e3, v3(3, 0, 0)));
}

TEST(PrismFit, RectanglesAndErrors) {
  // Axis-aligned: angle 0, widened by 1e-6.
  r3dV rect[] = {v3(0, 1, 0), v3(4, 3, 0), v3(4, 2, 2), v3(0, 1, 2), v3(2, 1, 1)};
  BPRIZM p{};
  // A stale error code is planted to show that a successful fit resets it.
  vekErrorCode = 77;
  ASSERT_EQ(r3dBPrizmFromPoints(rect, 5, &p), 1);
  EXPECT_EQ(vekErrorCode, VEK_ERR_NONE);
  EXPECT_EQ(p.count, 4);
  EXPECT_NEAR(p.c[0].x, -1e-6f, 1e-7f);
  EXPECT_NEAR(p.c[0].y, -1e-6f, 1e-7f);
  // Floats just above 4 are about 4.8e-7 apart, so the 1e-6 widening is rounded and needs a looser
  // tolerance than at 0.
  EXPECT_NEAR(p.c[2].x, 4 + 1e-6f, 1e-6f);
  EXPECT_NEAR(p.c[2].y, 2 + 1e-6f, 1e-6f);
  EXPECT_EQ(p.ymin, 1);
  EXPECT_EQ(p.ymax, 3);

  // A 4 x 2 rectangle turned by 30 degrees about Y.
  r3dM rot;
  r3dMComposeTRS(0, 0, 0, 0, 30, 0, 1, 1, 1, &rot);
  r3dV local[] = {v3(0, 0, 0), v3(4, 0, 0), v3(4, 0, 2), v3(0, 0, 2)};
  r3dV turned[4];
  for (int i = 0; i < 4; ++i) r3dMTransformPoint(&local[i], &turned[i], &rot);
  ASSERT_EQ(r3dBPrizmFromPoints(turned, 4, &p), 1);
  // Every input point lies on the fitted base's boundary, and the base has the rectangle's area.
  float area = 0;
  // Shoelace sum, twice the signed area, hence the fabs and the halving. An unturned fit would
  // measure about 4.46 by 3.73, area 16.7, so 8 shows that the angle was found.
  for (int i = 0; i < 4; ++i) {
    const r2dV& a = p.c[i];
    const r2dV& b = p.c[(i + 1) % 4];
    area += a.x * b.y - b.x * a.y;
  }
  EXPECT_NEAR(std::fabs(area) / 2, 8.0f, 1e-3f);
  for (const r3dV& t : turned) {
    r3dV q = t;
    EXPECT_EQ(r3dBPrizmHasPoint(&q, &p), 1);
  }

  // Two points are the fewest that can be fitted; a single one returns 0 and sets the error code.
  r3dV two[] = {v3(0, 0, 0), v3(1, 1, 1)};
  ASSERT_EQ(r3dBPrizmFromPoints(two, 2, &p), 1);
  r3dV one[] = {v3(0, 0, 0)};
  EXPECT_EQ(r3dBPrizmFromPoints(one, 1, &p), 0);
  EXPECT_EQ(vekErrorCode, VEK_ERR_OPEN);
  // The extent is width plus depth at the given angle, 4 + 2 = 6, not the area.
  EXPECT_FLOAT_EQ(r3dBPrizmRotExtent(local, 4, 0), 6.0f);
}

TEST(Shape, FreeArraysAndTransform) {
  shpSHAPE s{};
  s.kind = 1;
  s.array1 = vekMalloc(16);
  s.array2 = vekMalloc(8);
  // Calloc leaves entries 0 and 2 null, so freeing has to cope with a partly filled table. The
  // shape takes over the arrays, the table and its entry: nothing else here frees them.
  s.table = static_cast<void**>(vekCalloc(3, sizeof(void*)));
  s.table[1] = vekMalloc(4);
  shpFreeArrays(&s);
  EXPECT_EQ(s.array1, nullptr);
  EXPECT_EQ(s.array2, nullptr);
  EXPECT_EQ(s.table, nullptr);
  shpFreeArrays(&s);  // twice is fine
  r3dM m;
  r3dMComposeTRS(1, 2, 3, 10, 20, 30, 1, 1, 1, &m);
  // With all fields but kind zero, the transform must leave the record byte for byte the same, for
  // the negative kind too.
  for (int32_t kind = -1; kind <= 5; ++kind) {
    shpSHAPE t{};
    t.kind = kind;
    shpSHAPE before = t;
    shpTransform(&t, &m, 0);
    EXPECT_EQ(std::memcmp(&t, &before, sizeof(t)), 0);
  }
}
