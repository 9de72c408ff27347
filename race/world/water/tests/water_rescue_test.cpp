// The rescue of computer cars from the sea, by direct calls of the AI
// emulation's check and notification on a racing AI car of the small physics
// level with a race of two gates: the reach of a shore point, the stay that
// grows to its threshold, the pause between two rescues, the cameras' sight,
// the reset with the drowned text, and the registration with the emulation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "cars/car.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/level/gm_level.h"
#include "math/r3dvalue.h"
#include "race/world/water/waterfx.h"
#include "testing/cars/fakerace.h"
#include "testing/cars/physlevel.h"
#include "testing/framework.h"

using namespace r3dval;
using drovak::testing::fakeRace;

namespace {

// Opponent 1's "ProbCheck2": its threshold is 2 ± 15 %, 1.7 .. 2.3.
constexpr int32_t kProbCheck = 2;
constexpr float kPoll = WLOD_RESCUE_PERIOD;
// The last gate passed: a reset puts the car there.
const r3dV kGatePos = {5, 0, 0};
const r3dV kShore = {0, 0, -5};

struct CarDeleter {
  void operator()(carCAR_DATA* c) const { std::free(c); }
};

int32_t silent(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

class WaterRescue : public ::testing::Test {
 protected:
  void SetUp() override {
    drovak::testing::Bringup b;
    b.parts = drovak::testing::Parts::kAll;
    b.reports = drovak::testing::Channels::kErrors;
    ASSERT_TRUE(framework.start(b)) << framework.failure();
    drovak::testing::installFakeRace();
    fakeRace().gates = {{{0, 0, -5}, {0, 0, 1}}, {kGatePos, {0, 0, -2}}};
    fakeRace().lastGate = 1;
    fakeRace().clock = 100.0f;
    vekCfgAddSection(VEKCFG_SESSION, "AIEmu");
    ASSERT_TRUE(vekCfgAddInt(VEKCFG_SESSION, "AIEmu", "ProbCheck2"));
    vekCfgSetInt(VEKCFG_SESSION, "AIEmu", "ProbCheck2", kProbCheck);
    ASSERT_TRUE(vekCfgAddInt(VEKCFG_SESSION, "AIEmu", "DistCam"));
    vekCfgSetInt(VEKCFG_SESSION, "AIEmu", "DistCam", 100);  // tenths: 10 m
    gmAIEmuProc(GMP_INIT_MAP, nullptr, 0, 0, nullptr);
    car.reset(static_cast<carCAR_DATA*>(std::calloc(1, sizeof(carCAR_DATA))));
    drovak::testing::placeTestCar(car.get(), {0, 0.3f, -3}, 0);
    setup.raceState = 1;
    setup.number = 1;
    car->setup = &setup;
    car->kind = carKIND_AI;
    object.magic = SCN_INST_MAGIC;
    object.classId = CAR_CLASS_ID;
    object.classData = car.get();
    car->gameObject = &object;
    place(kShore);
    ASSERT_EQ(wlodAIEmuInitPoints(nullptr, &kShore, 1), 1);
  }
  void TearDown() override {
    wlodAIEmuTerm(nullptr);
    gmAIEmuProc(GMP_TERM_MAP, nullptr, 0, 0, nullptr);
    car->gameObject = nullptr;
    car->setup = nullptr;
    gmInstallUI(nullptr);
  }
  void place(const r3dV& p) {
    object.placement = identity();
    setRow(object.placement, 3, p);
  }
  // One poll of the emulation's period later; the check's answer.
  int32_t poll() {
    fakeRace().clock += kPoll;
    return wlodAIEmuCheck(nullptr, &object);
  }
  drovak::testing::Framework framework;
  drovak::testing::PhysLevel level;
  std::unique_ptr<carCAR_DATA, CarDeleter> car;
  carSETUP setup{};
  scnINSTANCE object{};
};

// Squared 3D distance at most 6.25: 2.5 is near, 2.51 is not.
TEST_F(WaterRescue, AShorePointReachesTwoAndAHalf) {
  struct Case {
    r3dV offset;
    bool near;
  } cases[] = {{{2.5f, 0, 0}, true}, {{2.51f, 0, 0}, false}, {{0, 2.5f, 0}, true}, {{0, 0, -2.51f}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset.x + c.offset.y + c.offset.z);
    ASSERT_EQ(wlodAIEmuInitPoints(nullptr, &kShore, 1), 1);  // forgets the stays
    place(add(kShore, c.offset));
    EXPECT_EQ(poll(), 0);
    float timeNear = 0.0f;
    EXPECT_EQ(wlodAIEmuGetStay(&object, &timeNear, nullptr, nullptr) == 1, c.near);
    if (c.near) {
      EXPECT_EQ(timeNear, 1.0f);  // a stay starts at 1
    }
  }
}

// The stay starts at 1 and grows by the clock since its start, at most 1 a
// poll: 1, 1.8, 2.8. With the threshold in 1.7 .. 2.3 the third poll (or the
// second, below 1.8) rescues; then 60 s of clock must pass before the next.
TEST_F(WaterRescue, RescuesComeSixtySecondsApart) {
  std::vector<float> rescues;
  float threshold = 0.0f;
  int32_t firstAt = 0;
  for (int32_t n = 1; n <= 250; n++) {
    if (!poll()) continue;
    if (rescues.empty()) {
      firstAt = n;
      ASSERT_EQ(wlodAIEmuGetStay(&object, nullptr, &threshold, nullptr), 1);
    }
    rescues.push_back(fakeRace().clock);
  }
  EXPECT_GE(threshold, 1.7f - 1e-4f);
  EXPECT_LE(threshold, 2.3f + 1e-4f);
  EXPECT_EQ(firstAt, threshold < 1.8f ? 2 : 3);
  // 250 polls are 200 s: the first rescue and three more, each at the first
  // poll past the pause.
  ASSERT_EQ(rescues.size(), 4u);
  for (size_t i = 1; i < rescues.size(); i++) {
    EXPECT_GT(rescues[i] - rescues[i - 1], WLOD_RESCUE_PAUSE);
    EXPECT_LE(rescues[i] - rescues[i - 1], WLOD_RESCUE_PAUSE + kPoll + 1e-3f);
  }
  int32_t count = 0;
  ASSERT_EQ(wlodAIEmuGetStay(&object, nullptr, nullptr, &count), 1);
  EXPECT_EQ(count, 4);
}

// A camera 3 m away sees the car (the emulation's "DistCam" 10 m): no stay.
// A player's car is never the check's.
TEST_F(WaterRescue, ACarInSightOrAPlayersCarIsLeftAlone) {
  gmCAMERA* camera = gmCameraCreate(0, 0, 640, 480, 0);
  ASSERT_NE(camera, nullptr);
  r3dM m = identity();
  setRow(m, 3, add(kShore, V(0, 0, -3)));  // looking down +z at the car
  camera->camera.matrix = m;
  for (int32_t n = 0; n < 10; n++) EXPECT_EQ(poll(), 0);
  EXPECT_EQ(wlodAIEmuGetStay(&object, nullptr, nullptr, nullptr), 0);
  gmCameraDestroy(camera);
  car->kind = carKIND_PLAYER;
  for (int32_t n = 0; n < 10; n++) EXPECT_EQ(poll(), 0);
  EXPECT_EQ(wlodAIEmuGetStay(&object, nullptr, nullptr, nullptr), 0);
}

// The notification: a car up to 30 s behind goes back to its last gate with
// text 20105; one 30 s or more behind only gets the text; one without a race
// entry neither.
TEST_F(WaterRescue, TheNotificationResetsAndNamesTheCar) {
  struct Case {
    float gap;
    int32_t lap;
    bool reset;
    bool text;
  } cases[] = {
      {-10.0f, 1, true, true}, {-30.0f, 1, false, true}, {-29.9f, 1, true, true}, {0.0f, -1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    place(kShore);
    fakeRace().texts.clear();
    fakeRace().gap = c.gap;
    fakeRace().lap = c.lap;
    wlodAIEmuNotify(nullptr, &object);
    EXPECT_EQ(row(object.placement, 3).x == kGatePos.x, c.reset);
    EXPECT_EQ(fakeRace().texts, c.text ? std::vector<int32_t>{DROVAK_TEXT_CAR_DROWNED} : std::vector<int32_t>{});
  }
}

// Registered with the emulation: its polls of the map's cars run the check
// and the notification (the car back on its gate once the stay is long).
TEST_F(WaterRescue, TheEmulationPollsTheCheck) {
  ASSERT_EQ(wlodAIEmuInitPoints(nullptr, &kShore, 1), 1);
  ASSERT_NE(gmpCreateAddress(CAR_CLASS_ID, 0, GMPA_ENABLED, silent, reinterpret_cast<vekPtrInt>(&object), 50),
            nullptr);
  fakeRace().gap = -1.0f;
  gmpElapsedTime = 0.02f;
  for (int32_t frame = 0; frame < 500 && fakeRace().texts.empty(); frame++) {
    fakeRace().clock += gmpElapsedTime;
    gmAIEmuProc(GM_FRAME_TICK2, nullptr, 0, 0, nullptr);
  }
  EXPECT_EQ(fakeRace().texts, std::vector<int32_t>{DROVAK_TEXT_CAR_DROWNED});
  EXPECT_EQ(row(object.placement, 3).x, kGatePos.x);
  // Unregistered: no more checks.
  wlodAIEmuTerm(nullptr);
  place(kShore);
  fakeRace().texts.clear();
  for (int32_t frame = 0; frame < 5000; frame++) {
    fakeRace().clock += gmpElapsedTime;
    gmAIEmuProc(GM_FRAME_TICK2, nullptr, 0, 0, nullptr);
  }
  EXPECT_TRUE(fakeRace().texts.empty());
}

}  // namespace
