// Race tests: a map's "Checkpoints" folder built in code, cars as '$CAR'
// addresses whose scene objects the tests place every frame (the referee
// reads only their placement, flags and car record), the message framework,
// and a watch over the referee's interface calls and the race messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/dataio/tio.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "race/race_local.h"
#include "testing/framework.h"

namespace racetest {

inline modOBJECT* addNode(uint32_t kind, modOBJECT* parent, const std::string& name) {
  modOBJECT* node = modCreate(kind);
  modSetName(node, name.c_str());
  if (parent) modAttach(node, parent);
  return node;
}

inline modOBJECT* addMarker(modOBJECT* parent, const std::string& name, r3dV pos) {
  modOBJECT* marker = addNode(MOD_MARKER, parent, name);
  modGetTRS(marker)->pos = pos;
  return marker;
}

// A square lap of 200 m, 50 m a side: cp_1 (0,0,0), cp_2 (0,0,50),
// cp_3 (50,0,50), cp_4 (50,0,0); gates 2 m wide and high either way.
inline const r3dV kSquare[] = {{0, 0, 0}, {0, 0, 50}, {50, 0, 50}, {50, 0, 0}};

// One race event as the interface table and the probes saw it.
struct Event {
  std::string call;
  int32_t number;
  float value;
};
inline std::vector<Event> g_events;
inline void watchUI(const char* call, int32_t number, float value) { g_events.push_back({call, number, value}); }

// The interface table's entries the referee calls, each recorded as the
// call's name, a number and a value of it.
inline gmUISERVICES watchedInterface() {
  gmUISERVICES t{};
  t.version = GM_UI_VERSION;
  t.cockpitShowMessage = [](int32_t player, int32_t message, float seconds, float, int32_t) {
    watchUI(message == GM_COCKPIT_BEST_LAP ? "bestLapMessage" : "cockpitMessage", player * 100 + message, seconds);
  };
  t.cockpitSetRaceList = [](const raceCAR_INFO*, int32_t count) { watchUI("raceList", count, 0.0f); };
  t.finishSetResults = [](const raceCAR_INFO*, int32_t count) { watchUI("finishResults", count, 0.0f); };
  t.cockpitSetStanding = [](const raceCAR_INFO*, int32_t player) { watchUI("standing", player, 0.0f); };
  t.cockpitSetGauges = [](int32_t player, float speed, float, float, float) { watchUI("gauges", player, speed); };
  t.cockpitSetOvertaking = [](int32_t side, float strength) { watchUI("overtaking", side, strength); };
  t.cockpitShowLapTime = [](int32_t cockpit, float time) { watchUI("lapTime", cockpit, time); };
  t.cockpitSetWrongWay = [](int32_t player, int32_t wrongWay) {
    watchUI("wrongWay", player, static_cast<float>(wrongWay));
  };
  t.profileUpdateBestLap = [](scnINSTANCE*, float time) { watchUI("profileBestLap", 0, time); };
  t.chatPost = [](int32_t, int32_t textId, const char*, int32_t argumentTextId) {
    watchUI("chat", textId, static_cast<float>(argumentTextId));
  };
  t.messageLine = [](int32_t line, const char*) { watchUI("messageLine", line, 0.0f); };
  return t;
}

inline int32_t countEvents(const std::string& call, int32_t number = -1) {
  int32_t n = 0;
  for (const Event& e : g_events)
    if (e.call == call && (number < 0 || e.number == number)) ++n;
  return n;
}

// 'A_CP' 0 records the checkpoint arrows' messages, a listener the lap
// broadcasts; the cars' own addresses take everything silently.
inline int32_t arrowsProc(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) {
  if (message == GM_ACP_PASSED) watchUI("acpPassed", 0, 0.0f);
  if (message == GM_ACP_MISSED) watchUI("acpMissed", 0, 0.0f);
  return 1;
}
inline int32_t listenerProc(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) {
  if (message == GM_LAP_DONE) watchUI("lapDone", 0, 0.0f);
  return 1;
}
inline int32_t carProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

// A car of a test: its scene object, car record and set-up.
struct Car {
  scnINSTANCE object{};
  std::unique_ptr<carCAR_DATA> record = std::make_unique<carCAR_DATA>();
  carSETUP setup{};
  gmpADDRESS* address = nullptr;

