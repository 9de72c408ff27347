// Computer opponents between their recorded drives: the speed coefficient
// (a rubber band on the distance to the local player, from the rank curves)
// and the driver that takes over when a push, a collision or a reset has
// knocked a car off its path: it backs out when stuck, otherwise drives by
// physics toward a point ahead on its path until it can rejoin it.
// Depends on the car record and tuning, the race entries and the viewport
// cameras of the game manager.
#include "cars/car_local.h"

#include "core/framework/vek.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "game/objects/gm_objects.h"
#include "math/r3dvalue.h"

#include <cmath>

using namespace r3dval;

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kFar = CAR_NO_LIMIT;  // the nearest-sample search starts beyond this

// The speed coefficient.
constexpr float kCoeffMin = 0.5f, kCoeffMax = 2.0f;
// The curve stays null here; carAICoeff copies the template and fills it in by rank before the
// lookup.
constexpr ctlCOEFF kCoeffTemplate = {1.0f, 1.0f, 10.0f, nullptr};
constexpr float kRampBeyond = 20.0f;  // past the ramp: its end value
constexpr int32_t kLeadGap = 2;       // places the car must lead by for the shifts
constexpr int32_t kGapLast = 9;       // leads beyond this take the last shift

// Stuck: slow or rubbing for a while, then backing out for a while.
constexpr float kSlowSpeed = 0.5555556f;  // 2 km/h
// In steps, not seconds: at a step of 0.02 s, free-flight time below 0.03 s counts as rubbing.
constexpr float kRubbing = 1.5f;          // free-flight time below this many steps
constexpr float kSlowLimit = 2.0f;
// The shorter limit, which needs free-flight time under kRubTime as well; past kSlowLimit the slow
// time alone is enough.
constexpr float kSlowRubLimit = 0.5f;
constexpr float kRubTime = 0.5f;
constexpr float kStuckTime = 1.5f;
constexpr float kBackTurnDelay = 0.5f;
constexpr float kBackSteer = 5.0f;  // degrees
constexpr float kBackSteerRate = 30.0f;

// Route tracking.
constexpr int32_t kWholePath = 100;  // samples searched whole up to this count
// Straight-line distance from the window's first sample, not length along the path.
constexpr float kWindow = 6.0f;
constexpr float kAhead = 2.7f;
constexpr float kUnseenTime = 5.0f;
constexpr float kSeenDistance = 50.0f;
constexpr float kSeenAngle = 100.0f;
constexpr float kRejoinTime = 2.0f;
constexpr float kRejoinDistance = 0.1f;
constexpr float kRejoinAngle = 10.0f;

// Steering and throttle toward the point ahead.
constexpr float kNearSpeed = 4.0f, kFarSpeed = 10.0f;
constexpr float kNearDist = 1.0f, kFarDist = 10.0f;
// (10 - 4) / (10 - 1), so the wanted speed runs from kNearSpeed at kNearDist to kFarSpeed at
// kFarDist without a jump.
constexpr float kSpeedPerDist = 0.6666667f;
constexpr float kSharpTurn = 20.0f;  // degrees of heading error
constexpr float kSharpShare = 0.5f;
// At 20 degrees this leaves 1 - 20 * 0.025 = 0.5, which meets kSharpShare.
constexpr float kTurnSlowing = 0.025f;  // per degree
constexpr float kSteerDeadZone = 0.5f;
constexpr float kSteerFull = 30.0f;
constexpr float kSteerMax = 35.0f;
constexpr float kSteerGain = 1.1864407f;  // 0.5..30 onto 0..35
constexpr float kFirstSecond = 1.0f;
constexpr float kSteerRate = 90.0f;

// ---- internal functions ----------------------------------------------------

int32_t raceState(const carCAR_DATA* car) { return car->setup ? car->setup->raceState : 1; }

