// The spiders 'SPDR': hidden until a racing car is inside the visibility
// prism, then out of a random hole and running to another; sideways away
// from a car within 1.8; flat once a car squashes them.
// Depends on the inhabitants' machinery (walker, collision-aware move,
// ground probe, animation tables), the collisions (sphere, squash), the
// cars (kinds, velocities) and the scene.
#include "race/world/creatures/creatures_local.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds2.h"
#include "modeldb/proc/modp.h"
#include "race/world/collisions/ocol.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kProbeRise = 0.05f;
constexpr float kDropHeight = 1.0f;
constexpr float kLandGap = 0.01f;
constexpr float kReach = 0.05f;
constexpr float kFleeReach = 1.8f;
constexpr float kFleeInput = 1.65f, kRunInput = 0.25f, kTurnInput = 0.67f, kSteerSine = 0.05f;
constexpr float kQuickRate = 3.0f;
constexpr int32_t kAnimRun = 0, kAnimQuick = 1, kAnimHide = 2;

constexpr const char* kAnimNames[3] = {SPDR_SEQ_RUN, SPDR_SEQ_RUN_QUICK, SPDR_SEQ_HIDE};
constexpr int8_t kTransitions[9] = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
constexpr inhANIM_DESC kDescs[3] = {{INH_PLAY_LOOP, -1}, {INH_PLAY_LOOP, -1}, {INH_PLAY_ONCE, -1}};
inhANIM_SET g_anims{3, kAnimNames, kTransitions, kDescs, {}, {}};
spdrSETTINGS g_settings{};

// ---- internal functions ----------------------------------------------------

float sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

bool counted(int32_t kind) { return kind == carKIND_PLAYER || kind == carKIND_PLAYBACK || kind == carKIND_REMOTE; }

r3dV posOf(const scnINSTANCE* o) {
  r3dV p;
  r3dMGetPos(&o->placement, &p);
  return p;
}

void initParams(spdrRECORD* s) {
  walkPARAMS& w = s->params;
  w = walkPARAMS{};
  w.fwdDecel = -20.0f;
  w.fwdAccel = 20.0f;
  w.fwdTarget = 1.0f;
  w.backTarget = -1.0f;
  w.fwdRunAccel = w.fwdRunTarget = 2.0f;
  w.sideDecel = -70.0f;
  w.sideAccel = 70.0f;
  w.sideTarget = 1.0f;
  w.sideRunAccel = w.sideRunTarget = 2.0f;
  w.hoverHeight = 0.01f;
  w.maxGroundSpeed = 10.0f;
  w.gravity = 10.0f;
  w.jumpGravity = 1.0f;
  w.jumpSpeed = 5.0f;
  w.turnRate = 160.0f;
  w.pitchRate = 125.0f;
  w.pitchUp = 88.0f;
  w.pitchDown = -88.0f;
  s->collide = walkCOLLIDE{};
  s->collide.flags = WALKC_OBJECTS_ONLY;
  s->collide.single = {-kProbeRise, 0.0f, kProbeRise};  // centre 0.05 above the position
}

void probe(scnSCENE* scene, spdrRECORD* s) {
  const r3dV& at = s->walker.position;
  if (!inhUpdateGroundFrom(scene, &at, kProbeRise, &s->ground))
    vekError("spider: no ground below (%.2f, %.2f, %.2f)", at.x, at.y + kProbeRise, at.z);
}

int32_t randomHole(int32_t count, int32_t except) {
  int32_t h = r3dRand() % count;
  while (h == except) h = r3dRand() % count;
  return h;
}

void comeOut(scnSCENE* scene, spdrRECORD* s) {
  const int32_t from = randomHole(s->holeCount, -1);
  const int32_t to = randomHole(s->holeCount, from);
  s->walker.position = s->holes[from];
  s->walker.position.y += kDropHeight;
  probe(scene, s);
  if (s->ground.flags & VIS_HIT) {
    const float drop = s->ground.dist - s->params.hoverHeight - kLandGap;
    s->walker.position.y -= drop;
    s->ground.dist -= drop;
  }
  s->target = s->holes[to];
  s->reach = kReach;
  s->state = SPDR_WALKING;
}

// The nearest '$CAR' object horizontally, within the flee reach.
scnINSTANCE* nearestCar(scnSCENE* scene, const r3dV& at, float* distance) {
  scnINSTANCE* best = nullptr;
  *distance = kFleeReach;
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o; o = o->next) {
    if (o->classId != CAR_CLASS_ID || !carOf(o)) continue;
    const r3dV p = posOf(o);
    const float d = std::hypot(p.x - at.x, p.z - at.z);
    if (d <= *distance) {
      *distance = d;
      best = o;
    }
  }
  return best;
}

