// The recorder and the path driver on the drive rig: a lap recorded by the
// player's car (scripted controls, fixed step) and replayed as a ghost stands
// on every sample in its frame, in this process and in another one that
// reads the saved file, with one state hash; the AI pace, jumps in a
// recording, the rejoin blend, the slot alternation, the recorder's limits,
// crush sounds and the control-flag codec.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cars/car_local.h"
#include "math/r3dvalue.h"
#include "testing/cars/driverig.h"
#include "testing/cars/paths.h"
#include "testing/framework.h"
#include "testing/runprogram.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"

using namespace r3dval;
using drovak::testing::Cue;
using drovak::testing::DriveRig;
using drovak::testing::kDriveStep;

namespace {

constexpr int32_t kSecond = 50;  // frames
constexpr int32_t kLapFrames = 6 * kSecond;
constexpr const char* kChildFile = "DROVAK_GHOST_FILE";  // set: the test runs as the recording process

class PathDrive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_framework.start({.parts = drovak::testing::Parts::kData}); }
  static void TearDownTestSuite() { s_framework.stop(); }
  inline static drovak::testing::Framework s_framework;
};

r3dV pos(const carCAR_DATA* car) { return car->body.position; }
r3dV samplePos(const carPATH* p, int32_t i) {
  r3dV v;
  carPathGetPoint(p, i, &v, nullptr);
  return v;
}

// The scripted lap: drive, a curve each way, a boost, a jump.
std::vector<Cue> lapCues() {
  return {{0.0f, 6.0f, carCTL_FORW, 1.0f, 0},
          {1.0f, 2.0f, carCTL_LEFT, 1.0f, 0},
          {2.5f, 3.2f, carCTL_RIGHT, 1.0f, 0},
          {3.0f, 4.0f, carCTL_BOOST, 1.0f, 0},
          {4.5f, 4.6f, carCTL_JUMP, 1.0f, 0}};
}

// The player's car records the scripted lap from the race start; the
// recording is saved to `file` (when given) and copied out.
void recordLap(carPATH* out, const std::string& file) {
  DriveRig rig;
  carCAR_DATA* car = rig.addCar(carKIND_PLAYER, V(0, 0.2f, DEMO_TEST_START_Z), 0.0f);
  ASSERT_NE(car, nullptr);
  ASSERT_EQ(carCreatePath(car, car->recorded), 1);
  car->ghostRecording = 1;
  rig.startRace();
  rig.run(kLapFrames, {lapCues()});
  ASSERT_EQ(car->recorded->count, kLapFrames);  // one sample a frame of 0.02 s
  if (!file.empty()) {
    ASSERT_EQ(carPathSave(car, car->recorded, 0, file.c_str()), 1);
  }
  ASSERT_EQ(carPathAlloc(out, car->recorded->count, car->recorded->crushCount), 1);
  ASSERT_EQ(carPathCopy(out, car->recorded, car->recorded->count), 1);
}

// The ghost replays the path from its start: after frame k + 1 it stands
// exactly on sample k (the recorder took sample k at the end of frame k + 1).
// Answers the hash of the ghost's states over the run; counts the frames in
// which it stood elsewhere.
uint64_t replay(const carPATH* path, int32_t* misses) {
  DriveRig rig;
  carCAR_DATA* ghost = rig.addCar(carKIND_GHOST, V(2, 0.2f, DEMO_TEST_START_Z), 0.0f);
  EXPECT_NE(ghost, nullptr);
  if (!ghost) return 0;
  EXPECT_EQ(carPathAlloc(&ghost->paths[0], path->count, path->crushCount), 1);
  EXPECT_EQ(carPathCopy(&ghost->paths[0], path, path->count), 1);
  ghost->followed = &ghost->paths[0];
  ghost->ghostActive = 1;
  rig.startRace();
  *misses = 0;
  uint64_t h = 1469598103934665603ull;
  for (int32_t f = 1; f < path->count; f++) {
    rig.run(1);
    const r3dV at = pos(ghost), want = samplePos(path, f - 1);
    if (std::memcmp(&at, &want, sizeof at) != 0) ++*misses;
    carSTATE_VEC s;
    carGetState(ghost, &s);
    h = drovak::testing::stateHash(s, h);
  }
  return h;
}

std::string ghostFile(const std::string& dir) { return dir + "/Ghosts/Track1/Track1_Car0.scg"; }

// ---- ghosts ----------------------------------------------------------------------

