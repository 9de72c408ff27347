// The face index against a walk over all faces: the same exact answers of
// the point test and the ray test, in the same order, on levels built in
// code, with cell boundaries, faces larger than a cell, malformed faces and
// meshes that move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/obj/obj.h"
#include "engine/ofl/ofl.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"
#include "testing/level.h"

namespace {

using drovak::testing::FaceSource;
using drovak::testing::floorTiles;
using drovak::testing::LevelMesh;

struct Touch {
  int32_t face;
  r3dV point;
  float dist;
};

bool same(const Touch& a, const Touch& b) {
  return a.face == b.face && std::memcmp(&a.point, &b.point, sizeof a.point) == 0 &&
         std::memcmp(&a.dist, &b.dist, sizeof a.dist) == 0;
}

// The exact test over the given faces, in their order.
std::vector<Touch> exact(scnSCENE* s, int32_t m, const std::vector<int32_t>& faces, const r3dV& p, float limit) {
  std::vector<Touch> out;
  objINSTANCE* mesh = s->statics[m];
  if (!oflPrepareMesh(s, mesh)) return out;
  for (int32_t f : faces) {
    r3dPOLY poly;
    r3dV n, at{};
    if (!oflFacePoly(s, mesh, f, &poly, &n)) continue;
    float d = limit;
    if (r3dPointPolyNear(&p, &poly, &n, 0, &at, &d, limit)) out.push_back({f, at, d});
  }
  return out;
}

std::vector<int32_t> allFaces(const scnSCENE* s, int32_t m) {
  std::vector<int32_t> v(size_t(s->statics[m]->faceCount));
  for (size_t f = 0; f < v.size(); f++) v[f] = int32_t(f);
  return v;
}

std::vector<int32_t> candidates(oflFACEINDEX* ix, int32_t m, const r3dV& p, float limit) {
  const int32_t* faces = nullptr;
  const int32_t n = oflIndexNearPoint(ix, m, &p, limit, &faces);
  return std::vector<int32_t>(faces, faces + n);
}

// Index against brute force for one query on one mesh: the candidates rise,
// equal a scan of the bounds, and the exact test on them answers as on all faces.
void checkQuery(scnSCENE* s, oflFACEINDEX* ix, int32_t m, const r3dV& p, float limit) {
  SCOPED_TRACE(testing::Message() << "mesh " << m << " at " << p.x << ", " << p.y << ", " << p.z << " limit "
                                  << limit);
  ASSERT_TRUE(oflIndexMesh(ix, s, m));
  const std::vector<int32_t> cand = candidates(ix, m, p, limit);
  std::vector<int32_t> scan;
  for (int32_t f : allFaces(s, m))
    if (!oflIndexFarFromPoint(ix, m, f, &p, limit)) scan.push_back(f);
  EXPECT_EQ(cand, scan);
  for (size_t k = 1; k < cand.size(); k++) EXPECT_LT(cand[k - 1], cand[k]);
  const std::vector<Touch> want = exact(s, m, allFaces(s, m), p, limit);
  const std::vector<Touch> got = exact(s, m, cand, p, limit);
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); k++) EXPECT_TRUE(same(got[k], want[k])) << "touch " << k;
}

struct Crossing {
  int32_t face;
  float t;
  r3dV point;
};

// The sight casts' ray test of a segment over the given faces, each face on
// its own (front faces met within the segment's length).
std::vector<Crossing> rayExact(scnSCENE* s, int32_t m, const std::vector<int32_t>& faces, const r3dV& start,
                               const r3dV& dir, float length) {
  std::vector<Crossing> out;
  objINSTANCE* mesh = s->statics[m];
  if (!oflPrepareMesh(s, mesh)) return out;
  for (int32_t f : faces) {
    r3dPOLY poly;
    r3dV n;
    if (!oflFacePoly(s, mesh, f, &poly, &n)) continue;
    const float u = r3dVDot(&n, &dir);
    if (u > -1e-6f) continue;
    const float t = -(r3dVDot(&n, &start) - r3dVDot(&n, &poly.v[0])) / u;
    if (!(t >= 0 && t <= length)) continue;
    const r3dV p{start.x + dir.x * t, start.y + dir.y * t, start.z + dir.z * t};
    if (r3dPolyHasPointN(&poly, &p, &n, 1e-6f)) out.push_back({f, t, p});
  }
  return out;
}

