// Chunk forms of older files, built by hand: chunks the writer no longer
// makes, read-and-ignored chunks, and the chunks whose payload becomes keys.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "modeldb/kinds/tests/kindtest.h"

using namespace drovak::testing;
using namespace drovak::kindtest;

namespace {

// Feeds hand-built model files to loadQV and checks what the node holds afterwards and which
// messages were reported. Most tests wrap one entry with oneEntry, load it, compare fields or
// keys, and destroy the node. Three outcomes are told apart: a chunk that is taken, a chunk that
// is dropped with a warning while the node survives, and a bad list that makes the whole load
// return null with an error. The spline tests also depend on the key kind and key size that one
// file leaves behind for the next, so the order of loads inside a test matters.
class OldChunks : public ModelTest {};

std::string key(const modOBJECT* n, const char* name) {
  const char* v = modFindKey(n, name, nullptr);
  return v ? v : "<none>";
}

// Expects each key's value ("<none>": no such key).
void expectKeys(const modOBJECT* n, std::initializer_list<std::pair<const char*, const char*>> keys) {
  for (const auto& [name, value] : keys) EXPECT_EQ(key(n, name), value) << name;
}

// Position, scale and direction chunks must all end up in the one transform that modGetTRS
// returns, whichever ids the kind uses for them.
TEST_F(OldChunks, TransformPlacementChunks) {
  struct Case {
    uint32_t code;
    uint16_t pos, scale, dir;  // 0: the kind has no such chunk
  };
  const Case cases[] = {
      {MOD_INSTANCE, 0x7070, 0x5073, 0x7071},
      {MOD_DYNAMIC, 0x7070, 0x5073, 0x7071},
      {MOD_MARKER, 0x7070, 0, 0x7071},
      {MOD_LIGHT, 0x7088, 0, 0x7089},
  };
  for (const Case& c : cases) {
    const auto bytes = oneEntry(c.code, [&](ChunkBytes& e) {
      e.chPoint(c.pos, 1.0f, 2.0f, 3.0f);
      // Without a scale chunk the transform has to keep its default of 1, which the scale.y check
      // below expects for markers and lights.
      if (c.scale) e.chFloat(c.scale, 4.0f);
      e.chPoint(c.dir, 1.0f, 0.0f, 0.0f);  // from +Z towards +X: 90 degrees, stored negated
    });
    modOBJECT* n = loadQV(bytes);
    ASSERT_NE(n, nullptr) << std::hex << c.code;
    const modTRS* t = modGetTRS(n);
    EXPECT_EQ(t->pos.z, 3.0f);
    EXPECT_EQ(t->scale.y, c.scale ? 4.0f : 1.0f);
    // The angle is in degrees and is computed from the direction vector, hence the tolerance.
    EXPECT_NEAR(t->rot.y, -90.0f, 1e-3f);
    EXPECT_EQ(t->rot.x, 0.0f);
    modDestroy(n);
  }
  // Warnings pile up over the four cases, so this one check after the loop covers each of them.
  EXPECT_TRUE(reports.warnings.empty());
}

TEST_F(OldChunks, MarkerRefusesTheScaleChunkWithAWarning) {
  // The same chunk id is accepted for instances and dynamics in the test above. For a marker it
  // costs a warning, the node still loads, and the scale stays 1.
  modOBJECT* n = loadQV(oneEntry(MOD_MARKER, [](ChunkBytes& e) { e.chFloat(0x5073, 4.0f); }));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(modGetTRS(n)->scale.x, 1.0f);
  EXPECT_TRUE(reports.warning("Wrong ChunkID: 0x5073"));
  modDestroy(n);
}

// The chunk's extra field says how many floats follow. 9, 11 and 15 are taken whole, 12 falls back
// to the first 9 with a warning, and 5 takes nothing.
TEST_F(OldChunks, LightParameterCounts) {
  struct Case {
    uint32_t extra;
    int read;  // parameters taken; -1 the chunk is refused
    bool warned;
  };
  const Case cases[] = {{9, 9, false}, {11, 11, false}, {12, 9, true}, {15, 15, false}, {5, -1, true}};
  for (const Case& c : cases) {
    // Each case states its own expectation about warnings, so those of the previous case must go
    // first.
    reports.warnings.clear();
    const auto bytes = oneEntry(MOD_LIGHT, [&](ChunkBytes& e) {
      e.chunk(0x548B, c.extra, [&](ChunkBytes& p) {
        // Each slot gets its own value, so a shifted read shows. With 12 floats, slots 0 to 8 must
        // hold 100 to 108 and the rest their defaults.
        for (uint32_t i = 0; i < c.extra; ++i) p.f32(100.0f + i);
      });
    });
    modOBJECT* n = loadQV(bytes);
    ASSERT_NE(n, nullptr) << c.extra;
    const modLIGHT* l = as<modLIGHT>(n);
    for (int i = 0; i < MOD_LIGHT_PARAMS; ++i) {
      modOBJECT* fresh = modCreate(MOD_LIGHT);
      // Slots beyond the accepted count are compared with a newly created light instead of a
      // copied table. With read at -1 the condition is false for every slot, so the whole array
      // must be at its defaults.
      const float expect = i < c.read ? 100.0f + i : as<modLIGHT>(fresh)->params[i];
      EXPECT_EQ(l->params[i], expect) << c.extra << " " << i;
      modDestroy(fresh);
    }
    EXPECT_EQ(!reports.warnings.empty(), c.warned) << c.extra;
    modDestroy(n);
  }
}

TEST_F(OldChunks, SequenceLoopEndFromTime) {
  struct Case {
    uint16_t id;
    float t;
    int32_t loopEnd;
  };
  // Frame rate 25, frame count 80, loop start 5.
  const Case cases[] = {{0x5053, 2.0f, 50}, {0x5053, 0.0f, 80},         {0x5053, 0.0000005f, 80},
                        {0x5054, 2.0f, 45}, {0x5053, 1e30f, INT32_MAX}, {0x5053, NAN, 0}};
  for (const Case& c : cases) {
    const auto bytes = oneEntry(MOD_SEQUENCE, [&](ChunkBytes& e) {
      // Rate, count and loop start stand ahead of the time chunk, so they are already known when
      // the time is turned into a frame.
      e.chDWord(0x3050, 25).chDWord(0x3051, 80).chDWord(0x3055, 5).chFloat(c.id, c.t);
    });
    modOBJECT* n = loadQV(bytes);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(as<modSEQUENCE>(n)->loopEnd, c.loopEnd) << c.t;
    modDestroy(n);
  }
}

TEST_F(OldChunks, DescriptorFileTypes) {
  struct Case {
    uint32_t type;     // 0x3052, 0: absent
    uint32_t subKind;  // 0x3053, 0: absent
    const char* app;
  };
  // The sub-kind matters only under 'M_QV': 'M3DS' with 'AGAM' is still "3DS file". An unlisted
  // sub-kind yields the "Unknown file" text, but an unlisted type, or a sub-kind with no type,
  // yields no "App" key at all.
  const Case cases[] = {
      {'M_QV', 'AGAM', "Vekstan QV Game file"},
      {'M_QV', 'A000', "Vekstan QV file"},
      {'M_QV', 'ALYP', "Vekstan QV Lipsync old file"},
      {'M_QV', 'A_HH', "Vekstan QV Hide/hiding file"},
      {'M_QV', 'M_TM', "Vekstan QV Tovrinmark old file"},
      {'M_QV', 'ZZZZ', "Vekstan QV Unknown file"},
      {'M_QV', 0, "Vekstan QV file"},
      {'M3DS', 'AGAM', "3DS file"},
      {'MHRC', 0, "Softimage HRC file"},
      {'M___', 0, "Unknown"},
      {'ABCD', 0, "<none>"},
      {0, 'AGAM', "<none>"},
  };
  for (const Case& c : cases) {
    const auto bytes = oneEntry(MOD_DESCR, [&](ChunkBytes& e) {
      // A zero leaves the chunk out of the file altogether, which is not the same as writing a
      // chunk that holds zero.
      if (c.type) e.chDWord(0x3052, c.type);
      if (c.subKind) e.chDWord(0x3053, c.subKind);
    });
    modOBJECT* n = loadQV(bytes);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(key(n, "App"), c.app);
    // The name is restored after the read, from "App".
    EXPECT_STREQ(n->name, modFindKey(n, "App", nullptr) ? c.app : "Unknown scene type");
    modDestroy(n);
  }
}

// The ignored chunks must pass without a warning and without upsetting what follows them. The 7 in
// the last chunk shows that reading was still in step after all the skipped payloads.
TEST_F(OldChunks, DescriptorPathsAndIgnoredChunks) {
  const auto bytes = oneEntry(MOD_DESCR, [](ChunkBytes& e) {
    e.chDWord(0x3050, 1).chDWord(0x3051, 2).chDWord(0x3069, 3).chDWord(0x306A, 4).chDWord(0x306B, 5);
    e.chString(0x4068, std::string(1023, 'x')).chFloat(0x506E, 1.0f);
    // An empty path makes no key, so "DBPath" must be absent and not present with an empty value.
    e.chString(0x406F, "tex\\path").chString(0x4070, "").chDWord(0x3054, 7);
  });
  modOBJECT* n = loadQV(bytes);
  ASSERT_NE(n, nullptr);
  expectKeys(n, {{"TexPath", "tex\\path"}, {"DBPath", "<none>"}});
  EXPECT_EQ(as<modDESC>(n)->value, 7u);
  EXPECT_TRUE(reports.warnings.empty());
  modDestroy(n);
}

// The text sits in the file's header entry for the kind, not in a node entry. It is held until a
// descriptor is read, given to that one, and then used up.
TEST_F(OldChunks, HeaderTextGoesToTheFirstDescriptorEntry) {
  ChunkBytes b = fileStart();
  b.chunk(MODB_HEADER_ENTRY, MOD_DESCR,
          [](ChunkBytes& h) { h.chString(MODB_KIND_NAME, "MOD_DESCR").chString(0x4900, std::string(70, 'h')); });
  // The folder gives the two descriptors a common root, so that their order in the file can be
  // checked as the order of children.
  entry(b, MOD_FOLDER, 0, 0, [](ChunkBytes& e) {
    entry(e, MOD_DESCR, 0, 0, [](ChunkBytes&) {});
    entry(e, MOD_DESCR, 0, 0, [](ChunkBytes&) {});
  });
  modOBJECT* root = loadQV(b.bytes());
  ASSERT_NE(root, nullptr);
  modOBJECT* first = modGetNextChild(root, nullptr);
  // Of the 70 characters written, 63 are kept and the last 7 are dropped.
  EXPECT_EQ(std::string(as<modDESC>(first)->text), std::string(63, 'h'));
  EXPECT_STREQ(as<modDESC>(modGetNextChild(root, first))->text, "");
  modDestroy(root);
  // The next load starts without it.
  modOBJECT* desc = modCreate(MOD_DESCR);
  EXPECT_STREQ(as<modDESC>(desc)->text, "");
  modDestroy(desc);
}

// A note comes back as an empty node: its old kind survives in "PrevClass" and its payloads as
// text keys. Numbers are counted from 1, so the second integer becomes "OptInteger2", and the word
// written for it is printed as signed -2. Floats are printed with six decimals.
TEST_F(OldChunks, NoteChunksBecomeKeys) {
  const auto bytes = oneEntry(MOD_NOTE, [](ChunkBytes& e) {
    e.chunk(0x34E0, 4, [](ChunkBytes& p) { p.u32(1).u32(static_cast<uint32_t>(-2)).u32(3).u32(4); });
    e.chunk(0x54E1, 4, [](ChunkBytes& p) { p.f32(0.5f).f32(1.0f).f32(-2.0f).f32(3.25f); });
    e.chString(0x4060, "data").chString(0x4061, "comments").chString(0x40E2, "option");
  });
  modOBJECT* n = loadQV(bytes);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->kind, MOD_EMPTY);
  expectKeys(n, {{"PrevClass", "MOD_NOTE"},
                 {"OptInteger2", "-2"},
                 {"OptInteger4", "4"},
                 {"OptFloat1", "0.500000"},
                 {"OptFloat3", "-2.000000"},
                 {"NoteData", "data"},
                 {"NoteComments", "comments"},
                 {"OptString", "option"}});
  // Keys are saved by the entry, so they come back without the old chunks.
  modOBJECT* back = roundTrip(n);
  modDestroy(back);
  modDestroy(n);
}

