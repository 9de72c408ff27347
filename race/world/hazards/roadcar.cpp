// The road cars 'RDCR': the class-wide scheduler that sends idle cars off
// along the level's two routes, each car's replay of its route by the
// network race clock (wheels, steering, body tilt, headlights, their shadow
// sources, sound), the pushes of the racing cars they touch and the AI
// emulation's incidents.
// Depends on the keyframe tracks, the race clock, the trigger volumes, the
// cars (pushes, timers), the sound channels, the chat's race texts, the
// shadow service and the scene (objects, placement, draw).
#include "race/world/hazards/hazards_local.h"

#include "race/world/collisions/ocol.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/shd/shd.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "engine/vvol/vvol.h"
#include "game/config/gm_config.h"
#include "game/gm.h"
#include "game/gm_tables.h"
#include "game/level/gm_level.h"
#include "game/start/gm_start.h"
#include "math/dynamics/r3ddyn.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds2.h"
#include "race/race.h"
#include "race/race_net.h"
#include "services/sound/snm.h"

#include <strings.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// ---- state -----------------------------------------------------------------

namespace {

// clang-format off
constexpr rdcKIND kKinds[] = {
    {RDCR_KIND_TRAILER, "cube1", {"cube2", "cube5", "cube3", "cube4"}, 4, {"fara01_body", "fara02_body"}, nullptr, 1, 1, 1},
    {RDCR_KIND_TRUCK, "cube1", {"cube2", "cube5", "cube3", "cube4"}, 4, {"fara01_body", "fara02_body"}, nullptr, 1, 1, 1},
    {RDCR_KIND_HAMMER, "Box00", {"Box01", "Box02", "Box03", "Box04"}, 4, {"Fara01_body", "Fara02_body"}, nullptr, 1, 0, 0},
    {RDCR_KIND_BTR, "cube1", {"cyl1_3", "cyl1_1", "cyl1_2", "cyl1", "cyl2", "cyl3", "cyl4", "cyl5"}, 8, {nullptr, nullptr},
     "Cylinder02_1", 0, 0, 0},
};
// clang-format on

constexpr float kMoved = 0.01f;
constexpr float kSteerEdge = 0.2f;
constexpr float kSteerMax = 30.0f;
constexpr float kSteerSlope = 150.0f;
constexpr float kTiltLength = 4.2f;
constexpr float kTiltDrop = 3.15f;
constexpr float kRadiusSteered = 0.35f;
constexpr float kRadiusCarrier = 0.45f;
constexpr float kLightShift = 0.5f;
constexpr float kZoneProbeRise = 0.2f;
constexpr float kHearReach = 20.0f;
constexpr float kHearBelow = 0.25f;
// Sideways push and lift that roadcarPushCar gives a touched car. The first pair applies on slow
// levels, the next one on the others.
constexpr float kPushSlow = 2.0f, kLiftSlow = 0.5f;
constexpr float kPush = 6.0f, kLift = 1.5f;
constexpr float kTextEvery = 2.0f;
constexpr float kEmuPeriod = 0.7f;
constexpr float kEmuQuiet = 10.0f;
// The square of 3.5, so emuTest can compare a squared distance and needs no root.
constexpr float kEmuReachSq = 12.25f;
constexpr float kLightFade = 2.0f;
constexpr int32_t kSoundSlow = 0;
constexpr int32_t kLocalPlayers = 2;  // split screen at most
// Shadow sources: the headlights' pools of light ahead of the car, the
// wheels' shadows; full colour (the shadow service scales it).
constexpr float kLightPoolRadius = 2.0f;
constexpr float kLightPoolAhead = 2.0f;  // times the car's forward axis
constexpr float kWheelShadowTurn = 90.0f;
constexpr uint32_t kShadowColour = 0xFFFFFFFFu;

// One registered car of the scheduler. ready is 1 while the car waits for a departure and 0 from
// its dispatch until releaseSlot; a car's index here is the slot kept in its record.
struct Slot {
  scnINSTANCE* object;
  int32_t ready;
};

rdcSETTINGS g_settings{1.0f, 0.1f, 1.0f, 3600.0f, 0, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f};
rdcSCHEDULER g_sched{0, 1, 0.0f, 0.0f, 0, 1};
Slot g_slots[RDCR_MAX_SLOTS] = {};
std::string g_level;  // empty: no traffic
// _rdcLoadProfiles leaves either both routes loaded or both null, since departures alternate
// between them.
ProfileTrack* g_forward = nullptr;
ProfileTrack* g_back = nullptr;
modOBJECT* g_zones[RDCR_MAX_ZONES] = {};
int32_t g_zoneCount = 0;
modOBJECT* g_channelNode = nullptr;
modOBJECT* g_channelSlowNode = nullptr;
txmTEXTURE* g_wheelShadow = nullptr;

// ---- internal functions ----------------------------------------------------

r3dV posOf(const r3dM& m) { return {m.m[12], m.m[13], m.m[14]}; }

// Height is left out, so a camera or car far above the road still counts as near.
float horizontal(const r3dV& a, const r3dV& b) { return std::hypot(a.x - b.x, a.z - b.z); }

float uniform() { return static_cast<float>(r3dRand()) * R3D_RAND_SCALE; }

// The settings hold integers; scale turns them into fractions, so 25 with a scale of 0.01 becomes
// 0.25. An absent key leaves *out as it was, which is how defaults survive.
void readScaled(const char* section, const char* key, float scale, float* out) {
  int32_t v = 0;
  if (vekCfgGetIntIfPresent(VEKCFG_SESSION, section, key, &v)) *out = static_cast<float>(v) * scale;
}

// Shows the race text for the car when texts are shown for it.
void postText(scnINSTANCE* car) {
  if (gmIsCarMsgShown(car, 1, 1) && gmUI().chatPost) gmUI().chatPost(OCOL_CHAT_RACE, RDCR_TEXT_PUSH, car->name, 0);
}

// Slots are appended in the order the cars are set up, and a new one is ready at once. Returns -1
// when the table is full; the count goes back to zero in _rdcLoadProfiles.
int32_t takeSlot(scnINSTANCE* object) {
  if (g_sched.slotCount >= RDCR_MAX_SLOTS) return -1;
  const int32_t i = g_sched.slotCount++;
  g_slots[i] = {object, 1};
  return i;
}

// The range test lets a car without a slot (-1) pass through harmlessly, as happens on a level
// without traffic.
void releaseSlot(const rdcRECORD* r) {
  if (r->slot >= 0 && r->slot < g_sched.slotCount) g_slots[r->slot].ready = 1;
}

bool anyCameraNear(const r3dV& p) {
  for (int32_t i = 0; i < gmCameraGetCount(); ++i) {
    const gmCAMERA* c = gmCameraGet(i);
    if (c && horizontal(posOf(c->camera.matrix), p) < RDCR_NEAR_CAMERA) return true;
  }
  return false;
}

// Turns and spins the wheels from their saved matrices.
void poseWheels(rdcRECORD* r, float steer) {
  const float turn = _rdcSteerAngle(steer);
  for (int32_t i = 0; i < r->wheelCount; ++i) {
    rdcWHEEL& w = r->wheels[i];
    if (!w.object) continue;
    // Starts from the saved matrix on every call, because spin is an absolute angle; turning the
    // current matrix instead would add up the earlier turns.
    w.object->local = w.local;
    if (r->kind->steered) {
      // The first two names in the kind's wheel list are the steered ones. The steering turn comes
      // before the spin, so the wheel rolls about its already turned axle.
      if (i < 2) r3dMRotateY(&w.object->local, turn, R3D_LOCAL);
      r3dMRotateZ(&w.object->local, r->spin, R3D_LOCAL);
    } else {
      // The first four wheels of the list spin the opposite way to the rest, so the order of the
      // names in kKinds matters.
      r3dMRotateX(&w.object->local, i < 4 ? -r->spin : r->spin, R3D_LOCAL);
    }
  }
}

// The placement of the route point: its forward axis, the saved up axis,
// then the tilt of the pitch.
void place(scnINSTANCE* object, const rdcRECORD* r, const r3dV& pos, const r3dV& forward, float pitch) {
  r3dV up;
  // The up axis comes from the placement saved at setup, not from the current one, so the tilt of
  // earlier frames does not build up.
  r3dMGetYAxis(&r->saved, &up);
  r3dV fwd = forward;
  // A zero forward vector from the track falls back to the saved Z axis, so the frame still has a
  // direction.
  if (!r3dVNormalize(&fwd)) r3dMGetZAxis(&r->saved, &fwd);
  r3dV right;
  r3dVCross(&up, &fwd, &right);
  if (!r3dVNormalize(&right)) right = {1.0f, 0.0f, 0.0f};
  // Up is computed again from forward and right, since the saved up need not be perpendicular to
  // the route's direction.
  r3dVCross(&fwd, &right, &up);
  r3dM m;
  r3dMMakeFrame(&pos, &right, &up, &fwd, &m);
  r3dMRotateX(&m, _rdcTiltAngle(pitch), R3D_LOCAL);
  // Follows the tilt and is local, so the drop runs along the tilted up axis, not the world's
  // vertical.
  r3dMTranslate(&m, 0.0f, _rdcTiltDrop(pitch), 0.0f, R3D_LOCAL);
  scnSetMatrix(object, &m, R3D_SET);
}

// While the headlights are on, their pools of light on the ground; on slow
// levels each wheel's shadow, its picture turned with the wheel.
void addShadows(scnINSTANCE* object, const rdcRECORD* r) {
  int32_t on = 0;
  // The setting is read on every call, so a change shows at the next frame; a missing key counts
  // as off.
  if (!vekCfgGetIntIfPresent(VEKCFG_APP, RDCR_VIDEO_SECTION, RDCR_VIDEO_SHADOW, &on) || !on) return;
  if (!r->lightsOn && !g_settings.slow) return;
  // The lamps' and wheels' world matrices are read below, and the car and its wheels have just
  // been moved, so they must be brought up to date first.
  scnUpdate(object, SCND_MATRICES);
  r3dV forward, up;
  r3dMGetZAxis(&object->placement, &forward);
  r3dMGetYAxis(&object->placement, &up);
  if (r->lightsOn)
    for (objINSTANCE* light : r->lights) {
      if (!light) continue;
      r3dV at;
      r3dMGetPos(&light->world, &at);
      at = {at.x + forward.x * kLightPoolAhead, at.y + forward.y * kLightPoolAhead,
            at.z + forward.z * kLightPoolAhead};
      shdAddSource(object, &at, kLightPoolRadius, kShadowColour, SHD_KIND_WHITE, 0, nullptr, nullptr);
    }
  if (!g_settings.slow) return;
  const r3dV worldX{1.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < r->wheelCount; ++i) {
    const objINSTANCE* w = r->wheels[i].object;
    if (!w) continue;
    r3dV at, axis;
    r3dMGetPos(&w->world, &at);
    const float down = g_settings.shadowY;
    // Lowers the source from the wheel's origin along the car's own up axis, so it stays under the
    // wheel on a slope.
    at = {at.x - up.x * down, at.y - up.y * down, at.z - up.z * down};
    // The axle is the axis poseWheels spins about: Z for steered kinds, X for the others.
    if (r->kind->steered) r3dMGetZAxis(&w->world, &axis);
    else r3dMGetXAxis(&w->world, &axis);
    // Turned about the picture's middle.
    r3dM m;
    r3dMSetRotZ(&m, kWheelShadowTurn - r3dVAngleXZ(&worldX, &axis));
    r3dMTranslate(&m, 0.5f, 0.5f, 0.0f, R3D_GLOBAL);
    r3dMTranslate(&m, -0.5f, -0.5f, 0.0f, R3D_LOCAL);
    shdAddSource(object, &at, g_settings.shadowR, kShadowColour, SHD_KIND_OWN, 0, g_wheelShadow, &m);
  }
}

void sound(scnINSTANCE* object, rdcRECORD* r, const r3dV& pos) {
  if (!r->channel || !gmGetPlayerInst(0)) return;
  snmChannelSetPosition(r->channel, &pos, nullptr, nullptr);
  // On slow levels the sound is started again whenever it has stopped, with no regard to how near
  // a player is.
  if (g_settings.slow) {
    if (!snmChannelIsPlaying(r->channel)) snmChannelPlay(r->channel, kSoundSlow);
    return;
  }
  if (snmChannelIsPlaying(r->channel)) return;
  for (int32_t p = 0; p < kLocalPlayers; ++p) {
    const scnINSTANCE* car = gmGetPlayerInst(p);
    if (!car) continue;
    const r3dV c = posOf(car->placement);
    // A player hears the car within 20 units on the level and when no more than 0.25 below it, so
    // a car passing overhead stays silent for a player underneath. One listener is enough to start
    // the sound.
    if (horizontal(c, pos) < kHearReach && c.y >= pos.y - kHearBelow) {
      // Picks one of the channel's sounds 0 and 1 at random for this pass.
      snmChannelPlay(r->channel, r3dRand() & 1);
      return;
    }
  }
  (void)object;
}

// The trailer's textures from the instance script.
void bindTrailerTextures(scnINSTANCE* object) {
  int32_t body = 0, box = 0;
  scnGetScriptInt(object, RDCR_MODEL_SECTION, RDCR_MODEL_KEY_BODY, &body);
  scnGetScriptInt(object, RDCR_MODEL_SECTION, RDCR_MODEL_KEY_BOX, &box);
  // A body value of 1 gives "_01", 2 gives "_02" and anything else, a missing key included, the
  // plain name. The box differs: 1 gives "_02" and the rest "_01". A texture that isn't found is
  // skipped and no binding is made for it.
  const char* suffix = body == 1 ? "_01" : body == 2 ? "_02" : "";
  for (const char* prefix : {RDCR_TEX_MASHINERIA, RDCR_TEX_TRAILER}) {
    const std::string name = std::string(prefix) + suffix;
    if (txmTEXTURE* t = txmFind(name.c_str())) objBindTextureByPrefix(object, prefix, t);
  }
  const std::string boxName = std::string(RDCR_TEX_BOX) + (box == 1 ? "_02" : "_01");
  if (txmTEXTURE* t = txmFind(boxName.c_str())) objBindTextureByPrefix(object, RDCR_TEX_BOX, t);
}

void findWheels(scnINSTANCE* object, rdcRECORD* r) {
  // The boxes below are measured in the world and taken back into the car's frame by the inverse
  // placement, so both must be current.
  scnUpdate(object, SCND_MATRICES | SCND_INVERSE);
  const float share = r->kind->steered ? kRadiusSteered : kRadiusCarrier;
  r->wheelCount = r->kind->wheelCount;
  for (int32_t i = 0; i < r->wheelCount; ++i) {
    const char* name = r->kind->wheels[i];
    objINSTANCE* w = objFindName(object->tree, name);
    if (!w) {
      vekError("bad roadcar model - can't find object=%s in pInst=%s\n", name, object->name);
      // The count stays at the kind's full number, since the index decides steering and spin
      // sense; the loops over the wheels skip an entry without an object.
      continue;
    }
    rdcWHEEL& wheel = r->wheels[i];
    wheel.object = w;
    wheel.local = w->local;
    BBOX box{};
    objCalcBoxInMatrix(w, &box, &r3dMIdentity);
    const r3dV mid{(box.minx + box.maxx) * 0.5f, (box.miny + box.maxy) * 0.5f, (box.minz + box.maxz) * 0.5f};
    // Kept in the car's frame, so that roadcarGetSpheres can carry the centre along with the
    // current placement.
    r3dMTransformPoint(&mid, &wheel.centre, &object->invPlacement);
    // The collision radius is a share of the box's height: a steered kind's wheel 1.0 high gets
    // 0.35, a carrier's 0.45.
    wheel.radius = (box.maxy - box.miny) * share;
  }
}

// ---- AI emulation ----------------------------------------------------------

int32_t emuTest(gmpADDRESS* address, scnINSTANCE* carObject) {
  // The address belongs to the road car and carObject is the racing car. An incident needs a road
  // car on its route, an AI car within 3.5 units, and more than a set time since that AI car's
  // last incident with any road car.
  auto* object = address ? reinterpret_cast<scnINSTANCE*>(address->userData) : nullptr;
  carCAR_DATA* car = carOf(carObject);
  const rdcRECORD* r = _rdcOf(object);
  if (!r || r->finished || !car || car->kind != carKIND_AI) return 0;
  const float clock = netAnimClockGet();
  if (clock - car->world.roadCarIncident < kEmuQuiet) return 0;
  const r3dV a = posOf(object->placement), b = posOf(carObject->placement);
  const r3dV d{a.x - b.x, a.y - b.y, a.z - b.z};
  if (r3dVDot(&d, &d) >= kEmuReachSq) return 0;
  const int32_t opponent = car->setup ? car->setup->number : 0;
  // The probability is a percentage: with 30, a draw of 0.25 gives 25 and passes, while 0.4 gives
  // 40 and fails. A failed draw does not restart the quiet time, so the next test can succeed.
  if (uniform() * 100.0f >= gmAIEmuGetProbAccum(opponent)) return 0;
  car->world.roadCarIncident = clock;
  return 1;
}

void emuAction(gmpADDRESS*, scnINSTANCE* car) { postText(car); }

// ---- life cycle --------------------------------------------------------------

int32_t create(scnINSTANCE* object) {
  auto* r = static_cast<rdcRECORD*>(inhCreateRecord(object, sizeof(rdcRECORD)));
  if (!r) return 0;
  // Marks the car as having no slot until _rdcSetup takes one; zero would be the index of a real
  // slot.
  r->slot = -1;
  // The channel is chosen once, at creation, so the level's slow flag has to be read before its
  // cars are created.
  modOBJECT* node = g_settings.slow ? g_channelSlowNode : g_channelNode;
  r->channel = node ? snmChannelCreate(node) : nullptr;
  return 1;
}

void destroy(scnINSTANCE* object) {
  rdcRECORD* r = _rdcOf(object);
  // The tower's tracker and the sound channel hang on the record, so they go before the record is
  // freed.
  if (r) {
    _rdcTowerFree(r);
    if (r->channel) snmChannelDelete(r->channel, 1);
  }
  inhFreeRecord(object);
}

void term(scnINSTANCE* object, rdcRECORD* r) {
  if (object->address) gmAIEmuTerm(object->address);
  _rdcTowerFree(r);
  r->active = 0;
}

void toggleCollisions(const char*) { _rdcToggleCollisions(); }

void initApp() {
  _rdcReadSettings();
  gmdAddDebugVar("roadcar", nullptr, 0);
  if (gmcIsDevMode()) gmdAddKeySequence(RDCR_KEY_SEQUENCE, toggleCollisions);
  g_wheelShadow = txmFind(RDCR_TEX_WHEEL_SHADOW);
  if (!g_wheelShadow) vekWarning("can't find wheel shadow texture for roadcar\n");
  modOBJECT* root = modGetDBRoot();
  g_channelNode = root ? modFindName(root, RDCR_CHANNEL, MOD_SNDCHANNEL, 0) : nullptr;
  g_channelSlowNode = root ? modFindName(root, RDCR_CHANNEL_SLOW, MOD_SNDCHANNEL, 0) : nullptr;
  if (!g_channelNode) vekLogPrintf(5, "can't find roadcar channel\n");
  if (!g_channelSlowNode) vekLogPrintf(5, "can't find roadcar_slow channel\n");
}

void onNetRecord(const gmnRECV_REC* rec) {
  // The host has already applied its own departure in _rdcSchedulerStep, so clients alone act on
  // the message.
  if (!rec || !gmIsNetClient()) return;
  rdcDEPARTURE d{};
  // The decoder is told whether the sender is the host and refuses a departure from any other
  // player.
  if (roadcarDecodeDeparture(rec->payload, rec->size, gmNet().gmnPlayerIsHost(rec->player), &d))
    _rdcApplyDeparture(&d);
}

void raceRestart(rdcRECORD* r) {
  // The restart message reaches the handler once per car, so this runs repeatedly; each run merely
  // clears the timing again and draws a new first direction.
  _rdcSchedulerReset();
  if (r && !r->finished) {
    r->finished = 1;
    releaseSlot(r);
  }
  // A network race lets departures begin right away; otherwise the scheduler waits for
  // GM_RACE_START.
  if (gmIsNetRace()) _rdcSchedulerEnable();
}

void classStep() {
  // Clients don't schedule: they replay the departures the host sends, which keeps the traffic the
  // same on every machine.
  if (gmpIsGMPIdle() || gmIsNetClient()) return;
  _rdcSchedulerStep(gmpElapsedTime);
}

}  // namespace

