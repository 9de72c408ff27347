// Test helper of the cars: the demo data's flat test level, written by the
// data builder into the test's scratch folder and loaded into a scene as the
// game loads a map (the level converted with its collision grid, then its
// per-face collision file), with the surface kinds of its meshes and the
// tuning tables of car type 0 that the tests drive with.
// Depends on: the cars module, the data builder, the model reader and the
// game's per-face collision reader.
// Errors: ok() is false when the level could not be written or loaded.
// Ownership: the level owns its scene and model tree. Threads: main thread only.
#pragma once

#include "cars/car.h"
#include "testing/cars/physlevel.h"

struct modOBJECT;

namespace drovak::testing {

class FlatLevel {
 public:
  FlatLevel();
  ~FlatLevel();
  FlatLevel(const FlatLevel&) = delete;
  FlatLevel& operator=(const FlatLevel&) = delete;
  bool ok() const { return scene_ != nullptr; }
  scnSCENE* scene() const { return scene_; }

 private:
  modOBJECT* root_ = nullptr;
  scnSCENE* scene_ = nullptr;
  TestTuning tuning_;
};

}  // namespace drovak::testing
