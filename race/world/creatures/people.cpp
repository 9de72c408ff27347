// The people 'PEOP': a person replays its path file or, without one, stands
// on the ground under the walker controller; near a racing car it kicks a
// car that comes at it fast or very close, or grabs it and throws it; a car
// driven into it fast knocks it down. Animation by the five sequences and
// their transition rules; sole prints while walking.
// Depends on the inhabitants' machinery (records, animation tables, walker,
// ground probe), the collisions (spheres, knock-down), the cars (push, hold,
// launch), the game manager (scene, cameras, players, paths, texts) and the
// engine (scene objects, collision test, sound channels).
#include "race/world/creatures/creatures_local.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/cdt/cdt.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "math/r3d.h"
#include "race/race.h"
#include "race/race_net.h"
#include "race/world/collisions/ocol.h"

#include <cmath>
#include <cstdio>

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kHover = 1.0f;
constexpr int32_t kPathSteps = 50;       // path points passed in one call at most
constexpr float kPathTurnRate = 180.0f;  // degrees a second toward the path's heading
constexpr float kStartTime = 0.01f;      // the pose taken at set-up
constexpr float kActiveReach = 50.0f;    // cars farther away leave a path person idle
constexpr float kCameraReach = 25.0f;    // the animation runs while a camera is this near
constexpr float kWalkSpeed = 0.01f;      // faster is walking
constexpr float kKnockSpeedKmh = 15.0f;  // a car faster knocks a person down
// The animation runs every frame while a car is this near (7.5).
constexpr float kEveryFrameReach = kActiveReach * 0.15f;
// A person a car nearly touches is sent more often at the top bandwidth
// levels: snapshots a second at levels 3 and 4 within this reach.
constexpr float kNetNearReach = 2.0f;
constexpr int32_t kNetNearRates[2] = {15, 25};
constexpr float kKmh = 3.6f;
constexpr float kReactHeight = 0.6f;
constexpr float kReactClose = 0.8f;
constexpr float kKickReach = 4.0f;
constexpr float kKickAngle = 25.0f;
constexpr float kKickSpeed = 4.166667f;  // 15 km/h
constexpr float kThrowChance = 0.2f;
constexpr float kRoomRadius = 1.5f, kRoomHeight = 2.2f;
constexpr float kFaceRate = 360.0f;
constexpr float kReactDelay = 0.5f;
constexpr float kKickHold = 1.1f, kThrowHold = 1.4f;
constexpr float kKickFrom = 0.65f, kThrowFrom = 0.6f, kActUntil = 1.0f;
constexpr float kKickH = 4.0f, kKickV = 7.0f;
constexpr float kCarryUntil = 2.0f;
constexpr float kLaunchForward = 7.0f, kLaunchUp = 4.0f;
constexpr float kSphereRadius = 0.2f;
constexpr float kRenderReach[3] = {25.0f, 37.5f, 50.0f};
// The AI emulation: its period, the race clock between two events of a car,
// the squared reach of a person.
constexpr float kAIPeriod = 0.7f, kAIQuiet = 20.0f, kAIReach2 = 12.25f;
// The character light: a sphere test below the person once a second.
constexpr float kLightFade = 2.0f, kLightTolerance = 0.1f, kLightPeriod = 1.0f;
#define VIDEO_SECTION "Video"
#define VIDEO_RENDER_QUAL "RenderQual"

constexpr const char* kAnimNames[PEOP_ANIMS] = {PEOP_SEQ_STAND, PEOP_SEQ_WALK, PEOP_SEQ_THROW, PEOP_SEQ_KICK,
                                                PEOP_SEQ_HURT};
// From Stand and Walk anything may start; the throw and the kick give way
// only to Hurt; Hurt to nothing.
constexpr int8_t kTransitions[PEOP_ANIMS * PEOP_ANIMS] = {
    -1, 0,  0,  0,  0,   // Stand
    0,  -1, 0,  0,  0,   // Walk
    -1, -1, -1, -1, 0,   // Brosok
    -1, -1, -1, -1, 0,   // Pendal
    -1, -1, -1, -1, -1,  // Hurt
};
constexpr inhANIM_DESC kDescs[PEOP_ANIMS] = {{INH_PLAY_LOOP, -1},
                                             {INH_PLAY_LOOP, -1},
                                             {INH_PLAY_ONCE, PEOP_ANIM_STAND},
                                             {INH_PLAY_ONCE, PEOP_ANIM_STAND},
                                             {INH_PLAY_ONCE, PEOP_ANIM_STAND}};
