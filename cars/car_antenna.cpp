// The whip antenna of a car: a short link chain anchored at the antenna mount
// of the body, swaying with the car's motion, drawn with the antenna model
// whose three joints follow the chain or as a white line strip without it.
// Under a low ceiling the first two local players' antennas bend as far as
// the bend table says for the clearance; the table is built once per car type
// by settling the chain and kept in the cache folder. Under the ceiling the
// antenna scrapes, louder with the car's speed. The chains are stepped on the
// framework's background worker while the frame goes on: a car's steps of a
// frame are gathered and handed over together when the car's step ends, each
// taking what it needs with it and following the chain's steps before it;
// whoever reads an antenna waits for its steps first.
// Depends on the link chains, the scene (prototypes, instances, rays), the
// renderer front end, the settings and tuning stores, the data path table,
// the sound manager's channels, the background worker.
#include "cars/car_antenna_table.h"
#include "cars/car_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekworker.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/vis/vis.h"
#include "game/config/gm_config.h"
#include "game/gm.h"
#include "game/proto/gm_proto.h"
#include "math/dynamics/r3ddyn.h"
#include "services/sound/snm.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

// ---- types -----------------------------------------------------------------

namespace {

constexpr int32_t kMaxLinks = 10;
constexpr int32_t kModelLinks = 4;  // a fixed base, a fixed second link, two free links
constexpr int32_t kJoints = 3;

struct carANTENNA;

// One step of a car's chain, with what its tip force reads.
struct Step {
  r3dM base;
  float dt;
  r3dV tipDirection;
  float bendAngle;
};

// A car's steps of a frame (its pieces), handed to the worker together.
constexpr int32_t kStepsPerJob = 2;
struct StepJob {
  carANTENNA* antenna;
  int32_t count;
  Step steps[kStepsPerJob];
};
static_assert(sizeof(StepJob) <= VEK_JOB_BYTES, "a frame's steps travel in one job record");

struct carANTENNA {
  char section[32];  // "Antenna_Car1".."3"
  char carKey[16];   // "Car1".."3"
  int32_t links;
  chainHANDLE* chain;
  chainLINK link[kMaxLinks];
  chainSTATE states[3][kMaxLinks + 1];  // previous, current, next; one spare entry after the last link
  int32_t current;
  r3dV mount;  // car frame
  r3dM base;   // chain base of the last step (X and Z halved)
  float pending;
  float segment;
  scnINSTANCE* instance;  // belongs to the scene
  objINSTANCE* joints[kJoints];
  r3dM jointTurn[kJoints];  // the turn about Y of each joint's model frame
  carANTENNA_TABLE table;
  float clearance;
  uint64_t ticket;    // the worker's ticket of the last steps handed over; 0: none waiting
  int32_t needsPose;  // set by a step on the worker: the joints follow at the next read
  StepJob gathered;   // this frame's steps, not handed over yet
  // The sliders are read again every update: the section's find and each
  // value's record are kept while the store's lists stay.
  uint32_t sectionFound;  // vekCfgChangeCount when the section was last found; 0: not yet
  vekCFGKEPT sliders[7];  // nPoints, chainLength, then the link fields in order
};

// What the tip force of the step running on a thread reads.
struct Tip {
  r3dV direction;
  float bendAngle;
  float sineOf, sine;  // the sine of bendAngle, remembered for the angle it was taken of
};

// ---- state -----------------------------------------------------------------

constexpr float kHalf = 0.5f;
constexpr float kMaxSubStep = 0.003f;
constexpr float kMinStep = 0.0001f;
constexpr float kSettleStep = 0.01f;
constexpr float kSettleTime = 10.0f;
constexpr float kAngleStep = 0.031415924f;  // π / 100
constexpr float kTipForce = -100.0f;
constexpr float kOpenSky = 2000000.0f;
constexpr float kBendRange = 0.46666667f;
constexpr r3dV kDefaultMount = {-0.03f, 0.204f, -0.195f};
constexpr uint32_t kLineColour = 0xFFFFFFFFu;
// The scrape's volume (dB) by speed (km/h): kScrapeQuiet just above
// kScrapeLeast, rising to 0 at kScrapeTop.
constexpr float kScrapeLeast = 1.0f;
constexpr float kScrapeTop = 35.0f;
constexpr float kScrapeQuiet = -15.0f;
constexpr float kScrapeRise = 0.44117647f;  // 15 dB over 34 km/h

int32_t g_qualityLimit = 1;
int32_t g_initialising = 0;
float g_bendAngle = 0.0f;  // shared by all cars; set by the local players' cars
r3dV g_tipDirection = {0.0f, 0.0f, 0.0f};
thread_local Tip t_tip;         // the step running on this thread
vekWORKER* g_worker = nullptr;  // null: the chains are stepped here
int32_t g_antennas = 0;         // the worker lives while there are antennas
bool g_useWorker = true;

// ---- internal functions ----------------------------------------------------

carANTENNA* antennaOf(const carCAR_DATA* car) { return static_cast<carANTENNA*>(car->antenna); }

void readQuality() {
  int32_t q = 0;
  if (!vekCfgGetInt(VEKCFG_APP, "Video", "RenderQual", &q)) return;
  if (q == 0) g_qualityLimit = -1;
  else if (q == 1) g_qualityLimit = 0;
  else if (q == 2) g_qualityLimit = 1;
}

int32_t readSliders(carANTENNA* a) {
  const uint32_t changes = vekCfgChangeCount();
  if (a->sectionFound != changes) {
    if (!vekCfgFindSection(VEKCFG_SESSION, a->section)) {
      vekLogPrintf(7, "Antenna: Can't find sliders section \"%s\"", a->section);
      return 0;
    }
    a->sectionFound = changes;
  }
  int32_t n = 0;
  if (!vekCfgGetIntKept(&a->sliders[0], VEKCFG_SESSION, a->section, "nPoints", &n)) return 0;
  // The chain holds 2..10 links and the model needs exactly 4; anything else
  // leaves the car without an antenna.
  if (n < 2 || n > kMaxLinks || (a->instance && n != kModelLinks) || (a->links && n != a->links)) {
    vekLogPrintf(5, "Antenna: %d links in \"%s\" (2..10, 4 with the antenna model); no antenna\n", n, a->section);
    return 0;
  }
  a->links = n;
  int32_t len = 0;
  if (vekCfgGetIntKept(&a->sliders[1], VEKCFG_SESSION, a->section, "chainLength", &len)) {
    const float length = len < 0 ? 0.0f : len > 100 ? 1.0f : static_cast<float>(len) * 0.01f;
    const float segment = length / static_cast<float>(n - 1);
    if (segment != a->segment) a->segment = segment;
  }
  struct Field {
    const char* key;
    float chainLINK::*field;
  } fields[] = {{"mass", &chainLINK::mass},
                {"stiffness", &chainLINK::stiffness},
                {"damping", &chainLINK::damping},
                {"windFriction", &chainLINK::dragD},
                {"volume", &chainLINK::dragC}};
  static_assert(sizeof fields / sizeof fields[0] + 2 == sizeof a->sliders / sizeof a->sliders[0],
                "one kept read each");
  vekCFGKEPT* kept = &a->sliders[2];
  for (const Field& f : fields) {
    int32_t v = 0;
    if (!vekCfgGetIntKept(kept++, VEKCFG_SESSION, a->section, f.key, &v)) continue;
    const float value = v < 0 ? 0.0f : v > 1000 ? 10.0f : static_cast<float>(v) * 0.01f;
    for (int32_t i = 0; i < n; ++i) a->link[i].*f.field = value;
  }
  return 1;
}

r3dV halved(const r3dV& p) { return {p.x * kHalf, p.y, p.z * kHalf}; }
r3dV doubled(const r3dV& p) { return {p.x * 2.0f, p.y, p.z * 2.0f}; }

// The car's placement moved to its halved position.
r3dM chainBase(const carCAR_DATA* car) {
  r3dM m = car->gameObject->placement;
  r3dV p;
  r3dMGetPos(&m, &p);
  const r3dV h = halved(p);
  m.m[12] = h.x;
  m.m[13] = h.y;
  m.m[14] = h.z;
  return m;
}

void tipForce(int32_t link, int32_t count, const chainLINK*, r3dV* force) {
  if (link != count - 1) {
    *force = {0.0f, 0.0f, 0.0f};
    return;
  }
  Tip& t = t_tip;
  if (t.sineOf != t.bendAngle) {
    t.sine = std::sin(t.bendAngle);
    t.sineOf = t.bendAngle;
  }
  const float k = kTipForce * (t.sine + 1.0f);
  *force = {k * t.direction.x, k * t.direction.y, k * t.direction.z};
}

chainSTATE* buffer(carANTENNA* a, int32_t k) { return a->states[(a->current + k + 2) % 3]; }

// The quarter turn about Z that turns the base into the first link's frame.
const r3dM& quarterTurn() {
  static const r3dM turn = [] {
    r3dM m;
    r3dMSetRotZ(&m, 90.0f);
    return m;
  }();
  return turn;
}

// The two fixed links at the base: the mount turned with the base, the second
// one segment along the base's up axis.
void placeBase(carANTENNA* a, const r3dM& base, chainSTATE* s) {
  r3dV mount;
  r3dMTransformDir(&a->mount, &mount, &base);
  const r3dV m = halved(mount);
  r3dV origin;
  r3dMGetPos(&base, &origin);
  s[0].position = {origin.x + m.x, origin.y + m.y, origin.z + m.z};
  r3dMMultiply(&quarterTurn(), &base, &s[0].matrix);
  s[0].matrix.m[12] = s[0].position.x;
  s[0].matrix.m[13] = s[0].position.y;
  s[0].matrix.m[14] = s[0].position.z;
  r3dV up;
  r3dMGetYAxis(&base, &up);
  r3dVNormalize(&up);
  s[1].position = {s[0].position.x + up.x * a->segment, s[0].position.y + up.y * a->segment,
                   s[0].position.z + up.z * a->segment};
}

int32_t stepChain(carANTENNA* a, float dt) {
  chainSTATE* prev = buffer(a, -1);
  chainSTATE* cur = buffer(a, 0);
  chainSTATE* next = buffer(a, 1);
  for (chainSTATE* s : {prev, cur, next}) s[a->links].position = {0.0f, -100.0f, 0.0f};
  chainForceHook = tipForce;
  // The link frames are made once, below, after the lengths are put back.
  const int ok = chainStepPositions(a->chain, a->links, a->link, prev, cur, next, 0, dt, dt);
  chainForceHook = nullptr;
  if (!ok) return 0;
  // The fixed links are not written by the step: carried over.
  next[0] = cur[0];
  next[1].position = cur[1].position;
  // The step keeps each link's length as it found it, and the moving base
  // stretches the link above it a little every step: the free links are put
  // back at one segment from the link before.
  for (int32_t i = 2; i < a->links; ++i) {
    const r3dV& p = next[i - 1].position;
    r3dV d = {next[i].position.x - p.x, next[i].position.y - p.y, next[i].position.z - p.z};
    const float length = r3dVLength(&d);
    if (!(length > 1e-6f)) continue;
    const float k = a->segment / length;
    next[i].position = {p.x + d.x * k, p.y + d.y * k, p.z + d.z * k};
  }
  chainSetMatrices(&next[0].matrix, a->links, a->link, next);
  a->current = (a->current + 1) % 3;
  return 1;
}

// One step of the chain over dt with the base moving from the last base to `base`.
int32_t advance(carANTENNA* a, const r3dM& base, float dt) {
  const float total = dt;
  float done = 0.0f;
  const r3dM from = a->base;
  // The turn by quaternions (the two ends and their angle taken once), the position
  // along the straight line.
  r3dQ q0, q1;
  r3dMRotToQuat(&from, &q0);
  r3dMRotToQuat(&base, &q1);
  r3dQARC arc;
  r3dQSlerpBegin(&q0, &q1, &arc);
  while (total - done > 0.0f) {
    float step = total - done > kMaxSubStep ? kMaxSubStep : total - done;
    if (total - done - step < kMinStep) step = total - done;  // a tiny remainder joins this step
    done += step;
    const float t = total > 0.0f ? done / total : 1.0f;
    r3dQ q;
    r3dQSlerpAt(&arc, t, &q);
    r3dM at;
    r3dQToMatrix(&q, &at);
    for (int k = 12; k < 15; ++k) at.m[k] = from.m[k] + (base.m[k] - from.m[k]) * t;
    placeBase(a, at, buffer(a, 0));
    if (!stepChain(a, step)) return 0;
  }
  a->base = base;
  return 1;
}

// advance here, the tip force taken from the last step's direction and the
// shared bend angle.
int32_t advanceHere(carANTENNA* a, const r3dM& base, float dt) {
  t_tip.direction = g_tipDirection;
  t_tip.bendAngle = g_bendAngle;
  return advance(a, base, dt);
}

void runSteps(void* record) {
  const StepJob& job = *static_cast<const StepJob*>(record);
  for (int32_t i = 0; i < job.count; ++i) {
    const Step& step = job.steps[i];
    t_tip.direction = step.tipDirection;
    t_tip.bendAngle = step.bendAngle;
    if (advance(job.antenna, step.base, step.dt)) job.antenna->needsPose = 1;
  }
}

// Hands the gathered steps to the worker, after the chain's steps before
// them; run here when the worker refuses them.
void handOver(carANTENNA* a) {
  if (a->gathered.count == 0) return;
  const StepJob& job = a->gathered;
  if (const uint64_t ticket = g_worker ? vekWorkerSubmit(g_worker, runSteps, &job, sizeof job, a->ticket) : 0) {
    a->ticket = ticket;
  } else {
    if (a->ticket) vekWorkerWait(g_worker, a->ticket);
    a->ticket = 0;
    runSteps(&a->gathered);
  }
  a->gathered.count = 0;
}

// The joints take the links' frames (the base link's X and Z doubled, the
// others keeping their offsets from it).
void poseJoints(carANTENNA* a) {
  if (!a->instance) return;
  const chainSTATE* s = buffer(a, 0);
  r3dM place = s[0].matrix;
  const r3dV p0 = doubled(s[0].position);
  place.m[12] = p0.x;
  place.m[13] = p0.y;
  place.m[14] = p0.z;
  scnSetMatrix(a->instance, &place, R3D_SET);
  scnUpdate(a->instance, SCND_MATRICES | SCND_INVERSE);
  carKEPT_INVERSE kept;
  for (int32_t j = 0; j < kJoints && j + 1 < a->links; ++j) {
    objINSTANCE* joint = a->joints[j];
    if (!joint) continue;
    r3dM world = s[j + 1].matrix;
    world.m[12] = p0.x + s[j + 1].position.x - s[0].position.x;
    world.m[13] = p0.y + s[j + 1].position.y - s[0].position.y;
    world.m[14] = p0.z + s[j + 1].position.z - s[0].position.z;
    const r3dM& inverse = joint->parent ? carKeptInverse(joint->parent, &kept) : r3dMIdentity;
    r3dMMultiply(&world, &inverse, &joint->local);
    r3dMApply(&joint->local, &a->jointTurn[j], R3D_LOCAL);
    objUpdateWorldMatrix(joint);
  }
  scnMarkDirty(a->instance, SCND_SKIN | SCND_BOXES);
}

// The tip's height above the chain base: the top of the model's box, or the
// highest link without a model.
float tipHeight(carANTENNA* a) {
  const chainSTATE* s = buffer(a, 0);
  if (a->instance && a->instance->tree) {
    poseJoints(a);
    scnUpdate(a->instance, SCND_MATRICES | SCND_BOXES);
    return a->instance->tree->box.maxy - s[0].position.y;
  }
  float top = s[0].position.y;
  for (int32_t i = 1; i < a->links; ++i) top = std::fmax(top, s[i].position.y);
  return top - s[0].position.y;
}

void settle(carANTENNA* a, float seconds) {
  for (float t = 0.0f; t < seconds; t += kSettleStep) advanceHere(a, a->base, kSettleStep);
}

// The file in the configuration's cache folder, made when missing.
std::string cachePath(const char* fileName) {
  const char* folder = gmPathGet(GM_PATH_CACHE, 0, 0);
  if (!folder || !*folder) return {};
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::string(folder) + "/" + fileName;
}

// The scrape of the antenna on a ceiling: louder with the car's speed up
// to kScrapeTop km/h, silent at a walking pace or without a ceiling.
void scrape(carANTENNA* a, carCAR_DATA* car, bool touching) {
  auto* channel = a->instance ? static_cast<snmCHANNEL*>(a->instance->sound[0]) : nullptr;
  if (!channel) return;
  const float speed = touching ? carGetSpeed(car->gameObject, nullptr) : 0.0f;
  if (!(speed > kScrapeLeast)) {
    if (snmChannelIsPlaying(channel)) snmChannelStop(channel);
    return;
  }
  if (snmSTATE* state = snmChannelGetState(channel, 0))
    state->volume = speed <= kScrapeTop ? kScrapeQuiet + (speed - kScrapeLeast) * kScrapeRise : 0.0f;
  if (!snmChannelIsState(channel, 0)) snmChannelPlay(channel, 0);
}

void freeAntenna(carCAR_DATA* car) {
  carANTENNA* a = antennaOf(car);
  if (!a) return;
  a->gathered.count = 0;
  if (a->ticket) vekWorkerWait(g_worker, a->ticket);
  // The antenna's instance goes with its car (with it its scrape's channel):
  // left in the scene, each car gone would leave one behind until the map ends.
  if (scnINSTANCE* o = a->instance; o && o->magic == SCN_INST_MAGIC && o->scene) {
    if (auto* channel = static_cast<snmCHANNEL*>(o->sound[0]); channel && snmChannelIsPlaying(channel))
      snmChannelStop(channel);
    scnDestroyInst(o->scene, o);
  }
  if (a->chain) chainDestroy(a->chain);
  delete a;
  car->antenna = nullptr;
  if (--g_antennas == 0 && g_worker) {
    vekWorkerDestroy(g_worker);
    g_worker = nullptr;
  }
}

// The antenna as its steps left it: waits for those handed to the worker
// and poses the joints after them.
carANTENNA* synced(const carCAR_DATA* car) {
  carANTENNA* a = antennaOf(car);
  if (!a) return nullptr;
  handOver(a);
  if (a->ticket) {
    vekWorkerWait(g_worker, a->ticket);
    a->ticket = 0;
  }
  if (a->needsPose) {
    a->needsPose = 0;
    poseJoints(a);
  }
  return a;
}

// Ends the worker should the library go while antennas are left.
struct WorkerGuard {
  ~WorkerGuard() {
    vekWorkerDestroy(g_worker);
    g_worker = nullptr;
  }
} g_workerGuard;

bool stepsThisCar(const carCAR_DATA* car) { return car->lod < g_qualityLimit; }

}  // namespace

