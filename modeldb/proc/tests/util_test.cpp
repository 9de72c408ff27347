// Model, sequence, spline, texture, material and transform utilities.
#include <cmath>
#include <string>

#include "modeldb/proc/modp.h"
#include "modeldb/proc/tests/proctest.h"
#include "testing/qvtest.h"

using namespace drovak::testing;
using drovak::proctest::add;

namespace {

// Builds small node trees in code and checks the helpers that search, scale, renumber, clean and
// convert them. The trees come from add, animatedModel and spline, and no files are involved.
// Refused calls are checked by their result of 0 or null and, where data could have changed, by
// reading it again. Each test destroys the roots it made, while nodes that a tested function has
// deleted must not be touched again.
class ProcUtil : public ModelTest {};

// The model searches filter on the bits of exState, and this sets the animation bit without
// clearing others.
modOBJECT* animatedModel(modOBJECT* parent, const char* name) {
  modOBJECT* m = add(MOD_MODEL, parent, name);
  m->exState |= MOD_MOD_STX_ANIMATION;
  return m;
}

// Makes a spline node with `keys` keys; 0 gives the empty kind that modpSplEmptyClean removes.
modOBJECT* spline(modOBJECT* parent, int keys) {
  modOBJECT* s = add(MOD_SPLINE, parent);
  modSPLINE* sp = reinterpret_cast<modSPLINE*>(s);
  sp->channel = 'ROTY';
  // The node's present spline is released before the pointer is overwritten, or it would be lost.
  r3dSplDestroy(sp->spline);
  sp->spline = r3dSplCreate(0x111, 0, 0);
  // An ASSERT would not compile here, since it returns without a value and this function returns a
  // node.
  EXPECT_EQ(r3dSplSetKeyCount(sp->spline, keys), 1);
  return s;
}

void expectV(const r3dV& a, float x, float y, float z) {
  EXPECT_NEAR(a.x, x, 1e-5f);
  EXPECT_NEAR(a.y, y, 1e-5f);
  EXPECT_NEAR(a.z, z, 1e-5f);
}

}  // namespace

// The search succeeds only when exactly one model in the tree carries the flag. With two it gives
// null instead of the first one, so a caller never gets an arbitrary pick.
TEST_F(ProcUtil, FindFirstModelNeedsExactlyOne) {
  modOBJECT* root = add(MOD_FOLDER, nullptr);
  modOBJECT* folder = add(MOD_FOLDER, root);
  modOBJECT* car = animatedModel(folder, "car");
  modOBJECT* level = add(MOD_MODEL, root, "level");
  level->exState |= MOD_MOD_STX_NOINIT;
  EXPECT_EQ(modpModFind1stModel(root, MOD_MOD_STX_ANIMATION), car);
  EXPECT_EQ(modpModFind1stModel(root, MOD_MOD_STX_NOINIT), level);
  EXPECT_EQ(modpModFind1stModel(root, 0x100), nullptr);
  // Now car and truck both match, so the answer is no longer unique.
  animatedModel(folder, "truck");
  EXPECT_EQ(modpModFind1stModel(root, MOD_MOD_STX_ANIMATION), nullptr);
  EXPECT_EQ(modpModFind1stModel(nullptr, MOD_MOD_STX_ANIMATION), nullptr);
  modDestroy(root);
}

TEST_F(ProcUtil, FindsWalkOnlyThroughContainersOfModels) {
  modOBJECT* root = add(MOD_EMPTY, nullptr);  // the start is always entered
  modOBJECT* desc = add(MOD_DESCR, root);
  modOBJECT* car = animatedModel(desc, "car");
  modOBJECT* mesh = add(MOD_MESH, root);
  animatedModel(mesh, "hidden");                   // below a mesh: never seen
  modOBJECT* inner = animatedModel(car, "wheel");  // models inside models are seen
  EXPECT_EQ(modpModFindName(root, "car", MOD_MOD_STX_ANIMATION), car);
  EXPECT_EQ(modpModFindName(root, "wheel", MOD_MOD_STX_ANIMATION), inner);
  // Model names are compared with letter case here, unlike the texture names in modpTexFindName.
  EXPECT_EQ(modpModFindName(root, "Car", MOD_MOD_STX_ANIMATION), nullptr);
  EXPECT_EQ(modpModFindName(root, "hidden", MOD_MOD_STX_ANIMATION), nullptr);
  // The name fits but the flag does not; both are required.
  EXPECT_EQ(modpModFindName(root, "car", MOD_MOD_STX_NOINIT), nullptr);
  // The mesh that blocked the walk from root is now the start, and the start is entered whatever
  // its kind.
  EXPECT_STREQ(modpModFind1stModel(mesh, MOD_MOD_STX_ANIMATION)->name, "hidden");
  modDestroy(root);
}