int32_t hasSamples(const carPATH* path) { return path && path->samples && path->count > 0; }
int32_t validIndex(const carPATH* path, int32_t i) { return hasSamples(path) && i >= 0 && i < path->count; }

// Does no checking: the path must have samples and the index must be valid.
r3dV samplePosition(const carPATH* path, int32_t i) {
  const float* v = path->samples[i].state.v;
  return V(v[carSV_POS], v[carSV_POS + 1], v[carSV_POS + 2]);
}

// Height is left out, so the tight rejoin tolerance applies on the ground plane only.
float horizontalDistance(const r3dV& a, const r3dV& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Ignores both velocities; they are in the signature because carAIFindNearest passes them to
// whichever measure it is given.
float distance3D(const r3dV* carPos, const r3dV*, const r3dV* samplePos, const r3dV*) {
  return len(sub(*carPos, *samplePos));
}

void clearControls(carCAR_DATA* car) {
  for (carCONTROL& c : car->controls) c = carCONTROL{};
}

// Switches between driving and backing out. slowTimer grows only over consecutive slow or rubbing
// steps, as one good step clears it. stuckTimer runs in both states but is zeroed on getting
// stuck, so while stuck it holds the time spent backing.
void stuckStep(carCAR_DATA* car, float dt) {
  carAI_STATE& ai = car->driver.ai;
  ai.stuckTimer += dt;
  if (!ai.stuck) {
    const float speed = len(car->body.velocity);
    if (speed < kSlowSpeed || car->freeFlightTime < kRubbing * dt) ai.slowTimer += dt;
    else ai.slowTimer = 0.0f;
    if (ai.slowTimer > kSlowLimit || (ai.slowTimer > kSlowRubLimit && car->freeFlightTime < kRubTime)) {
      ai.stuck = 1;
      ai.stuckTimer = 0.0f;
    }
  } else if (ai.stuckTimer > kStuckTime) {
    ai.stuck = 0;
    // Without this the old slow time would still be over the limit, and a car still slow on the
    // next step would be stuck again at once.
    ai.slowTimer = 0.0f;
  }
}

// The steering target for a heading error h (degrees).
float steerTarget(float h) {
  const float a = std::fabs(h);
  float s = 0.0f;
  // Example: an error of 20 degrees gives (20 - 0.5) * 1.186 = about 23.1; up to 0.5 degrees the
  // wheel is centred.
  if (a > kSteerFull) s = kSteerMax;
  else if (a > kSteerDeadZone) s = (a - kSteerDeadZone) * kSteerGain;
  return h < 0.0f ? -s : s;
}

// Sets throttle and steering for one step. Example: a target 4 m away allows 4 + 3 * 0.667 = 6
// m/s; a heading error of 10 degrees scales that by 0.75 to 4.5. At 3 m/s the throttle is 1 - (3 -
// 2.25) / 2.25 = 0.67. At or above the wanted speed no control is held, so the car is not braked
// here.
void steerToward(carCAR_DATA* car, const r3dV& target, float dt) {
  clearControls(car);
  r3dM m;
  carGetCarMatrix(car, &m);
  const r3dV forward = row(m, 2);
  r3dV to = sub(target, car->body.position);
  const float distance = len(to);
  // On top of the target there is no direction to measure a heading against, so a fixed one stands
  // in.
  if (distance < 1e-6f) to = V(0, 0, 1);
  const float h = r3dVAngleXZ(&forward, &to);
  float d = kNearSpeed + (distance - kNearDist) * kSpeedPerDist;
  if (distance <= kNearDist) d = kNearSpeed;
  else if (distance >= kFarDist) d = kFarSpeed;
  const float f = std::fabs(h) > kSharpTurn ? kSharpShare : 1.0f - std::fabs(h) * kTurnSlowing;
  const float wanted = d * f, half = wanted * 0.5f;
  const float speed = len(car->body.velocity);
  if (speed < wanted) {
    // Full throttle below half the wanted speed, then falling linearly to 0 at it. The divisor
    // cannot be 0, since wanted is at least 4 * 0.5 = 2.
    const float value = speed < half ? 1.0f : 1.0f - (speed - half) / (wanted - half);
    car->controls[carCTL_FORW] = carCONTROL{carCTLF_HELD, value};
  }
  // In the first second off the path, smaller targets are raised to 30 degrees, so the car turns
  // back hard; targets between 30 and 35 stay as they are.
  float s = steerTarget(h);
  if (car->driver.ai.offPathTime < kFirstSecond && std::fabs(s) < kSteerFull)
    s = s < 0.0f ? -kSteerFull : kSteerFull;
  car->steerAngle = mathApproach(car->steerAngle, s, kSteerRate, dt);
}

void rejoinAt(carCAR_DATA* car, carPATH* path, int32_t index) {
  carPathSetIndex(car, path, index, 1);
  carAIRejoinPath(car);
}

// One step of driving back: find the nearest sample, rejoin if allowed, else steer for a point
// further on. The path must have samples, which carAIOffPathStep has checked. cycle is the sample
// that follows the last one when the path wraps.
void trackRoute(carCAR_DATA* car, carPATH* path, float dt) {
  carAI_STATE& ai = car->driver.ai;
  const int32_t cycle = validIndex(path, car->driver.cycle) ? car->driver.cycle : 0;
  int32_t first = 0, last = path->count - 1;
  if (path->count > kWholePath) {
    first = ai.startIndex;
    last = carPathWalkAhead(path, cycle, kWindow, first, nullptr);
    // The walk wrapped past the path's end. carAIFindNearest only counts upward, so the window is
    // moved whole to the start of the cycle.
    if (last < first) {
      first = cycle;
      last = carPathWalkAhead(path, cycle, kWindow, cycle, nullptr);
    }
  }
  r3dV nearPos{}, nearVel{};
  const int32_t nearest = carAIFindNearest(car, path, distance3D, first, last, &nearPos, &nearVel);
  // The next step's window starts here, so on a long path the search moves along with the car.
  ai.startIndex = nearest;
  // Out of every camera's sight the car may rejoin from wherever it is, since the jump would not
  // be seen.
  if (ai.offPathTime > kUnseenTime && !carIsSeenByCamera(car, kSeenDistance, kSeenAngle)) {
    rejoinAt(car, path, nearest);
    return;
  }
  r3dV targetPos = nearPos;
  const int32_t target = carPathWalkAhead(path, cycle, kAhead, nearest, &targetPos);
  // In view, the car must practically be on the path: within 0.1 m of the nearest sample and
  // moving within 10 degrees of its direction, or within 0.1 m of the target sample, whatever its
  // direction.
  if (ai.offPathTime > kRejoinTime) {
    const r3dV pos = car->body.position, vel = car->body.velocity;
    if (horizontalDistance(pos, nearPos) < kRejoinDistance &&
        std::fabs(r3dVAngleXZ(&nearVel, &vel)) < kRejoinAngle) {
      rejoinAt(car, path, nearest);
      return;
    }
    if (horizontalDistance(pos, targetPos) < kRejoinDistance) {
      rejoinAt(car, path, target);
      return;
    }
  }
  steerToward(car, targetPos, dt);
}

}  // namespace

