// The spiders 'SPDR': hidden until a racing car is inside the visibility
// prism, then out of a random hole and running to another; sideways away
// from a car within 1.8; flat once a car squashes them.
// Depends on the inhabitants' machinery (walker, collision-aware move,
// ground probe, animation tables), the collisions (sphere, squash), the
// cars (kinds, velocities) and the scene.
#include "race/world/creatures/creatures_local.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/messages/gmp.h"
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
#include <iterator>

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kHover = 0.01f;
constexpr float kProbeRise = 0.05f;
constexpr float kDropHeight = 1.0f;
constexpr float kLandGap = 0.01f;
constexpr float kReach = 0.05f;
constexpr float kFleeReach = 1.8f;
constexpr float kFleeInput = 1.65f, kRunInput = 0.25f, kTurnInput = 0.67f, kSteerSine = 0.05f;
constexpr float kQuickRate = 3.0f;
// These numbers index the clip names and the descriptions below, so the tables must keep the same
// order.
constexpr int32_t kAnimRun = 0, kAnimQuick = 1, kAnimHide = 2;

constexpr const char* kAnimNames[3] = {SPDR_SEQ_RUN, SPDR_SEQ_RUN_QUICK, SPDR_SEQ_HIDE};
constexpr int8_t kTransitions[9] = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
constexpr inhANIM_DESC kDescs[3] = {{INH_PLAY_LOOP, -1}, {INH_PLAY_LOOP, -1}, {INH_PLAY_ONCE, -1}};
// One set serves all spiders; what differs between them is the clip number held in each record.
inhANIM_SET g_anims{3, kAnimNames, kTransitions, kDescs, {}, {}};
spdrSETTINGS g_settings{};

// ---- internal functions ----------------------------------------------------

float sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Only these kinds bring a spider out. Once it is out, nearestCar makes it flee from a car of any
// kind.
bool counted(int32_t kind) { return kind == carKIND_PLAYER || kind == carKIND_PLAYBACK || kind == carKIND_REMOTE; }

r3dV posOf(const scnINSTANCE* o) {
  r3dV p;
  r3dMGetPos(&o->placement, &p);
  return p;
}

void initParams(spdrRECORD* s) {
  // This hover height is only a start value: think replaces it from the settings before each walk
  // step.
  s->params = _creatureWalkParams(kHover);
  s->collide = walkCOLLIDE{};
  s->collide.flags = WALKC_OBJECTS_ONLY;
  s->collide.single = {-kProbeRise, 0.0f, kProbeRise};  // centre 0.05 above the position
}

// The result stays in the record for the next walk step, so a probe must follow each change of
// position. A miss is only logged here; comeOut tests the hit flag itself.
void probe(scnSCENE* scene, spdrRECORD* s) {
  const r3dV& at = s->walker.position;
  if (!inhUpdateGroundFrom(scene, &at, kProbeRise, &s->ground))
    vekError("spider: no ground below (%.2f, %.2f, %.2f)", at.x, at.y + kProbeRise, at.z);
}

int32_t randomHole(int32_t count, int32_t except) {
  // Passing -1 as the exception allows every hole. With a real exception the redraw ends only if
  // there are at least two holes, which _spdrCreate guarantees; a count of zero would divide by
  // zero.
  int32_t h = r3dRand() % count;
  while (h == except) h = r3dRand() % count;
  return h;
}

