// The cars' sphere queries on the flat test level the races run on (built by
// the data builder and loaded as the game loads a map), against a brute-force
// walk over every face of the meshes the collision grid lists, with the same
// point test: the same hits, the nearest one among them, and the same
// answers, bit for bit, with the face index as without it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/cdt/cdt.h"
#include "engine/obj/obj.h"
#include "math/geometry/r3dgeo.h"
#include "testing/cars/flatlevel.h"

namespace {

constexpr float kContactSlack = 0.0001f;  // a nearer contact must beat the nearest so far by this

struct Touch {
  int32_t mesh, face;
  r3dV point;
  float dist;
};

// Every face the sphere touches of every level mesh the collision grid lists
// for it (the level's own cells: a mesh they do not list is never met),
// meshes in the grid's order.
std::vector<Touch> bruteForce(scnSCENE* s, const r3dV& centre, float radius) {
  std::vector<Touch> out;
  OFL* list = oflCreate(CDT_STATIC_MESHES, 0);
  if (!list) return out;
  scnQuery(s, &centre, &centre, radius, CDT_STATIC_ONLY, list);
  for (int32_t i = 0; i < list->count; i++) {
    const int32_t m = list->objects[i];
    objINSTANCE* mesh = s->statics[m];
    if (!mesh || mesh->owner || !oflPrepareMesh(s, mesh)) continue;
    for (int32_t f = 0; f < mesh->faceCount; f++) {
      r3dPOLY poly;
      r3dV n, at;
      float d = radius;
      if (!oflFacePoly(s, mesh, f, &poly, &n)) continue;
      if (r3dPointPolyNear(&centre, &poly, &n, 0, &at, &d, radius)) out.push_back({m, f, at, d});
    }
  }
  oflDestroy(list);
  return out;
}

bool sameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

cdtQUERY sphere(scnSCENE* s, const r3dV& centre, float radius, bool multi) {
  cdtQUERY q{};
  q.flags = CDT_STATIC_ONLY | (multi ? CDT_MULTI : 0u);
  q.contactCapacity = 5;
  q.scene = s;
  q.start = q.end = centre;
  q.radius = radius;
  if (multi) {
    q.margin = 0.006f;
    q.spacing = 0.2f * radius;
  }
  return q;
}

class LevelQuery : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(level.ok()); }
  void TearDown() override { oflUseFaceIndex(true); }
  drovak::testing::FlatLevel level;
};

// Wheel and body spheres of the cars' sizes, and larger ones, over the whole
// level from below the ground to above its low walls: the nearest hit is a
// face the brute force finds, no farther than its nearest by more than the
// slack that keeps an earlier contact, and a sphere touches something exactly
// when the brute force finds a face.
TEST_F(LevelQuery, NearestHitIsTheBruteForceNearest) {
  scnSCENE* s = level.scene();
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> ux(-11.5f, 11.5f), uy(-0.1f, 0.6f), ur(0.02f, 0.4f);
  const float carRadii[] = {0.0393f, 0.05f, 0.056f, 0.075f};
  int32_t hits = 0, misses = 0;
  for (int32_t k = 0; k < 4000; k++) {
    const r3dV centre{ux(rng), uy(rng), ux(rng)};
    const float radius = k % 2 ? carRadii[k / 2 % 4] : ur(rng);
    SCOPED_TRACE(testing::Message() << "sphere " << k << " at " << centre.x << ", " << centre.y << ", " << centre.z
                                    << " radius " << radius);
    const std::vector<Touch> want = bruteForce(s, centre, radius);
    cdtQUERY q = sphere(s, centre, radius, false);
    cdtRESULT got{};
    const int hit = cdtTest(&q, &got);
    ASSERT_EQ(hit, want.empty() ? 0 : 1);
    if (!hit) {
      misses++;
      continue;
    }
    hits++;
    EXPECT_EQ(got.object, nullptr);
    EXPECT_EQ(q.contactCount, 1);
    float nearest = radius;
    bool found = false;
    for (const Touch& t : want) {
      nearest = std::fmin(nearest, t.dist);
      if (t.mesh == got.index && t.face == got.face) {
        found = true;
        EXPECT_TRUE(sameBits(&t.point, &got.point, sizeof t.point));
        EXPECT_TRUE(sameBits(&t.dist, &got.dist, sizeof t.dist));
      }
    }
    EXPECT_TRUE(found) << "mesh " << got.index << " face " << got.face;
    EXPECT_LE(got.dist, nearest + kContactSlack);
  }
  // Both answers are well represented: wheels on the ground, spheres in the air.
  EXPECT_GT(hits, 600);
  EXPECT_GT(misses, 600);
}

// The same spheres, nearest and several contacts, answer bit for bit alike
// with the face index and with every face of each listed mesh tested.
TEST_F(LevelQuery, AnswersAsWithoutTheFaceIndex) {
  scnSCENE* s = level.scene();
  std::mt19937 rng(29);
  std::uniform_real_distribution<float> ux(-11.5f, 11.5f), uy(-0.1f, 0.6f), ur(0.02f, 0.4f);
  int32_t several = 0;
  for (int32_t k = 0; k < 4000; k++) {
    const r3dV centre{ux(rng), uy(rng), ux(rng)};
    const bool multi = k % 3 == 0;
    cdtQUERY with = sphere(s, centre, ur(rng), multi);
    // Further contacts a little farther out and closer together than the
    // cars take them, so that neighbouring ground faces add theirs.
    if (multi) {
      with.margin = 0.05f;
      with.spacing = 0.01f;
    }
    cdtQUERY without = with;
    cdtRESULT a[5], b[5];
    std::memset(a, 0, sizeof a);
    std::memset(b, 0, sizeof b);
    oflUseFaceIndex(true);
    const int ha = cdtTest(&with, a);
    oflUseFaceIndex(false);
    const int hb = cdtTest(&without, b);
    ASSERT_EQ(ha, hb) << "sphere " << k;
    ASSERT_EQ(with.contactCount, without.contactCount) << "sphere " << k;
    EXPECT_TRUE(sameBits(a, b, sizeof a)) << "sphere " << k;
    if (with.contactCount > 1) several++;
  }
  EXPECT_GT(several, 20);
}

}  // namespace
