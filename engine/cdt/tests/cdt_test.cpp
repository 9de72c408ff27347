#include "engine/cdt/cdt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "engine/obj/obj.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"
#include "testing/level.h"

namespace {

using drovak::testing::FaceSource;
using drovak::testing::floorTiles;
using drovak::testing::LevelMesh;

// A quad whose front faces `normal`.
LevelMesh facing(r3dV a, r3dV b, r3dV c, r3dV d, r3dV normal) {
  LevelMesh m = drovak::testing::quadMesh(a, b, c, d);
  r3dPOLY p{4, {a, b, c, d}};
  r3dV n;
  r3dPolyNormal(&p, &n);
  if (r3dVDot(&n, &normal) < 0) m.faces[0] = {3, 2, 1, 0};
  return m;
}

void expectNear(const r3dV& a, const r3dV& b) {
  EXPECT_NEAR(a.x, b.x, 1e-3f);
  EXPECT_NEAR(a.y, b.y, 1e-3f);
  EXPECT_NEAR(a.z, b.z, 1e-3f);
}

// Mesh 0: the floor y = 0 over x, z in [0, 10], facing up. Mesh 1: the wall
// x = 10 over y in [0, 5], z in [0, 10], facing -x.
class Collision : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(cdtInit(), 1);
    std::vector<LevelMesh> meshes{facing({0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 1, 0}),
                                  facing({10, 0, 0}, {10, 5, 0}, {10, 5, 10}, {10, 0, 10}, {-1, 0, 0})};
    scene = drovak::testing::makeLevel(meshes, BBOX{-5, -5, -5, 30, 10, 30}, 4, 3, 4, FaceSource::List);
  }
  void TearDown() override {
    scnDestroy(scene);
    cdtTerm();
  }
  cdtQUERY Query(r3dV end, float radius, uint32_t flags = 0, float height = 0) {
    cdtQUERY q{};
    q.flags = flags;
    q.radius = radius;
    q.height = height;
    q.start = q.end = end;
    q.scene = scene;
    return q;
  }
  scnSCENE* scene = nullptr;
};

struct ContactCase {
  const char* what;
  r3dV end;
  uint32_t flags;
  float height;
  bool hit;
  int32_t mesh;
  r3dV point;
  float dist;
};

TEST_F(Collision, SphereAndCapsuleContactsAgainstFloorWallEdgeAndCorner) {
  const float r = 0.5f;
  const ContactCase cases[] = {
      {"floor interior", {5, 0.3f, 5}, 0, 0, true, 0, {5, 0, 5}, 0.3f},
      {"resting at the radius", {5, 0.5f, 5}, 0, 0, false, 0, {}, 0},
      {"behind the floor", {5, -0.3f, 5}, 0, 0, false, 0, {}, 0},
      {"floor edge", {-0.3f, 0.2f, 5}, 0, 0, true, 0, {0, 0, 5}, std::sqrt(0.13f)},
      {"floor vertex", {-0.2f, 0.2f, -0.2f}, 0, 0, true, 0, {0, 0, 0}, std::sqrt(0.12f)},
      {"wall interior", {9.7f, 2, 5}, 0, 0, true, 1, {10, 2, 5}, 0.3f},
      {"corner: the nearer wall", {9.8f, 0.3f, 5}, 0, 0, true, 1, {10, 0.3f, 5}, 0.2f},
      {"capsule standing through the floor", {5, -0.5f, 5}, CDT_CAPSULE, 2, true, 0, {5, 0, 5}, 0},
      {"capsule above the floor: faces below it are not in its slab",
       {5, 0.2f, 5},
       CDT_CAPSULE,
       2,
       false,
       0,
       {},
       0},
      {"capsule above everything", {5, 6, 5}, CDT_CAPSULE, 2, false, 0, {}, 0},
  };
  for (const ContactCase& c : cases) {
    SCOPED_TRACE(c.what);
    cdtQUERY q = Query(c.end, r, c.flags, c.height);
    cdtRESULT res;
    ASSERT_EQ(cdtTest(&q, &res), c.hit ? 1 : 0);
    if (!c.hit) continue;
    EXPECT_EQ(res.object, nullptr);
    EXPECT_EQ(res.index, c.mesh);
    EXPECT_EQ(res.flags, CDT_HIT);
    EXPECT_NEAR(res.dist, c.dist, 1e-4f);
    expectNear(res.point, c.point);
  }
  // A capsule beside the wall touches it within its radius horizontally.
  cdtQUERY q = Query({9.7f, 1, 5}, r, CDT_CAPSULE, 2);
  cdtRESULT res;
  ASSERT_EQ(cdtTest(&q, &res), 1);
  EXPECT_EQ(res.index, 1);
  EXPECT_NEAR(res.dist, 0.3f, 1e-4f);
  EXPECT_NEAR(res.point.x, 10, 1e-4f);
}

