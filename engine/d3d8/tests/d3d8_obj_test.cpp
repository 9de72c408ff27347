// The object manager against the recording gfx8 fake: the vertex format
// table and every format's fills, the format a shader's textures choose,
// prepared pools of faces and of indexed objects, shared geometry and its
// release, the pool and shader limits, and buffers dropped at release and
// close.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/d3d8/d3d8_obj_local.h"
#include "engine/d3d8/d3d8r_local.h"
#include "engine/d3d8/tests/d3d8_devtest.h"
#include "engine/d3d8/tests/d3d8_errors.h"
#include "engine/txm/txm.h"
#include "platform/gfx8/gfx8_fake.h"

namespace {

// Role numbers of the texture manager.
constexpr int32_t BAS1 = 0, BAS2 = 1, BAS3 = 2, BAS4 = 3, LM = 16, ALP1 = 4096;

txmTEXTURE gTextures[8];

struct FaceSpec {
  std::vector<uint16_t> corners;
  uint32_t material = 0;
  std::vector<int32_t> roles;  // one texture layer per role
};

template <typename T>
T* owned(size_t n) {
  return static_cast<T*>(vekCalloc(n ? n : 1, sizeof(T)));
}

// A node as the conversion leaves it, every array owned: vertex i at
// (i, 2i, 3i) with normal (0, 0, 1) and colour 0xFF000000 | i; three blocks of
// coordinates, pair k = (k, 1000 + k); layer l of a face corner on vertex v
// uses pair (l % 3) x vertex count + v. Packets and shaders are built, so
// faces of different materials get shaders of their own.
objINSTANCE* makeMesh(const char* name, int32_t vertexCount, const std::vector<FaceSpec>& faces) {
  objINSTANCE* n = objCreate();
  std::strncpy(n->name, name, OBJ_NAME_SIZE - 1);
  n->vertexCount = vertexCount;
  n->vertices = owned<r3dV>(size_t(vertexCount));
  n->vertexNormals = owned<r3dV>(size_t(vertexCount));
  n->vertexColors = owned<uint32_t>(size_t(vertexCount));
  for (int32_t i = 0; i < vertexCount; ++i) {
    n->vertices[i] = r3dV{float(i), float(2 * i), float(3 * i)};
    n->vertexNormals[i] = r3dV{0.0f, 0.0f, 1.0f};
    n->vertexColors[i] = 0xFF000000u | uint32_t(i);
  }
  n->uvCount = 3 * vertexCount;
  n->uvs = owned<r2dV>(size_t(n->uvCount));
  for (int32_t k = 0; k < n->uvCount; ++k) n->uvs[k] = r2dV{float(k), float(1000 + k)};
  size_t corners = 0, layers = 0, uvIndices = 0;
  for (const FaceSpec& f : faces) {
    corners += f.corners.size();
    layers += f.roles.size();
    uvIndices += f.corners.size() * f.roles.size();
  }
  n->faceCount = int32_t(faces.size());
  n->faces = owned<objFACE>(faces.size());
  n->faceNormals = owned<r3dV>(faces.size());
  n->faceVertexPool = owned<uint16_t>(corners);
  n->faceUvPool = owned<uint16_t>(uvIndices);
  n->texturePool = owned<txmTEXTURE*>(layers);
  n->rolePool = owned<int32_t>(layers);
  size_t at = 0, layer = 0, uv = 0;
  for (size_t i = 0; i < faces.size(); ++i) {
    objFACE& f = n->faces[i];
    const FaceSpec& s = faces[i];
    n->faceNormals[i] = r3dV{0.0f, 1.0f, 0.0f};
    f.vertexCount = uint8_t(s.corners.size());
    f.layerCount = f.infoCount = uint8_t(s.roles.size());
    f.material = s.material;
    f.vertices = n->faceVertexPool + at;
    f.textures = n->texturePool + layer;
    f.roles = n->rolePool + layer;
    f.uvs = n->faceUvPool + uv;
    for (size_t j = 0; j < s.corners.size(); ++j) {
      f.vertices[j] = s.corners[j];
      for (size_t l = 0; l < s.roles.size(); ++l)
        f.uvs[j * s.roles.size() + l] = uint16_t((l % 3) * size_t(vertexCount) + s.corners[j]);
    }
    for (size_t l = 0; l < s.roles.size(); ++l) {
      f.textures[l] = &gTextures[l];
      f.roles[l] = s.roles[l];
    }
    at += s.corners.size();
    layer += s.roles.size();
    uv += s.corners.size() * s.roles.size();
  }
  EXPECT_TRUE(objBuildRenderPackets(n, 0));
  EXPECT_TRUE(objBuildShaderList(n));
  return n;
}

// n triangles (0, 1, 2) of one material each with the given layers.
objINSTANCE* makeTriangles(const char* name, int32_t count, std::vector<int32_t> roles = {}) {
  std::vector<FaceSpec> faces;
  for (int32_t i = 0; i < count; ++i) faces.push_back({{0, 1, 2}, uint32_t(i), roles});
  return makeMesh(name, 3, faces);
}

class ObjMng : public d3d8test::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    ASSERT_TRUE(d3d8rObjMngInit());
  }
  void TearDown() override {
    for (objINSTANCE* o : objects_) {
      _d3d8rObjReleaseCB(o);
      objDestroy(o);
    }
    d3d8rObjMngTermHw();
    d3d8rObjMngTerm();
    DriverTest::TearDown();
  }
  // Opens the fake device with the given render options.
  void openWith(uint32_t options = 0) {
    ASSERT_EQ(open(RHW_REQ_WINDOW | options), 1);
    ASSERT_TRUE(_d3d8rObjMngInitHW());
  }
  objINSTANCE* keep(objINSTANCE* o) {
    objects_.push_back(o);
    return o;
  }
  bool errorLogged(const std::string& text) const { return errors.has(text); }
  // The bytes of a prepared pool's vertex range.
  std::vector<uint8_t> vertexBytes(const d3d8rPREPAREPOOL* p) {
    uint8_t* data = nullptr;
    const uint32_t size = p->format->size;
    EXPECT_EQ(
        p->vb->Lock(uint32_t(p->baseVertex) * size, uint32_t(p->vertexCount) * size, &data, GFX8_LOCK_READONLY),
        GFX8_OK);
    std::vector<uint8_t> out(data, data + size_t(p->vertexCount) * size);
    p->vb->Unlock();
    return out;
  }
  std::vector<uint16_t> indexWords(const d3d8rPREPAREPOOL* p) {
    uint8_t* data = nullptr;
    EXPECT_EQ(p->ib->Lock(uint32_t(p->firstIndex) * 2, uint32_t(p->indexCount) * 2, &data, GFX8_LOCK_READONLY),
              GFX8_OK);
    std::vector<uint16_t> out(size_t(p->indexCount));
    std::memcpy(out.data(), data, out.size() * 2);
    p->ib->Unlock();
    return out;
  }
  d3d8test::ErrorChannel errors;

 private:
  std::vector<objINSTANCE*> objects_;
};

