// Conversion of meshes built in code into render objects: fields, bounds,
// state flags, faces and layers in their pools, bad indices skipped and
// counted, skin influences, vertex take-over, texture lists and placements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/messages/scripts/scrp.h"
#include "engine/mod2/mod2.h"
#include "engine/txm/txm.h"
#include "math/r3d.h"
#include "modeldb/mod_kinds.h"
#include "testing/qvtest.h"

namespace {

using drovak::testing::ModelTest;

// Builds model nodes in memory, runs them through the mod2 conversion and checks the render
// objects, prototypes, placements and level data that come out. The free helpers make meshes and
// skin weights, and three fixtures build on each other: Convert sets the options, the callback and
// the textures, Proto adds a scene and the script framework, and Level adds a small level with a
// collision grid. Options, callback, error count and vekErrorCode are global, so the fixtures and
// many loops set them again before a conversion.
struct Layer {
  uint32_t code;
  int32_t texRef;
  std::vector<uint32_t> uv;  // one per corner; empty: the layer has none
};

// The tests fill this with brace lists in field order, corners, layers, colour, tag, so moving a
// field changes what those lists mean.
struct Face {
  std::vector<uint32_t> corners;
  std::vector<Layer> layers;
  uint32_t colour = 0x80102030u;
  int32_t tag = -1;
};

// Takes any number of corners; PentagonFails passes five. The face has no layers.
Face tri(std::vector<uint32_t> corners) {
  Face f;
  f.corners = std::move(corners);
  return f;
}

template <class T>
T* dup(const std::vector<T>& v) {
  // An empty list becomes a null pointer, which is how a layer without UV indices reaches the
  // converter.
  if (v.empty()) return nullptr;
  T* p = static_cast<T*>(vekMalloc(sizeof(T) * v.size()));
  std::memcpy(p, v.data(), sizeof(T) * v.size());
  return p;
}

// A unit-square mesh with the given faces; prism and sphere set.
modOBJECT* makeMesh(const char* name, int32_t id, std::vector<r3dV> verts, std::vector<r2dV> uvs,
                    const std::vector<Face>& faces) {
  modOBJECT* node = modCreate(MOD_MESH);
  modSetName(node, name);
  node->id = id;
  // Both bits are needed for a plain conversion: MissingBoundsRefused shows that a mesh lacking
  // either one is turned down.
  node->exState |= MOD_MESH_STX_PRISM | MOD_MESH_STX_SPHERE;
  auto* m = reinterpret_cast<modMESH*>(node);
  // The bounds are fixed and do not follow the vertices passed in, so tests that care about them
  // overwrite them afterwards.
  m->box = {0, 0, 0, 1, 1, 1};
  m->prism.count = 4;
  m->prism.c[0] = {0, 0};
  m->prism.c[1] = {1, 0};
  m->prism.c[2] = {1, 1};
  m->prism.c[3] = {0, 1};
  m->prism.ymin = 0;
  m->prism.ymax = 1;
  m->sphere = {{0.5f, 0.5f, 0.5f}, 0.9f};
  m->vertCount = static_cast<int32_t>(verts.size());
  m->verts = dup(verts);
  m->uvCount = static_cast<int32_t>(uvs.size());
  m->uvs = dup(uvs);
  m->faceCount = static_cast<int32_t>(faces.size());
  // The spare zeroed record gives a mesh without faces a real array too.
  m->faces = static_cast<modFACE*>(vekCalloc(faces.size() + 1, sizeof(modFACE)));
  for (size_t i = 0; i < faces.size(); ++i) {
    modFACE& f = m->faces[i];
    f.cornerCount = static_cast<int32_t>(faces[i].corners.size());
    f.vertIndex = dup(faces[i].corners);
    f.colour = faces[i].colour;
    f.tag = faces[i].tag;
    f.normal = {0, 1, 0};
    f.infoCount = static_cast<int32_t>(faces[i].layers.size());
    f.info = static_cast<modINFOTYPE*>(vekCalloc(faces[i].layers.size() + 1, sizeof(modINFOTYPE)));
    for (size_t l = 0; l < faces[i].layers.size(); ++l) {
      f.info[l].code = faces[i].layers[l].code;
      f.info[l].texRef = faces[i].layers[l].texRef;
      f.info[l].uvIndex = dup(faces[i].layers[l].uv);
    }
  }
  return node;
}

// All four corners lie in the plane y = 0. Many tests rely on the count of four: index 4 is the
// first one out of range.
const std::vector<r3dV> kQuad = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
const std::vector<r2dV> kQuadUV = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Gives every vertex the listed (bone, bone ID, percent) weights, in the
// layout of the mesh kind: three pools owned by the first record.
struct W {
  modOBJECT* bone;
  uint32_t id;
  // Weights are percentages here and fractions in the render object: 60 becomes 0.6.
  float percent;
};
void setWeights(modOBJECT* node, const std::vector<std::vector<W>>& perVertex) {
  auto* m = reinterpret_cast<modMESH*>(node);
  size_t total = 0;
  for (const auto& v : perVertex) total += v.size();
  m->weights = static_cast<modWEIGHT*>(vekCalloc(perVertex.size(), sizeof(modWEIGHT)));
  auto* ids = static_cast<uint32_t*>(vekCalloc(total + 1, sizeof(uint32_t)));
  auto* ws = static_cast<float*>(vekCalloc(total + 1, sizeof(float)));
  auto* bones = static_cast<modOBJECT**>(vekCalloc(total + 1, sizeof(modOBJECT*)));
  size_t at = 0;
  for (size_t v = 0; v < perVertex.size(); ++v) {
    // Each record points into the shared pools at its own start: with two weights per vertex,
    // vertex 0 starts at 0 and vertex 1 at 2.
    m->weights[v] = {static_cast<int32_t>(perVertex[v].size()), ids + at, ws + at, bones + at};
    for (const W& w : perVertex[v]) {
      ids[at] = w.id;
      ws[at] = w.percent;
      bones[at] = w.bone;
      ++at;
    }
  }
}

// Lives as long as the test program, so SetUp empties it before each test.
std::vector<objINSTANCE*> g_seen;
int32_t remember(objINSTANCE* o, modOBJECT*) {
  g_seen.push_back(o);
  return 0;
}

class Convert : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_EQ(txmInit(nullptr, 16), 1);
    mod2SetOptions(MOD2_OPT_GAME);
    // Without a callback mod2ConvertObj returns null, so every test needs one installed.
    mod2SetConvertCallback(remember);
    mod2ResetErrorCount();
    g_seen.clear();
  }
  void TearDown() override {
    // The callback and options outlive the fixture, so they are put back before the managers shut
    // down.
    mod2SetConvertCallback(nullptr);
    mod2SetOptions(0);
    txmTerm();
    ModelTest::TearDown();
  }
  // A list of `n` named textures "t0".."tn-1" known to the manager.
  mod2TEXLIST list(int n) {
    // The returned list points into list_, so a second call makes the first result invalid. The
    // fixture owns the storage, and mod2FreeTexList is not used on it.
    list_.clear();
    for (int i = 0; i < n; ++i) {
      std::string name = "t" + std::to_string(i);
      txmCREATE c{name.c_str(), 0, 0};
      list_.push_back(txmCreateTexture(&c));
    }
    return {n, list_.data()};
  }
  std::vector<txmTEXTURE*> list_;
};

