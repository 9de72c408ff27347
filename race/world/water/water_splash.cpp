// The splash manager 'WSPL' 0: the level's splash spots, their sounds, the
// burst emitters (two a spot) and the spray's own particle behaviour; and
// the tuning reader and sight test the water's dressing shares.
// Depends on the particle system, the sound manager, the viewport cameras,
// the settings stores and the level's model.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>
#include <vector>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/part/part.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "game/level/gm_level.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"
#include "math/r3dvalue.h"
#include "modeldb/mod.h"
#include "modeldb/proc/modp.h"
#include "race/world/collisions/ocol.h"
#include "race/world/water/water.h"
#include "race/world/water/waterfx_local.h"
#include "services/sound/snm.h"

using namespace r3dval;

// ---- types -----------------------------------------------------------------

namespace {

// One splash place, filled from a map marker by setupSpots; only the first g_spotCount entries of
// g_spots are valid. active records whether the spot was in view at the last update, so that
// coming back into view can restart its timer.
struct Spot {
  int32_t active;
  r3dV position;
  float timer;  // seconds to the next burst
  // Null when no sound node was found; the spot then still bursts, so each use tests it first.
  snmCHANNEL* channel;
};

// The address's user data.
struct Emitters {
  // Emitters really made, packed at the front of list; it can be lower than the number asked for.
  int32_t count;
  partEMITTER** list;
};

// The sea's sound, hung on the last sea object: its channel and the (x, z)
// of that object's shore outline at the set-up.
struct SeaSound {
  snmCHANNEL* channel;
  // Flat pairs, x at even indexes and z right after, so three outline points take six floats.
  std::vector<float> xz;
};

// ---- state -----------------------------------------------------------------

constexpr int32_t kModifierKind = 1001;
constexpr int32_t kNameMax = 64;
constexpr float kTiny = 0.000001f;
constexpr int32_t kSplitModes[] = {9, 10};  // split-screen games keep particles behind a camera

modOBJECT* g_node = nullptr;  // "water_splash", from the start-up to its end
Spot g_spots[WSPL_MAX_SPOTS];
int32_t g_spotCount = 0;
// The same block as the address's user data, kept here for code that is not handed that data, such
// as burst and the emitter getters.
Emitters* g_emitters = nullptr;
wsplMANAGER_TUNING g_mng{};
wsplEMITTER_TUNING g_tune{};

// ---- internal functions ----------------------------------------------------

// 1 when the bursts are switched off (the key there and 0).
bool streamsOff() {
  int32_t on = 1;
  return vekCfgGetIntIfPresent(VEKCFG_APP, WSPL_VIDEO_SECTION, WSPL_VIDEO_KEY, &on) && on == 0;
}

// The stored integers are hundredths: 250 becomes 2.5. These values are read at GMP_INIT_APP,
// apart from the emitter tuning, which createEmitters reads again at each GMP_INIT.
void readManagerTuning() {
  g_mng.timeDelay = _waterScaledParam(WSPL_SECTION_MNG, "TimeDelay", 100.0f);
  g_mng.timeDelayDisp = _waterScaledParam(WSPL_SECTION_MNG, "TimeDelayDisp", 100.0f);
  g_mng.radius = _waterScaledParam(WSPL_SECTION_MNG, "Radius", 100.0f);
  g_mng.activeRad = _waterScaledParam(WSPL_SECTION_MNG, "ActiveRad", 100.0f);
}

// Must run before createEmitter, which copies many of these values into the emitter. The particle
// callbacks and burst read g_tune directly instead, so a new reading reaches them at once.
void readEmitterTuning() {
  struct Key {
    const char* key;
    float unit;
    float* value;
  };
  wsplEMITTER_TUNING& t = g_tune;
  // unit is the divisor that turns the stored integer into the value: a DX of 25 gives 2.5, a
  // TimeLife of 150 gives 1.5.
  const Key keys[] = {{"ColorR", 1, &t.colorR},
                      {"ColorG", 1, &t.colorG},
                      {"ColorB", 1, &t.colorB},
                      {"ColorA", 1, &t.colorA},
                      {"DX", 10, &t.dx},
                      {"DY", 10, &t.dy},
                      {"TimeLife", 100, &t.timeLife},
                      {"TimeLifeDisp", 100, &t.timeLifeDisp},
                      {"EmitLife", 100, &t.emitLife},
                      {"Intensity", 1, &t.intensity},
                      {"SplashLen", 100, &t.splashLen},
                      {"AngleSpan", 1, &t.angleSpan},
                      {"VelLen", 100, &t.velLen},
                      {"VelLenDisp", 100, &t.velLenDisp},
                      {"VelAttenuation", 100, &t.velAttenuation},
                      {"Scale", 10, &t.scale},
                      {"TimeScale", 100, &t.timeScale},
                      {"AlphaAttenuation", 100, &t.alphaAttenuation}};
  for (const Key& k : keys) *k.value = _waterScaledParam(WSPL_SECTION, k.key, k.unit);
}

wsplBLOCK* blockOf(partEMITTER* e) { return static_cast<wsplBLOCK*>(e->ownerBlock); }

// The block follows its camera; the emitter drifts toward it.
int32_t modifierProc(int32_t code, partMODIFIER*, partEMITTER* e, void*, float) {
  if (code != PART_CB_STEP || !e) return 1;
  wsplBLOCK* b = blockOf(e);
  const gmCAMERA* c = b ? gmCameraGet(b->cameraIndex) : nullptr;
  // Without a camera the block keeps its last camera position and side.
  if (!c) return 1;
  b->camera = row(c->camera.matrix, 3);
  b->up = V(0, 1, 0);
  // The horizontal direction to the camera turned by a right angle, so the spray line lies across
  // the view. A camera 10 units away along +z gives (10, 0, 0), normalised to (1, 0, 0).
  r3dV side = V(b->camera.z - e->position.z, 0, e->position.x - b->camera.x);
  // With the camera straight above the emitter both components are zero and there is no direction
  // to take, so side is replaced only on success.
  if (r3dVNormalize(&side)) b->side = side;
  // Covers a fixed fraction of the remaining distance at each step, height included, whatever the
  // step's elapsed time.
  e->position = add(e->position, mul(sub(b->camera, e->position), WSPL_EMITTER_APPROACH));
  return 1;
}

// A new particle on the line across the view, flying up in a fan.
int32_t initProc(int32_t code, partMODIFIER*, partEMITTER* e, void* arg, float) {
  if (code != PART_CB_NEW_PARTICLE || !e) return 1;
  partPARTICLE* p = PART_CB_NEW_PARTICLE.read(arg);
  const wsplBLOCK* b = blockOf(e);
  if (!p || !b) return 1;
  p->angle = float(r3dFxRand()) * R3D_RAND_SCALE * 180.0f;
  // One random offset serves both the start point and the lean below, so particles born further
  // from the centre also lean further outward.
  const float m = _waterRandomSigned() * b->splashLen;
  p->position = add(e->position, mul(b->side, m));
  // A span of 0 (or one whose tangent vanishes) rises straight up.
  const float tangent = std::tan(g_tune.angleSpan * R3D_DEG2RAD);
  // Straight up is the fallback, also when the fan vector cannot be normalised.
  r3dV dir = b->up;
  if (std::fabs(tangent) >= kTiny) {
    // At the end of the line, m equal to splashLen, the lean from the vertical is exactly
    // angleSpan. With splashLen 2 and 45 degrees the up part is 2: m = 2 leans 45 degrees, m = 1
    // about 27.
    r3dV fan = add(mul(b->side, m), mul(b->up, b->splashLen / tangent));
    if (r3dVNormalize(&fan)) dir = fan;
  }
  // This start velocity is also stored in the particle's user space, because _wsplParticleStep
  // works out every later velocity from it.
  p->velocity = mul(dir, g_tune.velLen + _waterRandomSigned() * g_tune.velLenDisp);
  *reinterpret_cast<r3dV*>(&p->user) = p->velocity;
  return 1;
}

partEMITTER* createEmitter() {
  auto* block = static_cast<wsplBLOCK*>(vekCalloc(1, sizeof(wsplBLOCK)));
  if (!block) return nullptr;
  // initProc reads the length from the block, so each emitter keeps the one it was made with.
  block->splashLen = g_tune.splashLen;
  block->up = V(0, 1, 0);
  block->side = V(1, 0, 0);
  partEMITTER d{};
  d.flags = PART_KEEP;
  d.rate = g_tune.intensity;
  d.emissionTime = g_tune.emitLife;
  d.alpha = g_tune.colorA;
  d.red = g_tune.colorR;
  d.green = g_tune.colorG;
  d.blue = g_tune.colorB;
  d.halfWidth[0] = d.halfWidth[1] = g_tune.dx;
  d.halfHeight[0] = d.halfHeight[1] = g_tune.dy;
  d.drawCB = _wsplParticleColor;
  d.emitCB = partStdEmitter;
  d.updateCB = _wsplParticleStep;
  // No camera is chosen yet; burst sets the filter to the one it serves.
  d.cameraFilter = -1;
  d.ownerBlock = block;
  // The lifetime passed is the base plus its full spread. The last argument is the size of the
  // start velocity that initProc writes at p->user.
  partEMITTER* e = partCreateEmitter(&d, g_tune.timeLife + g_tune.timeLifeDisp, int32_t(sizeof(r3dV)));
  if (!e) {
    // No emitter took the block, so it has to be released here.
    vekFree(block);
    return nullptr;
  }
  partCreateInitLife(e, g_tune.timeLife, g_tune.timeLifeDisp);
  partAddModifier(e, partCreateModifier(e, kModifierKind, modifierProc, 0, nullptr));
  partAddInit(e, partCreateInit(e, kModifierKind, initProc, 0, nullptr));
  // A negative emissionLeft is the mark of a free emitter: freeEmitter searches for it and
  // wsplRunningEmitters counts the others.
  e->emissionLeft = -1.0f;  // off until a burst
  return e;
}

// Needs the spots of setupSpots first, since their number sets the size of the list. An emitter
// that cannot be made is skipped and the call still succeeds; only a missing list is a failure.
int32_t createEmitters(Emitters* data) {
  if (!data) return 0;
  readEmitterTuning();
  data->count = 0;
  const int32_t want = g_spotCount * WSPL_EMITTERS_PER_SPOT;
  if (want == 0) return 1;
  data->list = static_cast<partEMITTER**>(vekCalloc(size_t(want), sizeof(partEMITTER*)));
  if (!data->list) {
    vekError("CAN't ALLOCATE MEMORY FOR SPLASH MANAGER");
    return 0;
  }
  for (int32_t i = 0; i < want; i++)
    if (partEMITTER* e = createEmitter()) data->list[data->count++] = e;
  return 1;
}

// Frees the array of pointers, not the emitters it points to. Clearing list and count keeps a
// second call, from GMP_DESTROY after GMP_TERM, from seeing the old array.
void forgetEmitters(Emitters* data) {
  if (!data) return;
  vekFree(data->list);
  data->list = nullptr;
  data->count = 0;
}

int32_t setupSpots(const gmMAPRECORD* map) {
  g_spotCount = 0;
  // With bursts off at this point the map gets no spots, so switching them on later has no effect
  // until the next GMP_INIT_MAP.
  if (streamsOff()) return 1;
  modOBJECT* root = svcMapRoot(map);
  if (!root) return 1;
  // Markers are numbered from 1 without gaps: with 1, 2 and 4 on the map the search ends at 3 and
  // marker 4 is not found.
  for (int32_t n = 1;; n++) {
    char name[kNameMax];
    std::snprintf(name, sizeof name, WSPL_MARKER, int(n));
    modOBJECT* marker = modFindName(root, name, MOD_MARKER, 0);
    if (!marker) return 1;
    // The spots filled so far stay counted, so termSpots can still release their channels.
    if (g_spotCount >= WSPL_MAX_SPOTS) {
      vekError("too many water splash markers: %s", name);
      return 0;
    }
    Spot& s = g_spots[g_spotCount++];
    s = Spot{0, V(0, 0, 0), 0.0f, nullptr};
    _modpTRSGetPosDir(marker, &s.position, nullptr);
    // g_node comes from GMP_INIT_APP, which therefore has to be handled before the map's set-up.
    if (g_node) s.channel = snmChannelCreate(g_node);
  }
}

void termSpots() {
  for (int32_t i = 0; i < g_spotCount; i++)
    if (g_spots[i].channel) snmChannelDelete(g_spots[i].channel, 0);
  g_spotCount = 0;
}

partEMITTER* freeEmitter() {
  if (!g_emitters) return nullptr;
  for (int32_t i = 0; i < g_emitters->count; i++)
    if (g_emitters->list[i] && g_emitters->list[i]->emissionLeft < 0.0f) return g_emitters->list[i];
  return nullptr;
}

// False when no emitter is free: the frame's update ends there.
bool burst(Spot& s) {
  // The random direction has unit length, so the burst lands on the circle of this radius around
  // the spot, at the spot's height, not inside it.
  const r3dV at = add(s.position, mul(_waterRandomHorizontal(), g_mng.radius));
  for (int32_t k = 0; k < gmCameraGetCount(); k++) {
    const gmCAMERA* c = gmCameraGet(k);
    if (!c) continue;
    partEMITTER* e = freeEmitter();
    // The timer is left below zero, so the spot tries again at the next update.
    if (!e) return false;
    e->position = e->secondPosition = at;
    // This also takes the emitter out of the free ones, so the next camera in the loop gets
    // another.
    e->emissionLeft = g_tune.emitLife;
    wsplBLOCK* b = blockOf(e);
    // cameraIndex is the position given to gmCameraGet, while cameraFilter takes the camera's own
    // index field; the two are not interchangeable.
    b->cameraIndex = k;
    b->camera = row(c->camera.matrix, 3);
    e->cameraFilter = c->index;
  }
  // With a delay of 3 and a spread of 1 the next burst comes 2 to 4 seconds later.
  s.timer = g_mng.timeDelay + _waterRandomSigned() * g_mng.timeDelayDisp;
  if (s.channel) snmChannelSetPosition(s.channel, &at, nullptr, nullptr);
  return true;
}

void update(float t) {
  if (g_spotCount == 0) return;
  if (streamsOff()) {
    // Marking the spots inactive makes those in view burst at once when the bursts are switched on
    // again.
    for (int32_t i = 0; i < g_spotCount; i++) g_spots[i].active = 0;
    return;
  }
  for (int32_t i = 0; i < g_spotCount; i++) {
    Spot& s = g_spots[i];
    if (!_waterPointSeen(&s.position, g_mng.activeRad)) {
      s.active = 0;
      continue;
    }
    if (!s.active) {
      s.active = 1;
      // Subtracting the frame time below takes this under zero, so a spot coming into view bursts
      // in the same update.
      s.timer = 0.0f;
    }
    s.timer -= t;
    if (s.timer < 0.0f && !burst(s)) return;
    // Asked for at each update while the spot is in view, not only when it bursts.
    if (s.channel) snmChannelPlay(s.channel, 0);
  }
}

}  // namespace

