// Volumes, character volumes, collision grids and hiding data: round trips,
// the older inline volumes, automatic names, copies, and damaged grids.
#include <cstring>
#include <functional>
#include <string>

#include "math/geometry/r3dgeo.h"
#include "modeldb/kinds/tests/kind2test.h"

using namespace drovak::testing;
using namespace drovak::kindtest;

namespace {

class VolumeKind : public ModelTest {};
class GridKind : public ModelTest {};

modOBJECT* volume(int32_t type) {
  modOBJECT* n = modCreate(MOD_VOLUME);
  modVOLUME* v = as<modVOLUME>(n);
  v->type = type;
  v->margin = 2.5f;
  setText(v->text, "margin");
  // The shapes share their storage, so one run of 1 to 12 fills whichever shape the type selects.
  // A sphere gets centre 1, 2, 3 and radius 4, and the last component of an oriented box is 12.
  float* f = reinterpret_cast<float*>(&v->obox);
  for (int i = 0; i < 12; ++i) f[i] = float(i + 1);
  // Set after the fill, so that the run of floats cannot overwrite it.
  if (type == MOD_VOL_PRISM) v->prism.count = 4;
  return n;
}

// ---- 'EVOL' ----------------------------------------------------------------------------

TEST_F(VolumeKind, EveryTypeRoundTripsAndConverts) {
  struct Case {
    int32_t type;
    int32_t bvol;  // 0: no descriptor
  };
  const Case cases[] = {{MOD_VOL_NONE, 0},
                        {MOD_VOL_BOX, R3D_BVOL_BOX},
                        {MOD_VOL_PRISM, R3D_BVOL_PRISM},
                        {MOD_VOL_CYLINDER, R3D_BVOL_CYL},
                        {MOD_VOL_SPHERE, R3D_BVOL_SPHERE},
                        {MOD_VOL_OBOX, R3D_BVOL_OBOX}};
  for (const Case& c : cases) {
    modOBJECT* root = modCreate(MOD_FOLDER);
    modAttach(volume(c.type), root);
    modOBJECT* back = roundTrip(root);
    ASSERT_NE(back, nullptr) << c.type;
    const modOBJECT* v = modFindObject(back, MOD_VOLUME);
    EXPECT_EQ(as<modVOLUME>(const_cast<modOBJECT*>(v))->margin, 2.5f);
    r3dBVOL bv{};
    const r3dBVOL* r = modVolToBVol(v, &bv);
    // The null result is turned into 0, the table's mark for a type without a descriptor.
    EXPECT_EQ(r ? r->type : 0, c.bvol) << c.type;
    if (c.type == MOD_VOL_OBOX) {
      EXPECT_EQ(bv.obox.e3.z, 12.0f);
    }
    if (c.type == MOD_VOL_SPHERE) {
      EXPECT_EQ(bv.sphere.radius, 4.0f);
    }
    modDestroy(back);
    modDestroy(root);
  }
  // No known type may cause a warning, neither while saving nor while loading.
  EXPECT_TRUE(reports.warnings.empty());
}

TEST_F(VolumeKind, DefaultsAndUnknownTypes) {
  modOBJECT* v = modCreate(MOD_VOLUME);
  EXPECT_EQ(as<modVOLUME>(v)->margin, -1.0f);
  // A type outside the known set is reported when the node is written, but its number is kept, so
  // it comes back from the file as 7. Converting it gives null, as does a null target or a node of
  // another kind.
  as<modVOLUME>(v)->type = 7;
  const auto bytes = kindBytes(v);
  EXPECT_TRUE(reports.warning("Unknown MOD_VOLUME type: 7, ignored"));
  r3dBVOL bv{};
  EXPECT_EQ(modVolToBVol(v, &bv), nullptr);
  EXPECT_EQ(modVolToBVol(v, nullptr), nullptr);
  modOBJECT* mesh = modCreate(MOD_MESH);
  EXPECT_EQ(modVolToBVol(mesh, &bv), nullptr);
  modDestroy(mesh);
  modOBJECT* back = loadQV(saveQV(v));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(as<modVOLUME>(back)->type, 7);
  modDestroy(back);
  modDestroy(v);
}

// The type says box, yet a sphere chunk follows. It is reported and still read, so the radius is
// 9, the fourth float, while the type stays box. The older chunk 0x80DD is passed over with a
// warning of its own.
TEST_F(VolumeKind, ShapeOfAnotherTypeWarnsAndIsRead) {
  modOBJECT* n = loadQV(oneEntry(MOD_VOLUME, [](ChunkBytes& e) {
    e.chDWord(0x30D0, MOD_VOL_BOX);
    e.chunk(0x80D6, 0, [](ChunkBytes& s) { s.f32(1).f32(2).f32(3).f32(9); });
    e.chunk(0x80DD, 0, [](ChunkBytes& s) { s.u32(5); });
  }));
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(reports.warning("MOD_VOLUME: unexpected bsph entry (1)"));
  EXPECT_TRUE(reports.warning("MOD_VOLUME: old style volume chunk 0x80DD - skipped"));
  EXPECT_EQ(as<modVOLUME>(n)->type, MOD_VOL_BOX);
  EXPECT_EQ(as<modVOLUME>(n)->sphere.radius, 9.0f);
  modDestroy(n);
}

TEST_F(VolumeKind, VolumeListFreesItsBuffers) {
  modVOLLIST list{7, 2, array<modVOLLISTENTRY>(2)};
  // The entries own their buffers, so freeing the list has to release two buffers and then the
  // array.
  list.entries[0] = {1, 2, 3, vekMalloc(10)};
  list.entries[1] = {4, 5, 6, vekMalloc(20)};
  modVolListFree(&list);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.value, 0u);
  EXPECT_EQ(list.entries, nullptr);
  // A list already emptied and a null pointer must both be accepted without freeing anything
  // twice.
  modVolListFree(&list);
  modVolListFree(nullptr);
}

