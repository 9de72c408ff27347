// Texture references, global textures with their pictures, materials and
// material shaders: defaults, round trips, copies, length mismatches and
// damaged chunks.
#include <cstring>
#include <functional>
#include <string>

#include "modeldb/kinds/tests/kind2test.h"
#include "modeldb/pictures/pxa.h"

using namespace drovak::testing;
using namespace drovak::kindtest;

namespace {

class TextureKind : public ModelTest {};

// Reads the u32 words of the first chunk `id` in a kind's bytes.
std::vector<uint32_t> words(const std::vector<uint8_t>& bytes, uint16_t id, size_t count) {
  // A chunk starts with a 2-byte id and a 4-byte end offset, and its data begins after
  // tiohbHeaderSize(id) bytes. Fewer than 10 bytes left end the walk, which keeps the header reads
  // inside the buffer.
  for (size_t at = 0; at + 10 <= bytes.size();) {
    const uint16_t got = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    uint32_t end = 0;
    std::memcpy(&end, &bytes[at + 2], 4);
    if (got == id) {
      // The count comes from the caller and is not checked against the chunk's end, so ask for no
      // more words than the chunk holds.
      std::vector<uint32_t> out(count);
      std::memcpy(out.data(), &bytes[at + tiohbHeaderSize(id)], count * 4);
      return out;
    }
    // An end at or before the chunk's own start would keep the walk in place for ever.
    if (end <= at) break;
    at = end;  // ends are offsets in the kind's own bytes
  }
  // An empty result means that the chunk is absent, which the tests use to show that a default was
  // not written.
  return {};
}

// ---- 'TEXR' ----------------------------------------------------------------------------

TEST_F(TextureKind, NewTextureReferenceWritesItsDefaults) {
  modOBJECT* t = modCreate(MOD_TEXTURE);
  const auto bytes = kindBytes(t);
  EXPECT_EQ(words(bytes, 0x3433, 2), (std::vector<uint32_t>{1, 1}));
  const auto scale = words(bytes, 0x5442, 3);
  ASSERT_EQ(scale.size(), 3u);
  // The words are the raw bits of floats. Copying them with memcpy reads them as floats without
  // breaking the aliasing rules.
  float s[3];
  std::memcpy(s, scale.data(), sizeof(s));
  EXPECT_EQ(s[0], 1.0f);
  EXPECT_EQ(s[2], 1.0f);
  EXPECT_TRUE(words(bytes, 0x4030, 1).empty());  // no file name, no chunk
  modDestroy(t);
}

// Sets a different value in many fields, so that a field lost or swapped on the way shows up. The
// caller owns the node until it is attached to a parent.
modOBJECT* texture() {
  modOBJECT* n = modCreate(MOD_TEXTURE);
  modTEXTURE* t = as<modTEXTURE>(n);
  t->fileName = vekStrDup("tex\\road.pxa");
  t->valueA = 1;
  t->valueB = 2;
  t->pairC[1] = 7;
  t->pairD[0] = 0.5f;
  t->pairE[1] = -0.5f;
  t->quadF[3] = 9;
  t->valueG = 3;
  // Gives -8.5 up to -1.5, all negative, so a lost sign can be seen: h[5] is -3.5 and h[6] is
  // -2.5.
  for (int i = 0; i < 8; ++i) t->h[i] = float(i) - 8.5f;
  t->valueI = 44;
  t->offset = {1, 2, 3};
  t->rotation = {0, 45, 0};
  t->scale = {2, 2, 2};
  t->pairJ[0] = 5;
  return n;
}

// Saving and copying treat two fields differently. The file keeps the sign of h[6] but drops
// valueI, while modDuplicate keeps valueI at 44 and turns h[6] from -2.5 into 2.5.
TEST_F(TextureKind, TextureReferenceRoundTripsAndCopies) {
  modOBJECT* root = modCreate(MOD_FOLDER);
  modOBJECT* t = texture();
  modAttach(t, root);
  modOBJECT* back = roundTrip(root);
  ASSERT_NE(back, nullptr);
  const modTEXTURE* b = as<modTEXTURE>(modFindObject(back, MOD_TEXTURE));
  EXPECT_STREQ(b->fileName, "tex\\road.pxa");
  EXPECT_EQ(b->h[6], -2.5f);
  EXPECT_EQ(b->valueI, 0u);  // not saved
  modOBJECT* copy = modDuplicate(t);
  ASSERT_NE(copy, nullptr);
  const modTEXTURE* c = as<modTEXTURE>(copy);
  EXPECT_EQ(c->h[6], 2.5f);  // H7 copies as its absolute value
  EXPECT_EQ(c->h[5], -3.5f);
  EXPECT_EQ(c->valueI, 44u);
  // The copy needs a string of its own, since copy and source are destroyed separately.
  EXPECT_NE(c->fileName, as<modTEXTURE>(t)->fileName);
  EXPECT_STREQ(c->fileName, "tex\\road.pxa");
  modDestroy(copy);
  modDestroy(back);
  modDestroy(root);
}

// A fixed-length array chunk that announces another length is passed over whole with one warning,
// and the load goes on. The node must then write the same bytes as a fresh one, which shows that
// no part of the array was taken.
TEST_F(TextureKind, ArrayChunksOfAnotherLengthAreSkipped) {
  struct Case {
    uint32_t kind;
    uint16_t id;
    uint32_t extra;
    int expected;
  };
  const Case cases[] = {{MOD_TEXTURE, 0x3433, 3, 2},
                        {MOD_TEXTURE, 0x3436, 2, 4},
                        {MOD_TEXTURE, 0x5441, 4, 3},
                        {MOD_MATERIAL, 0x5422, 2, 3}};
  for (const Case& c : cases) {
    reports.warnings.clear();
    modOBJECT* n = loadQV(oneEntry(c.kind, [&](ChunkBytes& e) {
      e.chunk(c.id, c.extra, [&](ChunkBytes& a) {
        // The filler differs from known defaults: the pair in 0x3433 starts as 1 and 1, so a
        // single word read from here would change the node's bytes.
        for (uint32_t i = 0; i < c.extra; ++i) a.u32(0x40400000);  // 3.0f
      });
    }));
    ASSERT_NE(n, nullptr) << std::hex << c.id;
    EXPECT_EQ(reports.warnings.size(), 1u) << std::hex << c.id;
    // The warning has to name the expected length, for example 2 for chunk 0x3433 when 3 values
    // are announced.
    EXPECT_TRUE(reports.warning(std::to_string(c.expected))) << std::hex << c.id;
    const modOBJECT* fresh = modCreate(c.kind);
    EXPECT_EQ(kindBytes(n), kindBytes(const_cast<modOBJECT*>(fresh))) << std::hex << c.id;
    modDestroy(const_cast<modOBJECT*>(fresh));
    modDestroy(n);
  }
}

TEST_F(TextureKind, FileNamesAreCutTo255Characters) {
  // A file may hold a longer name than the node accepts. The 300 characters are shortened without
  // failing the load.
  modOBJECT* n = loadQV(oneEntry(MOD_TEXTURE, [](ChunkBytes& e) { e.chString(0x4030, std::string(300, 'f')); }));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(std::string(as<modTEXTURE>(n)->fileName), std::string(255, 'f'));
  modDestroy(n);
}

// ---- 'MATR' ----------------------------------------------------------------------------

TEST_F(TextureKind, MaterialRoundTripsAndAnswersItsMessages) {
  modOBJECT* root = modCreate(MOD_FOLDER);
  modOBJECT* m = modCreate(MOD_MATERIAL);
  modAttach(m, root);
  modMATERIAL* mat = as<modMATERIAL>(m);
  mat->valueA = 3;
  mat->colour2[1] = 0.5f;
  mat->exponent = 12.0f;
  mat->floatD = -1;
  mat->valueE = 8;
  mat->floatF = 0.25f;
  mat->shininess = 40;
  modOBJECT* back = roundTrip(root);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(as<modMATERIAL>(modFindObject(back, MOD_MATERIAL))->shininess, 40);
  modOBJECT* copy = modDuplicate(m);
  ASSERT_NE(copy, nullptr);
  // Equal bytes cover the written fields at once, including those that have no check of their own
  // here.
  EXPECT_EQ(kindBytes(copy), kindBytes(m));
  struct Case {
    uint32_t message;
    int32_t result;
  };
  const Case cases[] = {
      {MOD_MSG_REGISTER, 1}, {MOD_MSG_EMPTY, 1},       {MOD_MSG_BEFORE_LOAD, 1},    {MOD_MSG_ACK, 0},
      {MOD_MSG_SET_NAME, 0}, {MOD_MSG_COPY_PARAMS, 0}, {MOD_MSG_REPLACE_PARAMS, 0}, {MOD_MSG_WALK, 0}};
  // The messages go to the copy in table order, with the source material as the argument, which
  // the messages that copy or replace parameters need. The results are part of the kind's
  // contract: 1 for the first three rows and 0 for the others.
  for (const Case& c : cases)
    EXPECT_EQ(_modCallCBFunc(nullptr, copy, c.message, reinterpret_cast<vekPtrInt>(m)), c.result) << c.message;
  modDestroy(copy);
  modDestroy(back);
  modDestroy(root);
}

// ---- 'MSHD' ----------------------------------------------------------------------------

void argList(ChunkBytes& e, uint32_t announced, int entries) {
  // The announced count and the number of entries are given separately, so that a test can make
  // them disagree. The values run from 100 upwards, which tells the entries apart.
  e.chunk(0x0671, announced, [&](ChunkBytes& l) {
    for (int i = 0; i < entries; ++i) l.chunk(0x5072, 0, [&](ChunkBytes& a) { a.chDWord(0x3073, 100u + i); });
  });
}

TEST_F(TextureKind, ShaderArgumentsRoundTrip) {
  modOBJECT* root = modCreate(MOD_FOLDER);
  modOBJECT* s = modCreate(MOD_MAT_SHADER);
  modAttach(s, root);
  modMATSHADER* sh = as<modMATSHADER>(s);
  // This is a multi-character constant, whose numeric value is left to the compiler by the
  // language.
  sh->code = 'WATR';
  sh->argCount = 3;
  sh->args = array<modSHADERARG>(3);
  // Gives 0, 10 and 20, so the last argument checked below must be 20.
  for (uint32_t i = 0; i < 3; ++i) sh->args[i].value = 10 * i;
  modOBJECT* back = roundTrip(root);
  ASSERT_NE(back, nullptr);
  const modMATSHADER* b = as<modMATSHADER>(modFindObject(back, MOD_MAT_SHADER));
  EXPECT_EQ(b->argCount, 3);
  EXPECT_EQ(b->args[2].value, 20u);
  EXPECT_EQ(b->args[2].reserved[0], 0u);
  modOBJECT* copy = modDuplicate(s);
  // The argument array must be duplicated, because both nodes are destroyed further down.
  EXPECT_NE(as<modMATSHADER>(copy)->args, sh->args);
  EXPECT_EQ(kindBytes(copy), kindBytes(s));
  modDestroy(copy);
  modDestroy(back);
  modDestroy(root);
}

// Fewer arguments than announced give a warning, and the node keeps the number really read. More
// than announced fail the load. With 3 announced, 2 entries load as argCount 2, while the fourth
// of 4 entries is refused.
TEST_F(TextureKind, ShaderArgumentCounts) {
  struct Case {
    uint32_t announced;
    int entries;
    bool loads;
    const char* report;
  };
  const Case cases[] = {
      {3, 2, true, "Wrong number of arguments in chunk 0x00000671 entry (read 2, expected 3)"},
      {0xFFFFFFFF, 1, true, "(read 1, expected -1)"},  // the count alone never sizes memory
      {3, 4, false, "Unexpected 0x00005072 entry: too many arguments (3)"},
  };
  for (const Case& c : cases) {
    reports.errors.clear();
    reports.warnings.clear();
    modOBJECT* n = loadQV(oneEntry(MOD_MAT_SHADER, [&](ChunkBytes& e) { argList(e, c.announced, c.entries); }));
    EXPECT_EQ(n != nullptr, c.loads) << c.report;
    if (n) {
      EXPECT_EQ(as<modMATSHADER>(n)->argCount, c.entries);
      // The last entry read holds 100 plus its index: 101 for two entries, 100 for one.
      EXPECT_EQ(as<modMATSHADER>(n)->args[c.entries - 1].value, 100u + c.entries - 1);
      EXPECT_TRUE(reports.warning(c.report)) << c.report;
    } else {
      EXPECT_TRUE(reports.error(c.report)) << c.report;
    }
    modDestroy(n);
  }
}

// ---- 'GLTX' ----------------------------------------------------------------------------

pxaPICTURE* picture(uint32_t side, uint32_t levels) {
  pxaHEADER h{};
  // The format fields are filled in first, then the sides and the level count, and pxaCreateImage
  // gets the finished header to lay out the levels.
  pxaHeaderApplyFormat(&h, PXA_FMT_RGB565);
  h.width = side;
  h.height = side;
  h.mipCount = levels;
  pxaPICTURE* p = pxaCreateImage(&h);
  // The first byte of a level names it: 0x10, 0x11, 0x12. The test of p lets a failed creation
  // come back as null for the caller to check.
  for (uint32_t l = 0; p && l < levels; ++l) p->levels[l][0] = static_cast<uint8_t>(0x10 + l);
  return p;
}

TEST_F(TextureKind, GlobalTextureRoundTripsWithItsPicture) {
  modOBJECT* root = modCreate(MOD_FOLDER);
  modOBJECT* g = modCreate(MOD_GLBTEXTURE);
  modAttach(g, root);
  modGLBTEXTURE* gt = as<modGLBTEXTURE>(g);
  modSetName(g, "road");
  gt->valueA = 0x1234;
  gt->valueB = 2;
  gt->name = vekStrDup(std::string(1023, 'n').c_str());
  gt->picture = picture(64, 3);
  ASSERT_NE(gt->picture, nullptr);
  // The extra block hangs on the picture, so the picture has to exist first.
  ASSERT_TRUE(pxaSetExtraBlock(gt->picture, "extra", 5));
  // Taken before the save and the copy, as the reference that the copy is compared with further
  // down.
  const auto bytes = kindBytes(g);
  // Header, then 64 x 64, 32 x 32 and 16 x 16 pixels of 2 bytes.
  EXPECT_EQ(pxaEmbeddedSize(gt->picture), 160u + 8192 + 2048 + 512);
  modOBJECT* back = roundTrip(root);
  ASSERT_NE(back, nullptr);
  const modGLBTEXTURE* b = as<modGLBTEXTURE>(modFindObject(back, MOD_GLBTEXTURE));
  ASSERT_NE(b->picture, nullptr);
  EXPECT_EQ(b->picture->header.mipCount, 3u);
  // 0x12 is the mark of the third level, so the smaller levels came back in their places.
  EXPECT_EQ(b->picture->levels[2][0], 0x12);
  ASSERT_EQ(b->picture->extraSize, 5u);
  EXPECT_EQ(std::memcmp(b->picture->extra, "extra", 5), 0);
  EXPECT_EQ(b->valueA, 0x1234u);
  EXPECT_EQ(std::strlen(b->name), 1023u);
  modOBJECT* copy = modDuplicate(g);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(as<modGLBTEXTURE>(copy)->picture, gt->picture);
  EXPECT_EQ(kindBytes(copy), bytes);
  // Emptying the node lets go of its picture but keeps the node itself, which still has to be
  // destroyed.
  modEmpty(copy);
  EXPECT_EQ(as<modGLBTEXTURE>(copy)->picture, nullptr);
  modDestroy(copy);
  modDestroy(back);
  modDestroy(root);
}

// The picture chunk as written for a picture, with `patch` applied to it.
std::vector<uint8_t> pictureFile(uint32_t side, const std::function<void(std::vector<uint8_t>&)>& patch,
                                 uint32_t extraAfter = 0) {
  // A real node writes the chunk, so the payload follows the current layout. It is then packed
  // into a new entry after the patch, which gives the chunk an end that matches the patched size.
  // A shortened payload is therefore damaged inside, not in its chunk header.
  modOBJECT* g = modCreate(MOD_GLBTEXTURE);
  as<modGLBTEXTURE>(g)->picture = picture(side, 1);
  std::vector<uint8_t> kind = kindBytes(g);
  modDestroy(g);
  // The kind's bytes: 0x2431 (10 + 4 bytes), then 0x8232 (6 + payload).
  const size_t at = 14;
  // Skips 14 + 6 = 20 bytes. Taking the rest as payload works because this node has no name and no
  // extra block, so nothing is written after the picture.
  std::vector<uint8_t> payload(kind.begin() + at + 6, kind.end());
  patch(payload);
  return oneEntry(MOD_GLBTEXTURE, [&](ChunkBytes& e) {
    e.chunk(0x8232, 0, [&](ChunkBytes& c) { c.raw(payload.data(), payload.size()); });
    // The chunk carries 8 bytes whatever it announces: 8 fits, and a larger number runs past the
    // data.
    if (extraAfter) e.chunk(0x1433, extraAfter, [&](ChunkBytes& c) { c.raw("abcdefgh", 8); });
  });
}

TEST_F(TextureKind, DamagedPicturesFailTheLoad) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> patch;
  };
  // The patches write to fixed offsets in the picture header, so they depend on its layout. An 8 x
  // 8 picture has 160 header bytes and 128 pixel bytes: cutting one leaves 287 for 288, and
  // cutting to 100 ends inside the header. The huge sides change the middle bytes of both sides,
  // making 8 into 0x7F7F08, whose pixel size no longer fits 32 bits. Channel position 40 lies
  // outside a 16-bit pixel.
  const Case cases[] = {
      {"seven bytes per pixel", [](std::vector<uint8_t>& p) { p[24] = 7; }},
      {"pixels beyond the chunk", [](std::vector<uint8_t>& p) { p.resize(p.size() - 1); }},
      {"huge sides", [](std::vector<uint8_t>& p) { p[17] = p[18] = p[21] = p[22] = 0x7F; }},
      {"header cut short", [](std::vector<uint8_t>& p) { p.resize(100); }},
      {"channel beyond the pixel", [](std::vector<uint8_t>& p) { p[45] = 40; }},
  };
  for (const Case& c : cases) {
    reports.errors.clear();
    modOBJECT* n = loadQV(pictureFile(8, c.patch));
    EXPECT_EQ(n, nullptr) << c.what;
    modDestroy(n);
    EXPECT_TRUE(reports.error("picture header or pixels damaged")) << c.what;
  }
  // The same builder without a patch must load, which shows that the refusals above come from the
  // patches.
  modOBJECT* n = loadQV(pictureFile(8, [](std::vector<uint8_t>&) {}));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(as<modGLBTEXTURE>(n)->picture->header.width, 8u);
  modDestroy(n);
}

