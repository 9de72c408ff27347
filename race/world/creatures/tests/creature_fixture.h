// Creature tests: a floor built in code with the engine's collision and
// sight queries up, scene objects placed on it from prototypes, racing cars
// of a kind standing on it (records the test owns) and a class's sequences
// named for its animations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "engine/cdt/cdt.h"
#include "engine/scn/scn.h"
#include "engine/vis/vis.h"
#include "math/dynamics/r3ddyn.h"
#include "math/r3d.h"
#include "testing/framework.h"
#include "testing/level.h"

namespace creaturetest {

class CreatureTest : public ::testing::Test {
 protected:
  // The framework with data and models (and `parts` beside), then a floor
  // of 20 x 20 tiles of `tile` from the origin.
  void startLevel(uint32_t parts, float tile) {
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData | Parts::kModels | parts,
                                 .reports = drovak::testing::Channels::kVekErrors}))
        << framework.failure();
    ASSERT_EQ(cdtInit(), 1);
    ASSERT_EQ(visInit(), 1);
    const float edge = 20.0f * tile + 1.0f;
    scene = drovak::testing::makeLevel({drovak::testing::floorTiles(20, tile)}, {-1, -1, -1, edge, 4 * tile, edge},
                                       4, 1, 4, drovak::testing::FaceSource::All);
    ASSERT_NE(scene, nullptr);
  }
  // The cars' records are the test's: taken off before the scene goes.
  void stopLevel() {
    for (scnINSTANCE* o = scene->firstLive; o; o = o->next)
      if (o->classId == CAR_CLASS_ID) o->classData = nullptr;
    scnDestroy(scene);
    visTerm();
    cdtTerm();
    framework.stop();
  }

  // An object of the prototype standing at `at`, up the world's, facing the way given.
  scnINSTANCE* add(scnPROTO* from, const r3dV& at, const r3dV& facing = {0, 0, 1}) {
    scnPLACEMENT pl{};
    scnInitPlacement(nullptr, nullptr, &pl);
    scnINSTANCE* o = scnCreateInstProto(scene, from, &pl);
    const r3dV up{0, 1, 0};
    r3dMMakeFrame(&at, nullptr, &up, &facing, &o->placement);
    return o;
  }
  scnINSTANCE* add(const r3dV& at, const r3dV& facing = {0, 0, 1}) { return add(proto, at, facing); }
  // A car of the kind at `at` (an object of the prototype), facing +z.
  scnINSTANCE* addCar(scnPROTO* from, const r3dV& at, int32_t kind) {
    scnINSTANCE* o = add(from, at);
    cars.push_back(std::make_unique<carCAR_DATA>());
    cars.back()->kind = kind;
    o->classId = CAR_CLASS_ID;
    o->classData = cars.back().get();
    return o;
  }
  static carCAR_DATA* carOf(scnINSTANCE* car) { return static_cast<carCAR_DATA*>(car->classData); }
  static r3dV posOf(const scnINSTANCE* o) {
    r3dV p;
    r3dMGetPos(&o->placement, &p);
    return p;
  }

  // The sequences named for the animations, one second long at speed 1.
  static void nameSeqs(scnSEQUENCE* seqs, const char* const* names, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      vekStrCopy(seqs[i].name, sizeof seqs[i].name, names[i]);
      seqs[i].length = 1.0f;
      seqs[i].speed = 1.0f;
    }
  }

  drovak::testing::Framework framework;
  scnSCENE* scene = nullptr;
  scnPROTO* proto = nullptr;  // the creature's
  std::vector<std::unique_ptr<carCAR_DATA>> cars;
};

// The address procedure of a stand-in car: takes every message.
inline int32_t carProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

// A body of unit mass and inertia at rest at `at`, upright.
inline void unitBody(RigidBody* b, const r3dV& at) {
  *b = RigidBody{};
  b->mass = b->invMass = 1.0f;
  for (int k = 0; k < 4; k++) b->inertia.m[k * 5] = b->invInertia.m[k * 5] = 1.0f;
  b->orientation = {1, 0, 0, 0};
  b->position = at;
  rbIntegrate(b, 0.0f);
}

}  // namespace creaturetest