TEST_F(ProcUtil, SetScaleOfAnAnimatedModel) {
  modOBJECT* model = animatedModel(nullptr, "car");
  modOBJECT* mesh = add(MOD_MESH, model, "body", 1);
  modOBJECT* a0 = add(MOD_ANIMATION, mesh, nullptr, 0);
  modOBJECT* a1 = add(MOD_ANIMATION, mesh, nullptr, 1);
  modOBJECT* part = add(MOD_MARKER, mesh, "tip");
  // One unit up from the mesh, so at scale 2 the tip must end at y = 1 * 2 = 2.
  modGetTRS(part)->pos = {0, 1, 0};
  // The scale goes to the mesh and to each of its animations, since an animation carries a scale
  // of its own.
  ASSERT_EQ(modpModSetScale(model, 2.0f), 1);
  expectV(modGetTRS(mesh)->scale, 2, 2, 2);
  expectV(reinterpret_cast<modANIM*>(a0)->scale, 2, 2, 2);
  expectV(reinterpret_cast<modANIM*>(a1)->scale, 2, 2, 2);
  r3dV tip;
  r3dMGetPos(&modGetTRS(part)->world, &tip);
  expectV(tip, 0, 2, 0);  // matrices below the mesh were recomputed

  // A second mesh anywhere in the model: nothing changes.
  modOBJECT* other = add(MOD_MESH, part, "other", 2);
  EXPECT_EQ(modpModSetScale(model, 3.0f), 0);
  // Still 2: the refusal has to come before anything is written.
  expectV(modGetTRS(mesh)->scale, 2, 2, 2);
  modDestroy(other);
  mesh->id = 2;  // the only mesh must have ID 1
  EXPECT_EQ(modpModSetScale(model, 3.0f), 0);
  // The valid ID is restored so that the next refusal has one cause only, the missing animation
  // flag.
  mesh->id = 1;
  model->exState = 0;
  EXPECT_EQ(modpModSetScale(model, 3.0f), 0);
  EXPECT_EQ(modpModSetScale(mesh, 3.0f), 0);
  modDestroy(model);
}

// Sequences and animations belong together by ID: run matches runAnim and nested through 0, jump
// matches jumpAnim through 1. Changing or deleting a sequence must carry its animations along and
// leave the others alone.
TEST_F(ProcUtil, SequenceIndexAndDelete) {
  modOBJECT* model = animatedModel(nullptr, "car");
  modOBJECT* run = add(MOD_SEQUENCE, model, "run", 0);
  modOBJECT* jump = add(MOD_SEQUENCE, model, "jump", 1);
  modOBJECT* mesh = add(MOD_MESH, model, "body", 1);
  modOBJECT* runAnim = add(MOD_ANIMATION, mesh, nullptr, 0);
  modOBJECT* jumpAnim = add(MOD_ANIMATION, mesh, nullptr, 1);
  modOBJECT* nested = add(MOD_ANIMATION, runAnim, nullptr, 0);
  spline(nested, 2);

  // The old ID 0 selects the animations that move to 4, including the one nested below another
  // animation.
  ASSERT_EQ(modpSeqSetIndex(run, 4), 1);
  EXPECT_EQ(run->id, 4);
  EXPECT_EQ(runAnim->id, 4);
  EXPECT_EQ(nested->id, 4);
  EXPECT_EQ(jumpAnim->id, 1);
  // Two animations carry ID 4 now, runAnim and nested, and the result is 2.
  EXPECT_EQ(modpSeqSetName(run, "sprint"), 2);
  EXPECT_STREQ(runAnim->name, "sprint");

  // This frees run, runAnim and, with it, nested and its spline: animations drop from 3 to 1 and
  // splines from 1 to 0. None of these pointers may be used afterwards.
  ASSERT_EQ(modpSeqDelete(run), 1);
  EXPECT_EQ(modGetNObjects(model, MOD_SEQUENCE), 1);
  EXPECT_EQ(modGetNObjects(model, MOD_ANIMATION), 1);
  EXPECT_EQ(modGetNObjects(model, MOD_SPLINE), 0);
  EXPECT_EQ(modFindObject(model, MOD_ANIMATION), jumpAnim);
  EXPECT_EQ(modpSeqSetIndex(mesh, 1), 0);
  EXPECT_EQ(modpSeqDelete(mesh), 0);
  EXPECT_EQ(modpSeqDelete(nullptr), 0);
  // A lone sequence has no animation data to go with it.
  modDetach(jump);
  // Without a parent there is no model to search, so jumpAnim keeps ID 1 although it matched
  // before.
  EXPECT_EQ(modpSeqSetIndex(jump, 7), 1);
  EXPECT_EQ(jump->id, 7);
  EXPECT_EQ(jumpAnim->id, 1);
  // The detached node is outside the model's tree, so this call is what frees it.
  EXPECT_EQ(modpSeqDelete(jump), 1);
  modDestroy(model);
}

