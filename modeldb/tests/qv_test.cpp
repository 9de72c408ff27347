// The QV model file: round trips, the exact bytes of a small file, the old
// entry forms, header descriptions, automatic names, images, file types and
// spline files.
#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "modeldb/mod_local.h"
#include "platform/win/winmodule.h"
#include "testing/chunkbytes.h"
#include "testing/qvtest.h"

namespace {

using drovak::testing::ChunkBytes;
using drovak::testing::ModelTest;
using namespace drovak::testing;

// ---- Test kinds --------------------------------------------------------------------

// Named by its kind from the ID.
constexpr uint32_t kAuto = 'AUTO';
// Builds the name from the node's ID, so ID 7 gives "auto-7". The ID must therefore be set before
// MOD_MSG_RESTORE_NAME arrives.
int32_t autoProc(modOBJECT* node, uint32_t message, vekPtrInt) {
  if (message == MOD_MSG_RESTORE_NAME) vekFormat(node->name, sizeof(node->name), "auto-%i", node->id);
  return message == MOD_MSG_SET_NAME ? 0 : 1;
}

// A spline kind for the spline files: kind, flags, value and the keys whole.
int32_t splineProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  auto* s = reinterpret_cast<modSPLINE*>(node);
  switch (message) {
    // An empty spline is made at once, because LOAD stores flags and value in it before the real
    // kind is known to the node.
    case MOD_MSG_INIT: s->spline = r3dSplCreate(0, 0, 0); return s->spline != nullptr;
    case MOD_MSG_FREE:
    case MOD_MSG_EMPTY:
      if (s->spline) r3dSplDestroy(s->spline);
      // The cleared pointer keeps a FREE after an EMPTY from destroying the spline twice.
      s->spline = nullptr;
      return 1;
    case MOD_MSG_SAVE: {
      const r3dSpline* sp = s->spline;
      // Kind, flags and value must come before the keys: when the key chunk arrives, LOAD builds
      // the spline from what it has read so far.
      tiohbChWriteDWord(nullptr, 0x305E, static_cast<uint32_t>(sp->kind));
      tiohbChWriteDWord(nullptr, 0x3058, sp->flags);
      tiohbChWriteDWord(nullptr, 0x3059, static_cast<uint32_t>(sp->value));
      tiohbCHUNK c;
      // The chunk's extra word holds the key count. Its end is known only after the keys are
      // written, so tiohbUpdateChunk must follow them.
      tiohbWriteChunk(nullptr, &c, 0x865D, static_cast<uint32_t>(sp->keyCount));
      tiohbWrite(nullptr, sp->keys, sp->keySize, sp->keyCount);
      tiohbUpdateChunk(nullptr, &c);
      return 1;
    }
    case MOD_MSG_LOAD: {
      auto* c = reinterpret_cast<const tiohbCHUNK*>(parameter);
      // LOAD is called once for each sub-chunk, so the kind has to outlive the call. The variable
      // is shared by all spline nodes, which works as long as each node's kind chunk precedes its
      // keys.
      static uint32_t kind;
      if (c->id == 0x305E) kind = tiohbReadDWord(nullptr);
      if (c->id == 0x3058) s->spline->flags = tiohbReadDWord(nullptr);
      if (c->id == 0x3059) s->spline->value = static_cast<int32_t>(tiohbReadDWord(nullptr));
      if (c->id == 0x865D) {
        // A spline of the kind just read replaces the empty one. It takes flags and value from the
        // old spline, so the old one may only be destroyed afterwards.
        r3dSpline* sp = r3dSplCreate(static_cast<int32_t>(kind), s->spline->flags, s->spline->value);
        r3dSplDestroy(s->spline);
        s->spline = sp;
        // The count comes from the file and is checked against the chunk before it sizes the key
        // array and the read.
        if (!_modbCheckCount(node, c, c->extra, static_cast<uint64_t>(sp->keySize))) return 0;
        r3dSplSetKeyCount(sp, static_cast<int32_t>(c->extra));
        tiohbRead(nullptr, sp->keys, sp->keySize, sp->keyCount);
      }
      return 1;
    }
    default: return 1;
  }
}

class QV : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The kind has no data beyond the plain node, hence sizeof(modOBJECT).
    ASSERT_EQ(modRegisterType(kAuto, MODK_AUTONAME, sizeof(modOBJECT), autoProc, "MOD_AUTO"), 1);
  }
  static modOBJECT* make(uint32_t code, const char* name, modOBJECT* parent) {
    // Creates a named node and appends it to the parent if there is one. Without a parent the
    // caller owns it.
    modOBJECT* n = modCreate(code);
    modSetName(n, name);
    if (parent) modAttach(n, parent);
    return n;
  }
  // The start of every hand-built file.
  static ChunkBytes start(uint32_t version = MODB_FILE_VERSION) {
    ChunkBytes b;
    // Signature and file name come first, as in a saved file. The test appends its header entries
    // and object entries behind them.
    b.chDWord(MODB_SIGNATURE, version).chString(MODB_FILE_NAME, "hand.qv");
    return b;
  }
  static void dwords(ChunkBytes& e, uint32_t id, uint32_t state = MOD_ST_VISIBLE) {
    // Five words in the order ID, HierID, State, ExState, UsrState. The ID and state can be
    // chosen; the others are zero.
    e.chunk(MODB_DWORD_LIST, 5, [&](ChunkBytes& d) { d.u32(id).u32(0).u32(state).u32(0).u32(0); });
  }
};

// ---- Round trips ---------------------------------------------------------------------

