// The vultures on their flight tracks, headless: tracks written with the
// track writer under the profiles' data path, the class driven through its
// handler by the race clock: alternating profiles, the half-track start of
// the third and fourth, the loop, the pause, the settings' scale and height,
// and a missing profile.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "math/dynamics/r3ddyn.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "race/race.h"
#include "race/race_net.h"
#include "race/world/creatures/creatures_local.h"
#include "race/world/creatures/creatures_testface.h"
#include "testing/framework.h"
#include "testing/scratch.h"

namespace {

constexpr float kEnd = 10.0f;
constexpr float kHeight = 5.0f;

// Profile k flies along +x (k 1) or +z (k 2) from the origin, 1 a second,
// at kHeight, facing its way with the world's up. Playback never blends
// toward a track's last key: the end key is given twice.
bool writeProfile(const std::string& dir, const char* level, int32_t k) {
  const float times[] = {0.0f, kEnd, kEnd};
  const float d = k == 1 ? 1.0f : 0.0f, e = 1.0f - d;
  const float values[3 * VULT_CHANNELS] = {0,        kHeight, 0,        d, 0, e, 0, 1, 0,  // start
                                           kEnd * d, kHeight, kEnd * e, d, 0, e, 0, 1, 0,  // end
                                           kEnd * d, kHeight, kEnd * e, d, 0, e, 0, 1, 0};
  char name[128];
  std::snprintf(name, sizeof name, VULT_TRACK_FILE VULT_TRACK_EXT, level, k);
  return prfTrackSave((dir + "/" + name).c_str(), VULT_TRACK_NAME, VULT_CHANNELS, 3, times, values, kEnd) == 1;
}

void setInt(const char* key, int32_t value) {
  vekCfgAddSection(VEKCFG_SESSION, VULT_SECTION);
  vekCfgAddInt(VEKCFG_SESSION, VULT_SECTION, key);
  vekCfgSetInt(VEKCFG_SESSION, VULT_SECTION, key, value);
}

class Vulture : public ::testing::Test {
 protected:
  void SetUp() override {
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData | Parts::kMessages,
                                 .reports = drovak::testing::Channels::kVekErrors}))
        << framework.failure();
    const std::string dir = drovak::testing::scratchDir("profiles");
    ASSERT_TRUE(writeProfile(dir, "Beach_1", 1) && writeProfile(dir, "Beach_1", 2));
    ASSERT_EQ(gmPathInit(), 1);
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, PEOP_PATH_DATA, dir.c_str(), 0, 0), 1);
    setInt(VULT_KEY_FLY_VEL, 100);
    setInt(VULT_KEY_SCALE, 200);
    setInt(VULT_KEY_SHIFT_Y, 120);  // 2 higher
    ASSERT_EQ(send(GMP_INIT_APP), 1);
    ASSERT_EQ(netAnimClockStart(), 1);
    netAnimClockReset();
  }
  void TearDown() override {
    for (scnINSTANCE& o : objects)
      if (o.classData) send(GMP_DESTROY, &o);
    send(GMP_TERM_MAP);
    netAnimClockStop();
    gmPathTerm();
    framework.stop();
  }

  int32_t send(uint32_t message, scnINSTANCE* object = nullptr, intptr_t param = 0) {
    gmpADDRESS* self = object ? reinterpret_cast<gmpADDRESS*>(&selfTag) : nullptr;
    return vultureHandlerCB(message, nullptr, param, reinterpret_cast<intptr_t>(object), self);
  }
  void startMap(const char* level) {
    vekStrCopy(levelModel.name, sizeof levelModel.name, level);
    gmMAPRECORD map{};
    map.staticModel = &levelModel;
    ASSERT_EQ(send(GMP_INIT_MAP, nullptr, reinterpret_cast<intptr_t>(&map)), 1);
  }
  // Creates and starts n vultures; how many were created.
  int32_t create(int32_t n) {
    int32_t made = 0;
    for (int32_t i = 0; i < n; ++i) {
      objects[i].magic = SCN_INST_MAGIC;
      objects[i].placement = r3dMIdentity;
      if (send(GMP_CREATE, &objects[i]) && send(GMP_INIT, &objects[i])) ++made;
    }
    return made;
  }
  // The race clock runs on by dt and every vulture steps.
  void frame(float dt, int32_t n) {
    netAnimClockUpdate(dt);
    for (int32_t i = 0; i < n; ++i) send(GMP_TIMER, &objects[i]);
  }
  r3dV pos(int32_t i) {
    r3dV p;
    r3dMGetPos(&objects[i].placement, &p);
    return p;
  }

  drovak::testing::Framework framework;
  int selfTag = 0;
  modOBJECT levelModel{};
  std::array<scnINSTANCE, 4> objects{};
};