inhANIM_SET g_anims{PEOP_ANIMS, kAnimNames, kTransitions, kDescs, {}, {}};

// ---- internal functions ----------------------------------------------------

r3dV posOf(const scnINSTANCE* object) {
  r3dV p;
  r3dMGetPos(&object->placement, &p);
  return p;
}

r3dV facingOf(const scnINSTANCE* object) {
  r3dV z;
  r3dMGetZAxis(&object->placement, &z);
  return z;
}

float horizontal(const r3dV& a, const r3dV& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The horizontal heading turned from `now` toward `wanted` by at most
// maxDegrees about the vertical (a wanted heading without a horizontal part
// keeps the present one; a half turn goes either way).
r3dV turnToward(const r3dV& now, const r3dV& wanted, float maxDegrees) {
  constexpr float kDeg = 57.29577951f;
  const float yawNow = std::atan2(now.x, now.z);
  if (std::hypot(wanted.x, wanted.z) < 1e-6f) return {std::sin(yawNow), 0.0f, std::cos(yawNow)};
  const float diff = r3dAngleWrap180((std::atan2(wanted.x, wanted.z) - yawNow) * kDeg);
  const float step = diff > maxDegrees ? maxDegrees : diff < -maxDegrees ? -maxDegrees : diff;
  const float yaw = yawNow + step / kDeg;
  return {std::sin(yaw), 0.0f, std::cos(yaw)};
}

void initWalker(peopRECORD* p, const scnINSTANCE* object) {
  p->params = _creatureWalkParams(kHover);
  _creatureWalkStart(&p->walker, &p->ground, object, {0.0f, 0.0f, 1.0f});
  p->walker.position.y += kHover;  // the walker keeps its hover height; the object stands below
}

// The path's pose at the cursor's time: position, heading, state.
void applyPose(scnINSTANCE* object, peopRECORD* p, const peopPATH_POINT& pose, float dt) {
  p->pathState = static_cast<int32_t>(pose.state);
  const r3dV heading = turnToward(facingOf(object), pose.heading, kPathTurnRate * dt);
  scnSetPosHeading(object, &pose.position, &heading);
}

void startAnim(scnINSTANCE* object, peopRECORD* p, int32_t anim) {
  if (anim < 0 || anim >= PEOP_ANIMS || g_anims.seqOf[anim] < 0) return;
  scnStartAnim(object, g_anims.seqOf[anim], 0.0f, -1.0f);
  p->anim = anim;
}

int32_t loadPath(scnINSTANCE* object, peopRECORD* p) {
  char name[PEOP_PATH_NAME_MAX + 2] = {};
  if (!scnGetScriptString(object, PEOP_PATH_SECTION, PEOP_PATH_KEY_NAME, name, sizeof name) || !name[0]) return 1;
  char file[PEOP_PATH_NAME_MAX + sizeof PEOP_PATH_EXT + 1];
  std::snprintf(file, sizeof file, "%s" PEOP_PATH_EXT, name);
  const char* path = peopleIsSafePathName(name) ? gmPathFindFile(PEOP_PATH_DATA, file) : nullptr;
  if (!path || !peoplePathLoadFile(path, &p->path)) {
    vekErrorBox("People path not found %s", file);
    return 0;
  }
  p->hasPath = 1;
  return 1;
}

void dressUp(scnINSTANCE* object) {
  int32_t clothes = 0;
  if (!scnGetScriptInt(object, PEOP_PATH_SECTION, PEOP_PATH_KEY_CLOTHES, &clothes) || !clothes) return;
  txmTEXTURE* one = txmFind(PEOP_TEX_CLOTHES_1);
  txmTEXTURE* two = txmFind(PEOP_TEX_CLOTHES_2);
  if (!one || !two) {
    vekLogPrintf(2, "NE MOGU ODET MUZHIKA!!!\n");
    return;
  }
  objBindTextureByPrefix(object, "man_1", one);
  objBindTextureByPrefix(object, "man_2", two);
}

int32_t setup(scnINSTANCE* object, peopRECORD* p) {
  p->initialised = 1;
  initWalker(p, object);
  p->lastAnim = -1;
  p->anim = -1;
  if (!loadPath(object, p)) return 0;
  if (!_peopleInitAnims(object, p)) return 0;
  if (p->hasPath) _peopleFollowPath(object, p, kStartTime);
  if (!peopleInitSoles(object, &p->soles)) return 0;
  dressUp(object);
  charLightInit(&p->light, CHARLIGHT_MODE_SPHERE);
  charLightSetup(&p->light, kLightFade, kLightTolerance, kLightPeriod, nullptr);
  p->lastPos = posOf(object);
  return 1;
}

// The nearest racing car (player, path playback, network remote) within
// reach; its horizontal distance in *nearest (2000000 without one).
void nearestRacer(const scnINSTANCE* object, float* nearest) {
  *nearest = 2000000.0f;
  scnINSTANCE* cars[64];
  int32_t count = 0;
  carListCars(&count, cars, 0);
  const r3dV at = posOf(object);
  for (int32_t i = 0; i < count && i < 64; ++i) {
    const carCAR_DATA* car = carOf(cars[i]);
    if (!car || (car->kind != carKIND_PLAYER && car->kind != carKIND_PLAYBACK && car->kind != carKIND_REMOTE))
      continue;
    const float d = horizontal(at, posOf(cars[i]));
    if (d < *nearest) *nearest = d;
  }
}

bool cameraWithin(const r3dV& at, float reach) {
  for (int32_t i = 0; i < gmCameraGetCount(); ++i) {
    const gmCAMERA* c = gmCameraGet(i);
    if (!c) continue;
    const float* m = c->camera.matrix.m;
    if (horizontal(at, {m[12], m[13], m[14]}) < reach) return true;
  }
  return false;
}

void postHit(scnINSTANCE* car) {
  if (!gmIsCarMsgShown(car, 1, 1)) return;
  const carCAR_DATA* record = carOf(car);
  gmUI().chatPost(1, DROVAK_TEXT_PEOPLE_HIT, record && record->setup ? record->setup->name : car->name, -1);
}

// The reaction of this frame (active persons).
void react(scnINSTANCE* object, peopRECORD* p, float dt) {
  scnINSTANCE* player = gmGetPlayerInst(0);
  if (!player) return;
  if (p->carrying) {
    if (p->target) _peopleCarry(object, p, p->target, dt);
    return;
  }
  if ((p->requests & PEOP_REQ_KNOCKED) || p->anim == PEOP_ANIM_HURT) return;
  if (p->anim == PEOP_ANIM_THROW) {
    if (p->target) _peopleThrow(object, p, p->target, dt);
    return;
  }
  if (p->anim == PEOP_ANIM_KICK) {
    if (p->target) peopleKick(object, p->target, dt, &p->kickTimer, 1);
    return;
  }
  p->target = nullptr;
  if (uint32_t flags = peopleChooseReaction(object, player, dt, 1)) {
    p->requests = flags;
    p->target = player;
    return;
  }
  scnINSTANCE* cars[64];
  int32_t count = 0;
  carGetReadyCars(&count, cars);
  for (int32_t i = 0; i < count && i < 64; ++i) {
    const carCAR_DATA* car = carOf(cars[i]);
    if (!car || cars[i] == player || car->kind == carKIND_GHOST) continue;
    const bool remote = car->kind == carKIND_REMOTE;
    if (!remote && !cameraWithin(posOf(cars[i]), kActiveReach)) continue;
    if (uint32_t flags = peopleChooseReaction(object, cars[i], dt, remote ? 0 : 1)) {
      p->requests = flags;
      p->target = cars[i];
      return;
    }
  }
}

// The host hands a path person to the replication at the class's rate, or
// a higher one while a car is within reach, and marks it idle while no car
// is near.
void hostMarks(scnINSTANCE* object, peopRECORD* p) {
  int32_t rate = netAnimGetSendRate(object);
  const int32_t level = gmNetBpsLevel();
  if (p->nearest < kNetNearReach && level >= 3) rate = kNetNearRates[level >= 4 ? 1 : 0];
  netAnimSetSendRate(object, &p->net, rate);
  if (!p->active) netAnimSetIdle(&p->net, 1);
}

// The sound, the light and the sole prints of an active person.
void finishStep(scnINSTANCE* object, peopRECORD* p, const r3dV& now, float dt) {
  if (!p->active) return;
  if (object->sound[0]) {
    svcGet()->channelSetPosition(object->sound[0], &now, nullptr, nullptr);
    if (p->anim == PEOP_ANIM_HURT && p->lastAnim != PEOP_ANIM_HURT) svcGet()->channelPlay(object->sound[0], 0);
  }
  p->lastAnim = p->anim;
  // The light does not wait for a sound channel.
  charLightUpdate(&p->light, object, nullptr, dt);
  peopleStepSoles(p->soles, &object->placement, p->requests, p->pathState, dt);
}

void step(scnINSTANCE* object, peopRECORD* p, float dt) {
  if (!p->initialised) return;
  // A client's replica is placed and animated by the host's snapshots.
  if (netAnimIsClient(object)) {
    p->active = netAnimIsIdle(&p->net) ? 0 : 1;
    finishStep(object, p, posOf(object), dt);
    return;
  }
  // The people's time runs at the cars' tuning factor (a float of the
  // tuning); a factor that is negative or not finite leaves it as it is.
  const float factor = carGetImpulseParams()->coeffPeople;
  if (std::isfinite(factor) && factor >= 0.0f) dt *= factor;
  const bool host = netAnimIsServer(object);
  if (host) netAnimSetIdle(&p->net, 0);
  nearestRacer(object, &p->nearest);
  if (p->hasPath) {
    if (p->anim == PEOP_ANIM_STAND || p->anim == PEOP_ANIM_WALK || p->anim < 0) _peopleFollowPath(object, p, dt);
    p->active = p->nearest <= kActiveReach ? 1 : 0;
    if (host) hostMarks(object, p);
  } else {
    p->active = 1;
    const walkCONTROLS none{};
    _creatureWalkStep(&p->walker, &p->params, &none, &p->ground, dt);
    inhUpdateGround(gmGetScene(), &p->walker.position, &p->ground);
    const r3dV at{p->walker.position.x, p->walker.position.y - p->params.hoverHeight, p->walker.position.z};
    scnSetPosHeading(object, &at, &p->walker.heading);
  }
  if (p->active) {
    react(object, p, dt);
    ++p->frame;
    const bool near = p->nearest < kEveryFrameReach;
    const bool seen = gmIsNetHost() || cameraWithin(posOf(object), kCameraReach);
    if (seen && (near || (p->frame & 1))) _peopleAnimate(object, p, p->requests, near ? dt : 2.0f * dt);
  }
  const r3dV now = posOf(object);
  if (dt > 0.001f) {
    p->velocity = {(now.x - p->lastPos.x) / dt, (now.y - p->lastPos.y) / dt, (now.z - p->lastPos.z) / dt};
  } else {
    p->velocity = {0.0f, 0.0f, 0.0f};
  }
  p->lastPos = now;
  p->requests = r3dVLength(&p->velocity) > kWalkSpeed ? PEOP_REQ_WALK : 0;
  finishStep(object, p, now, dt);
}

void restart(scnINSTANCE* object, peopRECORD* p) {
  p->path.index = 0;
  p->path.time = 0.0f;
  p->target = nullptr;
  p->carrying = 0;
  startAnim(object, p, PEOP_ANIM_STAND);
}

void spheres(scnINSTANCE* object, int32_t* count, carCOLL_SPHERE* out) {
  *count = 0;
  if (!object || !inhRecord(object, WORLD_CLASS_PEOPLE)) return;
  const r3dV at = posOf(object);
  for (int32_t i = 0; i < 3; ++i)
    out[i] = {at.x, at.y + kSphereRadius * static_cast<float>(i), at.z, kSphereRadius};
  *count = 3;
}

peopRECORD* recordAt(gmpADDRESS* address) {
  return static_cast<peopRECORD*>(_creatureRecordAt(address, WORLD_CLASS_PEOPLE));
}

// The AI emulation's reach of a person: its own position.
int32_t outOfReach(const void* person, const r3dV& at) {
  const r3dV p = posOf(static_cast<const scnINSTANCE*>(person));
  const r3dV d{at.x - p.x, at.y - p.y, at.z - p.z};
  return d.x * d.x + d.y * d.y + d.z * d.z >= kAIReach2 ? 1 : 0;
}

netANIMSTATE* netState(scnINSTANCE* object) {
  auto* p = static_cast<peopRECORD*>(inhRecord(object, WORLD_CLASS_PEOPLE));
  return p ? &p->net : nullptr;
}

// The class's replication: a character played back four snapshots behind.
const netANIMCODEC kNetCodec = {
    WORLD_CLASS_PEOPLE, {-1, 4, 10, 10, 15}, NET_CHAR_PAYLOAD,    NET_CHAR_STATE, NET_CHAR_DEPTH, 0.0f,
    netState,           netCharEncodeObject, netCharDecodeObject, netCharBetween, netCharAfter};

int32_t knockDown(scnINSTANCE* object, scnINSTANCE* car, const r3dV*) {
  r3dV velocity{};
  if (const carCAR_DATA* c = carOf(car)) velocity = c->body.velocity;
  return peopleKnockDown(object, &velocity);
}

const creatureLIFE kLife = {
    .create = [](scnINSTANCE* o) { return inhCreateRecord(o, sizeof(peopRECORD)) ? 1 : 0; },
    .destroy =
        [](scnINSTANCE* o) {
          if (auto* p = static_cast<peopRECORD*>(o->classData)) {
            peoplePathFree(&p->path);
            peopleFreeSoles(&p->soles);
          }
          inhFreeRecord(o);
        },
    .setup = [](scnINSTANCE* o, void* r) { return setup(o, static_cast<peopRECORD*>(r)); },
    .step = [](scnINSTANCE* o, void* r, float dt) { step(o, static_cast<peopRECORD*>(r), dt); },
    .isOut = nullptr,  // drawn within the quality's reach of the view
    .term = [](void* r) { peopleFreeSoles(&static_cast<peopRECORD*>(r)->soles); },
    .restart = [](scnINSTANCE* o, void* r) { restart(o, static_cast<peopRECORD*>(r)); },
    .ai = {_peopleAIReady, _peopleAICheck, _peopleAINotify, kAIPeriod},
};

// The handler's instance answers (the class takes only the common ones).
int32_t onInstance(uint32_t message, intptr_t param, scnINSTANCE* object, gmpADDRESS* self) {
  int32_t result = 0;
  if (_creatureLife(&kLife, message, object, self, &result)) return result;
  auto* p = static_cast<peopRECORD*>(object->classData);
  switch (message) {
    case GMP_RENDER: {
      gmCAMERA* view = GMP_RENDER.read(param);
      if (!p || !p->active || !view) return 1;
      const int32_t quality = vekCfgIntOr(VEKCFG_APP, VIDEO_SECTION, VIDEO_RENDER_QUAL, 2);
      const float reach = kRenderReach[quality < 0 ? 0 : quality > 2 ? 2 : quality];
      const float* m = view->camera.matrix.m;
      if (horizontal(posOf(object), {m[12], m[13], m[14]}) <= reach) rendRenderInst(object, nullptr);
      return 1;
    }
    case GM_INSTANCE_GONE:
      if (p && p->target == GM_INSTANCE_GONE.read(param)) p->target = nullptr;
      return 1;
    case GM_RACE_START: return 1;
    default: return inhClassAnswer(message);
  }
}

}  // namespace

