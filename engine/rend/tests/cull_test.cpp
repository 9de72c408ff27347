// Object submission and culling: the view test, the tree walk with its clip
// state and draw codes, scene objects and their distance factor, the static
// level with its shadow receivers, and light-map brightness.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "engine/rend/tests/rendtest.h"
#include "engine/scn/scn.h"
#include "engine/shd/shd.h"
#include "engine/txm/txm.h"
#include "modeldb/pictures/pxa.h"
#include "testing/level.h"

using namespace rendtest;

namespace {

// ---- Helpers -----------------------------------------------------------------

// The walk starts at the newest child and goes on from the oldest: attach
// the first of walkOrder last.
void attach(objINSTANCE* parent, std::initializer_list<objINSTANCE*> walkOrder) {
  std::vector<objINSTANCE*> v(walkOrder);
  for (size_t i = 1; i < v.size(); ++i) objAttach(parent, v[i]);
  objAttach(parent, v[0]);
}

bool drawn(const objINSTANCE* o) {
  const auto& d = rec().drawn;
  return std::find(d.begin(), d.end(), o) != d.end();
}

class Culling : public RendFixture {
 protected:
  objINSTANCE* node(const r3dV& at, int32_t faces = 1) {
    objINSTANCE* o = makeNode(at, faces);
    owned.push_back(o);
    return o;
  }
  void TearDown() override {
    // Children go with their roots.
    for (objINSTANCE* o : owned)
      if (!o->parent) roots.push_back(o);
    RendFixture::TearDown();
  }
  std::vector<objINSTANCE*> owned;
};

// ---- View test of one node --------------------------------------------------

struct CullCase {
  const char* what;
  uint32_t flags;
  uint32_t layerMask;
  int32_t layer;
  r3dV at;
  int32_t clipIn;
  int expected;
  int32_t clipOut;
};

TEST_F(Culling, ViewTestOfOneNode) {
  const r3dV ahead{0, 0, 10}, behind{0, 0, -10}, beyondFar{0, 0, 500};
  cam.farDist = 100;
  const CullCase cases[] = {
      {"visible", 0, ~0u, -1, ahead, 0, REND_VISIBLE, -1},
      {"disabled hides the subtree", OBJ_DISABLED, ~0u, -1, ahead, 0, REND_SKIP_TREE, 0},
      {"no-render hides the subtree", OBJ_NO_RENDER, ~0u, -1, ahead, 0, REND_SKIP_TREE, 0},
      {"children only", OBJ_CHILDREN_ONLY, ~0u, -1, ahead, 0, REND_OUTSIDE, 0},
      {"layer bit missing", 0, ~0u & ~(1u << 3), 3, ahead, 0, REND_SKIP_TREE, 0},
      {"layer bit present", 0, 1u << 3, 3, ahead, 0, REND_VISIBLE, -1},
      {"any layer", 0, 0, -1, ahead, 0, REND_VISIBLE, -1},
      {"beyond the far distance", 0, ~0u, -1, beyondFar, 0, REND_OUTSIDE, 0},
      {"outside the frustum", 0, ~0u, -1, behind, 0, REND_SKIP_TREE, 1},
      {"inside parent: no volume test", 0, ~0u, -1, behind, -1, REND_VISIBLE, -1},
      {"inside parent: distance still tested", 0, ~0u, -1, beyondFar, -1, REND_OUTSIDE, -1},
  };
  r3dFrustum fr;
  r3dFrustumFromCamera(&cam, &fr);
  for (const CullCase& c : cases) {
    objINSTANCE* o = node(c.at);
    o->flags |= c.flags;
    o->layerMask = c.layerMask;
    objAttach(node(r3dV{0, 0, 10}), o);  // a child: only roots without faces skip the volume test
    int32_t clip = c.clipIn;
    EXPECT_EQ(rendCullObjCamera(&cam, &fr, o, &clip, c.layer), c.expected) << c.what;
    EXPECT_EQ(clip, c.clipOut) << c.what;
  }
}

TEST_F(Culling, PreTestSlotAndSceneObjectNodes) {
  r3dFrustum fr;
  r3dFrustumFromCamera(&cam, &fr);
  objINSTANCE* o = node(r3dV{0, 0, -10});
  int marker = 0;
  o->owner = reinterpret_cast<scnINSTANCE*>(&marker);  // only compared with null
  int32_t clip = 0;
  EXPECT_EQ(rendCullObjCamera(&cam, &fr, o, &clip, -1), REND_VISIBLE);
  o->owner = nullptr;
  rendDRIVER d;
  rendGetDriver(&d);
  d.objPreTest = [](objINSTANCE*, int32_t zero, int32_t faces) { return zero == 0 && faces == 1 ? 5 : 0; };
  rendSetDriver(&d);
  EXPECT_EQ(rendCullObjCamera(&cam, &fr, o, &clip, -1), 5);
  o->owner = nullptr;
}

TEST_F(Culling, NothingPassesOutsideAnOpenView) {
  objINSTANCE* o = node(r3dV{0, 0, 10});
  int32_t clip = 0;
  EXPECT_EQ(rendCullObj(o, &clip), REND_OUTSIDE);
  rendBeginFrame();
  EXPECT_EQ(rendCullObj(o, &clip), REND_OUTSIDE);
  rendBeginView(&cam);
  EXPECT_EQ(rendCullObj(o, &clip), REND_VISIBLE);
  endView();
  EXPECT_EQ(rendCullObj(o, &clip), REND_OUTSIDE);
}

// ---- Tree walk ---------------------------------------------------------------

TEST_F(Culling, WalkSkipsFlaggedNodesAndLayers) {
  const r3dV at{0, 0, 10};
  objINSTANCE* root = node(at, 0);
  objINSTANCE* frame = node(at);  // children only
  objINSTANCE* inFrame = node(at);
  objINSTANCE* hidden = node(at);  // disabled: the subtree goes
  objINSTANCE* inHidden = node(at);
  objINSTANCE* otherLayer = node(at);
  objINSTANCE* inOtherLayer = node(at);
  frame->flags |= OBJ_CHILDREN_ONLY;
  hidden->flags |= OBJ_DISABLED;
  otherLayer->layerMask = 1u << 2;
  attach(root, {frame, hidden, otherLayer});
  attach(frame, {inFrame});
  attach(hidden, {inHidden});
  attach(otherLayer, {inOtherLayer});
  beginView();
  rendSetLayer(3);
  int32_t clip = 0;
  EXPECT_EQ(rendRenderTree(root, &clip), 1);
  EXPECT_EQ(rec().drawn, (std::vector<objINSTANCE*>{inFrame}));
  rec().drawn.clear();
  rendSetLayer(-1);
  EXPECT_EQ(rendRenderTree(root, &clip), 1);
  EXPECT_EQ(rec().drawn, (std::vector<objINSTANCE*>{inFrame, otherLayer, inOtherLayer}));
  endView();
}

// Code 2 skips the node's children, code 3 ends the whole walk.
TEST_F(Culling, DrawCodesTwoAndThree) {
  const r3dV at{0, 0, 10};
  objINSTANCE* root = node(at, 0);
  objINSTANCE* skip = node(at);
  objINSTANCE* underSkip = node(at);
  objINSTANCE* branch = node(at);
  objINSTANCE* stop = node(at);
  objINSTANCE* underStop = node(at);
  objINSTANCE* last = node(at);
  attach(root, {skip, branch, last});
  attach(skip, {underSkip});
  attach(branch, {stop});
  attach(stop, {underStop});
  rec().drawAnswer[skip] = REND_SKIP_TREE;
  rec().drawAnswer[stop] = REND_STOP;
  beginView();
  int32_t clip = 0;
  EXPECT_EQ(rendRenderTree(root, &clip), 0);
  EXPECT_EQ(rec().drawn, (std::vector<objINSTANCE*>{skip, branch, stop}));
  rec().drawn.clear();
  rec().drawAnswer[stop] = 0;
  EXPECT_EQ(rendRenderTree(root, &clip), 1);
  EXPECT_EQ(rec().drawn, (std::vector<objINSTANCE*>{skip, branch, stop, underStop, last}));
  endView();
}

TEST_F(Culling, ChildOfAWhollyVisibleParentIsOnlyDistanceTested) {
  cam.farDist = 100;
  objINSTANCE* parent = node(r3dV{0, 0, 10});
  objINSTANCE* behind = node(r3dV{0, 0, -10});
  objINSTANCE* far = node(r3dV{0, 0, 500});
  attach(parent, {behind, far});
  beginView();
  int32_t clip = 0;
  rendRenderTree(parent, &clip);
  EXPECT_EQ(clip, -1);
  EXPECT_EQ(behind->clipState, -1);
  EXPECT_TRUE(drawn(behind));
  EXPECT_FALSE(drawn(far));
  endView();
}

// The view test kept on a node between walks of one view answers as a new
// test would: after its box or prism moved (each number it reads), after the
// driver's volume type changed, and in a new view.
TEST_F(Culling, KeptViewTestFollowsTheVolumeTheTypeAndTheView) {
  objINSTANCE* root = node(r3dV{0, 0, 10}, 0);
  objINSTANCE* o = node(r3dV{0, 0, 10});
  attach(root, {o});
  // A square prism around x, z = 0, 10 (one unit each way) from y0 to y1.
  auto prism = [](float y0, float y1) {
    BPRIZM p{};
    p.count = 4;
    const r2dV c[4] = {{-1, 9}, {1, 9}, {1, 11}, {-1, 11}};
    for (int i = 0; i < 4; ++i) p.c[i] = c[i];
    p.ymin = y0;
    p.ymax = y1;
    return p;
  };
  struct Step {
    const char* what;
    void (*change)(objINSTANCE*);
    uint32_t type;
    bool seen;
  };
  // The camera at the origin looks down +z, 80 degrees wide: a volume 10
  // ahead is seen up to about 8 above or aside; one behind is not.
  const Step steps[] = {
      {"box ahead", [](objINSTANCE*) {}, REND_TYPE_BOX, true},
      {"the same again", [](objINSTANCE*) {}, REND_TYPE_BOX, true},
      {"box moved behind", [](objINSTANCE* n) { n->box.minz = -11, n->box.maxz = -9; }, REND_TYPE_BOX, false},
      {"box back, its top far above", [](objINSTANCE* n) { n->box = BBOX{-1, 100, 9, 1, 101, 11}; }, REND_TYPE_BOX,
       false},
      {"box bottom lowered into view", [](objINSTANCE* n) { n->box.miny = -1; }, REND_TYPE_BOX, true},
      {"box left far aside", [](objINSTANCE* n) { n->box.minx = 50, n->box.maxx = 51; }, REND_TYPE_BOX, false},
      {"prism type, prism ahead", [](objINSTANCE*) {}, REND_TYPE_PRISM, true},
      {"prism raised far above", [](objINSTANCE* n) { n->prism.ymin = 100, n->prism.ymax = 101; }, REND_TYPE_PRISM,
       false},
      {"box type again: the box aside", [](objINSTANCE*) {}, REND_TYPE_BOX, false},
      {"prism type again", [](objINSTANCE*) {}, REND_TYPE_PRISM, false},
      {"prism bottom lowered", [](objINSTANCE* n) { n->prism.ymin = -1; }, REND_TYPE_PRISM, true},
      {"prism corner pulled far aside",
       [](objINSTANCE* n) {
         for (r2dV& c : n->prism.c) c.x += 60;
       },
       REND_TYPE_PRISM, false},
  };
  o->box = BBOX{-1, -1, 9, 1, 1, 11};
  o->prism = prism(-1, 1);
  o->flags |= OBJ_HAS_PRISM;
  beginView();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change(o);
    rendSetDriverType(s.type);
    rec().drawn.clear();
    int32_t clip = 0;
    rendRenderTree(root, &clip);
    EXPECT_EQ(drawn(o), s.seen);
  }
  endView();
  // A new view turned round: the prism's corners back ahead are now behind.
  o->prism = prism(-1, 1);
  const r3dV pos{0, 0, 0}, back{0, 0, -1}, up{0, 1, 0};
  for (const r3dV& dir : {back, r3dV{0, 0, 1}}) {
    r3dCameraSetPosDirUp(&cam, &pos, &dir, &up);
    beginView();
    rec().drawn.clear();
    int32_t clip = 0;
    rendRenderTree(root, &clip);
    EXPECT_EQ(drawn(o), dir.z > 0);
    endView();
  }
  rendSetDriverType(REND_TYPE_PRISM);
}