// ---- public functions ------------------------------------------------------

float carAICoeff(carCAR_DATA* car) {
  if (car->kind != carKIND_AI) return 1.0f;
  const carPHYS_WORLD* world = carGetPhysWorld();
  const carCAR_DATA* player = world->playerCar ? world->playerCar() : nullptr;
  if (player && player->setup && player->setup->raceState != 1) return 1.0f;
  float c = car->commonCoeff * car->personalCoeff;
  // The bounds themselves are accepted. A product outside them is reported and replaced by 1, not
  // clamped.
  if (c < kCoeffMin || c > kCoeffMax) {
    vekError("CAR: coeff for AI is unacceptable = %f", double(c));
    c = 1.0f;
  }
  const carAI_PARAMS* p = carGetAIParams();
  const int32_t champ = gmGetGameMode() == GM_MODE_CHAMP;
  const int32_t rank = car->driver.rank;
  ctlCOEFF coeff = kCoeffTemplate;
  // A rank outside the table falls back to the first championship curve in any game mode, which
  // keeps the index in range.
  if (rank < 0 || rank >= CAR_AI_RANKS) coeff.curve = p->waitAccelChamp[0];
  else coeff.curve = champ ? p->waitAccelChamp[rank] : p->waitAccel[rank];
  if (!player) return c;
  int32_t carPlace = 0, playerPlace = 0;
  float carDistance = 0.0f, playerDistance = 0.0f;
  if (!gmRaceGetCarInfo(car->gameObject, &carPlace, &carDistance, nullptr, nullptr, nullptr) ||
      !gmRaceGetCarInfo(player->gameObject, &playerPlace, &playerDistance, nullptr, nullptr, nullptr))
    return c;
  // Positive when this car is ahead of the player.
  float d = carDistance - playerDistance;
  const int32_t gap = playerPlace - carPlace;
  // In a championship a clear lead is shortened by a shift before the lookup. Example: this car
  // 1st and the player 4th give gap 3 and frontShifts[1]; gap 9 takes index 7, and larger gaps
  // take the last entry.
  if (champ && gap >= kLeadGap && d > 0.0f)
    d -= p->frontShifts[gap <= kGapLast ? gap - kLeadGap : CAR_AI_SHIFTS - 1];
  const ctlCOEFF_QUERY query = {kRampBeyond, d};
  float band = 1.0f;
  ctlCoeffLookup(&query, &coeff, &band);
  return band * c;
}