// ---- internal functions shared with the tests ------------------------------

int32_t _peopleInitAnims(scnINSTANCE* object, peopRECORD* p) {
  p->leftHand = objFindNameAll(object->tree, PEOP_HAND_LEFT);
  p->rightHand = objFindNameAll(object->tree, PEOP_HAND_RIGHT);
  if (!p->leftHand || !p->rightHand) {
    vekError("people %s: no hand objects " PEOP_HAND_LEFT " and " PEOP_HAND_RIGHT, object->name);
    return 0;
  }
  inhAnimSetup(&g_anims, object);
  startAnim(object, p, PEOP_ANIM_STAND);
  return 1;
}

int32_t _peopleAnimFromFlags(const peopRECORD* p, uint32_t flags) {
  int32_t anim = PEOP_ANIM_STAND;
  if (flags & PEOP_REQ_THROW) anim = PEOP_ANIM_THROW;
  else if (flags & PEOP_REQ_KICK) anim = PEOP_ANIM_KICK;
  else if ((flags & PEOP_REQ_KNOCKED) && !p->carrying) anim = PEOP_ANIM_HURT;
  else if (flags & (PEOP_REQ_WALK | 0x1u)) anim = PEOP_ANIM_WALK;
  return inhFilterAnim(anim);
}

void _peopleAnimate(scnINSTANCE* object, peopRECORD* p, uint32_t flags, float dt) {
  inhAnimStep(object, &g_anims, &p->anim, _peopleAnimFromFlags(p, flags), dt);
}

