// Collections, automatic names, renumbering, character-volume links and folders.
#include <string>
#include <vector>

#include "modeldb/proc/modp.h"
#include "modeldb/proc/tests/proctest.h"
#include "testing/qvtest.h"

using namespace drovak::testing;
using drovak::proctest::add;

namespace {

class ProcCollect : public ModelTest {};

// Joins the names in array order, so one comparison checks choice, order and count.
std::string names(modOBJECT* const* nodes, int32_t n) {
  std::string s;
  for (int32_t i = 0; i < n; ++i) s += std::string(nodes[i]->name) + ";";
  return s;
}

// FOLD root
//   MESH a
//     MARK b
//     MESH c
//   EMPT d
//     MESH e
//   MARK f
modOBJECT* sampleTree() {
  // The letters follow pre-order, so a full walk reads root, then a to f. The caller destroys the
  // root, and the nodes below go with it.
  modOBJECT* root = add(MOD_FOLDER, nullptr, "root");
  modOBJECT* a = add(MOD_MESH, root, "a");
  add(MOD_MARKER, a, "b");
  add(MOD_MESH, a, "c");
  modOBJECT* d = add(MOD_EMPTY, root, "d");
  add(MOD_MESH, d, "e");
  add(MOD_MARKER, root, "f");
  return root;
}

}  // namespace

TEST_F(ProcCollect, FlagsChooseTheNodes) {
  struct Case {
    uint32_t flags;
    const char* expected;
  };
  // MODF_PRUNE leaves out the subtree of a node that doesn't match; MODF_SHALLOW stops at the
  // children of the start. MOD_TRS_MARKER passes over the folder and the empty but still reaches e
  // below d.
  const Case cases[] = {
      {MOD_ALL, "root;a;b;c;d;e;f;"},  {MOD_MESH, "a;c;e;"},
      {MOD_MESH | MODF_PRUNE, ""},  // the root is no mesh: its subtree is skipped
      {MOD_TRS_MARKER, "a;b;c;e;f;"},  {MOD_ALL | MODF_SHALLOW, "root;a;d;f;"},
      {MOD_MESH | MODF_SHALLOW, "a;"},
  };
  modOBJECT* root = sampleTree();
  for (const Case& c : cases) {
    modOBJECT* out[16] = {};
    const int32_t n = modpCollectObj(root, c.flags, out, 16);
    EXPECT_EQ(names(out, n), c.expected) << std::hex << c.flags;
  }
  // Started at a, which is a mesh, pruning cuts just the marker b, and c is still reached.
  modOBJECT* out[16];
  const int32_t n = modpCollectObj(root->child, MOD_MESH | MODF_PRUNE, out, 16);
  EXPECT_EQ(names(out, n), "a;c;");
  modDestroy(root);
}

TEST_F(ProcCollect, FixedCapacityStopsWhenFull) {
  modOBJECT* root = add(MOD_FOLDER, nullptr);
  for (int i = 0; i < 5; ++i) add(MOD_MARKER, root, std::to_string(i).c_str());
  // One slot more than the capacity passed below, so that a write past the end would show in
  // out[2].
  modOBJECT* out[3] = {nullptr, nullptr, nullptr};
  EXPECT_EQ(modpCollectObj(root, MOD_MARKER, out, 2), 2);
  EXPECT_EQ(names(out, 2), "0;1;");
  EXPECT_EQ(out[2], nullptr);
  EXPECT_EQ(modpCollectObj(root, MOD_MARKER, out, 0), 0);
  EXPECT_EQ(modpCollectObj(root, MOD_MARKER, nullptr, 3), 0);
  modDestroy(root);
}

