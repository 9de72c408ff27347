// Dust behind the wheels: one particle emitter per dusty wheel whose
// modifier reads the ground under the wheel each step (surface, water, speed
// or wheel spin, the wheel's place on the car) and sets the emission, and
// which makes the car dirtier as it raises dust and cleaner in water.
// Depends on the effects manager (settings reader, water contacts, dirt),
// the physics queries of the car and the particle system.
#include "cars/car_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/part/part.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"

#include <cmath>
#include <cstring>

// ---- types -----------------------------------------------------------------

namespace {

// What one dusty surface raises.
struct DustSurface {
  // Compared with the number that the physics world's surfaceKind returns.
  int32_t kind;
  float intensity;  // rate factor; below 1e-6 no dust
  float red, green, blue, alpha;
  float life, lifeSpread;  // seconds
};

// The emitter's own record (its owner block).
struct DustEmitter {
  // When zero, new particles live half as long.
  int32_t fullQuality;
  scnINSTANCE* object;  // the car; null once it is gone
  int32_t wheel;
  // A particle born without a surface gets almost no lifetime and vanishes.
  const DustSurface* surface;
  r3dV velocity;  // for new particles
};

// A single copy serves the dust of all cars, and making any emitter reads it again.
struct DustConfig {
  float gravityY, dx, dy, twistSpeed;
  float scaleX, scaleXDisp, scaleY, scaleYDisp;
  float growthRear, growthFront;
  float speedAtt;
  float spinThresh, spinScale, spinSpeed;
  float shiftX, zIgnoreRadius;
};

// ---- state -----------------------------------------------------------------

constexpr const char* kSection = "car_dustx";
constexpr int32_t kSurfaceCount = 5;
constexpr const char* kSurfaceSections[kSurfaceCount] = {"surf_default", "surf_sand", "surf_wetsand",
                                                         "surf_dunesand", "surf_gravel"};
// Runs parallel to kSurfaceSections, so the two must keep the same order. Kind 4 has no entry and
// gets the default surface.
constexpr int32_t kSurfaceKinds[kSurfaceCount] = {0, 1, 2, 3, 5};
constexpr int32_t kDuneSand = 3;
constexpr float kCameraReach = 12.0f;    // no dust farther from every camera
constexpr float kCleanRate = 350.0f;     // dirt washed off per second in water
constexpr float kDirtWet = 0.6f;         // dirt per particle on a level with water
constexpr float kDirtDry = 0.1f;         // elsewhere
constexpr float kRateScale = 0.66667f;   // of the curve's rate
constexpr float kLeastSpeed = 0.25f;     // km/h, and particle speed for the speed curve
constexpr float kLifetimePool = 300.0f;  // sizes the pool: 304 particles at rate 1
constexpr float kEmitterLife = CAR_NO_LIMIT;
constexpr float kTiny = 1e-6f;

DustConfig gConfig;
DustSurface gSurfaces[kSurfaceCount];
r3dSpline* gRateCurve = nullptr;
r3dSpline* gSpeedCurve = nullptr;

// ---- internal functions ----------------------------------------------------

float param(int32_t create, const char* section, const char* key, float divisor) {
  return carSFXGetScaledParam(create, section, key, 1, divisor);
}

// The lookup gives a pointer to the curve's pointer. A missing name gives null, which the users of
// both curves check before evaluating.
r3dSpline* findCurve(const char* name) {
  r3dSpline** c = gmcFindSpline(name);
  return c ? *c : nullptr;
}

// An unlisted kind uses the first entry, so the result is not null.
const DustSurface* surfaceOf(int32_t kind) {
  for (const DustSurface& s : gSurfaces)
    if (s.kind == kind) return &s;
  return &gSurfaces[0];
}

DustEmitter* dataOf(partEMITTER* e) { return static_cast<DustEmitter*>(e->ownerBlock); }
bool frontWheel(int32_t wheel) { return wheel == 0 || wheel == 1; }

// Measures straight distance to each existing camera; with no camera at all nothing is in reach.
bool cameraWithin(const r3dV& p, float reach) {
  const int32_t count = gmCameraGetCount();
  for (int32_t i = 0; i < count; i++) {
    gmCAMERA* camera = gmCameraGet(i);
    if (!camera) continue;
    const float* m = camera->camera.matrix.m;
    const float dx = m[12] - p.x, dy = m[13] - p.y, dz = m[14] - p.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < reach) return true;
  }
  return false;
}

