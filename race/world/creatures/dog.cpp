// The dogs 'DOG$': hidden at home until a racing car comes near, then out
// to a point ahead of the car in a cone, turning on it and attacking, and
// hidden again when no car is left near home. Five body spheres for the
// collisions; a car that runs into them makes the dog yelp; far AI cars are
// bitten through the AI emulation.
// Depends on the inhabitants' machinery (walker, collision-aware move,
// ground probe, tracker, animation tables), the collisions, the cars, the
// race clock and texts, the game manager (modes, AI emulation, scene) and the
// engine (scene objects, textures, sound channels).
#include "race/world/creatures/dogguard_local.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "game/sound/gm_sound.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds2.h"
#include "race/race.h"
#include "race/race_net.h"
#include "race/world/collisions/ocol.h"
#include "services/sound/snm.h"

#include <cmath>
#include <iterator>

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kProbeRise = 0.25f;  // the probe and the collision probe start this far up
// Coming out starts above home, so that the probe also finds ground lying a little higher than
// home; the dog is then lowered onto it.
constexpr float kComeOutRise = 0.5f;
constexpr float kLandGap = 0.01f;
constexpr float kBlockedGap = 0.01f;
// The tracker: a cylinder around home, the attack volume to keep a car in.
constexpr float kAcquireDrop = 5.0f, kAcquireHeight = 25.0f, kAcquireRadius = 10.0f;
constexpr float kFirstDelay = 2.0f, kRepeatDelay = 0.0f;
constexpr int32_t kMaxShots = 1, kSpare = 30;
// The chase.
constexpr float kSpeedRate = 0.33f;  // of the speed factor, a second
constexpr float kSlowCarKmh = 6.0f;
constexpr float kSteerDead = 0.05f;  // sine of the angle taken as straight ahead
constexpr float kSteerBase = 0.1f, kSteerGain = 3.0526316f, kSteerMax = 3.0f;
// For a point behind the dog the input is 5 - 2 * sine: 5 straight behind and 3 at a right angle,
// where it meets the curve for points ahead.
constexpr float kBehindMax = 5.0f, kBehindGain = 2.0f;
constexpr float kTurnRate = 6.0f;  // of the turn input, a second
constexpr float kFade = 0.1f;      // seconds of a cross-fade
// The AI emulation.
constexpr float kAIPeriod = 1.1f;
constexpr float kAIQuiet = 20.0f;  // seconds of race clock between two bites of a car
// Compared with a squared distance, so the reach is 3.5 from home.
constexpr float kAIReach2 = 12.25f;
constexpr int32_t kAnimRun = 0, kAnimStand = 1, kAnimAttack = 2;

// The order must match kAnimRun, kAnimStand and kAnimAttack, which index this table and seqOf.
constexpr const char* kAnimNames[DOG_ANIMS] = {DOG_SEQ_RUN, DOG_SEQ_STAND, DOG_SEQ_ATTACK};
constexpr int8_t kTransitions[DOG_ANIMS * DOG_ANIMS] = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
constexpr inhANIM_DESC kDescs[DOG_ANIMS] = {{INH_PLAY_LOOP, -1}, {INH_PLAY_LOOP, -1}, {INH_PLAY_LOOP, -1}};
inhANIM_SET g_anims{DOG_ANIMS, kAnimNames, kTransitions, kDescs, {}, {}};
// One set of settings for all the dogs; zero until the first reading at GMP_INIT_APP.
dogSETTINGS g_settings{};

// ---- internal functions ----------------------------------------------------

float sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }
float clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

r3dV posOf(const scnINSTANCE* o) {
  r3dV p;
  r3dMGetPos(&o->placement, &p);
  return p;
}

