// Test helper of the race set-up and the player control: cars of type 0 on
// the demo data's flat test level, each a car record with a scene object of its own
// (a box the size of the car's body as its model, the wheels' rest points
// as the part objects would give them) and a racer set-up, brought to the
// start by the race set-up itself; scripted control timelines; a hash over
// the states of all cars.
// Depends on: the cars module and the flat test level of the demo data.
// Errors: none. Ownership: the rig owns its cars, objects and level.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "cars/car.h"
#include "testing/cars/flatlevel.h"

namespace drovak::testing {

constexpr float kDriveStep = 0.02f;

// Half size of the car's model box, and where its wheels' rest points lie.
constexpr float kBodyHalfX = 0.12f, kBodyHalfY = 0.05f, kBodyHalfZ = 0.17f;
constexpr float kWheelX = 0.1f, kWheelY = 0.05f, kWheelZ = 0.12f;

// The steering the rig adds to the level's tables: the curve takes the
// ramp 0..1 onto 0..kSteerMax degrees, the key angle is kAngleSteer.
constexpr float kSteerMax = 25.0f;
constexpr float kAngleSteer = 20.0f;
// And its boost rates: a full tank (100) lasts 100 / (20 - 5 x 0.95) s.
constexpr float kBoostUp = 5.0f;
constexpr float kBoostDown = 20.0f;

// One control held from `from` to `to` seconds after the race start.
struct Cue {
  float from;
  float to;
  int32_t action;
  float value;
  int32_t flags;  // carCTLF_* besides held
};

class DriveRig {
 public:
  DriveRig();
  ~DriveRig();
  DriveRig(const DriveRig&) = delete;
  DriveRig& operator=(const DriveRig&) = delete;

  // Made, placed at `position` facing `headingDegrees` about +y, and
  // initialised (carInitPhysics); null when the set-up refused it.
  // `beforeInit` runs on the made car just before, as the race set-up's
  // loads do (a followed path, say).
  carCAR_DATA* addCar(int32_t kind, const r3dV& position, float headingDegrees,
                      const std::function<void(carCAR_DATA*)>& beforeInit = {});
  carSETUP* setupOf(const carCAR_DATA* car);
  void startRace();  // race state 1 for every car
  // Frames of the fixed step; each frame a car holds the controls of its
  // cues (none for a car without cues).
  void run(int32_t frames, const std::vector<std::vector<Cue>>& cues = {});
  float time() const { return time_; }
  bool ok() const { return level_.ok(); }
  scnSCENE* scene() const { return level_.scene(); }
  uint64_t hash() const;
  int32_t count() const { return int32_t(cars_.size()); }
  carCAR_DATA* car(int32_t i) const;

 private:
  struct Entry;
  FlatLevel level_;
  r3dSpline* steer_ = nullptr;
  std::vector<std::unique_ptr<Entry>> cars_;
  float time_ = 0.0f;
};

void applyCues(carCAR_DATA* car, const std::vector<Cue>& cues, float t);

// The six-car run of the golden hash and the benchmark: each car drives,
// turns, boosts, jumps, brakes and backs up, car i 0.3 i seconds later.
std::vector<std::vector<Cue>> sixCarTimelines();
// Its six cars side by side behind the start, 2 m apart, facing the wall:
// through the pool, past and onto the ramp's sides and over the sand. False
// when one was refused.
bool addSixCars(DriveRig& rig);

// The model of the test cars: one node holding the corners of the body box,
// placed by `placement`; freed with objDestroy.
objINSTANCE* carBoxModel(const r3dM& placement);

}  // namespace drovak::testing