// ---- 'CVOL' ----------------------------------------------------------------------------

TEST_F(VolumeKind, CharacterVolumeNamesRoundTripAndCopy) {
  modOBJECT* root = modCreate(MOD_FOLDER);
  modOBJECT* cv = modCreate(MOD_CHARVOL);
  modAttach(cv, root);
  modAttach(volume(MOD_VOL_BOX), cv);
  modCHARVOL* c = as<modCHARVOL>(cv);
  c->nameCount = 2;
  c->names = array<char*>(2);
  c->names[0] = vekStrDup("car");
  // 63 characters is the longest name that is kept whole.
  c->names[1] = vekStrDup(std::string(63, 'n').c_str());
  modOBJECT* back = roundTrip(root);
  ASSERT_NE(back, nullptr);
  modDestroy(back);
  // Longer names are cut to 63 characters.
  vekFree(c->names[1]);
  // The node owns its name strings, so the old one was freed before this longer one took its
  // place.
  c->names[1] = vekStrDup(std::string(70, 'n').c_str());
  back = loadQV(saveQV(root));
  ASSERT_NE(back, nullptr);
  const modCHARVOL* b = as<modCHARVOL>(modFindObject(back, MOD_CHARVOL));
  ASSERT_EQ(b->nameCount, 2);
  EXPECT_STREQ(b->names[0], "car");
  EXPECT_EQ(std::string(b->names[1]), std::string(63, 'n'));
  modOBJECT* copy = modDuplicate(cv);
  ASSERT_NE(copy, nullptr);
  // The names are duplicated one by one. A copy of the pointer array alone would leave both nodes
  // freeing the same strings.
  EXPECT_NE(as<modCHARVOL>(copy)->names[0], c->names[0]);
  EXPECT_EQ(kindBytes(copy), kindBytes(cv));
  modDestroy(copy);
  modDestroy(back);
  modDestroy(root);
}

