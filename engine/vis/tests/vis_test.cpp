/*
 * Checks sight casts against answers obtained independently of the cast code. Random levels are
 * compared with a plain loop over every face, and with the same cast run without the face index; a
 * single wall gives distances that can be worked out by hand. Both fixtures call visInit before
 * casting, because a cast given no list borrows the module's shared one. The last test starts a
 * cast from within another to check how that list is guarded.
 */
#include "engine/vis/vis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"
#include "testing/level.h"

namespace {

using drovak::testing::FaceSource;
using drovak::testing::LevelMesh;

// The random end points below are drawn from these same ranges, so the segments stay inside the
// world box.
constexpr BBOX kWorld{0, 0, 0, 100, 20, 100};

// The nearest front-face hit of the segment over every face of the level.
bool bruteCast(const std::vector<LevelMesh>& meshes, const r3dV& a, const r3dV& b, float* dist) {
  r3dV dir{b.x - a.x, b.y - a.y, b.z - a.z};
  // The length must be measured before the vector is normalised, since it is the limit for hits.
  const float length = r3dVLength(&dir);
  r3dVNormalize(&dir);
  // Starting at the full length rejects faces beyond b. It is also the distance reported on a
  // miss.
  float best = length;
  bool hit = false;
  for (const LevelMesh& m : meshes)
    for (const auto& f : m.faces) {
      r3dPOLY poly;
      poly.count = int32_t(f.size());
      for (size_t j = 0; j < f.size(); j++) poly.v[j] = m.vertices[f[j]];
      r3dV n;
      r3dPolyNormal(&poly, &n);
      const float u = r3dVDot(&n, &dir);
      // A face counts only when the segment runs against its normal. Leaving out edge-on faces
      // also keeps the division below away from zero.
      if (u > -1e-6f) continue;
      const float t = -(r3dVDot(&n, &a) - r3dVDot(&n, &poly.v[0])) / u;
      // Written as a negated range so that a NaN distance is rejected too.
      if (!(t >= 0 && t <= best)) continue;
      const r3dV p{a.x + dir.x * t, a.y + dir.y * t, a.z + dir.z * t};
      if (!r3dPolyHasPointN(&poly, &p, &n, 1e-6f)) continue;
      best = t;
      hit = true;
    }
  *dist = best;
  return hit;
}

// Runs its tests once for each way of supplying the level's faces, named by the parameter.
class Sight : public ::testing::TestWithParam<FaceSource> {
 protected:
  void SetUp() override { ASSERT_EQ(visInit(), 1); }
  void TearDown() override { visTerm(); }
};

TEST_P(Sight, SegmentCastsMatchBruteForce) {
  const auto meshes = drovak::testing::randomMeshes(21, 60, 40, kWorld, 3.0f);
  scnSCENE* s = drovak::testing::makeLevel(meshes, kWorld, 8, 2, 8, GetParam());
  // Fixed seeds repeat the same segments on each run with a given standard library, so a failing
  // number can be reproduced.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> ux(0, 100), uy(0, 20);
  int hits = 0;
  for (int i = 0; i < 300; i++) {
    // Braced initialisers are evaluated left to right, which keeps the order of the random draws
    // fixed.
    const r3dV a{ux(rng), uy(rng), ux(rng)}, b{ux(rng), uy(rng), ux(rng)};
    float expect;
    const bool want = bruteCast(meshes, a, b, &expect);
    visHIT hit{};
    ASSERT_EQ(visCastSegment(s, &a, &b, nullptr, nullptr, 0, VIS_STATIC_ONLY, &hit), want ? 1 : 0) << i;
    if (!want) continue;
    hits++;
    EXPECT_NEAR(hit.dist, expect, 1e-3f) << i;
    EXPECT_EQ(hit.flags, VIS_HIT);
    // No objects were added to this level, so allowing volumes changes nothing and the static hit
    // alone must block the view.
    EXPECT_EQ(visIsVisible(s, &a, &b, nullptr, nullptr, 0, 0, nullptr), 0);
  }
  // Without a minimum of hits the test could pass on misses alone.
  EXPECT_GT(hits, 20);
  scnDestroy(s);
}

// Casts answer alike with the face index and without it: long segments
// across the level and short probes down onto a floor of many faces.
TEST_P(Sight, CastsAnswerAsWithoutIndex) {
  auto meshes = drovak::testing::randomMeshes(9, 30, 40, kWorld, 3.0f);
  LevelMesh floor;
  // Lays 21 by 21 vertices, 5 units apart at height 1, for a floor of 400 faces.
  for (int32_t z = 0; z <= 20; z++)
    for (int32_t x = 0; x <= 20; x++) floor.vertices.push_back({x * 5.0f, 1, z * 5.0f});
  for (int32_t z = 0; z < 20; z++)
    for (int32_t x = 0; x < 20; x++) {
      // Row z starts at vertex z * 21, so a + 21 is the neighbour one row on. The last face starts
      // at 418 and its highest corner is 440, well within 16 bits.
      const auto a = uint16_t(z * 21 + x);
      floor.faces.push_back({a, uint16_t(a + 21), uint16_t(a + 22), uint16_t(a + 1)});
    }
  meshes.push_back(floor);
  scnSCENE* s = drovak::testing::makeLevel(meshes, kWorld, 8, 2, 8, GetParam());
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> ux(0, 100), uy(0, 20), uh(0.1f, 3);
  int hits = 0;
  for (int i = 0; i < 400; i++) {
    const r3dV a{ux(rng), uy(rng), ux(rng)};
    // Odd rounds cross the level. Even rounds probe straight down from height 1.5 by 0.1 to 3
    // units, so only drops of at least 0.5 can reach the floor at height 1.
    const r3dV b = i % 2 ? r3dV{ux(rng), uy(rng), ux(rng)} : r3dV{a.x, 1.5f - uh(rng), a.z};
    const r3dV from = i % 2 ? a : r3dV{a.x, 1.5f, a.z};
    // Both results start zeroed, so fields a miss leaves alone compare equal.
    visHIT with{}, without{};
    oflUseFaceIndex(true);
    const int x = visCastSegment(s, &from, &b, nullptr, nullptr, 0, VIS_STATIC_ONLY, &with);
    oflUseFaceIndex(false);
    const int y = visCastSegment(s, &from, &b, nullptr, nullptr, 0, VIS_STATIC_ONLY, &without);
    ASSERT_EQ(x, y) << i;
    EXPECT_EQ(std::memcmp(&with, &without, sizeof with), 0) << i;
    hits += x;
  }
  // The switch outlives this test, so it is turned back on for the ones that follow.
  oflUseFaceIndex(true);
  EXPECT_GT(hits, 150);
  scnDestroy(s);
}

INSTANTIATE_TEST_SUITE_P(Sources, Sight, ::testing::Values(FaceSource::All, FaceSource::Bitmap, FaceSource::List));

class Wall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(visInit(), 1);
    // The wall x = 10 over y, z in [0, 10], facing -x.
    LevelMesh wall = drovak::testing::quadMesh({10, 0, 0}, {10, 10, 0}, {10, 10, 10}, {10, 0, 10});
    r3dPOLY p{4, {wall.vertices[0], wall.vertices[1], wall.vertices[2], wall.vertices[3]}};
    r3dV n;
    r3dPolyNormal(&p, &n);
    // Only front faces stop a cast, so the winding is reversed if the computed normal points
    // towards +x. This has to happen before the level is built from the mesh.
    if (n.x > 0) wall.faces[0] = {3, 2, 1, 0};
    scene = drovak::testing::makeLevel({wall}, BBOX{-10, -10, -10, 40, 20, 40}, 5, 3, 5, FaceSource::Bitmap);
  }
  void TearDown() override {
    scnDestroy(scene);
    visTerm();
  }
  scnSCENE* scene = nullptr;
};