TEST_F(TextureKind, ExtraBlocksBelongToThePictureBeforeThem) {
  // With no picture read yet the block has no owner, so it is reported and the load goes on.
  modOBJECT* n = loadQV(
      oneEntry(MOD_GLBTEXTURE, [](ChunkBytes& e) { e.chunk(0x1433, 3, [](ChunkBytes& c) { c.raw("abc", 3); }); }));
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(reports.warning("0x1433"));
  modDestroy(n);
  n = loadQV(pictureFile(
      4, [](std::vector<uint8_t>&) {}, 8));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(as<modGLBTEXTURE>(n)->picture->extraSize, 8u);
  modDestroy(n);
  reports.errors.clear();
  // Here the picture is present, but the block announces far more than its 8 bytes. That fails the
  // load, where the missing picture above was just a warning.
  n = loadQV(pictureFile(
      4, [](std::vector<uint8_t>&) {}, 0x7FFFFFFF));
  EXPECT_EQ(n, nullptr);
  EXPECT_TRUE(reports.error("do not fit"));
  modDestroy(n);
}

// ---- Pictures in loads with workers ------------------------------------------------------

// A picture chunk of `side` x `side` RGB565 pixels, three levels, each byte
// from the texture's number; `patch` may spoil its payload.
void pictureChunk(ChunkBytes& e, int i, uint32_t side,
                  const std::function<void(std::vector<uint8_t>&)>& patch = nullptr) {
  pxaPICTURE* p = picture(side, 3);
  for (uint32_t l = 0; l < 3; ++l) {
    // A level has half the side of the one before and 2 bytes per pixel: for side 64 this gives
    // 8192, 2048 and 512 bytes.
    const uint32_t bytes = (side >> l) * (side >> l) * 2;
    // The pattern depends on position, texture and level, so pixels from a wrong picture or a
    // shifted read are noticed. Byte 40 of level 1 in texture 3 is 280 + 3 + 1 = 284, stored as
    // 28.
    for (uint32_t k = 0; k < bytes; ++k) p->levels[l][k] = static_cast<uint8_t>(k * 7 + i + l);
  }
  modOBJECT* g = modCreate(MOD_GLBTEXTURE);
  // The node takes over the picture, and destroying the node after its bytes are taken frees both.
  as<modGLBTEXTURE>(g)->picture = p;
  const std::vector<uint8_t> kind = kindBytes(g);
  modDestroy(g);
  // The kind's bytes: 0x2431 (10 + 4 bytes), then 0x8232 (6 + payload).
  std::vector<uint8_t> payload(kind.begin() + 20, kind.end());
  if (patch) patch(payload);
  e.chunk(0x8232, 0, [&](ChunkBytes& c) { c.raw(payload.data(), payload.size()); });
}

