// Particle emitters: emission rates with the carried remainder, pool sizes
// and their cap, sub-steps, ageing order, the pool's lists, initialisers and
// modifiers, and the class's messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "engine/part/part.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"

namespace {

// Returns non-zero for every particle, so emitters built with it lose particles through age or an
// explicit kill, not through the callback.
int keepParticle(partEMITTER*, partPARTICLE*, float*) { return 1; }

// Pairs of level and text in arrival order. SetUp empties it, so a test sees its own messages
// alone.
std::vector<std::pair<uint32_t, std::string>> g_log;
int keepLog(uint32_t level, const char* text) {
  g_log.emplace_back(level, text);
  return 1;
}

class Emitters : public ::testing::Test {
 protected:
  // The object pool and the class table must exist before the emitter class can register with
  // them. The log callback goes in after that, so start-up messages do not reach g_log.
  void SetUp() override {
    g_log.clear();
    ASSERT_EQ(gmpInit(64, 16, 16, 256), 1);
    ASSERT_EQ(gmpInitClasses(8), 1);
    ASSERT_EQ(partInitClass(PART_CLASS, PART_PRIORITY), 1);
    previousLog = vekSetLogCB(keepLog);
    previousLevel = vekGetLogLevel();
    // The damaged-pool message in AFullPoolRefusesAndKillsWithoutComplaint is expected at level 5.
    vekSetLogLevel(5);
    // Restarts the effects sequence for each test. The exact first lifetime checked in
    // InitialisersRandomiseNewParticlesOnePerKind depends on this seed and on nothing drawing
    // before it.
    r3dFxSrand(1);
  }
  void TearDown() override {
    vekSetLogCB(previousLog);
    vekSetLogLevel(previousLevel);
    gmpTerm();
  }

  // Smallest usable descriptor. emitCB stays null, for which partCreateEmitter puts in
  // partStdEmitter, and the three colour channels differ so that swapped ones would show.
  static partEMITTER descriptor(float rate, float emissionTime) {
    partEMITTER d{};
    d.rate = rate;
    d.emissionTime = emissionTime;
    d.updateCB = keepParticle;
    d.cameraFilter = -1;
    d.red = 10;
    d.green = 20;
    d.blue = 30;
    return d;
  }
  // Reads the class and number out of the emitter itself, so it needs one that still exists. Where
  // an end is expected, the tests look up PART_CLASS number 0 instead and leave the pointer alone.
  static bool alive(const partEMITTER* e) {
    return gmpFindAddress(e->classId, static_cast<int32_t>(e->number)) != nullptr;
  }
  // Slots of the live list, oldest first.
  static std::vector<int32_t> liveSlots(partEMITTER* e) {
    std::vector<int32_t> out;
    // The links are slot indices and a negative one ends the list. The size test stops the walk at
    // capacity + 1 entries, so a looping list comes out too long instead of hanging the test.
    for (int32_t i = e->liveHead; i >= 0 && static_cast<int32_t>(out.size()) <= e->capacity;
         i = partGetParticle(e, i)->next)
      out.push_back(i);
    return out;
  }