float floatAt(const std::vector<uint8_t>& b, size_t offset) {
  float f;
  std::memcpy(&f, b.data() + offset, 4);
  return f;
}

uint32_t wordAt(const std::vector<uint8_t>& b, size_t offset) {
  uint32_t w;
  std::memcpy(&w, b.data() + offset, 4);
  return w;
}

TEST(ObjMngFormats, TableMatchesTheDeviceFormats) {
  struct Case {
    int32_t index;
    uint32_t size, sets;
    bool normal;
    int32_t set3;  // coordinate set of three floats, -1 none
  };
  const Case cases[] = {
      {1, 16, 0, false, -1}, {2, 40, 1, true, 0},   {3, 24, 1, false, -1}, {4, 32, 2, false, -1},
      {5, 40, 3, false, -1}, {6, 48, 4, false, -1}, {7, 48, 2, true, 1},   {8, 56, 3, true, 2},
      {9, 64, 4, true, 3},   {10, 28, 0, true, -1}, {11, 36, 1, true, -1}, {12, 44, 2, true, -1},
      {13, 52, 3, true, -1}, {14, 60, 4, true, -1},
  };
  for (const Case& c : cases) {
    const d3d8rVFORMAT* f = d3d8rGetVertexFormat(c.index);
    ASSERT_NE(f, nullptr) << c.index;
    EXPECT_EQ(f->index, c.index);
    EXPECT_EQ(f->size, c.size) << c.index;
    EXPECT_EQ(gfx8FvfStride(f->fvf), c.size) << c.index;
    EXPECT_EQ(gfx8FvfTexCount(f->fvf), c.sets) << c.index;
    EXPECT_EQ((f->fvf & GFX8_FVF_NORMAL) != 0, c.normal) << c.index;
    EXPECT_EQ(f->normal, c.normal) << c.index;
    for (uint32_t s = 0; s < c.sets; ++s)
      EXPECT_EQ(gfx8FvfTexSize(f->fvf, s), int32_t(s) == c.set3 ? 3u : 2u) << c.index << " set " << s;
    EXPECT_EQ(f->check, nullptr) << c.index;
  }
  const d3d8rVFORMAT* special = d3d8rGetVertexFormat(15);
  ASSERT_NE(special, nullptr);
  EXPECT_EQ(special->size, 44u);
  EXPECT_EQ(special->fvf, 0u);
  ASSERT_NE(special->check, nullptr);
  EXPECT_EQ(d3d8rGetVertexFormat(0), nullptr);
  EXPECT_EQ(d3d8rGetVertexFormat(16), nullptr);
}

