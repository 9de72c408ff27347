// Test fixtures of the cars' effect and sound tests: the framework started
// with all its parts; the effects' start (the particle class, the paths,
// constant curves written and loaded, the drive rig) and a car standing in
// the lane as a car body; the demo data's start (a module's data written,
// its settings and curves loaded as the game loads them); the water and the
// surface kind the world reports, set by a test.
// Depends on: the cars module, the game's paths and tuning, testing/.
// Errors: the starts fail the running test. Ownership: a fixture owns its
// rig and framework. Threads: main thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "cars/car_local.h"
#include "core/framework/vekcfg.h"
#include "engine/obj/obj.h"
#include "engine/part/part.h"
#include "game/config/gm_config.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "math/r3dvalue.h"
#include "testing/cars/carsounds.h"
#include "testing/cars/driverig.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata_gamelib.h"

namespace drovak::carfx {

constexpr float kStep = 0.125f;  // exact in binary: timers count down to 0
// A lane of the flat level clear of the ramp, the wall, the sand and the pool.
constexpr float kLaneX = 9.0f, kLaneZ = -10.0f, kStand = 0.2f;

// The surface kind and the water the world reports, set by a test: a flat
// surface at g_waterY.
inline int32_t g_kind = 1;
inline bool g_water = false;
inline float g_waterY = 0.0f;
inline int32_t reportedKind(const cdtRESULT*) { return g_kind; }
inline int32_t reportedWater(const r3dV* p, r3dV* normal, float* surface, float* depth) {
  if (!g_water) return 0;
  if (normal) *normal = r3dval::V(0, 1, 0);
  if (surface) *surface = g_waterY;
  if (depth) *depth = p->y - g_waterY;
  return 1;
}

inline void setKey(vekPtrInt store, const char* section, const char* key, int32_t value) {
  vekCfgAddSection(store, section);
  vekCFGVALUE* v = vekCfgAddInt(store, section, key);
  ASSERT_NE(v, nullptr);
  v->data.i = value;
  v->flags &= ~VEKCFG_NOT_LOADED;  // as if the slider file held it
}

inline bool writeConstantCurve(const std::string& dir, const char* name, float value) {
  r3dSpline* s = r3dSplCreate(R3D_SPL_BEZIER2, R3D_SPL_CLAMP, 0);
  const r3dSPLKEYB2 a{0, 0.0f, 0.0f, value, {-1.0f, value}, {1.0f, value}};
  const r3dSPLKEYB2 b{0, 0.0f, 1000.0f, value, {999.0f, value}, {1001.0f, value}};
  const bool ok = s && r3dSplInsertKey(s, 0, &a) == 0 && r3dSplInsertKey(s, 1, &b) == 1 &&
                  r3dSplExportTxt(s, (dir + "/" + name + ".spl").c_str()) == 1;
  if (s) r3dSplDestroy(s);
  return ok;
}

// The framework with all its parts, its errors captured.
inline drovak::testing::Bringup allParts() {
  drovak::testing::Bringup b;
  b.parts = drovak::testing::Parts::kAll;
  b.reports = drovak::testing::Channels::kVekErrors;
  return b;
}

struct ConstantCurve {
  const char* name;
  float value;
};

// The effects on the flat test level with constant curves.
class EffectsFixture : public ::testing::Test {
 protected:
  // Call under ASSERT_NO_FATAL_FAILURE.
  void start(const char* scratch, std::initializer_list<ConstantCurve> list) {
    ASSERT_TRUE(framework.start(allParts())) << framework.failure();
    ASSERT_EQ(partInitClass(PART_CLASS, PART_PRIORITY), 1);
    ASSERT_EQ(gmPathInit(), 1);
    const std::string curves = drovak::testing::scratchPath(scratch);
    std::filesystem::create_directories(curves);
    for (const ConstantCurve& c : list) ASSERT_TRUE(writeConstantCurve(curves, c.name, c.value)) << c.name;
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_SPLINE, curves.c_str(), 0, 0), 1);
    ASSERT_EQ(gmcLoadSplines(), 1);
    rig = std::make_unique<drovak::testing::DriveRig>();
    ASSERT_TRUE(rig->ok());
  }
  void stop() {
    for (int32_t i = 0; rig && i < rig->count(); ++i) carSFXFree(rig->car(i));
    while (gmCameraGetCount() > 0) gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1));
    rig.reset();
    gmcFreeSplines();
    gmPathTerm();
    framework.stop();
  }
  // A car standing in the lane (settled on its springs), player 0 or 1 or
  // none (-1), its box named as a car body is.
  carCAR_DATA* addCar(int32_t player, float x = kLaneX) {
    carCAR_DATA* car = rig->addCar(carKIND_PLAYER, r3dval::V(x, kStand, kLaneZ), 0.0f);
    if (!car || !drovak::testing::carSoundAddress(car->gameObject, player)) return nullptr;
    objINSTANCE* box = car->gameObject->tree;
    std::snprintf(box->name, sizeof box->name, "%s", "ENVIR_CAR_BODY_body");
    car->ready = 1;
    rig->run(50);
    // The box where the car now stands, as the scene's update puts it.
    box->local = r3dMIdentity;
    box->world = car->gameObject->placement;
    return car;
  }

  drovak::testing::Framework framework;
  std::unique_ptr<drovak::testing::DriveRig> rig;
};

// A module's demo data written and loaded as the game loads it: slider
// files into the tuning store, curves into the curve list.
class DemoDataFixture : public ::testing::Test {
 protected:
  // Call under ASSERT_NO_FATAL_FAILURE.
  void start(const char* scratch, bool (*write)(const char* folder)) {
    ASSERT_TRUE(framework.start(allParts())) << framework.failure();
    ASSERT_EQ(partInitClass(PART_CLASS, PART_PRIORITY), 1);
    ASSERT_EQ(gmPathInit(), 1);
    folder = drovak::testing::scratchPath(scratch);
    ASSERT_TRUE(write(folder.c_str()));
    const std::string settings = folder + "/" DEMO_SLIDER_DIR, curves = folder + "/" DROVAK_SPLINE_DIR;
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_SETTINGS, settings.c_str(), 0, 0), 1);
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_SPLINE, curves.c_str(), 0, 0), 1);
    ASSERT_EQ(gmcLoadLayout(), 1);
    ASSERT_EQ(gmcLoadSplines(), 1);
  }
  void stop() {
    gmcFreeSplines();
    gmcFreeLayout();
    gmPathTerm();
    framework.stop();
  }

  drovak::testing::Framework framework;
  std::string folder;
};

}  // namespace drovak::carfx
