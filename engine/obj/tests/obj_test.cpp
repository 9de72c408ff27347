// Render object trees built in code: links and walk order, clones sharing
// arrays, world matrices, boxes, normals, packets and shaders, searches,
// flags, vertex gathering and face picking.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "engine/obj/obj.h"
#include "engine/obj/obj_local.h"

namespace {

// Each test builds a small node tree in code, runs the calls under test and compares the results
// with values worked out by hand. The helpers lay out a node's arrays in vek memory, build its
// packets and shaders, and leave its matrices at identity. Tests that move nodes then set local
// matrices and run the world update before they read boxes or positions, and the picking tests
// compute face normals first. A guard destroys the root when the scope ends, so anything detached
// from the tree has to be destroyed by hand.
template <typename T>
T* owned(const std::vector<T>& v) {
  // A mesh without faces gets a null corner pool here, not a block of zero bytes.
  if (v.empty()) return nullptr;
  // The node takes this block over, so it comes from the vek allocator like its other arrays. The
  // byte copy limits T to trivially copyable types.
  T* p = static_cast<T*>(vekMalloc(v.size() * sizeof(T)));
  std::memcpy(p, v.data(), v.size() * sizeof(T));
  return p;
}

// Corners index the vertex list given to makeMesh, which does not check them, so a test can pass
// an index past the end on purpose. The corner count is stored in 8 bits and must not exceed 255.
struct FaceSpec {
  std::vector<uint16_t> corners;
  uint32_t material = 0;
  txmTEXTURE* texture = nullptr;  // one layer when set
};

// A node owning its arrays as the conversion would leave them: pools behind
// the faces, one texture layer per textured face, face normals and vertex
// colours, packets and shaders built.
objINSTANCE* makeMesh(const char* name, const std::vector<r3dV>& verts, const std::vector<FaceSpec>& faces) {
  objINSTANCE* n = objCreate();
  // strncpy pads a short name with zeros but does not terminate one that fills the count, so for
  // such a name the last byte stays as objCreate left it.
  std::strncpy(n->name, name, OBJ_NAME_SIZE - 1);
  n->vertexCount = static_cast<int32_t>(verts.size());
  n->vertices = owned(verts);
  n->vertexColors = owned(std::vector<uint32_t>(verts.size(), 0xFFFFFFFFu));
  n->uvCount = 1;
  n->uvs = owned(std::vector<r2dV>{{0, 0}});
  n->faceCount = static_cast<int32_t>(faces.size());
  std::vector<uint16_t> vpool;
  // The pools are gathered and counted in full before any face is filled, because the faces keep
  // pointers into them and a pool that grew later would move.
  for (const FaceSpec& f : faces) vpool.insert(vpool.end(), f.corners.begin(), f.corners.end());
  for (const FaceSpec& f : faces) n->layerTotal += f.texture ? 1 : 0;
  n->faceVertexTotal = static_cast<int32_t>(vpool.size());
  n->faceVertexPool = owned(vpool);
  // The extra element keeps the allocation above zero bytes when no face has a texture, so every
  // face still gets a real pointer below.
  n->texturePool =
      static_cast<txmTEXTURE**>(vekCalloc(static_cast<size_t>(n->layerTotal) + 1, sizeof(txmTEXTURE*)));
  n->rolePool = static_cast<int32_t*>(vekCalloc(static_cast<size_t>(n->layerTotal) + 1, sizeof(int32_t)));
  n->faces = static_cast<objFACE*>(vekCalloc(faces.size() + 1, sizeof(objFACE)));
  n->faceNormals = static_cast<r3dV*>(vekCalloc(faces.size() + 1, sizeof(r3dV)));
  // Running offsets into the two pools. With faces of 3 and 4 corners the first starts at 0, the
  // second at 3, and the total is 7.
  int32_t at = 0, layer = 0;
  for (size_t i = 0; i < faces.size(); ++i) {
    objFACE& f = n->faces[i];
    f.vertexCount = static_cast<uint8_t>(faces[i].corners.size());
    f.vertices = n->faceVertexPool + at;
    at += f.vertexCount;
    f.material = faces[i].material;
    // An untextured face gets the same address as the next textured one, or the spare slot at the
    // end. Its layerCount stays 0 from the calloc, and that count, not the pointer, says whether a
    // layer exists.
    f.textures = n->texturePool + layer;
    f.roles = n->rolePool + layer;
    if (faces[i].texture) {
      f.layerCount = 1;
      n->texturePool[layer++] = faces[i].texture;
    }
  }
  // Packets are cut from the finished faces, and shaders refer to packets by index, so the faces
  // come first, then the packets, then the shaders.
  objBuildRenderPackets(n, 0);
  objBuildShaderList(n);
  return n;
}

// A unit quad in the XZ plane at height y, wound so its face normal points up.
objINSTANCE* makeQuad(const char* name, float y) {
  // The first edge runs along +Z and the second along +X, and their cross product (0,0,1) x
  // (1,0,0) is (0,1,0).
  return makeMesh(name, {{0, y, 0}, {0, y, 1}, {1, y, 1}, {1, y, 0}}, {{{0, 1, 2, 3}}});
}

objINSTANCE* makeNode(const char* name, int16_t id = 0) {
  objINSTANCE* n = objCreate();
  std::strncpy(n->name, name, OBJ_NAME_SIZE - 1);
  n->id = id;
  return n;
}

// Joins the names of the direct children in the order visited, without separators, so one-letter
// names spell the walk order. The parent's own name is not included.
std::string walkNames(objINSTANCE* parent, bool visibleOnly) {
  std::string out;
  auto cb = [](objINSTANCE* c, void* user) {
    *static_cast<std::string*>(user) += c->name;
    // A nonzero answer keeps the walk going; 0 would end it after the first child.
    return 1;
  };
  if (visibleOnly) objForAllVisibleChild(parent, cb, &out);
  else objForAllChild(parent, cb, &out);
  return out;
}

// The tolerance is absolute and applies to each component, leaving room for rounding in rotated
// values.
void expectV(const r3dV& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

// Destroys the root even when an ASSERT leaves the test early. Locals go in reverse order, so a
// clone held in a Tree declared after its source is destroyed first, while the arrays it borrows
// still exist. Do not copy a Tree, since both copies would destroy the same root.
struct Tree {
  objINSTANCE* root;
  ~Tree() { objDestroy(root); }
};

// ---- Life cycle and links -------------------------------------------------------

TEST(ObjLinks, CreateGivesALoneNodeWithIdentityMatrices) {
  Tree t{objCreate()};
  objINSTANCE* n = t.root;
  // Siblings form a ring, so a node on its own is both its own predecessor and its own successor.
  EXPECT_EQ(n->prev, n);
  EXPECT_EQ(n->next, n);
  EXPECT_EQ(n->parent, nullptr);
  EXPECT_EQ(n->layerMask, 0xFFFFFFFFu);
  EXPECT_EQ(n->boundVolume, -1);
  EXPECT_EQ(n->color, 0xFFFFFFFFu);
  EXPECT_EQ(std::memcmp(&n->world, &r3dMIdentity, sizeof(r3dM)), 0);
  EXPECT_EQ(std::memcmp(&n->local, &r3dMIdentity, sizeof(r3dM)), 0);
  EXPECT_EQ(objDestroy(nullptr), 1);
}

TEST(ObjLinks, ThreeChildrenWalkLastAttachedFirstThenInAttachOrder) {
  Tree t{makeNode("P")};
  for (const char* name : {"A", "B", "C"}) objAttach(t.root, makeNode(name));
  // The ring holds A, B, C in attach order, but the parent points at the newest child. Starting
  // from C, the walk wraps round to A and then B.
  EXPECT_EQ(walkNames(t.root, false), "CAB");
  EXPECT_STREQ(t.root->child->name, "C");
}

TEST(ObjLinks, DetachMovesTheFirstChildOnAndMakesALoneRoot) {
  Tree t{makeNode("P")};
  for (const char* name : {"A", "B", "C"}) objAttach(t.root, makeNode(name));
  objINSTANCE* c = t.root->child;
  // C is the child the parent points at, so the detach has to move that pointer on to A and close
  // the ring over A and B.
  objDetach(c);
  EXPECT_EQ(walkNames(t.root, false), "AB");
  EXPECT_EQ(c->parent, nullptr);
  EXPECT_EQ(c->next, c);
  // Once detached, C is no longer reached from the root, so the guard would not free it.
  objDestroy(c);
  objDestroy(objFindName(t.root, "A"));
  objDestroy(objFindName(t.root, "B"));
  // Destroying the last child must leave a null pointer, not one to a freed node.
  EXPECT_EQ(t.root->child, nullptr);
}

TEST(ObjLinks, WalkSkipsHiddenAndZeroScaleChildrenAndStopsOnZero) {
  Tree t{makeNode("P")};
  for (const char* name : {"A", "B", "C", "D"}) objAttach(t.root, makeNode(name));
  objFindName(t.root, "A")->flags |= OBJ_HIDDEN;
  objFindName(t.root, "B")->flags |= OBJ_ZERO_SCALE;
  // The plain walk ignores both marks and still starts with D, the newest child.
  EXPECT_EQ(walkNames(t.root, false), "DABC");
  EXPECT_EQ(walkNames(t.root, true), "DC");
  int calls = 0;
  // The callback answers 0 at the first child, so the walk passes that 0 on and the other three
  // children are not called.
  EXPECT_EQ(objForAllChild(
                t.root,
                [](objINSTANCE*, void* u) {
                  ++*static_cast<int*>(u);
                  return 0;
                },
                &calls),
            0);
  EXPECT_EQ(calls, 1);
}

TEST(ObjLinks, ACallbackMayDestroyEveryChildItVisits) {
  Tree t{makeNode("P")};
  for (const char* name : {"A", "B", "C"}) objAttach(t.root, makeNode(name));
  // This works only if the walk has fetched the next sibling before the callback frees the current
  // one. The nonzero answer of objDestroy keeps it going, and the null child pointer afterwards
  // shows that all three were reached.
  EXPECT_EQ(objForAllChild(
                t.root, [](objINSTANCE* c, void*) { return objDestroy(c); }, nullptr),
            1);
  EXPECT_EQ(t.root->child, nullptr);
}

// ---- Clones -----------------------------------------------------------------------

TEST(ObjClone, SharingRequestsDecideWhichArraysTheCloneBorrows) {
  struct Case {
    uint32_t share;
    uint32_t flags;
    bool verts, normals, faces;  // borrowed from the source
  };
  // In each row the clone's shareFlags are the request with 0x300 added, so 0x20 becomes 0x320.
  // Request 0x10 borrows vertices, normals and uvs, 0x20 the vertices alone, 0x40 the faces, and
  // 0x70 all of them.
  const Case cases[] = {
      {0, 0x300, false, false, false},   {0x10, 0x310, true, true, false}, {0x20, 0x320, true, false, false},
      {0x40, 0x340, false, false, true}, {0x70, 0x370, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.share);
    Tree src{makeQuad("Q", 0)};
    // makeMesh allocates no vertex normals. Without this call both pointers could be null and
    // compare equal, and the rows that expect separate normals would fail.
    objAllocVertexNormals(src.root);
    objINSTANCE* clone = objCreateInstance(src.root, c.share, 1);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->shareFlags, c.flags);
    EXPECT_EQ(clone->vertices == src.root->vertices, c.verts);
    EXPECT_EQ(clone->vertexNormals == src.root->vertexNormals, c.normals);
    EXPECT_EQ(clone->uvs == src.root->uvs, c.normals);
    EXPECT_EQ(clone->faces == src.root->faces, c.faces);
    // Face normals, texture pool and packets belong to the clone whatever was requested, while the
    // corner pool is the source's in each row. Even a clone that shares nothing by request
    // therefore depends on its source.
    EXPECT_NE(clone->faceNormals, src.root->faceNormals);
    EXPECT_NE(clone->texturePool, src.root->texturePool);
    EXPECT_EQ(clone->faceVertexPool, src.root->faceVertexPool);
    EXPECT_EQ(clone->packetCount, 1);
    EXPECT_NE(clone->packets, src.root->packets);
    // The clone goes first, so that the reads after it show the borrowed arrays survived.
    objDestroy(clone);
    // The source still owns and reads its arrays (the sanitizer sees a double free otherwise).
    EXPECT_EQ(src.root->faces[0].vertices[2], 2);
    EXPECT_EQ(src.root->vertices[2].x, 1.0f);
  }
}

TEST(ObjClone, CopiedFacesPointIntoTheClonesPoolsSharedFacesIntoTheSources) {
  // A made-up address that serves only as a value to compare; nothing may read through it.
  txmTEXTURE* tex = reinterpret_cast<txmTEXTURE*>(0x1000);
  Tree src{makeMesh("M", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{{0, 2, 1}, 7, tex}})};
  objINSTANCE* copied = objCreateInstance(src.root, 0, 0);
  objINSTANCE* shared = objCreateInstance(src.root, OBJ_SHARE_FACES, 0);
  // A copied face must be repointed at the clone's own texture pool. A shared face is the source's
  // record itself, so it keeps pointing into the source's pool although the clone has a pool too.
  EXPECT_EQ(copied->faces[0].textures, copied->texturePool);
  EXPECT_EQ(copied->faces[0].textures[0], tex);
  EXPECT_EQ(shared->faces[0].textures, src.root->texturePool);
  // Both clones are destroyed before the source, whose faces one of them borrows.
  objDestroy(shared);
  objDestroy(copied);
  EXPECT_EQ(src.root->faces[0].textures, src.root->texturePool);
}

