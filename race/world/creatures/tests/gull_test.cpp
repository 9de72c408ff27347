// The seagull with a fixed step over a floor built in code: it shows up on
// the ground of its inhabit prism when a racing car enters its visibility
// prism and goes when the car leaves; it idles, then walks to a spot of the
// prism; a person close by frightens it (a ghost car does not) and it flies
// off toward its marker, climbing less the higher it gets; its channel
// plays the take-off, then the rest; prototypes without the prisms or the
// marker are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "engine/cdt/cdt.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/vis/vis.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/mod_kinds2.h"
#include "race/world/creatures/creatures_local.h"
#include "race/world/creatures/creatures_testface.h"
#include "race/world/creatures/tests/creature_fixture.h"
#include "services/sound/snm.h"
#include "testing/framework.h"
#include "testing/level.h"
#include "testing/scratch.h"
#include "testing/soundrig.h"

namespace {

using drovak::testing::Parts;

constexpr float kDt = 0.05f;
constexpr float kHover = 0.15f;  // the gull's height above the ground
// The tuning of the tests: walks at 0.5, flies at 5 (the flight's target
// speed is ten times the input), climbs at 30 degrees at the ground and
// levels out 4 up, is frightened 0.5 s before it takes off, idles 1 s.
const gullSETTINGS kTuning{0.5f, 0.5f, 4.0f, 30.0f, 0.5f, 1.0f};
const r3dV kMarker{200, 0, 20};
const r3dV kFar{30, 0, 30};  // a car in the visibility prism, far from the gull

class Gull : public creaturetest::CreatureTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startLevel(0, 2.0f));
    proto = drovak::testing::addProto(scene, "gull", "Seagull");
    const char* names[GULL_ANIMS] = {GULL_SEQ_START_FLIGHT, GULL_SEQ_FLIGHT_IDLE, GULL_SEQ_LOOK_AROUND,
                                     GULL_SEQ_WALK, GULL_SEQ_FLIGHT};
    nameSeqs(seqs, names, GULL_ANIMS);
    saved = *_gullGetSettings();
    _gullSetSettings(kTuning);
    r3dSrand(7);
  }
  void TearDown() override {
    _gullSetSettings(saved);
    if (gull) {
      gull->sound[0] = nullptr;
      inhFreeRecord(gull);
      gull->seqs = nullptr;
      gull->seqCount = 0;
    }
    stopLevel();
  }
  scnINSTANCE* addCar(const r3dV& at, int32_t kind = carKIND_PLAYER) {
    return CreatureTest::addCar(proto, at, kind);
  }
  void move(scnINSTANCE* o, const r3dV& at) {
    o->placement.m[12] = at.x;
    o->placement.m[13] = at.y;
    o->placement.m[14] = at.z;
  }
  static BPRIZM rect(float x0, float z0, float x1, float z1, float y0, float y1) {
    BPRIZM p{};
    p.count = 4;
    p.c[0] = {x1, z0};
    p.c[1] = {x0, z0};
    p.c[2] = {x0, z1};
    p.c[3] = {x1, z1};
    p.ymin = y0;
    p.ymax = y1;
    return p;
  }
  // A gull facing +x (toward its marker), its inhabit prism x 2..6, z 18..22,
  // 3 high; its visibility prism the whole floor.
  gullRECORD* makeGull() {
    gull = add({4, 0, 20}, {1, 0, 0});
    gull->classId = GULL_CLASS_ID;
    gull->seqs = seqs;
    gull->seqCount = GULL_ANIMS;
    auto* g = static_cast<gullRECORD*>(inhCreateRecord(gull, sizeof(gullRECORD)));
    g->visibility = rect(0, 0, 40, 40, -1, 10);
    g->inhabit = rect(2, 18, 6, 22, -1, 3);
    g->marker = kMarker;
    EXPECT_EQ(_gullSetup(scene, gull, g), 1);
    _gullSetSettings(kTuning);  // the set-up read the (empty) section
    return g;
  }
  void steps(gullRECORD* g, int32_t n) {
    for (int32_t i = 0; i < n; ++i) _gullStep(scene, gull, g, kDt);
  }
  r3dV pos() const { return posOf(gull); }

  scnINSTANCE* gull = nullptr;
  scnSEQUENCE seqs[GULL_ANIMS]{};
  gullSETTINGS saved{};
};