// Index against brute force for the ray test of the segment a..b, made into
// a ray as the sight casts make it.
void checkSegment(scnSCENE* s, oflFACEINDEX* ix, int32_t m, const r3dV& a, const r3dV& b) {
  SCOPED_TRACE(testing::Message() << "mesh " << m << " from " << a.x << ", " << a.y << ", " << a.z << " to " << b.x
                                  << ", " << b.y << ", " << b.z);
  ASSERT_TRUE(oflIndexMesh(ix, s, m));
  r3dV dir{b.x - a.x, b.y - a.y, b.z - a.z};
  const float length = r3dVLength(&dir);
  dir = r3dV{dir.x / length, dir.y / length, dir.z / length};
  const r3dV end{a.x + dir.x * length, a.y + dir.y * length, a.z + dir.z * length};
  const int32_t* faces = nullptr;
  const int32_t n = oflIndexOnSegment(ix, m, &a, &end, &faces);
  const std::vector<int32_t> cand(faces, faces + n);
  std::vector<int32_t> scan;
  for (int32_t f : allFaces(s, m))
    if (!oflIndexOffSegment(ix, m, f, &a, &end)) scan.push_back(f);
  EXPECT_EQ(cand, scan);
  const std::vector<Crossing> want = rayExact(s, m, allFaces(s, m), a, dir, length);
  const std::vector<Crossing> got = rayExact(s, m, cand, a, dir, length);
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); k++) {
    EXPECT_EQ(got[k].face, want[k].face);
    EXPECT_EQ(std::memcmp(&got[k].t, &want[k].t, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&got[k].point, &want[k].point, sizeof(r3dV)), 0);
  }
}

class FaceIndex : public ::testing::Test {
 protected:
  void TearDown() override {
    if (scene) scnDestroy(scene);
  }
  void make(const std::vector<LevelMesh>& meshes, FaceSource source = FaceSource::All) {
    scene = drovak::testing::makeLevel(meshes, BBOX{-20, -10, -20, 40, 20, 40}, 6, 3, 6, source);
    ASSERT_NE(scene, nullptr);
    index = oflFaceIndex(scene);
    ASSERT_NE(index, nullptr);
  }
  scnSCENE* scene = nullptr;
  oflFACEINDEX* index = nullptr;
};

TEST_F(FaceIndex, RandomLevelsAnswerAsAWalkOverAllFaces) {
  std::vector<LevelMesh> meshes = drovak::testing::randomMeshes(7, 3, 60, BBOX{0, -2, 0, 20, 4, 20}, 1.5f);
  meshes.push_back(floorTiles(8, 2.5f));
  meshes.push_back(drovak::testing::quadMesh({-5, 1, -5}, {-5, 1, 25}, {25, 1, 25}, {25, 1, -5}));
  make(meshes);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> ux(-6, 26), uy(-2, 4), ul(0, 1.2f);
  const float limits[] = {0.0f, 0.05f, 0.3f, 1.0f, 3.0f};
  for (int32_t m = 0; m < scene->staticCount; m++) {
    ASSERT_TRUE(oflIndexMesh(index, scene, m));
    for (int32_t k = 0; k < 300; k++) checkQuery(scene, index, m, {ux(rng), uy(rng), ux(rng)}, ul(rng));
    // Points on the floor and just above it, where most faces pass the plane test.
    for (float limit : limits)
      for (float x = -1; x <= 21; x += 1.25f) checkQuery(scene, index, m, {x, 0.02f, 21 - x}, limit);
    // Short probes down and up, and long rays across the level.
    for (int32_t k = 0; k < 200; k++) {
      const r3dV a{ux(rng), uy(rng), ux(rng)};
      float h = ul(rng) - 0.6f;
      if (std::fabs(h) < 0.01f) h = 0.5f;
      checkSegment(scene, index, m, a, {a.x, a.y + h, a.z});
      checkSegment(scene, index, m, a, {ux(rng), uy(rng), ux(rng)});
    }
  }
  const oflINDEXGRID g = oflIndexGrid(index, 3);
  EXPECT_GT(g.countX, 1);
  EXPECT_GT(g.countZ, 1);
  const oflINDEXGRID none = oflIndexGrid(index, 4);  // one face: scanned
  EXPECT_EQ(none.countX, 0);
}

