// The running gear of a car model, found by name once: wheels, steered
// supports, axles, suspension arms and springs of the car's own tree and of
// its detail levels 0 and 1, with their bind poses, the wheels' rest points
// and the type-0 springs' rest lengths and anchors. The per-frame motion
// starts from these records. The object names are the only contract with
// the models (the demo data's contract lists them through carPartNames).
#include "cars/car_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"

#include <cmath>
#include <cstring>
#include <iterator>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t kAnimLevels = 3;  // levels -1, 0 and 1; level 2 is never animated

const char* const kWheels[CAR_MAX_WHEELS] = {"WHEEL_FRONT_LEFT", "WHEEL_FRONT_RIGHT", "WHEEL_REAR_LEFT",
                                             "WHEEL_REAR_RIGHT", "WHEEL_MIDDLE_LEFT", "WHEEL_MIDDLE_RIGHT"};
const char* const kSupports[2] = {"AXLE_FRONT_LEFT_SUPPORT", "AXLE_FRONT_RIGHT_SUPPORT"};
const char* const kAxles[CAR_ANIM_MAX_AXLES] = {"FRONT_AXLE", "REAR_AXLE", "MIDDLE_AXLE"};
const char* const kArms[CAR_ANIM_MAX_ARMS] = {
    "AXLE_FRONT_LEFT_UP",    "AXLE_FRONT_LEFT_DOWN",   "AXLE_FRONT_LEFT_WHEEL", "AXLE_FRONT_RIGHT_UP",
    "AXLE_FRONT_RIGHT_DOWN", "AXLE_FRONT_RIGHT_WHEEL", "AXLE_REAR_LEFT_UP",     "AXLE_REAR_LEFT_DOWN",
    "AXLE_REAR_LEFT_WHEEL",  "AXLE_REAR_RIGHT_UP",     "AXLE_REAR_RIGHT_DOWN",  "AXLE_REAR_RIGHT_WHEEL"};
// Type 0: rear springs hang on the rear axle (1), front springs on the front axle (0).
const char* const kSprings0[8] = {"SPRING_REAR_1",  "SPRING_REAR_2",  "SPRING_REAR_3",  "SPRING_REAR_4",
                                  "SPRING_FRONT_1", "SPRING_FRONT_2", "SPRING_FRONT_3", "SPRING_FRONT_4"};
const char* const kSprings1[8] = {"Spring1_1", "Spring1_2", "Spring2_1", "Spring2_2",
                                  "Spring3_1", "Spring3_2", "Spring4_1", "Spring4_2"};
const char* const kSprings2[12] = {"Spring1_1", "Spring1_2", "Spring3_1", "Spring3_2", "Spring4_1", "Spring4_2",
                                   "Spring6_1", "Spring6_2", "Spring2_1", "Spring2_2", "Spring5_1", "Spring5_2"};
const char* const kCreateFail[CAR_TYPE_COUNT] = {"CAR: _carCreateAniProc1 return FALSE\n",
                                                 "_carCreateAniProc2 return FALSE\n",
                                                 "_carCreateAniProc3 returns FALSE\n"};

// ---- internal functions ----------------------------------------------------

scnINSTANCE* treeOf(carCAR_DATA* car, int32_t level) { return level < 0 ? car->gameObject : car->lodInst[level]; }

bool find(objINSTANCE* tree, int32_t type, const char* name, carANIM_PART* out) {
  out->object = objFindNamePrefix(tree, name);
  if (out->object) return true;
  vekError(type == carTYPE_OVERKILL ? "CAR: can't find object %s for proc ani\n"
                                    : "CAR: object %s for proc ani not found\n",
           name);
  return false;
}

bool findList(objINSTANCE* tree, int32_t type, const char* const* names, int32_t count, carANIM_PART* out) {
  for (int32_t i = 0; i < count; ++i)
    if (!find(tree, type, names[i], &out[i])) return false;
  return true;
}

// Each wheel's world position in the frame of the tree's scene object.
void restPoints(scnINSTANCE* object, carPART_ANIM* a) {
  scnUpdate(object, SCND_MATRICES | SCND_INVERSE);
  for (int32_t w = 0; w < a->wheelCount; ++w) {
    r3dV world;
    objGetWorldPos(a->wheels[w].object, &world);
    r3dMTransformPoint(&world, &a->restPoints[w], &object->invPlacement);
  }
}

int32_t createTree(scnINSTANCE* object, int32_t type, int32_t level, carPART_ANIM* a) {
  *a = carPART_ANIM();
  if (level == 2) return 1;
  objINSTANCE* tree = object->tree;
  a->wheelCount = type == carTYPE_HUMMER ? 6 : 4;
  if (!findList(tree, type, kWheels, a->wheelCount, a->wheels)) return 0;
  if (type == carTYPE_BUGGY) {
    a->armCount = CAR_ANIM_MAX_ARMS;
    if (!findList(tree, type, kArms, a->armCount, a->arms)) return 0;
  } else {
    // Level 1 steers the front wheels themselves.
    a->steeredCount = 2;
    if (level == 1) {
      a->steered[0] = a->wheels[0];
      a->steered[1] = a->wheels[1];
    } else if (!findList(tree, type, kSupports, 2, a->steered)) {
      return 0;
    }
    if (type == carTYPE_HUMMER) {
      a->steered[2] = a->wheels[4];
      a->steered[3] = a->wheels[5];
      a->steeredCount = 4;
    }
    a->axleCount = type == carTYPE_HUMMER ? 3 : 2;
    if (!findList(tree, type, kAxles, a->axleCount, a->axles)) return 0;
  }
  if (level < 1) {
    const char* const* names = type == carTYPE_OVERKILL ? kSprings0
                               : type == carTYPE_BUGGY  ? kSprings1
                                                        : kSprings2;
    a->springCount = type == carTYPE_HUMMER ? 12 : 8;
    carANIM_PART parts[CAR_ANIM_MAX_SPRINGS];
    if (!findList(tree, type, names, a->springCount, parts)) return 0;
    for (int32_t i = 0; i < a->springCount; ++i) {
      a->springs[i].part = parts[i];
      a->springs[i].axle = type == carTYPE_OVERKILL ? (i < 4 ? 1 : 0) : -1;
    }
  }
  restPoints(object, a);
  a->found = 1;
  return 1;
}