TEST_F(QV, EveryKindRoundTripsWithHeaderFieldsKeysAndTransforms) {
  modOBJECT* root = make(MOD_FOLDER, "level", nullptr);
  modOBJECT* parent = root;
  int i = 0;
  // Walks the registry by index until it returns null, so newly registered kinds are covered
  // without a change here.
  for (; modKIND* k = _modGetKind(i); ++i) {
    if (k->code == kAuto) continue;
    // Every third index goes directly under root, the others under the latest container, so the
    // tree grows in depth as well as width.
    modOBJECT* n = make(k->code, k->name, i % 3 == 0 ? root : parent);
    ASSERT_NE(n, nullptr) << k->name;
    if (k->flags & MODK_CONTAINER) parent = n;
    n->id = i;
    n->hierId = -i;
    // Automatic names are the kind's: the loaded node gets its name the same way.
    n->state = (n->state & MOD_ST_AUTONAME) | MOD_ST_VISIBLE | 0x100;
    if (n->state & MOD_ST_AUTONAME) {
      n->name[0] = 0;
      // The kind builds the name from the node's fields, so this has to come after the ID is set.
      _modCallCBFunc(nullptr, n, MOD_MSG_RESTORE_NAME, 0);
    }
    n->exState = 0x1000u + i;
    n->usrState = 0x80000000u;
    modAddKey(n, "Index", std::to_string(i).c_str());
    modAddKey(n, "NoValue", nullptr);
    modAddKey(n, "EmptyValue", "");  // stays apart from a key without value
    // Null for kinds without a transform, which skip this block.
    if (modTRS* t = modGetTRS(n)) {
      t->flags = 0x5;
      t->pos = {1.5f, -2.0f, 1e-7f};
      t->scale = {2, 3, 4};
      t->rot = {0, 90, -45};
    }
  }
  modOBJECT* back = roundTrip(root);
  EXPECT_TRUE(reports.errors.empty()) << reports.errors.front();
  modDestroy(back);
  modDestroy(root);
}

TEST_F(QV, StandInKindKeepsItsChunksWhereverTheyMove) {
  // A transform kind on the stand-in handler with a typed chunk and a chunk
  // tree inside a chunk; written behind a longer name and again, its ends
  // must follow.
  constexpr uint32_t kStandIn = 'RAWK';
  ASSERT_TRUE(modRegisterType(kStandIn, MODK_TRS, _modRawNodeSize(MODK_TRS), _modRawProc, "MOD_RAW"));
  // Builds the same file with a name of any length, so the chunks behind the name can start at
  // different offsets.
  auto file = [&](const std::string& name) {
    ChunkBytes b = start();
    b.chunk(MODB_ENTRY, kStandIn, [&](ChunkBytes& e) {
      e.chString(MODB_NAME, name);
      dwords(e, 0);
      e.chDWord(0x3201, 0xABCDEF01);
      // Two chunks nested in a third, each with an end of its own. When the tree moves, the inner
      // ends must be shifted as well as the outer one.
      e.chunk(0x0640, 2, [](ChunkBytes& l) {
        l.chunk(0x0641, 0, [](ChunkBytes& x) { x.chFloat(0x5642, 1.5f).chString(0x4643, "inner"); });
        l.chunk(0x0641, 0, [](ChunkBytes& x) { x.chFloat(0x5642, 2.5f); });
      });
      e.chunk(0x8650, 3, [](ChunkBytes& r) { r.u32(0x11).u32(0x22).u32(0x33); });
    });
    return b;
  };
  modOBJECT* a = loadQV(file("m").bytes());
  ASSERT_NE(a, nullptr);
  // The name grows from 1 to 30 characters, which pushes the chunks behind it to other offsets in
  // the saved file.
  modSetName(a, "a much longer name than before");
  std::vector<uint8_t> saved = saveQV(a);
  modOBJECT* b = loadQV(saved);
  ASSERT_NE(b, nullptr);
  expectSameTree(a, b);
  // Its kind bytes match the hand-built chunks once moved back to one place.
  std::vector<uint8_t> again = saveQV(b);
  EXPECT_EQ(again, saved);
  EXPECT_TRUE(reports.errors.empty());
  EXPECT_TRUE(reports.warnings.empty());
  // The kind's stored chunks must also survive a duplicate made in memory, with no file in
  // between.
  modOBJECT* c = modDuplicate(b);
  EXPECT_EQ(kindBytes(c), kindBytes(b));
  modDestroy(c);
  modDestroy(a);
  modDestroy(b);
}

// ---- Exact bytes ----------------------------------------------------------------------