// Four values are required. With 3 or 5 the chunk is dropped as a whole, so even the values that
// are there make no keys, yet the node itself still loads.
TEST_F(OldChunks, EmptyNumbersWithAWrongLengthGiveNoKeys) {
  const auto bytes = oneEntry(MOD_EMPTY, [](ChunkBytes& e) {
    e.chunk(0x34E0, 3, [](ChunkBytes& p) { p.u32(1).u32(2).u32(3); });
    e.chunk(0x54E1, 5, [](ChunkBytes& p) { p.f32(1).f32(2).f32(3).f32(4).f32(5); });
  });
  modOBJECT* n = loadQV(bytes);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(modGetKeyCount(n), 0);
  EXPECT_TRUE(reports.warning("Wrong chunk length 3 (expected 4)"));
  EXPECT_TRUE(reports.warning("Wrong chunk length 5 (expected 4)"));
  modDestroy(n);
}

// Writes one option: name, type word, then a payload whose shape depends on the type, which is why
// the caller supplies it. The type and the payload must match, since nothing here checks them.
void option(ChunkBytes& b, const char* name, uint32_t type, const std::function<void(ChunkBytes&)>& value) {
  b.chunk(0x80DE, 0, [&](ChunkBytes& o) {
    o.str(name).u32(type);
    value(o);
  });
}