TEST_F(PathDrive, AGhostStandsOnEachSampleOfTheLapItReplays) {
  carPATH lap{};
  recordLap(&lap, "");
  ASSERT_EQ(lap.count, kLapFrames);
  // The car moved: 6 s of driving, well away from its start.
  EXPECT_GT(len(sub(samplePos(&lap, lap.count - 1), samplePos(&lap, 0))), 3.0f);
  int32_t misses = -1;
  const uint64_t first = replay(&lap, &misses);
  EXPECT_EQ(misses, 0);
  EXPECT_EQ(replay(&lap, &misses), first);  // every run the same
  carPathFree(&lap);
}

// The other process (the same test run again with kChildFile set) records
// the lap, saves it and writes the hash of its own replay of the saved lap
// beside the file; this one replays the file and compares.
TEST_F(PathDrive, ALapSavedInOneProcessReplaysInAnotherBitForBit) {
  if (const char* childFile = std::getenv(kChildFile)) {
    carPATH lap{};
    recordLap(&lap, childFile);
    int32_t misses = -1;
    const uint64_t h = replay(&lap, &misses);
    EXPECT_EQ(misses, 0);
    std::ofstream(std::string(childFile) + ".hash") << h;
    carPathFree(&lap);
    return;
  }
  const std::string dir = drovak::testing::scratchDir("ghostprocess");
  const std::string file = ghostFile(dir);
  std::remove(file.c_str());
  std::remove((file + ".hash").c_str());
  setenv(kChildFile, file.c_str(), 1);
  const drovak::testing::ProgramResult child = drovak::testing::runProgram(
      "/proc/self/exe", {"--gtest_filter=PathDrive.ALapSavedInOneProcessReplaysInAnotherBitForBit"}, dir);
  unsetenv(kChildFile);
  ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
  uint64_t childHash = 0;
  std::ifstream(file + ".hash") >> childHash;
  ASSERT_NE(childHash, 0u);
  // Here the ghost takes the lap from the file the other process wrote
  // (into folders it made).
  carCAR_DATA reader{};
  reader.kind = carKIND_GHOST;
  carPATH lap{};
  ASSERT_EQ(carPathLoad(&reader, &lap, file.c_str()), 1);
  ASSERT_EQ(lap.count, kLapFrames);
  int32_t misses = -1;
  EXPECT_EQ(replay(&lap, &misses), childHash);
  EXPECT_EQ(misses, 0);
  carPathFree(&lap);
}

// ---- the driver ------------------------------------------------------------------------

// A car of the kind on the rig, following a straight path along +z at x 0,
// samples 0.1 apart every 0.02 s (5 units a second).
carCAR_DATA* carOnLine(DriveRig& rig, int32_t kind, int32_t samples) {
  carCAR_DATA* car = rig.addCar(kind, V(4, 0.2f, DEMO_TEST_START_Z), 0.0f);
  if (!car) return nullptr;
  drovak::testing::buildPath(&car->paths[0], drovak::testing::straightLine(V(0, 0.1f, -9), samples, 0.1f));
  car->followed = &car->paths[0];
  car->onRecordedPath = 1;
  return car;
}

TEST_F(PathDrive, AnAICarKeepsItsCoefficientOfThePaceReachedAtFivePerSecond) {
  for (const float c : {1.0f, 1.2f}) {
    DriveRig rig;
    carCAR_DATA* car = carOnLine(rig, carKIND_AI, 400);
    ASSERT_NE(car, nullptr);
    // Without a local player there is no rubber band: the pace is the car's
    // two coefficients.
    car->commonCoeff = c;
    car->personalCoeff = 1.0f;
    car->body.velocity = car->body.momentum = V(0, 0, 0);
    rig.startRace();
    // From rest the pace grows by at most 5 a second: after 0.2 s at most
    // 0.5 × 5 × 0.2² plus the creeping minimum (0.1 a second) behind it.
    const float z0 = samplePos(car->followed, 0).z;
    rig.run(kSecond / 5);
    EXPECT_LE(pos(car).z - z0, 0.5f * 5.0f * 0.04f + 0.1f * 0.2f + 1e-3f) << c;
    rig.run(2 * kSecond);  // 5 × c is reached within 1.2 s
    const float z1 = pos(car).z;
    rig.run(kSecond);
    EXPECT_NEAR(pos(car).z - z1, 5.0f * c, 0.05f) << c;  // units a second
    EXPECT_NEAR(pos(car).x, 0.0f, 1e-5f);
  }
}

