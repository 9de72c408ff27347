// The scene: prototype and object slots, the live list, hooks, bone binding
// of clones, query marks, the swept-sphere volume search and the cell grid.
#include <string>
#include <vector>

#include "engine/scn/tests/scn_fixture.h"

namespace {

using scntest::SceneTest;

// The hooks are plain functions without state of their own, so they log here. One list keeps the
// record pointers with their codes; the other puts hooks and callbacks into a single sequence so
// their relative order can be checked.
std::vector<std::pair<void*, int32_t>> g_hookCalls;
std::vector<std::string> g_events;

// Writes to both logs: the pointer serves to identify the record, the text to check the order.
int32_t RecordHook(void* record, int32_t code) {
  g_hookCalls.emplace_back(record, code);
  g_events.push_back("hook" + std::to_string(code));
  return 1;
}
int32_t RecordCreate(scnINSTANCE*, vekPtrInt) {
  g_events.push_back("create");
  return 1;
}
int32_t RecordDestroy(scnINSTANCE*, vekPtrInt) {
  g_events.push_back("destroy");
  return 1;
}
int32_t RecordProtoFree(scnPROTO*, vekPtrInt) {
  g_events.push_back("protofree");
  return 1;
}

// Fills the prototype table, then frees one slot in the middle, so the next allocation has exactly
// one place to go.
TEST_F(SceneTest, PrototypeSlotsFillFindAndFree) {
  std::vector<scnPROTO*> protos;
  for (int i = 0; i < SCN_MAX_PROTOS; i++) protos.push_back(scnAllocProto(scene));
  EXPECT_EQ(scnAllocProto(scene), nullptr);
  for (scnPROTO* p : protos) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->magic, SCN_PROTO_MAGIC);
  }
  std::snprintf(protos[7]->name, SCN_NAME_MAX, "Barrel");
  // The name lookup ignores case but needs the whole name; a prefix finds nothing.
  EXPECT_EQ(scnFindProtoName(scene, "BARREL"), protos[7]);
  EXPECT_EQ(scnFindProtoName(scene, "Barre"), nullptr);
  scnFreeProto(scene, protos[7]);
  // Reading a freed prototype works here because its slot belongs to the scene. A zero magic marks
  // the slot as free.
  EXPECT_EQ(protos[7]->magic, 0u);
  EXPECT_EQ(scnFindProtoName(scene, "Barrel"), nullptr);
  EXPECT_EQ(scnCreateInstProto(scene, protos[7], nullptr), nullptr);  // a free slot makes nothing
  // usedSlots is about objects, not prototypes, and the refused creation must not have raised it.
  EXPECT_EQ(scene->usedSlots, 0);
  EXPECT_EQ(scnAllocProto(scene), protos[7]);
  scnFreeProto(scene, nullptr);
  scnFreeProto(nullptr, protos[0]);
  // Without a scene the call must leave the prototype as it was.
  EXPECT_EQ(protos[0]->magic, SCN_PROTO_MAGIC);
}

