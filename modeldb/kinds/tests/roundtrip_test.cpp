// Round trips of trees holding every built kind, and the chunk forms the
// kinds write: which chunks go out when, in which order.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "modeldb/kinds/tests/kindtest.h"

using namespace drovak::testing;
using namespace drovak::kindtest;

namespace {

// Checks the writer and the reader of each node kind, first against each other and then each on
// its own. Round trips save a tree and load it again, chunk lists and byte comparisons pin down
// what the writer puts out, and hand-built entries pin down what the reader accepts without help
// from the writer. Further tests cut and alter a saved file, and send single splines through their
// own file format. The loads report into the fixture's shared lists, and the spline key kind lives
// for the whole process, so some checks depend on what was loaded before them.
class KindRoundTrip : public ModelTest {};

TEST_F(KindRoundTrip, EveryKindComesBackNodeByNode) {
  modOBJECT* root = everyKind();
  modOBJECT* back = roundTrip(root);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(reports.errors.empty());
  // The streamed part is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(reports.warnings.empty()) << reports.warnings.front();

  // Fields the comparison sees only through the writer's bytes, checked once
  // directly.
  modOBJECT* model = modFindObject(back, MOD_MODEL);
  ASSERT_NE(model, nullptr);
  EXPECT_STREQ(as<modMODEL>(model)->extFile, "cars\\body.qv");
  EXPECT_EQ(as<modMODEL>(model)->initSequence, 2);
  modOBJECT* anim = modFindObject(back, MOD_ANIMATION);
  EXPECT_STREQ(anim->name, "run");
  EXPECT_EQ(as<modANIM>(anim)->entryCount, 2);
  EXPECT_STREQ(as<modANIM>(anim)->entries[1].name, "second");
  const r3dSpline* s = as<modSPLINE>(modFindObject(anim, MOD_SPLINE))->spline;
  ASSERT_EQ(s->kind, R3D_SPL_HERMITE);
  EXPECT_EQ(s->keyCount, 3);
  // Three keys of 20 bytes each make the 60 bytes compared.
  EXPECT_EQ(std::memcmp(s->keys, as<modSPLINE>(modFindObject(root, MOD_SPLINE))->spline->keys, 60), 0);
  // Searching by kind alone could return the animation's spline, so this one is looked up by name.
  // It shows that kind and value survive even when there are no keys to write.
  const modOBJECT* noKeys = modFindName(back, "no keys", MOD_SPLINE, 0);
  ASSERT_NE(noKeys, nullptr);
  EXPECT_EQ(as<const modSPLINE>(const_cast<modOBJECT*>(noKeys))->spline->kind, R3D_SPL_STEP);
  EXPECT_EQ(as<const modSPLINE>(const_cast<modOBJECT*>(noKeys))->spline->value, -3);
  const modSCRIPT* scri = as<modSCRIPT>(modFindObject(back, MOD_SCRIPT));
  // The text is taken by its stored length, so a wrong length fails here as well as wrong
  // characters.
  EXPECT_EQ(std::string(scri->text, scri->length), "Section Keys Car\n  Speed = 2.5\nEnd\n");
  const modSOUND* so = as<modSOUND>(modFindObject(back, MOD_SOUND));
  ASSERT_EQ(so->nameCount, 3);
  EXPECT_STREQ(so->names[1], "click2.wav");
  // An empty last name has to stay in the list as an empty string, not shorten it or turn into
  // null.
  EXPECT_STREQ(so->names[2], "");
  EXPECT_STREQ(modFindObject(back, MOD_CONSTRAINT)->name, "Constraint");
  // This name is made from the descriptor's "App" key after loading, so it also shows that the key
  // came back.
  EXPECT_STREQ(modFindObject(back, MOD_DESCR)->name, "Vekstan QV Game file");
  modDestroy(back);
  modDestroy(root);
}

// Saves the same tree twice. The script's exState decides whether its text is scrambled, so the
// word must be missing from the first file and present in the second. The second half proves that
// the search would have found plain text.
TEST_F(KindRoundTrip, ScrambledScriptTextIsNotInTheFile) {
  modOBJECT* root = everyKind();
  std::vector<uint8_t> bytes = saveQV(root);
  // Built from iterators, the string keeps zero bytes, so the search covers the whole file and
  // does not end at the first zero.
  const std::string file(bytes.begin(), bytes.end());
  EXPECT_EQ(file.find("Speed"), std::string::npos);
  modOBJECT* scri = modFindObject(root, MOD_SCRIPT);
  // Clearing the state on the node is enough: the text in memory is plain, and scrambling concerns
  // the saved bytes.
  scri->exState = 0;
  bytes = saveQV(root);
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("Speed"), std::string::npos);
  modDestroy(root);
}

using Ids = std::vector<std::pair<uint16_t, uint32_t>>;

