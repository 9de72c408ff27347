// Axis controllers, the follow rig built of four of them, and the
// coefficient lookup (a ramp times a curve): the small numeric pieces of the
// chase camera and the opponents' speed.
// Depends on the math layer only.
#include "cars/car_local.h"

#include "math/geometry/r3dgeo.h"
#include "math/r3dvalue.h"

#include <cmath>

using namespace r3dval;

// ---- state -----------------------------------------------------------------

namespace {

// The four wide values of kDefaultAxis come from here, so an axis without a controller of its own
// takes its full correction in one step.
constexpr float kWide = CAR_NO_LIMIT;  // a controller of this follows at once
constexpr float kEps = 1e-6f;
constexpr float kUpLimit = 0.0001f;  // degrees of the forward axis from world up
constexpr ctlAXIS kDefaultAxis = {0.0f, 0.0f, kWide, kWide, kWide, kWide, 0.0f};
const r3dV kWorldUp = {0.0f, 1.0f, 0.0f};

// ---- internal functions ----------------------------------------------------

// (0, 0, −d) turned about Y by yaw degrees, and back: the yaw of a point.
r3dV behind(float distance, float yaw) {
  const float a = yaw * R3D_DEG2RAD;
  return V(-distance * std::sin(a), 0.0f, -distance * std::cos(a));
}
// The inverse of behind for a positive distance: 5 at yaw 90 gives (-5, 0, 0), and atan2(5, 0) is
// 90 again. Height is ignored.
float yawOf(const r3dV& p) { return std::atan2(-p.x, -p.z) * R3D_RAD2DEG; }

}  // namespace

// ---- public functions ------------------------------------------------------

void ctlAxisStep(float x, float dt, const ctlAXIS* axis, float* correction) {
  // The result is the change to add to x, not the new value. With rest 0, range 10 each way,
  // clampSpeed 100, pullSpeed 60, no falloff and dt 0.1, an x of 14 is first clamped to 10; the
  // pull may cover 6, of which 4 are spent, so it ends at 8 and the correction is -6.
  const float r = axis->rest;
  *correction = 0.0f;
  if (std::fabs(x - r) <= axis->deadZone + kEps) return;
  const float lo = r - axis->rangeBelow, hi = r + axis->rangeAbove;
  const float target = x < lo ? lo : (x > hi ? hi : x);
  float f = mathApproach(x, target, axis->clampSpeed, dt);
  // A value still outside its range after the clamp gets no pull in this step.
  if (f > lo - kEps && f < hi + kEps) {
    float pull = axis->pullSpeed;
    if (std::fabs(axis->falloff) >= kEps)
      pull *= mathPowFalloff(r, x < r ? axis->rangeBelow : axis->rangeAbove, axis->falloff, f);
    float allowance = pull * dt - std::fabs(f - x);
    allowance = allowance < 0.0f ? 0.0f : (allowance > kWide ? kWide : allowance);
    // The allowance is already a distance, hence the time step of 1.
    f = mathApproach(f, r, allowance, 1.0f);
  }
  *correction = f - x;
}

int32_t ctlRigInit(ctlRIG* rig) {
  for (ctlAXIS& a : rig->axes) a = kDefaultAxis;
  rig->position = V(0, 0, 0);
  rig->side = V(1, 0, 0);
  rig->up = V(0, 1, 0);
  rig->forward = V(0, 0, 1);
  rig->lastTarget = r3dM{};
  return 1;
}

// The controllers are copied, so the caller may drop its own. A null puts the default back on that
// axis instead of keeping the old one. In ctlRigUpdate the slots are distance, height, yaw and
// look turn.
void ctlRigSetControllers(ctlRIG* rig, const ctlAXIS* c0, const ctlAXIS* c1, const ctlAXIS* c2,
                          const ctlAXIS* c3) {
  const ctlAXIS* given[4] = {c0, c1, c2, c3};
  for (int32_t i = 0; i < 4; ++i) rig->axes[i] = given[i] ? *given[i] : kDefaultAxis;
}