TEST_F(QV, SmallEntryFileHasExactBytes) {
  modOBJECT* mark = modCreate(MOD_MARKER);
  modSetName(mark, "A");
  mark->id = 1;
  modAddKey(mark, "k", "v");
  modTRS* t = modGetTRS(mark);
  t->flags = 3;
  t->pos = {1, 0, 0};
  t->rot = {0, 90, 0};
  // Null and 0 start an empty memory stream, which grows as the save writes to it.
  tioHANDLE* h = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  // _modbSaveEntry takes no handle and writes to the current one, so this must come first.
  tioSetHandle(h);
  ASSERT_EQ(_modbSaveEntry(mark), 1);
  const uint8_t* p = static_cast<const uint8_t*>(tiohGetMemoryPtr(h));
  // The bytes are copied out before the handle is ended, as the pointer belongs to the stream.
  std::vector<uint8_t> got(p, p + tiohGetFileSize(h));
  tiohTermHandle(h);
  // A chunk starts with a two-byte ID and a four-byte end, low byte first; some IDs add a
  // four-byte extra word. The end is an offset in the file, not a length: the name chunk starts at
  // 27 and takes 2 + 4 + 2 bytes, so it ends at 35. A parent's end equals that of its last child,
  // as with the entry and its transform, both 153.
  const std::vector<uint8_t> golden = {
      0x01, 0x38, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00,              // signature 0x3801, end 10, 6.0
      0x02, 0x48, 0x11, 0x00, 0x00, 0x00, 0x00,                                // file name "", end 17
      0x00, 0x92, 0x99, 0x00, 0x00, 0x00, 'K',  'R',  'A',  'M',               // entry, end 153, 'MARK'
      0x03, 0x40, 0x23, 0x00, 0x00, 0x00, 'A',  0x00,                          // name "A", end 35
      0x08, 0x34, 0x41, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,              // dword list, end 65, 5 words
      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // ID 1, HierID 0, State 1
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          // ExState, UsrState
      0x04, 0x06, 0x61, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,              // key list, end 97, 1 key
      0x05, 0x0A, 0x61, 0x00, 0x00, 0x00,                                      // key entry, end 97
      0x06, 0x48, 0x59, 0x00, 0x00, 0x00, 'k',  0x00,                          // key name, end 89
      0x07, 0x48, 0x61, 0x00, 0x00, 0x00, 'v',  0x00,                          // key value, end 97
      0x0A, 0x30, 0x6B, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,              // TRS flags, end 107
      0x0B, 0x54, 0x99, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00,              // TRS, end 153, 9 floats
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // position 1, 0, 0
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F,  // scale 1, 1, 1
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB4, 0x42, 0x00, 0x00, 0x00, 0x00,  // rotation 0, 90, 0
  };
  EXPECT_EQ(got, golden);
  // Loading the fixed bytes tests the reader apart from the writer. A mistake made alike in both
  // would pass a plain round trip.
  modOBJECT* back = loadQV(golden);
  ASSERT_NE(back, nullptr);
  expectSameTree(mark, back);
  modDestroy(back);
  modDestroy(mark);
}

// ---- Header and names ---------------------------------------------------------------------

TEST_F(QV, HeaderDescriptionCarriesStateBitNames) {
  modOBJECT* header = nullptr;
  modOBJECT* root = make(MOD_FOLDER, "r", nullptr);
  std::vector<uint8_t> plain = saveQV(root);
  modOBJECT* back = loadQV(plain, &header);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->kind, MOD_DESCR);
  EXPECT_STREQ(modFindKey(header, "App", nullptr), "QV Header information");
  // One 'EMPT' child per entry: all kinds first, then the registry's order.
  EXPECT_EQ(modGetNObjects(header, MOD_EMPTY | MODF_SHALLOW), 1 + 26);
  EXPECT_EQ(header->child->id, static_cast<int32_t>(MOD_ALL));
  EXPECT_STREQ(header->child->name, "MOD_ALL");
  // Each description node carries the code of its kind as ID, so a kind is looked up with
  // modFindID.
  modOBJECT* mesh = modFindID(header, static_cast<int32_t>(MOD_MESH), MOD_EMPTY);
  ASSERT_NE(mesh, nullptr);
  EXPECT_STREQ(mesh->name, "MOD_MESH");
  // The first word of the key name selects State, ExState or UsrState, the rest names the bit, and
  // the value is its mask as hexadecimal text.
  modAddKey(mesh, "State Selected", "00000100");
  modAddKey(mesh, "ExState No box", "00000080");
  modAddKey(mesh, "UsrState Mine", "80000000");
  modAddKey(mesh, "State Zero", "00000000");   // zero: not written
  modAddKey(mesh, "state lower", "00000002");  // prefixes are case-sensitive
  modAddKey(mesh, "State Text", "not hex");
  modOBJECT* header2 = nullptr;
  modOBJECT* back2 = loadQV(saveQV(root, header), &header2);
  ASSERT_NE(header2, nullptr);
  modOBJECT* mesh2 = modFindID(header2, static_cast<int32_t>(MOD_MESH), MOD_EMPTY);
  ASSERT_NE(mesh2, nullptr);
  // Six keys were added. The zero mask, the lower-case prefix and the text that is not hexadecimal
  // are dropped, which leaves three.
  EXPECT_EQ(modGetKeyCount(mesh2), 3);
  EXPECT_STREQ(modFindKey(mesh2, "State Selected", nullptr), "00000100");
  EXPECT_STREQ(modFindKey(mesh2, "ExState No box", nullptr), "00000080");
  EXPECT_STREQ(modFindKey(mesh2, "UsrState Mine", nullptr), "80000000");
  // The descriptions are trees of their own, not part of the loaded nodes, so each has to be
  // destroyed separately.
  for (modOBJECT* n : {header, header2, back, back2, root}) modDestroy(n);
}

