// Resets and recovery: a car put back on a checkpoint gate, the per-step
// checks that decide when (off the level, under water, shot at, lingering in
// a reset zone), the bullet test and its reaction, turning a car back onto
// its wheels on the spot or by steering, the turn-over check of AI cars and
// the checks the AI emulation runs on opponents nobody watches.
// Depends on the physics and control files of this module, the scene's
// collision and line of sight, the trigger volumes, the race's gates and
// texts through the game's tables, the viewport cameras and the chase camera.
#include "cars/car_local.h"

#include <strings.h>
#include <cmath>
#include <cstring>

#include "core/framework/vek.h"
#include "core/messages/scripts/scrp.h"
#include "engine/mod2/mod2.h"
#include "engine/scn/scn.h"
#include "engine/vis/vis.h"
#include "engine/vvol/vvol.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "math/r3dvalue.h"
#include "modeldb/mod.h"

using namespace r3dval;

// ---- types -----------------------------------------------------------------

namespace {

struct ResetZone {
  modOBJECT* volume;
  float filterTime;  // seconds
};

// ---- state -----------------------------------------------------------------

constexpr int32_t kMaxZones = 16;
constexpr float kDefaultFilter = 0.01f;  // s, a zone without a usable script
constexpr float kFilterUnit = 0.001f;    // "FilterTime" is in milliseconds
constexpr float kRayLift = 2.0f;         // the ground ray starts this far above the gate
constexpr float kRayLength = 10.0f;
constexpr float kStandHeight = 0.6f;  // above the ground under a gate
constexpr float kBelowBox = 0.1f;     // below the level box's bottom counts as off it
constexpr float kWaterProbe = 0.2f;   // the water test point above the car
constexpr float kDeepWater = 0.5f;    // deeper, the timer runs four times as fast
constexpr float kDeepFactor = 3.0f;
constexpr float kRecoverTime = 2.0f;  // s under water, after a hit, turned over
constexpr float kBoxScale = 2.0f;     // the bullet box: twice the model's box
constexpr float kBulletPush = 6.5f;
constexpr float kBulletLift = 3.25f;
constexpr float kChanceFront = 20.0f;  // % for local player 0's car of type 0 or 2
constexpr float kChanceBuggy = 10.0f;  // % for it as type 1
constexpr float kChanceOther = 15.0f;  // % for every other car
constexpr float kFlipRadius = 0.5f;
constexpr int32_t kFlipPasses = 10;
constexpr float kFlipClear = 1e-6f;
constexpr float kRollSpeed = 0.8f;
constexpr float kRollForwardSin = 0.5f;  // sin 30°: the forward axis near the horizontal
constexpr float kRollUpAngle = 70.0f;    // degrees of the up axis from world up
constexpr float kRollLifts[] = {0.009f, 0.018f};
constexpr float kTurnOverCos = 0.70710677f;  // cos 45°
constexpr float kTouchProbe = 0.006f;
constexpr float kEmuPeriod = 0.8f;
constexpr float kEmuReach = 1.4142135f;  // √2, horizontally from the zone's nearest point
constexpr float kEmuSpread = 0.15f;
constexpr float kEmuScale = 3.0f;
constexpr float kEmuGap = -30.0f;  // s: cars further behind are left alone
constexpr int32_t kChatEvent = 1;

ResetZone g_zones[kMaxZones];  // their volumes copies of the level's, ours to free
int32_t g_zoneCount = 0;
scrpSCRIPT* g_scripts[kMaxZones];  // the zones' compiled scripts, ours to free

// ---- internal functions ----------------------------------------------------

r3dV carPos(const carCAR_DATA* car) {
  if (car->gameObject) return row(car->gameObject->placement, 3);
  r3dM m;
  carGetCarMatrix(car, &m);
  return row(m, 3);
}

r3dV carAxis(const carCAR_DATA* car, int32_t axis) {
  r3dM m;
  carGetCarMatrix(car, &m);
  return row(m, axis);
}

const char* nameOf(const carCAR_DATA* car) { return car->setup ? car->setup->name : ""; }

void postText(carCAR_DATA* car, int32_t textId, int32_t forAI, int32_t forPlayer) {
  if (gmRaceIsCarMsgShown(car->gameObject, forAI, forPlayer)) gmUI().chatPost(kChatEvent, textId, nameOf(car), -1);
}

gmCAMERA* boundCamera(const carCAR_DATA* car) {
  if (!car->gameObject || !car->gameObject->address) return nullptr;
  for (int32_t i = 0; i < gmCameraGetCount(); i++) {
    gmCAMERA* c = gmCameraGet(i);
    if (c && gmCameraGetTarget(c, nullptr) == car->gameObject->address) return c;
  }
  return nullptr;
}

// The matrix on the scene object and the body (with the centre-of-mass offset).
void placeMatrix(carCAR_DATA* car, const r3dM& m) {
  r3dV com;
  carGetCoMOffset(car, &com);
  if (car->gameObject) scnSetMatrix(car->gameObject, &m, R3D_SET);
  rbSetFromMatrix(&car->body, &m, &com);
  carSyncSceneObject(car);
}

r3dM frame(const r3dV& pos, const r3dV& forward) {
  const r3dV up = V(0, 1, 0);
  r3dV side = cross(up, forward);
  if (!r3dVNormalize(&side)) side = V(1, 0, 0);
  r3dM m = identity();
  setRow(m, 0, side);
  setRow(m, 1, cross(forward, side));
  setRow(m, 2, forward);
  setRow(m, 3, pos);
  return m;
}

void stopBody(carCAR_DATA* car) {
  RigidBody& b = car->body;
  b.velocity = b.angularVelocity = b.momentum = b.angularMomentum = V(0, 0, 0);
  b.force = b.torque = V(0, 0, 0);
}

// Placement at gate g (-1 the last passed).
void placeAtGate(carCAR_DATA* car, int32_t g) {
  const int32_t gates = gmRaceGetGateCount();
  if (g == -1 && gates > 0) {
    int32_t lap = -1;
    gmRaceGetCarInfo(car->gameObject, nullptr, nullptr, nullptr, nullptr, &lap);
    if (lap <= 0) {
      carSetState(car, &car->startState);
      return;
    }
  }
  stopBody(car);
  if (gates > 0) {
    if (g == -1) g = gmRaceGetLastGate(car->gameObject);
    if (g > gates - 1) g = gates - 1;
  } else {
    g = -1;
  }
  r3dV pos = V(0, 0, 0), toward = V(1, 0, 0);
  if (g < 0 || !gmRaceGetGate(g, &pos, &toward)) {
    pos = V(0, 0, 0);
    toward = V(1, 0, 0);
  }
  toward.y = 0.0f;
  if (!r3dVNormalize(&toward)) toward = V(0, 0, 1);
  const r3dV start = add(pos, V(0, kRayLift, 0)), down = V(0, -1, 0);
  visHIT hit{};
  scnSCENE* scene = carGetPhysWorld()->scene;
  if (scene && visCastRay(scene, &start, &down, kRayLength, nullptr, nullptr, 0, VIS_STATIC_ONLY, &hit))
    pos.y = hit.point.y + kStandHeight;
  else pos.y += kRayLift;
  placeMatrix(car, frame(pos, toward));
}

// The car's volume of the zones, or -1.
int32_t zoneAt(const r3dV& p) {
  modOBJECT* list[kMaxZones];
  for (int32_t i = 0; i < g_zoneCount; i++) list[i] = g_zones[i].volume;
  return vmngFindPointVolume(&p, g_zoneCount, list);
}

void checkZones(carCAR_DATA* car, float dt) {
  const int32_t zone = zoneAt(carPos(car));
  if (zone < 0) {
    car->inResetZone = 0;
    return;
  }
  if (!car->inResetZone || car->resetZone != zone) {
    car->inResetZone = 1;
    car->resetZone = zone;
    car->resetZoneTime = 0.0f;
    return;
  }
  car->resetZoneTime += dt;
  if (car->resetZoneTime <= g_zones[zone].filterTime) return;
  car->inResetZone = 0;
  carReset(car, -1);
  postText(car, DROVAK_TEXT_CAR_RESET, 1, 1);
}

// 1 when the level box of the collision grid does not hold the car.
int32_t offLevel(const carCAR_DATA* car) {
  const scnSCENE* scene = carGetPhysWorld()->scene;
  if (!scene || !scene->grid) return 0;
  const BBOX& b = scene->grid->cells.box;
  const r3dV p = carPos(car);
  return p.x < b.minx || p.x > b.maxx || p.z < b.minz || p.z > b.maxz || p.y < b.miny - kBelowBox;
}

// The segment's entry into the box (centre, unit axes, half sizes); 1 on a hit.
int32_t segmentMeetsBox(const r3dV& a, const r3dV& b, const r3dV& centre, const r3dV axes[3], const r3dV& half) {
  const r3dV d = sub(b, a), o = sub(a, centre);
  float t0 = 0.0f, t1 = 1.0f;
  const float h[3] = {half.x, half.y, half.z};
  for (int32_t i = 0; i < 3; i++) {
    const float start = dot(o, axes[i]), along = dot(d, axes[i]);
    if (std::fabs(along) < EPS) {
      if (start < -h[i] || start > h[i]) return 0;
      continue;
    }
    float ta = (-h[i] - start) / along, tb = (h[i] - start) / along;
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) t0 = ta;
    if (tb < t1) t1 = tb;
    if (t0 > t1) return 0;
  }
  return 1;
}

