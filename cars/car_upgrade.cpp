// The upgrades a car model shows: the resonator and booster parts of the
// chosen levels, the tyre texture and width of the tyre level and the skin,
// on the car itself, its detail levels or a menu preview; and the exhaust
// point of the visible resonator. Levels are checked before any use, as they
// may come from set-up records or path files.
#include "cars/car_local.h"

#include "core/framework/vek.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"

#include <strings.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// ---- state -----------------------------------------------------------------

namespace {

// Each of these three masks goes to a different flag word of a part, all set together in markPart,
// so they are not interchangeable.
constexpr uint32_t EX_UPGRADE_PART = CAR_ENV_UPGRADES;
constexpr uint32_t STATE_UPGRADE_PART = CAR_ENV_OBJECT;
constexpr uint32_t RENDER_UPGRADE_PART = CAR_ENV_RENDER | 0x100;
// Target z scale of a wheel by tyre level: level 0 narrows it to 0.95, level 3 widens it to 1.35.
constexpr float kTireFactor[CAR_UPGRADE_LEVELS] = {0.95f, 1.07f, 1.25f, 1.35f};
// Returned by carTireFactor for a level outside 0..3. carSetupUpgrades rejects such a level before
// scaleTires could use this value.
constexpr float kNoTireFactor = 100.0f;

// Search prefixes per car type. "tire3" also matches "tire3_1" to "tire3_4", so a model that
// already wears one level's texture can be switched to another.
const char* const kTireBase[CAR_TYPE_COUNT] = {"tire3", "tire2", "tire3"};
const char* const kTireTextures[CAR_TYPE_COUNT][CAR_UPGRADE_LEVELS] = {
    {"tire3_1", "tire3_2", "tire3_3", "tire3_4"},
    {"tire2_1", "tire2_2", "tire2_3", "tire2_4"},
    {"tire3_1", "tire3_2", "tire3_3", "tire3_4"}};
// The node names do not follow the upgrade names: resonators are the "booster_" nodes, boosters
// the "compressor_" nodes below.
const char* const kResonators[CAR_UPGRADE_LEVELS] = {"booster_1", "booster_2", "booster_3", "booster_4"};
const char* const kBoosters[CAR_UPGRADE_LEVELS] = {"compressor_1", "compressor_2", "compressor_3", "compressor_4"};
const char* const kEnds[CAR_UPGRADE_LEVELS] = {"booster_1_end", "booster_2_end", "booster_3_end", "booster_4_end"};
// Front, rear, then middle, so a four-wheeled type uses just the first four entries.
const char* const kWheels[CAR_MAX_WHEELS] = {"WHEEL_FRONT_LEFT", "WHEEL_FRONT_RIGHT", "WHEEL_REAR_LEFT",
                                             "WHEEL_REAR_RIGHT", "WHEEL_MIDDLE_LEFT", "WHEEL_MIDDLE_RIGHT"};

// ---- internal functions ----------------------------------------------------

bool validLevel(int32_t level) { return static_cast<uint32_t>(level) < static_cast<uint32_t>(CAR_UPGRADE_LEVELS); }

int32_t wheelCountOf(int32_t type) { return type == carTYPE_HUMMER ? 6 : 4; }

objINSTANCE* findPart(objINSTANCE* tree, const char* name) {
  objINSTANCE* o = objFindName(tree, name);
  if (!o) {
    vekError("Car: ani object not found (see next line)\n");
    vekError("%s\n", name);
  }
  return o;
}

void markPart(objINSTANCE* part) {
  objSetExFlagsTree(part, EX_UPGRADE_PART);
  objSetFlagsTree(part, STATE_UPGRADE_PART);
  objSetRenderFlagsTree(part, RENDER_UPGRADE_PART);
}

// Fills the slot with the nodes, exhaust data and tyre textures of all four levels, not only the
// chosen one. It stops with 0 at the first missing item, leaving the slot partly filled. A later
// call with the same slot overwrites what an earlier one stored.
int32_t initUpgrades(scnINSTANCE* object, int32_t type, carUPGRADE_SLOT* slot) {
  if (type < 0 || type >= CAR_TYPE_COUNT) {
    vekError("Car: wrong number of type car\n");
    return 0;
  }
  objINSTANCE* tree = object->tree;
  for (int32_t n = 0; n < CAR_UPGRADE_LEVELS; ++n) {
    if (!(slot->resonatorParts[n] = findPart(tree, kResonators[n]))) return 0;
    markPart(slot->resonatorParts[n]);
    if (!(slot->boosterParts[n] = findPart(tree, kBoosters[n]))) return 0;
    markPart(slot->boosterParts[n]);
    objINSTANCE* end = findPart(tree, kEnds[n]);
    if (!(slot->exhaustEnds[n] = end)) return 0;
    // The world position, the axis and invPlacement are read just below, so the object's matrices
    // must be current first.
    scnUpdate(object, SCND_MATRICES | SCND_INVERSE);
    r3dV world;
    objGetWorldPos(end, &world);
    // The exhaust point is kept in the object's own frame, so it stays valid while the car moves;
    // carGetExhaustPoint applies a placement again.
    r3dMTransformPoint(&world, &slot->exhaustPoints[n], &object->invPlacement);
    r3dV axis;
    objGetWorldAxisZ(end, &axis);
    const float len = r3dVLength(&axis);
    // A scaled node gives an axis that is not of unit length; length 2 is brought back to 1. A
    // length under 1e-6 has no usable direction and is left alone.
    if (len >= 1e-6f && std::fabs(len - 1.0f) >= 1e-6f) r3dVNormalize(&axis);
    r3dMTransformDir(&axis, &slot->exhaustDirs[n], &object->invPlacement);
    if (!(slot->tireTextures[n] = txmFind(kTireTextures[type][n]))) {
      vekError("Car: texture for tires (see next line)\n");
      vekError("%s\n", kTireTextures[type][n]);
      return 0;
    }
  }
  return 1;
}

// Every face texture of the tree (hidden nodes too) whose name starts with prefix.
struct Replace {
  const char* prefix;
  size_t length;
  txmTEXTURE* texture;
};
// Handles the node's own faces, then hands itself to objForAllChild to go down the tree, with the
// same Replace record passed along as user.
int replaceInNode(objINSTANCE* node, void* user) {
  const auto* r = static_cast<const Replace*>(user);
  for (int32_t f = 0; f < node->faceCount; ++f) {
    objFACE& face = node->faces[f];
    if (!face.textures) continue;
    for (int32_t l = 0; l < face.layerCount; ++l)
      if (face.textures[l] && strncasecmp(face.textures[l]->name, r->prefix, r->length) == 0)
        face.textures[l] = r->texture;
  }
  objForAllChild(node, replaceInNode, user);
  return 1;
}
// A null tree or texture changes nothing, so callers may pass a texture that was not found.
void replaceTextures(objINSTANCE* tree, const char* prefix, txmTEXTURE* texture) {
  if (!tree || !texture) return;
  Replace r = {prefix, std::strlen(prefix), texture};
  replaceInNode(tree, &r);
}

void applyUpgrades(int32_t skin, int32_t lod, carCAR_DATA* car, scnINSTANCE* object, int32_t type,
                   const carUPGRADE_SLOT* slot) {
  // Visits every level, not just the chosen one, so that the parts of a previous choice are hidden
  // again.
  for (int32_t n = 0; n < CAR_UPGRADE_LEVELS; ++n) {
    // Detail levels 1 and 2 show no upgrade parts at all; level 0 and the car itself (-1) show one
    // booster and one resonator.
    const bool lowDetail = lod == 1 || lod == 2;
    const bool showBooster = n == slot->booster && !lowDetail;
    const bool showResonator = n == slot->resonator && !lowDetail;
    if (showBooster) slot->boosterParts[n]->flags &= ~OBJ_NO_RENDER;
    else slot->boosterParts[n]->flags |= OBJ_NO_RENDER;
    if (showResonator) slot->resonatorParts[n]->flags &= ~OBJ_NO_RENDER;
    else slot->resonatorParts[n]->flags |= OBJ_NO_RENDER;
    if (n == slot->tire) replaceTextures(object->tree, kTireBase[type], slot->tireTextures[n]);
  }
  txmTEXTURE* first = nullptr;
  txmTEXTURE* second = nullptr;
  // Without skin textures the parts and tyres set above stay applied, and the old skin remains.
  if (!gmUI().findSkinTextures(type, skin, &first, &second)) return;
  replaceTextures(object->tree, "car_askin", first);
  if (second) replaceTextures(object->tree, "car_bskin", second);
  if (car) {
    car->skinTextures[0] = first;
    car->skinTextures[1] = second;
  }
}

void scaleTires(scnINSTANCE* object, int32_t type, int32_t tire) {
  objINSTANCE* wheels[CAR_MAX_WHEELS];
  const int32_t count = wheelCountOf(type);
  // All wheels are looked up before any is scaled, so a missing node leaves the whole set
  // untouched.
  for (int32_t i = 0; i < count; ++i)
    if (!(wheels[i] = objFindName(object->tree, kWheels[i]))) return;
  const float f = carTireFactor(tire);
  for (int32_t i = 0; i < count; ++i) {
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    r3dMGetScale(&wheels[i]->local, &sx, &sy, &sz);
    // Dividing by the present scale makes f the result rather than a further factor: from 0.95 to
    // level 3 the step is 1.35 / 0.95, about 1.42, and repeating the call does not widen the wheel
    // again. The range check keeps a near-zero scale out of the division.
    if (sz > 0.1f && sz < 10.0f) r3dMScale(&wheels[i]->local, 1.0f, 1.0f, f / sz, R3D_LOCAL);
  }
}

}  // namespace