// ---- public functions of the module ----------------------------------------

int32_t carAntennaBuildTable(carCAR_DATA* car) {
  carANTENNA* a = synced(car);
  if (!a) return 0;
  carANTENNA_TABLE& t = a->table;
  // The tip is pushed against the car's forward axis, as when it drives:
  // without a direction every angle would settle to the same upright shape.
  r3dMGetZAxis(&car->gameObject->placement, &g_tipDirection);
  r3dVNormalize(&g_tipDirection);
  float angle = 1.5707964f;
  g_bendAngle = angle;
  settle(a, kSettleTime);
  t.count = 0;
  float last = -HUGE_VALF;
  // Ends at the first angle that does not lift the tip, or when the table is full.
  while (t.count < CAR_ANTENNA_TABLE_MAX) {
    g_bendAngle = angle;
    settle(a, kSettleTime);
    const float h = tipHeight(a);
    if (!(h > last)) break;
    t.entries[t.count++] = {angle, angle, h};
    last = h;
    angle += kAngleStep;
  }
  return t.count > 0 ? 1 : 0;
}

namespace {

// A fresh record on the car, or null for a car type without an antenna.
carANTENNA* beginAntenna(carCAR_DATA* car) {
  vekLogPrintf(5, "Init Antenna...\n");
  freeAntenna(car);
  readQuality();
  if (car->type < 0 || car->type >= CAR_TYPE_COUNT || !car->gameObject) {
    vekLogPrintf(5, "Antenna: Can't associate animation model name for car \"%s\"\n",
                 car->gameObject ? car->gameObject->name : "");
    return nullptr;
  }
  g_initialising = 1;
  auto* a = new carANTENNA{};
  a->gathered.antenna = a;
  car->antenna = a;
  if (g_antennas++ == 0 && g_useWorker) g_worker = vekWorkerCreate();
  std::snprintf(a->carKey, sizeof a->carKey, "Car%d", static_cast<int>(car->type + 1) % 10);
  std::snprintf(a->section, sizeof a->section, "Antenna_%s", a->carKey);
  return a;
}

int32_t failAntenna(carCAR_DATA* car) {
  g_initialising = 0;
  freeAntenna(car);
  return 0;
}

int32_t finishAntenna(carCAR_DATA* car, carANTENNA* a);

}  // namespace