TEST_F(Convert, FieldsFromTheMesh) {
  modOBJECT* node =
      makeMesh("Body", 3, kQuad, kQuadUV, {{{0, 1, 2, 3}, {{'BAS1', -1, {0, 1, 2, 3}}}, 0x40ABCDEF, 7}});
  modTRS* trs = modGetTRS(node);
  trs->pos = {1, 2, 3};
  trs->rot = {0, 90, 0};
  objINSTANCE* o = mod2ConvertObj(node, nullptr);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(vekErrorCode, MOD2_ERR_NONE);
  EXPECT_EQ(o->id, 3);
  EXPECT_STREQ(o->name, "Body");
  // Only the alpha of the face colour 0x40ABCDEF reaches the object; the other three bytes become
  // white.
  EXPECT_EQ(o->color, 0x40FFFFFFu);
  r3dM expect;
  r3dMComposeTRS(1, 2, 3, 0, 90, 0, 1, 1, 1, &expect);
  // A comparison byte by byte holds only because the expected matrix is composed by r3dMComposeTRS
  // from the very same numbers.
  EXPECT_EQ(std::memcmp(&o->local, &expect, sizeof expect), 0);
  EXPECT_EQ(o->flags & (OBJ_HAS_PRISM | OBJ_HAS_SPHERE), OBJ_HAS_PRISM | OBJ_HAS_SPHERE);
  EXPECT_FLOAT_EQ(o->sphere.radius, 0.9f);
  ASSERT_EQ(o->vertexCount, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(o->vertexColors[i], 0xFFFFFFFFu);
  ASSERT_EQ(o->faceCount, 1);
  const objFACE& f = o->faces[0];
  EXPECT_EQ(f.vertexCount, 4);
  // The face tag 7 ends up as the material.
  EXPECT_EQ(f.material, 7u);
  EXPECT_EQ(f.layerCount, 1);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(f.vertices[j], j);
  EXPECT_GT(o->packetCount, 0);
  EXPECT_GT(o->shaderCount, 0);
  // The callback ran exactly once and saw the same object the caller got.
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0], o);
  objDestroy(o);
  modDestroy(node);
}

// Options and callback are each required. The options are restored before the callback is removed,
// so each check lacks one thing only.
TEST_F(Convert, NothingWithoutOptionsOrCallback) {
  modOBJECT* node = makeMesh("A", 0, kQuad, kQuadUV, {tri({0, 1, 2})});
  mod2SetOptions(0);
  EXPECT_EQ(mod2ConvertObj(node, nullptr), nullptr);
  mod2SetOptions(MOD2_OPT_GAME);
  mod2SetConvertCallback(nullptr);
  EXPECT_EQ(mod2ConvertObj(node, nullptr), nullptr);
  modDestroy(node);
}

TEST_F(Convert, FlatBoxAndLowPrismGrow) {
  modOBJECT* node = makeMesh("Flat", 0, kQuad, kQuadUV, {});
  auto* m = reinterpret_cast<modMESH*>(node);
  m->box = {0, 0, 0, 1, 0, 1};
  m->prism.ymax = 0;
  objINSTANCE* o = mod2ConvertObj(node, nullptr);
  ASSERT_NE(o, nullptr);
  // A box of zero height grows by 0.01 on both sides, which gives 0.02. The next check shows that
  // x grows too, although it was already 1 wide.
  EXPECT_NEAR(o->box.maxy - o->box.miny, 0.02f, 1e-6f);
  EXPECT_NEAR(o->box.minx, -0.01f, 1e-6f);
  EXPECT_NEAR(o->prism.ymax - o->prism.ymin, 0.02f, 1e-6f);
  EXPECT_EQ(o->color, 0xFFFFFFFFu);  // no faces
  objDestroy(o);
  modDestroy(node);
}

TEST_F(Convert, MissingBoundsRefused) {
  struct Case {
    uint32_t clear;
    uint32_t code;
  } cases[] = {{MOD_MESH_STX_PRISM, MOD2_ERR_NO_PRISM}, {MOD_MESH_STX_SPHERE, MOD2_ERR_NO_SPHERE}};
  for (const Case& c : cases) {
    modOBJECT* node = makeMesh("NoBounds", 0, kQuad, kQuadUV, {});
    // Removes one of the two bits, so each round shows that the missing bound alone refuses the
    // mesh and sets its own error code.
    node->exState &= ~c.clear;
    EXPECT_EQ(mod2ConvertObj(node, nullptr), nullptr);
    EXPECT_EQ(vekErrorCode, c.code);
    // With this bit the same mesh converts, and the object carries neither bound, not even the one
    // whose bit is still set on the node.
    node->exState |= MOD_MESH_STX_NOBBOX;  // no bounds asked for
    objINSTANCE* o = mod2ConvertObj(node, nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->flags & (OBJ_HAS_PRISM | OBJ_HAS_SPHERE), 0u);
    objDestroy(o);
    modDestroy(node);
  }
}

TEST_F(Convert, StateFlagsFromExState) {
  struct Case {
    uint32_t ex;
    uint32_t flags;
  } cases[] = {{0x4000, 0x83}, {0x20000, 0x200000}, {0x200, 0x80000}, {0x4200, 0x80083}};
  // The last case combines two bits and expects both results together: 0x83 and 0x80000 give
  // 0x80083.
  for (const Case& c : cases) {
    modOBJECT* node = makeMesh("S", 0, kQuad, kQuadUV, {});
    node->exState |= c.ex;
    objINSTANCE* o = mod2ConvertObj(node, nullptr);
    ASSERT_NE(o, nullptr);
    // The bounds flags are masked out because makeMesh causes them on every object.
    EXPECT_EQ(o->flags & ~(OBJ_HAS_PRISM | OBJ_HAS_SPHERE), c.flags) << std::hex << c.ex;
    objDestroy(o);
    modDestroy(node);
  }
}

// A face with five corners fails the whole mesh, unlike a bad index, which costs only the face or
// the layer. The callback is not reached.
TEST_F(Convert, PentagonFails) {
  std::vector<r3dV> five = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {1, 0, 2}, {0, 0, 1}};
  modOBJECT* node = makeMesh("Penta", 0, five, kQuadUV, {tri({0, 1, 2, 3, 4})});
  EXPECT_EQ(mod2ConvertObj(node, nullptr), nullptr);
  EXPECT_TRUE(g_seen.empty());
  modDestroy(node);
}

