// Prototypes, textures and the game's model database over trees built in
// code: a prototype converted once per name, a missing model without
// textures, the texture flags, kind and mode words of texture nodes, the
// texture failure codes through the stub library, the database stage and its
// header-text reader, the mesh conversion hook and the removal of detail
// textures.
#include "game/proto/gm_proto_local.h"

#include "core/dataio/tio.h"
#include "core/framework/vekapp.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "engine/mod2/mod2.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "platform/win/winmodule.h"
#include "testing/chunkbytes.h"
#include "testing/framework.h"
#include "testing/qvtest.h"
#include "testing/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using drovak::testing::ChunkBytes;

// ---- trees built in code ---------------------------------------------------

template <class T>
T* as(modOBJECT* node) {
  // The cast checks nothing, so the caller must ask for the struct that fits the node's kind.
  return reinterpret_cast<T*>(node);
}

// A null parent leaves the node as the root of its own tree; the test must then destroy that root
// or make it the database root.
modOBJECT* child(modOBJECT* parent, uint32_t kind, const char* name, int32_t id = 0) {
  modOBJECT* n = modCreate(kind);
  modSetName(n, name);
  n->id = id;
  if (parent) modAttach(n, parent);
  return n;
}

// A mesh of one triangle whose layers name the given texture IDs.
modOBJECT* mesh(modOBJECT* parent, const char* name, int32_t id, const std::vector<int32_t>& texRefs = {}) {
  modOBJECT* n = child(parent, MOD_MESH, name, id);
  n->exState |= MOD_MESH_STX_PRISM | MOD_MESH_STX_SPHERE;
  auto* m = as<modMESH>(n);
  // The bounds are written by hand and must agree with the vertices below. The triangle lies flat
  // at y = 0, so the prism's three points are the x and z of its corners. The sphere sits at the
  // centre of the unit box, and its radius of 0.9 covers the half diagonal of about 0.87.
  m->box = {0, 0, 0, 1, 1, 1};
  m->prism.count = 3;
  m->prism.c[0] = {0, 0};
  m->prism.c[1] = {1, 0};
  m->prism.c[2] = {1, 1};
  m->prism.ymax = 1;
  m->sphere = {{0.5f, 0.5f, 0.5f}, 0.9f};
  m->vertCount = 3;
  // Only vertices 1 and 2 are written; vertex 0 relies on the zeroed block to lie at the origin.
  // The index list further down leaves its first entry out in the same way.
  m->verts = static_cast<r3dV*>(vekCalloc(3, sizeof(r3dV)));
  m->verts[1] = {1, 0, 0};
  m->verts[2] = {1, 0, 1};
  m->uvCount = 3;
  m->uvs = static_cast<r2dV*>(vekCalloc(3, sizeof(r2dV)));
  m->faceCount = 1;
  m->faces = static_cast<modFACE*>(vekCalloc(1, sizeof(modFACE)));
  modFACE& f = m->faces[0];
  f.cornerCount = 3;
  f.vertIndex = static_cast<uint32_t*>(vekCalloc(3, sizeof(uint32_t)));
  f.vertIndex[1] = 1;
  f.vertIndex[2] = 2;
  f.normal = {0, 1, 0};
  f.tag = -1;
  f.infoCount = static_cast<int32_t>(texRefs.size());
  // One entry more than there are layers, so that a mesh without textures still asks for a block
  // of non-zero size.
  f.info = static_cast<modINFOTYPE*>(vekCalloc(texRefs.size() + 1, sizeof(modINFOTYPE)));
  for (size_t i = 0; i < texRefs.size(); ++i) {
    // The reference is the ID of a texture node of the same model, not a position in a list. Tests
    // must therefore give their texture nodes matching IDs.
    f.info[i].texRef = texRefs[i];
    f.info[i].code = 'BAS1';
    // The indices stay zero, so all three corners of the layer use the first texture coordinate.
    f.info[i].uvIndex = static_cast<uint32_t*>(vekCalloc(3, sizeof(uint32_t)));
  }
  return n;
}

// Gives a 2 by 2 picture with one mip level. The tests hang it on a texture node and never free it
// themselves.
pxaPICTURE* picture() {
  pxaHEADER h{};
  h.width = h.height = 2;
  h.mipCount = 1;
  h.dataOffset = PXA_HEADER_SIZE;
  pxaHeaderApplyFormat(&h, PXA_FMT_RGB565);
  return pxaCreateImage(&h);
}