TEST_F(Culling, DrawObjUpdatesTheDriverDataFirst) {
  objINSTANCE* o = node(r3dV{0, 0, 10});
  beginView();
  EXPECT_EQ(rendDrawObj(o, 0, 0, 1), 0);
  // No driver data yet: marked with everything, then passed on.
  EXPECT_EQ(rec().updateMasks, (std::vector<uint32_t>{~REND_CHANGE_SHADERS & ~REND_CHANGE_COLOR}));
  const std::vector<std::string> want = {"s9", "s21", "s21", "s21", "s2", "s6", "s5", "s7"};
  EXPECT_EQ(rec().calls, want);
  endView();
}

// ---- Scene objects ------------------------------------------------------------

struct InstCase {
  float viewportW, viewportH;
  float distance;
  uint32_t flags;
  bool drawn;
};

TEST_F(Culling, SceneObjectDistanceScalesWithTheViewport) {
  const InstCase cases[] = {
      {800, 600, 125.0f, 0, true},                                        // factor 1.25
      {800, 600, 125.5f, 0, false},          {640, 400, 83.0f, 0, true},  // factor 0.8333: the height decides
      {640, 400, 84.0f, 0, false},           {640, 400, 1000.0f, SCNF_NODISTCULL, true},
      {640, 400, 50.0f, SCNF_HIDDEN, false},
  };
  scnSCENE* scene =
      drovak::testing::makeLevel({}, BBOX{-10, -10, -10, 10, 10, 10}, 1, 1, 1, drovak::testing::FaceSource::All);
  ASSERT_NE(scene, nullptr);
  for (const InstCase& c : cases) {
    scnINSTANCE* inst = drovak::testing::addBall(scene, r3dV{0, 0, c.distance});
    ASSERT_NE(inst, nullptr);
    inst->cullDist = 100;
    inst->flags |= c.flags;
    setupCamera(&cam, c.viewportW, c.viewportH);
    rec() = Recorder{};
    beginView();
    EXPECT_EQ(rendRenderInst(inst, nullptr), 1);
    endView();
    EXPECT_EQ(countCalls("s5") > 0, c.drawn) << c.viewportW << " " << c.distance;
    EXPECT_EQ(countCalls("s25begin"), c.drawn ? 1 : 0) << c.distance;
    EXPECT_EQ((inst->flags & SCNF_DRAWN) != 0, c.drawn) << c.distance;
    scnDestroyInst(scene, inst);
  }
  scnDestroy(scene);
}

