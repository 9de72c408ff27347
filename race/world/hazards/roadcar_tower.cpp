// The gun tower of the armoured carrier among the road cars: it sweeps from
// side to side while no racing car is near, turns toward the car the target
// tracker picks and asks the burst manager for a burst when the tracker
// says fire. A network client shows the host's angle from the snapshots.
// Depends on the target tracker, the burst manager's shot request, the race
// clock's snapshot ring and the scene's render objects.
#include "race/world/hazards/hazards_local.h"

#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/level/gm_level.h"
#include "math/r3d.h"
#include "race/race.h"
#include "race/race_net.h"

#include <cmath>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kLimit = 50.0f;  // degrees each side
constexpr float kLimitEps = 1e-6f;
constexpr float kAcquireDrop = 5.0f, kAcquireHeight = 25.0f, kAcquireRadius = 10.0f;
constexpr float kKeepNear = 1.0f, kKeepFar = 20.0f, kKeepHalfHeight = 5.0f;
constexpr float kKeepSpread = 15.0f;  // degrees each side of the aim
constexpr float kFirstDelay = 0.33f, kRepeatDelay = 1.25f;
constexpr int32_t kMaxShots = 3;
constexpr int32_t kSpare = 60;
constexpr float kTurnShare = 2.0f;  // aiming turns twice as fast as the sweep
constexpr float kAngleMax = 180.0f;

// ---- internal functions ----------------------------------------------------

// Turns as the pose turns the tower.
r3dV turnY(const r3dV& v, float degrees) {
  r3dM m;
  r3dMSetRotY(&m, degrees);
  r3dV out;
  r3dMTransformDir(&v, &out, &m);
  return out;
}

// The turn from +Z to a horizontal direction, in the pose's sense.
float yawOf(const r3dV& v) {
  const r3dV z{0.0f, 0.0f, 1.0f};
  const float sense = turnY(z, 90.0f).x > 0.0f ? 1.0f : -1.0f;
  return std::atan2(sense * v.x, v.z) * R3D_RAD2DEG;
}

float wrap(float a) {
  a = std::fmod(a + kAngleMax, 2.0f * kAngleMax);
  if (a < 0.0f) a += 2.0f * kAngleMax;
  return a - kAngleMax;
}

// T and the current world aim of the tower.
void towerFrame(const scnINSTANCE* object, const rdcTOWER& t, r3dV* pos, r3dV* aim) {
  r3dMTransformPoint(&t.offset, pos, &object->placement);
  const r3dV local = turnY(t.direction, t.angle);
  r3dMTransformDir(&local, aim, &object->placement);
  aim->y = 0.0f;
  if (!r3dVNormalize(aim)) *aim = {0.0f, 0.0f, 1.0f};
}

// The saved matrix turned about the parent's vertical through the pivot,
// TowerShift along the tower's own Z from its origin.
void pose(rdcTOWER& t) {
  const r3dV along{0.0f, 0.0f, _rdcGetSettings()->towerShift};
  r3dV pivot;
  r3dMTransformPoint(&along, &pivot, &t.saved);
  r3dM m = t.saved;
  r3dMTranslate(&m, -pivot.x, -pivot.y, -pivot.z, R3D_GLOBAL);
  r3dMRotateY(&m, t.angle, R3D_GLOBAL);
  r3dMTranslate(&m, pivot.x, pivot.y, pivot.z, R3D_GLOBAL);
  t.object->local = m;
}

}  // namespace

// ---- internal functions shared with the tests ------------------------------