TEST_F(VolumeKind, OlderInlineVolumesBecomeChildren) {
  // In the older form the volumes lie inside the parent's entry. Chunk 0x80D0 gives a child named
  // "Active" and 0x80D1 one named "Deactive". Inside, a number selects the shape and must agree
  // with the chunk after it: 0 with 0x74D2 is a box, 3 with 0x82D4 a sphere, 1 with 0x82D3 a
  // prism.
  const auto bytes = oneEntry(MOD_CHARVOL, [](ChunkBytes& e) {
    e.chunk(0x80D0, 0, [](ChunkBytes& o) {
      o.u32(0).chunk(0x74D2, 2, [](ChunkBytes& p) { p.f32(-1).f32(-2).f32(-3).f32(1).f32(2).f32(3); });
    });
    e.chunk(0x80D1, 0, [](ChunkBytes& o) {
      // The older sphere stores its radius first and then the centre, so 5, 1, 2, 3 means radius 5
      // around (1, 2, 3). The present sphere chunk 0x80D6 has the radius last.
      o.u32(3).chunk(0x82D4, 0, [](ChunkBytes& p) { p.f32(5).f32(1).f32(2).f32(3); });
    });
    e.chunk(0x80D0, 0, [](ChunkBytes& o) {
      o.u32(1).chunk(0x82D3, 0, [](ChunkBytes& p) {
        for (int i = 0; i < 10; ++i) p.f32(float(i));
      });
    });
  });
  modOBJECT* n = loadQV(bytes);
  ASSERT_NE(n, nullptr);
  const char* names[] = {"Active", "Deactive", "Active"};
  const int32_t types[] = {MOD_VOL_BOX, MOD_VOL_SPHERE, MOD_VOL_PRISM};
  int i = 0;
  for (modOBJECT* c = modGetNextChild(n, nullptr); c; c = modGetNextChild(n, c), ++i) {
    // Checked before the tables are indexed, so a surplus child ends the test instead of reading
    // past their ends.
    ASSERT_LT(i, 3);
    EXPECT_EQ(c->kind, MOD_VOLUME);
    EXPECT_STREQ(c->name, names[i]);
    // The names were given by the loader, not by the file, and the state bit records that.
    EXPECT_TRUE(c->state & MOD_ST_AUTONAME);
    EXPECT_EQ(as<modVOLUME>(c)->type, types[i]);
  }
  EXPECT_EQ(i, 3);
  const modVOLUME* sphere = as<modVOLUME>(modGetNextChild(n, modGetNextChild(n, nullptr)));
  EXPECT_EQ(sphere->sphere.radius, 5.0f);
  EXPECT_EQ(sphere->sphere.centre.x, 1.0f);
  // The first volume found is the box, whose largest z is the sixth float of its chunk.
  EXPECT_EQ(as<modVOLUME>(modFindExState(n, 0x01, MOD_VOLUME))->box.maxz, 3.0f);
  // Saved as ordinary children, they come back with their names.
  modOBJECT* back = roundTrip(n);
  modDestroy(back);
  modDestroy(n);
}

TEST_F(VolumeKind, OlderInlineVolumeDamage) {
  struct Case {
    uint32_t kind;
    uint16_t chunk;
    const char* error;
  };
  // The first row has a shape number that the older form does not accept, the second a valid box
  // number followed by the prism's chunk. Both fail the load, since the size of what follows can
  // no longer be relied on.
  const Case cases[] = {{2, 0x74D2, "Wrong volume type: 2"}, {0, 0x82D3, "Wrong chunk type: 0x82D3"}};
  for (const Case& c : cases) {
    reports.errors.clear();
    modOBJECT* n = loadQV(oneEntry(MOD_CHARVOL, [&](ChunkBytes& e) {
      e.chunk(0x80D0, 0, [&](ChunkBytes& o) {
        o.u32(c.kind).chunk(c.chunk, 2, [](ChunkBytes& p) {
          for (int i = 0; i < 10; ++i) p.f32(1);
        });
      });
    }));
    EXPECT_EQ(n, nullptr);
    modDestroy(n);
    EXPECT_TRUE(reports.error(c.error)) << c.error;
  }
}

// A node with the automatic name bit gets its name from its kind and state on loading, here
// "Enclosing volume" for the deactive state, although the test gave it no name. The sibling named
// by hand keeps "kept".
TEST_F(VolumeKind, CharacterVolumeNameComesBackWithItsBit) {
  modOBJECT* root = modCreate(MOD_FOLDER);
  modOBJECT* a = modCreate(MOD_CHARVOL);
  modOBJECT* b = modCreate(MOD_CHARVOL);
  modAttach(a, root);
  modAttach(b, root);
  a->state |= MOD_ST_AUTONAME;
  a->exState = MOD_VOL_STX_DEACTIVE;
  modSetName(b, "kept");
  modOBJECT* back = loadQV(saveQV(root));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(modGetNextChild(back, nullptr)->name, "Enclosing volume");
  EXPECT_STREQ(modFindName(back, "kept", MOD_CHARVOL, 0)->name, "kept");
  modDestroy(back);
  modDestroy(root);
}