// Looks only at the last object, so the list must keep the same last object from wlodSoundInit to
// wlodSoundTerm, or the sound is no longer found.
SeaSound* seaSoundOf(WaterList* list) {
  return list && !list->objects.empty() ? static_cast<SeaSound*>(list->objects.back().sound) : nullptr;
}

// ---- internal functions shared by the water's sources ----------------------------

float _waterScaledParam(const char* section, const char* key, float unit) {
  // A missing section or key is created with the value 1, so the session store ends up listing the
  // parameters asked for. An absent TimeDelay thus reads as 0.01.
  if (!vekCfgFindSection(VEKCFG_SESSION, section)) vekCfgAddSection(VEKCFG_SESSION, section);
  if (vekCfgFindSection(VEKCFG_SESSION, section) && !vekCfgHasKey(VEKCFG_SESSION, section, key) &&
      vekCfgAddInt(VEKCFG_SESSION, section, key))
    vekCfgSetInt(VEKCFG_SESSION, section, key, 1);
  int32_t v = 1;
  if (!vekCfgGetInt(VEKCFG_SESSION, section, key, &v)) v = 1;
  // A unit of 0 means unscaled and avoids the division.
  return unit != 0.0f ? float(v) / unit : float(v);
}

// True when at least one camera has the point in its window and within reach. Nothing tests for
// objects in between, so a point behind a hill counts as seen.
int32_t _waterPointSeen(const r3dV* point, float reach) {
  for (int32_t k = 0; k < gmCameraGetCount(); k++) {
    const gmCAMERA* c = gmCameraGet(k);
    if (!c) continue;
    const r3dCamera& cam = c->camera;
    r3dV v;
    r3dCameraToView(&cam, point, &v);
    // Depth is checked before projecting, which drops points behind the camera. The distance uses
    // view x and z only, leaving out the view's vertical offset.
    if (v.z < cam.nearDist || v.x * v.x + v.z * v.z > reach * reach) continue;
    r2dV s;
    r3dCameraProject(&cam, &v, &s);
    if (s.x >= cam.windowX && s.x <= cam.windowX + cam.windowW && s.y >= cam.windowY &&
        s.y <= cam.windowY + cam.windowH)
      return 1;
  }
  return 0;
}

