// Automatic names of the kinds, the sequence naming helper and the spline
// kind of each channel.
#include <string>

#include "modeldb/kinds/tests/kindtest.h"

using namespace drovak::testing;
using namespace drovak::kindtest;

namespace {

class KindNames : public ModelTest {};

// Builds one node for a test. A node given a parent is freed with that tree, while one made with a
// null parent must be passed to modDestroy by the test itself. Without a name the node keeps
// whatever modCreate gave it.
modOBJECT* make(uint32_t code, modOBJECT* parent, int32_t id = 0, const char* name = nullptr) {
  modOBJECT* n = modCreate(code);
  n->id = id;
  if (name) vekStrCopy(n->name, MOD_NAME_MAX, name);
  if (parent) modAttach(n, parent);
  return n;
}

// Sends the message straight to the kind's callback, so the result can be checked along with the
// name. A result of 0 doesn't mean the name is untouched: an unknown spline channel returns 0 and
// still rewrites it.
int32_t restore(modOBJECT* n) { return _modCallCBFunc(nullptr, n, MOD_MSG_RESTORE_NAME, 0); }

TEST_F(KindNames, AnimationTakesTheNameOfItsSequence) {
  struct Case {
    uint32_t owner;  // 0: no owner
    bool seqDirect;  // the sequence is a direct child of the owner (else one level deeper)
    int32_t seqId;
    const char* name;
    int32_t result;
    const char* warning;
  };
  // The animation made below has id 3. A sequence with id 4 doesn't match, and one inside a folder
  // isn't searched, so both cases keep "old" and warn. With no model or dynamic above, the name is
  // built from the id instead, 3 giving "ANI003", even though a matching sequence is near.
  const Case cases[] = {
      {MOD_MODEL, true, 3, "jump", 1, nullptr},
      {MOD_DYNAMIC, true, 3, "jump", 1, nullptr},
      {MOD_MODEL, true, 4, "old", 0, "Can't restore name for object ANIM (sequence #3 not found)"},
      {MOD_MODEL, false, 3, "old", 0, "Can't restore name for object ANIM (sequence #3 not found)"},
      {0, true, 3, "ANI003", 1, nullptr},
  };
  for (const Case& c : cases) {
    // The report list outlives a case, so a warning left from the one before would spoil the check
    // for none.
    reports.warnings.clear();
    modOBJECT* root = make(c.owner ? c.owner : MOD_FOLDER, nullptr);
    modOBJECT* holder = c.seqDirect ? root : make(MOD_FOLDER, root);
    make(MOD_SEQUENCE, holder, c.seqId, "jump");
    // The instance puts the animation one level below the root, so the owner has to be found
    // further up than the direct parent.
    modOBJECT* part = make(MOD_INSTANCE, root);
    modOBJECT* anim = make(MOD_ANIMATION, part, 3, "old");
    EXPECT_EQ(restore(anim), c.result);
    EXPECT_STREQ(anim->name, c.name);
    // Where no warning is expected, the common beginning of the messages is looked up and must not
    // be found.
    EXPECT_EQ(reports.warning(c.warning ? c.warning : "Can't restore"), c.warning != nullptr);
    modDestroy(root);
  }
}

TEST_F(KindNames, AnimationNamesComeBackAfterLoadWhereverTheSequenceLies) {
  modOBJECT* model = make(MOD_MODEL, nullptr);
  // The animation is attached before its sequence, so the name can't depend on the sequence having
  // been loaded first.
  modOBJECT* anim = make(MOD_ANIMATION, model, 1, "walk");
  make(MOD_SEQUENCE, model, 1, "walk");  // after the animation in the file
  modOBJECT* back = roundTrip(model);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(modFindObject(back, MOD_ANIMATION)->name, "walk");
  EXPECT_EQ(anim->state & MOD_ST_AUTONAME, MOD_ST_AUTONAME);
  modDestroy(back);
  modDestroy(model);
}

TEST_F(KindNames, SplineNamesFromRegisteredKeys) {
  // The application names the channels it knows.
  ASSERT_TRUE(_modRegAddKey(MOD_SPLINE, "Name 0x524F5459", "Rotation Y"));
  // The lower-case "name" still has to match, so the key lookup ignores case. The number is the
  // channel code with its first letter in the highest byte: 'TREV' is 54 52 45 56.
  ASSERT_TRUE(_modRegAddKey(MOD_SPLINE, "name 0x54524556", "Events"));
  struct Case {
    uint32_t channel;
    const char* name;
    int32_t result;
  };
  const Case cases[] = {{'ROTY', "Rotation Y", 1},
                        {'TREV', "Events", 1},
                        {'ROTX', "Unknown spline: Name 0x524F5458", 0},
                        {0, "Unknown spline: Name 0x00000000", 0}};
  for (const Case& c : cases) {
    modOBJECT* s = make(MOD_SPLINE, nullptr);
    as<modSPLINE>(s)->channel = c.channel;
    EXPECT_EQ(restore(s), c.result);
    EXPECT_STREQ(s->name, c.name);
    modDestroy(s);
  }
}

TEST_F(KindNames, SplineKindOfEachChannel) {
  struct Case {
    uint32_t channel;
    int32_t kind;
  };
  // The kind follows from the channel code alone, and a code that isn't known gives 0, as do a
  // null pointer and a node of another kind below.
  const Case cases[] = {{'ROTY', R3D_SPL_HERMITE}, {'TRNZ', R3D_SPL_HERMITE},
                        {'CROL', R3D_SPL_HERMITE}, {'LTIM', R3D_SPL_HERMITE},
                        {'POST', R3D_SPL_BEZIER3}, {'CPOY', R3D_SPL_BEZIER3},
                        {'SCLT', R3D_SPL_BEZIER3}, {'TREV', R3D_SPL_STEP},
                        {'NODV', R3D_SPL_STEP},    {'XXXX', 0}};
  for (const Case& c : cases) {
    modOBJECT* s = make(MOD_SPLINE, nullptr);
    as<modSPLINE>(s)->channel = c.channel;
    EXPECT_EQ(modpSplGetType(s), c.kind) << std::hex << c.channel;
    modDestroy(s);
  }
  EXPECT_EQ(modpSplGetType(nullptr), 0);
  modOBJECT* cam = make(MOD_CAMERA, nullptr);
  EXPECT_EQ(modpSplGetType(cam), 0);
  modDestroy(cam);
}

TEST_F(KindNames, SequenceNameReachesTheAnimationsOfItsModel) {
  modOBJECT* model = make(MOD_MODEL, nullptr);
  // modpSeqSetName needs this flag on the model; without it the call returns -1 and renames
  // nothing, as the next test shows.
  model->exState = MOD_MOD_STX_ANIMATION;
  modOBJECT* seq = make(MOD_SEQUENCE, model, 1, "old");
  modOBJECT* a1 = make(MOD_ANIMATION, model, 1, "a");
  modOBJECT* part = make(MOD_INSTANCE, model);
  modOBJECT* a2 = make(MOD_ANIMATION, part, 1, "b");
  modOBJECT* other = make(MOD_ANIMATION, part, 2, "c");
  // The result counts the renamed animations, not the sequence: a1 and the deeper a2 share id 1,
  // while id 2 is passed over.
  EXPECT_EQ(modpSeqSetName(seq, "roll"), 2);
  EXPECT_STREQ(seq->name, "roll");
  EXPECT_STREQ(a1->name, "roll");
  EXPECT_STREQ(a2->name, "roll");
  EXPECT_STREQ(other->name, "c");
  // modSetName goes through the same helper.
  modSetName(seq, std::string(80, 'n').c_str());
  // Names are cut to 63 characters, and the cut name reaches the animations too.
  EXPECT_EQ(std::string(a2->name), std::string(63, 'n'));
  EXPECT_EQ(modpSeqSetName(a1, "x"), -1);
  modDestroy(model);
}

TEST_F(KindNames, SequenceOutsideAnAnimatedModelStillTakesItsName) {
  modOBJECT* model = make(MOD_MODEL, nullptr);
  modOBJECT* seq = make(MOD_SEQUENCE, model, 1, "old");
  modOBJECT* anim = make(MOD_ANIMATION, model, 1, "a");
  EXPECT_EQ(modpSeqSetName(seq, "roll"), -1);
  EXPECT_STREQ(seq->name, "old");
  // When the helper refuses, modSetName still names the sequence itself but leaves the animation
  // with the same id alone.
  modSetName(seq, "roll");
  EXPECT_STREQ(seq->name, "roll");
  EXPECT_STREQ(anim->name, "a");
  modDestroy(model);
  modOBJECT* lone = make(MOD_SEQUENCE, nullptr);
  modSetName(lone, "lone");
  EXPECT_STREQ(lone->name, "lone");
  modDestroy(lone);
}

TEST_F(KindNames, FixedAutomaticNames) {
  modOBJECT* cnst = make(MOD_CONSTRAINT, nullptr, 0, "x");
  EXPECT_EQ(restore(cnst), 1);
  EXPECT_STREQ(cnst->name, "Constraint");
  modOBJECT* desc = make(MOD_DESCR, nullptr);
  EXPECT_EQ(restore(desc), 1);
  EXPECT_STREQ(desc->name, "Unknown scene type");
  // An "App" key replaces the fallback text as the source of the name, cut to 63 characters like
  // other names.
  modAddKey(desc, "App", std::string(70, 'a').c_str());
  restore(desc);
  EXPECT_EQ(std::string(desc->name), std::string(63, 'a'));
  // A camera has no automatic name, so the message returns 0 and the given name stays.
  modOBJECT* cam = make(MOD_CAMERA, nullptr, 0, "keep");
  EXPECT_EQ(restore(cam), 0);
  EXPECT_STREQ(cam->name, "keep");
  for (modOBJECT* n : {cnst, desc, cam}) modDestroy(n);
}

}  // namespace