TEST(ObjClone, RecursiveCloneKeepsChildOrderHiddenChildrenAndDropsPerNodeExtras) {
  Tree src{makeNode("R")};
  for (const char* name : {"A", "B", "C"}) objAttach(src.root, makeNode(name));
  objFindName(src.root, "A")->flags |= OBJ_HIDDEN;
  // Both pointers are set to something other than null so that the nulls expected in the clone
  // prove they were dropped.
  src.root->aux = vekMalloc(8);
  src.root->driverData = src.root;
  src.root->indexCount = 1;
  src.root->indices = owned(std::vector<uint16_t>{0});
  Tree clone{objCreateInstance(src.root, OBJ_SHARE_VERTEX_DATA, 1)};
  ASSERT_NE(clone.root, nullptr);
  // Attaching the copies in walk order would change the order: C, A, B attached one by one would
  // be walked as B, C, A. The clone has to allow for the newest child coming first.
  EXPECT_EQ(walkNames(clone.root, false), walkNames(src.root, false));
  EXPECT_EQ(clone.root->aux, nullptr);
  EXPECT_EQ(clone.root->driverData, nullptr);
  // The index list is the clone's own, so each node frees only its copy.
  EXPECT_NE(clone.root->indices, src.root->indices);
  EXPECT_EQ(clone.root->child->parent, clone.root);
  // A is hidden in the clone too, so only the search over all nodes can find it.
  EXPECT_TRUE(objFindNameAll(clone.root, "A")->flags & OBJ_HIDDEN);
}