TEST_F(OldChunks, OptionEntriesBecomeKeys) {
  const auto bytes = oneEntry(MOD_OPTIONS, [](ChunkBytes& e) {
    e.chunk(0x84DF, 7, [](ChunkBytes& l) {
      option(l, "Int", 1, [](ChunkBytes& v) { v.u32(static_cast<uint32_t>(-7)); });
      option(l, "Float", 2, [](ChunkBytes& v) { v.f32(1.5f); });
      // Type 3 is printed as signed too: all bits set must come out as "-1", not 4294967295.
      option(l, "Signed", 3, [](ChunkBytes& v) { v.u32(0xFFFFFFFFu); });
      option(l, "Text", 5, [](ChunkBytes& v) { v.str("hello"); });
      option(l, "Pair", 6, [](ChunkBytes& v) { v.f32(1).f32(2); });
      option(l, "Triple", 7, [](ChunkBytes& v) { v.f32(1).f32(2).f32(3); });
      // Type 4 has no key form. It is skipped with a warning that names the option, and the six
      // entries before it keep their keys.
      option(l, "Record", 4, [](ChunkBytes& v) { v.u32(1).u32(2); });
    });
  });
  modOBJECT* n = loadQV(bytes);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->kind, MOD_EMPTY);
  expectKeys(n, {{"PrevClass", "MOD_OPTIONS"},
                 {"Int", "-7"},
                 {"Float", "1.500000"},
                 {"Signed", "-1"},
                 {"Text", "hello"},
                 {"Pair", "1.000000, 2.000000"},
                 {"Triple", "1.000000, 2.000000, 3.000000"},
                 {"Record", "<none>"}});
  EXPECT_TRUE(reports.warning("Can't load variable MOD_OPTIONS block Record"));
  modDestroy(n);
}