// Any sphere centre's move from `before` to `after` crosses geometry.
int32_t carAnySegmentBlocked(int32_t count, const carCOLL_SPHERE* before, const carCOLL_SPHERE* after) {
  scnSCENE* scene = carGetPhysWorld()->scene;
  if (!scene) return 0;
  for (int32_t i = 0; i < count; i++) {
    const r3dV p = V(before[i].x, before[i].y, before[i].z), q = V(after[i].x, after[i].y, after[i].z);
    visHIT hit{};
    if (len(sub(q, p)) >= EPS && visCastSegment(scene, &p, &q, nullptr, nullptr, 0, VIS_STATIC_ONLY, &hit))
      return 1;
  }
  return 0;
}

// The roll's derivative: the body turns as it spins, its momentum stays and
// its spin grows by the moment (handed in as the angular argument).
void rollDerivative(carCAR_DATA* car, float, carSTATE_VEC* d, int32_t, carCONTACT*, const r3dV*,
                    const r3dV* moment) {
  carCoastDerivative(car, d);
  d->v[carSV_ANGMOMENTUM] = moment->x;
  d->v[carSV_ANGMOMENTUM + 1] = moment->y;
  d->v[carSV_ANGMOMENTUM + 2] = moment->z;
}

// The filter time of a zone's script, with the reason logged when it has none.
float filterTimeOf(modOBJECT* volume, scrpSCRIPT* script) {
  if (!script) {
    vekLogPrintf(5, "script for reset volume '%s' not found\n", volume->name);
    return kDefaultFilter;
  }
  int32_t ms = 0;
  if (scrpGetInt(script, "Params", "FilterTime", &ms) != 1 || ms < 0) {
    vekLogPrintf(5, "bad script for reset volume '%s'\n", volume->name);
    return kDefaultFilter;
  }
  return float(ms) * kFilterUnit;
}

