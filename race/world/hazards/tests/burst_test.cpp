// The burst manager with a fixed step over the cars' physics test level: the
// settings' floors, one bullet at NShoots 1 and at most one a frame, a
// bullet that meets nothing, the hole decal and the emitters (reused from
// the first when all are busy, destroyed at the map's end), a hit pushing
// a local car but not a remote one, an unknown car number logged, the
// shot request ignored on a map without a guard, and the burst record's
// bytes and checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/flare/flare.h"
#include "engine/part/part.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "engine/vis/vis.h"
#include "race/world/hazards/hazards_local.h"
#include "race/world/hazards/hazards_testface.h"
#include "testing/cars/physlevel.h"
#include "testing/framework.h"
#include "testing/level.h"

namespace {

using drovak::testing::Parts;

constexpr float kStep = 0.02f;
constexpr int32_t kCarNumber = 3;
const r3dV kMuzzle{0.0f, 4.0f, 4.0f};

struct CarDeleter {
  void operator()(carCAR_DATA* c) const { std::free(c); }
};
using CarPtr = std::unique_ptr<carCAR_DATA, CarDeleter>;

void setInt(vekPtrInt store, const char* section, const char* key, int32_t value) {
  vekCfgAddSection(store, section);
  vekCfgAddInt(store, section, key);
  vekCfgSetInt(store, section, key, value);
}

int32_t noProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

class Burst : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData | Parts::kModels | Parts::kMessages,
                                 .reports = drovak::testing::Channels::kVekErrors}))
        << framework.failure();
    ASSERT_EQ(txmInit(nullptr, 16), 1);
    for (const char* name : {BRMN_TEX_FOOTPRINT, BRMN_TEX_DUST}) {
      txmCREATE create{name, 0, 0};
      ASSERT_NE(txmCreateTexture(&create), nullptr);
    }
    ASSERT_EQ(flareInitShine(FLARE_SHINE_CLASS, FLARE_SHINE_PRIORITY), 1);
    ASSERT_EQ(partInitClass(PART_CLASS, PART_PRIORITY), 1);
    ASSERT_EQ(visInit(), 1);
    setInt(VEKCFG_APP, BRMN_VIDEO_SECTION, BRMN_VIDEO_KEY, 1);
    setInt(VEKCFG_SESSION, BRMN_SECTION_DUST, "Intensity", 20);
    setInt(VEKCFG_SESSION, BRMN_SECTION_DUST, "TimeEmit", 20);  // 0.2 s a puff
    setInt(VEKCFG_SESSION, BRMN_SECTION_EXPLODE, "Intensity", 20);
    setInt(VEKCFG_SESSION, BRMN_SECTION_EXPLODE, "EmitLife", 20);
    data.time = -1.0f;
    data.shotIndex = -1;
    data.settings = {1, 0.05f, 0.0f, 0.2f};
    proto = drovak::testing::addProto(level.scene(), "car", "Car");
  }
  void TearDown() override {
    _bmngTermMap(&data);
    for (scnINSTANCE* o = level.scene()->firstLive; o; o = o->next)
      if (o->classId == CAR_CLASS_ID) o->classData = nullptr;
    visTerm();
    flareTermShine();
    txmTerm();
    framework.stop();
  }
  // A car of the kind on the level's ground at z, its scene object and its
  // '$CAR' address.
  scnINSTANCE* addCar(float z, int32_t kind) {
    cars.emplace_back(static_cast<carCAR_DATA*>(std::calloc(1, sizeof(carCAR_DATA))));
    carCAR_DATA* car = cars.back().get();
    drovak::testing::placeTestCar(car, {0.0f, drovak::testing::kCarRestY, z}, 0.0f);
    car->kind = kind;
    scnPLACEMENT pl{};
    scnInitPlacement(nullptr, nullptr, &pl);
    scnINSTANCE* o = scnCreateInstProto(level.scene(), proto, &pl);
    const r3dV at{0.0f, drovak::testing::kCarRestY, z}, up{0, 1, 0}, fwd{0, 0, 1};
    r3dMMakeFrame(&at, nullptr, &up, &fwd, &o->placement);
    o->classId = CAR_CLASS_ID;
    o->classData = car;
    car->gameObject = nullptr;  // not a player's: no texts
    gmpADDRESS* a = gmpCreateAddress(CAR_CLASS_ID, kCarNumber + static_cast<int32_t>(cars.size()) - 1, 0, noProc,
                                     reinterpret_cast<vekPtrInt>(o), 0);
    EXPECT_NE(a, nullptr);
    o->address = a;
    return o;
  }
  int32_t shineCount() {
    int32_t n = 0;
    for (int32_t i = 0; i < FLARE_MAX_SHINES; ++i) n += flareGetShine(i)->used ? 1 : 0;
    return n;
  }
  int32_t particleAddresses() {
    int32_t n = 0;
    for (int32_t i = 0; i < 64; ++i) n += gmpFindAddress(PART_CLASS, i) ? 1 : 0;
    return n;
  }
  void shoot(scnINSTANCE* target) {
    const bmngSHOT shot{kMuzzle, target};
    _bmngStartBurst(&data, &shot);
  }
  // Frames of `dt` while the burst runs; the frames run.
  int32_t run(float dt) {
    int32_t frames = 0;
    for (; data.time >= 0.0f && frames < 1000; ++frames) _bmngUpdate(&data, level.scene(), dt);
    return frames;
  }

  drovak::testing::Framework framework;
  drovak::testing::PhysLevel level;
  scnPROTO* proto = nullptr;
  std::vector<CarPtr> cars;
  bmngDATA data{};
};