TEST(ObjMngFormats, EachFormatFillsItsFace) {
  // A quad on vertices 4, 5, 6, 7 of 8, with four texture layers: written as
  // its two triangles (4, 5, 6) and (4, 6, 7).
  objINSTANCE* o = makeMesh("fill", 8, {{{4, 5, 6, 7}, 0, {BAS1, BAS2, BAS3, BAS4}}});
  o->faceNormals[0] = r3dV{0.0f, 0.0f, 1.0f};  // along the vertex normals, which format 15 then keeps
  const uint32_t corners[] = {4, 5, 6, 4, 6, 7};
  for (int32_t index = 1; index <= 15; ++index) {
    const d3d8rVFORMAT* f = d3d8rGetVertexFormat(index);
    std::vector<uint8_t> b(size_t(f->size) * 7, 0xEE);
    ASSERT_EQ(f->fillFace(o, 0, b.data(), D3D8R_CHG_ALL), 6) << index;
    for (size_t r = size_t(f->size) * 6; r < b.size(); ++r) EXPECT_EQ(b[r], 0xEE) << index << " byte " << r;
    for (uint32_t j = 0; j < 6; ++j) {
      const size_t at = size_t(j) * f->size;
      const uint32_t v = corners[j];
      EXPECT_EQ(floatAt(b, at), float(v)) << index;
      EXPECT_EQ(floatAt(b, at + 4), float(2 * v)) << index;
      EXPECT_EQ(floatAt(b, at + 8), float(3 * v)) << index;
      size_t next = at + 12;
      if (f->normal) {
        EXPECT_EQ(floatAt(b, next + 8), 1.0f) << index;  // the vertex normal (0, 0, 1)
        next += 12;
      }
      EXPECT_EQ(wordAt(b, next), 0xFF000000u | v) << index;
      next += 4;
      for (int32_t k = 0; k < f->pairs; ++k) {
        const float u = float((k % 3) * 8 + int32_t(v));
        EXPECT_EQ(floatAt(b, next + 8 * size_t(k)), u) << index << " pair " << k;
        EXPECT_EQ(floatAt(b, next + 8 * size_t(k) + 4), 1000.0f + u) << index << " pair " << k;
      }
      const size_t written = next + 8 * size_t(f->pairs);
      for (size_t r = written; r < at + f->size; ++r) EXPECT_EQ(b[r], 0xEE) << index << " byte " << r;
    }
  }
  objDestroy(o);
}

TEST(ObjMngFormats, FillsWriteOnlyTheChangedParts) {
  objINSTANCE* o = makeMesh("mask", 3, {{{0, 1, 2}, 0, {BAS1}}});
  const d3d8rVFORMAT* f = d3d8rGetVertexFormat(11);  // position, normal, colour, one pair
  std::vector<uint8_t> b(size_t(f->size) * 3, 0xEE);
  f->fillFace(o, 0, b.data(), D3D8R_CHG_COLOURS);
  EXPECT_EQ(b[0], 0xEE);                  // position untouched
  EXPECT_EQ(b[12], 0xEE);                 // normal untouched
  EXPECT_EQ(wordAt(b, 24), 0xFF000000u);  // vertex 0's colour
  EXPECT_EQ(b[28], 0xEE);                 // coordinates untouched
  objDestroy(o);
}

TEST(ObjMngFormats, VertexFillsTakeTheirCoordinateBlocks) {
  objINSTANCE* o = makeMesh("blocks", 4, {{{0, 1, 2}, 0, {}}});
  // Blocks of the 2D sets each vertex fill writes, set 0 first.
  struct Case {
    int32_t index;
    std::vector<int32_t> blocks;
  };
  const Case cases[] = {{1, {}},        {2, {}},  {3, {0}},    {4, {0, 2}},
                        {5, {0, 2, 1}}, {7, {0}}, {8, {0, 1}}, {9, {0, 2, 1}}};
  for (const Case& c : cases) {
    const d3d8rVFORMAT* f = d3d8rGetVertexFormat(c.index);
    ASSERT_NE(f->fillVertex, nullptr) << c.index;
    std::vector<uint8_t> b(size_t(f->size) * 2, 0xEE);
    ASSERT_EQ(f->fillVertex(o, 2, 2, b.data(), D3D8R_CHG_ALL), 2);
    for (int32_t j = 0; j < 2; ++j) {
      const size_t at = size_t(j) * f->size;
      const int32_t v = 2 + j;
      EXPECT_EQ(floatAt(b, at + 4), float(2 * v)) << c.index;
      const size_t colour = at + 12 + (f->normal ? 12 : 0);
      if (f->normal) {
        EXPECT_EQ(b[at + 12], 0xEE) << c.index;  // vertex fills write no normal
      }
      EXPECT_EQ(wordAt(b, colour), 0xFF000000u | uint32_t(v)) << c.index;
      for (size_t k = 0; k < c.blocks.size(); ++k)
        EXPECT_EQ(floatAt(b, colour + 4 + 8 * k), float(c.blocks[k] * 4 + v)) << c.index << " set " << k;
    }
  }
  for (int32_t index : {6, 10, 11, 12, 13, 14, 15}) EXPECT_EQ(d3d8rGetVertexFormat(index)->fillVertex, nullptr);
  objDestroy(o);
}