TEST_F(SceneTest, ObjectSlotsAndLiveList) {
  scnPROTO* p = Proto("dummy");
  std::vector<scnINSTANCE*> objs;
  for (int i = 0; i < SCN_MAX_INSTS; i++) objs.push_back(scnCreateInstProto(scene, p, nullptr));
  for (scnINSTANCE* o : objs) ASSERT_NE(o, nullptr);
  EXPECT_EQ(scene->usedSlots, SCN_MAX_INSTS);
  EXPECT_EQ(scnCreateInstProto(scene, p, nullptr), nullptr);
  // A creation that fails for lack of slots leaves the count alone.
  EXPECT_EQ(scene->usedSlots, SCN_MAX_INSTS);
  EXPECT_EQ(scene->firstLive, objs.back());

  // Newest first, across the whole list.
  int visited = 0;
  scnINSTANCE* expect = objs.back();
  for (scnINSTANCE* o = scnGetNextInst(scene, nullptr); o; o = scnGetNextInst(scene, o)) {
    EXPECT_EQ(o, expect);
    // Steps backwards through the creation order: after the first visit the next object is the
    // second newest, and after the last one the walk must end with null.
    expect = visited + 1 < SCN_MAX_INSTS ? objs[size_t(SCN_MAX_INSTS - 2 - visited)] : nullptr;
    visited++;
  }
  EXPECT_EQ(visited, SCN_MAX_INSTS);

  // The highest slot with two free slots below it gives back three.
  scnDestroyInst(scene, objs[498]);
  scnDestroyInst(scene, objs[497]);
  // usedSlots is the upper bound of the occupied slots, not the number of live objects. Freeing
  // 498 and 497 cannot lower it while 499 is in use; freeing 499 then lets it fall past all three.
  // The fixed indices assume that SCN_MAX_INSTS is 500 and that slots fill from the bottom.
  EXPECT_EQ(scene->usedSlots, SCN_MAX_INSTS);
  scnDestroyInst(scene, objs[499]);
  EXPECT_EQ(scene->usedSlots, SCN_MAX_INSTS - 3);
  scnDestroyInst(scene, nullptr);
}

TEST_F(SceneTest, ForAllVisitsNewestFirstAndStops) {
  scnPROTO* p = Proto("dummy");
  scnINSTANCE* a = scnCreateInstProto(scene, p, nullptr);
  scnINSTANCE* b = scnCreateInstProto(scene, p, nullptr);
  scnINSTANCE* c = scnCreateInstProto(scene, p, nullptr);
  // The visitor has no captures, so its log and its limit travel through the user pointer.
  struct Visit {
    std::vector<scnINSTANCE*> seen;
    size_t stopAfter;
  };
  for (size_t stop : {size_t{1}, size_t{3}}) {
    Visit v{{}, stop};
    scnForAllInst(
        scene,
        [](scnINSTANCE* o, void* user) {
          auto* vv = static_cast<Visit*>(user);
          vv->seen.push_back(o);
          // Returning 0 ends the walk. With a limit of 1 the first visit already returns 0; with 3
          // all objects are seen.
          return vv->seen.size() < vv->stopAfter ? 1 : 0;
        },
        &v);
    std::vector<scnINSTANCE*> all{c, b, a};
    EXPECT_EQ(v.seen, std::vector<scnINSTANCE*>(all.begin(), all.begin() + long(stop)));
  }
  // Unlinking from the middle keeps both neighbours linked.
  scnDestroyInst(scene, b);
  EXPECT_EQ(c->next, a);
  EXPECT_EQ(a->prev, c);
}

TEST_F(SceneTest, NamesFlagsAndPersistentObjects) {
  scnPROTO* p = Proto("crate");
  scnPLACEMENT pl;
  scnInitPlacement(nullptr, nullptr, &pl);
  std::snprintf(pl.name, sizeof pl.name, "Crate01");
  scnINSTANCE* named = scnCreateInstProto(scene, p, &pl);
  scnINSTANCE* plain = scnCreateInstProto(scene, p, nullptr);
  // Without a name in the placement the object takes its prototype's name.
  EXPECT_STREQ(plain->name, "crate");
  EXPECT_EQ(scnFindInstName(scene, "crate01"), named);
  EXPECT_EQ(scnFindInstName(scene, "CRATE"), plain);

  scnSetFlagsAllInst(scene, 0x2000 | SCNF_PERSISTENT);
  EXPECT_EQ(named->flags & 0x2000, 0x2000u);
  scnClearFlagsAllInst(scene, 0x2000);
  EXPECT_EQ(plain->flags & 0x2000, 0u);
  // The call above also made every object persistent. That has to be undone first, or
  // scnDestroyAllInst would spare both objects instead of only the named one.
  scnClearFlagsAllInst(scene, SCNF_PERSISTENT);
  named->flags |= SCNF_PERSISTENT;
  scnDestroyAllInst(scene);
  EXPECT_EQ(scene->firstLive, named);
  EXPECT_EQ(named->next, nullptr);
  // Freeing the level spares persistent objects too.
  scnFreeLevel(scene);
  EXPECT_EQ(scene->firstLive, named);
}

