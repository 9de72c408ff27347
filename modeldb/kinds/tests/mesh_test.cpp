// The mesh kind: round trips of every array, deep copies, the weight pools,
// the older per-face layer chunks built by hand, and damaged mesh chunks.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "modeldb/kinds/tests/kind2test.h"

using namespace drovak::testing;
using namespace drovak::kindtest;

namespace {

// Checks that meshes keep all their arrays through saving, loading and copying, and that older and
// damaged chunk forms are read or refused as they should be. fullMesh() supplies the node for the
// first tests; the later ones write mesh chunks by hand through helpers such as oneFace(),
// faceList() and manyMeshes(). Several tests load the same bytes from memory, through a file or
// with workers and compare trees and kind bytes, since the quicker readers must agree with the
// chunk-by-chunk one. Reports add up within a test unless it clears them, and FacesAhead changes
// the loader's thread count, which it puts back in TearDown().
class MeshKind : public ModelTest {};

// A mesh with every array filled: 4 vertices, 2 faces (a triangle with two
// layers, a quad with corner extras), weights of 2, 0, 3 and 1 bones, 2
// shapes, env entries and stripes.
modOBJECT* fullMesh() {
  modOBJECT* node = modCreate(MOD_MESH);
  modMESH* m = as<modMESH>(node);
  modSetName(node, "body");
  node->exState = MOD_MESH_STX_PRISM | MOD_MESH_STX_SPHERE;
  m->box = {-1, -2, -3, 1, 2, 3};
  m->prism.count = 4;
  m->prism.ymin = -1;
  m->prism.ymax = 5;
  for (int i = 0; i < 4; ++i) m->prism.c[i] = {float(i), float(-i)};
  m->sphere = {{0.5f, 0.25f, 0.125f}, 7.0f};
  m->pointA = {1, 2, 3};
  m->pointB = {4, 5, 6};
  m->valueA = 11;
  m->valueB = 12;
  m->valueC = 13;
  m->bindPos = {1, 0, 0};
  m->bindRot = {0, 90, 0};
  m->bindScale = {2, 2, 2};
  m->vertCount = 4;
  m->verts = array<r3dV>(4);
  m->normals = array<r3dV>(4);
  for (int i = 0; i < 4; ++i) {
    m->verts[i] = {float(i), float(i * 2), float(i * 3)};
    m->normals[i] = {0, 1, 0};
  }
  m->uvCount = 3;
  m->uvs = array<r2dV>(3);
  for (int i = 0; i < 3; ++i) m->uvs[i] = {0.25f * i, 1 - 0.25f * i};
  m->pairCount = 2;
  // pairCount counts pairs and not words, so 2 pairs take 4 words.
  m->pairs = array<uint32_t>(4);
  for (uint32_t i = 0; i < 4; ++i) m->pairs[i] = 100 + i;
  m->shapeCount = 2;
  // The shapes lie one after another in a single array, each with a vector for every vertex: 2
  // shapes of 4 vertices make 8.
  m->shapes = array<r3dV>(8);
  for (int i = 0; i < 8; ++i) m->shapes[i] = {float(i), 0, -float(i)};
  m->faceCount = 2;
  m->faces = array<modFACE>(2);
  modFACE& tri = m->faces[0];
  tri.cornerCount = 3;
  tri.vertIndex = array<uint32_t>(3);
  for (uint32_t i = 0; i < 3; ++i) tri.vertIndex[i] = i;
  tri.colour = 0x80FF0000;
  tri.normal = {0, 0, 1};
  tri.valueD = 4;
  tri.tag = 2;
  tri.infoCount = 2;
  tri.info = array<modINFOTYPE>(2);
  // The first layer has a UV index for each of the 3 corners, the second has none. Both forms have
  // to survive saving and copying.
  tri.info[0] = {5, array<uint32_t>(3), 'BAS1', 9, nullptr};
  tri.info[1] = {-1, nullptr, 'LM_1', 0, nullptr};
  // Counts down, 2, 1, 0, so that a list restored in plain vertex order would be noticed.
  for (uint32_t i = 0; i < 3; ++i) tri.info[0].uvIndex[i] = 2 - i;
  modFACE& quad = m->faces[1];
  quad.cornerCount = 4;
  quad.vertIndex = array<uint32_t>(4);
  // Every per-corner array has cornerCount elements. The triangle leaves the optional ones null,
  // so that absent arrays are tested beside present ones.
  quad.cornerNormals = array<r3dV>(4);
  quad.cornerBytes = array<uint8_t>(4);
  quad.cornerValues = array<uint32_t>(4);
  for (uint32_t i = 0; i < 4; ++i) {
    quad.vertIndex[i] = 3 - i;
    quad.cornerNormals[i] = {1, 0, 0};
    quad.cornerBytes[i] = static_cast<uint8_t>(0xF0 + i);
    quad.cornerValues[i] = 0xABC0 + i;
  }
  quad.tag = -1;
  const int32_t bones[4] = {2, 0, 3, 1};
  // Makes the weight entries and their arrays from the bone counts, one count per vertex; the loop
  // after it only fills them in.
  EXPECT_TRUE(_modMeshSetWeights(m, bones));
  for (int v = 0; v < 4; ++v)
    for (int b = 0; b < bones[v]; ++b) {
      // The id tells vertex and place apart: the third bone of vertex 2 gets 10 * 2 + 2 = 22,
      // which the pool test looks for.
      m->weights[v].boneIds[b] = static_cast<uint32_t>(10 * v + b);
      m->weights[v].weights[b] = 100.0f / static_cast<float>(bones[v]);
    }
  m->envCount = 2;
  m->env = array<modENVENTRY>(2);
  // Each of the four arrays is present in one of the two entries and null in the other, so both
  // states of each are saved and copied.
  m->env[0] = {2, array<uint32_t>(2), array<float>(2), nullptr, array<float>(2), 77};
  m->env[0].values[1] = 8;
  m->env[0].c[0] = 0.5f;
  m->env[1] = {1, nullptr, nullptr, array<float>(1), nullptr, 0};
  m->env[1].b[0] = -3;
  m->stripeCount = 1;
  m->stripes = array<modSTRIPE>(1);
  m->stripes[0] = {{1, 2, 3, 4, 5}, 0};
  return node;
}

TEST_F(MeshKind, EveryArrayRoundTrips) {
  modOBJECT* root = modCreate(MOD_FOLDER);
  modAttach(fullMesh(), root);
  modOBJECT* back = roundTrip(root);
  ASSERT_NE(back, nullptr);
  const modMESH* m = as<modMESH>(modFindObject(back, MOD_MESH));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->vertCount, 4);
  EXPECT_EQ(m->shapeCount, 2);
  EXPECT_EQ(m->sphere.radius, 7.0f);
  EXPECT_EQ(m->sphere.centre.z, 0.125f);
  EXPECT_EQ(m->prism.count, 4);
  EXPECT_EQ(m->faces[0].info[0].uvIndex[0], 2u);
  // An array that was null must come back null and not as an empty allocation; the same goes for
  // the corner normals below.
  EXPECT_EQ(m->faces[0].info[1].uvIndex, nullptr);
  EXPECT_EQ(m->faces[0].cornerNormals, nullptr);
  EXPECT_EQ(m->faces[1].cornerBytes[3], 0xF3);
  EXPECT_EQ(m->faces[1].tag, -1);
  EXPECT_EQ(m->env[0].value, 0u);  // not stored
  EXPECT_EQ(m->env[1].b[0], -3.0f);
  EXPECT_EQ(m->stripes[0].data[4], 5u);
  EXPECT_EQ(m->bindScale.x, 2.0f);
  EXPECT_TRUE(reports.errors.empty());
  EXPECT_TRUE(reports.warnings.empty());
  modDestroy(back);
  modDestroy(root);
}