// A global because the converter's callback is a plain function with no room for a test object.
// SetUp sets it back to zero, so no count carries over from one test to the next.
int32_t g_conversions = 0;
// Stands in for the game's own hook while a Proto test runs, so conversions are counted but set no
// flags. The tests of the real hook call it directly. It answers 1 as the real hooks do.
int32_t countConversion(objINSTANCE*, modOBJECT*) {
  ++g_conversions;
  return 1;
}

// The model database, texture manager, renderer, scripts and a scene.
class Proto : public drovak::testing::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_TRUE(framework.start({.parts = drovak::testing::Parts::kScripts})) << framework.failure();
    ASSERT_EQ(txmInit(nullptr, 32), 1);
    ASSERT_EQ(rendInit(100), 1);
    ASSERT_EQ(rendInitDeferred(), 1);
    scene = scnCreate();
    ASSERT_NE(scene, nullptr);
    // The start-up stage takes no scene argument, so the game's global has to name the scene in
    // which the tests look for prototypes.
    _gmScene = scene;
    mod2SetOptions(MOD2_OPT_GAME);
    mod2SetConvertCallback(countConversion);
    g_conversions = 0;
  }
  // Undoes SetUp roughly in reverse. The scene goes before the database root because its
  // prototypes point at model nodes, and before the renderer and the texture manager that were
  // started ahead of it.
  void TearDown() override {
    mod2SetConvertCallback(nullptr);
    _gmScene = nullptr;
    scnDestroy(scene);
    modSetDBRoot(nullptr);
    rendTermDeferred();
    rendTerm();
    txmTerm();
    framework.stop(drovak::testing::Parts::kScripts);
    ModelTest::TearDown();
  }
  // A database of one animated model with a texture and a mesh.
  modOBJECT* database() {
    // The mesh refers to texture ID 0, which is "wood", so converting the model also needs that
    // texture. The start-up bit is left clear on purpose: the stage that makes start-up prototypes
    // has to pass this model by. The root is returned so that a test can add more models.
    modOBJECT* root = child(nullptr, MOD_EMPTY, "db");
    modOBJECT* mill = child(root, MOD_MODEL, "Windmill");
    mill->exState |= MOD_MOD_STX_ANIMATION;
    child(mill, MOD_GLBTEXTURE, "wood", 0);
    mesh(mill, "Hub", 0, {0});
    modSetDBRoot(root);
    return root;
  }
  // Counts from index 0 up to the first null answer, so it gives the length of the unbroken run of
  // textures at the start.
  static int32_t usedTextures() {
    int32_t n = 0;
    while (txmGetByIndex(n)) ++n;
    return n;
  }
  scnSCENE* scene = nullptr;
};

}  // namespace

// ---- prototypes ------------------------------------------------------------

TEST_F(Proto, APrototypeIsConvertedOncePerName) {
  database();
  scnPROTO* p = gmfFindProtoName(nullptr, scene, "Windmill");
  ASSERT_NE(p, nullptr);
  // The count is taken after the first call and must merely be above zero. Comparing with it after
  // the second call shows that finding the prototype again converts nothing.
  const int32_t made = g_conversions;
  EXPECT_GT(made, 0);
  EXPECT_NE(txmFind("wood"), nullptr);
  // Found again without case and without another conversion.
  EXPECT_EQ(gmfFindProtoName(nullptr, scene, "WINDMILL"), p);
  EXPECT_EQ(g_conversions, made);
}

TEST_F(Proto, AModelOfAFileRootIsFoundBelowIt) {
  database();
  modOBJECT* file = child(nullptr, MOD_EMPTY, "map");
  modOBJECT* gate = child(file, MOD_MODEL, "Gate");
  gate->exState |= MOD_MOD_STX_ANIMATION;
  mesh(gate, "Post", 0);
  modOBJECT* level = child(file, MOD_MODEL, "Level");
  // "Gate" is attached first, yet the lookup with a null name must answer this model, the one here
  // with bit 0x1 and without the animation bit.
  level->exState |= 0x1;
  EXPECT_EQ(gmfFindProtoName(nullptr, scene, "Gate"), nullptr);  // not in the database
  EXPECT_NE(gmfFindProtoName(file, scene, "Gate"), nullptr);
  EXPECT_EQ(gmfLoadModel(file, nullptr), level);  // the level model of the file
  scnDestroy(scene);                              // the prototypes point at the model
  // TearDown destroys whatever scene the fixture holds, so a fresh one replaces the destroyed one,
  // and the game's global must follow it. The file tree is not the database root, so the test
  // destroys it itself.
  scene = scnCreate();
  _gmScene = scene;
  modDestroy(file);
}