// ---- internal functions shared with the tests ------------------------------

// The class's own flag: the emulation acts while no camera is near.
int32_t _rdcEmuReady(gmpADDRESS* address) {
  auto* object = address ? reinterpret_cast<scnINSTANCE*>(address->userData) : nullptr;
  const rdcRECORD* r = _rdcOf(object);
  return r && !r->visible ? 1 : 0;
}

rdcRECORD* _rdcOf(const scnINSTANCE* object) { return static_cast<rdcRECORD*>(inhRecord(object, RDCR_CLASS_ID)); }

void _rdcReadSettings() {
  readScaled(RDCR_SECTION, RDCR_KEY_DELTA_ALPHA, 0.01f, &g_settings.deltaAlpha);
  readScaled(RDCR_SECTION, RDCR_KEY_SHADOW_Y, 0.01f, &g_settings.shadowY);
  readScaled(RDCR_SECTION, RDCR_KEY_SHADOW_R, 0.01f, &g_settings.shadowR);
  readScaled(RDCR_SECTION, RDCR_KEY_TOWER_VEL, 0.01f, &g_settings.towerVel);
  int32_t v = 0;
  // The integer is stored 200 too high so that negative shifts can be written: 250 gives 0.5, 200
  // gives 0 and 150 gives -0.5.
  if (vekCfgGetIntIfPresent(VEKCFG_SESSION, RDCR_SECTION, RDCR_KEY_TOWER_SHIFT, &v))
    g_settings.towerShift = static_cast<float>(v - 200) * 0.01f;
}