TEST_F(Gull, ACarInTheVisibilityPrismMakesItStandOnTheGroundOfTheInhabitPrism) {
  gullRECORD* g = makeGull();
  steps(g, 2);
  EXPECT_EQ(g->active, 0);  // no car
  scnINSTANCE* ai = addCar(kFar, carKIND_AI);
  steps(g, 2);
  EXPECT_EQ(g->active, 0);  // an AI car does not count
  scnINSTANCE* car = addCar({50, 0, 50});
  steps(g, 2);
  EXPECT_EQ(g->active, 0);  // outside the prism
  // Twenty visits of the car: each time somewhere else in the prism, on the
  // floor at the hover height, idling with its look around.
  float minX = 10, maxX = 0, minZ = 30, maxZ = 0;
  for (int32_t visit = 0; visit < 20; ++visit) {
    move(car, kFar);
    steps(g, 1);
    ASSERT_EQ(g->active, 1) << visit;
    EXPECT_EQ(g->state, GULL_IDLE);
    EXPECT_EQ(g->anim, 2);  // look_around
    const r3dV p = pos();
    EXPECT_TRUE(p.x >= 2 && p.x <= 6 && p.z >= 18 && p.z <= 22) << p.x << " " << p.z;
    EXPECT_NEAR(p.y, kHover, 0.011f);  // dropped to 0.16, followed down to 0.15
    steps(g, 1);
    EXPECT_NEAR(pos().y, kHover, 0.002f);
    minX = std::fmin(minX, p.x), maxX = std::fmax(maxX, p.x);
    minZ = std::fmin(minZ, p.z), maxZ = std::fmax(maxZ, p.z);
    move(car, {50, 0, 50});
    steps(g, 1);
    EXPECT_EQ(g->active, 0) << visit;  // gone with the car
  }
  EXPECT_GT(maxX - minX, 2.0f);  // spread over the prism
  EXPECT_GT(maxZ - minZ, 2.0f);
  (void)ai;
}

TEST_F(Gull, ItIdlesThenWalksToASpotOfThePrismAndIdlesThere) {
  gullRECORD* g = makeGull();
  addCar(kFar);
  steps(g, 1);
  ASSERT_EQ(g->active, 1);
  // Idle for TimeTurn (1 s): 20 steps of 0.05, the 21st at the latest walks.
  steps(g, 19);
  EXPECT_EQ(g->state, GULL_IDLE);
  r3dV from = pos();  // where it picks its target
  steps(g, 1);
  if (g->state == GULL_IDLE) {
    from = pos();
    steps(g, 1);
  }
  ASSERT_EQ(g->state, GULL_WALK);
  EXPECT_EQ(g->anim, 3);  // walk
  const r3dV target = g->walkTarget;
  EXPECT_TRUE(target.x >= 2 && target.x <= 6 && target.z >= 18 && target.z <= 22) << target.x << " " << target.z;
  // The target lies across the middle (4, 20) from the gull along the
  // prism's first axis (corner 0 minus corner 1: +x) and on its side along
  // the second (+z).
  EXPECT_LE((target.x - 4.0f) * (from.x - 4.0f), 0.0f);
  EXPECT_GE((target.z - 20.0f) * (from.z - 20.0f), 0.0f);
  // At 0.5 a second, turning at 80 degrees a second: there within the
  // distance's time plus a half turn and a margin, then idle again.
  const float distance = std::hypot(target.x - from.x, target.z - from.z);
  const int32_t limit = static_cast<int32_t>((distance / 0.5f + 2.25f + 1.0f) / kDt);
  int32_t n = 0;
  while (g->state == GULL_WALK && n < limit) {
    steps(g, 1);
    ++n;
  }
  EXPECT_EQ(g->state, GULL_IDLE);
  const r3dV at = pos();
  EXPECT_LT(std::hypot(target.x - at.x, target.z - at.z), 0.25f + 0.5f * kDt);
  EXPECT_GE(n * kDt, distance / 0.5f - 0.5f);
  EXPECT_NEAR(at.y, kHover, 0.002f);
}