// Does nothing while the car is on its recorded drive. stuckStep comes first because its verdict
// decides whether this step backs out or tracks the route.
void carAIOffPathStep(carCAR_DATA* car, carPATH* path, float dt) {
  if (!hasSamples(path) || car->onRecordedPath) return;
  carAI_STATE& ai = car->driver.ai;
  ai.offPathTime += dt;
  stuckStep(car, dt);
  if (ai.stuck) {
    clearControls(car);
    car->controls[carCTL_BACK] = carCONTROL{carCTLF_HELD, 1.0f};
    // Backs straight for the first half second, then turns the wheel for the rest of the 1.5 s.
    if (ai.stuckTimer > kBackTurnDelay)
      car->steerAngle = mathApproach(car->steerAngle, kBackSteer, kBackSteerRate, dt);
  } else {
    trackRoute(car, path, dt);
  }
  if (raceState(car) == 1) carAIRecoveryChecks(car, dt);
}

// Also called for a car already off its path: a further knock then restarts the off-path clock,
// and with it the waits before rejoining, but leaves the slow timer and search start alone. A null
// startIndex keeps the old start.
void carAILeavePath(carCAR_DATA* car, const int32_t* startIndex) {
  carAI_STATE& ai = car->driver.ai;
  ai.offPathTime = 0.0f;
  car->aiFinishTime = 0.0f;
  if (!car->onRecordedPath) return;
  ai.slowTimer = 0.0f;
  car->onRecordedPath = 0;
  if (startIndex) ai.startIndex = *startIndex;
}

void carAILeaveFollowedPath(carCAR_DATA* car) {
  // The search window runs ahead of its start: a stale start would bring the
  // car back to where it last rejoined, behind where it was knocked off.
  carAILeavePath(car, car->followed ? &car->followed->index : nullptr);
}