TEST_F(SceneTest, HooksAndCallbacksRunInOrder) {
  scnProtoHook = RecordHook;
  scnCreateCB = RecordCreate;
  scnDestroyCB = RecordDestroy;
  scnProtoFreeCB = RecordProtoFree;
  // Cleared before the prototype is made, because making it already calls the hook with code 0.
  g_hookCalls.clear();
  g_events.clear();
  scnPROTO* p = BoxProto("box");
  scnINSTANCE* o = scnCreateInstProto(scene, p, nullptr);
  ASSERT_NE(o, nullptr);
  scnDestroyInst(scene, o);
  scnFreeProto(scene, p);
  // At each stage the hook comes before the matching callback: 2 before create, 3 before destroy,
  // 1 before protofree.
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"hook0", "hook2", "create", "hook3", "destroy", "hook1", "protofree"}));
  ASSERT_EQ(g_hookCalls.size(), 4u);
  EXPECT_EQ(g_hookCalls[0].first, static_cast<void*>(p));
  EXPECT_EQ(g_hookCalls[1].first, static_cast<void*>(o));
}

TEST_F(SceneTest, CloneIsOwnedPlacedAndBoundToItsBones) {
  // root -> hip (bone) -> skin mesh whose vertex hangs on the hip.
  objINSTANCE* root = scntest::EmptyNode("root", 0);
  objINSTANCE* hip = scntest::BoxNode("hip", 1, r3dV{0, 0, 0}, 0.5f);
  objINSTANCE* skin = scntest::BoxNode("skin", 2, r3dV{0, 0, 0}, 0.5f);
  // The box has eight vertices and needs an entry for each. Only vertex 0 gets a weight; the
  // zeroed others hang on no bone.
  skin->skinVertices = static_cast<objSKINVERTEX*>(vekCalloc(8, sizeof(objSKINVERTEX)));
  skin->skinWeights = static_cast<objSKINWEIGHT*>(vekCalloc(1, sizeof(objSKINWEIGHT)));
  skin->skinWeightCount = 1;
  // The weight holds both the bone's pointer and its id, 1. In the clone the pointer has to lead
  // to the clone's own hip, while the prototype's weight keeps the original one.
  skin->skinWeights[0] = objSKINWEIGHT{1.0f, r3dV{0, 0, 0}, hip, 1};
  // Skin vertices point into the weight array, so the clone needs a weight array of its own.
  skin->skinVertices[0] = objSKINVERTEX{1, skin->skinWeights};
  objAttach(hip, skin);
  objAttach(root, hip);
  // A hidden part off the root keeps no bone of the prototype's tree.
  objINSTANCE* spare = scntest::BoxNode("spare", 3, r3dV{0, 0, 0}, 0.5f);
  spare->flags |= OBJ_HIDDEN;
  spare->skinVertices = static_cast<objSKINVERTEX*>(vekCalloc(8, sizeof(objSKINVERTEX)));
  spare->skinWeights = static_cast<objSKINWEIGHT*>(vekCalloc(1, sizeof(objSKINWEIGHT)));
  spare->skinWeightCount = 1;
  spare->skinWeights[0] = objSKINWEIGHT{1.0f, r3dV{0, 0, 0}, hip, 1};
  spare->skinVertices[0] = objSKINVERTEX{1, spare->skinWeights};
  objAttach(root, spare);
  scnPROTO* p = Proto("walker", root);
  scnINSTANCE* o = scnCreateInstProto(scene, p, nullptr);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->tree, root);
  objINSTANCE* cloneHip = objFindID(o->tree, 1);
  objINSTANCE* cloneSkin = objFindID(o->tree, 2);
  ASSERT_NE(cloneSkin, nullptr);
  EXPECT_NE(cloneSkin->skinWeights, skin->skinWeights);
  EXPECT_EQ(cloneSkin->skinWeights[0].bone, cloneHip);
  EXPECT_EQ(skin->skinWeights[0].bone, hip);
  objINSTANCE* cloneSpare = objFindNameAll(o->tree, "spare");
  ASSERT_NE(cloneSpare, nullptr);
  // The spare part's weight named the prototype's hip. In the clone it must be null rather than
  // still point into the prototype's tree.
  EXPECT_EQ(cloneSpare->skinWeights[0].bone, nullptr);
  EXPECT_EQ(o->tree->flags & OBJ_PLACEMENT_ROOT, OBJ_PLACEMENT_ROOT);
  EXPECT_EQ(o->tree->owner, o);
  EXPECT_EQ(cloneSkin->owner, o);
  EXPECT_EQ(o->proto, p);
  EXPECT_FLOAT_EQ(o->cullDist, 5000.0f);  // the radius came from the box
  EXPECT_GT(o->radius, 0.0f);
}