void _rdcReadLevelSettings(const char* level) {
  const std::string section = std::string("rdc_") + (level ? level : "");
  // These two go back to their defaults first, so a level without the keys does not inherit the
  // previous level's timing.
  g_settings.freq = 1.0f;
  g_settings.disp = 0.1f;
  readScaled(section.c_str(), RDCR_KEY_FREQ, 0.01f, &g_settings.freq);
  readScaled(section.c_str(), RDCR_KEY_DISP, 0.01f, &g_settings.disp);
  readScaled(section.c_str(), RDCR_KEY_ACCEL, 0.1f, &g_settings.accel);
  readScaled(section.c_str(), RDCR_KEY_WHEEL, 1.0f, &g_settings.wheel);
  int32_t v = 0;
  if (vekCfgGetIntIfPresent(VEKCFG_SESSION, section.c_str(), RDCR_KEY_SLOW, &v)) g_settings.slow = v ? 1 : 0;
}

const rdcSETTINGS* _rdcGetSettings() { return &g_settings; }
void _rdcSetSettings(const rdcSETTINGS& settings) { g_settings = settings; }

// Also serves as the unload: an empty name frees the routes and returns 1, meaning no traffic. It
// must run before the level's cars are set up, because it empties the slot table they register in.
int32_t _rdcLoadProfiles(const char* level) {
  g_sched.slotCount = 0;
  _rdcSchedulerReset();
  prfTrackFree(g_forward);
  prfTrackFree(g_back);
  g_forward = g_back = nullptr;
  g_level = level ? level : "";
  if (g_level.empty()) {
    if (gmIsNetRace()) gmNet().gmnUnregisterMsg(nullptr);  // null: the class
    return 1;
  }
  ProfileTrack** tracks[2] = {&g_forward, &g_back};
  const char* ways[2] = {RDCR_FORWARD, RDCR_BACK};
  for (int32_t i = 0; i < 2; ++i) {
    const std::string name = "rdc_" + g_level + "_" + ways[i] + ".gpf";
    const char* path = gmPathFindFile(PEOP_PATH_DATA, name.c_str());
    ProfileTrack* t = path ? prfTrackLoad(path, RDCR_TRACK_NAME) : nullptr;
    // _rdcDrive reads the channels by fixed index, so a track with another layout is treated like
    // a missing one.
    if (t && t->channels != RDCR_CHANNELS) {
      prfTrackFree(t);
      t = nullptr;
    }
    *tracks[i] = t;
  }
  // One route alone is not enough. Clearing the level name as well makes _rdcSetup skip the slots,
  // and without slots the scheduler does nothing.
  if (!g_forward || !g_back) {
    vekError("can't load roadcar profiles for this level");
    prfTrackFree(g_forward);
    prfTrackFree(g_back);
    g_forward = g_back = nullptr;
    g_level.clear();
    return 0;
  }
  _rdcReadLevelSettings(g_level.c_str());
  return 1;
}