// The top-level chunk ids a node's kind writes, in order, with their extra
// fields (kind bytes begin at offset 0, so chunk ends are offsets in them).
Ids chunkIds(modOBJECT* node) {
  // Walks from header to header: two bytes of id, four bytes with the offset where the chunk ends,
  // and for some ids a four-byte extra field. A single double word at offset 0 ends at 6 + 4 = 10,
  // and the walk goes on from there. Nested chunks are stepped over, since they lie before their
  // parent's end.
  const std::vector<uint8_t> b = kindBytes(node);
  Ids ids;
  size_t at = 0;
  // Fewer than six bytes left can't hold another header, so the walk ends there.
  while (at + 6 <= b.size()) {
    const uint16_t id = static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
    uint32_t end = 0, extra = 0;
    std::memcpy(&end, &b[at + 2], 4);
    // Ids without an extra field are listed with 0, since the bytes at that place are already
    // payload.
    if (tiohbHasExtra(id)) std::memcpy(&extra, &b[at + 6], 4);
    ids.emplace_back(id, extra);
    // An end that does not lie beyond the chunk's start would keep the loop in place forever. The
    // id is already recorded, so the comparison still shows it.
    if (end <= at) break;
    at = end;
  }
  return ids;
}

// Newly created nodes show which chunks go out regardless of content. Empty lists differ by kind:
// a constraint writes its item list with a count of 0, while sounds, animations and splines leave
// out the name, entry and key lists. Empty and marker nodes write nothing of their own.
TEST_F(KindRoundTrip, ChunksWrittenPerKindInOrder) {
  struct Case {
    uint32_t code;
    Ids ids;
  };
  const Case cases[] = {
      {MOD_DESCR, {{0x3054, 0}}},
      {MOD_FOLDER, {{0x307B, 0}}},
      {MOD_EMPTY, {}},
      {MOD_MODEL, {{0x404D, 0}, {0x404B, 0}, {0x3049, 0}, {0x504A, 0}, {0x404C, 0}}},
      {MOD_INSTANCE, {{0x4072, 0}, {0x4074, 0}}},
      {MOD_MARKER, {}},
      {MOD_DYNAMIC, {{0x70B1, 0}, {0x70B2, 0}, {0x40B3, 0}}},
      {MOD_LIGHT, {{0x708A, 0}, {0x708C, 0}, {0x548B, 15}}},
      {MOD_CAMERA,
       {{0x7080, 0}, {0x7081, 0}, {0x5082, 0}, {0x5083, 0}, {0x5084, 0}, {0x5085, 0}, {0x5086, 0}, {0x5087, 0}}},
      {MOD_SEQUENCE, {{0x3050, 0}, {0x3051, 0}, {0x5052, 0}, {0x3055, 0}, {0x3056, 0}}},
      {MOD_ANIMATION, {{0x5410, 9}}},
      {MOD_SPLINE, {{0x3057, 0}, {0x305E, 0}, {0x3058, 0}, {0x3059, 0}}},
      {MOD_CONSTRAINT, {{0x50A1, 0}, {0x50A0, 0}, {0x70A7, 0}, {0x06A2, 0}}},
      {MOD_SCRIPT, {{0x807E, 0}}},
      {MOD_SOUND, {{0x30EA, 0}, {0x30EC, 0}, {0x40ED, 0}, {0x30E7, 0}, {0x30E6, 0}}},
      {MOD_SNDCHANNEL, {{0x50E0, 0}, {0x50E1, 0}, {0x40E2, 0}}},
  };
  for (const Case& c : cases) {
    modOBJECT* n = modCreate(c.code);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(chunkIds(n), c.ids) << std::hex << c.code;
    modDestroy(n);
  }
}

