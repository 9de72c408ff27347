// The chase camera of a car, a follow rig (car_rig.cpp): the rig trails the car at a distance that grows with
// speed and boost, swings around it at limited rates, rises over what hides the car, stays above water and is
// pitched by the tuning's view turn. Depends on the car record and tuning, the line-of-sight query of the loaded
// map and the game's developer switch and frame time.
#include "cars/car_local.h"

#include "core/messages/gmp.h"
#include "engine/svc/svc.h"
#include "engine/vis/vis.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3dvalue.h"

#include <cmath>

using namespace r3dval;

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kWide = CAR_NO_LIMIT;  // a controller of this follows at once
constexpr float kEps = 1e-6f;
const r3dV kWorldUp = {0.0f, 1.0f, 0.0f};

// Speed and boost lengthen the trail.
constexpr float kSlowSpeed = 4.0f;
constexpr float kFastSpeed = 8.0f;
constexpr float kSpeedShare = 0.5f;
constexpr float kSpeedDistRate = 1.0f;
constexpr float kBoostShare = 0.2f;
constexpr float kBoostGrowRate = 0.5f;
constexpr float kBoostShrinkRate = 0.3f;
// The yaw follows a spinning car slowly.
constexpr float kYawRange = 20.0f;
constexpr float kYawFalloff = 2.0f;
constexpr float kSpinFast = 180.0f;  // degrees per second
constexpr float kSpinYawSpeed = 30.0f;
constexpr float kYawSpeedScale = 200.0f;
constexpr float kSettleTime = 3.0f;  // after a hold begins
constexpr float kHeldDistance = 2.0f;
constexpr float kHeldHeight = 1.0f;
constexpr float kUprightLimit = 30.0f;  // degrees of the forward axis from up
// The developer's fixed camera.
constexpr ctlAXIS kDevDistance = {1.04432f, 0.0f, 0.0f, 0.0f, kWide, kWide, 0.0f};
constexpr ctlAXIS kDevHeight = {0.409091f, 0.0f, 0.0f, 0.0f, kWide, kWide, 0.0f};
constexpr ctlAXIS kDevYaw = {0.0f, 0.0f, 0.0f, 0.0f, kWide, kWide, 0.0f};
// The line of sight and the water.
constexpr float kSightCarRaise = 0.15f;
constexpr float kSightCameraDrop = 0.06f;
constexpr float kWaterProbe = 0.07f;
constexpr float kWaterClearance = 0.14f;
constexpr float kNear = 0.1f, kFar = 500.0f, kViewDist = 0.1f;

// ---- internal functions ----------------------------------------------------

int32_t heldAction(const carCAR_DATA* car, int32_t action) {
  return (car->controls[action].flags & carCTLF_HELD) != 0;
}

// The swing over obstacles, the water and the tilt; the rig keeps its values.
void adjust(r3dV* position, r3dV* side, r3dV* up, r3dV* forward, void* user) {
  auto* car = static_cast<carCAR_DATA*>(user);
  carCHASE_CAMERA& cam = car->chase;
  const carCAMERA_PARAMS* p = carGetCameraParams();
  const float dt = gmpElapsedTime;
  if (!gmDevSwitch) {
    const r3dV carPos = car->body.position;
    const r3dV from = add(carPos, V(0.0f, kSightCarRaise, 0.0f));
    const r3dV to = sub(*position, V(0.0f, kSightCameraDrop, 0.0f));
    scnSCENE* scene = carGetPhysWorld()->scene;
    const int visible = !scene || visIsVisible(scene, &from, &to, nullptr, nullptr, 0, VIS_STATIC_ONLY, nullptr);
    cam.swingUp = mathApproach(cam.swingUp, visible ? 0.0f : p->angleUp, p->angleUpSpeed, dt);
    const float distance = len(sub(carPos, *position));
    r3dV dir = *forward;
    r3dVRotateAxis(forward, side, -cam.swingUp, &dir);
    *position = sub(carPos, mul(dir, distance));
    *forward = normalized(sub(carPos, *position));
    float tilt = 0.0f;
    if (cam.swingUp < 0.0f) tilt = 0.0f;
    else if (cam.swingUp > p->angleUp) tilt = p->angleUpDirAdd;
    else if (std::fabs(p->angleUp) >= kEps) tilt = cam.swingUp * p->angleUpDirAdd / p->angleUp;
    cam.tilt = mathApproach(cam.tilt, tilt, p->angleUpSpeedDirAdd, dt);
    *side = normalized(cross(*forward, *up));
    *up = normalized(cross(*side, *forward));
    const r3dV probe = sub(*position, V(0.0f, kWaterProbe, 0.0f));
    float depth = 0.0f;
    if (gmWorld().objIsUnderWater(&probe, &depth)) position->y = probe.y - depth + kWaterClearance;
  }
  const float turn = p->visTurn + (gmDevSwitch ? 0.0f : cam.tilt);
  r3dV u = *up, f = *forward;
  r3dVRotateAxis(up, side, turn, &u);
  r3dVRotateAxis(forward, side, turn, &f);
  *forward = normalized(f);
  *side = normalized(cross(*forward, u));
  *up = normalized(cross(*side, *forward));
}