ProfileTrack* _rdcGetProfile(int32_t forward) { return forward ? g_forward : g_back; }

const rdcSCHEDULER* _rdcScheduler() { return &g_sched; }

// With both elapsed and next at zero, the first step after enabling sends a car off at once. The
// random direction varies which route is used first.
void _rdcSchedulerReset() {
  g_sched.enabled = 0;
  g_sched.elapsed = 0.0f;
  g_sched.next = 0.0f;
  g_sched.direction = r3dRand() & 1;
}

void _rdcSchedulerEnable() { g_sched.enabled = 1; }

void _rdcToggleCollisions() { g_sched.collisions = !g_sched.collisions; }

// Sends at most one car per call. The lowest ready slot wins, so with few departures the first
// cars registered do most of the driving.
void _rdcSchedulerStep(float dt) {
  if (g_sched.slotCount <= 0 || !g_sched.enabled) return;
  g_sched.elapsed += dt;
  if (g_sched.elapsed <= g_sched.next) return;
  Slot* slot = nullptr;
  for (int32_t i = 0; i < g_sched.slotCount && !slot; ++i)
    if (g_slots[i].ready) slot = &g_slots[i];
  // The elapsed time is kept when no car is idle, so the departure happens at the first step after
  // a car is released.
  if (!slot) return;
  slot->ready = 0;
  // Stamped with the network race clock, so each machine computes the same point of the route
  // however late the message arrives.
  rdcDEPARTURE d{slot->object->number, g_sched.direction, netAnimClockGet()};
  if (gmIsNetHost()) {
    uint8_t bytes[RDCR_DEPARTURE_SIZE];
    roadcarEncodeDeparture(&d, bytes);
    gmNet().gmnSend(-1, GM_NET_ID_ROADCAR, bytes, RDCR_DEPARTURE_SIZE, RDCR_NET_SEND_FLAGS);
  }
  _rdcApplyDeparture(&d);
  g_sched.elapsed = 0.0f;
  g_sched.direction = !g_sched.direction;
  // Spreads the next interval around freq by the share disp: with 1.0 and 0.1, a draw of 0.75
  // gives 1.0 * (1 + 0.1 * 0.5) = 1.05, and the interval lies between 0.9 and 1.1.
  g_sched.next = g_settings.freq * (1.0f + g_settings.disp * (uniform() * 2.0f - 1.0f));
}