// Spheres centred on cell boundaries and reaching exactly to them, and faces
// that span many cells.
TEST_F(FaceIndex, CellBoundariesAndFacesLargerThanACell) {
  LevelMesh mesh = floorTiles(6, 1.0f);
  // A wall across the whole floor and a large sloped quad.
  const uint16_t base = uint16_t(mesh.vertices.size());
  for (const r3dV& v : {r3dV{0, 0, 3}, r3dV{0, 2, 3}, r3dV{6, 2, 3}, r3dV{6, 0, 3}, r3dV{0, 0, 0}, r3dV{0, 3, 6},
                        r3dV{6, 3, 6}, r3dV{6, 0, 0}})
    mesh.vertices.push_back(v);
  mesh.faces.push_back({base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 3)});
  mesh.faces.push_back({uint16_t(base + 4), uint16_t(base + 5), uint16_t(base + 6), uint16_t(base + 7)});
  make({mesh});
  ASSERT_TRUE(oflIndexMesh(index, scene, 0));
  const oflINDEXGRID g = oflIndexGrid(index, 0);
  ASSERT_GT(g.countX, 1);
  ASSERT_GT(g.countZ, 1);
  for (int32_t i = 0; i <= g.countX; i++)
    for (int32_t k = 0; k <= g.countZ; k++) {
      const float x = g.originX + float(i) * g.sizeX, z = g.originZ + float(k) * g.sizeZ;
      for (float y : {0.0f, 0.1f, 1.0f, 2.5f})
        for (float limit : {0.0f, 0.1f, g.sizeX * 0.5f, g.sizeX, 2.0f}) {
          checkQuery(scene, index, 0, {x, y, z}, limit);
          checkQuery(scene, index, 0, {std::nextafter(x, -1e9f), y, std::nextafter(z, 1e9f)}, limit);
        }
      checkSegment(scene, index, 0, {x, 1, z}, {x, -1, z});
      checkSegment(scene, index, 0, {x, 1, 2.9f}, {x, 1, 3.1f});  // into the wall
    }
  // The wall spans every cell along x: it is found from each of them.
  for (int32_t i = 0; i < g.countX; i++) {
    const float x = g.originX + (float(i) + 0.5f) * g.sizeX;
    const std::vector<int32_t> c = candidates(index, 0, {x, 1, 3.1f}, 0.2f);
    EXPECT_NE(std::find(c.begin(), c.end(), 36), c.end()) << "cell " << i;
  }
}