TEST_F(ProcCollect, GrowingArrayGrowsInSteps) {
  modOBJECT* root = add(MOD_FOLDER, nullptr);
  // 120 nodes don't fit into two steps of MODP_COLLECT_STEP (100 entries) and need a third; the
  // IDs show that entries and order outlive the growth.
  for (int i = 0; i < 120; ++i) add(MOD_MARKER, root, nullptr, i);
  modOBJECT** list = nullptr;
  ASSERT_EQ(_modpCollectObj(root, MOD_MARKER, &list), 120);
  ASSERT_NE(list, nullptr);
  for (int32_t i = 0; i < 120; ++i) EXPECT_EQ(list[i]->id, i);
  // The block holds 150 entries: the sanitizer checks the writes.
  for (int32_t i = 120; i < 3 * MODP_COLLECT_STEP; ++i) list[i] = nullptr;
  // An existing block is grown again from the start.
  EXPECT_EQ(_modpCollectObj(root, MOD_FOLDER, &list), 1);
  // The single folder replaces the earlier entries from index 0 rather than being appended to
  // them.
  EXPECT_EQ(list[0], root);
  vekFree(list);
  EXPECT_EQ(_modpCollectObj(root, MOD_MARKER, nullptr), 0);
  modDestroy(root);
}

TEST_F(ProcCollect, StateVariantsTestTheirWord) {
  modOBJECT* root = add(MOD_FOLDER, nullptr, "root");
  modOBJECT* a = add(MOD_MARKER, root, "a");
  modOBJECT* b = add(MOD_MARKER, root, "b");
  modOBJECT* c = add(MOD_MARKER, root, "c");
  // The bit 0x100 is set on a different node in each state word, so a variant that read the wrong
  // word would return the wrong name. c also carries 0x200, which is tested on its own.
  a->state |= 0x100;
  b->exState |= 0x100;
  c->usrState |= 0x300;
  modOBJECT* out[8];
  EXPECT_EQ(names(out, modpCollectState(root, MOD_MARKER, out, 8, 0x100)), "a;");
  EXPECT_EQ(names(out, modpCollectExState(root, MOD_MARKER, out, 8, 0x100)), "b;");
  EXPECT_EQ(names(out, modpCollectUsrState(root, MOD_MARKER, out, 8, 0x200)), "c;");
  EXPECT_EQ(modpCollectUsrState(root, MOD_MARKER, out, 8, 0x400), 0);
  modOBJECT** list = nullptr;
  // Each call sets the list before it is read.
  int32_t n = _modpCollectState(root, MOD_ALL, 0x100, &list);
  EXPECT_EQ(names(list, n), "a;");
  n = _modpCollectExState(root, MOD_ALL, 0x100, &list);
  EXPECT_EQ(names(list, n), "b;");
  n = _modpCollectUsrState(root, MOD_ALL, 0x100, &list);
  EXPECT_EQ(names(list, n), "c;");
  vekFree(list);
  modDestroy(root);
}

TEST_F(ProcCollect, SetIndicesNumbersInWalkOrder) {
  modOBJECT* root = sampleTree();
  modOBJECT* out[8];
  const int32_t meshes = modpCollectObj(root, MOD_MESH, out, 8);
  // IDs 0, 1 and 2 are what numbering from 0 gives, so the first call counts three meshes but
  // reports no change; from 5 they become 5, 6 and 7.
  for (int32_t i = 0; i < meshes; ++i) out[i]->id = i;
  int changed = -1;
  EXPECT_EQ(modpSetIndices(root, MOD_MESH, 0, &changed), 3);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(modpSetIndices(root, MOD_MESH, 5, &changed), 3);
  EXPECT_EQ(changed, 1);
  for (int32_t i = 0; i < meshes; ++i) EXPECT_EQ(out[i]->id, 5 + i);
  EXPECT_EQ(root->id, 0);  // not a mesh: untouched
  EXPECT_EQ(modpSetIndices(root, MOD_ALL, 1, nullptr), 7);
  EXPECT_EQ(root->id, 1);
  // changed still holds 1 from the call starting at 5, so the 0 shows that it is written even
  // without a start node.
  EXPECT_EQ(modpSetIndices(nullptr, MOD_ALL, 1, &changed), 0);
  EXPECT_EQ(changed, 0);
  modDestroy(root);
}