TEST_F(Collision, MultiContactKeepsSpacedContactsNearestFirst) {
  struct Case {
    float spacing;
    int32_t count;
  };
  // With spacing 0 the nearest is still stored once.
  for (const Case& c : {Case{0.1f, 2}, Case{1.0f, 1}, Case{0.0f, 2}}) {
    cdtQUERY q = Query({9.8f, 0.3f, 5}, 0.5f, CDT_MULTI);
    q.contactCapacity = 4;
    q.margin = 0.2f;
    q.spacing = c.spacing;
    cdtRESULT res[4];
    ASSERT_EQ(cdtTest(&q, res), 1);
    ASSERT_EQ(q.contactCount, c.count);
    EXPECT_EQ(res[0].index, 1);
    EXPECT_NEAR(res[0].dist, 0.2f, 1e-4f);
    if (c.count == 2) {
      EXPECT_EQ(res[1].index, 0);
      EXPECT_NEAR(res[1].dist, 0.3f, 1e-4f);
      EXPECT_EQ(res[1].flags, CDT_HIT);
    }
  }
}

// Further contacts name their own face: a floor (face 0) and a wall (face 1)
// in one mesh.
TEST(CollisionMesh, FurtherContactsKeepTheirFace) {
  ASSERT_EQ(cdtInit(), 1);
  LevelMesh floor = facing({0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 1, 0});
  const LevelMesh wall = facing({10, 0, 0}, {10, 5, 0}, {10, 5, 10}, {10, 0, 10}, {-1, 0, 0});
  floor.vertices.insert(floor.vertices.end(), wall.vertices.begin(), wall.vertices.end());
  std::vector<uint16_t> face;
  for (uint16_t v : wall.faces[0]) face.push_back(uint16_t(v + 4));
  floor.faces.push_back(face);
  scnSCENE* scene = drovak::testing::makeLevel({floor}, BBOX{-5, -5, -5, 30, 10, 30}, 4, 3, 4, FaceSource::List);
  cdtQUERY q{};
  q.flags = CDT_MULTI;
  q.radius = 0.5f;
  q.contactCapacity = 4;
  q.margin = 0.2f;
  q.spacing = 0.1f;
  q.start = q.end = r3dV{9.7f, 0.2f, 5};
  q.scene = scene;
  cdtRESULT res[4];
  ASSERT_EQ(cdtTest(&q, res), 1);
  ASSERT_EQ(q.contactCount, 2);
  EXPECT_EQ(res[0].face, 0);
  EXPECT_NEAR(res[0].dist, 0.2f, 1e-4f);
  EXPECT_EQ(res[1].face, 1);
  EXPECT_NEAR(res[1].dist, 0.3f, 1e-4f);
  r3dV n;
  ASSERT_EQ(cdtGetHitNormal(scene, &res[1], nullptr, &n), 1);
  expectNear(n, {-1, 0, 0});
  scnDestroy(scene);
  cdtTerm();
}