TEST_F(ProcUtil, EmptySplinesAreCleaned) {
  modOBJECT* root = add(MOD_FOLDER, nullptr);
  spline(root, 0);
  modOBJECT* kept = spline(root, 2);
  spline(root, 0);
  modOBJECT* anim = add(MOD_ANIMATION, root);
  spline(anim, 0);
  modOBJECT* keptInner = spline(anim, 1);
  modOBJECT* bare = add(MOD_SPLINE, anim);  // no spline at all counts as empty
  r3dSplDestroy(reinterpret_cast<modSPLINE*>(bare)->spline);
  // Cleared so that the node does not keep a pointer to the destroyed spline.
  reinterpret_cast<modSPLINE*>(bare)->spline = nullptr;
  // Two below root, one below anim and the bare one make 4. Nodes are removed while the tree is
  // walked, so the walk must not depend on a node it has just deleted.
  EXPECT_EQ(modpSplEmptyClean(root), 4);
  EXPECT_EQ(modGetNObjects(root, MOD_SPLINE), 2);
  // The first child was an empty spline, so the head of the list must have moved on.
  EXPECT_EQ(root->child, kept);
  EXPECT_EQ(anim->child, keptInner);
  EXPECT_EQ(modpSplEmptyClean(root), 0);
  EXPECT_EQ(modpSplGetType(kept), 0x311);
  modOBJECT* lone = spline(nullptr, 0);
  EXPECT_EQ(modpSplEmptyClean(lone), 0);  // the start itself stays
  modDestroy(lone);
  modDestroy(root);
}

// The name is what follows the last forward slash; backslashes count only if there is no forward
// slash. A path that ends in a slash gives an empty string, not null.
TEST_F(ProcUtil, TextureFileNames) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"maps/grass.pxa", "grass.pxa"},
      {"maps/sub\\grass.pxa", "sub\\grass.pxa"},  // a forward slash decides
      {"c:\\maps\\road.pxa", "road.pxa"},
      {"plain.pxa", "plain.pxa"},
      {"dir/", ""},
  };
  modOBJECT* root = add(MOD_FOLDER, nullptr);
  for (const Case& c : cases) {
    modOBJECT* t = add(MOD_TEXTURE, root);
    reinterpret_cast<modTEXTURE*>(t)->fileName = vekStrDup(c.path);
    EXPECT_STREQ(modpTexExtractName(t), c.name) << c.path;
  }
  modOBJECT* none = add(MOD_TEXTURE, root);
  EXPECT_EQ(modpTexExtractName(none), nullptr);
  EXPECT_EQ(modpTexExtractName(root), nullptr);
  // The third texture, found by its extracted name with letter case ignored.
  EXPECT_EQ(modpTexFindName(root, "ROAD.PXA"), root->child->next->next);
  // The second texture does not compete, because its extracted name is "sub\grass.pxa".
  EXPECT_EQ(modpTexFindName(root, "grass.pxa"), root->child);
  EXPECT_EQ(modpTexFindName(root, "missing.pxa"), nullptr);
  EXPECT_EQ(modpTexFindName(root, nullptr), nullptr);
  modDestroy(root);
}

TEST_F(ProcUtil, ShininessFromExponent) {
  struct Case {
    float exponent;
    int32_t shininess;
  };
  // The value is 15 ln(1 + exponent), cut to a whole number and held within 0 to 100. For 1000 the
  // formula gives about 103.6, so 100 is stored; for -0.5 it gives about -10.4, so 0 is stored.
  const Case cases[] = {
      {0.0f, 0},  {1000.0f, 100}, {10.0f, 35},  // 15 ln 11 = 35.97
      {1.0f, 10},                               // 15 ln 2 = 10.4
      {-0.5f, 0}, {-5.0f, 0},     {NAN, 0},     // no logarithm: no shine
  };
  modOBJECT* root = add(MOD_FOLDER, nullptr);
  for (const Case& c : cases) {
    modOBJECT* m = add(MOD_MATERIAL, root);
    reinterpret_cast<modMATERIAL*>(m)->exponent = c.exponent;
  }
  // All seven materials count, including those that end with 0.
  EXPECT_EQ(modpMatExp2Shin(root), 7);
  modOBJECT* m = root->child;
  for (const Case& c : cases) {
    EXPECT_EQ(reinterpret_cast<modMATERIAL*>(m)->shininess, c.shininess) << c.exponent;
    // The children stand in the order in which they were added, so they pair up with the table.
    m = m->next;
  }
  modDestroy(root);
}