// The creatures' walker, but a dog starts and stops at once, runs at 1.7 and
// has no run gear.
void initParams(dogRECORD* d) {
  walkPARAMS& w = d->params;
  w = _creatureWalkParams(0.0f);
  w.fwdDecel = -10000.0f;
  w.fwdAccel = 10000.0f;
  w.fwdTarget = 1.7f;
  w.backTarget = -1.7f;
  w.fwdRunAccel = w.fwdRunTarget = w.sideRunAccel = w.sideRunTarget = 0.0f;
  d->collide = walkCOLLIDE{};
  d->collide.flags = WALKC_OBJECTS_ONLY;
  d->collide.single = {-kProbeRise, 0.0f, kProbeRise};  // centre 0.25 above the position
}

// Brings the ground record up to date with the walker's position, so it has to follow each move. A
// miss is reported and not returned to the caller.
void probe(scnSCENE* scene, dogRECORD* d) {
  if (!inhUpdateGroundFrom(scene, &d->walker.position, kProbeRise, &d->ground)) vekError("dog provalilsya");
}

// Out at home, on the ground, facing the car.
void comeOut(scnSCENE* scene, dogRECORD* d, const scnINSTANCE* car) {
  d->turn = 0.0f;
  d->forward = 0.0f;
  d->state = DOG_IDLE;
  // Full speed factor: the first chase point may lie as far from the car as radFarFar allows.
  d->speed = 1.0f;
  d->walker.position = d->home;
  d->walker.position.y += kComeOutRise;
  d->walker.velocity = {0.0f, 0.0f, 0.0f};
  probe(scene, d);
  if (d->ground.flags & VIS_HIT) {
    // Lowers the dog until only the gap is left under it: at distance 0.7 with no hover height the
    // drop is 0.69. The stored distance shrinks by the same amount, so it stays true without a
    // second probe.
    const float drop = d->ground.dist - d->params.hoverHeight - kLandGap;
    d->walker.position.y -= drop;
    d->ground.dist -= drop;
  }
  // Without a car the old heading stays. A car straight above or below leaves no horizontal
  // direction, and the world's Z axis is taken.
  if (car) {
    const r3dV to = posOf(car);
    d->walker.heading =
        _creatureFlatUnit({to.x - d->walker.position.x, 0.0f, to.z - d->walker.position.z}, {0, 0, 1});
  }
  d->out = 1;
}

// The controls of one step: 1 when the dog walks.
int32_t think(scnSCENE* scene, dogRECORD* d, float dt, walkCONTROLS* controls) {
  *controls = walkCONTROLS{};
  // The tracker decides the phase: no car near home hides the dog, a car without a target leaves
  // it standing, a target makes it run or attack. The return value tells _dogStep whether to move
  // the walker.
  const int32_t status = d->tracker ? trkUpdate(d->tracker, 0, dt) : TRK_NO_CAR;
  scnINSTANCE* car = trkGetStepTarget(d->tracker);
  // The host marks the dog as busy first and takes that back below when no car is left, so clients
  // learn from the idle flag whether it is out.
  if (gmIsNetHost()) netAnimSetIdle(&d->net, 0);
  if (status != TRK_NO_CAR && !d->out) {
    comeOut(scene, d, car);
    return 1;
  }
  if (status == TRK_NO_CAR) {
    d->out = 0;
    if (gmIsNetHost()) netAnimSetIdle(&d->net, 1);
    return 0;
  }
  const carCAR_DATA* record = carOf(car);
  // Still returns 1: with empty controls the walker goes on being stepped and probed while the dog
  // stands.
  if (status == TRK_NO_TARGET || !record) {
    d->state = DOG_IDLE;
    return 1;
  }
  const r3dV at = posOf(car);
  // Aims at where the car will be at the end of this step, going by its present velocity.
  const r3dV target{at.x + record->body.velocity.x * dt, at.y + record->body.velocity.y * dt,
                    at.z + record->body.velocity.z * dt};
  r3dV heading;
  r3dMGetZAxis(&car->placement, &heading);
  heading = _creatureFlatUnit(heading, {0, 0, 1});
  if (!d->blocked) {
    // Attacking a car slower than 6 km/h lowers the speed factor, anything else raises it, the
    // full range taking about three seconds. A lower factor lets _dogChasePoint pull the point
    // closer to the car.
    const bool slowPrey = d->state == DOG_ATTACK && carGetSpeed(car, nullptr) < kSlowCarKmh;
    d->speed = clamp(d->speed + (slowPrey ? -kSpeedRate : kSpeedRate) * dt, 0.0f, 1.0f);
  }
  // An attack holds the dog in place until timeAttack has passed; after that it runs again only if
  // the chase point is at least radReach away. Otherwise it falls through and attacks where it
  // stands.
  if (!d->blocked && (d->state != DOG_ATTACK || d->attackTimer >= g_settings.timeAttack)) {
    const r3dV chase = _dogChasePoint(d, target, heading);
    const float away = std::hypot(chase.x - d->walker.position.x, chase.z - d->walker.position.z);
    if (away >= g_settings.radReach) {
      d->state = DOG_RUN;
      _dogSteer(d, chase, dt);
      d->forward = 1.0f;
      controls->forward = 1.0f;
      controls->turn = d->turn;
      return 1;
    }
  }
  // The timer stands still while the dog is blocked.
  if (!d->blocked && d->state == DOG_ATTACK && d->attackTimer < g_settings.timeAttack) d->attackTimer += dt;
  _dogSteer(d, target, dt);
  // Only the change into the attack resets the timer. A dog that goes on attacking keeps its
  // expired timer and may run as soon as the chase point moves out of reach.
  if (d->state != DOG_ATTACK) {
    d->state = DOG_ATTACK;
    d->attackTimer = 0.0f;
  }
  d->forward = 0.0f;
  // Standing still also releases a blocked dog: walk() counts it as blocked only while it has
  // horizontal velocity, so a later step can choose to run again.
  d->walker.velocity = {0.0f, 0.0f, 0.0f};
  controls->turn = d->turn;
  return 1;
}