TEST_F(Collision, ObjectVolumesAndTheNearestOfBoth) {
  const float r3 = std::sqrt(3.0f);
  scnINSTANCE* ball = drovak::testing::addBall(scene, {20, 5, 20});
  ASSERT_NE(ball, nullptr);
  cdtRESULT res;
  cdtQUERY q = Query({20, 5, 20 + r3 + 0.3f}, 0.5f);
  ASSERT_EQ(cdtTest(&q, &res), 1);
  EXPECT_EQ(res.object, ball);
  EXPECT_EQ(res.index, 0);
  EXPECT_NEAR(res.dist, 0.3f, 1e-3f);
  r3dV n;
  ASSERT_EQ(cdtGetHitNormal(scene, &res, nullptr, &n), 1);
  expectNear(n, {0, 0, 1});
  EXPECT_NE(cdtGetHitObject(scene, &res), nullptr);
  q.flags = CDT_STATIC_ONLY;
  EXPECT_EQ(cdtTest(&q, &res), 0);
  q = Query({20, 5, 20}, 0.5f);  // inside the volume
  EXPECT_EQ(cdtTest(&q, &res), 0);
  // A ball just above the floor contact, nearer than the radius but farther
  // than the floor: the floor stays the answer.
  scnSetPos(ball, 5, 2.5f, 5, R3D_SET);
  q = Query({5, 0.3f, 5}, 0.5f);
  ASSERT_EQ(cdtTest(&q, &res), 1);
  EXPECT_EQ(res.object, nullptr);
  EXPECT_NEAR(res.dist, 0.3f, 1e-4f);
  ASSERT_EQ(cdtGetHitNormal(scene, &res, nullptr, &n), 1);
  expectNear(n, {0, 1, 0});
  EXPECT_EQ(cdtGetHitObject(scene, &res), scene->statics[0]);
  res.face = 3;
  EXPECT_EQ(cdtGetHitNormal(scene, &res, nullptr, &n), 0);
}

