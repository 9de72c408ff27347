// The seagulls 'GULL': out of sight until a racing car enters the visibility
// prism, then standing on the ground of the inhabit prism, idling and
// walking about; frightened by a car, person or dog close by, they take off
// toward their marker and climb while they are low.
// Depends on the inhabitants' machinery (walker, ground probe, animation
// tables), the cars (kinds), the sound manager's channels and the scene.
#include "race/world/creatures/creatures_local.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "game/sound/gm_sound.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds2.h"
#include "modeldb/proc/modp.h"
#include "services/sound/snm.h"

#include <cmath>
#include <iterator>

// ---- state -----------------------------------------------------------------

namespace {

// Given to _creatureWalkParams at set-up; showUp adds kLandGap to the resulting hover height when
// it drops a gull to the ground.
constexpr float kHover = 0.15f;
constexpr float kLandGap = 0.01f;
// Horizontal distance to the walk target below which the gull counts as there and goes back to
// idling.
constexpr float kArrival = 0.25f;
constexpr float kGravity = 10.0f;
// Size of the turn input and the least sine of the heading error that calls for it: 0.05 is about
// 3 degrees off course, and the 0.1 used in flight about 6.
constexpr float kWalkTurn = 0.5f, kWalkSine = 0.05f;
constexpr float kFlightTurn = 0.33f, kFlightSine = 0.1f;
// Keeps _gullClimbAngle from dividing by a flight height of zero.
constexpr float kMinFlightHeight = 1e-6f;
// These index kAnimNames, kDescs and both sides of kTransitions, so all four must keep the same
// order.
constexpr int32_t kAnimStartFlight = 0, kAnimLookAround = 2, kAnimWalk = 3, kAnimFlight = 4;  // 1: flight_idle

constexpr const char* kAnimNames[GULL_ANIMS] = {GULL_SEQ_START_FLIGHT, GULL_SEQ_FLIGHT_IDLE, GULL_SEQ_LOOK_AROUND,
                                                GULL_SEQ_WALK, GULL_SEQ_FLIGHT};
// Every switch at once; only staying is no switch.
// clang-format off
constexpr int8_t kTransitions[GULL_ANIMS * GULL_ANIMS] = {-1,  0,  0,  0,  0,
                                                           0, -1,  0,  0,  0,
                                                           0,  0, -1,  0,  0,
                                                           0,  0,  0, -1,  0,
                                                           0,  0,  0,  0, -1};
// clang-format on
constexpr inhANIM_DESC kDescs[GULL_ANIMS] = {{INH_PLAY_ONCE, kAnimFlight},
                                             {INH_PLAY_LOOP, -1},
                                             {INH_PLAY_ONCE, kAnimWalk},
                                             {INH_PLAY_LOOP, -1},
                                             {INH_PLAY_LOOP, -1}};
inhANIM_SET g_anims{GULL_ANIMS, kAnimNames, kTransitions, kDescs, {}, {}};
// One set for all gulls, read again at each gull's set-up and on a parameter reload.
gullSETTINGS g_settings{};

// ---- internal functions ----------------------------------------------------

float sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Narrower than the test in frightened: a car of another kind can scare a gull that is already out
// but cannot bring one out.
bool wakesGull(int32_t kind) {
  return kind == carKIND_PLAYER || kind == carKIND_PLAYBACK || kind == carKIND_REMOTE;
}

r3dV posOf(const scnINSTANCE* o) {
  r3dV p;
  r3dMGetPos(&o->placement, &p);
  return p;
}

// The motion values on the ground (the creatures' walker's), taken again
// after a flight.
void groundMotion(walkPARAMS* w) {
  // _gullControl calls this at the start of every step, so flight values last only for the step
  // that sets them. It leaves params.flying alone; showUp clears that.
  w->fwdDecel = -20.0f;
  w->fwdAccel = 20.0f;
  w->fwdTarget = 1.0f;
  w->backTarget = -1.0f;
  w->sideDecel = -70.0f;
  w->sideAccel = 70.0f;
  w->sideTarget = 1.0f;
  w->gravity = kGravity;
}

// Ten times the ground values. Gravity is not touched here, so a frightened gull still has its
// weight until the flight state sets gravity to zero.
void flightMotion(walkPARAMS* w) {
  w->fwdTarget = 10.0f;
  w->backTarget = -10.0f;
  w->fwdDecel = -200.0f;
  w->fwdAccel = 200.0f;
  w->sideTarget = 10.0f;
  w->sideDecel = -700.0f;
  w->sideAccel = 700.0f;
}

// The y of an r2dV holds the world z. The sign tells on which side of the direction p the offset
// (qx, qz) lies.
float cross(const r2dV& p, float qx, float qz) { return p.x * qz - p.y * qx; }

bool carInside(scnSCENE* scene, const BPRIZM& prism) {
  // Without a scene the answer is false, which hides the gull.
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o; o = o->next) {
    const carCAR_DATA* car = carOf(o);
    if (!car || !wakesGull(car->kind)) continue;
    const r3dV p = posOf(o);
    if (r3dBPrizmHasPoint(&p, &prism)) return true;
  }
  return false;
}