// Each node is given the one thing that switches an optional chunk on or off, and the full list is
// compared, so the chunk's place in the order is checked too.
TEST_F(KindRoundTrip, OptionalChunksFollowTheirFields) {
  modOBJECT* model = modCreate(MOD_MODEL);
  // This state removes the two initial sequence and time chunks (0x3049 and 0x504A), while extFile
  // adds 0x4048 after the first two names.
  model->exState = MOD_MOD_STX_NOINIT;
  as<modMODEL>(model)->extFile = vekStrDup("body.qv");
  EXPECT_EQ(chunkIds(model), (Ids{{0x404D, 0}, {0x404B, 0}, {0x4048, 0}, {0x404C, 0}}));
  modOBJECT* back = roundTrip(model);
  // With no sequence chunk in the file the field must come back as -1, not as 0, which could be
  // taken for a real sequence.
  EXPECT_EQ(as<modMODEL>(back)->initSequence, -1);
  modDestroy(back);

  modOBJECT* sond = modCreate(MOD_SOUND);
  modSOUND* so = as<modSOUND>(sond);
  so->nameCount = 3;
  // The array and its strings are handed over to the node. The test frees none of them itself,
  // only the node at the end.
  so->names = static_cast<char**>(vekCalloc(3, sizeof(char*)));
  for (int i = 0; i < 3; ++i) so->names[i] = vekStrDup("a");
  so->text = vekStrDup("t");
  // The names come first, with their count as the extra field, and the text comes last. Both are
  // missing from the list of a newly created sound.
  EXPECT_EQ(chunkIds(sond),
            (Ids{{0x44E8, 3}, {0x30EA, 0}, {0x30EC, 0}, {0x40ED, 0}, {0x30E7, 0}, {0x30E6, 0}, {0x40E9, 0}}));

  modOBJECT* anim = modCreate(MOD_ANIMATION);
  as<modANIM>(anim)->entryCount = 1;
  // A zeroed entry is enough, because only the presence of the list and its count of 1 are
  // checked.
  as<modANIM>(anim)->entries = static_cast<modANIMENTRY*>(vekCalloc(1, sizeof(modANIMENTRY)));
  EXPECT_EQ(chunkIds(anim), (Ids{{0x5410, 9}, {0x8611, 1}}));

  modOBJECT* spl = modCreate(MOD_SPLINE);
  // A created spline node already holds a spline, so the old one has to be destroyed before the
  // pointer is replaced.
  r3dSplDestroy(as<modSPLINE>(spl)->spline);
  as<modSPLINE>(spl)->spline = hermite(2);
  // Compared with a new spline node, the key size and the key list are added at the end, and only
  // because there are keys.
  EXPECT_EQ(chunkIds(spl), (Ids{{0x3057, 0}, {0x305E, 0}, {0x3058, 0}, {0x3059, 0}, {0x305D, 0}, {0x865D, 2}}));

  modOBJECT* fold = modCreate(MOD_FOLDER);
  // An empty string is still a text here: the folder writes its chunk as soon as the pointer is
  // set. The sound test below shows the opposite rule.
  as<modFOLDER>(fold)->text = vekStrDup("");
  EXPECT_EQ(chunkIds(fold), (Ids{{0x307B, 0}, {0x407C, 0}}));
  modOBJECT* desc = modCreate(MOD_DESCR);
  setText(as<modDESC>(desc)->text, "x");
  EXPECT_EQ(chunkIds(desc), (Ids{{0x3054, 0}, {0x4100, 0}}));
  for (modOBJECT* n : {model, sond, anim, spl, fold, desc}) modDestroy(n);
}

// Reading an empty text leaves the pointer null, so saving again gives the five chunks of a newly
// created sound, without 0x40E9.
TEST_F(KindRoundTrip, SoundWithEmptyTextHasNoText) {
  const auto bytes = oneEntry(MOD_SOUND, [](ChunkBytes& e) { e.chString(0x40E9, ""); });
  modOBJECT* n = loadQV(bytes);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(as<modSOUND>(n)->text, nullptr);
  EXPECT_EQ(chunkIds(n).size(), 5u);
  modDestroy(n);
}

// These values matter beyond creation: a field whose chunk is missing from a file keeps them, as
// the tests of older light chunks rely on.
TEST_F(KindRoundTrip, CreationDefaults) {
  modOBJECT* light = modCreate(MOD_LIGHT);
  const modLIGHT* l = as<modLIGHT>(light);
  EXPECT_EQ(l->colourB[2], 1.0f);
  EXPECT_EQ(l->params[4], 30.0f);
  EXPECT_EQ(l->params[11], 0.5235988f);
  modOBJECT* cam = modCreate(MOD_CAMERA);
  EXPECT_EQ(as<modCAMERA>(cam)->pos.z, -1.0f);
  EXPECT_EQ(as<modCAMERA>(cam)->params[5], 1.3333334f);
  modOBJECT* inst = modCreate(MOD_INSTANCE);
  EXPECT_EQ(modGetTRS(inst)->flags, 0x03u);
  modOBJECT* cnst = modCreate(MOD_CONSTRAINT);
  // The name "Constraint" is given at creation and marked as automatic by this state bit.
  EXPECT_TRUE(cnst->state & MOD_ST_AUTONAME);
  EXPECT_STREQ(cnst->name, "Constraint");
  EXPECT_EQ(as<modCONSTRAINT>(cnst)->radius, -1.0f);
  modOBJECT* spl = modCreate(MOD_SPLINE);
  ASSERT_NE(as<modSPLINE>(spl)->spline, nullptr);
  // The spline object exists from the start but has no kind yet, so code that uses it must allow
  // for kind 0.
  EXPECT_EQ(as<modSPLINE>(spl)->spline->kind, 0);
  modOBJECT* desc = modCreate(MOD_DESCR);
  EXPECT_EQ(as<modDESC>(desc)->value, 0x10000u);
  modOBJECT* fold = modCreate(MOD_FOLDER);
  EXPECT_EQ(as<modFOLDER>(fold)->code, MOD_ALL);
  for (modOBJECT* n : {light, cam, inst, cnst, spl, desc, fold}) modDestroy(n);
}

}  // namespace

