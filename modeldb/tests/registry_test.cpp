// Kind registry: registration and its limits, dispatch order through hooks
// and user functions, walks with restarts and stops, filters, start-up.
#include <string>
#include <vector>

#include "testing/qvtest.h"

namespace {

using drovak::testing::ModelTest;

constexpr uint32_t kTest = 'TST1';

// Calls in the order they happen, written by the handler, the user function and the hooks.
// Registering and creating a kTest node log too, so tests that compare the whole log clear it just
// before the call they examine.
std::vector<std::string> g_log;

// Answers 1 where the registry needs consent, to register the kind and to create a node, and 7
// otherwise. With userProc's 9 this lets a test tell from the result alone who answered.
int32_t testProc(modOBJECT*, uint32_t message, vekPtrInt) {
  g_log.push_back("handler " + std::to_string(message));
  return message == MOD_MSG_REGISTER || message == MOD_MSG_INIT ? 1 : 7;
}

// Refuses its own registration, to test that modRegisterType then fails and keeps nothing.
int32_t refuseProc(modOBJECT*, uint32_t message, vekPtrInt) { return message == MOD_MSG_REGISTER ? 0 : 1; }

// Answers without passing the message on, so the kind's handler does not run after it.
int32_t userProc(modOBJECT*, uint32_t message, vekPtrInt) {
  g_log.push_back("user " + std::to_string(message));
  return 9;
}

// Each N makes a separate function, so the log shows which hook ran. It passes the message on and
// returns the answer from further down the chain; a hook that did not would hide the later hooks
// and the handler.
template <int N>
int32_t hookProc(modOBJECT* node, uint32_t message, vekPtrInt parameter, modHOOK* hook) {
  g_log.push_back("hook" + std::to_string(N));
  return modCallNextHook(hook, node, message, parameter);
}

class Registry : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The log is a global and outlives the fixture, so entries of the previous test must go.
    g_log.clear();
  }
};

TEST_F(Registry, TwentyFiveKindsInTableOrder) {
  const char* names[] = {"MOD_DESCR",    "MOD_MESH",       "MOD_LIGHT",    "MOD_CAMERA",    "MOD_TEXTURE",
                         "MOD_MATERIAL", "MOD_GLBTEXTURE", "MOD_HIDING",   "MOD_COLLISION", "MOD_EMPTY",
                         "MOD_INSTANCE", "MOD_MARKER",     "MOD_SEQUENCE", "MOD_ANIMATION", "MOD_SPLINE",
                         "MOD_DYNAMIC",  "MOD_CONSTRAINT", "MOD_CHARVOL",  "MOD_VOLUME",    "MOD_SCRIPT",
                         "MOD_MODEL",    "MOD_MAT_SHADER", "MOD_FOLDER",   "MOD_SOUND",     "MOD_SNDCHANNEL"};
  // A record found by its code must be the very one at its index, through both lookup functions.
  // Index 25 is then the first past the built-in kinds and gives null, which loops over the table
  // use as their end.
  for (int i = 0; i < 25; ++i) {
    modKIND* k = _modGetKind(i);
    ASSERT_NE(k, nullptr);
    EXPECT_STREQ(k->name, names[i]);
    EXPECT_EQ(_modFindKind(k->code), k);
    EXPECT_EQ(__modFindKind(k->code), k);
  }
  EXPECT_EQ(_modGetKind(25), nullptr);
  EXPECT_EQ(_modFindKind(MOD_MESH)->flags, 0x01u);
  EXPECT_EQ(_modFindKind(MOD_FOLDER)->flags, 0x18u);
  int32_t out = -1;
  EXPECT_EQ(modVersion(&out), 515);
  EXPECT_EQ(out, 0);
}