// This frame's distance, height and yaw controllers.
void frameControllers(carCAR_DATA* car, float dt, ctlAXIS* distance, ctlAXIS* height, ctlAXIS* yaw) {
  const carCAMERA_PARAMS* p = carGetCameraParams();
  carCHASE_CAMERA& cam = car->chase;
  *distance = p->distXZ;
  *height = p->height;
  *yaw = p->angle;
  if (!car->ready || (!car->held && car->holdTime >= kSettleTime)) {
    const float speed = len(car->body.velocity);
    const float trail = distance->rest * kSpeedShare;
    float target = 0.0f;
    if (speed > kFastSpeed) target = trail;
    else if (speed >= kSlowSpeed) target = trail * (speed - kSlowSpeed) * 0.25f;
    cam.speedDistance = mathApproach(cam.speedDistance, target, kSpeedDistRate, dt);
    if (heldAction(car, carCTL_BOOST) && heldAction(car, carCTL_FORW))
      cam.boostDistance = mathApproach(cam.boostDistance, distance->rest * kBoostShare, kBoostGrowRate, dt);
    else cam.boostDistance = mathApproach(cam.boostDistance, 0.0f, kBoostShrinkRate, dt);
    distance->rest += cam.speedDistance + cam.boostDistance;
    yaw->rangeBelow = yaw->rangeAbove = kYawRange;
    yaw->falloff = kYawFalloff;
    const float spin = len(car->body.angularVelocity) * R3D_RAD2DEG;
    yaw->pullSpeed = yaw->clampSpeed = spin >= kSpinFast ? kSpinYawSpeed : p->angle.pullSpeed * kYawSpeedScale;
    if (gmDevSwitch) {
      *distance = kDevDistance;
      *height = kDevHeight;
      *yaw = kDevYaw;
    }
  } else if (car->held && car->placed) {
    distance->rest = kHeldDistance;
    height->rest = kHeldHeight;
  } else if (car->holdTime < kSettleTime) {
    *distance = *height = *yaw = ctlAXIS{};
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

void carCameraTarget(const carCAR_DATA* car, r3dM* target) {
  const r3dV position = car->body.position;
  r3dM m;
  carGetCarMatrix(car, &m);
  r3dV heading = row(m, 2);
  if (r3dVAngle(&heading, &kWorldUp) < kUprightLimit) heading = sub(mul(row(m, 2), 0.5f), mul(row(m, 1), 0.5f));
  heading.y = 0.0f;
  if (!normalize(heading)) {
    heading = sub(position, car->chase.rig.position);
    heading.y = 0.0f;
    if (!normalize(heading)) heading = car->chase.rig.forward;
  }
  r3dMMakeFrame(&position, nullptr, &kWorldUp, &heading, target);
}

int32_t carCameraInit(carCAR_DATA* car) {
  ctlRigInit(&car->chase.rig);
  return carCameraUpdate(car, CTL_RESET_STEP);
}

int32_t carCameraUpdate(carCAR_DATA* car, float frameTime) {
  ctlAXIS distance, height, yaw;
  frameControllers(car, frameTime, &distance, &height, &yaw);
  ctlRigSetControllers(&car->chase.rig, &distance, &height, &yaw, nullptr);
  r3dM target;
  carCameraTarget(car, &target);
  return ctlRigUpdate(&car->chase.rig, &target, frameTime);
}

void carCameraApply(gmCAMERA* camera, carCAR_DATA* car) {
  if (!camera) return;
  ctlRigApply(&car->chase.rig, &camera->camera, adjust, car);
  r3dCameraSetNear(&camera->camera, kNear);
  r3dCameraSetFar(&camera->camera, kFar);
  r3dCameraSetViewDist(&camera->camera, kViewDist);
}