TEST_F(Collision, SweepStepsPushOutAndNeverTunnel) {
  struct Case {
    const char* what;
    r3dV start, end;
    uint32_t flags;
    float height;
    int hit;
    r3dV position;
    uint32_t resultFlags;
  };
  const Case cases[] = {
      {"standing still", {5, 2, 5}, {5, 2, 5}, 0, 0, 0, {5, 2, 5}, 0},
      {"free flight", {2, 2, 2}, {7, 3, 7}, 0, 0, 0, {7, 3, 7}, 0},
      {"onto the floor", {5, 1, 5}, {5, 0.3f, 5}, 0, 0, 1, {5, 0.5f, 5}, CDT_HIT},
      {"through a thin wall", {6, 2, 5}, {14, 2, 5}, 0, 0, 1, {9.5f, 2, 5}, CDT_HIT},
      {"capsule sideways", {9.2f, 1, 5}, {9.7f, 1, 5}, CDT_CAPSULE | CDT_PUSH_XZ, 2, 1, {9.5f, 1, 5}, CDT_HIT},
      {"capsule lands along y",
       {5, 0.1f, 5},
       {5, -0.2f, 5},
       CDT_CAPSULE | CDT_PUSH_Y,
       2,
       1,
       {5, 0.0001f, 5},
       CDT_HIT},
      {"capsule pushed along y against a wall is stuck",
       {9.6f, 1, 5},
       {9.7f, 1, 5},
       CDT_CAPSULE | CDT_PUSH_Y,
       2,
       1,
       {9.6f, 1, 5},
       CDT_HIT | CDT_STUCK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cdtQUERY q = Query(c.end, 0.5f, c.flags, c.height);
    q.start = c.start;
    r3dV pos;
    cdtRESULT res;
    ASSERT_EQ(cdtTestMove(&q, &pos, &res), c.hit);
    EXPECT_EQ(res.flags, c.resultFlags);
    if (std::string(c.what) == "through a thin wall") {
      EXPECT_LE(pos.x, 9.5f + 1e-4f);
      EXPECT_GT(pos.x, 6.0f);
    } else {
      expectNear(pos, c.position);
    }
  }
  // One step whose push-out would carry the sphere farther than its radius
  // from the start stays at the start.
  cdtQUERY q = Query({5, 0.1f, 5}, 0.5f);
  q.start = {5, 1.2f, 5};
  r3dV pos;
  ASSERT_EQ(cdtTestStep(&q, &pos, nullptr), 1);
  expectNear(pos, q.start);
}

// A test started from inside another (here from an object's update callback,
// which the walk of an owned mesh runs) finds the shared list in use: it sees
// no static geometry while the outer test still gets its contact.
cdtQUERY gInner;
int gInnerHit = -1;

TEST_F(Collision, NestedTestSeesNoStaticGeometry) {
  scnINSTANCE* ball = drovak::testing::addBall(scene, {50, 50, 50});
  ASSERT_NE(ball, nullptr);
  scene->statics[1]->owner = ball;
  scnSetUpdateCB(
      ball, [](scnINSTANCE*, uint32_t) { gInnerHit = cdtTest(&gInner, nullptr); }, 0);
  scnMarkDirty(ball, SCND_POSE);
  ball->flags &= ~SCNF_PLACEVOL;  // volumes follow the pose, so an update runs the callback
  gInner = Query({5, 0.3f, 5}, 0.5f, CDT_STATIC_ONLY);
  cdtQUERY q = Query({9.7f, 2, 5}, 0.5f, CDT_STATIC_ONLY);
  cdtRESULT res;
  EXPECT_EQ(cdtTest(&q, &res), 1);
  EXPECT_EQ(gInnerHit, 0);
  EXPECT_EQ(cdtTest(&gInner, nullptr), 1);  // released afterwards
  scene->statics[1]->owner = nullptr;
}

// A sphere pressed into the corner of floor and wall: pushed up off the floor
// it still touches the wall, so it is pushed again, off the wall; with the
// fall-back flag it returns to the start instead.
TEST_F(Collision, SecondPushOutLeavesTheCorner) {
  struct Case {
    uint32_t flags;
    r3dV position;
    uint32_t resultFlags;
  };
  const r3dV start{9.6f, 0.45f, 5};
  for (const Case& c : {Case{0, {9.5f, 0.5f, 5}, CDT_HIT}, Case{CDT_FALLBACK_START, start, CDT_HIT | CDT_STUCK}}) {
    cdtQUERY q = Query({9.7f, 0.3f, 5}, 0.5f, c.flags);
    q.start = start;
    r3dV pos;
    cdtRESULT res;
    ASSERT_EQ(cdtTestStep(&q, &pos, &res), 1);
    EXPECT_EQ(res.flags, c.resultFlags);
    EXPECT_EQ(res.index, 1);  // the last contact: the wall
    expectNear(pos, c.position);
  }
}

// Sphere tests, nearest and several contacts, answer alike with the face
// index and without it, over the three face-source layouts of the grid.
TEST(CollisionIndex, SphereTestsAnswerAsWithoutIndex) {
  ASSERT_EQ(cdtInit(), 1);
  for (FaceSource source : {FaceSource::All, FaceSource::Bitmap, FaceSource::List}) {
    SCOPED_TRACE(int(source));
    std::vector<LevelMesh> meshes = drovak::testing::randomMeshes(5, 2, 40, BBOX{0, -1, 0, 12, 3, 12}, 1.0f);
    meshes.push_back(floorTiles(12));
    scnSCENE* scene = drovak::testing::makeLevel(meshes, BBOX{-2, -2, -2, 14, 4, 14}, 4, 2, 4, source);
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> ux(-1, 13), uy(-0.3f, 1), ur(0.05f, 0.8f);
    int32_t hits = 0;
    for (int32_t k = 0; k < 400; k++) {
      cdtQUERY q{};
      q.flags = CDT_STATIC_ONLY | (k % 2 ? CDT_MULTI : 0u);
      q.contactCapacity = 5;
      q.margin = 0.1f;
      q.spacing = 0.05f;
      q.radius = ur(rng);
      q.start = q.end = r3dV{ux(rng), uy(rng), ux(rng)};
      q.scene = scene;
      cdtQUERY q2 = q;
      cdtRESULT with[5], without[5];
      std::memset(with, 0, sizeof with);
      std::memset(without, 0, sizeof without);
      oflUseFaceIndex(true);
      const int a = cdtTest(&q, with);
      oflUseFaceIndex(false);
      const int b = cdtTest(&q2, without);
      ASSERT_EQ(a, b) << "query " << k;
      ASSERT_EQ(q.contactCount, q2.contactCount) << "query " << k;
      EXPECT_EQ(std::memcmp(with, without, sizeof with), 0) << "query " << k;
      hits += a;
    }
    oflUseFaceIndex(true);
    EXPECT_GT(hits, 100);
    scnDestroy(scene);
  }
  cdtTerm();
}

// A level sphere test of radius 0.5 at `end`.
cdtQUERY floorProbe(scnSCENE* scene, const r3dV& end) {
  cdtQUERY q{};
  q.flags = CDT_STATIC_ONLY;
  q.radius = 0.5f;
  q.start = q.end = end;
  q.scene = scene;
  return q;
}

// The test with the face index and without it: both answer alike.
int testBothWays(const cdtQUERY& query, cdtRESULT* with) {
  cdtQUERY q = query, q2 = query;
  cdtRESULT without{};
  oflUseFaceIndex(true);
  const int a = cdtTest(&q, with);
  oflUseFaceIndex(false);
  const int b = cdtTest(&q2, &without);
  oflUseFaceIndex(true);
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::memcmp(with, &without, sizeof without), 0);
  return a;
}