// The static level's drawn nodes become shadow receivers; a new frame starts
// without any.
TEST_F(Culling, StaticLevelMarksShadowReceiversUntilTheNextFrame) {
  ASSERT_EQ(txmInit(nullptr, 16), 1);
  const imPIXEL white{1, 1, 1, 1, 0};
  for (const char* name : {"sh_char", "shex_wht", "shex_wht_inv"})
    ASSERT_NE(txmCreateColorTexture(name, 4, 4, 1, PXA_FMT_ARGB8888, 0, 0, &white), nullptr);
  scnSCENE* scene =
      drovak::testing::makeLevel({drovak::testing::quadMesh({-2, -1, 12}, {2, -1, 12}, {2, -1, 8}, {-2, -1, 8})},
                                 BBOX{-50, -10, -50, 50, 10, 50}, 4, 1, 4, drovak::testing::FaceSource::All);
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(shdInit(), 1);
  ASSERT_EQ(shdInitMap(scene), 1);
  const r3dV source{0, 0, 10};
  shdAddSource(nullptr, &source, 3, 0x80000000u, SHD_KIND_WHITE, 0, nullptr, nullptr);
  shdGatherSources(scene);
  beginView();
  EXPECT_EQ(rendRenderStatic(scene), 1);
  EXPECT_EQ(shdGetReceiverCount(), 1);
  EXPECT_NE(scene->level->flags & OBJ_DRAWN, 0u);
  endView();
  rendBeginFrame();
  EXPECT_EQ(shdGetReceiverCount(), 0);
  rendEndFrame();
  shdTerm();
  scnDestroy(scene);
  txmTerm();
  EXPECT_EQ(rendRenderStatic(nullptr), 0);
}