bool halfQualityEffects() {
  static vekCFGKEPT kept{};  // read every frame
  int32_t q = 0;
  // A setting that cannot be read counts as full quality; only a value read and different from 2
  // halves the effect.
  return vekCfgGetIntKept(&kept, VEKCFG_APP, "Video", "SFXQual", &q) && q != 2;
}

bool levelHasWater() {
  const carPHYS_WORLD* w = carGetPhysWorld();
  return w && w->levelHasWater && w->levelHasWater();
}

// One step of the emitter: where, how much and which way dust goes.
void dustStep(partEMITTER* e, DustEmitter* d, carCAR_DATA* car, float dt) {
  // Zeroed before any check, so each early return below also stops the dust.
  e->rate = 0.0f;
  const int32_t wheel = d->wheel;
  if (wheel < 0 || wheel >= car->wheelCount) return;
  carCONTACT c;
  if (!carGetWheelContact(car, &car->body, wheel, CAR_WHEEL_PROBE, &c)) return;
  if (carSFXGetWheelWater(car, wheel, nullptr, nullptr, nullptr, nullptr, nullptr)) {
    // Each wheel in water washes on its own: 0.02 s takes off 7 units per wheel, down to zero.
    // This comes before the camera test, so a car gets clean even where nobody sees it, while it
    // gets dirtier only within reach of a camera.
    if (car->sfx) car->sfx->dirt = std::fmax(0.0f, car->sfx->dirt - dt * kCleanRate);
    return;
  }
  const r3dV contact = c.rb.pointA;
  if (!cameraWithin(contact, kCameraReach)) return;
  const carPHYS_WORLD* world = carGetPhysWorld();
  const int32_t kind = world && world->surfaceKind ? world->surfaceKind(&c.hit) : 0;
  d->surface = surfaceOf(kind);
  if (d->surface->intensity < kTiny) return;
  r3dV position = contact;

  r3dM m;
  carGetCarMatrix(car, &m);
  const r3dV zAxis = {m.m[8], m.m[9], m.m[10]};
  float rim = 0.0f;
  const float spin = carGetWheelSpinSlip(car, wheel, &rim, nullptr);
  const bool driving = (carHeld(car, carCTL_FORW) & 1) || (carHeld(car, carCTL_BACK) & 1);
  float speed = 0.0f, factor = 1.0f;
  bool reversed = false;
  // A driven wheel that spins throws dust against the turning of its rim along the car's forward
  // axis: with a rim speed of 10 and spinSpeed 0.5 the particles get 5 backwards. Otherwise dust
  // follows the car's own velocity, and its sign along that axis tells forwards from reversing.
  if (driving && spin > gConfig.spinThresh) {
    const float k = -gConfig.spinSpeed * rim;
    d->velocity = {zAxis.x * k, zAxis.y * k, zAxis.z * k};
    factor = gConfig.spinScale * (halfQualityEffects() ? 0.5f : 1.0f);
    speed = std::fabs(rim);
    reversed = rim < 0.0f;
  } else {
    r3dV v;
    speed = carGetSpeed(car->gameObject, &v);
    d->velocity = v;
    reversed = v.x * zAxis.x + v.y * zAxis.y + v.z * zAxis.z < 0.0f;
  }
  const bool front = frontWheel(wheel);
  // Dune sand dusts from all wheels in both directions. Forwards keeps the full factor, reversed
  // leaves half at the front and a quarter at the rear.
  if (kind == kDuneSand) {
    if (reversed) factor *= front ? 0.5f : 0.25f;
  } else {
    // Forward dust from the rear wheels, reversed from the front ones.
    if (reversed != front) return;
    if (reversed) factor *= 0.5f;
  }
  if (front) {
    carCONTACT other;
    // Moves a front wheel's dust towards the other front wheel by the fraction shiftX: 0.25 puts
    // it a quarter of the way across. 1 - wheel swaps 0 and 1. If the other wheel is in the air,
    // the dust stays at its own contact.
    if (carGetWheelContact(car, &car->body, 1 - wheel, CAR_WHEEL_PROBE, &other)) {
      const r3dV& o = other.rb.pointA;
      position.x += gConfig.shiftX * (o.x - contact.x);
      position.y += gConfig.shiftX * (o.y - contact.y);
      position.z += gConfig.shiftX * (o.z - contact.z);
    }
  }
  e->position = position;
  float rate = 0.0f;
  // Below the least speed or without a curve the rate stays zero, which also adds no dirt further
  // down.
  if (speed > kLeastSpeed && gRateCurve) {
    int32_t status = 0;
    rate = r3dSplEval(gRateCurve, speed, &status) * factor * kRateScale;
  }
  e->red = d->surface->red;
  e->green = d->surface->green;
  e->blue = d->surface->blue;
  e->alpha = d->surface->alpha;
  rate *= d->surface->intensity;
  e->rate = rate;
  if (car->sfx && car->sfx->dirt < CAR_DIRT_MAX) {
    const float k = levelHasWater() ? kDirtWet : kDirtDry;
    // dt * rate is the number of particles asked for in this step. At rate 50 and 0.02 s that is
    // one particle, adding 0.6 dirt on a level with water or 0.1 elsewhere.
    car->sfx->dirt = std::fmin(CAR_DIRT_MAX, car->sfx->dirt + dt * rate * k);
  }
}

