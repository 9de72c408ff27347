// Nodes and trees: creation defaults, ring edits, copies and duplicates,
// the search engine's filters and options, name comparison, navigation.
#include <cstring>
#include <string>
#include <vector>

#include "testing/qvtest.h"

namespace {

using drovak::testing::ModelTest;

// A kind with one owned string, to see copies go deep.
constexpr uint32_t kOwned = 'OWND';
// The node header must stay the first member, because ownedProc and the tests cast between
// modOBJECT* and OwnedNode*. The kind is registered with sizeof(OwnedNode), which makes room for
// text behind the header.
struct OwnedNode {
  modOBJECT obj;
  // Owned by the node: allocated with vekStrDup, released by ownedProc, and null when there is no
  // string.
  char* text;
};
// Number of MOD_MSG_FREE messages seen by ownedProc, which tells how many owned nodes were
// destroyed. It is global, so SetUp resets it for each test.
int g_frees;

// Handler of the kOwned kind. INIT does not touch text, so the handler relies on new nodes
// starting with a null pointer there.
int32_t ownedProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  auto* n = reinterpret_cast<OwnedNode*>(node);
  switch (message) {
    case MOD_MSG_REGISTER:
    case MOD_MSG_INIT: return 1;
    case MOD_MSG_FREE:
    case MOD_MSG_EMPTY:
      // Emptying a node releases its string too but is not counted, as the node itself lives on.
      if (message == MOD_MSG_FREE) ++g_frees;
      vekFree(n->text);
      // Without this, a FREE that follows an EMPTY would release the same string twice.
      n->text = nullptr;
      return 1;
    case MOD_MSG_COPY: {
      // For this message the parameter carries the address of the source node.
      auto* src = reinterpret_cast<const OwnedNode*>(parameter);
      // The old pointer is overwritten without being released, so the target must hold no string
      // when this message arrives.
      n->text = src->text ? vekStrDup(src->text) : nullptr;
      // The text "refuse" makes the copy fail after the string was duplicated. The failed target
      // then already owns memory, which lets a test see whether it is cleaned up.
      return src->text && std::strcmp(src->text, "refuse") == 0 ? 0 : 1;
    }
    default: return 0;
  }
}

class Nodes : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_EQ(modRegisterType(kOwned, 0, sizeof(OwnedNode), ownedProc, "OWNED"), 1);
    g_frees = 0;
  }
  // Creates a named node and, given a parent, appends it as the last child, so the order of calls
  // is the ring order. A node made without a parent must be destroyed by the test.
  modOBJECT* make(uint32_t code, const char* name, modOBJECT* parent = nullptr) {
    modOBJECT* n = modCreate(code);
    EXPECT_NE(n, nullptr);
    modSetName(n, name);
    if (parent) modAttach(n, parent);
    return n;
  }
  // Names of the children, in ring order.
  static std::string children(const modOBJECT* p) {
    std::string s;
    // Siblings form a ring with no end of its own. Passing null asks for the first child, and null
    // comes back after the last one. Each step also checks the link back to the parent.
    for (modOBJECT* c = modGetNextChild(p, nullptr); c; c = modGetNextChild(p, c)) {
      EXPECT_EQ(c->parent, p);
      s += c->name;
    }
    return s;
  }
};

TEST_F(Nodes, CreationDefaults) {
  modOBJECT* mark = modCreate(MOD_MARKER);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->state, MOD_ST_VISIBLE);
  // A node without siblings is a ring of one: both links point to itself, never to null.
  EXPECT_EQ(mark->prev, mark);
  EXPECT_EQ(mark->next, mark);
  const modTRS* trs = modGetTRS(mark);
  ASSERT_NE(trs, nullptr);
  EXPECT_EQ(trs->marker, MOD_TRS_MARKER);
  EXPECT_EQ(trs->scale.x, 1.0f);
  // The comparison is by bytes, so the fresh local matrix must match the identity exactly.
  EXPECT_EQ(std::memcmp(&trs->local, &r3dMIdentity, sizeof(r3dM)), 0);
  modOBJECT* anim = modCreate(MOD_ANIMATION);  // MODK_AUTONAME
  EXPECT_EQ(anim->state, MOD_ST_VISIBLE | MOD_ST_AUTONAME);
  EXPECT_EQ(modGetTRS(anim), nullptr);
  EXPECT_EQ(modCreate('NONE'), nullptr);
  char longName[100];
  // Fills 99 characters and ends them with a zero at index 99. The node keeps the first 63.
  std::memset(longName, 'x', sizeof(longName) - 1);
  longName[99] = 0;
  modSetName(anim, longName);
  EXPECT_EQ(std::strlen(anim->name), 63u);
  modDestroy(mark);
  modDestroy(anim);
  modDestroy(nullptr);
}