// ---- 'COLL' ----------------------------------------------------------------------------

// A 2 x 1 x 2 grid with counts 1, 0, 2, 1 and face bit sets for meshes of
// 9, 1, 16 and 8 faces (2, 1, 2 and 1 bytes).
modOBJECT* grid(bool bits) {
  modOBJECT* n = modCreate(MOD_COLLISION);
  modCOLLISION* cd = as<modCOLLISION>(n);
  cd->grid.cellsX = 2;
  cd->grid.cellsY = 1;
  cd->grid.cellsZ = 2;
  cd->grid.min = {0, 0, 0};
  cd->grid.max = {4, 1, 8};
  cd->counts = array<uint16_t>(4);
  const uint16_t counts[] = {1, 0, 2, 1};
  std::memcpy(cd->counts, counts, sizeof(counts));
  // The number of entries has to equal the sum of the counts: 1 + 0 + 2 + 1 = 4.
  cd->entryCount = 4;
  cd->entries = array<uint16_t>(4);
  // The entries are 10 to 13, so an entry cannot be mistaken for its own index.
  for (uint16_t i = 0; i < 4; ++i) cd->entries[i] = static_cast<uint16_t>(10 + i);
  if (bits) {
    cd->faceCounts = array<uint32_t>(4);
    const uint32_t faces[] = {9, 1, 16, 8};
    std::memcpy(cd->faceCounts, faces, sizeof(faces));
    cd->faceBits = array<uint8_t*>(4);
    // One block of 2 + 1 + 2 + 1 = 6 bytes holds the bit sets of the four entries. The first
    // pointer stands for the whole block and the others point into it, so they must not be freed
    // one by one.
    cd->faceBits[0] = array<uint8_t>(6);
    for (uint8_t i = 0; i < 6; ++i) cd->faceBits[0][i] = static_cast<uint8_t>(0xA0 + i);
  }
  // Runs last, because it derives the cell starts, the cell size and the remaining bit set
  // pointers from the fields set above.
  EXPECT_TRUE(modpCdtFillEntries(n));
  return n;
}

TEST_F(GridKind, CollisionStartsAndBitSets) {
  modOBJECT* n = grid(true);
  const modCOLLISION* cd = as<modCOLLISION>(n);
  // A cell starts where the counts before it end. The empty second cell has the same start as the
  // third, so the counts are needed to tell them apart.
  const int32_t starts[] = {0, 1, 1, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cd->starts[i], starts[i]) << i;
  // The offsets add up the bytes of the sets before: 9 faces take 2 bytes, 1 face takes 1, and 16
  // faces take 2.
  const int offsets[] = {0, 2, 3, 5};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cd->faceBits[i], cd->faceBits[0] + offsets[i]) << i;
  // The cell size is the box's extent over the number of cells: 4 / 2 along x and 8 / 2 along z.
  EXPECT_EQ(cd->grid.cellSize.x, 2.0f);
  EXPECT_EQ(cd->grid.cellSize.z, 4.0f);
  EXPECT_EQ(modpCdtGetEntries(n), 4);
  EXPECT_EQ(modpCdtGetEntries(nullptr), 0);
  EXPECT_STREQ(n->name, "Collision");
  modDestroy(n);
}

TEST_F(GridKind, CollisionRoundTripsWithAndWithoutBitSets) {
  for (bool bits : {false, true}) {
    modOBJECT* root = modCreate(MOD_FOLDER);
    modOBJECT* g = grid(bits);
    g->exState = MOD_COLL_STX_LOCAL;
    // grid() named the node before this state was set, so the name has to be made again. The
    // message turns "Collision" into "Local collision".
    EXPECT_TRUE(_modCallCBFunc(nullptr, g, MOD_MSG_RESTORE_NAME, 0));
    modAttach(g, root);
    modOBJECT* back = roundTrip(root);
    ASSERT_NE(back, nullptr);
    const modOBJECT* b = modFindObject(back, MOD_COLLISION);
    const modCOLLISION* cd = as<modCOLLISION>(const_cast<modOBJECT*>(b));
    EXPECT_STREQ(b->name, "Local collision");
    EXPECT_EQ(cd->starts[3], 3);
    EXPECT_EQ(cd->entries[3], 13);
    EXPECT_EQ(cd->grid.cellSize.z, 4.0f);
    if (bits) {
      // The last set lies at offset 5 of the shared block, which was filled from 0xA0 upwards.
      EXPECT_EQ(cd->faceBits[3][0], 0xA5);
    }
    modDestroy(back);
    modDestroy(root);
  }
}