// Influences of 2, 0, 3 and 1 bones: pools of 6 (+1), each vertex's arrays
// starting where the previous one's end.
TEST_F(MeshKind, WeightsLoadIntoPools) {
  modOBJECT* root = fullMesh();
  const auto bytes = saveQV(root);
  modOBJECT* back = loadQV(bytes);
  ASSERT_NE(back, nullptr);
  const modWEIGHT* w = as<modMESH>(back)->weights;
  // Running sums of the bone counts 2, 0, 3 and 1. Vertex 1 has no bones, so it starts at the same
  // place as vertex 2.
  const int32_t starts[4] = {0, 2, 2, 5};
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(w[v].boneIds, w[0].boneIds + starts[v]) << v;
    EXPECT_EQ(w[v].weights, w[0].weights + starts[v]) << v;
    EXPECT_EQ(w[v].bones, w[0].bones + starts[v]) << v;
  }
  EXPECT_EQ(w[2].boneCount, 3);
  EXPECT_EQ(w[2].boneIds[2], 22u);
  EXPECT_FLOAT_EQ(w[3].weights[0], 100.0f);
  modDestroy(back);
  modDestroy(root);
}

// The other extreme to fullMesh(): a node with no arrays at all has to be saved and read back too.
TEST_F(MeshKind, NewMeshHasUnitBindScaleAndRoundTrips) {
  modOBJECT* root = modCreate(MOD_FOLDER);
  modOBJECT* mesh = modCreate(MOD_MESH);
  modAttach(mesh, root);
  EXPECT_EQ(as<modMESH>(mesh)->bindScale.y, 1.0f);
  EXPECT_EQ(as<modMESH>(mesh)->faces, nullptr);
  modOBJECT* back = roundTrip(root);
  modDestroy(back);
  modDestroy(root);
}

TEST_F(MeshKind, NoBoxBitLeavesTheBoxOut) {
  modOBJECT* mesh = modCreate(MOD_MESH);
  as<modMESH>(mesh)->box = {1, 1, 1, 2, 2, 2};
  const auto withBox = kindBytes(mesh);
  // Only the bit changes and the box keeps its values, so the difference in size comes from the
  // writer obeying the bit.
  mesh->exState |= MOD_MESH_STX_NOBBOX;
  const auto without = kindBytes(mesh);
  // The box chunk is 34 bytes: a 6-byte header, a 4-byte count and six floats.
  EXPECT_EQ(withBox.size(), without.size() + 6 + 4 + 24);
  modOBJECT* back = loadQV(saveQV(mesh));
  ASSERT_NE(back, nullptr);
  // The box was (1, 1, 1) to (2, 2, 2) when the mesh was saved; a loaded mesh without the chunk
  // has zeros there.
  EXPECT_EQ(as<modMESH>(back)->box.maxx, 0.0f);
  EXPECT_EQ(back->exState & MOD_MESH_STX_NOBBOX, MOD_MESH_STX_NOBBOX);
  modDestroy(back);
  modDestroy(mesh);
}

TEST_F(MeshKind, CopiesAreDeepAndSaveTheSameChunks) {
  modOBJECT* source = fullMesh();
  modOBJECT* copy = modDuplicate(source);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(kindBytes(copy), kindBytes(source));
  const modMESH* c = as<modMESH>(copy);
  const modMESH* s = as<modMESH>(source);
  EXPECT_NE(c->verts, s->verts);
  EXPECT_NE(c->faces[0].info[0].uvIndex, s->faces[0].info[0].uvIndex);
  EXPECT_NE(c->weights[0].boneIds, s->weights[0].boneIds);
  // The copy gets pools of its own with the same layout: vertices 0 and 1 have 2 and 0 bones, so
  // vertex 2 starts at element 2.
  EXPECT_EQ(c->weights[2].boneIds, c->weights[0].boneIds + 2);
  EXPECT_EQ(c->env[0].value, 77u);  // copied, though never saved
  const auto before = kindBytes(copy);
  modDestroy(source);  // the copy owns all it points to
  EXPECT_EQ(kindBytes(copy), before);
  // Copying onto a mesh that has data replaces it.
  modOBJECT* other = fullMesh();
  EXPECT_TRUE(modCopy(other, copy));
  EXPECT_EQ(kindBytes(other), before);
  modDestroy(other);
  modDestroy(copy);
}

// Counts have to drop to 0 along with the pointers, because modDestroy goes over the node again: a
// pointer left behind would be freed twice.
TEST_F(MeshKind, EmptyFreesEveryArray) {
  modOBJECT* mesh = fullMesh();
  modEmpty(mesh);
  const modMESH* m = as<modMESH>(mesh);
  EXPECT_EQ(m->vertCount, 0);
  EXPECT_EQ(m->faces, nullptr);
  EXPECT_EQ(m->weights, nullptr);
  EXPECT_EQ(m->envCount, 0);
  EXPECT_EQ(m->shapeCount, 0);
  modDestroy(mesh);
}

// ---- Older chunk forms ----------------------------------------------------------------

using Body = std::function<void(ChunkBytes&)>;

// A mesh entry of 3 vertices, a UV list of `uvs` entries and one face of
// `corners` corners whose sub-chunks body() adds after the corner count.
std::vector<uint8_t> oneFace(uint32_t corners, const Body& face, uint32_t uvs = 2) {
  // The vertex and UV lists come before the face, so UVs that an old face chunk adds start at
  // index `uvs`, 2 unless the caller says otherwise. The corner count is the first word of the
  // face entry, ahead of its sub-chunks.
  return oneEntry(MOD_MESH, [&](ChunkBytes& e) {
    e.chunk(0x7411, 3, [](ChunkBytes& v) {
      for (int i = 0; i < 9; ++i) v.f32(float(i));
    });
    e.chunk(0x7413, uvs, [&](ChunkBytes& u) {
      for (uint32_t i = 0; i < uvs * 2; ++i) u.f32(0.5f);
    });
    e.chunk(0x0617, 1, [&](ChunkBytes& l) {
      l.chunk(MODB_FACE_ENTRY, 0, [&](ChunkBytes& f) {
        f.u32(corners);
        face(f);
      });
    });
  });
}