void walk(scnSCENE* scene, dogRECORD* d, const walkCONTROLS& controls, float dt) {
  const r3dV target = _creatureWalkStep(&d->walker, &d->params, &controls, &d->ground, dt, scene, &d->collide);
  const bool moving = d->walker.velocity.x != 0.0f || d->walker.velocity.z != 0.0f;
  // Blocked means the move ended at least 0.01 short of or beside its target along x or z. Height
  // is left out, as it also changes when the dog follows the ground.
  d->blocked = moving && (std::fabs(d->walker.position.x - target.x) >= kBlockedGap ||
                          std::fabs(d->walker.position.z - target.z) >= kBlockedGap)
                   ? 1
                   : 0;
  probe(scene, d);
}

void animate(scnINSTANCE* object, dogRECORD* d, float dt) {
  const int32_t wanted = inhFilterAnim(d->state == DOG_RUN      ? kAnimRun
                                       : d->state == DOG_ATTACK ? kAnimAttack
                                                                : kAnimStand);
  // Starts the new sequence here with the dog's own cross-fade and records it, so that inhAnimStep
  // below finds the wanted animation already current. A sequence that was not found is not
  // started.
  if (wanted != d->anim && g_anims.seqOf[wanted] >= 0) {
    scnStartAnim(object, g_anims.seqOf[wanted], 0.0f, kFade);
    d->anim = wanted;
  }
  // Only the run is scaled by aniSpeed; standing and attacking play at normal speed.
  inhAnimStep(object, &g_anims, &d->anim, wanted, d->anim == kAnimRun ? dt * g_settings.aniSpeed : dt);
}

// The channel follows the dog: the yelp after a hit (not cut short), the
// growl while it attacks, else silence.
void sound(scnINSTANCE* object, dogRECORD* d) {
  auto* channel = static_cast<snmCHANNEL*>(object->sound[0]);
  if (!channel) return;
  gmsSoundMoveInstChannels(object);
  // The hit flag is used up by one yelp. This comes before the test for a running yelp, so a new
  // hit starts it afresh.
  if (d->hit) {
    d->hit = 0;
    snmChannelPlay(channel, DOG_SOUND_YELP);
    return;
  }
  if (snmChannelIsState(channel, DOG_SOUND_YELP) && snmChannelIsPlaying(channel)) return;
  const int32_t wanted = d->anim == kAnimAttack ? DOG_SOUND_ATTACK : -1;
  // Played only on a change, otherwise the growl would start over at each step.
  if (snmChannelGetCurrent(channel) != wanted) snmChannelPlay(channel, wanted);
}