// A person, a dog or a car other than a ghost within the fright reach.
bool frightened(scnSCENE* scene, const r3dV& at) {
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o; o = o->next) {
    const carCAR_DATA* car = carOf(o);
    const bool scary =
        car ? car->kind != carKIND_GHOST : o->classId == WORLD_CLASS_PEOPLE || o->classId == WORLD_CLASS_DOG;
    if (!scary) continue;
    const r3dV p = posOf(o);
    // Height is ignored, so something passing well above or below frightens the gull too.
    if (std::hypot(p.x - at.x, p.z - at.z) < GULL_FRIGHT_REACH) return true;
  }
  return false;
}

// On the ground of the inhabit prism: dropped from its top at a random spot.
// A gull seen again after a flight stands and walks again.
void showUp(scnSCENE* scene, gullRECORD* g) {
  g->state = GULL_IDLE;
  // The setting timeTurn is the wait before a walk; timeIdle is the delay between the fright and
  // the flight.
  g->idleTimer = g_settings.timeTurn;
  g->params.flying = 0;
  // Only the heading outlives the reset; the velocity and pitch of an earlier flight must not
  // carry over to a standing gull.
  const r3dV heading = g->walker.heading;
  g->walker = walkSTATE{};
  g->walker.pitch = CREATURE_START_PITCH;
  g->walker.heading = heading;
  g->walker.position = _gullRandomPoint(g->inhabit, nullptr);
  g->walker.position.y = g->inhabit.ymax;
  g->ground = walkGROUND{};
  inhUpdateGround(scene, &g->walker.position, &g->ground);
  // With a hover height of 0.15 and the ground 3.0 below, the drop is 2.84 and leaves 0.16. The
  // stored distance is lowered by the same amount so that it fits the new position without another
  // probe. When no ground is hit, the gull stays at the top of the prism.
  if (g->ground.flags & VIS_HIT) {
    const float drop = g->ground.dist - (g->params.hoverHeight + kLandGap);
    g->walker.position.y -= drop;
    g->ground.dist -= drop;
  }
  g->active = 1;
}

// Gives a turn input of fixed size, or zero when the target is ahead within minSine. The cosine
// test is needed because a target straight behind also has a sine near zero: with s = 0 and c = -1
// the gull still turns, as sign(0) is 1. The strict flag only decides how values exactly on the
// limits count.
float turnToward(const r3dV& facing, const r3dV& from, const r3dV& to, float input, float minSine, bool strict) {
  const r3dV d{to.x - from.x, 0.0f, to.z - from.z};
  float s = 0.0f, c = 1.0f;
  r3dVSinCosXZ(&facing, &d, &s, &c);
  const bool turn = strict ? (std::fabs(s) > minSine || c < 0.0f) : (std::fabs(s) >= minSine || c <= 0.0f);
  return turn ? input * sign(s) : 0.0f;
}