TEST_F(ProcUtil, TransformsOfATree) {
  modOBJECT* parent = add(MOD_MARKER, nullptr);
  modGetTRS(parent)->pos = {10, 0, 0};
  modGetTRS(parent)->scale = {2, 2, 2};
  modOBJECT* child = add(MOD_MARKER, parent);
  modGetTRS(child)->pos = {0, 5, 0};
  modOBJECT* folder = add(MOD_FOLDER, parent);
  modOBJECT* cut = add(MOD_MARKER, folder);  // its parent has no transform
  modGetTRS(cut)->pos = {1, 2, 3};
  modpTRSCalcLTM(parent);
  r3dV p;
  r3dMGetPos(&modGetTRS(child)->world, &p);
  // The parent's scale applies before its position: y = 2 * 5 + 0 = 10, and x = 2 * 0 + 10 = 10.
  expectV(p, 10, 10, 0);
  r3dMGetPos(&modGetTRS(child)->local, &p);
  expectV(p, 0, 5, 0);
  r3dMGetPos(&modGetTRS(cut)->world, &p);
  // The walk passes through the folder, but the parent's transform does not: cut starts afresh
  // from its own position.
  expectV(p, 1, 2, 3);
  EXPECT_EQ(_modpTRSCalcLTM(folder), 0);
  EXPECT_EQ(_modpTRSCalcLTM(nullptr), 0);

  modpTRSIdentity(parent);
  for (modOBJECT* n : {parent, child, cut}) {
    const modTRS* t = modGetTRS(n);
    expectV(t->pos, 0, 0, 0);
    expectV(t->rot, 0, 0, 0);
    expectV(t->scale, 1, 1, 1);
    for (int i = 0; i < 16; ++i) {
      // Compared without a tolerance: a reset has to give the exact identity.
      EXPECT_EQ(t->local.m[i], r3dMIdentity.m[i]);
      EXPECT_EQ(t->world.m[i], r3dMIdentity.m[i]);
    }
  }
  EXPECT_EQ(_modpTRSIdentity(folder), 0);
  modDestroy(parent);
}

// The direction is the Z axis turned by the node's rotation in degrees, with the scale taken out:
// a quarter turn about Y gives X, at scale 1 as at scale 7.
TEST_F(ProcUtil, PositionAndDirection) {
  struct Case {
    r3dV rot;
    r3dV scale;
    r3dV dir;
  };
  const Case cases[] = {
      {{0, 0, 0}, {3, 4, 5}, {0, 0, 1}},  // no rotation: Z whatever the scale
      {{0, 90, 0}, {1, 1, 1}, {1, 0, 0}},  {{0, 90, 0}, {7, 7, 7}, {1, 0, 0}},
      {{90, 0, 0}, {1, 1, 1}, {0, -1, 0}}, {{0, 0, 90}, {1, 1, 1}, {0, 0, 1}},  // about Z the Z axis stays
  };
  for (const Case& c : cases) {
    modOBJECT* m = modCreate(MOD_MARKER);
    modGetTRS(m)->pos = {1, 2, 3};
    modGetTRS(m)->rot = c.rot;
    modGetTRS(m)->scale = c.scale;
    r3dV p, d;
    // No modpTRSCalcLTM call comes first, so the result has to follow from the fields set above.
    ASSERT_EQ(_modpTRSGetPosDir(m, &p, &d), 1);
    expectV(p, 1, 2, 3);
    expectV(d, c.dir.x, c.dir.y, c.dir.z);
    // Either output may be null; the result still tells whether the node has a transform.
    EXPECT_EQ(_modpTRSGetPosDir(m, nullptr, nullptr), 1);
    modDestroy(m);
  }
  modOBJECT* f = modCreate(MOD_FOLDER);
  r3dV p;
  EXPECT_EQ(_modpTRSGetPosDir(f, &p, nullptr), 0);
  modDestroy(f);
}
