// Checkpoints and gates read from trees built in code, the gate test, locating
// a car on the gates, and the guidance of a viewport player.
#include <cmath>

#include "race/tests/race_fixture.h"

using namespace racetest;

namespace {

class Track : public RaceTest {
 protected:
  // An entry whose car the test places.
  raceCAR_INFO entryAt(Car& car, r3dV pos, int32_t next) {
    car.place(pos);
    raceCAR_INFO e{};
    e.car = &car.object;
    e.nextCheckpoint = next;
    e.minDistToNext = RACE_NO_TIME;
    return e;
  }
};

void expectV(const r3dV& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

// ---- reading the map ---------------------------------------------------------

TEST_F(Track, TwoCheckpointsWithoutGateMarkersGiveTwoGates) {
  ASSERT_EQ(raceMapInfoInit(checkpoints({{0, 0, 0}, {0, 0, 10}})), 1);
  ASSERT_TRUE(raceIsMapInfoValid());
  EXPECT_EQ(raceGetNCheckpoints(), 2);
  EXPECT_FLOAT_EQ(raceGetTrackLength(), 20.0f);
  ASSERT_EQ(raceGetNGates(0), 1);
  ASSERT_EQ(raceGetNGates(1), 1);
  const raceGATE* out = raceGetGate(0, 0);
  const raceGATE* back = raceGetGate(1, 0);
  expectV(out->start, 0, 0, 0);
  expectV(out->direction, 0, 0, 1);
  expectV(back->start, 0, 0, 10);
  expectV(back->direction, 0, 0, -1);
  EXPECT_FLOAT_EQ(out->length, 10.0f);
  EXPECT_FLOAT_EQ(back->startDist, 10.0f);
  // Defaults: width 2, height 1, expand 0.1.
  expectV(out->vertical, 0, 2, 0);
  EXPECT_FLOAT_EQ(out->lateralSq, 16.0f);
  EXPECT_FLOAT_EQ(out->verticalSq, 4.0f);
  EXPECT_FLOAT_EQ(out->expand, 0.1f);
  r3dV pos;
  float dist = -1.0f;
  ASSERT_EQ(raceGetCheckpoint(1, &pos, &dist), 1);
  expectV(pos, 0, 0, 10);
  EXPECT_FLOAT_EQ(dist, 10.0f);
  EXPECT_EQ(raceGetCheckpoint(2, nullptr, nullptr), 0);
  EXPECT_EQ(raceGetGate(0, 1), nullptr);
}

TEST_F(Track, GateMarkerKeysOverrideTheFolderForTheirGateOnly) {
  modOBJECT* f = folder();
  modAddKey(f, "width", "3");
  modAddKey(f, "expand", "0.5");
  modOBJECT* first = addMarker(f, "cp_1", {0, 0, 0});
  modOBJECT* gate = addMarker(first, "cp_1_1", {0, 0, 10});  // below its checkpoint marker
  modAddKey(gate, "width", "1");
  modAddKey(gate, "height", "0.25");
  addMarker(f, "cp_2", {0, 0, 20});
  ASSERT_EQ(raceMapInfoInit(root_), 1);
  ASSERT_EQ(raceGetNGates(0), 2);
  const raceGATE* fromCheckpoint = raceGetGate(0, 0);
  const raceGATE* fromGate = raceGetGate(0, 1);
  EXPECT_FLOAT_EQ(fromCheckpoint->lateralSq, 36.0f);
  EXPECT_FLOAT_EQ(fromCheckpoint->verticalSq, 4.0f);
  EXPECT_FLOAT_EQ(fromCheckpoint->expand, 0.5f);
  EXPECT_FLOAT_EQ(fromGate->lateralSq, 4.0f);
  EXPECT_FLOAT_EQ(fromGate->verticalSq, 0.25f);
  EXPECT_FLOAT_EQ(fromGate->expand, 0.5f);
  EXPECT_FLOAT_EQ(raceGetGate(1, 0)->lateralSq, 36.0f);
  EXPECT_FLOAT_EQ(fromGate->startDist, 10.0f);
  EXPECT_FLOAT_EQ(raceGetTrackLength(), 40.0f);
}

TEST_F(Track, TooManyCheckpointsOrGatesFailAndLeaveNothing) {
  struct Case {
    int32_t checkpoints;
    int32_t gateMarkers;  // below cp_1
    int32_t result;
  };
  const Case cases[] = {{8, 0, 1}, {9, 0, 0}, {2, 31, 1}, {2, 32, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.checkpoints << " checkpoints, " << c.gateMarkers << " gate markers");
    modOBJECT* f = folder();
    for (int32_t i = 0; i < c.checkpoints; ++i) {
      modOBJECT* cp = addMarker(f, "cp_" + std::to_string(i + 1), {static_cast<float>(i) * 10, 0, 0});
      for (int32_t m = 0; i == 0 && m < c.gateMarkers; ++m)
        addMarker(cp, "cp_1_" + std::to_string(m + 1), {0, 0, static_cast<float>(m + 1)});
    }
    EXPECT_EQ(raceMapInfoInit(root_), c.result);
    EXPECT_EQ(raceIsMapInfoValid(), c.result);
    if (!c.result) {
      EXPECT_EQ(raceGetNGates(0), 0);
    }
    raceMapInfoClear();
    modDestroy(root_);
    root_ = nullptr;
  }
}

TEST_F(Track, MapsWithoutRaceInformationStillLoad) {
  // No folder.
  modOBJECT* bare = addNode(MOD_FOLDER, nullptr, "level");
  addMarker(bare, "cp_1", {0, 0, 0});
  EXPECT_EQ(raceMapInfoInit(bare), 1);
  EXPECT_FALSE(raceIsMapInfoValid());
  modDestroy(bare);
  EXPECT_EQ(raceMapInfoInit(nullptr), 1);
  // One checkpoint.
  EXPECT_EQ(raceMapInfoInit(checkpoints({{0, 0, 0}})), 1);
  EXPECT_FALSE(raceIsMapInfoValid());
  EXPECT_EQ(raceGetNCheckpoints(), 0);
  EXPECT_EQ(raceGetCheckpoint(0, nullptr, nullptr), 0);
}

TEST_F(Track, ReadingTwiceWithoutClearingFailsAndClears) {
  modOBJECT* root = checkpoints({{0, 0, 0}, {0, 0, 10}});
  ASSERT_EQ(raceMapInfoInit(root), 1);
  EXPECT_EQ(raceMapInfoInit(root), 0);
  EXPECT_FALSE(raceIsMapInfoValid());
  EXPECT_EQ(raceMapInfoInit(root), 1);
  EXPECT_EQ(raceMapInfoReset(), 1);
  EXPECT_EQ(raceMapInfoInit(root), 1);
}

// Two markers at one place: the lap keeps its length, the gate has no box,
// so the gate test never divides by its zero width.
TEST_F(Track, ZeroLengthGateHoldsNothing) {
  modOBJECT* f = folder();
  modOBJECT* first = addMarker(f, "cp_1", {0, 0, 0});
  addMarker(first, "cp_1_1", {0, 0, 0});
  addMarker(f, "cp_2", {0, 0, 10});
  ASSERT_EQ(raceMapInfoInit(root_), 1);
  ASSERT_EQ(raceGetNGates(0), 2);
  const raceGATE* zero = raceGetGate(0, 0);
  EXPECT_FLOAT_EQ(zero->length, 0.0f);
  EXPECT_FLOAT_EQ(raceGetGate(0, 1)->startDist, 0.0f);
  EXPECT_FLOAT_EQ(raceGetTrackLength(), 20.0f);
  const r3dV points[] = {{0, 0, 0}, {100, 0, 0}, {0, 0.5f, 0}};
  for (const r3dV& p : points) {
    float fraction = -1.0f;
    EXPECT_EQ(_raceGateTestPoint(zero, &p, &fraction), 0);
  }
}

// ---- gate test and locate ------------------------------------------------------

TEST_F(Track, GateTestEdges) {
  ASSERT_EQ(raceMapInfoInit(checkpoints({{0, 0, 0}, {0, 0, 10}})), 1);
  const raceGATE* gate = raceGetGate(0, 0);
  struct Case {
    r3dV point;
    int32_t inside;
    float fraction;
  };
  const Case cases[] = {
      {{0, 0, 5}, 1, 0.5f},      {{0, 0, -0.1f}, 1, 0.0f},  // expand before the start
      {{0, 0, 10.05f}, 1, 1.0f}, {{0, 0, 10.1f}, 0, 0.0f},  // end + expand is outside
      {{0, 0, -0.11f}, 0, 0.0f}, {{2, 0, 5}, 1, 0.5f},      // width to either side
      {{-2.01f, 0, 5}, 0, 0.0f}, {{0, 1, 5}, 1, 0.5f},      // height above and below
      {{0, -1.01f, 5}, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y << " " << c.point.z);
    float fraction = -1.0f;
    EXPECT_EQ(_raceGateTestPoint(gate, &c.point, &fraction), c.inside);
    if (c.inside) {
      EXPECT_NEAR(fraction, c.fraction, 1e-5f);
    }
  }
  Car& car = addCar(carKIND_PLAYER, {0, 0.5f, 2.5f});
  raceCAR_INFO e{};
  e.car = &car.object;
  float fraction = 0.0f;
  EXPECT_EQ(raceGateTest(&e, gate, &fraction), 1);
  EXPECT_NEAR(fraction, 0.25f, 1e-5f);
}

TEST_F(Track, LocateTriesItsOwnSegmentFirst) {
  squareTrack();
  Car& car = addCar(carKIND_PLAYER, {0, 0, 0});
  struct Case {
    r3dV pos;
    int32_t next;
    int32_t state, checkpoint, gate;
    float fraction;
  };
  const Case cases[] = {
      {{0, 0, 10}, 1, 1, 0, 0, 0.2f},       // on its own segment
      {{10, 0, 50}, 1, 2, 1, 0, 0.2f},      // a segment ahead
      {{50, 0, 25}, 0, 2, 2, 0, 0.5f},      // the start line is next; on the third side
      {{25, 0, 0}, 0, 1, 3, 0, 0.5f},       // its own segment, the last one
      {{0, 0, 0.05f}, 1, 1, 0, 0, 0.001f},  // both gates reach the corner; its own one wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pos.x << " " << c.pos.z << " next " << c.next);
    raceCAR_INFO e = entryAt(car, c.pos, c.next);
    raceLocate(&e);
    EXPECT_EQ(e.locState, c.state);
    EXPECT_EQ(e.locCheckpoint, c.checkpoint);
    EXPECT_EQ(e.locGate, c.gate);
    EXPECT_NEAR(e.locFraction, c.fraction, 1e-5f);
  }
  // Off the track the location is 0 and the rest is kept.
  raceCAR_INFO e = entryAt(car, {0, 0, 20}, 1);
  raceLocate(&e);
  car.place({25, 0, 25});
  raceLocate(&e);
  EXPECT_EQ(e.locState, 0);
  EXPECT_EQ(e.locCheckpoint, 0);
  EXPECT_NEAR(e.locFraction, 0.4f, 1e-5f);
}

// ---- guidance ------------------------------------------------------------------------

class Guide : public Track {
 protected:
  void SetUp() override {
    Track::SetUp();
    squareTrack();
    guide = _raceGuide(0);
    *guide = raceGUIDE{90, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0};
  }
  // Steps the guide n times with the car located on the track.
  int32_t run(raceCAR_INFO& e, r3dV forward, int32_t steps, float dt) {
    int32_t wrong = 0;
    for (int32_t i = 0; i < steps; ++i) {
      raceLocate(&e);
      wrong = _raceGuideStep(guide, &forward, &e, dt);
    }
    return wrong;
  }
  raceGUIDE* guide = nullptr;
};

TEST_F(Guide, WrongWayNeedsSixSecondsAndEightMetresAndClearsThreeTimesFaster) {
  Car& car = addCar(carKIND_PLAYER, {0, 0, 0});
  raceCAR_INFO e = entryAt(car, {0, 0, 20}, 1);  // 20 m past cp_1, on the first side
  const r3dV back{0, 0, -1}, ahead{0, 0, 1};
  EXPECT_EQ(run(e, back, 59, 0.1f), 0);
  EXPECT_NEAR(guide->wrongWayTime, 5.9f, 1e-4f);
  EXPECT_EQ(run(e, back, 2, 0.1f), 1);
  EXPECT_FLOAT_EQ(guide->targetProgress, 0.0f);
  // Near the checkpoint passed last it is no wrong way.
  e = entryAt(car, {0, 0, 7.9f}, 1);
  EXPECT_EQ(run(e, back, 1, 0.1f), 0);
  e = entryAt(car, {0, 0, 20}, 1);
  // Time caps at 12; forward clears 3 s per second.
  run(e, back, 100, 0.1f);
  EXPECT_NEAR(guide->wrongWayTime, 12.0f, 0.11f);
  const float before = guide->wrongWayTime;
  run(e, ahead, 10, 0.1f);
  EXPECT_NEAR(guide->wrongWayTime, before - 3.0f, 1e-3f);
  EXPECT_EQ(run(e, ahead, 40, 0.1f), 0);
  EXPECT_LE(guide->wrongWayTime, 0.0f);
  EXPECT_GT(guide->wrongWayTime, -0.31f);
}

TEST_F(Guide, BlinksTwiceASecondNearTheNextCheckpoint) {
  Car& car = addCar(carKIND_PLAYER, {0, 0, 0});
  raceCAR_INFO e = entryAt(car, {0, 0, 46}, 1);
  e.minDistToNext = 4.0f;
  std::vector<int32_t> shown;
  for (int32_t i = 0; i < 8; ++i) {
    run(e, {0, 0, 1}, 1, 0.125f);
    int32_t visible = 0;
    raceGuideGet(0, nullptr, nullptr, nullptr, nullptr, &visible);
    shown.push_back(visible);
  }
  // 0.5 s hidden down to 0.25, shown down to 0, then again.
  EXPECT_EQ(shown, (std::vector<int32_t>{0, 0, 1, 1, 1, 0, 0, 1}));
  // Far from it the arrow stays.
  e.minDistToNext = 30.0f;
  run(e, {0, 0, 1}, 8, 0.125f);
  EXPECT_EQ(guide->blinkTimer, -1.0f);
}

TEST_F(Guide, TargetProgressIsTheShareOfTheSegmentLeft) {
  Car& car = addCar(carKIND_PLAYER, {0, 0, 0});
  struct Case {
    int32_t next;
    float along;
    float progress;
  };
  const Case cases[] = {{1, 25.0f, 0.5f}, {1, 60.0f, 1.0f}, {1, -3.0f, 0.0f}, {0, 10.0f, 0.2f}};
  for (const Case& c : cases) {
    raceCAR_INFO e = entryAt(car, {0, 0, 25}, c.next);
    e.distAlong = c.along;
    _raceGuideStep(guide, &kSquare[1], &e, 0.0f);
    EXPECT_FLOAT_EQ(guide->targetProgress, c.progress) << c.next << " " << c.along;
  }
}

TEST_F(Guide, SnapTurnsTheArrowTenTimesFasterUntilItIsOnTarget) {
  Car& car = addCar(carKIND_PLAYER, {0, 0, 0});
  raceCAR_INFO e = entryAt(car, {0, 0, 20}, 1);
  const r3dV right{1, 0, 0};  // the track goes along +z: 90 degrees off
  run(e, right, 1, 0.1f);
  EXPECT_NEAR(std::fabs(guide->arrowAngle), 9.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(guide->targetAngle), 90.0f, 1e-3f);
  raceGuideSnap(0);
  EXPECT_EQ(guide->blinkTimer, -1.0f);
  run(e, right, 1, 0.05f);
  EXPECT_EQ(guide->snapMode, 1);
  EXPECT_NEAR(std::fabs(guide->arrowAngle), 54.0f, 1e-3f);
  run(e, right, 1, 0.05f);
  EXPECT_NEAR(std::fabs(guide->arrowAngle), 90.0f, 1e-3f);
  EXPECT_EQ(guide->snapMode, 0);
  // The bar moves at its rate, ten times that in snap mode, never past its target.
  e.distAlong = 0.0f;
  guide->progress = 1.0f;
  run(e, {0, 0, 1}, 1, 0.1f);
  EXPECT_NEAR(guide->progress, 0.9f, 1e-5f);
  guide->snapRequest = 1;
  run(e, {0, 0, 1}, 1, 0.1f);
  EXPECT_NEAR(guide->progress, 0.0f, 1e-5f);
}

// Backward in another segment near the start of its next checkpoint's first
// gate: the arrow points at that checkpoint's marker.
TEST_F(Guide, BackwardAtTheNextCheckpointsFirstGateAimsAtItsMarker) {
  Car& car = addCar(carKIND_PLAYER, {0, 0, 0});
  raceCAR_INFO e = entryAt(car, {1, 0, 50.5f}, 1);
  e.locState = 2;
  e.locCheckpoint = 1;
  e.locGate = 0;
  e.locFraction = 0.02f;
  e.forward = 0;
  const r3dV toMarker{-1, 0, -0.5f};
  _raceGuideStep(guide, &toMarker, &e, 0.1f);
  EXPECT_NEAR(guide->targetAngle, 0.0f, 1e-3f);
  // Moving forward there it follows the gate itself.
  e.forward = 1;
  _raceGuideStep(guide, &kSquare[1], &e, 0.1f);
  EXPECT_NEAR(std::fabs(guide->targetAngle), 90.0f, 1e-3f);
}

TEST_F(Guide, UpdateNeedsACameraAndResetsWithoutAnEntry) {
  Car& car = addCar(carKIND_PLAYER, {0, 0, 0});
  raceCAR_INFO e = entryAt(car, {0, 0, 20}, 1);
  EXPECT_EQ(raceGuideUpdate(0, &e, 0.1f), 0);
  cameras(1);
  lookAlong(0, {0, 0, -1});
  for (int i = 0; i < 70; ++i) {
    raceLocate(&e);
    ASSERT_EQ(raceGuideUpdate(0, &e, 0.1f), 1);
  }
  EXPECT_GT(countEvents("wrongWay"), 0);
  EXPECT_EQ(g_events.back().value, 1.0f);
  EXPECT_EQ(raceGuideUpdate(0, nullptr, 0.0f), 1);
  EXPECT_EQ(g_events.back().call, "wrongWay");
  EXPECT_EQ(g_events.back().value, 0.0f);
  EXPECT_EQ(_raceGuide(0)->wrongWayTime, 0.0f);
  EXPECT_EQ(raceGuideUpdate(2, &e, 0.1f), 0);
}

}  // namespace