TEST_F(Gull, APersonWithin39FrightensItAGhostCarWithin2DoesNot) {
  gullRECORD* g = makeGull();
  addCar(kFar);
  steps(g, 1);
  ASSERT_EQ(g->active, 1);
  const r3dV p = pos();
  scnINSTANCE* ghost = addCar({p.x, 0, p.z - 2.0f}, carKIND_GHOST);
  steps(g, 5);
  EXPECT_EQ(g->state, GULL_IDLE);
  move(ghost, {50, 0, 50});
  scnINSTANCE* person = add({p.x - 3.9f, 0, p.z});
  person->classId = WORLD_CLASS_PEOPLE;
  steps(g, 1);
  EXPECT_EQ(g->state, GULL_FRIGHT);
  steps(g, 1);
  EXPECT_EQ(g->anim, 0);  // start_flight
}

TEST_F(Gull, FrightenedItTakesOffAfterTimeIdleAndClimbsTowardTheMarker) {
  gullRECORD* g = makeGull();
  scnINSTANCE* car = addCar(kFar);
  steps(g, 1);
  ASSERT_EQ(g->active, 1);
  const r3dV start = pos();
  move(car, {start.x, 0, start.z + 3.0f});  // 3 away: frightened
  steps(g, 1);
  ASSERT_EQ(g->state, GULL_FRIGHT);
  move(car, kFar);
  // Frightened for TimeIdle (0.5 s: 10 or 11 steps), standing.
  steps(g, 9);
  EXPECT_EQ(g->state, GULL_FRIGHT);
  int32_t n = 9;
  while (g->state == GULL_FRIGHT && n < 20) {
    steps(g, 1);
    ++n;
  }
  ASSERT_EQ(g->state, GULL_FLIGHT);
  EXPECT_LE(n, 11);
  EXPECT_EQ(g->flightTarget.x, kMarker.x);
  const r3dV off = pos();
  EXPECT_NEAR(off.x, start.x, 0.01f);
  EXPECT_NEAR(off.y, kHover, 0.002f);
  // The first flight step: speed 5 at once (acceleration 200), climbing at
  // 30 x (1 - 0.15 / 4) = 28.875 degrees.
  steps(g, 1);
  const float a = 28.875f * static_cast<float>(M_PI) / 180.0f;
  r3dV p = pos();
  EXPECT_NEAR(p.y - off.y, kDt * 5.0f * std::sin(a), 0.003f);
  EXPECT_NEAR(p.x - off.x, kDt * 5.0f * std::cos(a), 0.003f);
  EXPECT_NEAR(p.z, off.z, 0.001f);  // straight at the marker
  // Five seconds on: never above 4, the climb flattening out toward it;
  // between 5 x cos 30 and 5 a second along x.
  float last = p.y;
  for (int32_t i = 0; i < 100; ++i) {
    steps(g, 1);
    p = pos();
    EXPECT_GE(p.y, last - 1e-4f) << i;
    EXPECT_LE(p.y, 4.0f) << i;
    last = p.y;
  }
  EXPECT_GT(p.y, 3.5f);
  const float along = p.x - off.x, time = 101 * kDt;
  EXPECT_GT(along, time * 5.0f * std::cos(30.0f * static_cast<float>(M_PI) / 180.0f));
  EXPECT_LT(along, time * 5.0f);
  EXPECT_EQ(g->anim, 4);             // flight
  EXPECT_EQ(g->state, GULL_FLIGHT);  // it never lands
  // The car gone, the gull is gone; back, the gull stands on the ground again.
  move(car, {50, 0, 50});
  steps(g, 1);
  EXPECT_EQ(g->active, 0);
  move(car, kFar);
  steps(g, 2);
  ASSERT_EQ(g->active, 1);
  EXPECT_EQ(g->state, GULL_IDLE);
  EXPECT_EQ(g->params.flying, 0);
  const r3dV back = pos();
  EXPECT_TRUE(back.x >= 2 && back.x <= 6 && back.z >= 18 && back.z <= 22) << back.x << " " << back.z;
  EXPECT_NEAR(back.y, kHover, 0.002f);
}