TEST_F(Burst, SettingsOfNoBulletsOrNoIntervalReadAsOneBulletAndAHundredthOfASecond) {
  const struct {
    int32_t shoots, timeShoot;
    int32_t wantShoots;
    float wantTime;
  } cases[] = {{0, 0, 1, 0.01f}, {-3, -50, 1, 0.01f}, {6, 5, 6, 0.05f}};
  for (const auto& c : cases) {
    setInt(VEKCFG_SESSION, BRMN_SECTION, BRMN_KEY_SHOOTS, c.shoots);
    setInt(VEKCFG_SESSION, BRMN_SECTION, BRMN_KEY_TIME_SHOOT, c.timeShoot);
    bmngSETTINGS s{};
    _bmngReadSettings(&s);
    EXPECT_EQ(s.shoots, c.wantShoots) << c.shoots;
    EXPECT_FLOAT_EQ(s.timeShoot, c.wantTime) << c.timeShoot;
  }
  // A missing key reads as 1 over its divisor and is there afterwards.
  EXPECT_FLOAT_EQ(_bmngScaled(BRMN_SECTION, BRMN_KEY_RADIUS, 100.0f), 0.01f);
  int32_t raw = 0;
  EXPECT_EQ(vekCfgGetInt(VEKCFG_SESSION, BRMN_SECTION, BRMN_KEY_RADIUS, &raw), 1);
  EXPECT_EQ(raw, 1);
}

TEST_F(Burst, OneBulletAtOneShootAndItsHole) {
  _bmngSetEnabled(1);
  ASSERT_EQ(_bmngInitMap(&data), 1);
  ASSERT_EQ(_bmngHasEffects(), 1);
  scnINSTANCE* car = addCar(-3.0f, carKIND_AI);
  shoot(car);
  EXPECT_NEAR(data.time, 1e-6f, 1e-9f);  // (1 - 1) x TimeShoot + 1e-6
  EXPECT_EQ(run(kStep), 1);
  EXPECT_EQ(data.shotIndex, 0);
  // The hole lies on the ground near the car (the sweep's start: within the
  // radius of the aim point, the ray going on to the ground).
  ASSERT_EQ(shineCount(), 1);
  const flareSHINE* hole = flareGetShine(0);
  const float cy = 0.25f * (hole->quad[0].y + hole->quad[1].y + hole->quad[2].y + hole->quad[3].y);
  EXPECT_NEAR(cy, BMNG_DECAL_LIFT, 1e-4f);
  EXPECT_FLOAT_EQ(hole->life, 8.0f);
  EXPECT_FLOAT_EQ(hole->fadeOut, 4.0f);
  // One puff of each kind started at the hit.
  int32_t dust = 0, sparks = 0;
  for (int32_t i = 0; i < BMNG_EMITTERS; ++i) {
    dust += data.dust[i].emitter->emissionLeft >= 0.0f ? 1 : 0;
    sparks += data.explode[i].emitter->emissionLeft >= 0.0f ? 1 : 0;
  }
  EXPECT_EQ(dust, 1);
  EXPECT_EQ(sparks, 1);
}

