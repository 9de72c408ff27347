// Water spray from the wheels: one particle emitter per wheel whose modifier
// reads the wheel's water contact each step; a wheel in water at speed throws
// spray out of the car, the more the wider its wet chord, half of it as short
// back splashes. Particles feel no gravity: they fly straight, grow and drift
// with the car.
// Depends on the effects manager (settings reader, water contacts, emission
// by rate, the emitter's car), the car's physics and the particle system.
#include "cars/car_local.h"
#include "cars/car_water.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/part/part.h"
#include "game/gm.h"

#include <cmath>
#include <cstring>

// ---- types -----------------------------------------------------------------

namespace {

// The emitter's own record (its owner block).
struct SprayEmitter {
  int32_t fullQuality;
  scnINSTANCE* object;  // the car; null once it is gone
  int32_t wheel;
  r3dV forward;  // the car's Z axis, horizontal
  r3dV up;
  r3dV side;  // out of the car
  float depth;
  float halfChord;  // half the wet width of the wheel
  r3dV velocity;    // the car's, for the drift
};

// A particle's extra bytes.
struct SprayParticle {
  // The position without the jitter. Kept apart from the drawn position so that the random offsets
  // do not add up.
  r3dV base;
  r3dV oscillation;
};

struct SprayConfig {
  float red, green, blue, alpha;
  float dx, dy;
  float life, lifeSpread;
  float shiftX;
  float angle, angleSpread;
  float span;
  float speed, speedSpread;
  float scale, timeScale;
  float oscillation;
  float speedDecay;
};

// ---- state -----------------------------------------------------------------

constexpr float kLeastSpeed = 15.0f;     // km/h: slower, no spray
constexpr float kLifetimePool = 200.0f;  // 203 particles at rate 1
constexpr float kEmitterLife = CAR_NO_LIMIT;
constexpr float kStill = 0.05f;  // horizontal speeds below this stop
constexpr float kShiftCentre = 0.5f;
constexpr float kBackSplashLife = 3.0f;
constexpr float kTwist = 180.0f;
constexpr float kTiny = 1e-6f;
constexpr float kDegrees = 3.14159265f / 180.0f;

// One set of settings for all spray emitters, read again by each carSprayMake; a new reading also
// changes the particles already flying.
SprayConfig gConfig;
r3dSpline* gCurve = nullptr;

// ---- internal functions ----------------------------------------------------

float param(const char* key, float divisor) { return carSFXGetScaledParam(1, CAR_SPRAY_SECTION, key, 1, divisor); }

SprayEmitter* dataOf(partEMITTER* e) { return static_cast<SprayEmitter*>(e->ownerBlock); }
// The extra bytes begin at the particle's last word and run past the record.
SprayParticle loadExtra(const partPARTICLE* p) {
  // Copied as bytes because the record declares just its last word here; the room behind it is
  // what carSprayMake asks for when it creates the emitter.
  SprayParticle x;
  std::memcpy(&x, &p->user, sizeof x);
  return x;
}
void storeExtra(partPARTICLE* p, const SprayParticle& x) { std::memcpy(&p->user, &x, sizeof x); }

float signedRandom() { return 2.0f * carSFXRandom() - 1.0f; }

r3dV add(const r3dV& a, const r3dV& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
r3dV mul(const r3dV& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(const r3dV& a, const r3dV& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void sprayStep(partEMITTER* e, SprayEmitter* d, carCAR_DATA* car) {
  // Set first, so each early return below leaves the wheel without spray instead of keeping the
  // last rate.
  e->rate = 0.0f;
  const int32_t w = d->wheel;
  if (w < 0 || w >= car->wheelCount) return;
  float depth = 0.0f, surface = 0.0f;
  r3dV point{};
  if (!carSFXGetWheelWater(car, w, nullptr, &point, nullptr, &surface, &depth)) return;
  const float r = car->wheels[w].radius;
  // Written as a negation so that a depth that is not a number is turned away too.
  if (!(std::fabs(depth) <= r)) return;
  d->depth = depth;
  // Half the chord the water line cuts through the wheel: radius 0.5 and depth 0.3 give 0.4.
  d->halfChord = std::fabs(depth) >= r ? 0.0f : std::sqrt(r * r - depth * depth);
  const float speed = carGetSpeed(car->gameObject, &d->velocity);
  float curve = 0.0f;
  if (gCurve) {
    int32_t status = 0;
    curve = r3dSplEval(gCurve, speed, &status);
  }
  e->rate = carSprayRate(r, depth, speed, gCurve ? 1 : 0, curve);
  r3dM m;
  carGetCarMatrix(car, &m);
  // The height is dropped so that spray stays level when the car pitches. A car standing on end
  // leaves almost no length, and then the vector is not scaled, which avoids a division by zero.
  r3dV f = {m.m[8], 0.0f, m.m[10]};
  const float len = std::sqrt(dot(f, f));
  if (len >= kTiny && len != 1.0f) f = mul(f, 1.0f / len);
  d->forward = f;
  d->up = {0.0f, 1.0f, 0.0f};
  r3dVCross(&d->up, &d->forward, &d->side);
  // Even and odd wheels get opposite sides from the same cross product.
  if (w % 2 == 0) d->side = mul(d->side, -1.0f);
  // Particles start at the height of the water surface, not at the contact point's own height.
  e->position = {point.x, surface, point.z};
}

int32_t modifierCB(int32_t code, partMODIFIER*, partEMITTER* e, void* arg, float) {
  // Without an owner block there is nothing to steer; otherwise sprayStep runs just when
  // carSFXEmitterCar hands back a car.
  SprayEmitter* d = e ? dataOf(e) : nullptr;
  if (!d) return 1;
  int32_t answer = 1;
  if (carCAR_DATA* car = carSFXEmitterCar(code, e, arg, &d->object, &answer)) sprayStep(e, d, car);
  return answer;
}

int32_t initCB(int32_t code, partMODIFIER*, partEMITTER* e, void* arg, float) {
  if (code != PART_CB_NEW_PARTICLE || !e) return 1;
  partPARTICLE* p = PART_CB_NEW_PARTICLE.read(arg);
  const SprayEmitter* d = dataOf(e);
  if (!d) return 1;
  const SprayConfig& c = gConfig;
  p->angle = carSFXRandom() * kTwist;
  // The axes are those of the last sprayStep; copies are taken because a back splash turns them
  // round for this particle alone.
  r3dV forward = d->forward, side = d->side;
  // About half the particles are back splashes: they live a third as long and fly with both axes
  // reversed.
  if (carSFXRandom() < 0.5f) {
    p->lifetime /= kBackSplashLife;
    forward = mul(forward, -1.0f);
    side = mul(side, -1.0f);
  }
  // With a chord of 0 the place along it and the sideways throw would both be 0, leaving no
  // direction to normalize.
  const float chord = std::fmax(d->halfChord, kTiny);
  const float s = signedRandom() * chord;
  const r3dV origin = add(add(e->position, mul(forward, s)), mul(side, c.shiftX));
  const float a = c.angle + signedRandom() * c.angleSpread;
  const r3dV dir = carSprayDirection(s, chord, a, c.span, forward, d->up, side);
  const float speed = c.speed + signedRandom() * c.speedSpread;
  // A direction of almost no length is left as it is instead of being scaled by the speed.
  p->velocity = dot(dir, dir) < kTiny * kTiny ? dir : mul(dir, speed);
  p->position = origin;
  storeExtra(p, SprayParticle{origin, forward});
  return 1;
}

int particleCB(partEMITTER* e, partPARTICLE* p, float* t) {
  const float dt = *t;
  if (carSFXParticleCulled(p)) return 1;
  const SprayConfig& c = gConfig;
  const float age = p->lifetime - p->life;
  float k = 1.0f;
  // Grows evenly from 1 to the set scale: with scale 3 and time 2, an age of 1 gives 2. From the
  // set time on the size stays at the full scale.
  if (age >= 0.0f)
    k = age >= c.timeScale ? c.scale : (c.timeScale < kTiny ? 0.0f : 1.0f + age * (c.scale - 1.0f) / c.timeScale);
  p->widthScale = p->heightScale = k;
  SprayParticle x = loadExtra(p);
  // The base is moved here by hand and stored before the jitter is added.
  x.base = add(x.base, mul(p->velocity, dt));
  if (const SprayEmitter* d = e ? dataOf(e) : nullptr)
    x.base = add(x.base, mul(d->forward, dt * c.speedDecay * dot(d->velocity, d->forward)));
  storeExtra(p, x);
  // A new offset each step along the particle's stored axis, on either side of the base.
  p->position = add(x.base, mul(x.oscillation, signedRandom() * c.oscillation));
  // Stops the sideways motion of slow particles; the vertical speed is kept.
  if (std::sqrt(p->velocity.x * p->velocity.x + p->velocity.z * p->velocity.z) < kStill)
    p->velocity.x = p->velocity.z = 0.0f;
  return 1;
}

void readConfig(partEMITTER* d) {
  SprayConfig& c = gConfig;
  c.red = param("ColorR", 1.0f);
  c.green = param("ColorG", 1.0f);
  c.blue = param("ColorB", 1.0f);
  c.alpha = param("ColorA", 1.0f);
  c.dx = param("DX", 10.0f);
  c.dy = param("DY", 10.0f);
  c.life = param("TimeLife", 100.0f);
  c.lifeSpread = param("TimeLifeDisp", 100.0f);
  // A scaled setting of 0.5 means no shift, 0.7 a shift of 0.2 along the side axis and less than
  // 0.5 a shift against it.
  c.shiftX = param("ShiftX", 1000.0f) - kShiftCentre;
  c.angle = param("AngleIncidence", 1.0f);
  c.angleSpread = param("AngleIncidenceDisp", 1.0f);
  c.span = param("AngleSpan", 1.0f);
  c.speed = param("VelLen", 100.0f);
  c.speedSpread = param("VelLenDisp", 100.0f);
  c.scale = param("Scale", 10.0f);
  c.timeScale = param("TimeScale", 100.0f);
  c.oscillation = param("OscillationLen", 100.0f);
  c.speedDecay = param("SpeedDecay", 100.0f);
  r3dSpline** curve = gmcFindSpline(CAR_SPRAY_CURVE);
  // A missing curve is not an error, but carSprayRate then gives 0 and no wheel sprays.
  gCurve = curve ? *curve : nullptr;
  d->red = c.red;
  d->green = c.green;
  d->blue = c.blue;
  d->alpha = c.alpha;
  d->halfWidth[0] = d->halfWidth[1] = c.dx;
  d->halfHeight[0] = d->halfHeight[1] = c.dy;
}

}  // namespace

// ---- public functions ------------------------------------------------------

float carSprayRate(float radius, float depth, float speedKmh, int32_t hasCurve, float curve) {
  if (!(radius > 0.0f) || !(std::fabs(depth) <= radius)) return 0.0f;
  const float chord = std::fabs(depth) >= radius ? 0.0f : std::sqrt(radius * radius - depth * depth);
  if (!(std::fabs(speedKmh) > kLeastSpeed) || !hasCurve) return 0.0f;
  return std::fmax(0.0f, curve) * (2.0f * chord / radius);
}

r3dV carSprayDirection(float s, float halfChord, float angleDegrees, float spanDegrees, const r3dV& forward,
                       const r3dV& up, const r3dV& side) {
  // A span of 0 from the tuning throws along the chord only, not to infinity.
  const float tangent = std::tan(spanDegrees * kDegrees);
  // Chosen so that a particle from the end of the chord leaves at the span angle from the plane
  // across the wheel: chord 0.4 and span 45 give 0.4 both along and across. One from the middle
  // flies straight across.
  const float j = tangent == 0.0f || !std::isfinite(tangent) ? 0.0f : halfChord / tangent;
  const float a = angleDegrees * kDegrees;
  r3dV dir = add(add(mul(forward, s), mul(up, std::sin(a) * j)), mul(side, -std::cos(a) * j));
  r3dVNormalize(&dir);
  return dir;
}

int32_t carSprayCreate(carCAR_DATA* car, int32_t fullQuality, int32_t wheel) {
  int32_t on = 1;
  // Spray switched off in the settings counts as success, so the caller does not take it for a
  // failure.
  if (vekCfgGetInt(VEKCFG_APP, "Video", CAR_WATER_SWITCH, &on) && !on) return 1;
  return carSprayMake(car, fullQuality, wheel) ? 1 : 0;
}

partEMITTER* carSprayMake(carCAR_DATA* car, int32_t fullQuality, int32_t wheel) {
  auto* data = static_cast<SprayEmitter*>(vekCalloc(1, sizeof(SprayEmitter)));
  if (!data) return nullptr;
  data->fullQuality = fullQuality;
  data->object = car->gameObject;
  data->wheel = wheel;
  // Usable axes for the time before the first sprayStep works out the real ones.
  data->forward = {0.0f, 0.0f, 1.0f};
  data->up = {0.0f, 1.0f, 0.0f};
  partEMITTER d{};
  // A starting value for setting up the emitter; sprayStep replaces it with the wheel's own rate.
  d.rate = 1.0f;
  d.emissionTime = kEmitterLife;
  d.cameraFilter = -1;
  d.emitCB = carSFXEmitByRate;
  d.updateCB = particleCB;
  d.ownerBlock = data;
  // Must come before the emitter is made, as it fills colours and sizes in the template and the
  // life values used below.
  readConfig(&d);
  if (car->gameObject) r3dMGetPos(&car->gameObject->placement, &d.position);
  // The extra size must match what loadExtra and storeExtra copy, or they would run past the
  // particle's memory.
  partEMITTER* e = carSFXCreateEmitter(&d, kLifetimePool, int32_t(sizeof(SprayParticle)));
  if (!e) return nullptr;
  partCreateInitLife(e, gConfig.life, gConfig.lifeSpread);
  carSFXAddCallbacks(e, initCB, modifierCB);
  return e;
}