void _rdcTowerVolumes(const r3dV* towerPos, const r3dV* aim, r3dBVOL* acquire, r3dBVOL* keep) {
  const r3dV& p = *towerPos;
  *acquire = r3dBVOL{};
  acquire->type = R3D_BVOL_CYL;
  acquire->cyl.centre = {p.x, p.y - kAcquireDrop, p.z};
  acquire->cyl.height = kAcquireHeight;
  acquire->cyl.radius = kAcquireRadius;
  const r3dV l = turnY(*aim, kKeepSpread), r = turnY(*aim, -kKeepSpread);
  *keep = r3dBVOL{};
  keep->type = R3D_BVOL_PRISM;
  BPRIZM& k = keep->prism;
  k.count = 4;
  k.c[0] = {p.x + kKeepNear * l.x, p.z + kKeepNear * l.z};
  k.c[1] = {p.x + kKeepFar * l.x, p.z + kKeepFar * l.z};
  k.c[2] = {p.x + kKeepFar * r.x, p.z + kKeepFar * r.z};
  k.c[3] = {p.x + kKeepNear * r.x, p.z + kKeepNear * r.z};
  k.ymin = p.y - kKeepHalfHeight;
  k.ymax = p.y + kKeepHalfHeight;
}

void _rdcTowerInit(scnINSTANCE* object, rdcRECORD* r) {
  rdcTOWER& t = r->tower;
  t = rdcTOWER{};
  t.object = r->kind && r->kind->tower ? objFindName(object->tree, r->kind->tower) : nullptr;
  if (!t.object) return;
  scnUpdate(object, SCND_MATRICES);
  t.saved = t.object->local;
  r3dV world, z;
  objGetWorldPos(t.object, &world);
  r3dV car;
  r3dMGetPos(&object->placement, &car);
  const r3dV offsetWorld{world.x - car.x, world.y - car.y, world.z - car.z};
  objGetWorldAxisZ(t.object, &z);
  const r3dV dirWorld{-z.x, -z.y, -z.z};
  // Kept in the car's frame, so that they follow the car along its route.
  r3dMTransformDir(&offsetWorld, &t.offset, &object->invPlacement);
  r3dMTransformDir(&dirWorld, &t.direction, &object->invPlacement);
  t.limit = kLimit;
  if (gmIsNetClient()) return;
  r3dV aim;
  towerFrame(object, t, &world, &aim);
  r3dBVOL acquire, keep;
  _rdcTowerVolumes(&world, &aim, &acquire, &keep);
  t.tracker = trkCreate(object, &acquire, kFirstDelay, kRepeatDelay, &keep, kMaxShots, kSpare);
}

void _rdcTowerFree(rdcRECORD* r) {
  trkFree(r->tower.tracker);
  r->tower.tracker = nullptr;
}

void _rdcTowerUpdate(scnINSTANCE* object, rdcRECORD* r, float dt) {
  rdcTOWER& t = r->tower;
  if (!t.object) return;
  if (!gmIsNetClient()) {
    if (!t.tracker) return;
    if (gmIsNetHost()) netAnimSetIdle(&r->net, 0);
    r3dV pos, aim;
    towerFrame(object, t, &pos, &aim);
    r3dBVOL acquire, keep;
    _rdcTowerVolumes(&pos, &aim, &acquire, &keep);
    trkSetVolumes(t.tracker, &acquire, &keep);
    const int32_t status = trkUpdate(t.tracker, 0, dt);
    const float vel = _rdcGetSettings()->towerVel;
    if (status == TRK_NO_CAR) {
      if (gmIsNetHost()) netAnimSetIdle(&r->net, 1);
      return;
    }
    if (status == TRK_NO_TARGET) {
      t.angle += dt * vel * (t.limit < 0.0f ? -1.0f : 1.0f);
      if (std::fabs(t.angle) >= std::fabs(t.limit) - kLimitEps) {
        t.angle = std::fabs(t.limit) * (t.angle < 0.0f ? -1.0f : 1.0f);
        t.limit = -t.limit;
      }
    } else {
      scnINSTANCE* target = trkGetStepTarget(t.tracker);
      if (target) {
        r3dV at;
        r3dMGetPos(&target->placement, &at);
        const r3dV to{at.x - pos.x, 0.0f, at.z - pos.z};
        const float delta = wrap(yawOf(to) - yawOf(aim));
        const float step = kTurnShare * vel * dt;
        const float move = delta > step ? step : delta < -step ? -step : delta;
        const float lim = std::fabs(t.limit);
        t.angle = wrap(t.angle + move);
        t.angle = t.angle > lim ? lim : t.angle < -lim ? -lim : t.angle;
        if (status == TRK_FIRE) {
          bmngSHOT shot{pos, target};
          gmpSendTo(GM_ADR_BURST, 0, GM_BURST_SHOT, &shot, nullptr);
        }
      }
    }
  }
  pose(t);
}