// The chunk's count is the length of the list given, so a list longer or shorter than the face's
// corners makes a count mismatch and not a short chunk.
void u32s(ChunkBytes& f, uint16_t id, std::initializer_list<uint32_t> v) {
  f.chunk(id, static_cast<uint32_t>(v.size()), [&](ChunkBytes& c) {
    for (uint32_t x : v) c.u32(x);
  });
}
void u16s(ChunkBytes& f, uint16_t id, std::initializer_list<uint16_t> v) {
  f.chunk(id, static_cast<uint32_t>(v.size()), [&](ChunkBytes& c) {
    for (uint16_t x : v) c.u16(x);
  });
}
// Pair i is (i, -i), so its second value tells afterwards where in the chunk it stood.
void uvPairs(ChunkBytes& f, uint16_t id, int n) {
  f.chunk(id, static_cast<uint32_t>(n), [&](ChunkBytes& c) {
    for (int i = 0; i < n; ++i) c.f32(float(i)).f32(-float(i));
  });
}

// The node must hold at least one face. The reference points into the node and ends with it.
const modFACE& face0(modOBJECT* n) { return as<modMESH>(n)->faces[0]; }

// Each face is loaded once from memory and once through a file; the tree and the kind bytes must
// be equal whichever reader took it.
TEST_F(MeshKind, FacesReadFromMemoryAndFileAlike) {
  const auto layer = [](ChunkBytes& l, uint32_t code, bool uvs) {
    l.chunk(0x023B, 0, [&](ChunkBytes& t) {
      t.chDWord(0x303C, 7).chDWord(0x303D, code).chDWord(0x303E, 3);
      if (uvs) u32s(t, MODB_FACE_TEX_UVIND, {1, 0, 1});
    });
  };
  const Body faces[] = {
      // The saved form with two layers.
      [&](ChunkBytes& f) {
        u32s(f, 0x3419, {2, 0, 1});
        f.chDWord(0x3020, 0x80FF0000).chDWord(0x3025, 4).chPoint(0x7027, 0, 0, 1).chDWord(0x3022, 2);
        f.chunk(MODB_FACE_TEX_LIST, 2, [&](ChunkBytes& l) {
          layer(l, 'BAS1', true);
          layer(l, 'LM_1', false);
        });
      },
      // Repeated chunks, bytes past a word, fewer layers than announced.
      [&](ChunkBytes& f) {
        u32s(f, 0x3419, {0, 1, 2});
        // The index list is given twice with different orders, so the readers must agree on which
        // of the two counts.
        u32s(f, 0x3419, {2, 1, 0});
        u32s(f, 0x3423, {5, 6, 7});
        // Two words in a chunk that needs one: the second must be passed over without shifting
        // what follows.
        f.chunk(0x3020, 0, [](ChunkBytes& c) { c.u32(0x11223344).u32(9); });
        f.chDWord(0x3021, 1).chDWord(0x3022, 0xFFFFFFFF);
        f.chunk(MODB_FACE_TEX_LIST, 3, [&](ChunkBytes& l) { layer(l, 'BAS1', true); });
      },
      // More layers than the one-pass reader keeps.
      [&](ChunkBytes& f) {
        f.chunk(MODB_FACE_TEX_LIST, 5, [&](ChunkBytes& l) {
          // Adding i moves the last character of the code, so the layers run from 'LM_1' to
          // 'LM_5'. Layers 0, 2 and 4 have UV indices, the others none.
          for (uint32_t i = 0; i < 5; ++i) layer(l, 'LM_1' + i, i % 2 == 0);
        });
      },
  };
  for (const Body& face : faces) {
    const auto bytes = oneFace(3, face);
    modOBJECT* a = loadQV(bytes);
    modOBJECT* b = loadViaFile(bytes);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    expectSameTree(a, b);
    EXPECT_EQ(kindBytes(a), kindBytes(b));
    modDestroy(a);
    modDestroy(b);
  }
  EXPECT_TRUE(reports.errors.empty());
}

// A list whose entries repeat a form, change it in one place (a chunk id, a
// corner count, an end) and come back to it: the one-pass reader checks each
// entry against the form it decoded last, and reads what the chunk reader
// reads, damage included.
TEST_F(MeshKind, FaceListsOfChangingFormsReadAlikeInOnePass) {
  // The saved form; `count` is the corner count the entry states.
  const auto saved = [](uint32_t colourId, uint32_t corners, uint32_t count, uint32_t stated = 0) {
    // `corners` sizes the arrays, `count` goes at the head of the face, and a `stated` other than
    // 0 replaces the index chunk's own count. Passing 0x3025 as colourId changes one chunk id and
    // leaves every size as it was.
    return [=](ChunkBytes& f) {
      f.u32(count);
      f.chunk(0x3419, stated ? stated : corners, [&](ChunkBytes& c) {
        // The indices run 2, 1, 0, 2, so a face of 4 corners still stays within the 3 vertices.
        for (uint32_t i = 0; i < corners; ++i) c.u32(2 - i % 3);
      });
      f.chDWord(colourId, 0x80FF0000 + corners).chDWord(0x3025, 4).chPoint(0x7027, 0, 0, 1).chDWord(0x3022, 2);
      f.chunk(MODB_FACE_TEX_LIST, 1, [&](ChunkBytes& l) {
        l.chunk(0x023B, 0, [&](ChunkBytes& t) {
          t.chDWord(0x303C, corners).chDWord(0x303D, 'BAS1').chDWord(0x303E, 3);
          t.chunk(MODB_FACE_TEX_UVIND, corners, [&](ChunkBytes& c) {
            for (uint32_t i = 0; i < corners; ++i) c.u32(i % 2);
          });
        });
      });
    };
  };
  // A form stands twice in a row before most changes, so that it is the one remembered when a
  // different entry comes. The first list has 7 faces and loads; it changes a chunk id, returns,
  // goes to 4 corners and returns again.
  const std::vector<std::vector<Body>> lists = {
      {saved(0x3020, 3, 3), saved(0x3020, 3, 3), saved(0x3025, 3, 3), saved(0x3020, 3, 3), saved(0x3020, 4, 4),
       saved(0x3020, 4, 4), saved(0x3020, 3, 3)},
      // The stated corner count changes, the arrays do not: damage.
      {saved(0x3020, 3, 3), saved(0x3020, 3, 3), saved(0x3020, 3, 4)},
      // The index chunk's count changes in its high half only: damage.
      {saved(0x3020, 3, 3), saved(0x3020, 3, 3), saved(0x3020, 3, 3, 0x10003)},
  };
  // Runs parallel to the lists. The count 0x10003 is 65539 and its low 16 bits are 3, so a
  // comparison of only half the word would miss the change.
  const char* const damage[] = {"", "holds 3 corners, its face has 4", "holds 65539 corners, its face has 3"};
  size_t index = 0;
  for (const auto& list : lists) {
    const char* error = damage[index++];
    const auto bytes = oneEntry(MOD_MESH, [&](ChunkBytes& e) {
      e.chunk(0x7411, 3, [](ChunkBytes& v) {
        for (int i = 0; i < 9; ++i) v.f32(float(i));
      });
      e.chunk(0x0617, static_cast<uint32_t>(list.size()), [&](ChunkBytes& l) {
        for (const Body& f : list) l.chunk(MODB_FACE_ENTRY, 0, f);
      });
    });
    // Reports are not cleared here, so each load's own are cut out by position: those after
    // `before` belong to the memory load, and those after them to the file load.
    const size_t before = reports.errors.size();
    modOBJECT* a = loadQV(bytes);
    const std::vector<std::string> memory(reports.errors.begin() + before, reports.errors.end());
    modOBJECT* b = loadViaFile(bytes);
    const std::vector<std::string> file(reports.errors.begin() + before + memory.size(), reports.errors.end());
    // The damage is reported alike (the file names differ, and closing an
    // update handle after damage adds a report).
    ASSERT_GE(file.size(), memory.size());
    if (!memory.empty()) {
      EXPECT_EQ(memory[0], file[0]);
    }
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (a) {
      expectSameTree(a, b);
      EXPECT_EQ(kindBytes(a), kindBytes(b));
      EXPECT_EQ(as<modMESH>(a)->faceCount, static_cast<int32_t>(list.size()));
    } else {
      EXPECT_TRUE(reports.error(error)) << error;
    }
    modDestroy(a);
    modDestroy(b);
  }
}