TEST(ObjMngFormats, SpecialFormatTurnsAwayNormalsFarFromTheFace) {
  objINSTANCE* o = makeMesh("smooth", 3, {{{0, 1, 2}, 0, {BAS1}}});
  o->faceNormals[0] = r3dV{0.0f, 0.0f, 1.0f};
  o->vertexNormals[1] = r3dV{0.0f, 1.0f, 0.0f};  // 90 degrees away: the face normal instead
  r3dMSetRotY(&o->world, 90.0f);                 // the face normal is in world space
  const d3d8rVFORMAT* f = d3d8rGetVertexFormat(15);
  std::vector<uint8_t> b(size_t(f->size) * 3);
  f->fillFace(o, 0, b.data(), D3D8R_CHG_ALL);
  r3dV faceLocal, expect;
  r3dM inv;
  ASSERT_TRUE(r3dMInverse(&o->world, &inv));
  faceLocal = o->faceNormals[0];
  r3dMTransformDir(&faceLocal, &expect, &inv);
  EXPECT_NEAR(floatAt(b, f->size + 12), expect.x, 1e-5);
  EXPECT_NEAR(floatAt(b, f->size + 16), expect.y, 1e-5);
  EXPECT_NEAR(floatAt(b, f->size + 20), expect.z, 1e-5);
  // Vertex 0's normal (0, 0, 1) turned by the world matrix is (1, 0, 0): also
  // 90 degrees from the face, so it is replaced too; straighten the world.
  o->world = r3dMIdentity;
  f->fillFace(o, 0, b.data(), D3D8R_CHG_ALL);
  EXPECT_EQ(floatAt(b, 12 + 8), 1.0f);            // vertex 0 keeps its own normal
  EXPECT_EQ(floatAt(b, f->size + 12 + 8), 1.0f);  // vertex 1 gets the face normal
  EXPECT_EQ(floatAt(b, f->size + 12 + 4), 0.0f);
  EXPECT_EQ(f->check(o), 0);
  objDestroy(o);
}

TEST_F(ObjMng, ShaderTexturesChooseTheFormat) {
  openWith(RHW_OPT_ENVMAPS);
  struct Case {
    std::vector<int32_t> roles;
    uint32_t flags, renderFlags;
    int32_t format;
  };
  const uint32_t lit = D3D8R_OBJ_LIT, env = D3D8R_OBJ_ENVMAP;
  const Case cases[] = {
      {{}, 0, 0, 1},
      {{BAS1}, 0, 0, 3},
      {{BAS1, LM}, 0, 0, 4},
      {{BAS1, BAS2, ALP1}, 0, 0, 5},
      {{BAS1, BAS2, ALP1, LM}, 0, 0, 6},
      {{}, lit, 0, 10},
      {{BAS1, BAS2, ALP1}, lit, 0, 13},
      {{BAS1, BAS2, ALP1, LM}, lit, 0, 14},
      {{}, env, 0, 2},
      {{BAS1}, env | lit, 0, 7},
      {{BAS1, LM}, env, 0, 8},
      {{BAS1, BAS2, ALP1}, env, 0, 9},
      {{BAS1}, 0, D3D8R_RF_ENVDETAIL, 15},
      {{7}, 0, 0, 1},  // no role: not counted
  };
  for (const Case& c : cases) {
    objINSTANCE* o = keep(makeMesh("choose", 3, {{{0, 1, 2}, 0, c.roles}}));
    o->flags |= c.flags;
    o->renderFlags |= c.renderFlags;
    EXPECT_EQ(_d3d8rVBFindVertexFormat(o, 0), c.format) << c.roles.size() << " textures, flags " << c.flags;
  }
  EXPECT_TRUE(errors.lines.empty());
}

TEST_F(ObjMng, TooManyTexturesAreReportedWithTheFormatTaken) {
  openWith(RHW_OPT_ENVMAPS);
  objINSTANCE* env = keep(makeMesh("shiny", 3, {{{0, 1, 2}, 0, {BAS1, BAS2, ALP1, LM}}}));
  env->flags |= D3D8R_OBJ_ENVMAP;
  EXPECT_EQ(_d3d8rVBFindVertexFormat(env, 0), 9);
  EXPECT_TRUE(
      errorLogged("_d3d8rVBFindVertexFormat: ERROR: \"shiny\": Can't assign more, than 3 textures on "
                  "matShader with EMAP'om\n"));
  objINSTANCE* many = keep(makeMesh("many", 3, {{{0, 1, 2}, 0, {BAS1, BAS2, BAS3, BAS4, LM}}}));
  EXPECT_EQ(_d3d8rVBFindVertexFormat(many, 0), 6);
  EXPECT_TRUE(
      errorLogged("_d3d8rVBFindVertexFormat: ERROR: \"many\": Can't assign more, than 4 textures (3, in "
                  "case with EMAP'om) on matShader\n"));
}

TEST_F(ObjMng, EnvironmentFlagCountsOnlyWithEnvironmentMapsOn) {
  openWith();
  objINSTANCE* o = keep(makeMesh("dull", 3, {{{0, 1, 2}, 0, {BAS1}}}));
  o->flags |= D3D8R_OBJ_ENVMAP;
  EXPECT_EQ(_d3d8rVBFindVertexFormat(o, 0), 3);
}