namespace {

class KindChunks : public ModelTest {};

// Keys are reached through untyped pointers. Copying the bytes reads a float without assuming
// alignment or type.
float f32at(const void* p) {
  float f;
  std::memcpy(&f, p, sizeof(f));
  return f;
}

// The reader against the chunk tables, independently of the writer: entries
// built by hand with the current chunks of each kind.
TEST_F(KindChunks, CurrentChunksBuiltByHand) {
  struct Case {
    uint32_t code;
    // The body writes the entry's chunks and the check looks at the loaded node. They stand side
    // by side so that an id can be matched to its field.
    std::function<void(ChunkBytes&)> body;
    std::function<void(modOBJECT*)> check;
  };
  const Case cases[] = {
      {MOD_MODEL,
       [](ChunkBytes& e) {
         // Three of the four strings differ only by id, so each gets its own text. A swap of
         // 0x404B and 0x404C would exchange name2 and name3.
         e.chString(0x404D, "cls").chString(0x404B, "two").chString(0x4048, "ext.qv");
         e.chDWord(0x3049, 4).chFloat(0x504A, 1.5f).chString(0x404C, "three");
       },
       [](modOBJECT* n) {
         const modMODEL* m = as<modMODEL>(n);
         EXPECT_STREQ(m->className, "cls");
         EXPECT_STREQ(m->name2, "two");
         EXPECT_STREQ(m->name3, "three");
         EXPECT_STREQ(m->extFile, "ext.qv");
         EXPECT_EQ(m->initSequence, 4);
         EXPECT_EQ(m->initTime, 1.5f);
       }},
      {MOD_DYNAMIC,
       [](ChunkBytes& e) {
         // The last chunk, 0x30B0, is not among those the writer puts out for this kind. The
         // reader must still pass over it without a warning, which the check after the loop
         // confirms.
         e.chPoint(0x70B1, 1, 2, 3).chPoint(0x70B2, 4, 5, 6).chString(0x40B3, "t").chDWord(0x30B0, 9);
       },
       [](modOBJECT* n) {
         EXPECT_EQ(as<modDYNAMIC>(n)->p.z, 3.0f);
         EXPECT_EQ(as<modDYNAMIC>(n)->q.x, 4.0f);
         EXPECT_STREQ(as<modDYNAMIC>(n)->text, "t");
       }},
      {MOD_CAMERA,
       [](ChunkBytes& e) {
         e.chPoint(0x7080, 1, 2, 3).chPoint(0x7081, 0, 0, 1);
         // Six consecutive ids fill params in order: 0x5082 gives params[0] = 10, and 0x5087 gives
         // params[5] = 15.
         for (uint16_t i = 0; i < 6; ++i) e.chFloat(static_cast<uint16_t>(0x5082 + i), 10.0f + i);
       },
       [](modOBJECT* n) {
         EXPECT_EQ(as<modCAMERA>(n)->pos.y, 2.0f);
         EXPECT_EQ(as<modCAMERA>(n)->dir.z, 1.0f);
         EXPECT_EQ(as<modCAMERA>(n)->params[0], 10.0f);
         EXPECT_EQ(as<modCAMERA>(n)->params[5], 15.0f);
       }},
      {MOD_LIGHT, [](ChunkBytes& e) { e.chPoint(0x708A, 0.1f, 0.2f, 0.3f).chPoint(0x708C, 0.4f, 0.5f, 0.6f); },
       [](modOBJECT* n) {
         EXPECT_EQ(as<modLIGHT>(n)->colourA[2], 0.3f);
         EXPECT_EQ(as<modLIGHT>(n)->colourB[0], 0.4f);
       }},
      {MOD_SEQUENCE,
       [](ChunkBytes& e) {
         e.chDWord(0x3050, 30).chDWord(0x3051, 60).chFloat(0x5052, 2).chDWord(0x3055, 3).chDWord(0x3056, 40);
       },
       [](modOBJECT* n) {
         const modSEQUENCE* s = as<modSEQUENCE>(n);
         EXPECT_EQ(s->frameRate, 30);
         EXPECT_EQ(s->frameCount, 60);
         EXPECT_EQ(s->speed, 2.0f);
         EXPECT_EQ(s->loopStart, 3);
         EXPECT_EQ(s->loopEnd, 40);
       }},
      {MOD_ANIMATION,
       [](ChunkBytes& e) {
         e.chunk(0x5410, 9, [](ChunkBytes& p) {
           // The floats 1 to 9 fill position, rotation and scale in that order, so rot.x must be 4
           // and scale.z must be 9.
           for (int i = 1; i <= 9; ++i) p.f32(static_cast<float>(i));
         });
         // An entry is three chunks in a row with no chunk around them. The id 0x3012 occurs
         // twice, so only the place before or after the name tells value1 from value2.
         e.chunk(0x8611, 1,
                 [](ChunkBytes& l) { l.chDWord(0x3012, 7).chString(0x4012, "bone").chDWord(0x3012, 8); });
       },
       [](modOBJECT* n) {
         const modANIM* a = as<modANIM>(n);
         EXPECT_EQ(a->pos.x, 1.0f);
         EXPECT_EQ(a->rot.x, 4.0f);
         EXPECT_EQ(a->scale.z, 9.0f);
         ASSERT_EQ(a->entryCount, 1);
         EXPECT_EQ(a->entries[0].value1, 7u);
         EXPECT_STREQ(a->entries[0].name, "bone");
         EXPECT_EQ(a->entries[0].value2, 8u);
       }},
      {MOD_SPLINE,
       [](ChunkBytes& e) {
         e.chDWord(0x3057, 'TRNX')
             .chDWord(0x305E, R3D_SPL_STEP)
             .chDWord(0x3058, 1)
             .chDWord(0x3059, 5)
             .chDWord(0x305D, 12);
         e.chunk(0x865D, 2, [](ChunkBytes& l) {
           // One word and two floats make 12 bytes, as declared by the size chunk before the list.
           // The size and the kind have to come first, because the keys are checked against them.
           l.chunk(0x805B, 0, [](ChunkBytes& k) { k.u32(0).f32(0).f32(10); });
           l.chunk(0x805B, 0, [](ChunkBytes& k) { k.u32(0).f32(1).f32(20); });
         });
       },
       [](modOBJECT* n) {
         const r3dSpline* s = as<modSPLINE>(n)->spline;
         EXPECT_EQ(as<modSPLINE>(n)->channel, static_cast<uint32_t>('TRNX'));
         ASSERT_EQ(s->kind, R3D_SPL_STEP);
         EXPECT_EQ(s->flags, 1u);
         EXPECT_EQ(s->value, 5);
         ASSERT_EQ(s->keyCount, 2);
         // Eight bytes skip the leading word and the time, which leaves the value of the second
         // key.
         EXPECT_EQ(f32at(static_cast<const char*>(r3dSplKey(s, 1)) + 8), 20.0f);
       }},
      {MOD_CONSTRAINT,
       [](ChunkBytes& e) {
         e.chFloat(0x50A1, 2).chFloat(0x50A0, 3).chPoint(0x70A7, 1, 1, 1);
         // The extra field is the number of items, and each item is a chunk of its own that holds
         // type, radius and name.
         e.chunk(0x06A2, 1, [](ChunkBytes& l) {
           l.chunk(0x02A3, 0,
                   [](ChunkBytes& i) { i.chDWord(0x30A4, 2).chFloat(0x50A5, 0.5f).chString(0x40A6, "arm"); });
         });
       },
       [](modOBJECT* n) {
         const modCONSTRAINT* c = as<modCONSTRAINT>(n);
         EXPECT_EQ(c->volumeScale, 2.0f);
         EXPECT_EQ(c->radius, 3.0f);
         ASSERT_EQ(c->itemCount, 1);
         EXPECT_EQ(c->items[0].type, MOD_CNST_CYLINDER);
         EXPECT_EQ(c->items[0].radius, 0.5f);
         EXPECT_STREQ(c->items[0].name, "arm");
       }},
      {MOD_SCRIPT, [](ChunkBytes& e) { e.chunk(0x807E, 0, [](ChunkBytes& s) { s.u32(3).raw("abc", 3); }); },
       [](modOBJECT* n) { EXPECT_EQ(std::string(as<modSCRIPT>(n)->text, as<modSCRIPT>(n)->length), "abc"); }},
      {MOD_SOUND,
       [](ChunkBytes& e) {
         // Names are bare strings inside the list, without chunk headers, so the count in the
         // extra field is what tells how many to read.
         e.chunk(0x44E8, 2, [](ChunkBytes& l) { l.str("one").str("two"); });
         e.chString(0x40E9, "txt").chDWord(0x30EA, 1).chDWord(0x30EC, 2).chString(0x40ED, "link");
         // 0x30EB and 0x50EE are chunks the writer does not put out for sounds. They must be
         // accepted in silence.
         e.chDWord(0x30E7, 3).chDWord(0x30E6, 4).chDWord(0x30EB, 5).chFloat(0x50EE, 6);
       },
       [](modOBJECT* n) {
         const modSOUND* s = as<modSOUND>(n);
         ASSERT_EQ(s->nameCount, 2);
         EXPECT_STREQ(s->names[1], "two");
         EXPECT_STREQ(s->text, "txt");
         EXPECT_STREQ(s->linked, "link");
         // Puts each value in its own decimal place: 1 + 2 * 10 + 3 * 100 + 4 * 1000 = 4321. Any
         // two values swapped would change the sum.
         EXPECT_EQ(s->valueA + s->valueB * 10 + s->valueC * 100 + s->valueD * 1000, 4321u);
       }},
      {MOD_SNDCHANNEL,
       [](ChunkBytes& e) { e.chFloat(0x50E0, 1).chFloat(0x50E1, 2).chString(0x40E2, "grp").chFloat(0x50E3, 3); },
       [](modOBJECT* n) {
         EXPECT_EQ(as<modSNDCHANNEL>(n)->valueB, 2.0f);
         EXPECT_STREQ(as<modSNDCHANNEL>(n)->name, "grp");
       }},
      {MOD_FOLDER, [](ChunkBytes& e) { e.chDWord(0x307B, 'MESH').chString(0x407C, std::string(2000, 'f')); },
       [](modOBJECT* n) {
         EXPECT_EQ(as<modFOLDER>(n)->code, static_cast<uint32_t>('MESH'));
         // Of 2000 characters the first 1023 are kept, and the cut is not reported, as the
         // warnings check after the loop requires.
         EXPECT_EQ(std::string(as<modFOLDER>(n)->text), std::string(1023, 'f'));
       }},
  };
  for (const Case& c : cases) {
    modOBJECT* n = loadQV(oneEntry(c.code, c.body));
    // Asserted before the check runs, because the checks use the node without testing it for null.
    ASSERT_NE(n, nullptr) << std::hex << c.code;
    c.check(n);
    modDestroy(n);
  }
  // Neither list is cleared inside the loop, so a message from any kind in the table fails the
  // test here.
  EXPECT_TRUE(reports.warnings.empty()) << reports.warnings.front();
  EXPECT_TRUE(reports.errors.empty());
}

// The file has three unknown chunks but must give exactly two warnings. The same header chunk,
// 0x3899, stands under both kinds and may be reported once only, so one of the headers has to stay
// silent.
TEST_F(KindChunks, SoundKindsWarnShortlyAndSkipHeaderChunks) {
  ChunkBytes b = fileStart();
  b.chunk(MODB_HEADER_ENTRY, MOD_SOUND,
          [](ChunkBytes& h) { h.chString(MODB_KIND_NAME, "MOD_SOUND").chDWord(0x3899, 1); });
  b.chunk(MODB_HEADER_ENTRY, MOD_CAMERA,
          [](ChunkBytes& h) { h.chString(MODB_KIND_NAME, "MOD_CAMERA").chDWord(0x3899, 1); });
  // The known chunk comes after the unknown one, so valueA = 9 shows that the reader skipped the
  // right number of bytes and carried on.
  entry(b, MOD_SOUND, 0, 0, [](ChunkBytes& e) { e.chDWord(0x3123, 1).chDWord(0x30EA, 9); });
  modOBJECT* n = loadQV(b.bytes());
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(as<modSOUND>(n)->valueA, 9u);
  ASSERT_EQ(reports.warnings.size(), 2u);
  EXPECT_EQ(std::count_if(reports.warnings.begin(), reports.warnings.end(),
                          [](const std::string& w) { return w.find("0x3899 (object") != std::string::npos; }),
            1);
  EXPECT_TRUE(reports.warning("Wrong ChunkID: 0x3123"));
  modDestroy(n);
}

// Every cut of a file is refused, and no byte changed anywhere makes the
// reader crash, hang or leak.
TEST_F(KindChunks, CutAndChangedFilesAreHandled) {
  modOBJECT* root = everyKind();
  const std::vector<uint8_t> file = saveQV(root);
  modDestroy(root);
  ASSERT_FALSE(file.empty());
  // The lengths run from 0 to one byte short of the whole file. Even the last cut must be refused,
  // so the end of the file can't be missing unnoticed.
  for (size_t cut = 0; cut < file.size(); ++cut) {
    modOBJECT* n = loadQV(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(cut)));
    EXPECT_EQ(n, nullptr) << cut;
    // Normally this passes null, which modDestroy has to accept. If a cut file did load, the node
    // is still released.
    modDestroy(n);
  }
  for (size_t at = 0; at < file.size(); ++at) {
    // Zero and 0xFF may happen to equal the byte already there. The third value flips one bit and
    // so always differs, which means each position is truly changed at least once. The run makes
    // three loads for each byte, so its time grows with the square of the size of everyKind.
    for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(file[at] ^ 0x40)}) {
      std::vector<uint8_t> changed = file;
      changed[at] = value;
      // No result is asserted, since a changed name or number can leave a file that loads.
      // Whatever comes back is released at once.
      modDestroy(loadQV(changed));
    }
  }
}

}  // namespace