TEST_F(Proto, AMissingModelGivesNullAndNoTextures) {
  database();
  const int32_t before = usedTextures();
  EXPECT_EQ(gmfFindProtoName(nullptr, scene, "Nothing"), nullptr);
  // The model exists here and only the scene is null, so this failure has a different cause from
  // the one above. The checks below show that both calls gave up before making a texture or
  // converting a mesh.
  EXPECT_EQ(gmfFindProtoName(nullptr, nullptr, "Windmill"), nullptr);
  EXPECT_EQ(usedTextures(), before);
  EXPECT_EQ(txmFind("wood"), nullptr);
  EXPECT_EQ(g_conversions, 0);
}

// Stage 33 makes the prototypes of the models marked for start-up only.
TEST_F(Proto, TheStartupModelsOfTheDatabaseBecomePrototypes) {
  modOBJECT* root = database();
  modOBJECT* car = child(root, MOD_MODEL, "Car1");
  car->exState |= MOD_MOD_STX_ANIMATION;
  // This is GM_MODEL_USR_STARTUP, and it sits in the user state word, not in the extended one that
  // holds the animation bit.
  car->usrState |= 0x1;
  mesh(car, "Body", 0);
  EXPECT_EQ(_gmfLoadDatabaseModels(), 1);
  // The scene's own lookup is used because gmfFindProtoName would make a missing prototype, and
  // the check that "Windmill" has none could then not hold.
  EXPECT_NE(scnFindProtoName(scene, "Car1"), nullptr);
  EXPECT_EQ(scnFindProtoName(scene, "Windmill"), nullptr);
}

// ---- textures --------------------------------------------------------------

TEST_F(Proto, TextureFlagsComeFromTheNodeWords) {
  struct Case {
    uint32_t state, exState, usrState;
    bool animatedParent, picture;
    uint32_t create, texture;
  };
  // Some flags have two sources: texture flag 0x8 comes from the node's bit 0x2000 or from an
  // animated parent, and 0x20 from bit 0x8000 or from a picture on the node. They add up: a light
  // map alone gives 0x10 and 0x100, and with a picture it gives 0x810 and 0x120, where the extra
  // 0x20 is the picture's.
  const Case cases[] = {
      {0, 0, 0, false, false, 0, 0},
      {0, 0x2000, 0, false, false, 0, 0x8},
      {0, 0, 0, true, false, 0, 0x8},
      {0x1000, 0, 0, false, false, 0, 0x10},
      {0, 0, 0x8, false, false, 0, 0x40},
      {0, 0x8000, 0, false, false, 0, 0x20},
      {0, 0, 0, false, true, 0, 0x20},
      {0, 0x1000, 0, false, false, 0x10, 0x100},  // a light map keeps a copy, from a file too
      {0, 0x1000, 0, false, true, 0x810, 0x120},
      {0, 0x4 | 0x8, 0, false, false, 0x3, 0},
      {0, 0x10000 | 0x20000 | 0x80000, 0, false, false, 0x4c0, 0},
      {0, 0x100000 | 0x40000 | 0x400000 | 0x200000, 0, false, false, 0xf000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.state << " " << c.exState << " " << c.usrState);
    modOBJECT* model = child(nullptr, MOD_MODEL, "m");
    // The animation bit belongs to the model, not to the texture node. The function is handed only
    // the node, so the node must be attached for the bit to count.
    if (c.animatedParent) model->exState |= MOD_MOD_STX_ANIMATION;
    modOBJECT* t = child(model, MOD_GLBTEXTURE, "t");
    t->state = c.state;
    t->exState = c.exState;
    t->usrState = c.usrState;
    if (c.picture) as<modGLBTEXTURE>(t)->picture = picture();
    uint32_t create = 0x80000000u, texture = 0x4000u;  // the caller's bits stay
    gmfTexLoadFlags(t, &create, &texture);
    EXPECT_EQ(create, c.create | 0x80000000u);
    EXPECT_EQ(texture, c.texture | 0x4000u);
    modDestroy(model);
  }
}

