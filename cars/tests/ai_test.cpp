// Computer opponents off their paths, on car records without a level: the
// speed coefficient and its rubber band over ranks, places and gaps; leaving
// and rejoining a path; the path walks, the nearest-sample search and its
// window; the cameras that see a car; stuck detection; steering and
// throttle toward the point ahead; the rejoin rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cars/car_local.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "math/r3dvalue.h"
#include "testing/framework.h"

using namespace r3dval;
using drovak::testing::Channels;

namespace {

constexpr float kStep = 0.02f;

// ---- the race entries and the local player, as the tests set them --------------

struct Entry {
  const scnINSTANCE* object;
  int32_t place;
  float distance;
};
std::vector<Entry> gEntries;
carCAR_DATA* gPlayer = nullptr;

int32_t fakeCarInfo(scnINSTANCE* car, int32_t* place, float* distance, float*, float*, int32_t*) {
  for (const Entry& e : gEntries)
    if (e.object == car) {
      if (place) *place = e.place;
      if (distance) *distance = e.distance;
      return 1;
    }
  return 0;
}
carCAR_DATA* playerCar() { return gPlayer; }

struct Rec {
  carCAR_DATA* car = nullptr;
  scnINSTANCE object{};
  carSETUP setup{};
  explicit Rec(int32_t kind = carKIND_AI) {
    car = static_cast<carCAR_DATA*>(std::calloc(1, sizeof(carCAR_DATA)));
    object.magic = SCN_INST_MAGIC;
    object.classId = CAR_CLASS_ID;
    object.classData = car;
    object.placement = object.invPlacement = identity();
    car->gameObject = &object;
    car->setup = &setup;
    car->kind = setup.kind = kind;
    setup.raceState = 1;
    car->followed = &car->paths[0];
    car->commonCoeff = car->personalCoeff = 1.0f;
    car->body.mass = car->body.invMass = 1.0f;
    car->body.inertia = car->body.invInertia = identity();
    car->body.orientation = r3dQ{1, 0, 0, 0};
    car->onRecordedPath = 1;
    car->freeFlightTime = 10.0f;  // touching nothing
  }
  ~Rec() { std::free(car); }
  // Facing +z at p, moving with v.
  void place(const r3dV& p, const r3dV& v = V(0, 0, 0)) {
    car->body.position = p;
    car->body.velocity = v;
    car->body.momentum = v;
    setRow(object.placement, 3, p);
  }
};

// A path through the points, a sample every 0.02 s, each sample's momentum
// (mass 1) the step to the next over the time step.
struct Path {
  std::vector<carPATH_REC> samples;
  explicit Path(const std::vector<r3dV>& points) {
    for (size_t i = 0; i < points.size(); i++) {
      carPATH_REC r{};
      r.time = float(i) * kStep;
      const r3dV& p = points[i];
      const r3dV next = i + 1 < points.size() ? points[i + 1] : add(p, sub(p, points[i > 0 ? i - 1 : i]));
      const r3dV m = mul(sub(next, p), 1.0f / kStep);
      r.state.v[carSV_POS] = p.x, r.state.v[carSV_POS + 1] = p.y, r.state.v[carSV_POS + 2] = p.z;
      r.state.v[carSV_MOMENTUM] = m.x, r.state.v[carSV_MOMENTUM + 1] = m.y, r.state.v[carSV_MOMENTUM + 2] = m.z;
      samples.push_back(r);
    }
  }
  void attach(carPATH* path) {
    path->samples = samples.data();
    path->count = path->capacity = int32_t(samples.size());
    path->index = 0;
    path->time = 0.0f;
  }
};

// n points along +z from z0, `gap` apart, at x.
std::vector<r3dV> line(int32_t n, float gap, float z0 = 0.0f, float x = 0.0f) {
  std::vector<r3dV> points;
  for (int32_t i = 0; i < n; i++) points.push_back(V(x, 0.0f, z0 + gap * float(i)));
  return points;
}

// A viewport camera at `at` looking along `view`.
void addCamera(const r3dV& at, const r3dV& view) {
  gmCAMERA* camera = gmCameraCreate(0, 0, 640, 480, gmCameraGetCount());
  ASSERT_NE(camera, nullptr);
  const r3dV up = std::fabs(view.y) > 0.9f ? V(0, 0, 1) : V(0, 1, 0);
  r3dMMakeFrame(&at, nullptr, &up, &view, &camera->camera.matrix);
}

class CarAI : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gmRACESERVICES race{};
    race.version = GM_RACE_VERSION;
    race.carInfo = fakeCarInfo;
    gmInstallRace(&race);
  }
  void SetUp() override {
    ASSERT_TRUE(framework.start({.parts = drovak::testing::Parts::kFramework, .reports = Channels::kVekErrors}));
    gEntries.clear();
    gPlayer = nullptr;
    const carPHYS_WORLD world = {nullptr, nullptr, playerCar, nullptr, nullptr};
    carSetPhysWorld(&world);
    gmSetGameMode(GM_MODE_SINGLE);
    ai = const_cast<carAI_PARAMS*>(carGetAIParams());
    saved = *ai;
  }
  void TearDown() override {
    *ai = saved;
    for (r3dSpline* s : curves) r3dSplDestroy(s);
    while (gmCameraGetCount() > 0) gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1));
    const carPHYS_WORLD none{};
    carSetPhysWorld(&none);
    gmSetGameMode(GM_MODE_DIRECT);
    framework.stop();
  }
  // value = a + b u over u in -1000..1000.
  r3dSpline* curve(float a, float b) {
    r3dSpline* s = r3dSplCreate(R3D_SPL_LINEAR, R3D_SPL_CLAMP, 0);
    const r3dSPLKEY k0{0, -1000.0f, a - 1000.0f * b}, k1{0, 1000.0f, a + 1000.0f * b};
    r3dSplInsertKey(s, 0, &k0);
    r3dSplInsertKey(s, 1, &k1);
    curves.push_back(s);
    return s;
  }
  drovak::testing::Framework framework;
  carAI_PARAMS* ai = nullptr;
  carAI_PARAMS saved{};
  std::vector<r3dSpline*> curves;
};

