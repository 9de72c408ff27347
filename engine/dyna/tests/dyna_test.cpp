// Dummy and Dynamic objects: animations started by messages, their end
// notices, part rotations, property errors, and the silhouette edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "core/framework/vekcfg.h"
#include "core/messages/scripts/scrp.h"
#include "engine/dyna/dyna.h"
#include "engine/scn/tests/scn_fixture.h"
#include "engine/svc/svc.h"
#include "testing/framework.h"
#include "testing/rendrec.h"

namespace {

// Must match the adrID = 77 in the script texts; if the two differ, the end notices no longer
// reach receiver.
constexpr uint32_t kReceiver = 77;  // the scripts name it by number

// The number is that of the address that got the notice, not of its sender, so a test can see
// which of the two receivers a script picked.
struct Notice {
  int32_t number;
  uint32_t message;
  gmpADDRESS* sender;
};
std::vector<Notice> g_notices;

// Messages below GMP_FIRST_USER are answered but not recorded, so counts of g_notices cover user
// messages such as 700 and 701 and no system traffic.
int32_t receiver(uint32_t message, gmpADDRESS* sender, vekPtrInt, vekPtrInt, gmpADDRESS* self) {
  if (message >= GMP_FIRST_USER) g_notices.push_back({static_cast<int32_t>(self->number), message, sender});
  return 1;
}

// A camera at (0, 0, -10) looking down +z (a right-handed frame).
void lookDownZ(r3dCamera* camera) {
  // The matrix and the view settings are written first and r3dCameraUpdate runs last, on the
  // finished values. An object at the origin lies at depth 10, between the near plane at 1 and the
  // far plane at 100; with a 90 degree view the half width there is 10 units.
  r3dCameraInit(camera);
  std::memset(camera->matrix.m, 0, sizeof camera->matrix.m);
  camera->matrix.m[0] = -1.0f;
  camera->matrix.m[5] = camera->matrix.m[10] = camera->matrix.m[15] = 1.0f;
  camera->matrix.m[14] = -10.0f;
  r3dCameraSetFOVH(camera, 90.0f, 1.0f);
  r3dCameraSetViewDist(camera, 1.0f);
  r3dCameraSetViewport(camera, 0, 0, 64, 64);
  r3dCameraSetNear(camera, 1.0f);
  r3dCameraSetFar(camera, 100.0f);
  r3dCameraUpdate(camera);
}

class DynaTest : public scntest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    using drovak::testing::Parts;
    // The vector is global and outlives each fixture, so notices of an earlier test would
    // otherwise be counted here.
    g_notices.clear();
    ASSERT_TRUE(framework.start({.title = "dyna test",
                                 .parts = Parts::kFramework | Parts::kData | Parts::kScripts | Parts::kMessages,
                                 .reports = drovak::testing::Channels::kVekErrors,
                                 .messages = {64, 16, 16, 256, 0}}))
        << framework.failure();
    // The two addresses differ in number alone, which lets a test prove that adrNmb = 1 was
    // followed.
    for (int32_t n : {0, 1}) ASSERT_NE(gmpCreateAddress(kReceiver, n, 0, receiver, 0, 0), nullptr);
    proto = BoxProto("door");
    // Two one-second sequences: "seq0" and "seq1".
    proto->seqCount = 2;
    proto->seqs = scntest::Sequences(2, 2);
  }
  void TearDown() override {
    using drovak::testing::Parts;
    // The addresses carry scene objects as user data, so messages, scripts and data stop before
    // the base fixture tears down; the remaining parts stop last.
    framework.stop(Parts::kMessages | Parts::kScripts | Parts::kData);
    SceneTest::TearDown();
    framework.stop();
  }

  // A Dynamic with the script text; its address number is the object count.
  scnINSTANCE* dynamic(const std::string& script) {
    // Builds the whole chain: text to script, script into the placement, placement to scene
    // object, and that object as user data of a new dynaProc address. Each call overwrites self,
    // so send and frames always talk to the newest object, while count gives every address its own
    // number.
    scnPLACEMENT pl;
    scnInitPlacement(nullptr, nullptr, &pl);
    pl.script = scrpConvertText("dyna", script.c_str(), static_cast<int32_t>(script.size()));
    EXPECT_NE(pl.script, nullptr);
    scnINSTANCE* o = scnCreateInstProto(scene, proto, &pl);
    EXPECT_NE(o, nullptr);
    o->cullDist = 1000.0f;
    self = gmpCreateAddress(DYNA_CLASS, count++, 0, dynaProc, reinterpret_cast<vekPtrInt>(o), 0);
    EXPECT_NE(self, nullptr);
    return o;
  }
  int32_t send(uint32_t message, vekPtrInt param = 0) { return gmpSend(self, message, param, nullptr); }
  void frames(int n, float dt) {
    // The step is a global that GMP_TIMER handling reads, and it keeps its value after the call.
    gmpElapsedTime = dt;
    for (int i = 0; i < n; ++i) send(GMP_TIMER);
  }
  dynaDATA* data(scnINSTANCE* o) { return static_cast<dynaDATA*>(o->classData); }

  drovak::testing::Framework framework;
  // Refers to the list inside framework, so framework has to stay declared above it; clearing
  // errors clears the recorded reports themselves.
  std::vector<std::string>& errors = framework.reports.errors;
  scnPROTO* proto = nullptr;
  gmpADDRESS* self = nullptr;
  int32_t count = 0;
};