TEST(ObjClone, SkinWeightPointersMoveToTheClonesWeights) {
  Tree src{makeQuad("S", 0)};
  src.root->skinWeightCount = 4;
  src.root->skinWeights = static_cast<objSKINWEIGHT*>(vekCalloc(4, sizeof(objSKINWEIGHT)));
  src.root->skinVertices = static_cast<objSKINVERTEX*>(vekCalloc(4, sizeof(objSKINVERTEX)));
  // Each skin vertex has one weight and points at its own entry, so a pointer moved to the wrong
  // index would show.
  for (int i = 0; i < 4; ++i) src.root->skinVertices[i] = {1, &src.root->skinWeights[i]};
  Tree clone{objCreateInstance(src.root, OBJ_SHARE_VERTEX_DATA, 0)};
  // A plain copy of the skin vertices would still point at the source's weights. Each pointer has
  // to land at the same index in the array the clone holds.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(clone.root->skinVertices[i].first, &clone.root->skinWeights[i]);
}

// ---- World matrices and bounds -----------------------------------------------------

TEST(ObjWorld, WorldIsLocalTimesParentWorld) {
  Tree t{makeNode("P")};
  objINSTANCE* c = makeNode("C");
  objAttach(t.root, c);
  r3dMTranslate(&t.root->local, 10, 0, 0, R3D_SET);
  r3dMTranslate(&c->local, 0, 5, 0, R3D_SET);
  // Setting a local matrix does not change the world matrix; the update carries both offsets down,
  // giving 10 in x from the parent and 5 in y from the child.
  objUpdateWorldMatrix(t.root);
  r3dV p;
  objGetWorldPos(c, &p);
  expectV(p, 10, 5, 0);
  r3dMRotateY(&t.root->local, 90, R3D_LOCAL);
  objUpdateWorldMatrix(t.root);
  r3dV x, z;
  objGetWorldAxisX(c, &x);
  objGetWorldAxisZ(c, &z);
  r3dV px, pz;
  r3dMGetXAxis(&t.root->world, &px);
  r3dMGetZAxis(&t.root->world, &pz);
  // The child has no rotation of its own, so its world axes must equal the parent's after the
  // turn.
  expectV(x, px.x, px.y, px.z);
  expectV(z, pz.x, pz.y, pz.z);
}