const inhANIM_SET* _peopleAnimSet() { return &g_anims; }

void _peopleFollowPath(scnINSTANCE* object, peopRECORD* p, float dt) {
  PeoplePathCursor& c = p->path;
  if (c.count < PEOP_PATH_MIN_POINTS || !c.points) return;
  c.time += dt;
  for (int32_t n = 0; n < kPathSteps && c.index < c.count - 1 && c.time > c.points[c.index].time; ++n) ++c.index;
  const peopPATH_POINT& last = c.points[c.count - 1];
  if (c.index == 0) {
    applyPose(object, p, c.points[0], dt);
    return;
  }
  if (c.time > last.time) {
    applyPose(object, p, last, dt);
    c.index = 0;
    c.time = 0.0f;
    return;
  }
  const peopPATH_POINT& a = c.points[c.index - 1];
  const peopPATH_POINT& b = c.points[c.index];
  const float span = b.time - a.time;
  const float f = std::fabs(span) < 1e-6f ? 0.0f : (c.time - a.time) / span;
  const auto mix = [f](float x, float y) { return x + f * (y - x); };
  const peopPATH_POINT pose{
      c.time,
      {mix(a.position.x, b.position.x), mix(a.position.y, b.position.y), mix(a.position.z, b.position.z)},
      {mix(a.heading.x, b.heading.x), mix(a.heading.y, b.heading.y), mix(a.heading.z, b.heading.z)},
      mix(a.state, b.state)};
  applyPose(object, p, pose, dt);
}