// The loader frees the level model after the map's start: each zone keeps
// a copy of its volume.
int collectZone(modOBJECT* node, void*) {
  if (g_zoneCount >= kMaxZones) return 0;
  if (strncasecmp(node->name, CAR_RESET_PREFIX, std::strlen(CAR_RESET_PREFIX)) != 0) return 1;
  modOBJECT* copy = modDuplicateTree(node);
  if (!copy) {
    vekError("no memory for reset volume '%s'", node->name);
    return 0;
  }
  scrpSCRIPT* script = mod2CompileScript(copy, copy->name);
  g_scripts[g_zoneCount] = script;
  g_zones[g_zoneCount++] = ResetZone{copy, filterTimeOf(copy, script)};
  return 1;
}

}  // namespace

// ---- internal functions shared with the tests ------------------------------

float carBulletChance(const carCAR_DATA* car) {
  if (!car) return 0.0f;
  if (!car->gameObject || car->gameObject != gmGetPlayerInst(0)) return kChanceOther;
  if (car->type == carTYPE_OVERKILL || car->type == carTYPE_HUMMER) return kChanceFront;
  return car->type == carTYPE_BUGGY ? kChanceBuggy : 0.0f;
}

// ---- public functions ------------------------------------------------------

// ---- reset -------------------------------------------------------------------