  vekLOGCB previousLog = nullptr;
  uint32_t previousLevel = 0;
};

// ---- Emission ------------------------------------------------------------------

TEST_F(Emitters, StandardEmitterCarriesTheRemainder) {
  struct Case {
    float rate, step;
    // The whole part of rate * step is emitted at once; the fractions add up and give one more
    // when their sum passes 1. For 2.5 a step: 2 (0.5 kept), 2 (1.0 kept), 3 (1.5, so 0.5 kept),
    // and so on.
    std::vector<int32_t> emitted;
  } cases[] = {
      // 2.5 a step; a remainder of exactly 1 waits one more step.
      {10, 0.25f, {2, 2, 3, 2, 3, 2, 3}},
      {3, 0.25f, {0, 1, 1, 0, 1, 1}},  // 0.75 a step
      {40, 0.1f, {4, 4, 4}},
  };
  for (const Case& c : cases) {
    const partEMITTER d = descriptor(c.rate, 100);
    partEMITTER* e = partCreateEmitter(&d, 100, 0);
    ASSERT_NE(e, nullptr);
    // A life of 100 s outlasts the few steps run here, so nothing dies and the live list must hold
    // the sum of all emissions: 2+2+3+2+3+2+3 = 17 in the first case.
    ASSERT_EQ(partCreateInitLife(e, 100, 0), 1);
    std::vector<int32_t> got;
    int32_t total = 0;
    for (size_t k = 0; k < c.emitted.size(); ++k) {
      ASSERT_EQ(partStep(e, c.step), 1);
      got.push_back(e->emitted);
      total += e->emitted;
    }
    EXPECT_EQ(got, c.emitted) << c.rate;
    EXPECT_EQ(static_cast<int32_t>(liveSlots(e).size()), total);
    partEndEmitter(e);
  }
}

TEST_F(Emitters, EmissionStopsWhenItsTimeRunsOutAndTheEmitterEndsWithItsLastParticle) {
  partEMITTER d = descriptor(10, 0.5f);
  partEMITTER* e = partCreateEmitter(&d, 1, 0);
  ASSERT_NE(e, nullptr);
  // With ticks of 0.25 s the first pair is aged at once and stands at 0.35, then 0.10, and dies in
  // the third tick. The second pair is born in the second tick at 0.6, then falls to 0.35, 0.10
  // and below 0 in the fifth, which ends the emitter.
  ASSERT_EQ(partCreateInitLife(e, 0.6f, 0), 1);
  gmpElapsedTime = 0.25f;
  std::vector<int32_t> emitted;
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(gmpSendTo(PART_CLASS, 0, GM_FRAME_TICK3, 0, nullptr), 1);
    emitted.push_back(e->emitted);
  }
  EXPECT_EQ(emitted, (std::vector<int32_t>{2, 2, 0}));  // 0.5 s of time, then none
  ASSERT_TRUE(alive(e));                                // the second pair still lives
  EXPECT_EQ(e->liveCount, 2);
  gmpSendTo(PART_CLASS, 0, GM_FRAME_TICK3, 0, nullptr);
  ASSERT_TRUE(alive(e));
  gmpSendTo(PART_CLASS, 0, GM_FRAME_TICK3, 0, nullptr);
  EXPECT_EQ(gmpFindAddress(PART_CLASS, 0), nullptr);  // ended itself
}

TEST_F(Emitters, KeptEmitterOutlivesItsWorkAndEndsOnRequest) {
  partEMITTER d = descriptor(10, 0.1f);
  d.flags = PART_KEEP;
  partEMITTER* e = partCreateEmitter(&d, 1, 0);
  ASSERT_NE(e, nullptr);
  gmpElapsedTime = 0.5f;
  for (int k = 0; k < 3; ++k) gmpSendTo(PART_CLASS, 0, GM_FRAME_TICK3, 0, nullptr);
  // 0 reports that the work is done. Without PART_KEEP that would end the emitter within the tick,
  // as in the test above; with it the owner has to call partEndEmitter.
  EXPECT_EQ(partStep(e, 0.5f), 0);
  ASSERT_TRUE(alive(e));
  partEndEmitter(e);
  EXPECT_EQ(gmpFindAddress(PART_CLASS, 0), nullptr);
}

TEST_F(Emitters, ParticlesOfOneStepAreSpreadFromTheLastPositionToTheNewOne) {
  partEMITTER d = descriptor(4, 10);
  partEMITTER* e = partCreateEmitter(&d, 10, 0);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(partCreateInitLife(e, 5, 0), 1);
  // Moving position alone leaves secondPosition at the origin, where the last step ended. The four
  // particles start at i/4 of the way to (8, 4), so x is 0, 2, 4, 6; the end point itself gets
  // none.
  e->position = r3dV{8, 4, 0};
  ASSERT_EQ(partStep(e, 1.0f), 1);
  ASSERT_EQ(e->emitted, 4);
  const float xs[4] = {0, 2, 4, 6};
  for (int32_t i = 0; i < 4; ++i) {
    const partPARTICLE* p = partGetParticle(e, i);
    EXPECT_FLOAT_EQ(p->position.x, xs[i]);
    EXPECT_FLOAT_EQ(p->position.y, xs[i] / 2);
    EXPECT_EQ(p->emitter, e);
    EXPECT_EQ(p->texture, -1);
    EXPECT_FLOAT_EQ(p->widthScale, 1.0f);
    EXPECT_FLOAT_EQ(p->green, 20.0f);
  }
  // The step brings secondPosition up to the new position, so the next spread would begin here.
  EXPECT_FLOAT_EQ(e->secondPosition.x, 8.0f);
}

// ---- Pool ----------------------------------------------------------------------

