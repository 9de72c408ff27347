// The wake and the water trace of the local players' cars: textured quads
// lying on the water, one per wheel and one for the body's band (the wake),
// and one trailing each rear wheel and the body (the trace, whose texture
// scrolls with the speed and whose width breathes). Both are drawn over the
// water with their alpha pictures.
// Depends on the effects manager (settings reader, water contacts), the
// car's physics (wheel directions, the body's point velocity), the tyre
// factor, the texture manager and the renderer's world polygons.
#include "cars/car_local.h"
#include "cars/car_water.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/txm/txm.h"
#include "game/gm.h"

#include <cmath>
#include <string>
#include <utility>

// ---- state -----------------------------------------------------------------

namespace {

// Serves as the zero limit for a wake's reach, for the height of its projection axis and for
// travel along the car's Z axis.
constexpr float kTiny = 1e-6f;
// Wake: full alpha while the point lies this share of its reach from the surface.
constexpr float kWakeFull = 0.3f;
constexpr float kBandRepeat = 4.0f;  // texture repeats of the body band
constexpr float kWakeScroll = 5.0f;  // v per second of a texture step
// Offsets wrap by a whole number of texture repeats, so a repeating texture shows no jump when
// they do.
constexpr float kWrap = 100.0f;
// Trace: slower than this (km/h) the trace is off; its length grows with speed.
constexpr float kTraceSpeed = 1.0f;
// The length factor is 0.25 + 0.025 x speed, capped at 1: 10 km/h gives 0.5, and from 30 km/h on
// the trace has its full length.
constexpr float kLengthBase = 0.25f, kLengthPerKmh = 0.025f;
constexpr float kWheelLift = 0.01f, kBodyLift = 0.05f;
// The two texture widths change at different rates, so they drift against each other instead of
// pulsing together.
constexpr float kWidth1Rate = 0.75f, kWidth2Rate = 1.25f;
// Transparent, alpha-blended, with the alpha picture as second texture.
constexpr uint32_t kWaterMaterial = RENDM_TRANSPARENT | RENDM_ALPHA | RENDM_BLEND;
// Corner order around a quad: (0,0), (1,0), (1,1), (0,1). The trace also takes its base texture's
// u from kMaskU.
constexpr float kMaskU[4] = {0, 1, 1, 0}, kMaskV[4] = {0, 0, 1, 1};

struct Key {
  const char* key;
  float divisor;
};

// ---- internal functions ----------------------------------------------------

r3dV add(const r3dV& a, const r3dV& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
r3dV mul(const r3dV& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float length(const r3dV& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

float wakeParam(const char* key, float divisor) {
  return carSFXGetScaledParam(1, CAR_WAKE_SECTION, key, 1, divisor);
}
float traceParam(const char* key, float divisor) {
  return carSFXGetScaledParam(1, CAR_WTRACE_SECTION, key, 1, divisor);
}

// Off only when the setting is read and is zero; if the read fails, the effects stay on. The
// creators ask this, so a block that already exists isn't affected by a later change.
bool waterEffectsOff() {
  static vekCFGKEPT kept{};  // read every frame
  int32_t on = 1;
  return vekCfgGetIntKept(&kept, VEKCFG_APP, "Video", CAR_WATER_SWITCH, &on) && !on;
}

// Either texture can come back null, and the creators check both.
txmTEXTURE* findWithAlpha(const char* name, txmTEXTURE** alpha) {
  *alpha = txmFind((std::string(name) + CAR_WATER_ALPHA_SUFFIX).c_str());
  return txmFind(name);
}

// Clamps to 0..255 before the cast and drops the fraction: 127.5 becomes 0x7FFFFFFF. The colour
// channels stay full, so only the alpha varies.
uint32_t white(float alpha) {
  const float a = alpha < 0.0f ? 0.0f : (alpha > 255.0f ? 255.0f : alpha);
  return uint32_t(a) << 24 | 0x00FFFFFFu;
}

void setVertex(rendWVERTEX* v, const r3dV& p, uint32_t color, float u, float tv, int32_t k) {
  *v = rendWVERTEX{};
  v->x = p.x;
  v->y = p.y;
  v->z = p.z;
  v->color = color;
  v->u = u;
  v->v = tv;
  // The second coordinate pair stretches the alpha picture once over the quad, whatever u and v
  // do. The base texture can therefore scroll or repeat while the faded edges stay in place.
  v->extra[0] = kMaskU[k];
  v->extra[1] = kMaskV[k];
}

void drawQuad(gmCAMERA* camera, const rendWVERTEX* quad, txmTEXTURE* texture, txmTEXTURE* alpha) {
  rendMATERIAL m{};
  m.flags = kWaterMaterial;
  // Without an alpha picture only the base texture counts, and the null second slot lies beyond
  // the count.
  m.textureCount = alpha ? 2 : 1;
  m.textures[0] = texture;
  m.roles[0] = TXM_ROLE_BASE;
  m.textures[1] = alpha;
  m.roles[1] = TXM_ROLE_ALPHA;
  rendRenderPoly(&camera->camera, 4, quad, 0, &m);
}

// The entries the wake runs over: wheels 0..3 (and 4, 5), then the band.
int32_t wakeEntries(const carCAR_DATA* car, int32_t* entries) {
  const int32_t n = car->wheelCount < CAR_SFX_MAX_WHEELS ? car->wheelCount : CAR_SFX_MAX_WHEELS;
  int32_t count = 0;
  for (int32_t i = 0; i < n && i < (n > 4 ? 6 : 4); i++) entries[count++] = i;
  // Entry n is the body, which only the trace uses, and n + 1 is the band. With four wheels the
  // wake runs over 0, 1, 2, 3, 5 and the trace over 4, 2, 3.
  entries[count++] = n + 1;
  return count;
}

// The trace's entries in drawing order: the body, then the rear wheels.
int32_t traceEntries(const carCAR_DATA* car, int32_t* entries) {
  const int32_t n = car->wheelCount < CAR_SFX_MAX_WHEELS ? car->wheelCount : CAR_SFX_MAX_WHEELS;
  int32_t count = 0;
  entries[count++] = n;
  // Wheels 2 and 3 count as the rear ones; a car with two wheels or fewer gets the body's trace
  // alone.
  for (int32_t i = 2; i < 4 && i < n; i++) entries[count++] = i;
  return count;
}

// Null when the car has no effects record or no block. The step and draw functions then do
// nothing, which is how a switched-off effect stays silent.
carWAKE* wakeOf(const carCAR_DATA* car) { return car && car->sfx ? car->sfx->wake : nullptr; }
carWTRACE* traceOf(const carCAR_DATA* car) { return car && car->sfx ? car->sfx->waterTrace : nullptr; }

}  // namespace

// ---- public functions of the module ----------------------------------------

int32_t carWakeEntry(carWAKE_REC* rec, const carWAKE_CFG* cfg, const carWAKE_INPUT* in, float dt) {
  const float v = std::fabs(in->depth), r = in->reach;
  const int32_t flag = in->inWater && v < r ? 1 : 0;
  // Tests the flag of the previous step, before it is overwritten, so a wake entering the water
  // starts with a fresh offset and timer.
  if (!rec->inWater) {
    rec->vOffset = 0.0f;
    rec->timer = 0.0f;
  }
  rec->inWater = flag;
  if (!flag) return 0;
  float f = 0.0f;
  // The band fades evenly from the surface to its reach. A wheel holds full alpha over the first
  // 30 percent: with reach 1 and depth 0.65, the band gets 0.35 and a wheel 1 - 0.35 / 0.7 = 0.5.
  if (in->band) {
    f = r < kTiny || v > r ? 0.0f : 1.0f - v / r;
  } else {
    f = v < kWakeFull * r ? 1.0f : (v > r ? 0.0f : 1.0f - (v - kWakeFull * r) / ((1.0f - kWakeFull) * r));
  }
  r3dV lateral;
  r3dVCross(&in->d, &in->normal, &lateral);
  r3dVNormalize(&lateral);
  // A projection axis without height (a car on its side) cannot reach the
  // surface: the entry waits for a later frame.
  if (std::fabs(in->y.y) < kTiny) {
    rec->inWater = 0;
    return 0;
  }
  // Solves point.y + m x y.y = surfaceHeight. A tilted axis needs a longer move: from 1.2 down to
  // 1.0 with y.y = 0.5, m is -0.4, and with a unit axis and a reach of 0.3 the entry is dropped
  // below.
  const float m = (in->surfaceHeight - in->point.y) / in->y.y;
  const r3dV move = mul(in->y, m);
  if (length(move) > r) {
    rec->inWater = 0;
    return 0;
  }
  const r3dV centre = add(add(in->point, move), mul(in->normal, cfg->normalOffset));
  const r3dV dl = mul(in->d, in->halfLength), lw = mul(lateral, in->halfWidth);
  // The corners run around the quad in order, the two at the front first, matching the order of
  // us, vs and the mask coordinates.
  const r3dV corners[4] = {add(dl, lw), add(dl, mul(lw, -1.0f)), add(mul(dl, -1.0f), mul(lw, -1.0f)),
                           add(mul(dl, -1.0f), lw)};
  const float s = in->band ? kBandRepeat : 1.0f, o = rec->vOffset;
  const float us[4] = {0.0f, s, s, 0.0f}, vs[4] = {o, o, s + o, s + o};
  const uint32_t color = white(std::trunc(cfg->alpha * f));
  for (int32_t k = 0; k < 4; k++) setVertex(&rec->quad[k], add(centre, corners[k]), color, us[k], vs[k], k);
  rec->timer += dt;
  // The offset moves only on frames where the timer passes animDelay, and fmod with the correction
  // below keeps it within 0..100 as it counts down.
  if (rec->timer > cfg->animDelay) {
    rec->timer = 0.0f;
    rec->vOffset = std::fmod(rec->vOffset - kWakeScroll * dt, kWrap);
    if (rec->vOffset < 0.0f) rec->vOffset += kWrap;
  }
  return 1;
}

// Full within three quarters of the reach, then linear down to the low value. A wheel at depth
// 0.875 with reach 1 gets 1 - 0.9 x 0.125 / 0.25 = 0.55. carWTraceEntry calls this only when the
// depth is inside the reach, so r - g is above zero.
float carWTraceAlpha(float depth, float reach, int32_t body) {
  const float r = reach, g = 0.75f * r, v = std::fabs(depth);
  // Below the surface the body fades out fully, a wheel to 0.4; above it the
  // body to 0.4, a wheel to 0.1.
  float low = 0.0f;
  if (depth <= 0.0f) low = body ? 0.0f : 0.4f;
  else low = body ? 0.4f : 0.1f;
  if (v < g) return 1.0f;
  if (v > r) return low;
  return 1.0f - (1.0f - low) * (v - g) / (r - g);
}

int32_t carWTraceEntry(carWTRACE_REC* rec, const carWTRACE_CFG* cfg, const carWTRACE_INPUT* in, float dt) {
  // Kept before the flag is overwritten, because a trace that was off last step needs its offset,
  // widths and directions set anew.
  const int32_t was = rec->inWater;
  rec->inWater = in->inWater && std::fabs(in->depth) < in->reach && in->speed >= kTraceSpeed ? 1 : 0;
  if (!rec->inWater) return 0;
  rec->forward = in->forward;
  if (!was) {
    rec->vOffset = 0.0f;
    rec->width1 = cfg->duvMin + in->random() * (cfg->duvMax - cfg->duvMin);
    rec->width2 = cfg->duvMin + in->random() * (cfg->duvMax - cfg->duvMin);
    // The widths start out moving in opposite directions, one growing and one shrinking.
    rec->dir1 = 1;
    rec->dir2 = -1;
  }
  const float t = std::fmin(1.0f, kLengthBase + in->speed * kLengthPerKmh);
  const float q = carWTraceAlpha(in->depth, in->reach, in->body);
  const float forwZ = in->body ? cfg->forwZBody : cfg->forwZ, forwX = in->body ? cfg->forwXBody : cfg->forwX;
  const float backZ = in->body ? cfg->backZBody : cfg->backZ, backX = in->body ? cfg->backXBody : cfg->backX;
  // Lead is the end toward the car's +Z and trail the end toward -Z. In reverse the Forw and Back
  // sizes trade ends, so the Forw sizes stay at the end the car is moving toward.
  const float leadZ = in->forward ? forwZ : backZ, leadX = in->forward ? forwX : backX;
  const float trailZ = in->forward ? backZ : forwZ, trailX = in->forward ? backX : forwX;
  const r3dV lead = mul(in->z, t * leadZ), trail = mul(in->z, -t * trailZ);
  r3dV corners[4] = {add(mul(in->x, leadX), lead), add(mul(in->x, -leadX), lead), add(mul(in->x, -trailX), trail),
                     add(mul(in->x, trailX), trail)};
  // Swapping opposite corners turns the quad half round without changing its winding. Corners 0
  // and 1 are then again at the end in the direction of travel, where forwColor belongs.
  if (!in->forward) {
    std::swap(corners[0], corners[2]);
    std::swap(corners[1], corners[3]);
  }
  const float lift = in->body ? kBodyLift : kWheelLift;
  const float o = rec->vOffset;
  // Diagonal corners share a width: 0 and 2 use width1, 1 and 3 use width2. As the two differ, the
  // texture skews and stretches across the quad.
  const float vs[4] = {o - t * rec->width1 / 2, o - t * rec->width2 / 2, o + t * rec->width1 / 2,
                       o + t * rec->width2 / 2};
  const uint32_t forwColor = white(cfg->forwA * q), backColor = white(cfg->backA * q);
  for (int32_t k = 0; k < 4; k++) {
    r3dV p = add(in->point, corners[k]);
    // Every corner is set to the surface height first, so a pitched or rolled car still leaves a
    // flat trace; the lift along the normal then raises it off the water.
    p.y = in->surfaceHeight;
    p = add(p, mul(in->normal, lift));
    setVertex(&rec->quad[k], p, k < 2 ? forwColor : backColor, kMaskU[k], vs[k], k);
  }
  // The curve gives percent, so 50 over a 0.02 s step moves the texture by 0.01. Driving forward
  // lowers the offset and reversing raises it.
  const float a = in->scroll * 0.01f * dt;
  if (in->forward) {
    rec->vOffset -= a;
    if (rec->vOffset < 1.0f) rec->vOffset += kWrap;
  } else {
    rec->vOffset += a;
    if (rec->vOffset > kWrap) rec->vOffset -= kWrap;
  }
  rec->width1 += dt * cfg->duvSpeed * float(rec->dir1) * kWidth1Rate;
  rec->width2 += dt * cfg->duvSpeed * float(rec->dir2) * kWidth2Rate;
  for (auto [w, d] : {std::pair{&rec->width1, &rec->dir1}, std::pair{&rec->width2, &rec->dir2}}) {
    // A width past a limit is mirrored back by its overshoot and turns around: with a maximum of
    // 1, 1.04 becomes 0.96 and then shrinks.
    if (*w > cfg->duvMax) {
      *w = 2.0f * cfg->duvMax - *w;
      *d = -1;
    } else if (*w < cfg->duvMin) {
      *w = 2.0f * cfg->duvMin - *w;
      *d = 1;
    }
  }
  return 1;
}

// ---- public functions of the effects --------------------------------------------

int32_t carWakeCreate(carCAR_DATA* car) {
  // Nothing to create counts as success, so 1 doesn't promise a block; 0 means that memory or a
  // texture was lacking.
  if (!car || !car->sfx || waterEffectsOff()) return 1;
  auto* block = static_cast<carWAKE*>(vekCalloc(1, sizeof(carWAKE)));
  if (!block) return 0;
  carWAKE_CFG& c = block->cfg;
  c.forwZ = wakeParam("ForwZ", 100.0f);
  c.forwX = wakeParam("ForwX", 100.0f);
  c.forwZBody = wakeParam("ForwZBody", 100.0f);
  c.forwXBody = wakeParam("ForwXBody", 100.0f);
  // Keeps the low eight bits of the whole number: 255 stays 255, but 256 becomes 0.
  c.alpha = float(uint8_t(uint32_t(wakeParam("ForwA", 1.0f))));
  c.normalOffset = wakeParam("NormalOffset", 1000.0f);
  c.animDelay = wakeParam("AnimDelay", 100.0f);
  block->texture = findWithAlpha(CAR_WAKE_TEXTURE, &block->alpha);
  if (!block->texture || !block->alpha) {
    // The block isn't attached to the car yet, so it has to be released here.
    vekFree(block);
    return 0;
  }
  car->sfx->wake = block;
  return 1;
}

int32_t carWTraceCreate(carCAR_DATA* car) {
  if (!car || !car->sfx || waterEffectsOff()) return 1;
  auto* block = static_cast<carWTRACE*>(vekCalloc(1, sizeof(carWTRACE)));
  if (!block) return 0;
  // Attached before the textures are looked up, so after a 0 from the lookup the car still owns
  // the block and carWTraceFree releases it.
  car->sfx->waterTrace = block;
  carWTRACE_CFG& c = block->cfg;
  const struct {
    const char* key;
    float divisor;
    float* field;
  } keys[] = {{"ForwZ", 100.0f, &c.forwZ},
              {"BackZ", 100.0f, &c.backZ},
              {"ForwX", 100.0f, &c.forwX},
              {"BackX", 100.0f, &c.backX},
              {"ForwZBody", 100.0f, &c.forwZBody},
              {"BackZBody", 100.0f, &c.backZBody},
              {"ForwXBody", 100.0f, &c.forwXBody},
              {"BackXBody", 100.0f, &c.backXBody},
              {"ForwA", 1.0f, &c.forwA},
              {"BackA", 1.0f, &c.backA},
              {"AnimDUVSpeed", 100.0f, &c.duvSpeed},
              {"AnimDUVMin", 100.0f, &c.duvMin},
              {"AnimDUVMax", 100.0f, &c.duvMax}};
  for (const auto& k : keys) *k.field = traceParam(k.key, k.divisor);
  c.forwA = float(uint8_t(uint32_t(c.forwA)));
  c.backA = float(uint8_t(uint32_t(c.backA)));
  block->texture = findWithAlpha(CAR_WTRACE_TEXTURE, &block->alpha);
  return block->texture && block->alpha ? 1 : 0;
}

void carWakeStep(carCAR_DATA* car, float dt) {
  carWAKE* block = wakeOf(car);
  if (!block || !car->gameObject) return;
  r3dM m;
  carGetCarMatrix(car, &m);
  const r3dV carY = {m.m[4], m.m[5], m.m[6]}, carZ = {m.m[8], m.m[9], m.m[10]};
  const int32_t n = car->wheelCount < CAR_SFX_MAX_WHEELS ? car->wheelCount : CAR_SFX_MAX_WHEELS;
  // An unknown type falls back to 0 to keep the index inside the upgrades array.
  const int32_t type = car->type >= 0 && car->type < CAR_TYPE_COUNT ? car->type : 0;
  const float tire = carTireFactor(car->upgrades[type].tire);
  int32_t entries[CAR_WATER_RECS];
  const int32_t count = wakeEntries(car, entries);
  for (int32_t k = 0; k < count; k++) {
    const int32_t i = entries[k];
    carWAKE_INPUT in{};
    in.inWater = carSFXGetWheelWater(car, i, &in.reach, &in.point, &in.normal, &in.surfaceHeight, &in.depth);
    in.band = i == n + 1 ? 1 : 0;
    if (in.band) {
      in.d = carZ;
      in.y = carY;
      in.halfLength = block->cfg.forwZBody;
      in.halfWidth = block->cfg.forwXBody;
    } else {
      r3dV axle;
      carGetWheelDirs(car, i, &in.d, &axle);
      r3dVCross(&in.d, &axle, &in.y);
      const float v = std::fabs(in.depth);
      // The wheel is treated as a circle of radius reach cut by the surface, and this is the
      // squared share of its half chord. At 0.6 of the reach the length factor is sqrt(1 - 0.36) =
      // 0.8. The clamp below covers depths beyond the reach, which carWakeEntry rejects only
      // later.
      const float k2 = in.reach > 0.0f ? 1.0f - (v / in.reach) * (v / in.reach) : 0.0f;
      in.halfLength = block->cfg.forwZ * std::sqrt(std::fmax(0.0f, k2));
      in.halfWidth = block->cfg.forwX * tire;
    }
    // Records are indexed by contact entry, not by loop position; carWakeDraw finds them through
    // the same list.
    carWakeEntry(&block->recs[i], &block->cfg, &in, dt);
  }
}

void carWTraceStep(carCAR_DATA* car, float dt) {
  // Returning here leaves flags and quads untouched, so carWTraceDraw repeats the last trace.
  if (gmpIsGMPIdle()) return;
  carWTRACE* block = traceOf(car);
  if (!block || !car->gameObject) return;
  r3dM m;
  carGetCarMatrix(car, &m);
  const r3dV carX = {m.m[0], m.m[1], m.m[2]}, carZ = {m.m[8], m.m[9], m.m[10]};
  const float speed = carGetSpeed(car->gameObject, nullptr);
  float scroll = 0.0f;
  // Without the curve scroll stays 0: the trace is still drawn and its widths still change, but
  // its texture doesn't travel.
  if (r3dSpline** curve = gmcFindSpline(CAR_WTRACE_CURVE); curve && *curve) {
    int32_t status = 0;
    scroll = r3dSplEval(*curve, speed, &status);
  }
  const int32_t n = car->wheelCount < CAR_SFX_MAX_WHEELS ? car->wheelCount : CAR_SFX_MAX_WHEELS;
  int32_t entries[CAR_WATER_RECS];
  const int32_t count = traceEntries(car, entries);
  for (int32_t k = 0; k < count; k++) {
    const int32_t i = entries[k];
    carWTRACE_INPUT in{};
    in.inWater = carSFXGetWheelWater(car, i, &in.reach, &in.point, &in.normal, &in.surfaceHeight, &in.depth);
    in.body = i == n ? 1 : 0;
    in.speed = speed;
    r3dV v;
    rbPointVelocity(&car->body, &in.point, &v);
    // Uses the velocity at the contact point, not the car's own, so on a spinning car entries can
    // differ in direction. The small negative limit makes a point at rest count as forward.
    in.forward = v.x * carZ.x + v.y * carZ.y + v.z * carZ.z > -kTiny ? 1 : 0;
    in.x = carX;
    in.z = carZ;
    in.scroll = scroll;
    in.random = carSFXRandom;
    carWTraceEntry(&block->recs[i], &block->cfg, &in, dt);
  }
}

void carWakeDraw(carCAR_DATA* car, gmCAMERA* camera) {
  carWAKE* block = wakeOf(car);
  if (!block || !camera) return;
  int32_t entries[CAR_WATER_RECS];
  const int32_t count = wakeEntries(car, entries);
  for (int32_t k = 0; k < count; k++)
    if (block->recs[entries[k]].inWater)
      drawQuad(camera, block->recs[entries[k]].quad, block->texture, block->alpha);
}

void carWTraceDraw(carCAR_DATA* car, gmCAMERA* camera) {
  carWTRACE* block = traceOf(car);
  // The texture is checked here because a trace block can exist without one after a failed
  // creation.
  if (!block || !camera || !block->texture) return;
  int32_t entries[CAR_WATER_RECS];
  const int32_t count = traceEntries(car, entries);
  for (int32_t k = 0; k < count; k++)
    if (block->recs[entries[k]].inWater)
      drawQuad(camera, block->recs[entries[k]].quad, block->texture, block->alpha);
}

void carWakeFree(carCAR_DATA* car) {
  if (!car || !car->sfx || !car->sfx->wake) return;
  vekFree(car->sfx->wake);
  // Clearing the pointer makes later steps and draws skip the wake and a second free harmless.
  car->sfx->wake = nullptr;
}

void carWTraceFree(carCAR_DATA* car) {
  if (!car || !car->sfx || !car->sfx->waterTrace) return;
  vekFree(car->sfx->waterTrace);
  car->sfx->waterTrace = nullptr;
}
