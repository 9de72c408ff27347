// Part animations of car types 1 and 2 on the demo cars: the running gear
// found in every animated tree, the wheels put where the suspension holds
// them (the arms and axles turned by the tables the models give) and
// stopped at the types' limits, the steered wheels turned and every wheel
// spun, the spring pairs aimed at each other, level 2 left alone.
#include "cars/tests/car_fixture.h"

#include "engine/obj/obj.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

using cartest::SceneTest;

constexpr float kDegrees = 57.29578f;

struct TypeCase {
  int32_t type;
  int32_t wheels, arms, axles, springs;
};
const TypeCase kTypes[] = {{carTYPE_BUGGY, 4, 12, 0, 8}, {carTYPE_HUMMER, 6, 0, 3, 12}};

class TypedCar : public SceneTest, public ::testing::WithParamInterface<TypeCase> {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    object = gmCreateInstance(scene, nullptr, demoCarModel(GetParam().type, 0).c_str(), nullptr, 1);
    ASSERT_NE(object, nullptr);
    car = carOf(object);
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(car->ready, 1);
    ASSERT_EQ(car->type, GetParam().type);
    spring = const_cast<carSPRING_PARAMS*>(carGetSpringParams(car->type));
    saved = *spring;
  }
  void TearDown() override {
    if (spring) *spring = saved;
    SceneTest::TearDown();
  }

  scnINSTANCE* treeOf(int32_t level) const { return level < 0 ? object : car->lodInst[level]; }
  carPART_ANIM& anim(int32_t level) { return car->anim[level + 1]; }

  // The wheels' centres in the car's frame, as the suspension holds them.
  void holdWheels(const float* heights) {
    for (int32_t w = 0; w < car->wheelCount; ++w) car->wheels[w].length = car->wheels[w].mount.y - heights[w];
  }
  float restHeight(int32_t w) { return anim(-1).restPoints[w].y; }

  // The tree posed for the level and its world matrices made.
  void pose(int32_t level) {
    carAnimateParts(car, level);
    scnUpdate(treeOf(level), SCND_MATRICES | SCND_INVERSE);
  }
  r3dV carLocal(int32_t level, const objINSTANCE* node) const {
    r3dV world, local;
    objGetWorldPos(node, &world);
    r3dMTransformPoint(&world, &local, &treeOf(level)->invPlacement);
    return local;
  }

  scnINSTANCE* object = nullptr;
  carCAR_DATA* car = nullptr;
  carSPRING_PARAMS* spring = nullptr;
  carSPRING_PARAMS saved{};
};

// The angle between two directions, in degrees.
float angleBetween(r3dV a, r3dV b) {
  r3dVNormalize(&a);
  r3dVNormalize(&b);
  const float c = a.x * b.x + a.y * b.y + a.z * b.z;
  return std::acos(c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c) * kDegrees;
}

TEST_P(TypedCar, EveryAnimatedTreeHoldsItsRunningGear) {
  const TypeCase& t = GetParam();
  for (int32_t level = -1; level <= 2; ++level) {
    const carPART_ANIM& a = anim(level);
    if (level == 2) {
      EXPECT_EQ(a.found, 0);
      continue;
    }
    ASSERT_EQ(a.found, 1) << level;
    EXPECT_EQ(a.wheelCount, t.wheels) << level;
    EXPECT_EQ(a.armCount, t.arms) << level;
    EXPECT_EQ(a.axleCount, t.axles) << level;
    EXPECT_EQ(a.springCount, level < 1 ? t.springs : 0) << level;
    for (int32_t s = 0; s < a.springCount; ++s) EXPECT_NE(a.springs[s].part.object, nullptr) << level << " " << s;
  }
  EXPECT_EQ(car->wheelCount, t.wheels);
  // Type 2's wheels rest level with its origin, which its roll tables need;
  // type 1's where type 0's do.
  for (int32_t w = 0; w < t.wheels; ++w)
    EXPECT_NEAR(restHeight(w), t.type == carTYPE_HUMMER ? 0.0f : 0.05f, 1e-5f) << w;
}

// Wheels moved within their travel, each its own way: every animated tree
// puts each wheel's middle where the suspension holds it.
TEST_P(TypedCar, EachWheelSitsWhereItsSuspensionHoldsIt) {
  const float moves[][CAR_MAX_WHEELS] = {
      {0, 0, 0, 0, 0, 0},
      {0.02f, -0.015f, 0.01f, -0.02f, 0.012f, -0.01f},
      {-0.02f, 0.025f, -0.012f, 0.015f, -0.006f, 0.02f},
      {0.015f, 0.015f, -0.015f, -0.015f, 0.01f, 0.01f},
  };
  for (const auto& move : moves)
    for (int32_t level = -1; level <= 1; ++level) {
      float heights[CAR_MAX_WHEELS];
      for (int32_t w = 0; w < car->wheelCount; ++w) heights[w] = restHeight(w) + move[w];
      holdWheels(heights);
      pose(level);
      const carPART_ANIM& a = anim(level);
      for (int32_t w = 0; w < a.wheelCount; ++w)
        EXPECT_NEAR(carLocal(level, a.wheels[w].object).y, heights[w], 1e-3f)
            << "level " << level << " wheel " << w << " moved " << move[w];
    }
}