namespace {
// Global because the log callback gets no context pointer to carry a list.
std::vector<std::string> g_log;
int collectLog(uint32_t, const char* text) {
  if (text) g_log.emplace_back(text);
  return 1;
}
}  // namespace

TEST_F(ProcCollect, AutoNamesRestoredAndRefusalsLogged) {
  modOBJECT* model = add(MOD_MODEL, nullptr, "car");
  model->exState |= MOD_MOD_STX_ANIMATION;
  // The anim below has the same ID 3, which is where its restored name comes from.
  add(MOD_SEQUENCE, model, "run", 3);
  modOBJECT* mesh = add(MOD_MESH, model, "body", 1);
  modOBJECT* anim = add(MOD_ANIMATION, mesh, nullptr, 3);
  anim->state |= MOD_ST_AUTONAME;
  anim->name[0] = 0;
  modOBJECT* marker = add(MOD_MARKER, model, "m");
  marker->state |= MOD_ST_AUTONAME;  // its kind keeps no automatic name

  g_log.clear();
  vekLOGCB previous = vekSetLogCB(collectLog);
  const uint32_t level = vekGetLogLevel();
  vekSetLogLevel(10);
  // Gives 1 although the marker is refused; that refusal is looked for in the log.
  EXPECT_EQ(modpSetAutoNames(model), 1);
  // Level and callback are put back before the checks, so g_log holds the output of
  // modpSetAutoNames and not of the single calls that follow.
  vekSetLogLevel(level);
  vekSetLogCB(previous);
  EXPECT_STREQ(anim->name, "run");
  EXPECT_EQ(_modpSetAutoName(anim), 1);
  EXPECT_EQ(_modpSetAutoName(marker), 0);
  EXPECT_EQ(_modpSetAutoName(nullptr), 0);
  bool logged = false;
  for (const std::string& s : g_log) logged |= s.find("Can't restore name for object MARK") != std::string::npos;
  EXPECT_TRUE(logged);
  modDestroy(model);
}

TEST_F(ProcCollect, CharacterVolumesLinkTheirUsers) {
  modOBJECT* model = add(MOD_MODEL, nullptr, "level");
  modOBJECT* inst = add(MOD_INSTANCE, model, "car");
  modOBJECT* dyn = add(MOD_DYNAMIC, model, "door");
  modOBJECT* other = add(MOD_INSTANCE, model, "Gate");
  modOBJECT* cv = add(MOD_CHARVOL, model, "volumes");
  modCHARVOL* c = reinterpret_cast<modCHARVOL*>(cv);
  c->nameCount = 4;
  // Zeroed memory leaves names[2] null: linking and searching have to step over an unset entry to
  // reach names[3].
  c->names = static_cast<char**>(vekCalloc(4, sizeof(char*)));
  c->names[0] = vekStrDup("car");
  c->names[1] = vekStrDup("door");
  c->names[3] = vekStrDup("gate");  // letter case counts: "Gate" is not linked

  modpCVolSetCVolPtr(model);
  EXPECT_EQ(reinterpret_cast<modINSTANCE*>(inst)->charVol, cv);
  EXPECT_EQ(reinterpret_cast<modDYNAMIC*>(dyn)->charVol, cv);
  EXPECT_EQ(reinterpret_cast<modINSTANCE*>(other)->charVol, nullptr);

  EXPECT_EQ(modpCVolFindName(cv, "door"), 1);
  EXPECT_EQ(modpCVolFindName(cv, "Door"), -1);
  EXPECT_EQ(modpCVolFindName(inst, "car"), -1);
  // The rename makes the entry equal to the instance's name, so linking again now reaches Gate.
  EXPECT_EQ(modpCVolChangeName(cv, "gate", "Gate"), 1);
  EXPECT_STREQ(c->names[3], "Gate");
  EXPECT_EQ(modpCVolChangeName(cv, "nobody", "x"), 0);
  modpCVolSetCVolPtr(model);
  EXPECT_EQ(reinterpret_cast<modINSTANCE*>(other)->charVol, cv);

  modOBJECT* elsewhere = modCreate(MOD_CHARVOL);
  modpCVolClearCVolPtr(model, elsewhere);  // another volume: nothing changes
  EXPECT_EQ(reinterpret_cast<modINSTANCE*>(inst)->charVol, cv);
  modpCVolClearCVolPtr(model, cv);
  EXPECT_EQ(reinterpret_cast<modINSTANCE*>(inst)->charVol, nullptr);
  EXPECT_EQ(reinterpret_cast<modDYNAMIC*>(dyn)->charVol, nullptr);
  modpCVolSetCVolPtr(model);
  modpCVolClearCVolPtr(model, nullptr);
  EXPECT_EQ(reinterpret_cast<modINSTANCE*>(other)->charVol, nullptr);
  modDestroy(elsewhere);
  modDestroy(model);
}