TEST_F(Registry, RegisterTwiceThenAgainAfterUnregister) {
  ASSERT_EQ(modRegisterType(kTest, 0, sizeof(modOBJECT), testProc, "TEST"), 1);
  EXPECT_EQ(modRegisterType(kTest, 0, sizeof(modOBJECT), testProc, "TEST"), 0);
  // Kept only to compare addresses after the kind is registered again.
  modKIND* slot = _modFindKind(kTest);
  modUnRegisterType(kTest);
  EXPECT_EQ(_modFindKind(kTest), nullptr);
  EXPECT_EQ(_modGetKind(25), nullptr);
  ASSERT_EQ(modRegisterType(kTest, 0, sizeof(modOBJECT), testProc, "TEST"), 1);
  EXPECT_EQ(_modFindKind(kTest), slot);  // its old slot
  // The refused second registration sends no message: the entries are the first registration (1),
  // the removal (2) and the new registration (1).
  EXPECT_EQ(g_log, (std::vector<std::string>{"handler 1", "handler 2", "handler 1"}));
}

TEST_F(Registry, TableHoldsFortyAndRefusalsGiveSlotsBack) {
  // Done first on purpose: 25 built-in kinds and the 15 below make exactly 40, so a slot kept by
  // the refused kind would make the last of the 15 fail.
  EXPECT_EQ(modRegisterType('REF1', 0, sizeof(modOBJECT), refuseProc, "REFUSED"), 0);
  EXPECT_EQ(_modFindKind('REF1'), nullptr);
  // Adding `i` changes only the last character of the code: '0' + 14 is '>', so there is no carry
  // and the 15 codes differ.
  for (uint32_t i = 0; i < 15; ++i) EXPECT_EQ(modRegisterType('K000' + i, 0, sizeof(modOBJECT), testProc, "K"), 1);
  EXPECT_EQ(modRegisterType('K999', 0, sizeof(modOBJECT), testProc, "K"), 0);  // the 41st
  EXPECT_EQ(modRegisterType('MESH', 0, sizeof(modOBJECT), testProc, "K"), 0);
  EXPECT_EQ(modRegisterType('SMAL', MODK_TRS, sizeof(modOBJECT), testProc, "K"), 0);  // no room for a transform
}

TEST_F(Registry, DispatchGoesThroughNodeKindAndGlobalHooksThenUserFunction) {
  ASSERT_EQ(modRegisterType(kTest, 0, sizeof(modOBJECT), testProc, "TEST"), 1);
  modOBJECT* node = modCreate(kTest);
  ASSERT_NE(node, nullptr);
  // The global hook is registered first and the node's hooks last, so the expected order cannot
  // come from the order of registration. Within one level the hooks do run in that order: 1 before
  // 2, 3 before 4.
  modRegisterHook(MOD_ALL, hookProc<5>);
  modRegisterHook(kTest, hookProc<3>);
  modRegisterHook(kTest, hookProc<4>);
  modRegisterHookObj(node, hookProc<1>);
  modHOOK* second = modRegisterHookObj(node, hookProc<2>);
  g_log.clear();
  // The 7 comes from testProc at the end of the chain, handed back through all five hooks.
  EXPECT_EQ(_modCallCBFunc(nullptr, node, MOD_MSG_ACK, 0), 7);
  EXPECT_EQ(g_log, (std::vector<std::string>{"hook1", "hook2", "hook3", "hook4", "hook5", "handler 20"}));

  // A user function takes the handler's place behind the hooks, so the result changes from 7 to 9.
  // The system call goes past both hooks and user function and still gets 7.
  modLinkUserFunc(kTest, userProc);
  g_log.clear();
  EXPECT_EQ(_modCallCBFunc(nullptr, node, MOD_MSG_ACK, 0), 9);
  EXPECT_EQ(_modCallSystemFunc(nullptr, node, MOD_MSG_ACK, 0), 7);  // the handler, no hooks
  // testProc would answer 7 to this message too, so the 0 shows that the number is turned away
  // before the handler.
  EXPECT_EQ(_modCallSystemFunc(nullptr, node, 50, 0), 0);
  // There is no node to take the kind from, so the parameter supplies it: for this message it is
  // the kind record itself, for MOD_MSG_LOAD_HEADER a block that holds the record in its last
  // field.
  EXPECT_EQ(_modPassSystemFunc(nullptr, MOD_MSG_ACK, reinterpret_cast<vekPtrInt>(node->kindRec)), 7);
  modbHEADERCHUNK block{0x3820, 0, 0, node->kindRec};
  EXPECT_EQ(_modPassSystemFunc(nullptr, MOD_MSG_LOAD_HEADER, reinterpret_cast<vekPtrInt>(&block)), 7);
  EXPECT_EQ(_modCallCBFunc(nullptr, nullptr, MOD_MSG_ACK, 0), 0);

  // Removing a hook from the middle must relink the chain: the log below lacks only hook2, and the
  // hooks behind it still run.
  EXPECT_EQ(modUnRegisterHook(second), 1);
  EXPECT_EQ(modUnRegisterHook(nullptr), 0);
  g_log.clear();
  _modCallCBFunc(nullptr, node, MOD_MSG_ACK, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"hook1", "hook3", "hook4", "hook5", "user 20"}));
  modDestroy(node);
}