TEST_F(Convert, LayersInterleavedWithTexturesAndRoles) {
  mod2TEXLIST tl = list(2);
  // Layer 0: base texture t1; layer 1: a code with no role (left out);
  // layer 2: light map without texture; layer 3: no UV indices (skipped).
  modOBJECT* node = makeMesh(
      "L", 0, kQuad, kQuadUV,
      {{{0, 1, 2}, {{'BAS1', 1, {0, 1, 2}}, {'XXXX', 0, {0, 0, 0}}, {'LM_1', -1, {3, 2, 1}}, {'BAS2', 0, {}}}}});
  objINSTANCE* o = mod2ConvertObj(node, &tl);
  ASSERT_NE(o, nullptr);
  const objFACE& f = o->faces[0];
  // infoCount keeps the number of layers in the model, while layerCount counts only those
  // converted. Here two of four remain, and they move up to close the gap.
  EXPECT_EQ(f.infoCount, 4);
  ASSERT_EQ(f.layerCount, 2);
  EXPECT_EQ(f.textures[0], tl.textures[1]);
  EXPECT_EQ(f.textures[1], nullptr);
  int32_t base = -1, light = -1;
  ASSERT_TRUE(txmGetTextureRole('BAS1', &base));
  ASSERT_TRUE(txmGetTextureRole('LM_1', &light));
  EXPECT_EQ(f.roles[0], base);
  EXPECT_EQ(f.roles[1], light);
  const uint16_t want[3][2] = {{0, 3}, {1, 2}, {2, 1}};  // corner j, converted layer i at j * 4 + i
  // The step per corner is the model's layer count of 4, not the 2 converted ones. Corner 1 of the
  // light map is at 1 * 4 + 1 = 5 and holds 2, the middle one of its indices 3, 2, 1.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 2; ++i) EXPECT_EQ(f.uvs[j * 4 + i], want[j][i]) << j << " " << i;
  // An unknown layer code and a layer without UV indices are left out silently; neither counts as
  // an error.
  EXPECT_EQ(mod2GetErrorCount(), 0);
  EXPECT_EQ(o->faceVertexTotal, 3);
  // The total counts the model's four layers, the two left out included.
  EXPECT_EQ(o->layerTotal, 4);
  objDestroy(o);
  modDestroy(node);
}

// A bad vertex index drops the face, while a bad UV index or texture reference drops only that
// layer. Reference -1 means no texture and is accepted elsewhere, so -2 is the negative value that
// must be refused.
TEST_F(Convert, BadIndicesSkippedAndCounted) {
  mod2TEXLIST tl = list(1);
  struct Case {
    const char* what;
    Face face;
    int32_t faces;   // faces kept
    int32_t layers;  // layers converted in the first kept face
  } cases[] = {
      {"vertex index", {{0, 1, 9}, {{'BAS1', 0, {0, 1, 2}}}}, 0, 0},
      {"UV index", {{0, 1, 2}, {{'BAS1', 0, {0, 1, 4}}, {'LM_1', 0, {0, 1, 2}}}}, 1, 1},
      {"texture reference", {{0, 1, 2}, {{'BAS1', 1, {0, 1, 2}}}}, 1, 0},
      {"negative texture reference", {{0, 1, 2}, {{'BAS1', -2, {0, 1, 2}}}}, 1, 0},
  };
  for (const Case& c : cases) {
    mod2ResetErrorCount();
    // The second face is good in every case, so the expected count is c.faces + 1 and a skipped
    // face must not disturb the one after it.
    modOBJECT* node = makeMesh("Bad", 0, kQuad, kQuadUV, {c.face, tri({0, 2, 3})});
    objINSTANCE* o = mod2ConvertObj(node, &tl);
    ASSERT_NE(o, nullptr) << c.what;
    EXPECT_EQ(mod2GetErrorCount(), 1) << c.what;
    EXPECT_EQ(o->faceCount, c.faces + 1) << c.what;
    if (c.faces) {
      EXPECT_EQ(o->faces[0].layerCount, c.layers) << c.what;
    }
    objDestroy(o);
    modDestroy(node);
  }
}

TEST_F(Convert, MeshesPast16BitsAreRefused) {
  struct Case {
    int32_t id;
    int32_t uvCount;
  } cases[] = {{40000, 4}, {-2, 4}, {0, 70000}};
  // Each case breaks one number only: 40000 is above the signed 16-bit limit of 32767, and 70000
  // UV pairs are more than a 16-bit index can reach.
  for (const Case& c : cases) {
    mod2ResetErrorCount();
    modOBJECT* node = makeMesh("Big", c.id, kQuad, kQuadUV, {});
    reinterpret_cast<modMESH*>(node)->uvCount = c.uvCount;  // only the count is read before refusing
    EXPECT_EQ(mod2ConvertObj(node, nullptr), nullptr);
    EXPECT_EQ(vekErrorCode, MOD2_ERR_BAD_INDEX);
    EXPECT_EQ(mod2GetErrorCount(), 1);
    // The count has to match the real array again before the node is destroyed.
    reinterpret_cast<modMESH*>(node)->uvCount = 4;
    modDestroy(node);
  }
}

TEST_F(Convert, VerticesTakenOverOrCopied) {
  modOBJECT* node = makeMesh("V", 0, kQuad, kQuadUV, {tri({0, 1, 2})});
  // The copying run must come first, because taking the vertices over leaves the node without any.
  mod2SetOptions(MOD2_OPT_GAME | MOD2_OPT_COPY_VERTS);
  objINSTANCE* a = mod2ConvertObj(node, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->vertexCount, 4);
  EXPECT_NE(a->vertices, reinterpret_cast<modMESH*>(node)->verts);
  mod2SetOptions(MOD2_OPT_GAME & ~MOD2_OPT_COPY_VERTS);
  objINSTANCE* b = mod2ConvertObj(node, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->vertexCount, 4);
  EXPECT_EQ(b->uvCount, 4);
  // The object now has the array and the node gives up its pointer, so the two do not share it.
  EXPECT_EQ(reinterpret_cast<modMESH*>(node)->verts, nullptr);
  // The second take finds no vertices; its face now points past them and is skipped.
  objINSTANCE* c = mod2ConvertObj(node, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->vertexCount, 0);
  EXPECT_EQ(c->faceCount, 0);
  // Only the third conversion adds an error: its face names vertices that are no longer there.
  EXPECT_EQ(mod2GetErrorCount(), 1);
  objDestroy(a);
  objDestroy(b);
  objDestroy(c);
  modDestroy(node);
}

TEST_F(Convert, NoUVListGetsOneZeroPair) {
  modOBJECT* node = makeMesh("NoUV", 0, kQuad, {}, {tri({0, 1, 2})});
  objINSTANCE* o = mod2ConvertObj(node, nullptr);
  ASSERT_NE(o, nullptr);
  // The count stays 0 while the array still has one pair, so code that reads index 0 finds a valid
  // value.
  EXPECT_EQ(o->uvCount, 0);
  ASSERT_NE(o->uvs, nullptr);
  EXPECT_EQ(o->uvs[0].x, 0.0f);
  objDestroy(o);
  modDestroy(node);
}

