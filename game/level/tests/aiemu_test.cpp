// The AI emulation 'GAIE' by its handler and registrations, over the message
// framework: registrations only while a map runs, each polled once a period
// with every car, in registration order, removal keeping the others' order,
// and none without all three hooks.
#include "game/level/gm_level_local.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "testing/framework.h"

namespace {

constexpr uint32_t kObjectClass = 'TAIE';
constexpr float kPeriod = 0.8f;
constexpr float kFrame = 0.02f;

// What the hooks heard: "<hook> <object number> <car number>".
std::vector<std::string> g_heard;
scnINSTANCE g_cars[2];

int32_t carNumber(const scnINSTANCE* car) { return car == &g_cars[0] ? 0 : car == &g_cars[1] ? 1 : -1; }
int32_t ready(gmpADDRESS* a) {
  g_heard.push_back("ready " + std::to_string(a->number));
  return 1;
}
// Object n passes car n only.
int32_t test(gmpADDRESS* a, scnINSTANCE* car) {
  g_heard.push_back("test " + std::to_string(a->number) + " " + std::to_string(carNumber(car)));
  return carNumber(car) == int32_t(a->number) ? 1 : 0;
}
void action(gmpADDRESS* a, scnINSTANCE* car) {
  g_heard.push_back("action " + std::to_string(a->number) + " " + std::to_string(carNumber(car)));
}

int32_t silent(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

class AIEmulation : public ::testing::Test {
 protected:
  void SetUp() override {
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.title = "aiemu test", .parts = Parts::kFramework | Parts::kMessages}))
        << framework.failure();
    for (int32_t n = 0; n < 3; n++) {
      objects[n] = gmpCreateAddress(kObjectClass, n, GMPA_ENABLED, silent, 0, 50);
      ASSERT_TRUE(objects[n]);
    }
    for (int32_t n = 0; n < 2; n++)
      ASSERT_TRUE(
          gmpCreateAddress(CAR_CLASS_ID, n, GMPA_ENABLED, silent, reinterpret_cast<vekPtrInt>(&g_cars[n]), 50));
    g_heard.clear();
  }
  void TearDown() override { gmAIEmuProc(GMP_TERM_MAP, nullptr, 0, 0, nullptr); }
  void poll(int32_t frames) {
    gmpElapsedTime = kFrame;
    for (int32_t i = 0; i < frames; i++) gmAIEmuProc(GM_FRAME_TICK2, nullptr, 0, 0, nullptr);
  }
  drovak::testing::Framework framework;
  gmpADDRESS* objects[3] = {};
};

TEST_F(AIEmulation, NothingRegistersWithoutAMap) {
  EXPECT_EQ(gmAIEmuInit(objects[0], ready, test, action, kPeriod), 1);
  gmAIEmuProc(GMP_INIT_MAP, nullptr, 0, 0, nullptr);
  poll(1);
  EXPECT_TRUE(g_heard.empty());
}

TEST_F(AIEmulation, EachRegistrationTestsEveryCarOnceAPeriod) {
  gmAIEmuProc(GMP_INIT_MAP, nullptr, 0, 0, nullptr);
  ASSERT_EQ(gmAIEmuInit(objects[0], ready, test, action, kPeriod), 1);
  ASSERT_EQ(gmAIEmuInit(objects[1], ready, test, action, kPeriod), 1);
  ASSERT_EQ(gmAIEmuInit(objects[2], ready, test, nullptr, kPeriod), 1);  // never polled
  poll(1);                                                               // the first frame after registering
  const std::vector<std::string> both = {"ready 0", "test 0 0", "action 0 0", "test 0 1",
                                         "ready 1", "test 1 0", "test 1 1",   "action 1 1"};
  EXPECT_EQ(g_heard, both);
  // Next after 0.8 s.
  g_heard.clear();
  int32_t frames = 0;
  while (g_heard.empty() && frames < 100) {
    poll(1);
    frames++;
  }
  EXPECT_GE(frames, 40);
  EXPECT_LE(frames, 41);
  EXPECT_EQ(g_heard, both);
  // The second gone, the first still polled.
  gmAIEmuTerm(objects[1]);
  g_heard.clear();
  poll(41);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"ready 0", "test 0 0", "action 0 0", "test 0 1"}));
  // The map's end forgets them.
  gmAIEmuProc(GMP_TERM_MAP, nullptr, 0, 0, nullptr);
  gmAIEmuProc(GMP_INIT_MAP, nullptr, 0, 0, nullptr);
  g_heard.clear();
  poll(41);
  EXPECT_TRUE(g_heard.empty());
}