namespace {

// Only a road car with a tower is replicated.
netANIMSTATE* netState(scnINSTANCE* object) {
  rdcRECORD* r = _rdcOf(object);
  return r && r->tower.object ? &r->net : nullptr;
}

// The angle kept as it came, once it reads as one.
int32_t netDecode(scnINSTANCE*, const uint8_t* payload, uint8_t* out) {
  float angle = 0.0f;
  if (!out || !roadcarDecodeTower(payload, RDCR_TOWER_SIZE, 1, &angle)) return 0;
  std::memcpy(out, payload, RDCR_TOWER_SIZE);
  return 1;
}

void netBetween(scnINSTANCE* object, netANIMSTATE* state, int32_t i, float step) {
  if (state) roadcarNetApply(object, &state->ring, i, step);
}

// After the newest snapshot the tower keeps its last angle.
void netAfter(scnINSTANCE*, netANIMSTATE*, float) {}

const netANIMCODEC kNetCodec = {
    RDCR_CLASS_ID, {-1, 4, 10, 15, 25}, RDCR_TOWER_SIZE, RDCR_TOWER_SIZE, 0,       0.0f,
    netState,      roadcarNetEncode,    netDecode,       netBetween,      netAfter};

}  // namespace

void _rdcTowerNetInstall() { netAnimSetClass(&kNetCodec); }

float _rdcTowerBlend(float a0, float a1, float f) {
  if (f < 0.0f) return a0;
  if (f > 1.0f) return a1;
  return a0 + f * (a1 - a0);
}

// ---- public functions ------------------------------------------------------

int32_t roadcarNetEncode(scnINSTANCE* object, uint8_t* out, int32_t size) {
  const rdcRECORD* r = _rdcOf(object);
  if (!r || !r->tower.object || !out || size < RDCR_TOWER_SIZE) return 0;
  uint32_t bits = 0;
  std::memcpy(&bits, &r->tower.angle, 4);
  for (int32_t b = 0; b < 4; ++b) out[b] = static_cast<uint8_t>(bits >> (8 * b));
  return RDCR_TOWER_SIZE;
}

int32_t roadcarDecodeTower(const uint8_t* data, int32_t size, int32_t fromHost, float* angle) {
  if (!data || size != RDCR_TOWER_SIZE || !fromHost || !angle) return 0;
  const uint32_t bits =
      uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
  float a = 0.0f;
  std::memcpy(&a, &bits, 4);
  if (!std::isfinite(a) || std::fabs(a) > kAngleMax) return 0;
  *angle = a;
  return 1;
}

int32_t roadcarNetApply(scnINSTANCE* object, const netSNAPRING* ring, int32_t i, float dt) {
  rdcRECORD* r = _rdcOf(object);
  if (dt < 1e-6f || !r || !r->tower.object || !ring) return 0;
  float a0 = 0.0f, a1 = 0.0f;
  const uint8_t* p0 = netSnapRingPayload(ring, i);
  const uint8_t* p1 = netSnapRingPayload(ring, i + 1);
  if (!p0 || !p1 || !roadcarDecodeTower(p0, RDCR_TOWER_SIZE, 1, &a0) ||
      !roadcarDecodeTower(p1, RDCR_TOWER_SIZE, 1, &a1))
    return 0;
  r->tower.angle = _rdcTowerBlend(a0, a1, netSnapRingFraction(ring, i, ring->clock));
  return 1;
}