// Textures with `body` each, meshes between them: a load held in memory
// has workers while the reader goes on.
std::vector<uint8_t> manyTextures(int textures, const std::function<void(ChunkBytes&, int)>& body) {
  ChunkBytes b = fileStart();
  entry(b, MOD_FOLDER, 0, 0, [&](ChunkBytes& root) {
    for (int i = 0; i < textures; ++i) {
      entry(root, MOD_GLBTEXTURE, 0, i, [&](ChunkBytes& e) { body(e, i); });
      // A mesh follows textures 0, 4, 8 and so on, so 32 textures come with 8 meshes.
      if (i % 4 == 0)
        entry(root, MOD_MESH, 0, 100 + i, [](ChunkBytes& m) {
          m.chunk(0x0617, 8, [](ChunkBytes& l) {
            for (uint32_t f = 0; f < 8; ++f)
              l.chunk(MODB_FACE_ENTRY, 0, [&](ChunkBytes& c) {
                c.u32(3);
                c.chunk(0x3419, 3, [&](ChunkBytes& v) {
                  // The three indices rotate from face to face: face 0 has 0, 1, 2 and face 1 has
                  // 1, 2, 0. They stay within three vertices.
                  for (uint32_t k = 0; k < 3; ++k) v.u32((f + k) % 3);
                });
              });
          });
        });
    }
  });
  return b.bytes();
}