// Common path of host, client and single race: finds the car by its number and hands it the route
// through GM_ROADCAR_START. The route may be null when no traffic is loaded; _rdcStart then
// ignores the message.
int32_t _rdcApplyDeparture(const rdcDEPARTURE* d) {
  gmpADDRESS* address = gmpFindAddress(RDCR_CLASS_ID, d->number);
  if (!address || !address->userData) {
    vekLogPrintf(5, "can't find roadcar with given adrNmb: %d\n", static_cast<int>(d->number));
    return 0;
  }
  roadcarSTART start{d->direction ? g_forward : g_back, d->startClock, g_settings.accel, g_settings.wheel};
  return gmpSend(address, GM_ROADCAR_START, &start, nullptr);
}

int32_t _rdcCollectZones() {
  g_zoneCount = vmngFindVolumes(RDCR_ZONE_PREFIX, RDCR_MAX_ZONES, g_zones);
  // A negative result is taken as no zones, so later searches get a valid count.
  if (g_zoneCount < 0) g_zoneCount = 0;
  return g_zoneCount;
}

void _rdcSetZones(modOBJECT* const* volumes, int32_t count) {
  g_zoneCount = 0;
  for (int32_t i = 0; volumes && i < count && i < RDCR_MAX_ZONES; ++i) g_zones[g_zoneCount++] = volumes[i];
}