// The default serves GULL_FRIGHT: the take-off animation starts while the fright timer is still
// running.
int32_t wantedAnim(int32_t state) {
  switch (state) {
    case GULL_IDLE: return kAnimLookAround;
    case GULL_WALK: return kAnimWalk;
    case GULL_FLIGHT: return kAnimFlight;
    default: return kAnimStartFlight;
  }
}

// The channel follows the gull and plays the take-off or the rest; a state
// already playing is left to run.
void sound(scnINSTANCE* object, const gullRECORD* g) {
  auto* channel = static_cast<snmCHANNEL*>(object->sound[0]);
  if (!channel) return;
  // A hidden gull asks for -1. For a visible one the animation decides rather than the state, so
  // _gullStep must advance the animation before it calls this.
  int32_t wanted = -1;
  if (g->active) {
    gmsSoundMoveInstChannels(object);
    wanted = g->anim == kAnimStartFlight ? GULL_SOUND_TAKE_OFF : GULL_SOUND_ABOUT;
  }
  if (snmChannelGetCurrent(channel) != wanted) snmChannelPlay(channel, wanted);
}

bool prismOf(modOBJECT* model, const char* name, BPRIZM* out) {
  auto* volume = reinterpret_cast<modVOLUME*>(model ? modFindName(model, name, MOD_VOLUME, 0) : nullptr);
  // The type has to be checked before the prism is read, since volumes come in other shapes. On
  // failure the output is left as it was.
  if (!volume || volume->type != MOD_VOL_PRISM) return false;
  *out = volume->prism;
  return true;
}

// The handler's class and instance answers.
int32_t onClass(uint32_t message, int32_t* result) {
  if (message == GM_RELOAD_PARAMS) {
    _gullReadSettings();
    *result = 1;
    return 1;
  }
  if (message == GMP_INIT_APP) gmdAddDebugVar("seagull", nullptr, 0);
  return 0;
}

// No destroy hook of its own, unlike the guards, whose record owns a tracker. A restart only
// clears the active flag, so the next step with a car in the prism goes through showUp and picks a
// new spot.
const creatureLIFE kLife = {
    .create = _gullCreate,
    .destroy = nullptr,
    .setup = [](scnINSTANCE* o, void* r) { return _gullSetup(gmGetScene(), o, static_cast<gullRECORD*>(r)); },
    .step = [](scnINSTANCE* o, void* r, float dt) { _gullStep(gmGetScene(), o, static_cast<gullRECORD*>(r), dt); },
    .isOut = [](const void* r) { return static_cast<const gullRECORD*>(r)->active; },
    .term = nullptr,
    .restart = [](scnINSTANCE*, void* r) { static_cast<gullRECORD*>(r)->active = 0; },
    .ai = {},
};

int32_t onInstance(uint32_t message, intptr_t, scnINSTANCE* object, gmpADDRESS* self) {
  int32_t result = 0;
  if (_creatureLife(&kLife, message, object, self, &result)) return result;
  switch (message) {
    case GM_RACE_START: return 1;
    case GM_RELOAD_PARAMS: _gullReadSettings(); return 1;
    default: return inhClassAnswer(message);
  }
}

}  // namespace

// ---- internal functions shared with the tests ------------------------------

void _gullReadSettings() {
  // A new setting needs only a row here, as the count is taken from the array.
  const creatureTUNING_KEY keys[] = {{GULL_KEY_SPEED_RUN, &g_settings.speedRun, 0.01f, 0.0f},
                                     {GULL_KEY_SPEED_FLIGHT, &g_settings.speedFlight, 0.01f, 0.0f},
                                     {GULL_KEY_FLIGHT_HEIGHT, &g_settings.flightHeight, 0.01f, 0.0f},
                                     {GULL_KEY_VERT_ANGLE, &g_settings.vertAngleMax, 1.0f, 0.0f},
                                     {GULL_KEY_TIME_IDLE, &g_settings.timeIdle, 0.01f, 0.0f},
                                     {GULL_KEY_TIME_TURN, &g_settings.timeTurn, 0.01f, 0.0f}};
  _creatureReadTuning(GULL_SECTION, keys, static_cast<int32_t>(std::size(keys)), 1);
}