TEST_F(SceneTest, ObjectWithoutTreeGetsASmallSphere) {
  scnINSTANCE* o = scnCreateInstProto(scene, Proto("marker"), nullptr);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->volCount, 1);
  EXPECT_EQ(o->vols[0].type, SCNV_SPHERE);
  EXPECT_FLOAT_EQ(o->vols[0].radius, 0.1f);
  EXPECT_EQ(o->curVol.type, SCNV_SPHERE);
  EXPECT_FLOAT_EQ(o->cullDist, 2000000.0f);
  scnINSTANCE* none = scnCreateInstProto(scene, Proto("nothing", nullptr, SCNF_NOCONSTRAINTS), nullptr);
  ASSERT_NE(none, nullptr);
  // SCNF_NOCONSTRAINTS suppresses the small default sphere that the marker above receives.
  EXPECT_EQ(none->volCount, 0);
}

// One object's state before the queries and whether each query leaves it marked SCNF_NOQUERY.
// rootState is added to the flags of the tree's root, not to those of the object.
struct MarkCase {
  uint32_t flags;
  uint32_t layers;
  uint32_t rootState;
  bool caller;
  bool excluded;  // after scnQueryExclude(flag mask 0x1000, layer mask 0x4)
  bool only;      // after scnQueryOnly(flag mask 0x2000, layer mask 0x4): still marked
};

TEST_F(SceneTest, QueryMarks) {
  const MarkCase cases[] = {
      {SCNF_DRAWN | 0x2000, 0x4, 0, false, true, false},  // shares the layer
      {SCNF_DRAWN | 0x2000, 0x8, 0, false, false, true},  // other layer
      {SCNF_DRAWN | 0x1000 | 0x2000, 0x4, 0, false, true, false},
      {SCNF_DRAWN | SCNF_HIDDEN | 0x2000, 0x4, 0, false, true, true},
      {SCNF_DRAWN | 0x2000, 0x4, OBJ_DISABLED, false, true, true},
      {0x2000, 0x4, 0, false, true, true},              // not drawn this frame
      {SCNF_DRAWN, 0x4, 0, false, true, true},          // no flag in the mask
      {SCNF_DRAWN | 0x2000, 0x8, 0, true, true, true},  // the caller
  };
  scnPROTO* p = BoxProto("box");
  std::vector<scnINSTANCE*> objs;
  scnINSTANCE* caller = nullptr;
  for (const MarkCase& c : cases) {
    scnINSTANCE* o = scnCreateInstProto(scene, p, nullptr);
    // Replaces the flags creation has set, so the row alone decides the object's state.
    o->flags = c.flags;
    o->layers = c.layers;
    o->tree->flags |= c.rootState;
    if (c.caller) caller = o;
    objs.push_back(o);
  }
  scnQueryExclude(scene, caller, 0x1000, 0x4);
  for (size_t i = 0; i < objs.size(); i++) EXPECT_EQ((objs[i]->flags & SCNF_NOQUERY) != 0, cases[i].excluded) << i;
  // Runs on the marks left by the exclusion. Row 0 was marked there and must now be unmarked, so
  // this call also clears old marks.
  scnQueryOnly(scene, caller, 0x2000, 0x4);
  for (size_t i = 0; i < objs.size(); i++) EXPECT_EQ((objs[i]->flags & SCNF_NOQUERY) != 0, cases[i].only) << i;

  // Masks 0 mark only hidden, disabled or root-hidden objects and the caller.
  scnClearFlagsAllInst(scene, SCNF_NOQUERY);
  scnQueryExclude(scene, caller, 0, 0);
  const bool expected[] = {false, false, false, true, true, false, false, true};
  for (size_t i = 0; i < objs.size(); i++) EXPECT_EQ((objs[i]->flags & SCNF_NOQUERY) != 0, expected[i]) << i;
}