TEST_F(Proto, TexturesGetTheirKindAndModeWords) {
  struct Case {
    uint32_t exState, usrState;
    uint32_t kind, mode;
  };
  // In the mode word, user bits 0x3f0 and 0x800 move down by four places, giving 0x3f and 0x80,
  // but 0x400 gives 0x100 and 0x1000 gives 0x200. So 0x1400 with 0x20 makes 0x302, and 0x4000 adds
  // nothing. The kind is a single choice: with 0x1000000 and 0x800000 both set, the answer is 1,
  // as for 0x800000 alone.
  const Case cases[] = {
      {0, 0, 0, 0},
      {0x800000, 0x3f0, 1, 0x3f},
      {0x1000000 | 0x800000, 0x800, 1, 0x80},
      {0x2000000, 0x400, 3, 0x100},
      {0x4000000, 0x1000, 4, 0x200},
      {0x8000000, 0x1400 | 0x20, 5, 0x302},
      {0x10000000, 0x4000, 6, 0},
  };
  modOBJECT* root = child(nullptr, MOD_EMPTY, "root");
  int32_t i = 0;
  for (const Case& c : cases) {
    // Each name must be unique, because the second loop finds the textures again by name and
    // counts from zero in the same order.
    modOBJECT* t = child(root, MOD_GLBTEXTURE, ("tex" + std::to_string(i++)).c_str());
    t->exState = c.exState;
    t->usrState = c.usrState;
  }
  ASSERT_EQ(gmfCreateNodeTextures(root, 0, 8), 1);
  i = 0;
  for (const Case& c : cases) {
    txmTEXTURE* t = txmFind(("tex" + std::to_string(i++)).c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->words[TXM_WORD_KIND], c.kind) << i;
    EXPECT_EQ(t->words[TXM_WORD_MODE], c.mode) << i;
    EXPECT_TRUE(t->loadFlags & 0x8) << i;  // the walk's pair
  }
  modDestroy(root);
}

// Without a render device a texture given by its node keeps its picture.
TEST_F(Proto, ANodePictureStaysUntilADriverTakesIt) {
  modOBJECT* root = child(nullptr, MOD_EMPTY, "root");
  modOBJECT* t = child(root, MOD_GLBTEXTURE, "given");
  as<modGLBTEXTURE>(t)->picture = picture();
  ASSERT_EQ(gmfCreateNodeTextures(root, 0, 0), 1);
  txmTEXTURE* slot = txmFind("given");
  ASSERT_NE(slot, nullptr);
  // With a null device nothing is loaded, so the answer is 0 and the slot must still hold its
  // source. The width of 2 comes from the picture itself.
  EXPECT_EQ(txmLoadAll(nullptr, 0), 0);
  EXPECT_NE(slot->source, nullptr);
  EXPECT_EQ(slot->width, 2);
  modDestroy(root);
}

// The texture paths: the language's folder, then the "TXM" paths of each
// quality from VIDEO_TexQual + 1 down to 0.
TEST_F(Proto, TexturePathsFollowTheQualityLevels) {
  const std::string dir = drovak::testing::scratchDir("proto_paths");
  std::filesystem::create_directories(dir + "/a");
  std::filesystem::create_directories(dir + "/b");
  ASSERT_EQ(gmPathInit(), 1);
  gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_TXM, (dir + "/a").c_str(), 0, 0);
  gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_TXM, (dir + "/b").c_str(), 0, 1);
  // One byte is enough, since only the search for the file is tested. "x" lies in both folders and
  // shows which level wins; "y" lies in the level 0 folder alone and shows that the search goes on
  // to it. The tag is the level plus one: 2 for "b" and 1 for "a".
  ASSERT_TRUE(drovak::testing::writeBytes(dir + "/a/x.pxa", {1}));
  ASSERT_TRUE(drovak::testing::writeBytes(dir + "/b/x.pxa", {1}));
  ASSERT_TRUE(drovak::testing::writeBytes(dir + "/a/y.pxa", {1}));
  gmfSetTexturePaths();  // without the setting: quality 0, levels 1 and 0
  int32_t tag = 0;
  ASSERT_NE(txmFindFile("x", &tag), nullptr);
  EXPECT_EQ(tag, 2);  // level 1 comes first
  ASSERT_NE(txmFindFile("y", &tag), nullptr);
  EXPECT_EQ(tag, 1);
  gmPathTerm();
}

