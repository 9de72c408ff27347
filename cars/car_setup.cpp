// Race set-up of a car: the racer set-up record read at creation (kind,
// profile and opponent paths, AI coefficients, path upgrades), and at
// initialisation the body (mass 1 with the box inertia of the model), the
// wheels on their springs, the ghost race and the start placement: a braked
// settle under the car's own physics, the start of a recorded path, or a
// ghost put on the ground at its path's start. Depends on the physics and
// part-object files of this module, the scene's line of sight and volume
// lists, and the path files and drivers.
#include "cars/car_local.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "engine/scn/scn.h"
#include "engine/vis/vis.h"
#include "engine/vvol/vvol.h"
#include "game/gm.h"
#include "math/r3dvalue.h"

using namespace r3dval;

// ---- state -----------------------------------------------------------------

namespace {

// Bounds for validCoeff. A value outside them, NaN included, becomes 1 and not the nearest bound:
// 2.5 gives 1, not 2.
constexpr float kCoeffMin = 0.5f;
constexpr float kCoeffMax = 2.0f;
// With kSettleStep this makes 100 * 0.02 = 2 seconds of simulated time.
constexpr int32_t kSettleSteps = 100;
constexpr float kSettleStep = 0.02f;
constexpr float kStartRaise = 0.3f;  // a player's start above its path sample; the ghost's ray start
constexpr float kGhostClearance = 0.003f;
constexpr float kMinQuatNorm = 1e-6f;     // squared: a path sample's turn below this is none
constexpr float kGhostSpringSag = 0.95f;  // of the static compression
constexpr float kStartWalk = 9.0f;        // path length that gives the start direction
constexpr float kRayLength = 2000000.0f;
constexpr float kNoHold = 2000000.0f;
constexpr float kAIPathStartTime = 0.001f;
// With more AI cars than this carRankAIPaths leaves the ranks untouched.
constexpr int32_t kMaxRankedAI = 5;
constexpr int32_t kMaxCars = 64;
constexpr uint32_t kHiddenFlag = 2;

// ---- internal functions ----------------------------------------------------

float validCoeff(float c) { return c >= kCoeffMin && c <= kCoeffMax ? c : 1.0f; }

// The guard to pass before a sample is read: it also covers a null path and a buffer that is
// allocated but still empty.
int32_t hasSamples(const carPATH* path) { return path && path->samples && path->count > 0; }

// The name of a car for the log.
const char* carName(const carCAR_DATA* car) {
  if (car->setup && car->setup->name[0]) return car->setup->name;
  return car->gameObject ? car->gameObject->name : "";
}

// Opens and closes the file only to learn whether it is there, so that a missing optional path can
// be told from one that fails to load.
int32_t fileOpens(const std::string& name) {
  tioHANDLE* h = tioInitFile(name.c_str(), TIO_READ);
  if (!h) return 0;
  tiohTermHandle(h);
  return 1;
}

// The car and its detail levels shown or hidden together.
void setHidden(carCAR_DATA* car, int32_t hidden) {
  scnINSTANCE* objects[1 + CAR_LOD_COUNT] = {car->gameObject, car->lodInst[0], car->lodInst[1], car->lodInst[2]};
  for (scnINSTANCE* o : objects) {
    if (!o) continue;
    o->flags = hidden ? (o->flags | kHiddenFlag) : (o->flags & ~kHiddenFlag);
  }
}

// The levels of one upgrade slot on the detail levels and the car itself;
// levels from a file that do not index the tables are left alone.
void takeUpgrades(carCAR_DATA* car, int32_t resonator, int32_t booster, int32_t tire, int32_t skin) {
  // The type indexes car->upgrades below, so it is checked before anything else.
  if (car->type < 0 || car->type >= CAR_TYPE_COUNT) return;
  if (!carValidUpgrades(resonator, booster, tire, skin)) {
    vekLogPrintf(2, "Car: upgrade levels %d %d %d %d of \"%s\" refused\n", resonator, booster, tire, skin,
                 carName(car));
    return;
  }
  carUPGRADE_SLOT& slot = car->upgrades[car->type];
  slot.resonator = resonator;
  slot.booster = booster;
  slot.tire = tire;
  slot.skin = skin;
  carSetupAllUpgrades(car, resonator, booster, tire, skin);
}

void clearControls(carCAR_DATA* car) {
  for (carCONTROL& c : car->controls) c = carCONTROL{};
}

// The settle at the start: braked, under the car's own physics.
void settle(carCAR_DATA* car) {
  // Whatever input was left is dropped so that the full brake acts alone, and the second clearing
  // keeps the brake from staying on after the settle.
  clearControls(car);
  car->controls[carCTL_BRAKE] = carCONTROL{carCTLF_HELD, 1.0f};
  for (int32_t i = 0; i < kSettleSteps; i++) {
    // The flag is up only while a sub-step runs, so it is down again when settle returns.
    car->settling = 1;
    carSubStep(car, kSettleStep);
    car->settling = 0;
  }
  clearControls(car);
}

r3dV horizontal(const r3dV& v) { return V(v.x, 0.0f, v.z); }

// Takes its argument by value because it is normalised in place. A vector too short to normalise
// gives +Z.
r3dV unitOrForward(r3dV v) { return r3dVNormalize(&v) ? v : V(0, 0, 1); }

r3dV samplePos(const carPATH* path, int32_t i) {
  carSTATE_VEC s;
  carPathSampleState(path, i, &s);
  return V(s.v[carSV_POS], s.v[carSV_POS + 1], s.v[carSV_POS + 2]);
}

// Needs a path with samples, which rankedBefore checks first. Time before the start index does not
// count: a start sample at 12 and a last one at 95 give 83. A start index past the end falls back
// to sample 0.
float pathDuration(const carCAR_DATA* car) {
  const carPATH* p = car->followed;
  const int32_t start = carAIPathStartIndex(car);
  return carPathSampleTime(p, p->count - 1) - carPathSampleTime(p, start < p->count ? start : 0);
}

// A player's path file gives only where its car starts: the pose of its
// first sample, a little higher, at rest. The sample's motion stays behind:
// the settle takes no horizontal force, so any momentum would carry the car
// on past its start. A pose a file cannot mean (not finite, no turn) leaves
// the car at its marker.
void placeAtPathStart(carCAR_DATA* car) {
  carSTATE_VEC sample, s;
  carPathSampleState(car->followed, 0, &sample);
  r3dV pos;
  r3dQ q;
  carGetStatePos(&sample, &pos);
  carGetStateQuat(&sample, &q);
  // One number stands for all four parts: a NaN or infinity in any of them makes the sum
  // non-finite too, so the test below need not look at each.
  const float norm = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
  if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(pos.z) || !std::isfinite(norm) ||
      norm < kMinQuatNorm) {
    vekLogPrintf(2, "Car: the start of path \"%s\" refused\n", car->fileName);
    return;
  }
  pos.y += kStartRaise;
  // Starting from the car's current state and replacing only position and turn keeps the sample's
  // other values out.
  carGetState(car, &s);
  carSetStatePos(&s, &pos);
  carSetStateQuat(&s, &q);
  carSetState(car, &s);
}