TEST_F(Convert, SkinInfluencesInBoneSpace) {
  modOBJECT* root = makeMesh("Root", 0, kQuad, kQuadUV, {});
  modOBJECT* bone = makeMesh("Bone", 1, kQuad, kQuadUV, {});
  modOBJECT* skin = makeMesh("Skin", 2, {{1, 0, 0}, {0, 1, 0}}, {}, {});
  // Bone and skin are both children of the root, so the root's bind position is part of each of
  // theirs.
  modAttach(bone, root);
  modAttach(skin, root);
  reinterpret_cast<modMESH*>(root)->bindPos = {0, 10, 0};
  reinterpret_cast<modMESH*>(bone)->bindPos = {5, 0, 0};
  reinterpret_cast<modMESH*>(skin)->bindPos = {0, 0, 2};
  // Vertex 0: 60 + 30 is reported and becomes 60 + 40; vertex 1: one bone
  // of the wrong kind (skipped and counted) and one good.
  modOBJECT* notMesh = modCreate(MOD_FOLDER);
  setWeights(skin, {{{root, 0, 60}, {bone, 1, 30}}, {{notMesh, 5, 50}, {bone, 1, 50}}});
  objINSTANCE* o = mod2ConvertObj(skin, nullptr);
  ASSERT_NE(o, nullptr);
  // The bone of the wrong kind is the one error counted. Percentages that add up to 90 do not
  // raise the count.
  EXPECT_EQ(mod2GetErrorCount(), 1);
  // Three of the four listed weights remain after the bad one is skipped.
  ASSERT_EQ(o->skinWeightCount, 3);
  const objSKINVERTEX& v0 = o->skinVertices[0];
  ASSERT_EQ(v0.count, 2);
  EXPECT_FLOAT_EQ(v0.first[0].weight, 0.6f);
  // The last weight takes what the others leave: 100 - 60 = 40 percent.
  EXPECT_FLOAT_EQ(v0.first[1].weight, 0.4f);
  // The correction is also written back into the node, where 30 has become 40.
  EXPECT_FLOAT_EQ(reinterpret_cast<modMESH*>(skin)->weights[0].weights[1], 40.0f);
  // Bind pose of vertex 0: (1, 0, 0) + (0, 0, 2) + (0, 10, 0); in root space
  // minus (0, 10, 0), in bone space minus (5, 10, 0).
  const struct {
    // Refers to the object's own data, so the table may be used only until the object is
    // destroyed.
    const objSKINWEIGHT& w;
    r3dV p;
    int32_t id;
  } want[] = {{v0.first[0], {1, 0, 2}, 0}, {v0.first[1], {-4, 0, 2}, 1}};
  for (const auto& c : want) {
    EXPECT_NEAR(c.w.position.x, c.p.x, 1e-5f);
    EXPECT_NEAR(c.w.position.y, c.p.y, 1e-5f);
    EXPECT_NEAR(c.w.position.z, c.p.z, 1e-5f);
    EXPECT_EQ(c.w.boneId, c.id);
  }
  EXPECT_EQ(o->skinVertices[1].count, 1);
  EXPECT_EQ(o->skinVertices[1].first[0].boneId, 1);
  objDestroy(o);
  mod2SetOptions(MOD2_OPT_GAME | MOD2_OPT_NO_SKIN);
  // The same node is converted again, now without its influences, so only the option can explain
  // the missing skin data.
  o = mod2ConvertObj(skin, nullptr);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->skinVertices, nullptr);
  objDestroy(o);
  // This node was never attached, so it needs its own call; bone and skin go with the root.
  modDestroy(notMesh);
  modDestroy(root);
}

TEST_F(Convert, TextureListFromGltxNodes) {
  list(2);  // "t0" and "t1" exist; "t9" does not
  modOBJECT* model = modCreate(MOD_MODEL);
  const struct {
    const char* name;
    int32_t id;
    uint32_t ex;
  } nodes[] = {{"t1", 0, 0x04 | 0x1000}, {"t9", 1, 0}, {"t0", 2, 0x08 | 0x80000}};
  for (const auto& n : nodes) {
    modOBJECT* g = modCreate(MOD_GLBTEXTURE);
    modSetName(g, n.name);
    g->id = n.id;
    g->exState = n.ex;
    modAttach(g, model);
  }
  mod2TEXLIST tl{};
  // A name unknown to the texture manager does not fail the list. Its slot stays null, and the
  // other IDs keep their places.
  ASSERT_EQ(mod2MakeTexList(model, &tl), 1);
  ASSERT_EQ(tl.count, 3);
  EXPECT_EQ(tl.textures[0], txmFind("t1"));
  EXPECT_EQ(tl.textures[1], nullptr);
  EXPECT_EQ(tl.textures[2], txmFind("t0"));
  // The masks also cover bits that must stay clear: 0x400 here, and 0x11 in the line below.
  EXPECT_EQ(txmFind("t1")->flags & 0x411u, 0x11u);
  EXPECT_EQ(txmFind("t0")->flags & 0x413u, 0x402u);
  // The same variable is filled again below, so the first list has to be released before that
  // call.
  mod2FreeTexList(&tl);
  // A gap in the IDs is refused.
  modFindID(model, 1, MOD_GLBTEXTURE)->id = 7;
  // With IDs 0, 7 and 2 for three nodes, 7 lies outside the list. The refusal leaves a null
  // pointer, so nothing remains to be freed.
  EXPECT_EQ(mod2MakeTexList(model, &tl), 0);
  EXPECT_EQ(tl.textures, nullptr);
  modDestroy(model);
}