TEST_F(QV, HeaderEntriesAsWritten) {
  ChunkBytes b = start();
  b.chunk(MODB_HEADER_ENTRY, MOD_CAMERA, [](ChunkBytes& h) {
    // A name chunk applies to the bit chunks that follow it, so "Bit" serves for all three masks
    // below.
    h.chString(MODB_KIND_NAME, "MOD_CAMERA").chString(MODB_STATE_NAME, "Bit");
    h.chDWord(MODB_STATE_BITS, 1).chDWord(MODB_STATE_BITS, 2);  // same name, the second wins
    // The same name under the UsrState prefix is a different key, so it does not replace the State
    // one.
    h.chDWord(MODB_USRSTATE_BITS, 0x10);
  });
  // This entry has a kind name but no state bits, and it leaves no node in the description, as the
  // count of 2 below shows.
  b.chunk(MODB_HEADER_ENTRY, MOD_NOTE, [](ChunkBytes& h) { h.chString(MODB_KIND_NAME, "MOD_NOTE"); });
  b.chunk(MODB_HEADER_ENTRY, 'ZZZZ', [](ChunkBytes& h) { h.chString(MODB_KIND_NAME, "MOD_ZZ"); });
  // An unknown sub-chunk gives a warning, yet the entry itself is kept.
  b.chunk(MODB_HEADER_ENTRY, MOD_ALL, [](ChunkBytes& h) { h.chDWord(0x3901, 5); });
  b.chunk(MODB_ENTRY, MOD_EMPTY, [&](ChunkBytes& e) { dwords(e, 0); });
  modOBJECT* header = nullptr;
  modOBJECT* root = loadQV(b.bytes(), &header);
  ASSERT_NE(root, nullptr);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(modGetNObjects(header, MOD_EMPTY), 2);  // camera and all kinds
  modOBJECT* cam = modFindID(header, static_cast<int32_t>(MOD_CAMERA), MOD_EMPTY);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(modGetKeyCount(cam), 2);
  EXPECT_STREQ(modFindKey(cam, "State Bit", nullptr), "00000002");
  EXPECT_STREQ(modFindKey(cam, "UsrState Bit", nullptr), "00000010");
  EXPECT_TRUE(reports.warning("Unregistered kind in header entry: 0x5A5A5A5A"));
  EXPECT_TRUE(reports.warning("Wrong ChunkID: 0x3901 (object  0x30303030 header entry)"));
  modDestroy(header);
  modDestroy(root);
}

TEST_F(QV, FileNameVersionAndBufferLength) {
  modOBJECT* root = make(MOD_FOLDER, "r", nullptr);
  std::vector<uint8_t> bytes = saveQV(root, nullptr, "levels\\beach_with_a_long_name.qv");
  tioHANDLE* h = tioInitMemory(bytes.data(), static_cast<int32_t>(bytes.size()), TIO_READ | TIO_BINARY);
  tioSetHandle(h);
  // One byte longer than the length passed below. The expected text fills all 16 characters and
  // its closing zero lands in the last byte, so the length does not include the terminator.
  char name[17];
  std::memset(name, 'x', sizeof(name));
  // Minor starts at -1 so that the expected 0 can only come from the reader.
  int32_t major = 0, minor = -1;
  modOBJECT* back = modbLoadFile(name, 16, &major, &minor, nullptr);
  tiohTermHandle(h);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(name, "levels\\beach_wit");
  EXPECT_EQ(major, 6);
  EXPECT_EQ(minor, 0);
  modDestroy(back);
  // No name given: the writer says so.
  std::vector<uint8_t> unnamed = saveQV(root, nullptr, nullptr);
  // The search runs over the 11 characters of this text, without its closing zero.
  const char* text = "< UNKNOWN >";
  EXPECT_NE(std::search(unnamed.begin(), unnamed.end(), text, text + 11), unnamed.end());
  modDestroy(root);
}

TEST_F(QV, AutomaticNamesAreNotSavedAndComeBackAfterTheWholeTree) {
  modOBJECT* root = make(MOD_FOLDER, "r", nullptr);
  modOBJECT* a = make(kAuto, "ignored", root);
  a->id = 7;
  // Written straight into the field, so the old name is really there when the save decides what to
  // write.
  vekStrCopy(a->name, sizeof(a->name), "stale");
  std::vector<uint8_t> bytes = saveQV(root);
  const char* stale = "stale";
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), stale, stale + 5), bytes.end());
  modOBJECT* back = loadQV(bytes);
  ASSERT_NE(back, nullptr);
  // The file holds the ID but no name, and the kind's handler makes "auto-7" from it after
  // loading.
  EXPECT_STREQ(back->child->name, "auto-7");
  modDestroy(back);
  modDestroy(root);
}

// ---- Old and optional entry forms -----------------------------------------------------------

TEST_F(QV, OldSignatureGivesMajorAndMinorFromAFloat) {
  ChunkBytes b;
  // The old signature holds the version as a float: 5.3 splits into major 5 and minor 30, the
  // hundredths. start() is not used here because it writes the newer signature.
  b.chFloat(MODB_SIGNATURE_OLD, 5.3f).chString(MODB_FILE_NAME, "old.qv");
  b.chunk(MODB_ENTRY, MOD_EMPTY, [&](ChunkBytes& e) { dwords(e, 0); });
  tioHANDLE* h = tioInitMemory(b.bytes().data(), static_cast<int32_t>(b.size()), TIO_READ | TIO_BINARY);
  tioSetHandle(h);
  int32_t major = 0, minor = 0;
  // The caller may pass null for the file name and the header when it wants neither.
  modOBJECT* root = modbLoadFile(nullptr, 0, &major, &minor, nullptr);
  tiohTermHandle(h);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(major, 5);
  EXPECT_EQ(minor, 30);
  modDestroy(root);
}

