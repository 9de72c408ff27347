// The deformation lattice: with its regular grid every vertex comes back where
// it was bound (vertices on the far faces included, which read the last cell);
// a box flat on one axis pulls every shown vertex onto that plane and leaves a
// hidden object alone; a lattice set up again rebuilds the vertices at the
// next frame, after frames that had nothing to rebuild; more cells than the
// grid holds, or a second lattice, are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cars/car_local.h"
#include "core/framework/vek.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "testing/framework.h"

namespace {

objINSTANCE* boxNode(const char* name, r3dV c, r3dV h) {
  objINSTANCE* n = objCreate();
  std::snprintf(n->name, sizeof n->name, "%s", name);
  n->vertexCount = 8;
  n->vertices = static_cast<r3dV*>(vekCalloc(8, sizeof(r3dV)));
  for (int i = 0; i < 8; i++)
    n->vertices[i] =
        r3dV{c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y), c.z + ((i & 4) ? h.z : -h.z)};
  return n;
}

// A car-like tree: a body, a wheel moved and turned against it, and a hidden
// part; the scene object placed away from the origin.
struct Tree {
  carCAR_DATA* car = static_cast<carCAR_DATA*>(std::calloc(1, sizeof(carCAR_DATA)));
  scnINSTANCE object{};
  objINSTANCE* body;
  objINSTANCE* wheel;
  objINSTANCE* hidden;
  Tree() {
    object.magic = SCN_INST_MAGIC;
    r3dMSetRotY(&object.placement, 30.0f);
    object.placement.m[12] = 5.0f;
    object.placement.m[13] = 1.0f;
    object.placement.m[14] = -2.0f;
    r3dMInverse(&object.placement, &object.invPlacement);
    body = boxNode("body", {0.0f, 0.1f, 0.0f}, {0.3f, 0.1f, 0.6f});
    body->local = body->world = object.placement;
    wheel = boxNode("wheel", {0.0f, 0.0f, 0.0f}, {0.05f, 0.1f, 0.1f});
    r3dMSetRotZ(&wheel->local, 20.0f);
    r3dMTranslate(&wheel->local, 0.25f, 0.0f, 0.4f, R3D_GLOBAL);
    hidden = boxNode("hidden", {0.0f, 0.5f, 0.0f}, {0.1f, 0.1f, 0.1f});
    hidden->flags |= OBJ_HIDDEN;
    objAttach(body, wheel);
    objAttach(body, hidden);
    object.tree = body;
    objUpdateWorldMatrix(body);
    car->gameObject = &object;
  }
  ~Tree() {
    ffdDestroyLattice(&object);
    objDestroy(body);
    std::free(car);
  }
  std::vector<r3dV> vertices(const objINSTANCE* o) const { return {o->vertices, o->vertices + o->vertexCount}; }
};

class Lattice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_framework.start({.parts = drovak::testing::Parts::kFramework}); }
  static void TearDownTestSuite() { s_framework.stop(); }
  inline static drovak::testing::Framework s_framework;
};

void expectSame(const std::vector<r3dV>& a, const objINSTANCE* o, float tolerance, const char* what) {
  ASSERT_EQ(a.size(), size_t(o->vertexCount)) << what;
  for (size_t i = 0; i < a.size(); i++) {
    EXPECT_NEAR(o->vertices[i].x, a[i].x, tolerance) << what << " " << i;
    EXPECT_NEAR(o->vertices[i].y, a[i].y, tolerance) << what << " " << i;
    EXPECT_NEAR(o->vertices[i].z, a[i].z, tolerance) << what << " " << i;
  }
}

TEST_F(Lattice, RegularGridGivesEveryVertexBack) {
  Tree t;
  const auto body = t.vertices(t.body), wheel = t.vertices(t.wheel);
  ASSERT_EQ(carCreateLattice(t.car), 1);
  ASSERT_EQ(carInitLattice(t.car), 1);
  for (int frame = 0; frame < 3; frame++) carUpdateLattice(t.car);
  expectSame(body, t.body, 1e-5f, "body");
  expectSame(wheel, t.wheel, 1e-5f, "wheel");
}