TEST_F(GridKind, OlderByteCountsReadLikeWords) {
  // Builds the same grid twice, with the counts as bytes in the older chunk or as 16-bit words in
  // the present one. Both must end as the same node and so write the same bytes.
  const auto file = [](bool old) {
    return oneEntry(MOD_COLLISION, [&](ChunkBytes& e) {
      e.chunk(0x3498, 3, [](ChunkBytes& c) { c.u32(2).u32(1).u32(2); });
      e.chunk(old ? 0x809B : MODB_COLL_STARTVOX, 0, [&](ChunkBytes& c) {
        for (int v : {1, 0, 2, 1}) old ? c.u8(static_cast<uint8_t>(v)) : c.u16(static_cast<uint16_t>(v));
      });
      e.chunk(MODB_COLL_VOXNMB, 0, [](ChunkBytes& c) { c.u16(1).u16(2).u16(3).u16(4); });
    });
  };
  modOBJECT* a = loadQV(file(true));
  modOBJECT* b = loadQV(file(false));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(kindBytes(a), kindBytes(b));
  // The file holds no entry count of its own here, so the 4 comes from adding up the counts.
  EXPECT_EQ(as<modCOLLISION>(a)->entryCount, 4);
  modDestroy(a);
  modDestroy(b);
}

TEST_F(GridKind, CollisionCopies) {
  modOBJECT* source = grid(true);
  modOBJECT* copy = modDuplicate(source);
  ASSERT_NE(copy, nullptr);
  const modCOLLISION* c = as<modCOLLISION>(copy);
  EXPECT_NE(c->starts, as<modCOLLISION>(source)->starts);
  // The copy's pointers must lead into its own block, at the same offset of 3 as in the source.
  EXPECT_EQ(c->faceBits[2], c->faceBits[0] + 3);
  EXPECT_EQ(kindBytes(copy), kindBytes(source));
  // The source goes first, so a bit set still shared with it would now be read from freed memory.
  modDestroy(source);
  EXPECT_EQ(c->faceBits[3][0], 0xA5);
  // Parameters alone: the grid's size and box.
  modOBJECT* params = modCreate(MOD_COLLISION);
  // The node that receives the message is the target and the argument is the source. The arrays
  // stay behind, so counts is null although the grid has cells.
  EXPECT_TRUE(_modCallCBFunc(nullptr, params, MOD_MSG_COPY_PARAMS, reinterpret_cast<vekPtrInt>(copy)));
  EXPECT_EQ(as<modCOLLISION>(params)->grid.cellsZ, 2);
  EXPECT_EQ(as<modCOLLISION>(params)->grid.max.z, 8.0f);
  EXPECT_EQ(as<modCOLLISION>(params)->counts, nullptr);
  modOBJECT* full = grid(true);
  // Replacing the parameters of a filled grid must drop its arrays, because they were laid out for
  // the old cells.
  EXPECT_TRUE(_modCallCBFunc(nullptr, full, MOD_MSG_REPLACE_PARAMS, reinterpret_cast<vekPtrInt>(params)));
  EXPECT_EQ(as<modCOLLISION>(full)->counts, nullptr);
  EXPECT_EQ(as<modCOLLISION>(full)->entryCount, 0);
  modDestroy(full);
  modDestroy(params);
  modDestroy(copy);
}

using Body = std::function<void(ChunkBytes&)>;