namespace {

class SplineFiles : public ModelTest {};

// Spline files hold one spline node; every kind of key comes back whole.
TEST_F(SplineFiles, EveryKeyKindComesBack) {
  for (int32_t kind : {R3D_SPL_STEP, R3D_SPL_LINEAR, R3D_SPL_LINEAR3, R3D_SPL_HERMITE, R3D_SPL_BEZIER2,
                       R3D_SPL_BEZIER3, R3D_SPL_POLY}) {
    r3dSpline* s = r3dSplCreate(kind, R3D_SPL_WRAP, 3);
    ASSERT_TRUE(r3dSplSetKeyCount(s, 3));
    for (int32_t i = 0; i < 3; ++i) {
      float* k = static_cast<float*>(r3dSplKey(s, i));
      // Word 0 is left as it was, since it is not a float. The others get i * 10 + w, so word 3 of
      // key 2 holds 23 and a mix-up between keys or words shows.
      for (int w = 1; w < s->keySize / 4; ++w) k[w] = static_cast<float>(i * 10 + w);
    }
    const std::string path = drovak::testing::scratchPath("kind.bspl");
    // The same scratch path is written anew for each kind, so the file must be loaded before the
    // loop goes on.
    ASSERT_EQ(_modbSaveSpl(s, path.c_str()), 1);
    r3dSpline* back = _modbLoadSpl(path.c_str());
    ASSERT_NE(back, nullptr) << std::hex << kind;
    EXPECT_EQ(back->kind, kind);
    EXPECT_EQ(back->flags, R3D_SPL_WRAP);
    EXPECT_EQ(back->value, 3);
    ASSERT_EQ(back->keyCount, 3);
    // Compares all three keys at the size that belongs to the kind, so the untouched first words
    // are covered as well.
    EXPECT_EQ(std::memcmp(back->keys, s->keys, static_cast<size_t>(3 * s->keySize)), 0);
    r3dSplDestroy(back);
    r3dSplDestroy(s);
  }
  EXPECT_TRUE(reports.errors.empty());
}

// A spline file without its kind chunks reads its keys with the kind of the
// spline file read before it (the kind state is process-wide).
TEST_F(SplineFiles, FileWithoutKindChunksInheritsThePreviousFilesKind) {
  r3dSpline* s = hermite(2);
  const std::string first = drovak::testing::scratchPath("first.bspl");
  ASSERT_EQ(_modbSaveSpl(s, first.c_str()), 1);
  // The loaded spline itself is not needed. Reading the file is what sets the kind and key size
  // for the next one, and without it the second file's key would be measured against whatever was
  // left before.
  r3dSplDestroy(_modbLoadSpl(first.c_str()));
  const std::string second = drovak::testing::scratchPath("second.bspl");
  ASSERT_TRUE(drovak::testing::writeBytes(second, oneEntry(MOD_SPLINE, [](ChunkBytes& e) {
                                            e.chunk(0x865D, 1, [](ChunkBytes& l) {
                                              l.chunk(0x805B, 0,
                                                      [](ChunkBytes& k) { k.u32(0).f32(4).f32(5).f32(6).f32(7); });
                                            });
                                          })));
  r3dSpline* back = _modbLoadSpl(second.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->kind, R3D_SPL_HERMITE);
  ASSERT_EQ(back->keyCount, 1);
  // The key was written as a word and the floats 4, 5, 6, 7. The last float lands in outSlope only
  // if the key was read with the five-word layout.
  EXPECT_EQ(static_cast<const r3dSPLKEYH*>(r3dSplKey(back, 0))->outSlope, 7.0f);
  r3dSplDestroy(back);
  r3dSplDestroy(s);
}

}  // namespace