TEST_F(Lattice, VerticesOnTheFarFacesReadTheLastCell) {
  Tree t;
  const auto body = t.vertices(t.body);
  ASSERT_NE(ffdCreateLattice(&t.object), nullptr);
  // The body's own box in the scene object's frame, without a margin: its
  // corners lie on the faces of the largest grid.
  const r3dV lo = {-0.3f, 0.0f, -0.6f}, hi = {0.3f, 0.2f, 0.6f};
  ASSERT_EQ(ffdInitLattice(&t.object, &lo, &hi, FFD_MAX_X, FFD_MAX_Y, FFD_MAX_Z), 1);
  ffdDeform(&t.object);
  expectSame(body, t.body, 1e-5f, "body");
}

TEST_F(Lattice, FlatBoxPullsShownVerticesOntoItsPlane) {
  Tree t;
  const auto hidden = t.vertices(t.hidden);
  ASSERT_NE(ffdCreateLattice(&t.object), nullptr);
  const r3dV lo = {-1.0f, 0.05f, -1.0f}, hi = {1.0f, 0.05f, 1.0f};
  ASSERT_EQ(ffdInitLattice(&t.object, &lo, &hi, 2, 2, 2), 1);
  ffdDeform(&t.object);
  // Body vertices sit in the scene object's frame once the root's rest chain is the identity.
  for (int32_t i = 0; i < t.body->vertexCount; i++) EXPECT_NEAR(t.body->vertices[i].y, 0.05f, 1e-6f) << i;
  // The wheel's vertices, taken back into that frame, lie on the plane too.
  objUpdateWorldMatrix(t.body);
  for (int32_t i = 0; i < t.wheel->vertexCount; i++) {
    r3dV world, p;
    r3dMTransformPoint(&t.wheel->vertices[i], &world, &t.wheel->world);
    r3dMTransformPoint(&world, &p, &t.object.invPlacement);
    EXPECT_NEAR(p.y, 0.05f, 1e-5f) << i;
  }
  expectSame(hidden, t.hidden, 0.0f, "hidden");
}

// The frames between the two set-ups rebuild nothing; the second set-up's
// flat box must still reach the vertices at the next frame.
TEST_F(Lattice, SettingUpAgainRebuildsAtTheNextFrame) {
  Tree t;
  const auto body = t.vertices(t.body);
  ASSERT_EQ(carCreateLattice(t.car), 1);
  ASSERT_EQ(carInitLattice(t.car), 1);
  for (int frame = 0; frame < 3; frame++) carUpdateLattice(t.car);
  expectSame(body, t.body, 1e-5f, "body");
  t.object.dirty = 0;
  const r3dV lo = {-1.0f, 0.05f, -1.0f}, hi = {1.0f, 0.05f, 1.0f};
  ASSERT_EQ(ffdInitLattice(&t.object, &lo, &hi, 2, 2, 2), 1);
  t.object.dirty = 0;
  carUpdateLattice(t.car);
  for (int32_t i = 0; i < t.body->vertexCount; i++) EXPECT_NEAR(t.body->vertices[i].y, 0.05f, 1e-6f) << i;
  // The scene hears of the pose at every frame, rebuilt or not.
  EXPECT_TRUE(t.object.dirty & SCND_POSE);
  t.object.dirty = 0;
  carUpdateLattice(t.car);
  EXPECT_TRUE(t.object.dirty & SCND_POSE);
  for (int32_t i = 0; i < t.body->vertexCount; i++) EXPECT_NEAR(t.body->vertices[i].y, 0.05f, 1e-6f) << i;
}

TEST_F(Lattice, RefusesTooManyCellsAndASecondLattice) {
  Tree t;
  EXPECT_EQ(ffdInitLattice(&t.object, nullptr, nullptr, 4, 4, 8), 0);  // none attached yet
  ASSERT_NE(ffdCreateLattice(&t.object), nullptr);
  EXPECT_EQ(ffdCreateLattice(&t.object), nullptr);
  const r3dV lo = {-1.0f, -1.0f, -1.0f}, hi = {1.0f, 1.0f, 1.0f};
  struct Case {
    int32_t nx, ny, nz, ok;
  } cases[] = {{FFD_MAX_X, FFD_MAX_Y, FFD_MAX_Z, 1},
               {FFD_MAX_X + 1, 4, 4, 0},
               {4, FFD_MAX_Y + 1, 4, 0},
               {4, 4, FFD_MAX_Z + 1, 0},
               {0, 4, 4, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(ffdInitLattice(&t.object, &lo, &hi, c.nx, c.ny, c.nz), c.ok) << c.nx << " " << c.ny << " " << c.nz;
}

}  // namespace