// The zero-scale test on squared lengths answers as the root of each
// against the bound did: every float from far below the square of the bound
// to far above it, and the infinities and NaNs.
TEST(ObjWorld, ZeroScaleOnSquaredLengthsAnswersAsTheRoots) {
  const float bound = 0.001f;
  // The reference answer. A NaN root fails the comparison and so counts as not below the bound.
  auto byRoot = [&](float squared) { return std::fabs(std::sqrt(squared)) < bound; };
  // Positive floats that follow each other have bit patterns that follow each other, so adding 1
  // to the integer steps to the next float.
  auto bits = [](float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
  };
  auto fromBits = [](uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
  };
  // The bound squared is about 1e-6. The window of 2^18 steps each way covers roughly 3 percent on
  // either side, 524289 floats in all, with none left out.
  const uint32_t middle = bits(bound * bound);
  int32_t below = 0, above = 0;
  for (uint32_t b = middle - (1u << 18); b <= middle + (1u << 18); ++b) {
    const float squared = fromBits(b);
    // ASSERT ends the test at the first mismatch instead of reporting thousands, and the hex form
    // prints the exact value.
    ASSERT_EQ(_objAxisBelowZeroScale(squared), byRoot(squared)) << std::hexfloat << squared;
    (byRoot(squared) ? below : above) += 1;
  }
  // The window holds both answers: the bound lies inside it.
  EXPECT_GT(below, 0);
  EXPECT_GT(above, 0);
  for (float squared : {0.0f, -0.0f, 1e-30f, 1.0f, 1e30f, INFINITY, NAN, -NAN}) {
    SCOPED_TRACE(squared);
    EXPECT_EQ(_objAxisBelowZeroScale(squared), byRoot(squared));
  }
  EXPECT_TRUE(_objAxisBelowZeroScale(0.0f));
  // Every ordered comparison with NaN is false, so a broken axis is not taken for a zero-scale
  // one.
  EXPECT_FALSE(_objAxisBelowZeroScale(NAN));
}

// Scales a step either side of the bound on each axis, through the world
// update: the node is marked as the roots of its axes say.
TEST(ObjWorld, ZeroScaleAtTheBoundOnEachAxis) {
  const float bound = 0.001f;
  for (int axis = 0; axis < 3; ++axis) {
    float s = bound;
    for (int k = 0; k < 8; ++k) s = std::nextafter(s, 0.0f);
    // The scale starts eight floats under the bound and takes sixteen values upward: eight below,
    // the bound itself at k = 8, and seven above.
    for (int k = 0; k < 16; ++k, s = std::nextafter(s, 1.0f)) {
      SCOPED_TRACE(testing::Message() << "axis " << axis << " scale " << std::hexfloat << s);
      Tree t{makeNode("P")};
      float scale[3] = {1.0f, 1.0f, 1.0f};
      scale[axis] = s;
      r3dMScale(&t.root->local, scale[0], scale[1], scale[2], R3D_SET);
      objUpdateNodeWorldMatrix(t.root);
      // The expected answer goes through s * s, because the square is rounded and its root may
      // differ from s right beside the bound. Comparing s with the bound directly would test
      // another rule.
      EXPECT_EQ((t.root->flags & OBJ_ZERO_SCALE) != 0, std::fabs(std::sqrt(s * s)) < bound);
    }
  }
}

TEST(ObjWorld, ZeroScaleMarksTheNodeAndLeavesItsChildrenAlone) {
  struct Case {
    float scale;
    bool zero;
  };
  for (const Case& k : {Case{0.0005f, true}, Case{-0.0005f, true}, Case{0.002f, false}, Case{1.0f, false}}) {
    SCOPED_TRACE(k.scale);
    Tree t{makeNode("P")};
    objINSTANCE* c = makeNode("C");
    objAttach(t.root, c);
    // Marks the child's world by hand. Its local matrix is identity, so an update that reaches it
    // moves it to the origin, and one that stops at the parent leaves it at 3, 3, 3.
    r3dMTranslate(&c->world, 3, 3, 3, R3D_SET);
    r3dMScale(&t.root->local, 1, k.scale, 1, R3D_SET);
    objUpdateWorldMatrix(t.root);
    EXPECT_EQ((t.root->flags & OBJ_ZERO_SCALE) != 0, k.zero);
    r3dV p;
    objGetWorldPos(c, &p);
    if (k.zero) expectV(p, 3, 3, 3);
    else expectV(p, 0, 0, 0);
  }
}