// A level of one mesh, a floor of 20 x 20 tiles of half a metre at y = 0
// placed by its world matrix (the identity), in grid cells of 4 x 7 x 4 m.
scnSCENE* placedFloorLevel() {
  scnSCENE* scene =
      drovak::testing::makeLevel({floorTiles(20, 0.5f)}, BBOX{-2, -2, -2, 30, 12, 14}, 8, 2, 4, FaceSource::All);
  if (!scene) return nullptr;
  scene->statics[0]->flags &= ~OBJ_WORLD_VERTICES;
  scene->statics[0]->world = r3dMIdentity;
  return scene;
}

// A level mesh placed by its world matrix, moved between queries: each
// query answers at the mesh's new place, with the index as without it.
TEST(CollisionIndex, MovedLevelAnswersAtItsNewPlace) {
  ASSERT_EQ(cdtInit(), 1);
  scnSCENE* scene = placedFloorLevel();
  ASSERT_NE(scene, nullptr);
  objINSTANCE* floor = scene->statics[0];
  struct Place {
    float dx, dy;
  };
  // The floor covers x in [dx, dx + 10], z in [0, 10] at y = dy; it stays in
  // the grid cells it was filed in (x in [-2, 14), y in [-2, 5)), which list
  // the mesh and not its faces.
  const Place places[] = {{0, 0}, {0, 2.5f}, {3.5f, 2.5f}, {3.5f, 0.25f}};
  struct Probe {
    float x, above, z;  // relative to the floor's place
    bool hit;
  };
  const Probe probes[] = {{5.1f, 0.3f, 5.2f, true},
                          {0.2f, 0.1f, 9.9f, true},
                          {7.3f, 0.7f, 3.3f, false},
                          {-0.5f, 0.2f, 5, false},
                          {2.6f, -0.2f, 2.4f, false}};
  for (const Place& at : places) {
    floor->world = r3dMIdentity;
    r3dMTranslate(&floor->world, at.dx, at.dy, 0, R3D_GLOBAL);
    for (const Probe& pr : probes) {
      SCOPED_TRACE(testing::Message() << "floor at " << at.dx << ", " << at.dy << " probe " << pr.x << ", "
                                      << pr.z);
      cdtQUERY q = floorProbe(scene, r3dV{at.dx + pr.x, at.dy + pr.above, pr.z});
      cdtRESULT with{};
      const int a = testBothWays(q, &with);
      ASSERT_EQ(a, pr.hit ? 1 : 0);
      if (!pr.hit) continue;
      // Straight below the centre, the height above the floor away.
      expectNear(with.point, r3dV{at.dx + pr.x, at.dy, pr.z});
      EXPECT_NEAR(with.dist, pr.above, 1e-4f);
      // Where the floor was before it moved aside there is nothing to touch.
      if (pr.x < at.dx) {
        q.end = r3dV{pr.x, pr.above, pr.z};
        EXPECT_EQ(cdtTest(&q, &with), 0);
      }
    }
  }
  scnDestroy(scene);
  cdtTerm();
}

