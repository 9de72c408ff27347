// Opponents off their paths on the demo data's flat test level, driven by
// the physics with the fixed step: a pushed opponent drives back to its
// path and rejoins it, ahead of where it was pushed off also when its last
// search lies elsewhere; one whose path runs on through the wall gets stuck
// against it, backs out and tries again.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cars/car_local.h"
#include "game/gm.h"
#include "math/r3dvalue.h"
#include "testing/cars/driverig.h"
#include "testing/cars/paths.h"
#include "tools/mkdata/demodata.h"

using namespace r3dval;
using drovak::testing::DriveRig;
using drovak::testing::kDriveStep;

namespace {

constexpr int32_t kSecond = 50;  // frames

// A straight path from the car's start along its heading, recorded at
// `speed`: a sample every step, its momentum the car's (mass 1).
struct StraightPath {
  std::vector<r3dV> points;
  r3dV origin, direction;
  StraightPath(const carCAR_DATA* car, float speed, float length) {
    r3dM m;
    carGetCarMatrix(car, &m);
    origin = car->body.position;
    direction = normalized(V(m.m[8], 0.0f, m.m[10]));
    const float gap = speed * kDriveStep;
    for (int32_t i = 0; float(i) * gap <= length; i++)
      points.push_back(add(origin, mul(direction, float(i) * gap)));
  }
  // The path's arrays are the car's from here on (the rig frees them).
  void attach(carPATH* path) const { drovak::testing::buildPath(path, points, kDriveStep); }
  // Horizontal distance of a point from the path's line, and how far along it.
  float offset(const r3dV& p) const {
    const r3dV d = sub(p, origin);
    return std::fabs(d.x * direction.z - d.z * direction.x);
  }
  float along(const r3dV& p) const {
    const r3dV d = sub(p, origin);
    return d.x * direction.x + d.z * direction.z;
  }
};

// A camera high over the level looking down: every car on it is seen.
struct Overhead {
  Overhead() {
    gmCAMERA* camera = gmCameraCreate(0, 0, 640, 480, 0);
    const r3dV at = V(0, 30, 0), down = V(0, -1, 0), north = V(0, 0, 1);
    if (camera) r3dMMakeFrame(&at, nullptr, &north, &down, &camera->camera.matrix);
  }
  ~Overhead() {
    while (gmCameraGetCount() > 0) gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1));
  }
};

TEST(CarAIDrive, PushedOffItsPathAnOpponentDrivesBackAndRejoins) {
  DriveRig rig;
  ASSERT_TRUE(rig.ok());
  // From the level's corner toward the far side, clear of the ramp, the
  // sand, the pool and the wall.
  carCAR_DATA* car = rig.addCar(carKIND_AI, V(-9.0f, 0.2f, -10.0f), 48.0f);
  ASSERT_NE(car, nullptr);
  StraightPath path(car, 3.0f, 24.0f);
  ASSERT_GT(path.direction.x, 0.6f);
  ASSERT_GT(path.direction.z, 0.6f);
  path.attach(car->followed);
  Overhead camera;
  rig.startRace();
  ASSERT_EQ(car->onRecordedPath, 1);
  // Pushed sideways, to the path's right.
  const r3dV side = V(path.direction.z, 0.0f, -path.direction.x);
  const r3dV from = sub(car->body.position, side);
  carApplyPushImpulse(car, &from, 1.5f, 0.5f);
  ASSERT_EQ(car->onRecordedPath, 0);
  float farthest = 0.0f;
  int32_t frames = 0;
  while (!car->onRecordedPath && frames < 20 * kSecond) {
    rig.run(1);
    frames++;
    farthest = std::fmax(farthest, path.offset(car->body.position));
  }
  EXPECT_GT(farthest, 0.3f);                        // it was knocked well off
  EXPECT_GT(path.along(car->body.position), 1.0f);  // and drove on down its path
  ASSERT_EQ(car->onRecordedPath, 1) << "still off its path after " << frames << " frames";
  // Watched by the camera it rejoined on its own, driving: over 2 s off the
  // path, on the line and at the sample it stands on; the path driver has
  // since run the rest of that frame (one step of the blend, at most one
  // step of the path's time and 3 units a second of its way).
  EXPECT_GT(car->driver.ai.offPathTime, 2.0f);
  EXPECT_LT(path.offset(car->body.position), 0.1f);
  const carPATH* p = car->followed;
  const float* s = p->samples[p->index].state.v;
  const float dx = s[carSV_POS] - car->body.position.x, dz = s[carSV_POS + 2] - car->body.position.z;
  EXPECT_LT(std::sqrt(dx * dx + dz * dz), 0.1f + 3.0f * kDriveStep);
  EXPECT_NEAR(p->time, p->samples[p->index].time, kDriveStep);
  EXPECT_NEAR(car->driver.blendTimer, 1.0f - kDriveStep, 1e-6f);
}