TEST_F(Emitters, PoolSizesFollowRateAndLifetimeWithinTheirBounds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const uint32_t base = sizeof(partPARTICLE);
  const uint32_t align = alignof(partPARTICLE);
  struct Case {
    float rate, lifetime;
    int32_t extra;
    // The expected values fit rate * lifetime * 1.01 + 1, truncated and held between 3 and
    // PART_MAX_CAPACITY: 1000 * 1 * 1.01 + 1 = 1011. Negative and NaN input falls to the minimum.
    int32_t capacity;
    // The base record already holds the first owner byte, so extra - 1 bytes are added and rounded
    // up to the alignment. With an alignment of 8, extras of 4 and 9 both give base + 8; zero or
    // negative extras add nothing.
    uint32_t recordSize;
  } cases[] = {
      {10, 1, 0, 11, base},  // trunc(11.1)
      {100, 2, -3, 203, base},
      {1, 0.5f, 1, 3, base},  // 1.505 becomes the smallest pool
      {0, 0, 4, 3, (base + 3 + align - 1) / align * align},
      {-5, 2, 9, 3, (base + 8 + align - 1) / align * align},
      {nan, 1, 0, 3, base},
      {1e9f, 1e9f, 0, PART_MAX_CAPACITY, base},  // caller data is capped
      {20000, 1, 0, PART_MAX_CAPACITY, base},
      {1000, 1, PART_MAX_EXTRA, 1011, (base - 1 + PART_MAX_EXTRA + align - 1) / align * align},
  };
  for (const Case& c : cases) {
    const partEMITTER d = descriptor(c.rate, 1);
    partEMITTER* e = partCreateEmitter(&d, c.lifetime, c.extra);
    ASSERT_NE(e, nullptr) << c.rate;
    EXPECT_EQ(e->capacity, c.capacity) << c.rate << " " << c.lifetime;
    EXPECT_EQ(e->recordSize, c.recordSize) << c.extra;
    EXPECT_EQ(e->freeHead, 0);
    EXPECT_EQ(e->liveHead, -1);
    partEndEmitter(e);
  }
  const partEMITTER d = descriptor(1, 1);
  // Too many owner bytes make creation fail, unlike too large a capacity, which is cut down to the
  // cap.
  EXPECT_EQ(partCreateEmitter(&d, 1, PART_MAX_EXTRA + 1), nullptr);
}

TEST_F(Emitters, OwnerBytesStartAtTheLastWordAndAreCleared) {
  const partEMITTER d = descriptor(2, 1);
  partEMITTER* e = partCreateEmitter(&d, 1, 12);
  ASSERT_NE(e, nullptr);
  // Slot 0 heads the free list of a new pool, so the partEmit below takes this very slot and has
  // to clear the pattern written into it.
  partPARTICLE* p = partGetParticle(e, 0);
  auto* owner = reinterpret_cast<uint8_t*>(&p->user);
  std::memset(owner, 0xAB, 12);  // fits inside the slot
  partPARTICLE tpl{};
  ASSERT_EQ(partEmit(e, &tpl), 1);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(owner[k], 0) << k;
  partEndEmitter(e);
}

TEST_F(Emitters, AFullPoolRefusesAndKillsWithoutComplaint) {
  const partEMITTER d = descriptor(2, 1);
  partEMITTER* e = partCreateEmitter(&d, 1, 0);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->capacity, 3);
  partPARTICLE tpl{};
  // Marked complete, so the particle keeps the life given here; no initialiser is attached to
  // supply one.
  tpl.flags = PARTP_COMPLETE;
  tpl.life = 1;
  for (int k = 0; k < 3; ++k) EXPECT_EQ(partEmit(e, &tpl), 1);
  EXPECT_EQ(partEmit(e, &tpl), 0);
  EXPECT_EQ(liveSlots(e), (std::vector<int32_t>{0, 1, 2}));
  partKillParticles(e);
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(e->freeHead, 0);
  EXPECT_EQ(e->liveHead, -1);
  // Killing puts the free list back in index order, whatever order the slots were used in: 0, 1,
  // 2, with -1 before the first and after the last.
  for (int32_t i = 0; i < 3; ++i) {
    const partPARTICLE* p = partGetParticle(e, i);
    EXPECT_EQ(p->life, PART_LIFE_FREE);
    EXPECT_EQ(p->prev, i - 1);
    EXPECT_EQ(p->next, i < 2 ? i + 1 : -1);
  }
  // A live list that loops is reported and the pool rebuilt.
  for (int k = 0; k < 3; ++k) partEmit(e, &tpl);
  // Links the last slot back to the first, 0, 1, 2, 0, so a walk that waits for -1 would not end.
  partGetParticle(e, 2)->next = 0;
  partKillParticles(e);
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0].first, 5u);
  EXPECT_EQ(g_log[0].second, "Inconsistent emitter found\n");
  // An emission that succeeds shows the rebuilt pool has free slots again.
  EXPECT_EQ(partEmit(e, &tpl), 1);
  partEndEmitter(e);
}