TEST_F(Burst, AFrameSpanningSeveralBulletTimesFiresOnlyTheCurrentOne) {
  _bmngSetEnabled(1);
  ASSERT_EQ(_bmngInitMap(&data), 1);
  data.settings = {10, 0.05f, 0.0f, 0.2f};
  shoot(addCar(-3.0f, carKIND_AI));
  // Burst time 9 x 0.05 = 0.45 s: frames 0.12 s apart begin at 0, 0.12,
  // 0.24 and 0.36 s, bullets 0, 2, 4 and 7 (elapsed / 0.05); the step past
  // the end stops at it, so a fifth frame fires the last bullet, 9. One ray
  // each.
  EXPECT_EQ(run(0.12f), 5);
  EXPECT_EQ(shineCount(), 5);
  EXPECT_EQ(data.shotIndex, 9);
  _bmngUpdate(&data, level.scene(), 0.12f);
  EXPECT_EQ(data.shotIndex, -1);  // the frame after the end
  EXPECT_EQ(shineCount(), 5);
  // At the fixed step each bullet once: 10 holes more.
  shoot(addCar(-3.0f, carKIND_AI));
  run(kStep);
  EXPECT_EQ(shineCount(), 15);
}

TEST_F(Burst, ABulletThatMeetsNothingLeavesNothing) {
  _bmngSetEnabled(1);
  ASSERT_EQ(_bmngInitMap(&data), 1);
  // A target high above the level: the ray from the muzzle goes up.
  scnINSTANCE* target = addCar(-3.0f, carKIND_AI);
  target->placement.m[13] = 50.0f;  // row 3 holds the position
  shoot(target);
  run(kStep);
  EXPECT_EQ(shineCount(), 0);
  for (int32_t i = 0; i < BMNG_EMITTERS; ++i) EXPECT_LT(data.dust[i].emitter->emissionLeft, 0.0f);
}

TEST_F(Burst, TenHitsInOnePuffReuseTheBusyEmittersFromTheFirst) {
  _bmngSetEnabled(1);
  ASSERT_EQ(_bmngInitMap(&data), 1);
  for (int32_t i = 0; i < 10; ++i) {
    bmngNET_BURST hit{};
    hit.point = {static_cast<float>(i), 0.0f, 0.0f};
    hit.normal = {0.0f, 1.0f, 0.0f};
    _bmngApplyNetMsg(&data, &hit);
  }
  // Hits 1..8 took the eight idle emitters; hits 9 and 10 the first.
  EXPECT_FLOAT_EQ(data.dust[0].emitter->position.x, 9.0f);
  EXPECT_FLOAT_EQ(data.explode[0].emitter->position.x, 9.0f);
  EXPECT_FLOAT_EQ(data.dust[7].emitter->position.x, 7.0f);
  EXPECT_EQ(shineCount(), 10);
}

TEST_F(Burst, TheSixteenEmittersGoAtTheMapsEnd) {
  _bmngSetEnabled(1);
  ASSERT_EQ(_bmngInitMap(&data), 1);
  EXPECT_EQ(particleAddresses(), 2 * BMNG_EMITTERS);
  _bmngTermMap(&data);
  EXPECT_EQ(particleAddresses(), 0);
  EXPECT_EQ(_bmngIsReady(), 0);
  // Not enabled again until a guard comes: ready without effects never.
  ASSERT_EQ(_bmngInitMap(&data), 1);
  EXPECT_EQ(_bmngIsReady(), 0);
  EXPECT_EQ(particleAddresses(), 0);
}