TEST_F(PathDrive, AJumpInTheRecordingIsNotSmoothed) {
  DriveRig rig;
  carCAR_DATA* car = carOnLine(rig, carKIND_PLAYBACK, 6);
  ASSERT_NE(car, nullptr);
  carPATH* p = car->followed;
  // Sample 3 lies 40 units on from sample 2, 0.02 s later.
  for (int32_t i = 3; i < 6; i++) p->samples[i].state.v[carSV_POS] = 40.0f;
  p->index = 3;
  p->time = 0.5f * (p->samples[2].time + p->samples[3].time);
  carPathSetState(car, p, nullptr);
  EXPECT_EQ(pos(car).x, samplePos(p, 2).x);
  EXPECT_EQ(pos(car).z, samplePos(p, 2).z);
  // Between two ordinary samples the car lies on the line between them.
  p->index = 2;
  p->time = 0.25f * p->samples[1].time + 0.75f * p->samples[2].time;
  carPathSetState(car, p, nullptr);
  EXPECT_NEAR(pos(car).z, samplePos(p, 1).z + 0.075f, 1e-5f);
}

// The state between two samples is kept for the next placement on the same
// spot; samples written in place, or a new time, give the new state.
TEST_F(PathDrive, ASampleChangedInPlaceMovesTheCarOnTheSameSpot) {
  DriveRig rig;
  carCAR_DATA* car = carOnLine(rig, carKIND_PLAYBACK, 6);
  ASSERT_NE(car, nullptr);
  carPATH* p = car->followed;
  p->index = 2;
  p->time = 0.5f * (p->samples[1].time + p->samples[2].time);
  carPathSetState(car, p, nullptr);
  const float x1 = samplePos(p, 1).x, x2 = samplePos(p, 2).x;
  EXPECT_NEAR(pos(car).x, 0.5f * (x1 + x2), 1e-5f);
  // Sample 2 moved 0.1 along x (no jump): halfway there, the car moves 0.05.
  p->samples[2].state.v[carSV_POS] += 0.1f;
  carPathSetState(car, p, nullptr);
  EXPECT_NEAR(pos(car).x, 0.5f * (x1 + x2) + 0.05f, 1e-5f);
  // Sample 1 too: the whole 0.1.
  p->samples[1].state.v[carSV_POS] += 0.1f;
  carPathSetState(car, p, nullptr);
  EXPECT_NEAR(pos(car).x, 0.5f * (x1 + x2) + 0.1f, 1e-5f);
  // A quarter of the way from sample 1.
  p->time = 0.75f * p->samples[1].time + 0.25f * p->samples[2].time;
  carPathSetState(car, p, nullptr);
  EXPECT_NEAR(pos(car).x, 0.75f * x1 + 0.25f * x2 + 0.1f, 1e-5f);
}

TEST_F(PathDrive, ARejoinBlendsInOverASecondOrSnapsFromFarAway) {
  for (const float offset : {1.0f, 3.0f}) {
    DriveRig rig;
    carCAR_DATA* car = carOnLine(rig, carKIND_AI, 200);
    ASSERT_NE(car, nullptr);
    carPATH* p = car->followed;
    p->index = 10;
    p->time = p->samples[10].time;
    carPathSetState(car, p, nullptr);
    // Knocked aside, then back on the path.
    carSTATE_VEC s;
    carGetState(car, &s);
    s.v[carSV_POS] += offset;
    carSetState(car, &s);
    carAIRejoinPath(car);
    EXPECT_EQ(car->onRecordedPath, 1);
    float last = offset;
    int32_t steps = 0;
    while (std::fabs(pos(car).x) > 0.0f && steps < 2 * kSecond) {
      carPathDrive(car, p, kDriveStep);
      const float x = std::fabs(pos(car).x);
      EXPECT_LE(x, last) << offset << " " << steps;
      last = x;
      steps++;
    }
    if (offset > 2.0f) {
      EXPECT_EQ(steps, 1);  // snapped at once
    } else {
      EXPECT_GT(steps, kSecond * 9 / 10);  // a glide
      EXPECT_LE(steps, kSecond + 1);       // on the path after one second
    }
  }
}

TEST_F(PathDrive, OpponentsAlternateBetweenTheirPathsLapByLap) {
  DriveRig rig;
  carCAR_DATA* car = carOnLine(rig, carKIND_AI, 20);
  ASSERT_NE(car, nullptr);
  drovak::testing::buildPath(&car->paths[1], drovak::testing::straightLine(V(1, 0.1f, -9), 20, 0.1f));
  car->driver.cycle = 5;  // later laps start at sample 5
  rig.startRace();
  std::vector<int32_t> slots;
  const carPATH* followed = car->followed;
  for (int32_t f = 0; f < 8 * kSecond && slots.size() < 4; f++) {
    rig.run(1);
    if (car->followed != followed) {
      followed = car->followed;
      slots.push_back(int32_t(followed - car->paths));
      EXPECT_EQ(followed->index, 5);
      EXPECT_EQ(followed->time, followed->samples[5].time);
    }
  }
  EXPECT_EQ(slots, (std::vector<int32_t>{1, 0, 1, 0}));
  // Without a second path the car stays on its first.
  carPathFree(&car->paths[1]);
  car->driver.pathSlot = 0;
  EXPECT_EQ(carPathNextSlot(car), 0);
  car->driver.pathSlot = 7;
  EXPECT_EQ(carPathNextSlot(car), 0);
}

