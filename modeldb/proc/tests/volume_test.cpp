// Enclosing volumes: type changes, point tests and growing.
#include <cmath>

#include "math/geometry/r3dgeo.h"
#include "modeldb/proc/modp.h"
#include "testing/qvtest.h"

using namespace drovak::testing;

namespace {

// Checks how enclosing volumes change from one shape to another, which points they contain and how
// they grow or shrink. The tests write the shape fields of a volume node directly or through
// boxVolume, call the tested function and read the fields back through vol. The type field decides
// which shape is in force, so it is set together with the shape. Expected numbers are worked out
// from boxes with simple corners, and shapes are often turned back into a box to compare them in
// one form.
class ProcVolume : public ModelTest {};

// A plain cast without a check, so it may be used only on nodes made with MOD_VOLUME.
modVOLUME* vol(modOBJECT* n) { return reinterpret_cast<modVOLUME*>(n); }

// Takes the corners as given, without ordering them. The caller destroys the node.
modOBJECT* boxVolume(const BBOX& b) {
  modOBJECT* n = modCreate(MOD_VOLUME);
  vol(n)->type = MOD_VOL_BOX;
  vol(n)->box = b;
  return n;
}

// The small tolerance is needed because many expected corners come from square roots.
void expectBox(const BBOX& a, const BBOX& b) {
  EXPECT_NEAR(a.minx, b.minx, 1e-5f);
  EXPECT_NEAR(a.miny, b.miny, 1e-5f);
  EXPECT_NEAR(a.minz, b.minz, 1e-5f);
  EXPECT_NEAR(a.maxx, b.maxx, 1e-5f);
  EXPECT_NEAR(a.maxy, b.maxy, 1e-5f);
  EXPECT_NEAR(a.maxz, b.maxz, 1e-5f);
}

}  // namespace

TEST_F(ProcVolume, BoxBecomesEachShape) {
  modOBJECT* n = boxVolume({0, 0, 0, 2, 2, 2});
  ASSERT_EQ(modpVolChangeType(n, MOD_VOL_SPHERE), 1);
  EXPECT_EQ(vol(n)->type, MOD_VOL_SPHERE);
  EXPECT_FLOAT_EQ(vol(n)->sphere.centre.x, 1.0f);
  EXPECT_FLOAT_EQ(vol(n)->sphere.centre.y, 1.0f);
  EXPECT_FLOAT_EQ(vol(n)->sphere.centre.z, 1.0f);
  // Half the box's diagonal: sqrt(4 + 4 + 4) / 2 = sqrt(3), so the sphere passes through the
  // corners.
  EXPECT_FLOAT_EQ(vol(n)->sphere.radius, std::sqrt(3.0f));
  // Sphere back to a box: centre -/+ radius.
  ASSERT_EQ(modpVolChangeType(n, MOD_VOL_BOX), 1);
  const float r = std::sqrt(3.0f);
  // The way back does not restore the first box. Each change encloses the shape before it, so 0 to
  // 2 has become about -0.73 to 2.73.
  expectBox(vol(n)->box, {1 - r, 1 - r, 1 - r, 1 + r, 1 + r, 1 + r});
  modDestroy(n);

  n = boxVolume({0, 1, 0, 4, 3, 2});
  ASSERT_EQ(modpVolChangeType(n, MOD_VOL_CYLINDER), 1);
  // A reference into the node and not a copy, so it is read before the type changes again.
  const BCYL& c = vol(n)->cyl;
  EXPECT_FLOAT_EQ(c.centre.x, 2.0f);
  EXPECT_FLOAT_EQ(c.centre.y, 1.0f);  // the base
  EXPECT_FLOAT_EQ(c.centre.z, 1.0f);
  EXPECT_FLOAT_EQ(c.height, 2.0f);
  // The cylinder stands along Y, and its radius is half the diagonal of the X-Z rectangle: sqrt(4
  // * 4 + 2 * 2) / 2, about 2.24.
  EXPECT_FLOAT_EQ(c.radius, 0.5f * std::sqrt(20.0f));
  ASSERT_EQ(modpVolChangeType(n, MOD_VOL_BOX), 1);
  const float cr = 0.5f * std::sqrt(20.0f);
  // X and Z widen to the circle around the rectangle, while Y keeps its exact range of 1 to 3.
  expectBox(vol(n)->box, {2 - cr, 1, 1 - cr, 2 + cr, 3, 1 + cr});
  modDestroy(n);
}