// The one-node step builds the node from its parent's world as the tree
// update does, leaves the children as they were, and answers 0 for a node of
// about zero scale (flagged), 1 otherwise (the flag cleared).
TEST(ObjWorld, TheNodeStepBuildsOneNodeAsTheTreeUpdateDoes) {
  struct Case {
    float scale;
    int answer;
  };
  for (const Case& k : {Case{0.0005f, 0}, Case{-0.0005f, 0}, Case{0.002f, 1}, Case{2.0f, 1}}) {
    SCOPED_TRACE(k.scale);
    Tree t{makeNode("P")};
    objINSTANCE* c = makeNode("C");
    objINSTANCE* g = makeNode("G");
    objAttach(t.root, c);
    objAttach(c, g);
    r3dMTranslate(&t.root->local, 10, 0, 0, R3D_SET);
    r3dMRotateY(&t.root->local, 30, R3D_LOCAL);
    r3dMScale(&c->local, 1, k.scale, 1, R3D_SET);
    r3dMTranslate(&c->local, 0, 5, 0, R3D_GLOBAL);
    r3dMTranslate(&g->local, 1, 2, 3, R3D_SET);
    // The tree update supplies the reference matrix and flag for the one-node step.
    objUpdateWorldMatrix(t.root);
    const r3dM treeWorld = c->world;
    const uint32_t treeFlags = c->flags & OBJ_ZERO_SCALE;
    // The grandchild's world marked, the child's cleared and its flag flipped.
    r3dMTranslate(&g->world, 7, 7, 7, R3D_SET);
    // With the matrix reset and the flag flipped, a step that did nothing would fail, and the flag
    // has to be set in some cases and cleared in others.
    c->world = r3dMIdentity;
    c->flags ^= OBJ_ZERO_SCALE;
    EXPECT_EQ(objUpdateNodeWorldMatrix(c), k.answer);
    // The comparison is bit for bit, so the step must do the same arithmetic as the tree update,
    // not merely come close.
    EXPECT_EQ(std::memcmp(&c->world, &treeWorld, sizeof treeWorld), 0);
    EXPECT_EQ(c->flags & OBJ_ZERO_SCALE, treeFlags);
    EXPECT_EQ(treeFlags != 0, k.answer == 0);
    r3dV p;
    objGetWorldPos(g, &p);
    expectV(p, 7, 7, 7);
  }
  // Null gives the same answer as a node of about zero scale.
  EXPECT_EQ(objUpdateNodeWorldMatrix(nullptr), 0);
}

TEST(ObjBounds, BoxTreeUnitesVisibleChildrenInWorldSpace) {
  Tree t{makeQuad("P", 0)};
  objINSTANCE* up = makeQuad("U", 0);
  objINSTANCE* hidden = makeQuad("H", 0);
  objAttach(t.root, up);
  objAttach(t.root, hidden);
  r3dMTranslate(&up->local, 0, 2, 5, R3D_SET);
  // If the hidden quad were counted, maxx would be 101 instead of 1.
  r3dMTranslate(&hidden->local, 100, 0, 0, R3D_SET);
  hidden->flags |= OBJ_HIDDEN;
  // The boxes are united in world space, so the world matrices must be current before
  // objCalcBoxTree runs.
  objUpdateWorldMatrix(t.root);
  objCalcBoxTree(t.root);
  const BBOX& b = t.root->box;
  EXPECT_FLOAT_EQ(b.minx, 0);
  EXPECT_FLOAT_EQ(b.maxx, 1);
  EXPECT_FLOAT_EQ(b.miny, 0);
  EXPECT_NEAR(b.maxy, 2.01f, 1e-5f);  // the flat child's box is 0.01 high
  EXPECT_FLOAT_EQ(b.minz, 0);
  EXPECT_FLOAT_EQ(b.maxz, 6);
  // The quad has no height, so its box is thickened to 0.01. From y = 2 that gives the 2.01
  // expected of the parent.
  EXPECT_NEAR(up->box.maxy - up->box.miny, 0.01f, 1e-6f);
}

TEST(ObjBounds, ANodeWithoutGeometryTakesItsChildsBoxOrStaysInvalid) {
  Tree t{makeNode("P")};
  objCalcBoxTree(t.root);
  EXPECT_TRUE(t.root->flags & OBJ_BOX_INVALID);
  objINSTANCE* c = makeQuad("C", 1);
  objAttach(t.root, c);
  objUpdateWorldMatrix(t.root);
  objCalcBoxTree(t.root);
  // The first pass set the invalid flag, so the second must clear it as well as fill in the box.
  EXPECT_FALSE(t.root->flags & OBJ_BOX_INVALID);
  EXPECT_FLOAT_EQ(t.root->box.miny, 1);
}

TEST(ObjBounds, WorldVerticesStorePastNoCapacityAndIndexListsChoose) {
  Tree t{makeMesh("P", std::vector<r3dV>(6, r3dV{1, 2, 3}), {})};
  objAttach(t.root, makeMesh("C", std::vector<r3dV>(6, r3dV{4, 5, 6}), {}));
  r3dV out[12];
  // The two nodes hold 12 vertices together. Room for 10 gives -1 rather than a partial count, and
  // an exact fit is accepted.
  EXPECT_EQ(objGetWorldVertices(t.root, 10, out), -1);
  EXPECT_EQ(objGetWorldVertices(t.root, 12, out), 12);
  t.root->indexCount = 2;
  t.root->indices = owned(std::vector<uint16_t>{0, 99});  // 99 lies beyond the vertices
  // The index list replaces the node's six vertices. Entry 0 counts and 99 is dropped, so the
  // parent adds 1 and the child 6.
  EXPECT_EQ(objGetWorldVertices(t.root, 12, out), 7);
  BBOX box;
  objCalcBox(t.root, &box);
  // Only the vertex chosen by entry 0 is measured. The maximum would be 4 if the child were
  // included.
  EXPECT_FLOAT_EQ(box.minx, 1);
  EXPECT_FLOAT_EQ(box.maxx, 1);
}