TEST_F(ObjMng, ObjectFormatIsTheLargestOfItsShaders) {
  openWith();
  objINSTANCE* o = keep(makeMesh("two", 3, {{{0, 1, 2}, 0, {BAS1}}, {{0, 2, 1}, 1, {BAS1, BAS2, ALP1}}}));
  ASSERT_EQ(o->shaderCount, 2);
  EXPECT_EQ(_d3d8rObjFindVertexFormat(o), 5);
  o->flags |= D3D8R_OBJ_LIT;
  EXPECT_EQ(_d3d8rObjFindVertexFormat(o), 13);
  ASSERT_EQ(_d3d8rObjUpdateCB(o, D3D8R_CHG_ALL), 1);
  const d3d8rPREPAREPOOL* p = d3d8rObjGetPrepared(o);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->format->index, 13);
  EXPECT_EQ(p->kind, D3D8R_KIND_LIT);
  EXPECT_EQ(p->shaders[0].format, 11);
  EXPECT_EQ(p->shaders[1].format, 13);
}

TEST_F(ObjMng, FacesFillThePoolShaderByShader) {
  openWith();
  // Two shaders: two triangles of material 0, then a quad of material 1.
  objINSTANCE* o =
      keep(makeMesh("faces", 6, {{{0, 1, 2}, 0, {BAS1}}, {{3, 4, 5}, 0, {BAS1}}, {{5, 4, 3, 0}, 1, {BAS1}}}));
  ASSERT_EQ(o->shaderCount, 2);
  ASSERT_EQ(_d3d8rObjUpdateCB(o, D3D8R_CHG_ALL), 1);
  const d3d8rPREPAREPOOL* p = d3d8rObjGetPrepared(o);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ib, nullptr);
  EXPECT_EQ(p->vertexCount, 12);
  EXPECT_EQ(p->primitive, D3D8R_PRIM_FANS);  // a quad among the faces
  EXPECT_EQ(p->shaders[0].first, p->baseVertex);
  EXPECT_EQ(p->shaders[0].count, 6);
  EXPECT_EQ(p->shaders[1].first, p->baseVertex + 6);
  EXPECT_EQ(p->shaders[1].count, 6);  // the quad's two triangles
  const std::vector<uint8_t> b = vertexBytes(p);
  const uint16_t order[] = {0, 1, 2, 3, 4, 5, 5, 4, 3, 5, 3, 0};
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(floatAt(b, i * p->format->size), float(order[i])) << i;
  gfx8BufferDesc d{};
  p->vb->GetDesc(&d);
  EXPECT_EQ(d.pool, uint32_t(GFX8_POOL_MANAGED));
  EXPECT_EQ(d.usage, GFX8_USAGE_WRITEONLY);
  EXPECT_EQ(d.fvf, p->format->fvf);

  objINSTANCE* list = keep(makeTriangles("list", 2, {BAS1}));
  ASSERT_EQ(_d3d8rObjUpdateCB(list, D3D8R_CHG_ALL), 1);
  EXPECT_EQ(d3d8rObjGetPrepared(list)->primitive, D3D8R_PRIM_LIST);
}

TEST_F(ObjMng, IndexedObjectsTakeFaceCornersFrontAndBack) {
  openWith();
  objINSTANCE* o = keep(
      makeMesh("indexed", 8, {{{1, 2, 3}, 0, {BAS1}}, {{4, 5, 6, 7}, 0, {BAS1}}, {{0, 1, 2, 3, 4}, 1, {BAS1}}}));
  o->renderFlags |= D3D8R_RF_INDEXED;
  ASSERT_EQ(_d3d8rObjUpdateCB(o, D3D8R_CHG_ALL), 1);
  const d3d8rPREPAREPOOL* p = d3d8rObjGetPrepared(o);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->ib, nullptr);
  EXPECT_EQ(p->vertexCount, 8);
  EXPECT_EQ(p->indexCount, 12);
  EXPECT_EQ(indexWords(p), (std::vector<uint16_t>{1, 2, 3, 4, 5, 7, 6, 0, 1, 4, 2, 3}));
  EXPECT_EQ(p->shaders[0].first, p->firstIndex);
  EXPECT_EQ(p->shaders[0].count, 7);
  EXPECT_EQ(p->shaders[1].first, p->firstIndex + 7);
  EXPECT_EQ(p->shaders[1].count, 5);
  // All vertices at once, coordinates from block 0.
  const std::vector<uint8_t> b = vertexBytes(p);
  EXPECT_EQ(floatAt(b, 5 * size_t(p->format->size)), 5.0f);
  EXPECT_EQ(floatAt(b, 5 * size_t(p->format->size) + 16), 5.0f);

  objINSTANCE* lit = keep(makeTriangles("litIndexed", 1, {BAS1}));
  lit->renderFlags |= D3D8R_RF_INDEXED;
  lit->flags |= D3D8R_OBJ_LIT;
  EXPECT_EQ(_d3d8rObjUpdateCB(lit, D3D8R_CHG_ALL), 0);
  EXPECT_TRUE(errorLogged("_d3d8rObjUpdateCB_IB: ERROR: fillVertCB for vertex do not found\n"));
  EXPECT_EQ(lit->driverData, nullptr);
}