// Faces the bounds cannot stand for are always candidates, and the answers
// still match.
TEST_F(FaceIndex, MalformedFacesAreAlwaysTested) {
  LevelMesh mesh = floorTiles(5, 1.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const uint16_t b = uint16_t(mesh.vertices.size());
  for (const r3dV& v : {r3dV{1, 1, 1}, r3dV{2, 1, 1}, r3dV{3, 1, 1},                       // collinear
                        r3dV{4, 1, 4}, r3dV{4, 1, 4},                                      // repeated corner
                        r3dV{0, 0, 0}, r3dV{1, 0.5f, 0}, r3dV{1, 0, 1}, r3dV{0, 0.5f, 1},  // bent quad
                        r3dV{nan, 0, 0}})
    mesh.vertices.push_back(v);
  const int32_t first = int32_t(mesh.faces.size());
  mesh.faces.push_back({b, uint16_t(b + 1), uint16_t(b + 2)});
  mesh.faces.push_back({uint16_t(b + 3), uint16_t(b + 4), uint16_t(b + 1)});
  mesh.faces.push_back({uint16_t(b + 5), uint16_t(b + 6), uint16_t(b + 7), uint16_t(b + 8)});
  mesh.faces.push_back({uint16_t(b + 9), uint16_t(b), uint16_t(b + 1)});
  mesh.faces.push_back({b, uint16_t(b + 1), uint16_t(b + 2)});
  make({mesh, LevelMesh{}});
  objINSTANCE* node = scene->statics[0];
  node->faces[first + 4].vertices[2] = 60000;  // a corner past the vertices
  // A face whose stored normal is not unit, one whose normal runs along its
  // first edge, and one whose normal lies across that edge but in its plane
  // (bounded: the face counts as bent by its width).
  node->faceNormals[0] = r3dV{0, 2, 0};
  node->faceNormals[1] = r3dV{0, 0, 1};
  node->faceNormals[2] = r3dV{1, 0, 0};
  // A tilted normal: the ray test meets the tilted plane below the face.
  node->faceNormals[3] = r3dV{0.6f, 0.8f, 0};
  ASSERT_TRUE(oflIndexMesh(index, scene, 0));
  const r3dV far{100, 100, 100};
  const std::vector<int32_t> always = candidates(index, 0, far, 0.5f);
  const std::vector<int32_t> want = {0, 1, first, first + 1, first + 3, first + 4};
  EXPECT_EQ(always, want);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1, 6), ul(0, 1.5f);
  for (int32_t k = 0; k < 400; k++) {
    checkQuery(scene, index, 0, {u(rng), u(rng) * 0.3f, u(rng)}, ul(rng));
    const r3dV a{u(rng), 2, u(rng)};
    checkSegment(scene, index, 0, a, {a.x + ul(rng) - 0.7f, -1, a.z + ul(rng) - 0.7f});
  }
  checkSegment(scene, index, 0, {nan, 2, 1}, {1, -1, 1});
  // Rays wholly below the face still meet its tilted plane.
  for (float x = 3.05f; x < 4; x += 0.1f) checkSegment(scene, index, 0, {x, -0.02f, 0.5f}, {x, -2, 0.5f});
  checkQuery(scene, index, 0, {nan, 0, 1}, 0.5f);
  checkQuery(scene, index, 0, {1, 0.1f, 1}, nan);
  checkQuery(scene, index, 0, {1, 0.1f, 1}, std::numeric_limits<float>::infinity());
  checkQuery(scene, index, 0, {1, 0.1f, 1}, -0.5f);
  // A mesh without faces answers nothing.
  ASSERT_TRUE(oflIndexMesh(index, scene, 1));
  EXPECT_TRUE(candidates(index, 1, {1, 0, 1}, 1.0f).empty());
}