// ---- the database ----------------------------------------------------------

TEST_F(Proto, TheDatabaseStageNeedsADatabaseFile) {
  // The stage's failure code here is 500 plus its number, 31.
  EXPECT_EQ(_gmStageFailCode(31), 531);
  const std::string dir = drovak::testing::scratchDir("proto_db");
  ASSERT_EQ(gmPathInit(), 1);
  // The paths pile up in one list through the next three attempts. The damaged file is therefore
  // reached only after the folder and the missing file have been passed over.
  EXPECT_EQ(_gmfLoadDatabase(), 0);  // no "DB" path
  gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_DB, dir.c_str(), 0, 0);
  gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_DB, (dir + "/missing.qv").c_str(), 0, 0);
  EXPECT_EQ(_gmfLoadDatabase(), 0);  // a folder and a missing file
  ASSERT_TRUE(drovak::testing::writeBytes(dir + "/bad.qv", {1, 2, 3}));
  gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_DB, (dir + "/bad.qv").c_str(), 0, 0);
  EXPECT_EQ(_gmfLoadDatabase(), 0);  // the first file is damaged
  EXPECT_EQ(modGetDBRoot(), nullptr);
  gmPathTerm();

  // The list is started afresh; otherwise the damaged file would still stand ahead of the good
  // one.
  ASSERT_EQ(gmPathInit(), 1);
  modOBJECT* root = child(nullptr, MOD_EMPTY, "db");
  child(root, MOD_MODEL, "Windmill");
  ASSERT_TRUE(drovak::testing::writeBytes(dir + "/main.qv", drovak::testing::saveQV(root)));
  // The tree is destroyed before the load, so the "Windmill" found below can only come from the
  // file.
  modDestroy(root);
  gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_DB, (dir + "/main.qv").c_str(), 0, 0);
  EXPECT_EQ(_gmfLoadDatabase(), 1);
  ASSERT_NE(modGetDBRoot(), nullptr);
  EXPECT_NE(gmfLoadModel(nullptr, "Windmill"), nullptr);
  gmPathTerm();
}

// The header text of the database's descriptor is read and dropped, however
// long; the descriptor's other chunks still reach its kind.
TEST_F(Proto, TheDescriptorHeaderTextIsDropped) {
  const std::string dir = drovak::testing::scratchDir("proto_desc");
  auto file = [](size_t textLength) {
    ChunkBytes b;
    b.chDWord(MODB_SIGNATURE, MODB_FILE_VERSION).chString(MODB_FILE_NAME, "db.qv");
    b.chunk(MODB_HEADER_ENTRY, MOD_DESCR, [&](ChunkBytes& h) {
      h.chString(MODB_KIND_NAME, "MOD_DESCR").chString(0x4900, std::string(textLength, 'h'));
    });
    b.chunk(MODB_ENTRY, MOD_DESCR, [](ChunkBytes& e) {
      e.chunk(MODB_DWORD_LIST, 5, [](ChunkBytes& d) { d.u32(0).u32(0).u32(MOD_ST_VISIBLE).u32(0).u32(0); });
      // This string comes after the header text in the file and is read back below as the key
      // "TexPath". It shows that dropping the text does not disturb what follows.
      e.chString(0x406F, "tex");
    });
    return b.bytes();
  };
  // Without the game's reader the descriptor takes the text.
  ASSERT_TRUE(drovak::testing::writeBytes(dir + "/plain.qv", file(40)));
  modOBJECT* plain = modbLoadPath((dir + "/plain.qv").c_str());
  ASSERT_NE(plain, nullptr);
  // Proves that the file really carries the text. Without this check, the empty text expected
  // further down could also mean that the file never held any.
  EXPECT_EQ(std::string(as<modDESC>(plain)->text), std::string(40, 'h'));
  modDestroy(plain);
  // Each round writes its own file and starts a new path list, so that the load cannot pick up the
  // file of the round before.
  for (size_t length : {40u, 128u, 300u}) {
    SCOPED_TRACE(length);
    const std::string path = dir + "/db" + std::to_string(length) + ".qv";
    ASSERT_TRUE(drovak::testing::writeBytes(path, file(length)));
    ASSERT_EQ(gmPathInit(), 1);
    gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_DB, path.c_str(), 0, 0);
    ASSERT_EQ(_gmfLoadDatabase(), 1);
    modOBJECT* root = modGetDBRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->kind, MOD_DESCR);
    EXPECT_STREQ(as<modDESC>(root)->text, "");
    const char* tex = modFindKey(root, "TexPath", nullptr);
    EXPECT_STREQ(tex ? tex : "", "tex");
    gmPathTerm();
  }
  EXPECT_TRUE(reports.errors.empty());
}

