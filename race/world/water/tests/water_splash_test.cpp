// The splash manager 'WSPL' with a fixed step over a level model built in
// code: the spots from the numbered markers, the video switch, two emitters
// a spot, one burst emitter per viewport camera with its camera's filter,
// the burst again when a spot comes back into view, a full set of emitters,
// and the spray's particles: the fan (straight up for a span of 0), the
// growth and slowing over the life and the fade of the colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/part/part.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "game/level/gm_level.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3dvalue.h"
#include "modeldb/mod.h"
#include "race/world/water/waterfx_local.h"
#include "testing/framework.h"

using namespace r3dval;

namespace {

constexpr float kStep = 0.02f;
// The spots stand 10 m and more in front of the cameras, which look along +z.
const r3dV kSpot1 = {0, 0, 10};
const r3dV kSpot2 = {1, 0, 12};

void setInt(const char* section, const char* key, int32_t value) {
  if (!vekCfgFindSection(VEKCFG_SESSION, section)) vekCfgAddSection(VEKCFG_SESSION, section);
  vekCfgAddInt(VEKCFG_SESSION, section, key);
  vekCfgSetInt(VEKCFG_SESSION, section, key, value);
}

void setVideoStream(int32_t value) {
  if (!vekCfgFindSection(VEKCFG_APP, WSPL_VIDEO_SECTION)) vekCfgAddSection(VEKCFG_APP, WSPL_VIDEO_SECTION);
  vekCfgAddInt(VEKCFG_APP, WSPL_VIDEO_SECTION, WSPL_VIDEO_KEY);
  vekCfgSetInt(VEKCFG_APP, WSPL_VIDEO_SECTION, WSPL_VIDEO_KEY, value);
}

modOBJECT* addMarker(modOBJECT* root, int32_t n, const r3dV& at) {
  char name[32];
  std::snprintf(name, sizeof name, WSPL_MARKER, int(n));
  modOBJECT* marker = modCreate(MOD_MARKER);
  modSetName(marker, name);
  modGetTRS(marker)->pos = at;
  modAttach(marker, root);
  return marker;
}

class WaterSplash : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start({.parts = drovak::testing::Parts::kAll})) << framework.failure();
    ASSERT_EQ(partInitClass(PART_CLASS, PART_PRIORITY), 1);
    gmSetGameMode(GM_MODE_SINGLE);
    // A burst a second from the spot itself, seen within 20 m; half a
    // second of 20 particles a second, each living 1 s.
    setInt(WSPL_SECTION_MNG, "TimeDelay", 100);
    setInt(WSPL_SECTION_MNG, "TimeDelayDisp", 0);
    setInt(WSPL_SECTION_MNG, "Radius", 0);
    setInt(WSPL_SECTION_MNG, "ActiveRad", 2000);
    setInt(WSPL_SECTION, "EmitLife", 50);
    setInt(WSPL_SECTION, "Intensity", 20);
    setInt(WSPL_SECTION, "TimeLife", 100);
    setInt(WSPL_SECTION, "TimeLifeDisp", 0);
    setInt(WSPL_SECTION, "SplashLen", 50);
    setInt(WSPL_SECTION, "AngleSpan", 45);
    setInt(WSPL_SECTION, "VelLen", 200);
    setInt(WSPL_SECTION, "VelLenDisp", 0);
    setInt(WSPL_SECTION, "VelAttenuation", 50);
    setInt(WSPL_SECTION, "Scale", 30);
    setInt(WSPL_SECTION, "TimeScale", 50);
    setInt(WSPL_SECTION, "AlphaAttenuation", 50);
    root = modCreate(MOD_MODEL);
    addMarker(root, 1, kSpot1);
    addMarker(root, 2, kSpot2);
    addMarker(root, 4, {50, 0, 50});  // after a gap: not a spot
    map.fileRoot = root;
    self = gmpCreateAddress(GM_ADR_SPLASH, 0, GMPA_ENABLED, wsplHandlerCB, 0, 21);
    ASSERT_NE(self, nullptr);
    ASSERT_EQ(send(GMP_INIT_APP), 1);
  }
  void TearDown() override {
    send(GMP_TERM);
    send(GMP_TERM_MAP);
    send(GMP_TERM_APP);
    gmpDestroyAddress(GM_ADR_SPLASH, 0);
    while (gmCameraGetCount() > 0) gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1));
    modDestroy(root);
  }
  int32_t send(uint32_t message, vekPtrInt param = 0) {
    return wsplHandlerCB(message, nullptr, param, self->userData, self);
  }
  int32_t start() {
    const int32_t ok = send(GMP_INIT_MAP, reinterpret_cast<vekPtrInt>(&map));
    return ok ? send(GMP_INIT) : 0;
  }
  gmCAMERA* camera(int32_t index, const r3dV& at) {
    gmCAMERA* c = gmCameraCreate(0, 0, 640, 480, index);
    if (c) {
      r3dCameraSetPosition(&c->camera, at.x, at.y, at.z);
      const r3dV ahead = add(at, V(0, 0, 10));
      r3dCameraLookAt(&c->camera, &ahead);
      r3dCameraUpdate(&c->camera);
    }
    return c;
  }
  void frame() {
    gmpElapsedTime = kStep;
    send(GMP_TIMER);
    for (int32_t i = 0; i < _wsplEmitterCount(); i++) partStep(_wsplEmitter(i), kStep);
  }
  drovak::testing::Framework framework;
  modOBJECT* root = nullptr;
  gmMAPRECORD map{};
  gmpADDRESS* self = nullptr;
};