// A prism is an outline in the X-Z plane with a range in Y, so the y of an outline corner holds a
// Z value. A box fits this form exactly, and the way back loses nothing.
TEST_F(ProcVolume, BoxToPrismAndBack) {
  modOBJECT* n = boxVolume({-1, 0, -2, 3, 5, 2});
  ASSERT_EQ(modpVolChangeType(n, MOD_VOL_PRISM), 1);
  const BPRIZM& p = vol(n)->prism;
  EXPECT_EQ(p.count, 4);
  EXPECT_FLOAT_EQ(p.ymin, 0.0f);
  EXPECT_FLOAT_EQ(p.ymax, 5.0f);
  EXPECT_TRUE(r3dBPrizmIsValid(&p));
  // The four corners of the box's X-Z rectangle, in the prism's own order.
  int found = 0;
  for (int i = 0; i < 4; ++i)
    for (r2dV q : {r2dV{-1, -2}, r2dV{-1, 2}, r2dV{3, 2}, r2dV{3, -2}})
      if (p.c[i].x == q.x && p.c[i].y == q.y) ++found;
  // A prism corner can equal at most one of the four listed points, so 4 means that each prism
  // corner is a corner of the box.
  EXPECT_EQ(found, 4);
  ASSERT_EQ(modpVolChangeType(n, MOD_VOL_BOX), 1);
  expectBox(vol(n)->box, {-1, 0, -2, 3, 5, 2});
  modDestroy(n);

  // A point box is not normalised: its corners stay where they are.
  n = boxVolume({1, 1, 1, 1, 1, 1});
  ASSERT_EQ(modpVolChangeType(n, MOD_VOL_PRISM), 1);
  EXPECT_FLOAT_EQ(vol(n)->prism.ymin, 1.0f);
  EXPECT_FLOAT_EQ(vol(n)->prism.ymax, 1.0f);
  modDestroy(n);
}

TEST_F(ProcVolume, OrientedBoxEnclosedByItsCorners) {
  modOBJECT* n = modCreate(MOD_VOLUME);
  vol(n)->type = MOD_VOL_OBOX;
  // One corner followed by three edges. In X-Y the corners are (1,0), (2,1), (0,1) and (1,2), a
  // square standing on its tip, and the last edge lifts it by 2 in Z. The enclosing box therefore
  // runs from 0 to 2 on each axis.
  vol(n)->obox = r3dOBOX{{1, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 2}};
  ASSERT_EQ(modpVolChangeType(n, MOD_VOL_BOX), 1);
  expectBox(vol(n)->box, {0, 0, 0, 2, 2, 2});
  modDestroy(n);
}