void saveBind(carANIM_PART* parts, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (parts[i].object) parts[i].bind = parts[i].object->local;
}

// "SpringLength" read as a slider of 0.01..0.1 over 1..100.
float springRestLength() {
  int32_t s = 0;
  if (!vekCfgGetInt(VEKCFG_SESSION, "WheelsVisual", "SpringLength", &s)) return 0.01f;
  const uint32_t u = static_cast<uint32_t>(s);
  if (u < 1) return 0.01f;
  if (u > 100) return 0.1f;
  return 0.01f + static_cast<float>(u - 1) * 0.0009090909f;
}

void initTree(scnINSTANCE* object, int32_t type, carPART_ANIM* a) {
  if (!a->found) return;
  saveBind(a->wheels, a->wheelCount);
  saveBind(a->steered, a->steeredCount);
  saveBind(a->axles, a->axleCount);
  saveBind(a->arms, a->armCount);
  for (int32_t i = 0; i < a->springCount; ++i) saveBind(&a->springs[i].part, 1);
  scnUpdate(object, SCND_MATRICES | SCND_INVERSE);
  for (int32_t i = 0; i < a->axleCount; ++i) {
    r3dV world, local;
    objGetWorldPos(a->axles[i].object, &world);
    r3dMTransformPoint(&world, &local, &object->invPlacement);
    a->axleRestHeight[i] = local.y;
  }
  if (type != carTYPE_OVERKILL) return;
  const float rest = springRestLength();
  for (int32_t i = 0; i < a->springCount; ++i) {
    carANIM_SPRING& s = a->springs[i];
    objINSTANCE* axle = a->axles[s.axle].object;
    r3dV pos, z;
    objGetWorldPos(s.part.object, &pos);
    objGetWorldAxisZ(s.part.object, &z);
    r3dVNormalize(&z);
    const r3dV anchor = {pos.x + z.x * rest, pos.y + z.y * rest, pos.z + z.z * rest};
    r3dM inverse = r3dMIdentity;
    r3dMInverse(&axle->world, &inverse);
    r3dMTransformPoint(&anchor, &s.anchor, &inverse);
    s.restLength = rest;
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t carCreatePartAnims(carCAR_DATA* car, const carSETUP* setup) {
  int32_t levels[4] = {};
  if (setup) {
    const int32_t given[4] = {setup->resonator, setup->boost, setup->tires, setup->skin};
    // Levels from outside are used only when all are in range.
    if (carValidUpgrades(given[0], given[1], given[2], given[3])) std::memcpy(levels, given, sizeof levels);
    else vekWarning("CAR: upgrade levels of the set-up out of range; levels 0 used");
  }
  if (!carSetupAllUpgrades(car, levels[0], levels[1], levels[2], levels[3])) {
    vekError("CAR: carSetupUpgrades return FALSE\n");
    return 0;
  }
  const int32_t type = car->type;
  if (type < 0 || type >= CAR_TYPE_COUNT) return 0;
  for (int32_t level = -1; level <= 2; ++level) {
    scnINSTANCE* object = treeOf(car, level);
    if (!object || !object->tree || !createTree(object, type, level, &car->anim[level + 1])) {
      vekError("%s", kCreateFail[type]);
      return 0;
    }
  }
  return 1;
}

int32_t carInitPartAnims(carCAR_DATA* car) {
  if (car->type < 0 || car->type >= CAR_TYPE_COUNT) return 0;
  for (int32_t level = -1; level < kAnimLevels - 1; ++level)
    if (scnINSTANCE* object = treeOf(car, level)) initTree(object, car->type, &car->anim[level + 1]);
  return 1;
}

void carFreePartAnims(carCAR_DATA* car) {
  for (carPART_ANIM& a : car->anim) a = carPART_ANIM();
}

void carGetWheelMount(const carCAR_DATA* car, int32_t wheel, r3dV* point) {
  const carPART_ANIM& a = car->anim[0];
  *point = wheel >= 0 && wheel < a.wheelCount ? a.restPoints[wheel] : r3dV{0.0f, 0.0f, 0.0f};
}

int32_t carPartNames(int32_t type, int32_t level, const char** names, int32_t max) {
  int32_t n = 0;
  auto add = [&](const char* const* list, int32_t count) {
    for (int32_t i = 0; i < count && n < max; ++i) names[n++] = list[i];
  };
  if (type < 0 || type >= CAR_TYPE_COUNT || level < -1 || level > 1) return 0;
  add(kWheels, type == carTYPE_HUMMER ? 6 : 4);
  if (type == carTYPE_BUGGY) {
    add(kArms, CAR_ANIM_MAX_ARMS);
  } else {
    if (level != 1) add(kSupports, 2);
    add(kAxles, type == carTYPE_HUMMER ? 3 : 2);
  }
  if (level < 1) {
    if (type == carTYPE_OVERKILL) add(kSprings0, 8);
    else if (type == carTYPE_BUGGY) add(kSprings1, 8);
    else add(kSprings2, 12);
  }
  return n;
}