// Anim1 is a one-shot through cycle = 0. Anim2 leaves cycle out, and the tests count on it looping
// then. The notices differ in message (700 and 701), so a wrong one shows.
const char kTwoAnims[] =
    "Section Keys \"Common\"\n  Anim1 = 601\n  Anim2 = 602\nEnd\n"
    "Section Keys \"Anim1\"\n  cycle = 0\n  sequence (String) = \"seq0\"\n"
    "  adrID = 77\n  adrNmb = 1\n  message = 700\nEnd\n"
    "Section Keys \"Anim2\"\n  sequence (String) = \"seq1\"\n  adrID = 77\n  message = 701\nEnd\n";

TEST_F(DynaTest, AMessageStartsItsAnimationAndAOneShotEndSendsItsNoticeOnce) {
  scnINSTANCE* o = dynamic(kTwoAnims);
  ASSERT_EQ(send(GMP_INIT), 1);
  EXPECT_EQ(data(o)->current, -1);
  EXPECT_EQ(send(601), 0);  // started, but otherwise unhandled
  EXPECT_EQ(data(o)->current, 0);
  EXPECT_EQ(o->seq, 0);
  // Three steps make 0.75 s, still inside the one-second sequence. The next three reach 1.5 s, so
  // the end falls within them and the timers after it must not send a second notice.
  frames(3, 0.25f);
  EXPECT_TRUE(g_notices.empty());
  frames(3, 0.25f);
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(g_notices[0].number, 1);
  EXPECT_EQ(g_notices[0].message, 700u);
  EXPECT_EQ(g_notices[0].sender, self);
  EXPECT_EQ(data(o)->current, -1);
  frames(4, 0.25f);
  EXPECT_EQ(g_notices.size(), 1u);
}

TEST_F(DynaTest, StartingAnotherAnimationSendsTheRunningOnesNoticeFirst) {
  scnINSTANCE* o = dynamic(kTwoAnims);
  ASSERT_EQ(send(GMP_INIT), 1);
  send(601);
  // At 0.25 s the first sequence cannot have ended by itself, so the one notice must come from
  // being replaced.
  frames(1, 0.25f);
  send(602);
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(g_notices[0].message, 700u);
  EXPECT_EQ(data(o)->current, 1);
  EXPECT_EQ(o->seq, 1);
  // A looping animation never ends by itself.
  frames(12, 0.25f);
  EXPECT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(data(o)->current, 1);
}

TEST_F(DynaTest, ARotationTurnsItsPartByDegreesPerSecondTimesTheScales) {
  scnINSTANCE* o = dynamic(
      "Section Keys \"Common\"\n  Anim1 = 650\n  Scale = 2\nEnd\n"
      "Section Keys \"Anim1\"\n  RotateY1 (String) = \"body, 90\"\n  forward = 0\nEnd\n");
  ASSERT_EQ(send(GMP_INIT), 1);
  objINSTANCE* body = objFindName(o->tree, "body");
  ASSERT_NE(body, nullptr);
  send(650);
  frames(1, 0.25f);  // -(0.25 s x 2 x 90) = -45 degrees about Y
  const float c = std::cos(-45.0f * R3D_DEG2RAD);
  EXPECT_NEAR(body->local.m[0], c, 1e-4f);
  EXPECT_NEAR(body->local.m[10], c, 1e-4f);
  // sin 45 is about 0.7071; comparing the absolute value keeps the matrix's sign convention out of
  // the check.
  EXPECT_NEAR(std::fabs(body->local.m[2]), std::sin(45.0f * R3D_DEG2RAD), 1e-4f);
  EXPECT_NEAR(body->local.m[5], 1.0f, 1e-6f);
  EXPECT_EQ(o->seq, -1);
}

