// Read-only queries on a car for the cockpit, the referee, the effects and
// the sounds (speed, race speed, gauge ratings, distance), and class 'CARD',
// a placeholder object without behaviour that remembers the player's object.
#include "cars/car_local.h"

#include "core/framework/vek.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/gm.h"

#include <cmath>

// ---- state -----------------------------------------------------------------

namespace {

constexpr float KMH = 3.6f;
constexpr float kSin30 = 0.5f;
constexpr float kCos30 = 0.8660254f;
constexpr float kTopRatingMax = 50.0f;

// The CarDummy's record.
struct carDUMMY {
  scnINSTANCE* object;
  scnINSTANCE* player;
};

// ---- internal functions ----------------------------------------------------

int32_t typeOf(const carCAR_DATA* car) { return car->type >= 0 && car->type < CAR_TYPE_COUNT ? car->type : 0; }

int32_t level(int32_t value) { return value >= 0 && value < CAR_UPGRADE_LEVELS ? value : 0; }

// Boost rate × the BOOSTERS factor of a level.
float boostPower(int32_t type, int32_t booster) {
  const carENGINE_PARAMS* e = carGetEngineParams(type);
  return e->boostSpeedUp * e->boosterFactors[level(booster)];
}

}  // namespace

// ---- public functions ------------------------------------------------------

float carGetSpeed(scnINSTANCE* object, r3dV* velocity) {
  const carCAR_DATA* car = carOf(object);
  const r3dV v = car ? car->body.velocity : r3dV{0.0f, 0.0f, 0.0f};
  if (velocity) *velocity = v;
  return r3dVLength(&v) * KMH;
}

// Only the part of the speed along a direction at most 30 degrees from the
// horizontal counts, so a car falling or climbing a wall shows little speed.
float carGetRaceSpeed(scnINSTANCE* object) {
  const carCAR_DATA* car = carOf(object);
  if (!car) return 0.0f;
  const r3dV v = car->body.velocity;
  const float speed = r3dVLength(&v);
  if (speed < 1e-6f) return speed * KMH;
  r3dV u = v;
  if (std::fabs(speed - 1.0f) > 1e-6f) r3dVNormalize(&u);
  const r3dV up = {0.0f, 1.0f, 0.0f};
  // |angle to up - 90| <= 30 is |cos(angle to up)| <= sin 30.
  if (std::fabs(u.y) <= kSin30) return speed * KMH;
  r3dV axis;
  r3dVCross(&u, &up, &axis);
  if (r3dVLength(&axis) < 1e-6f) return 0.0f;
  r3dVNormalize(&axis);
  r3dV h;
  r3dVCross(&up, &axis, &h);
  // H turned about the axis by ±30 degrees: H cos 30 ± up sin 30.
  const float s = u.y > 0.0f ? kSin30 : -kSin30;
  const r3dV n = {h.x * kCos30, h.y * kCos30 + s, h.z * kCos30};
  return r3dVDot(&v, &n) * KMH;
}

float carGetTopSpeedRating(scnINSTANCE* object) {
  const carCAR_DATA* car = carOf(object);
  if (!car) return 0.0f;
  const int32_t type = typeOf(car);
  const carENGINE_PARAMS* e = carGetEngineParams(type);
  float r = e->speedBoostMax * e->resonatorFactors[level(car->upgrades[type].resonator)];
  if (r < 0.0f) r = 0.0f;
  if (r > kTopRatingMax) r = kTopRatingMax;
  return std::floor(r + 0.5f);
}

float carGetBoostRating(scnINSTANCE* object) {
  const carCAR_DATA* car = carOf(object);
  if (!car) return 0.0f;
  const int32_t type = typeOf(car);
  const float f = boostPower(type, car->upgrades[type].booster);
  const float g = boostPower(carTYPE_BUGGY, 0);
  const float h = boostPower(carTYPE_HUMMER, 3);
  float r = 0.0f;
  if (f < g) r = 50.0f;
  else if (f > h) r = 100.0f;
  else if (std::fabs(h - g) < 1e-6f) r = 0.0f;
  else r = (f - g) * 50.0f / (h - g) + 50.0f;
  return static_cast<float>(static_cast<int32_t>(r + 0.5f));
}

float carGetDistance(scnINSTANCE* object) {
  const carCAR_DATA* car = carOf(object);
  return car ? car->distance : 0.0f;
}

// The race keeps the average in m/s and answers it in km/h already.
float carGetRaceValue(scnINSTANCE* object) { return carOf(object) ? gmRaceGetAvgSpeedKmh(object) : 0.0f; }

int32_t carDummyProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_TIMER_CLASS:
    case GMP_INIT_APP:
    case GMP_TERM_APP:
    case GMP_INIT_MAP:
    case GMP_TERM_MAP: return 1;
    default: break;
  }
  if (!self) return 0;
  auto* object = reinterpret_cast<scnINSTANCE*>(userData);
  if (!object || object->magic != SCN_INST_MAGIC) return 0;
  auto* dummy = static_cast<carDUMMY*>(object->classData);
  switch (message) {
    case GMP_CREATE:
      dummy = static_cast<carDUMMY*>(vekCalloc(1, sizeof(carDUMMY)));
      if (!dummy) return 0;
      dummy->object = object;
      object->classData = dummy;
      return 1;
    case GMP_DESTROY:
      vekFree(dummy);
      object->classData = nullptr;
      return 1;
    case GMP_INIT:
      if (dummy) dummy->player = object->scene ? scnFindInstName(object->scene, "Player") : nullptr;
      return 1;
    case GMP_TIMER:
    case GMP_SET_FOCUS:
    case GMP_KILL_FOCUS:
    case GMP_CAMERA_PLACE:
    case GM_MSG_MENU_ACTIONS:
    case GMP_RENDER:
    case GMP_TERM: return 1;
    default: return 0;
  }
}

scnINSTANCE* carDummyPlayer(scnINSTANCE* object) {
  if (!object || object->magic != SCN_INST_MAGIC || object->classId != CAR_DUMMY_CLASS_ID || !object->classData)
    return nullptr;
  return static_cast<carDUMMY*>(object->classData)->player;
}
