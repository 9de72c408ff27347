// Damaged QV files: every case is refused with an error that names the file,
// the partial tree is freed (the sanitizer build sees leaks), and nothing
// reads outside the file or loops.
#include <functional>
#include <string>
#include <vector>

#include "modeldb/mod_local.h"
#include "testing/chunkbytes.h"
#include "testing/qvtest.h"

namespace {

using drovak::testing::ChunkBytes;
using drovak::testing::ModelTest;
using namespace drovak::testing;

// A kind whose chunk 0x8401 holds extra u32 values.
constexpr uint32_t kCounted = 'CNT1';
// Handler of the extra kind. On MOD_MSG_LOAD the parameter is the chunk, and its `extra` field is
// a count taken straight from the file, so it can be any 32-bit value. Other messages get 1,
// because a 0 in answer to MOD_MSG_REGISTER would make modRegisterType fail.
int32_t countedProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  if (message != MOD_MSG_LOAD) return 1;
  auto* c = reinterpret_cast<const tiohbCHUNK*>(parameter);
  // The count has to pass before the vector is sized from it, otherwise a damaged file chooses how
  // much memory is allocated. Returning 0 refuses the load.
  if (!_modbCheckCount(node, c, c->extra, 4)) return 0;
  std::vector<uint32_t> values(c->extra);
  tiohbRead(nullptr, values.data(), 4, static_cast<int>(values.size()));
  return 1;
}

// Offsets inside the base file, for the cases to damage.
struct Marks {
  // Each offset is where a chunk's header starts: the 16-bit id is there, and the 32-bit end
  // follows at +2.
  size_t root, name, keys, child, counted;
};

// Builds the undamaged file and notes where its chunks start. `keyCount` and `counted` are only
// the announced numbers: the file holds `extraKeys` + 1 keys and two values whatever they say, so
// a caller can make count and content disagree while the chunk ends stay right.
ChunkBytes base(Marks* m, uint32_t keyCount = 1, uint32_t counted = 2, int extraKeys = 0) {
  ChunkBytes b;
  b.chDWord(MODB_SIGNATURE, MODB_FILE_VERSION).chString(MODB_FILE_NAME, "damaged.qv");
  b.chunk(MODB_HEADER_ENTRY, MOD_MESH, [](ChunkBytes& h) { h.chString(MODB_KIND_NAME, "MOD_MESH"); });
  m->root = b.open(MODB_ENTRY, MOD_FOLDER);
  m->name = b.size();
  b.chString(MODB_NAME, "root");
  m->keys = b.open(MODB_KEY_LIST, keyCount);
  for (int i = 0; i <= extraKeys; ++i)
    b.chunk(MODB_KEY_ENTRY, 0,
            [](ChunkBytes& k) { k.chString(MODB_KEY_NAME, "a").chString(MODB_KEY_VALUE, "b"); });
  b.close(m->keys);
  // The child is the last thing in the root entry and its counted chunk is the last thing in the
  // child, so all three end at the end of the file. Moving one of these ends forward therefore
  // leaves both the parent and the file.
  m->child = b.open(MODB_ENTRY, kCounted);
  m->counted = b.open(0x8401, counted);
  for (uint32_t i = 0; i < 2; ++i) b.u32(i);
  b.close(m->counted);
  b.close(m->child);
  b.close(m->root);
  return b;
}

class Damage : public ModelTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, as the kind is added to the registry it prepares. The
    // result 1 also shows that no earlier test left the kind registered, since a second
    // registration gives 0.
    ModelTest::SetUp();
    ASSERT_EQ(modRegisterType(kCounted, 0, sizeof(modOBJECT), countedProc, "MOD_COUNTED"), 1);
  }
  // Loads bytes that must be refused; returns the errors' text.
  void refused(const std::vector<uint8_t>& bytes, const std::string& expect) {
    // Dropped so that only messages of this load can satisfy the checks below.
    reports.errors.clear();
    modOBJECT* root = loadQV(bytes, nullptr, "damaged.qv");
    EXPECT_EQ(root, nullptr);
    // Matters only if the load wrongly succeeds: the expectation above does not end the function,
    // so the tree is still freed and does not add a leak to the failure.
    modDestroy(root);
    bool named = false;
    for (const std::string& e : reports.errors) named = named || e.find("damaged.qv") != std::string::npos;
    EXPECT_TRUE(named) << "no error names the file";
    EXPECT_TRUE(reports.error(expect)) << "missing: " << expect
                                       << (reports.errors.empty() ? "" : "; first: " + reports.errors[0]);
  }
};

// The control for the table below: the same builder without damage must load, as root and child,
// or a refusal there would prove nothing about the damage.
TEST_F(Damage, BaseFileLoads) {
  Marks m;
  modOBJECT* root = loadQV(base(&m).bytes());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(modGetNObjects(root, MOD_ALL), 2);
  modDestroy(root);
}

// `bytes` is a function, so a file is built when its test runs and not while the table is
// initialized. `expect` is a part of the error text, and `name` becomes the test's name, which
// must be unique and made of letters, digits or underscores.
struct Case {
  const char* name;
  std::function<std::vector<uint8_t>()> bytes;
  const char* expect;
};