// ---- internal functions of the module --------------------------------------

int32_t carSetupAllUpgrades(carCAR_DATA* car, int32_t resonator, int32_t booster, int32_t tire, int32_t skin) {
  // Every call writes the same slot of the car, so the detail levels go first and the car itself
  // last: the slot then ends with the car's own parts and exhaust points.
  for (int32_t lod = 0; lod < CAR_LOD_COUNT; ++lod)
    if (!carSetupUpgrades(0, lod, car->gameObject, car->lodInst[lod], car->type, resonator, booster, tire, skin))
      return 0;
  return carSetupUpgrades(0, -1, car->gameObject, car->gameObject, car->type, resonator, booster, tire, skin);
}

// ---- public functions ------------------------------------------------------

int32_t carUpgradeNames(int32_t type, const char** names, int32_t max) {
  if (type < 0 || type >= CAR_TYPE_COUNT) return 0;
  int32_t n = 0;
  // Up to 12 names in list order; with max 5 the caller gets the four resonators and the first
  // booster.
  for (const char* const* list : {kResonators, kBoosters, kEnds})
    for (int32_t i = 0; i < CAR_UPGRADE_LEVELS && n < max; ++i) names[n++] = list[i];
  return n;
}

int32_t carTireTextureNames(int32_t type, const char** names, int32_t max) {
  if (type < 0 || type >= CAR_TYPE_COUNT) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < CAR_UPGRADE_LEVELS && n < max; ++i) names[n++] = kTireTextures[type][i];
  return n;
}