r3dV _waterRandomHorizontal() {
  r3dV v;
  r3dVRandomUnit(&v, r3dFxRand);
  v.y = 0.0f;
  const float l = len(v);
  if (l >= kTiny && l != 1.0f) v = mul(v, 1.0f / l);
  // A draw that is almost vertical has no usable horizontal part, so a fixed axis stands in and
  // the result keeps unit length.
  if (l < kTiny) v = V(1, 0, 0);
  return v;
}

// A scaled draw of 0 gives -1, and one of 0.5 gives 0.
float _waterRandomSigned() { return float(r3dFxRand()) * R3D_RAND_SCALE * 2.0f - 1.0f; }

partEMITTER* _wsplEmitter(int32_t i) {
  return g_emitters && i >= 0 && i < g_emitters->count ? g_emitters->list[i] : nullptr;
}

int32_t _wsplEmitterCount() { return g_emitters ? g_emitters->count : 0; }

int _wsplParticleStep(partEMITTER*, partPARTICLE* p, float* step) {
  const int32_t mode = gmGetGameMode();
  const bool split = mode == kSplitModes[0] || mode == kSplitModes[1];
  if (!split && (p->flags & PARTP_BEHIND)) return 0;
  const float t = *step;
  const float age = p->lifetime - p->life;
  const wsplEMITTER_TUNING& k = g_tune;
  float size = k.scale;
  // Size runs from 1 to scale during the first timeScale seconds, then stays at scale: with scale
  // 3 and timeScale 2, an age of 1 gives 2. A timeScale near 0 is caught first, as it would be a
  // divisor.
  if (std::fabs(k.timeScale) < kTiny) size = 0.0f;
  else if (age < k.timeScale) size = 1.0f + age * (k.scale - 1.0f) / k.timeScale;
  p->widthScale = p->heightScale = size;
  // Moves with the velocity left by the previous step; the new one is set below for the next.
  p->position = add(p->position, mul(p->velocity, t));
  const r3dV start = *reinterpret_cast<const r3dV*>(&p->user);
  if (start.x != 0.0f || start.y != 0.0f || start.z != 0.0f) {
    // The factor goes from 1 at birth to velAttenuation at the end of life: with 0.2 and a
    // lifetime of 4, an age of 2 gives 0.6. Applying it to the start velocity, not the current
    // one, keeps the damping from compounding with the number of frames.
    const float f = age > p->lifetime || p->lifetime <= 0.0f
                        ? k.velAttenuation
                        : 1.0f + age * (k.velAttenuation - 1.0f) / p->lifetime;
    p->velocity = mul(start, f);
  }
  return 1;
}