void comeOut(scnSCENE* scene, spdrRECORD* s) {
  const int32_t from = randomHole(s->holeCount, -1);
  const int32_t to = randomHole(s->holeCount, from);
  s->walker.position = s->holes[from];
  // The start is lifted by 1 so that the probe begins well above the hole's marker, and the drop
  // below brings the spider back down.
  s->walker.position.y += kDropHeight;
  probe(scene, s);
  if (s->ground.flags & VIS_HIT) {
    // With a ground distance of 1.0 and a hover height of 0.01 the drop is 0.98, leaving 0.02.
    // Taking the same drop off the stored distance keeps it true without a second probe.
    const float drop = s->ground.dist - s->params.hoverHeight - kLandGap;
    s->walker.position.y -= drop;
    s->ground.dist -= drop;
  }
  s->target = s->holes[to];
  s->reach = kReach;
  // This also clears the squashed state, so a flattened spider is alive again at its next
  // appearance.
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
    // The distance starts at the flee reach and serves as both limit and best so far. A car at
    // exactly 1.8 counts, and of two equally near cars the later in the list wins.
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
  // A hidden spider comes out when a car is seen, and one that is out hides when none is. Leaving
  // the prism while a car is still seen sends it out afresh from a random hole.
  if (static_cast<int32_t>(seen) != s->moving || outside) {
    s->moving = seen ? 1 : 0;
    if (seen) {
      comeOut(scene, s);
      return 1;
    }
  }
  // Returning 0 makes _spdrStep skip movement, placement and animation alike, so a hidden spider
  // keeps its last placement.
  if (!s->moving) return 0;
  // The controls stay zero, but the walk step still runs, with the hover height for a dead spider.
  // Returning here also keeps the code below from overwriting the squashed state.
  if (s->state & SPDR_SQUASHED) {
    s->params.hoverHeight = g_settings.floorDead;
    return 1;
  }
  float distance = 0.0f;
  r3dV direction;
  if (scnINSTANCE* car = nearestCar(scene, s->walker.position, &distance)) {
    const r3dV v = carOf(car)->body.velocity;
    const r3dV c = posOf(car);
    // This is the car's velocity turned by a right angle. For a velocity of (0, 0, 10) it is (-10,
    // 0, 0); with the spider 1 to the +x side the product is -10, so the direction flips to (10,
    // 0, 0), away from the car's line.
    direction = {-v.z, 0.0f, v.x};
    // Toward the spider's side of the car's way.
    if (direction.x * (s->walker.position.x - c.x) + direction.z * (s->walker.position.z - c.z) < 0.0f)
      direction = {v.z, 0.0f, -v.x};
    controls->forward = kFleeInput;
    s->state = SPDR_FLEEING;
  } else {
    direction = {s->target.x - s->walker.position.x, 0.0f, s->target.z - s->walker.position.z};
    // Arrival ignores height. If a car is still in the prism, the next step finds seen and moving
    // different and brings the spider out again from a random hole.
    if (std::hypot(direction.x, direction.z) < s->reach) {
      s->moving = 0;  // into the hole
      return 0;
    }
    controls->forward = kRunInput;
    s->state = SPDR_WALKING;
  }
  float sine = 0.0f, cosine = 1.0f;
  r3dVSinCosXZ(&s->walker.heading, &direction, &sine, &cosine);
  // A sine of up to 0.05, about 3 degrees, is not corrected, which avoids swinging about the
  // wanted heading. The cosine test catches a direction almost straight behind, where the sine is
  // small too; sign gives 1 for zero, so even then it turns.
  if (std::fabs(sine) > kSteerSine || cosine < 0.0f) controls->turn = kTurnInput * sign(sine);
  return 1;
}

void spheres(scnINSTANCE* object, int32_t* count, carCOLL_SPHERE* out) {
  *count = 0;
  const auto* s = static_cast<const spdrRECORD*>(inhRecord(object, WORLD_CLASS_SPIDER));
  // A hidden or squashed spider reports no sphere, so it offers nothing to collide with.
  if (!s || !s->moving || (s->state & SPDR_SQUASHED)) return;
  const r3dV at = posOf(object);
  out[0] = {at.x, at.y + g_settings.shiftY, at.z, g_settings.radius};
  *count = 1;
}

// The handler's class and instance answers.
int32_t onClass(uint32_t message, int32_t* result) {
  if (message != GMP_INIT_APP && message != GM_RELOAD_PARAMS) return 0;
  // The variable is added at start-up only, so reloading the parameters does not add it again.
  if (message == GMP_INIT_APP) gmdAddDebugVar("spider", nullptr, 0);
  _spdrReadSettings();
  *result = 1;
  return 1;
}

// Restart only clears the moving flag; the next step that sees a car then picks new holes through
// comeOut.
const creatureLIFE kLife = {
    .create = _spdrCreate,
    .destroy = nullptr,
    .setup = [](scnINSTANCE* o, void* r) { return _spdrSetup(gmGetScene(), o, static_cast<spdrRECORD*>(r)); },
    .step = [](scnINSTANCE* o, void* r, float dt) { _spdrStep(gmGetScene(), o, static_cast<spdrRECORD*>(r), dt); },
    .isOut = [](const void* r) { return static_cast<const spdrRECORD*>(r)->moving; },
    .term = nullptr,
    .restart = [](scnINSTANCE*, void* r) { static_cast<spdrRECORD*>(r)->moving = 0; },
    .ai = {},
};

int32_t onInstance(uint32_t message, intptr_t, scnINSTANCE* object, gmpADDRESS* self) {
  int32_t result = 0;
  // The shared life code gets each message first, and the switch sees only those it leaves
  // unanswered.
  if (_creatureLife(&kLife, message, object, self, &result)) return result;
  switch (message) {
    case GM_RACE_START: return 1;
    case GM_RELOAD_PARAMS: _spdrReadSettings(); return 1;
    default: return 0;
  }
}

}  // namespace

// ---- internal functions shared with the tests ------------------------------

