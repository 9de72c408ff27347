// Race set-up tests: the framework, the message framework with a recording
// car class, a scene with the car prototypes made in code, the opponent
// tables compiled from text with the project's script compiler, and a
// profile and lobby the tests choose (setup_test.cpp replaces the game's
// stand-ins of both).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "modeldb/mod.h"
#include "race/race_local.h"
#include "race/race_testface.h"
#include "testing/framework.h"
#include "testing/level.h"
#include "testing/scratch.h"

namespace racetest {

// The profile the replaced game call answers and the lobby the fixture's
// interface entries answer (setup_test.cpp).
extern gmPLAYER* g_profile;
extern std::vector<gmRaceNet_PLAYER> g_lobby;

constexpr uint32_t THING_CLASS = 'THNG';

// Car records of the recording car class, freed with the fixture.
inline std::vector<std::unique_ptr<carCAR_DATA>>& cars() {
  static std::vector<std::unique_ptr<carCAR_DATA>> c;
  return c;
}
// The creation records the car class was handed (null: none).
inline std::vector<const carCREATE*>& handed() {
  static std::vector<const carCREATE*> h;
  return h;
}

inline int32_t carProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  auto* object = reinterpret_cast<scnINSTANCE*>(userData);
  if (message != GMP_CREATE || !object) return 1;
  const auto* create = reinterpret_cast<const carCREATE*>(param);
  handed().push_back(create);
  cars().push_back(std::make_unique<carCAR_DATA>());
  carCAR_DATA* car = cars().back().get();
  car->gameObject = object;
  car->setup = create && create->magic == CAR_CREATE_MAGIC ? create->setup : nullptr;
  object->classData = car;
  return 1;
}

inline int32_t thingProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  return 1;
}

// A key section of the script compiler's text form.
struct Section {
  std::string text;
  explicit Section(const std::string& name) : text("Section Keys \"" + name + "\"\n") {}
  Section& i(const std::string& key, int32_t value) {
    text += "  " + key + " = " + std::to_string(value) + "\n";
    return *this;
  }
  Section& f(const std::string& key, const char* value) {
    text += "  " + key + " = " + value + "\n";
    return *this;
  }
  Section& s(const std::string& key, const std::string& value) {
    text += "  " + key + " (String) = \"" + value + "\"\n";
    return *this;
  }
  std::string end() const { return text + "End\n"; }
};

class RaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.title = "race test",
                                 .parts = Parts::kAll,
                                 .reports = drovak::testing::Channels::kVekErrors,
                                 .messages = {200, 100, 100, 150, 50}}))
        << framework.failure();
    ASSERT_EQ(txmInit(nullptr, 64), 1);  // the opponents' face slots
    ASSERT_EQ(gmPathInit(), 1);
    ASSERT_TRUE(gmpRegisterClass(CAR_CLASS_ID, "Car", carProc, 50));
    ASSERT_TRUE(gmpRegisterClass(THING_CLASS, "Thing", thingProc, 60));
    scene = scnCreate();
    ASSERT_NE(scene, nullptr);
    _raceSetScene(scene);
    for (const char* car : {"Car1", "Car2", "Car3"}) proto(car, "Car");
    proto("Tree", "Thing");
    _raceClearRacers();
    _raceResetStartPose();
    handed().clear();
    g_profile = nullptr;
    g_lobby.clear();
    gmNETSERVICES lobby{};
    lobby.version = GM_NET_VERSION;
    lobby.gmRaceNet_GetNumPlayers = [] { return static_cast<int32_t>(g_lobby.size()); };
    lobby.gmRaceNet_GetPlayer = [](int32_t n, gmRaceNet_PLAYER* out) {
      *out = gmRaceNet_PLAYER{};
      if (n < 0 || n >= static_cast<int32_t>(g_lobby.size())) return 0;
      *out = g_lobby[static_cast<size_t>(n)];
      return 1;
    };
    ASSERT_EQ(gmInstallNet(&lobby), 1);
    gmSetGameMode(GM_MODE_DIRECT);
    gmSetCurTrack(0);
    gmSetCurCar(0);
    gmSetAILevel(0);
  }
  void TearDown() override {
    gmInstallNet(nullptr);
    _raceClearRacers();
    for (int32_t n = gmCameraGetCount(); n > 0; --n) gmCameraDestroy(gmCameraGet(n - 1));
    framework.stop(drovak::testing::Parts::kMessages);
    _raceSetScene(nullptr);
    scnDestroy(scene);
    cars().clear();
    gmcTermScripts();
    gmPathTerm();
    txmTerm();
    framework.stop();
    gmSetGameMode(GM_MODE_DIRECT);
  }

  bool hasError(const char* part) const { return framework.reports.error(part); }

  scnPROTO* proto(const char* name, const char* className) {
    scnPROTO* p = drovak::testing::addProto(scene, name, className);
    EXPECT_NE(p, nullptr);
    return p;
  }

  // "AIlayouts.ini" of the sections given, into the game's script list.
  static void layouts(const std::string& text) {
    scrpSCRIPT* script = scrpConvertText(GM_SCRIPT_AI_LAYOUTS, text.c_str(), static_cast<int32_t>(text.size()));
    ASSERT_NE(script, nullptr);
    gmcAddScript(script, 0);
  }

  // A data folder of the path type with the files given (empty files).
  static std::string dataFolder(const char* type, const std::string& sub, const std::vector<std::string>& files) {
    const std::string dir = drovak::testing::scratchDir(sub);
    for (const std::string& f : files) drovak::testing::writeText(dir + "/" + f, "x");
    gmPathAdd(GM_PATH_KIND_ALL, type, dir.c_str(), 0, 0);
    return dir;
  }

  drovak::testing::Framework framework;
  scnSCENE* scene = nullptr;
};

}  // namespace racetest