void carReset(carCAR_DATA* car, int32_t gate) {
  if (!car) return;
  placeAtGate(car, gate);
  if (boundCamera(car)) {
    carCameraUpdate(car, CTL_RESET_STEP);
    gmpSendTo(GM_ADR_ACP, 0, GM_ACP_RESET, 0, nullptr);
  }
  if (car->kind == carKIND_AI) {
    carAILeaveFollowedPath(car);
    carAIFindNearestAll(car);
  }
  gmRaceSetResetFlag(car->gameObject);
  car->recovery.resetPos = carPos(car);
  carSoundHit(car, CAR_SOUND_RESET);
}

// ---- reset zones ---------------------------------------------------------------

int32_t carResetInitZones(modOBJECT* staticModel) {
  carResetTermZones();
  if (staticModel) modWalk(staticModel, MOD_VOLUME, collectZone, nullptr);
  return 1;
}

void carResetTermZones() {
  for (int32_t i = 0; i < g_zoneCount; i++) {
    scrpDestroy(g_scripts[i]);
    modDestroy(g_zones[i].volume);
  }
  g_zoneCount = 0;
}

int32_t carResetZoneCount() { return g_zoneCount; }

float carResetZoneFilter(int32_t zone) {
  return zone >= 0 && zone < g_zoneCount ? g_zones[zone].filterTime : 0.0f;
}

// ---- checks --------------------------------------------------------------------

void carResetChecks(carCAR_DATA* car, float dt) {
  if (car->kind == carKIND_REMOTE) return;
  if (car->kind != carKIND_GHOST && offLevel(car)) {
    const r3dV p = carPos(car);
    vekError("Car '%s' is out of collision bbox (pos=%f, %f, %f) - decide to reset it\n", nameOf(car), double(p.x),
             double(p.y), double(p.z));
    carReset(car, -1);
    return;
  }
  carRECOVERY& r = car->recovery;
  const r3dV probe = add(carPos(car), V(0, kWaterProbe, 0));
  float depth = 0.0f;
  if (gmWorld().objIsUnderWater(&probe, &depth)) {
    r.underWater += dt;
    if (depth < -kDeepWater) r.underWater += kDeepFactor * dt;
  } else {
    r.underWater = 0.0f;
  }
  if (r.underWater > kRecoverTime) {
    r.underWater = 0.0f;
    carReset(car, -1);
    postText(car, DROVAK_TEXT_CAR_DROWNED, 1, 1);
  }
  if (car->world.bulletHits > 0) {
    r.sinceFirstHit += dt;
    if (r.sinceFirstHit > kRecoverTime) {
      car->world.bulletHits = 0;
      r.sinceFirstHit = 0.0f;
      carReset(car, -1);
    }
  }
  checkZones(car, dt);
}

// ---- bullets -------------------------------------------------------------------

