// Wheel traces: tyre tracks on soft ground. Each of the first four wheels
// keeps a ring of segments; the wheel's contact adds a segment or stretches
// the newest one while the track runs straight, segments age and fade over
// the last quarter of their life, and the strips are drawn as quads lying on
// the ground, multiplied into it.
// Depends on the car records and contacts, the physics world's surface kinds
// and collision scene, the effects' water query and tuning reader, the
// texture manager and the renderer's world polygons.
#include "cars/car_trace.h"

#include "cars/car_local.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"

#include <cmath>
#include <cstdio>

// ---- state -----------------------------------------------------------------

namespace {

// Slower than this (km/h) a wheel leaves nothing.
constexpr float kMinSpeed = 1.0f;
// The track lies this far above the ground along its normal.
constexpr float kGroundLift = 0.01f;
// Half the width of a track of tyre factor 1.
constexpr float kHalfWidth = 0.05f;
// The texture's v wraps back by this much so that it stays precise.
constexpr float kWrapV = 1000.0f;
// Quads farther from the camera than this are not drawn.
constexpr float kDrawReach = 20.0f;
// Each quad of one car's draw lies this much above the one before.
constexpr float kQuadLift = 0.00002f;
// The fade runs over the last quarter of the life.
constexpr float kFadeShare = 0.25f;
// Neutral grey of the multiplying blend: twice the ground times 0.5.
constexpr float kNeutralGrey = 128.0f;
constexpr float kTiny = 1e-6f;
// Two squared lengths this close count as the same length.
constexpr float kSameLength = 0.01f;
// Multiplied into the ground, behind the level's own polygons.
constexpr uint32_t kTraceMaterial = RENDM_TRANSPARENT | RENDM_MULTIPLY | RENDM_BLEND;

// Track intensity by surface kind 0..7.
constexpr float kSurfaceIntensity[] = {0.0f, 0.7f, 1.0f, 0.3f, 0.0f, 0.6f, 0.0f, 0.6f};
// The front wheels leave half as much.
constexpr float kFrontShare = 0.5f;

struct TraceKey {
  const char* key;
  float divisor;
  float carTRACE_CFG::*field;
};
constexpr TraceKey kKeys[] = {{"timeLife", 1.0f, &carTRACE_CFG::timeLife},
                              {"maxLen", 100.0f, &carTRACE_CFG::maxLen},
                              {"scaleCoeff", 100.0f, &carTRACE_CFG::scaleCoeff},
                              {"maxHeight", 1000.0f, &carTRACE_CFG::maxHeight}};

// ---- internal functions ----------------------------------------------------

r3dV sub(const r3dV& a, const r3dV& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const r3dV& a, const r3dV& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
r3dV along(const r3dV& p, const r3dV& d, float s) { return {p.x + d.x * s, p.y + d.y * s, p.z + d.z * s}; }

rendWVERTEX edge(const r3dV& p, float u, float v) {
  rendWVERTEX w{};
  w.x = p.x;
  w.y = p.y;
  w.z = p.z;
  w.u = u;
  w.v = v;
  return w;
}

void writeSegment(carTRACE_SEG* s, const carTRACE_CFG* cfg, const carTRACE_POINT* pt, const carTRACE_SEG* linked) {
  s->life = cfg->timeLife;
  s->intensity = pt->intensity;
  s->position = pt->position;
  s->normal = pt->normal;
  s->side = pt->side;
  s->openEnd = 1;
  s->turn = 0;
  s->forward = pt->forward;
  s->texture = pt->texture;
  if (linked) {
    const r3dV d = sub(pt->position, linked->position);
    s->distance = linked->distance + std::sqrt(dot(d, d));
  } else {
    s->distance = 0.0f;
  }
  float v = cfg->scaleCoeff * s->distance;
  if (v > kWrapV) v -= kWrapV;
  const float half = pt->tireFactor * kHalfWidth;
  s->edgeA = edge(along(pt->position, pt->side, half), 0.0f, v);
  s->edgeB = edge(along(pt->position, pt->side, -half), 1.0f, v);
}

void append(carTRACE* t, const carTRACE_CFG* cfg, const carTRACE_POINT* pt, bool linked) {
  const int32_t before = t->tail;
  if (linked) t->segments[before].openEnd = 0;
  t->tail = carTraceNext(t, t->tail);
  // A full ring gives up its oldest segment.
  if (t->tail == t->head) t->head = carTraceNext(t, t->head);
  writeSegment(&t->segments[t->tail], cfg, pt, linked ? &t->segments[before] : nullptr);
}

bool videoSwitchedOff(const char* key) {
  int32_t v = 1;
  return vekCfgGetInt(VEKCFG_APP, "Video", key, &v) && v == 0;
}

// The camera's player owns the car: viewport n belongs to local player n.
bool ownCar(const carCAR_DATA* car, const gmCAMERA* camera) {
  return camera && car->gameObject && camera->index >= 0 && gmGetPlayerInst(camera->index) == car->gameObject;
}

void stepWheel(carCAR_DATA* car, carTRACES* block, int32_t wheel, float dt) {
  carTRACE* t = &block->traces[wheel];
  carTraceAge(t, dt);
  r3dV velocity;
  if (carGetSpeed(car->gameObject, &velocity) < kMinSpeed) return;
  r3dV dir = velocity;
  r3dVNormalize(&dir);
  const carPHYS_WORLD* world = carGetPhysWorld();
  carCONTACT c;
  const int32_t type = car->type >= 0 && car->type < CAR_TYPE_COUNT ? car->type : 0;
  const int32_t tire = car->upgrades[type].tire;
  float intensity = 0.0f;
  r3dV normal{};
  bool ok = !carSFXGetWheelWater(car, wheel, nullptr, nullptr, nullptr, nullptr, nullptr) &&
            carGetWheelContact(car, &car->body, wheel, CAR_WHEEL_PROBE, &c) &&
            !(c.hit.object && (c.hit.object->flags & SCNF_DISABLED)) && tire >= 0 && tire < CAR_TRACE_TEXTURES;
  if (ok) {
    intensity = carTraceSurfaceIntensity(world->surfaceKind ? world->surfaceKind(&c.hit) : 0);
    if (wheel < 2) intensity *= kFrontShare;
    ok = intensity > 0.0f && cdtGetHitNormal(world->scene, &c.hit, nullptr, &normal);
  }
  if (!ok) {
    t->active = 0;
    return;
  }
  carTRACE_POINT pt{};
  pt.intensity = intensity;
  pt.normal = normal;
  pt.position = along(c.hit.point, normal, kGroundLift);
  r3dVCross(&normal, &dir, &pt.side);
  r3dV z;
  r3dMGetZAxis(&car->gameObject->placement, &z);
  pt.forward = dot(z, dir) > 0.0f ? 1 : 0;
  pt.texture = block->textures[tire];
  pt.tireFactor = carTireFactor(tire);
  const int32_t newStrip = t->active ? 0 : 1;
  t->active = 1;
  const int32_t same = !newStrip && c.hit.object == t->lastObject && c.hit.face == t->lastFace;
  carTraceAddPoint(t, &block->cfg, &pt, newStrip, same);
  t->lastObject = c.hit.object;
  t->lastFace = c.hit.face;
}

}  // namespace

// ---- public functions of the module ----------------------------------------

float carTraceSurfaceIntensity(int32_t kind) {
  constexpr int32_t n = int32_t(sizeof kSurfaceIntensity / sizeof kSurfaceIntensity[0]);
  return kind >= 0 && kind < n ? kSurfaceIntensity[kind] : 0.0f;
}

int32_t carTraceShape(const r3dV& a, const r3dV& b, const r3dV& p, float maxLen, float maxHeight) {
  const r3dV ab = sub(b, a), ap = sub(p, a);
  const float ab2 = dot(ab, ab), ap2 = dot(ap, ap);
  if (ab2 < kTiny) return CAR_TRACE_STRETCH;
  if (ap2 < kTiny || std::fabs(ab2 - ap2) < kSameLength) return CAR_TRACE_SAME;
  if (std::sqrt(ap2) > maxLen) return CAR_TRACE_LONG;
  const float t = dot(ab, ap);
  if (t < ab2) return CAR_TRACE_BACK;
  // B's distance from the line A-P.
  const float offset2 = ab2 - t * t / ap2;
  if (offset2 > maxHeight * maxHeight) return CAR_TRACE_BENT;
  return CAR_TRACE_STRETCH;
}

void carTraceReset(carTRACE* t, int32_t capacity) {
  t->active = 0;
  t->lastObject = nullptr;
  t->lastFace = 0;
  t->capacity = capacity < 1 ? 1 : capacity > CAR_TRACE_SLOTS ? CAR_TRACE_SLOTS : capacity;
  t->head = 0;
  t->tail = -1;
}

int32_t carTraceNext(const carTRACE* t, int32_t i) { return (i + 1) % t->capacity; }

int32_t carTracePrev(const carTRACE* t, int32_t i) {
  if (i == t->head) return -1;
  return (i == 0 ? t->capacity : i) - 1;
}

void carTraceAge(carTRACE* t, float dt) {
  if (t->tail < 0) return;
  for (int32_t i = t->head;; i = carTraceNext(t, i)) {
    carTRACE_SEG& s = t->segments[i];
    if (s.life > 0.0f) s.life -= dt;
    if (s.life < 0.0f && i != t->head) t->head = carTraceNext(t, t->head);
    if (i == t->tail) break;
  }
}

void carTraceAddPoint(carTRACE* t, const carTRACE_CFG* cfg, const carTRACE_POINT* pt, int32_t newStrip,
                      int32_t sameContact) {
  if (t->tail < 0) {
    t->head = t->tail = 0;
    writeSegment(&t->segments[0], cfg, pt, nullptr);
    return;
  }
  if (newStrip) {
    append(t, cfg, pt, false);
    return;
  }
  if (t->segments[t->tail].forward != pt->forward) {
    t->segments[t->tail].turn = 1;
    append(t, cfg, pt, true);
    t->segments[t->tail].turn = 1;
  }
  const int32_t p = carTracePrev(t, t->tail);
  if (p >= 0 && !t->segments[p].openEnd && sameContact && dot(t->segments[p].side, pt->side) >= 0.0f) {
    const carTRACE_SEG& before = t->segments[p];
    switch (
        carTraceShape(before.position, t->segments[t->tail].position, pt->position, cfg->maxLen, cfg->maxHeight)) {
      case CAR_TRACE_SAME: return;
      case CAR_TRACE_STRETCH: writeSegment(&t->segments[t->tail], cfg, pt, &before); return;
      default: append(t, cfg, pt, true); return;
    }
  }
  append(t, cfg, pt, true);
}

float carTraceAlpha(const carTRACE* t, const carTRACE_CFG* cfg, int32_t index, int32_t first) {
  const carTRACE_SEG& s = t->segments[index];
  if (!s.turn && (first || (s.openEnd && index != t->tail))) return 0.0f;
  if (s.life < 0.0f) return 0.0f;
  const float fade = cfg->timeLife * kFadeShare;
  if (s.life > fade) return s.intensity;
  // A life of 0 from the tuning fades to nothing rather than dividing by it.
  return fade > 0.0f ? s.life * s.intensity / fade : 0.0f;
}

void carTraceDrawStrip(carTRACE* t, const carTRACE_CFG* cfg, r3dCamera* camera, float* lift) {
  if (t->tail < 0 || !camera) return;
  const r3dV eye = {camera->matrix.m[12], camera->matrix.m[13], camera->matrix.m[14]};
  int32_t previous = -1;
  for (int32_t i = t->head;; i = carTraceNext(t, i)) {
    carTRACE_SEG& s = t->segments[i];
    const float alpha = carTraceAlpha(t, cfg, i, previous < 0 ? 1 : 0);
    const auto a = static_cast<uint32_t>(alpha * 255.0f) & 0xFFu;
    const auto grey = static_cast<uint32_t>((1.0f - alpha) * kNeutralGrey) & 0xFFu;
    s.edgeA.color = s.edgeB.color = a << 24 | grey * 0x010101u;
    const r3dV d = sub({s.edgeA.x, s.edgeA.y, s.edgeA.z}, eye);
    if (previous >= 0 && dot(d, d) < kDrawReach * kDrawReach) {
      const carTRACE_SEG& p = t->segments[previous];
      rendWVERTEX quad[4] = {p.edgeA, p.edgeB, s.edgeB, s.edgeA};
      *lift += kQuadLift;
      for (rendWVERTEX& v : quad) v.y += *lift;
      rendMATERIAL m{};
      m.flags = kTraceMaterial;
      m.textureCount = p.texture ? 1 : 0;
      m.textures[0] = p.texture;
      rendRenderPoly(camera, 4, quad, 0, &m);
    }
    previous = s.openEnd || s.turn ? -1 : i;
    if (i == t->tail) break;
  }
}

// ---- public functions of the effects --------------------------------------------

int32_t carTraceCreate(carCAR_DATA* car) {
  if (!car || !car->sfx || videoSwitchedOff(CAR_TRACE_SWITCH)) return 1;
  auto* block = static_cast<carTRACES*>(vekCalloc(1, sizeof(carTRACES)));
  if (!block) return 0;
  car->sfx->traces = block;
  const int32_t share = carIsLocalPlayer(car) ? 1 : 2;
  for (int32_t i = 0; i < CAR_TRACE_STRIPS; ++i)
    carTraceReset(&block->traces[i], (i < 2 ? CAR_TRACE_FRONT_SLOTS : CAR_TRACE_REAR_SLOTS) / share);
  for (int32_t i = 0; i < CAR_TRACE_TEXTURES; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, CAR_TRACE_TEXTURE_PATTERN, i + 1);
    block->textures[i] = txmFind(name);
    if (!block->textures[i]) return 0;
  }
  for (const TraceKey& k : kKeys)
    block->cfg.*k.field = carSFXGetScaledParam(1, CAR_TRACE_SECTION, k.key, 1, k.divisor);
  return 1;
}

int32_t carTraceStep(carCAR_DATA* car, float dt) {
  if (gmpIsGMPIdle()) return 0;
  carTRACES* block = car && car->sfx ? car->sfx->traces : nullptr;
  if (!block || !car->gameObject) return 1;
  const int32_t from = carIsLocalPlayer(car) ? 0 : 2;
  for (int32_t w = from; w < CAR_TRACE_WHEELS && w < car->wheelCount; ++w) stepWheel(car, block, w, dt);
  return 1;
}

void carTraceDraw(carCAR_DATA* car, gmCAMERA* camera) {
  carTRACES* block = car && car->sfx ? car->sfx->traces : nullptr;
  if (!block || !camera) return;
  float lift = 0.0f;
  const int32_t from = ownCar(car, camera) ? 0 : 2;
  for (int32_t w = from; w < CAR_TRACE_WHEELS; ++w)
    carTraceDrawStrip(&block->traces[w], &block->cfg, &camera->camera, &lift);
}

void carTraceFree(carCAR_DATA* car) {
  if (!car || !car->sfx || !car->sfx->traces) return;
  vekFree(car->sfx->traces);
  car->sfx->traces = nullptr;
}
