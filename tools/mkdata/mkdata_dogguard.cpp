// The demo data module of the beach's dog and guard: their prototypes
// (bodies, body objects, sequences, volumes, the dog's voice), their
// placements and scripts in the level, their pictures and the dog's tuning.
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/mod_kinds2.h"
#include "modeldb/pictures/pxa.h"
#include "race/world/world.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_dogguard.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/mkdata_local.h"

#include "gamelib/vekgdata.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

// ---- state -----------------------------------------------------------------

namespace {

// Colours are 0xAARRGGBB with full alpha. The dog's and guard's base colours serve both the meshes
// and the pictures of the same textures, so changing one here keeps the two in step.
constexpr uint32_t kColourDog = 0xFF806040;       // DOG_TEX_PREFIX: brown
constexpr uint32_t kColourDogCoat = 0xFF202020;   // DOG_TEX_COAT: black
constexpr uint32_t kColourGuard1 = 0xFF506030;    // khaki
constexpr uint32_t kColourGuard2 = 0xFFC09070;    // skin
// The uniform colours go only into pictures; no mesh is built with them.
constexpr uint32_t kColourUniform1 = 0xFF304020;  // dark green
constexpr uint32_t kColourUniform2 = 0xFF403020;

// The body objects' boxes around the dog's origin, in DOG_BODY's order.
constexpr BBOX kDogParts[DOG_BODY_PARTS] = {{-0.14f, 0.0f, 0.16f, -0.08f, 0.2f, 0.22f},
                                            {0.08f, 0.0f, 0.16f, 0.14f, 0.2f, 0.22f},
                                            {-0.14f, 0.0f, -0.22f, -0.08f, 0.2f, -0.16f},
                                            {0.08f, 0.0f, -0.22f, 0.14f, 0.2f, -0.16f},
                                            {-0.08f, 0.25f, 0.22f, 0.08f, 0.4f, 0.38f}};

// ---- internal functions ----------------------------------------------------

modOBJECT* placeInstance(modOBJECT* level, const char* name, const char* proto, const float (&at)[3], float yaw) {
  // The placement refers to its prototype by name, not by pointer, so `proto` must be the exact
  // name the model was created under.
  modOBJECT* n = mkdata::named(MOD_INSTANCE, name, level);
  if (!n) return nullptr;
  mkdata::place(n, {at[0], at[1], at[2]}, yaw);
  std::strncpy(reinterpret_cast<modINSTANCE*>(n)->name1, proto, MOD_TEXT_MAX - 1);
  return n;
}

// `area` is a ground rectangle: x min, z min, x max, z max. The height is fixed at -1 to 3, so
// {-2, 0, 2, 5} becomes the box {-2, -1, 0, 2, 3, 5}.
bool addBoxVolume(modOBJECT* model, const char* name, const float (&area)[4]) {
  auto* v = reinterpret_cast<modVOLUME*>(mkdata::named(MOD_VOLUME, name, model));
  if (!v) return false;
  v->type = MOD_VOL_BOX;
  v->box = {area[0], -1.0f, area[1], area[2], 3.0f, area[3]};
  return true;
}

// A dog: the body and the body objects of its coat's base texture, the run
// swinging the paws.
modOBJECT* makeDog(modOBJECT* root) {
  using namespace mkdata;
  // The textures go in before the meshes, which pick theirs by index: 'BAS1' 0 is DOG_TEX_PREFIX,
  // the first in the list. On a later failure null is returned and the nodes made so far are not
  // removed here.
  modOBJECT* m = named(MOD_MODEL, DEMO_PROTO_DOG, root);
  if (!m || !addTextures(m, {DOG_TEX_PREFIX, DOG_TEX_COAT})) return nullptr;
  m->exState |= MOD_MOD_STX_ANIMATION;
  vekStrCopy(reinterpret_cast<modMODEL*>(m)->className, MOD_TEXT_MAX, DEMO_DOG_CLASS);
  const char* seqs[DOG_ANIMS] = {DOG_SEQ_RUN, DOG_SEQ_STAND, DOG_SEQ_ATTACK};
  // The loop index is also the sequence's number, so the order of `seqs` fixes which number each
  // animation gets.
  for (int32_t i = 0; i < DOG_ANIMS; ++i)
    if (!makeSequence(m, i, seqs[i], 25, 25, true)) return nullptr;
  modOBJECT* body =
      makeMesh(boxSpec("DogBody", 0, {-0.1f, 0.15f, -0.25f, 0.1f, 0.3f, 0.25f}, kColourDog, {{'BAS1', 0}}), m);
  if (!body) return nullptr;
  // Index 0 belongs to the body, so the parts take i + 1. They hang below the body with no offset
  // of their own, since kDogParts is already given around the dog's origin.
  for (int32_t i = 0; i < DOG_BODY_PARTS; ++i) {
    modOBJECT* part = makeMesh(boxSpec(DOG_BODY[i], i + 1, kDogParts[i], kColourDog, {{'BAS1', 0}}), body);
    if (!part) return nullptr;
  }
  if (!addBoxVolume(m, DOG_VOLUME, DEMO_DOG_ATTACK)) return nullptr;
  // The sounds are created below the channel, not the model, so the channel has to exist first.
  modOBJECT* voice = named(MOD_SNDCHANNEL, DEMO_DOG_CHANNEL, m);
  if (!voice) return nullptr;
  vekStrCopy(reinterpret_cast<modSNDCHANNEL*>(voice)->name, MOD_TEXT_MAX, DEMO_DOG_CHANNEL);
  if (!named(MOD_SOUND, DEMO_DOG_GROWL, voice) || !named(MOD_SOUND, DEMO_DOG_YELP, voice)) return nullptr;
  return m;
}

// A guard: a body in the base textures' two parts, the kick swinging a leg.
modOBJECT* makeGuard(modOBJECT* root) {
  using namespace mkdata;
  modOBJECT* m = named(MOD_MODEL, DEMO_PROTO_GUARD, root);
  // Order matters here too: body and leg use entry 0, the head entry 1. The uniform textures at 2
  // and 3 are used by no mesh.
  if (!m || !addTextures(m, {DEMO_GUARD_TEX_1, DEMO_GUARD_TEX_2, GUARD_TEX_UNIFORM_1, GUARD_TEX_UNIFORM_2}))
    return nullptr;
  m->exState |= MOD_MOD_STX_ANIMATION;
  // At 25 frames a second, 25 frames last one second and 12 last 0.48 seconds.
  vekStrCopy(reinterpret_cast<modMODEL*>(m)->className, MOD_TEXT_MAX, DEMO_GUARD_CLASS);
  // The kick a second long, the shot half a second (once), the stand looped.
  if (!makeSequence(m, 0, GUARD_SEQ_KICK, 25, 25, true) || !makeSequence(m, 1, GUARD_SEQ_SHOOT, 25, 12, false) ||
      !makeSequence(m, 2, GUARD_SEQ_STAND, 25, 25, true))
    return nullptr;
  modOBJECT* body =
      makeMesh(boxSpec("GuardBody", 0, {-0.2f, 0.0f, -0.12f, 0.2f, 1.4f, 0.12f}, kColourGuard1, {{'BAS1', 0}}), m);
  modOBJECT* head =
      makeMesh(boxSpec("GuardHead", 1, {-0.1f, 1.4f, -0.1f, 0.1f, 1.65f, 0.1f}, kColourGuard2, {{'BAS1', 1}}), m);
  modOBJECT* leg = makeMesh(
      boxSpec("GuardLeg", 2, {-0.06f, -0.7f, -0.06f, 0.06f, 0.0f, 0.06f}, kColourGuard1, {{'BAS1', 0}}), body);
  if (!body || !head || !leg) return nullptr;
  // The leg's box runs from -0.7 to 0 in y, so its origin is the hip. Raised by 0.7, the foot
  // stands at 0, and the turn below swings the leg about the hip, not about its middle.
  modGetTRS(leg)->pos = {0.1f, 0.7f, 0.0f};
  // Sequence 0 is the kick made above; the leg turns from 0 to -60 about x in it.
  if (!makeTurn(leg, 0, 'ROTX', 0, -60, 1.0f)) return nullptr;
  if (!addBoxVolume(m, GUARD_VOLUME_VISIBILITY, DEMO_GUARD_SEEN) ||
      !addBoxVolume(m, GUARD_VOLUME_GUARD, DEMO_GUARD_HOLD))
    return nullptr;
  return m;
}

bool writeTuning(const std::string& dir, const char* section) {
  return mkdata::writeSliderSection(dir, section, DEMO_DOG, std::size(DEMO_DOG), 1000, "");
}

}  // namespace