TEST_F(DynaTest, BadPropertiesMakeTheInstanceFail) {
  // Each section is the body of Anim1 and each error a fragment expected in the last report. The
  // rotation cases cover a missing comma, an unknown part and a speed that is not a number.
  const struct {
    const char* section;
    const char* error;
  } cases[] = {
      {"  cycle = 2\n", "cycle must be 0 or 1"},
      {"  forward = 3\n", "forward must be 0 or 1"},
      {"  RotateX2 (String) = \"body 90\"\n", "RotateX2"},
      {"  RotateZ1 (String) = \"wheel, 90\"\n", "RotateZ1"},
      {"  RotateY3 (String) = \"body, fast\"\n", "RotateY3"},
      {"  sequence (String) = \"seq7\"\n", "no sequence 'seq7'"},
      {"", "section Anim1 is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    errors.clear();
    dynamic(std::string("Section Keys \"Common\"\n  Anim1 = 601\nEnd\nSection Keys \"Anim1\"\n") + c.section +
            "End\n");
    EXPECT_EQ(send(GMP_INIT), 0);
    // Has to be an ASSERT, since back() on an empty vector is undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find(c.error), std::string::npos) << errors.back();
  }
}

TEST_F(DynaTest, AnimatingDynamicsKeepTheirRenderFlagsAndDrawNoSilhouettesWithoutTheirRecord) {
  drovak::testing::RendRecorder rec;
  scnINSTANCE* o = dynamic(
      "Section Keys \"Common\"\n  Anim1 = 650\nEnd\nSection Keys \"Anim1\"\n  RotateY1 (String) = \"body, "
      "90\"\nEnd\n");
  ASSERT_EQ(send(GMP_INIT), 1);
  send(650);
  frames(2, 0.1f);
  EXPECT_EQ(o->tree->renderFlags & 0x4000000u, 0u);
  EXPECT_EQ(objFindName(o->tree, "body")->renderFlags & 0x4000000u, 0u);
  EXPECT_EQ(data(o)->silhouettes, nullptr);
  gmCAMERA view{};
  lookDownZ(&view.camera);
  rendBeginFrame();
  rendBeginView(&view.camera);
  EXPECT_EQ(send(GMP_RENDER, GMP_RENDER.param(&view)), 1);
  rendEndView();
  rendEndFrame();
  EXPECT_TRUE(rec.only(drovak::testing::RendCall::kScreenPoly).empty());
  // Shows that the object really was drawn, so the empty polygon list above does not come from a
  // skipped render.
  EXPECT_NE(o->flags & SCNF_DRAWN, 0u);
}

TEST_F(DynaTest, AToonDynamicOutlinesTheEdgesBetweenItsFrontAndBackFaces) {
  drovak::testing::RendRecorder rec;
  vekCfgAddSection(VEKCFG_SESSION, "Toon");
  vekCfgAddInt(VEKCFG_SESSION, "Toon", "SilhWidth");
  // With DYNA_SILH_WIDTH_UNIT this gives 1000 x 0.00002 = 0.02 per unit of depth, or 0.2 at depth
  // 10.
  vekCfgSetInt(VEKCFG_SESSION, "Toon", "SilhWidth", 1000);
  vekCfgAddInt(VEKCFG_SESSION, "Toon", "SilhColor");
  // Wider than a byte on purpose of the check below: the low byte 0x20 is what appears, repeated
  // in all four bytes of the vertex colour.
  vekCfgSetInt(VEKCFG_SESSION, "Toon", "SilhColor", 0x120);
  scnINSTANCE* o = dynamic(
      "Section Keys \"Common\"\n  Anim1 = 650\nEnd\nSection Keys \"Anim1\"\n  toonShaded = 1\n  cycle = 1\nEnd\n");
  ASSERT_EQ(send(GMP_INIT), 1);
  const silhANIM* s = data(o)->silhouettes;
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->count, 1);  // the body; the scene has no level
  // Six four-sided faces have 24 sides, and two faces share each edge, which leaves 12. The box is
  // closed, so every edge also has a faceB.
  ASSERT_EQ(s->objects[0].edgeCount, 12);
  for (int32_t k = 0; k < 12; ++k) EXPECT_GE(s->objects[0].edges[k].faceB, 0);
  // Outlining depends on which way the faces point, so the normals must be current before
  // GMP_RENDER.
  objUpdateFaceNormals(o->tree);

  gmCAMERA view{};
  lookDownZ(&view.camera);
  rendBeginFrame();
  rendBeginView(&view.camera);
  EXPECT_EQ(send(GMP_RENDER, GMP_RENDER.param(&view)), 1);
  rendEndView();
  rendEndFrame();
  // The four edges of the face towards the camera, the others not.
  const auto quads = rec.only(drovak::testing::RendCall::kScreenPoly);
  ASSERT_EQ(quads.size(), 4u);
  for (const auto& q : quads) {
    EXPECT_EQ(q.vertices.size(), 4u);
    EXPECT_EQ(q.vertices[0].color, 0x20202020u);
  }
}

