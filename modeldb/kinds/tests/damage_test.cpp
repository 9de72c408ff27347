// Damaged kind chunks are refused cleanly: the load fails with an error that
// names the damage, the partial tree is freed, nothing is read past a chunk.
#include <functional>
#include <string>

#include "modeldb/kinds/tests/kindtest.h"

using namespace drovak::testing;
using namespace drovak::kindtest;

namespace {

// Writes QV files by hand whose kind chunks state false counts, lengths, ids or order, and checks
// that a load either refuses them with the right report or keeps what could be read. The small
// writers after the fixture append well-formed pieces, so that a case can spoil one thing at a
// time. One test runs a table of damaged entries; the others load lists and texts that are short,
// overlong or unterminated and look at the node that results. Reports gather in the fixture across
// loads, so the tests that look at them clear them between loads.
class KindDamage : public ModelTest {};

using Body = std::function<void(ChunkBytes&)>;

// Comes before each 0x865D key list written here, so that the entries of the list are read as
// Hermite keys.
void splineState(ChunkBytes& e) { e.chDWord(0x305E, R3D_SPL_HERMITE).chDWord(0x305D, 20); }
// The payload is 20 bytes, a word and four floats as in r3dSPLKEYH. With its 6-byte header a key
// chunk takes 26 bytes.
void hermiteKey(ChunkBytes& l) {
  l.chunk(0x805B, 0, [](ChunkBytes& k) { k.u32(0).f32(0).f32(1).f32(0).f32(0); });
}
// The name is the one part of varying size, so a test can lengthen it until a list is large enough
// for the count it announces.
void cnstItem(ChunkBytes& l, const std::string& name = "body") {
  l.chunk(0x02A3, 0, [&](ChunkBytes& i) { i.chDWord(0x30A4, 0).chFloat(0x50A5, 1).chString(0x40A6, name); });
}
// An animation entry has no chunk of its own around it: it is three chunks in a fixed order, word,
// name, word. Swapping or dropping one damages the entry although every chunk is well formed.
void animEntry(ChunkBytes& l) { l.chDWord(0x3012, 1).chString(0x4012, "n").chDWord(0x3012, 2); }
// A typed chunk with a payload of raw bytes.
void rawChunk(ChunkBytes& e, uint16_t id, const std::string& bytes) {
  // No zero is added after the bytes, which is what lets a string end unterminated at its chunk's
  // end.
  e.chunk(id, 0, [&](ChunkBytes& c) { c.raw(bytes.data(), bytes.size()); });
}

struct Case {
  const char* what;
  uint32_t kind;
  uint32_t exState;
  Body body;
  const char* error;  // a text the error report holds
};

// The huge counts probe size arithmetic as well as limits: 0x40000000 entries times an entry size
// that is a multiple of 4 comes to 0 in 32 bits and would seem to fit. The same text is expected
// for a value shorter than its type, such as 2 bytes for a word of 4.
const Case kCases[] = {
    {"huge key count", MOD_SPLINE, 0,
     [](ChunkBytes& e) {
       splineState(e);
       e.chunk(0x865D, 0x7FFFFFFF, hermiteKey);
     },
     "do not fit"},
    {"huge older key count", MOD_SPLINE, 0x10,
     [](ChunkBytes& e) { e.chunk(0x065A, 0xFFFFFFFF, [](ChunkBytes&) {}); }, "do not fit"},
    {"huge item count", MOD_CONSTRAINT, 0,
     [](ChunkBytes& e) { e.chunk(0x06A2, 0xFFFFFFFF, [](ChunkBytes& l) { cnstItem(l); }); }, "do not fit"},
    {"huge entry count", MOD_ANIMATION, 0, [](ChunkBytes& e) { e.chunk(0x8611, 0x40000000, animEntry); },
     "do not fit"},
    {"huge name count", MOD_SOUND, 0,
     [](ChunkBytes& e) { e.chunk(0x44E8, 0xFFFFFFFF, [](ChunkBytes& n) { n.str("a"); }); }, "do not fit"},
    {"huge option count", MOD_EMPTY, 0, [](ChunkBytes& e) { e.chunk(0x84DF, 0x10000000, [](ChunkBytes&) {}); },
     "do not fit"},
    {"huge script length", MOD_SCRIPT, 0,
     [](ChunkBytes& e) { e.chunk(0x807E, 0, [](ChunkBytes& s) { s.u32(0xFFFFFFF0u).raw("abc", 3); }); },
     "do not fit"},
    {"short option value", MOD_EMPTY, 0,
     [](ChunkBytes& e) {
       e.chunk(0x84DF, 1,
               [](ChunkBytes& l) { l.chunk(0x80DE, 0, [](ChunkBytes& o) { o.str("v").u32(7).f32(1).f32(2); }); });
     },
     "do not fit"},
    {"script longer than its chunk", MOD_SCRIPT, 0,
     [](ChunkBytes& e) { e.chunk(0x807E, 0, [](ChunkBytes& s) { s.u32(4).raw("abc", 3); }); }, "do not fit"},
    {"short dword", MOD_DESCR, 0, [](ChunkBytes& e) { rawChunk(e, 0x3054, "ab"); }, "do not fit"},
    {"short point", MOD_CAMERA, 0, [](ChunkBytes& e) { rawChunk(e, 0x7080, "abcdefgh"); }, "do not fit"},
    {"short light parameters", MOD_LIGHT, 0,
     [](ChunkBytes& e) {
       // Announces 15 floats, 60 bytes, and writes 9 of them, 36 bytes.
       e.chunk(0x548B, 15, [](ChunkBytes& p) {
         for (int i = 0; i < 9; ++i) p.f32(1);
       });
     },
     "do not fit"},
    {"short key entry", MOD_SPLINE, 0,
     [](ChunkBytes& e) {
       splineState(e);
       e.chunk(0x865D, 1, [](ChunkBytes& l) { l.chunk(0x805B, 0, [](ChunkBytes& k) { k.u32(0).f32(0); }); });
     },
     "do not fit"},
    {"more keys than announced", MOD_SPLINE, 0,
     [](ChunkBytes& e) {
       splineState(e);
       e.chunk(0x865D, 1, [](ChunkBytes& l) {
         hermiteKey(l);
         hermiteKey(l);
       });
     },
     "more entries than announced"},
    {"more items than announced", MOD_CONSTRAINT, 0,
     [](ChunkBytes& e) {
       e.chunk(0x06A2, 1, [](ChunkBytes& l) {
         cnstItem(l);
         cnstItem(l);
       });
     },
     "more entries than announced"},
    {"more animation entries than announced", MOD_ANIMATION, 0,
     [](ChunkBytes& e) {
       e.chunk(0x8611, 1, [](ChunkBytes& l) {
         animEntry(l);
         animEntry(l);
       });
     },
     "more entries than announced"},
    {"animation entry out of order", MOD_ANIMATION, 0,
     [](ChunkBytes& e) {
       // The long name keeps the count plausible: these two chunks take 19 + 10 = 29 bytes, while
       // a whole entry with an empty name takes 27. The report is then about the order and not
       // about the size.
       e.chunk(0x8611, 1, [](ChunkBytes& l) { l.chString(0x4012, "twelve chars").chDWord(0x3012, 1); });
     },
     "out of order"},
    {"animation entry cut short", MOD_ANIMATION, 0,
     [](ChunkBytes& e) {
       e.chunk(0x8611, 1, [](ChunkBytes& l) { l.chDWord(0x3012, 1).chString(0x4012, "twelve chars"); });
     },
     "cut short"},
    {"foreign constraint entry", MOD_CONSTRAINT, 0,
     [](ChunkBytes& e) { e.chunk(0x06A2, 0, [](ChunkBytes& l) { l.chDWord(0x3004, 1); }); },
     "MODB_MOD_CONSTRAINT chunk expected"},
    {"foreign key entry", MOD_SPLINE, 0,
     [](ChunkBytes& e) {
       splineState(e);
       // With 0 entries announced, the expected text also shows that an entry's id is tested
       // before the number of entries.
       e.chunk(0x865D, 0, [](ChunkBytes& l) { l.chDWord(0x3004, 1); });
     },
     "Wrong MODB_SPL_KEYENTRY chunk definition"},
    {"unknown spline kind", MOD_SPLINE, 0, [](ChunkBytes& e) { e.chDWord(0x305E, 0x999); },
     "Wrong spline type: 2457"},
    {"inner chunk past its entry", MOD_CONSTRAINT, 0,
     [](ChunkBytes& e) {
       e.chunk(0x06A2, 1, [](ChunkBytes& l) {
         l.chunk(0x02A3, 0, [](ChunkBytes& i) {
           const size_t at = i.open(0x30A4);
           i.u32(0);
           i.close(at);
           // Must follow close(), which writes the true length. The length lies 2 bytes into the
           // chunk, after its id.
           i.patch32(at + 2, 0x7FFFFFFF);
         });
       });
     },
     ""},
};

TEST_F(KindDamage, DamagedChunksFailTheLoad) {
  for (const Case& c : kCases) {
    // Many cases expect the same text, so a report left from an earlier case would let a later one
    // pass.
    reports.errors.clear();
    // Inside a tree, so the partial tree is freed too (the sanitizer sees leaks).
    ChunkBytes b = fileStart();
    entry(b, MOD_FOLDER, 0, 0, [&](ChunkBytes& root) {
      entry(root, MOD_CAMERA, 0, 0, [](ChunkBytes&) {});
      entry(root, c.kind, c.exState, 0, c.body);
    });
    modOBJECT* n = loadQV(b.bytes());
    EXPECT_EQ(n, nullptr) << c.what;
    // Matters when a case loads against expectation: EXPECT_EQ goes on, and that tree still has to
    // be freed.
    modDestroy(n);
    EXPECT_TRUE(reports.error(c.error))
        << c.what << ": " << (reports.errors.empty() ? "" : reports.errors.front());
  }
}

// Key lists are read in place from a stream that holds them in memory and
// chunk by chunk from one that reads no bytes ahead: both keep the same keys
// and report the same damage, wherever a list stops being plain.
TEST_F(KindDamage, KeyListsReadAlikeInPlaceAndChunkByChunk) {
  const auto key = [](ChunkBytes& l, float t, int spare = 0) {
    l.chunk(0x805B, 0, [&](ChunkBytes& k) {
      k.u32(1).f32(t).f32(2 * t).f32(0.5f).f32(-0.5f);
      for (int i = 0; i < spare; ++i) k.u32(7);
    });
  };
  struct List {
    uint32_t announced;
    Body body;
    int32_t keys;       // read, when the load succeeds
    const char* error;  // else a text of the first report
  };
  const List lists[] = {
      {3,
       [&](ChunkBytes& l) {
         for (int i = 0; i < 3; ++i) key(l, float(i));
       },
       3, ""},
      // Bytes past a key, fewer keys than announced.
      {4,
       [&](ChunkBytes& l) {
         // Eight spare words on the middle key make room for the fourth key announced: 3 * 26 + 32
         // = 110 bytes, and four keys need 104.
         for (int i = 0; i < 3; ++i) key(l, float(i), i == 1 ? 8 : 0);
       },
       3, ""},
      // A short key, a foreign chunk, more keys than announced (the counts
      // announced fit the lists' bytes).
      {2,
       [&](ChunkBytes& l) {
         key(l, 0);
         l.chunk(0x805B, 0, [](ChunkBytes& k) { k.u32(0).f32(0); });
         key(l, 2);
       },
       0, "do not fit"},
      {2,
       [&](ChunkBytes& l) {
         key(l, 0);
         l.chDWord(0x3004, 1);
         key(l, 2);
       },
       0, "Wrong MODB_SPL_KEYENTRY chunk definition"},
      {2,
       [&](ChunkBytes& l) {
         for (int i = 0; i < 3; ++i) key(l, float(i));
       },
       0, "more entries than announced"},
      // A key whose end lies past its list.
      {2,
       [&](ChunkBytes& l) {
         key(l, 0);
         const size_t at = l.open(0x805B);
         l.u32(0).f32(1).f32(0).f32(0).f32(0);
         l.close(at);
         l.patch32(at + 2, 0x7FFFFFFF);
       },
       0, "Damaged chunk 805B"},
  };
  for (const List& list : lists) {
    const auto bytes = oneEntry(MOD_SPLINE, [&](ChunkBytes& e) {
      splineState(e);
      e.chunk(0x865D, list.announced, list.body);
    });
    // The first report of each load, without the file's name.
    const auto first = [&](const std::string& name) {
      std::string text = reports.errors.empty() ? "" : reports.errors.front();
      const size_t at = text.find(name);
      // The two loads name their file differently; with the name cut out, the rest of the report
      // must match word for word.
      if (at != std::string::npos) text.erase(at, name.size());
      reports.errors.clear();
      return text;
    };
    reports.errors.clear();
    modOBJECT* a = loadQV(bytes);
    const std::string memory = first("test.qv");
    modOBJECT* b = loadViaFile(bytes);
    const std::string file = first(viaFilePath());
    // Has to stop the test on a mismatch, since the branch for a loaded tree uses both pointers.
    ASSERT_EQ(a == nullptr, b == nullptr) << list.announced;
    EXPECT_EQ(memory, file);
    if (a) {
      expectSameTree(a, b);
      EXPECT_EQ(kindBytes(a), kindBytes(b));
      EXPECT_EQ(as<modSPLINE>(a)->spline->keyCount, list.keys);
      // Both lists that load hold keys at times 0, 1 and 2, so the third key exists and has time
      // 2.
      EXPECT_EQ(reinterpret_cast<r3dSPLKEYH*>(r3dSplKey(as<modSPLINE>(a)->spline, 2))->time, 2.0f);
    } else {
      EXPECT_EQ(list.keys, 0);
      EXPECT_NE(memory.find(list.error), std::string::npos) << memory;
    }
    modDestroy(a);
    modDestroy(b);
  }
}

// The announced count must still fit in the list's bytes (long names here).
TEST_F(KindDamage, FewerEntriesThanAnnouncedAreWhatIsRead) {
  // With 40 characters an item takes 73 bytes, so two make 146, enough for three items with empty
  // names at 33 each. With the default name two items would make 74 and the count of 3 would be
  // refused.
  const std::string name(40, 'b');
  const auto bytes = oneEntry(MOD_CONSTRAINT, [&](ChunkBytes& e) {
    e.chunk(0x06A2, 3, [&](ChunkBytes& l) {
      cnstItem(l, name);
      cnstItem(l, name);
    });
  });
  modOBJECT* n = loadQV(bytes);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(as<modCONSTRAINT>(n)->itemCount, 2);
  EXPECT_EQ(std::string(as<modCONSTRAINT>(n)->items[1].name), name);
  modDestroy(n);
}

// A text of 300 characters keeps 63 in an instance's field and 255 in a sound's name list. The
// short string after it checks that the rest of the long one is skipped and not taken for the next
// text.
TEST_F(KindDamage, LongTextsAreCutToTheirFields) {
  const std::string longText(300, 'x');
  const auto bytes =
      oneEntry(MOD_INSTANCE, [&](ChunkBytes& e) { e.chString(0x4072, longText).chString(0x4074, "b"); });
  modOBJECT* n = loadQV(bytes);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(std::string(as<modINSTANCE>(n)->name1), std::string(63, 'x'));
  EXPECT_STREQ(as<modINSTANCE>(n)->name2, "b");
  modDestroy(n);
  const auto sound = oneEntry(
      MOD_SOUND, [&](ChunkBytes& e) { e.chunk(0x44E8, 2, [&](ChunkBytes& l) { l.str(longText).str("two"); }); });
  n = loadQV(sound);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(std::string(as<modSOUND>(n)->names[0]), std::string(255, 'x'));
  EXPECT_STREQ(as<modSOUND>(n)->names[1], "two");
  modDestroy(n);
}

// A string cut short by its chunk's end ends there; the next chunk is read
// as it stands.
TEST_F(KindDamage, StringsWithoutTheirZeroStayInsideTheirChunk) {
  const auto bytes = oneEntry(MOD_SOUND, [](ChunkBytes& e) {
    rawChunk(e, 0x40ED, "abc");
    e.chunk(0x44E8, 2, [](ChunkBytes& l) { l.str("a").raw("bc", 2); });
    // Reading on past either unterminated string would swallow this chunk's header; the value 7
    // shows that it was found at its proper place.
    e.chDWord(0x30EA, 7);
  });
  modOBJECT* n = loadQV(bytes);
  ASSERT_NE(n, nullptr);
  const modSOUND* s = as<modSOUND>(n);
  EXPECT_STREQ(s->linked, "abc");
  ASSERT_EQ(s->nameCount, 2);
  EXPECT_STREQ(s->names[1], "bc");
  EXPECT_EQ(s->valueA, 7u);
  modDestroy(n);
}

}  // namespace