int32_t carValidUpgrades(int32_t resonator, int32_t booster, int32_t tire, int32_t skin) {
  return validLevel(resonator) && validLevel(booster) && validLevel(tire) && validLevel(skin) ? 1 : 0;
}

float carTireFactor(int32_t tire) { return validLevel(tire) ? kTireFactor[tire] : kNoTireFactor; }

// An object without car data counts as tyre level 0, and a type out of range reads the slot of
// type 0.
float carGetTireFactor(scnINSTANCE* object) {
  const carCAR_DATA* car = carOf(object);
  if (!car) return kTireFactor[0];
  const int32_t type = car->type >= 0 && car->type < CAR_TYPE_COUNT ? car->type : 0;
  return carTireFactor(car->upgrades[type].tire);
}

// Null entries are skipped. The value is passed on as it is, not divided by the present scale as
// in scaleTires.
void carScaleWheels(int32_t count, objINSTANCE** objects, float value, int32_t mode) {
  for (int32_t i = 0; i < count; ++i)
    if (objects[i]) r3dMScale(&objects[i]->local, 1.0f, 1.0f, value, mode);
}

// carObject supplies the car data and its slot, while object is the model that gets changed; for a
// detail level the two differ.
int32_t carSetupUpgrades(int32_t scale, int32_t lod, scnINSTANCE* carObject, scnINSTANCE* object, int32_t type,
                         int32_t resonator, int32_t booster, int32_t tire, int32_t skin) {
  if (type < 0 || type >= CAR_TYPE_COUNT) {
    vekError("Car: wrong type of car model\n");
    return 0;
  }
  if (!carObject || !object || !object->tree) {
    vekError("Car: wrong input data\n");
    return 0;
  }
  carCAR_DATA* car = carOf(carObject);
  if (car) car->type = type;
  if (!validLevel(resonator)) {
    vekError("Car: wrong resonator number\n");
    return 0;
  }
  if (!validLevel(booster)) {
    vekError("Car: wrong booster number\n");
    return 0;
  }
  if (!validLevel(tire)) {
    vekError("Car: wrong tire number\n");
    return 0;
  }
  // A model without car data, such as a preview, works on a slot that is dropped on return; the
  // changes to the model remain.
  carUPGRADE_SLOT temporary = {};
  carUPGRADE_SLOT* slot = car ? &car->upgrades[type] : &temporary;
  if (!initUpgrades(object, type, slot)) {
    vekError("Car: _carInitUpgrades returns FALSE\n");
    return 0;
  }
  // Stored before applyUpgrades, which reads the booster, resonator and tyre levels from the slot.
  slot->resonator = resonator;
  slot->booster = booster;
  slot->tire = tire;
  slot->skin = skin;
  applyUpgrades(skin, lod, car, object, type, slot);
  if (scale) scaleTires(object, type, tire);
  return 1;
}

// Gives the exhaust of the fitted resonator, moved from the car's frame by the placement of scene.
// Either output may be null. On 0 both are left unwritten, which happens without car data, without
// scene, or when the car's lod is not -1.
int32_t carGetExhaustPoint(scnINSTANCE* object, scnINSTANCE* scene, int32_t, r3dV* point, r3dV* dir) {
  const carCAR_DATA* car = carOf(object);
  if (!car || car->lod != -1 || !scene) return 0;
  const carUPGRADE_SLOT& slot = car->upgrades[car->type >= 0 && car->type < CAR_TYPE_COUNT ? car->type : 0];
  const int32_t n = validLevel(slot.resonator) ? slot.resonator : 0;
  if (point) r3dMTransformPoint(&slot.exhaustPoints[n], point, &scene->placement);
  if (dir) r3dMTransformDir(&slot.exhaustDirs[n], dir, &scene->placement);
  return 1;
}