// ---- Light-map brightness ------------------------------------------------------

class LightMap : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(txmInit(nullptr, 16), 1);
    const imPIXEL black{0, 0, 0, 1, 0};
    base = txmCreateColorTexture("base", 2, 2, 1, PXA_FMT_ARGB8888, 0, 0, &black);
    map = txmCreateColorTexture("lightmap", 2, 2, 1, PXA_FMT_ARGB8888, 0, 0, &black);
    ASSERT_TRUE(base && map && map->source);
    const imPIXEL grey{51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 1, 0};  // whole 8-bit steps
    pxaSetImPixel(map->source, 1, 0, 0, &grey);
    // Triangle A, B, C; vertex j's coordinate index for layer i at j * 2 + i.
    vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    uvs = {{0, 0}, {0.75f, 0.25f}, {0.25f, 0.25f}, {0.25f, 0.75f}};
    vertexIndex = {0, 1, 2};
    uvIndex = {0, 1, 0, 2, 0, 3};
    textures = {base, map};
    roles = {TXM_ROLE_BASE, TXM_ROLE_LIGHT};
    face = objFACE{3, 2, 2, vertexIndex.data(), textures.data(), uvIndex.data(), roles.data(), 0};
    obj = objCreate();
    obj->shareFlags = OBJ_SHARE_VERTEX_DATA | OBJ_SHARE_VERTICES | OBJ_SHARE_FACES | OBJ_SHARE_FACE_POOLS;
    obj->faceCount = 1;
    obj->faces = &face;
    obj->vertexCount = 3;
    obj->vertices = vertices.data();
    obj->uvCount = 4;
    obj->uvs = uvs.data();
  }
  void TearDown() override {
    objDestroy(obj);
    txmTerm();
  }
  txmTEXTURE* base = nullptr;
  txmTEXTURE* map = nullptr;
  std::vector<r3dV> vertices;
  std::vector<r2dV> uvs;
  std::vector<uint16_t> vertexIndex, uvIndex;
  std::vector<txmTEXTURE*> textures;
  std::vector<int32_t> roles;
  objFACE face{};
  objINSTANCE* obj = nullptr;
};