TEST_F(QV, SeparateFieldChunksConditionAndOldKinds) {
  ChunkBytes b = start();
  b.chunk(MODB_ENTRY, MOD_FOLDER, [&](ChunkBytes& e) {
    // Each field in a chunk of its own, instead of the five words of a DWORD list.
    e.chDWord(MODB_ID, 12).chDWord(MODB_HIERID, 34);
    e.chDWord(MODB_STATE, 0x40);                              // State loses MOD_ST_VISIBLE
    // Extended state bits add up over chunks: 0x3 | 0x8 gives 0xB. The state chunk above replaces
    // the default instead.
    e.chDWord(MODB_EXSTATE, 0x3).chDWord(MODB_EXSTATE, 0x8);  // ORed
    // A condition has no field in the node and comes back as the key "Condition".
    e.chString(MODB_CONDITION, "Mode == 2");
    // Nodes of this kind are loaded as MOD_EMPTY, and the former kind is kept in the key
    // "PrevClass".
    e.chunk(MODB_ENTRY, MOD_NOTE, [&](ChunkBytes& n) { n.chString(MODB_NAME, "note"); });
    e.chunk(MODB_ENTRY, MOD_OPTIONS, [&](ChunkBytes& n) {
      // The reader has already added "PrevClass" when this list arrives, so it must add to the
      // keys and not replace them.
      n.chunk(MODB_KEY_LIST, 1, [](ChunkBytes& l) {
        l.chunk(MODB_KEY_ENTRY, 0,
                [](ChunkBytes& k) { k.chString(MODB_KEY_NAME, "Level").chString(MODB_KEY_VALUE, "3"); });
      });
    });
  });
  modOBJECT* root = loadQV(b.bytes());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->id, 12);
  EXPECT_EQ(root->hierId, 34);
  EXPECT_EQ(root->state, 0x40u);
  EXPECT_EQ(root->exState, 0xBu);
  EXPECT_STREQ(modFindKey(root, "Condition", nullptr), "Mode == 2");
  modOBJECT* note = root->child;
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->kind, MOD_EMPTY);
  EXPECT_STREQ(note->name, "note");
  EXPECT_STREQ(modFindKey(note, "PrevClass", nullptr), "MOD_NOTE");
  modOBJECT* options = note->next;
  EXPECT_EQ(options->kind, MOD_EMPTY);
  EXPECT_EQ(modGetKeyCount(options), 2);  // "PrevClass" stays beside the list's keys
  EXPECT_STREQ(modFindKey(options, "PrevClass", nullptr), "MOD_OPTIONS");
  EXPECT_STREQ(modFindKey(options, "Level", nullptr), "3");
  modDestroy(root);
}

// Sub-chunks that the reader takes from the stream's buffer give what the
// chunk-by-chunk reader gives (a FILE stream for update lends no buffer):
// entries of only such chunks, the last ending with its entry, and other
// forms of the same ids in between, which are left to the chunk reader.
TEST_F(QV, SubChunksReadInPlaceAsByTheChunkReader) {
  // Writes n multiples of v starting at 0, so each float shows its own position: with v = 0.5 the
  // ninth one is 8 * 0.5 = 4.
  auto floats = [](ChunkBytes& c, int n, float v) {
    for (int i = 0; i < n; ++i) c.f32(v * static_cast<float>(i));
  };
  ChunkBytes b = start();
  b.chunk(MODB_ENTRY, MOD_FOLDER, [&](ChunkBytes& e) {
    e.chString(MODB_NAME, "root");
    dwords(e, 7);
    e.chunk(MODB_ENTRY, MOD_MARKER, [&](ChunkBytes& n) {
      // The longest name that fits the field together with its closing zero.
      n.chString(MODB_NAME, std::string(MOD_NAME_MAX - 1, 'm'));
      dwords(n, 1, MOD_ST_VISIBLE | 0x100);
      n.chDWord(MODB_TRS_FLAGS, 3);
      n.chunk(MODB_TRS, 9, [&](ChunkBytes& t) { floats(t, 9, 0.5f); });
    });
    e.chunk(MODB_ENTRY, MOD_MARKER, [&](ChunkBytes& n) {
      // This entry mixes odd forms: a name too long for the field, one with a zero inside, six
      // words instead of five, a short transform and a flags chunk of eight bytes.
      n.chString(MODB_NAME, std::string(MOD_NAME_MAX + 16, 'x'));
      n.chunk(MODB_NAME, 0, [](ChunkBytes& s) { s.raw("ab\0cd", 5); });
      dwords(n, 2);
      n.chunk(MODB_DWORD_LIST, 6, [](ChunkBytes& d) {
        for (uint32_t i = 0; i < 6; ++i) d.u32(i + 20);
      });
      n.chunk(MODB_TRS, 8, [&](ChunkBytes& t) { floats(t, 8, 1.0f); });
      n.chunk(MODB_TRS_FLAGS, 0, [](ChunkBytes& t) { t.u32(5).u32(6); });
      // The last name has no closing zero and ends exactly where the entry ends, so the reader
      // must stop at the chunk's end. Being the last, it is the name that stays.
      n.chunk(MODB_NAME, 0, [](ChunkBytes& s) { s.raw("end", 3); });
    });
    e.chunk(MODB_ENTRY, MOD_FOLDER, [&](ChunkBytes& n) {
      // Folders have no transform, so this chunk must be passed over without losing the name and
      // the DWORD list around it.
      n.chDWord(MODB_TRS_FLAGS, 1);
      n.chString(MODB_NAME, "");
      n.chunk(MODB_TRS, 9, [&](ChunkBytes& t) { floats(t, 9, 2.0f); });
      dwords(n, 3);
    });
  });
  modOBJECT* inPlace = loadQV(b.bytes());
  // The second load adds to the same lists, so the first reports are copied aside before they are
  // cleared.
  const std::vector<std::string> errors = reports.errors, warnings = reports.warnings;
  reports.errors.clear();
  reports.warnings.clear();
  modOBJECT* chunked = loadViaFile(b.bytes());
  ASSERT_NE(inPlace, nullptr);
  ASSERT_NE(chunked, nullptr);
  expectSameTree(inPlace, chunked);
  // Both ways of reading must agree in their messages too, not just in the nodes.
  EXPECT_EQ(reports.errors, errors);
  EXPECT_EQ(reports.warnings, warnings);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(modGetNObjects(inPlace, MOD_ALL), 4);
  modOBJECT* whole = inPlace->child;
  EXPECT_EQ(std::string(whole->name), std::string(MOD_NAME_MAX - 1, 'm'));
  EXPECT_EQ(whole->state, MOD_ST_VISIBLE | 0x100u);
  EXPECT_EQ(modGetTRS(whole)->flags, 3u);
  // The transform holds position, scale and rotation, three floats each, so rot.z is the ninth: 8
  // * 0.5 = 4.
  EXPECT_EQ(modGetTRS(whole)->rot.z, 4.0f);
  modOBJECT* odd = whole->next;
  EXPECT_STREQ(odd->name, "end");
  // The first of the six words, 0 + 20, replaces the 2 from the list before it.
  EXPECT_EQ(odd->id, 20);
  EXPECT_EQ(modGetTRS(odd)->flags, 5u);
  // Had the eight floats been used, scale.x would be the fourth of them, 3.0. It keeps its default
  // of 1.
  EXPECT_EQ(modGetTRS(odd)->scale.x, 1.0f);  // the short transform is passed over
  EXPECT_EQ(modGetTRS(odd->next), nullptr);
  EXPECT_EQ(odd->next->id, 3);
  modDestroy(chunked);
  modDestroy(inPlace);
}