int32_t _rdcInZone(const r3dV* point) { return vmngFindPointVolume(point, g_zoneCount, g_zones) >= 0 ? 1 : 0; }

// Maps the track's steering value to degrees, linear between -0.2 and 0.2 and held at 30 beyond: 0
// gives 0.2 * 150 - 30 = 0, and 0.1 gives 0.3 * 150 - 30 = 15.
float _rdcSteerAngle(float steer) {
  if (steer < -kSteerEdge) return -kSteerMax;
  if (steer > kSteerEdge) return kSteerMax;
  return (steer + kSteerEdge) * kSteerSlope - kSteerMax;
}

// Pitch is a height difference over a length of 4.2, so a pitch of 4.2 tilts by -45 degrees.
float _rdcTiltAngle(float pitch) { return -std::atan(pitch / kTiltLength) * R3D_RAD2DEG; }

// The drop shrinks as the tilt grows: -3.15 / 4.2 = -0.75 on the flat, about -0.53 at a pitch of
// 4.2.
float _rdcTiltDrop(float pitch) { return -kTiltDrop / std::sqrt(pitch * pitch + kTiltLength * kTiltLength); }

void _rdcSetLights(rdcRECORD* r, int32_t on) {
  on = on ? 1 : 0;
  // The shift below is relative to the current coordinates, so it may be applied on a change of
  // state alone; repeating it would slide the picture further each time.
  if (r->lightsOn == on) return;
  r->lightsOn = on;
  // Moves the lamps' texture coordinates by half the picture, and back by the same amount when
  // switched off.
  const float shift = on ? -kLightShift : kLightShift;
  for (objINSTANCE* light : r->lights) {
    if (!light || !light->uvs) continue;
    for (int32_t i = 0; i < light->uvCount; ++i) (r->kind->axisV ? light->uvs[i].y : light->uvs[i].x) += shift;
    rendObjMarkChanged(light, ~0u);  // the driver has no part of its own for UVs alone
  }
}

int32_t _rdcSetup(scnINSTANCE* object, rdcRECORD* r) {
  r->active = 1;
  r->visible = 0;
  r->slot = -1;
  if (!g_level.empty()) {
    r->slot = takeSlot(object);
    if (r->slot < 0) return 0;
  }
  // A car starts out idle: it is neither driven, drawn nor collided with until _rdcStart clears
  // this.
  r->finished = 1;
  r->kind = roadcarFindKind(object->proto ? object->proto->name : nullptr);
  if (!r->kind) {
    vekError("Animation instance %s is not roadcar", object->name);
    return 0;
  }
  r->saved = object->placement;
  r->body = objFindName(object->tree, r->kind->body);
  findWheels(object, r);
  for (int32_t i = 0; i < 2; ++i)
    r->lights[i] = r->kind->lights[i] ? objFindName(object->tree, r->kind->lights[i]) : nullptr;
  // Records the state the model comes in, so that the _rdcSetLights call below shifts the
  // coordinates just for kinds modelled with their lights on. The lamps must be found before that
  // call.
  r->lightsOn = r->kind->lightsOn;
  _rdcTowerInit(object, r);
  bindTrailerTextures(object);
  charLightInit(&r->light, CHARLIGHT_MODE_RAY);
  charLightSetup(&r->light, kLightFade, g_settings.deltaAlpha, -1.0f, nullptr);
  _rdcSetLights(r, 0);
  if (object->address) gmAIEmuInit(object->address, _rdcEmuReady, emuTest, emuAction, kEmuPeriod);
  return 1;
}

