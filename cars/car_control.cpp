// The per-car pre-step that turns a car's controls into steering, boost,
// jumps and flips before its physics runs, the Reset control, the finish
// phase of players and AI cars and the developer's flight; and the ways the
// world acts on a car: pushes, holds and throws, boost rewards. Depends on
// the physics and set-up files of this module, the game manager's settings,
// developer switch and debug-camera controls, and the reset and AI routes.
#include "cars/car_local.h"

#include <cmath>

#include "core/framework/vekcfg.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "math/r3dvalue.h"

using namespace r3dval;

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kFarTarget = 2000000.0f;  // the steering ramp's target while a key is held
constexpr float kReturnRate = 6.0f;       // steering input per second back to and through zero
constexpr float kFastSpeed = 7.0f;        // above it the steering ramps at 1 per second
constexpr float kBoostDelay = 0.9f;
constexpr float kBoostRelock = 10.000001f;
constexpr float kBoostDry = 0.01f;
constexpr float kBoostRecharge = 0.95f;
constexpr float kJumpDelay = 0.5f;
constexpr float kTouchProbe = 0.006f;
constexpr float kOnSideCos = 0.17364818f;  // cos 80°
constexpr float kJumpBuggy = 3.3000002f;
constexpr float kJump = 3.0f;
constexpr float kJumpSpin = 1.5f;
constexpr float kResetRepeat = 1.0f;
constexpr float kAIStopTime = 2.0f;
constexpr float kAIBrakeTime = 0.5f;
constexpr float kAISteerBack = 120.0f;  // degrees per second
constexpr int32_t kMaxCars = 64;

// Set at start and whenever the developer switch is off: the next flight
// first stands the car upright.
int32_t gPendingPlacement = 1;

// ---- internal functions ----------------------------------------------------

int32_t raceState(const carCAR_DATA* car) { return car->setup ? car->setup->raceState : 1; }

int32_t held(const carCAR_DATA* car, int32_t action) { return (car->controls[action].flags & carCTLF_HELD) != 0; }

// Releases the whole control set, so a caller that wants one control to stay held has to set it
// afterwards, as holdBrake does.
void clearControls(carCAR_DATA* car) {
  for (carCONTROL& c : car->controls) c = carCONTROL{};
}

void holdBrake(carCAR_DATA* car) {
  clearControls(car);
  car->controls[carCTL_BRAKE] = carCONTROL{carCTLF_HELD, 1.0f};
}

int32_t isLocalPlayer(const carCAR_DATA* car, int32_t player) {
  return car->gameObject && car->gameObject == gmGetPlayerInst(player);
}

// The object's placement has its origin at the model's, while the body is set up with a centre of
// mass offset. Without a scene object the body's own position stands in.
r3dV carPosition(const carCAR_DATA* car) {
  return car->gameObject ? row(car->gameObject->placement, 3) : car->body.position;
}

r3dV carAxis(const carCAR_DATA* car, int32_t axis) {
  r3dM m;
  carGetCarMatrix(car, &m);
  return row(m, axis);
}

// Momenta through the state, so that velocities follow.
void setMomenta(carCAR_DATA* car, const r3dV& linear, const r3dV& angular) {
  carSTATE_VEC s;
  carGetState(car, &s);
  carSetStateMomentum(&s, &linear);
  carSetStateAngMomentum(&s, &angular);
  carSetState(car, &s);
}

// The scene object and the rigid body take the same matrix, the body with its centre of mass
// offset applied. Moving only one of them would leave the drawn car and the simulated car apart.
void setFromMatrix(carCAR_DATA* car, const r3dM* m) {
  r3dV com;
  carGetCoMOffset(car, &com);
  if (car->gameObject) scnSetMatrix(car->gameObject, m, R3D_SET);
  rbSetFromMatrix(&car->body, m, &com);
}

