// Stone tests: a level of faces built in code with the engine's collision
// and sight queries up, stone objects of small boxes with their script keys,
// the viewport cameras, and the cars' prop-shape tuning from store 3.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/vis/vis.h"
#include "game/gm.h"
#include "race/world/props/props_local.h"
#include "race/world/props/props_testface.h"
#include "testing/framework.h"
#include "testing/level.h"

namespace stonetest {

constexpr float kStep = 0.02f;  // the fixed frame step

// The kettle's prop shape as sliders of section "KETTLE" (1..100): radius
// 0.05, spheres at x +-0.0818, heights 0.0515 and 0.1485, z -0.003.
struct Slider {
  const char* key;
  int32_t value;
};
inline const Slider kKettle[] = {
    {"radius", 45}, {"shiftX1", 64}, {"shiftY1", 59}, {"shiftY2", 75}, {"shiftZ1", 50}};

class StoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start(
        {.parts = Parts::kFramework | Parts::kData | Parts::kScripts | Parts::kModels | Parts::kMessages,
         .messages = {64, 16, 16, 16, 8}}))
        << framework.failure();
    ASSERT_EQ(cdtInit(), 1);
    ASSERT_EQ(visInit(), 1);
    gmSetGameMode(GM_MODE_SINGLE);
    saved_ = _stoneStartCounter();
  }
  void TearDown() override {
    for (scnINSTANCE* o : stones_) _stoneDestroy(o);
    stones_.clear();
    while (gmCameraGetCount() > 0) gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1));
    if (scene_) scnDestroy(scene_);
    scene_ = nullptr;
    carTermTuning();
    _stoneSetSound(nullptr);
    _stoneSetStartCounter(saved_);
    visTerm();
    cdtTerm();
    framework.stop();
    gmSetGameMode(GM_MODE_DIRECT);
  }

  // A floor of 20 x 20 around the origin at y 0, and the meshes given.
  void level(std::vector<drovak::testing::LevelMesh> extra = {}) {
    using drovak::testing::quadMesh;
    std::vector<drovak::testing::LevelMesh> meshes = {
        quadMesh({-10, 0, 10}, {10, 0, 10}, {10, 0, -10}, {-10, 0, -10})};
    for (auto& m : extra) meshes.push_back(m);
    scene_ = drovak::testing::makeLevel(meshes, BBOX{-10, -1, -10, 10, 10, 10}, 2, 1, 2,
                                        drovak::testing::FaceSource::All);
    ASSERT_NE(scene_, nullptr);
  }

  // The quads of a box's top and sides (no bottom), fronts outward.
  static drovak::testing::LevelMesh boxMesh(const BBOX& b) {
    drovak::testing::LevelMesh m;
    for (int i = 0; i < 8; ++i)
      m.vertices.push_back({(i & 1) ? b.maxx : b.minx, (i & 2) ? b.maxy : b.miny, (i & 4) ? b.maxz : b.minz});
    m.faces = {{2, 6, 7, 3}, {0, 1, 5, 4}, {0, 4, 6, 2}, {1, 3, 7, 5}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    m.faces.erase(m.faces.begin() + 1);  // the bottom
    return m;
  }

  // A stone: a box of half sizes `half` at `at` with the script's keys, set
  // up as GMP_INIT does it.
  scnINSTANCE* stone(const r3dV& at, const std::string& keys, const r3dV& half = {0.1f, 0.1f, 0.1f},
                     const char* name = "stone") {
    scnINSTANCE* o = drovak::testing::addBox(scene_, at, half);
    if (!o) return nullptr;
    vekStrCopy(o->name, SCN_NAME_MAX, name);
    o->classId = WORLD_CLASS_STONE;
    if (!keys.empty()) {
      o->script = scrpConvertText("stone", keys.c_str(), static_cast<int32_t>(keys.size()));
      if (!o->script) return nullptr;
    }
    if (!_stoneCreate(o)) return nullptr;
    stones_.push_back(o);
    stoneRECORD* s = _stoneOf(o);
    s->saved = o->placement;
    return _stoneSetup(s, nullptr, 0) ? o : nullptr;
  }
  static std::string kind(int32_t k, const std::string& more = "") {
    return "Section Keys \"Geom\"\n  type (Int) = " + std::to_string(k) + "\nEnd\n" + more;
  }
  static std::string params(const std::string& lines) { return "Section Keys \"Params\"\n" + lines + "End\n"; }

  // Viewport camera 0 at eye looking at target.
  void camera(const r3dV& eye, const r3dV& target) {
    if (gmCameraGetCount() == 0) {
      ASSERT_NE(gmCameraCreate(0, 0, 640, 480, 0), nullptr);
    }
    r3dV dir{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const r3dV up{0, 1, 0};
    r3dCameraSetPosDirUp(&gmCameraGet(0)->camera, &eye, &dir, &up);
  }

  void kettleTuning() {
    ASSERT_EQ(vekCfgAddSection(VEKCFG_SESSION, "KETTLE"), 1);
    for (const Slider& s : kKettle) vekCfgSetInt(VEKCFG_SESSION, "KETTLE", s.key, s.value);
    ASSERT_EQ(carInitTuning(), 1);
    ASSERT_EQ(carGetPropShape(carPROP_KETTLE)->count, 4);
  }

  static void run(stoneRECORD* s, float seconds) {
    for (int32_t i = 0; i < static_cast<int32_t>(std::lround(seconds / kStep)); ++i) _stoneStep(s, kStep);
  }
  static float energy(const stoneRECORD* s) {
    const RigidBody& b = s->body.rb;
    return _stoneKineticEnergy(&b) + b.mass * 10.0f * b.position.y;
  }

  drovak::testing::Framework framework;
  scnSCENE* scene_ = nullptr;
  std::vector<scnINSTANCE*> stones_;
  float saved_ = 0.0f;
};

}  // namespace stonetest