void dressUp(scnINSTANCE* object) {
  int32_t coat = 0;
  // Without the script key the dog keeps the textures of its model.
  if (!scnGetScriptInt(object, PEOP_PATH_SECTION, PEOP_PATH_KEY_CLOTHES, &coat)) return;
  txmTEXTURE* texture = txmFind(coat ? DOG_TEX_COAT : DOG_TEX_PREFIX);
  if (!texture) {
    vekError("NE MOGU ODET SOBAKU");
    return;
  }
  objBindTextureByPrefix(object, DOG_TEX_PREFIX, texture);
}

dogRECORD* recordOf(const scnINSTANCE* object) {
  return static_cast<dogRECORD*>(inhRecord(object, WORLD_CLASS_DOG));
}

dogRECORD* recordAt(gmpADDRESS* address) {
  return static_cast<dogRECORD*>(_creatureRecordAt(address, WORLD_CLASS_DOG));
}

int32_t isReplica(scnINSTANCE*) { return gmIsNetClient() ? 1 : 0; }

// Gives the replication access to the state inside the dog's record, or null when the instance has
// no dog record.
netANIMSTATE* netState(scnINSTANCE* object) {
  dogRECORD* d = recordOf(object);
  return d ? &d->net : nullptr;
}

// The class's replication: a character played back four snapshots behind.
const netANIMCODEC kNetCodec = {
    WORLD_CLASS_DOG, {-1, 4, 10, 15, 25}, NET_CHAR_PAYLOAD,    NET_CHAR_STATE, NET_CHAR_DEPTH, 0.0f,
    netState,        netCharEncodeObject, netCharDecodeObject, netCharBetween, netCharAfter};

int32_t outOfReach(const void* record, const r3dV& at) {
  const r3dV home = static_cast<const dogRECORD*>(record)->home;
  // Measured in three dimensions from home, not from the dog: a car 3 away and 2 higher gives 9 +
  // 4 = 13, which is out of reach.
  const float d2 =
      (at.x - home.x) * (at.x - home.x) + (at.y - home.y) * (at.y - home.y) + (at.z - home.z) * (at.z - home.z);
  return d2 >= kAIReach2 ? 1 : 0;
}

// The handler's class and instance answers.
int32_t onClass(uint32_t message, int32_t* result) {
  if (message != GMP_INIT_APP) return 0;
  gmdAddDebugVar("dog", nullptr, 0);
  _dogReadSettings(1);
  *result = 1;
  return 1;
}

// The casts rely on classData holding the record that _dogCreate made. A race restart only hides
// the dog; the tracker's next status decides when it comes out.
const creatureLIFE kLife = {
    .create = _dogCreate,
    .destroy = _dogDestroy,
    .setup = [](scnINSTANCE* o, void* r) { return _dogSetup(gmGetScene(), o, static_cast<dogRECORD*>(r)); },
    .step = [](scnINSTANCE* o, void* r, float dt) { _dogStep(gmGetScene(), o, static_cast<dogRECORD*>(r), dt); },
    .isOut = [](const void* r) { return static_cast<const dogRECORD*>(r)->out; },
    .term = nullptr,
    .restart = [](scnINSTANCE*, void* r) { static_cast<dogRECORD*>(r)->out = 0; },
    .ai = {_dogAIReady, _dogAICheck, _dogAINotify, kAIPeriod},
};