int32_t modifierCB(int32_t code, partMODIFIER*, partEMITTER* e, void* arg, float t) {
  DustEmitter* d = e ? dataOf(e) : nullptr;
  if (!d) return 1;
  int32_t answer = 1;
  // Dust is stepped only when the helper hands back a car; otherwise only its answer is passed on.
  // It gets the address of d->object, so it can change the stored car.
  if (carCAR_DATA* car = carSFXEmitterCar(code, e, arg, &d->object, &answer)) dustStep(e, d, car, t);
  return answer;
}

int32_t initCB(int32_t code, partMODIFIER*, partEMITTER* e, void* arg, float) {
  if (code != PART_CB_NEW_PARTICLE || !e) return 1;
  partPARTICLE* p = PART_CB_NEW_PARTICLE.read(arg);
  const DustEmitter* d = dataOf(e);
  if (!d || !d->surface) {
    p->lifetime = kTiny;
    return 1;
  }
  const DustSurface& s = *d->surface;
  // Spreads the lifetime around the mean: with life 2 and spread 0.5 a random value of 0 gives 1.5
  // s and 1 gives 2.5 s.
  p->lifetime = s.life + s.lifeSpread * (2.0f * carSFXRandom() - 1.0f);
  if (!d->fullQuality) p->lifetime *= 0.5f;
  carSFXNewTwist(p, gConfig.twistSpeed);
  const r3dV& v = d->velocity;
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  p->velocity = {0, 0, 0};
  if (len >= kLeastSpeed && gSpeedCurve) {
    int32_t status = 0;
    // The curve gives a percentage of the source velocity, so 40 lets a particle start with 0.4 of
    // it. Slow sources leave their dust standing.
    const float k = r3dSplEval(gSpeedCurve, len, &status) * 0.01f;
    p->velocity = {v.x * k, v.y * k, v.z * k};
  }
  return 1;
}