class DamageCases : public Damage, public ::testing::WithParamInterface<Case> {};

TEST_P(DamageCases, Refused) { refused(GetParam().bytes(), GetParam().expect); }

// Moves the end of one chunk of the base file by `endDelta` bytes and leaves everything else
// alone. `at` is a plain function pointer, so the table can pass only lambdas without captures.
std::vector<uint8_t> patched(size_t (*at)(const Marks&), int64_t endDelta) {
  Marks m;
  ChunkBytes b = base(&m);
  size_t chunk = at(m);
  // The end is stored low byte first. The top byte is widened to unsigned before its shift, as 24
  // places could otherwise reach the sign bit of an int.
  uint32_t end = b.bytes()[chunk + 2] | (b.bytes()[chunk + 3] << 8) | (b.bytes()[chunk + 4] << 16) |
                 (static_cast<uint32_t>(b.bytes()[chunk + 5]) << 24);
  b.patch32(chunk + 2, static_cast<uint32_t>(end + endDelta));
  return b.bytes();
}

// Entries inside each other, `depth` levels deep. They are closed from the innermost outwards so
// that every end is right and the depth is the only thing to refuse.
std::vector<uint8_t> nested(int depth) {
  ChunkBytes b;
  b.chDWord(MODB_SIGNATURE, MODB_FILE_VERSION).chString(MODB_FILE_NAME, "damaged.qv");
  std::vector<size_t> open;
  for (int i = 0; i < depth; ++i) open.push_back(b.open(MODB_ENTRY, MOD_FOLDER));
  while (!open.empty()) {
    b.close(open.back());
    open.pop_back();
  }
  return b.bytes();
}

// A child entry of a name and the word list, and the parent's name behind
// it; the list ends past the child (`overrun`), or the child's last bytes
// are the start of a header.
std::vector<uint8_t> inChild(bool overrun) {
  ChunkBytes b;
  b.chDWord(MODB_SIGNATURE, MODB_FILE_VERSION).chString(MODB_FILE_NAME, "damaged.qv");
  b.chunk(MODB_ENTRY, MOD_FOLDER, [&](ChunkBytes& e) {
    e.chunk(MODB_ENTRY, MOD_EMPTY, [&](ChunkBytes& n) {
      n.chString(MODB_NAME, "child");
      const size_t list = n.open(MODB_DWORD_LIST, 5);
      for (uint32_t i = 0; i < 5; ++i) n.u32(0);
      n.close(list);
      // The list is moved 4 bytes past the child, but the parent's name lies there, so the end is
      // still inside the file: a check against the file size alone would accept it. The other
      // branch leaves 4 bytes where a header takes 6.
      if (overrun) n.patch32(list + 2, static_cast<uint32_t>(n.size() + 4));
      else n.u16(static_cast<uint16_t>(MODB_NAME)).u16(0);
    });
    e.chString(MODB_NAME, "parent");
  });
  return b.bytes();
}

const Case kCases[] = {
    {"RootEndPastTheFile", [] { return patched([](const Marks& m) { return m.root; }, 100); },
     "does not fit its parent or the file"},
    {"NameEndInsideItsHeader", [] { return patched([](const Marks& m) { return m.name; }, -5); },
     "does not fit its parent or the file"},
    {"ChildEndPastItsParent", [] { return patched([](const Marks& m) { return m.child; }, 4); },
     "does not fit its parent or the file"},
    {"CountedEndBeforeItsData", [] { return patched([](const Marks& m) { return m.counted; }, -4); },
     "2 entries of 4 bytes do not fit in the 4 bytes left"},
    {"HugeKeyCount",
     [] {
       Marks m;
       return base(&m, 0xFFFFFFFFu).bytes();
     },
     "4294967295 entries of 6 bytes do not fit"},
    {"MoreKeysThanAnnounced",
     [] {
       Marks m;
       return base(&m, 1, 2, 1).bytes();
     },
     "Too many 0x00000A05 entries (expected 1)"},
    {"HugeCountOfAKind",
     [] {
       // 0x40000001 entries of 4 bytes are 0x100000004 bytes. Cut to 32 bits that is 4, which
       // would seem to fit in the 8 bytes present, so this case fails if the size check multiplies
       // in 32 bits.
       Marks m;
       return base(&m, 1, 0x40000001u).bytes();
     },
     "1073741825 entries of 4 bytes do not fit"},
    {"NestedTooDeeply", [] { return nested(MODB_DEPTH_MAX + 20); }, "nested deeper than 100"},
    {"WrongSignature",
     [] {
       ChunkBytes b;
       // The name stored in the file is "x", yet refused() looks for "damaged.qv", so the error
       // has to take the name given to loadQV.
       b.chDWord(0x3123, 1).chString(MODB_FILE_NAME, "x");
       return b.bytes();
     },
     "Wrong file signature 0x3123: file is corrupted or not .QV format"},
    {"NoRootEntry",
     [] {
       ChunkBytes b;
       b.chDWord(MODB_SIGNATURE, MODB_FILE_VERSION).chString(MODB_FILE_NAME, "x").chDWord(0x3333, 1);
       return b.bytes();
     },
     "Wrong entry chunk definition"},
    {"HeaderEntryPastTheFile",
     [] {
       Marks m;
       ChunkBytes b = base(&m);
       // The signature chunk takes 10 bytes (header 6, value 4) and the name chunk 6 + 11
       // ("damaged.qv" with its zero), so the header entry starts at 27 and its end field at 29. A
       // change to these chunks in base() moves it.
       b.patch32(10 + 6 + 11 + 2, 0x7FFFFFF0);  // the header entry after signature and name
       return b.bytes();
     },
     "does not fit its parent or the file"},
    // A child's sub-chunks, which are read from the stream's buffer.
    {"SubChunkEndPastItsEntry", [] { return inChild(true); }, "does not fit its parent or the file"},
    {"TruncatedSubChunkHeaderInAnEntry", [] { return inChild(false); }, "does not fit its parent or the file"},
};