int32_t onInstance(uint32_t message, intptr_t param, scnINSTANCE* object, gmpADDRESS* self) {
  int32_t result = 0;
  // The shared messages are answered first, so the switch below sees only those that _creatureLife
  // left alone.
  if (_creatureLife(&kLife, message, object, self, &result)) return result;
  auto* d = static_cast<dogRECORD*>(object->classData);
  switch (message) {
    case GM_INSTANCE_GONE:
      // The tracker must drop an instance that is going away, or it could hold on to a pointer to
      // it.
      if (d) trkForget(d->tracker, GM_INSTANCE_GONE.read(param));
      return 1;
    case GM_RELOAD_PARAMS: _dogReadSettings(0); return 1;
    case GM_RACE_START: return 1;
    default: return 0;
  }
}

}  // namespace

// ---- internal functions shared with the tests ------------------------------

void _dogReadSettings(int32_t withAniSpeed) {
  // The animation speed last: read only at the start.
  const creatureTUNING_KEY keys[] = {{DOG_KEY_CONE_ANGLE, &g_settings.coneAngle, 1.0f, 0.0f},
                                     {DOG_KEY_RAD_NEAR, &g_settings.radNear, 0.01f, 0.0f},
                                     {DOG_KEY_RAD_FAR_NEAR, &g_settings.radFarNear, 0.01f, 0.0f},
                                     {DOG_KEY_RAD_FAR_FAR, &g_settings.radFarFar, 0.01f, 0.0f},
                                     {DOG_KEY_RAD_REACH, &g_settings.radReach, 0.01f, 0.0f},
                                     {DOG_KEY_TIME_ATTACK, &g_settings.timeAttack, 0.01f, 0.0f},
                                     {DOG_KEY_ANI_SPEED, &g_settings.aniSpeed, 0.01f, 0.0f}};
  const int32_t count = static_cast<int32_t>(std::size(keys));
  // Leaving out the last entry is what skips the animation speed, so new keys belong before it.
  // Missing keys keep their values; a stored 450 becomes 4.5.
  _creatureReadTuning(DOG_SECTION, keys, withAniSpeed ? count : count - 1, 0);
}

const dogSETTINGS* _dogGetSettings() { return &g_settings; }
void _dogSetSettings(const dogSETTINGS& settings) { g_settings = settings; }

// Each failure undoes what was built so far and returns 0. The volume in the model is required on
// network clients too, although only the tracker uses it.
int32_t _dogCreate(scnINSTANCE* object) {
  auto* d = static_cast<dogRECORD*>(inhCreateRecord(object, sizeof(dogRECORD)));
  if (!d) return 0;
  modOBJECT* model = object->proto ? object->proto->model : nullptr;
  modOBJECT* volume = model ? modFindName(model, DOG_VOLUME, MOD_VOLUME, 0) : nullptr;
  r3dBVOL keep{};
  if (!volume || !modVolToBVol(volume, &keep)) {
    vekError("dog: attack volume not found\n");
    inhFreeRecord(object);
    return 0;
  }
  d->home = posOf(object);
  // Clients get no tracker: there the dog does not think for itself but follows the replicated
  // state.
  if (!gmIsNetClient()) {
    r3dBVOL acquire{};
    acquire.type = R3D_BVOL_CYL;
    acquire.cyl.centre = {d->home.x, d->home.y - kAcquireDrop, d->home.z};
    acquire.cyl.height = kAcquireHeight;
    acquire.cyl.radius = kAcquireRadius;
    // Two volumes: the cylinder decides when a car is picked up, the model's volume how long it is
    // kept.
    d->tracker = trkCreate(object, &acquire, kFirstDelay, kRepeatDelay, &keep, kMaxShots, kSpare);
    if (!d->tracker) {
      inhFreeRecord(object);
      return 0;
    }
  }
  for (int32_t i = 0; i < DOG_BODY_PARTS; ++i) {
    d->body[i] = object->tree ? objFindNameAll(object->tree, DOG_BODY[i]) : nullptr;
    if (!d->body[i]) {
      vekError("dog: body object %s not found\n", DOG_BODY[i]);
      // From here on a tracker may exist, so the full clean-up is needed and not just the freeing
      // of the record.
      _dogDestroy(object);
      return 0;
    }
  }
  return 1;
}