struct DWordListCase {
  // Number of words written into the list; 5 is the regular length.
  uint32_t extra;
  bool loads;
  // Message expected as an error or a warning, or null when the case checks none.
  const char* report;
};

class DWordList : public QV, public ::testing::WithParamInterface<DWordListCase> {};

TEST_P(DWordList, Length) {
  const DWordListCase& c = GetParam();
  ChunkBytes b = start();
  b.chunk(MODB_ENTRY, MOD_FOLDER, [&](ChunkBytes& e) {
    e.chunk(MODB_ENTRY, MOD_EMPTY, [&](ChunkBytes& n) {
      n.chString(MODB_NAME, "odd");
      n.chunk(MODB_DWORD_LIST, c.extra, [&](ChunkBytes& d) {
        // The words count up from 10, so the ID becomes 10 and the fifth word, UsrState, 14.
        for (uint32_t i = 0; i < c.extra; ++i) d.u32(i + 10);
      });
      // The list gives HierID 11 and this chunk replaces it with 99. That works only if the reader
      // continues exactly at the end of the list, however long it was.
      n.chDWord(MODB_HIERID, 99);  // the entry goes on after the list
    });
  });
  modOBJECT* root = loadQV(b.bytes());
  ASSERT_NE(root, nullptr);
  modOBJECT* n = root->child;
  // A list that is too short drops its entry, but the root still loads. A list that is too long
  // costs only a warning or an error report.
  ASSERT_EQ(n != nullptr, c.loads);
  if (n) {
    EXPECT_EQ(n->id, 10);
    EXPECT_EQ(n->hierId, 99);
    EXPECT_EQ(n->usrState, 14u);
  }
  if (c.report) {
    EXPECT_TRUE(reports.error(c.report) || reports.warning(c.report)) << c.report;
  }
  modDestroy(root);
}

INSTANTIATE_TEST_SUITE_P(Table, DWordList,
                         ::testing::Values(DWordListCase{5, true, nullptr},
                                           DWordListCase{7, true, "Object odd: wrong DWORD_LIST length 7"},
                                           DWordListCase{3, false, "Object odd: wrong DWORD_LIST length 3"}));

TEST_F(QV, UnknownKindIsSkippedWithItsSubtree) {
  ChunkBytes b = start();
  b.chunk(MODB_ENTRY, MOD_FOLDER, [&](ChunkBytes& e) {
    // The known node inside the unknown one is lost with it, as there is no parent left to hold
    // it.
    e.chunk(MODB_ENTRY, 'ZZZZ', [&](ChunkBytes& z) {
      z.chunk(MODB_ENTRY, MOD_EMPTY, [&](ChunkBytes& n) { n.chString(MODB_NAME, "lost"); });
    });
    e.chunk(MODB_ENTRY, MOD_EMPTY, [&](ChunkBytes& n) { n.chString(MODB_NAME, "kept"); });
    e.chDWord(MODB_TRS_FLAGS, 1);  // a folder has no transform
  });
  modOBJECT* root = loadQV(b.bytes());
  ASSERT_NE(root, nullptr);
  // Root and "kept". The sibling behind the skipped branch must still be read.
  EXPECT_EQ(modGetNObjects(root, MOD_ALL), 2);
  EXPECT_STREQ(root->child->name, "kept");
  EXPECT_TRUE(reports.warning("Unregistered kind: 0x5A5A5A5A, skip this branch"));
  EXPECT_TRUE(reports.warning("Unexpected TRS chunk 0x300A (object entry MOD_FOLDER)"));
  modDestroy(root);
}

// ---- Images -------------------------------------------------------------------------------