TEST_F(Convert, PlacementDescriptors) {
  modOBJECT* inst = modCreate(MOD_INSTANCE);
  modSetName(inst, "A placement with a name longer than thirty-one letters");
  modTRS* trs = modGetTRS(inst);
  trs->pos = {1, 2, 3};
  trs->rot = {0, 90, 0};
  trs->scale = {2, 3, 4};
  trs->flags &= ~0x01u;  // placed nodes start with it
  // Left uninitialized, so the checked values must come from mod2MakeInstDesc itself.
  scnPLACEMENT p;
  ASSERT_EQ(mod2MakeInstDesc(inst, &p), 1);
  EXPECT_EQ(p.seq, -1);
  EXPECT_EQ(p.flags, 2u);
  // Only the x scale of 2, 3, 4 is used. It is kept apart from the matrix, which is composed with
  // a scale of 1.
  EXPECT_FLOAT_EQ(p.scale, 2.0f);
  r3dM m;
  r3dMComposeTRS(1, 2, 3, 0, 90, 0, 1, 1, 1, &m);
  EXPECT_EQ(std::memcmp(&p.matrix, &m, sizeof m), 0);
  // The longer name is cut to 31 characters.
  EXPECT_EQ(std::strlen(p.name), 31u);
  EXPECT_EQ(p.model, inst);
  // With this bit set, the descriptor is checked through position, forward and up vectors instead
  // of a matrix and scale.
  trs->flags |= 0x01;
  ASSERT_EQ(mod2MakeInstDesc(inst, &p), 1);
  EXPECT_EQ(p.flags, 0u);
  EXPECT_FLOAT_EQ(p.pos.y, 2.0f);
  // A turn of 90 degrees about y puts the forward vector on the x axis; the test leaves its sign
  // open.
  EXPECT_NEAR(std::fabs(p.forward.x), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(p.up.y, 1.0f);
  modDestroy(inst);
}

// ---- Prototypes ----------------------------------------------------------------------

class Proto : public Convert {
 protected:
  void SetUp() override {
    Convert::SetUp();
    ASSERT_TRUE(framework.start({.parts = drovak::testing::Parts::kScripts})) << framework.failure();
    scene = scnCreate();
    ASSERT_NE(scene, nullptr);
  }
  void TearDown() override {
    // Prototypes keep a pointer to their model node, so the scene goes before the models.
    scnDestroy(scene);
    for (modOBJECT* m : models) modDestroy(m);
    framework.stop(drovak::testing::Parts::kScripts);
    Convert::TearDown();
  }
  modOBJECT* model(const char* name) {
    modOBJECT* m = modCreate(MOD_MODEL);
    modSetName(m, name);
    // mod2MakeProto refuses a model without this bit, as RefusedAndBadIds shows.
    m->exState |= MOD_MOD_STX_ANIMATION;
    // The fixture destroys the model in TearDown, so tests must not do it themselves.
    models.push_back(m);
    return m;
  }
  static modOBJECT* sequence(modOBJECT* parent, int32_t id, int32_t rate, int32_t frames) {
    modOBJECT* q = modCreate(MOD_SEQUENCE);
    q->id = id;
    auto* s = reinterpret_cast<modSEQUENCE*>(q);
    s->frameRate = rate;
    s->frameCount = frames;
    modAttach(q, parent);
    return q;
  }
  static modOBJECT* mesh(modOBJECT* parent, const char* name, int32_t id, float x) {
    modOBJECT* m = makeMesh(name, id, kQuad, kQuadUV, {tri({0, 1, 2})});
    // The x argument sets the position and, times ten, the turn about y, so the parts of one model
    // can be told apart by their values.
    modGetTRS(m)->pos = {x, 0, 0};
    modGetTRS(m)->rot = {0, 10 * x, 0};
    modAttach(m, parent);
    return m;
  }
  static modOBJECT* anim(modOBJECT* part, int32_t seq, float y) {
    modOBJECT* a = modCreate(MOD_ANIMATION);
    // The ID of a pose node is the number of the sequence it belongs to.
    a->id = seq;
    reinterpret_cast<modANIM*>(a)->pos = {0, y, 0};
    modAttach(a, part);
    return a;
  }
  static modOBJECT* spline(modOBJECT* parent, uint32_t channel, int32_t kind, float time) {
    modOBJECT* n = modCreate(MOD_SPLINE);
    auto* s = reinterpret_cast<modSPLINE*>(n);
    s->channel = channel;
    // The spline that the new node holds is released before another takes its place.
    r3dSplDestroy(s->spline);
    s->spline = r3dSplCreate(kind, 0, 0);
    r3dSPLKEY key{0, time, 1.0f};
    r3dSplInsertKey(s->spline, 0, &key);
    modAttach(n, parent);
    return n;
  }
  scnSCENE* scene = nullptr;
  std::vector<modOBJECT*> models;
};

TEST_F(Proto, SequencesGetAPosePerMesh) {
  modOBJECT* m = model("Crane");
  sequence(m, 0, 25, 50);
  sequence(m, 1, 25, 25);
  modOBJECT* base = mesh(m, "Base", 0, 1);
  modOBJECT* arm = mesh(base, "Arm", 1, 2);
  mesh(arm, "Hook", 2, 3);
  // The parts have no pose nodes, so both sequences have to fall back on the transforms of the
  // meshes.
  scnPROTO* p = mod2MakeProto(m, scene, 0x100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(vekErrorCode, MOD2_ERR_NONE);
  EXPECT_STREQ(p->name, "Crane");
  EXPECT_STREQ(p->className, "Crane");
  // Two separate bits: 0x100 was passed in above, and 0x40 marks a model without a volume list.
  EXPECT_EQ(p->flags & 0x140u, 0x140u);  // the caller's, and no volume list
  EXPECT_EQ(p->model, m);
  ASSERT_EQ(p->seqCount, 2);
  for (int s = 0; s < 2; ++s) {
    ASSERT_EQ(p->seqs[s].trackCount, 3);
    for (int part = 0; part < 3; ++part) {
      const scnSEQTRACK& t = p->seqs[s].tracks[part];
      // Slot 0 is the x position, slot 4 the turn about y and slot 6 a scale. Part 1 therefore has
      // 2, 20 and 1.
      EXPECT_FLOAT_EQ(t.defaults[0], part + 1.0f);
      EXPECT_FLOAT_EQ(t.defaults[4], 10.0f * (part + 1));
      EXPECT_FLOAT_EQ(t.defaults[6], 1.0f);
      r3dM want;
      r3dMComposeTRS(part + 1.0f, 0, 0, 0, 10.0f * (part + 1), 0, 1, 1, 1, &want);
      EXPECT_EQ(std::memcmp(&t.base, &want, sizeof want), 0) << s << " " << part;
    }
  }
  // The root part carries the placement's scale node, the rest hang below it.
  ASSERT_NE(p->tree, nullptr);
  EXPECT_STREQ(p->tree->name, "Base");
  objINSTANCE* dummy = objFindName(p->tree, "Dummy-scale");
  ASSERT_NE(dummy, nullptr);
  // The scale node sits between the root part and its children: Hook hangs on Arm, Arm on the
  // dummy and the dummy on Base.
  EXPECT_EQ(dummy->parent, p->tree);
  EXPECT_EQ(dummy->id, -1);
  EXPECT_TRUE(dummy->flags & OBJ_PLACEMENT_ROOT);
  objINSTANCE* hook = objFindName(p->tree, "Hook");
  ASSERT_NE(hook, nullptr);
  EXPECT_STREQ(hook->parent->name, "Arm");
  EXPECT_EQ(hook->parent->parent, dummy);
  // Making the prototype also grows the scene's work buffer to hold the four vertices of a part.
  EXPECT_GE(scene->work.capacity, 4);
  // Asked again by name: the same prototype.
  EXPECT_EQ(mod2MakeProto(m, scene, 0), p);
}

// Frames count from 1 and the start frame is included: at rate 30, frames 11 to 45 run from 10 /
// 30 = 1/3 to 45 / 30 = 1.5 seconds, and 60 frames last 2. Mode 0 ignores the loop frames and uses
// the full length.
TEST_F(Proto, SequenceWindows) {
  struct Case {
    uint32_t ex;
    int32_t rate, frames, loopStart, loopEnd;
    int32_t mode;
    float length, start, end;
  } cases[] = {
      {0x04, 30, 60, 11, 45, 2, 2.0f, 1.0f / 3.0f, 1.5f},
      {0x02, 10, 20, 1, 10, 1, 2.0f, 0.0f, 1.0f},
      {0x00, 10, 20, 1, 10, 0, 2.0f, 0.0f, 2.0f},
      {0x04, 0, 20, 1, 10, 0, 0.0f, 0.0f, 0.0f},  // no frame rate: empty, counted
  };
  int n = 0;
  for (const Case& c : cases) {
    mod2ResetErrorCount();
    // All rounds share one scene, and a prototype is found again by its name, so each round needs
    // a new one.
    std::string name = "Seq" + std::to_string(n++);
    modOBJECT* m = model(name.c_str());
    modOBJECT* q = sequence(m, 0, c.rate, c.frames);
    q->exState = c.ex;
    reinterpret_cast<modSEQUENCE*>(q)->loopStart = c.loopStart;
    reinterpret_cast<modSEQUENCE*>(q)->loopEnd = c.loopEnd;
    mesh(m, "Part", 0, 0);
    scnPROTO* p = mod2MakeProto(m, scene, 0);
    ASSERT_NE(p, nullptr);
    const scnSEQUENCE& s = p->seqs[0];
    EXPECT_EQ(s.mode, c.mode) << name;
    EXPECT_NEAR(s.length, c.length, 1e-5f) << name;
    EXPECT_NEAR(s.winStart, c.start, 1e-5f) << name;
    EXPECT_NEAR(s.winEnd, c.end, 1e-5f) << name;
    // A rate of zero cannot be turned into seconds. The sequence becomes empty with mode 0 and is
    // counted, but the prototype is still made.
    EXPECT_EQ(mod2GetErrorCount(), c.rate > 0 ? 0 : 1) << name;
  }
}

TEST_F(Proto, PosesAndSplines) {
  modOBJECT* m = model("Door");
  modOBJECT* q = sequence(m, 0, 25, 50);
  modOBJECT* leaf = mesh(m, "Leaf", 0, 0);
  modOBJECT* a = anim(leaf, 0, 4);
  spline(a, 'ROTY', 0x211, 1.0f);
  spline(a, 'NODV', 0x211, 2.0f);  // not constant: warned, kept
  q->exState |= 0x01;
  scnPROTO* p = mod2MakeProto(m, scene, 0);
  ASSERT_NE(p, nullptr);
  const scnSEQTRACK& t = p->seqs[0].tracks[0];
  // The y position 4 comes from the pose node and replaces the 0 of the mesh itself.
  EXPECT_FLOAT_EQ(t.defaults[1], 4.0f);
  EXPECT_EQ(t.flags, SCNT_SKIP);  // base-only cleared by the rotation spline
  ASSERT_NE(t.curves[4], nullptr);
  // Keys move back by one frame, 1 / 25 = 0.04 seconds, so 1.0 becomes 0.96 and the visibility key
  // at 2.0 becomes 1.96.
  EXPECT_FLOAT_EQ(static_cast<r3dSPLKEY*>(r3dSplKey(t.curves[4], 0))->time, 0.96f);
  ASSERT_NE(t.visibility, nullptr);
  EXPECT_FLOAT_EQ(static_cast<r3dSPLKEY*>(r3dSplKey(t.visibility, 0))->time, 1.96f);
  // The model's own spline is untouched.
  EXPECT_FLOAT_EQ(static_cast<r3dSPLKEY*>(r3dSplKey(reinterpret_cast<modSPLINE*>(a->child)->spline, 0))->time,
                  1.0f);
}

TEST_F(Proto, SplineChannels) {
  // The result and the code are separate: a visibility spline of the wrong kind returns 1 and
  // still sets a code, while an unknown channel returns 0.
  struct Case {
    uint32_t channel;
    int32_t kind;
    int result;
    uint32_t code;
  } cases[] = {{'TRNX', 0x211, 1, MOD2_ERR_NONE},
               {'SCLZ', 0x211, 1, MOD2_ERR_NONE},
               {'TREV', 0x111, 1, MOD2_ERR_NONE},
               {'NODV', 0x211, 1, MOD2_ERR_VISIBILITY},
               {'ABCD', 0x211, 0, MOD2_ERR_SPLINE}};
  modOBJECT* m = model("Splines");
  modOBJECT* q = sequence(m, 0, 25, 50);
  for (const Case& c : cases) {
    // Starts out zeroed, so each round ends with just the curve that its own channel created.
    scnSEQTRACK t{};
    t.flags = SCNT_BASEONLY;
    modOBJECT* n = spline(m, c.channel, c.kind, 1.0f);
    // Cleared each round, so a code left by the case before cannot pass for a new one.
    vekErrorCode = 0;
    EXPECT_EQ(mod2MakeSpline(n, m, q, &t), c.result);
    EXPECT_EQ(vekErrorCode, c.code);
    // This track belongs to no scene, so the test has to release its curves.
    for (r3dSpline* s : t.curves) r3dSplDestroy(s);
    r3dSplDestroy(t.visibility);
  }
}

TEST_F(Proto, RefusedAndBadIds) {
  modOBJECT* flat = model("Flat");
  // Takes away the animation bit that model() has set.
  flat->exState = 0;
  EXPECT_EQ(mod2MakeProto(flat, scene, 0), nullptr);
  EXPECT_EQ(vekErrorCode, MOD2_ERR_NOT_ANIMATED);
  // A part numbered past the meshes, a pose of a missing part: skipped, counted.
  modOBJECT* m = model("Odd");
  sequence(m, 0, 25, 50);
  modOBJECT* good = mesh(m, "Good", 0, 0);
  modOBJECT* stray = mesh(good, "Stray", 9, 0);
  anim(stray, 0, 1);
  scnPROTO* p = mod2MakeProto(m, scene, 0);
  ASSERT_NE(p, nullptr);
  // The stray part and its pose count as one error each.
  EXPECT_EQ(mod2GetErrorCount(), 2);
  // A part with a number out of range loses its track but keeps its place in the object tree.
  EXPECT_NE(objFindName(p->tree, "Stray"), nullptr);
}

TEST_F(Proto, ConstraintVolumes) {
  modOBJECT* m = model("Boxed");
  sequence(m, 0, 25, 50);
  modOBJECT* body = mesh(m, "Body", 0, 0);
  mesh(body, "Wheel", 1, 1);
  modOBJECT* c = modCreate(MOD_CONSTRAINT);
  auto* cn = reinterpret_cast<modCONSTRAINT*>(c);
  cn->itemCount = 3;
  cn->items = static_cast<modCNSTITEM*>(vekCalloc(3, sizeof(modCNSTITEM)));
  cn->items[0] = {MOD_CNST_SPHERE, 2.5f, "Wheel"};
  cn->items[1] = {7, 1.0f, "Body"};  // no such type: skipped, counted
  cn->items[2] = {MOD_CNST_BOX, 0.0f, "Body"};
  cn->volumeScale = 1.5f;
  cn->radius = 4.0f;
  modAttach(c, m);
  scnPROTO* p = mod2MakeProto(m, scene, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(mod2GetErrorCount(), 1);
  // The item with the unknown type leaves no gap: the second volume comes from the third item.
  ASSERT_EQ(p->volCount, 2);
  EXPECT_STREQ(p->vols[0].node->name, "Wheel");
  // The model and the scene number volume types differently, so the test compares with the scene's
  // plain numbers.
  EXPECT_EQ(p->vols[0].type, 4);
  EXPECT_FLOAT_EQ(p->vols[0].radius, 2.5f);
  EXPECT_EQ(p->vols[1].type, 1);
  EXPECT_FLOAT_EQ(p->volScale, 1.5f);
  EXPECT_FLOAT_EQ(p->radius, 4.0f);
  // The bit is clear here because the model has a volume list; SequencesGetAPosePerMesh checks the
  // opposite case.
  EXPECT_EQ(p->flags & 0x40u, 0u);
  // An item naming no object fails the prototype and leaves nothing behind.
  std::strcpy(cn->items[0].name, "Missing");
  // Under its old name the model would just get the existing prototype back, without another look
  // at the items.
  modSetName(m, "Boxed2");
  EXPECT_EQ(mod2MakeProto(m, scene, 0), nullptr);
  // The failed prototype must not stay registered, or a later search by name would find it half
  // built.
  EXPECT_EQ(scnFindProtoName(scene, "Boxed2"), nullptr);
}

TEST_F(Proto, ScriptsCompiled) {
  const std::string text = "Section Keys \"Car\"\n  Speed = 2.5\nEnd\n";
  struct Case {
    uint32_t options;
    uint32_t ex;
    bool script;
  } cases[] = {{MOD2_OPT_GAME, 0, true},
               {MOD2_OPT_GAME | MOD2_OPT_NO_SCRIPTS, 0, false},
               {MOD2_OPT_GAME, MOD_SCRI_STX_NOCOMPILE, false}};
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "Scripted" + std::to_string(n++);
    modOBJECT* m = model(name.c_str());
    mesh(m, "Body", 0, 0);
    modOBJECT* inst = modCreate(MOD_INSTANCE);
    modAttach(inst, m);
    // Model and placement each get a script of their own, since mod2MakeProto and mod2MakeInstDesc
    // compile them separately.
    for (modOBJECT* owner : {m, inst}) {
      modOBJECT* scri = modCreate(MOD_SCRIPT);
      scri->exState = c.ex;
      reinterpret_cast<modSCRIPT*>(scri)->length = static_cast<uint32_t>(text.size());
      // Each node gets its own copy of the text, because both nodes are destroyed on their own
      // terms as part of the model.
      reinterpret_cast<modSCRIPT*>(scri)->text = vekStrDup(text.c_str());
      modAttach(scri, owner);
    }
    mod2SetOptions(c.options);
    scnPROTO* p = mod2MakeProto(m, scene, 0);
    ASSERT_NE(p, nullptr);
    scnPLACEMENT place;
    mod2MakeInstDesc(inst, &place);
    EXPECT_EQ(p->script != nullptr, c.script) << name;
    EXPECT_EQ(place.script != nullptr, c.script) << name;
    float speed = 0.0f;
    if (c.script) {
      EXPECT_EQ(scrpGetFloat(p->script, "Car", "Speed", &speed), 1);
      EXPECT_EQ(speed, 2.5f);
    }
    // The placement is a local of the test, so its script is released here. The prototype's script
    // stays with the prototype in the scene.
    scrpDestroy(place.script);
  }
}

// ---- The level -------------------------------------------------------------------------

class Level : public Proto {
 protected:
  // Meshes 0 (root), 1 and 2 below it, a dynamic holding mesh 3, a 2 x 1 x 1
  // collision grid naming meshes 0, 7 (none such) and 2.
  modOBJECT* level() {
    modOBJECT* lv = model("Beach");
    // A plain assignment, so the animation bit set by model() is gone and the model counts as a
    // level only.
    lv->exState = 0x01;
    modOBJECT* root = mesh(lv, "Ground", 0, 0);
    mesh(root, "Rock", 1, 1);
    mesh(root, "Hut", 2, 2);
    modOBJECT* dyn = modCreate(MOD_DYNAMIC);
    modAttach(dyn, lv);
    mesh(dyn, "Crate", 3, 0);
    modOBJECT* node = modCreate(MOD_COLLISION);
    auto* c = reinterpret_cast<modCOLLISION*>(node);
    c->grid = {2, 1, 1, {0, 0, 0}, {10, 5, 5}, {}};
    c->counts = static_cast<uint16_t*>(vekCalloc(2, sizeof(uint16_t)));
    // The counts split the entry list in order: cell 0 gets meshes 0 and 7, cell 1 gets mesh 2.
    c->counts[0] = 2;
    c->counts[1] = 1;
    c->entries = static_cast<uint16_t*>(vekCalloc(3, sizeof(uint16_t)));
    c->entries[0] = 0;
    c->entries[1] = 7;
    c->entries[2] = 2;
    c->entryCount = 3;
    modAttach(node, lv);
    return lv;
  }
  static void hiding(modOBJECT* lv, int32_t bits) {
    modOBJECT* node = modCreate(MOD_HIDING);
    auto* h = reinterpret_cast<modHIDING*>(node);
    h->grid = {1, 1, 2, {0, 0, 0}, {4, 4, 4}, {}};
    h->bitCount = bits;
    h->cells = static_cast<uint8_t**>(vekCalloc(2, sizeof(uint8_t*)));
    // The first cell stays null on purpose, so the tests cover a cell without data as well.
    h->cells[1] = static_cast<uint8_t*>(vekCalloc(1, 1));
    h->cells[1][0] = 0x5;
    modAttach(node, lv);
  }
};

TEST_F(Level, StaticTreeTableAndGrid) {
  modOBJECT* lv = level();
  ASSERT_EQ(mod2ConvertStatic(lv, scene), 1);
  EXPECT_EQ(vekErrorCode, MOD2_ERR_NONE);
  EXPECT_EQ(mod2GetErrorCount(), 1);  // the entry naming mesh 7
  EXPECT_STREQ(scene->levelName, "Beach");
  EXPECT_EQ(scene->staticCount, 4);
  // The static count of 4 includes the crate inside the dynamic, while this one covers only the
  // ground and the two meshes below it.
  EXPECT_EQ(scene->collisionMeshCount, 3);
  ASSERT_NE(scene->level, nullptr);
  EXPECT_STREQ(scene->level->name, "Ground");
  const char* names[] = {"Ground", "Rock", "Hut"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(scene->statics[i], nullptr);
    EXPECT_STREQ(scene->statics[i]->name, names[i]);
    EXPECT_TRUE(scene->statics[i]->flags & OBJ_WORLD_VERTICES);
  }
  EXPECT_EQ(scene->statics[3], nullptr);  // inside a dynamic
  EXPECT_EQ(scene->statics[1]->parent, scene->level);
  // Transforms are frozen into the vertices: the rock stands at x = 1.
  EXPECT_EQ(std::memcmp(&scene->statics[1]->local, &r3dMIdentity, sizeof(r3dM)), 0);
  // Vertex 0 lies at the origin of the mesh, so the rock's turn of 10 degrees does not move it and
  // x is exactly the offset.
  EXPECT_NEAR(scene->statics[1]->vertices[0].x, 1.0f, 1e-6f);
  const scnGRID* g = scene->grid;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->cells.countX, 2);
  EXPECT_FLOAT_EQ(g->cells.sizeX, 5.0f);
  EXPECT_EQ(g->cellEntryCount[0], 1);
  EXPECT_EQ(g->cellEntryCount[1], 1);
  // Dropping mesh 7 moves the start of cell 1 from 2 to 1.
  EXPECT_EQ(g->cellFirstEntry[1], 1);
  EXPECT_EQ(g->entries[0], 0);
  EXPECT_EQ(g->entries[1], 2);
  // Without the option to take the collision node over, it stays in the model.
  EXPECT_NE(modFindID(lv, 0, MOD_COLLISION), nullptr);
  scnFreeLevel(scene);
}

TEST_F(Level, GridTakenOverOrLeftOut) {
  struct Case {
    uint32_t options;
    bool removeColl;
    int result;
    uint32_t code;
    bool grid;
    bool nodeStays;
  } cases[] = {
      {MOD2_OPT_GAME, true, 0, MOD2_ERR_NO_COLLISION, false, false},
      {MOD2_OPT_GAME | MOD2_OPT_NO_COLLISION, true, 1, MOD2_ERR_NONE, false, false},
      {MOD2_OPT_GAME, false, 1, MOD2_ERR_NONE, true, true},
      {MOD2_OPT_GAME | MOD2_OPT_TAKE_COLLISION, false, 1, MOD2_ERR_NONE, true, false},
  };
  for (const Case& c : cases) {
    // Every round needs a fresh level, because a conversion changes the model: transforms are
    // frozen and the collision node may be gone.
    modOBJECT* lv = level();
    if (c.removeColl) modDestroy(modDetach(modFindID(lv, 0, MOD_COLLISION)));
    mod2SetOptions(c.options);
    EXPECT_EQ(mod2ConvertStatic(lv, scene), c.result);
    EXPECT_EQ(vekErrorCode, c.code);
    EXPECT_EQ(scene->grid != nullptr, c.grid);
    EXPECT_EQ(modFindID(lv, 0, MOD_COLLISION) != nullptr, c.nodeStays);
    // Also needed after the failed case, since the next round uses the same scene.
    scnFreeLevel(scene);
  }
  modOBJECT* lv = level();
  lv->exState = 0;
  EXPECT_EQ(mod2ConvertStatic(lv, scene), 0);
  EXPECT_EQ(vekErrorCode, MOD2_ERR_NOT_LEVEL);
}

TEST_F(Level, HidingCellsWhenTheBitCountMatches) {
  struct Case {
    int32_t bits;
    uint32_t options;
    bool taken;
  } cases[] = {{3, MOD2_OPT_GAME & ~MOD2_OPT_NO_HIDING, true},
               {3, (MOD2_OPT_GAME & ~MOD2_OPT_NO_HIDING) | MOD2_OPT_TAKE_HIDING, true},
               {2, MOD2_OPT_GAME & ~MOD2_OPT_NO_HIDING, false},
               {3, MOD2_OPT_GAME, false}};
  for (const Case& c : cases) {
    // The ground and the two meshes below it make 3, so 3 bits match and 2 do not. A mismatch
    // drops the cells without failing the level or leaving an error code.
    modOBJECT* lv = level();
    hiding(lv, c.bits);
    mod2SetOptions(c.options);
    ASSERT_EQ(mod2ConvertStatic(lv, scene), 1);
    EXPECT_EQ(vekErrorCode, MOD2_ERR_NONE);
    ASSERT_EQ(scene->cellLists != nullptr, c.taken);
    if (c.taken) {
      EXPECT_EQ(scene->cellCount[2], 2);
      EXPECT_FLOAT_EQ(scene->cellSize.z, 2.0f);
      EXPECT_EQ(scene->cellLists[0], nullptr);
      ASSERT_NE(scene->cellLists[1], nullptr);
      EXPECT_EQ(*static_cast<uint8_t*>(scene->cellLists[1]), 0x5);
      const auto* h = reinterpret_cast<modHIDING*>(modFindID(lv, 0, MOD_HIDING));
      // When the cells are taken over, the node's pointer becomes null; when they are copied, the
      // node keeps its own.
      EXPECT_EQ(h->cells[1] == nullptr, (c.options & MOD2_OPT_TAKE_HIDING) != 0);
    }
    scnFreeLevel(scene);
  }
}

TEST_F(Level, MeshNumberPastTheTableIsCounted) {
  modOBJECT* lv = level();
  // The fifth mesh makes the table five slots long, so number 40 lies outside it. The mesh is
  // missing from the table but still part of the tree.
  mesh(modFindID(lv, 0, MOD_MESH), "Stray", 40, 0);
  ASSERT_EQ(mod2ConvertStatic(lv, scene), 1);
  EXPECT_EQ(mod2GetErrorCount(), 2);  // the stray mesh and the collision entry
  EXPECT_NE(objFindName(scene->level, "Stray"), nullptr);
  scnFreeLevel(scene);
}

TEST_F(Level, PerFaceLists) {
  modOBJECT* lv = model("Track");
  lv->exState = 0x01;
  modOBJECT* ground = makeMesh("Ground", 0, kQuad, kQuadUV, {tri({0, 1, 2}), tri({0, 2, 3}), tri({1, 2, 3})});
  modAttach(ground, lv);
  mesh(ground, "Rock", 1, 1);
  modOBJECT* node = modCreate(MOD_COLLISION);
  auto* c = reinterpret_cast<modCOLLISION*>(node);
  c->grid = {1, 1, 1, {0, 0, 0}, {1, 1, 1}, {}};
  c->counts = static_cast<uint16_t*>(vekCalloc(1, sizeof(uint16_t)));
  c->counts[0] = 3;
  c->entryCount = 3;
  c->entries = static_cast<uint16_t*>(vekCalloc(3, sizeof(uint16_t)));
  c->faceCounts = static_cast<uint32_t*>(vekCalloc(3, sizeof(uint32_t)));
  c->faceBits = static_cast<uint8_t**>(vekCalloc(3, sizeof(uint8_t*)));
  auto* block = static_cast<uint8_t*>(vekCalloc(3, 1));
  // Mesh 0 faces 0 and 2; mesh 1 faces 0 and 1 (it has one: counted); mesh 9 (none such: counted).
  const struct {
    uint16_t mesh;
    uint32_t faces;
    uint8_t bits;
  } entries[] = {{0, 3, 0x5}, {1, 2, 0x3}, {9, 1, 0x1}};
  for (int e = 0; e < 3; ++e) {
    c->entries[e] = entries[e].mesh;
    c->faceCounts[e] = entries[e].faces;
    // The bit sets of all entries lie in one block, with entry 0 pointing at its start.
    c->faceBits[e] = block + e;
    block[e] = entries[e].bits;
  }
  modAttach(node, lv);
  // The node is handed over in the same run, so the per-face lists can only be right if they were
  // read before its release.
  mod2SetOptions(MOD2_OPT_GAME | MOD2_OPT_TAKE_COLLISION);
  ASSERT_EQ(mod2ConvertStatic(lv, scene), 1);
  EXPECT_EQ(mod2GetErrorCount(), 2);
  const scnGRID* g = scene->grid;
  ASSERT_NE(g->faces, nullptr);
  // The entry for mesh 9 is dropped, so two of three remain in the cell.
  EXPECT_EQ(g->cellEntryCount[0], 2);
  EXPECT_EQ(g->entryFaceCount[0], 2);
  EXPECT_EQ(g->entryFaceCount[1], 1);
  EXPECT_EQ(g->entryFirstFace[1], 2);
  // Bits 0x5 give faces 0 and 2 of the ground. Bits 0x3 name faces 0 and 1 of the rock, which has
  // one face, so only 0 is kept.
  const uint16_t faces[] = {0, 2, 0};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g->faces[i], faces[i]);
  ASSERT_NE(g->meshFaceMarks, nullptr);
  // The ground has three faces, so the rock's work array starts three elements after it in both
  // sets.
  EXPECT_EQ(g->meshFaceMarks[1], g->meshFaceMarks[0] + 3);
  EXPECT_EQ(g->meshFaceMarks2[1], g->meshFaceMarks2[0] + 3);
  EXPECT_NE(scene->statics[0]->faceMatrices, nullptr);
  EXPECT_EQ(modFindID(lv, 0, MOD_COLLISION), nullptr);  // released after the per-face read
  scnFreeLevel(scene);
}

}  // namespace