const gullSETTINGS* _gullGetSettings() { return &g_settings; }
// Replaces the whole shared set. A later _gullSetup reads the tuning again and may overwrite it.
void _gullSetSettings(const gullSETTINGS& settings) { g_settings = settings; }

// The climb fades linearly with the height g above the ground. With a flight height of 10 and a
// greatest angle of 30, g = 2.5 gives 22.5 and g = 10 gives 0. A gull below the ground gets the
// full angle even when the flight height is zero, because that test comes first.
float _gullClimbAngle(float g) {
  if (g < 0.0f) return g_settings.vertAngleMax;
  if (g_settings.flightHeight < kMinFlightHeight || g > g_settings.flightHeight) return 0.0f;
  return g_settings.vertAngleMax * (1.0f - g / g_settings.flightHeight);
}

r3dV _gullRandomPoint(const BPRIZM& prism, const r3dV* reference) {
  const r2dV c0 = prism.c[0], c1 = prism.c[1], c2 = prism.c[2];
  // The corner c1 joins the two edges; u and v are half of each and m is the centre, so a and b
  // between -1 and 1 cover the whole parallelogram.
  const r2dV u{(c0.x - c1.x) * 0.5f, (c0.y - c1.y) * 0.5f}, v{(c2.x - c1.x) * 0.5f, (c2.y - c1.y) * 0.5f};
  const r2dV m{c1.x + u.x + v.x, c1.y + u.y + v.y};
  float a = static_cast<float>(r3dRand()) * R3D_RAND_SCALE;
  float b = static_cast<float>(r3dRand()) * R3D_RAND_SCALE;
  // The signs put the point in a quarter next to the reference's, so a walk leads out of the
  // present quarter. With u = (2, 0), v = (0, 3), the centre at 0 and a reference at (1, 1), the
  // cross products are -3 and 2: a turns negative, b stays positive, and the point has x from -2
  // to 0 and z from 0 to 3.
  if (reference) {
    const float dx = reference->x - m.x, dz = reference->z - m.y;
    a *= sign(cross(v, dx, dz));
    b *= sign(cross(u, dx, dz));
  } else {
    if (r3dRand() & 1) a = -a;
    if (r3dRand() & 1) b = -b;
  }
  return {m.x + a * u.x + b * v.x, prism.ymax, m.y + a * u.y + b * v.y};
}

// Each lookup runs only if the one before succeeded, and any failure frees the record before 0 is
// returned.
int32_t _gullCreate(scnINSTANCE* object) {
  auto* g = static_cast<gullRECORD*>(inhCreateRecord(object, sizeof(gullRECORD)));
  if (!g) return 0;
  modOBJECT* model = object->proto ? object->proto->model : nullptr;
  bool ok = prismOf(model, GULL_VOLUME, &g->visibility);
  if (!ok) vekError("sea-gull: visibility volume not found or not a bprizm\n");
  if (ok && !prismOf(model, GULL_INHABIT, &g->inhabit)) {
    vekError("sea-gull: inhabit volume not found or not a bprizm\n");
    ok = false;
  }
  modOBJECT* marker = ok ? modFindName(model, GULL_MARKER, MOD_MARKER, 0) : nullptr;
  ok = ok && marker && _modpTRSGetPosDir(marker, &g->marker, nullptr);
  if (!ok) inhFreeRecord(object);
  return ok ? 1 : 0;
}

int32_t _gullSetup(scnSCENE* scene, scnINSTANCE* object, gullRECORD* g) {
  g->initialised = 1;
  g->active = 0;
  _gullReadSettings();
  g->params = _creatureWalkParams(kHover);
  _creatureWalkStart(&g->walker, &g->ground, object, {0.0f, 0.0f, 1.0f});
  inhUpdateGround(scene, &g->walker.position, &g->ground);
  // Only a result of zero fails here, whereas the guards insist on their full number of
  // animations.
  if (!inhAnimSetup(&g_anims, object)) {
    vekError("sea-gull: no sequences\n");
    return 0;
  }
  // No animation is playing yet; the step of zero time asks for the walk so that the gull has one
  // before it first appears.
  g->anim = -1;
  inhAnimStep(object, &g_anims, &g->anim, kAnimWalk, 0.0f);
  return 1;
}