// The index width exists only in the file. Both meshes hold 32-bit indices after loading and so
// save the same bytes.
TEST_F(MeshKind, SixteenBitIndicesReadLikeThirtyTwo) {
  modOBJECT* a = loadQV(oneFace(3, [](ChunkBytes& f) { u32s(f, 0x3419, {2, 0, 1}); }));
  modOBJECT* b = loadQV(oneFace(3, [](ChunkBytes& f) { u16s(f, 0x2419, {2, 0, 1}); }));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(kindBytes(a), kindBytes(b));
  EXPECT_EQ(face0(b).vertIndex[0], 2u);
  modDestroy(a);
  modDestroy(b);
}

TEST_F(MeshKind, OldPerCornerUvsJoinTheUvList) {
  modOBJECT* n = loadQV(oneFace(3, [](ChunkBytes& f) {
    uvPairs(f, 0x641B, 3);
    uvPairs(f, 0x641C, 3);
  }));
  ASSERT_NE(n, nullptr);
  const modMESH* m = as<modMESH>(n);
  // The mesh has 2 UVs of its own and each chunk appends 3. The first chunk's corners therefore
  // get indices 2 to 4, the second's 5 to 7.
  EXPECT_EQ(m->uvCount, 2 + 3 + 3);
  const modFACE& f = face0(n);
  ASSERT_EQ(f.infoCount, 2);
  EXPECT_EQ(f.info[0].code, 'BAS1');
  EXPECT_EQ(f.info[1].code, 'LM_1');
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(f.info[0].uvIndex[i], 2 + i);
    EXPECT_EQ(f.info[1].uvIndex[i], 5 + i);
    EXPECT_EQ(m->uvs[2 + i].y, -float(i));
  }
  // No texture reference was given, and the layer made for the UVs alone says so with -1.
  EXPECT_EQ(f.info[0].texRef, -1);
  modDestroy(n);
}