TEST_F(ObjMng, SharedGeometryKeepsItsBuffersUntilTheLastRelease) {
  openWith();
  objINSTANCE* a = keep(makeTriangles("a", 2, {BAS1}));
  objINSTANCE* b = keep(makeTriangles("b", 2, {BAS1}));
  objINSTANCE* other = keep(makeTriangles("other", 3, {BAS1}));
  ASSERT_EQ(_d3d8rObjUpdateCB(a, D3D8R_CHG_ALL), 1);
  EXPECT_EQ(_d3d8rObjShareCB(a, other, 1), 0);  // face counts differ
  EXPECT_EQ(_d3d8rObjShareCB(b, a, 1), 0);      // the source has nothing prepared
  EXPECT_EQ(_d3d8rObjShareCB(a, b, 0), 1);      // could share; nothing done
  EXPECT_EQ(b->driverData, nullptr);
  ASSERT_EQ(_d3d8rObjShareCB(a, b, 1), 1);
  EXPECT_EQ(b->driverData, a->driverData);
  EXPECT_EQ(d3d8rObjGetPrepared(b), d3d8rObjGetPrepared(a));

  d3d8rOBJSTATS s{};
  _d3d8rObjReleaseCB(a);
  EXPECT_EQ(a->driverData, nullptr);
  d3d8rObjGetStats(&s);
  EXPECT_EQ(s.vertexBuffers, 1);
  EXPECT_EQ(s.poolsInUse, 1);
  EXPECT_NE(d3d8rObjGetPrepared(b), nullptr);
  _d3d8rObjReleaseCB(b);
  d3d8rObjGetStats(&s);
  EXPECT_EQ(s.vertexBuffers, 0);
  EXPECT_EQ(s.poolsInUse, 0);
  EXPECT_EQ(s.allocatedBytes, 0);
  EXPECT_EQ(s.usedBytes, 0);
}

// Faces drawn without indices: every face is written as the triangles of
// its fan, so the faces of a shader go as one list (the same triangles in the
// same order); a shader's runs never reach into the next shader. The runs are
// written with the vertices, so an edited face is drawn as the buffer now
// holds it, and a face too small to draw does not shift the faces after it.
TEST_F(ObjMng, FanFacesDrawAsRunsThatFollowTheBuffer) {
  openWith();
  objINSTANCE* o = keep(makeMesh("runs", 8,
                                 {{{0, 1, 2}, 0, {BAS1}},
                                  {{1, 2, 3}, 0, {BAS1}},
                                  {{2, 3, 4, 5}, 0, {BAS1}},
                                  {{3, 4, 5}, 0, {BAS1}},
                                  {{4, 5, 6, 7, 0}, 0, {BAS1}},
                                  {{5, 6, 7}, 0, {BAS1}},
                                  {{6, 7, 0}, 0, {BAS1}},
                                  {{7, 0, 1}, 1, {BAS1}}}));
  ASSERT_EQ(o->shaderCount, 2);
  struct Run {
    uint32_t type, first, primitives;  // first: vertices into the object's range
    uint16_t corner;                   // the first corner of the run's first face
  };
  constexpr uint32_t L = GFX8_PT_TRIANGLELIST;
  auto drawn = [&](int32_t shader, const std::vector<Run>& want) {
    SCOPED_TRACE(shader);
    const d3d8rPREPAREPOOL* p = d3d8rObjGetPrepared(o);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->primitive, D3D8R_PRIM_FANS);
    const std::vector<uint8_t> bytes = vertexBytes(p);
    ASSERT_TRUE(_d3d8rSetObjectStreams(o));
    gfx8FakeRecord* rec = gfx8FakeRecordOf(device());
    ASSERT_NE(rec, nullptr);
    const size_t before = rec->draws.size();
    uint32_t triangles = 0, polygons = 0, trianglesAfter = 0;
    d3d8rGetStats(&triangles, &polygons);
    EXPECT_EQ(_d3d8rDrawShaderPrims(o, shader), 1);
    ASSERT_EQ(rec->draws.size() - before, want.size());
    uint32_t sum = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      const gfx8FakeDraw& d = rec->draws[before + i];
      EXPECT_EQ(d.type, want[i].type) << i;
      EXPECT_FALSE(d.indexed);
      EXPECT_EQ(d.first, uint32_t(p->baseVertex) + want[i].first) << i;
      EXPECT_EQ(d.vertices, 3 * want[i].primitives) << i;
      // Vertex v of the fill sits at x = v.
      EXPECT_EQ(floatAt(bytes, size_t(want[i].first) * p->format->size), float(want[i].corner)) << i;
      sum += want[i].primitives;
    }
    d3d8rGetStats(&trianglesAfter, &polygons);
    EXPECT_EQ(trianglesAfter - triangles, sum);
  };
  ASSERT_EQ(_d3d8rObjUpdateCB(o, D3D8R_CHG_ALL), 1);
  // Corners 3 + 3 + 4 + 3 + 5 + 3 + 3 of shader 0, triangles 1 + 1 + 2 + 1 +
  // 3 + 1 + 1; then 3 corners of shader 1.
  drawn(0, {{L, 0, 10, 0}});
  drawn(1, {{L, 30, 1, 7}});

  // The quad becomes a triangle (2, 3, 4) and the pentagon a quad: the
  // update writes the faces again in the same range and the runs with them.
  o->faces[2].vertexCount = 3;
  o->faces[4].vertexCount = 4;
  ASSERT_EQ(_d3d8rObjUpdateCB(o, D3D8R_CHG_POSITIONS), 1);
  drawn(0, {{L, 0, 8, 0}});
  drawn(1, {{L, 24, 1, 7}});

  // A face of two corners is written but not drawn; the faces after it are
  // drawn from where they were written.
  o->faces[1].vertexCount = 2;
  ASSERT_EQ(_d3d8rObjUpdateCB(o, D3D8R_CHG_POSITIONS), 1);
  drawn(0, {{L, 0, 1, 0}, {L, 5, 6, 2}});
  drawn(1, {{L, 23, 1, 7}});

  // Back to faces that all draw: one list again, 1 + 1 + 1 + 1 + 2 + 1 + 1
  // triangles. The last shader's only face shrinks to two corners: nothing
  // of it is drawn.
  o->faces[1].vertexCount = 3;
  o->faces[7].vertexCount = 2;
  ASSERT_EQ(_d3d8rObjUpdateCB(o, D3D8R_CHG_POSITIONS), 1);
  drawn(0, {{L, 0, 8, 0}});
  drawn(1, {});
}