TEST_F(QV, ImageReadsContainersUnfoldsAndFlushes) {
  modOBJECT* root = make(MOD_FOLDER, "root", nullptr);
  modOBJECT* model = make(MOD_MODEL, "car", root);
  make(MOD_CAMERA, "cam", model);
  make(MOD_FOLDER, "parts", model);
  // The second child of the model is "parts", so the tree is root { car { cam, parts { wheel } },
  // loose }.
  make(MOD_MARKER, "wheel", model->child->next);
  make(MOD_EMPTY, "loose", root);
  std::vector<uint8_t> bytes = saveQV(root);
  tioHANDLE* stream = nullptr;
  modOBJECT* image = loadImageQV(bytes, &stream);
  ASSERT_NE(image, nullptr);
  // An image load reads the containers and leaves out cam, wheel and loose.
  EXPECT_EQ(modGetNObjects(image, MOD_ALL), 3);  // root, car, parts
  modOBJECT* car = modFindName(image, "car", MOD_ALL, 0);
  ASSERT_NE(car, nullptr);
  // The flag marks a node whose remaining content is still in the file.
  EXPECT_TRUE(car->state & MOD_ST_IMAGE);
  ASSERT_EQ(modbUnfoldImage(car), 1);
  EXPECT_FALSE(car->state & MOD_ST_IMAGE);
  // parts was already loaded with the image, so unfolding must fill it and not add a second one.
  EXPECT_EQ(modGetNObjects(car, MOD_ALL), 4);  // car, cam, parts, wheel: each once
  expectSameTree(model, car);
  // Flushing drops the nodes that unfolding added and sets the flag again, so the image is back at
  // three nodes.
  ASSERT_EQ(modbFlushImage(image), 1);
  EXPECT_EQ(modGetNObjects(image, MOD_ALL), 3);
  EXPECT_TRUE(car->state & MOD_ST_IMAGE);
  EXPECT_EQ(modbUnfoldImage(root), 0);  // not from a file
  modDestroy(image);
  // The stream is kept open as long as the image exists and is closed only after the image is
  // destroyed.
  tiohTermHandle(stream);
  modDestroy(root);
}

// ---- File types and spline files -----------------------------------------------------------

TEST_F(QV, CheckFileNamesEachType) {
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
    int32_t type;
  };
  ChunkBytes old;
  old.chFloat(MODB_SIGNATURE_OLD, 5.0f);
  modOBJECT* root = make(MOD_FOLDER, "r", nullptr);
  // The version word holds the major number in its upper half: 0x00050009 is 5.9 and counts as
  // early, while 0x00070000 is 7.0 and still counts as QV. The last row breaks off inside the
  // signature chunk, so its type stays unknown.
  const std::vector<Case> cases = {
      {"a.3ds", {'3', 'D', 'S', 'T', 0, 0}, MODB_FILE_3DS},
      {"b.qv", old.bytes(), MODB_FILE_OLD},
      {"c.qv", start(0x00050009).bytes(), MODB_FILE_QV_EARLY},
      {"d.qv", saveQV(root), MODB_FILE_QV},
      {"e.qv", start(0x00070000).bytes(), MODB_FILE_QV},
      {"f.txt", {'h', 'e', 'l', 'l', 'o'}, MODB_FILE_UNKNOWN},
      {"g.qv", {0x01, 0x38, 0x0A}, MODB_FILE_UNKNOWN},
  };
  modDestroy(root);
  // modCheckFile has to open a file of its own, so the loop checks that it puts the caller's
  // current stream back each time.
  tioHANDLE* current = tioGetHandle();
  for (const Case& c : cases) {
    std::string path = drovak::testing::scratchPath(c.file);
    ASSERT_TRUE(drovak::testing::writeBytes(path, c.bytes));
    EXPECT_EQ(modCheckFile(path.c_str()), c.type) << c.file;
    EXPECT_EQ(tioGetHandle(), current);
  }
  // A file that cannot be opened has its own result, apart from one with unknown content.
  EXPECT_EQ(modCheckFile(drovak::testing::scratchPath("missing.qv").c_str()), MODB_FILE_NOT_OPENED);
}

TEST_F(QV, SplineFilesRoundTripAndRefuseTrees) {
  // The registered handler must go first, so that splineProc can take over the same code.
  modUnRegisterType(MOD_SPLINE);
  ASSERT_EQ(modRegisterType(MOD_SPLINE, 0, sizeof(modSPLINE), splineProc, "MOD_SPLINE"), 1);
  r3dSpline* s = r3dSplCreate(R3D_SPL_HERMITE, R3D_SPL_WRAP, 3);
  r3dSPLKEYH keys[2] = {{0, 0.0f, 1.0f, 0.5f, 0.5f}, {1, 2.0f, 4.0f, 0.0f, -1.0f}};
  r3dSplInsertKey(s, 0, &keys[0]);
  r3dSplInsertKey(s, 1, &keys[1]);
  const std::string path = drovak::testing::scratchPath("curve.bspl");
  ASSERT_EQ(_modbSaveSpl(s, path.c_str()), 1);
  // A spline file is an ordinary QV file with a single spline entry, so the type check does not
  // tell them apart.
  EXPECT_EQ(modCheckFile(path.c_str()), MODB_FILE_QV);
  r3dSpline* back = _modbLoadSpl(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->kind, R3D_SPL_HERMITE);
  EXPECT_EQ(back->flags, R3D_SPL_WRAP);
  EXPECT_EQ(back->value, 3);
  ASSERT_EQ(back->keyCount, 2);
  // Compares both keys byte by byte; the count is asserted before so that the comparison stays
  // inside the loaded array.
  EXPECT_EQ(std::memcmp(back->keys, s->keys, sizeof(keys)), 0);
  r3dSplDestroy(back);
  EXPECT_EQ(_modbSaveSpl(nullptr, path.c_str()), 0);
  EXPECT_EQ(_modbLoadSpl(drovak::testing::scratchPath("none.bspl").c_str()), nullptr);
  // A root with a child is not a spline file.
  modOBJECT* spl = modCreate(MOD_SPLINE);
  modAttach(modCreate(MOD_EMPTY), spl);
  // Writes over the good spline file from above, so the refusal below is due to the new content
  // and not to a missing file.
  tioHANDLE* h = tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY);
  tioSetHandle(h);
  ASSERT_EQ(_modbSaveEntry(spl), 1);
  tiohTermHandle(h);
  EXPECT_EQ(_modbLoadSpl(path.c_str()), nullptr);
  modDestroy(spl);
  r3dSplDestroy(s);
}

