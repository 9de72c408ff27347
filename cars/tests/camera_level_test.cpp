// The chase camera on the demo data's flat test level: a car behind the wall
// makes the camera swing up over it and tilt its view down, and once the car
// is in sight again the camera sinks back.
#include <gtest/gtest.h>

#include <cmath>

#include "cars/car_local.h"
#include "core/messages/gmp.h"
#include "engine/svc/svc.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3dvalue.h"
#include "testing/cars/driverig.h"
#include "tools/mkdata/demodata.h"

using namespace r3dval;
using drovak::testing::DriveRig;
using drovak::testing::kDriveStep;

namespace {

constexpr float kWide = CAR_NO_LIMIT;
constexpr float kTrail = 2.0f, kHigh = 0.15f;
constexpr float kAngleUp = 20.0f, kAngleUpSpeed = 40.0f, kTilt = 10.0f, kTiltSpeed = 20.0f;

class CameraOverWall : public ::testing::Test {
 protected:
  void SetUp() override {
    params = const_cast<carCAMERA_PARAMS*>(carGetCameraParams());
    saved = *params;
    params->distXZ = {kTrail, 0, kWide, kWide, kWide, kWide, 0};
    params->height = {kHigh, 0, kWide, kWide, kWide, kWide, 0};
    params->angle = {0, 0, 90, 90, 0.5f, kWide, 1.2f};
    params->visTurn = 0.0f;
    params->angleUp = kAngleUp;
    params->angleUpSpeed = kAngleUpSpeed;
    params->angleUpDirAdd = kTilt;
    params->angleUpSpeedDirAdd = kTiltSpeed;
    gmpElapsedTime = kDriveStep;
    r3dCameraInit(&camera.camera);
  }
  void TearDown() override { *params = saved; }
  // One frame of the camera: the rig moved, the viewport camera set from it.
  void frame(carCAR_DATA* car) {
    carCameraUpdate(car, kDriveStep);
    carCameraApply(&camera, car);
  }
  r3dV cameraPos() const { return row(camera.camera.matrix, 3); }
  carCAMERA_PARAMS* params = nullptr;
  carCAMERA_PARAMS saved{};
  gmCAMERA camera{};
};

TEST_F(CameraOverWall, HiddenCarLiftsTheCameraOverTheWallUntilSeenAgain) {
  DriveRig rig;
  ASSERT_TRUE(rig.ok());
  // Just beyond the wall, facing away from it: the trailing camera stands on
  // the near side, lower than the wall's top.
  carCAR_DATA* car = rig.addCar(carKIND_PLAYER, V(0, 0.2f, DEMO_TEST_WALL_Z + 1.2f), 0.0f);
  ASSERT_NE(car, nullptr);
  carCameraInit(car);
  ASSERT_LT(car->chase.rig.position.z, DEMO_TEST_WALL_Z);
  ASSERT_LT(car->chase.rig.position.y, DEMO_TEST_WALL_HEIGHT);
  // It swings up at its rate to its angle, and the view tilts at its own.
  for (int i = 1; i <= 50; i++) {
    frame(car);
    EXPECT_NEAR(car->chase.swingUp, std::fmin(kAngleUp, kAngleUpSpeed * kDriveStep * float(i)), 1e-3f) << i;
    EXPECT_NEAR(car->chase.tilt, std::fmin(kTilt, kTiltSpeed * kDriveStep * float(i)), 1e-3f) << i;
  }
  // The camera keeps its distance from the car but looks down from above
  // the wall, 20 degrees higher than the rig's line.
  const r3dV carPos = car->body.position, rigPos = car->chase.rig.position, at = cameraPos();
  EXPECT_NEAR(len(sub(at, carPos)), len(sub(rigPos, carPos)), 1e-3f);
  const float rigPitch = std::asin((rigPos.y - carPos.y) / len(sub(rigPos, carPos))) * R3D_RAD2DEG;
  const float pitch = std::asin((at.y - carPos.y) / len(sub(at, carPos))) * R3D_RAD2DEG;
  EXPECT_NEAR(pitch - rigPitch, kAngleUp, 0.05f);
  EXPECT_GT(at.y, DEMO_TEST_WALL_HEIGHT);
  // The view axis: the line from the camera to the car turned about the
  // side axis by the view tilt, the way the swing-up turns the other way:
  // the car sits lower in the picture, more of what lies ahead shows.
  const r3dV toCar = normalized(sub(carPos, at)), view = row(camera.camera.matrix, 2);
  EXPECT_NEAR(r3dVAngle(&toCar, &view), kTilt, 0.05f);
  EXPECT_GT(view.y, toCar.y);
  // The car driven out in front of the wall: in sight, the camera sinks back.
  carSTATE_VEC s;
  carGetState(car, &s);
  s.v[carSV_POS + 2] = DEMO_TEST_WALL_Z - 3.0f;
  carSetState(car, &s);
  carCameraUpdate(car, CTL_RESET_STEP);
  for (int i = 1; i <= 26; i++) {
    frame(car);
    EXPECT_NEAR(car->chase.swingUp, std::fmax(0.0f, kAngleUp - kAngleUpSpeed * kDriveStep * float(i)), 1e-3f) << i;
  }
  EXPECT_EQ(car->chase.swingUp, 0.0f);
  EXPECT_NEAR(len(sub(cameraPos(), car->chase.rig.position)), 0.0f, 1e-4f);  // on the rig again
}

}  // namespace