// 1 when the walker steps this frame; the controls written.
int32_t think(scnSCENE* scene, spdrRECORD* s, walkCONTROLS* controls) {
  *controls = walkCONTROLS{};
  s->params.hoverHeight = g_settings.floor;
  bool seen = false;
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o && !seen; o = o->next) {
    const carCAR_DATA* car = o->classId == CAR_CLASS_ID ? carOf(o) : nullptr;
    if (!car || !counted(car->kind)) continue;
    const r3dV p = posOf(o);
    seen = r3dBPrizmHasPoint(&p, &s->visibility) != 0;
  }
  const bool outside = !r3dBPrizmHasPoint(&s->walker.position, &s->visibility);
  if (static_cast<int32_t>(seen) != s->moving || outside) {
    s->moving = seen ? 1 : 0;
    if (seen) {
      comeOut(scene, s);
      return 1;
    }
  }
  if (!s->moving) return 0;
  if (s->state & SPDR_SQUASHED) {
    s->params.hoverHeight = g_settings.floorDead;
    return 1;
  }
  float distance = 0.0f;
  r3dV direction;
  if (scnINSTANCE* car = nearestCar(scene, s->walker.position, &distance)) {
    const r3dV v = carOf(car)->body.velocity;
    const r3dV c = posOf(car);
    direction = {-v.z, 0.0f, v.x};
    // Toward the spider's side of the car's way.
    if (direction.x * (s->walker.position.x - c.x) + direction.z * (s->walker.position.z - c.z) < 0.0f)
      direction = {v.z, 0.0f, -v.x};
    controls->forward = kFleeInput;
    s->state = SPDR_FLEEING;
  } else {
    direction = {s->target.x - s->walker.position.x, 0.0f, s->target.z - s->walker.position.z};
    if (std::hypot(direction.x, direction.z) < s->reach) {
      s->moving = 0;  // into the hole
      return 0;
    }
    controls->forward = kRunInput;
    s->state = SPDR_WALKING;
  }
  float sine = 0.0f, cosine = 1.0f;
  r3dVSinCosXZ(&s->walker.heading, &direction, &sine, &cosine);
  if (std::fabs(sine) > kSteerSine || cosine < 0.0f) controls->turn = kTurnInput * sign(sine);
  return 1;
}

void spheres(scnINSTANCE* object, int32_t* count, carCOLL_SPHERE* out) {
  *count = 0;
  const auto* s = static_cast<const spdrRECORD*>(inhRecord(object, WORLD_CLASS_SPIDER));
  if (!s || !s->moving || (s->state & SPDR_SQUASHED)) return;
  const r3dV at = posOf(object);
  out[0] = {at.x, at.y + g_settings.shiftY, at.z, g_settings.radius};
  *count = 1;
}

// The handler's class and instance answers.
int32_t onClass(uint32_t message, int32_t* result) {
  if (message != GMP_INIT_APP && message != GM_RELOAD_PARAMS) return 0;
  if (message == GMP_INIT_APP) gmdAddDebugVar("spider", nullptr, 0);
  _spdrReadSettings();
  *result = 1;
  return 1;
}

int32_t onInstance(uint32_t message, intptr_t, scnINSTANCE* object, gmpADDRESS*) {
  auto* s = static_cast<spdrRECORD*>(object->classData);
  switch (message) {
    case GMP_CREATE: return _spdrCreate(object);
    case GMP_DESTROY: inhFreeRecord(object); return 1;
    case GMP_TIMER:
      if (s && !gmpIsGMPIdle()) _spdrStep(gmGetScene(), object, s, gmpElapsedTime);
      return 1;
    case GMP_RENDER:
      if (s && s->moving) rendRenderInst(object, nullptr);
      return 1;
    case GMP_INIT: return s ? _spdrSetup(gmGetScene(), object, s) : 0;
    case GMP_TERM:
    case GM_RACE_START: return 1;
    case GM_RELOAD_PARAMS: _spdrReadSettings(); return 1;
    case GM_RACE_RESTART:
      if (s) s->moving = 0;
      return 1;
    default: return 0;
  }
}

}  // namespace

// ---- internal functions shared with the tests ------------------------------

void _spdrReadSettings() {
  int32_t v = 0;
  if (vekCfgGetIntIfPresent(VEKCFG_SESSION, SPDR_SECTION, SPDR_KEY_RADIUS, &v)) g_settings.radius = v * 0.01f;
  if (vekCfgGetIntIfPresent(VEKCFG_SESSION, SPDR_SECTION, SPDR_KEY_SHIFT_Y, &v))
    g_settings.shiftY = v * 0.01f - 1.0f;
  if (vekCfgGetIntIfPresent(VEKCFG_SESSION, SPDR_SECTION, SPDR_KEY_FLOOR, &v)) g_settings.floor = v * 0.001f;
  if (vekCfgGetIntIfPresent(VEKCFG_SESSION, SPDR_SECTION, SPDR_KEY_FLOOR_DEAD, &v))
    g_settings.floorDead = v * 0.001f;
}