// The push points away from `from` in the ground plane, with the upward part added separately.
// Multiplying by mass makes both amounts changes of speed: 5 and 2 send a car outwards at 5 and up
// at 2 whatever it weighs. The height difference is dropped, so a source below the car adds no
// extra lift.
void pushImpulse(carCAR_DATA* car, const r3dV* from, float horizontalImpulse, float verticalImpulse) {
  const r3dV at = carPosition(car);
  r3dV d = V(at.x - from->x, 0.0f, at.z - from->z);
  r3dVNormalize(&d);
  const r3dV impulse = mul(add(V(0, verticalImpulse, 0), mul(d, horizontalImpulse)), car->body.mass);
  rbCONTACT c{&car->body, nullptr, at, at, V(0, 1, 0)};
  rbApplyImpulseAt(&c, &impulse);
  setMomenta(car, car->body.momentum, car->body.angularMomentum);
}

}  // namespace

// ---- public functions ------------------------------------------------------

float carControlAmount(const carCAR_DATA* car, int32_t action) {
  const carCONTROL& c = car->controls[action];
  const float a = c.value < 0.0f ? 0.0f : (c.value > 1.0f ? 1.0f : c.value);
  if (!(c.flags & carCTLF_ANALOG)) return a;
  // One kept setting per player, because the two read different keys.
  static vekCFGKEPT sense[2] = {};  // read every frame
  int32_t s = 50;
  if (isLocalPlayer(car, 0)) vekCfgGetIntKept(&sense[0], VEKCFG_APP, "Input", "Joy1Sens", &s);
  else if (isLocalPlayer(car, 1)) vekCfgGetIntKept(&sense[1], VEKCFG_APP, "Input", "Joy2Sens", &s);
  // Sensitivity 50 gives e = 0 and exponent 1, a linear stick. At 100 e is -1 and the exponent
  // 0.5, so half a stick gives about 0.71; at 0 e is 1 and the exponent 2, so it gives 0.25. Full
  // stick stays 1 in each case. A car that belongs to neither local player keeps the linear 50.
  float e = float(s - 50) * -0.02f;
  e = e < -1.0f ? -1.0f : (e > 1.0f ? 1.0f : e);
  return std::pow(a, std::exp2(e));
}

// Keys move steerInput along a ramp, and the type's curve turns the size of that ramp into an
// angle. An analog stick then replaces the angle directly, so the stick blocks at the end have to
// come after the curve.
void carSteer(carCAR_DATA* car, float dt) {
  const carSTEER_PARAMS* sp = carGetSteerParams(car->type);
  const float A = sp->angleSteer;
  const float speed = len(car->body.velocity);
  // Falls from 4.5 per second at rest to 1 at speed 7, where it meets the constant rate without a
  // step. At speed 3 it is 3 per second.
  const float keyRate = speed <= kFastSpeed ? 4.5f - 0.5f * speed : 1.0f;
  const float input = car->steerInput;
  float target = 0.0f, rate = kReturnRate;
  if (held(car, carCTL_LEFT) || held(car, carCTL_RIGHT)) {
    const int32_t left = held(car, carCTL_LEFT);
    const float g = carControlAmount(car, left ? carCTL_LEFT : carCTL_RIGHT);
    const float sign = left ? -1.0f : 1.0f;
    rate = keyRate;
    target = sign * kFarTarget;
    // Once the curve gives what the amount asks for, the ramp stays where it is.
    if (A * g < std::fabs(car->steerCurveValue) && input * sign > 0.0f) target = input;
  }
  // A ramp on the wrong side of zero unwinds at the return rate instead of the slower key rate.
  // With input at -0.3 and the right key pressed it moves at 6 per second until it has crossed
  // zero, then continues at keyRate.
  const int32_t sameWay = target == 0.0f || input == 0.0f || (target > 0.0f) == (input > 0.0f);
  car->steerInput = mathApproach(input, target, sameWay ? rate : kReturnRate, dt);
  // Without a curve the keys do not steer: the angle is left as it is.
  if (sp->curve) {
    // The curve knows only the size of the input. The sign is turned round because a positive
    // input is right while a positive angle is left, the same convention as the +A and -A of the
    // analog stick below.
    float v = r3dSplEval(sp->curve, std::fabs(car->steerInput), nullptr);
    if (car->steerInput > 0.0f) v = -v;
    car->steerCurveValue = v;
    car->steerAngle = v;
  }
  const carCONTROL& l = car->controls[carCTL_LEFT];
  const carCONTROL& r = car->controls[carCTL_RIGHT];
  // The stick bypasses the ramp and sets the angle in proportion to its amount. Zeroing steerInput
  // makes a key pressed afterwards start from the centre and not from an old ramp value.
  if ((l.flags & carCTLF_HELD) && (l.flags & carCTLF_ANALOG)) {
    car->steerAngle = A * carControlAmount(car, carCTL_LEFT);
    car->steerInput = 0.0f;
  } else if ((r.flags & carCTLF_HELD) && (r.flags & carCTLF_ANALOG)) {
    car->steerAngle = -A * carControlAmount(car, carCTL_RIGHT);
    car->steerInput = 0.0f;
  }
}