TEST_F(WaterSplash, SpotsComeFromTheNumberedMarkersWithTwoEmittersEach) {
  ASSERT_EQ(start(), 1);
  EXPECT_EQ(wsplSpotCount(), 2);
  EXPECT_EQ(_wsplEmitterCount(), 2 * WSPL_EMITTERS_PER_SPOT);
  EXPECT_EQ(wsplRunningEmitters(), 0);
  EXPECT_FLOAT_EQ(wsplGetManagerTuning().activeRad, 20.0f);
  EXPECT_FLOAT_EQ(wsplGetEmitterTuning().emitLife, 0.5f);
  // A missing key is made with 1.
  EXPECT_FLOAT_EQ(wsplGetEmitterTuning().colorR, 1.0f);
  int32_t made = 0;
  EXPECT_TRUE(vekCfgGetInt(VEKCFG_SESSION, WSPL_SECTION, "ColorR", &made));
  EXPECT_EQ(made, 1);
}

TEST_F(WaterSplash, TheVideoSwitchTurnsTheSpotsOff) {
  setVideoStream(0);
  ASSERT_EQ(start(), 1);
  EXPECT_EQ(wsplSpotCount(), 0);
  setVideoStream(1);
}

TEST_F(WaterSplash, ASeventeenthMarkerRefusesTheLevel) {
  for (int32_t n = 3; n <= WSPL_MAX_SPOTS + 1; n++) addMarker(root, n, {0, 0, float(n)});
  EXPECT_EQ(send(GMP_INIT_MAP, reinterpret_cast<vekPtrInt>(&map)), 0);
}

// One camera: each burst takes one emitter, filtered to that camera's view;
// the next burst of the spot comes TimeDelay (1 s) later.
TEST_F(WaterSplash, OneEmitterPerCameraAndBurst) {
  ASSERT_NE(camera(0, {0, 0, 0}), nullptr);
  ASSERT_EQ(start(), 1);
  frame();
  ASSERT_EQ(wsplRunningEmitters(), 2);  // one for each spot, both in view
  for (int32_t i = 0; i < 2; i++) EXPECT_EQ(_wsplEmitter(i)->cameraFilter, 0);
  // The emitters start at the spots and drift 0.003 of the way to the camera each step.
  EXPECT_NEAR(_wsplEmitter(0)->position.z, kSpot1.z * (1.0f - WSPL_EMITTER_APPROACH), 1e-4f);
  // 20 particles a second: 0.4 a step, the first once a whole one is due (third step).
  EXPECT_EQ(_wsplEmitter(0)->liveCount, 0);
  for (int32_t i = 0; i < 4; i++) frame();
  for (int32_t i = 0; i < 2; i++) EXPECT_GE(_wsplEmitter(i)->liveCount, 1);
  // After EmitLife (0.5 s) both are free again; the next burst at 1 s.
  int32_t frames = 5;
  while (wsplRunningEmitters() > 0 && frames < 100) {
    frame();
    frames++;
  }
  EXPECT_NEAR(frames, 26, 1);  // 0.5 s of emission, counted from the first frame's step
  while (wsplRunningEmitters() == 0 && frames < 200) {
    frame();
    frames++;
  }
  EXPECT_NEAR(frames, 52, 1);  // the timer runs out 1 s (50 steps) after the first frame
}

// Two cameras: every burst takes two emitters, one per camera; with all four
// busy the next burst waits for a free one.
TEST_F(WaterSplash, TwoCamerasTakeTwoEmittersABurst) {
  ASSERT_NE(camera(0, {0, 0, 0}), nullptr);
  ASSERT_NE(camera(1, {0.5f, 0, 0}), nullptr);
  setInt(WSPL_SECTION, "EmitLife", 300);  // 3 s: longer than the pause between bursts
  ASSERT_EQ(start(), 1);
  frame();
  ASSERT_EQ(wsplRunningEmitters(), 4);
  EXPECT_EQ(_wsplEmitter(0)->cameraFilter, 0);
  EXPECT_EQ(_wsplEmitter(1)->cameraFilter, 1);
  EXPECT_EQ(_wsplEmitter(2)->cameraFilter, 0);
  EXPECT_EQ(_wsplEmitter(3)->cameraFilter, 1);
  // 1.2 s later spot 1 wants a burst and finds none free: the emitters
  // keep their switch values and nothing restarts.
  const float left = _wsplEmitter(0)->emissionLeft;
  for (int32_t i = 0; i < 60; i++) frame();
  EXPECT_EQ(wsplRunningEmitters(), 4);
  EXPECT_NEAR(_wsplEmitter(0)->emissionLeft, left - 60 * kStep, 1e-4f);
}