int32_t carAntennaInit(carCAR_DATA* car) {
  carANTENNA* a = beginAntenna(car);
  if (!a) return 0;
  scnINSTANCE* object = car->gameObject;
  const char* name = object->name;
  // The model is looked for first: its link count is checked with the sliders.
  char protoName[32];
  std::snprintf(protoName, sizeof protoName, "%sAntenna", a->carKey);
  scnPROTO* proto = object->scene ? gmfFindProtoName(nullptr, object->scene, protoName) : nullptr;
  if (!proto) {
    vekLogPrintf(5, "Antenna: Can't find antenna prototype for car \"%s\"\n", name);
    return failAntenna(car);
  }
  a->instance = scnCreateInstProto(object->scene, proto, nullptr);
  if (a->instance) {
    vekLogPrintf(5, "Antenna for instance \"%s\" has been found\n", name);
    a->instance->flags |= SCNF_DISABLED;  // the car draws it
    for (int32_t j = 0; j < kJoints; ++j) {
      char joint[16];
      std::snprintf(joint, sizeof joint, "jnt3_%d", j + 1);
      a->joints[j] = a->instance->tree ? objFindName(a->instance->tree, joint) : nullptr;
      if (!a->joints[j]) {
        vekLogPrintf(1, "Antenna: Can't find chain \"%s\" for antenna: \"%s\"\n", joint, name);
        return failAntenna(car);
      }
      float ax = 0.0f, ay = 0.0f, az = 0.0f;
      r3dMGetAngles(&a->joints[j]->local, &ax, &ay, &az);
      r3dMSetRotY(&a->jointTurn[j], ay);
    }
  } else {
    vekLogPrintf(5, "Can't create antenna instance for car \"%s\"\n", name);
    vekLogPrintf(5, "Using default white line strip instead!!!\n");
  }
  return finishAntenna(car, a);
}