// The periods run only while a car is there (an address of the car class
// with its object): the frames without one are not counted.
TEST_F(AIEmulation, PeriodsRunOnlyWhileThereAreCars) {
  gmAIEmuProc(GMP_INIT_MAP, nullptr, 0, 0, nullptr);
  ASSERT_EQ(gmAIEmuInit(objects[1], ready, test, action, kPeriod), 1);
  poll(1);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"ready 1", "test 1 0", "test 1 1", "action 1 1"}));
  gmpDestroyAddress(CAR_CLASS_ID, 0);
  gmpDestroyAddress(CAR_CLASS_ID, 1);
  ASSERT_TRUE(gmpCreateAddress(CAR_CLASS_ID, 5, GMPA_ENABLED, silent, 0, 50));  // no object: no car
  g_heard.clear();
  poll(100);
  EXPECT_TRUE(g_heard.empty());
  // Back, one car of a higher number: the period goes on where it stood,
  // due 0.8 s after the last poll (40 or 41 frames), not at once.
  ASSERT_TRUE(
      gmpCreateAddress(CAR_CLASS_ID, 7, GMPA_ENABLED, silent, reinterpret_cast<vekPtrInt>(&g_cars[1]), 50));
  poll(38);
  EXPECT_TRUE(g_heard.empty());
  poll(3);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"ready 1", "test 1 1", "action 1 1"}));
}

TEST_F(AIEmulation, WithoutCamerasEveryPointIsFar) {
  const r3dV p{1, 2, 3};
  EXPECT_EQ(gmAIEmuIsFarFromCameras(&p), 1);
}

// The optional "AIEmu" keys read at a map's start: a whole number and a
// float each as its value, a missing key keeps what was read before.
TEST_F(AIEmulation, TheProbabilitiesAreReadAsWrittenAndKeptWhenMissing) {
  ASSERT_TRUE(vekCfgAddSection(VEKCFG_SESSION, "AIEmu"));
  vekCfgSetDefault(vekCfgAddFloat(VEKCFG_SESSION, "AIEmu", "ProbAccum1"), 0.25);
  vekCfgSetDefault(vekCfgAddInt(VEKCFG_SESSION, "AIEmu", "ProbCheck1"), 3);
  vekCfgSetDefault(vekCfgAddFloat(VEKCFG_SESSION, "AIEmu", "ProbAccum2"), 0.5);
  gmAIEmuProc(GMP_INIT_MAP, nullptr, 0, 0, nullptr);
  EXPECT_EQ(gmAIEmuGetProbAccum(0), 0.25f);
  EXPECT_EQ(gmAIEmuGetProbCheck(0), 3.0f);
  EXPECT_EQ(gmAIEmuGetProbAccum(1), 0.5f);
  EXPECT_EQ(gmAIEmuGetProbAccum(7), 0.5f);  // opponent 7 takes key 2
  _veksClear(VEKCFG_SESSION);
  gmAIEmuProc(GMP_INIT_MAP, nullptr, 0, 0, nullptr);
  EXPECT_EQ(gmAIEmuGetProbAccum(0), 0.25f);
  EXPECT_EQ(gmAIEmuGetProbCheck(0), 3.0f);
}

}  // namespace
