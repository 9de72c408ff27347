// The wheel traces' ring and shape test, on records built in code: points
// along a straight line stretch the newest segment until it is longer than
// "maxLen", a bend starts a new one, reversing marks the turn, a full ring
// gives up its oldest segment, ageing drops spent segments and the alpha
// fades over the last quarter of the life.
#include <gtest/gtest.h>

#include "cars/car_trace.h"

#include <cmath>
#include <vector>

namespace {

// The demo tuning's "car_trace" values: 6 s, 0.5 long, 2 repeats per unit, 0.02 of bend.
constexpr carTRACE_CFG kCfg = {6.0f, 0.5f, 2.0f, 0.02f};
constexpr r3dV kUp = {0.0f, 1.0f, 0.0f};
constexpr r3dV kLeft = {-1.0f, 0.0f, 0.0f};  // up x forward (0, 0, 1)

carTRACE_POINT at(float x, float z, int32_t forward = 1) {
  carTRACE_POINT p{};
  p.intensity = 1.0f;
  p.position = {x, 0.01f, z};
  p.normal = kUp;
  p.side = forward ? kLeft : r3dV{1.0f, 0.0f, 0.0f};
  p.forward = forward;
  p.tireFactor = 1.0f;
  return p;
}

// The segments from head to tail.
std::vector<const carTRACE_SEG*> walk(const carTRACE& t) {
  std::vector<const carTRACE_SEG*> out;
  if (t.tail < 0) return out;
  for (int32_t i = t.head;; i = carTraceNext(&t, i)) {
    out.push_back(&t.segments[i]);
    if (i == t.tail) break;
  }
  return out;
}

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override { carTraceReset(&trace_, CAR_TRACE_REAR_SLOTS); }
  void add(const carTRACE_POINT& p, int32_t newStrip = 0) { carTraceAddPoint(&trace_, &kCfg, &p, newStrip, 1); }
  carTRACE trace_{};
};

TEST(TraceShape, TheShapeTestSortsANewPointByTheLastTwo) {
  const r3dV a = {0, 0, 0}, b = {0, 0, 0.2f};
  struct Case {
    r3dV b, p;
    int32_t result;
  };
  const Case cases[] = {
      {a, {0, 0, 1.0f}, CAR_TRACE_STRETCH},                  // A and B coincide
      {b, a, CAR_TRACE_SAME},                                // P on A
      {b, {0.2f, 0, 0.0f}, CAR_TRACE_SAME},                  // as far from A as B: 0.04 vs 0.04
      {b, {0, 0, 0.6f}, CAR_TRACE_LONG},                     // 0.6 > "maxLen" 0.5
      {b, {0.3f, 0, 0.1f}, CAR_TRACE_BACK},                  // (B-A).(P-A) = 0.02 < 0.04
      {b, {0.1f, 0, 0.4f}, CAR_TRACE_BENT},                  // B 0.0485 off the line A-P
      {b, {0.01f, 0, 0.4f}, CAR_TRACE_STRETCH},              // B 0.005 off: within 0.02
      {{0, 0.015f, 0.2f}, {0, 0, 0.4f}, CAR_TRACE_STRETCH},  // a bump of 0.015
      {{0, 0.025f, 0.2f}, {0, 0, 0.4f}, CAR_TRACE_BENT},     // a bump of 0.025
  };
  for (const Case& c : cases)
    EXPECT_EQ(carTraceShape(a, c.b, c.p, kCfg.maxLen, kCfg.maxHeight), c.result)
        << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST_F(TraceTest, DrivingStraightStretchesTheNewestSegmentUntilItIsTooLong) {
  add(at(0, 0), 1);
  add(at(0, 0.1f));
  // Two segments now: A at 0, B at 0.1; every further point on the line
  // stretches B, up to 0.5 from A.
  for (float z : {0.2f, 0.3f, 0.4f, 0.45f}) add(at(0, z));
  std::vector<const carTRACE_SEG*> s = walk(trace_);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_NEAR(s[1]->position.z, 0.45f, 1e-5f);
  EXPECT_NEAR(s[1]->distance, 0.45f, 1e-5f);
  EXPECT_EQ(s[0]->openEnd, 0);
  EXPECT_EQ(s[1]->openEnd, 1);
  // The texture runs "scaleCoeff" times the distance; the edges lie 0.05 to each side.
  EXPECT_NEAR(s[1]->edgeA.v, 0.9f, 1e-5f);
  EXPECT_NEAR(s[1]->edgeA.x, -0.05f, 1e-6f);
  EXPECT_NEAR(s[1]->edgeB.x, 0.05f, 1e-6f);
  EXPECT_EQ(s[1]->edgeA.u, 0.0f);
  EXPECT_EQ(s[1]->edgeB.u, 1.0f);
  // 0.6 from A is longer than "maxLen": a new segment at 0.6.
  add(at(0, 0.6f));
  s = walk(trace_);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_NEAR(s[2]->distance, 0.6f, 1e-5f);
  // A bend to the side: B (0.6) lies 0.033 off the line from A (0.45) to the
  // new point, more than "maxHeight": another segment.
  add(at(0.1f, 0.9f));
  EXPECT_EQ(walk(trace_).size(), 4u);
}

TEST_F(TraceTest, ReversingMarksTheTurnAndANewStripIsNotLinked) {
  add(at(0, 0), 1);
  add(at(0, 0.1f));
  add(at(0, 0.05f, 0));
  // The segment before the reversal and the new one carry the turn; the
  // side turned over with the travel, so the point is appended once more.
  std::vector<const carTRACE_SEG*> s = walk(trace_);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[1]->turn, 1);
  EXPECT_EQ(s[2]->turn, 1);
  EXPECT_EQ(s[2]->forward, 0);
  EXPECT_NEAR(s[2]->distance, 0.15f, 1e-5f);
  EXPECT_EQ(s[3]->turn, 0);
  // A broken strip: the next point is not linked to the last one.
  add(at(3, 3), 1);
  s = walk(trace_);
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[3]->openEnd, 1);
  EXPECT_EQ(s[4]->distance, 0.0f);
}