const spdrSETTINGS* _spdrGetSettings() { return &g_settings; }
void _spdrSetSettings(const spdrSETTINGS& settings) { g_settings = settings; }

int32_t _spdrCreate(scnINSTANCE* object) {
  auto* s = static_cast<spdrRECORD*>(inhCreateRecord(object, sizeof(spdrRECORD)));
  if (!s) return 0;
  modOBJECT* model = object->proto ? object->proto->model : nullptr;
  modOBJECT* volume = model ? modFindName(model, SPDR_VOLUME, MOD_VOLUME, 0) : nullptr;
  if (!volume || reinterpret_cast<modVOLUME*>(volume)->type != MOD_VOL_PRISM) {
    vekError("spider: visibility volume not found or not a bprizm\n");
    inhFreeRecord(object);
    return 0;
  }
  s->visibility = reinterpret_cast<modVOLUME*>(volume)->prism;
  for (int32_t n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, SPDR_HOLE, static_cast<int>(n));
    modOBJECT* hole = modFindName(model, name, MOD_MARKER, 0);
    if (!hole) break;
    if (s->holeCount >= SPDR_MAX_HOLES) {
      vekError("spider: too many holes\n");
      inhFreeRecord(object);
      return 0;
    }
    _modpTRSGetPosDir(hole, &s->holes[s->holeCount++], nullptr);
  }
  if (s->holeCount < 2) {
    vekError("spider: too few holes. Please specify at least 2 holes\n");
    inhFreeRecord(object);
    return 0;
  }
  return 1;
}

int32_t _spdrSetup(scnSCENE* scene, scnINSTANCE* object, spdrRECORD* s) {
  s->active = 1;
  s->moving = 0;
  initParams(s);
  s->walker = walkSTATE{};
  s->walker.pitch = -10.0f;
  s->walker.position = posOf(object);
  r3dV h;
  r3dMGetZAxis(&object->placement, &h);
  h.y = 0.0f;
  if (!r3dVNormalize(&h)) {
    r3dMGetXAxis(&object->placement, &h);
    h.y = 0.0f;
    if (!r3dVNormalize(&h)) h = {1.0f, 0.0f, 0.0f};
  }
  s->walker.heading = h;
  probe(scene, s);
  inhAnimSetup(&g_anims, object);
  s->anim = -1;
  inhAnimStep(object, &g_anims, &s->anim, kAnimRun, 0.0f);
  return 1;
}

void _spdrStep(scnSCENE* scene, scnINSTANCE* object, spdrRECORD* s, float dt) {
  if (!s->active) return;
  walkCONTROLS controls;
  if (!think(scene, s, &controls)) return;
  walkStep(&s->walker, &s->params, &controls, &s->ground, nullptr, dt, nullptr, 0);
  const r3dV target{s->walker.position.x + dt * s->walker.velocity.x,
                    s->walker.position.y + dt * (s->walker.velocity.y + s->walker.groundSpeed),
                    s->walker.position.z + dt * s->walker.velocity.z};
  if (scene) walkMoveWithCollision(scene, &s->walker.position, &target, &s->collide, nullptr, nullptr, 0);
  else s->walker.position = target;
  probe(scene, s);
  scnSetPosHeading(object, &s->walker.position, &s->walker.heading);
  const int32_t wanted = inhFilterAnim((s->state & SPDR_SQUASHED)  ? kAnimHide
                                       : (s->state & SPDR_FLEEING) ? kAnimQuick
                                                                   : kAnimRun);
  inhAnimStep(object, &g_anims, &s->anim, wanted, s->anim == kAnimQuick ? kQuickRate * dt : dt);
}

// ---- public functions ------------------------------------------------------

void spiderSquash(scnINSTANCE* spider) {
  if (auto* s = static_cast<spdrRECORD*>(inhRecord(spider, WORLD_CLASS_SPIDER))) s->state = SPDR_SQUASHED;
}

int32_t spiderHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData,
                        gmpADDRESS* self) {
  return inhHandle(message, sender, param, userData, self, onClass, onInstance);
}

void spiderInstall() {
  gmSetClassProc(WORLD_CLASS_SPIDER, spiderHandlerCB);
  ocolCLASSHOOKS hooks{};
  hooks.spheres = spheres;
  hooks.squash = spiderSquash;
  ocolSetClass(WORLD_CLASS_SPIDER, &hooks);
}