// The polygons the indexed walks read straight from a mesh equal, bit for
// bit, those of the prepared work buffer: world vertices, vertices placed by
// a turned and moved world matrix, and malformed faces (both refuse them).
TEST_F(FaceIndex, MeshPolygonsEqualThePreparedOnes) {
  LevelMesh mesh = floorTiles(3, 1.5f);
  mesh.faces.push_back({0, 1, 5});
  mesh.faces.push_back({0, 1, 5});
  make({mesh});
  objINSTANCE* node = scene->statics[0];
  const int32_t bad = node->faceCount - 1;
  node->faces[bad].vertices[2] = 60000;  // a corner past the vertices
  node->faces[bad - 1].vertexCount = 2;  // too few corners
  r3dM turned = r3dMIdentity;
  r3dMRotateY(&turned, 40.0f, R3D_GLOBAL);
  r3dMTranslate(&turned, 3.25f, -1.5f, 0.125f, R3D_GLOBAL);
  for (int32_t pass = 0; pass < 2; pass++) {
    SCOPED_TRACE(pass);
    if (pass == 1) {
      node->flags &= ~OBJ_WORLD_VERTICES;
      node->world = turned;
    }
    ASSERT_TRUE(oflPrepareMesh(scene, node));
    int32_t made = 0;
    for (int32_t f = 0; f < node->faceCount; f++) {
      r3dPOLY want{}, got{};
      r3dV wn{}, gn{};
      const int a = oflFacePoly(scene, node, f, &want, &wn);
      ASSERT_EQ(oflMeshFacePoly(node, f, &got, &gn), a) << "face " << f;
      if (!a) continue;
      made++;
      ASSERT_EQ(got.count, want.count);
      EXPECT_EQ(std::memcmp(got.v, want.v, sizeof(r3dV) * size_t(got.count)), 0) << "face " << f;
      EXPECT_EQ(std::memcmp(&gn, &wn, sizeof gn), 0) << "face " << f;
    }
    EXPECT_EQ(made, 9);  // the 3 x 3 tiles, not the two malformed faces
  }
  // Tile 0's first corner (0, 0, 0) lands on the matrix's translation.
  r3dPOLY p{};
  r3dV n{};
  ASSERT_TRUE(oflMeshFacePoly(node, 0, &p, &n));
  EXPECT_NEAR(p.v[0].x, 3.25f, 1e-6f);
  EXPECT_NEAR(p.v[0].y, -1.5f, 1e-6f);
  EXPECT_NEAR(p.v[0].z, 0.125f, 1e-6f);
  EXPECT_FALSE(oflMeshFacePoly(node, bad, &p, &n));
  EXPECT_FALSE(oflMeshFacePoly(node, node->faceCount, &p, &n));
  EXPECT_FALSE(oflMeshFacePoly(node, -1, &p, &n));
}

TEST_F(FaceIndex, EmptyLevelAndLevelWithoutGrid) {
  make({});
  EXPECT_FALSE(oflIndexMesh(index, scene, 0));
  scnSCENE* bare = scnCreate();
  EXPECT_EQ(oflFaceIndex(bare), nullptr);
  scnDestroy(bare);
}

// A mesh that moves or changes its vertices is indexed again.
TEST_F(FaceIndex, MovedMeshIsIndexedAgain) {
  make({floorTiles(6, 1.0f)});
  objINSTANCE* node = scene->statics[0];
  ASSERT_TRUE(oflIndexMesh(index, scene, 0));
  checkQuery(scene, index, 0, {2.5f, 0.2f, 2.5f}, 0.3f);
  // Out of world coordinates, then lifted by 5 through its world matrix.
  node->flags &= ~OBJ_WORLD_VERTICES;
  r3dMTranslate(&node->world, 0, 5, 0, R3D_GLOBAL);
  for (float y : {0.2f, 5.2f}) checkQuery(scene, index, 0, {2.5f, y, 2.5f}, 0.3f);
  EXPECT_TRUE(candidates(index, 0, {2.5f, 0.2f, 2.5f}, 0.3f).empty());
  // New vertices: the floor shifted along x.
  std::vector<r3dV> moved(node->vertices, node->vertices + node->vertexCount);
  for (r3dV& v : moved) v.x += 10;
  r3dV* old = node->vertices;
  node->vertices = moved.data();
  for (float x : {2.5f, 12.5f}) {
    checkQuery(scene, index, 0, {x, 5.2f, 2.5f}, 0.3f);
    checkSegment(scene, index, 0, {x, 6, 2.5f}, {x, 4, 2.5f});
  }
  node->vertices = old;
}

}  // namespace