// Each old reference becomes a layer with a fixed code. The base gets 4; the all-ones word leaves
// 'LM_1' out; 0x3024 gives 'LM_2' the value 6; and the list fills 'LM_3' to 'LM_8' with 7 to 12.
// That makes 8 layers.
TEST_F(MeshKind, OldLayerReferences) {
  modOBJECT* n = loadQV(oneFace(3, [](ChunkBytes& f) {
    u16s(f, 0x2424, {1, 0, 1});
    f.chDWord(0x301E, 4);
    f.chDWord(0x301F, 0xFFFFFFFF);  // no light map
    f.chDWord(0x3024, 6);
    u32s(f, 0x3426, {7, 8, 9, 10, 11, 12, 13});  // the seventh is dropped
  }));
  ASSERT_NE(n, nullptr);
  const modFACE& f = face0(n);
  const uint32_t codes[] = {'BAS1', 'LM_2', 'LM_3', 'LM_4', 'LM_5', 'LM_6', 'LM_7', 'LM_8'};
  const int32_t refs[] = {4, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_EQ(f.infoCount, 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(f.info[i].code, codes[i]) << i;
    EXPECT_EQ(f.info[i].texRef, refs[i]) << i;
    ASSERT_NE(f.info[i].uvIndex, nullptr) << i;
    EXPECT_EQ(f.info[i].uvIndex[0], 1u) << i;  // light maps start with the base layer's UVs
    EXPECT_EQ(f.info[i].valueF, 0u);
  }
  // Equal indices but separate arrays: one array shared by two layers would be freed twice.
  EXPECT_NE(f.info[1].uvIndex, f.info[0].uvIndex);
  modDestroy(n);
}

// The word comes after the face list and changes faces already read. Its low byte becomes the top
// byte of each colour and the rest turns white: 0x1C7 gives 0xC7FFFFFF, and the colour 0x12345678
// read before is lost.
TEST_F(MeshKind, OldOpacityWordSetsEveryFaceColour) {
  const auto bytes = oneEntry(MOD_MESH, [](ChunkBytes& e) {
    e.chunk(0x0617, 2, [](ChunkBytes& l) {
      for (int i = 0; i < 2; ++i)
        l.chunk(MODB_FACE_ENTRY, 0,
                [](ChunkBytes& f) { f.u32(0).chDWord(0x3020, 0x12345678).chDWord(0x3021, 1); });
    });
    e.chWord(0x2022, 0x1C7);
  });
  modOBJECT* n = loadQV(bytes);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(as<modMESH>(n)->faces[1].colour, 0xC7FFFFFFu);
  modDestroy(n);
}

// Reported as errors, yet the mesh loads without the chunk's data.
TEST_F(MeshKind, ReportedChunksLetTheLoadGoOn) {
  // The chunk needs 9 floats and gets 3. None of them is used, so the bind scale keeps the 1 of a
  // new mesh.
  modOBJECT* n = loadQV(oneEntry(
      MOD_MESH, [](ChunkBytes& e) { e.chunk(0x5438, 3, [](ChunkBytes& b) { b.f32(1).f32(2).f32(3); }); }));
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(reports.error("Chunk 0x00005438: wrong length (9 expected, recive 3)"));
  EXPECT_EQ(as<modMESH>(n)->bindScale.x, 1.0f);
  modDestroy(n);
  // A wrong number of UV indices costs the layer only that array, and its code stays. A wrong
  // number in the face's own index list refuses the whole file instead, as the damage table shows.
  n = loadQV(oneFace(3, [](ChunkBytes& f) {
    f.chunk(MODB_FACE_TEX_LIST, 1, [](ChunkBytes& l) {
      l.chunk(0x023B, 0, [](ChunkBytes& t) {
        t.chDWord(0x303D, 'BAS1');
        u32s(t, MODB_FACE_TEX_UVIND, {0, 1});
      });
    });
  }));
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(reports.error("Wrong number of vertices in MODB_FACE_TEX_UVIND entry: expected 3, read 2"));
  EXPECT_EQ(face0(n).info[0].uvIndex, nullptr);
  EXPECT_EQ(face0(n).info[0].code, 'BAS1');
  modDestroy(n);
  // Five shape vectors over 2 vertices make 5 / 2 = 2 whole shapes; the fifth vector is left over
  // and brings the warning.
  n = loadQV(oneEntry(MOD_MESH, [](ChunkBytes& e) {
    e.chunk(0x7411, 2, [](ChunkBytes& v) {
      for (int i = 0; i < 6; ++i) v.f32(1);
    });
    e.chunk(0x7439, 5, [](ChunkBytes& s) {
      for (int i = 0; i < 15; ++i) s.f32(2);
    });
  }));
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(reports.warning("Shape vertex entry has wrong length: 5 2"));
  EXPECT_EQ(as<modMESH>(n)->shapeCount, 2);
  modDestroy(n);
}

// ---- Damaged chunks ------------------------------------------------------------------------

struct Damage {
  const char* what;
  Body body;  // the mesh entry's chunks
  // A part of the report is enough; expectRefused() looks for this text among the errors of the
  // load.
  const char* error;
};

// The announced count is also the number written, so 65536 vertices really bring their 786432
// bytes and are refused for the limit, not for missing data.
void verts(ChunkBytes& e, uint32_t n) {
  e.chunk(0x7411, n, [&](ChunkBytes& v) {
    for (uint32_t i = 0; i < 3 * n; ++i) v.f32(1);
  });
}
// The announced number and the number written are separate, so a list can promise more faces than
// it has or hold more than it promised.
void faceList(ChunkBytes& e, uint32_t announced, int entries, uint32_t corners, const Body& face) {
  e.chunk(0x0617, announced, [&](ChunkBytes& l) {
    for (int i = 0; i < entries; ++i)
      l.chunk(MODB_FACE_ENTRY, 0, [&](ChunkBytes& f) {
        f.u32(corners);
        face(f);
      });
  });
}
// The three counts can contradict each other: the bones stated at the head, the ids and the
// weights. A stated 0 leaves it to the first list to set the number.
void weightEntry(ChunkBytes& l, uint32_t bones, uint32_t ids, uint32_t weights) {
  l.chunk(MODB_WEIGHT_ENTRY, 0, [&](ChunkBytes& w) {
    w.u32(bones);
    w.chunk(0x342C, ids, [&](ChunkBytes& c) {
      for (uint32_t i = 0; i < ids; ++i) c.u32(i);
    });
    w.chunk(0x542D, weights, [&](ChunkBytes& c) {
      for (uint32_t i = 0; i < weights; ++i) c.f32(50);
    });
  });
}
// Leaves a face with nothing but its corner count, for cases where the list itself is the damage.
const Body kNoFace = [](ChunkBytes&) {};

// Counts are judged in two ways: 65536 vertices and 70000 faces exceed the limit of 65535, while
// 60000 faces are allowed but cannot lie in the bytes of one entry. Where two things are wrong,
// the expected text also fixes which check comes first.
const Damage kDamage[] = {
    {"too many vertices", [](ChunkBytes& e) { verts(e, 65536); }, "has 65536 vertices: at most 65535"},
    {"too many faces", [](ChunkBytes& e) { faceList(e, 70000, 0, 0, kNoFace); }, "has 70000 faces: at most 65535"},
    {"huge face count", [](ChunkBytes& e) { faceList(e, 60000, 1, 0, kNoFace); }, "do not fit"},
    {"more faces than announced", [](ChunkBytes& e) { faceList(e, 1, 2, 0, kNoFace); },
     "more entries than announced"},
    {"foreign face entry", [](ChunkBytes& e) { e.chunk(0x0617, 1, [](ChunkBytes& l) { l.chDWord(0x3004, 1); }); },
     "Wrong QV file: MODB_FACE_ENTRY chunk expected, read 0x00003004"},
    {"index list longer than the face",
     [](ChunkBytes& e) { faceList(e, 1, 1, 3, [](ChunkBytes& f) {
                           u32s(f, 0x3419, {0, 1, 2, 0});
                         }); },
     "chunk 0x3419 holds 4 corners, its face has 3"},
    {"16-bit list shorter than the face",
     [](ChunkBytes& e) { faceList(e, 1, 1, 3, [](ChunkBytes& f) {
                           u16s(f, 0x2419, {0, 1});
                         }); },
     "chunk 0x2419 holds 2 corners"},
    {"corner normals of another count",
     [](ChunkBytes& e) {
       faceList(e, 1, 1, 2, [](ChunkBytes& f) {
         f.chunk(0x741A, 3, [](ChunkBytes& c) {
           for (int i = 0; i < 9; ++i) c.f32(0);
         });
       });
     },
     "chunk 0x741A holds 3 corners"},
    {"corner bytes of another count",
     [](ChunkBytes& e) {
       faceList(e, 1, 1, 2, [](ChunkBytes& f) { f.chunk(0x1428, 1, [](ChunkBytes& c) { c.u8(1); }); });
     },
     "chunk 0x1428 holds 1 corners"},
    {"old UVs of another count",
     [](ChunkBytes& e) { faceList(e, 1, 1, 3, [](ChunkBytes& f) { uvPairs(f, 0x641B, 2); }); },
     "chunk 0x641B holds 2 corners"},
    {"huge corner list",
     [](ChunkBytes& e) { faceList(e, 1, 1, 0x40000000, [](ChunkBytes& f) { u32s(f, 0x3419, {}); }); },
     "holds 0 corners"},
    {"huge corner count with its list",
     [](ChunkBytes& e) {
       faceList(e, 1, 1, 0x40000000, [](ChunkBytes& f) {
         // Here the list's count agrees with the corner count, so that comparison passes and the 4
         // bytes really present must decide. In 32 bits 0x40000000 * 4 is 0, so the size has to be
         // worked out without wrapping.
         const size_t at = f.open(0x3419, 0x40000000);
         f.u32(1);
         f.close(at);
       });
     },
     "do not fit"},
    {"layer list after old layers",
     [](ChunkBytes& e) {
       faceList(e, 1, 1, 1, [](ChunkBytes& f) {
         // One old reference already gives the face a layer, so even an empty new-style list after
         // it is refused as a mixture.
         f.chDWord(0x301E, 1);
         f.chunk(MODB_FACE_TEX_LIST, 0);
       });
     },
     "MODB_FACE_TEX_LIST chunk error: mix old style and new style fields"},
    {"huge layer count",
     [](ChunkBytes& e) { faceList(e, 1, 1, 1, [](ChunkBytes& f) { f.chunk(MODB_FACE_TEX_LIST, 0xFFFFFFFF); }); },
     "do not fit"},
    {"more layers than announced",
     [](ChunkBytes& e) {
       faceList(e, 1, 1, 1, [](ChunkBytes& f) {
         f.chunk(MODB_FACE_TEX_LIST, 1,
                 [](ChunkBytes& l) { l.chunk(0x023B, 0).chunk(0x023B, 0).chunk(0x023B, 0); });
       });
     },
     "more entries than announced"},
    {"normals of another count",
     [](ChunkBytes& e) {
       // The vertices have to come first, as the number of normals is held against them.
       verts(e, 2);
       e.chunk(0x7412, 1, [](ChunkBytes& c) { c.f32(0).f32(1).f32(0); });
     },
     "Wrong normList definition"},
    {"vertex list redefined with another count",
     [](ChunkBytes& e) {
       verts(e, 2);
       verts(e, 3);
     },
     "a vertex list of 3 redefines its 2 vertices"},
    {"shapes without vertices",
     [](ChunkBytes& e) { e.chunk(0x7439, 1, [](ChunkBytes& c) { c.f32(0).f32(0).f32(0); }); },
     "Unexpected shape vertex entry: nVert == 0"},
    {"huge shape list",
     [](ChunkBytes& e) {
       // Without a vertex the list would be refused for that reason, and its count would not be
       // tested.
       verts(e, 1);
       e.chunk(0x7439, 0x7FFFFFFF, [](ChunkBytes& c) { c.f32(0); });
     },
     "do not fit"},
    {"huge UV list", [](ChunkBytes& e) { e.chunk(0x7413, 0xFFFFFFFF, [](ChunkBytes& c) { c.f32(0); }); },
     "do not fit"},
    {"huge pair list", [](ChunkBytes& e) { e.chunk(0x3422, 0x80000000, [](ChunkBytes& c) { c.u32(0).u32(0); }); },
     "do not fit"},
    {"bone lists of different lengths",
     [](ChunkBytes& e) {
       verts(e, 1);
       // The stated 0 accepts the 2 ids, which set the expected number; the 3 weights then
       // disagree with it. The list's count is all ones here and in ShortListsKeepWhatIsRead,
       // which loads, so it is not held against the bytes as other counts are.
       e.chunk(0x062A, 0xFFFFFFFF, [](ChunkBytes& l) { weightEntry(l, 0, 2, 3); });
     },
     "Wrong nBones number: 3 (expected 2): chunk 0x0000542D"},
    {"bone list against the count",
     [](ChunkBytes& e) {
       verts(e, 1);
       // The head states 1 bone, so the id list of 2 is already refused and the weights do not
       // come into it.
       e.chunk(0x062A, 0xFFFFFFFF, [](ChunkBytes& l) { weightEntry(l, 1, 2, 2); });
     },
     "Wrong nBones number: 2 (expected 1): chunk 0x0000342C"},
    {"huge bone count",
     [](ChunkBytes& e) {
       verts(e, 1);
       // The bone count is tested by itself: the entry ends right after it, with no list to
       // compare.
       e.chunk(0x062A, 0xFFFFFFFF,
               [](ChunkBytes& l) { l.chunk(MODB_WEIGHT_ENTRY, 0, [](ChunkBytes& w) { w.u32(0x7FFFFFFF); }); });
     },
     "do not fit"},
    {"more weights than vertices",
     [](ChunkBytes& e) {
       verts(e, 1);
       e.chunk(0x062A, 0xFFFFFFFF, [](ChunkBytes& l) {
         weightEntry(l, 1, 1, 1);
         weightEntry(l, 1, 1, 1);
       });
     },
     "more weight entries than vertices"},
    {"foreign weight entry",
     [](ChunkBytes& e) {
       verts(e, 1);
       e.chunk(0x062A, 0xFFFFFFFF, [](ChunkBytes& l) { l.chDWord(0x3004, 1); });
     },
     "Wrong QV file: MODB_WEIGHT_ENTRY chunk expected, read 0x00003004"},
    {"env array of another count",
     [](ChunkBytes& e) {
       e.chunk(0x0632, 1, [](ChunkBytes& l) {
         l.chunk(MODB_ENV_ENTRY, 0, [](ChunkBytes& v) {
           v.u32(2);
           // The entry states 2 and its array holds 1, so the array does not match the entry it
           // belongs to.
           v.chunk(0x5435, 1, [](ChunkBytes& c) { c.f32(1); });
         });
       });
     },
     "Wrong nVertex number: 1 (expected 2): chunk 0x00005435"},
    {"huge env count", [](ChunkBytes& e) { e.chunk(0x0632, 0x10000000); }, "do not fit"},
    {"foreign env entry", [](ChunkBytes& e) { e.chunk(0x0632, 1, [](ChunkBytes& l) { l.chDWord(0x3437, 1); }); },
     "Wrong QV file: MODB_ENV_ENTRY chunk expected, read 0x00003437"},
    {"stripe data of 4 words",
     [](ChunkBytes& e) {
       e.chunk(0x0640, 1, [](ChunkBytes& l) {
         l.chunk(MODB_FACE_STRIPE_ENTRY, 0, [](ChunkBytes& s) {
           // All 5 words are there but the chunk states 4: the stated count decides, not the
           // bytes.
           s.chunk(MODB_FACE_STRIPE_DATA, 4, [](ChunkBytes& c) { c.u32(1).u32(2).u32(3).u32(4).u32(5); });
         });
       });
     },
     "Wrong QV file: MODB_FACE_STRIPE_DATA chunk (5) expected, read 0x00003442 (4)"},
    {"stripe entry without its data",
     [](ChunkBytes& e) {
       e.chunk(0x0640, 1, [](ChunkBytes& l) {
         // The 30 characters make a chunk of 37 bytes, more than the 30 of a proper data chunk (6
         // header, 4 count, 20 data). The entry is thus long enough, and the wrong id is what gets
         // reported.
         l.chunk(MODB_FACE_STRIPE_ENTRY, 0, [](ChunkBytes& s) { s.chString(0x4003, std::string(30, 's')); });
       });
     },
     "Wrong QV file: MODB_FACE_STRIPE_DATA chunk (5) expected, read 0x00004003 (0)"},
    {"foreign stripe entry",
     [](ChunkBytes& e) { e.chunk(0x0640, 1, [](ChunkBytes& l) { l.chString(0x4003, std::string(30, 's')); }); },
     "Wrong QV file: MODB_FACE_STRIPE_ENTRY chunk expected, read 0x00004003"},
    {"short box", [](ChunkBytes& e) { e.chunk(0x7414, 2, [](ChunkBytes& c) { c.f32(1).f32(2); }); }, "do not fit"},
    {"short face entry",
     [](ChunkBytes& e) {
       // Two bytes stand where the 4-byte corner count has to be, so the entry ends inside its
       // first field.
       e.chunk(0x0617, 1, [](ChunkBytes& l) { l.chunk(MODB_FACE_ENTRY, 0, [](ChunkBytes& f) { f.u16(3); }); });
     },
     "do not fit"},
};

// A sound mesh with 2 vertices is read before each damaged one, so the refused load has a finished
// node with arrays to free.
TEST_F(MeshKind, DamagedChunksFailTheLoad) {
  for (const Damage& d : kDamage)
    expectRefused(reports, MOD_MESH, d.body, d.error, d.what, [](ChunkBytes& e) { verts(e, 2); });
}

// The largest mesh render objects can index loads whole.
TEST_F(MeshKind, MeshesOf65535VerticesAndFacesLoad) {
  // The counts sit exactly on the limit; one vertex more is refused in the damage table. Every
  // face points at the last vertex, 65534, the largest index such a mesh can have.
  modOBJECT* n = loadQV(oneEntry(MOD_MESH, [](ChunkBytes& e) {
    verts(e, MOD_MESH_MAX);
    faceList(e, MOD_MESH_MAX, MOD_MESH_MAX, 1, [](ChunkBytes& f) { u32s(f, 0x3419, {65534}); });
  }));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(as<modMESH>(n)->vertCount, 65535);
  EXPECT_EQ(as<modMESH>(n)->faceCount, 65535);
  EXPECT_EQ(as<modMESH>(n)->faces[65534].vertIndex[0], 65534u);
  modDestroy(n);
}

// A face list of some megabytes: a file read only reads it in pieces, so
// entries lie across the ends of pieces; it reads what memory and the
// chunk-by-chunk reader read.
TEST_F(MeshKind, LongFaceListsReadAlikeAcrossReadAheadPieces) {
  const auto bytes = oneEntry(MOD_MESH, [](ChunkBytes& e) {
    verts(e, 4);
    e.chunk(0x0617, 12000, [](ChunkBytes& l) {
      for (uint32_t i = 0; i < 12000; ++i)
        l.chunk(MODB_FACE_ENTRY, 0, [&](ChunkBytes& f) {
          // Adds the comparison's 0 or 1: every fifth face has 4 corners and the others 3. Every
          // seventh also gets a second layer below, so entry sizes vary and the ends of pieces
          // fall at different points within them.
          const uint32_t corners = 3 + (i % 5 == 0);
          f.u32(corners);
          f.chunk(0x3419, corners, [&](ChunkBytes& c) {
            for (uint32_t k = 0; k < corners; ++k) c.u32((i + k) % 4);
          });
          f.chDWord(0x3020, i).chDWord(0x3022, i % 3);
          f.chunk(MODB_FACE_TEX_LIST, 1 + (i % 7 == 0), [&](ChunkBytes& t) {
            for (uint32_t n = 0; n < 1 + (i % 7 == 0); ++n)
              t.chunk(0x023B, 0, [&](ChunkBytes& y) {
                y.chDWord(0x303C, i).chDWord(0x303D, 'BAS1' + n);
                y.chunk(MODB_FACE_TEX_UVIND, corners, [&](ChunkBytes& c) {
                  for (uint32_t k = 0; k < corners; ++k) c.u32(k);
                });
              });
          });
        });
    });
  });
  // Guards the premise: a short list could be read in one piece, and the comparison would then
  // prove nothing about the ends of pieces.
  ASSERT_GT(bytes.size(), 1000000u);
  modOBJECT* memory = loadQV(bytes);
  // The open mode picks the reader: this read-only handle is read ahead in pieces, while the
  // default mode of the next line goes chunk by chunk.
  modOBJECT* pieces = loadViaFile(bytes, TIO_READ | TIO_BINARY);
  modOBJECT* chunks = loadViaFile(bytes);
  ASSERT_NE(memory, nullptr);
  ASSERT_NE(pieces, nullptr);
  ASSERT_NE(chunks, nullptr);
  EXPECT_EQ(as<modMESH>(memory)->faceCount, 12000);
  expectSameTree(memory, pieces);
  expectSameTree(memory, chunks);
  EXPECT_EQ(kindBytes(memory), kindBytes(pieces));
  EXPECT_EQ(kindBytes(memory), kindBytes(chunks));
  modDestroy(memory);
  modDestroy(pieces);
  modDestroy(chunks);
  EXPECT_TRUE(reports.errors.empty());
}

// Lists holding fewer entries than announced keep those read.
TEST_F(MeshKind, ShortListsKeepWhatIsRead) {
  modOBJECT* n = loadQV(oneEntry(MOD_MESH, [](ChunkBytes& e) {
    faceList(e, 3, 2, 1, [](ChunkBytes& f) { u32s(f, 0x3419, {0}); });
    verts(e, 2);
    // One weight entry for 2 vertices: the second vertex is left without bones.
    e.chunk(0x062A, 0xFFFFFFFF, [](ChunkBytes& l) { weightEntry(l, 2, 2, 2); });
  }));
  ASSERT_NE(n, nullptr);
  const modMESH* m = as<modMESH>(n);
  EXPECT_EQ(m->faceCount, 2);
  EXPECT_EQ(m->weights[0].boneCount, 2);
  EXPECT_EQ(m->weights[1].boneCount, 0);
  // A vertex without an entry still points into the pool, just past the 2 bones read. The pointer
  // is not null, so boneCount has to be looked at before it is followed.
  EXPECT_EQ(m->weights[1].boneIds, m->weights[0].boneIds + 2);
  modDestroy(n);
}

// ---- Face lists decoded ahead -------------------------------------------------------------

// A file whose root folder holds `meshes` meshes (every fifth with a mesh
// below it); mesh i gets the entry chunks body(e, i) writes.
std::vector<uint8_t> manyMeshes(int meshes, const std::function<void(ChunkBytes&, int)>& body) {
  // The mesh below mesh i is built with number i + 1 and has the id 1000 + i. Forty meshes thus
  // bring 8 more, 48 in all, and the lists decoded ahead lie at two depths of the tree.
  ChunkBytes b = fileStart();
  entry(b, MOD_FOLDER, 0, 0, [&](ChunkBytes& root) {
    for (int i = 0; i < meshes; ++i)
      entry(root, MOD_MESH, 0, i, [&](ChunkBytes& e) {
        body(e, i);
        if (i % 5 == 0) entry(e, MOD_MESH, 0, 1000 + i, [&](ChunkBytes& below) { body(below, i + 1); });
      });
  });
  return b.bytes();
}

// A face in the saved form: `corners` corners, `layers` textured layers.
void savedFace(ChunkBytes& l, int i, uint32_t corners, uint32_t layers) {
  // Vertex indices stay within 3 vertices and UV indices within 2. The face number i goes into the
  // indices, the colour and the texture references, so neighbouring faces differ.
  l.chunk(MODB_FACE_ENTRY, 0, [&](ChunkBytes& f) {
    f.u32(corners);
    f.chunk(0x3419, corners, [&](ChunkBytes& c) {
      for (uint32_t k = 0; k < corners; ++k) c.u32((i + k) % 3);
    });
    f.chDWord(0x3020, 0x80000000u + i).chDWord(0x3025, 4).chPoint(0x7027, 0, 0, 1).chDWord(0x3022, i % 4);
    f.chunk(MODB_FACE_TEX_LIST, layers, [&](ChunkBytes& t) {
      for (uint32_t n = 0; n < layers; ++n)
        t.chunk(0x023B, 0, [&](ChunkBytes& y) {
          y.chDWord(0x303C, i + n).chDWord(0x303D, 'BAS1' + n).chDWord(0x303E, n);
          y.chunk(MODB_FACE_TEX_UVIND, corners, [&](ChunkBytes& c) {
            for (uint32_t k = 0; k < corners; ++k) c.u32(k % 2);
          });
        });
    });
  });
}

// The mesh number enters the data, so a list decoded ahead and given to the wrong mesh would
// differ from the load on one thread.
struct AheadCase {
  const char* what;
  std::function<void(ChunkBytes&, int)> mesh;  // the chunks of mesh i
};

// Face lists that the workers decode whole, in part (forms left to the chunk
// reader, faces past the store piece a worker is given, short lists) or not
// at all (damage), and chunks after a list that change its faces.
const AheadCase kAheadCases[] = {
    {"saved form",
     [](ChunkBytes& e, int i) {
       verts(e, 3);
       e.chunk(0x0617, 40, [&](ChunkBytes& l) {
         for (int f = 0; f < 40; ++f) savedFace(l, i + f, 3, 1);
       });
     }},
    {"faces larger than a worker's store piece",
     [](ChunkBytes& e, int i) {
       e.chunk(0x0617, 12, [&](ChunkBytes& l) {
         // With 40 corners and two layers a face needs 40 + 2 * 40 = 120 index words.
         for (int f = 0; f < 12; ++f) savedFace(l, i + f, 40, 2);
       });
     }},
    {"corner normals and many layers from the middle on",
     [](ChunkBytes& e, int i) {
       e.chunk(0x0617, 30, [&](ChunkBytes& l) {
         for (int f = 0; f < 30; ++f) {
           // The plain form ends at a different face from mesh to mesh, at 10 in mesh 0 and at 16
           // in mesh 6. After that, odd faces have 6 layers and even ones corner normals.
           if (f < 10 + i % 7) {
             savedFace(l, i + f, 3, 1);
           } else if (f % 2) {
             savedFace(l, i + f, 3, 6);
           } else {
             l.chunk(MODB_FACE_ENTRY, 0, [&](ChunkBytes& c) {
               c.u32(3);
               u32s(c, 0x3419, {0, 1, 2});
               c.chunk(0x741A, 3, [&](ChunkBytes& n) {
                 for (int k = 0; k < 9; ++k) n.f32(float(i + k));
               });
             });
           }
         }
       });
     }},
    {"fewer faces than announced, then the old opacity word",
     [](ChunkBytes& e, int i) {
       e.chunk(0x0617, 20, [&](ChunkBytes& l) {
         // Writes 8 to 12 faces of the 20 announced, so the number read has to come from the
         // entries and not from the count.
         for (int f = 0; f < 8 + i % 5; ++f) savedFace(l, i + f, 3, 1);
       });
       // The word changes the colours of faces already in the mesh, 0x43FFFFFF in mesh 3 for
       // instance. Faces decoded ahead must therefore be in place before it is applied, and not be
       // written again after it.
       e.chunk(0x2022, 0, [&](ChunkBytes& c) { c.u16(static_cast<uint16_t>(0x40 + i)); });
     }},
    {"unknown chunks in faces of later meshes",
     [](ChunkBytes& e, int i) {
       e.chunk(0x0617, 10, [&](ChunkBytes& l) {
         for (int f = 0; f < 10; ++f) {
           // The meshes up to number 20 are plain, so the odd chunk first turns up late in the
           // file, when workers may be several meshes ahead.
           if (i > 20 && f == 4) {
             l.chunk(MODB_FACE_ENTRY, 0, [&](ChunkBytes& c) {
               c.u32(3);
               u32s(c, 0x3419, {0, 1, 2});
               c.chDWord(0x3099, static_cast<uint32_t>(i));
             });
           } else {
             savedFace(l, i + f, 3, 1);
           }
         }
       });
     }},
    {"damaged faces in two meshes: the first in the file is reported",
     [](ChunkBytes& e, int i) {
       e.chunk(0x0617, 10, [&](ChunkBytes& l) {
         for (int f = 0; f < 10; ++f) {
           // The face states 4 corners over 3 indices, which refuses the load. A worker may reach
           // mesh 33 before another has done mesh 17, yet the reports must be those of a load in
           // file order.
           if ((i == 17 || i == 33) && f == 6) {
             l.chunk(MODB_FACE_ENTRY, 0, [&](ChunkBytes& c) {
               c.u32(4);
               u32s(c, 0x3419, {0, 1, static_cast<uint32_t>(i)});
             });
           } else {
             savedFace(l, i + f, 3, 1);
           }
         }
       });
     }},
};

class FacesAhead : public MeshKind {
 protected:
  void TearDown() override {
    // The count outlives the test, and expectLoadsAsOnOneThread() leaves it at 4. Setting 0 gives
    // the choice back to the loader, so the tests after this one do not inherit the workers.
    modbSetLoadThreads(0);
    MeshKind::TearDown();
  }
};

// With workers the tree, its saved bytes and the reports are those of a
// load on one thread, load after load.
TEST_F(FacesAhead, ListsReadAsOnOneThread) {
  for (const AheadCase& c : kAheadCases) expectLoadsAsOnOneThread(reports, manyMeshes(40, c.mesh), c.what);
}

// Faces of a mesh read with workers are the mesh's own to grow and free.
TEST_F(FacesAhead, LoadedFacesCanBeEdited) {
  modbSetLoadThreads(4);
  modOBJECT* root = loadQV(manyMeshes(40, kAheadCases[0].mesh));
  ASSERT_NE(root, nullptr);
  int meshes = 0;
  // Walks only the root's direct children. The 8 meshes that lie below other meshes are not
  // visited, hence the 40 counted at the end.
  for (modOBJECT* n = root->child; n; n = modGetNextChild(root, n)) {
    modMESH* m = as<modMESH>(n);
    ASSERT_EQ(m->faceCount, 40);
    ++meshes;
    modFACE& grown = m->faces[0];
    // Has to come before the vekRealloc: arrays decoded by a worker may lie in storage that other
    // faces share, and only an array of the face's own may be resized.
    ASSERT_TRUE(modMeshOwnFace(&grown));
    auto* more = static_cast<uint32_t*>(vekRealloc(grown.vertIndex, 8 * sizeof(uint32_t)));
    ASSERT_NE(more, nullptr);
    for (int k = 3; k < 8; ++k) more[k] = 7;
    // The block may have moved, so the face must take the new pointer before anything else reads
    // or frees it.
    grown.vertIndex = more;
    // Frees a face between two that stay in use; the check on face 2 shows that its neighbour's
    // data is still whole.
    modMeshFreeFace(&m->faces[1]);
    // Mesh ids equal the number the mesh was built with, and savedFace() starts face 2 at (id + 2)
    // % 3: mesh 5 has 7 % 3 = 1.
    EXPECT_EQ(m->faces[2].vertIndex[0], static_cast<uint32_t>(n->id + 2) % 3);
  }
  EXPECT_EQ(meshes, 40);
  modDestroy(root);
}

// A count of 1 is taken as given, while 0 lets the loader choose between 1 and 4. A negative count
// must still leave at least one thread to load with.
TEST_F(FacesAhead, ThreadCount) {
  modbSetLoadThreads(1);
  EXPECT_EQ(modbGetLoadThreads(), 1);
  modbSetLoadThreads(0);
  EXPECT_GE(modbGetLoadThreads(), 1);
  EXPECT_LE(modbGetLoadThreads(), 4);
  modbSetLoadThreads(-3);
  EXPECT_GE(modbGetLoadThreads(), 1);
}

}  // namespace