// Writes the cell numbers along the three axes. The default id is that of collision grids, and
// hiding grids pass 0x3490.
void cells(ChunkBytes& e, uint32_t x, uint32_t y, uint32_t z, uint16_t id = 0x3498) {
  e.chunk(id, 3, [&](ChunkBytes& c) { c.u32(x).u32(y).u32(z); });
}
void counts(ChunkBytes& e, std::initializer_list<uint16_t> v) {
  e.chunk(MODB_COLL_STARTVOX, 0, [&](ChunkBytes& c) {
    for (uint16_t x : v) c.u16(x);
  });
}
void voxnmb(ChunkBytes& e, int n) {
  e.chunk(MODB_COLL_VOXNMB, 0, [&](ChunkBytes& c) {
    for (int i = 0; i < n; ++i) c.u16(1);
  });
}
void faceCounts(ChunkBytes& e, std::initializer_list<uint32_t> v) {
  // The announced length follows the list, so a wrong number of face counts reaches the check
  // against the entries, not the one against the chunk's end.
  e.chunk(MODB_COLL_NFACE_PEROBJ, static_cast<uint32_t>(v.size()), [&](ChunkBytes& c) {
    for (uint32_t x : v) c.u32(x);
  });
}
// Announces and writes the same number of bytes, so a wrong n fails on the length that the face
// counts call for.
void faceBits(ChunkBytes& e, uint32_t n) {
  e.chunk(MODB_COLL_PERFACE_INFO, n, [&](ChunkBytes& c) {
    for (uint32_t i = 0; i < n; ++i) c.u8(0xFF);
  });
}

// One refused file: the body writes the chunks of a single entry of this kind, and error is text
// that the report must contain.
struct Damage {
  const char* what;
  uint32_t kind;
  Body body;
  const char* error;
};