// ---- the speed coefficient ------------------------------------------------------------

struct CoeffCase {
  const char* what;
  int32_t kind;
  int32_t mode;
  int32_t rank;
  float common, personal;
  bool player;          // the local player's car exists, with a race entry
  int32_t playerState;  // its race state
  bool entries;         // the opponent has a race entry
  int32_t place, playerPlace;
  float distance, playerDistance;
  bool curves;
  float expected;
  bool complains;
};

TEST_F(CarAI, SpeedCoefficientOverRanksPlacesAndGaps) {
  // Single-race curves: 1 + (rank + 1) u / 100; championship: 1 + u / 50
  // for rank 0, 2 + u / 100 for the others; shifts 10, 20, 30, ...
  // The gap d is the opponent's distance minus the player's.
  const CoeffCase cases[] = {
      {"not an opponent", carKIND_PLAYER, 1, 0, 1.5f, 1.2f, true, 1, true, 1, 2, 30, 10, true, 1.0f, false},
      {"the player not racing", carKIND_AI, 1, 0, 1.5f, 1.2f, true, 2, true, 1, 2, 30, 10, true, 1.0f, false},
      {"without curves the product", carKIND_AI, 1, 0, 1.5f, 1.2f, true, 1, true, 1, 2, 30, 10, false, 1.8f,
       false},
      {"too small: reported, then 1", carKIND_AI, 1, 0, 0.4f, 1.0f, true, 1, true, 1, 2, 30, 10, false, 1.0f,
       true},
      {"too large: reported, then 1", carKIND_AI, 1, 0, 1.5f, 1.5f, true, 1, true, 1, 2, 30, 10, false, 1.0f,
       true},
      {"no player: the product", carKIND_AI, 1, 0, 1.2f, 1.0f, false, 1, true, 1, 2, 30, 10, true, 1.2f, false},
      {"no race entry: the product", carKIND_AI, 1, 0, 1.2f, 1.0f, true, 1, false, 1, 2, 30, 10, true, 1.2f,
       false},
      // Rank 1 of a single race, 20 ahead: 1 + 2 x 20 / 100.
      {"rank 1, 20 ahead", carKIND_AI, 1, 1, 1.0f, 1.0f, true, 1, true, 1, 2, 30, 10, true, 1.4f, false},
      // 20 behind: 1 - 2 x 20 / 100, times the product 1.2.
      {"rank 1, 20 behind", carKIND_AI, 1, 1, 1.2f, 1.0f, true, 1, true, 3, 2, 10, 30, true, 0.6f * 1.2f, false},
      // A rank outside 0..4 takes the first championship curve in any mode.
      {"rank 7", carKIND_AI, 1, 7, 1.0f, 1.0f, true, 1, true, 1, 2, 30, 10, true, 1.4f, false},
      // Championship, one place ahead: no shift; 2 + 20 / 100.
      {"championship, a place ahead", carKIND_AI, 5, 2, 1.0f, 1.0f, true, 1, true, 2, 3, 30, 10, true, 2.2f,
       false},
      // Three places ahead, 40 ahead: the curve at 40 - frontShifts[1] = 20.
      {"championship, three places ahead", carKIND_AI, 5, 2, 1.0f, 1.0f, true, 1, true, 1, 4, 50, 10, true, 2.2f,
       false},
      // Five places ahead: 40 - frontShifts[3] = 0.
      {"championship, five places ahead", carKIND_AI, 5, 2, 1.0f, 1.0f, true, 1, true, 1, 6, 50, 10, true, 2.0f,
       false},
      // Three places ahead but behind in distance: no shift; 2 - 10 / 100.
      {"championship, ahead in places only", carKIND_AI, 5, 2, 1.0f, 1.0f, true, 1, true, 1, 4, 10, 20, true, 1.9f,
       false},
  };
  for (const CoeffCase& c : cases) {
    SCOPED_TRACE(c.what);
    framework.reports.clear();
    for (int32_t r = 0; r < CAR_AI_RANKS; r++) {
      ai->waitAccel[r] = c.curves ? curve(1.0f, float(r + 1) / 100.0f) : nullptr;
      ai->waitAccelChamp[r] =
          c.curves ? (r == 0 ? curve(1.0f, 2.0f / 100.0f) : curve(2.0f, 1.0f / 100.0f)) : nullptr;
    }
    for (int32_t k = 0; k < CAR_AI_SHIFTS; k++) ai->frontShifts[k] = 10.0f * float(k + 1);
    gmSetGameMode(c.mode);
    Rec opponent(c.kind), player(carKIND_PLAYER);
    opponent.car->driver.rank = c.rank;
    opponent.car->commonCoeff = c.common;
    opponent.car->personalCoeff = c.personal;
    player.setup.raceState = c.playerState;
    gEntries.clear();
    if (c.entries) gEntries.push_back({&opponent.object, c.place, c.distance});
    gEntries.push_back({&player.object, c.playerPlace, c.playerDistance});
    gPlayer = c.player ? player.car : nullptr;
    EXPECT_NEAR(carAICoeff(opponent.car), c.expected, 1e-5f);
    EXPECT_EQ(framework.reports.error("CAR: coeff for AI is unacceptable = " +
                                      std::to_string(double(c.common * c.personal))),
              c.complains);
  }
}