// ---- the recorder ------------------------------------------------------------------------

TEST_F(PathDrive, TheRecorderTakesASampleEveryHundredthOfASecondAndStopsWhenFull) {
  DriveRig rig;
  carCAR_DATA* car = rig.addCar(carKIND_PLAYER, V(0, 0.2f, DEMO_TEST_START_Z), 0.0f);
  ASSERT_NE(car, nullptr);
  carPATH* rec = car->recorded;
  ASSERT_EQ(carPathAlloc(rec, 5, 2), 1);
  car->events.surfaceHit = carSURFACE_HIT{};  // the landing at the start is heard no more
  // Frames of 0.01 s: a sample every other frame, the first at once.
  for (int32_t f = 0; f < 6; f++) carRecordPath(car, rec, 0, 0.01f);
  EXPECT_EQ(rec->count, 3);
  EXPECT_FLOAT_EQ(rec->samples[1].time - rec->samples[0].time, 0.02f);
  carRecordPath(car, rec, 1, 0.001f);  // forced
  EXPECT_EQ(rec->count, 4);
  // A crush sound heard: flagged, stored, its index in the word.
  car->events.surfaceHit = carSURFACE_HIT{7, 1, 12.5f};
  carRecordPath(car, rec, 1, 0.02f);
  EXPECT_EQ(rec->count, 5);
  EXPECT_EQ(rec->samples[4].control & carCF_CRUSH, carCF_CRUSH);
  EXPECT_EQ(rec->samples[4].control >> CAR_PATH_CRUSH_SHIFT, 0u);
  EXPECT_EQ(rec->crush[0].surface, 7);
  EXPECT_EQ(rec->crush[0].impactSpeed, 12.5f);
  // Full: no more samples, no error.
  for (int32_t f = 0; f < 10; f++) carRecordPath(car, rec, 1, 0.02f);
  EXPECT_EQ(rec->count, 5);
  // The crush sound replays where it was recorded and is cleared elsewhere.
  car->events.surfaceHit = carSURFACE_HIT{};
  carPathReplayCrush(car, rec, 4);
  EXPECT_EQ(car->events.surfaceHit.surface, 7);
  carPathReplayCrush(car, rec, 3);
  EXPECT_EQ(car->events.surfaceHit.surface, 0);
  // An index beyond the crush sounds held changes nothing.
  car->events.surfaceHit.surface = 2;
  rec->samples[3].control = carCF_CRUSH | (9u << CAR_PATH_CRUSH_SHIFT);
  carPathReplayCrush(car, rec, 3);
  EXPECT_EQ(car->events.surfaceHit.surface, 2);
}

// ---- the control-flag codec ------------------------------------------------------------------

TEST_F(PathDrive, TheControlByteRoundTripsWithoutTheCrushBit) {
  carCAR_DATA car{};
  for (uint32_t b = 0; b < 256; b++) {
    for (carCONTROL& c : car.controls) c = carCONTROL{carCTLF_HELD | carCTLF_ANALOG, 0.5f};
    carDecodeControls(&car, uint8_t(b));
    uint8_t back = 0xFF;
    carEncodeControls(&car, &back);
    EXPECT_EQ(back, uint8_t(b & ~carCF_CRUSH)) << b;
  }
  // A sample taken with only Jump held replays only Jump.
  for (carCONTROL& c : car.controls) c = carCONTROL{carCTLF_HELD, 1.0f};
  carDecodeControls(&car, carCF_JUMP);
  EXPECT_EQ(car.controls[carCTL_JUMP].flags & carCTLF_HELD, carCTLF_HELD);
  EXPECT_EQ(car.controls[carCTL_JUMP].value, 1.0f);
  for (const int32_t a : {carCTL_LEFT, carCTL_RIGHT, carCTL_FORW, carCTL_BACK})
    EXPECT_EQ(car.controls[a].flags, 0) << a;
  EXPECT_EQ(car.brake, 0);
  EXPECT_EQ(car.boost.boosting, 0);
}

}  // namespace