TEST_F(TraceTest, AFullRingOverwritesItsOldestSegment) {
  carTraceReset(&trace_, CAR_TRACE_FRONT_SLOTS / 2);
  const int32_t capacity = trace_.capacity;
  ASSERT_EQ(capacity, 16);
  // Each point 0.6 on from the last: too long to stretch, one segment each.
  for (int32_t i = 0; i < capacity + 5; ++i) add(at(0, 0.6f * float(i)), i == 0);
  std::vector<const carTRACE_SEG*> s = walk(trace_);
  // 21 points in 16 slots: the last 16, from point 5 on.
  ASSERT_EQ(s.size(), size_t(capacity));
  EXPECT_NEAR(s.back()->position.z, 0.6f * float(capacity + 4), 1e-4f);
  EXPECT_NEAR(s.front()->position.z, 0.6f * 5.0f, 1e-4f);
}

TEST_F(TraceTest, SegmentsAgeFadeOverTheLastQuarterAndSpentOnesAreDropped) {
  add(at(0, 0), 1);
  add(at(0, 0.6f));
  carTraceAge(&trace_, 1.0f);
  add(at(0, 1.2f));
  add(at(0, 1.8f));
  // The first segment of a strip draws nothing; the others their intensity
  // until the last quarter (1.5 s) of their 6 s.
  EXPECT_EQ(carTraceAlpha(&trace_, &kCfg, 0, 1), 0.0f);
  EXPECT_EQ(carTraceAlpha(&trace_, &kCfg, 1, 0), 1.0f);
  carTraceAge(&trace_, 4.25f);
  // Segment 1 has 0.75 s left: half way through the fade.
  EXPECT_NEAR(carTraceAlpha(&trace_, &kCfg, 1, 0), 0.5f, 1e-5f);
  EXPECT_EQ(walk(trace_).size(), 4u);
  // 1 s on, the first two are spent: the second drops the head once.
  carTraceAge(&trace_, 1.0f);
  EXPECT_EQ(walk(trace_).size(), 3u);
  EXPECT_EQ(carTraceAlpha(&trace_, &kCfg, trace_.head, 0), 0.0f);
  // A "timeLife" of 0 from the tuning shows nothing instead of dividing by it.
  const carTRACE_CFG zero = {0.0f, 0.5f, 2.0f, 0.02f};
  carTraceReset(&trace_, CAR_TRACE_REAR_SLOTS);
  const carTRACE_POINT p = at(0, 0);
  carTraceAddPoint(&trace_, &zero, &p, 1, 1);
  EXPECT_EQ(carTraceAlpha(&trace_, &zero, trace_.tail, 0), 0.0f);
}

TEST(TraceSurface, OnlySoftGroundLeavesATrack) {
  const float expected[] = {0.0f, 0.7f, 1.0f, 0.3f, 0.0f, 0.6f, 0.0f, 0.6f, 0.0f, 0.0f};
  for (int32_t kind = 0; kind < 10; ++kind) EXPECT_EQ(carTraceSurfaceIntensity(kind), expected[kind]) << kind;
  EXPECT_EQ(carTraceSurfaceIntensity(-1), 0.0f);
}

}  // namespace