// Returns 0 only for a hidden gull, which _gullStep then does not move. The states run idle, walk
// and back, or from either to fright and then flight. Flight has no exit of its own: it ends when
// no waking car is left in the visibility prism or on a restart, and the gull later reappears
// through showUp.
int32_t _gullControl(scnSCENE* scene, gullRECORD* g, float dt, walkCONTROLS* controls) {
  *controls = walkCONTROLS{};
  groundMotion(&g->params);
  const bool seen = carInside(scene, g->visibility);
  if (!seen) {
    g->active = 0;
    return 0;
  }
  if (!g->active) {
    showUp(scene, g);
    return 1;
  }
  if (g->state == GULL_IDLE || g->state == GULL_WALK) {
    // Tested before the timers and the walk, so a fright interrupts both. The controls are still
    // zero on return, and they stay zero until the fright timer runs out.
    if (frightened(scene, g->walker.position)) {
      g->state = GULL_FRIGHT;
      g->frightTimer = g_settings.timeIdle;
      return 1;
    }
  } else {
    flightMotion(&g->params);
  }
  if (g->state == GULL_IDLE) {
    g->idleTimer -= dt;
    if (g->idleTimer < 0.0f) {
      g->state = GULL_WALK;
      // Passing the present position makes the gull cross to a neighbouring quarter of the prism
      // instead of shuffling on the spot.
      g->walkTarget = _gullRandomPoint(g->inhabit, &g->walker.position);
      g->arrival = kArrival;
    }
  } else if (g->state == GULL_WALK) {
    const r3dV& p = g->walker.position;
    if (std::hypot(g->walkTarget.x - p.x, g->walkTarget.z - p.z) < g->arrival) {
      g->state = GULL_IDLE;
      g->idleTimer = g_settings.timeTurn;
    } else {
      controls->turn = turnToward(g->walker.heading, p, g->walkTarget, kWalkTurn, kWalkSine, true);
      controls->forward = g_settings.speedRun;
    }
  } else if (g->state == GULL_FRIGHT) {
    g->frightTimer -= dt;
    if (g->frightTimer < 0.0f) {
      g->state = GULL_FLIGHT;
      g->flightTarget = g->marker;
    }
  } else if (g->state == GULL_FLIGHT) {
    // Stays set until showUp clears it, while gravity has to be zeroed in each step because
    // groundMotion has just restored it.
    g->params.flying = 1;
    g->params.gravity = 0.0f;
    g->walker.heldVelocity = g->walker.velocity;
    // Uses the ground distance probed at the end of the previous step.
    g->walker.pitch = _gullClimbAngle(g->ground.dist);
    controls->turn =
        turnToward(g->walker.heading, g->walker.position, g->flightTarget, kFlightTurn, kFlightSine, false);
    controls->forward = g_settings.speedFlight;
  }
  return 1;
}

void _gullStep(scnSCENE* scene, scnINSTANCE* object, gullRECORD* g, float dt) {
  if (!g->initialised) return;
  walkCONTROLS controls;
  if (_gullControl(scene, g, dt, &controls)) {
    _creatureWalkStep(&g->walker, &g->params, &controls, &g->ground, dt);
    // Probed after the move, because the next step's climb angle and walker read this distance.
    inhUpdateGround(scene, &g->walker.position, &g->ground);
  }
  scnSetPosHeading(object, &g->walker.position, &g->walker.heading);
  if (g->active) inhAnimStep(object, &g_anims, &g->anim, inhFilterAnim(wantedAnim(g->state)), dt);
  // Called for a hidden gull too, so that its channel gets the change to -1.
  sound(object, g);
}

// ---- public functions ------------------------------------------------------

int32_t gullHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self) {
  return inhHandle(message, sender, param, userData, self, onClass, onInstance);
}

// Registers only the handler; unlike the people and the guards, the gulls set no collision spheres
// and no replication codec here.
void gullInstall() { gmSetClassProc(GULL_CLASS_ID, gullHandlerCB); }
