// Recorded paths of a car: its path files (load, save, the recording path),
// the recorder, the path driver of opponents, ghosts and demo cars with the
// rejoin blend, the choice of the next path slot and the control-flag codec.
// Depends on the path files (car_path.h), the physics state of this module,
// the AI coefficient and the race's lap data through the game's tables.
// Replays repeat bit for bit: interpolation is a(1 - f) + b f, a replay at a
// sample's time stands on the sample, and nothing that differs between
// processes (addresses, the wall clock) enters the motion.
#include "cars/car_local.h"
#include "cars/car_path.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "math/r3dvalue.h"
#include "platform/win/winpath.h"

using namespace r3dval;

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kRecordStep = CAR_PATH_SAMPLE_STEP;
constexpr float kApproachRate = 5.0f;  // an AI car's travel speed changes by at most this a second
constexpr float kMinTravel = 0.1f;     // speed of a path driven by distance
constexpr float kJumpFactor = 1.5f;    // of maxImpLinear: a faster move between samples is a jump
constexpr float kMinGap = 1e-6f;       // samples closer in time are not interpolated
constexpr float kBlendActive = 1e-6f;
constexpr float kSnapDistance = 2.0f;  // a rejoin farther from the path snaps onto it
constexpr float kSpeedCap = 0.65f;     // of the two path speeds: the derived velocity's limit
// A replay clock within this of a sample's time stands on the sample: the
// clock is summed by frame pieces, the recording's by frames, so the two
// sums part by rounding.
constexpr float kTimeSnap = 1e-3f;
// Frames of 0.02 s summed on the recording clock may fall short of it by rounding.
constexpr float kStepSlack = 1e-5f;
constexpr float kCatchUpGap = 5.0f;  // s behind on the lap that send a car onto its catch-up path
constexpr int32_t kCatchUpSlot = 2;
constexpr float kRecordingIdle = -0.5f;

// ---- internal functions ----------------------------------------------------

int32_t isAI(const carCAR_DATA* car) { return car->kind == carKIND_AI; }

float speedOf(const carCAR_DATA* car) { return len(car->body.velocity); }

void placeCar(carCAR_DATA* car, const r3dM* m) {
  r3dV com;
  carGetCoMOffset(car, &com);
  rbSetFromMatrix(&car->body, m, &com);
  carUpdateWorldInvInertia(car);
  if (car->gameObject) scnSetMatrix(car->gameObject, m, R3D_SET);
}

float lerp(float a, float b, float f) { return a * (1.0f - f) + b * f; }

// The state between samples a and b at path time t: a jump in the recording
// is not smoothed.
carSTATE_VEC interpolated(const carPATH_REC& a, const carPATH_REC& b, float t, float jump) {
  carSTATE_VEC s;
  const float gap = b.time - a.time;
  const float dx = b.state.v[carSV_POS] - a.state.v[carSV_POS];
  const float dz = b.state.v[carSV_POS + 2] - a.state.v[carSV_POS + 2];
  if (gap <= kMinGap || std::sqrt(dx * dx + dz * dz) / gap > jump) return a.state;
  float f = (t - a.time) / gap;
  f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
  // The orientation is turned and the momenta are taken below, not blended.
  static_assert(carSV_QUAT == carSV_POS + 3 && carSV_MOMENTUM == carSV_QUAT + 4 &&
                carSV_ANGMOMENTUM == carSV_MOMENTUM + 3 && carSV_SPRINGS == carSV_ANGMOMENTUM + 3);
  for (int32_t k = carSV_POS; k < carSV_QUAT; k++) s.v[k] = lerp(a.state.v[k], b.state.v[k], f);
  for (int32_t k = carSV_SPRINGS; k < carSV_SIZE; k++) s.v[k] = lerp(a.state.v[k], b.state.v[k], f);
  r3dQ qa, qb, q;
  carGetStateQuat(&a.state, &qa);
  carGetStateQuat(&b.state, &qb);
  if (f <= 0.0f) q = qa;
  else if (f >= 1.0f) q = qb;
  else r3dQSlerp(&qa, &qb, f, &q);
  carSetStateQuat(&s, &q);
  for (int32_t k = 0; k < 3; k++) {
    s.v[carSV_MOMENTUM + k] = a.state.v[carSV_MOMENTUM + k];
    s.v[carSV_ANGMOMENTUM + k] = a.state.v[carSV_ANGMOMENTUM + k];
  }
  return s;
}