class PicturesAhead : public TextureKind {
 protected:
  void TearDown() override {
    // The thread setting belongs to the process, not to the fixture. Resetting it here keeps it
    // from reaching later tests, even when an assertion ended this one early.
    modbSetLoadThreads(0);
    TextureKind::TearDown();
  }
};

// Pictures read while workers run: whole, replaced by a later picture of the
// same texture, in loads that fail after many pictures were read (the
// partial tree is freed), and pictures too large for their chunk.
TEST_F(PicturesAhead, PicturesReadAsOnOneThread) {
  struct Case {
    const char* what;
    std::function<void(ChunkBytes&, int)> texture;
  };
  // Sides of 64, 96 and 128 take turns in the first case, so the pictures differ in size. The
  // failing cases put their damage at textures 21 to 29 of 32, when many pictures have been read
  // and others are still to come.
  const Case cases[] = {{"pictures", [](ChunkBytes& e, int i) { pictureChunk(e, i, 64 + 32 * (i % 3)); }},
                        {"a second picture replaces the first",
                         [](ChunkBytes& e, int i) {
                           pictureChunk(e, i, 64);
                           e.chDWord(0x3099, 1);
                           // The second picture has another size and another pattern, so keeping
                           // the first one or mixing the two would show. The small chunk between
                           // them separates the two reads.
                           pictureChunk(e, i + 50, 128);
                         }},
                        {"damaged picture after many pictures",
                         [](ChunkBytes& e, int i) {
                           // Writing 2 leaves the header as it was, since RGB565 takes 2 bytes per
                           // pixel, so texture 21 alone is damaged.
                           pictureChunk(e, i, 64, [&](std::vector<uint8_t>& p) { p[24] = i == 21 ? 7 : 2; });
                         }},
                        {"damaged chunk after a picture of the same texture",
                         [](ChunkBytes& e, int i) {
                           pictureChunk(e, i, 64);
                           // The picture of this texture has already been read when its extra
                           // block turns out not to fit, so the failure must also free that
                           // picture.
                           if (i == 25) e.chunk(0x1433, 0x7FFFFFFF, [](ChunkBytes& c) { c.raw("abcdefgh", 8); });
                         }},
                        {"pixels beyond their chunk",
                         [](ChunkBytes& e, int i) {
                           pictureChunk(e, i, 64, [&](std::vector<uint8_t>& p) {
                             if (i == 27) p.resize(p.size() - 1);
                           });
                         }},
                        {"huge sides", [](ChunkBytes& e, int i) {
                           pictureChunk(e, i, 64, [&](std::vector<uint8_t>& p) {
                             if (i == 29) p[17] = p[18] = p[21] = p[22] = 0x7F;
                           });
                         }}};
  // The outcome with workers has to equal that on one thread, for the loads that succeed and for
  // those that fail.
  for (const Case& c : cases) expectLoadsAsOnOneThread(reports, manyTextures(32, c.texture), c.what);
}

}  // namespace