TEST_F(Nodes, DetachFirstOnlyAndMiddle) {
  modOBJECT* p = make(MOD_FOLDER, "p");
  modOBJECT* a = make(MOD_EMPTY, "a", p);
  modOBJECT* b = make(MOD_EMPTY, "b", p);
  make(MOD_EMPTY, "c", p);
  EXPECT_EQ(children(p), "abc");
  EXPECT_EQ(modDetach(a), a);
  // Detaching the first child must also move the parent's child pointer on to the next one.
  EXPECT_EQ(p->child, b);
  EXPECT_EQ(children(p), "bc");
  EXPECT_EQ(a->parent, nullptr);
  EXPECT_EQ(a->next, a);
  EXPECT_EQ(modDetach(a), a);  // no parent: unchanged
  modOBJECT* q = make(MOD_FOLDER, "q");
  modAttach(a, q);
  EXPECT_EQ(q->child, a);
  modDetach(a);
  // Once the only child is gone the pointer must be null, or it would still lead to a node outside
  // the tree.
  EXPECT_EQ(q->child, nullptr);
  // A node that comes back is appended at the end, so "abc" has become "bca".
  modAttach(a, p);
  EXPECT_EQ(children(p), "bca");
  // Destroying an attached node also takes it out of its parent's ring.
  modDestroy(a);
  EXPECT_EQ(children(p), "bc");
  modDestroy(q);
  modDestroy(p);
}

TEST_F(Nodes, AttachRefusesLoopsAndMovesAttachedNodes) {
  modOBJECT* p = make(MOD_FOLDER, "p");
  modOBJECT* a = make(MOD_FOLDER, "a", p);
  modOBJECT* b = make(MOD_EMPTY, "b", a);
  // b lies below p through a, so attaching p under b would close the loop p, a, b, p. Attaching a
  // node to itself is the shortest such loop.
  EXPECT_EQ(modAttach(p, b), 0);
  EXPECT_EQ(modAttach(a, a), 0);
  EXPECT_EQ(modAttach(nullptr, p), 0);
  EXPECT_EQ(modAttach(b, p), 1);  // moved from a
  EXPECT_EQ(children(a), "");
  EXPECT_EQ(children(p), "ab");
  modDestroy(p);
}

TEST_F(Nodes, InsertBeforeAndAsFirst) {
  modOBJECT* p = make(MOD_FOLDER, "p");
  modOBJECT* a = make(MOD_EMPTY, "a", p);
  modOBJECT* c = make(MOD_EMPTY, "c", p);
  // With a last argument of 0 the new node goes in front of c, and the parent's first child stays
  // as it was.
  modInsert(make(MOD_EMPTY, "b"), c, 0);
  EXPECT_EQ(children(p), "abc");
  modInsert(make(MOD_EMPTY, "0"), a, 0);  // before the first: becomes first
  EXPECT_EQ(children(p), "0abc");
  // The ring 0, a, b, c becomes 0, a, b, x, c. Read from x it gives "xc0ab": the links change only
  // around x, and the parent's child pointer moves there.
  modInsert(make(MOD_EMPTY, "x"), c, 1);  // in front of c, and the ring starts there
  EXPECT_EQ(children(p), "xc0ab");
  modOBJECT* lone = make(MOD_EMPTY, "l");
  modOBJECT* y = make(MOD_EMPTY, "y");
  modInsert(y, lone, 0);  // before has no parent: nothing
  // Both nodes are still rings of one, so neither belongs to the other and each has to be
  // destroyed on its own.
  EXPECT_EQ(lone->next, lone);
  EXPECT_EQ(y->next, y);
  modDestroy(y);
  modDestroy(lone);
  modDestroy(p);
  // No node of the kOwned kind is made here, so its handler must not have seen a FREE.
  EXPECT_EQ(g_frees, 0);
}