void _peopleThrow(scnINSTANCE* object, peopRECORD* p, scnINSTANCE* car, float dt) {
  if (p->carrying) return;
  p->throwTimer += dt;
  if (p->throwTimer < kReactDelay) return;
  if (horizontal(posOf(object), posOf(car)) > kThrowHold) {
    p->throwTimer = 0.0f;
    return;
  }
  peopleFaceTarget(object, car, kFaceRate, dt);
  if (p->anim != PEOP_ANIM_THROW || object->time <= kThrowFrom || object->time >= kActUntil) return;
  carCAR_DATA* record = carOf(car);
  if (!record || !p->leftHand) return;
  p->carrying = 1;
  r3dM inverse;
  if (!r3dMInverse(&p->leftHand->world, &inverse)) inverse = r3dMIdentity;
  r3dMMultiply(&car->placement, &inverse, &p->carry);
  r3dMGetPos(&p->leftHand->world, &p->handLast);
  carHoldStart(record);
  _peopleCarry(object, p, car, dt);
}

void _peopleCarry(scnINSTANCE* object, peopRECORD* p, scnINSTANCE* car, float dt) {
  carCAR_DATA* record = carOf(car);
  if (!record || !p->leftHand) return;
  r3dV hand;
  r3dMGetPos(&p->leftHand->world, &hand);
  if (dt > 0.0001f)
    p->handVelocity = {(hand.x - p->handLast.x) / dt, (hand.y - p->handLast.y) / dt,
                       (hand.z - p->handLast.z) / dt};
  p->handLast = hand;
  r3dM placed;
  r3dMMultiply(&p->carry, &p->leftHand->world, &placed);
  carHoldPlace(record, &placed);
  if (object->time <= kCarryUntil) return;
  p->carrying = 0;
  const r3dV z = facingOf(object);
  const r3dV velocity{kLaunchForward * z.x, kLaunchForward * z.y + kLaunchUp, kLaunchForward * z.z};
  carHoldRelease(record, &velocity);
  p->throwTimer = 0.0f;
  postHit(car);
}