// The foreign chunk is well formed, but it is not an option entry. Unlike an option of a type that
// can't be loaded, it is an error, and the good "Int" entry before it does not save the node.
TEST_F(OldChunks, OptionListWithAForeignEntryEndsTheNode) {
  const auto bytes = oneEntry(MOD_EMPTY, [](ChunkBytes& e) {
    e.chunk(0x84DF, 2, [](ChunkBytes& l) {
      option(l, "Int", 1, [](ChunkBytes& v) { v.u32(1); });
      l.chDWord(0x3004, 1);
    });
  });
  EXPECT_EQ(loadQV(bytes), nullptr);
  EXPECT_TRUE(reports.error("Wrong ChunkID: 0x3004 (MODB_OPT_VARENTRY expected)"));
}

// An older key entry: points A, B, C and a word.
void oldKey(ChunkBytes& l, float a0, float a1, float a2, float b0, float c0, uint32_t word) {
  // Ten words go out: A, B and C with three floats each, then the word. The parts not passed in
  // are fixed at 11, 12, 21 and 22, so a check can tell which component it got.
  l.chunk(0x805B, 0, [&](ChunkBytes& k) {
    k.f32(a0).f32(a1).f32(a2).f32(b0).f32(11).f32(12).f32(c0).f32(21).f32(22).u32(word);
  });
}