// ---- public functions ------------------------------------------------------

namespace mkdata {

// Needs the level model to be under `root` already. It changes only the tree in memory, and the
// prototypes go below `root` while the placements go into the level.
bool addDogAndGuard(modOBJECT* root) {
  modOBJECT* level = root ? modFindName(root, DEMO_LEVEL_MODEL, MOD_MODEL, 0) : nullptr;
  if (!level || !makeDog(root) || !makeGuard(root)) return false;
  // Both placements get the same script text, each in a node of its own, so the clothes key can be
  // changed for one without the other.
  const std::string dress = "Section Keys \"" PEOP_PATH_SECTION "\"\n  " PEOP_PATH_KEY_CLOTHES " (Int) = 1\nEnd\n";
  modOBJECT* dog = placeInstance(level, DEMO_DOG_PLACEMENT, DEMO_PROTO_DOG, DEMO_DOG_HOME, 90.0f);
  modOBJECT* guard = placeInstance(level, DEMO_GUARD_PLACEMENT, DEMO_PROTO_GUARD, DEMO_GUARD_POST, 180.0f);
  // The null checks come first, so no script is made for a missing placement.
  return dog && guard && makeScript("DogCoat", dress, dog) && makeScript("GuardUniform", dress, guard);
}

// Stops at the first failure and leaves the files already written in place.
bool writeDogAndGuard(const std::string& out) {
  const std::string textures = join(out, DEMO_TEXTURE_DIR);
  const std::string settings = join(out, DEMO_SLIDER_DIR);
  if (!makeFolder(textures) || !makeFolder(settings)) return false;
  const struct {
    const char* name;
    uint32_t colour;
  } pictures[] = {{DOG_TEX_PREFIX, kColourDog},           {DOG_TEX_COAT, kColourDogCoat},
                  {DEMO_GUARD_TEX_1, kColourGuard1},      {DEMO_GUARD_TEX_2, kColourGuard2},
                  {GUARD_TEX_UNIFORM_1, kColourUniform1}, {GUARD_TEX_UNIFORM_2, kColourUniform2}};
  // One flat colour fills each picture, so 8 texels a side are enough.
  for (const auto& p : pictures)
    if (!writePicture(textures, p.name, makePicture(PXA_FMT_ARGB8888, 8, flatPaint(p.colour)))) return false;
  return writeTuning(settings, DOG_SECTION);
}

}  // namespace mkdata