TEST_F(SceneTest, QueryVolumesStillAndSwept) {
  scnPROTO* p = BoxProto("box");
  scnINSTANCE* near = scnCreateInstProto(scene, p, nullptr);
  scnINSTANCE* far = scnCreateInstProto(scene, p, nullptr);
  scnSetPos(far, 20, 0, 0, R3D_SET);
  // Needed so that the radius can be read on the next line. The far object is moved but not
  // updated here, and the search still has to find it at x = 20.
  scnUpdate(near, SCND_VOLS);
  const float r = near->vols[0].radius;  // the same for both

  struct Case {
    r3dV start, end;
    float radius;
    std::vector<scnINSTANCE*> hits;
  };
  // In the first row the radii add up to 5.01 against a distance of 5, in the second to exactly 5,
  // which is no hit. In the third the sweep meets near first but reports far first: hits follow
  // the live list, newest first, not the path.
  const Case cases[] = {
      {{0, 0, 5}, {0, 0, 5}, 5 - r + 0.01f, {near}},
      {{0, 0, 5}, {0, 0, 5}, 5 - r, {}},  // touching is not overlapping
      {{-10, 0, 0}, {30, 0, 0}, 0.1f, {far, near}},
      {{-10, 0, 0}, {-8, 0, 0}, 0.1f, {}},
      {{20, 0, 0}, {20, 5, 0}, 0.0f, {far}},  // starts inside
  };
  for (const Case& c : cases) {
    scnVOLHIT out[4];
    // Starts at -1 so that a search without hits has to write the 0 itself.
    int32_t n = -1;
    scnQueryVolumes(scene, &c.start, &c.end, c.radius, out, &n, 4);
    ASSERT_EQ(n, int32_t(c.hits.size()));
    for (int32_t i = 0; i < n; i++) EXPECT_EQ(out[i].object, c.hits[size_t(i)]);
  }
  // Capacity bounds the pairs; flags take objects out.
  scnVOLHIT one[1];
  int32_t n = -1;
  const r3dV a{-10, 0, 0}, b{30, 0, 0};
  scnQueryVolumes(scene, &a, &b, 0.1f, one, &n, 1);
  EXPECT_EQ(n, 1);
  // With far out of the search, the single place goes to near instead.
  far->flags |= SCNF_NOVOLSEARCH;
  scnQueryVolumes(scene, &a, &b, 0.1f, one, &n, 1);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(one[0].object, near);
}