template <typename T>
bool sameBits(const T& x, const T& y) {
  return std::memcmp(&x, &y, sizeof x) == 0;
}

// The path time, when it lies within a hair of the samples around the
// index, set on that sample's time.
void snapTime(carPATH* p) {
  const int32_t i = p->index;
  const float t = p->time;
  if (i > 0 && std::fabs(t - p->samples[i - 1].time) < kTimeSnap) p->time = p->samples[i - 1].time;
  else if (std::fabs(t - p->samples[i].time) < kTimeSnap) p->time = p->samples[i].time;
}

std::string folderOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The lap and lap time of a car in the race table; 0 when it has none.
int32_t lapOf(carCAR_DATA* car, int32_t* lap, float* lapTime) {
  *lap = 0;
  *lapTime = 0.0f;
  return car && car->gameObject && gmRaceGetCarInfo(car->gameObject, nullptr, nullptr, lapTime, nullptr, lap);
}

// The state of the path at its time, its index first kept within the samples
// (the path has samples).
carSTATE_VEC pathState(carCAR_DATA* car, carPATH* path) {
  if (path->index < 0) path->index = 0;
  if (path->index >= path->count) path->index = path->count - 1;
  const int32_t i = path->index;
  if (i == 0) return path->samples[0].state;
  const carPATH_REC& a = path->samples[i - 1];
  const carPATH_REC& b = path->samples[i];
  const float jump = kJumpFactor * carGetImpulseParams()->maxImpLinear;
  carPATH_MEMO& memo = car->driver.pathMemo;
  if (memo.made && sameBits(memo.time, path->time) && sameBits(memo.aTime, a.time) &&
      sameBits(memo.bTime, b.time) && sameBits(memo.jump, jump) && sameBits(memo.a, a.state) &&
      sameBits(memo.b, b.state))
    return memo.state;
  const carSTATE_VEC s = interpolated(a, b, path->time, jump);
  memo = carPATH_MEMO{a.time, b.time, path->time, jump, a.state, b.state, s, 1};
  return s;
}

}  // namespace

// ---- public functions: path files of a car ------------------------------------

int32_t carCreatePath(carCAR_DATA*, carPATH* path) {
  if (!path) {
    vekError("Car: wrong parameters for carCreatePath function\n");
    return 0;
  }
  if (!carPathAlloc(path, CAR_PATH_CAPACITY, CAR_PATH_CAPACITY)) {
    vekError("Car: can't allocate memory for path\n");
    return 0;
  }
  return 1;
}

int32_t carPathLoad(carCAR_DATA* car, carPATH* path, const char* fileName) {
  if (!path || !fileName) return 0;
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(fileName, TIO_READ | TIO_BINARY);
  if (!h) {
    if (car && car->kind == carKIND_PLAYER) return 0;
    vekError("File %s with profile not found", fileName);
    return 1;
  }
  carPATH_FILE file{};
  carPATH read{};
  const int32_t ok = carPathRead(h, &read, &file);
  tiohTermHandle(h);
  tioSetHandle(previous);
  carPathFree(path);
  if (!ok) return 0;
  *path = read;
  path->index = 0;
  path->time = 0.0f;
  if (car) {
    car->driver.cycle = file.cycle;
    if (car->kind != carKIND_PLAYER && car->type >= 0 && car->type < CAR_TYPE_COUNT)
      car->upgrades[car->type].skin = file.skin;
  }
  return 1;
}