namespace {

class KindBytes : public ModelTest {};

// The writer against the chunk tables, byte for byte.
TEST_F(KindBytes, WrittenBytesFollowTheChunkTables) {
  struct Case {
    uint32_t code;
    // The first function fills a new node and the second writes the bytes it should give. Fields
    // that set leaves alone are expected at their creation defaults.
    std::function<void(modOBJECT*)> set;
    std::function<void(ChunkBytes&)> expect;
  };
  const Case cases[] = {
      {MOD_CAMERA, [](modOBJECT*) {},
       [](ChunkBytes& b) {
         b.chPoint(0x7080, 0, 0, -1).chPoint(0x7081, 0, 0, 0);
         // Nothing is set on the camera, so these are its creation defaults, written under the ids
         // 0x5082 to 0x5087 in turn.
         const float p[] = {0.0f, 0.7f, 1.0f, 50000.0f, 65.0f, 1.3333334f};
         for (uint16_t i = 0; i < 6; ++i) b.chFloat(static_cast<uint16_t>(0x5082 + i), p[i]);
       }},
      {MOD_MODEL,
       [](modOBJECT* n) {
         // The state drops the sequence and time chunks, and extFile is left unset, so three
         // strings remain. Unlike extFile, className and name2 are written even when empty.
         n->exState = MOD_MOD_STX_NOINIT;
         setText(as<modMODEL>(n)->name3, "z");
       },
       [](ChunkBytes& b) { b.chString(0x404D, "").chString(0x404B, "").chString(0x404C, "z"); }},
      {MOD_SPLINE,
       [](modOBJECT* n) {
         modSPLINE* s = as<modSPLINE>(n);
         s->channel = 'ROTY';
         r3dSplDestroy(s->spline);
         s->spline = hermite(1);
       },
       [](ChunkBytes& b) {
         // The flags, the 7 and the key's numbers come from hermite(), not from this test, so a
         // change to that helper has to be carried over here.
         b.chDWord(0x3057, 'ROTY').chDWord(0x305E, R3D_SPL_HERMITE).chDWord(0x3058, R3D_SPL_EXTRAPOLATE);
         b.chDWord(0x3059, 7).chDWord(0x305D, 20);
         b.chunk(0x865D, 1, [](ChunkBytes& l) {
           l.chunk(0x805B, 0, [](ChunkBytes& k) { k.u32(0).f32(0).f32(0).f32(0.5f).f32(-0.5f); });
         });
       }},
      {MOD_CONSTRAINT,
       [](modOBJECT* n) {
         modCONSTRAINT* c = as<modCONSTRAINT>(n);
         c->itemCount = 1;
         c->items = static_cast<modCNSTITEM*>(vekCalloc(1, sizeof(modCNSTITEM)));
         c->items[0] = {MOD_CNST_FACES, 2.0f, "hull"};
       },
       [](ChunkBytes& b) {
         // These three are the defaults of a new constraint, written ahead of the item list.
         b.chFloat(0x50A1, 1).chFloat(0x50A0, -1).chPoint(0x70A7, 0, 0, 0);
         b.chunk(0x06A2, 1, [](ChunkBytes& l) {
           l.chunk(0x02A3, 0, [](ChunkBytes& i) {
             i.chDWord(0x30A4, MOD_CNST_FACES).chFloat(0x50A5, 2).chString(0x40A6, "hull");
           });
         });
       }},
      {MOD_ANIMATION,
       [](modOBJECT* n) {
         modANIM* a = as<modANIM>(n);
         // Only the position is set. The nine floats expected below therefore end in three zeros
         // for rotation and three ones for scale.
         a->pos = {1, 2, 3};
         a->entryCount = 1;
         a->entries = static_cast<modANIMENTRY*>(vekCalloc(1, sizeof(modANIMENTRY)));
         a->entries[0] = {5, "e", 6};
       },
       [](ChunkBytes& b) {
         b.chunk(0x5410, 9,
                 [](ChunkBytes& p) { p.f32(1).f32(2).f32(3).f32(0).f32(0).f32(0).f32(1).f32(1).f32(1); });
         b.chunk(0x8611, 1, [](ChunkBytes& l) { l.chDWord(0x3012, 5).chString(0x4012, "e").chDWord(0x3012, 6); });
       }},
      {MOD_SCRIPT,
       [](modOBJECT* n) {
         // Length and text are separate fields and must be set to agree, since the expected chunk
         // holds the length followed by exactly that many characters.
         as<modSCRIPT>(n)->length = 2;
         as<modSCRIPT>(n)->text = vekStrDup("ab");
       },
       [](ChunkBytes& b) { b.chunk(0x807E, 0, [](ChunkBytes& s) { s.u32(2).raw("ab", 2); }); }},
      {MOD_SOUND,
       [](modOBJECT* n) {
         modSOUND* s = as<modSOUND>(n);
         s->nameCount = 2;
         s->names = static_cast<char**>(vekCalloc(2, sizeof(char*)));
         s->names[0] = vekStrDup("x");
         s->names[1] = vekStrDup("yz");
         s->text = vekStrDup("t");
         s->valueD = 9;
       },
       [](ChunkBytes& b) {
         b.chunk(0x44E8, 2, [](ChunkBytes& l) { l.str("x").str("yz"); });
         // The empty link and the zero values are written all the same. The 9 shows that valueD
         // belongs to 0x30E6, the last of the four numbers.
         b.chDWord(0x30EA, 0).chDWord(0x30EC, 0).chString(0x40ED, "").chDWord(0x30E7, 0).chDWord(0x30E6, 9);
         b.chString(0x40E9, "t");
       }},
  };
  for (const Case& c : cases) {
    modOBJECT* n = modCreate(c.code);
    c.set(n);
    ChunkBytes expected;
    c.expect(expected);
    // Comparing the whole byte vectors covers ids, chunk ends, extra fields, payloads and order in
    // one step, and a surplus chunk at the end fails too.
    EXPECT_EQ(kindBytes(n), expected.bytes()) << std::hex << c.code;
    modDestroy(n);
  }
}

}  // namespace