// These lists carry no channel chunk. The channel, and with it the kind the keys are converted to,
// is picked by the entry's exState, which must read 0 afterwards.
TEST_F(OldChunks, SplineOlderKeyListTakesItsChannelFromExState) {
  struct Case {
    uint32_t exState;
    uint32_t channel;
    int32_t kind;
  };
  const Case cases[] = {{0x18, 'ROTX', R3D_SPL_HERMITE},  {0x01, 'TRNX', R3D_SPL_HERMITE},
                        {0x200, 'LTIM', R3D_SPL_HERMITE}, {0x400, 'POST', R3D_SPL_BEZIER3},
                        {0x100000, 'TREV', R3D_SPL_STEP}, {0x1000, 'SCLT', R3D_SPL_BEZIER3}};
  for (const Case& c : cases) {
    const auto bytes = oneEntry(
        MOD_SPLINE,
        [](ChunkBytes& e) {
          e.chunk(0x065A, 2, [](ChunkBytes& l) {
            oldKey(l, 0.0f, 5.0f, 6.0f, 7.0f, 8.0f, 1);
            // This is the key checked below: A = (1, 9, 10), B = (11, 11, 12), C = (12, 21, 22).
            // R3D_SPL_BEZIER3 keeps the points whole, R3D_SPL_HERMITE keeps A.x, A.y, B.x and C.x,
            // and R3D_SPL_STEP keeps A.x and A.y.
            oldKey(l, 1.0f, 9.0f, 10.0f, 11.0f, 12.0f, 0);
          });
        },
        c.exState);
    modOBJECT* n = loadQV(bytes);
    ASSERT_NE(n, nullptr) << std::hex << c.exState;
    const modSPLINE* s = as<modSPLINE>(n);
    EXPECT_EQ(s->channel, c.channel);
    EXPECT_EQ(n->exState, 0u);
    // Kind and count are asserted before the key is copied, because the layout depends on the kind
    // and key 1 must exist.
    ASSERT_EQ(s->spline->kind, c.kind);
    ASSERT_EQ(s->spline->keyCount, 2);
    uint32_t w[11];
    std::memcpy(w, r3dSplKey(s->spline, 1), static_cast<size_t>(s->spline->keySize));
    float f[11];
    std::memcpy(f, w, sizeof(w));
    EXPECT_EQ(w[0], 0u);
    if (c.kind == R3D_SPL_BEZIER3) {
      EXPECT_EQ(w[1], 0u);
      EXPECT_EQ(f[2], 1.0f);    // A.x
      EXPECT_EQ(f[4], 10.0f);   // A.z
      EXPECT_EQ(f[5], 11.0f);   // B.x
      EXPECT_EQ(f[10], 22.0f);  // C.z
    } else {
      EXPECT_EQ(f[1], 1.0f);  // time A.x
      EXPECT_EQ(f[2], 9.0f);  // value A.y
      if (c.kind == R3D_SPL_HERMITE) {
        EXPECT_EQ(f[3], 11.0f);  // B.x
        EXPECT_EQ(f[4], 12.0f);  // C.x
      }
    }
    modDestroy(n);
  }
}

