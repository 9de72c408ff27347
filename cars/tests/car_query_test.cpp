// State queries on a car record: speed, the race speed's 30-degree rule, the
// two gauge ratings on the demo tuning, distance, and answers for objects
// that are no cars.
#include "cars/tests/car_fixture.h"

#include <cmath>

namespace {

using cartest::TuningTest;

// A scene object of class '$CAR' carrying a record, without a scene.
struct FakeCar {
  scnINSTANCE object = {};
  carCAR_DATA car = {};
  FakeCar() {
    object.magic = SCN_INST_MAGIC;
    object.classId = CAR_CLASS_ID;
    object.classData = &car;
    car.gameObject = &object;
  }
};

TEST(CarQuery, RaceSpeedCountsMotionWithin30DegreesOfTheHorizontal) {
  FakeCar f;
  const float s = 10.0f, kmh = 36.0f;
  struct Case {
    float angleUp;  // degrees of the motion above the horizontal
    float want;
  };
  const Case cases[] = {{0, kmh},
                        {20, kmh},
                        {30, kmh},
                        {-30, kmh},
                        {60, kmh * std::cos(30 * 3.14159265f / 180)},
                        {-60, kmh * std::cos(30 * 3.14159265f / 180)},
                        {90, 0},
                        {-90, 0}};
  for (const Case& c : cases) {
    const float a = c.angleUp * 3.14159265f / 180;
    f.car.body.velocity = {s * std::cos(a), s * std::sin(a), 0};
    EXPECT_NEAR(carGetRaceSpeed(&f.object), c.want, 1e-3f) << c.angleUp;
  }
  f.car.body.velocity = {0, 0, 0};
  EXPECT_EQ(carGetRaceSpeed(&f.object), 0.0f);
  EXPECT_EQ(carGetRaceSpeed(nullptr), 0.0f);
}

TEST(CarQuery, SpeedAndDistanceOfCarsAndOtherObjects) {
  FakeCar f;
  f.car.body.velocity = {3, 0, 4};
  f.car.distance = 42.0f;
  r3dV v = {9, 9, 9};
  EXPECT_FLOAT_EQ(carGetSpeed(&f.object, &v), 18.0f);
  EXPECT_EQ(v.z, 4.0f);
  EXPECT_FLOAT_EQ(carGetSpeed(&f.object, nullptr), 18.0f);
  EXPECT_EQ(carGetDistance(&f.object), 42.0f);
  f.object.classId = CAR_DUMMY_CLASS_ID;  // no car: zero vector and 0
  v = {9, 9, 9};
  EXPECT_EQ(carGetSpeed(&f.object, &v), 0.0f);
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(carGetDistance(&f.object), 0.0f);
  EXPECT_EQ(carGetDistance(nullptr), 0.0f);
  EXPECT_EQ(carGetTopSpeedRating(nullptr), 0.0f);
  EXPECT_EQ(carGetBoostRating(&f.object), 0.0f);
}

TEST_F(TuningTest, RatingsFollowTheUpgradeLevels) {
  loadDemoTuning();
  FakeCar f;
  struct Case {
    int32_t type, booster, resonator;
    float boost, top;
  };
  // Boost: 50 at type 1 level 0, 100 at type 2 level 3, linear between by
  // boost rate x booster factor. Top speed: 40.1 km/h x the resonator factor, at most 50.
  const Case cases[] = {
      {1, 0, 0, 50, 40}, {2, 3, 3, 100, 46}, {0, 0, 1, 60, 42}, {0, 3, 2, 90, 44}, {1, 3, 0, 80, 40}};
  for (const Case& c : cases) {
    f.car.type = c.type;
    f.car.upgrades[c.type].booster = c.booster;
    f.car.upgrades[c.type].resonator = c.resonator;
    EXPECT_EQ(carGetBoostRating(&f.object), c.boost) << c.type << "/" << c.booster;
    EXPECT_EQ(carGetTopSpeedRating(&f.object), c.top) << c.type << "/" << c.resonator;
  }
}

}  // namespace