int32_t carBulletHitTest(carCAR_DATA* car, const r3dV* from, const r3dV* to, r3dV* hit) {
  if (gmDevSwitch || !car || !from || !to) return 0;
  if (len(sub(*to, *from)) < EPS) return 0;
  r3dM m;
  carGetCarMatrix(car, &m);
  const r3dV axes[3] = {row(m, 0), row(m, 1), row(m, 2)};
  const r3dV c = car->bodyCentre;
  const r3dV centre = add(carPos(car), add(add(mul(axes[0], c.x), mul(axes[1], c.y)), mul(axes[2], c.z)));
  if (!segmentMeetsBox(*from, *to, centre, axes, mul(car->bodyHalf, kBoxScale))) return 0;
  const float chance = carBulletChance(car);
  if (chance <= 0.0f || !r3dRandPercent(chance)) return 0;
  if (hit) *hit = *from;
  return 1;
}

void carBulletHit(carCAR_DATA* car, const r3dV* from) {
  if (!car || !from) return;
  if (car->world.bulletHits <= 0) {
    car->world.bulletHits = 1;
    car->recovery.sinceFirstHit = 0.0f;
    gmWorld().bmngStartSmoke(car->world.burst);
  } else {
    car->world.bulletHits++;
  }
  car->recovery.hit = 1;
  carApplyPushImpulse(car, from, kBulletPush, kBulletLift);
  postText(car, DROVAK_TEXT_CAR_SHOT, 1, 1);
}

// ---- flip and roll -------------------------------------------------------------

void carFlipUpright(carCAR_DATA* car) {
  carCOLL_SPHERE before[CAR_MAX_SPHERES], after[CAR_MAX_SPHERES];
  int32_t nb = 0, na = 0;
  carGetCollisionSpheres(car, &nb, before);
  stopBody(car);
  r3dV heading;
  if (gmCAMERA* camera = boundCamera(car)) heading = row(camera->camera.matrix, 2);
  else heading = carAxis(car, 2);
  heading.y = 0.0f;
  if (!r3dVNormalize(&heading)) heading = V(0, 0, 1);
  r3dV pos = carPos(car);
  scnSCENE* scene = carGetPhysWorld()->scene;
  for (int32_t pass = 0; pass < kFlipPasses && scene; pass++) {
    cdtQUERY q{};
    q.flags = CDT_STATIC_ONLY;
    q.scene = scene;
    q.radius = kFlipRadius;
    q.start = q.end = pos;
    cdtRESULT hit{};
    if (!cdtTest(&q, &hit)) break;
    r3dV away = sub(pos, hit.point);
    if (!r3dVNormalize(&away)) away = V(0, 1, 0);
    pos = add(pos, mul(away, kFlipRadius - hit.dist + kFlipClear));
  }
  placeMatrix(car, frame(pos, heading));
  carGetCollisionSpheres(car, &na, after);
  if (carAnySegmentBlocked(na < nb ? na : nb, before, after)) carResetToGate(car);
}

void carRollStep(carCAR_DATA* car, float dt) {
  const int32_t left = carHeld(car, carCTL_LEFT), right = carHeld(car, carCTL_RIGHT);
  const r3dV forward = carAxis(car, 2), up = carAxis(car, 1);
  // Only a car on its side or roof rolls: measured against the car's side
  // axis (forward × world up) an upright car would roll too, and tip over
  // whenever it steers slowly.
  const bool upright = carAngleDeg(up, V(0, 1, 0)) < kRollUpAngle;
  if ((!left && !right) || len(car->body.velocity) > kRollSpeed || std::fabs(forward.y) > kRollForwardSin ||
      upright) {
    car->rolling = 0;
    return;
  }
  const int32_t action = left ? carCTL_LEFT : carCTL_RIGHT;
  float amount = car->controls[action].value;
  amount = amount < 0.0f ? 0.0f : (amount > 1.0f ? 1.0f : amount);
  const float size = (1.0f + amount) * carGetImpulseParams()->momentFloorBackABS;
  const r3dV moment = mul(forward, left ? -size : size);
  car->rolling = 1;
  carSTATE_VEC start, next;
  carGetState(car, &start);
  carEulerStep(car, &start, dt, &next, rollDerivative, 0, nullptr, nullptr, &moment);
  carSetState(car, &next);
  if (!carSpheresTouch(car, 0.0f, carSPHERES_ALL)) return;
  for (float lift : kRollLifts) {
    carSTATE_VEC lifted = next;
    lifted.v[carSV_POS + 1] += lift;
    carSetState(car, &lifted);
    if (!carSpheresTouch(car, 0.0f, carSPHERES_ALL)) return;
  }
  carSetState(car, &start);
  car->rolling = 0;
}