TEST_F(Vulture, FourVulturesAlternateProfilesAndTheLaterPairFliesHalfATrackAhead) {
  startMap("Beach_1");
  ASSERT_EQ(create(4), 4);
  EXPECT_EQ(_vultGetCount(), 4);
  EXPECT_EQ(_vultIsShown(&objects[0]), 0);         // nothing drawn before the first step
  for (int32_t i = 0; i < 4; ++i) frame(0.5f, 4);  // race clock 2 s
  EXPECT_EQ(_vultIsShown(&objects[0]), 1);
  // Profile 1 along x, profile 2 along z; the later pair 5 s further.
  const float along[4] = {2.0f, 2.0f, 7.0f, 7.0f};
  for (int32_t i = 0; i < 4; ++i) {
    const r3dV p = pos(i);
    const bool alongX = i % 2 == 0;
    EXPECT_NEAR(alongX ? p.x : p.z, along[i], 1e-4f) << i;
    EXPECT_NEAR(alongX ? p.z : p.x, 0.0f, 1e-4f) << i;
    EXPECT_NEAR(p.y, kHeight + 2.0f, 1e-4f) << i;
    // Scale 2 in the vulture's own axes; the forward axis is its way.
    r3dV z;
    r3dMGetZAxis(&objects[i].placement, &z);
    EXPECT_NEAR(r3dVLength(&z), 2.0f, 1e-4f) << i;
    EXPECT_NEAR(alongX ? z.x : z.z, 2.0f, 1e-4f) << i;
  }
}

TEST_F(Vulture, TheFlightLoopsAndAPausedClockHoldsIt) {
  startMap("Beach_1");
  ASSERT_EQ(create(1), 1);
  for (int32_t i = 0; i < 20; ++i) frame(0.5f, 1);  // 10 s: the track's end
  EXPECT_NEAR(pos(0).x, kEnd, 1e-4f);
  frame(0.5f, 1);  // past the end it starts over
  EXPECT_NEAR(pos(0).x, 0.5f, 1e-4f);
  // No clock update (a pause): the steps change nothing.
  for (int32_t i = 0; i < 5; ++i) send(GMP_TIMER, &objects[0]);
  EXPECT_NEAR(pos(0).x, 0.5f, 1e-4f);
}

TEST_F(Vulture, WithoutFlyVelTheVultureHangsAtTheStart) {
  vultSETTINGS s = *_vultGetSettings();
  s.flyVel = 0.0f;
  _vultSetSettings(s);
  startMap("Beach_1");
  ASSERT_EQ(create(1), 1);
  for (int32_t i = 0; i < 4; ++i) frame(0.5f, 1);
  EXPECT_NEAR(pos(0).x, 0.0f, 1e-6f);
  EXPECT_NEAR(pos(0).y, kHeight + 2.0f, 1e-6f);
}

TEST_F(Vulture, AMissingProfileFailsTheCreationWithOneLine) {
  startMap("Nowhere");
  EXPECT_EQ(create(1), 0);
  EXPECT_EQ(objects[0].classData, nullptr);
  EXPECT_EQ(_vultGetCount(), 0);
  ASSERT_EQ(framework.reports.errors.size(), 1u);
  EXPECT_NE(framework.reports.errors[0].find("can't load vulture profile: vlt_Nowhere_1.gpf"), std::string::npos);
}

}  // namespace
