// The cars' effects manager: the dirt textures of the three models and the
// light adaption settings at the class start, each car's effects made in a
// fixed order at its start, the water contacts, light level and dirt layer
// once a frame, the drawn effects per camera, and the scaled-integer reader
// every car and world effect tunes itself with.
// Depends on the car records and physics queries (wheel contacts, the
// physics world's scene and water), the tuning and user-settings stores, the
// texture manager and the renderer's light maps.
#include "cars/car_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/cdt/cdt.h"
#include "engine/obj/obj.h"
#include "engine/part/part.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// ---- types -----------------------------------------------------------------

namespace {

// The dirt names of a model: A and B patterns (B may be none).
struct DirtNames {
  const char* a;
  const char* b;
};
constexpr DirtNames kDirtNames[CAR_TYPE_COUNT] = {
    {"dirt_car1_%d", nullptr}, {"dirt_car2_%da", "dirt_car2_%db"}, {"dirt_car3_%da", "dirt_car3_%db"}};

// The light adaption of "car_lmshd".
struct LightSettings {
  float rate;      // per second
  float deadBand;  // no change while the target is this close
  float range;     // cameras farther than this leave the car in full light
  r3dSpline* curve;
};

// ---- state -----------------------------------------------------------------

carSFX_DIRT_SET gDirt[CAR_TYPE_COUNT];
int32_t gForced = 0;
int32_t gForcedLevel = 0;
LightSettings gLight;
// The switches read every frame, kept by the store's change count.
vekCFGKEPT gLightSwitch{}, gEnvMapSwitch{}, gDirtSwitch{};
// The wheels' water every effect reads: the contacts' unless a test put in its own.
int32_t contactWater(carCAR_DATA* car, int32_t entry, float* reach, r3dV* point, r3dV* normal,
                     float* surfaceHeight, float* depth);
carSFX_WHEEL_WATER g_wheelWater = contactWater;

// Water probes start this far above a point; the light fallback's sphere.
constexpr float kLightSphere = 1.5f;
constexpr float kLightSphereLift = 0.01f;
constexpr int32_t kLightWheels = 4;
constexpr float kDirtTop = CAR_DIRT_MAX - 1.0f;  // the amount the choice reads at most
constexpr float kTinyLife = 1e-6f;               // a culled particle's life: it dies at the next ageing

// ---- internal functions ----------------------------------------------------

bool videoSwitch(vekCFGKEPT* kept, const char* key) {
  int32_t v = 0;
  return vekCfgGetIntKept(kept, VEKCFG_APP, CAR_SFX_VIDEO, key, &v) && v != 0;
}

txmTEXTURE* findLevel(const char* pattern, int32_t level) {
  if (level == 0) return txmFind(CAR_DIRT_CLEAN_TEXTURE);
  char name[TXM_NAME_SIZE];
  std::snprintf(name, sizeof name, pattern, level);
  return txmFind(name);
}

// One model's table; 0 when its first dirt texture is missing.
int32_t loadModel(int32_t m) {
  carSFX_DIRT_SET& set = gDirt[m];
  const DirtNames& names = kDirtNames[m];
  vekLogPrintf(9, "carSFXInitAll: Process model #%d\n", m);
  set.count = 0;
  char first[TXM_NAME_SIZE];
  std::snprintf(first, sizeof first, names.a, 1);
  if (!txmFind(first)) {
    vekLogPrintf(5, "carSFXInitAll: WARNING: missing dirt texture for model 'Car%d'\n", m + 1);
    return 0;
  }
  vekLogPrintf(9, "carSFXInitAll: load all dirted textures\n");
  for (;;) {
    const int32_t level = set.count;
    txmTEXTURE* a = findLevel(names.a, level);
    if (!a) {
      vekLogPrintf(5, "carSFXInitAll: WARNING: model Car%d has %d dirted textures\n", m + 1, set.count);
      break;
    }
    txmTEXTURE* b = nullptr;
    if (names.b && !(b = findLevel(names.b, level)))
      vekLogPrintf(5, "carSFXInitAll: WARNING: model Car%d has no _B texture for appropriate _A textures\n",
                   m + 1);
    if (level == 0) {
      vekLogPrintf(9, "carSFXInitAll: txmLoadTexture to default HW dirt texture\n");
      a->loadFlags &= ~TXM_LF_EXCLUDED;
      if (!txmLoadTexture(a, nullptr)) {
        vekError("carSFXInitAll: ERROR: Can't load always downlodable dirted texture %s\n", first);
        set.count = 0;
        break;
      }
    }
    if (set.count == CAR_DIRT_LEVELS) {
      vekError("carSFXInitAll: ERROR: too many dirted textures are found\n");
      break;
    }
    set.a[set.count] = a;
    set.b[set.count] = b;
    set.count++;
  }
  return 1;
}

scnSCENE* physScene() {
  const carPHYS_WORLD* w = carGetPhysWorld();
  return w ? w->scene : nullptr;
}

void probeWater(carSFX_WATER_CONTACT* e) {
  e->inWater = 0;
  const carPHYS_WORLD* w = carGetPhysWorld();
  r3dV normal = {0, 1, 0};
  float surface = 0.0f, depth = 0.0f;
  if (!w || !w->waterHeight || !w->waterHeight(&e->point, &normal, &surface, &depth)) return;
  e->surfaceHeight = surface;
  e->depth = depth;
  e->normal = normal;
  if (depth < e->reach) e->inWater = 1;
}

void updateWheelWater(carCAR_DATA* car) {
  carSFX_BODY* b = car->sfx->body;
  const int32_t n = car->wheelCount < CAR_SFX_MAX_WHEELS ? car->wheelCount : CAR_SFX_MAX_WHEELS;
  // Nothing below moves the car: one matrix serves every wheel and the body.
  r3dM m;
  carGetCarMatrix(car, &m);
  for (int32_t i = 0; i < n; i++) {
    carGetWheelGround(car, &m, i, &b->contacts[i].point);
    b->contacts[i].reach = car->wheels[i].radius;
  }
  // Other cars' entries are never probed: they count as dry.
  if (!carIsLocalPlayer(car)) return;
  // The car's position as its scene object has it (the offset was taken so).
  carSFX_WATER_CONTACT& body = b->contacts[n];
  body.point = {m.m[12] + b->bodyOffset.x, m.m[13] + b->bodyOffset.y, m.m[14] + b->bodyOffset.z};
  body.reach = b->bodyHeight * 0.5f;
  for (int32_t i = 0; i <= n; i++) probeWater(&b->contacts[i]);
  // The band: the water surface in the lower half of the body's height.
  carSFX_WATER_CONTACT& band = b->contacts[n + 1];
  band = body;
  band.reach = body.reach * 0.5f;
  band.depth = body.depth - band.reach;
  if (band.inWater && !(std::fabs(band.depth) < band.reach)) band.inWater = 0;
}

// The light maps' brightness under the car; 0 when nothing was read.
int32_t lightTarget(carCAR_DATA* car, float* target) {
  scnSCENE* s = physScene();
  if (!s) return 0;
  float sum = 0.0f;
  int32_t found = 0;
  const int32_t wheels = car->wheelCount < kLightWheels ? car->wheelCount : kLightWheels;
  for (int32_t i = 0; i < wheels; i++) {
    carCONTACT c;
    if (!carGetWheelContact(car, &car->body, i, CAR_WHEEL_PROBE, &c)) continue;
    float v = 0.0f;
    if (rendGetLightMapColor(cdtGetHitObject(s, &c.hit), c.hit.face, &c.hit.point, &v)) {
      sum += v;
      found++;
    }
  }
  if (found) {
    *target = sum / float(found);
    return 1;
  }
  if (!carIsLocalPlayer(car)) return 0;
  cdtQUERY q{};
  q.flags = CDT_STATIC_ONLY;
  q.scene = s;
  q.radius = kLightSphere;
  q.start = q.end = {car->body.position.x, car->body.position.y + kLightSphereLift, car->body.position.z};
  cdtRESULT hit{};
  if (!cdtTest(&q, &hit)) return 0;
  float v = 0.0f;
  if (!rendGetLightMapColor(cdtGetHitObject(s, &hit), hit.face, &hit.point, &v)) return 0;
  *target = v;
  return 1;
}

bool cameraInRange(const carCAR_DATA* car) {
  const r3dV& p = car->body.position;
  const int32_t count = gmCameraGetCount();
  for (int32_t i = 0; i < count; i++) {
    gmCAMERA* camera = gmCameraGet(i);
    if (!camera) continue;
    const float* m = camera->camera.matrix.m;
    const float dx = m[12] - p.x, dy = m[13] - p.y, dz = m[14] - p.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < gLight.range) return true;
  }
  return false;
}