int32_t carAntennaInitLines(carCAR_DATA* car) {
  carANTENNA* a = beginAntenna(car);
  return a ? finishAntenna(car, a) : 0;
}

namespace {

// The sliders, the mount, the links and the chain; with the model, its bend table.
int32_t finishAntenna(carCAR_DATA* car, carANTENNA* a) {
  scnINSTANCE* object = car->gameObject;
  const char* name = object->name;
  if (!readSliders(a)) {
    return failAntenna(car);
  }
  // The mount: the top rear corner of the car model's antenna, else a fixed offset.
  a->mount = kDefaultMount;
  if (objINSTANCE* own = object->tree ? carAntennaFindObject(object->tree, name) : nullptr) {
    if (g_qualityLimit >= 0 && car->kind != carKIND_REMOTE) own->flags |= OBJ_NO_RENDER;
    if (own->vertexCount > 0 && own->vertices) {
      scnUpdate(object, SCND_MATRICES | SCND_INVERSE);
      r3dV corner = own->vertices[0];
      for (int32_t v = 1; v < own->vertexCount; ++v) {
        corner.x = std::fmax(corner.x, own->vertices[v].x);
        corner.y = std::fmin(corner.y, own->vertices[v].y);
        corner.z = std::fmax(corner.z, own->vertices[v].z);
      }
      r3dV world;
      r3dMTransformPoint(&corner, &world, &own->world);
      r3dMTransformPoint(&world, &a->mount, &object->invPlacement);
    }
  }
  // The detail levels whose antenna moves draw the chain's instead of their own.
  for (int32_t lod = 0; lod < g_qualityLimit && lod < CAR_LOD_COUNT; ++lod)
    if (scnINSTANCE* l = car->lodInst[lod])
      if (objINSTANCE* o = l->tree ? carAntennaFindObject(l->tree, name) : nullptr) o->flags |= OBJ_NO_RENDER;
  // The links: two fixed at the base, the rest one segment above each other.
  a->base = chainBase(car);
  for (chainSTATE* s : {buffer(a, -1), buffer(a, 0), buffer(a, 1)}) {
    placeBase(a, a->base, s);
    for (int32_t i = 2; i < a->links; ++i)
      s[i].position = {s[i - 1].position.x, s[i - 1].position.y + a->segment, s[i - 1].position.z};
    chainSetMatrices(&s[0].matrix, a->links, a->link, s);
  }
  a->link[0].flags = CHAIN_DRIVEN;
  a->link[1].flags = CHAIN_DRIVEN;
  // Each link rests straight along the one before it.
  for (int32_t i = 0; i < a->links; ++i) a->link[i].rest = r3dMIdentity;
  a->chain = chainCreate(a->links);
  if (!a->chain) {
    return failAntenna(car);
  }
  if (a->instance) {
    char file[64];
    std::snprintf(file, sizeof file, CAR_ANTENNA_CACHE_FILE, a->carKey);
    const char* found = gmPathFindFile(GM_PATH_CACHE, file);
    const std::string path = found ? std::string(found) : cachePath(file);
    if (path.empty()) {
      return failAntenna(car);
    }
    if (!carAntennaLoadTable(&a->table, path.c_str())) {
      vekMessage("Antenna: unable to find \"%s\" file, so we are to generate it!", path.c_str());
      if (carAntennaBuildTable(car)) carAntennaSaveTable(&a->table, path.c_str());
    }
  }
  g_initialising = 0;
  poseJoints(a);
  if (a->table.count > 0) g_bendAngle = a->table.entries[a->table.count - 1].angle;
  a->clearance = kOpenSky;
  advanceHere(a, a->base, kSettleStep);
  return 1;
}

}  // namespace