// Opaque until the alphaAttenuation share of the lifetime has passed, then a linear fade to 0.
// With a lifetime of 4 and a share of 0.25 the fade starts at age 1, and age 2.5 gives 127. Only
// the top byte of the colour is replaced.
void _wsplParticleColor(partEMITTER*, partPARTICLE* p, float*, float*, uint32_t* color) {
  const float age = p->lifetime - p->life;
  const float from = p->lifetime * g_tune.alphaAttenuation;
  const float span = p->lifetime - from;
  float a = 255.0f;
  // A share of 1 leaves no time to fade, so the span is tested before it divides.
  if (age >= from) a = std::fabs(span) < kTiny ? 0.0f : 255.0f * (1.0f - (age - from) / span);
  // An age past the lifetime would give a negative value; the clamp keeps the cast within one
  // byte.
  a = a < 0.0f ? 0.0f : (a > 255.0f ? 255.0f : a);
  *color = (*color & 0x00FFFFFFu) | uint32_t(a) << 24;
}

// ---- public functions ------------------------------------------------------

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kSplashQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK2, GM_FRAME_TICK3};

// The set-up messages build on each other: GMP_INIT_APP finds the sound node, GMP_INIT_MAP makes
// spots with channels on it, and GMP_INIT sizes the emitters by the spots.
int32_t wsplHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  auto* data = reinterpret_cast<Emitters*>(userData);
  switch (message) {
    case GMP_CREATE: {
      // A message handled in the switch below must not be in this list, or its broadcast would not
      // arrive here.
      gmpSetQuietMessages(wsplHandlerCB, kSplashQuiet, static_cast<int32_t>(std::size(kSplashQuiet)));
      auto* made = static_cast<Emitters*>(vekCalloc(1, sizeof(Emitters)));
      if (!made || !self) {
        // Without an address there is nowhere to keep the block, so it is released at once.
        vekFree(made);
        return 0;
      }
      self->userData = reinterpret_cast<vekPtrInt>(made);
      g_emitters = made;
      return 1;
    }
    case GMP_DESTROY:
      if (data) forgetEmitters(data);
      vekFree(data);
      if (self) self->userData = 0;
      // Cleared only if it still refers to this address's block, so that a block made later by
      // another address stays in use.
      if (g_emitters == data) g_emitters = nullptr;
      return 1;
    case GMP_TIMER:
      if (!gmpIsGMPIdle()) update(gmpElapsedTime);
      return 1;
    case GMP_TIMER_CLASS:
    case GMP_RENDER:
    case GM_INSTANCE_GONE: return 1;
    case GMP_INIT_APP:
      g_node = nullptr;
      if (modOBJECT* root = modGetDBRoot()) g_node = modFindName(root, WSPL_CHANNEL, MOD_SNDCHANNEL, 0);
      readManagerTuning();
      return 1;
    case GMP_TERM_APP: g_node = nullptr; return 1;
    case GMP_INIT_MAP: return setupSpots(GMP_INIT_MAP.read(param));
    case GMP_TERM_MAP: termSpots(); return 1;
    case GMP_INIT: return createEmitters(data);
    case GMP_TERM: forgetEmitters(data); return 1;
    default: return 0;
  }
}