void _rdcStart(rdcRECORD* r, const roadcarSTART* start) {
  if (!start || !start->track) return;
  r->finished = 0;
  // The car plays its own copy, so its key and time cursors don't disturb another car on the same
  // route.
  r->route = *start->track;
  r->route.currentKey = 0;
  r->route.currentTime = 0.0f;
  r->route.stopped = 0;
  r->speed = start->speed;
  r->wheelFactor = start->wheel;
  r->startClock = start->startClock;
  // Far outside any route, so the first driven frame counts as moved and poses the wheels.
  r->previous = {1e30f, 1e30f, 1e30f};
}

void _rdcDrive(scnINSTANCE* object, rdcRECORD* r, float dt) {
  if (!r->active || r->finished) return;
  // Route time comes from the clock, not from added frame times, so a skipped frame or a late
  // start message causes no lag: started at 100 with speed 1.5, the car is at 4.5 when the clock
  // shows 103.
  const float t = (netAnimClockGet() - r->startClock) * r->speed;
  float c[RDCR_CHANNELS];
  // A failed seek or play ends the run, and the slot is given back so the scheduler can send the
  // car off again.
  if (!prfTrackSeek(&r->route, t) || !prfTrackPlay(&r->route, RDCR_CHANNELS, c, 0.0f)) {
    r->finished = 1;
    releaseSlot(r);
    return;
  }
  // Channels 0 to 2 are the position, 3 to 5 the forward axis, 6 the steering and 7 the pitch.
  const r3dV pos{c[0], c[1], c[2]}, forward{c[3], c[4], c[5]};
  const float steer = c[6], pitch = c[7];
  const bool moved = std::fabs(pos.x - r->previous.x) >= kMoved || std::fabs(pos.y - r->previous.y) >= kMoved ||
                     std::fabs(pos.z - r->previous.z) >= kMoved;
  place(object, r, pos, forward, pitch);
  // Advances by time, not by distance, and also while no camera is near. The remainder keeps the
  // angle below a full turn so it does not lose precision.
  if (moved) r->spin = std::fmod(r->spin + dt * r->wheelFactor, 360.0f);
  r->visible = anyCameraNear(pos) ? 1 : 0;
  // Posing, tower, shadows and lights are skipped away from the cameras, so the tower does not aim
  // or fire there; placement and sound go on.
  if (r->visible) {
    if (moved) poseWheels(r, steer);
    if (r->tower.object) _rdcTowerUpdate(object, r, dt);
    // Comes after the wheels and tower have written their local matrices and before addShadows,
    // which updates and reads the world ones.
    scnMarkDirty(object, SCND_MATRICES);
    addShadows(object, r);
    if (moved) {
      charLightUpdate(&r->light, object, nullptr, dt);
      if (r->lightsOn)
        for (objINSTANCE* light : r->lights)
          if (light) light->color = 0xFFFFFFFFu;
      // Raised a little above the route point, so a zone whose floor lies at road height still
      // contains it.
      const r3dV probe{pos.x, pos.y + kZoneProbeRise, pos.z};
      _rdcSetLights(r, _rdcInZone(&probe));
    }
  }
  sound(object, r, pos);
  r->previous = pos;
}

// ---- public functions ------------------------------------------------------

const rdcKIND* roadcarFindKind(const char* protoName) {
  if (!protoName) return nullptr;
  for (const rdcKIND& k : kKinds)
    if (strcasecmp(k.name, protoName) == 0) return &k;
  return nullptr;
}

// Twelve bytes, lowest byte first whatever the machine: number, direction, then the bits of the
// start clock. Number 258 is written as 2, 1, 0, 0.
void roadcarEncodeDeparture(const rdcDEPARTURE* d, uint8_t out[RDCR_DEPARTURE_SIZE]) {
  const uint32_t words[3] = {static_cast<uint32_t>(d->number), static_cast<uint32_t>(d->direction), 0};
  for (int32_t w = 0; w < 2; ++w)
    for (int32_t b = 0; b < 4; ++b) out[4 * w + b] = static_cast<uint8_t>(words[w] >> (8 * b));
  uint32_t clock = 0;
  std::memcpy(&clock, &d->startClock, 4);
  for (int32_t b = 0; b < 4; ++b) out[8 + b] = static_cast<uint8_t>(clock >> (8 * b));
}

int32_t roadcarDecodeDeparture(const uint8_t* data, int32_t size, int32_t fromHost, rdcDEPARTURE* out) {
  // Insists on the exact size, so the reads below stay inside data; on any refusal *out is left
  // untouched.
  if (!data || size != RDCR_DEPARTURE_SIZE || !fromHost || !out) return 0;
  uint32_t w[3];
  for (int32_t i = 0; i < 3; ++i)
    w[i] = uint32_t(data[4 * i]) | uint32_t(data[4 * i + 1]) << 8 | uint32_t(data[4 * i + 2]) << 16 |
           uint32_t(data[4 * i + 3]) << 24;
  rdcDEPARTURE d{static_cast<int32_t>(w[0]), static_cast<int32_t>(w[1]), 0.0f};
  std::memcpy(&d.startClock, &w[2], 4);
  // The direction must be one of the two routes, and a clock that is infinite or not a number
  // would spoil the route time in _rdcDrive.
  if (d.number < 0 || (d.direction != 0 && d.direction != 1) || !std::isfinite(d.startClock)) return 0;
  *out = d;
  return 1;
}