TEST_F(Emitters, KillAllEmptiesEveryEmitter) {
  const partEMITTER d = descriptor(10, 10);
  partEMITTER* a = partCreateEmitter(&d, 10, 0);
  partEMITTER* b = partCreateEmitter(&d, 10, 0);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->number, 1u);
  ASSERT_EQ(partCreateInitLife(a, 5, 0), 1);
  ASSERT_EQ(partCreateInitLife(b, 5, 0), 1);
  partStep(a, 0.5f);
  partStep(b, 0.5f);
  EXPECT_FALSE(liveSlots(a).empty());
  // The particles go but the emitters stay, which is why both can still be read below.
  partKillAll();
  EXPECT_TRUE(liveSlots(a).empty());
  EXPECT_TRUE(liveSlots(b).empty());
}

// ---- Steps -------------------------------------------------------------------------

std::vector<float> g_steps;
std::vector<r3dV> g_positions;
// Notes the length of each step and where the emitter stood during it. It must answer non-zero to
// the other codes too, since a 0 to PART_CB_CREATE makes partCreateModifier return null.
int32_t recordStep(int32_t code, partMODIFIER*, partEMITTER* e, void*, float t) {
  if (code == PART_CB_STEP) {
    g_steps.push_back(t);
    g_positions.push_back(e->position);
  }
  return 1;
}

// The frame broadcasts stated quiet leave an emitter as it was and answer 0,
// delivered or passed by; the third tick, beside them, steps it.
TEST_F(Emitters, QuietFrameMessagesLeaveTheEmitterAlone) {
  const partEMITTER d = descriptor(10, 10);
  partEMITTER* e = partCreateEmitter(&d, 10, 0);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(partCreateInitLife(e, 5, 0), 1);
  // The modifier serves as witness: any step of the emitter, even one that emits nothing, leaves
  // an entry in g_steps.
  ASSERT_EQ(partAddModifier(e, partCreateModifier(e, 1, recordStep, 0, nullptr)), 1);
  partStep(e, 0.5f);
  const std::vector<int32_t> live = liveSlots(e);
  ASSERT_EQ(live.size(), 5u);  // 10 a second for half a second
  gmpADDRESS* a = gmpFindAddress(e->classId, static_cast<int32_t>(e->number));
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a->quiet, 0u);
  g_steps.clear();
  // Each message is tried both ways, straight into partProc and through the class broadcast, since
  // the quiet list may let the broadcast pass the emitter by.
  for (uint32_t m : PART_QUIET) {
    SCOPED_TRACE(m);
    EXPECT_EQ(partProc(m, nullptr, 0, a->userData, a), 0);
    EXPECT_EQ(gmpBroadcastClass(PART_CLASS, m, 0, GMPB_PRIORITY), 0);
    EXPECT_EQ(liveSlots(e), live);
    EXPECT_TRUE(g_steps.empty());
  }
  // 10 a second for 0.1 s adds one particle to the five alive.
  gmpElapsedTime = 0.1f;
  EXPECT_EQ(gmpBroadcastClass(PART_CLASS, GM_FRAME_TICK3, 0, GMPB_PRIORITY), 1);
  EXPECT_EQ(g_steps, std::vector<float>{0.1f});
  EXPECT_EQ(liveSlots(e).size(), 6u);
}

