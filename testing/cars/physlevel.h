// Test helper of the car physics: a small level built in code (flat ground,
// a wall, a ramp, a sand patch) with its surface kinds, tuning tables for
// car type 0 and a car record placed on the level as the race set-up would
// leave it (mass 1, box inertia, wheels on springs).
// Depends on: the cars module, testing/level (scene with a collision grid).
// Errors: none. Ownership: PhysLevel owns its scene and curves; the car
// record is the caller's. Threads: main thread only.
#pragma once

#include <cstdint>

#include "cars/car.h"

namespace drovak::testing {

// The tuning tables of car type 0 that the tests drive with (springs,
// wheels, engine with its curve, tyres, drag, impulse limits), set for the
// helper's life and emptied after it.
class TestTuning {
 public:
  TestTuning();
  ~TestTuning();
  TestTuning(const TestTuning&) = delete;
  TestTuning& operator=(const TestTuning&) = delete;

 private:
  r3dSpline* engine_ = nullptr;
};

// Meshes of the level, also their surface kinds' keys.
enum PhysMesh : int32_t { kGround = 0, kWall = 1, kRamp = 2, kSand = 3 };

// Ground y = 0 over x in [-10, 10], z in [-10, 6]; sand (kind 3) over z in
// [6, 10]; wall z = 10 facing -z; ramp from (x ±1, z 2, y 0) up to (z 3.5,
// y 0.25); a second wall x = -3 facing +x.
class PhysLevel {
 public:
  PhysLevel();
  ~PhysLevel();
  PhysLevel(const PhysLevel&) = delete;
  PhysLevel& operator=(const PhysLevel&) = delete;
  scnSCENE* scene() const { return scene_; }

 private:
  scnSCENE* scene_ = nullptr;
  TestTuning tuning_;
};

// Car type 0 on the level: resting height of its centre of mass above flat
// ground with the springs at rest length − static compression.
constexpr float kCarRestY = 0.1f;
void placeTestCar(carCAR_DATA* car, const r3dV& position, float headingDegrees);

// Control helpers.
void holdControl(carCAR_DATA* car, int32_t action, float value);
void releaseControls(carCAR_DATA* car);

// FNV-1a over the bits of a state vector.
uint64_t stateHash(const carSTATE_VEC& s, uint64_t h = 1469598103934665603ull);

}  // namespace drovak::testing