// The wheels are the car's whole collision shape. An idle car, or collisions switched off, gives a
// count of zero.
void roadcarGetSpheres(scnINSTANCE* object, int32_t* count, carCOLL_SPHERE* out) {
  *count = 0;
  const rdcRECORD* r = _rdcOf(object);
  if (!r || !g_sched.collisions || r->finished || !r->active) return;
  for (int32_t i = 0; i < r->wheelCount && *count < OCOL_MAX_SPHERES; ++i) {
    const rdcWHEEL& w = r->wheels[i];
    if (!w.object) continue;
    r3dV c;
    r3dMTransformPoint(&w.centre, &c, &object->placement);
    out[(*count)++] = {c.x, c.y, c.z, w.radius};
  }
}

void roadcarPushCar(scnINSTANCE* roadcar, scnINSTANCE* carObject, const r3dV* point) {
  carCAR_DATA* car = carOf(carObject);
  if (!car || car->kind == carKIND_REMOTE || !_rdcOf(roadcar)) return;
  if (g_settings.slow) carApplyPushImpulse(car, point, kPushSlow, kLiftSlow);
  else carApplyPushImpulse(car, point, kPush, kLift);
  // A reference into the car's own timers: the push is applied on every call, but the text waits
  // until more than 2 has passed. The timer restarts even when postText shows nothing.
  float& timer = car->worldContactTimers[CAR_WT_ROADCAR_MESSAGE];
  if (timer > kTextEvery) {
    postText(carObject);
    timer = 0.0f;
  }
}

int32_t roadcarIsVisible(const scnINSTANCE* object) {
  const rdcRECORD* r = _rdcOf(object);
  return r && r->visible ? 1 : 0;
}

int32_t roadcarHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData,
                         gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  // No receiving instance means the message is for the class as a whole; those for a single car
  // are handled further down.
  if (!self) {
    switch (message) {
      case GMP_TIMER_CLASS: classStep(); return 1;
      case GMP_INIT_APP: initApp(); return 1;
      case GMP_TERM_APP:
        g_wheelShadow = nullptr;
        g_channelNode = g_channelSlowNode = nullptr;
        return 1;
      case GMP_INIT_MAP: {
        const gmMAPRECORD* map = GMP_INIT_MAP.read(param);
        // A map without a static model gives the empty name, which means no traffic.
        const char* level = map && map->staticModel ? map->staticModel->name : "";
        if (_rdcLoadProfiles(level) && gmIsNetRace())
          gmNet().gmnRegisterMsg(GM_NET_ID_ROADCAR, GM_NET_ROADCAR, nullptr);  // null: the class
        _rdcCollectZones();
        return 1;
      }
      case GMP_TERM_MAP:
        _rdcLoadProfiles("");
        g_zoneCount = 0;
        return 1;
      case GM_NET_ROADCAR: onNetRecord(GM_NET_ROADCAR.read(param)); return 1;
      case GM_RELOAD_PARAMS: _rdcReadSettings(); return 1;
      default: return inhClassMessage(message, &result) ? result : 0;
    }
  }
  auto* object = reinterpret_cast<scnINSTANCE*>(userData);
  // The magic number is checked before the record is used, so user data that isn't a scene
  // instance is refused.
  if (!object || object->magic != SCN_INST_MAGIC) return 0;
  rdcRECORD* r = _rdcOf(object);
  switch (message) {
    case GMP_CREATE: return create(object);
    case GMP_DESTROY: destroy(object); return 1;
    case GMP_TIMER:
      if (r && !gmpIsGMPIdle()) _rdcDrive(object, r, gmpElapsedTime);
      return 1;
    case GMP_RENDER:
      // Uses the visibility found by the last _rdcDrive, so a car that is idle or far from the
      // cameras is not drawn.
      if (r && !r->finished && r->visible) rendRenderInst(object, nullptr);
      return 1;
    case GMP_INIT: return r ? _rdcSetup(object, r) : 0;
    case GMP_TERM:
      if (r) term(object, r);
      return 1;
    case GM_RACE_START:
      // Single and network races start traffic by different messages; each case checks the race
      // type so that the other's message has no effect.
      if (!gmIsNetRace()) _rdcSchedulerEnable();
      return 1;
    case GM_ROADCAR_START:
      if (r) _rdcStart(r, GM_ROADCAR_START.read(param));
      return 1;
    case GM_RACE_RESTART: raceRestart(r); return 1;
    case GM_NET_RACE_START:
      if (gmIsNetRace()) _rdcSchedulerEnable();
      return 1;
    case GM_RELOAD_PARAMS: _rdcReadSettings(); return 1;
    case GM_FRAME_TICK2: return 1;
    default: return inhClassMessage(message, &result) ? result : 0;
  }
}

// Connects the class to the rest of the game: the message handler, the collision hooks for spheres
// and pushes, and the tower's snapshot codec.
void roadcarInstall() {
  gmSetClassProc(RDCR_CLASS_ID, roadcarHandlerCB);
  ocolCLASSHOOKS hooks{};
  hooks.spheres = roadcarGetSpheres;
  hooks.pushCar = roadcarPushCar;
  ocolSetClass(RDCR_CLASS_ID, &hooks);
  _rdcTowerNetInstall();
}