// The order of the chunks matters, as a check relies on what was read before it. Grid sizes are
// refused by more than one limit: 70000 cells along x cannot be named by the 16-bit coordinates of
// a cell set, while 65536 can, so 65536 x 65536 x 2 fails on the total number of cells instead.
const Damage kDamage[] = {
    {"entry count against the counts", MOD_COLLISION,
     [](ChunkBytes& e) {
       // The counts add up to 4, but 5 entries were announced.
       cells(e, 2, 1, 1);
       e.chDWord(0x309E, 5);
       counts(e, {1, 3});
     },
     "Wrong chunk MODB_COLL_STARTVOX length (4 expected, 5 read)"},
    {"entry count changed after the face counts", MOD_COLLISION,
     [](ChunkBytes& e) {
       // The face counts were sized for one entry, so a later change to five would make the two
       // disagree.
       e.chDWord(0x309E, 1);
       faceCounts(e, {3});
       e.chDWord(0x309E, 5);
     },
     "Wrong chunk MODB_COLL_STARTVOX length (1 expected, 5 read)"},
    {"entries before counts", MOD_COLLISION, [](ChunkBytes& e) { voxnmb(e, 1); },
     "Unexpected chunk MODB_COLL_VOXNMB (MODB_COLL_STARTVOX chunk expected)"},
    {"entries cut short", MOD_COLLISION,
     [](ChunkBytes& e) {
       // Counts of 1 and 3 call for four entries, or 8 bytes, and the chunk has 6.
       cells(e, 2, 1, 1);
       counts(e, {1, 3});
       voxnmb(e, 3);
     },
     "do not fit"},
    {"counts cut short", MOD_COLLISION,
     [](ChunkBytes& e) {
       // Eight cells need 16 bytes of counts, and two words give 4.
       cells(e, 2, 2, 2);
       counts(e, {1, 3});
     },
     "do not fit"},
    {"face counts of another length", MOD_COLLISION,
     [](ChunkBytes& e) {
       cells(e, 2, 1, 1);
       counts(e, {1, 1});
       faceCounts(e, {3});
     },
     "Wrong chunk MODB_COLL_NFACE_PEROBJ size (2 expected, 1 read)"},
    {"mesh without faces", MOD_COLLISION,
     [](ChunkBytes& e) {
       cells(e, 1, 1, 1);
       counts(e, {1});
       faceCounts(e, {0});
     },
     "without faces"},
    {"bit sets without entries", MOD_COLLISION, [](ChunkBytes& e) { faceBits(e, 1); },
     "Wrong chunk MODB_COLL_PERFACE_INFO nObj info"},
    {"bit sets before face counts", MOD_COLLISION,
     [](ChunkBytes& e) {
       cells(e, 1, 1, 1);
       counts(e, {1});
       faceBits(e, 1);
     },
     "Wrong chunk MODB_COLL_PERFACE_INFO: MODB_COLL_NFACE_PEROBJ expected"},
    {"bit sets of another length", MOD_COLLISION,
     [](ChunkBytes& e) {
       // 9 faces need 2 bytes and 17 need 3, so 5 are expected.
       cells(e, 2, 1, 1);
       counts(e, {1, 1});
       faceCounts(e, {9, 17});
       faceBits(e, 4);
     },
     "Wrong chunk MODB_COLL_PERFACE_INFO length (5 expected, 4 read)"},
    {"bit sets cut short", MOD_COLLISION,
     [](ChunkBytes& e) {
       cells(e, 1, 1, 1);
       counts(e, {1});
       // 0xFFFFFFF0 faces make 0x1FFFFFFE bytes, so the announced length is consistent with the
       // face count. The missing data alone betrays it, and that must be noticed before the memory
       // is used.
       faceCounts(e, {0xFFFFFFF0});
       e.chunk(MODB_COLL_PERFACE_INFO, 0x1FFFFFFE, [](ChunkBytes& c) { c.u8(1); });
     },
     "do not fit"},
    {"grid overflowing 32 bits", MOD_COLLISION,
     [](ChunkBytes& e) { cells(e, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF); }, "at most 16777216 cells"},
    {"negative grid", MOD_COLLISION, [](ChunkBytes& e) { cells(e, 0xFFFFFFFF, 1, 1); },
     "Grid of -1 x 1 x 1 cells refused"},
    {"grid redefined after its counts", MOD_COLLISION,
     [](ChunkBytes& e) {
       // The counts were read for one cell, so a second size would leave the grid larger than its
       // array.
       cells(e, 1, 1, 1);
       counts(e, {1});
       cells(e, 2, 1, 1);
     },
     "redefined as 2 x 1 x 1"},
    {"hiding grid too wide for its coordinates", MOD_HIDING, [](ChunkBytes& e) { cells(e, 70000, 1, 1, 0x3490); },
     "Grid of 70000 x 1 x 1 cells refused"},
    {"hiding grid too large", MOD_HIDING, [](ChunkBytes& e) { cells(e, 65536, 65536, 2, 0x3490); },
     "at most 16777216 cells"},
    {"hiding cell set cut short", MOD_HIDING,
     [](ChunkBytes& e) {
       cells(e, 1, 1, 1, 0x3490);
       // 64 bits take at least 8 bytes, and 4 follow the coordinates.
       e.chDWord(0x3093, 64);
       e.chunk(0x8094, 0, [](ChunkBytes& c) { c.u16(0).u16(0).u16(0).u32(1); });
     },
     "do not fit"},
    {"huge object count", MOD_HIDING,
     [](ChunkBytes& e) { e.chunk(0x8495, 0xFFFFFFFF, [](ChunkBytes& c) { c.u32(0); }); }, "do not fit"},
    {"foreign chunk among the objects", MOD_HIDING,
     [](ChunkBytes& e) {
       // The entries of this list must be 0x8097 chunks. Elsewhere in an entry a foreign chunk may
       // be passed over, but here it fails the load.
       e.chunk(0x8495, 1,
               [](ChunkBytes& c) { c.chDWord(0x3004, 1).chunk(0x8097, 0, [](ChunkBytes& s) { s.u8(1); }); });
     },
     "Error loading HH dynamic objects chunk information: unexpected chunk 0x3004"},
    {"more objects than announced", MOD_HIDING,
     [](ChunkBytes& e) {
       // The announced count limits the list, so the second object is refused.
       e.chunk(0x8495, 1, [](ChunkBytes& c) {
         c.chunk(0x8097, 0, [](ChunkBytes& s) { s.u8(1); });
         c.chunk(0x8097, 0, [](ChunkBytes& s) { s.u8(1); });
       });
     },
     "more entries than announced"},
    {"bit count changed after the cells", MOD_HIDING,
     [](ChunkBytes& e) {
       cells(e, 1, 1, 1, 0x3490);
       // This cell set is read with the bit count in force so far, and changing the count
       // afterwards would change the length it is supposed to have.
       e.chunk(0x8094, 0, [](ChunkBytes& c) { c.u16(0).u16(0).u16(0).u8(1); });
       e.chDWord(0x3093, 64);
     },
     "bit count"},
};

TEST_F(GridKind, DamagedChunksFailTheLoad) {
  for (const Damage& d : kDamage) expectRefused(reports, d.kind, d.body, d.error, d.what);
}

TEST_F(GridKind, ForeignChunksAreSkippedWithTheShortWarning) {
  // Unlike the damage above, an unknown chunk at the top level of the entry does not stop the
  // load.
  modOBJECT* n = loadQV(oneEntry(MOD_COLLISION, [](ChunkBytes& e) { e.chDWord(0x3001, 1); }));
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(reports.warning("Wrong ChunkID: 0x3001"));
  modDestroy(n);
}