// "a before b" in the ranking: a car without samples is equal to any other.
int32_t rankedBefore(const carCAR_DATA* a, const carCAR_DATA* b) {
  if (!hasSamples(a->followed) || !hasSamples(b->followed)) return 0;
  return pathDuration(a) < pathDuration(b);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t carRaceSetup(carCAR_DATA* car, const carCREATE* create) {
  // A record passed at creation wins over the one the car already holds. With neither, kind and
  // file name stay as they are, but the path pointers are set in any case.
  const carSETUP* s = create && create->setup ? create->setup : car->setup;
  car->followed = &car->paths[0];
  car->recorded = &car->recording;
  if (s) {
    if (s->kind < carKIND_PLAYER || s->kind > carKIND_REMOTE) {
      vekLogPrintf(1, "Car: racer kind %d unknown\n", s->kind);
      return 0;
    }
    std::memset(car->fileName, 0, sizeof car->fileName);
    // strnlen stops at the size of the source, so a name that fills its field needs no terminator;
    // the zeroing above ends a shorter one.
    std::memcpy(car->fileName, s->fileName, strnlen(s->fileName, sizeof s->fileName));
    car->kind = s->kind;
  }
  if (!carCreatePartAnims(car, s)) return 0;
  if (car->kind == carKIND_GHOST) {
    // Only a multi-ghost race reads a ghost's path from file. In other races the path stays as it
    // is, and carSetupGhostRace later gives it a buffer if it has none.
    if (gmRaceFlags & GM_RACE_FLAG_GHOST_MULTI) {
      carPathLoad(car, car->followed, car->fileName);
      carApplyPathUpgrades(car, car->followed);
    }
    return 1;
  }
  // The result is not used, so a path file that does not load does not stop the set-up;
  // carInitPhysics has a branch for cars without samples.
  carLoadOpponent(car, create);
  if (car->kind == carKIND_PLAYBACK && hasSamples(car->followed)) carApplyPathUpgrades(car, car->followed);
  return 1;
}

// Sets the coefficients and the recording buffer, then loads the paths. A player or remote car may
// do without a file; other kinds need the first one and can have two variants beside it. Without a
// set-up record there is nothing to do, which counts as success.
int32_t carLoadOpponent(carCAR_DATA* car, const carCREATE* create) {
  const carSETUP* s = create && create->setup ? create->setup : car->setup;
  if (!s) return 1;
  car->profileWriting = s->profileWriting;
  car->personalCoeff = validCoeff(s->personalCoeff);
  carSetAICoeff(car, validCoeff(s->commonCoeff));
  // A player in ghost mode records its drive whatever the set-up record says.
  if (s->kind == carKIND_PLAYER && carGhostMode()) car->profileWriting = 1;
  if (car->profileWriting && !carCreatePath(car, car->recorded)) {
    vekLogPrintf(1, "Not enough memory to allocate data for write profile\n");
    return 0;
  }
  const std::string name = car->fileName;
  if (car->kind == carKIND_PLAYER || car->kind == carKIND_REMOTE) {
    // The load may fail without consequence here: the path serves only as a start pose, and the
    // car otherwise settles where it stands.
    if (!name.empty()) carPathLoad(car, car->followed, name.c_str());
    return 1;
  }
  if (!carPathLoad(car, &car->paths[0], name.c_str())) {
    vekLogPrintf(1, "File with profile not found\n");
    return 0;
  }
  // The last four characters are cut as the extension, and on a shorter name the unsigned
  // subtraction would wrap. "a.dat" gives "a_2.dat" and "a_3.dat".
  if (name.size() < 4) return 1;
  const std::string stem = name.substr(0, name.size() - 4);
  const std::string second = stem + "_2.dat", third = stem + "_3.dat";
  // An absent variant is no error, but one that exists and does not load fails the call.
  if (fileOpens(second)) {
    if (!carPathLoad(car, &car->paths[1], second.c_str())) {
      vekLogPrintf(1, "File with profile not found\n");
      return 0;
    }
  } else {
    vekLogPrintf(2, "Secondary path for oppponent %s not found\n", carName(car));
  }
  if (fileOpens(third) && !carPathLoad(car, &car->paths[2], third.c_str())) {
    vekLogPrintf(1, "File with profile not found\n");
    return 0;
  }
  return 1;
}

// In single mode the level's entry in the AI parameters replaces the given value; in other modes,
// or with a level outside 0 to 3, the given value stands.
void carSetAICoeff(carCAR_DATA* car, float value) {
  car->commonCoeff = value;
  if (gmGetGameMode() != GM_MODE_SINGLE) return;
  const int32_t level = gmGetAILevel();
  if (level >= 0 && level < 4) car->commonCoeff = carGetAIParams()->commonCoeffs[level];
}

// Resonator, booster and tire come from the path, while the skin the car already has is passed
// through unchanged.
void carApplyPathUpgrades(carCAR_DATA* car, const carPATH* path) {
  if (car->type < 0 || car->type >= CAR_TYPE_COUNT || !path) return;
  takeUpgrades(car, path->resonator, path->booster, path->tire, car->upgrades[car->type].skin);
}

// Clamps the count to the size of the wheel array, as later loops run up to it unchecked. It comes
// first in the body set-up because the spring stiffness depends on the count.
void carSetupWheelCount(carCAR_DATA* car) {
  const carCDT_PARAMS* cdt = carGetCdtParams(car->type);
  int32_t n = cdt->wheelCount;
  car->wheelCount = n < 0 ? 0 : (n > CAR_MAX_WHEELS ? CAR_MAX_WHEELS : n);
  for (int32_t i = 0; i < car->wheelCount; i++) car->wheels[i].radius = cdt->wheelRadius[i];
}

void carSetupWheels(carCAR_DATA* car) {
  const carSPRING_PARAMS* sp = carGetSpringParams(car->type);
  const float load = float(car->wheelCount) * sp->kPos;
  // Wheels 0..3 by corner; the middle pair of a six-wheeler sits as the rear.
  static const float kSide[CAR_MAX_WHEELS][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
  for (int32_t i = 0; i < car->wheelCount; i++) {
    carWHEEL& w = car->wheels[i];
    // Chosen so that all springs at their static compression carry ten times the mass together.
    // With mass 1, four wheels and kPos 0.05 the stiffness is 10 / 0.2 = 50; each spring then
    // gives 2.5, and the four give 10. The mass must therefore be set before. A zero load gives no
    // stiffness instead of a division by zero.
    w.stiffness = load > 1e-9f ? 10.0f * car->body.mass / load : 0.0f;
    w.damping = sp->kSpeed;
    w.restLength = sp->length;
    w.minLength = sp->lenMin;
    w.maxLength = sp->lenMax;
    w.staticCompression = sp->kPos;
    r3dV p;
    carGetWheelMount(car, i, &p);
    // The corner signs push each mount outward from the part's own: wheel 1 moves by -dx and +dz.
    w.mount = V(p.x + kSide[i][0] * sp->dx, p.y + sp->touchPoint, p.z + kSide[i][1] * sp->dz);
  }
}

float carGetCoMOffset(const carCAR_DATA* car, r3dV* offset) {
  const float y = carGetCdtParams(car->type)->centerMassY;
  if (offset) *offset = V(0, y, 0);
  return y;
}

void carSetMassProperties(carCAR_DATA* car, float mass) {
  if (mass < 1e-6f) mass = 1.0f;
  // This unit box stays in use when the car has no model tree to measure.
  BBOX box{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  if (car->gameObject && car->gameObject->tree)
    objCalcBoxInMatrix(car->gameObject->tree, &box, &car->gameObject->invPlacement);
  const float volume = rbBoxVolume(&box);
  // Density is derived so that the box ends up with the wanted mass: a volume of 8 and mass 1 give
  // 0.125. A box with almost no volume takes the mass itself as density.
  const float density = volume > 1e-6f ? mass / volume : mass;
  RigidBody& b = car->body;
  rbBoxMass(&box, density, &b.mass, &b.inertia);
  if (car->type == carTYPE_BUGGY) b.inertia.m[10] *= 2.0f;  // rolls about its length half as readily
  b.invMass = b.mass > 0.0f ? 1.0f / b.mass : 0.0f;
  // An inertia that cannot be inverted falls back to the identity.
  if (!r3dMInverse(&b.inertia, &b.invInertia)) b.invInertia = r3dMIdentity;
}

// Ranks the AI cars by the time their paths take, shortest first: 80, 75 and 90 seconds get ranks
// 1, 0 and 2. carInitPhysics calls it for every car, so the ranks are worked out anew as cars are
// added.
void carRankAIPaths() {
  scnINSTANCE* objects[kMaxCars];
  int32_t count = 0;
  carListCars(&count, objects, 0);
  carCAR_DATA* ai[kMaxCars];
  int32_t n = 0;
  for (int32_t i = 0; i < count && i < kMaxCars; i++) {
    carCAR_DATA* c = carOf(objects[i]);
    if (c && c->kind == carKIND_AI && c->followed) ai[n++] = c;
  }
  if (n < 1 || n > kMaxRankedAI) return;
  // Insertion sort: stable, and sound with the "equal to all" rule.
  for (int32_t i = 1; i < n; i++)
    for (int32_t j = i; j > 0 && rankedBefore(ai[j], ai[j - 1]); j--) std::swap(ai[j], ai[j - 1]);
  for (int32_t i = 0; i < n; i++) ai[i]->driver.rank = i;
}

// Pairs the car with the first ghost of its own type and makes both path buffers ready. It gives 0
// when there is no such ghost or when memory runs out.
int32_t carSetupGhostRace(carCAR_DATA* car) {
  scnINSTANCE* objects[kMaxCars];
  int32_t count = 0;
  carListCars(&count, objects, 0);
  carCAR_DATA* ghost = nullptr;
  for (int32_t i = 0; i < count && i < kMaxCars && !ghost; i++) {
    carCAR_DATA* c = carOf(objects[i]);
    if (c && c != car && c->kind == carKIND_GHOST && c->type == car->type) ghost = c;
  }
  if (!ghost || !ghost->followed) return 0;
  car->ghostCar = ghost->gameObject;
  // A ghost with nothing recorded takes the upgrades of the car it is paired with.
  if (!hasSamples(ghost->followed)) {
    const carUPGRADE_SLOT& mine = car->upgrades[car->type];
    takeUpgrades(ghost, mine.resonator, mine.booster, mine.tire, mine.skin);
  }
  // The recording buffer must exist before the ghost's path is handled, since its capacities size
  // that path below.
  if (!car->recorded->samples && !carCreatePath(car, car->recorded)) {
    vekLogPrintf(1, "Not enough memory to allocate data for write profile\n");
    return 0;
  }
  carPATH* g = ghost->followed;
  if (!g->samples) {
    if (!carCreatePath(ghost, g)) {
      vekLogPrintf(1, "Not enough memory to allocate data for read profile of GHOST player\n");
      return 0;
    }
    // An empty path gives the ghost nothing to drive along, so the ghost is hidden.
    g->count = 0;
    setHidden(ghost, 1);
  } else {
    // A loaded path gets the capacities of the recording, so both buffers can hold equally much.
    if (!carPathResizeSamples(g, car->recorded->capacity)) {
      vekLogPrintf(1, "Car: can't alocate memory to read path\n");
      return 0;
    }
    if (!carPathResizeCrush(g, car->recorded->crushCapacity)) {
      vekLogPrintf(1, "Car: can't allocate memory for path\n");
      return 0;
    }
  }
  return 1;
}

void carPathStartDirection(const carCAR_DATA* car, r3dV* direction) {
  // The car's own heading is the answer only when the path has no samples.
  r3dV z = V(0, 0, 1);
  if (car->gameObject) z = row(car->gameObject->placement, 2);
  *direction = unitOrForward(horizontal(z));
  const carPATH* p = car->followed;
  if (!hasSamples(p)) return;
  const r3dV p0 = samplePos(p, 0);
  r3dV d = V(0, 0, 0);
  // Stops at the first sample more than kStartWalk away over the ground, so small movements near
  // the start do not set the heading. A shorter path uses its last sample; a path of one sample
  // leaves d at zero, which gives +Z.
  for (int32_t i = 1; i < p->count; i++) {
    d = horizontal(sub(samplePos(p, i), p0));
    if (len(d) > kStartWalk) break;
  }
  *direction = unitOrForward(d);
}

void carPlaceOnPath(carCAR_DATA* car) {
  carSTATE_VEC s;
  carGetState(car, &s);
  // Springs start close to their loaded length: rest 0.4 and static compression 0.1 give 0.4 -
  // 0.095 = 0.305. The state is written back at once because the hubs read below come from the
  // car, not from s.
  for (int32_t i = 0; i < car->wheelCount; i++)
    s.v[carSV_SPRINGS + i] = car->wheels[i].restLength - kGhostSpringSag * car->wheels[i].staticCompression;
  carSetState(car, &s);
  // Wheels from index 2 on count as the rear. With only two the average would divide by zero.
  if (car->wheelCount >= 3) {
    r3dV c = V(0, 0, 0);
    for (int32_t i = 2; i < car->wheelCount; i++) {
      r3dV hub;
      carGetWheelHub(car, i, 0, &hub);
      c = add(c, hub);
    }
    c = mul(c, 1.0f / float(car->wheelCount - 2));
    // The ray starts above the hubs so that it still meets the ground when they lie slightly below
    // it. The car is then shifted to put the hub centre one radius plus the clearance over the
    // hit: hub 1.0, ground 0.5 and radius 0.4 give a shift of -0.097.
    const r3dV from = V(c.x, c.y + kStartRaise, c.z), down = V(0, -1, 0);
    visHIT hit{};
    scnSCENE* scene = carGetPhysWorld()->scene;
    if (scene && visCastRay(scene, &from, &down, kRayLength, nullptr, nullptr, 0, VIS_STATIC_ONLY, &hit))
      s.v[carSV_POS + 1] += hit.point.y - c.y + car->wheels[car->wheelCount - 1].radius + kGhostClearance;
  }
  r3dV fwd;
  carPathStartDirection(car, &fwd);
  const r3dV up = V(0, 1, 0);
  r3dM m = identity();
  // fwd is horizontal and of unit length, so its cross product with up is a unit vector too and
  // the rows need no further normalising.
  setRow(m, 0, cross(up, fwd));
  setRow(m, 1, up);
  setRow(m, 2, fwd);
  r3dQ q;
  r3dMToQuat(&m, &q);
  carSetStateQuat(&s, &q);
  const r3dV zero = V(0, 0, 0);
  carSetStateMomentum(&s, &zero);
  carSetStateAngMomentum(&s, &zero);
  carSetStateSteer(&s, 0.0f);
  // The height, turn and zeroed motion have been gathered in s and reach the car only here.
  carSetState(car, &s);
}

// The order matters: part animations and ghost pairing, then wheel count, mass and springs, then
// the start pose, and last the copy of the state that results. A 0 can come only from the first
// two, before the body is touched.
int32_t carInitPhysics(carCAR_DATA* car) {
  carRankAIPaths();
  car->onRecordedPath = 1;
  if (car->kind == carKIND_PLAYBACK) car->replayActive = 1;
  if (!carInitPartAnims(car)) return 0;
  car->boost.energy = carGetBoostRating(car->gameObject);
  if (carGhostMode()) {
    if (car->kind == carKIND_GHOST) {
      if (!hasSamples(car->followed)) setHidden(car, 1);
      car->replayActive = 1;
    } else if (!carSetupGhostRace(car)) {
      vekLogPrintf(1, "GHOST RACE is not initialized\n");
      return 0;
    }
  }
  // Only AI cars collect the reset zones and shortcuts, found by the prefix of their volume names.
  if (car->kind == carKIND_AI) {
    modOBJECT* zones[CAR_MAX_RESET_ZONES];
    car->resetZoneCount = vmngFindVolumes(CAR_RESET_PREFIX, CAR_MAX_RESET_ZONES, zones);
    for (int32_t i = 0; i < car->resetZoneCount; i++) car->resetZones[i] = zones[i];
    modOBJECT* cuts[CAR_MAX_SHORTCUTS];
    car->shortcutCount = vmngFindVolumes(CAR_SHORTCUT_PREFIX, CAR_MAX_SHORTCUTS, cuts);
    for (int32_t i = 0; i < car->shortcutCount; i++) car->shortcuts[i] = cuts[i];
  }
  car->holdTime = kNoHold;
  car->aiFinishTime = 0.0f;

  carSetupWheelCount(car);
  // Has to come before carSetupWheels, which derives the spring stiffness from the body's mass.
  carSetMassProperties(car, 1.0f);
  r3dV com;
  carGetCoMOffset(car, &com);
  RigidBody& b = car->body;
  rbSetFromMatrix(&b, car->gameObject ? &car->gameObject->placement : &r3dMIdentity, &com);
  b.momentum = b.angularMomentum = b.velocity = b.angularVelocity = V(0, 0, 0);
  for (carWHEEL& w : car->wheels) {
    const float radius = w.radius;
    // Clears each wheel from mount to its end, so a field declared before mount keeps its value.
    // The radius is carried over because carSetupWheelCount has already set it.
    std::memset(&w.mount, 0, sizeof w - offsetof(carWHEEL, mount));
    w.radius = radius;
  }
  carSetupWheels(car);
  for (int32_t i = 0; i < car->wheelCount; i++) car->wheels[i].length = car->wheels[i].restLength;
  carSyncSceneObject(car);

  // Three kinds follow a path. With samples they are put at its start; without, an AI or playback
  // car settles where it stands and a ghost is left to carPlaceOnPath. Other kinds take a start
  // pose from their path if they have one, and then settle.
  const int32_t pathCar = car->kind == carKIND_AI || car->kind == carKIND_GHOST || car->kind == carKIND_PLAYBACK;
  if (pathCar && hasSamples(car->followed)) {
    car->followed->index = 0;
    car->followed->time = 0.0f;
    carPathDrive(car, car->followed, kAIPathStartTime);
    // Driving along the path can leave the body with the recorded motion, and the start has to be
    // at rest.
    b.momentum = b.angularMomentum = b.velocity = b.angularVelocity = V(0, 0, 0);
  } else if (car->kind == carKIND_AI || car->kind == carKIND_PLAYBACK) {
    settle(car);
  } else if (!pathCar) {
    if (hasSamples(car->followed)) {
      placeAtPathStart(car);
      // Only the first pose was needed, so the samples are released before the settle.
      carPathFree(car->followed);
    }
    settle(car);
  }
  // Runs for a ghost without samples too; its heading then comes from its placement.
  if (car->kind == carKIND_GHOST) carPlaceOnPath(car);

  // Taken after every placement step, so it holds the settled pose and not the marker's.
  carGetState(car, &car->startState);
  if (carIsLocalPlayer(car)) carCameraInit(car);
  car->lastPos = car->gameObject ? row(car->gameObject->placement, 3) : b.position;
  return 1;
}

void carFreeBuffers(carCAR_DATA* car) {
  // followed points into paths, so the save has to come before the loop that frees them. Only a
  // ghost of a multi-ghost race that has both a file name and samples is written back.
  carPATH* f = car->followed;
  if ((gmRaceFlags & GM_RACE_FLAG_GHOST_MULTI) && car->kind == carKIND_GHOST && car->fileName[0] &&
      hasSamples(f) && !carPathSave(car, f, car->driver.cycle, car->fileName))
    vekLogPrintf(1, "tioInitFile failed. Impossible to update the best profile for multi-ghost race\n");
  carPathFree(&car->recording);
  for (carPATH& p : car->paths) carPathFree(&p);
}