TEST_F(Emitters, MovingEmitterStepsInPiecesTowardTheSecondPosition) {
  struct Case {
    uint32_t flags;
    float step;
    std::vector<float> steps;
    // The emitter covers the share of the way that matches the time stepped so far: after 0.02 of
    // 0.05 s it is at 5 * 0.4 = 2, and after 0.02 of 0.0205 s at about 4.878. Without the flag the
    // modifier still sees the starting point.
    std::vector<float> xs;
  } cases[] = {
      {PART_SUBSTEP, 0.05f, {0.02f, 0.02f, 0.01f}, {2, 4, 5}},
      {PART_SUBSTEP, 0.0205f, {0.02f}, {4.8780484f}},  // a rest of 0.0005 s is not stepped
      {0, 0.05f, {0.05f}, {0}},
  };
  for (const Case& c : cases) {
    partEMITTER d = descriptor(1, 10);
    d.flags = c.flags;
    partEMITTER* e = partCreateEmitter(&d, 1, 0);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(partAddModifier(e, partCreateModifier(e, 1001, recordStep, 0, nullptr)), 1);
    e->secondPosition = r3dV{5, 0, 0};
    g_steps.clear();
    g_positions.clear();
    partStep(e, c.step);
    ASSERT_EQ(g_steps.size(), c.steps.size()) << c.step;
    for (size_t k = 0; k < c.steps.size(); ++k) {
      EXPECT_NEAR(g_steps[k], c.steps[k], 1e-6) << k;
      EXPECT_NEAR(g_positions[k].x, c.xs[k], 1e-4) << k;
    }
    partEndEmitter(e);
  }
  // A step far too long for its sub-steps still ends.
  partEMITTER d = descriptor(1, 10);
  d.flags = PART_SUBSTEP;
  partEMITTER* e = partCreateEmitter(&d, 1, 0);
  ASSERT_NE(e, nullptr);
  // Near 1e9 neighbouring floats lie 64 apart, so taking 0.02 off changes nothing and a plain
  // countdown would run forever.
  EXPECT_EQ(partStep(e, 1e9f), 1);
  partEndEmitter(e);
}

TEST_F(Emitters, NewParticlesAgeFromTheNextStepWhileOlderOnesLive) {
  partEMITTER d = descriptor(4, 100);
  // 4 a second at 0.25 s gives exactly one particle a step, so slot 0 holds the first and slot 1
  // the second.
  partEMITTER* e = partCreateEmitter(&d, 10, 0);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(partCreateInitLife(e, 1, 0), 1);
  partStep(e, 0.25f);  // nothing lived before: the new one is aged at once
  EXPECT_FLOAT_EQ(partGetParticle(e, 0)->life, 0.75f);
  partStep(e, 0.25f);
  EXPECT_FLOAT_EQ(partGetParticle(e, 0)->life, 0.5f);
  EXPECT_FLOAT_EQ(partGetParticle(e, 1)->life, 1.0f);
  EXPECT_EQ(e->liveCount, 1);  // only the aged ones are counted
  partEndEmitter(e);
}

int g_updates = 0;
// Moves the particle before judging it, and answers 0 for x from 1.5 to 2.5. Of the particles at
// 1, 2 and 3 that removes the middle one, so the walk has to survive an unlink halfway.
int killSecond(partEMITTER*, partPARTICLE* p, float* t) {
  ++g_updates;
  p->position.y += *t;
  return p->position.x < 1.5f || p->position.x > 2.5f;
}

