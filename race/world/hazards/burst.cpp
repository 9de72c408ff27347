// The burst manager 'BRMN' 0: a shooter's request starts a burst of bullets
// that sweep across the target car and lead it; each bullet that meets the
// level leaves dust, sparks, a hole and its sound there, and may push the
// car. The host computes the bursts and sends every hit; clients replay it.
// Also the cars' bullet smoke.
// Depends on the game manager (system address, game mode, scene, network
// ids), the cars (position, speed, bullet test and hit), the engine's
// particles, glare sprites, sight casts, textures and the sound channels.
#include "race/world/hazards/hazards_local.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/cdt/cdt.h"
#include "engine/flare/flare.h"
#include "engine/part/part.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "engine/vis/vis.h"
#include "game/gm.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "services/sound/snm.h"

// ---- state -----------------------------------------------------------------

namespace {

// Turns one shot into a timed row of ray casts, and each hit into a record that is played the same
// way on host and client. GM_BURST_SHOT fills the origin, target and offsets in bmngDATA;
// GMP_TIMER runs _bmngUpdate, which casts the due bullet, builds the record, sends it when hosting
// and hands it to _bmngApplyNetMsg. A client reaches that same function through bmngDecodeBurst.
// bmngEnable has to precede GMP_INIT, because _bmngInitMap sets up nothing while the switch is
// off. The smoke emitters live in their own table, outside bmngDATA.
constexpr float kBurstEpsilon = 1e-6f;
constexpr float kMinTimeShoot = 0.01f;
constexpr float kRayFactor = 1.5f;
constexpr float kMinRay = 10.0f;
// Static level only, without the meshes of state 2.
constexpr uint32_t kRayFlags = VIS_STATIC_ONLY | OFLQ_NO_STATE2;
constexpr float kDustPool = 3.0f;
constexpr float kExplodePool = 1.0f;
constexpr float kSmokePool = 1000.0f;
constexpr float kDecalHalf = 0.05f;
constexpr float kDecalAlpha = 255.0f;
constexpr float kDecalLife = 8.0f;
constexpr float kDecalFadeOut = 4.0f;
constexpr float kDustTurn = 180.0f;
constexpr float kSparkTurn = 10.0f;
constexpr float kTiny = 1e-6f;
constexpr int32_t kCustomInit = 1001;
constexpr int32_t kNetSend = 32;      // no loopback
constexpr int32_t kNetSendSure = 40;  // guaranteed, no loopback
// The record is twelve words of four bytes, a count that encoding and decoding share.
constexpr int32_t kWords = BMNG_NET_BURST_SIZE / 4;

#define BMNG_CAR_ERROR "ERROR: _bmngApplyNetMsg(): adrNmb is not valid: %d"

// Sound nodes looked up at GMP_INIT_APP; where one is null, _bmngInitMap makes no channel for it.
modOBJECT* g_burstNode = nullptr;
modOBJECT* g_bulletNode = nullptr;
// Has to be set before the map's GMP_INIT and is cleared at GMP_TERM, so each map must ask for
// bursts again.
int32_t g_enabled = 0;
// Set at the end of a completed _bmngInitMap; until then GM_BURST_SHOT is ignored.
int32_t g_ready = 0;
// Set only once the footprint texture and all the bullet emitters exist, which _bmngApplyNetMsg
// counts on.
int32_t g_effects = 0;
// The cars' smoke emitters made and not yet seen gone.
bmngEMITTER g_smoke[BMNG_SMOKE_MAX] = {};

// ---- internal functions ----------------------------------------------------

// The puffs' and sparks' particles: the effects' generator (the view decides
// how many live). The burst's line, which the bullets follow, draws from the
// race's.
float randomUnit() { return static_cast<float>(r3dFxRand()) * R3D_RAND_SCALE; }

// Low byte first, whatever the machine's own order: 0x11223344 goes out as 44 33 22 11.
void putWord(uint8_t* out, uint32_t u) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Each byte is widened before its shift: a plain uint8_t would become a signed int, and 0x80
// shifted by 24 does not fit one.
uint32_t getWord(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Copies the bits, because reading a float through an integer pointer breaks the language's
// aliasing rules.
uint32_t floatWord(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

float wordFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// Points on the faces count as inside; a NaN coordinate fails its comparisons and so counts as
// outside.
bool inside(const BBOX& b, const r3dV& p) {
  return p.x >= b.minx && p.x <= b.maxx && p.y >= b.miny && p.y <= b.maxy && p.z >= b.minz && p.z <= b.maxz;
}

// The emitter's address still holds it.
bool alive(const bmngEMITTER& ref) {
  if (!ref.emitter) return false;
  // The stored pointer is compared and not followed, since the emitter may be gone and its number
  // given to another.
  gmpADDRESS* a = gmpFindAddress(ref.classId, static_cast<int32_t>(ref.number));
  return a && a->userData == reinterpret_cast<vekPtrInt>(ref.emitter);
}

// Clearing the reference makes a second call do nothing.
void endEmitter(bmngEMITTER* ref) {
  if (alive(*ref)) gmpDestroyAddress(ref->classId, static_cast<int32_t>(ref->number));
  *ref = bmngEMITTER{};
}

bmngEMITTER refOf(partEMITTER* e) { return e ? bmngEMITTER{e, e->classId, e->number} : bmngEMITTER{}; }

// The video switch of the bullet effects: 1 with its value when present.
int32_t videoBurst(int32_t* on) {
  *on = 0;
  // The return value tells an absent key from a stored 0, and the callers treat them differently:
  // without the key _bmngInitMap makes no bullet effects, but bmngMakeSmokeEmitter still makes
  // smoke.
  return vekCfgGetIntIfPresent(VEKCFG_APP, BRMN_VIDEO_SECTION, BRMN_VIDEO_KEY, on);
}

// The settings a particle's callbacks read: the emitter's owner block.
const bmngPUFF* puffOf(const partEMITTER* e) { return static_cast<const bmngPUFF*>(e->ownerBlock); }

float twistOf(const partPARTICLE* p) {
  float t;
  std::memcpy(&t, &p->user, sizeof t);
  return t;
}

int32_t dustInit(int32_t code, partMODIFIER*, partEMITTER* e, void* arg, float) {
  if (code != PART_CB_NEW_PARTICLE) return 1;
  const bmngPUFF* s = puffOf(e);
  partPARTICLE* p = PART_CB_NEW_PARTICLE.read(arg);
  if (!s || !p) return 1;
  // One sign serves both the twist and the starting angle; a draw of 0.5 for the angle then gives
  // 90 or -90.
  const float sign = randomUnit() < 0.5f ? -1.0f : 1.0f;
  const float twist = sign * s->twistSpeed;
  std::memcpy(&p->user, &twist, sizeof twist);
  p->lifetime = s->timePart;
  p->angle = sign * randomUnit() * kDustTurn;
  p->velocity = {0.0f, s->speedY, 0.0f};
  return 1;
}

int dustUpdate(partEMITTER* e, partPARTICLE* p, float* t) {
  const bmngPUFF* s = puffOf(e);
  const float dt = *t;
  const float twist = std::fabs(twistOf(p));
  // The angle is multiplied, so it keeps the sign dustInit gave it: a twist of 4 over 0.5 s
  // doubles it. Twist 0 is skipped because its power would be 0 and flatten the angle at once.
  if (twist > 0.0f) p->angle *= std::pow(twist, dt);
  p->position = {p->position.x + p->velocity.x * dt, p->position.y + p->velocity.y * dt,
                 p->position.z + p->velocity.z * dt};
  if (s) r3dVScaleSelf(&p->velocity, s->speedDecay);
  return 1;
}

void dustDraw(partEMITTER* e, partPARTICLE* p, float* w, float* h, uint32_t*) {
  const bmngPUFF* s = puffOf(e);
  if (!s) return;
  // life counts down from lifetime, so the difference is the particle's age.
  const float k = _bmngDynamicScale(p->lifetime, p->lifetime - p->life, s->growth, s->scale);
  *w *= k;
  *h *= k;
}

int32_t sparkInit(int32_t code, partMODIFIER*, partEMITTER* e, void* arg, float) {
  if (code != PART_CB_NEW_PARTICLE) return 1;
  const bmngPUFF* s = puffOf(e);
  partPARTICLE* p = PART_CB_NEW_PARTICLE.read(arg);
  if (!s || !p) return 1;
  p->angle = randomUnit() * kSparkTurn;
  // Up, turned toward a random side by up to the span.
  r3dV side;
  r3dVRandomUnit(&side, r3dFxRand);
  // Flattened to the horizontal; a draw that pointed straight up or down has no side left, and the
  // x axis stands in.
  side.y = 0.0f;
  if (!r3dVNormalize(&side)) side = {1.0f, 0.0f, 0.0f};
  const float a = randomUnit() * s->angleSpan * R3D_DEG2RAD;
  // Ranges over velLen plus or minus velLenDisp: with 3 and 1, a draw of 0.25 gives 2.5.
  const float speed = s->velLen + s->velLenDisp * (2.0f * randomUnit() - 1.0f);
  // side has length 1, so the velocity's length is speed; an angle of 0 sends the spark straight
  // up.
  p->velocity = {side.x * std::sin(a) * speed, std::cos(a) * speed, side.z * std::sin(a) * speed};
  return 1;
}

int sparkUpdate(partEMITTER* e, partPARTICLE* p, float* t) {
  const bmngPUFF* s = puffOf(e);
  const float dt = *t;
  if (s)
    p->widthScale = p->heightScale = _bmngDynamicScale(p->lifetime, p->lifetime - p->life, s->growth, s->scale);
  p->position = {p->position.x + p->velocity.x * dt, p->position.y + p->velocity.y * dt,
                 p->position.z + p->velocity.z * dt};
  return 1;
}

void sparkDraw(partEMITTER* e, partPARTICLE* p, float*, float*, uint32_t* color) {
  const bmngPUFF* s = puffOf(e);
  if (!s) return;
  // Only the top byte of the colour is replaced; the fade stays within 0 to 255, so it fits there.
  const float a = _bmngAlphaFade(p->lifetime, p->lifetime - p->life, s->alphaAttenuation);
  *color = (*color & 0x00FFFFFFu) | static_cast<uint32_t>(a) << 24;
}

// The emitter of a puff section, off; its settings go with it.
partEMITTER* makeEmitter(const bmngPUFF& puff, int32_t explode, float pool, scnINSTANCE* follow) {
  // The settings are copied to the heap because the callers' puffs are locals that end long before
  // the emitter does.
  auto* block = static_cast<bmngPUFF*>(vekCalloc(1, sizeof(bmngPUFF)));
  if (!block) return nullptr;
  *block = puff;
  partEMITTER d{};
  d.flags = PART_KEEP;
  d.drawFlags = explode ? PART_DRAW_NO_FADE : 0;
  d.rate = puff.intensity;
  d.emissionTime = puff.timeEmit;
  d.texture = explode ? nullptr : txmFind(BRMN_TEX_DUST);
  d.alpha = puff.color[3];
  d.red = puff.color[0];
  d.green = puff.color[1];
  d.blue = puff.color[2];
  d.halfWidth[0] = d.halfWidth[1] = puff.dx;
  d.halfHeight[0] = d.halfHeight[1] = puff.dy;
  d.drawCB = explode ? sparkDraw : dustDraw;
  d.updateCB = explode ? sparkUpdate : dustUpdate;
  d.cameraFilter = -1;
  d.ownerBlock = block;
  // Dust passes the size of a float for the twist its particles carry in p->user; sparks carry
  // nothing extra.
  partEMITTER* e = partCreateEmitter(&d, pool, explode ? 0 : static_cast<int32_t>(sizeof(float)));
  if (!e) {
    // No emitter has taken the block over yet, so it is freed by hand; the later failure path
    // destroys the emitter instead.
    vekFree(block);
    return nullptr;
  }
  // Sparks get their lifetime here and dust its size; a dust particle's lifetime comes from
  // timePart in dustInit.
  bool ok = explode ? partCreateInitLife(e, puff.timeLife, puff.timeLifeDisp) != 0
                    : partCreateInitSize(e, puff.scaleX, puff.scaleXDisp, puff.scaleY, puff.scaleYDisp) != 0;
  ok = ok && partAddInit(e, partCreateInit(e, kCustomInit, explode ? sparkInit : dustInit, 0, nullptr)) != 0;
  // A car's smoke ends with its car: an emitter left behind would hold a
  // slot of the smoke table until the map ends.
  if (ok && follow)
    ok = partAddModifier(
             e, partCreateModifier(e, PART_MOD_FOLLOW, partModFollowProc, PART_MODP_END_WITH_OBJECT, follow)) != 0;
  // Made switched off: a value below 0 is what idleEmitter looks for, and restart or
  // bmngStartSmoke turns it on.
  e->emissionLeft = -1.0f;
  if (!ok) {
    gmpDestroyAddress(e->classId, static_cast<int32_t>(e->number));
    return nullptr;
  }
  return e;
}

// The first idle emitter of the kind (switch value below 0), else the first.
partEMITTER* idleEmitter(bmngEMITTER (&list)[BMNG_EMITTERS]) {
  for (bmngEMITTER& ref : list)
    if (alive(ref) && ref.emitter->emissionLeft < 0.0f) return ref.emitter;
  // With all of them busy the first is taken again, and its running emission moves to the new hit.
  return alive(list[0]) ? list[0].emitter : nullptr;
}

void restart(partEMITTER* e, const r3dV& at) {
  if (!e) return;
  e->position = e->secondPosition = at;
  e->emissionLeft = e->emissionTime;
}

// Also clears a half-made set, as endEmitter passes over references that hold nothing.
void freeEffects(bmngDATA* d) {
  for (int32_t i = 0; i < BMNG_EMITTERS; ++i) {
    endEmitter(&d->dust[i]);
    endEmitter(&d->explode[i]);
  }
  d->footprint = nullptr;
  g_effects = 0;
}

// Both pointers are nulled, so GMP_DESTROY coming after GMP_TERM finds nothing left to delete.
void deleteChannels(bmngDATA* d) {
  for (snmCHANNEL** c : {&d->bulletChannel, &d->burstChannel}) {
    if (*c) snmChannelDelete(*c, 1);
    *c = nullptr;
  }
}

// The smoke table's slot of an emitter still alive, else null.
partEMITTER* smokeOf(void* emitter) {
  if (!emitter) return nullptr;
  for (bmngEMITTER& ref : g_smoke) {
    if (ref.emitter != emitter) continue;
    if (alive(ref)) return ref.emitter;
    // A stale entry is cleared and the search goes on, as a newer emitter may have the same
    // pointer in a later slot.
    ref = bmngEMITTER{};
  }
  return nullptr;
}

bmngDATA* dataOf(intptr_t userData) { return reinterpret_cast<bmngDATA*>(userData); }

}  // namespace

// ---- internal functions shared with the tests ------------------------------

float _bmngScaled(const char* section, const char* key, float divisor) {
  // Settings are stored as whole numbers. A missing key is added with default 1, and an unreadable
  // one counts as 1 too, so with divisor 100 either gives 0.01.
  int32_t raw = 1;
  if (vekCfgHasKey(VEKCFG_SESSION, section, key)) {
    if (!vekCfgGetInt(VEKCFG_SESSION, section, key, &raw)) raw = 1;
  } else if (vekCfgAddSection(VEKCFG_SESSION, section)) {
    if (vekCFGVALUE* v = vekCfgAddInt(VEKCFG_SESSION, section, key)) vekCfgSetDefaultInt(v, 1);
  }
  return static_cast<float>(raw) / divisor;
}

void _bmngReadSettings(bmngSETTINGS* out) {
  const float shoots = _bmngScaled(BRMN_SECTION, BRMN_KEY_SHOOTS, 1.0f);
  // At least one bullet, because _bmngUpdate divides by this count and caps the bullet index at
  // one below it.
  out->shoots = shoots < 1.0f ? 1 : static_cast<int32_t>(shoots);
  const float timeShoot = _bmngScaled(BRMN_SECTION, BRMN_KEY_TIME_SHOOT, 100.0f);
  // _bmngUpdate divides by the spacing as well, so 0 or less is replaced.
  out->timeShoot = timeShoot > 0.0f ? timeShoot : kMinTimeShoot;
  out->offset = _bmngScaled(BRMN_SECTION, BRMN_KEY_OFFSET, 100.0f);
  out->radius = _bmngScaled(BRMN_SECTION, BRMN_KEY_RADIUS, 100.0f);
}

// The time from the first bullet to the last: 5 bullets 0.1 s apart take 0.4 s. The epsilon keeps
// a one-bullet burst above 0 and helps the last index survive rounding when the countdown stands
// at 0.
float _bmngBurstTime(const bmngSETTINGS& s) {
  return static_cast<float>(s.shoots - 1) * s.timeShoot + kBurstEpsilon;
}

// explode chooses which fields are filled, and the others stay 0; dust and smoke share the second
// set.
void _bmngReadPuff(const char* section, int32_t explode, bmngPUFF* out) {
  *out = bmngPUFF{};
  out->intensity = _bmngScaled(section, "Intensity", 1.0f);
  out->dx = _bmngScaled(section, "DX", 10.0f);
  out->dy = _bmngScaled(section, "DY", 10.0f);
  const char* colors[4] = {"ColorR", "ColorG", "ColorB", "ColorA"};
  for (int32_t i = 0; i < 4; ++i) out->color[i] = _bmngScaled(section, colors[i], 1.0f);
  if (explode) {
    out->timeEmit = _bmngScaled(section, "EmitLife", 100.0f);
    out->alphaAttenuation = _bmngScaled(section, "AlphaAttenuation", 100.0f);
    out->timeLife = _bmngScaled(section, "TimeLife", 100.0f);
    out->timeLifeDisp = _bmngScaled(section, "TimeLifeDisp", 100.0f);
    out->angleSpan = _bmngScaled(section, "AngleSpan", 1.0f);
    out->velLen = _bmngScaled(section, "VelLen", 100.0f);
    out->velLenDisp = _bmngScaled(section, "VelLenDisp", 100.0f);
    out->scale = _bmngScaled(section, "Scale", 10.0f);
    out->growth = _bmngScaled(section, "TimeScale", 100.0f);
    return;
  }
  out->timeEmit = _bmngScaled(section, "TimeEmit", 100.0f);
  out->timePart = _bmngScaled(section, "TimePart", 100.0f);
  out->speedY = _bmngScaled(section, "SpeedY", 100.0f);
  out->speedDecay = _bmngScaled(section, "SpeedDecay", 100.0f);
  out->twistSpeed = _bmngScaled(section, "TwistSpeed", 100.0f);
  out->scaleX = _bmngScaled(section, "ScaleX", 100.0f);
  out->scaleXDisp = _bmngScaled(section, "ScaleXDisp", 100.0f);
  out->scaleY = _bmngScaled(section, "ScaleY", 100.0f);
  out->scaleYDisp = _bmngScaled(section, "ScaleYDisp", 100.0f);
  out->scale = _bmngScaled(section, "DynamicScale", 10.0f);
  out->growth = _bmngScaled(section, "DynamicScaleTime", 100.0f);
}

// Runs in a straight line from 1 to scale while the age is below life * growth, then stays there:
// life 2, growth 0.5 and scale 3 give 1.5 at age 0.25.
float _bmngDynamicScale(float life, float age, float growth, float scale) {
  const float grow = life * growth;
  if (age < 0.0f) return 1.0f;
  if (age > grow) return scale;
  // Only an age of about 0 gets here with so small a span, and returning avoids dividing by it.
  if (std::fabs(grow) < kTiny) return 0.0f;
  return 1.0f + age * (scale - 1.0f) / grow;
}

// Full until life * attenuation, then straight down to 0 at life: life 2 and attenuation 0.5 give
// 127.5 at age 1.5.
float _bmngAlphaFade(float life, float age, float attenuation) {
  const float e = life * attenuation;
  if (age < e) return 255.0f;
  // The second test covers an attenuation of 1, where the fade has no length to divide by.
  if (age > life || std::fabs(life - e) < kTiny) return 0.0f;
  return 255.0f - (age - e) * 255.0f / (life - e);
}

int32_t _bmngInitMap(bmngDATA* d) {
  // Below 0 means that no burst runs; 0 itself still counts as running in _bmngUpdate.
  d->time = -1.0f;
  g_ready = 0;
  g_effects = 0;
  // A map that did not ask for bursts is no failure; g_ready just stays 0.
  if (!g_enabled) return 1;
  int32_t video = 0;
  if (videoBurst(&video) && video != 0) {
    d->footprint = txmFind(BRMN_TEX_FOOTPRINT);
    if (!d->footprint) {
      vekError("burst: texture %s not found", BRMN_TEX_FOOTPRINT);
      return 0;
    }
    bmngPUFF dust, explode;
    _bmngReadPuff(BRMN_SECTION_DUST, 0, &dust);
    _bmngReadPuff(BRMN_SECTION_EXPLODE, 1, &explode);
    for (int32_t i = 0; i < BMNG_EMITTERS; ++i) {
      d->dust[i] = refOf(makeEmitter(dust, 0, kDustPool, nullptr));
      d->explode[i] = refOf(makeEmitter(explode, 1, kExplodePool, nullptr));
      if (!d->dust[i].emitter || !d->explode[i].emitter) {
        vekError("burst: can't create the bullet emitters");
        // One failure gives up the whole set, including the emitters made in earlier rounds.
        freeEffects(d);
        return 0;
      }
    }
    g_effects = 1;
  }
  const int32_t mode = gmGetGameMode();
  // Network messages are delivered to an address, so the manager registers its own; _bmngTermMap
  // takes it back.
  if (gmIsNetMode(mode))
    gmNet().gmnRegisterMsg(GM_NET_ID_BURST, GM_NET_BURST.number, gmpFindAddress(GM_ADR_BURST, 0));
  // Channels still held from an earlier start are deleted before their pointers are overwritten.
  deleteChannels(d);
  if (g_bulletNode) d->bulletChannel = snmChannelCreate(g_bulletNode);
  if (g_burstNode) d->burstChannel = snmChannelCreate(g_burstNode);
  g_ready = 1;
  return 1;
}

void _bmngTermMap(bmngDATA* d) {
  const int32_t mode = gmGetGameMode();
  if (gmIsNetMode(mode))
    if (gmpADDRESS* self = gmpFindAddress(GM_ADR_BURST, 0)) gmNet().gmnUnregisterMsg(self);
  g_enabled = 0;
  g_ready = 0;
  d->time = -1.0f;
  deleteChannels(d);
  freeEffects(d);
}

// A new shot replaces a running burst, as there is only one set of burst fields.
void _bmngStartBurst(bmngDATA* d, const bmngSHOT* shot) {
  if (!d || !shot) return;
  r3dV u;
  r3dVRandomUnit(&u);
  d->startOffset = {u.x * d->settings.radius, u.y * d->settings.radius, u.z * d->settings.radius};
  // The end mirrors the start, so the line between them runs through the aim point itself.
  d->endOffset = {-d->startOffset.x, -d->startOffset.y, -d->startOffset.z};
  // Matches no bullet, so the next update fires bullet 0.
  d->shotIndex = -1;
  d->time = _bmngBurstTime(d->settings);
  d->origin = shot->origin;
  // Kept as a bare pointer, which is why GM_INSTANCE_GONE has to stop the burst.
  d->target = shot->target;
  if (d->burstChannel) {
    snmChannelSetPosition(d->burstChannel, &d->origin, nullptr, nullptr);
    snmChannelPlay(d->burstChannel, 0);
  }
}

int32_t _bmngCastShot(bmngDATA* d, scnSCENE* scene, const r3dV& offset, visHIT* hit) {
  if (!d->target || !scene) return 0;
  r3dV p, h;
  r3dMGetPos(&d->target->placement, &p);
  r3dMGetZAxis(&d->target->placement, &h);
  // The lead runs along the car's heading and grows with its speed: speed 20 and offset 0.4 aim 4
  // ahead.
  const float lead = carGetSpeed(d->target, nullptr) * d->settings.offset * 0.5f;
  const r3dV aim{p.x + h.x * lead + offset.x, p.y + h.y * lead + offset.y, p.z + h.z * lead + offset.z};
  r3dV dir{aim.x - d->origin.x, aim.y - d->origin.y, aim.z - d->origin.z};
  const float distance = r3dVLength(&dir);
  // Written as a negated test so that a NaN distance is refused along with a zero one, before the
  // division below.
  if (!(distance >= kTiny)) return 0;
  r3dVScaleSelf(&dir, 1.0f / distance);
  // The ray reaches past the aim to find the level behind the car: a distance of 20 gives 30,
  // while 4 gets the minimum of 10.
  const float length = std::fmax(kRayFactor * distance, kMinRay);
  return visCastRay(scene, &d->origin, &dir, length, nullptr, nullptr, 0, kRayFlags, hit) ? 1 : 0;
}

void _bmngUpdate(bmngDATA* d, scnSCENE* scene, float dt) {
  if (d->time < 0.0f) {
    d->shotIndex = -1;
    return;
  }
  const bmngSETTINGS& s = d->settings;
  const float elapsed = _bmngBurstTime(s) - d->time;
  // With 3 bullets 0.1 s apart, 0.15 s elapsed gives bullet 1. A call casts at most one bullet, so
  // a step longer than the spacing can pass over some.
  int32_t k = static_cast<int32_t>(elapsed / s.timeShoot);
  if (k > s.shoots - 1) k = s.shoots - 1;
  if (k < 0) k = 0;
  // Divided by the count, so 4 bullets sit at 0, 0.25, 0.5 and 0.75 of the way from start to end.
  const float f = static_cast<float>(k) / static_cast<float>(s.shoots);
  const r3dV offset{(1.0f - f) * d->startOffset.x + f * d->endOffset.x,
                    (1.0f - f) * d->startOffset.y + f * d->endOffset.y,
                    (1.0f - f) * d->startOffset.z + f * d->endOffset.z};
  visHIT hit{};
  if (k != d->shotIndex) {
    // Noted before the cast, so a bullet that meets nothing is not tried again in the next frame.
    d->shotIndex = k;
    if (_bmngCastShot(d, scene, offset, &hit)) {
      bmngNET_BURST rec{};
      rec.point = hit.point;
      // cdtGetHitNormal takes the collision module's own record, hence the copy; if it finds no
      // normal, straight up is used.
      cdtRESULT asHit{};
      asHit.object = hit.object;
      asHit.index = hit.index;
      asHit.face = hit.face;
      asHit.point = hit.point;
      asHit.dist = hit.dist;
      asHit.flags = hit.flags;
      if (!cdtGetHitNormal(scene, &asHit, nullptr, &rec.normal)) rec.normal = {0.0f, 1.0f, 0.0f};
      // Only bullet 0 asks for the sound to start; later hits just move the channel.
      rec.sound = k == 0 ? 1 : 0;
      // The car travels as its address number, since a pointer means nothing on another machine.
      rec.car = d->target->address ? static_cast<int32_t>(d->target->address->number) : 0;
      // The ray saw only the static level, so the car is tested separately on the way from the
      // origin to the hit point.
      if (carCAR_DATA* car = carOf(d->target)) rec.carHit = carBulletHitTest(car, &d->origin, &hit.point, nullptr);
      rec.pushFrom = d->origin;
      if (gmIsNetHost()) {
        uint8_t bytes[BMNG_NET_BURST_SIZE];
        bmngEncodeBurst(&rec, bytes);
        // A record that pushes a car is sent guaranteed; one that only leaves marks may be lost.
        gmNet().gmnSend(-1, GM_NET_ID_BURST, bytes, BMNG_NET_BURST_SIZE, rec.carHit ? kNetSendSure : kNetSend);
      }
      // Neither send mode loops back, so the host applies its own record here, as does a game
      // without a network.
      _bmngApplyNetMsg(d, &rec);
    }
  }
  // The last bullet is due when the time runs out: a step that would jump
  // past it stops at 0, so the next frame still fires it.
  const float next = d->time - dt;
  d->time = next < 0.0f && d->time > 0.0f && d->shotIndex < s.shoots - 1 ? 0.0f : next;
}

void _bmngApplyNetMsg(bmngDATA* d, const bmngNET_BURST* rec) {
  if (!d || !rec) return;
  if (g_effects) {
    restart(idleEmitter(d->explode), rec->point);
    restart(idleEmitter(d->dust), rec->point);
    // Seen from the side the normal points to, a hair above the surface.
    const r3dV facing{-rec->normal.x, -rec->normal.y, -rec->normal.z};
    const r3dV at{rec->point.x + rec->normal.x * BMNG_DECAL_LIFT, rec->point.y + rec->normal.y * BMNG_DECAL_LIFT,
                  rec->point.z + rec->normal.z * BMNG_DECAL_LIFT};
    flareAddShine(&at, &facing, kDecalHalf, nullptr, kDecalAlpha, d->footprint, nullptr, kDecalLife, 0.0f,
                  kDecalFadeOut, nullptr);
  }
  if (rec->carHit) {
    // The number is looked up afresh, and one that leads to no car is reported. A car of kind
    // carKIND_REMOTE is found but not pushed here.
    gmpADDRESS* a = gmpFindAddress(CAR_CLASS_ID, rec->car);
    carCAR_DATA* car = a && a->userData ? carOf(reinterpret_cast<scnINSTANCE*>(a->userData)) : nullptr;
    if (!car) vekError(BMNG_CAR_ERROR, static_cast<int>(rec->car));
    else if (car->kind != carKIND_REMOTE) carBulletHit(car, &rec->pushFrom);
  }
  if (d->bulletChannel) {
    snmChannelSetPosition(d->bulletChannel, &rec->point, nullptr, nullptr);
    if (rec->sound) snmChannelPlay(d->bulletChannel, 0);
  }
}

void _bmngSetEnabled(int32_t enabled) { g_enabled = enabled; }
int32_t _bmngIsReady() { return g_ready; }
int32_t _bmngHasEffects() { return g_effects; }

// ---- public functions ------------------------------------------------------

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kBurstQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t bmngHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  bmngDATA* d = dataOf(userData);
  switch (message) {
    case GMP_CREATE: {
      if (!self) return 0;
      gmpSetQuietMessages(bmngHandlerCB, kBurstQuiet, static_cast<int32_t>(std::size(kBurstQuiet)));
      d = static_cast<bmngDATA*>(vekCalloc(1, sizeof(bmngDATA)));
      if (!d) return 0;
      d->time = -1.0f;
      d->shotIndex = -1;
      // The burst settings are read at creation, while the dust and spark sections are read again
      // by each _bmngInitMap that makes effects.
      _bmngReadSettings(&d->settings);
      self->userData = reinterpret_cast<vekPtrInt>(d);
      return 1;
    }
    case GMP_DESTROY:
      if (d) {
        deleteChannels(d);
        freeEffects(d);
        vekFree(d);
      }
      // Cleared so that later messages find no data, which the other cases check for.
      if (self) self->userData = 0;
      return 1;
    case GMP_TIMER:
      // A client does not run the countdown; it waits for the host's records.
      if (d && !gmpIsGMPIdle() && !gmIsNetClient()) _bmngUpdate(d, gmGetScene(), gmpElapsedTime);
      return 1;
    case GMP_INIT_APP:
      if (modOBJECT* root = modGetDBRoot()) {
        g_burstNode = modFindName(root, BRMN_CHANNEL_BURST, MOD_SNDCHANNEL, 0);
        g_bulletNode = modFindName(root, BRMN_CHANNEL_BULLET, MOD_SNDCHANNEL, 0);
      }
      return 1;
    case GMP_TERM_APP: g_burstNode = g_bulletNode = nullptr; return 1;
    // Only the burst stops here, before its target can go stale; channels and emitters stay until
    // GMP_TERM.
    case GMP_TERM_MAP:
    case GM_INSTANCE_GONE:
    case GM_RACE_RESTART:
      if (d) d->time = -1.0f;
      return 1;
    case GMP_INIT: return d ? _bmngInitMap(d) : 0;
    case GMP_TERM:
      if (d) _bmngTermMap(d);
      return 1;
    case GM_BURST_SHOT:
      if (d && !gmpIsGMPIdle() && g_ready) _bmngStartBurst(d, GM_BURST_SHOT.read(param));
      return 1;
    case GM_NET_BURST: {
      const gmnRECV_REC* rec = GM_NET_BURST.read(param);
      // Only a client listens, as the host has already applied the hit itself.
      if (!d || !rec || !gmIsNetClient()) return 1;
      scnSCENE* scene = gmGetScene();
      // Without a scene grid the box is null, and bmngDecodeBurst then refuses the message.
      const BBOX* box = scene && scene->grid ? &scene->grid->cells.box : nullptr;
      bmngNET_BURST burst;
      if (bmngDecodeBurst(rec->payload, rec->size, gmNet().gmnPlayerIsHost(rec->player), box, &burst))
        _bmngApplyNetMsg(d, &burst);
      return 1;
    }
    case GMP_TIMER_CLASS:
    case GMP_RENDER:
    case GMP_INIT_MAP: return 1;
    default: return 0;
  }
}

void bmngEnable() { g_enabled = 1; }

void* bmngMakeSmokeEmitter(scnINSTANCE* car) {
  int32_t video = 0;
  if (!car || (videoBurst(&video) && video == 0)) return nullptr;
  // The whole table is walked to clear dead entries, and the first free slot is taken; with none
  // free the car gets no smoke.
  bmngEMITTER* slot = nullptr;
  for (bmngEMITTER& ref : g_smoke)
    if (!alive(ref)) {
      ref = bmngEMITTER{};
      if (!slot) slot = &ref;
    }
  if (!slot) return nullptr;
  bmngPUFF smoke;
  _bmngReadPuff(BRMN_SECTION_SMOKE, 0, &smoke);
  // A failed emitter leaves the slot blank and goes back to the caller as null.
  partEMITTER* e = makeEmitter(smoke, 0, kSmokePool, car);
  *slot = refOf(e);
  return e;
}

// The caller's pointer may outlive its emitter, so it is looked up through smokeOf and a dead one
// is ignored.
void bmngStartSmoke(void* emitter) {
  if (partEMITTER* e = smokeOf(emitter)) e->emissionLeft = e->emissionTime;
}

void bmngStopSmoke(void* emitter) {
  if (partEMITTER* e = smokeOf(emitter)) e->emissionLeft = -1.0f;
}

void bmngEncodeBurst(const bmngNET_BURST* burst, uint8_t out[BMNG_NET_BURST_SIZE]) {
  if (!burst || !out) return;
  // This order is the wire format: bmngDecodeBurst picks the words by position, so the two have to
  // change together.
  const uint32_t w[kWords] = {floatWord(burst->point.x),           floatWord(burst->point.y),
                              floatWord(burst->point.z),           floatWord(burst->normal.x),
                              floatWord(burst->normal.y),          floatWord(burst->normal.z),
                              static_cast<uint32_t>(burst->sound), static_cast<uint32_t>(burst->carHit),
                              static_cast<uint32_t>(burst->car),   floatWord(burst->pushFrom.x),
                              floatWord(burst->pushFrom.y),        floatWord(burst->pushFrom.z)};
  for (int32_t i = 0; i < kWords; ++i) putWord(out + 4 * i, w[i]);
}

// The result is written only after the last check, so a refused message leaves *out untouched.
int32_t bmngDecodeBurst(const uint8_t* data, int32_t size, int32_t fromHost, const BBOX* level,
                        bmngNET_BURST* out) {
  if (!data || size != BMNG_NET_BURST_SIZE || !fromHost || !level || !out) return 0;
  uint32_t w[kWords];
  for (int32_t i = 0; i < kWords; ++i) w[i] = getWord(data + 4 * i);
  bmngNET_BURST b{};
  b.point = {wordFloat(w[0]), wordFloat(w[1]), wordFloat(w[2])};
  b.normal = {wordFloat(w[3]), wordFloat(w[4]), wordFloat(w[5])};
  b.sound = static_cast<int32_t>(w[6]);
  b.carHit = static_cast<int32_t>(w[7]);
  b.car = static_cast<int32_t>(w[8]);
  b.pushFrom = {wordFloat(w[9]), wordFloat(w[10]), wordFloat(w[11])};
  // A NaN or an infinity would otherwise carry on into the effects' positions and the car's push.
  for (float f : {b.point.x, b.point.y, b.point.z, b.normal.x, b.normal.y, b.normal.z, b.pushFrom.x, b.pushFrom.y,
                  b.pushFrom.z})
    if (!std::isfinite(f)) return 0;
  // The car number has no upper limit here; one that fits no car is caught by the lookup in
  // _bmngApplyNetMsg.
  if ((b.sound != 0 && b.sound != 1) || (b.carHit != 0 && b.carHit != 1) || b.car < 0) return 0;
  if (!inside(*level, b.point) || !inside(*level, b.pushFrom)) return 0;
  *out = b;
  return 1;
}

void bmngInstall() {
  gmSetClassProc(GM_ADR_BURST, bmngHandlerCB);
  // Starts from empty values, so apart from the version only the three smoke functions are filled
  // in.
  gmWORLDSERVICES services{};
  services.version = GM_WORLD_VERSION;
  services.bmngMakeSmokeEmitter = bmngMakeSmokeEmitter;
  services.bmngStartSmoke = bmngStartSmoke;
  services.bmngStopSmoke = bmngStopSmoke;
  gmInstallWorld(&services);
}