TEST_F(Registry, UserFunctionForAllKindsAndUnknownCodes) {
  // A code that no kind has must change nothing. In particular it must not act like MOD_ALL, which
  // sets or, with null, clears the function of every kind.
  modLinkUserFunc('NONE', userProc);
  EXPECT_EQ(_modFindKind(MOD_MESH)->userFunc, nullptr);
  modLinkUserFunc(MOD_ALL, userProc);
  for (int i = 0; modKIND* k = _modGetKind(i); ++i) EXPECT_EQ(k->userFunc, userProc);
  modLinkUserFunc(MOD_ALL, nullptr);
  EXPECT_EQ(_modFindKind(MOD_SOUND)->userFunc, nullptr);
  modLinkUserData(MOD_SOUND, static_cast<vekPtrInt>(-2));
  EXPECT_EQ(_modFindKind(MOD_SOUND)->userData, static_cast<vekPtrInt>(-2));
}

TEST_F(Registry, NodeHookOfAnUnregisteredKindStays) {
  ASSERT_EQ(modRegisterType(kTest, 0, sizeof(modOBJECT), testProc, "TEST"), 1);
  modOBJECT* node = modCreate(kTest);
  modHOOK* hook = modRegisterHookObj(node, hookProc<1>);
  // The kind goes while a node of it, with a hook, is still alive. Removing the hook is then
  // refused with 0 and must leave it linked and intact, because the node still owns it and frees
  // it in modDestroy.
  modUnRegisterType(kTest);
  EXPECT_EQ(modUnRegisterHook(hook), 0);
  EXPECT_EQ(node->hooks, hook);
  EXPECT_EQ(hook->magic, MOD_HOOK_MAGIC);
  EXPECT_EQ(modRegisterHook(kTest, hookProc<2>), nullptr);
  modDestroy(node);  // frees the node hook with the node
}

TEST_F(Registry, AppStructBehindNodesMadeAfterwards) {
  modOBJECT* before = modCreate(MOD_EMPTY);
  // Applies to nodes created from now on. `before` was allocated without the extra 32 bytes, so it
  // must report null although its kind now has a block; a pointer would lead past its memory.
  modAppendStruct(32, MOD_EMPTY);
  modOBJECT* after = modCreate(MOD_EMPTY);
  EXPECT_EQ(modGetAppStruct(before), nullptr);
  char* block = static_cast<char*>(modGetAppStruct(after));
  ASSERT_NE(block, nullptr);
  // The block lies directly behind the node's own structure, in the same allocation, and starts
  // out zeroed.
  EXPECT_EQ(block, reinterpret_cast<char*>(after) + after->kindRec->nodeSize);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(block[i], 0);
  // Size 0 takes the block away from all kinds. Even `after`, which was allocated with one, then
  // reports null.
  modAppendStruct(0, MOD_ALL);
  EXPECT_EQ(modGetAppStruct(after), nullptr);
  modDestroy(before);
  modDestroy(after);
}

// ---- Walks -------------------------------------------------------------------------

struct WalkCase {
  const char* name;
  int stopAt;        // the visit (1-based) that returns 0; 0 = none
  int destroyEvery;  // destroy the visited child and return -1 on these visits
  bool back;
  int expectResult;
  const char* expectVisits;
};