// A spot out of view goes inactive; back in view it bursts at once.
TEST_F(WaterSplash, ASpotBackInViewBurstsAtOnce) {
  gmCAMERA* c = camera(0, {0, 0, 0});
  ASSERT_NE(c, nullptr);
  setInt(WSPL_SECTION_MNG, "TimeDelay", 1000);  // 10 s between bursts
  send(GMP_INIT_APP);
  ASSERT_EQ(start(), 1);
  frame();
  ASSERT_EQ(wsplRunningEmitters(), 2);
  for (int32_t i = 0; i < 30; i++) frame();  // both emitters done
  ASSERT_EQ(wsplRunningEmitters(), 0);
  r3dCameraSetPosition(&c->camera, 0, 0, 40);  // the spots behind the camera
  r3dCameraUpdate(&c->camera);
  frame();
  EXPECT_EQ(wsplRunningEmitters(), 0);
  r3dCameraSetPosition(&c->camera, 0, 0, 0);
  r3dCameraUpdate(&c->camera);
  frame();
  EXPECT_EQ(wsplRunningEmitters(), 2);  // 9 s before the timer would have run out
}

// The fan: a span of 45 degrees starts the particles at m along the side
// and flies them along m x side + SplashLen x up; a span of 0 straight up.
TEST_F(WaterSplash, ParticlesFlyInAFanOrStraightUp) {
  for (int32_t span : {45, 0}) {
    SCOPED_TRACE(span);
    setInt(WSPL_SECTION, "AngleSpan", span);
    ASSERT_NE(camera(0, {0, 0, 0}), nullptr);
    ASSERT_EQ(start(), 1);
    for (int32_t i = 0; i < 25; i++) frame();  // ten particles
    partEMITTER* e = _wsplEmitter(0);
    ASSERT_GT(e->liveCount, 5);
    const float speed = 2.0f;  // VelLen, at the start of the life
    int32_t checked = 0;
    float widest = 0.0f;
    for (int32_t i = 0; i < e->capacity; i++) {
      partPARTICLE* p = partGetParticle(e, i);
      if (!p || p->life < 0.0f) continue;
      const r3dV v0 = *reinterpret_cast<const r3dV*>(&p->user);
      EXPECT_NEAR(len(v0), speed, 1e-4f);
      // The camera at the origin looks along z: the side is the x axis.
      EXPECT_NEAR(v0.z, 0.0f, 1e-5f);
      // |m| <= SplashLen: within 45 degrees of the vertical.
      EXPECT_GT(v0.y, 0.0f);
      EXPECT_LE(std::fabs(v0.x), v0.y + 1e-4f);
      widest = std::max(widest, std::fabs(v0.x));
      checked++;
    }
    if (span == 0) {
      EXPECT_EQ(widest, 0.0f);
    } else {
      EXPECT_GT(widest, 0.1f);
    }
    EXPECT_GT(checked, 0);
    send(GMP_TERM);
    send(GMP_TERM_MAP);
  }
}

// Over a life of 2 s: the size grows 1 .. 3 in 0.5 s, the speed falls to
// half of the start, the alpha stays 255 up to half the life, then fades.
TEST_F(WaterSplash, AParticleGrowsSlowsAndFades) {
  ASSERT_EQ(start(), 1);
  struct {
    partPARTICLE p;
    r3dV room;  // the start velocity runs past the record, as in the pool
  } slot{};
  partPARTICLE& p = slot.p;
  p.lifetime = 2.0f;
  const r3dV v0 = {0, 2, 0};
  struct Case {
    float age;
    float size;
    float speed;
    uint32_t alpha;
  } cases[] = {{0.25f, 2.0f, 1.875f, 255},
               {0.5f, 3.0f, 1.75f, 255},
               {1.0f, 3.0f, 1.5f, 255},
               {1.5f, 3.0f, 1.25f, 127},
               {2.0f, 3.0f, 1.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    p.life = p.lifetime - c.age;
    p.position = {0, 0, 0};
    p.velocity = v0;
    *reinterpret_cast<r3dV*>(&p.user) = v0;
    float t = kStep;
    ASSERT_EQ(_wsplParticleStep(nullptr, &p, &t), 1);
    EXPECT_NEAR(p.widthScale, c.size, 1e-5f);
    EXPECT_NEAR(p.position.y, 2.0f * kStep, 1e-6f);  // moved with the velocity it had
    EXPECT_NEAR(p.velocity.y, c.speed, 1e-5f);
    uint32_t color = 0xFF102030u;
    _wsplParticleColor(nullptr, &p, nullptr, nullptr, &color);
    EXPECT_EQ(color >> 24, c.alpha);
    EXPECT_EQ(color & 0xFFFFFFu, 0x102030u);
  }
  // Behind the camera it ends at once, except in the split-screen games.
  p.flags = PARTP_BEHIND;
  float t = kStep;
  EXPECT_EQ(_wsplParticleStep(nullptr, &p, &t), 0);
  gmSetGameMode(9);
  EXPECT_EQ(_wsplParticleStep(nullptr, &p, &t), 1);
  gmSetGameMode(GM_MODE_SINGLE);
}

}  // namespace