TEST_F(Nodes, ReattachKeepsOrderAndDestroysDiscarded) {
  modOBJECT* s = make(MOD_FOLDER, "s");
  modOBJECT* d = make(MOD_FOLDER, "d");
  make(MOD_EMPTY, "z", d);
  make(kOwned, "a", s);
  // The flag makes modReattach destroy b instead of moving it.
  make(kOwned, "b", s)->state |= MOD_ST_DISCARD;
  make(kOwned, "c", s);
  modReattach(s, d);
  EXPECT_EQ(children(s), "");
  // The moved nodes follow z, which was there before, and keep their order a, c.
  EXPECT_EQ(children(d), "zac");
  EXPECT_EQ(g_frees, 1);
  modDestroy(s);
  modDestroy(d);
  // One free for the discarded b plus two for a and c, which are now destroyed along with d.
  EXPECT_EQ(g_frees, 3);
}

TEST_F(Nodes, CopyDeepAndOnlyBetweenEqualKinds) {
  auto* a = reinterpret_cast<OwnedNode*>(make(kOwned, "a"));
  a->text = vekStrDup("payload");
  a->obj.id = 4;
  a->obj.exState = 0x30;
  a->obj.lParam = 77;
  modAddKey(&a->obj, "k", "v");
  auto* b = reinterpret_cast<OwnedNode*>(make(kOwned, "b"));
  // This key must disappear: a copy replaces the target's key list and does not merge into it, so
  // the count below is 1.
  modAddKey(&b->obj, "old", "gone");
  ASSERT_EQ(modCopy(&b->obj, &a->obj), 1);
  EXPECT_STREQ(b->obj.name, "a");
  EXPECT_EQ(b->obj.id, 4);
  EXPECT_EQ(b->obj.exState, 0x30u);
  EXPECT_EQ(b->obj.lParam, 77);
  EXPECT_STREQ(b->text, "payload");
  // Equal text at different addresses shows that the string was duplicated. A shared pointer would
  // be released twice when both nodes are destroyed.
  EXPECT_NE(b->text, a->text);
  EXPECT_EQ(modGetKeyCount(&b->obj), 1);
  EXPECT_STREQ(modFindKey(&b->obj, "k", nullptr), "v");
  modOBJECT* other = make(MOD_EMPTY, "other");
  // The kinds differ, so the copy is refused before anything in the target changes, its name
  // included.
  EXPECT_EQ(modCopy(other, &a->obj), 0);
  EXPECT_STREQ(other->name, "other");
  modDestroy(other);
  modDestroy(&a->obj);
  modDestroy(&b->obj);
}

TEST_F(Nodes, DuplicateCopiesTransformAndFailsCleanly) {
  modOBJECT* inst = make(MOD_INSTANCE, "i");
  modGetTRS(inst)->pos = {1, 2, 3};
  modAddKey(inst, "Class", "Car");
  make(MOD_EMPTY, "child", inst);
  modOBJECT* dup = modDuplicate(inst);
  ASSERT_NE(dup, nullptr);
  // modDuplicate copies the one node: the child stays behind and the copy hangs under no parent.
  EXPECT_EQ(dup->child, nullptr);
  EXPECT_EQ(dup->parent, nullptr);
  EXPECT_EQ(modGetTRS(dup)->pos.y, 2.0f);
  EXPECT_STREQ(modFindKey(dup, "Class", nullptr), "Car");
  // The copy has a key array of its own, so destroying either node leaves the other's keys alone.
  EXPECT_NE(dup->keys, inst->keys);
  auto* refusing = reinterpret_cast<OwnedNode*>(make(kOwned, "r"));
  refusing->text = vekStrDup("refuse");
  EXPECT_EQ(modDuplicate(&refusing->obj), nullptr);
  // The new node had already been created when its handler refused the copy, so it must be
  // destroyed before null is returned. The source still exists and adds nothing to the count yet.
  EXPECT_EQ(g_frees, 1);  // the partial copy went
  modDestroy(&refusing->obj);
  modDestroy(dup);
  modDestroy(inst);
}