int32_t _peopleAIReady(gmpADDRESS* address) {
  const peopRECORD* p = recordAt(address);
  return p && p->initialised && !p->active ? 1 : 0;
}

int32_t _peopleAICheck(gmpADDRESS* address, scnINSTANCE* car) {
  // The person's record says the address is a person's; the reach is the object's.
  const void* person = recordAt(address) ? reinterpret_cast<scnINSTANCE*>(address->userData) : nullptr;
  return _creatureAICheck(person, car, &carWORLD_BLOCK::peopleEventTime, kAIQuiet, outOfReach);
}

void _peopleAINotify(gmpADDRESS*, scnINSTANCE* car) {
  if (carOf(car)) postHit(car);
}

// ---- public functions ------------------------------------------------------

int32_t peopleKnockDown(scnINSTANCE* person, const r3dV* carVelocity) {
  peopRECORD* p = static_cast<peopRECORD*>(inhRecord(person, WORLD_CLASS_PEOPLE));
  if (!p || !carVelocity || r3dVLength(carVelocity) * kKmh <= kKnockSpeedKmh) return 0;
  p->requests = PEOP_REQ_KNOCKED;
  return 1;
}

void peopleFaceTarget(scnINSTANCE* object, scnINSTANCE* target, float turnRate, float dt) {
  const r3dV at = posOf(object), to = posOf(target);
  const r3dV facing = facingOf(object);
  const r3dV dir{to.x - at.x, 0.0f, to.z - at.z};
  const float angle = r3dVAngleXZ(&facing, &dir);
  const float stepAngle = turnRate * dt;
  if (std::fabs(angle) < stepAngle) return;
  const r3dV heading = turnToward(facing, dir, stepAngle);
  scnSetPosHeading(object, &at, &heading);
}