// Faces whose triangles would pass what any device buffer holds (256 MB of
// the smallest format: 16M vertices) are refused with a message.
TEST_F(ObjMng, ObjectsTooLargeForABufferAreRefused) {
  openWith();
  std::vector<uint16_t> fan(255);
  for (size_t j = 0; j < fan.size(); ++j) fan[j] = uint16_t(j);
  // 22200 faces of 255 corners: 5,661,000 corners, 22200 x 759 = 16,849,800 vertices as triangles.
  const std::vector<FaceSpec> faces(22200, FaceSpec{fan, 0, {}});
  objINSTANCE* o = keep(makeMesh("huge", 255, faces));
  EXPECT_EQ(_d3d8rObjUpdateCB(o, D3D8R_CHG_ALL), 0);
  EXPECT_EQ(d3d8rObjGetPrepared(o), nullptr);
  EXPECT_TRUE(errorLogged("_d3d8rObjUpdateCB_VB: ERROR: object \"huge\" has too many vertices (16849800)\n"));
}

TEST_F(ObjMng, ChangesThatOutgrowThePoolRefillIt) {
  openWith();
  objINSTANCE* o = keep(makeTriangles("grow", 1, {BAS1}));
  ASSERT_EQ(_d3d8rObjUpdateCB(o, D3D8R_CHG_ALL), 1);
  const gfx8VertexBuffer* first = d3d8rObjGetPrepared(o)->vb;
  ASSERT_EQ(_d3d8rObjUpdateCB(o, D3D8R_CHG_COLOURS), 1);  // fits: same buffer, only colours
  EXPECT_EQ(d3d8rObjGetPrepared(o)->vb, first);
  o->flags |= D3D8R_OBJ_LIT;  // the kind changes: a new range in a lit format
  ASSERT_EQ(_d3d8rObjUpdateCB(o, D3D8R_CHG_COLOURS), 1);
  const d3d8rPREPAREPOOL* p = d3d8rObjGetPrepared(o);
  EXPECT_EQ(p->format->index, 11);
  EXPECT_FLOAT_EQ(floatAt(vertexBytes(p), 4), 0.0f);  // a new range is filled whole
  EXPECT_EQ(floatAt(vertexBytes(p), 36 + 0), 1.0f);
  d3d8rOBJSTATS s{};
  d3d8rObjGetStats(&s);
  EXPECT_EQ(s.vertexBuffers, 1);
  EXPECT_EQ(s.poolsInUse, 1);
}

TEST_F(ObjMng, PoolHoldsFiftyShadersAndRefusesMore) {
  openWith();
  auto shaders = [](int32_t n) {
    std::vector<FaceSpec> faces;
    for (int32_t i = 0; i < n; ++i) faces.push_back({{0, 1, 2}, uint32_t(i), {BAS1}});
    return faces;
  };
  objINSTANCE* fifty = keep(makeMesh("fifty", 3, shaders(D3D8R_POOL_SHADERS)));
  EXPECT_EQ(_d3d8rObjUpdateCB(fifty, D3D8R_CHG_ALL), 1);
  EXPECT_EQ(d3d8rObjGetPrepared(fifty)->shaders[49].count, 3);
  objINSTANCE* more = keep(makeMesh("more", 3, shaders(D3D8R_POOL_SHADERS + 1)));
  ASSERT_EQ(more->shaderCount, 51);
  EXPECT_EQ(_d3d8rObjUpdateCB(more, D3D8R_CHG_ALL), 0);
  EXPECT_EQ(more->driverData, nullptr);
  EXPECT_TRUE(errorLogged("_d3d8rObjUpdateCB_VB: ERROR: \"more\" has 51 shaders, a pool holds 50\n"));
  d3d8rOBJSTATS s{};
  d3d8rObjGetStats(&s);
  EXPECT_EQ(s.poolsInUse, 1);
}