void _dogDestroy(scnINSTANCE* object) {
  // The tracker goes first, because the record holds the only pointer to it used here.
  if (auto* d = static_cast<dogRECORD*>(object->classData)) trkFree(d->tracker);
  inhFreeRecord(object);
}

int32_t _dogSetup(scnSCENE* scene, scnINSTANCE* object, dogRECORD* d) {
  d->active = 1;
  d->out = 0;
  d->attackTimer = 0.0f;
  d->speed = 0.0f;
  d->state = DOG_IDLE;
  initParams(d);
  // Without a horizontal Z axis, the X axis.
  r3dV x;
  r3dMGetXAxis(&object->placement, &x);
  // This clears the ground record, so the probe has to come after it.
  _creatureWalkStart(&d->walker, &d->ground, object, _creatureFlatUnit(x, {1, 0, 0}));
  probe(scene, d);
  // All the animations must be found. On 0 the caller does not enter the dog in the AI emulation.
  if (inhAnimSetup(&g_anims, object) < DOG_ANIMS) {
    vekError("dog: animation not found\n");
    return 0;
  }
  // The recorded animation must agree with the sequence started here, since animate() starts a
  // sequence only when the two differ.
  d->anim = kAnimRun;
  scnStartAnim(object, g_anims.seqOf[kAnimRun], 0.0f, 0.0f);
  _dogReadSettings(0);
  dressUp(object);
  return 1;
}

void _dogStep(scnSCENE* scene, scnINSTANCE* object, dogRECORD* d, float dt) {
  if (!d->active) return;
  if (gmIsNetClient()) {
    // On a client this step derives only whether the dog is shown; thinking, walking and animating
    // are left to the host.
    d->out = netAnimIsIdle(&d->net) ? 0 : 1;
  } else {
    walkCONTROLS controls;
    if (think(scene, d, dt, &controls)) walk(scene, d, controls, dt);
    // Done for a hidden dog as well, so the instance keeps to the walker's position.
    scnSetPosHeading(object, &d->walker.position, &d->walker.heading);
    if (d->out) animate(object, d, dt);
  }
  if (d->out) sound(object, d);
}

// Picks a point around the car for the dog to run to: its direction from the car is kept inside a
// cone about the car's heading, its distance between two limits. The heading must be a horizontal
// unit vector.
r3dV _dogChasePoint(const dogRECORD* d, const r3dV& target, const r3dV& heading) {
  const float k = clamp(d->speed, 0.0f, 1.0f);
  // The outer limit follows the speed factor: with limits of 2 and 6 and a factor of 0.5 it is 4.
  const float far = g_settings.radFarNear + k * (g_settings.radFarFar - g_settings.radFarNear);
  r3dV v{d->walker.position.x - target.x, 0.0f, d->walker.position.z - target.z};
  float s = 0.0f, c = 1.0f;
  r3dVSinCosXZ(&heading, &v, &s, &c);
  const float cone = g_settings.coneAngle * R3D_DEG2RAD;
  // A negative cosine means the dog is behind the car. The sine alone would not tell, as it is
  // equally small straight ahead and straight behind.
  if (c < 0.0f || std::fabs(s) > std::sin(cone)) {
    // The cone's edge on the dog's side of the car's way.
    const float a = sign(s) * cone;
    // The heading turned by a about the vertical: {0, 0, 1} turned by 30 degrees gives {0.5, 0,
    // 0.866}. The result has length 1, and the limits below start from that.
    v = {heading.x * std::cos(a) + heading.z * std::sin(a), 0.0f,
         heading.z * std::cos(a) - heading.x * std::sin(a)};
  }
  const float l = std::hypot(v.x, v.z);
  float wanted = l;
  if (l < g_settings.radNear) wanted = g_settings.radNear;
  // Applied last, so the outer limit wins if it is smaller than radNear.
  if (wanted > far) wanted = far;
  // A dog right on the target has no direction to scale; the point is then the target itself.
  if (l > 1e-6f) v = {v.x * wanted / l, 0.0f, v.z * wanted / l};
  return {target.x + v.x, target.y, target.z + v.z};
}