TEST_F(Burst, AMapWithoutAGuardIgnoresShotRequests) {
  gmpADDRESS* self = gmpCreateAddress(GM_ADR_BURST, 0, GMPA_SYSTEM, bmngHandlerCB, 0, 55);
  ASSERT_NE(self, nullptr);
  auto* d = reinterpret_cast<bmngDATA*>(self->userData);
  ASSERT_NE(d, nullptr);
  // The map's and the frame's other messages are taken, others not.
  for (uint32_t message : {GMP_TIMER_CLASS.number, GMP_RENDER.number, GMP_INIT_MAP.number, GMP_TERM_MAP.number})
    EXPECT_EQ(gmpSend(self, message, 0, nullptr), 1) << message;
  EXPECT_EQ(gmpSend(self, 9999u, 0, nullptr), 0);
  scnINSTANCE* car = addCar(-3.0f, carKIND_AI);
  bmngSHOT shot{kMuzzle, car};
  EXPECT_EQ(gmpSend(self, GMP_INIT, 0, nullptr), 1);
  EXPECT_EQ(gmpSendTo(GM_ADR_BURST, 0, GM_BURST_SHOT, &shot, nullptr), 1);
  EXPECT_LT(d->time, 0.0f);
  gmpSend(self, GMP_TERM, 0, nullptr);
  bmngEnable();
  EXPECT_EQ(gmpSend(self, GMP_INIT, 0, nullptr), 1);
  EXPECT_EQ(gmpSendTo(GM_ADR_BURST, 0, GM_BURST_SHOT, &shot, nullptr), 1);
  EXPECT_GE(d->time, 0.0f);
  // A race restart stops the burst at once.
  EXPECT_EQ(gmpSend(self, GM_RACE_RESTART, 0, nullptr), 1);
  EXPECT_LT(d->time, 0.0f);
  gmpSend(self, GMP_TERM, 0, nullptr);
  gmpDestroyAddress(GM_ADR_BURST, 0);
}

TEST_F(Burst, AHitPushesALocalCarAwayFromTheShooterButNotARemoteOne) {
  _bmngSetEnabled(1);
  ASSERT_EQ(_bmngInitMap(&data), 1);
  scnINSTANCE* local = addCar(-3.0f, carKIND_AI);
  scnINSTANCE* remote = addCar(-3.0f, carKIND_REMOTE);
  carCAR_DATA* a = carOf(local);
  carCAR_DATA* b = carOf(remote);
  bmngNET_BURST hit{};
  hit.normal = {0.0f, 1.0f, 0.0f};
  hit.carHit = 1;
  hit.pushFrom = {0.0f, 4.0f, -8.0f};  // behind the cars
  hit.car = static_cast<int32_t>(local->address->number);
  _bmngApplyNetMsg(&data, &hit);
  // Away from the shooter: forward 6.5 and up 3.25 times the mass.
  EXPECT_NEAR(a->body.momentum.z, 6.5f * a->body.mass, 1e-4f);
  EXPECT_NEAR(a->body.momentum.y, 3.25f * a->body.mass, 1e-4f);
  EXPECT_EQ(a->world.bulletHits, 1);
  hit.car = static_cast<int32_t>(remote->address->number);
  _bmngApplyNetMsg(&data, &hit);
  EXPECT_FLOAT_EQ(b->body.momentum.z, 0.0f);
  EXPECT_EQ(b->world.bulletHits, 0);
  // A number without a car: logged, the effects still play.
  const int32_t before = shineCount();
  hit.car = 40;
  _bmngApplyNetMsg(&data, &hit);
  EXPECT_TRUE(framework.reports.error("ERROR: _bmngApplyNetMsg(): adrNmb is not valid: 40"));
  EXPECT_EQ(shineCount(), before + 1);
}

TEST(BurstRecord, BytesLittleEndianInTheRecordsOrder) {
  bmngNET_BURST b{};
  b.point = {1.0f, 2.0f, -1.0f};
  b.normal = {0.0f, 1.0f, 0.0f};
  b.sound = 1;
  b.carHit = 0;
  b.car = 258;
  b.pushFrom = {0.5f, 4.0f, -2.0f};
  uint8_t out[BMNG_NET_BURST_SIZE];
  bmngEncodeBurst(&b, out);
  // 1.0f = 0x3F800000, 2.0f = 0x40000000, -1.0f = 0xBF800000, 0.5f =
  // 0x3F000000, 4.0f = 0x40800000, -2.0f = 0xC0000000; 258 = 0x102.
  const std::vector<uint8_t> want = {
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0xBF,  // point
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,  // normal
      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00,  // sound, car hit, car
      0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x00, 0xC0,  // push origin
  };
  EXPECT_EQ(std::vector<uint8_t>(out, out + BMNG_NET_BURST_SIZE), want);
  const BBOX box{-10, -10, -10, 10, 10, 10};
  bmngNET_BURST back{};
  ASSERT_EQ(bmngDecodeBurst(out, BMNG_NET_BURST_SIZE, 1, &box, &back), 1);
  EXPECT_EQ(back.car, 258);
  EXPECT_EQ(back.sound, 1);
  EXPECT_FLOAT_EQ(back.pushFrom.z, -2.0f);
}