// Searches first to last inclusive; indices out of range become 0. Equal distances keep the lower
// index, and if last is before first the result is first. Without samples it returns 0 and leaves
// the outputs unwritten.
int32_t carAIFindNearest(const carCAR_DATA* car, const carPATH* path, carAIDISTFN distance, int32_t first,
                         int32_t last, r3dV* position, r3dV* velocity) {
  if (!hasSamples(path)) return 0;
  if (first < 0 || first >= path->count) first = 0;
  if (last < 0 || last >= path->count) last = 0;
  int32_t best = first;
  float bestDistance = kFar;
  const r3dV carPos = car->body.position, carVel = car->body.velocity;
  for (int32_t i = first; i <= last; i++) {
    r3dV p, v;
    carPathSamplePose(&car->body, path, i, 0, &p, &v);
    const float d = distance(&carPos, &carVel, &p, &v);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  carPathSamplePose(&car->body, path, best, 0, position, velocity);
  return best;
}

void carAIFindNearestAll(carCAR_DATA* car) {
  const carPATH* path = car->followed;
  if (!hasSamples(path)) return;
  car->driver.ai.startIndex = carAIFindNearest(car, path, distance3D, 0, path->count - 1, nullptr, nullptr);
}

int32_t carAIPathStartIndex(const carCAR_DATA* car) { return car->driver.ai.startIndex; }

// Returns the first sample more than distance from the start in a straight line, at least one
// sample on. Example: with 100 samples and wrap 40, a walk from 98 visits 99, 40, 41.
int32_t carPathWalkAhead(const carPATH* path, int32_t wrap, float distance, int32_t start, r3dV* position) {
  if (!hasSamples(path)) return start;
  if (!validIndex(path, start)) start = 0;
  if (!validIndex(path, wrap)) wrap = 0;
  const r3dV from = samplePosition(path, start);
  int32_t i = start;
  // Bounded by the sample count, because a path lying wholly within the distance would otherwise
  // loop forever.
  for (int32_t step = 0; step < path->count; step++) {
    i = i + 1 < path->count ? i + 1 : wrap;
    if (len(sub(samplePosition(path, i), from)) > distance) break;
  }
  if (position) *position = samplePosition(path, i);
  return i;
}

void carPathSamplePose(const RigidBody* body, const carPATH* path, int32_t index, int32_t relative, r3dV* position,
                       r3dV* velocity) {
  if (!hasSamples(path)) return;
  // Relative indices wrap around the whole path, to sample 0 and not to the cycle start: with 100
  // samples, 98 + 5 gives 3, and 2 - 5 gives -3, then 97.
  if (relative) {
    index = (path->index + index) % path->count;
    if (index < 0) index += path->count;
  }
  if (!validIndex(path, index)) return;
  const float* v = path->samples[index].state.v;
  // Either output may be null. Samples store momentum, so velocity needs the body's inverse mass;
  // without a body the momentum comes back unscaled.
  if (position) *position = V(v[carSV_POS], v[carSV_POS + 1], v[carSV_POS + 2]);
  if (velocity)
    *velocity =
        mul(V(v[carSV_MOMENTUM], v[carSV_MOMENTUM + 1], v[carSV_MOMENTUM + 2]), body ? body->invMass : 1.0f);
}

void carPathSetIndex(carCAR_DATA*, carPATH* path, int32_t index, int32_t absolute) {
  if (!hasSamples(path)) return;
  if (!absolute) {
    index = (path->index + index) % path->count;
    if (index < 0) index += path->count;
  }
  if (!validIndex(path, index)) return;
  path->index = index;
  // Index and time must change together, so that playback time matches the sample it stands on.
  path->time = path->samples[index].time;
}

int32_t carIsSeenByCamera(const carCAR_DATA* car, float distance, float angle) {
  // A remote car always counts as seen, whatever the local cameras show.
  if (car->kind == carKIND_REMOTE) return 1;
  const r3dV pos = car->body.position;
  for (int32_t i = 0; i < gmCameraGetCount(); i++) {
    const gmCAMERA* camera = gmCameraGet(i);
    if (camera && r3dMPointInCone(&camera->camera.matrix, &pos, distance, angle)) return 1;
  }
  return 0;
}