std::string g_visits;
int g_visitCount;
// The case of the running test. The walks are started with parameter 0, so the callback finds its
// instructions here, and the test must set this before walking.
const WalkCase* g_case;

// The result steers the walk: 0 stops it, -1 starts it again from the first remaining child, 1
// goes on. The name is recorded before the child may be destroyed, and a stop is tested first, so
// the child it stops at survives.
int32_t walkProc(modOBJECT* child, uint32_t message, vekPtrInt) {
  EXPECT_EQ(message, MOD_MSG_WALK);
  ++g_visitCount;
  g_visits += child->name;
  if (g_case->stopAt == g_visitCount) return 0;
  if (g_case->destroyEvery) {
    // The walk may not step on from a child that is gone, hence the -1. With a, b, c, d,
    // destroying a restarts the walk at b, and so on, so each child is still visited once: "abcd".
    modDestroy(child);
    return -1;
  }
  return 1;
}

class Walks : public ModelTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(Walks, VisitOrderAndResult) {
  g_case = &GetParam();
  g_visits.clear();
  g_visitCount = 0;
  modOBJECT* parent = modCreate(MOD_FOLDER);
  for (const char* n : {"a", "b", "c", "d"}) {
    modOBJECT* c = modCreate(MOD_EMPTY);
    modSetName(c, n);
    modAttach(c, parent);
  }
  // A walk that a callback stopped gives 0. One that reached its end gives 1, also when restarts
  // left the parent without children.
  int r = g_case->back ? modForAllChildBack(parent, walkProc, 0) : modForAllChild(parent, walkProc, 0);
  EXPECT_EQ(r, g_case->expectResult);
  EXPECT_EQ(g_visits, g_case->expectVisits);
  modDestroy(parent);
}

// In "stopBack" the walk goes from the last child: d, c, and b as the third visit, which returns
// 0, giving "dcb" and result 0.
INSTANTIATE_TEST_SUITE_P(Cases, Walks,
                         ::testing::Values(WalkCase{"all", 0, 0, false, 1, "abcd"},
                                           WalkCase{"allBack", 0, 0, true, 1, "dcba"},
                                           WalkCase{"stop", 2, 0, false, 0, "ab"},
                                           WalkCase{"stopBack", 3, 0, true, 0, "dcb"},
                                           WalkCase{"destroyRestart", 0, 1, false, 1, "abcd"},
                                           WalkCase{"destroyRestartBack", 0, 1, true, 1, "dcba"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Registry, WalkWithoutChildrenOrCallback) {
  modOBJECT* lone = modCreate(MOD_FOLDER);
  g_visitCount = 0;
  // Nothing to visit counts as a finished walk, so the result is 1 and not 0, for a missing parent
  // as well.
  EXPECT_EQ(modForAllChild(lone, walkProc, 0), 1);
  EXPECT_EQ(g_visitCount, 0);
  EXPECT_EQ(modForAllChild(nullptr, walkProc, 0), 1);
  // Without a callback the parent's kind gets MOD_MSG_WALK for each child.
  ASSERT_EQ(modRegisterType(kTest, 0, sizeof(modOBJECT), testProc, "TEST"), 1);
  // The parent has to be of the test kind, as its handler is the one called; the children's kind
  // plays no part. testProc answers 7, which neither stops nor restarts the walk, so both children
  // are reported.
  modOBJECT* parent = modCreate(kTest);
  modAttach(modCreate(MOD_EMPTY), parent);
  modAttach(modCreate(MOD_EMPTY), parent);
  g_log.clear();
  EXPECT_EQ(modForAllChild(parent, nullptr, 0), 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"handler 5", "handler 5"}));
  modDestroy(parent);
  modDestroy(lone);
}