TEST_F(Nodes, DuplicateTreeKeepsOrderAtEveryLevel) {
  modOBJECT* r = make(MOD_FOLDER, "r");
  modOBJECT* a = make(MOD_FOLDER, "a", r);
  modOBJECT* b = make(MOD_FOLDER, "b", r);
  make(MOD_EMPTY, "1", a);
  make(MOD_EMPTY, "2", a);
  make(MOD_EMPTY, "3", b);
  make(MOD_EMPTY, "4", b);
  make(MOD_EMPTY, "5", b);
  modOBJECT* d = modDuplicateTree(r);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(children(d), "ab");
  EXPECT_EQ(children(d->child), "12");
  EXPECT_EQ(children(d->child->next), "345");
  // The refusing node sits two levels down, behind siblings that copy well. Its failure must still
  // make the whole duplicate fail.
  modOBJECT* bad = make(kOwned, "bad", b);
  reinterpret_cast<OwnedNode*>(bad)->text = vekStrDup("refuse");
  EXPECT_EQ(modDuplicateTree(r), nullptr);
  modDestroy(d);
  modDestroy(r);
}

TEST_F(Nodes, DeepChainIsDestroyedWithoutRecursion) {
  modOBJECT* top = make(MOD_FOLDER, "top");
  modOBJECT* n = top;
  // Each node becomes the parent of the next, giving a chain 200000 levels deep. One nested call
  // per level could exhaust the stack when it is destroyed.
  for (int i = 0; i < 200000; ++i) n = make(kOwned, "n", n);
  modDestroy(top);
  // The top node is a folder and does not count, so the number equals the turns of the loop.
  EXPECT_EQ(g_frees, 200000);
}

TEST_F(Nodes, NavigationAndRoots) {
  modOBJECT* m = make(MOD_MODEL, "m");
  modOBJECT* f = make(MOD_FOLDER, "f", m);
  modOBJECT* a = make(MOD_EMPTY, "a", f);
  modOBJECT* c = make(MOD_CAMERA, "c", f);
  modOBJECT* e = make(MOD_EMPTY, "e", f);
  EXPECT_EQ(modFindRoot(a, MOD_MODEL), m);
  EXPECT_EQ(modFindRoot(a, MOD_MESH), nullptr);
  // The codes end with 0u. No mesh lies above a, so the folder f is found before the search gets
  // as far as the model.
  EXPECT_EQ(modFindRootEx(a, MOD_MESH, MOD_FOLDER, 0u), f);
  // Eleven codes: only the first ten count.
  EXPECT_EQ(modFindRootEx(a, 'X001', 'X002', 'X003', 'X004', 'X005', 'X006', 'X007', 'X008', 'X009', 'X010',
                          MOD_MODEL, 0u),
            nullptr);
  EXPECT_EQ(modFindNext(a, MOD_EMPTY), e);
  EXPECT_EQ(modFindNext(a, MOD_ALL), c);
  // The siblings are a, c, e. Going back from the first one wraps around to the last, which is e.
  EXPECT_EQ(modFindPrev(a, MOD_EMPTY), e);
  // c is the only camera in the ring, and a node is not returned as its own neighbour.
  EXPECT_EQ(modFindNext(c, MOD_CAMERA), nullptr);
  // Asks whether the first node lies in the subtree of the second. A node counts as inside itself,
  // and swapping the two arguments changes the answer.
  EXPECT_EQ(modIsHierarchy(a, m), 1);
  EXPECT_EQ(modIsHierarchy(a, a), 1);
  EXPECT_EQ(modIsHierarchy(m, a), 0);
  EXPECT_EQ(modIsHierarchy(a, nullptr), 0);
  modDestroy(m);
}

// ---- Searches --------------------------------------------------------------------------