// ---- conversion hooks ------------------------------------------------------

TEST_F(Proto, TheMeshHookSetsFlagsFromTheMeshWordsAndName) {
  struct Case {
    const char* name;
    uint32_t exState, usrState;
    uint32_t flags, exFlags, renderFlags, color;
  };
  constexpr uint32_t in = 0x40102030;  // the object's colour before the hook
  // The colour shows two separate steps on 0x40102030. A plain mesh gets its top byte set to 0xFF;
  // bits 0x1000 and 0x2000 keep the 0x40 and turn the rest white; 0x40000000 does both. The names
  // differ in how they match: "pha_" works in lower case too, while "ENVIR_CAR_BODY" needs its
  // exact case.
  const Case cases[] = {
      {"plain", 0, 0, 0, 0, 0, 0xFF102030},
      {"plain", 0x40000 | 0x8000000 | 0x800 | 0x20000 | 0x2, 0, 0x1A01002, 0, 0, 0xFF102030},
      {"plain", 0x1000, 0, 0, 0, 0x103, 0x40FFFFFF},
      {"plain", 0x2000, 0, 0, 0, 0x105, 0x40FFFFFF},
      {"plain", 0x40000000, 0, 0, 0, 0x121, 0xFFFFFFFF},
      {"plain", 0x20000000, 0x8, 0x400000, 0, 0x10000, 0xFF102030},
      {"rock_bump", 0, 0, 0x80000000, 0, 0, 0xFF102030},
      {"pha_sea", 0, 0, 0x100000, 0, 0, 0xFF102030},
      {"plain", 0, 0x200000, 0x100000, 0, 0, 0xFF102030},
      {"plain", 0, 0x20000, 0x40000000, 0, 0x4000, 0xFF102030},
      {"x_GRE1", 0, 0, 0x40000000, 2, 0x4000, 0xFF102030},
      {"x_GRE2", 0, 0, 0x40000000, 3, 0x4000, 0xFF102030},
      {"ENVIR_CAR_BODY", 0, 0, 0, 1, 0, 0xFF102030},
      {"ENVIR_CAR_BODY_body", 0, 0, 0, 1, 0, 0xFF102030},
      {"envir_car_body", 0, 0, 0, 0, 0, 0xFF102030},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << std::hex << c.exState << " " << c.usrState);
    modOBJECT* m = child(nullptr, MOD_MESH, c.name);
    m->exState = c.exState;
    m->usrState = c.usrState;
    objINSTANCE* o = objCreate();
    o->color = in;
    EXPECT_EQ(gmfMeshConvertHook(o, m), 1);
    EXPECT_EQ(o->flags, c.flags);
    EXPECT_EQ(o->exFlags, c.exFlags);
    EXPECT_EQ(o->renderFlags, c.renderFlags);
    EXPECT_EQ(o->color, c.color);
    objDestroy(o);
    modDestroy(m);
  }
}

// A "PHA_" mesh marks itself and the meshes below it.
TEST_F(Proto, APhaseMeshMarksItsMeshes) {
  modOBJECT* m = child(nullptr, MOD_MESH, "PHA_water");
  modOBJECT* below = child(m, MOD_MESH, "part");
  objINSTANCE* o = objCreate();
  // Only the upper mesh is handed to the hook, yet the node below must change as well. The bit is
  // the one that gives object flag 0x100000 in the table above, so a marked mesh gets that flag
  // without having the name.
  gmfMeshConvertHook(o, m);
  EXPECT_TRUE(m->usrState & 0x200000);
  EXPECT_TRUE(below->usrState & 0x200000);
  objDestroy(o);
  modDestroy(m);
}