void _spdrReadSettings() {
  const creatureTUNING_KEY keys[] = {{SPDR_KEY_RADIUS, &g_settings.radius, 0.01f, 0.0f},
                                     {SPDR_KEY_SHIFT_Y, &g_settings.shiftY, 0.01f, -1.0f},
                                     {SPDR_KEY_FLOOR, &g_settings.floor, 0.001f, 0.0f},
                                     {SPDR_KEY_FLOOR_DEAD, &g_settings.floorDead, 0.001f, 0.0f}};
  _creatureReadTuning(SPDR_SECTION, keys, static_cast<int32_t>(std::size(keys)), 0);
}

const spdrSETTINGS* _spdrGetSettings() { return &g_settings; }
// The settings are read from the global at each use, so a change reaches spiders that already
// exist.
void _spdrSetSettings(const spdrSETTINGS& settings) { g_settings = settings; }

int32_t _spdrCreate(scnINSTANCE* object) {
  auto* s = static_cast<spdrRECORD*>(inhCreateRecord(object, sizeof(spdrRECORD)));
  if (!s) return 0;
  modOBJECT* model = object->proto ? object->proto->model : nullptr;
  modOBJECT* volume = model ? modFindName(model, SPDR_VOLUME, MOD_VOLUME, 0) : nullptr;
  // The type is confirmed before the prism is read. From here on, each failure frees the record
  // just created before returning 0.
  if (!volume || reinterpret_cast<modVOLUME*>(volume)->type != MOD_VOL_PRISM) {
    vekError("spider: visibility volume not found or not a bprizm\n");
    inhFreeRecord(object);
    return 0;
  }
  s->visibility = reinterpret_cast<modVOLUME*>(volume)->prism;
  // Holes must be numbered from 1 without gaps, because the first missing number ends the search:
  // markers 1, 2 and 4 give two holes.
  for (int32_t n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, SPDR_HOLE, static_cast<int>(n));
    modOBJECT* hole = modFindName(model, name, MOD_MARKER, 0);
    if (!hole) break;
    // Testing before the write keeps the array in bounds: exactly SPDR_MAX_HOLES are accepted, and
    // one more refuses the spider.
    if (s->holeCount >= SPDR_MAX_HOLES) {
      vekError("spider: too many holes\n");
      inhFreeRecord(object);
      return 0;
    }
    _modpTRSGetPosDir(hole, &s->holes[s->holeCount++], nullptr);
  }
  // A run needs different start and end holes; with a single one randomHole would never return.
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
  // Without a horizontal Z axis, the X axis; the ground as the last set-up left it.
  r3dV x;
  r3dMGetXAxis(&object->placement, &x);
  _creatureWalkStart(&s->walker, nullptr, object, _creatureFlatUnit(x, {1, 0, 0}));
  // The probe reads the walker's position, so it has to follow the walk start.
  probe(scene, s);
  inhAnimSetup(&g_anims, object);
  // With no clip chosen yet, the step of zero time puts the spider on the run clip without
  // advancing it.
  s->anim = -1;
  inhAnimStep(object, &g_anims, &s->anim, kAnimRun, 0.0f);
  return 1;
}

void _spdrStep(scnSCENE* scene, scnINSTANCE* object, spdrRECORD* s, float dt) {
  if (!s->active) return;
  walkCONTROLS controls;
  if (!think(scene, s, &controls)) return;
  // The walk step uses the ground found after the previous move, or by comeOut in this frame; the
  // probe after it prepares the next one.
  _creatureWalkStep(&s->walker, &s->params, &controls, &s->ground, dt, scene, &s->collide);
  probe(scene, s);
  scnSetPosHeading(object, &s->walker.position, &s->walker.heading);
  const int32_t wanted = inhFilterAnim((s->state & SPDR_SQUASHED)  ? kAnimHide
                                       : (s->state & SPDR_FLEEING) ? kAnimQuick
                                                                   : kAnimRun);
  // The rate follows the clip playing before this call, not the wanted one, so a change of clip
  // takes its first step at the old rate. On the quick run a dt of 0.02 counts as 0.06.
  inhAnimStep(object, &g_anims, &s->anim, wanted, s->anim == kAnimQuick ? kQuickRate * dt : dt);
}

// ---- public functions ------------------------------------------------------

void spiderSquash(scnINSTANCE* spider) {
  // Only the state changes. The spider stays out, lying flat, until think hides it or brings it
  // out anew; an object without a spider record is ignored.
  if (auto* s = static_cast<spdrRECORD*>(inhRecord(spider, WORLD_CLASS_SPIDER))) s->state = SPDR_SQUASHED;
}

int32_t spiderHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData,
                        gmpADDRESS* self) {
  return inhHandle(message, sender, param, userData, self, onClass, onInstance);
}

void spiderInstall() {
  gmSetClassProc(WORLD_CLASS_SPIDER, spiderHandlerCB);
  // The hooks start zeroed, so those not set below stay empty.
  ocolCLASSHOOKS hooks{};
  hooks.spheres = spheres;
  hooks.squash = spiderSquash;
  ocolSetClass(WORLD_CLASS_SPIDER, &hooks);
}