void carAntennaFree(carCAR_DATA* car) { freeAntenna(car); }

void carAntennaStep(carCAR_DATA* car, float dt) {
  carANTENNA* a = antennaOf(car);
  if (!a || !a->chain || !car->gameObject || !stepsThisCar(car)) return;
  if (carIsLocalPlayer(car) && !g_initialising) {
    a->pending += dt;
    if (a->pending < kMinStep) return;
    dt = a->pending;
    a->pending = 0.0f;
  }
  r3dMGetZAxis(&car->gameObject->placement, &g_tipDirection);
  r3dVNormalize(&g_tipDirection);
  if (g_worker && g_useWorker) {
    if (a->gathered.count == kStepsPerJob) handOver(a);
    a->gathered.steps[a->gathered.count++] = Step{chainBase(car), dt, g_tipDirection, g_bendAngle};
    return;
  }
  synced(car);
  if (!advanceHere(a, chainBase(car), dt)) return;
  poseJoints(a);
}

void carAntennaUpdate(carCAR_DATA* car) {
  carANTENNA* a = synced(car);
  if (!a || !car->gameObject || !stepsThisCar(car)) return;
  a->clearance = kOpenSky;
  if (carIsLocalPlayer(car) && !g_initialising && a->table.count > 0) {
    const carPHYS_WORLD* w = carGetPhysWorld();
    const r3dV from = doubled(buffer(a, 0)[0].position), up = {0.0f, 1.0f, 0.0f};
    const float reach = a->table.entries[a->table.count - 1].height + 0.1f;
    visHIT hit{};
    if (w && w->scene && visCastRay(w->scene, &from, &up, reach, nullptr, nullptr, 0, VIS_STATIC_ONLY, &hit))
      a->clearance = hit.dist;
    scrape(a, car, a->clearance < kOpenSky);
    const float c = std::fmin(std::fmax(a->clearance, a->segment), a->segment + kBendRange);
    g_bendAngle = carAntennaTableAngle(&a->table, c);
  }
  static vekCFGKEPT lightSwitch{};  // read every update
  int32_t light = 0;
  if (a->instance && a->instance->tree &&
      vekCfgGetIntKept(&lightSwitch, VEKCFG_APP, "Video", "VIDEO_Light", &light) && light) {
    const float l = std::fmin(255.0f, std::fmax(0.0f, car->lightLevel * 255.0f));
    const uint32_t level = static_cast<uint32_t>(l);
    a->instance->tree->color = 0xFF000000u | level * 0x010101u;
    rendObjMarkChanged(a->instance->tree, REND_CHANGE_COLOR);
  }
  if (!readSliders(a)) vekError("Aantenna: can't read sliders\n");
}