TEST_F(Proto, StrippingDetailTexturesRenumbersTexturesAndFaces) {
  modOBJECT* level = child(nullptr, MOD_MODEL, "Beach");
  const struct {
    const char* name;
    bool detail;
  } textures[] = {{"sand", false}, {"detailer", true}, {"rock", false}, {"detailer2", true}, {"sea", false}};
  int32_t id = 0;
  // The bit 0x1000 marks a detail texture here, and the IDs count up in the order of attachment
  // because the faces below refer to them. Removing IDs 1 and 3 moves "rock" from 2 to 1 and "sea"
  // from 4 to 2.
  for (const auto& t : textures) child(level, MOD_GLBTEXTURE, t.name, id++)->exState = t.detail ? 0x1000 : 0;
  modOBJECT* ground = mesh(level, "Ground", 0, {0, 1, 2, 3, 4});
  // Hangs below the other mesh, so the renumbering has to reach nested meshes. Its layers {3, 2}
  // become {1}: the layer of the removed texture goes, and the other follows "rock" to its new ID.
  modOBJECT* part = mesh(ground, "Part", 1, {3, 2});
  gmfStripDetailTextures(level);
  std::vector<std::pair<std::string, int32_t>> left;
  for (modOBJECT* n = modGetNextChild(level, nullptr); n; n = modGetNextChild(level, n))
    if (n->kind == MOD_GLBTEXTURE) left.emplace_back(n->name, n->id);
  const std::vector<std::pair<std::string, int32_t>> want = {{"sand", 0}, {"rock", 1}, {"sea", 2}};
  EXPECT_EQ(left, want);
  auto refs = [](modOBJECT* n) {
    std::vector<int32_t> r;
    const modFACE& f = as<modMESH>(n)->faces[0];
    for (int32_t i = 0; i < f.infoCount; ++i) r.push_back(f.info[i].texRef);
    return r;
  };
  EXPECT_EQ(refs(ground), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(refs(part), (std::vector<int32_t>{1}));
  gmfStripDetailTextures(level);  // nothing left to strip
  EXPECT_EQ(refs(ground), (std::vector<int32_t>{0, 1, 2}));
  modDestroy(level);
}

// ---- texture failures ------------------------------------------------------

namespace {

// The stub library bound as the game binds it.
class TextureFail : public ::testing::Test {
 protected:
  void SetUp() override {
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start(
        {.title = "Drovak proto test", .parts = Parts::kFramework | Parts::kData | Parts::kMessages}))
        << framework.failure();
  }
  // The address goes first, while the message system it was made in still runs; the libraries are
  // freed last.
  void TearDown() override {
    gmpDestroyAddress(GM_ADR_DLL, 0);
    framework.stop();
    vekFreeLibs();
  }
  drovak::testing::Framework framework;
};

}  // namespace

TEST_F(TextureFail, ErrorsBecomeLoadFailureCodes) {
  // The variable steers the binding to the stub library. The result is kept in a bool so that the
  // variable is cleared before the assertion can leave the test; otherwise a failed binding would
  // leave it set for later tests.
  setenv(GM_DLL_PATH_ENV, DROVAK_VEKGAME_STUB, 1);
  const bool bound = gmpCreateAddress(GM_ADR_DLL, 0, GMPA_SYSTEM, _gmDllProc, 0, 1) != nullptr;
  unsetenv(GM_DLL_PATH_ENV);
  ASSERT_TRUE(bound);
  // The callback returns nothing, so the code it reported is read back through an export of the
  // stub.
  auto last = reinterpret_cast<int32_t (*)()>(winFindExport(vekModuleHandle(0), "stubLastFailLoad"));
  ASSERT_NE(last, nullptr);
  // Tests both ends of the range: 1 and 13 are added to 800, while 0, 14 and -1 fall outside and
  // give plain 800.
  const struct {
    int32_t error, code;
  } cases[] = {{1, 801}, {5, 805}, {13, 813}, {0, 800}, {14, 800}, {20, 800}, {-1, 800}};
  for (const auto& c : cases) {
    _gmfTextureFailCB("sand", c.error);
    EXPECT_EQ(last(), c.code) << c.error;
  }
}