TEST_F(Wall, VisibilityCases) {
  struct Case {
    const char* what;
    r3dV a, b;
    uint32_t flags;
    int visible;
  };
  // Reaching the wall exactly gives a hit at distance 5 on a segment of length 5, which does not
  // block. A point to itself is too short to be cast and counts as visible.
  const Case cases[] = {
      {"blocked by the wall", {5, 5, 5}, {15, 5, 5}, 0, 0},
      {"clear in front", {5, 5, 5}, {9, 5, 5}, 0, 1},
      {"exactly reaching the wall", {5, 5, 5}, {10, 5, 5}, 0, 1},
      {"from behind: back side", {15, 5, 5}, {5, 5, 5}, 0, 1},
      {"a point to itself", {5, 5, 5}, {5, 5, 5}, 0, 1},
      {"beside the wall", {5, 15, 5}, {15, 15, 5}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(visIsVisible(scene, &c.a, &c.b, nullptr, nullptr, 0, c.flags, nullptr), c.visible);
  }
  visHIT hit{};
  const r3dV a{5, 5, 5}, b{15, 5, 5};
  ASSERT_EQ(visCastSegment(scene, &a, &b, nullptr, nullptr, 0, 0, &hit), 1);
  EXPECT_EQ(hit.object, nullptr);
  // For level geometry the index is the static mesh number, and the wall is mesh 0.
  EXPECT_EQ(hit.index, 0);
  EXPECT_NEAR(hit.dist, 5, 1e-4f);
  const r3dV dir{1, 0, 0};
  // A length of 1e-7 lies below the shortest ray that is cast.
  EXPECT_EQ(visCastRay(scene, &a, &dir, 1e-7f, nullptr, nullptr, 0, 0, &hit), 0);
}

TEST_F(Wall, ObjectVolumesBlockUnlessStaticOnlyOrInside) {
  const float r3 = std::sqrt(3.0f);
  scnINSTANCE* ball = drovak::testing::addBall(scene, {5, 5, 20});
  ASSERT_NE(ball, nullptr);
  // At z = 20 the segment passes clear of the wall, which ends at z = 10, so only the ball can
  // stop it.
  const r3dV a{0, 5, 20}, b{9, 5, 20};
  visHIT hit{};
  ASSERT_EQ(visCastSegment(scene, &a, &b, nullptr, nullptr, 0, 0, &hit), 1);
  EXPECT_EQ(hit.object, ball);
  // The centre is 5 units from the start and the expected radius is the root of 3, giving about
  // 3.268.
  EXPECT_NEAR(hit.dist, 5 - r3, 1e-3f);
  EXPECT_EQ(visIsVisible(scene, &a, &b, nullptr, nullptr, 0, VIS_STATIC_ONLY, nullptr), 1);
  const r3dV inside{5, 5, 20};
  EXPECT_EQ(visIsVisible(scene, &inside, &b, nullptr, nullptr, 0, 0, nullptr), 1);
  // The wall in front of the ball is the nearer hit.
  scnSetPos(ball, 14, 5, 5, R3D_SET);
  // The ball's surface begins near x = 12.27, behind the wall at x = 10.
  const r3dV c{0, 5, 5}, d{20, 5, 5};
  ASSERT_EQ(visCastSegment(scene, &c, &d, nullptr, nullptr, 0, 0, &hit), 1);
  EXPECT_EQ(hit.object, nullptr);
  EXPECT_NEAR(hit.dist, 10, 1e-4f);
}

// A cast started from inside another (from an object's update callback, which
// the walk of an owned mesh runs) finds the shared list in use and sees no
// static geometry; the outer cast still hits.
scnSCENE* gScene = nullptr;
// Starts at -1 to tell a callback that never ran from an inner cast that ran and found nothing,
// which gives 0.
int gInnerHit = -1;

TEST_F(Wall, NestedCastSeesNoStaticGeometry) {
  scnINSTANCE* ball = drovak::testing::addBall(scene, {50, 50, 50});
  ASSERT_NE(ball, nullptr);
  // Casting against an owned mesh updates its owner first, and that update is what runs the
  // callback in the middle of the outer cast.
  scene->statics[0]->owner = ball;
  gScene = scene;
  scnSetUpdateCB(
      ball,
      [](scnINSTANCE*, uint32_t) {
        const r3dV a{5, 5, 5}, b{15, 5, 5};
        gInnerHit = visCastSegment(gScene, &a, &b, nullptr, nullptr, 0, VIS_STATIC_ONLY, nullptr);
      },
      0);
  scnMarkDirty(ball, SCND_POSE);
  ball->flags &= ~SCNF_PLACEVOL;  // volumes follow the pose, so an update runs the callback
  const r3dV a{5, 5, 5}, b{15, 5, 5};
  EXPECT_EQ(visIsVisible(scene, &a, &b, nullptr, nullptr, 0, VIS_STATIC_ONLY, nullptr), 0);
  EXPECT_EQ(gInnerHit, 0);
  EXPECT_EQ(visIsVisible(scene, &a, &b, nullptr, nullptr, 0, VIS_STATIC_ONLY, nullptr), 0);  // released afterwards
  // Puts the wall back to ownerless before the scene is destroyed.
  scene->statics[0]->owner = nullptr;
}

}  // namespace