TEST(CarCoeffLookup, RampTimesCurve) {
  r3dSpline* s = r3dSplCreate(R3D_SPL_LINEAR, R3D_SPL_CLAMP, 0);
  const r3dSPLKEY k0{0, 0.0f, 1.0f}, k1{0, 10.0f, 3.0f};  // 1 + u / 5
  r3dSplInsertKey(s, 0, &k0);
  r3dSplInsertKey(s, 1, &k1);
  struct Case {
    ctlCOEFF coeff;
    ctlCOEFF_QUERY query;
    float expected;
  } cases[] = {
      {{1, 1, 10, s}, {20, 5}, 2.0f},             // beyond the ramp: exactly the curve
      {{0.5f, 1.5f, 10, s}, {-1, 5}, 1.0f},       // before it: the start value
      {{0.5f, 1.5f, 10, s}, {4, 5}, 1.8f},        // on it: 0.9 x 2
      {{0.5f, 1.5f, 10, nullptr}, {4, 5}, 0.9f},  // the ramp alone
      {{0.5f, 1.5f, 0, nullptr}, {0, 5}, 0.0f},   // a ramp of no length
  };
  for (const Case& c : cases) {
    float r = -1.0f;
    ctlCoeffLookup(&c.query, &c.coeff, &r);
    EXPECT_NEAR(r, c.expected, 1e-5f);
  }
  r3dSplDestroy(s);
}