const wsplMANAGER_TUNING& wsplGetManagerTuning() { return g_mng; }
const wsplEMITTER_TUNING& wsplGetEmitterTuning() { return g_tune; }

int32_t wsplSpotCount() { return g_spotCount; }

int32_t wsplRunningEmitters() {
  int32_t n = 0;
  for (int32_t i = 0; i < _wsplEmitterCount(); i++)
    if (_wsplEmitter(i) && _wsplEmitter(i)->emissionLeft >= 0.0f) n++;
  return n;
}

// Sound is optional: a failed allocation or a missing node still returns 1. The outline is
// gathered even without a channel, so wlodSoundPlace keeps working.
int32_t wlodSoundInit(WaterList* list, const gmMAPRECORD*) {
  if (!list || list->objects.empty()) return 1;
  WaterObject& last = list->objects.back();
  // Releases what an earlier set-up left on the same object before its pointer is overwritten.
  wlodSoundTerm(list);
  auto* sound = new (std::nothrow) SeaSound{nullptr, {}};
  if (!sound) return 1;
  modOBJECT* root = modGetDBRoot();
  modOBJECT* node = root ? modFindName(root, WSND_CHANNEL, MOD_SNDCHANNEL, 0) : nullptr;
  if (node) sound->channel = snmChannelCreate(node);
  for (int32_t m : last.outline)
    if (m >= 0 && size_t(m) < last.vertices.size()) {
      sound->xz.push_back(last.vertices[size_t(m)].x);
      sound->xz.push_back(last.vertices[size_t(m)].z);
    }
  // The object holds only an untyped pointer; wlodSoundTerm is what deletes it.
  last.sound = sound;
  return 1;
}