TEST_F(Gull, TheClimbAngleFallsFromTheMaximumAtTheGroundToNoneAtFlightHeight) {
  const struct {
    float ground, angle;
  } cases[] = {{-1.0f, 30.0f}, {0.0f, 30.0f}, {1.0f, 22.5f}, {2.0f, 15.0f}, {4.0f, 0.0f}, {9.0f, 0.0f}};
  for (const auto& c : cases) EXPECT_NEAR(_gullClimbAngle(c.ground), c.angle, 1e-4f) << c.ground;
  _gullSetSettings({0.5f, 0.5f, 0.0f, 30.0f, 0.5f, 1.0f});
  EXPECT_EQ(_gullClimbAngle(0.0f), 0.0f);
  EXPECT_EQ(_gullClimbAngle(-1.0f), 30.0f);
}

TEST_F(Gull, RandomPointsStayInsideAndKeepToTheSidesOfTheReference) {
  // A slanted parallelogram: middle (10, 10), half-axes u (2, 1), v (-1, 3).
  BPRIZM p{};
  p.count = 4;
  p.c[1] = {9, 6};
  p.c[0] = {13, 8};
  p.c[2] = {7, 12};
  p.c[3] = {11, 14};
  p.ymax = 2;
  const r3dV ref{12, 0, 9};  // cross(v, d - m) = -1 * -1 - 3 * 2 < 0; cross(u, d - m) = 2 * -1 - 1 * 2 < 0
  for (int32_t i = 0; i < 200; ++i) {
    const r3dV free = _gullRandomPoint(p, nullptr);
    EXPECT_EQ(r3dBPrizmHasPoint(&free, &p), 1) << free.x << " " << free.z;
    const r3dV q = _gullRandomPoint(p, &ref);
    EXPECT_EQ(q.y, 2.0f);
    // q = m + a u + b v with a, b <= 0: solve for a and b.
    const float dx = q.x - 10.0f, dz = q.z - 10.0f;
    const float det = 2.0f * 3.0f - (-1.0f) * 1.0f;
    const float a = (dx * 3.0f - (-1.0f) * dz) / det, b = (2.0f * dz - 1.0f * dx) / det;
    EXPECT_LE(a, 1e-5f) << i;
    EXPECT_LE(b, 1e-5f) << i;
    EXPECT_GE(a, -1.0f - 1e-5f) << i;
    EXPECT_GE(b, -1.0f - 1e-5f) << i;
  }
}

TEST_F(Gull, PrototypesWithoutThePrismsOrTheMarkerAreRefused) {
  modOBJECT* model = modCreate(MOD_MODEL);
  ASSERT_NE(model, nullptr);
  proto->model = model;
  scnINSTANCE* o = add({0, 0, 0});
  EXPECT_EQ(_gullCreate(o), 0);
  auto* seen = reinterpret_cast<modVOLUME*>(modCreate(MOD_VOLUME));
  modSetName(&seen->obj, GULL_VOLUME);
  seen->type = MOD_VOL_BOX;
  modAttach(&seen->obj, model);
  EXPECT_EQ(_gullCreate(o), 0);  // a box is not a prism
  seen->type = MOD_VOL_PRISM;
  EXPECT_EQ(_gullCreate(o), 0);
  auto* inhabit = reinterpret_cast<modVOLUME*>(modCreate(MOD_VOLUME));
  modSetName(&inhabit->obj, GULL_INHABIT);
  inhabit->type = MOD_VOL_PRISM;
  modAttach(&inhabit->obj, model);
  EXPECT_EQ(_gullCreate(o), 0);  // no marker: refused without a word
  const auto& errors = framework.reports.errors;
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("sea-gull: visibility volume not found or not a bprizm"), std::string::npos);
  EXPECT_NE(errors[1].find("sea-gull: visibility volume not found or not a bprizm"), std::string::npos);
  EXPECT_NE(errors[2].find("sea-gull: inhabit volume not found or not a bprizm"), std::string::npos);
  modOBJECT* marker = modCreate(MOD_MARKER);
  modSetName(marker, GULL_MARKER);
  modAttach(marker, model);
  EXPECT_EQ(_gullCreate(o), 1);
  EXPECT_EQ(o->classData != nullptr, true);
  inhFreeRecord(o);
  proto->model = nullptr;
  modDestroy(model);
}