// Outside race state 1 the whole boost state is frozen, the boosting flag included. In state 1 the
// key and the lock decide whether this step boosts, then the energy recharges, then boosting
// drains it.
void carBoostStep(carCAR_DATA* car, int32_t boostHeld, float dt) {
  if (raceState(car) != 1) return;
  carBOOST_STATE& b = car->boost;
  const float capacity = carGetBoostRating(car->gameObject);
  int32_t boosting = 0;
  // Counts from the last reset, which comes when a used boost key is let go or the energy runs
  // dry. Boosting needs more than 0.9 s on it, so quick taps after a boost give nothing until that
  // pause has passed.
  b.holdTime += dt;
  if (boostHeld) {
    if (b.holdTime > kBoostDelay) {
      // Once dry with the key still held, the booster stays locked until the energy has climbed
      // above 10. Otherwise it would flicker on and off around empty. Letting go of the key lifts
      // the lock at once, leaving only the 0.9 s pause.
      if (b.locked) {
        if (b.energy > kBoostRelock) {
          b.locked = 0;
          boosting = 1;
        }
      } else if (b.energy < kBoostDry) {
        b.locked = 1;
        b.holdTime = 0.0f;
      } else {
        boosting = 1;
      }
      b.wasHeld = 1;
    }
  } else {
    b.locked = 0;
    if (b.wasHeld) {
      b.wasHeld = 0;
      b.holdTime = 0.0f;
    }
  }
  const carENGINE_PARAMS* ep = carGetEngineParams(car->type);
  int32_t level = car->type >= 0 && car->type < CAR_TYPE_COUNT ? car->upgrades[car->type].booster : 0;
  level = level < 0 ? 0 : (level >= CAR_UPGRADE_LEVELS ? CAR_UPGRADE_LEVELS - 1 : level);
  const float f = ep->boostSpeedUp * ep->boosterFactors[level] * kBoostRecharge;
  // mathApproach gets a positive rate in both cases, so a negative f becomes a drain towards zero.
  // Recharging also runs while boosting: with 5 per second in and 20 out the net loss is 15.
  b.energy = f <= -1e-6f ? mathApproach(b.energy, 0.0f, -f, dt) : mathApproach(b.energy, capacity, f, dt);
  if (boosting) {
    b.boostTime += dt;
    b.energy = mathApproach(b.energy, 0.0f, ep->boostSpeedDown, dt);
    b.boosting = 1;
  } else {
    b.boosting = 0;
    b.boostTime = 0.0f;
  }
}

void carAddBoost(carCAR_DATA* car, float amount) {
  const float capacity = carGetBoostRating(car->gameObject);
  car->boost.energy += amount;
  if (car->boost.energy > capacity) car->boost.energy = capacity;
}

float carGetKnockCount(scnINSTANCE* object) {
  const carCAR_DATA* car = object ? carOf(object) : nullptr;
  return car ? float(car->boost.knockCount) : 0.0f;
}