// ---- AI cars ---------------------------------------------------------------------

void carAIRecoveryChecks(carCAR_DATA* car, float dt) {
  const r3dV p = carPos(car);
  if (vmngFindPointVolume(&p, car->resetZoneCount, reinterpret_cast<modOBJECT* const*>(car->resetZones)) >= 0) {
    carReset(car, -1);
    postText(car, DROVAK_TEXT_CAR_RESET, 1, 0);
    return;
  }
  carRECOVERY& r = car->recovery;
  if (carAxis(car, 1).y >= kTurnOverCos) {
    r.turnedOver = 0.0f;
    return;
  }
  if (!carSpheresTouch(car, kTouchProbe, carSPHERES_BODY)) return;
  r.turnedOver += dt;
  if (r.turnedOver > kRecoverTime) {
    carFlipUpright(car);
    r.turnedOver = 0.0f;
  }
}

int32_t carAIEmuReady(gmpADDRESS*) { return 1; }

int32_t carAIEmuTest(gmpADDRESS*, scnINSTANCE* object) {
  carCAR_DATA* car = carOf(object);
  if (!car || car->kind != carKIND_AI || !car->setup || car->setup->raceState != 1) return 0;
  carRECOVERY& r = car->recovery;
  const r3dV p = carPos(car);
  modOBJECT* list[kMaxZones];
  for (int32_t i = 0; i < g_zoneCount; i++) list[i] = g_zones[i].volume;
  r3dV nearest;
  const bool near = gmAIEmuIsFarFromCameras(&p) && vmngClosestPoint(&p, g_zoneCount, list, &nearest) &&
                    p.y > nearest.y && len(V(p.x - nearest.x, 0, p.z - nearest.z)) <= kEmuReach;
  if (!near) {
    r.nearTime = 0.0f;
    return 0;
  }
  const float clock = gmRaceGetClock();
  if (r.nearTime <= 0.0f) {
    const float pa = gmAIEmuGetProbAccum(car->setup->number);
    const float u = float(r3dRand()) * R3D_RAND_SCALE;
    r.nearTime = 1.0f;
    r.nearLimit = (pa + (u * 2.0f - 1.0f) * kEmuSpread * pa) * kEmuScale;
    r.nearClock = clock;
    vekLogPrintf(5, "pInst=%s, timeNearMax=%f\n", nameOf(car), double(r.nearLimit));
  } else {
    const float step = clock - r.nearClock;
    r.nearTime += step < 1.0f ? step : 1.0f;
    r.nearClock = clock;
  }
  if (r.nearTime <= r.nearLimit) return 0;
  r.nearTime = 0.0f;
  return 1;
}

void carAIEmuAction(gmpADDRESS*, scnINSTANCE* object) {
  carCAR_DATA* car = carOf(object);
  float gap = 0.0f;
  if (!car || !gmRaceGetCarGap(object, &gap)) return;
  if (gap <= kEmuGap) return;
  carReset(car, -1);
  postText(car, DROVAK_TEXT_CAR_RESET, 1, 1);
}

void carAIEmuRegister(gmpADDRESS* address) {
  gmAIEmuInit(address, carAIEmuReady, carAIEmuTest, carAIEmuAction, kEmuPeriod);
}

void carAIEmuUnregister(gmpADDRESS* address) { gmAIEmuTerm(address); }