// r(FOLD) { a(EMPT id 1) { x(MARK id 3) }, m(MESH raw id 2, state 0x40) { y(CAMR id 3) }, b(INST id 1 hier 9) }
class Searches : public Nodes {
 protected:
  void SetUp() override {
    Nodes::SetUp();
    r = make(MOD_FOLDER, "root");
    // The order of these calls fixes the pre-order of the tree: root, Alpha, xray, Mesh01, yankee,
    // Bravo.
    a = make(MOD_EMPTY, "Alpha", r);
    x = make(MOD_MARKER, "xray", a);
    m = make(MOD_MESH, "Mesh01", r);
    y = make(MOD_CAMERA, "yankee", m);
    b = make(MOD_INSTANCE, "Bravo", r);
    // The IDs 1 and 3 are each used twice, so a search for them shows which node comes first or
    // passes the filter.
    a->id = 1;
    x->id = 3;
    m->id = 2;
    y->id = 3;
    b->id = 1;
    b->hierId = 9;
    // ORed in, so that the visible bit from creation stays set.
    m->state |= 0x40;
    y->exState = 0x100;
    x->usrState = 0x2;
    b->lParam = -5;
  }
  void TearDown() override {
    // The tree goes before the base class tears down, while the kinds and their handlers are still
    // in place.
    modDestroy(r);
    Nodes::TearDown();
  }
  // Destroying r destroys the others as well, so they must not be destroyed singly.
  modOBJECT *r, *a, *x, *m, *y, *b;
};

TEST_F(Searches, FindsInPreOrderUnderFilterAndOptions) {
  // xray and yankee both have ID 3, and xray comes earlier in pre-order.
  EXPECT_EQ(modFindID(r, 3, MOD_ALL), x);
  EXPECT_EQ(modFindID(r, 3, MOD_CAMERA), y);
  EXPECT_EQ(modFindID(r, 3, MOD_CAMERA | MODF_PRUNE), nullptr);  // the start node fails: its subtree is skipped
  // A shallow search looks at root and its direct children. Both nodes with ID 3 lie one level
  // deeper.
  EXPECT_EQ(modFindID(r, 3, MOD_ALL | MODF_SHALLOW), nullptr);
  EXPECT_EQ(modFindID(r, 1, MOD_INSTANCE | MODF_SHALLOW), b);
  // Alpha also has ID 1 and comes earlier, but its kind has no transform, so it fails this filter.
  EXPECT_EQ(modFindID(r, 1, MOD_TRS_MARKER), b);  // 'MPOS': kinds with a transform
  EXPECT_EQ(modFindHierID(r, 9, MOD_ALL), b);
  EXPECT_EQ(modFindLParam(r, -5, MOD_ALL), b);
  EXPECT_EQ(modFindState(r, 0x40, MOD_ALL), m);
  EXPECT_EQ(modFindExState(r, 0x100, MOD_ALL), y);
  EXPECT_EQ(modFindUsrState(r, 0x2, MOD_ALL), x);
  EXPECT_EQ(modFindObject(m, MOD_CAMERA), y);
  EXPECT_EQ(modFindObject(r, MOD_SOUND), nullptr);
  EXPECT_EQ(modFindObject(nullptr, MOD_ALL), nullptr);
}

TEST_F(Searches, DatabaseRootIsSearchedAfterwards) {
  modOBJECT* db = make(MOD_FOLDER, "db");
  modOBJECT* mesh = make(MOD_MESH, "dbmesh", db);
  mesh->id = 7;
  modSetDBRoot(db);
  // The search covers the subtree of a alone. With MODF_DBROOT it goes on to the tree set by
  // modSetDBRoot.
  EXPECT_EQ(modFindID(a, 7, MOD_MESH), nullptr);
  EXPECT_EQ(modFindID(a, 7, MOD_MESH | MODF_DBROOT), mesh);
  EXPECT_EQ(modGetNObjects(a, MOD_MESH | MODF_DBROOT), 1);
  modSetDBRoot(nullptr);
}