// ---- 'HHID' ----------------------------------------------------------------------------

// A 2 x 2 x 3 grid of 12-bit cell sets (2 bytes), cells (0,1,2) and (1,0,0)
// filled, and two objects with 12 / 8 + 1 = 2 bytes of cells.
modOBJECT* hiding() {
  modOBJECT* n = modCreate(MOD_HIDING);
  modHIDING* h = as<modHIDING>(n);
  h->grid.cellsX = 2;
  h->grid.cellsY = 2;
  h->grid.cellsZ = 3;
  h->grid.max = {1, 1, 1};
  // The bit count gives the size of a set. That it equals the 2 x 2 x 3 = 12 cells of the grid is
  // chance, and the two numbers are not tied together.
  h->bitCount = 12;
  h->cells = array<uint8_t*>(12);
  // The index is (x * cellsY + y) * cellsZ + z, so z runs fastest: cell (0,1,2) is 5 and cell
  // (1,0,0) is 6. A cell without a set stays null.
  h->cells[(0 * 2 + 1) * 3 + 2] = array<uint8_t>(2);
  h->cells[(0 * 2 + 1) * 3 + 2][1] = 0x0F;
  h->cells[(1 * 2 + 0) * 3 + 0] = array<uint8_t>(2);
  h->objectCount = 2;
  h->objects = array<modHIDEOBJECT>(2);
  for (int i = 0; i < 2; ++i) {
    setText(h->objects[i].name, i ? "door" : "car");
    // The objects have bit sets of their own, apart from those of the grid's cells.
    h->objects[i].cells = array<uint8_t>(2);
    h->objects[i].cells[1] = static_cast<uint8_t>(i + 1);
  }
  return n;
}

TEST_F(GridKind, HidingRoundTripsAndCopies) {
  modOBJECT* root = modCreate(MOD_FOLDER);
  modOBJECT* h = hiding();
  modAttach(h, root);
  // hiding() sets no name, so this one comes from the kind itself.
  EXPECT_STREQ(h->name, "Hiding");
  modOBJECT* back = roundTrip(root);
  ASSERT_NE(back, nullptr);
  const modHIDING* b = as<modHIDING>(modFindObject(back, MOD_HIDING));
  EXPECT_STREQ(b->obj.name, "Hiding");
  // Index 5 is cell (0,1,2), the one filled with 0x0F. Index 0 stays null, so empty cells do not
  // come back as sets of zeros.
  EXPECT_EQ(b->cells[5][1], 0x0F);
  EXPECT_EQ(b->cells[0], nullptr);
  EXPECT_STREQ(b->objects[1].name, "door");
  EXPECT_EQ(b->objects[1].cells[1], 2);
  modOBJECT* copy = modDuplicate(h);
  ASSERT_NE(copy, nullptr);
  // The sets are copied too, not just the array of pointers, since both nodes are destroyed.
  EXPECT_NE(as<modHIDING>(copy)->cells[5], as<modHIDING>(h)->cells[5]);
  EXPECT_EQ(kindBytes(copy), kindBytes(h));
  modDestroy(copy);
  modDestroy(back);
  modDestroy(root);
}

// With two cells along z the valid coordinates are 0 and 1, so the set for z = 2 is dropped with a
// warning. The chunk after it must still be read from its proper start, which the value 9 at index
// 1 shows.
TEST_F(GridKind, HidingCellOutsideTheGridIsSkipped) {
  modOBJECT* n = loadQV(oneEntry(MOD_HIDING, [](ChunkBytes& e) {
    cells(e, 1, 1, 2, 0x3490);
    e.chunk(0x8094, 0, [](ChunkBytes& c) { c.u16(0).u16(0).u16(2).u8(7); });
    e.chunk(0x8094, 0, [](ChunkBytes& c) { c.u16(0).u16(0).u16(1).u8(9); });
  }));
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(reports.warning("Wrong voxel index: 0 0 2 (skip)"));
  const modHIDING* h = as<modHIDING>(n);
  EXPECT_EQ(h->cells[0], nullptr);
  EXPECT_EQ(h->cells[1][0], 9);
  modDestroy(n);
}

}  // namespace