// ---- leaving and rejoining ------------------------------------------------------------

TEST_F(CarAI, LeavingMarksTheCarOffItsPath) {
  struct Case {
    bool onPath;
    bool given;
    int32_t startIndex;  // expected
    float slowTimer;     // expected
  } cases[] = {{true, true, 7, 0.0f}, {true, false, 3, 0.0f}, {false, true, 3, 0.5f}};
  for (const Case& c : cases) {
    Rec r;
    r.car->onRecordedPath = c.onPath;
    r.car->driver.ai = carAI_STATE{};
    r.car->driver.ai.offPathTime = 4.0f;
    r.car->driver.ai.startIndex = 3;
    r.car->driver.ai.slowTimer = 0.5f;
    r.car->aiFinishTime = 1.0f;
    const int32_t seven = 7;
    carAILeavePath(r.car, c.given ? &seven : nullptr);
    EXPECT_EQ(r.car->onRecordedPath, 0);
    EXPECT_EQ(r.car->driver.ai.offPathTime, 0.0f);
    EXPECT_EQ(r.car->aiFinishTime, 0.0f);
    EXPECT_EQ(r.car->driver.ai.startIndex, c.startIndex);
    EXPECT_EQ(r.car->driver.ai.slowTimer, c.slowTimer);
  }
}

TEST_F(CarAI, RejoiningSavesThePoseAndStartsTheBlend) {
  Rec r;
  r.car->onRecordedPath = 0;
  r.place(V(1, 2, 3));
  r.car->body.orientation = r3dQ{0.0f, 1.0f, 0.0f, 0.0f};
  carAIRejoinPath(r.car);
  EXPECT_EQ(r.car->onRecordedPath, 1);
  EXPECT_EQ(r.car->driver.blendTimer, 1.0f);
  EXPECT_EQ(r.car->driver.savedPosition.z, 3.0f);
  EXPECT_EQ(r.car->driver.savedOrientation.x, 1.0f);
  r3dM m;
  carGetCarMatrix(r.car, &m);
  EXPECT_EQ(std::memcmp(&m, &r.car->driver.savedPlacement, sizeof m), 0);
}

// ---- path walks and searches ------------------------------------------------------------

TEST_F(CarAI, WalkAheadStopsAtTheFirstSampleBeyondTheDistance) {
  Path p(line(10, 1.0f));  // z = 0..9
  carPATH path{};
  p.attach(&path);
  struct Case {
    int32_t start, wrap;
    float distance;
    int32_t expected;
  } cases[] = {
      {0, 0, 2.5f, 3},    // z 3 is the first beyond 2.5
      {8, 3, 2.5f, 3},    // 9, then on at the wrap index: z 3 is 5 from z 8
      {8, 7, 2.5f, 9},    // 9, 7, 8, 9, ... never beyond: the tenth step lands on 9
      {0, 0, 100.0f, 0},  // ten steps come back round to the start
      {-4, 0, 2.5f, 3},   // a start outside the path is the first sample
  };
  for (const Case& c : cases) {
    r3dV at{};
    const int32_t i = carPathWalkAhead(&path, c.wrap, c.distance, c.start, &at);
    EXPECT_EQ(i, c.expected) << c.start << " " << c.wrap << " " << c.distance;
    EXPECT_EQ(at.z, float(i));
  }
}

TEST_F(CarAI, NearestSampleFirstOfEqualOnesWithinTheWindow) {
  // Samples at z 0, 2, 4, 6 and back at 4, 2.
  Path p({V(0, 0, 0), V(0, 0, 2), V(0, 0, 4), V(0, 0, 6), V(0, 0, 4), V(0, 0, 2)});
  carPATH path{};
  p.attach(&path);
  Rec r;
  struct Case {
    float z;
    int32_t first, last;
    int32_t expected;
  } cases[] = {
      {4.2f, 0, 5, 2},   // 2 and 4 equal: the first
      {4.2f, 3, 5, 4},   // the window leaves 2 out
      {1.0f, 3, 5, 5},   // the nearest of the window only
      {5.6f, 9, 3, 3},   // so is one beyond it
      {5.6f, -3, 3, 3},  // a first outside the path is 0
  };
  for (const Case& c : cases) {
    r.place(V(0.3f, 0, c.z));
    r3dV at{}, vel{};
    EXPECT_EQ(
        carAIFindNearest(
            r.car, &path, [](const r3dV* a, const r3dV*, const r3dV* b, const r3dV*) { return len(sub(*a, *b)); },
            c.first, c.last, &at, &vel),
        c.expected)
        << c.z;
    EXPECT_EQ(at.z, p.samples[size_t(c.expected)].state.v[carSV_POS + 2]);
  }
  r.place(V(0, 0, 5.9f));
  r.car->followed = &path;
  carAIFindNearestAll(r.car);
  EXPECT_EQ(carAIPathStartIndex(r.car), 3);
}