TEST(BurstRecord, OnlyTheHostsWholeFiniteRecordsInsideTheLevelAreTaken) {
  const BBOX box{-10, -10, -10, 10, 10, 10};
  bmngNET_BURST good{};
  good.point = {1, 0, 1};
  good.normal = {0, 1, 0};
  good.pushFrom = {0, 2, 0};
  uint8_t bytes[BMNG_NET_BURST_SIZE + 1] = {};
  bmngEncodeBurst(&good, bytes);
  bmngNET_BURST out{};
  EXPECT_EQ(bmngDecodeBurst(bytes, BMNG_NET_BURST_SIZE, 1, &box, &out), 1);
  EXPECT_EQ(bmngDecodeBurst(bytes, BMNG_NET_BURST_SIZE, 0, &box, &out), 0);  // not the host
  EXPECT_EQ(bmngDecodeBurst(bytes, BMNG_NET_BURST_SIZE - 1, 1, &box, &out), 0);
  EXPECT_EQ(bmngDecodeBurst(bytes, BMNG_NET_BURST_SIZE + 1, 1, &box, &out), 0);
  EXPECT_EQ(bmngDecodeBurst(bytes, BMNG_NET_BURST_SIZE, 1, nullptr, &out), 0);  // no level
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    void (*spoil)(bmngNET_BURST&, float, float);
  } cases[] = {
      {"point outside", [](bmngNET_BURST& b, float, float) { b.point.x = 11.0f; }},
      {"push origin outside", [](bmngNET_BURST& b, float, float) { b.pushFrom.y = -10.5f; }},
      {"nan normal", [](bmngNET_BURST& b, float n, float) { b.normal.y = n; }},
      {"infinite push", [](bmngNET_BURST& b, float, float i) { b.pushFrom.z = i; }},
      {"car hit 2", [](bmngNET_BURST& b, float, float) { b.carHit = 2; }},
      {"sound -1", [](bmngNET_BURST& b, float, float) { b.sound = -1; }},
      {"negative car", [](bmngNET_BURST& b, float, float) { b.car = -1; }},
  };
  for (const auto& c : cases) {
    bmngNET_BURST bad = good;
    c.spoil(bad, nan, inf);
    bmngEncodeBurst(&bad, bytes);
    EXPECT_EQ(bmngDecodeBurst(bytes, BMNG_NET_BURST_SIZE, 1, &box, &out), 0) << c.what;
  }
}

TEST(BurstScale, GrowthAndSparkFade) {
  // Life 2 s, growth over the first half to 3x: 1 at birth, 2 at 0.5 s, 3 after 1 s.
  EXPECT_FLOAT_EQ(_bmngDynamicScale(2.0f, 0.0f, 0.5f, 3.0f), 1.0f);
  EXPECT_FLOAT_EQ(_bmngDynamicScale(2.0f, 0.5f, 0.5f, 3.0f), 2.0f);
  EXPECT_FLOAT_EQ(_bmngDynamicScale(2.0f, 1.5f, 0.5f, 3.0f), 3.0f);
  EXPECT_FLOAT_EQ(_bmngDynamicScale(2.0f, -0.1f, 0.5f, 3.0f), 1.0f);
  EXPECT_FLOAT_EQ(_bmngDynamicScale(2.0f, 1.0f, 0.5f, 3.0f), 3.0f);
  // No growth phase: 0 at birth (no division by it), the factor after.
  EXPECT_FLOAT_EQ(_bmngDynamicScale(2.0f, 0.0f, 0.0f, 3.0f), 0.0f);
  EXPECT_FLOAT_EQ(_bmngDynamicScale(2.0f, 0.1f, 0.0f, 3.0f), 3.0f);
  // Full alpha for the first quarter of a 2 s life, then down to 0 at 2 s.
  EXPECT_FLOAT_EQ(_bmngAlphaFade(2.0f, 0.4f, 0.25f), 255.0f);
  EXPECT_FLOAT_EQ(_bmngAlphaFade(2.0f, 1.25f, 0.25f), 127.5f);
  EXPECT_FLOAT_EQ(_bmngAlphaFade(2.0f, 2.1f, 0.25f), 0.0f);
}

}  // namespace