  void place(r3dV pos, r3dV forward = {0, 0, 1}) {
    const r3dV up{0, 1, 0};
    r3dMMakeFrame(&pos, nullptr, &up, &forward, &object.placement);
  }
  r3dV pos() const { return _raceCarPos(&object); }
};

class RaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start(
        {.parts = Parts::kData | Parts::kModels | Parts::kMessages, .messages = {64, 16, 16, 16, 8}}))
        << framework.failure();
    g_events.clear();
    const gmUISERVICES watched = watchedInterface();
    ASSERT_EQ(gmInstallUI(&watched), 1);
    gmSetGameMode(GM_MODE_SINGLE);
    gmSetNLaps(3);
    gmRaceFlags = 0;
  }
  void TearDown() override {
    gmInstallUI(nullptr);
    raceTermTable();
    raceMapInfoClear();
    raceGuideReset(0);
    raceGuideReset(1);
    while (gmCameraGetCount() > 0) gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1));
    framework.stop(drovak::testing::Parts::kMessages);
    cars_.clear();
    if (root_) modDestroy(root_);
    framework.stop();
    gmSetGameMode(GM_MODE_DIRECT);
    gmRaceFlags = 0;
  }

  // A level root with the "Checkpoints" folder; markers go below it.
  modOBJECT* folder() {
    if (!root_) {
      root_ = addNode(MOD_FOLDER, nullptr, "level");
      folder_ = addNode(MOD_FOLDER, root_, "Checkpoints");
    }
    return folder_;
  }
  modOBJECT* checkpoints(const std::vector<r3dV>& points) {
    modOBJECT* f = folder();
    for (size_t i = 0; i < points.size(); ++i) addMarker(f, "cp_" + std::to_string(i + 1), points[i]);
    return root_;
  }
  void squareTrack() {
    ASSERT_EQ(raceMapInfoInit(checkpoints({kSquare[0], kSquare[1], kSquare[2], kSquare[3]})), 1);
    ASSERT_TRUE(raceIsMapInfoValid());
  }

  // A '$CAR' of that kind at a place; player 0/1 take the focus channel of
  // their car; every set-up is racing unless told.
  Car& addCar(int32_t kind, r3dV pos, int32_t player = -1, int32_t state = RACE_RACING) {
    cars_.push_back(std::make_unique<Car>());
    Car& car = *cars_.back();
    car.object.magic = SCN_INST_MAGIC;
    car.object.classId = CAR_CLASS_ID;
    car.object.classData = car.record.get();
    car.record->kind = kind;
    car.record->setup = &car.setup;
    car.record->gameObject = &car.object;
    car.setup.kind = kind;
    car.setup.raceState = state;
    std::snprintf(car.setup.name, sizeof car.setup.name, "car%d", static_cast<int>(cars_.size()));
    car.place(pos);
    car.address = gmpCreateAddress(CAR_CLASS_ID, static_cast<int32_t>(cars_.size() - 1), GMPA_INSTANCE, carProc,
                                   reinterpret_cast<vekPtrInt>(&car.object), 0);
    car.object.address = car.address;
    if (player >= 0) gmpSetFocus(car.address, GM_FOCUS_PLAYER_CAR + player, 0);
    return car;
  }
  // 'A_CP' 0 and a listener of the lap broadcasts.
  void arrows() {
    gmpCreateAddress(GM_ADR_ACP, 0, 0, arrowsProc, 0, 0);
    gmpCreateAddress('LIST', 0, 0, listenerProc, 0, 0);
  }
  // Viewport cameras looking along +z.
  void cameras(int32_t count) {
    for (int32_t i = 0; i < count; ++i) ASSERT_NE(gmCameraCreate(0, 0, 640, 480, i), nullptr);
  }
  void lookAlong(int32_t camera, r3dV forward) {
    const r3dV pos{0, 0, 0}, up{0, 1, 0};
    r3dMMakeFrame(&pos, nullptr, &up, &forward, &gmCameraGet(camera)->camera.matrix);
  }

  drovak::testing::Framework framework;
  std::vector<std::unique_ptr<Car>> cars_;
  modOBJECT* root_ = nullptr;
  modOBJECT* folder_ = nullptr;
};

}  // namespace racetest