TEST_F(ObjMng, The5001stObjectFindsNoPool) {
  openWith();
  std::vector<objINSTANCE*> made;
  for (int32_t i = 0; i < D3D8R_POOLS; ++i) {
    made.push_back(keep(makeTriangles("many", 1)));
    ASSERT_EQ(_d3d8rObjUpdateCB(made.back(), D3D8R_CHG_ALL), 1) << i;
  }
  objINSTANCE* last = keep(makeTriangles("last", 1));
  EXPECT_EQ(_d3d8rObjUpdateCB(last, D3D8R_CHG_ALL), 0);
  EXPECT_TRUE(errorLogged("ERROR: _d3d8rObjUpdateCB_VB: Can't find free buffer to allocate\n"));
  EXPECT_EQ(last->driverData, nullptr);
  _d3d8rObjReleaseCB(made[1234]);
  EXPECT_EQ(_d3d8rObjUpdateCB(last, D3D8R_CHG_ALL), 1);
}

TEST_F(ObjMng, ReleasedBuffersAreFilledAgainOnTheNextUpdate) {
  openWith();
  objINSTANCE* o = keep(makeTriangles("again", 1, {BAS1}));
  ASSERT_EQ(_d3d8rObjUpdateCB(o, D3D8R_CHG_ALL), 1);
  d3d8rReleaseBuffers();
  EXPECT_EQ(d3d8rObjGetPrepared(o), nullptr);
  d3d8rOBJSTATS s{};
  d3d8rObjGetStats(&s);
  EXPECT_EQ(s.vertexBuffers, 0);
  ASSERT_EQ(_d3d8rObjUpdateCB(o, D3D8R_CHG_COLOURS), 1);  // a new range: filled whole
  const d3d8rPREPAREPOOL* p = d3d8rObjGetPrepared(o);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(floatAt(vertexBytes(p), p->format->size), 1.0f);

  d3d8rObjMngTermHw();
  EXPECT_EQ(d3d8rObjGetPrepared(o), nullptr);
  d3d8rObjGetStats(&s);
  EXPECT_EQ(s.vertexBuffers, 0);
  EXPECT_EQ(s.poolsInUse, 1);  // still the object's, to be filled on a new device
  EXPECT_TRUE(logged("In d3d8rObjMngTermHw()\n"));
}

TEST_F(ObjMng, BatchesCountFromOne) {
  d3d8rOBJSTATS s{};
  d3d8rObjGetStats(&s);
  const int32_t start = s.batch;
  _d3d8rObjBatchCB(0);
  d3d8rObjGetStats(&s);
  EXPECT_EQ(s.batch, start + 1);
  EXPECT_EQ(s.batchMode, 1);
  _d3d8rObjBatchCB(1);
  d3d8rObjGetStats(&s);
  EXPECT_EQ(s.batchMode, 0);
  EXPECT_EQ(s.batch, start + 1);
}

TEST_F(ObjMng, ShaderNoticesAnswerForKnownCodes) {
  openWith();
  objINSTANCE* o = keep(makeTriangles("notice", 1, {BAS1}));
  EXPECT_EQ(_d3d8rShaderCB(2, o, -1), 1);
  EXPECT_EQ(_d3d8rShaderCB(0, o, -1), 1);
  EXPECT_EQ(_d3d8rShaderCB(3, o, 0), 1);
  EXPECT_EQ(_d3d8rShaderCB(4, o, 0), 0);
}

TEST_F(ObjMng, ReselectionMarksTheObjectWhenItsFormatChanged) {
  openWith();
  objINSTANCE* o = keep(makeTriangles("reselect", 1, {BAS1}));
  ASSERT_EQ(_d3d8rObjUpdateCB(o, D3D8R_CHG_ALL), 1);
  ASSERT_EQ(_d3d8rShaderCB(1, o, -1), 1);
  EXPECT_NE(o->shaders[0].driver, nullptr);
  EXPECT_EQ(o->changeMask & D3D8R_CHG_RESELECTED, 0u);  // still format 3
  o->flags |= D3D8R_OBJ_LIT;
  ASSERT_EQ(_d3d8rShaderCB(1, o, -1), 1);
  EXPECT_EQ(o->changeMask & D3D8R_CHG_RESELECTED, D3D8R_CHG_RESELECTED);
  EXPECT_TRUE(o->flags & OBJ_CHANGED);
  ASSERT_EQ(_d3d8rObjUpdateCB(o, o->changeMask), 1);  // prepared again, in the lit format
  EXPECT_EQ(d3d8rObjGetPrepared(o)->format->index, 11);
  EXPECT_EQ(_d3d8rShaderCB(3, o, -1), 1);
  EXPECT_EQ(o->shaders[0].driver, nullptr);
}

TEST_F(ObjMng, ObjectsWithoutGeometryAreNotPrepared) {
  openWith();
  objINSTANCE* empty = keep(objCreate());
  EXPECT_EQ(_d3d8rObjUpdateCB(empty, D3D8R_CHG_ALL), 0);
  EXPECT_EQ(empty->driverData, nullptr);
}

}  // namespace