// The timer runs from the last jump, and for half a second the key is not looked at. A release
// within that time leaves the latch set, so the key has to be seen up once afterwards. A press in
// the air also sets the latch, so holding Jump does not fire on landing.
void carJump(carCAR_DATA* car, float dt) {
  if (car->kind != carKIND_PLAYER) return;
  car->jumpTimer += dt;
  if (car->jumpTimer < kJumpDelay) return;
  const int32_t jump = held(car, carCTL_JUMP);
  if (!jump) car->jumpLatch = 0;
  if (car->jumpLatch || !jump) return;
  car->jumpLatch = 1;
  const r3dV up = carAxis(car, 1);
  // Tipped more than 80 degrees from upright, Jump rights the car instead, provided the body
  // touches something.
  if (up.y < kOnSideCos) {
    if (carSpheresTouch(car, kTouchProbe, carSPHERES_BODY)) carFlipUpright(car);
    car->jumpLatch = 0;  // Jump held flips again
    return;
  }
  if (!carSpheresTouch(car, kTouchProbe, carSPHERES_WHEELS)) return;
  const float k = car->type == carTYPE_BUGGY ? kJumpBuggy : kJump;
  // The push follows the car's own up axis and scales with mass, so each car gains the same 3
  // (buggy 3.3) of speed. Raising the vertical part of the angular momentum by half makes a
  // turning car spin faster in the air.
  r3dV spin = car->body.angularMomentum;
  spin.y *= kJumpSpin;
  setMomenta(car, add(car->body.momentum, mul(up, car->body.mass * k)), spin);
  car->jumpTimer = 0.0f;
}

void carResetToGate(carCAR_DATA* car) {
  carReset(car, -1);
  car->resetTimer = 0.0f;
}

// Acts in ghost mode only. The car goes back to its start state, its own recording is rewound, the
// race table is set up afresh, and then the ghosts are returned to the start of their paths.
void carRestartLap(carCAR_DATA* car) {
  if (!carGhostMode()) return;
  car->resetTimer = 0.0f;
  carSetState(car, &car->startState);
  if (car->recorded) {
    car->recorded->index = 0;
    car->recorded->time = 0.0f;
  }
  gmRaceInitTable();
  carResetToGate(car);
  scnINSTANCE* objects[kMaxCars];
  int32_t count = 0;
  carGetReadyCars(&count, objects);
  for (int32_t i = 0; i < count && i < kMaxCars; i++) {
    carCAR_DATA* g = carOf(objects[i]);
    if (!g || g == car || g->kind != carKIND_GHOST || !g->followed || g->followed->count < 1) continue;
    g->ghostActive = 0;
    g->followed->index = 0;
    g->followed->time = 0.0f;
    // With a time step of zero this only evaluates the rewound path at its start; the next call
    // then places the ghost there.
    carPathDrive(g, g->followed, 0.0f);
    carPlaceOnPath(g);
  }
}

void carRestartTimeTrial(carCAR_DATA* car) {
  if (car) carRestartLap(car);
}

// Returns 1 when it has moved the car and 0 when the car is not the first local player's or the
// switch is off. The upright placement happens once per switching on, since gPendingPlacement is
// set again only while the switch is off.
int32_t carDevMove(carCAR_DATA* car, float) {
  if (!isLocalPlayer(car, 0)) return 0;
  if (!gmDevSwitch) {
    gPendingPlacement = 1;
    return 0;
  }
  scnINSTANCE* o = car->gameObject;
  if (gPendingPlacement) {
    carFlipUpright(car);
    const r3dV pos = row(o->placement, 3), up = V(0, 1, 0);
    r3dV fwd = row(o->placement, 2);
    fwd.y = 0.0f;
    // A car pointing straight up or down has no heading left once y is removed, so the world's z
    // axis is used.
    if (!r3dVNormalize(&fwd)) fwd = V(0, 0, 1);
    scnSetPosAxes(o, &pos, &fwd, &up);
    gPendingPlacement = 0;
  }
  r3dM m = o->placement;
  // The debug camera's own keys move the car.
  gmZeroMoveCamera(&m, reinterpret_cast<intptr_t>(gmInputGetManager()), 0);
  setFromMatrix(car, &m);
  return 1;
}