// The message table: class-level answers, the tuning re-read (a missing
// section leaves every value 0), the restart.
TEST_F(Gull, TheHandlerAnswersTheClassMessagesReadsTheTuningAndRestarts) {
  for (const uint32_t m : std::initializer_list<uint32_t>{GMP_INIT_APP, GMP_TERM_APP, GMP_INIT_MAP, GMP_TERM_MAP,
                                                          GMP_SYSTEM_STOP, GMP_SYSTEM_RESUME, GMP_TIMER_CLASS})
    EXPECT_EQ(gullHandlerCB(m, nullptr, 0, 0, nullptr), 1) << m;
  EXPECT_EQ(gullHandlerCB(GMP_TIMER, nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(gullHandlerCB(GM_RELOAD_PARAMS, nullptr, 0, 0, nullptr), 1);
  const gullSETTINGS* read = _gullGetSettings();
  EXPECT_EQ(read->speedRun, 0.0f);  // no "Seagull" section in this test's store
  EXPECT_EQ(read->timeTurn, 0.0f);
  gullRECORD* g = makeGull();
  addCar(kFar);
  steps(g, 1);
  ASSERT_EQ(g->active, 1);
  gmpADDRESS self{};
  const intptr_t object = reinterpret_cast<intptr_t>(gull);
  EXPECT_EQ(gullHandlerCB(GM_RACE_RESTART, nullptr, 0, object, &self), 1);
  EXPECT_EQ(g->active, 0);
  EXPECT_EQ(gullHandlerCB(GM_RACE_START, nullptr, 0, object, &self), 1);
  EXPECT_EQ(gullHandlerCB(0x7FFF, nullptr, 0, object, &self), 0);
}

// The channel over the sound manager on the recording device.
TEST_F(Gull, ItsChannelPlaysTheTakeOffThenTheRestAndStopsWhenItGoes) {
  drovak::testing::SoundRig sound;
  ASSERT_TRUE(sound.start(drovak::testing::scratchDir("gull_sounds")));
  modOBJECT* node = modCreate(MOD_SNDCHANNEL);
  modSetName(node, "gull_cry");
  for (const char* file : {"gull_takeoff", "gull_about"}) {
    modOBJECT* s = modCreate(MOD_SOUND);
    modSetName(s, file);
    modAttach(s, node);
    ASSERT_TRUE(sound.addSound(file));
  }
  snmCHANNEL* channel = snmChannelCreate(node);
  ASSERT_NE(channel, nullptr);
  gullRECORD* g = makeGull();
  gull->sound[0] = channel;
  scnINSTANCE* car = addCar(kFar);
  steps(g, 1);
  EXPECT_EQ(snmChannelGetCurrent(channel), GULL_SOUND_ABOUT);
  const r3dV p = pos();
  move(car, {p.x, 0, p.z + 3.0f});
  steps(g, 2);
  EXPECT_EQ(snmChannelGetCurrent(channel), GULL_SOUND_TAKE_OFF);
  move(car, kFar);
  // In flight the rest plays again.
  steps(g, 30);
  EXPECT_EQ(g->anim, 4);
  EXPECT_EQ(snmChannelGetCurrent(channel), GULL_SOUND_ABOUT);
  move(car, {50, 0, 50});
  steps(g, 1);
  EXPECT_EQ(snmChannelGetCurrent(channel), -1);
  gull->sound[0] = nullptr;
  snmChannelDelete(channel, 0);
  modDestroy(node);
  sound.stop();
}

}  // namespace