TEST(ObjBounds, BoxInMatrixSphereAndPrismCoverTheSubtree) {
  Tree t{makeQuad("P", 0)};
  objINSTANCE* c = makeQuad("C", 0);
  objAttach(t.root, c);
  r3dMTranslate(&c->local, 0, 4, 0, R3D_SET);
  objUpdateWorldMatrix(t.root);
  r3dM m;
  r3dMTranslate(&(m = r3dMIdentity), 10, 0, 0, R3D_SET);
  BBOX box;
  objCalcBoxInMatrix(t.root, &box, &m);
  EXPECT_FLOAT_EQ(box.minx, 10);
  EXPECT_FLOAT_EQ(box.maxy, 4);
  BSPHERE s{{0, 0, 0}, 0.5f};
  objExtendSphere(t.root, &s);
  // The centre stays at the origin and the radius grows to the farthest corner, (1, 4, 1), at the
  // root of 1 + 16 + 1, about 4.24.
  EXPECT_NEAR(s.radius, std::sqrt(18.0f), 1e-5f);
  BPRIZM prism{};
  objCalcBPrizm(t.root, &prism);
  EXPECT_GE(prism.count, 3);
  EXPECT_FLOAT_EQ(prism.ymax, 4);
  // This is the largest count in any single node, 4, not the sum of 8, which is what a work buffer
  // filled one node at a time has to hold.
  EXPECT_EQ(objGetMaxVertexCount(t.root), 4);
}

// ---- Normals and face matrices ------------------------------------------------------

TEST(ObjNormals, TriangleVertexNormalsAreTheNegatedFaceNormal) {
  Tree t{makeMesh("T", {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{{0, 1, 2}}})};
  objUpdateFaceNormals(t.root);
  expectV(t.root->faceNormals[0], 0, 1, 0);
  ASSERT_NE(objAllocVertexNormals(t.root), nullptr);
  // For the same face this call gives (0, -1, 0) and objAverageFaceNormals gives (0, 1, 0), so one
  // cannot stand in for the other.
  objCalcVertexNormals(t.root);
  for (int i = 0; i < 3; ++i) expectV(t.root->vertexNormals[i], 0, -1, 0);
  objAverageFaceNormals(t.root);
  for (int i = 0; i < 3; ++i) expectV(t.root->vertexNormals[i], 0, 1, 0);
}

TEST(ObjNormals, FaceNormalsFollowTheWorldMatrixAndLocalNormalsComeBack) {
  Tree t{makeQuad("Q", 0)};
  r3dMRotateX(&t.root->local, 90, R3D_SET);
  objUpdateWorldMatrix(t.root);
  r3dV buf[8];
  // The first number is the capacity in vertices. The quad needs 4, so 8 is enough and the 2 used
  // further down is not.
  objWORK work{8, buf};
  objCalcFaceNormals(t.root, &work);
  r3dV up{0, 1, 0}, world;
  r3dMTransformDir(&up, &world, &t.root->world);
  expectV(t.root->faceNormals[0], world.x, world.y, world.z);
  objAllocVertexNormals(t.root);
  objCalcLocalVertexNormals(t.root);
  // The face normals were turned into world space above, yet the vertex normals come out in the
  // node's own space, where up is still +Y.
  expectV(t.root->vertexNormals[0], 0, 1, 0);
  // A work buffer too small for the node leaves the normals as they were.
  t.root->faceNormals[0] = r3dV{0, 0, 0};
  objWORK small{2, buf};
  objCalcFaceNormals(t.root, &small);
  expectV(t.root->faceNormals[0], 0, 0, 0);
}

TEST(ObjNormals, FaceMatricesTakeFacePointsIntoTheFaceFrame) {
  Tree t{makeQuad("Q", 2)};
  objUpdateFaceNormals(t.root);
  // Without the arrays the call answers 0 instead of writing through null.
  EXPECT_EQ(objCalcFaceMatrices(t.root), 0);  // not allocated yet
  ASSERT_EQ(objAllocFaceMatrices(t.root), 1);
  ASSERT_EQ(objCalcFaceMatrices(t.root), 1);
  r3dV p{0.5f, 3.0f, 0.5f}, f, back;
  r3dMTransformPoint(&p, &f, &t.root->faceMatrices[0]);
  // The quad lies at height 2 and the point at 3, so the face frame's y is 3 - 2 = 1.
  EXPECT_NEAR(f.y, 1.0f, 1e-5f);  // height above the face along its normal
  r3dMTransformPoint(&f, &back, &t.root->invFaceMatrices[0]);
  expectV(back, p.x, p.y, p.z);
}

// ---- Packets and shaders -----------------------------------------------------------------

TEST(ObjPackets, RunsOfLikeFacesMakePacketsAndOneShaderEach) {
  const uint32_t A = 1, B = 2;
  std::vector<FaceSpec> faces;
  // The faces have no textures and the same corners, so the material alone decides where a packet
  // ends.
  for (uint32_t m : {A, A, B, B, A}) faces.push_back({{0, 1, 2}, m});
  Tree t{makeMesh("M", {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, faces)};
  // Only neighbouring faces are joined. A, A, B, B, A gives runs starting at 0, 2 and 4, and the
  // last A does not join the first run.
  ASSERT_EQ(t.root->packetCount, 3);
  const int32_t first[] = {0, 2, 4}, count[] = {2, 2, 1};
  const uint32_t mat[] = {A, B, A};
  ASSERT_EQ(t.root->shaderCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.root->packets[i].first, first[i]);
    EXPECT_EQ(t.root->packets[i].count, count[i]);
    EXPECT_EQ(objRenderPacketGetFace(&t.root->packets[i]), first[i]);
    EXPECT_EQ(t.root->shaders[i].material, mat[i]);
    // Shaders match packets one to one here; the two runs of material A keep separate shaders.
    EXPECT_EQ(t.root->shaders[i].firstPacket, i);
  }
}