int32_t carPathSave(carCAR_DATA* car, carPATH* path, int32_t cycle, const char* fileName) {
  if (!car || !fileName || !*fileName || !carPathHasSamples(path)) return 0;
  const int32_t type = car->type >= 0 && car->type < CAR_TYPE_COUNT ? car->type : 0;
  const carUPGRADE_SLOT& slot = car->upgrades[type];
  const carPATH_FILE file{cycle, type, slot.booster, slot.resonator, slot.tire, slot.skin};
  path->booster = slot.booster;
  path->resonator = slot.resonator;
  path->tire = slot.tire;
  // The ghosts' folder lies in the user's space and may not exist yet.
  const std::string folder = folderOf(fileName);
  if (!folder.empty()) winMkdirs(folder.c_str());
  return carPathWriteFile(fileName, path, &file);
}

// ---- public functions: the control-flag codec -----------------------------------

void carEncodeControls(const carCAR_DATA* car, uint8_t* flags) {
  uint8_t f = 0;
  if (carHeld(car, carCTL_FORW)) f |= carCF_FORW;
  if (carHeld(car, carCTL_BACK)) f |= carCF_BACK;
  if (carHeld(car, carCTL_JUMP)) f |= carCF_JUMP;
  if (car->brake) f |= carCF_BRAKING;
  if (car->boost.boosting) f |= carCF_BOOSTING;
  if (carHeld(car, carCTL_LEFT)) f |= carCF_LEFT;
  if (carHeld(car, carCTL_RIGHT)) f |= carCF_RIGHT;
  *flags = f;
}

void carDecodeControls(carCAR_DATA* car, uint8_t flags) {
  static const struct {
    int32_t action;
    uint8_t bit;
  } kActions[] = {{carCTL_LEFT, carCF_LEFT},
                  {carCTL_RIGHT, carCF_RIGHT},
                  {carCTL_FORW, carCF_FORW},
                  {carCTL_BACK, carCF_BACK},
                  {carCTL_JUMP, carCF_JUMP}};
  for (const auto& a : kActions) {
    carCONTROL& c = car->controls[a.action];
    if (flags & a.bit) {
      c.flags |= carCTLF_HELD;
      c.value = 1.0f;
    } else {
      c.flags = 0;
    }
  }
  car->brake = (flags & carCF_BRAKING) ? 1 : 0;
  car->boost.boosting = (flags & carCF_BOOSTING) ? 1 : 0;
}

// ---- public functions: the recorder ----------------------------------------------

void carRecordPath(carCAR_DATA* car, carPATH* path, int32_t force, float dt) {
  if (!path || !path->samples) return;
  path->time += dt;
  const int32_t n = path->index;
  if (n < 0 || n >= path->capacity) return;
  if (!force && n > 0 && path->time - path->samples[n - 1].time < kRecordStep - kStepSlack) return;
  carPATH_REC& r = path->samples[n];
  r.time = path->time;
  carGetState(car, &r.state);
  uint8_t flags = 0;
  carEncodeControls(car, &flags);
  r.control = flags;
  const carSURFACE_HIT& hit = car->events.surfaceHit;
  if (hit.surface != 0 && path->crush && path->crushCount >= 0 && path->crushCount < path->crushCapacity &&
      path->crushCount <= 0xFFFF) {
    path->crush[path->crushCount] = carCRUSH_SOUND{hit.surface, hit.headOn, hit.impactSpeed};
    r.control |= carCF_CRUSH | (uint32_t(path->crushCount) << CAR_PATH_CRUSH_SHIFT);
    path->crushCount++;
  }
  path->index = n + 1;
  path->count = path->index;
}

void carRecordFrame(carCAR_DATA* car, float dt) {
  carPATH* rec = car->recorded;
  if (!rec) return;
  const carPATH* f = car->followed;
  if (car->kind == carKIND_PLAYER && carPathHasSamples(f)) {
    int32_t j = carAIPathStartIndex(car);
    if (j + 1 < f->count) j++;
    if (rec->time < kRecordingIdle && f->time > carPathSampleTime(f, j)) {
      rec->time = f->time - dt;
      rec->index = j;
    }
  }
  if (rec->time > kRecordingIdle) carRecordPath(car, rec, 0, dt);
}

// ---- public functions: the path driver -----------------------------------------