void wlodSoundUpdate(WaterList* list, float) {
  SeaSound* sound = seaSoundOf(list);
  // Only the first camera places the sea's sound, also with several viewports.
  const gmCAMERA* c = gmCameraGetCount() > 0 ? gmCameraGet(0) : nullptr;
  if (!sound || !sound->channel || !c) return;
  const r3dV p = row(c->camera.matrix, 3);
  r3dV at;
  if (wlodSoundPlace(list, &p, &at)) {
    snmChannelSetPosition(sound->channel, &at, nullptr, nullptr);
    snmChannelPlay(sound->channel, 0);
  }
}

int32_t wlodSoundPlace(WaterList* list, const r3dV* camera, r3dV* at) {
  SeaSound* sound = seaSoundOf(list);
  if (!sound || !camera || !at) return 0;
  float surface = 0.0f;
  // Over water the sound sits at the camera's x and z, at the lower of camera and surface: for a
  // surface at 3, a camera at 12 gives 3 and a camera at 1 gives 1.
  if (objWaterHeight(camera, WSND_REACH, 1, nullptr, &surface, nullptr)) {
    *at = V(camera->x, camera->y < surface ? camera->y : surface, camera->z);
    return 1;
  }
  if (sound->xz.empty()) return 0;
  size_t best = 0;
  float bestSq = 3.0e38f;
  // Away from water the nearest outline point is taken, by horizontal distance only. Squares are
  // enough for comparing, and best stays on the x of a pair.
  for (size_t i = 0; i + 1 < sound->xz.size(); i += 2) {
    const float dx = sound->xz[i] - camera->x, dz = sound->xz[i + 1] - camera->z;
    if (dx * dx + dz * dz < bestSq) bestSq = dx * dx + dz * dz, best = i;
  }
  *at = V(sound->xz[best], list->objects.back().params.offset, sound->xz[best + 1]);
  return 1;
}