void carPreStep(carCAR_DATA* car, float dt) {
  carSetupWheels(car);
  carSetupWheelCount(car);
  const int32_t state = raceState(car);
  const r3dV pos = carPosition(car);
  // Remote and finished cars add no distance. lastPos is still updated for them, so the skipped
  // stretch is not added in one lump later.
  if (car->kind != carKIND_REMOTE && state != 2) car->distance += len(sub(pos, car->lastPos));
  car->lastPos = pos;
  if (!gmDevSwitch) carResetChecks(car, dt);
  if (car->kind == carKIND_PLAYER) {
    car->resetTimer += dt;
    // Read before the brake overrides below wipe the controls, so Reset still works after the
    // finish and in a reset zone. The timer limits a held key to about one reset per second.
    if (held(car, carCTL_RESET) && car->resetTimer > kResetRepeat) {
      if (carGhostMode()) carRestartLap(car);
      else carResetToGate(car);
    }
  }
  if (state == 2) holdBrake(car);
  if (!gmDevSwitch && car->inResetZone) holdBrake(car);
  if (car->kind == carKIND_AI) {
    if (state == 2) {
      car->aiFinishTime += dt;
      if (car->aiFinishTime >= kAIStopTime) {
        car->onRecordedPath = 1;  // off the physics: the car stands
        return;
      }
      // Takes back the brake that the finish rule above has just set, so an AI car rolls free for
      // the first half second, brakes until 2 s and then stands. The steering returns at 120
      // degrees per second, 30 degrees in a quarter of a second.
      clearControls(car);
      if (car->aiFinishTime > kAIBrakeTime) car->controls[carCTL_BRAKE] = carCONTROL{carCTLF_HELD, 1.0f};
      car->steerAngle = mathApproach(car->steerAngle, 0.0f, kAISteerBack, dt);
      car->onRecordedPath = 0;
      return;
    }
    carAIOffPathStep(car, car->followed, dt);
  }
  if (car->kind == carKIND_PLAYER) {
    carJump(car, dt);
    carSteer(car, dt);
  }
}

void carApplyPushImpulse(carCAR_DATA* car, const r3dV* from, float horizontalImpulse, float verticalImpulse) {
  pushImpulse(car, from, horizontalImpulse, verticalImpulse);
  if (car->kind == carKIND_AI) carAILeaveFollowedPath(car);
}

// Measures the push without keeping it. The impulse is applied to the local body, the change in
// both momenta is sent, and the saved state is put back, so the car does not move here. The state
// must be saved before the push and the differences taken before the restore.
void carApplyPushImpulseNet(carCAR_DATA* car, scnINSTANCE* pusher, const r3dV* from, float horizontalImpulse,
                            float verticalImpulse) {
  carSTATE_VEC saved;
  carGetState(car, &saved);
  const r3dV lin0 = car->body.momentum, ang0 = car->body.angularMomentum;
  pushImpulse(car, from, horizontalImpulse, verticalImpulse);
  const r3dV dLin = sub(car->body.momentum, lin0), dAng = sub(car->body.angularMomentum, ang0);
  gmNet().carNetSendImpulse(pusher, car, &dLin, &dAng);
  carSetState(car, &saved);
}

void carHoldStart(carCAR_DATA* car) {
  car->held = 1;
  car->placed = 1;
  car->holdTime = 0.0f;
  // Negative marks a car that has not been released yet; carHoldRelease starts it at zero.
  car->sinceRelease = -1.0f;
}

void carHoldPlace(carCAR_DATA* car, const r3dM* matrix) {
  car->placed = 0;
  setFromMatrix(car, matrix);
}

// A velocity replaces the momentum and stops all spin. With null the car leaves the hold with
// whatever momentum it has.
void carHoldRelease(carCAR_DATA* car, const r3dV* velocity) {
  car->sinceRelease = 0.0f;
  car->held = 0;
  if (velocity) setMomenta(car, mul(*velocity, car->body.mass), V(0, 0, 0));
}