int emitCB(partEMITTER* e, float dt) {
  if (e->rate < kTiny) {
    e->emitted = 0;
    return 1;
  }
  // The fraction left over is carried on, so low rates still emit. Rate 30 at 0.02 s wants 0.6 and
  // emits none, then wants 1.2, emits one and keeps 0.2.
  const float want = e->rate * dt + e->remainder;
  int32_t n = int32_t(want);
  e->remainder = want - float(n);
  if (e->emissionLeft < 0.0f) n = 0;
  const r3dV from = e->secondPosition;
  const r3dV path = {e->position.x - from.x, e->position.y - from.y, e->position.z - from.z};
  // Without movement all particles would lie on the same spot, so one is enough.
  if (n > 0 && std::sqrt(path.x * path.x + path.y * path.y + path.z * path.z) < kTiny) n = 1;
  // Limits a burst to the pool's size. The surplus is dropped, since the remainder was worked out
  // before.
  if (n > e->capacity) n = e->capacity;
  e->emitted = n;
  for (int32_t k = 0; k < n; k++) {
    partPARTICLE tpl{};
    // Spaces the particles evenly from secondPosition towards position, so a fast car leaves a
    // trail and not separate clumps. The end point itself is left out: four particles sit at 0,
    // 0.25, 0.5 and 0.75.
    const float f = float(k) / float(n);
    tpl.position = {from.x + path.x * f, from.y + path.y * f, from.z + path.z * f};
    if (!partEmit(e, &tpl)) return 0;
  }
  return 1;
}

int particleCB(partEMITTER*, partPARTICLE* p, float* t) {
  return carSFXParticleStep(p, *t, gConfig.speedAtt, gConfig.gravityY);
}

void sizeCB(partEMITTER* e, partPARTICLE* p, float* w, float* h, uint32_t*) {
  const DustEmitter* d = dataOf(e);
  const float growth = d && frontWheel(d->wheel) ? gConfig.growthFront : gConfig.growthRear;
  // life counts down from lifetime, so the difference is the age. Particles grow during their
  // first second and then keep their size: with a growth of 3 the scale is 2 after half a second.
  const float age = p->lifetime - p->life;
  const float k = age < 0.0f ? 1.0f : (age > 1.0f ? growth : 1.0f + age * (growth - 1.0f));
  *w *= k;
  *h *= k;
}

// The own player's camera, and any camera right by the particle, draw the
// dust in front of the scene so that it never hides behind the car.
void depthCB(r3dCamera* camera, partPARTICLE* p) {
  const DustEmitter* d = p->emitter ? dataOf(p->emitter) : nullptr;
  bool front = false;
  if (d && d->object)
    for (int32_t i = 0; i < 2 && !front; i++) {
      // Player i looks through camera i, so the dust of a player's own car comes to the front only
      // in that player's view.
      gmCAMERA* own = gmGetPlayerInst(i) == d->object ? gmCameraGet(i) : nullptr;
      front = own && &own->camera == camera;
    }
  if (!front && camera) {
    const float* m = camera->matrix.m;
    const float dx = m[12] - p->position.x, dy = m[13] - p->position.y, dz = m[14] - p->position.z;
    front = std::sqrt(dx * dx + dy * dy + dz * dz) < gConfig.zIgnoreRadius;
  }
  // Set or cleared on each call, because the same particle may be drawn by several cameras and the
  // flag of one must not carry over to the next.
  if (front) p->flags |= PARTP_FRONT_END;
  else p->flags &= ~PARTP_FRONT_END;
}