TEST_F(Emitters, UpdateCallbackMovesAndKillsParticles) {
  // At rate 0 the pool has its minimum of three slots, all filled by hand below. The slot killed
  // is therefore the one free slot and must become freeHead.
  partEMITTER d = descriptor(0, 10);
  d.updateCB = killSecond;
  partEMITTER* e = partCreateEmitter(&d, 10, 0);
  ASSERT_NE(e, nullptr);
  partPARTICLE tpl{};
  tpl.flags = PARTP_COMPLETE;
  tpl.life = 5;
  for (float x : {1.0f, 2.0f, 3.0f}) {
    tpl.position.x = x;
    ASSERT_EQ(partEmit(e, &tpl), 1);
  }
  g_updates = 0;
  EXPECT_EQ(partStep(e, 0.5f), 1);
  EXPECT_EQ(g_updates, 3);
  EXPECT_EQ(liveSlots(e), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(partGetParticle(e, 1)->life, PART_LIFE_FREE);  // back on the free list
  EXPECT_EQ(e->freeHead, 1);
  EXPECT_FLOAT_EQ(partGetParticle(e, 0)->position.y, 0.5f);
  EXPECT_EQ(e->liveCount, 2);
  partEndEmitter(e);
}

// ---- Initialisers and modifiers ---------------------------------------------------------

TEST_F(Emitters, InitialisersRandomiseNewParticlesOnePerKind) {
  partEMITTER d = descriptor(10, 10);
  partEMITTER* e = partCreateEmitter(&d, 10, 0);
  ASSERT_NE(e, nullptr);
  // The partSetInit calls change an initialiser already attached, while the partCreateInit calls
  // attach one; each answers 0 in the other's situation.
  EXPECT_EQ(partSetInitLife(e, 1, 0), 0);  // none attached yet
  ASSERT_EQ(partCreateInitLife(e, 2, 0.5f), 1);
  EXPECT_EQ(partCreateInitLife(e, 9, 0), 0);  // a second of one kind is not attached
  EXPECT_EQ(e->initCount, 1);
  const r3dV up{0, 1, 0};
  ASSERT_EQ(partCreateInitVelocity(e, &up, 0), 1);
  // Width is 2 with no spread, height 3 with a spread of 1, hence the range of 2 to 4 checked
  // below.
  ASSERT_EQ(partCreateInitSize(e, 2, 0, 3, 1), 1);
  partPARTICLE tpl{};
  tpl.velocity = r3dV{1, 0, 0};
  // Taken before the emissions and compared after them, to show that initialisers draw from the
  // effects' generator and not from this one.
  const uint32_t raceDraws = r3dRandState();
  for (int k = 0; k < 20; ++k) {
    ASSERT_EQ(partEmit(e, &tpl), 1);
    const partPARTICLE* p = partGetParticle(e, e->liveTail);
    // The first life is the effects' generator's first number from seed 1.
    if (k == 0) {
      // The draw 41 out of 32767 is mapped to the range -1 to 1, about -0.9975, then scaled by the
      // spread: 2 - 0.4987 = 1.5013, close to the lower bound.
      EXPECT_FLOAT_EQ(p->lifetime, 2.0f + 0.5f * (2.0f * 41.0f / 32767.0f - 1.0f));
    }
    EXPECT_GE(p->lifetime, 1.5f);
    EXPECT_LE(p->lifetime, 2.5f);
    EXPECT_EQ(p->life, p->lifetime);
    EXPECT_FLOAT_EQ(p->widthScale, 2.0f);
    EXPECT_GE(p->heightScale, 2.0f);
    EXPECT_LE(p->heightScale, 4.0f);
    EXPECT_FLOAT_EQ(p->velocity.x, 1.0f);  // the drawn direction is added
    EXPECT_NEAR(p->velocity.y, 1.0f, 1e-5);
  }
  // The view decides how many particles live: the race's sequence is left alone.
  EXPECT_EQ(r3dRandState(), raceDraws);
  // A spread of 0 makes the next lifetime exactly 7, which shows the new values replaced the old
  // pair.
  EXPECT_EQ(partSetInitLife(e, 7, 0), 1);
  EXPECT_EQ(partSetInitSize(e, 1, 0, 1, 0), 1);
  ASSERT_EQ(partEmit(e, &tpl), 1);
  EXPECT_FLOAT_EQ(partGetParticle(e, e->liveTail)->lifetime, 7.0f);
  EXPECT_FLOAT_EQ(partGetParticle(e, e->liveTail)->heightScale, 1.0f);
  // A complete template skips the initialisers and keeps its life and
  // scales, but not its colour: every particle is born in the emitter's.
  tpl.flags = PARTP_COMPLETE;
  tpl.life = 0.25f;
  tpl.widthScale = 3;
  tpl.red = tpl.green = tpl.blue = 255;
  ASSERT_EQ(partEmit(e, &tpl), 1);
  const partPARTICLE* p = partGetParticle(e, e->liveTail);
  EXPECT_FLOAT_EQ(p->life, 0.25f);
  // The life initialiser did not run, so the template's own zero lifetime stays beside its life of
  // 0.25.
  EXPECT_FLOAT_EQ(p->lifetime, 0.0f);
  EXPECT_FLOAT_EQ(p->widthScale, 3.0f);
  EXPECT_FLOAT_EQ(p->red, 10.0f);
  EXPECT_FLOAT_EQ(p->green, 20.0f);
  EXPECT_FLOAT_EQ(p->blue, 30.0f);
  partEndEmitter(e);
}

// Answers 0 to the create call alone, which must make partCreateModifier return null.
int32_t refuse(int32_t code, partMODIFIER*, partEMITTER*, void*, float) { return code != PART_CB_CREATE; }
int g_freed = 0;
int32_t countFree(int32_t code, partMODIFIER*, partEMITTER*, void*, float) {
  if (code == PART_CB_FREE) ++g_freed;
  return 1;
}

TEST_F(Emitters, ModifierListsHoldTenOfDistinctKinds) {
  const partEMITTER d = descriptor(1, 1);
  partEMITTER* e = partCreateEmitter(&d, 1, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(partCreateModifier(e, 2000, refuse, 0, nullptr), nullptr);
  g_freed = 0;
  for (int32_t k = 0; k < PART_MAX_MODIFIERS; ++k)
    EXPECT_EQ(partAddModifier(e, partCreateModifier(e, 2000 + k, countFree, 0, nullptr)), 1);
  EXPECT_EQ(partAddModifier(e, partCreateModifier(e, 3000, countFree, 0, nullptr)), 0);  // full
  EXPECT_EQ(partAddModifier(e, partCreateModifier(e, 2003, countFree, 0, nullptr)), 0);  // kind taken
  // partAddModifier takes the modifier over even when it answers 0, so a caller must not use or
  // free it afterwards.
  EXPECT_EQ(g_freed, 2);  // the ones not added are freed at once
  EXPECT_EQ(e->modifierCount, PART_MAX_MODIFIERS);
  partEndEmitter(e);
  EXPECT_EQ(g_freed, 2 + PART_MAX_MODIFIERS);
}

TEST_F(Emitters, FollowingEmitterMovesWithItsObjectAndEndsWithIt) {
  // Both rounds address emitter number 0, so the second relies on the first having ended its
  // emitter and given the number back.
  for (uint32_t parameter : {0u, PART_MODP_END_WITH_OBJECT}) {
    scnINSTANCE object{};
    object.placement = r3dMIdentity;
    // Elements 12 and 13 are the translation in x and y. Element 0 is 2 where the identity has 1,
    // so a copied matrix can be told from a reset one.
    object.placement.m[12] = 7;
    object.placement.m[13] = 8;
    object.placement.m[0] = 2;
    const partEMITTER d = descriptor(1, 10);
    partEMITTER* e = partCreateEmitter(&d, 1, 0);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(partAddModifier(e, partCreateModifier(e, PART_MOD_FOLLOW, partModFollowProc, parameter, &object)),
              1);
    partStep(e, 0.1f);
    EXPECT_FLOAT_EQ(e->position.x, 7.0f);
    EXPECT_FLOAT_EQ(e->position.y, 8.0f);
    EXPECT_FLOAT_EQ(e->matrix.m[0], 2.0f);
    scnINSTANCE other{};
    // The message carries the instance that went away; one the emitter does not follow must change
    // nothing.
    gmpSendTo(PART_CLASS, 0, GM_INSTANCE_GONE, &other, nullptr);
    ASSERT_TRUE(alive(e));
    EXPECT_FLOAT_EQ(e->matrix.m[0], 2.0f);
    gmpSendTo(PART_CLASS, 0, GM_INSTANCE_GONE, &object, nullptr);
    if (parameter) {
      EXPECT_EQ(gmpFindAddress(PART_CLASS, 0), nullptr);
      continue;
    }
    ASSERT_TRUE(alive(e));
    EXPECT_FLOAT_EQ(e->matrix.m[0], 1.0f);  // identity again
    // The object still exists in this test, so moving it would show in the emitter if the modifier
    // still read it. The matrix was reset, but the position stays where the object last put it.
    object.placement.m[12] = 100;
    partStep(e, 0.1f);
    EXPECT_FLOAT_EQ(e->position.x, 7.0f);  // no longer followed
    partEndEmitter(e);
  }
}

TEST_F(Emitters, DescriptorListsAndPoolAreNotTakenFromTheCaller) {
  partEMITTER d = descriptor(10, 1);
  // Creation has to reset these fields. Taken as given, 99 modifiers and a live list starting at
  // slot 5 would send the step below through entries nobody set up.
  d.modifierCount = 99;
  d.initCount = -4;
  d.liveHead = 5;
  partEMITTER* e = partCreateEmitter(&d, 1, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->modifierCount, 0);
  EXPECT_EQ(e->initCount, 0);
  EXPECT_EQ(e->emitCB, partStdEmitter);
  EXPECT_EQ(e->classId, PART_CLASS);
  EXPECT_EQ(partStep(e, 0.5f), 1);
  partEndEmitter(e);
}

}  // namespace