TEST_F(CarAI, SamplePoseAndIndexWrapAroundThePath) {
  Path p(line(5, 0.5f));  // momentum 25 along z
  carPATH path{};
  p.attach(&path);
  path.index = 3;
  Rec r;
  r.car->body.mass = 2.0f;
  r.car->body.invMass = 0.5f;
  r3dV at{}, vel{};
  carPathSamplePose(&r.car->body, &path, 4, 1, &at, &vel);  // 3 + 4 wraps to 2
  EXPECT_EQ(at.z, 1.0f);
  EXPECT_NEAR(vel.z, 12.5f, 1e-4f);  // the momentum over the mass
  struct Case {
    int32_t index, absolute;
    int32_t expected;
  } cases[] = {{4, 1, 4}, {-1, 1, 3}, {5, 1, 3}, {3, 0, 1}, {-4, 0, 4}};
  for (const Case& c : cases) {
    path.index = 3;
    path.time = -1.0f;
    carPathSetIndex(r.car, &path, c.index, c.absolute);
    EXPECT_EQ(path.index, c.expected);
    EXPECT_EQ(path.time, c.expected == 3 ? -1.0f : float(c.expected) * kStep);  // untouched when refused
  }
}

TEST_F(CarAI, CamerasSeeCarsWithinTheirConeAndReach) {
  Rec r;
  r.place(V(0, 0, 10));
  EXPECT_EQ(carIsSeenByCamera(r.car, 50, 100), 0);  // no camera
  addCamera(V(0, 0, 0), V(0, 0, 1));
  struct Case {
    r3dV at;
    int32_t kind;
    int32_t seen;
  } cases[] = {
      {V(0, 0, 10), carKIND_AI, 1},      {V(0, 0, 60), carKIND_AI, 0},  // beyond 50
      {V(10, 0, -1), carKIND_AI, 1},                                    // 95.7 degrees off the axis
      {V(1, 0, -10), carKIND_AI, 0},                                    // behind
      {V(1, 0, -10), carKIND_REMOTE, 1},                                // a remote car counts as seen
  };
  for (const Case& c : cases) {
    r.car->kind = c.kind;
    r.place(c.at);
    EXPECT_EQ(carIsSeenByCamera(r.car, 50, 100), c.seen) << c.at.x << " " << c.at.z;
  }
}

// ---- the driver off its path ---------------------------------------------------------------

// A path out of the car's way: the car is off it and steers for it.
TEST_F(CarAI, OnItsPathTheDriverDoesNothing) {
  Path p(line(10, 1.0f, 0.0f, 5.0f));
  Rec r;
  p.attach(r.car->followed);
  r.car->controls[carCTL_JUMP] = carCONTROL{carCTLF_HELD, 1.0f};
  carAIOffPathStep(r.car, r.car->followed, kStep);
  EXPECT_EQ(r.car->driver.ai.offPathTime, 0.0f);
  EXPECT_EQ(r.car->controls[carCTL_JUMP].flags, carCTLF_HELD);
}