// Fills the shared settings and surface table, looks up both curves and writes the particle half
// sizes into the emitter description. As gConfig is shared, emitters already running use the new
// values too.
void readConfig(partEMITTER* d, int32_t create) {
  DustConfig& c = gConfig;
  c.gravityY = param(create, kSection, "GravityY", -100.0f);
  c.dx = param(create, kSection, "DX", 10.0f);
  c.dy = param(create, kSection, "DY", 10.0f);
  c.twistSpeed = param(create, kSection, "TwistSpeed", 100.0f);
  c.scaleX = param(create, kSection, "ScaleX", 100.0f);
  c.scaleXDisp = param(create, kSection, "ScaleXDisp", 100.0f);
  c.scaleY = param(create, kSection, "ScaleY", 100.0f);
  c.scaleYDisp = param(create, kSection, "ScaleYDisp", 100.0f);
  c.growthRear = param(create, kSection, "DynamicScale", 10.0f);
  c.growthFront = param(create, kSection, "DynamicScaleForw", 10.0f);
  c.speedAtt = param(create, kSection, "SpeedAtt", 100.0f);
  c.spinThresh = param(create, kSection, "WheelSpinThresh", 100.0f);
  c.spinScale = param(create, kSection, "WheelSpinScale", 100.0f);
  c.spinSpeed = param(create, kSection, "WheelSpinSpeed", 100.0f);
  c.shiftX = param(create, kSection, "ShiftX", 100.0f);
  c.zIgnoreRadius = param(create, kSection, "ZIgnoreRad", 10.0f);
  for (int32_t i = 0; i < kSurfaceCount; i++) {
    const char* s = kSurfaceSections[i];
    gSurfaces[i] = {kSurfaceKinds[i],
                    param(create, s, "DustX_IntScale", 100.0f),
                    param(create, s, "DustX_ColorR", 1.0f),
                    param(create, s, "DustX_ColorG", 1.0f),
                    param(create, s, "DustX_ColorB", 1.0f),
                    param(create, s, "DustX_ColorA", 1.0f),
                    param(create, s, "DustX_TimeLife", 100.0f),
                    param(create, s, "DustX_TimeLifeDisp", 100.0f)};
  }
  gRateCurve = findCurve(CAR_DUST_RATE_CURVE);
  gSpeedCurve = findCurve(CAR_DUST_SPEED_CURVE);
  d->halfWidth[0] = d->halfWidth[1] = c.dx;
  d->halfHeight[0] = d->halfHeight[1] = c.dy;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t carDustCreate(carCAR_DATA* car, int32_t fullQuality, int32_t wheel) {
  // Dust that is switched off, or whose setting is missing, counts as success; 0 means that an
  // emitter was wanted but could not be made.
  int32_t on = 0;
  if (!vekCfgGetInt(VEKCFG_APP, "Video", "VIDEO_DustEff", &on) || !on) return 1;
  return carDustMake(car, fullQuality, wheel) ? 1 : 0;
}

// Gives the emitter its own record, starting on the default surface so that particles born before
// the first step have one. From then on modifierCB sets rate and position, emitCB releases
// particles and initCB gives them life and velocity. Returns null on failure.
partEMITTER* carDustMake(carCAR_DATA* car, int32_t fullQuality, int32_t wheel) {
  auto* data = static_cast<DustEmitter*>(vekCalloc(1, sizeof(DustEmitter)));
  if (!data) return nullptr;
  *data = DustEmitter{fullQuality, car->gameObject, wheel, &gSurfaces[0], {0, 0, 0}};
  partEMITTER d{};
  // The pool is sized for this rate; dustStep replaces it on each step.
  d.rate = 1.0f;
  d.emissionTime = kEmitterLife;
  d.texture = txmFind(CAR_SFX_DUST_TEXTURE);
  d.cameraFilter = -1;
  d.alpha = 255.0f;
  d.emitCB = emitCB;
  d.updateCB = particleCB;
  d.drawCB = sizeCB;
  d.preDrawCB = depthCB;
  d.ownerBlock = data;
  // Must come before the emitter is created, since it puts the sizes into the description, and
  // before partCreateInitSize, which uses the scales read here.
  readConfig(&d, 1);
  if (car->gameObject) r3dMGetPos(&car->gameObject->placement, &d.position);
  partEMITTER* e = carSFXCreateEmitter(&d, kLifetimePool, int32_t(sizeof(float)));
  if (!e) return nullptr;
  const DustConfig& c = gConfig;
  partCreateInitSize(e, c.scaleX, c.scaleXDisp, c.scaleY, c.scaleYDisp);
  carSFXAddCallbacks(e, initCB, modifierCB);
  return e;
}

const char* const* carDustSections(int32_t* count) {
  *count = kSurfaceCount;
  // The names are static storage, so the caller must not free them.
  return kSurfaceSections;
}