void carPathSetState(carCAR_DATA* car, carPATH* path, r3dM* matrix) {
  if (!carPathHasSamples(path)) return;
  const carSTATE_VEC s = pathState(car, path);
  carSetState(car, &s);
  if (matrix) carGetCarMatrix(car, matrix);
}

int32_t carPathAdvance(carCAR_DATA* car, carPATH* path, float speed, float dt) {
  if (!carPathHasSamples(path)) return 1;
  const int32_t last = path->count - 1;
  if (path->index < 0) path->index = 0;
  if (path->index > last) path->index = last;
  if (speed < 0.0f) {
    path->time += dt * carAICoeff(car);
    while (path->index < last && path->time > path->samples[path->index].time) path->index++;
    if (path->index >= last && path->time >= path->samples[last].time) {
      path->time = path->samples[last].time;
      return 1;
    }
    snapTime(path);
    return 0;
  }
  if (path->index == 0) {
    if (last == 0) return 1;
    path->index = 1;
    path->time = path->samples[0].time;
  }
  float travel = dt * (speed > kMinTravel ? speed : kMinTravel);
  auto segment = [&](int32_t i, r3dV* length) {
    r3dV a, b;
    carPathGetPoint(path, i - 1, &a, nullptr);
    carPathGetPoint(path, i, &b, nullptr);
    *length = sub(b, a);
  };
  r3dV d;
  segment(path->index, &d);
  const carPATH_REC* a = &path->samples[path->index - 1];
  const carPATH_REC* b = &path->samples[path->index];
  float gap = b->time - a->time;
  float ahead = gap > kMinGap ? (b->time - path->time) / gap : 0.0f;
  ahead = ahead < 0.0f ? 0.0f : (ahead > 1.0f ? 1.0f : ahead);
  const float remaining = len(d) * ahead;
  if (travel < remaining) {
    path->time += (b->time - path->time) * (travel / remaining);
    return 0;
  }
  travel -= remaining;
  path->time = b->time;
  for (;;) {
    if (path->index >= last) {
      path->time = path->samples[last].time;
      return 1;
    }
    path->index++;
    segment(path->index, &d);
    const float length = len(d);
    a = &path->samples[path->index - 1];
    b = &path->samples[path->index];
    if (travel < length) {
      path->time = lerp(a->time, b->time, length > 0.0f ? travel / length : 0.0f);
      return 0;
    }
    travel -= length;
    path->time = b->time;
  }
}

void carPathReplayControls(carCAR_DATA* car, const carPATH* path, int32_t sample) {
  if (!carPathIndexValid(path, sample)) return;
  carDecodeControls(car, uint8_t(path->samples[sample].control & CAR_PATH_FLAGS_MASK));
}

void carPathReplayCrush(carCAR_DATA* car, const carPATH* path, int32_t sample) {
  if (!carPathIndexValid(path, sample)) return;
  const uint32_t word = path->samples[sample].control;
  if (!(word & carCF_CRUSH)) {
    car->events.surfaceHit = carSURFACE_HIT{};
    return;
  }
  const int32_t i = int32_t(word >> CAR_PATH_CRUSH_SHIFT);
  if (!path->crush || i < 0 || i >= path->crushCount) return;
  const carCRUSH_SOUND& s = path->crush[i];
  car->events.surfaceHit = carSURFACE_HIT{s.surface, s.headOn, s.impactSpeed};
}

int32_t carPathNextSlot(carCAR_DATA* car) {
  carCAR_DATA* player = carOf(gmGetPlayerInst(0));
  if (carPathHasSamples(&car->paths[kCatchUpSlot]) && player) {
    int32_t playerLap = 0, lap = 0;
    float playerTime = 0.0f, time = 0.0f;
    lapOf(player, &playerLap, &playerTime);
    lapOf(car, &lap, &time);
    int32_t shortcut = 0;
    for (int32_t i = 1; i < CAR_LAP_FLAGS; i++) shortcut |= player->shortcut[i];
    if (playerLap > lap || (playerLap == lap && playerTime > time + kCatchUpGap && shortcut)) {
      car->driver.pathSlot = kCatchUpSlot;
      return kCatchUpSlot;
    }
  }
  int32_t slot = car->driver.pathSlot;
  if (slot < 0 || slot > 1) slot = 1;
  slot = slot == 0 && carPathHasSamples(&car->paths[1]) ? 1 : 0;
  car->driver.pathSlot = slot;
  return slot;
}