TEST_F(CarAI, StuckCarBacksOutThenDrivesOn) {
  struct Case {
    const char* what;
    float speed;
    float freeFlight;
    int32_t stuckStep;  // the step on which it is stuck
  } cases[] = {
      {"standing still", 0.0f, 10.0f, 101},      // the slow timer beyond 2 s
      {"rubbing along a wall", 3.0f, 0.0f, 26},  // beyond 0.5 s while touching
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Path p(line(200, 0.06f, -6.0f, 5.0f));
    Rec r;
    p.attach(r.car->followed);
    addCamera(V(0, 20, 0), V(0, -1, 0));  // watched: no snap back
    r.car->onRecordedPath = 0;
    r.place(V(0, 0, 0), V(0, 0, c.speed));
    int32_t step = 0;
    while (!r.car->driver.ai.stuck && step < 200) {
      r.car->freeFlightTime = c.freeFlight;
      r.place(V(0, 0, 0), V(0, 0, c.speed));
      carAIOffPathStep(r.car, r.car->followed, kStep);
      step++;
    }
    EXPECT_NEAR(step, c.stuckStep, 1);
    // Backing out: only Back, full; the wheels turn to 5 degrees after 0.5 s;
    // after 1.5 s it drives on.
    r.car->steerAngle = 0.0f;
    int32_t backing = 0;
    while (r.car->driver.ai.stuck && backing < 200) {
      r.car->freeFlightTime = c.freeFlight;
      carAIOffPathStep(r.car, r.car->followed, kStep);
      if (!r.car->driver.ai.stuck) break;
      backing++;
      EXPECT_EQ(r.car->controls[carCTL_BACK].flags, carCTLF_HELD);
      EXPECT_EQ(r.car->controls[carCTL_BACK].value, 1.0f);
      EXPECT_EQ(r.car->controls[carCTL_FORW].flags, 0);
      if (backing <= 24) {
        EXPECT_EQ(r.car->steerAngle, 0.0f) << backing;
      } else if (backing == 30) {
        EXPECT_GT(r.car->steerAngle, 0.0f);
        EXPECT_LT(r.car->steerAngle, 5.0f);
      } else if (backing >= 70) {
        EXPECT_EQ(r.car->steerAngle, 5.0f);
      }
    }
    EXPECT_NEAR(backing, 75, 1);
    EXPECT_EQ(r.car->driver.ai.stuck, 0);
    EXPECT_EQ(r.car->driver.ai.slowTimer, 0.0f);
    EXPECT_EQ(r.car->controls[carCTL_BACK].flags, 0);
    EXPECT_EQ(r.car->controls[carCTL_FORW].flags, carCTLF_HELD);  // toward its path again
    while (gmCameraGetCount() > 0) gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1));
  }
}

struct SteerCase {
  const char* what;
  float heading;   // degrees from the car's forward axis to the point ahead (+x side positive)
  float distance;  // to the point ahead
  float speed;
  float offTime;  // time off the path before the step
  float steer;    // expected steering angle after a step long enough to reach it
  float forw;     // expected Forw value, 0 when not held
};

TEST_F(CarAI, SteersAndThrottlesTowardThePointAhead) {
  constexpr float kGain = 35.0f / 29.5f;
  const SteerCase cases[] = {
      // Wanted speed (4 + 4 x 0.6666667) x 0.5 = 3.33; standing: full throttle.
      {"25 degrees at 5", 25.0f, 5.0f, 0.0f, 1.5f, 24.5f * kGain, 1.0f},
      // At 2.5 it is above half the wanted speed: 1 - (2.5 - 1.667) / 1.667.
      {"25 degrees at 5, at speed", 25.0f, 5.0f, 2.5f, 1.5f, 24.5f * kGain, 0.5f},
      {"25 degrees at 5, fast enough", 25.0f, 5.0f, 4.0f, 1.5f, 24.5f * kGain, 0.0f},
      // Beyond 30 degrees full lock, mirrored to the other side.
      {"-40 degrees", -40.0f, 5.0f, 0.0f, 1.5f, -35.0f, 1.0f},
      // Straight ahead within the dead zone; far: 10 x (1 - 0.3 x 0.025) wanted.
      {"straight on", 0.3f, 12.0f, 6.0f, 1.5f, 0.0f, 1.0f - (6.0f - 4.9625f) / 4.9625f},
      // In the first second off its path it turns hard: at least 30 degrees.
      {"first second, straight on", 0.3f, 5.0f, 0.0f, 0.0f, 30.0f, 1.0f},
      {"first second, a little left", -10.0f, 5.0f, 0.0f, 0.0f, -30.0f, 1.0f},
  };
  for (const SteerCase& c : cases) {
    SCOPED_TRACE(c.what);
    const float a = c.heading * R3D_DEG2RAD;
    // The nearest sample 0.5 behind the car; the next one is the point ahead.
    const r3dV ahead = V(c.distance * std::sin(a), 0, c.distance * std::cos(a));
    Path p({V(0, 0, -0.5f), ahead});
    Rec r;
    p.attach(r.car->followed);
    r.car->onRecordedPath = 0;
    r.car->driver.ai.offPathTime = c.offTime;
    r.place(V(0, 0, 0), V(0, 0, c.speed));
    // 0.5 s at 90 degrees a second reaches any target; no rejoin check yet.
    carAIOffPathStep(r.car, r.car->followed, 0.5f);
    EXPECT_EQ(r.car->onRecordedPath, 0);
    EXPECT_NEAR(r.car->steerAngle, c.steer, 0.02f);
    EXPECT_EQ((r.car->controls[carCTL_FORW].flags & carCTLF_HELD) != 0, c.forw > 0.0f);
    EXPECT_NEAR(r.car->controls[carCTL_FORW].value, c.forw, 1e-4f);
  }
}

