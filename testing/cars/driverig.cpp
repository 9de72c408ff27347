/*
 * Runs cars through the real physics without the rest of the game, for repeatable tests. The
 * constructor adds steering and boost values to the shared tables for the one car type used,
 * addCar wires a record to its scene object and set-up, and run feeds timed controls into the
 * common step. Call startRace after adding the cars, since it reaches only those already present.
 * The hash then condenses the states of all cars into one number.
 */
#include "testing/cars/driverig.h"

#include <cstdlib>
#include <cstring>

#include "cars/car.h"
#include "cars/car_path.h"
#include "core/framework/vek.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "math/r3dvalue.h"
#include "tools/mkdata/demodata.h"

using namespace r3dval;

namespace drovak::testing {

// The car record points into this entry (object, setup), so entries sit behind unique_ptr and keep
// their addresses when the vector grows. The null checks let a partly built entry be destroyed
// too.
struct DriveRig::Entry {
  carCAR_DATA* car = nullptr;
  scnINSTANCE object{};
  carSETUP setup{};
  ~Entry() {
    if (object.tree) objDestroy(object.tree);
    if (car) {
      carPathFree(&car->recording);
      for (carPATH& p : car->paths) carPathFree(&p);
    }
    std::free(car);
  }
};

objINSTANCE* carBoxModel(const r3dM& placement) {
  objINSTANCE* n = objCreate();
  n->world = placement;
  n->local = placement;
  n->boundVolume = -1;
  n->vertexCount = 8;
  n->vertices = static_cast<r3dV*>(vekCalloc(8, sizeof(r3dV)));
  // The bits of i choose the signs of x, y and z: corner 5 (binary 101) lies at +x, -y, +z.
  for (int i = 0; i < 8; i++)
    n->vertices[i] = V((i & 1) ? kBodyHalfX : -kBodyHalfX, (i & 2) ? kBodyHalfY : -kBodyHalfY,
                       (i & 4) ? kBodyHalfZ : -kBodyHalfZ);
  return n;
}

DriveRig::DriveRig() {
  steer_ = r3dSplCreate(R3D_SPL_LINEAR, R3D_SPL_CLAMP, 0);
  // Linear between the two keys, so an input of 0.5 gives 12.5 degrees.
  const r3dSPLKEY a{0, 0.0f, 0.0f}, b{0, 1.0f, kSteerMax};
  r3dSplInsertKey(steer_, 0, &a);
  r3dSplInsertKey(steer_, 1, &b);
  auto* sp = const_cast<carSTEER_PARAMS*>(carGetSteerParams(carTYPE_OVERKILL));
  sp->curve = steer_;
  sp->angleSteer = kAngleSteer;
  auto* ep = const_cast<carENGINE_PARAMS*>(carGetEngineParams(carTYPE_OVERKILL));
  ep->boostSpeedUp = kBoostUp;
  ep->boostSpeedDown = kBoostDown;
}

DriveRig::~DriveRig() {
  // Cars go first, while the level, a member, still exists. The shared table then drops its curve
  // pointer before the spline is destroyed, so it never points at freed memory.
  cars_.clear();
  const_cast<carSTEER_PARAMS*>(carGetSteerParams(carTYPE_OVERKILL))->curve = nullptr;
  r3dSplDestroy(steer_);
}

carCAR_DATA* DriveRig::addCar(int32_t kind, const r3dV& position, float headingDegrees,
                              const std::function<void(carCAR_DATA*)>& beforeInit) {
  auto e = std::make_unique<Entry>();
  e->car = static_cast<carCAR_DATA*>(std::calloc(1, sizeof(carCAR_DATA)));
  carCAR_DATA* car = e->car;
  scnINSTANCE& o = e->object;
  o.magic = SCN_INST_MAGIC;
  o.classId = CAR_CLASS_ID;
  // Counts only accepted cars, so a refused one leaves no gap in the numbers.
  o.number = int32_t(cars_.size());
  o.classData = car;
  std::snprintf(o.name, sizeof o.name, "Car%d", o.number);
  const r3dV up = V(0, 1, 0);
  r3dQ q;
  r3dQFromAxisAngle(headingDegrees, &up, &q);
  r3dQToMatrix(&q, &o.placement);
  // The position goes in after the rotation is written and before the inverse is taken, so that
  // both matrices describe the same placement.
  setRow(o.placement, 3, position);
  r3dMInverse(&o.placement, &o.invPlacement);
  o.tree = carBoxModel(o.placement);
  e->setup.kind = kind;
  e->setup.personalCoeff = 1.0f;
  e->setup.commonCoeff = 1.0f;
  car->gameObject = &o;
  car->setup = &e->setup;
  car->type = carTYPE_OVERKILL;
  car->kind = kind;
  car->followed = &car->paths[0];
  car->recorded = &car->recording;
  carPART_ANIM& a = car->anim[0];
  a.wheelCount = 4;
  const float sx[4] = {kWheelX, -kWheelX, kWheelX, -kWheelX}, sz[4] = {kWheelZ, kWheelZ, -kWheelZ, -kWheelZ};
  for (int i = 0; i < 4; i++) a.restPoints[i] = V(sx[i], kWheelY, sz[i]);
  // Runs after the defaults above, so a test can override them and physics set-up sees the result.
  if (beforeInit) beforeInit(car);
  // On refusal the entry is destroyed with the car, so a pointer kept by beforeInit would dangle.
  if (!carInitPhysics(car)) return nullptr;
  cars_.push_back(std::move(e));
  return car;
}

carSETUP* DriveRig::setupOf(const carCAR_DATA* car) {
  for (auto& e : cars_)
    if (e->car == car) return &e->setup;
  return nullptr;
}

void DriveRig::startRace() {
  for (auto& e : cars_) e->setup.raceState = 1;
}

carCAR_DATA* DriveRig::car(int32_t i) const { return cars_[size_t(i)]->car; }

std::vector<std::vector<Cue>> sixCarTimelines() {
  std::vector<std::vector<Cue>> cues(6);
  for (int i = 0; i < 6; i++) {
    // Only some times shift with s. Car 1 (s = 0.3) drives from 0.3 to 6, boosts from 2.5 to 4.3,
    // brakes from 6 to 7.3 and then backs up until 9.
    const float s = 0.3f * float(i);
    cues[size_t(i)] = {
        {0.0f + s, 6.0f, carCTL_FORW, 1.0f, 0},  {1.0f + s, 2.0f + s, i % 2 ? carCTL_LEFT : carCTL_RIGHT, 1.0f, 0},
        {2.5f, 4.0f + s, carCTL_BOOST, 1.0f, 0}, {3.0f + s, 3.1f + s, carCTL_JUMP, 1.0f, 0},
        {6.0f, 7.0f + s, carCTL_BRAKE, 1.0f, 0}, {7.0f + s, 9.0f, carCTL_BACK, 1.0f, 0}};
  }
  return cues;
}

bool addSixCars(DriveRig& rig) {
  for (int i = 0; i < 6; i++)
    if (!rig.addCar(carKIND_PLAYER, V(-5.0f + 2.0f * float(i), 0.2f, DEMO_TEST_START_Z - 2.0f), 0.0f))
      return false;
  return true;
}

void applyCues(carCAR_DATA* car, const std::vector<Cue>& cues, float t) {
  // Clearing first releases a control once its cue has ended. The end time is exclusive, and of
  // overlapping cues for one action the later in the list wins.
  for (carCONTROL& c : car->controls) c = carCONTROL{};
  for (const Cue& c : cues)
    if (t >= c.from && t < c.to) car->controls[c.action] = carCONTROL{carCTLF_HELD | c.flags, c.value};
}

void DriveRig::run(int32_t frames, const std::vector<std::vector<Cue>>& cues) {
  std::vector<carCAR_DATA*> list;
  for (auto& e : cars_) list.push_back(e->car);
  for (int32_t f = 0; f < frames; f++) {
    // All cars get their controls before the joint step. time_ carries over between calls, so a
    // second run continues the timelines.
    for (size_t i = 0; i < list.size(); i++)
      applyCues(list[i], i < cues.size() ? cues[i] : std::vector<Cue>{}, time_);
    carStepCars(list.data(), int32_t(list.size()), kDriveStep);
    time_ += kDriveStep;
  }
}

uint64_t DriveRig::hash() const {
  // Each result seeds the next car's hash, so the order in which cars were added affects the
  // value.
  uint64_t h = 1469598103934665603ull;
  for (auto& e : cars_) {
    carSTATE_VEC s;
    carGetState(e->car, &s);
    h = stateHash(s, h);
  }
  return h;
}

}  // namespace drovak::testing