void updateLight(carCAR_DATA* car, float dt) {
  if ((!videoSwitch(&gLightSwitch, "VIDEO_Light") && !videoSwitch(&gEnvMapSwitch, "VIDEO_EnvMap")) ||
      !cameraInRange(car)) {
    car->lightLevel = 1.0f;
    car->lightLevelSet = 0;
    return;
  }
  bool limited = true;
  if (!car->lightLevelSet) {
    car->lightLevel = 1.0f;
    car->lightLevelSet = 1;
    limited = false;
  }
  float target = 0.0f;
  if (!lightTarget(car, &target)) return;
  if (gLight.curve) {
    int32_t status = 0;
    target = r3dSplEval(gLight.curve, target * 255.0f, &status) / 255.0f;
  }
  car->lightLevel = limited ? carSFXLightStep(car->lightLevel, target, gLight.rate, gLight.deadBand, dt) : target;
}

void updateDirt(carCAR_DATA* car) {
  if (!carIsLocalPlayer(car) || car->type < 0 || car->type >= CAR_TYPE_COUNT) return;
  int32_t on = 0;
  if (!vekCfgGetIntKept(&gDirtSwitch, VEKCFG_APP, CAR_SFX_VIDEO, CAR_SFX_DIRT_SWITCH, &on) || !on) return;
  const carSFX_DIRT_SET& set = gDirt[car->type];
  if (set.count < 1) return;
  const carDIRT_CHOICE c = carSFXChooseDirt(car->sfx->dirt, set.count, gForced, gForcedLevel);
  auto at = [&](txmTEXTURE* const* list, int32_t i) { return i < set.count ? list[i] : nullptr; };
  carRenderBlendDirt(car, car->skinTextures[0], at(set.a, c.level), at(set.a, c.level + 1), car->skinTextures[1],
                     at(set.b, c.level), at(set.b, c.level + 1), c.blend);
}