// A hairpin: out along +x, a half circle, and back along -x beside the way
// out (kHairpinGap apart) and on past where it began; recorded at
// kHairpinSpeed.
constexpr float kHairpinSpeed = 2.0f, kHairpinGap = 3.0f, kHairpinOut = 6.0f, kHairpinBack = 19.5f;
std::vector<r3dV> hairpin(const r3dV& start) {
  std::vector<r3dV> points;
  const float gap = kHairpinSpeed * kDriveStep, radius = kHairpinGap / 2.0f;
  for (float d = 0.0f; d < kHairpinOut; d += gap) points.push_back(add(start, V(d, 0.0f, 0.0f)));
  for (float d = 0.0f; d < float(M_PI) * radius; d += gap) {
    const float a = d / radius;
    points.push_back(add(start, V(kHairpinOut + radius * std::sin(a), 0.0f, radius - radius * std::cos(a))));
  }
  for (float d = 0.0f; d <= kHairpinBack; d += gap)
    points.push_back(add(start, V(kHairpinOut - d, 0.0f, kHairpinGap)));
  return points;
}

// Knocked off on the way back, past the point level with where its path
// began: its last search (the race's start) lies on the way out, nearer to
// it than anything a little further on. Searched from where it was knocked
// off, it rejoins ahead of that sample on the way back, not on the way out.
TEST(CarAIDrive, KnockedOffOnTheWayBackAnOpponentRejoinsAheadOfWhereItWas) {
  DriveRig rig;
  ASSERT_TRUE(rig.ok());
  carCAR_DATA* car = rig.addCar(carKIND_AI, V(2.0f, 0.2f, -10.0f), 90.0f);
  ASSERT_NE(car, nullptr);
  const r3dV start = car->body.position;
  drovak::testing::buildPath(car->followed, hairpin(start), kDriveStep);
  ASSERT_GT(car->followed->count, 100);  // searched in a window, not whole
  Overhead camera;
  rig.startRace();
  int32_t frames = 0;
  for (; car->body.position.z - start.z < 1.0f || car->body.position.x - start.x > -1.0f; ++frames) {
    ASSERT_LT(frames, 20 * kSecond);
    rig.run(1);
  }
  ASSERT_EQ(car->onRecordedPath, 1);
  const int32_t pushedAt = car->followed->index;
  const float xAtPush = car->body.position.x;
  // Pushed away from the way out.
  const r3dV from = sub(car->body.position, V(0.0f, 0.0f, 1.0f));
  carApplyPushImpulse(car, &from, 0.8f, 0.3f);
  ASSERT_EQ(car->onRecordedPath, 0);
  EXPECT_EQ(carAIPathStartIndex(car), pushedAt);
  float nearestWayOut = kHairpinGap;
  for (frames = 0; !car->onRecordedPath && frames < 20 * kSecond; ++frames) {
    rig.run(1);
    nearestWayOut = std::fmin(nearestWayOut, car->body.position.z - start.z);
  }
  ASSERT_EQ(car->onRecordedPath, 1) << "still off its path after " << frames << " frames";
  EXPECT_GT(car->followed->index, pushedAt);
  EXPECT_LT(car->body.position.x, xAtPush);
  // It never turned over to the way out.
  EXPECT_GT(nearestWayOut, kHairpinGap / 2.0f);
}

TEST(CarAIDrive, OpponentStuckAtTheWallBacksOut) {
  DriveRig rig;
  ASSERT_TRUE(rig.ok());
  // Nose at the wall; its path runs on beyond it, so it drives into it.
  carCAR_DATA* car = rig.addCar(carKIND_AI, V(0.0f, 0.2f, DEMO_TEST_WALL_Z - 0.3f), 0.0f);
  ASSERT_NE(car, nullptr);
  StraightPath path(car, 3.0f, 3.5f);
  path.attach(car->followed);
  Overhead camera;
  rig.startRace();
  carAILeavePath(car, nullptr);
  int32_t frames = 0, stuckAt = -1, freeAt = -1;
  float nearest = 100.0f, backed = 0.0f;
  while (frames < 8 * kSecond) {
    rig.run(1);
    frames++;
    const float z = car->body.position.z;
    if (car->driver.ai.stuck && stuckAt < 0) stuckAt = frames;
    if (stuckAt >= 0 && freeAt < 0 && !car->driver.ai.stuck) freeAt = frames;
    if (stuckAt < 0) nearest = std::fmin(nearest, DEMO_TEST_WALL_Z - z);
    if (stuckAt >= 0 && freeAt < 0) backed = std::fmax(backed, DEMO_TEST_WALL_Z - z - nearest);
  }
  // Rubbing the wall it is stuck within a second or so, then backs away
  // from it for 1.5 s before it drives on.
  EXPECT_GT(stuckAt, 0);
  EXPECT_LT(stuckAt, 2 * kSecond);
  EXPECT_NEAR(freeAt - stuckAt, 1.5f * kSecond, 2);
  EXPECT_GT(backed, 0.5f);
}

}  // namespace