void carAntennaDraw(carCAR_DATA* car, r3dCamera* camera) {
  carANTENNA* a = synced(car);
  if (!a || !a->chain) return;
  if (a->instance) {
    a->instance->flags &= ~SCNF_DISABLED;
    rendRenderInst(a->instance, nullptr);
    a->instance->flags |= SCNF_DISABLED;
    return;
  }
  const chainSTATE* s = buffer(a, 0);
  for (int32_t i = 1; i < a->links; ++i) {
    const r3dV p = doubled(s[i - 1].position), q = doubled(s[i].position);
    rendDrawLine3D(camera, &p, &q, kLineColour);
  }
}

void carAntennaHandOver(carCAR_DATA* car) {
  if (carANTENNA* a = antennaOf(car)) handOver(a);
}

void _carAntennaUseWorker(int32_t on) {
  g_useWorker = on != 0;
  if (g_useWorker && g_antennas > 0 && !g_worker) g_worker = vekWorkerCreate();
}

objINSTANCE* carAntennaFindObject(objINSTANCE* tree, const char* instanceName) {
  objINSTANCE* upper = objFindName(tree, "ANTENNA");
  objINSTANCE* lower = objFindName(tree, "Antennaa");
  if (upper && lower)
    vekLogPrintf(5, "antenna: warning: instance \"%s\" has both \"Antennaa\" and \"ANTENNA\" objects\n",
                 instanceName);
  if (upper) return upper;
  if (!lower)
    vekLogPrintf(5, "antenna: can't find neither \"Antennaa\" object nor \"ANTENNA\" for instance \"%s\"\n",
                 instanceName);
  return lower;
}

int32_t carAntennaLinkCount(const carCAR_DATA* car) {
  const carANTENNA* a = antennaOf(car);
  return a && a->chain ? a->links : 0;
}

int32_t carAntennaLinkPositions(const carCAR_DATA* car, r3dV* out, int32_t max) {
  carANTENNA* a = synced(car);
  if (!a || !a->chain) return 0;
  const chainSTATE* s = buffer(a, 0);
  int32_t n = 0;
  for (; n < a->links && n < max; ++n) out[n] = doubled(s[n].position);
  return n;
}

// ---- public functions ------------------------------------------------------

int32_t carGetAntennaLinks(scnINSTANCE* object, r3dV* out, int32_t max) {
  const carCAR_DATA* car = carOf(object);
  return car && out ? carAntennaLinkPositions(car, out, max) : 0;
}

void* carGetAntennaChannel(scnINSTANCE* object) {
  const carCAR_DATA* car = carOf(object);
  const carANTENNA* a = car ? antennaOf(car) : nullptr;
  return a && a->instance ? a->instance->sound[0] : nullptr;
}