TEST_F(LightMap, BrightnessAtPointsOfTheFace) {
  struct Case {
    r3dV point;
    float brightness;
  } cases[] = {
      {{0, 0, 0}, 0.4f},    // A: pixel (1, 0)
      {{1, 0, 0}, 0.0f},    // B: pixel (0, 0)
      {{-40, 0, 0}, 0.4f},  // far outside: clamped to the picture
  };
  for (const Case& c : cases) {
    float out = -1;
    EXPECT_EQ(rendGetLightMapColor(obj, 0, &c.point, &out), 1);
    EXPECT_NEAR(out, c.brightness, 1e-5f) << c.point.x;
  }
}

// The light map is the face's last texture of the light-map-1 role, and its
// place in the list picks the coordinates: layer 1 reads pixel (1, 0) at A
// (0.4), layer 0 reads pixel (0, 0) (black); the sort of all roles agrees.
TEST_F(LightMap, TheLastLightMapOfTheFacePicksTheCoordinates) {
  constexpr int32_t kUnknownRole = 99;
  enum { kBase, kMap, kNone };
  struct Case {
    const char* what;
    int32_t roles[2];
    int textures[2];
    int answer;
    float brightness;
  } cases[] = {
      {"base, light map", {TXM_ROLE_BASE, TXM_ROLE_LIGHT}, {kBase, kMap}, 1, 0.4f},
      {"light map first", {TXM_ROLE_LIGHT, TXM_ROLE_BASE}, {kMap, kBase}, 1, 0.0f},
      {"two light maps: the last", {TXM_ROLE_LIGHT, TXM_ROLE_LIGHT}, {kBase, kMap}, 1, 0.4f},
      {"unknown role before it", {kUnknownRole, TXM_ROLE_LIGHT}, {kBase, kMap}, 1, 0.4f},
      {"light map 2 only", {TXM_ROLE_LIGHT + 1, TXM_ROLE_BASE}, {kMap, kBase}, 0, -7.0f},
      {"no texture in the slot", {TXM_ROLE_BASE, TXM_ROLE_LIGHT}, {kBase, kNone}, 0, -7.0f},
  };
  txmTEXTURE* const made[] = {base, map, nullptr};
  const r3dV a{0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 2; ++i) {
      roles[i] = c.roles[i];
      textures[i] = made[c.textures[i]];
    }
    float out = -7;
    EXPECT_EQ(rendGetLightMapColor(obj, 0, &a, &out), c.answer);
    EXPECT_NEAR(out, c.brightness, 1e-5f);
    if (c.answer) {
      txmROLES sorted{};
      txmSortMaterialTextures(2, textures.data(), roles.data(), &sorted);
      constexpr int32_t kLightTex = 4, kLightIndex = 8;  // light map 1 in the sort's two orders
      EXPECT_EQ(sorted.textures[kLightTex], textures[sorted.indices[kLightIndex]]);
    }
  }
}

// A light map that keeps a copy loses its source with the upload; the copy
// answers.
TEST_F(LightMap, TheKeptCopyAnswersOnceTheSourceIsGone) {
  std::swap(map->source, map->copy);
  const r3dV a{0, 0, 0};
  float out = -1;
  EXPECT_EQ(rendGetLightMapColor(obj, 0, &a, &out), 1);
  EXPECT_NEAR(out, 0.4f, 1e-5f);
  std::swap(map->source, map->copy);
}

TEST_F(LightMap, NoLightMapAnswersZeroAndLeavesTheOutput) {
  float out = -7;
  const r3dV p{0, 0, 0};
  roles[1] = TXM_ROLE_BASE + 1;
  EXPECT_EQ(rendGetLightMapColor(obj, 0, &p, &out), 0);
  roles[1] = TXM_ROLE_LIGHT;
  EXPECT_EQ(rendGetLightMapColor(obj, 1, &p, &out), 0);  // no such face
  pxaPICTURE* kept = map->source;
  map->source = nullptr;
  EXPECT_EQ(rendGetLightMapColor(obj, 0, &p, &out), 0);
  map->source = kept;
  EXPECT_EQ(out, -7);
}

}  // namespace