TEST_F(ProcCollect, VolumeOutsideAModelEndsTheLinking) {
  modOBJECT* root = add(MOD_FOLDER, nullptr);
  modOBJECT* stray = add(MOD_CHARVOL, root);
  modOBJECT* model = add(MOD_MODEL, root);
  modOBJECT* inst = add(MOD_INSTANCE, model, "car");
  modOBJECT* cv = add(MOD_CHARVOL, model);
  // Both volumes name car, so the instance could be linked through either. From root the stray one
  // comes first and ends the walk before the model's volume is reached; from model it is not met
  // at all.
  for (modOBJECT* v : {stray, cv}) {
    modCHARVOL* c = reinterpret_cast<modCHARVOL*>(v);
    c->nameCount = 1;
    c->names = static_cast<char**>(vekCalloc(1, sizeof(char*)));
    c->names[0] = vekStrDup("car");
  }
  modpCVolSetCVolPtr(root);
  EXPECT_EQ(reinterpret_cast<modINSTANCE*>(inst)->charVol, nullptr);
  modpCVolSetCVolPtr(model);
  EXPECT_EQ(reinterpret_cast<modINSTANCE*>(inst)->charVol, cv);
  modDestroy(root);
}

TEST_F(ProcCollect, FoldersForAKind) {
  modOBJECT* root = add(MOD_EMPTY, nullptr);
  modOBJECT* meshes = add(MOD_FOLDER, root, "meshes");
  reinterpret_cast<modFOLDER*>(meshes)->code = MOD_MESH;
  modOBJECT* any = add(MOD_FOLDER, root, "any");
  reinterpret_cast<modFOLDER*>(any)->code = MOD_ALL;
  // Lights are turned away by the mesh folder and fall to the second one, whose code MOD_ALL takes
  // the kinds asked for here.
  EXPECT_EQ(modpFldFind(root, MOD_MESH), meshes);
  EXPECT_EQ(modpFldFind(root, MOD_LIGHT), any);
  EXPECT_EQ(modpFldIsUsed(meshes, MOD_MESH), 1);
  EXPECT_EQ(modpFldIsUsed(meshes, MOD_LIGHT), 0);
  EXPECT_EQ(modpFldIsUsed(any, MOD_LIGHT), 1);
  // An empty is no folder, so even MOD_ALL gives 0.
  EXPECT_EQ(modpFldIsUsed(root, MOD_ALL), 0);
  // With the catch-all gone, neither folder takes lights.
  reinterpret_cast<modFOLDER*>(any)->code = MOD_CAMERA;
  EXPECT_EQ(modpFldFind(root, MOD_LIGHT), nullptr);
  modDestroy(root);
}
