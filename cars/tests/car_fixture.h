// Car tests: the demo car's files written into a scratch folder by the data
// builder, the tuning store filled from its slider files as the game fills
// it, its scripts in the game's script list, and a scene with the model
// database, textures and the message framework for cars made from the demo
// car model.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cars/car_local.h"
#include "core/dataio/tio.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "engine/mod2/mod2.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "gamelib/vekgdata.h"
#include "modeldb/mod.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "testing/uitexts.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"

namespace cartest {

inline std::string readFile(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// The demo car's data, written once per test program.
inline const std::string& demoFolder() {
  static const std::string folder = [] {
    const std::string out = drovak::testing::scratchPath("cardata");
    EXPECT_TRUE(mkdataWriteCar(out.c_str()));
    return out;
  }();
  return folder;
}

// Puts one slider file into the tuning store as the game does: integers keep
// their position, floats their value. Returns the sliders' count.
inline int32_t storeSliderFile(const std::string& path, const std::string& section) {
  vekSlider** sliders = nullptr;
  const int32_t count = vekgReadSliders(path.c_str(), &sliders);
  if (count <= 0) return count;
  vekCfgAddSection(VEKCFG_SESSION, section.c_str());
  for (int32_t i = 0; i < count; ++i) {
    const vekSlider& s = *sliders[i];
    if (s.flags & VEK_SLIDER_FLOAT) {
      vekCFGVALUE* v = vekCfgAddFloat(VEKCFG_SESSION, section.c_str(), s.name);
      const double range = static_cast<double>(s.last) - s.first;
      v->data.f = static_cast<float>(s.firstValue + (s.current - s.first) * (s.lastValue - s.firstValue) / range);
    } else {
      vekCfgAddInt(VEKCFG_SESSION, section.c_str(), s.name)->data.i = s.current;
    }
  }
  vekgFreeSliders(sliders, count);
  return count;
}

// Every slider file of the demo settings.
inline void storeDemoSliders() {
  const std::string dir = demoFolder() + "/" DEMO_SLIDER_DIR;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".ini") storeSliderFile(e.path().string(), e.path().stem().string());
}

// A script of the demo data compiled and put into the game's list.
inline scrpSCRIPT* addDemoScript(const char* name) {
  const std::string text = readFile(demoFolder() + "/" DEMO_SCRIPT_DIR "/" + name);
  scrpSCRIPT* s = scrpConvertText(name, text.c_str(), static_cast<int32_t>(text.size()));
  if (s) gmcAddScript(s, 0);
  return s;
}

// Framework, data I/O, scripts and an empty tuning store.
class TuningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using drovak::testing::Parts;
    // Errors on the error channel, kept for the test to look at.
    ASSERT_TRUE(framework.start({.title = "cars test",
                                 .parts = Parts::kFramework | Parts::kData | Parts::kScripts,
                                 .reports = drovak::testing::Channels::kVekErrors}))
        << framework.failure();
    demoFolder();
    carTermTuning();
  }
  void TearDown() override {
    carTermTuning();
    gmcTermScripts();
    framework.stop();
  }
  // The whole demo tuning, loaded as at application start.
  void loadDemoTuning() {
    storeDemoSliders();
    for (const char* s : {CAR_SCRIPT_UPGRADES, CAR_SCRIPT_AI_COEFFS, CAR_SCRIPT_AI_SHIFTS})
      ASSERT_NE(addDemoScript(s), nullptr) << s;
    carInitTuning();
  }

  drovak::testing::Framework framework;
};

// A scene with the model database of the demo car, textures, the renderer's
// object lists and the message framework with the car classes.
class SceneTest : public TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.parts = Parts::kModels})) << framework.failure();
    ASSERT_EQ(txmInit(nullptr, 64), 1);
    ASSERT_EQ(rendInit(100), 1);
    ASSERT_EQ(rendInitDeferred(), 1);
    ASSERT_TRUE(framework.start({.parts = Parts::kMessages})) << framework.failure();
    scene = scnCreate();
    ASSERT_NE(scene, nullptr);
    mod2SetOptions(MOD2_OPT_GAME);
    mod2SetConvertCallback([](objINSTANCE*, modOBJECT*) -> int32_t { return 1; });
    db = modbLoadPath((demoFolder() + "/" DEMO_MODEL_DIR "/" DEMO_CAR_DB).c_str());
    ASSERT_NE(db, nullptr);
    modSetDBRoot(db);
    ASSERT_TRUE(gmpRegisterClass(CAR_CLASS_ID, DEMO_CAR_CLASS, carClassProc, 50));
    ASSERT_TRUE(gmpRegisterClass(CAR_DUMMY_CLASS_ID, "CarDummy", carDummyProc, 80));
    drovak::testing::installInterfaceTexts();  // the skins, as the program has them
    loadDemoTuning();
  }
  void TearDown() override {
    framework.stop(drovak::testing::Parts::kMessages);
    mod2SetConvertCallback(nullptr);
    scnDestroy(scene);
    modSetDBRoot(nullptr);  // frees the database
    rendTermDeferred();
    rendTerm();
    txmTerm();
    framework.stop(drovak::testing::Parts::kModels);
    TuningTest::TearDown();
  }
  // A car of the demo model with its address; GMP_INIT when init is set.
  scnINSTANCE* makeCar(int32_t init = 1) {
    scnINSTANCE* car = gmCreateInstance(scene, nullptr, DEMO_CAR_MODEL, nullptr, init);
    if (!car)
      for (const std::string& e : framework.reports.errors) ADD_FAILURE() << e;
    return car;
  }

  scnSCENE* scene = nullptr;
  modOBJECT* db = nullptr;
};

}  // namespace cartest