TEST(ObjPackets, DifferentTexturesCutAPacketAndOddKindsHaveNoFace) {
  txmTEXTURE* t1 = reinterpret_cast<txmTEXTURE*>(0x10);
  txmTEXTURE* t2 = reinterpret_cast<txmTEXTURE*>(0x20);
  Tree t{makeMesh("M", {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
                  {{{0, 1, 2}, 1, t1}, {{0, 1, 2}, 1, t2}, {{0, 1, 2}, 1, t2}})};
  // The material is the same throughout, so the cut between t1 and t2 comes from the texture, and
  // the two t2 faces stay together.
  EXPECT_EQ(t.root->packetCount, 2);
  objPACKET strip{OBJ_PACKET_STRIP, 0, 1, t.root, {0, 0}}, odd{7, 0, 1, t.root, {0, 0}};
  EXPECT_EQ(objRenderPacketGetFace(&strip), -1);
  EXPECT_EQ(objRenderPacketGetFace(&odd), -1);
  Tree empty{makeNode("E")};
  // Having no faces counts as success with zero packets, not as a failure.
  EXPECT_EQ(objBuildRenderPackets(empty.root, 0), 1);
  EXPECT_EQ(empty.root->packetCount, 0);
}

// ---- Searches and flags ----------------------------------------------------------------------

TEST(ObjSearch, NamesAreExactAndHiddenNodesOnlyInTheAllForms) {
  Tree t{makeNode("Root", 1)};
  objINSTANCE* wheel = makeNode("Wheel_FL", 2);
  objINSTANCE* hidden = makeNode("Shadow", 3);
  objINSTANCE* below = makeNode("Bolt", 4);
  objAttach(t.root, wheel);
  objAttach(t.root, hidden);
  objAttach(hidden, below);
  hidden->flags |= OBJ_HIDDEN;
  struct Case {
    const char* name;
    objINSTANCE* visible;
    objINSTANCE* all;
  };
  // Case matters, and the beginning of a name is not a match. Bolt is not hidden itself but sits
  // under a hidden node, so only the search over all nodes reaches it.
  const Case cases[] = {
      {"Wheel_FL", wheel, wheel}, {"wheel_fl", nullptr, nullptr}, {"Shadow", nullptr, hidden},
      {"Bolt", nullptr, below},   {"Root", t.root, t.root},       {"Wheel", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(objFindName(t.root, c.name), c.visible);
    EXPECT_EQ(objFindNameAll(t.root, c.name), c.all);
  }
  EXPECT_EQ(objFindNamePrefix(t.root, "Wheel"), wheel);
  EXPECT_EQ(objFindNamePrefix(t.root, "wheel"), nullptr);
  EXPECT_EQ(objFindID(t.root, 4), nullptr);
  EXPECT_EQ(objFindIDAll(t.root, 4), below);
  t.root->flags |= OBJ_HIDDEN;
  // A search tests the node it starts from even when that node is hidden.
  EXPECT_EQ(objFindName(t.root, "Root"), t.root);
}

TEST(ObjFlags, SettersReachTheVisibleSubtreeExtraFlagsTheWholeOne) {
  Tree t{makeNode("P")};
  objINSTANCE* shown = makeNode("S");
  objINSTANCE* hidden = makeNode("H");
  objAttach(t.root, shown);
  objAttach(t.root, hidden);
  hidden->flags |= OBJ_HIDDEN;
  objSetFlagsTree(t.root, 0x4);
  objSetRenderFlagsTree(t.root, 0x1000);
  objSetExFlagsTree(t.root, 0x8);
  objSetColorTree(t.root, 0x80112233u);
  EXPECT_EQ(shown->flags & 0x4, 0x4u);
  EXPECT_EQ(hidden->flags & 0x4, 0u);
  EXPECT_EQ(hidden->renderFlags, 0u);
  EXPECT_EQ(hidden->exFlags, 0x8u);
  EXPECT_EQ(shown->color, 0x80112233u);
  // The hidden node's 0 shows that nodes start without render flags, so the setter adds 0x100
  // itself: 0x1000 requested, 0x1100 stored.
  EXPECT_EQ(shown->renderFlags, 0x1100u);
  objClearFlagsTree(t.root, 0x4);
  EXPECT_EQ(t.root->flags & 0x4, 0u);
}

TEST(ObjFlags, BlendModesSetTheirBitsAndTheAlpha) {
  struct Case {
    int32_t mode;
    uint32_t flags;
  };
  // Starting from 0x1027, the old bits have to go before the new ones are set: mode 1 ends at
  // 0x1103 with no 0x24 left over. Mode 9, which is not a known mode, clears them as mode 0 does.
  for (const Case& c : {Case{0, 0}, Case{1, 0x1103}, Case{2, 0x1105}, Case{3, 0x1121}, Case{9, 0}}) {
    SCOPED_TRACE(c.mode);
    Tree t{makeNode("P")};
    t.root->renderFlags = 0x1000 | 0x27;
    t.root->color = 0xFF123456u;
    objSetBlendTree(t.root, c.mode, 0x40);
    EXPECT_EQ(t.root->renderFlags, c.flags);
    // The alpha is replaced in each mode, those that clear the flags included, and the lower 24
    // bits keep their value.
    EXPECT_EQ(t.root->color, 0x40123456u);
  }
}

TEST(ObjStamps, FirstCallClearsThenStampsCountUpToTheLimit) {
  Tree level{makeNode("L")};
  level.root->queryStamp = 55;
  // Answer 0 means the stamps in the tree were cleared and counting began again at 1; answer 1
  // means the stamp only moved on. With limit 3 the stamps run 1, 2, 3, and the next call clears
  // again, so a reused value cannot match an old mark.
  EXPECT_EQ(objNextQueryStamp(level.root, 3), 0);
  EXPECT_EQ(level.root->queryStamp, 0);
  EXPECT_EQ(objGetQueryStamp(), 1);
  EXPECT_EQ(objNextQueryStamp(level.root, 3), 1);
  EXPECT_EQ(objNextQueryStamp(level.root, 3), 1);
  EXPECT_EQ(objGetQueryStamp(), 3);
  EXPECT_EQ(objNextQueryStamp(level.root, 3), 0);
  EXPECT_EQ(objGetQueryStamp(), 1);
}

// ---- Picking ---------------------------------------------------------------------------------

TEST(ObjPick, NearestFaceToAPointAVerticalSegmentAndARay) {
  // Two floors, at heights 0 and 3, in one node.
  Tree t{makeMesh("F", {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 3, 0}, {0, 3, 1}, {1, 3, 1}, {1, 3, 0}},
                  {{{0, 1, 2, 3}}, {{4, 5, 6, 7}}})};
  objUpdateFaceNormals(t.root);
  r3dV buf[8];
  objWORK work{8, buf};
  r3dV at;
  float dist = 0;
  int32_t face = -1;
  r3dV p{0.5f, 2.0f, 0.5f};
  // The point at height 2 is 2 above the lower floor and 1 below the upper one. The upper wins
  // although the point is behind it, so the distance is taken without its sign.
  ASSERT_EQ(objFacesNearPoint(&work, &p, 5.0f, t.root, &at, &dist, &face), 1);
  EXPECT_EQ(face, 1);
  EXPECT_NEAR(dist, 1.0f, 1e-5f);
  EXPECT_EQ(objFacesNearPoint(&work, &p, 0.5f, t.root, &at, &dist, &face), 0);

  r3dV down{0, -1, 0}, start{0.5f, 10.0f, 0.5f};
  // From height 10 the ray meets the upper floor after 7 and the lower after 10, and the nearer is
  // reported.
  ASSERT_EQ(objFacesHitRay(&work, &start, &down, 100.0f, t.root, &at, &dist, &face), 1);
  EXPECT_EQ(face, 1);
  EXPECT_NEAR(dist, 7.0f, 1e-4f);
  start.y = 2.0f;
  // From height 2 the upper floor is behind the start, which leaves the lower one at distance 2.
  // That is also why a reach of 1 finds nothing below.
  ASSERT_EQ(objFacesHitRay(&work, &start, &down, 100.0f, t.root, &at, &dist, &face), 1);
  EXPECT_EQ(face, 0);
  EXPECT_EQ(objFacesHitRay(&work, &start, &down, 1.0f, t.root, &at, &dist, &face), 0);
  r3dV up{0, 1, 0};  // back faces only
  EXPECT_EQ(objFacesHitRay(&work, &start, &up, 100.0f, t.root, &at, &dist, &face), 0);
  r3dV outside{5.0f, 10.0f, 5.0f};
  // The ray crosses both floors' planes, but at x = 5 and z = 5, outside their outlines.
  EXPECT_EQ(objFacesHitRay(&work, &outside, &down, 100.0f, t.root, &at, &dist, &face), 0);

  r3dV seg{0.5f, -1.0f, 0.5f};
  // The lower floor is 1 from the start, within the length of 2, and the upper is 4 away. Unlike
  // the ray, the segment accepts a face met from its back.
  EXPECT_EQ(objFacesNearVSeg(&work, &seg, 2.0f, t.root, &at, &dist, &face), 1);
  EXPECT_EQ(face, 0);

  // Hidden nodes, and nodes whose vertices exceed the work buffer, are not picked.
  objWORK small{4, buf};
  EXPECT_EQ(objFacesNearPoint(&small, &p, 5.0f, t.root, &at, &dist, &face), 0);
  t.root->flags |= OBJ_HIDDEN;
  // A hidden starting node is not picked, whereas the name search does test one.
  EXPECT_EQ(objFacesNearPoint(&work, &p, 5.0f, t.root, &at, &dist, &face), 0);
}

TEST(ObjPick, FacesIndexingPastTheVerticesAreSkipped) {
  Tree t{makeMesh("F", {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{{0, 1, 9}}, {{0, 1, 2, 3}}})};
  // The normal and box passes also run over the face with corner 9, which has only four vertices
  // to index, so they have to cope with it before picking starts.
  objUpdateFaceNormals(t.root);
  objCalcBoxTree(t.root);
  r3dV buf[4];
  objWORK work{4, buf};
  r3dV start{0.5f, 1.0f, 0.5f}, down{0, -1, 0}, at;
  float dist;
  int32_t face = -1;
  EXPECT_EQ(objFacesHitRay(&work, &start, &down, 10.0f, t.root, &at, &dist, &face), 1);
  // The answer is the index in the node's face array, so the skipped face still counts and the
  // good one is 1.
  EXPECT_EQ(face, 1);
}

}  // namespace