INSTANTIATE_TEST_SUITE_P(Table, DamageCases, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Damage, EveryTruncationIsRefused) {
  Marks m;
  const std::vector<uint8_t> full = base(&m).bytes();
  // Runs from the empty file to one byte short. The root entry reaches to the end of the full
  // file, so a cut inside it leaves its end past the file, and an earlier cut leaves no root at
  // all.
  for (size_t n = 0; n < full.size(); ++n) {
    modOBJECT* root =
        loadQV(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(n)), nullptr, "damaged.qv");
    EXPECT_EQ(root, nullptr) << "cut at " << n;
    modDestroy(root);
  }
}

// An unknown kind is skipped with a warning, not an error. When it is the root, nothing remains to
// return. The number in the text is 'ZZZZ', four times 0x5A.
TEST_F(Damage, UnknownRootKindGivesNothing) {
  ChunkBytes b;
  b.chDWord(MODB_SIGNATURE, MODB_FILE_VERSION).chString(MODB_FILE_NAME, "x");
  b.chunk(MODB_ENTRY, 'ZZZZ', [](ChunkBytes& e) { e.chString(MODB_NAME, "z"); });
  EXPECT_EQ(loadQV(b.bytes()), nullptr);
  EXPECT_TRUE(reports.warning("Unregistered kind: 0x5A5A5A5A, skip this branch"));
}

TEST_F(Damage, StringsWithoutTheirZeroStayInsideTheChunk) {
  ChunkBytes b;
  b.chDWord(MODB_SIGNATURE, MODB_FILE_VERSION).chString(MODB_FILE_NAME, "x");
  b.chunk(MODB_ENTRY, MOD_EMPTY, [](ChunkBytes& e) {
    // Three characters and no terminator: the reader has to add the zero itself and not run on
    // into the key list.
    e.chunk(MODB_NAME, 0, [](ChunkBytes& s) { s.raw("abc", 3); });
    e.chunk(MODB_KEY_LIST, 1, [](ChunkBytes& l) {
      l.chunk(MODB_KEY_ENTRY, 0, [](ChunkBytes& k) {
        // 100 characters are cut to the 63 checked below. The value and the hierarchy id that
        // follow show that reading goes on at the chunk's end, not where the copy stopped.
        k.chunk(MODB_KEY_NAME, 0, [](ChunkBytes& s) { s.raw(std::string(100, 'n').c_str(), 100); });
        k.chunk(MODB_KEY_VALUE, 0, [](ChunkBytes& s) { s.raw("xyz", 3); });
      });
    });
    e.chDWord(MODB_HIERID, 5);
  });
  modOBJECT* root = loadQV(b.bytes());
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->name, "abc");
  EXPECT_EQ(root->hierId, 5);
  ASSERT_EQ(modGetKeyCount(root), 1);
  EXPECT_EQ(std::string(root->keys[0].name), std::string(63, 'n'));
  EXPECT_STREQ(root->keys[0].value, "xyz");
  modDestroy(root);
}

// Every byte of a file set to 0x00 and to 0xFF in turn: whatever loads is
// freed, nothing crashes or hangs.
TEST_F(Damage, EveryByteOverwrittenLoadsOrIsRefused) {
  // A small tree with nesting, a name and a key, so that the overwritten bytes include ids, ends,
  // counts and text.
  modOBJECT* tree = modCreate(MOD_FOLDER);
  modSetName(tree, "t");
  modOBJECT* inst = modCreate(MOD_INSTANCE);
  modAddKey(inst, "k", "v");
  modAttach(inst, tree);
  modAttach(modCreate(MOD_CAMERA), inst);
  const std::vector<uint8_t> good = saveQV(tree);
  modDestroy(tree);
  ASSERT_FALSE(good.empty());
  for (size_t i = 0; i < good.size(); ++i) {
    for (uint8_t v : {uint8_t{0x00}, uint8_t{0xFF}}) {
      std::vector<uint8_t> bad = good;
      bad[i] = v;
      // The result is not checked, since a changed byte in a text may still give a file that
      // loads. Null and a tree both go to modDestroy.
      modDestroy(loadQV(bad));
    }
  }
}

}  // namespace