TEST_F(DynaTest, TheBorderOfAnOpenMeshHasOneFaceAndIsNeverDrawn) {
  // Two triangles of one quad: one inner edge, four border edges.
  objINSTANCE* n = objCreate();
  std::snprintf(n->name, sizeof n->name, "sheet");
  r3dV v[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  n->vertexCount = 4;
  n->vertices = v;
  // Six triangle sides with 0-2 shared make five edges.
  uint16_t tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
  objFACE faces[2]{};
  for (int f = 0; f < 2; ++f) {
    faces[f].vertexCount = 3;
    faces[f].vertices = tris[f];
  }
  n->faceCount = 2;
  n->faces = faces;
  int32_t edgeCount = 0;
  silhEDGE* edges = dynaMakeEdges(n, &edgeCount);
  ASSERT_EQ(edgeCount, 5);
  int32_t inner = 0;
  for (int32_t k = 0; k < edgeCount; ++k) {
    if (edges[k].faceB < 0) continue;
    ++inner;
    // Edge 0-2: face 0 holds vertex 0 at corner 0, face 1 vertex 2 at corner 1.
    EXPECT_EQ(edges[k].faceA, 0);
    EXPECT_EQ(edges[k].cornerA, 0);
    EXPECT_EQ(edges[k].faceB, 1);
    EXPECT_EQ(edges[k].cornerB, 1);
  }
  EXPECT_EQ(inner, 1);

  // Flat towards the camera both faces are in front: nothing is outlined,
  // and the border edges, with one face, never are.
  r3dV normals[2] = {{0, 0, -1}, {0, 0, -1}};
  n->faceNormals = normals;
  n->flags |= OBJ_WORLD_VERTICES;
  silhOBJECT so{n, edgeCount, edges};
  silhANIM s{1, 1, &so};
  drovak::testing::RendRecorder rec;
  r3dCamera camera;
  lookDownZ(&camera);
  rendBeginView(&camera);
  EXPECT_EQ(dynaDrawSilhouettes(&s, &camera), 0);
  // The node points at this same array, so the change takes effect at once. Face 0 still looks at
  // the camera and face 1 now looks away, which makes edge 0-2 the single quad.
  normals[1] = r3dV{0, 0, 1};  // fold the second triangle away: the inner edge turns
  EXPECT_EQ(dynaDrawSilhouettes(&s, &camera), 1);
  rendEndView();
  vekFree(edges);
  // These arrays live on the stack, so the node must let go of them before objDestroy.
  n->vertices = nullptr;
  n->faces = nullptr;
  n->faceNormals = nullptr;
  n->vertexCount = n->faceCount = 0;
  objDestroy(n);
}

TEST(Dummy, AnswersItsMessagesAndKeepsABackPointer) {
  // Zeroed, so a non-null classData after GMP_CREATE can only come from the handler.
  scnINSTANCE o{};
  const auto user = reinterpret_cast<vekPtrInt>(&o);
  EXPECT_EQ(dummProc(GMP_CREATE, nullptr, 0, user, nullptr), 1);
  ASSERT_NE(o.classData, nullptr);
  EXPECT_EQ(*static_cast<scnINSTANCE**>(o.classData), &o);
  for (uint32_t m : std::initializer_list<uint32_t>{GMP_TIMER, GMP_RENDER, GMP_INIT, GMP_TERM})
    EXPECT_EQ(dummProc(m, nullptr, 0, user, nullptr), 1);
  // The class and map messages are answered without a scene object, whereas GMP_TIMER without one
  // gives 0.
  for (uint32_t m :
       std::initializer_list<uint32_t>{GMP_TIMER_CLASS, GMP_INIT_APP, GMP_TERM_APP, GMP_INIT_MAP, GMP_TERM_MAP})
    EXPECT_EQ(dummProc(m, nullptr, 0, 0, nullptr), 1);
  EXPECT_EQ(dummProc(601, nullptr, 0, user, nullptr), 0);
  EXPECT_EQ(dummProc(GMP_TIMER, nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(dummProc(GMP_DESTROY, nullptr, 0, user, nullptr), 1);
  // The pointer must be cleared as well, so the object keeps no link to its released block.
  EXPECT_EQ(o.classData, nullptr);
}

}  // namespace