int32_t contactWater(carCAR_DATA* car, int32_t entry, float* reach, r3dV* point, r3dV* normal,
                     float* surfaceHeight, float* depth) {
  static const carSFX_WATER_CONTACT kDry = {0, 0.0f, 0.0f, {0, 0, 0}, {0, 1, 0}, 0.0f};
  const carSFX_WATER_CONTACT* e = &kDry;
  if (car && car->sfx && car->sfx->body && entry >= 0 && entry < CAR_SFX_CONTACTS)
    e = &car->sfx->body->contacts[entry];
  if (reach) *reach = e->reach;
  if (point) *point = e->point;
  if (normal) *normal = e->normal;
  if (surfaceHeight) *surfaceHeight = e->surfaceHeight;
  if (depth) *depth = e->depth;
  return e->inWater;
}

}  // namespace

// ---- public functions ------------------------------------------------------

float carSFXGetScaledParam(int32_t create, const char* section, const char* key, int32_t defaultValue,
                           float divisor) {
  if (create) {
    vekCFGVALUE* v = vekCfgAddInt(VEKCFG_SESSION, section, key);
    if (!v) return 0.0f;
    vekCfgSetDefault(v, defaultValue);
  }
  int32_t stored = 0;
  if (!vekCfgGetInt(VEKCFG_SESSION, section, key, &stored)) return 0.0f;
  // A zero divisor in the data would give infinities downstream.
  if (divisor == 0.0f) return 0.0f;
  return float(static_cast<uint32_t>(stored)) / divisor;
}

void carSFXReadCFG(int32_t create) {
  gLight.rate = carSFXGetScaledParam(create, CAR_SFX_LIGHT_SECTION, "alphavel", 1, 100.0f);
  gLight.deadBand = carSFXGetScaledParam(create, CAR_SFX_LIGHT_SECTION, "deltaalpha", 1, 100.0f);
  gLight.range = carSFXGetScaledParam(create, CAR_SFX_LIGHT_SECTION, "maxdist", 1, 1.0f);
  r3dSpline** c = gmcFindSpline(CAR_SFX_LIGHT_CURVE);
  gLight.curve = c ? *c : nullptr;
}

int32_t carSFXInitAll() {
  std::memset(gDirt, 0, sizeof gDirt);
  gForced = gForcedLevel = 0;
  gLight = LightSettings{};
  if (gmcIsDevMode())
    for (const char* seq : {"dt0", "dt1", "dt2", "dt3", "dt4", "dt5", "dtx"})
      gmdAddKeySequence(seq, carSFXDirtKeyCB);
  // A model without dirt textures shows no dirt; the other models and the
  // light settings still load (a data set with one model's dirt would
  // otherwise lose the light adaption of every car).
  int32_t ok = 1;
  for (int32_t m = 0; m < CAR_TYPE_COUNT; m++)
    if (!loadModel(m)) ok = 0;
  vekLogPrintf(9, "carSFXInitAll: before carSFXReadCFG()... \n");
  carSFXReadCFG(1);
  vekLogPrintf(9, "carSFXInitAll: all ok, out here... \n");
  return ok;
}