// The search window: a short path whole, a long one from the start index 6
// units ahead, and round past its end from the cycle index.
TEST_F(CarAI, NearestSampleWindow) {
  struct Case {
    const char* what;
    int32_t samples;
    int32_t start, cycle;
    float carZ;
    int32_t expected;
  } cases[] = {
      {"60 samples: all searched", 60, 0, 0, 5.9f, 59},
      {"300 samples: 6 units ahead of the start", 300, 50, 0, 20.0f, 111},
      {"past the end: from the cycle index", 300, 290, 100, 13.0f, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Path p(line(c.samples, 0.1f, 0.0f, 3.0f));
    Rec r;
    p.attach(r.car->followed);
    addCamera(V(0, 20, 0), V(0, -1, 0));
    r.car->onRecordedPath = 0;
    r.car->driver.cycle = c.cycle;
    r.car->driver.ai.startIndex = c.start;
    r.car->driver.ai.offPathTime = 1.5f;
    r.place(V(0, 0, c.carZ), V(0, 0, 2));
    carAIOffPathStep(r.car, r.car->followed, kStep);
    EXPECT_EQ(carAIPathStartIndex(r.car), c.expected);
    while (gmCameraGetCount() > 0) gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1));
  }
}

TEST_F(CarAI, RejoinRules) {
  struct Case {
    const char* what;
    bool camera;
    float offTime;  // before a step of 0.02 s
    r3dV at, velocity;
    int32_t rejoins;
    int32_t index;  // the path's index afterwards
  } cases[] = {
      // Unseen for more than 5 s: back at once at the nearest sample (z 1).
      {"unseen for 5.1 s", false, 5.08f, V(2, 0, 1.02f), V(0, 0, 0), 1, 10},
      {"unseen for 4.9 s", false, 4.88f, V(2, 0, 1.02f), V(0, 0, 0), 0, 0},
      {"seen for 5.1 s", true, 5.08f, V(2, 0, 1.02f), V(0, 0, 0), 0, 0},
      // After 2 s: on a sample, moving its way.
      {"on the path, its way", true, 2.0f, V(0.05f, 0, 1.02f), V(0.5f, 0, 3), 1, 10},
      {"on the path before 2 s", true, 1.9f, V(0.05f, 0, 1.02f), V(0.5f, 0, 3), 0, 0},
      {"on the path, across it", true, 2.0f, V(0.05f, 0, 1.02f), V(1, 0, 3), 0, 0},
      {"beside the path", true, 2.0f, V(0.15f, 0, 1.02f), V(0, 0, 3), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Path p(line(40, 0.1f));  // z 0..3.9, 5 a second
    Rec r;
    p.attach(r.car->followed);
    if (c.camera) addCamera(V(0, 20, 0), V(0, -1, 0));
    r.car->onRecordedPath = 0;
    r.car->driver.ai.offPathTime = c.offTime;
    r.place(c.at, c.velocity);
    carAIOffPathStep(r.car, r.car->followed, kStep);
    EXPECT_EQ(r.car->onRecordedPath, c.rejoins);
    EXPECT_EQ(r.car->followed->index, c.index);
    EXPECT_EQ(r.car->followed->time, float(c.index) * kStep);
    EXPECT_EQ(r.car->driver.blendTimer, c.rejoins ? 1.0f : 0.0f);
    while (gmCameraGetCount() > 0) gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1));
  }
}

}  // namespace