void carAIRejoinPath(carCAR_DATA* car) {
  car->onRecordedPath = 1;
  car->driver.savedPosition = car->body.position;
  car->driver.savedOrientation = car->body.orientation;
  carGetCarMatrix(car, &car->driver.savedPlacement);
  car->driver.blendTimer = 1.0f;
}

void carPathDrive(carCAR_DATA* car, carPATH* path, float dt) {
  carDRIVER_BLOCK& d = car->driver;
  d.blendTimer -= dt;
  if (!carPathHasSamples(path)) return;
  const float speedBefore = speedOf(car);
  // Where the path holds the car now and how fast, looked at only: every
  // way on below sets the car on the path again before it is read.
  r3dM before;
  float pathSpeedBefore = 0.0f;
  const carSTATE_VEC held = pathState(car, path);
  carStatePlacement(car, &held, &before, &pathSpeedBefore);
  const float c = carAICoeff(car);
  const float speed = isAI(car) ? mathApproach(speedBefore, c * pathSpeedBefore, kApproachRate, dt) : -1.0f;
  if (carPathAdvance(car, path, speed, dt)) {
    path->time = carPathLastTime(path);
    carPathSetState(car, path, nullptr);
    carAIRejoinPath(car);
    if (car->kind == carKIND_GHOST) {
      carPlaceOnPath(car);
      return;
    }
    carPATH* next = &car->paths[carPathNextSlot(car)];
    car->followed = next;
    const int32_t cycle = carPathIndexValid(next, d.cycle) ? d.cycle : 0;
    next->index = cycle;
    next->time = carPathSampleTime(next, cycle);
    return;
  }
  const int32_t replayed = path->index > 0 ? path->index - 1 : 0;
  carPathReplayControls(car, path, replayed);
  carPathReplayCrush(car, path, replayed);
  carBoostStep(car, car->boost.boosting, dt);
  r3dM after;
  carPathSetState(car, path, &after);
  const float pathSpeedAfter = speedOf(car);
  r3dM placed = after;
  if (isAI(car) && d.blendTimer > kBlendActive) {
    // The saved placement turned as the path turned and carried along the
    // path's displacement.
    r3dM inv, turn, moved;
    r3dMInverse(&before, &inv);
    r3dMMultiply(&inv, &after, &turn);
    setRow(turn, 3, V(0, 0, 0));
    r3dMMultiply(&d.savedPlacement, &turn, &moved);
    setRow(moved, 3, add(row(d.savedPlacement, 3), sub(row(after, 3), row(before, 3))));
    if (len(sub(row(moved, 3), row(after, 3))) > kSnapDistance) {
      d.savedPlacement = after;
      return;
    }
    const float w = 1.0f - d.blendTimer;
    r3dMInterpolateTRS(&moved, &after, w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w), &placed);
    placeCar(car, &placed);
  }
  d.savedPlacement = placed;
  if (dt <= 0.0f) return;
  r3dV v, w;
  rbVelocityFromMatrices(&before, &placed, dt, &v, &w);
  RigidBody& b = car->body;
  // A velocity far beyond the path's own (a snap, a jump in the recording)
  // is cut to the path's speed; the cap scales with the coefficient, so an
  // opponent driven faster than its recording keeps its pace.
  if (len(v) > kSpeedCap * c * (pathSpeedAfter + pathSpeedBefore)) {
    r3dV dir = v;
    v = r3dVNormalize(&dir) ? mul(dir, c * pathSpeedAfter) : V(0, 0, 0);
  }
  b.velocity = v;
  b.momentum = mul(v, b.mass);
  b.angularVelocity = w;
  r3dM inertia;
  carGetWorldInertia(car, &inertia);
  rbM3MulVec(&inertia, &w, &b.angularMomentum);
}

void carPathDriver(carCAR_DATA* car, float dt) { carPathDrive(car, car->followed, dt); }