void carSFXDirtKeyCB(const char* typed) {
  if (!typed || std::strlen(typed) < 3) return;
  const char c = typed[2];
  if (c == 'x') {
    gForced = gForcedLevel = 0;
  } else if (c >= '0' && c <= '9') {
    gForced = 1;
    gForcedLevel = c - '0';
  }
}

carDIRT_CHOICE carSFXChooseDirt(float dirt, int32_t count, int32_t forced, int32_t forcedLevel) {
  carDIRT_CHOICE c = {0, 0.0f};
  if (count <= 1) return c;
  if (forced) {
    c.level = forcedLevel < count - 1 ? forcedLevel : count - 1;
    if (c.level < 0) c.level = 0;
    if (c.level + 1 >= count) {
      c.level--;
      c.blend = 1.0f;
    }
    return c;
  }
  const float d = dirt < 0.0f ? 0.0f : (dirt > kDirtTop ? kDirtTop : dirt);
  const float step = CAR_DIRT_MAX / float(count - 1);
  c.level = int32_t(d * float(count - 1) / CAR_DIRT_MAX);
  if (c.level > count - 2) c.level = count - 2;
  float blend = (d - float(c.level) * step) / step;
  if (!(blend >= 0.0f)) blend = 0.0f;  // also not a number
  c.blend = blend > 1.0f ? 1.0f : blend;
  return c;
}

const carSFX_DIRT_SET* carSFXGetDirtSet(int32_t model) {
  return model >= 0 && model < CAR_TYPE_COUNT ? &gDirt[model] : nullptr;
}

float carSFXLightStep(float level, float target, float rate, float deadBand, float dt) {
  const float d = target - level;
  if (std::fabs(d) <= deadBand) return level;
  const float most = rate * dt;
  if (std::fabs(d) <= most) return target;
  return level + (d > 0.0f ? most : -most);
}

int32_t carSFXCreate(carCAR_DATA* car) {
  auto* sfx = static_cast<carSFX*>(vekCalloc(1, sizeof(carSFX)));
  if (!sfx) return 0;
  car->sfx = sfx;
  scnINSTANCE* object = car->gameObject;
  if (auto* body = static_cast<carSFX_BODY*>(vekCalloc(1, sizeof(carSFX_BODY)))) {
    objINSTANCE* found = object && object->tree ? carFindBody(object->tree) : nullptr;
    if (!found) {
      vekError("ERROR: can't determine car body - all car SFX is switched off\n");
      vekFree(body);
      vekFree(sfx);
      car->sfx = nullptr;
      return 0;
    }
    scnUpdate(object, SCND_MATRICES);
    BBOX box;
    objCalcBoxInMatrix(found, &box, &r3dMIdentity);  // the world box
    const float* m = object->placement.m;
    body->bodyOffset = {(box.minx + box.maxx) * 0.5f - m[12], (box.miny + box.maxy) * 0.5f - m[13],
                        (box.minz + box.maxz) * 0.5f - m[14]};
    body->bodyHeight = box.maxy - box.miny;
    sfx->body = body;
  }
  const bool local = carIsLocalPlayer(car) != 0;
  if (local) {
    for (int32_t w = 0; w < 4; w++) carDustCreate(car, 1, w);
  } else {
    for (int32_t w = 2; w < 4; w++) carDustCreate(car, 0, w);
  }
  // Water spray: every wheel of a local player's car, the rear ones of others.
  if (local) {
    for (int32_t w = 0; w < car->wheelCount && w < CAR_SFX_MAX_WHEELS; w++) carSprayCreate(car, 1, w);
  } else {
    for (int32_t w = 2; w < 4 && w < car->wheelCount; w++) carSprayCreate(car, 0, w);
  }
  if (local) carExhaustCreate(car, 1);
  sfx->dirt = 0.0f;
  carTraceCreate(car);
  // The water trace and the wake: local players only.
  if (local) {
    carWTraceCreate(car);
    carWakeCreate(car);
  }
  // Every car's bullet smoke; the particle system owns the emitter.
  car->world.burst = gmWorld().bmngMakeSmokeEmitter(object);
  return 1;
}