// The position is taken into the target's frame, corrected there as distance, height and yaw, and
// brought back before the look direction follows. A result of 0 means the rig sits on its target:
// the position has moved, but side, up and forward are as before.
int32_t ctlRigUpdate(ctlRIG* rig, const r3dM* target, float dt) {
  if (dt >= CTL_RESET_STEP) rig->lastTarget = *target;
  r3dM inverse = identity();
  r3dMInverse(target, &inverse);
  const r3dV local = xformPoint(rig->position, inverse);
  const float d = std::sqrt(local.x * local.x + local.z * local.z);
  // A point on the target's vertical axis has no yaw, so 0 stands in.
  const float yaw = d > kEps ? yawOf(local) : 0.0f;
  float cd = 0.0f, cy = 0.0f, cyaw = 0.0f;
  ctlAxisStep(local.y, dt, &rig->axes[1], &cy);
  ctlAxisStep(d, dt, &rig->axes[0], &cd);
  ctlAxisStep(yaw, dt, &rig->axes[2], &cyaw);
  r3dV next = behind(d + cd, yaw + cyaw);
  next.y = local.y + cy;
  rig->position = xformPoint(next, *target);
  r3dV h = sub(row(*target, 3), rig->position);
  if (len(h) < kEps) return 0;
  h = normalized(h);
  const r3dV previous = rig->forward;
  if (r3dVAngle(&h, &rig->forward) > kEps) {
    // Level first: the forward axis takes the look direction's heading.
    const float flat = std::sqrt(rig->forward.x * rig->forward.x + rig->forward.z * rig->forward.z);
    const float hFlat = std::sqrt(h.x * h.x + h.z * h.z);
    // Only the heading is taken over; the slope of the forward axis stays, which leaves the slope
    // difference to controller 3. A vertical look has no heading to take.
    if (hFlat > kEps) rig->forward = V(h.x / hFlat * flat, rig->forward.y, h.z / hFlat * flat);
    float turn = 0.0f;
    ctlAxisStep(r3dVAngle(&rig->forward, &h), dt, &rig->axes[3], &turn);
    r3dV turned = rig->forward;
    r3dVRotateToward(&rig->forward, &h, std::fabs(turn), &turned);
    rig->forward = normalized(turned);
  }
  if (r3dVAngle(&rig->forward, &kWorldUp) >= kUpLimit) {
    rig->side = normalized(cross(rig->forward, kWorldUp));
    rig->up = normalized(cross(rig->side, rig->forward));
  } else {
    // Along world up the cross product vanishes, so side and up are carried along by the turn from
    // the old forward axis to the new one.
    r3dM turn;
    if (r3dMFromTwoVectors(&previous, &rig->forward, &turn)) {
      rig->side = xformDir(rig->side, turn);
      rig->up = xformDir(rig->up, turn);
    }
  }
  rig->lastTarget = *target;
  return 1;
}

void ctlRigApply(const ctlRIG* rig, r3dCamera* camera, ctlADJUSTFN adjust, void* user) {
  r3dV position = rig->position, side = rig->side, up = rig->up, forward = rig->forward;
  // The callback gets copies: what it changes reaches the camera but not the rig, so it does not
  // build up from frame to frame.
  if (adjust) adjust(&position, &side, &up, &forward, user);
  r3dCameraSetFrame(camera, &position, &up, &side, &forward);
}

void ctlCoeffLookup(const ctlCOEFF_QUERY* query, const ctlCOEFF* coeff, float* result) {
  const float x = query->rampInput;
  // From 1 to 3 over a length of 10, an input of 5 gives 2. Inputs outside the ramp take its end
  // values, and the length test keeps an input of 0 on a ramp of no length from dividing by zero.
  // Without a curve the ramp is the result.
  float ramp;
  if (x < 0.0f) ramp = coeff->rampStart;
  else if (x > coeff->rampLength) ramp = coeff->rampEnd;
  else if (std::fabs(coeff->rampLength) < kEps) ramp = 0.0f;
  else ramp = coeff->rampStart + x * (coeff->rampEnd - coeff->rampStart) / coeff->rampLength;
  *result = coeff->curve ? ramp * r3dSplEval(coeff->curve, query->curveInput, nullptr) : ramp;
}