uint32_t peopleChooseReaction(scnINSTANCE* object, scnINSTANCE* car, float, int32_t allowThrow) {
  const carCAR_DATA* record = carOf(car);
  if (!object || !record) return 0;
  const r3dV at = posOf(object), to = posOf(car);
  if (std::fabs(to.y - at.y) > kReactHeight) return 0;
  const float h = horizontal(at, to);
  const bool guard = object->classId == WORLD_CLASS_GUARD;
  if (h >= kReactClose) {
    if (guard) return 0;
    const r3dV facing = facingOf(object);
    const r3dV dir{to.x - at.x, 0.0f, to.z - at.z};
    if (std::fabs(r3dVAngleXZ(&facing, &dir)) > kKickAngle || h >= kKickReach) return 0;
    return r3dVLength(&record->body.velocity) > kKickSpeed ? PEOP_REQ_KICK : 0;
  }
  if (guard) return PEOP_REQ_KICK;  // the guard's hit state is its own
  const float roll = static_cast<float>(r3dRand()) * R3D_RAND_SCALE;
  if (roll <= kThrowChance && allowThrow) {
    cdtQUERY q{};
    q.flags = CDT_STATIC_ONLY;
    q.radius = kRoomRadius;
    q.end = q.start = {at.x, at.y + kRoomHeight, at.z};
    q.scene = gmGetScene();
    cdtRESULT hit{};
    if (!q.scene || !cdtTest(&q, &hit)) return PEOP_REQ_THROW;
  }
  return PEOP_REQ_KICK;
}

void peopleKick(scnINSTANCE* object, scnINSTANCE* car, float dt, float* timer, int32_t kicking) {
  peopRECORD* p = static_cast<peopRECORD*>(inhRecord(object, WORLD_CLASS_PEOPLE));
  carCAR_DATA* record = carOf(car);
  if ((p && p->carrying) || !record || !timer) return;
  peopleFaceTarget(object, car, kFaceRate, dt);
  *timer += dt;
  if (*timer < kReactDelay) return;
  const r3dV at = posOf(object);
  if (horizontal(at, posOf(car)) > kKickHold) {
    *timer = 0.0f;
    return;
  }
  if (!kicking || object->time <= kKickFrom || object->time >= kActUntil) return;
  if (record->kind == carKIND_REMOTE) carApplyPushImpulseNet(record, object, &at, kKickH, kKickV);
  else carApplyPushImpulse(record, &at, kKickH, kKickV);
  postHit(car);
  *timer = 0.0f;
}

int32_t peopleHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData,
                        gmpADDRESS* self) {
  return inhHandle(message, sender, param, userData, self, nullptr, onInstance);
}

void peopleInstall() {
  gmSetClassProc(WORLD_CLASS_PEOPLE, peopleHandlerCB);
  ocolCLASSHOOKS hooks{};
  hooks.spheres = spheres;
  hooks.knockDown = knockDown;
  ocolSetClass(WORLD_CLASS_PEOPLE, &hooks);
  netAnimSetClass(&kNetCodec);
}