TEST_F(QV, SplineFileFunctionsAreFoundByTheirDecoratedNames) {
  // These are the decorated names of 32-bit stdcall functions: one more underscore in front, then
  // @ and the size of the arguments in bytes. One pointer gives @4 and two give @8.
  EXPECT_EQ(winFindExport(winProgramModule(), "__modbLoadSpl@4"), reinterpret_cast<void*>(&_modbLoadSpl));
  EXPECT_EQ(winFindExport(winProgramModule(), "__modbSaveSpl@8"), reinterpret_cast<void*>(&_modbSaveSpl));
  EXPECT_EQ(winFindExport(winProgramModule(), "___modFindKind@4"), reinterpret_cast<void*>(&__modFindKind));
}

TEST_F(QV, FailedSaveLeavesTheOldFile) {
  const std::string path = drovak::testing::scratchPath("keep.qv");
  ASSERT_TRUE(drovak::testing::writeBytes(path, {1, 2, 3}));
  modOBJECT* root = make(MOD_FOLDER, "r", nullptr);
  modOBJECT* auto1 = make(kAuto, "x", root);
  modUnRegisterType(kAuto);  // its nodes can no longer be saved
  // The old bytes must survive this opening as well as the failed save, so opening for writing may
  // not empty the file yet.
  tioHANDLE* h = tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY);
  tioSetHandle(h);
  EXPECT_EQ(modbSaveFile("keep.qv", root, nullptr), 0);
  tiohTermHandle(h);
  // Nothing of the partly built file may reach the disk: either the whole save is written or the
  // old content stays.
  EXPECT_EQ(drovak::testing::readBytes(path), (std::vector<uint8_t>{1, 2, 3}));
  modDestroy(auto1);
  modDestroy(root);
}

// A save to a file or descriptor is built in memory and written at once: the
// bytes are those of a save to memory, also behind bytes already in the
// stream (which the save then writes in place); the stream stays current.
TEST_F(QV, SavesToFilesAndDescriptorsGiveTheBytesOfMemory) {
  modOBJECT* root = make(MOD_FOLDER, "r", nullptr);
  modOBJECT* mark = make(MOD_MARKER, "m", root);
  modAddKey(mark, "k", "v");
  modGetTRS(mark)->pos = {1, 2, 3};
  make(MOD_CAMERA, "c", mark);
  // Bytes that are already in the stream shift the offsets of the chunks, so the ends written by
  // the save must allow for them.
  const std::vector<uint8_t> lead = {9, 8, 7};
  // Makes h current, optionally writes the lead bytes and saves either a single entry or a whole
  // file. Afterwards h must still be current, although the save builds its data elsewhere.
  auto save = [&](tioHANDLE* h, bool entry, bool withLead) {
    tioSetHandle(h);
    if (withLead) tiohbWrite(h, lead.data(), 1, static_cast<int>(lead.size()));
    EXPECT_EQ(entry ? _modbSaveEntry(root) : modbSaveFile("s.qv", root, nullptr), 1);
    EXPECT_EQ(tioGetHandle(), h);
  };
  const std::string path = drovak::testing::scratchPath("save.qv");
  // Four combinations of entry or file, with or without lead bytes. Each is saved to memory once
  // for the expected bytes and then to a stream and to a descriptor.
  for (const bool entry : {false, true}) {
    for (const bool withLead : {false, true}) {
      tioHANDLE* m = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
      save(m, entry, withLead);
      const uint8_t* p = static_cast<const uint8_t*>(tiohGetMemoryPtr(m));
      const std::vector<uint8_t> expected(p, p + tiohGetFileSize(m));
      tiohTermHandle(m);
      for (const bool descriptor : {false, true}) {
        // The test opens the descriptor itself and therefore has to empty the file itself, since
        // the same path is used again in each round.
        tioHANDLE* h = descriptor ? tioInitHandle(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                                                  TIO_WRITE | TIO_BINARY)
                                  : tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY);
        ASSERT_NE(h, nullptr);
        save(h, entry, withLead);
        // The file is compared only after its handle has been ended, and ending it must report
        // success.
        EXPECT_EQ(tiohTermHandle(h), 1);
        EXPECT_EQ(drovak::testing::readBytes(path), expected)
            << (entry ? "entry" : "file") << (withLead ? " behind bytes" : "")
            << (descriptor ? " to a descriptor" : "");
      }
    }
  }
  modDestroy(root);
}

int32_t g_steps;
// Returns 1 for the first two steps and 0 from the third on. Other operations are not counted but
// get the same answer.
int32_t cancelAtThird(const void*, int32_t operation, int32_t) {
  if (operation == VEK_PROGRESS_STEP) ++g_steps;
  return g_steps < 3;
}

TEST_F(QV, ProgressCanCancelTheLoad) {
  modOBJECT* root = make(MOD_FOLDER, "r", nullptr);
  for (int i = 0; i < 5; ++i) make(MOD_EMPTY, "e", root);
  std::vector<uint8_t> bytes = saveQV(root);
  // The counter is global, and a leftover value would cancel the load too early.
  g_steps = 0;
  vekPROGRESSCB old = vekSetProgressCB(cancelAtThird);
  // A cancelled load returns null and not the part of the tree read so far.
  EXPECT_EQ(loadQV(bytes), nullptr);
  // The callback is a global setting, so the former one is put back before anything else runs.
  vekSetProgressCB(old);
  EXPECT_TRUE(reports.error("Process was canceled by user"));
  modDestroy(root);
}

}  // namespace