TEST(SceneGrid, SizesAndCounts) {
  // Eight cells and three meshes. Compared with the grid without either at the end, which takes
  // 288 bytes, they add 54.
  scnGRID* g = scnCreateGrid(2, 2, 2, 3);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->cells.countX, 2);
  EXPECT_EQ(g->meshCapacity, 3);
  EXPECT_EQ(scnGridGetEntryCount(g), 0u);
  EXPECT_EQ(scnGridGetFaceCount(g), 0u);
  EXPECT_EQ(scnGridGetDataSize(g), 342u);

  g->cellEntryCount = static_cast<uint16_t*>(vekCalloc(8, sizeof(uint16_t)));
  g->cellEntryCount[0] = 2;
  g->cellEntryCount[7] = 1;
  g->entries = static_cast<int32_t*>(vekCalloc(3, sizeof(int32_t)));
  // The entry count is the sum over the cells, 2 + 1 = 3. The three 32-bit entries add 12 bytes to
  // the size.
  EXPECT_EQ(scnGridGetEntryCount(g), 3u);
  EXPECT_EQ(scnGridGetDataSize(g), 342u + 12u);
  g->entryFaceCount = static_cast<uint16_t*>(vekCalloc(3, sizeof(uint16_t)));
  g->entryFaceCount[0] = 4;
  g->entryFaceCount[2] = 1;
  g->faces = static_cast<uint16_t*>(vekCalloc(5, sizeof(uint16_t)));
  // Faces are summed over the entries: 4 + 0 + 1 = 5, which take 10 bytes as 16-bit indices.
  EXPECT_EQ(scnGridGetFaceCount(g), 5u);
  EXPECT_EQ(scnGridGetDataSize(g), 342u + 12u + 10u + 18u);

  // Per-mesh arrays in one block, per-entry bitmaps one by one: all freed.
  g->meshFaceMarksBlock = vekCalloc(3, 8);
  g->meshFaceMarks = static_cast<uint16_t**>(vekCalloc(3, sizeof(uint16_t*)));
  // Each row starts four 16-bit values, or 8 bytes, after the last, which fills the block of 3
  // times 8 bytes exactly. The rows are parts of one allocation and must not be freed singly.
  for (int i = 0; i < 3; i++) g->meshFaceMarks[i] = static_cast<uint16_t*>(g->meshFaceMarksBlock) + 4 * i;
  // Must match the number of bitmaps allocated below.
  g->entryCount = 3;
  g->entryFaceBits = static_cast<uint8_t**>(vekCalloc(3, sizeof(uint8_t*)));
  for (int i = 0; i < 3; i++) g->entryFaceBits[i] = static_cast<uint8_t*>(vekCalloc(1, 1));
  scnFreeGrid(g);
  scnFreeGrid(nullptr);

  // One zero dimension makes a grid without cells. It is still created, has a size and can be
  // freed.
  scnGRID* empty = scnCreateGrid(0, 4, 4, 0);
  EXPECT_EQ(scnGridGetDataSize(empty), 288u);
  scnFreeGrid(empty);
}

TEST_F(SceneTest, FreeLevelReleasesTheLevelAndItsLists) {
  scene->level = scntest::BoxNode("level", 0, r3dV{0, 0, 0}, 10);
  scene->staticCount = 1;
  scene->statics = static_cast<objINSTANCE**>(vekCalloc(1, sizeof(objINSTANCE*)));
  // The list refers to the level node itself, so the node is reachable twice but must be destroyed
  // only once.
  scene->statics[0] = scene->level;
  scene->grid = scnCreateGrid(1, 1, 1, 1);
  // The product of the three counts, 2 x 1 x 1, has to equal the length of cellLists, whose two
  // entries are separate blocks.
  scene->cellCount[0] = 2, scene->cellCount[1] = 1, scene->cellCount[2] = 1;
  scene->cellLists = static_cast<void**>(vekCalloc(2, sizeof(void*)));
  scene->cellLists[0] = vekCalloc(1, 4);
  scene->cellLists[1] = vekCalloc(1, 4);
  scnCreateInstProto(scene, Proto("gone"), nullptr);
  ASSERT_TRUE(scnGrowWorkBuffer(scene, 100));
  scnFreeLevel(scene);
  EXPECT_EQ(scene->level, nullptr);
  EXPECT_EQ(scene->grid, nullptr);
  EXPECT_EQ(scene->firstLive, nullptr);
  // The work buffer belongs to the scene rather than to the level and keeps its capacity.
  EXPECT_EQ(scene->work.capacity, 100);
}

}  // namespace