// The point test's kept frames of a level mesh's faces follow every change
// of what the mesh's polygons are made of: after each change, the tests
// answer as without the index and where the floor now is.
TEST(CollisionIndex, KeptFacesFollowEveryChangeOfTheirMesh) {
  ASSERT_EQ(cdtInit(), 1);
  scnSCENE* scene = placedFloorLevel();
  ASSERT_NE(scene, nullptr);
  objINSTANCE* floor = scene->statics[0];
  r3dV* const ownVertices = floor->vertices;
  r3dV* const ownNormals = floor->faceNormals;
  ASSERT_NE(ownNormals, nullptr);
  // Copies put in place of the mesh's own arrays: raised corners, normals facing down.
  std::vector<r3dV> raised(ownVertices, ownVertices + floor->vertexCount);
  for (r3dV& v : raised) v.y += 0.1f;
  std::vector<r3dV> down(ownNormals, ownNormals + floor->faceCount);
  for (r3dV& n : down) n = r3dV{-n.x, -n.y, -n.z};
  struct Step {
    const char* what;
    std::function<void()> change;
    bool faceUp;
    float floorY;  // where the floor's faces are now
  };
  const Step steps[] = {
      {"as made", [] {}, true, 0},
      {"asked again", [] {}, true, 0},
      {"moved up by its matrix", [&] { r3dMTranslate(&floor->world, 0, 0.25f, 0, R3D_GLOBAL); }, true, 0.25f},
      {"other corners", [&] { floor->vertices = raised.data(); }, true, 0.35f},
      {"corners taken as world", [&] { floor->flags |= OBJ_WORLD_VERTICES; }, true, 0.1f},
      {"other normals", [&] { floor->faceNormals = down.data(); }, false, 0.1f},
      {"its own again",
       [&] {
         floor->faceNormals = ownNormals;
         floor->vertices = ownVertices;
         floor->flags &= ~OBJ_WORLD_VERTICES;
         floor->world = r3dMIdentity;
       },
       true, 0},
  };
  struct Probe {
    float x, above, z;  // above the floor's faces
    bool hit;
  };
  // Inside a tile, on a tile's corner, and one exactly the radius above (not a contact).
  const Probe probes[] = {{5.1f, 0.3f, 5.2f, true}, {5.0f, 0.2f, 5.0f, true}, {2.6f, 0.5f, 2.4f, false}};
  for (const Step& step : steps) {
    step.change();
    for (const Probe& pr : probes) {
      SCOPED_TRACE(testing::Message() << step.what << ", probe " << pr.x << ", " << pr.z);
      cdtRESULT with{};
      const int a = testBothWays(floorProbe(scene, r3dV{pr.x, step.floorY + pr.above, pr.z}), &with);
      // A floor facing down is behind the sphere: no contact.
      ASSERT_EQ(a, pr.hit && step.faceUp ? 1 : 0);
      if (!a) continue;
      expectNear(with.point, r3dV{pr.x, step.floorY, pr.z});
      EXPECT_NEAR(with.dist, pr.above, 1e-4f);
    }
  }
  scnDestroy(scene);
  cdtTerm();
}

}  // namespace
