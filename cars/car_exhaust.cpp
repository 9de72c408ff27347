// Exhaust smoke of the local players' cars: one emitter per car at the
// exhaust pipe, a little smoke while accelerating, more while boosting or
// spinning the rear wheels, and a dark backfire burst when Jump is pressed at
// speed; and the emission by rate that several effects share.
// Depends on the effects manager (settings reader, shared particle steps),
// the car's upgrades (the pipe's place) and the particle system.
#include "cars/car_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/part/part.h"
#include "engine/txm/txm.h"
#include "game/gm.h"

#include <cmath>

// ---- types -----------------------------------------------------------------

namespace {

// Turns each car's speed, held controls and rear wheel spin into an emission rate, a grey level
// and particle lifetimes. carExhaustMake allocates one ExhaustEmitter per emitter, hangs it on
// ownerBlock and registers the callbacks. modifierCB runs exhaustStep, which leaves the rate on
// the emitter and the burst, spin and boost state in the block; carSFXEmitByRate turns the rate
// into whole particles, and initCB reads the state to shape each new one. particleCB and sizeCB
// then move, grow and fade particles from gConfig, which all emitters share.
struct ExhaustEmitter {
  int32_t fullQuality;
  scnINSTANCE* object;  // the car; null once it is gone
  r3dV direction;       // of the pipe, world
  r3dV velocity;        // the car's
  float grey;           // 0..255
  // Jump as last seen outside a backfire, so that only a fresh press starts one.
  int32_t jumpBefore;
  int32_t spinning;
  int32_t boosting;
  float burstTimer;  // seconds left of a backfire; below 0 none
};

struct ExhaustConfig {
  float gravityY, dx, dy, twistSpeed;
  float scaleX, scaleXDisp, scaleY, scaleYDisp;
  float growth, speed, speedAtt;
  float life, lifeSpread;
  float burstTime, burstGrey, burstAlpha;
  float wheelSpin;
};

// ---- state -----------------------------------------------------------------

constexpr const char* kSection = "exhausted_gas";
constexpr float kLifetimePool = 100.0f;  // 102 particles at rate 1
constexpr float kEmitterLife = CAR_NO_LIMIT;
constexpr float kBurstSpeed = 10.0f;   // km/h: no backfire at this speed or less
constexpr float kBurstInput = 50.0f;   // the curve's input during a backfire
constexpr float kBoostSpeed = 5.0f;    // km/h
constexpr float kLeastInput = 0.25f;   // below it no acceleration or boost smoke
constexpr float kGreyFall = 512.0f;    // grey levels per second during a backfire
constexpr float kGreyRise = 256.0f;    // after it
constexpr uint32_t kBurstFlag = 0x10;  // particle flag of backfire smoke
constexpr float kTiny = 1e-6f;

// Refilled by every carExhaustMake, so emitters already running take on the newly read values too.
ExhaustConfig gConfig;
r3dSpline* gCurve = nullptr;

// ---- internal functions ----------------------------------------------------

float param(int32_t create, const char* key, float divisor) {
  return carSFXGetScaledParam(create, kSection, key, 1, divisor);
}

ExhaustEmitter* dataOf(partEMITTER* e) { return static_cast<ExhaustEmitter*>(e->ownerBlock); }

void exhaustStep(partEMITTER* e, ExhaustEmitter* d, carCAR_DATA* car, float dt) {
  // Cleared first, so a car whose exhaust point is not found emits nothing instead of keeping its
  // last rate.
  e->rate = 0.0f;
  r3dV pipe, dir;
  if (!carGetExhaustPoint(car->gameObject, car->gameObject, 0, &pipe, &dir)) return;
  d->direction = dir;
  d->spinning = d->boosting = 0;
  const float speed = carGetSpeed(car->gameObject, &d->velocity);
  const int32_t jump = carHeld(car, carCTL_JUMP) & 1;
  const bool forw = (carHeld(car, carCTL_FORW) & 1) != 0;
  float x = 0.0f;
  if (d->burstTimer > 0.0f) {
    d->burstTimer -= dt;
    x = kBurstInput;
  } else {
    x = speed;
    // The frame of the press still feeds the car's speed to the curve; kBurstInput takes over from
    // the next frame.
    if (jump && !d->jumpBefore && speed > kBurstSpeed) {
      d->burstTimer = gConfig.burstTime;
    } else {
      float s = 0.0f, rim = 0.0f;
      // Wheels 2 and 3 only. Wheel 2 is taken whatever its value, and wheel 3 replaces it,
      // together with its rim value, only when it slips more.
      for (int32_t w = 2; w < 4 && w < car->wheelCount; w++) {
        float r = 0.0f;
        const float m = carGetWheelSpinSlip(car, w, &r, nullptr);
        if (w == 2 || m > s) {
          s = m;
          rim = r;
        }
      }
      if ((forw || (carHeld(car, carCTL_BACK) & 1)) && s > gConfig.wheelSpin) {
        d->spinning = 1;
        // The spin replaces the car's speed as curve input, so a car spinning on the spot still
        // smokes: a rim value of -12 gives 24.
        x = 2.0f * std::fabs(rim);
      } else if (car->boost.boosting && x > kBoostSpeed) {
        d->boosting = 1;
      }
    }
    // Not updated during a backfire, so it stays 1 from the press that started it. If Jump is down
    // when the burst ends, it must be released before another can start.
    d->jumpBefore = jump;
  }
  e->position = pipe;
  float rate = 0.0f;
  if (gCurve) {
    int32_t status = 0;
    const float m = r3dSplEval(gCurve, x, &status);
    // For a curve value of 20 the rate is 40 in a backfire, 20 with spinning wheels, 30 boosting
    // and 15 with Forw held. Merely rolling gives 0, as does a missing curve.
    if (d->burstTimer > 0.0f) rate = 2.0f * m;
    else if (d->spinning) rate = m;
    else if (x > kLeastInput) rate = d->boosting ? 1.5f * m : (forw ? 0.75f * m : 0.0f);
  }
  e->rate = rate;
  const float darkest = gConfig.burstGrey * 255.0f;
  if (d->burstTimer > 0.0f) {
    // With burstGrey 0.25 the floor is 63.75, reached from 255 after about 0.37 s; the way back
    // takes twice as long.
    if (d->grey > darkest) d->grey = std::fmax(darkest, d->grey - kGreyFall * dt);
  } else if (d->grey < 255.0f) {
    d->grey = std::fmin(255.0f, d->grey + kGreyRise * dt);
  }
  e->red = e->green = e->blue = d->grey;
  e->alpha = 255.0f;
}

int32_t modifierCB(int32_t code, partMODIFIER*, partEMITTER* e, void* arg, float t) {
  ExhaustEmitter* d = e ? dataOf(e) : nullptr;
  if (!d) return 1;
  int32_t answer = 1;
  if (carCAR_DATA* car = carSFXEmitterCar(code, e, arg, &d->object, &answer)) exhaustStep(e, d, car, t);
  return answer;
}

int32_t initCB(int32_t code, partMODIFIER*, partEMITTER* e, void* arg, float) {
  if (code != PART_CB_NEW_PARTICLE || !e) return 1;
  partPARTICLE* p = PART_CB_NEW_PARTICLE.read(arg);
  const ExhaustEmitter* d = dataOf(e);
  if (!d) return 1;
  // With life 0.8, spread 0.2 and a random value of 0.75 this is 0.9; a backfire makes it 2.7, and
  // without full quality it ends as 1.35.
  float life = gConfig.life + gConfig.lifeSpread * (2.0f * carSFXRandom() - 1.0f);
  if (d->burstTimer > 0.0f) {
    life *= 3.0f;
    // Marks the particle itself, because sizeCB must still know it as backfire smoke after the
    // emitter's burst has ended.
    p->flags |= kBurstFlag;
  } else if (d->spinning) {
    life *= 2.5f;
  } else if (d->boosting) {
    life *= 1.5f;
  }
  if (!d->fullQuality) life *= 0.5f;
  p->lifetime = life;
  carSFXNewTwist(p, gConfig.twistSpeed);
  const float k = gConfig.speed;
  // The car's velocity is added so that smoke leaves the pipe at the configured speed relative to
  // the moving car.
  p->velocity = {k * d->direction.x + d->velocity.x, k * d->direction.y + d->velocity.y,
                 k * d->direction.z + d->velocity.z};
  return 1;
}

int particleCB(partEMITTER*, partPARTICLE* p, float* t) {
  return carSFXParticleStep(p, *t, gConfig.speedAtt, gConfig.gravityY);
}

void sizeCB(partEMITTER*, partPARTICLE* p, float* w, float* h, uint32_t* color) {
  // Linear growth, not scaled to the lifetime: at a difference of 0.5 and growth 3 the factor is
  // 2, and growth 1 keeps the size.
  const float k = 1.0f + (p->lifetime - p->life) * (gConfig.growth - 1.0f);
  *w *= k;
  *h *= k;
  if (p->flags & kBurstFlag) {
    // Clamped before the cast, since a negative float has no defined unsigned value and 256 would
    // shift out of the top byte to 0.
    const float a = std::fmin(255.0f, std::fmax(0.0f, gConfig.burstAlpha * 255.0f));
    *color = (*color & 0x00FFFFFFu) | uint32_t(a) << 24;
  }
}

void readConfig(partEMITTER* d, int32_t create) {
  ExhaustConfig& c = gConfig;
  // The negative divisor flips the sign of the setting.
  c.gravityY = param(create, "GravityY", -100.0f);
  c.dx = param(create, "DX", 10.0f);
  c.dy = param(create, "DY", 10.0f);
  c.twistSpeed = param(create, "TwistSpeed", 100.0f);
  c.scaleX = param(create, "ScaleX", 100.0f);
  c.scaleXDisp = param(create, "ScaleXDisp", 100.0f);
  c.scaleY = param(create, "ScaleY", 100.0f);
  c.scaleYDisp = param(create, "ScaleYDisp", 100.0f);
  c.growth = param(create, "DynamicScale", 10.0f);
  c.speed = param(create, "Speed", 100.0f);
  c.speedAtt = param(create, "SpeedAtt", 100.0f);
  c.life = param(create, "TimeLife", 100.0f);
  c.lifeSpread = param(create, "TimeLifeDisp", 100.0f);
  c.burstTime = param(create, "ExplodeTime", 100.0f);
  c.burstGrey = param(create, "ExplodeColor", 100.0f);
  c.burstAlpha = param(create, "ExplodeAlpha", 100.0f);
  c.wheelSpin = param(create, "WheelSpin", 100.0f);
  r3dSpline** curve = gmcFindSpline(CAR_EXHAUST_CURVE);
  // Without the curve exhaustStep keeps every rate at 0.
  gCurve = curve ? *curve : nullptr;
  d->halfWidth[0] = d->halfWidth[1] = c.dx;
  d->halfHeight[0] = d->halfHeight[1] = c.dy;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int carSFXEmitByRate(partEMITTER* e, float dt) {
  if (e->rate < kTiny) {
    e->emitted = 0;
    return 1;
  }
  const float want = e->rate * dt;
  int32_t n = int32_t(want);
  // Carries the fraction between frames. At rate 48 and dt 1/32 each frame wants 1.5, giving 1, 1,
  // then 2 particles: a remainder of exactly 1 waits for the next frame.
  e->remainder += want - float(n);
  if (e->remainder > 1.0f) {
    const float whole = std::trunc(e->remainder);
    n += int32_t(whole);
    e->remainder -= whole;
  }
  if (e->emissionLeft < 0.0f) n = 0;
  // Particles above the capacity are dropped, not carried over.
  if (n > e->capacity) n = e->capacity;
  e->emitted = n;
  for (int32_t k = 0; k < n; k++) {
    partPARTICLE tpl{};
    tpl.position = e->position;
    if (!partEmit(e, &tpl)) return 0;
  }
  return 1;
}

int32_t carExhaustCreate(carCAR_DATA* car, int32_t fullQuality) {
  int32_t on = 1;
  // A missing setting counts as on. Switched off also answers 1, so 0 means only that the emitter
  // could not be made.
  if (vekCfgGetInt(VEKCFG_APP, "Video", "VIDEO_ExhaustGas", &on) && !on) return 1;
  return carExhaustMake(car, fullQuality) ? 1 : 0;
}

partEMITTER* carExhaustMake(carCAR_DATA* car, int32_t fullQuality) {
  auto* data = static_cast<ExhaustEmitter*>(vekCalloc(1, sizeof(ExhaustEmitter)));
  if (!data) return nullptr;
  *data = ExhaustEmitter{fullQuality, car->gameObject, {0, 0, 1}, {0, 0, 0}, 255.0f, 0, 0, 0, -1.0f};
  partEMITTER d{};
  d.rate = 1.0f;
  d.emissionTime = kEmitterLife;
  d.texture = txmFind(CAR_SFX_DUST_TEXTURE);
  d.cameraFilter = -1;
  d.alpha = 255.0f;
  d.red = d.green = d.blue = 255.0f;
  d.emitCB = carSFXEmitByRate;
  d.updateCB = particleCB;
  d.drawCB = sizeCB;
  d.ownerBlock = data;
  // Must come before the emitter is created, as it fills the half sizes in d, and before
  // partCreateInitSize, which takes its scales from gConfig.
  readConfig(&d, 1);
  if (car->gameObject) r3dMGetPos(&car->gameObject->placement, &d.position);
  partEMITTER* e = carSFXCreateEmitter(&d, kLifetimePool, int32_t(sizeof(float)));
  if (!e) return nullptr;
  const ExhaustConfig& c = gConfig;
  partCreateInitSize(e, c.scaleX, c.scaleXDisp, c.scaleY, c.scaleYDisp);
  carSFXAddCallbacks(e, initCB, modifierCB);
  return e;
}