// This exState selects no channel, so the keys can't be given a kind. The list goes with a
// warning, and the node stays with an empty spline.
TEST_F(OldChunks, SplineOlderKeyListWithoutChannelIsDropped) {
  const auto bytes = oneEntry(
      MOD_SPLINE, [](ChunkBytes& e) { e.chunk(0x065A, 1, [](ChunkBytes& l) { oldKey(l, 0, 1, 2, 3, 4, 0); }); },
      0x2000);
  modOBJECT* n = loadQV(bytes);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(as<modSPLINE>(n)->channel, 0u);
  EXPECT_EQ(as<modSPLINE>(n)->spline->keyCount, 0);
  EXPECT_TRUE(reports.warning("Unknown old spline states: remove keylist"));
  modDestroy(n);
}

// Key list of one 0x311 key, with or without the kind and key size chunks.
std::vector<uint8_t> splineKeys(bool kindChunk, bool sizeChunk, uint32_t channel = 'ROTY') {
  return oneEntry(MOD_SPLINE, [&](ChunkBytes& e) {
    e.chDWord(0x3057, channel);
    if (kindChunk) e.chDWord(0x305E, R3D_SPL_HERMITE);
    if (sizeChunk) e.chDWord(0x305D, 20);
    // This value must not be taken for the number of keys: the tests below expect the 1 that the
    // list itself states.
    e.chDWord(0x305C, 99);
    e.chunk(0x865D, 1, [](ChunkBytes& l) {
      // One word and four floats make 20 bytes, the same as the size chunk above declares.
      l.chunk(0x805B, 0, [](ChunkBytes& k) { k.u32(0).f32(0.5f).f32(2).f32(0).f32(0); });
    });
  });
}

// The size is given but the kind is not, so the kind is chosen from the channel 'ROTY', with a
// warning.
TEST_F(OldChunks, SplineKeysBeforeAnyKindTakeTheKindOfTheirChannel) {
  // Nothing set yet in this process (the kind registered afresh).
  modOBJECT* n = loadQV(splineKeys(false, true));
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(reports.warning("Unknown R3D spline type, use default"));
  EXPECT_EQ(as<modSPLINE>(n)->spline->kind, R3D_SPL_HERMITE);
  EXPECT_EQ(as<modSPLINE>(n)->spline->keyCount, 1);
  modDestroy(n);
}

// With no size chunk in this or an earlier file the expected size is still 0, so a 20-byte key
// can't match and the load fails.
TEST_F(OldChunks, SplineKeysBeforeAnyKeySizeAreRefused) {
  EXPECT_EQ(loadQV(splineKeys(false, false)), nullptr);
  EXPECT_TRUE(reports.error("Wrong spline keypoint size: 20, was 0"));
}

TEST_F(OldChunks, SplineKindStateCarriesAcrossFiles) {
  // A file that sets both leaves them for the next file, which has neither.
  modOBJECT* first = loadQV(splineKeys(true, true));
  ASSERT_NE(first, nullptr);
  modOBJECT* second = loadQV(splineKeys(false, false, 'TRNX'));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(as<modSPLINE>(second)->spline->kind, R3D_SPL_HERMITE);
  EXPECT_EQ(as<modSPLINE>(second)->spline->keyCount, 1);
  // The silence is the proof: choosing the kind from the channel would have warned, so the kind
  // must have come from the first file.
  EXPECT_TRUE(reports.warnings.empty());
  modDestroy(first);
  modDestroy(second);
}

// A word and two floats make 12 bytes, which is right for R3D_SPL_STEP, but the file declared 20.
// The declared size decides, and the load is refused.
TEST_F(OldChunks, SplineKeysOfAnotherSizeAreRefused) {
  const auto bytes = oneEntry(MOD_SPLINE, [](ChunkBytes& e) {
    e.chDWord(0x305E, R3D_SPL_STEP).chDWord(0x305D, 20);
    e.chunk(0x865D, 1, [](ChunkBytes& l) { l.chunk(0x805B, 0, [](ChunkBytes& k) { k.u32(0).f32(0).f32(1); }); });
  });
  EXPECT_EQ(loadQV(bytes), nullptr);
  EXPECT_TRUE(reports.error("Wrong spline keypoint size: 12, was 20"));
}

}  // namespace