TEST_F(Registry, NextChildEndsAtTheRing) {
  modOBJECT* p = modCreate(MOD_FOLDER);
  modOBJECT* a = modCreate(MOD_EMPTY);
  modOBJECT* b = modCreate(MOD_CAMERA);
  modOBJECT* c = modCreate(MOD_EMPTY);
  modAttach(a, p);
  modAttach(b, p);
  modAttach(c, p);
  // Null as the current child asks for the first one. Behind the last child the answer is null,
  // not the first child again, so a loop over the children ends.
  EXPECT_EQ(modGetNextChild(p, nullptr), a);
  EXPECT_EQ(modGetNextChild(p, b), c);
  EXPECT_EQ(modGetNextChild(p, c), nullptr);
  EXPECT_EQ(modGetNextChildEx(p, nullptr, MOD_CAMERA), b);
  // The kind is tested on each step: from a, the camera b is passed over and c is found.
  EXPECT_EQ(modGetNextChildEx(p, a, MOD_EMPTY), c);
  EXPECT_EQ(modGetNextChildEx(p, c, MOD_EMPTY), nullptr);
  EXPECT_EQ(modGetNextChild(nullptr, a), nullptr);
  modDestroy(p);
}

// ---- Filters ----------------------------------------------------------------------------

TEST_F(Registry, FilterMirrorsTheTableAndDrivesSearches) {
  modFILTER f;
  modInitFilter(&f);
  // The filter lists the kinds in the order of the registry's table, each switched on with 1 at
  // first.
  EXPECT_EQ(f.codes[0], MOD_DESCR);
  EXPECT_EQ(f.codes[24], MOD_SNDCHANNEL);
  EXPECT_EQ(f.enable[7], 1);
  // All off first, then one on; the other order would switch the camera off again. The 5 is kept
  // as given and not reduced to 1.
  modSetFilterKind(&f, MOD_ALL, 0);
  modSetFilterKind(&f, MOD_CAMERA, 5);
  EXPECT_EQ(modGetFilterKind(&f, MOD_CAMERA), 5);
  EXPECT_EQ(modGetFilterKind(&f, MOD_MESH), 0);
  EXPECT_EQ(modGetFilterKind(&f, 'NONE'), 0);
  // Activating the filter carries it over to the kinds' MODK_FILTERED flags, with any nonzero
  // entry here counting as on. The searches below depend on this step.
  modSetActiveFilter(&f);
  EXPECT_TRUE(_modFindKind(MOD_CAMERA)->flags & MODK_FILTERED);
  EXPECT_FALSE(_modFindKind(MOD_MESH)->flags & MODK_FILTERED);

  modOBJECT* root = modCreate(MOD_FOLDER);
  modOBJECT* cam = modCreate(MOD_CAMERA);
  modAttach(modCreate(MOD_EMPTY), root);
  modAttach(cam, root);
  // MODF_FILTER narrows MOD_ALL to the flagged kinds: of the three nodes, the folder and the empty
  // one are passed over, so the camera is found and the count is 1.
  EXPECT_EQ(modFindObject(root, MOD_ALL | MODF_FILTER), cam);
  EXPECT_EQ(modGetNObjects(root, MOD_ALL | MODF_FILTER), 1);
  modDestroy(root);
}

// ---- Start-up and root ----------------------------------------------------------------------

TEST_F(Registry, CountedStartAndRootReplacement) {
  // The fixture has already started the registry, so this start only adds to the count and the
  // modTerm below only takes it back. The kinds must still be there afterwards.
  EXPECT_EQ(modInit(), 1);  // counted: registers nothing
  EXPECT_EQ(_modGetKind(25), nullptr);
  EXPECT_EQ(modTerm(), 1);
  EXPECT_NE(_modGetKind(0), nullptr);

  ASSERT_EQ(modRegisterType(kTest, 0, sizeof(modOBJECT), testProc, "TEST"), 1);
  modOBJECT* first = modCreate(kTest);
  modSetDBRoot(first);
  EXPECT_EQ(modGetDBRoot(), first);
  // If this destroyed the node, the root would point to freed memory and the replacement below
  // would destroy it a second time.
  modSetDBRoot(first);  // the same root is kept, not destroyed
  g_log.clear();
  modSetDBRoot(modCreate(MOD_FOLDER));
  // Replacing the root destroys the old one, which its handler sees as exactly one message 4.
  EXPECT_EQ(g_log, (std::vector<std::string>{"handler 4"}));
  modSetDBRoot(nullptr);
  EXPECT_EQ(modGetDBRoot(), nullptr);
}

}  // namespace