TEST_F(Searches, CountAndSetOnlyPassingNodes) {
  EXPECT_EQ(modGetNObjects(r, MOD_ALL), 6);
  // Root counts too: one plus its three children.
  EXPECT_EQ(modGetNObjects(r, MOD_ALL | MODF_SHALLOW), 4);
  EXPECT_EQ(modGetNObjects(r, MOD_TRS_MARKER), 3);  // mesh, marker, instance
  modSetStateYes(r, 0x200, MOD_ALL);
  // Clears the bit again on xray, Mesh01 and Bravo, so it stays on the nodes without a transform.
  modSetStateNo(r, 0x200, MOD_TRS_MARKER);
  EXPECT_TRUE(a->state & 0x200);
  EXPECT_FALSE(x->state & 0x200);
  EXPECT_FALSE(m->state & 0x200);
  EXPECT_TRUE(y->state & 0x200);
  modSetID(r, 42, MOD_CAMERA);
  EXPECT_EQ(y->id, 42);
  EXPECT_EQ(x->id, 3);
  modSetHierID(r, 5, MOD_EMPTY);
  EXPECT_EQ(a->hierId, 5);
  modSetExStateYes(r, 1, MOD_MARKER);
  modSetUsrStateYes(r, 1, MOD_MARKER);
  EXPECT_EQ(x->exState, 1u);
  // The bit is ORed into the 0x2 from SetUp, which gives 3. Clearing bit 2 further down leaves 1.
  EXPECT_EQ(x->usrState, 3u);
  modSetExStateNo(r, 1, MOD_ALL);
  modSetUsrStateNo(r, 2, MOD_ALL);
  EXPECT_EQ(x->exState, 0u);
  EXPECT_EQ(x->usrState, 1u);
}

int32_t g_notified;
// Counts each call and refuses, by returning 0, for the node named Mesh01.
int32_t notifyProc(modOBJECT* node, uint32_t, vekPtrInt) {
  ++g_notified;
  return std::strcmp(node->name, "Mesh01") != 0;
}

TEST_F(Searches, NotifyAllStopsAtTheFirstRefusal) {
  modLinkUserFunc(MOD_ALL, notifyProc);
  g_notified = 0;
  EXPECT_EQ(modNotifyAll(r, MOD_MSG_ACK, 0, MOD_ALL, 1), m);
  // Pre-order calls root, Alpha, xray and then Mesh01, whose refusal ends the walk at four.
  EXPECT_EQ(g_notified, 4);
  g_notified = 0;
  // With a last argument of 0 refusals are ignored: all six nodes are called and no node is
  // returned.
  EXPECT_EQ(modNotifyAll(r, MOD_MSG_ACK, 0, MOD_ALL, 0), nullptr);
  EXPECT_EQ(g_notified, 6);
  // Unlinked here because TearDown still destroys the tree, and g_notified and notifyProc are
  // meant for this test alone.
  modLinkUserFunc(MOD_ALL, nullptr);
}

struct NameCase {
  const char* search;
  // MOD_CMP_ flags; 0 compares whole names and ignores case, so "bravo" finds Bravo but "Brav"
  // finds nothing.
  uint32_t compare;
  const char* expect;  // name of the node found, or "" for none
};

class NameSearch : public Searches, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameSearch, Compare) {
  const NameCase& c = GetParam();
  modOBJECT* found = modFindName(r, c.search, MOD_ALL, c.compare);
  EXPECT_STREQ(found ? found->name : "", c.expect);
}

// The rows pair a match without case with the same search under MOD_CMP_CASE, for whole names,
// prefixes and parts. MOD_CMP_NONE matches nothing, not even the exact name.
INSTANTIATE_TEST_SUITE_P(Table, NameSearch,
                         ::testing::Values(NameCase{"bravo", 0, "Bravo"}, NameCase{"bravo", MOD_CMP_CASE, ""},
                                           NameCase{"Bravo", MOD_CMP_CASE, "Bravo"},
                                           NameCase{"mesh", MOD_CMP_PREFIX, "Mesh01"},
                                           NameCase{"mesh", MOD_CMP_PREFIX | MOD_CMP_CASE, ""},
                                           NameCase{"ANK", MOD_CMP_PART, "yankee"},
                                           NameCase{"ANK", MOD_CMP_PART | MOD_CMP_CASE, ""},
                                           NameCase{"ank", MOD_CMP_PART | MOD_CMP_CASE, "yankee"},
                                           NameCase{"Bravo", MOD_CMP_NONE, ""}, NameCase{"Brav", 0, ""}));

TEST_F(Searches, NameFieldItselfIsSkipped) {
  modOBJECT* twin = make(MOD_EMPTY, "Bravo", r);
  // The search text is the name field of b itself, not a copy. The flag passes over the node that
  // owns this buffer, so the later node with an equal name is found.
  EXPECT_EQ(modFindName(r, b->name, MOD_ALL, MOD_CMP_NOTSELF), twin);
  EXPECT_EQ(modFindName(r, b->name, MOD_ALL, 0), b);
}

}  // namespace