void carSFXFree(carCAR_DATA* car) {
  carSFX* sfx = car->sfx;
  if (!sfx) return;
  vekFree(sfx->body);
  carWTraceFree(car);
  carWakeFree(car);
  carTraceFree(car);
  // The smoke stays with the particle system: stopped and forgotten here.
  gmWorld().bmngStopSmoke(car->world.burst);
  car->world.burst = nullptr;
  vekFree(sfx);
  car->sfx = nullptr;
}

void carSFXFrame(carCAR_DATA* car, float dt) {
  if (!car->sfx) return;
  if (car->sfx->body) {
    updateWheelWater(car);
    updateLight(car, dt);
  }
  carTraceStep(car, dt);
  updateDirt(car);
  // The water trace and the wake (their blocks exist for local players only).
  carWTraceStep(car, dt);
  carWakeStep(car, dt);
}

void carSFXDraw(carCAR_DATA* car, gmCAMERA* camera) {
  if (!car->sfx) return;
  carTraceDraw(car, camera);
  carWTraceDraw(car, camera);
  carWakeDraw(car, camera);
}

void carSFXClearDirt(carCAR_DATA* car) {
  if (car->sfx) car->sfx->dirt = 0.0f;
}

float carSFXRandom() { return float(r3dFxRand()) * R3D_RAND_SCALE; }

void carSFXNewTwist(partPARTICLE* p, float speed) {
  p->angle = carSFXRandom() * 180.0f;
  const float rate = carSFXRandom() < 0.5f ? -speed : speed;
  std::memcpy(&p->user, &rate, sizeof rate);
}

partEMITTER* carSFXCreateEmitter(partEMITTER* descriptor, int32_t pool, int32_t extraBytes) {
  partEMITTER* e = partCreateEmitter(descriptor, pool, extraBytes);
  if (!e) vekFree(descriptor->ownerBlock);
  return e;
}

void carSFXAddCallbacks(partEMITTER* e, partMODCB init, partMODCB modifier) {
  partAddInit(e, partCreateInit(e, CAR_SFX_PART_KIND, init, 0, nullptr));
  partAddModifier(e, partCreateModifier(e, CAR_SFX_PART_KIND, modifier, 0, nullptr));
}

carCAR_DATA* carSFXEmitterCar(int32_t code, partEMITTER* e, void* arg, scnINSTANCE** object, int32_t* answer) {
  *answer = 1;
  if (code == PART_CB_OBJECT_GONE) {
    if (PART_CB_OBJECT_GONE.read(arg) != *object) return nullptr;
    *object = nullptr;
    e->rate = 0.0f;
    e->emissionLeft = -1.0f;
    *answer = 0;
    return nullptr;
  }
  if (code != PART_CB_STEP) return nullptr;
  carCAR_DATA* car = *object ? carOf(*object) : nullptr;
  if (!car) e->rate = 0.0f;
  return car;
}

bool carSFXParticleCulled(partPARTICLE* p) {
  const int32_t mode = gmGetGameMode();
  if (mode == GM_MODE_SPLIT || mode == GM_MODE_SPLIT_LAG || !(p->flags & PARTP_BEHIND)) return false;
  p->life = -kTinyLife;
  return true;
}

int carSFXParticleStep(partPARTICLE* p, float dt, float keep, float gravityY) {
  if (carSFXParticleCulled(p)) return 1;
  float rate = 0.0f;
  std::memcpy(&rate, &p->user, sizeof rate);
  const float turned = std::fabs(p->angle * std::pow(std::fabs(rate), dt));
  p->angle = rate < 0.0f ? -turned : turned;
  p->position.x += dt * p->velocity.x;
  p->position.y += dt * p->velocity.y;
  p->position.z += dt * p->velocity.z;
  const float k = std::pow(keep, dt);
  p->velocity.x *= k;
  p->velocity.z *= k;
  p->velocity.y += dt * gravityY;
  return 1;
}

int32_t carSFXGetWheelWater(carCAR_DATA* car, int32_t entry, float* reach, r3dV* point, r3dV* normal,
                            float* surfaceHeight, float* depth) {
  return g_wheelWater(car, entry, reach, point, normal, surfaceHeight, depth);
}

void carSFXSetWheelWater(carSFX_WHEEL_WATER probe) { g_wheelWater = probe ? probe : contactWater; }