// A volume without a shape has nothing to enclose, so a change of type gives a unit shape: a box
// from 0 to 1, a cylinder of radius 1 and height 1 on the origin, or a sphere of radius 1 around
// it.
TEST_F(ProcVolume, DefaultShapesFromNone) {
  struct Case {
    int32_t type;
    BBOX enclosing;  // the box the shape turns back into
  };
  const Case cases[] = {
      {MOD_VOL_BOX, {0, 0, 0, 1, 1, 1}},
      {MOD_VOL_PRISM, {0, 0, 0, 1, 1, 1}},
      {MOD_VOL_CYLINDER, {-1, 0, -1, 1, 1, 1}},
      {MOD_VOL_SPHERE, {-1, -1, -1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    modOBJECT* n = modCreate(MOD_VOLUME);
    EXPECT_EQ(vol(n)->type, MOD_VOL_NONE);
    ASSERT_EQ(modpVolChangeType(n, c.type), 1);
    EXPECT_EQ(vol(n)->type, c.type);
    // For the box case this second change does nothing, so the default box itself is compared.
    ASSERT_EQ(modpVolChangeType(n, MOD_VOL_BOX), 1);
    expectBox(vol(n)->box, c.enclosing);
    modDestroy(n);
  }
}

TEST_F(ProcVolume, ChangeTypeRefusals) {
  modOBJECT* n = boxVolume({0, 0, 0, 2, 2, 2});
  // An oriented box can be turned into other shapes but is no valid target.
  EXPECT_EQ(modpVolChangeType(n, MOD_VOL_OBOX), 0);
  EXPECT_EQ(modpVolChangeType(n, -1), 0);
  // A refused change must leave the type as it was.
  EXPECT_EQ(vol(n)->type, MOD_VOL_BOX);
  EXPECT_EQ(modpVolChangeType(n, MOD_VOL_BOX), 1);  // the same type: untouched
  expectBox(vol(n)->box, {0, 0, 0, 2, 2, 2});
  EXPECT_EQ(modpVolChangeType(n, MOD_VOL_NONE), 1);  // only the type changes
  EXPECT_EQ(vol(n)->type, MOD_VOL_NONE);
  EXPECT_FLOAT_EQ(vol(n)->box.maxx, 2.0f);
  modOBJECT* other = modCreate(MOD_MARKER);
  EXPECT_EQ(modpVolChangeType(other, MOD_VOL_BOX), 0);
  EXPECT_EQ(modpVolChangeType(nullptr, MOD_VOL_BOX), 0);
  modDestroy(other);
  modDestroy(n);
}

TEST_F(ProcVolume, PointTests) {
  modOBJECT* box = boxVolume({0, 0, 0, 1, 1, 1});
  modOBJECT* prism = boxVolume({0, 0, 0, 1, 1, 1});
  // Made from the same unit box, so the box and the prism can be tested with like points.
  modpVolChangeType(prism, MOD_VOL_PRISM);
  modOBJECT* sphere = modCreate(MOD_VOLUME);
  vol(sphere)->type = MOD_VOL_SPHERE;
  vol(sphere)->sphere = {{0, 0, 0}, 2};
  modOBJECT* cyl = modCreate(MOD_VOLUME);
  modpVolChangeType(cyl, MOD_VOL_CYLINDER);
  modOBJECT* obox = modCreate(MOD_VOLUME);
  vol(obox)->type = MOD_VOL_OBOX;
  // The same tilted square as in OrientedBoxEnclosedByItsCorners. A point at (0.1, 0.1) lies in
  // its enclosing box but outside the square, where x + y has to be at least 1.
  vol(obox)->obox = r3dOBOX{{1, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 2}};
  modOBJECT* none = modCreate(MOD_VOLUME);

  struct Case {
    modOBJECT* volume;
    r3dV point;
    int inside;
  };
  // Points just outside the surface still count as inside: 0.00005 beyond the box and 0.0005
  // beyond the sphere pass, while 0.01 beyond either does not.
  const Case cases[] = {
      {box, {0.5f, 0.5f, 0.5f}, 1},   {box, {1.00005f, 0.5f, 0.5f}, 1},  // within the tolerance
      {box, {1.01f, 0.5f, 0.5f}, 0},  {prism, {0.5f, 0.5f, 0.5f}, 1},
      {prism, {0.5f, 2.0f, 0.5f}, 0}, {sphere, {0, 2.0005f, 0}, 1},
      {sphere, {0, 2.01f, 0}, 0},     {cyl, {0, 0.5f, 0}, 0},  // cylinders hold no point
      {obox, {1, 1, 1}, 1},           {obox, {0.1f, 0.1f, 1}, 0},
      {none, {0, 0, 0}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(modpVolIsBelongPoint(c.volume, &c.point), c.inside)
        << vol(c.volume)->type << " " << c.point.x << "," << c.point.y << "," << c.point.z;
  // The origin is a usable point, so the refusal of the marker comes from its kind.
  const r3dV origin{0, 0, 0};
  EXPECT_EQ(modpVolIsBelongPoint(box, nullptr), 0);
  modOBJECT* marker = modCreate(MOD_MARKER);
  EXPECT_EQ(modpVolIsBelongPoint(marker, &origin), 0);
  for (modOBJECT* n : {box, prism, sphere, cyl, obox, none, marker}) modDestroy(n);
}

TEST_F(ProcVolume, GrowingBoxesAndSpheres) {
  modOBJECT* src = boxVolume({0, 0, 0, 1, 2, 3});
  modOBJECT* dst = modCreate(MOD_VOLUME);
  int valid = -1;
  // Each face moves outwards by the amount, so the extent in Y grows from 2 to 3.
  ASSERT_EQ(modpVolCenter(dst, src, 0.5f, &valid), 1);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(vol(dst)->type, MOD_VOL_BOX);
  expectBox(vol(dst)->box, {-0.5f, -0.5f, -0.5f, 1.5f, 2.5f, 3.5f});
  expectBox(vol(src)->box, {0, 0, 0, 1, 2, 3});  // the source stays
  EXPECT_FLOAT_EQ(vol(dst)->margin, -1.0f);      // no margin: stays none
  // Shrinking by 1 where the extent is 1 inverts the box.
  ASSERT_EQ(modpVolCenter(dst, src, -1.0f, &valid), 1);
  // The call still returns 1, because a shape was written. Whether that shape is usable is told
  // only through valid: here x would run from 1 down to 0.
  EXPECT_EQ(valid, 0);
  // Growing in place.
  ASSERT_EQ(modpVolCenter(src, src, 1.0f, nullptr), 1);
  // Source and target may be the same node, and the pointer for valid may be null.
  expectBox(vol(src)->box, {-1, -1, -1, 2, 3, 4});

  vol(src)->type = MOD_VOL_SPHERE;
  vol(src)->sphere = {{1, 2, 3}, 1};
  vol(src)->margin = 0.5f;
  ASSERT_EQ(modpVolCenter(dst, src, 0.25f, &valid), 1);
  EXPECT_EQ(valid, 1);
  EXPECT_FLOAT_EQ(vol(dst)->sphere.radius, 1.25f);
  EXPECT_FLOAT_EQ(vol(dst)->sphere.centre.z, 3.0f);
  // A margin that is set grows with the shape: 0.5 + 0.25. The -1 of the box above meant none and
  // was left alone.
  EXPECT_FLOAT_EQ(vol(dst)->margin, 0.75f);
  ASSERT_EQ(modpVolCenter(dst, src, -0.5f, &valid), 1);  // the margin ends at 0
  // The radius would still be 0.5, so it is the margin of 0.5 - 0.5 = 0 that makes the result
  // invalid.
  EXPECT_EQ(valid, 0);
  ASSERT_EQ(modpVolCenter(dst, src, -1.0f, &valid), 1);
  EXPECT_EQ(valid, 0);
  modDestroy(src);
  modDestroy(dst);
}

TEST_F(ProcVolume, GrowingPrismsAndCylinders) {
  modOBJECT* src = boxVolume({0, 0, 0, 2, 2, 2});
  modpVolChangeType(src, MOD_VOL_PRISM);
  modOBJECT* dst = modCreate(MOD_VOLUME);
  int valid = -1;
  // Corners move along the diagonals of the square outline. An amount of 1 is therefore sqrt(0.5),
  // about 0.71, in X and the same in Z.
  const float d = std::sqrt(0.5f);  // the amount along each diagonal, per axis
  ASSERT_EQ(modpVolCenter(dst, src, 1.0f, &valid), 1);
  EXPECT_EQ(valid, 1);
  const BPRIZM& p = vol(dst)->prism;
  // In Y the amount is shared between the two ends: 0 - 0.5 and 2 + 0.5.
  EXPECT_FLOAT_EQ(p.ymin, -0.5f);
  EXPECT_FLOAT_EQ(p.ymax, 2.5f);
  for (int i = 0; i < 4; ++i) {
    const r2dV& before = vol(src)->prism.c[i];
    // The outline's coordinates are 0 or 2, so the comparison with 1 tells on which side the
    // corner lies and which way it moves.
    EXPECT_NEAR(p.c[i].x, before.x + (before.x > 1 ? d : -d), 1e-5f) << i;
    EXPECT_NEAR(p.c[i].y, before.y + (before.y > 1 ? d : -d), 1e-5f) << i;
  }
  ASSERT_EQ(modpVolCenter(dst, src, -3.0f, &valid), 1);
  // The height would be 2 - 3 = -1.
  EXPECT_EQ(valid, 0);

  // Going through no shape gives the default cylinder. A direct change would enclose the prism
  // instead.
  modpVolChangeType(src, MOD_VOL_NONE);
  modpVolChangeType(src, MOD_VOL_CYLINDER);  // base at the origin, radius 1, height 1
  ASSERT_EQ(modpVolCenter(dst, src, 0.5f, &valid), 1);
  EXPECT_EQ(valid, 1);
  EXPECT_FLOAT_EQ(vol(dst)->cyl.radius, 1.5f);
  EXPECT_FLOAT_EQ(vol(dst)->cyl.centre.y, -0.25f);
  EXPECT_FLOAT_EQ(vol(dst)->cyl.height, 1.25f);
  ASSERT_EQ(modpVolCenter(dst, src, -0.6f, &valid), 1);  // height 1 - 1.2 is below zero
  EXPECT_EQ(valid, 0);

  // Volumes without a shape that grows: nothing is written.
  vol(dst)->type = MOD_VOL_SPHERE;
  vol(src)->type = MOD_VOL_OBOX;
  EXPECT_EQ(modpVolCenter(dst, src, 1.0f, &valid), 0);
  vol(src)->type = MOD_VOL_NONE;
  EXPECT_EQ(modpVolCenter(dst, src, 1.0f, &valid), 0);
  // The type was set to a sphere beforehand, so finding it unchanged shows that the refused calls
  // did not copy the source's type.
  EXPECT_EQ(vol(dst)->type, MOD_VOL_SPHERE);
  modOBJECT* marker = modCreate(MOD_MARKER);
  EXPECT_EQ(modpVolCenter(marker, src, 1.0f, &valid), 0);
  EXPECT_EQ(modpVolCenter(dst, marker, 1.0f, &valid), 0);
  modDestroy(marker);
  modDestroy(src);
  modDestroy(dst);
}