// Beyond their travel the wheels stop where the type's limits hold the arms
// or axles. Type 1's upper arms (0.09 m to the wheel's middle) turn at most
// angleProcDownMax up and angleProcUpMax down. Type 2's end axles (their
// wheels 0.1 m from the pivot) turn at most 20 degrees down, and up as far
// as asked (30 degrees here); its middle axle moves as far as the end axles
// go at 20 degrees.
TEST_P(TypedCar, WheelsBeyondTheirTravelStopAtTheTypesLimits) {
  const bool buggy = GetParam().type == carTYPE_BUGGY;
  spring->angleUpMax = 20.0f;
  spring->angleDownMax = 40.0f;
  const float arm = buggy ? 0.09f : 0.1f;
  const float at20 = arm * std::sin(20.0f / kDegrees), at40 = arm * std::sin(40.0f / kDegrees);
  for (const float move : {buggy ? 0.08f : 0.05f, -0.08f}) {
    float heights[CAR_MAX_WHEELS];
    for (int32_t w = 0; w < car->wheelCount; ++w) heights[w] = restHeight(w) + move;
    holdWheels(heights);
    pose(-1);
    const carPART_ANIM& a = anim(-1);
    for (int32_t w = 0; w < a.wheelCount; ++w) {
      const float want = move < 0 ? -at20 : buggy ? at40 : w >= 4 ? at20 : move;
      EXPECT_NEAR(carLocal(-1, a.wheels[w].object).y, restHeight(w) + want, 1e-3f)
          << "wheel " << w << " moved " << move;
    }
  }
}

// The front wheels turn with the steering (type 2's middle wheels by 0.3 of
// it), the rear ones do not; every wheel spins about its own axle.
TEST_P(TypedCar, SteeredWheelsTurnAndEveryWheelSpins) {
  float heights[CAR_MAX_WHEELS];
  for (int32_t w = 0; w < car->wheelCount; ++w) heights[w] = restHeight(w);
  holdWheels(heights);
  pose(-1);
  const carPART_ANIM& a = anim(-1);
  r3dV axleAtRest[CAR_MAX_WHEELS], spokeAtRest[CAR_MAX_WHEELS];
  for (int32_t w = 0; w < a.wheelCount; ++w) {
    objGetWorldAxisZ(a.wheels[w].object, &axleAtRest[w]);
    r3dMGetXAxis(&a.wheels[w].object->world, &spokeAtRest[w]);
  }
  car->steerAngle = 20.0f;
  pose(-1);
  for (int32_t w = 0; w < a.wheelCount; ++w) {
    r3dV axle;
    objGetWorldAxisZ(a.wheels[w].object, &axle);
    const float want = w < 2 ? 20.0f : w >= 4 ? 6.0f : 0.0f;
    EXPECT_NEAR(angleBetween(axle, axleAtRest[w]), want, 0.05f) << "wheel " << w;
  }
  car->steerAngle = 0.0f;
  for (int32_t w = 0; w < car->wheelCount; ++w) car->wheels[w].spin = 0.5f;  // radians
  pose(-1);
  for (int32_t w = 0; w < a.wheelCount; ++w) {
    r3dV spoke, axle;
    r3dMGetXAxis(&a.wheels[w].object->world, &spoke);
    objGetWorldAxisZ(a.wheels[w].object, &axle);
    EXPECT_NEAR(angleBetween(spoke, spokeAtRest[w]), 0.5f * kDegrees, 0.05f) << "wheel " << w;
    EXPECT_NEAR(angleBetween(axle, axleAtRest[w]), 0.0f, 0.05f) << "wheel " << w;
  }
}

// The two rods of each spring pair point at each other whatever the wheels
// do, each still on its mount.
TEST_P(TypedCar, SpringPairsAimAtEachOther) {
  const float move[CAR_MAX_WHEELS] = {0.02f, -0.02f, -0.015f, 0.01f, 0.012f, -0.01f};
  float heights[CAR_MAX_WHEELS];
  for (int32_t w = 0; w < car->wheelCount; ++w) heights[w] = restHeight(w) + move[w];
  holdWheels(heights);
  for (int32_t level = -1; level <= 0; ++level) {
    pose(level);
    const carPART_ANIM& a = anim(level);
    for (int32_t s = 0; s + 1 < a.springCount; s += 2) {
      const objINSTANCE* rod[2] = {a.springs[s].part.object, a.springs[s + 1].part.object};
      for (int32_t k = 0; k < 2; ++k) {
        r3dV from, to, y;
        objGetWorldPos(rod[k], &from);
        objGetWorldPos(rod[1 - k], &to);
        r3dMGetYAxis(&rod[k]->world, &y);
        EXPECT_NEAR(angleBetween(y, {to.x - from.x, to.y - from.y, to.z - from.z}), 0.0f, 0.1f)
            << "level " << level << " " << rod[k]->name;
        const r3dM& bind = a.springs[s + k].part.bind;
        for (int32_t i = 12; i < 15; ++i) EXPECT_FLOAT_EQ(rod[k]->local.m[i], bind.m[i]) << rod[k]->name;
      }
    }
  }
}

// Level 2 is never animated: its tree keeps the pose it was loaded with.
TEST_P(TypedCar, LevelTwoIsLeftAlone) {
  objINSTANCE* wheel = objFindName(car->lodInst[2]->tree, "WHEEL_FRONT_LEFT");
  ASSERT_NE(wheel, nullptr);
  const r3dM before = wheel->local;
  car->steerAngle = 25.0f;
  float heights[CAR_MAX_WHEELS];
  for (int32_t w = 0; w < car->wheelCount; ++w) heights[w] = restHeight(w) + 0.02f;
  holdWheels(heights);
  carAnimateParts(car, 2);
  EXPECT_EQ(std::memcmp(&before, &wheel->local, sizeof before), 0);
}

std::string typeName(const ::testing::TestParamInfo<TypeCase>& info) {
  return info.param.type == carTYPE_BUGGY ? "Type1" : "Type2";
}

INSTANTIATE_TEST_SUITE_P(DemoCars, TypedCar, ::testing::ValuesIn(kTypes), typeName);

}  // namespace