// Can be called again, since the pointer is cleared. It must run while the list still has its
// objects, as the sound is reached through the last one.
void wlodSoundTerm(WaterList* list) {
  SeaSound* sound = seaSoundOf(list);
  if (!sound) return;
  if (sound->channel) snmChannelDelete(sound->channel, 0);
  delete sound;
  list->objects.back().sound = nullptr;
}

void waterFxInstall() {
  gmSetClassProc(GM_ADR_SPLASH, wsplHandlerCB);
  // Starts zeroed, so a hook that is not assigned below stays null.
  wlodMODULES m{};
  m.streamInit = wlodStreamInit;
  m.streamTerm = wlodStreamTerm;
  m.streamUpdateAll = wlodStreamUpdateAll;
  m.streamRender = wlodStreamRender;
  m.streamCollectCDT = wlodStreamCollectCDT;
  m.coastInit = wlodCoastInit;
  m.coastTerm = wlodCoastTerm;
  m.coastUpdateAll = wlodCoastUpdateAll;
  m.coastRender = wlodCoastRender;
  m.waveInit = wlodWaveInit;
  m.waveTerm = wlodWaveTerm;
  m.waveUpdateAll = wlodWaveUpdateAll;
  m.waveRender = wlodWaveRender;
  m.fallInit = wlodFallInit;
  m.fallTerm = wlodFallTerm;
  m.fallUpdateAll = wlodFallUpdateAll;
  m.fallRender = wlodFallRender;
  m.soundInit = wlodSoundInit;
  m.soundUpdate = wlodSoundUpdate;
  m.soundTerm = wlodSoundTerm;
  m.aiEmuInit = wlodAIEmuInit;
  m.aiEmuTerm = wlodAIEmuTerm;
  wlodSetModules(&m);
}