// Works out a wanted turn input from the angle to q and moves d->turn towards it by a limited
// amount.
void _dogSteer(dogRECORD* d, const r3dV& q, float dt) {
  const r3dV to{q.x - d->walker.position.x, 0.0f, q.z - d->walker.position.z};
  float s = 0.0f, c = 1.0f;
  r3dVSinCosXZ(&d->walker.heading, &to, &s, &c);
  const float a = std::fabs(s);
  float goal = d->turn;
  // Facing the point, the turn stops at once instead of fading out, which would carry the dog past
  // it.
  if (c >= 0.0f && a <= kSteerDead) {
    d->turn = 0.0f;
    return;
  }
  if (c >= 0.0f) goal = sign(s) * std::fmin(kSteerBase + (a - kSteerDead) * kSteerGain, kSteerMax);
  else goal = sign(s) * (kBehindMax - kBehindGain * a);
  // With dt 0.05 the input changes by at most 0.3, so going from 0 to 3 takes half a second.
  const float step = kTurnRate * dt;
  d->turn += clamp(goal - d->turn, -step, step);
}

// Only a hidden dog takes part in the AI emulation; one that is out does its own chasing.
int32_t _dogAIReady(gmpADDRESS* address) {
  const dogRECORD* d = recordAt(address);
  return d && !d->out ? 1 : 0;
}

int32_t _dogAICheck(gmpADDRESS* address, scnINSTANCE* car) {
  return _creatureAICheck(recordAt(address), car, &carWORLD_BLOCK::dogIncident, kAIQuiet, outOfReach);
}

void _dogAINotify(gmpADDRESS*, scnINSTANCE* car) {
  const carCAR_DATA* record = carOf(car);
  if (!record || !gmIsCarMsgShown(car, 1, 1)) return;
  // The message uses the name in the car's setup, or the instance's name if there is no setup.
  gmUI().chatPost(OCOL_CHAT_RACE, OCOL_TEXT_DOG, record->setup ? record->setup->name : car->name, -1);
}

// ---- public functions ------------------------------------------------------

void dogGetSpheres(scnINSTANCE* dog, int32_t* count, carCOLL_SPHERE* spheres) {
  *count = 0;
  const dogRECORD* d = recordOf(dog);
  // A hidden dog reports no spheres, so there is nothing of it to collide with.
  if (!d || !d->out) return;
  // The body parts' world positions are read below, so the matrices must be brought up to date
  // first. The caller's array needs room for DOG_BODY_PARTS spheres.
  scnUpdate(dog, SCND_MATRICES);
  for (int32_t i = 0; i < DOG_BODY_PARTS; ++i) {
    r3dV at{};
    if (d->body[i]) objGetWorldPos(d->body[i], &at);
    spheres[i] = {at.x, at.y, at.z, DOG_SPHERE_RADIUS};
  }
  *count = DOG_BODY_PARTS;
}

void dogSetHit(scnINSTANCE* dog) {
  // Only leaves a mark; sound() turns it into the yelp at a later step.
  if (dogRECORD* d = recordOf(dog)) d->hit = 1;
}

int32_t dogHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self) {
  return inhHandle(message, sender, param, userData, self, onClass, onInstance);
}

void dogInstall() {
  gmSetClassProc(WORLD_CLASS_DOG, dogHandlerCB);
  // Hooks not set below stay empty from the braces.
  ocolCLASSHOOKS hooks{};
  hooks.spheres = dogGetSpheres;
  hooks.setHit = dogSetHit;
  hooks.isReplica = isReplica;
  ocolSetClass(WORLD_CLASS_DOG, &hooks);
  netAnimSetClass(&kNetCodec);
}
