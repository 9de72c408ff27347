// Class '$CAR' on the demo car: the life of a car (record, three detail
// instances, part objects, ready after GMP_INIT, not after GMP_TERM, gone
// after GMP_DESTROY), the detail choice per camera, the controls, the
// upgrades shown and their checks, and class 'CARD'.
#include "cars/tests/car_fixture.h"

#include "engine/obj/obj.h"
#include "engine/svc/svc.h"

#include <cmath>
#include <vector>

namespace {

using cartest::SceneTest;

// Walks the scene's instance chain, where a null start gives the first instance and a null result
// ends the loop. An empty scene counts as 0.
int32_t liveObjects(scnSCENE* scene) {
  int32_t n = 0;
  for (scnINSTANCE* o = scnGetNextInst(scene, nullptr); o; o = scnGetNextInst(scene, o)) ++n;
  return n;
}

bool hidden(const objINSTANCE* part) { return (part->flags & OBJ_NO_RENDER) != 0; }

// makeCar(0) leaves GMP_INIT unsent, so the test can look at the car before it is ready and then
// send the messages itself: init, term, destroy.
TEST_F(SceneTest, ACarLivesThroughCreateInitTermAndDestroy) {
  scnINSTANCE* object = makeCar(0);
  ASSERT_NE(object, nullptr);
  carCAR_DATA* car = carOf(object);
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->gameObject, object);
  EXPECT_EQ(car->type, carTYPE_OVERKILL);  // the model has no "typeCar"
  EXPECT_EQ(car->ready, 0);
  EXPECT_EQ(car->lodCount, 3);
  for (int32_t i = 0; i < CAR_LOD_COUNT; ++i) {
    ASSERT_NE(car->lodInst[i], nullptr);
    EXPECT_EQ(car->lodInst[i]->proto->name, "Car1LOD" + std::to_string(i + 1));
  }
  // One car is four scene instances: the object itself and its three detail instances.
  EXPECT_EQ(liveObjects(scene), 4);
  // Not ready: the class lists no car at all.
  int32_t count = -1;
  // Neither list function is told the size of this array, so it must have room for the cars in the
  // scene.
  scnINSTANCE* cars[16];
  carGetReadyCars(&count, cars);
  EXPECT_EQ(count, 0);
  // With a last argument of 0 this list counts the car before GMP_INIT as well; carGetReadyCars is
  // the one that looks at the ready state.
  carListCars(&count, cars, 0);
  EXPECT_EQ(count, 1);

  ASSERT_EQ(gmpSend(object->address, GMP_INIT, 0, nullptr), 1);
  EXPECT_EQ(car->ready, 1);
  carGetReadyCars(&count, cars);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(cars[0], object);
  EXPECT_GT(car->bodyHalf.x, 0.08f);  // the body box: 0.18 m wide
  // The box is kept as half extents, so 0.17 here means a body 0.34 m long.
  EXPECT_NEAR(car->bodyHalf.z, 0.17f, 1e-4f);

  gmpSend(object->address, GMP_TERM, 0, nullptr);
  EXPECT_EQ(car->ready, 0);
  // GMP_TERM only ends the ready state. The record stays attached to the object until GMP_DESTROY,
  // so code running between the two can still reach it.
  EXPECT_EQ(carOf(object), car);
  gmpSend(object->address, GMP_DESTROY, 0, nullptr);
  EXPECT_EQ(object->classData, nullptr);
  EXPECT_EQ(liveObjects(scene), 1);  // the detail instances went with the record
}

// These messages go to the class as a whole and arrive with a null address, so the class procedure
// must answer them before it touches any instance.
TEST_F(SceneTest, TheClassMessagesAnswerWithoutACar) {
  for (uint32_t m : std::initializer_list<uint32_t>{GMP_SYSTEM_STOP, GMP_SYSTEM_RESUME, GMP_TIMER_CLASS,
                                                    GMP_INIT_MAP, GMP_TERM_MAP, GMP_TERM_APP})
    EXPECT_EQ(carClassProc(m, nullptr, 0, 0, nullptr), 1) << m;
  EXPECT_EQ(carClassProc(GMP_TIMER, nullptr, 0, 0, nullptr), 0);  // an instance message without an instance
  // Sent after the loop's GMP_TERM_APP, so the last class-wide message of the test is an init and
  // not a term.
  EXPECT_EQ(carClassProc(GMP_INIT_APP, nullptr, 0, 0, nullptr), 1);
}

// The detail models are found by name, so renaming one is enough to make it missing. Creation must
// then fail as a whole: the count of 0 shows that neither the car object nor a detail instance
// made earlier stays behind in the scene.
TEST_F(SceneTest, ACarWithoutItsDetailPrototypesIsNotMade) {
  modOBJECT* lod = modFindName(db, "Car1LOD2", MOD_MODEL, 0);
  ASSERT_NE(lod, nullptr);
  modSetName(lod, "Spare");
  EXPECT_EQ(gmCreateInstance(scene, nullptr, DEMO_CAR_MODEL, nullptr, 0), nullptr);
  EXPECT_EQ(liveObjects(scene), 0);
}

TEST_F(SceneTest, PartObjectsAndRestPointsOfTheDemoCar) {
  scnINSTANCE* object = makeCar();
  ASSERT_NE(object, nullptr);
  const carCAR_DATA* car = carOf(object);
  // Levels -1, 0 and 1 have the running gear; level 2 is never animated.
  for (int32_t level = -1; level <= 2; ++level) {
    // Levels start at -1, the car's own model, so the array index is the level plus one: level -1
    // is anim[0] and level 2 is anim[3].
    const carPART_ANIM& a = car->anim[level + 1];
    if (level == 2) {
      EXPECT_EQ(a.found, 0);
      continue;
    }
    ASSERT_EQ(a.found, 1) << level;
    EXPECT_EQ(a.wheelCount, 4);
    EXPECT_STREQ(a.wheels[3].object->name, "WHEEL_REAR_RIGHT");
    EXPECT_EQ(a.axleCount, 2);
    // Springs exist only on levels -1 and 0; level 1 keeps its wheels and axles but has none.
    EXPECT_EQ(a.springCount, level < 1 ? 8 : 0);
    // Level 1 steers the front wheels themselves.
    EXPECT_STREQ(a.steered[0].object->name, level == 1 ? "WHEEL_FRONT_LEFT" : "AXLE_FRONT_LEFT_SUPPORT");
    // The bind matrix is an exact copy of the wheel's local matrix, hence the byte comparison
    // without a tolerance.
    EXPECT_EQ(std::memcmp(&a.wheels[0].bind, &a.wheels[0].object->local, sizeof(r3dM)), 0);
  }
  // Wheel mounts are the wheels' places in the car's frame.
  const r3dV want[4] = {
      {-0.12f, 0.05f, 0.12f}, {0.12f, 0.05f, 0.12f}, {-0.12f, 0.05f, -0.12f}, {0.12f, 0.05f, -0.12f}};
  // The mounts come in the order front left, front right, rear left, rear right, with +x to the
  // right and +z to the front. Wheel 3, the rear right one, is therefore at x 0.12 and z -0.12.
  for (int32_t w = 0; w < 4; ++w) {
    r3dV p;
    carGetWheelMount(car, w, &p);
    EXPECT_NEAR(p.x, want[w].x, 1e-4f) << w;
    EXPECT_NEAR(p.y, want[w].y, 1e-4f) << w;
    EXPECT_NEAR(p.z, want[w].z, 1e-4f) << w;
  }
  // Type 0 springs hang on their axles with the "SpringLength" rest length.
  EXPECT_NEAR(car->anim[0].springs[0].restLength, 0.01f + 49 * 0.0009090909f, 1e-6f);
  EXPECT_EQ(car->anim[0].springs[0].axle, 1);  // rear springs on the rear axle
  EXPECT_EQ(car->anim[0].springs[4].axle, 0);
}

TEST_F(SceneTest, UpgradesShowTheChosenPartsTyreAndWidth) {
  scnINSTANCE* object = makeCar();
  ASSERT_NE(object, nullptr);
  carCAR_DATA* car = carOf(object);
  // The last four arguments are the resonator, booster, tyre and skin levels, here 2, 0, 3 and 1.
  // The detail level and the instance before them belong together: -1 goes with the car object
  // itself, 1 with lodInst[1] further down.
  ASSERT_EQ(carSetupUpgrades(1, -1, object, object, 0, 2, 0, 3, 1), 1);
  const carUPGRADE_SLOT& slot = car->upgrades[0];
  for (int32_t n = 0; n < 4; ++n) {
    // Of four parts of a kind just the chosen one is drawn: resonator part 2 and booster part 0
    // stay visible, the other three of each get OBJ_NO_RENDER.
    EXPECT_EQ(hidden(slot.resonatorParts[n]), n != 2) << n;
    EXPECT_EQ(hidden(slot.boosterParts[n]), n != 0) << n;
  }
  objINSTANCE* wheel = objFindName(object->tree, "WHEEL_FRONT_LEFT");
  ASSERT_NE(wheel, nullptr);
  ASSERT_GT(wheel->faceCount, 0);
  EXPECT_STREQ(wheel->faces[0].textures[0]->name, "tire3_4");
  float sx = 0, sy = 0, sz = 0;
  // The tyre's width is a scale on the wheel's local z axis, the same 1.35 that carGetTireFactor
  // reports for tyre level 3.
  r3dMGetScale(&wheel->local, &sx, &sy, &sz);
  EXPECT_NEAR(sz, 1.35f, 1e-4f);
  EXPECT_FLOAT_EQ(carGetTireFactor(object), 1.35f);
  objINSTANCE* body = objFindName(object->tree, DEMO_CAR_BODY);
  EXPECT_STREQ(body->faces[0].textures[0]->name, "car_askin12");  // skin 1
  // The exhaust is the end of "booster_3", pointing back.
  car->lod = -1;
  r3dV point, dir;
  ASSERT_EQ(carGetExhaustPoint(object, object, 0, &point, &dir), 1);
  EXPECT_NEAR(point.x, 0.015f, 1e-4f);
  EXPECT_NEAR(point.z, -0.18f, 1e-4f);
  EXPECT_NEAR(dir.z, -1.0f, 1e-4f);
  // The exhaust point is given at level -1 but not at level 0, so a caller has to check the result
  // before using the point and direction.
  car->lod = 0;
  EXPECT_EQ(carGetExhaustPoint(object, object, 0, &point, &dir), 0);
  // Low detail levels show no upgrade part at all.
  ASSERT_EQ(carSetupUpgrades(0, 1, object, car->lodInst[1], 0, 2, 0, 3, 1), 1);
  for (int32_t n = 0; n < 4; ++n)
    EXPECT_TRUE(hidden(car->upgrades[0].resonatorParts[n]) && hidden(car->upgrades[0].boosterParts[n]));
}

TEST_F(SceneTest, UpgradeLevelsAreCheckedBeforeUse) {
  scnINSTANCE* object = makeCar();
  ASSERT_NE(object, nullptr);
  carCAR_DATA* car = carOf(object);
  struct Case {
    int32_t type, resonator, booster, tire;
  };
  // Each case spoils a single argument and leaves the others at 0, which is valid, so a rejection
  // can only come from that one.
  for (const Case& c : {Case{0, 4, 0, 0}, Case{0, -1, 0, 0}, Case{0, 0, 4, 0}, Case{0, 0, 0, 7}, Case{3, 0, 0, 0}})
    EXPECT_EQ(carSetupUpgrades(0, -1, object, object, c.type, c.resonator, c.booster, c.tire, 0), 0);
  // A wrong level still takes the type, as the record is set first.
  EXPECT_EQ(carSetupUpgrades(0, -1, object, object, 1, 9, 0, 0, 0), 0);
  EXPECT_EQ(car->type, 1);
  // The failed call above left its type in the record; it is put back so that the rest of the test
  // runs on type 0.
  car->type = 0;
  // Levels 4 and -1 lie just outside 0 to 3. They give 100 instead of an error, far from a real
  // factor such as 1.35.
  EXPECT_FLOAT_EQ(carTireFactor(4), 100.0f);
  EXPECT_FLOAT_EQ(carTireFactor(-1), 100.0f);
  struct Levels {
    int32_t r, b, t, s, ok;
  };
  // The valid range is 0 to 3 for all four levels. INT32_MIN is there because a range check that
  // negates it would overflow.
  for (const Levels& l : {Levels{0, 0, 0, 0, 1}, Levels{3, 3, 3, 3, 1}, Levels{4, 0, 0, 0, 0},
                          Levels{0, -1, 0, 0, 0}, Levels{0, 0, 0, 4, 0}, Levels{0, 0, INT32_MIN, 0, 0}})
    EXPECT_EQ(carValidUpgrades(l.r, l.b, l.t, l.s), l.ok);
  // A set-up with levels out of range makes a car with levels 0.
  carSETUP setup = {};
  setup.resonator = 2;
  setup.tires = 9;
  // One bad level discards the whole set: the resonator's 2 is valid, yet it becomes 0 because the
  // tyre level is 9. The call still returns 1, so the result does not tell that levels were
  // dropped.
  ASSERT_EQ(carCreatePartAnims(car, &setup), 1);
  EXPECT_EQ(car->upgrades[0].resonator, 0);
  EXPECT_EQ(car->upgrades[0].tire, 0);
  setup.tires = 3;
  // The same car can be set up again: with the tyre level corrected, the second call takes both
  // levels, 2 and 3.
  ASSERT_EQ(carCreatePartAnims(car, &setup), 1);
  EXPECT_EQ(car->upgrades[0].resonator, 2);
  EXPECT_EQ(car->upgrades[0].tire, 3);
}

TEST_F(SceneTest, DetailLevelsByCameraDistance) {
  scnINSTANCE* object = makeCar();
  ASSERT_NE(object, nullptr);
  carCAR_DATA* car = carOf(object);
  // The switching distances are read from the render parameters, so the cases follow the tuning.
  // They need distances that grow by more than 0.1 from one to the next.
  const float* t = carGetRenderParams()->lodDist;
  struct Case {
    int32_t type, kind;
    float d;
    int32_t lod;
  };
  // Type 0 switches first at the second distance and never uses level 0; an
  // AI car near the camera draws level 0, never its own model.
  const Case cases[] = {
      {0, 0, t[0] - 0.5f, -1}, {0, 0, t[0] + 0.1f, -1}, {0, 0, t[1] + 0.1f, 1},
      {0, 0, t[2] + 0.1f, 2},  {1, 0, t[0] - 0.5f, -1}, {1, 0, t[0] + 0.1f, 0},
      {1, 0, t[1] + 0.1f, 1},  {1, 1, t[0] - 0.5f, 0},  {0, 1, 0.0f, 0},
  };
  // With the body at the origin and the camera on the x axis, c.d is the distance itself. Type and
  // kind are set anew each round, so no case depends on the one before.
  for (const Case& c : cases) {
    car->type = c.type;
    car->kind = c.kind;
    car->body.position = {0, 0, 0};
    const r3dV camera = {c.d, 0, 0};
    EXPECT_EQ(carChooseLOD(&camera, car), c.lod) << "type " << c.type << " kind " << c.kind << " at " << c.d;
  }
}

TEST_F(SceneTest, TheCarLevelIsTheSmallestOverTheCameras) {
  scnINSTANCE* object = makeCar();
  ASSERT_NE(object, nullptr);
  carCAR_DATA* car = carOf(object);
  // Type 1 is needed because it uses level 0 just past the first distance; type 0 would still be
  // at -1 there.
  car->type = 1;
  const float* t = carGetRenderParams()->lodDist;
  gmCAMERA* far = gmCameraCreate(0, 0, 64, 64, 0);
  gmCAMERA* near = gmCameraCreate(0, 0, 64, 64, 1);
  ASSERT_TRUE(far && near);
  // Beside the car wherever the start's settle left it.
  const r3dV at = car->body.position;
  // Elements 12 to 14 of the matrix are the camera's position. Sharing the car's y and z makes the
  // x offset the whole distance.
  for (gmCAMERA* c : {far, near}) {
    c->camera.matrix.m[13] = at.y;
    c->camera.matrix.m[14] = at.z;
  }
  far->camera.matrix.m[12] = at.x + t[2] + 1.0f;
  near->camera.matrix.m[12] = at.x + t[0] + 0.1f;
  // Each message stores the level for its camera, then lowers the car's level if the new one is
  // smaller: 2 for the far camera, then min(2, 0) = 0 once the near one has reported.
  gmpSend(object->address, GMP_AFTER_CAMERA_CHANGE, far, nullptr);
  EXPECT_EQ(car->lod, 2);
  gmpSend(object->address, GMP_AFTER_CAMERA_CHANGE, near, nullptr);
  EXPECT_EQ(car->lod, 0);
  EXPECT_EQ(car->lodPerCamera[0], 2);
  EXPECT_EQ(car->lodPerCamera[1], 0);
  // Camera 0 drops the smallest level found so far, even though camera 1 had 0. It therefore has
  // to report first in a round, or the levels of cameras before it are lost.
  gmpSend(object->address, GMP_AFTER_CAMERA_CHANGE, far,
          nullptr);  // camera 0 starts over
  EXPECT_EQ(car->lod, 2);
  EXPECT_EQ(gmCameraDestroy(near), 1);
  EXPECT_EQ(gmCameraDestroy(far), 1);
}

TEST(CarControls, ActionStatesBecomeControlFlags) {
  struct Case {
    int32_t state, flags;
  };
  // The four state bits map to four flags, and state 15 giving 15 shows that together they fill
  // exactly the low four bits.
  const Case cases[] = {{0, 0},
                        {1, carCTLF_HELD},
                        {1 | 2, carCTLF_HELD | carCTLF_ANALOG},
                        {4, carCTLF_SOURCE_B},
                        {8, carCTLF_SOURCE_A},
                        {15, 15}};
  for (const Case& c : cases) {
    // The value passes through unchanged whatever the state is, even when no bit is set.
    const carCONTROL control = carControlFromAction(c.state, 0.25f);
    EXPECT_EQ(control.flags, c.flags) << c.state;
    EXPECT_FLOAT_EQ(control.value, 0.25f);
  }
}

TEST_F(SceneTest, RaceMessagesSetTheRaceStateAndShortcuts) {
  scnINSTANCE* object = makeCar();
  ASSERT_NE(object, nullptr);
  carCAR_DATA* car = carOf(object);
  carSETUP setup = {};
  // The race state is kept in the set-up the car points to, not in the car record, so the car
  // needs one before the race messages arrive.
  car->setup = &setup;
  EXPECT_EQ(gmpSend(object->address, GM_RACE_START, 0, nullptr), 1);
  EXPECT_EQ(setup.raceState, 1);
  // A distance other than 0, so that the restart's reset can be seen.
  car->distance = 12.0f;
  EXPECT_EQ(gmpSend(object->address, GM_RACE_RESTART, 0, nullptr), 1);
  EXPECT_EQ(setup.raceState, 0);
  EXPECT_EQ(car->distance, 0.0f);
  EXPECT_EQ(car->boost.energy, carGetBoostRating(object));
  EXPECT_EQ(gmpSend(object->address, GM_MSG_HIDE_OBJECT, 0, nullptr), 1);
  EXPECT_NE(object->flags & SCNF_DISABLED, 0u);
  EXPECT_EQ(gmpSend(object->address, GM_MSG_SHOW_OBJECT, 0, nullptr), 1);
  EXPECT_EQ(object->flags & SCNF_DISABLED, 0u);
  // Not local player 0's car: a shortcut changes nothing.
  EXPECT_EQ(gmpSend(object->address, GM_FOG_ENTER, 0, nullptr), 1);
  for (int32_t lap : car->shortcut) EXPECT_EQ(lap, 0);
  // An unknown message answers 0, whereas a known one answers 1 even when it changes nothing, as
  // the shortcut above.
  EXPECT_EQ(gmpSend(object->address, 9999, 0, nullptr), 0);
}

TEST_F(SceneTest, TheCarDummyRemembersThePlayer) {
  scnINSTANCE* player = makeCar();
  ASSERT_NE(player, nullptr);
  // The name must be in place before GMP_INIT, since that is when the dummy picks its player;
  // until then carDummyPlayer gives null.
  std::snprintf(player->name, sizeof player->name, "Player");
  scnINSTANCE* holder = scnCreateInstProto(scene, player->proto, nullptr);
  ASSERT_NE(holder, nullptr);
  holder->classId = CAR_DUMMY_CLASS_ID;
  // The holder's pointer travels as the integer instance parameter, which ties messages sent to
  // this address to that scene object.
  gmpADDRESS* a = gmpCreateAddressParam(CAR_DUMMY_CLASS_ID, 0, GMPA_INSTANCE, carDummyProc,
                                        reinterpret_cast<vekPtrInt>(holder), 0, 80);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(carDummyPlayer(holder), nullptr);
  EXPECT_EQ(gmpSend(a, GMP_INIT, 0, nullptr), 1);
  EXPECT_EQ(carDummyPlayer(holder), player);
  for (uint32_t m :
       std::initializer_list<uint32_t>{GMP_TIMER, GMP_SET_FOCUS, GMP_KILL_FOCUS, 102u, 140u, GMP_RENDER, GMP_TERM})
    EXPECT_EQ(gmpSend(a, m, 0, nullptr), 1) << m;
  EXPECT_EQ(gmpSend(a, 9999, 0, nullptr), 0);
  for (uint32_t m :
       std::initializer_list<uint32_t>{GMP_TIMER_CLASS, GMP_INIT_APP, GMP_TERM_APP, GMP_INIT_MAP, GMP_TERM_MAP})
    EXPECT_EQ(carDummyProc(m, nullptr, 0, 0, nullptr), 1);
  EXPECT_EQ(carDummyProc(GMP_TIMER, nullptr, 0, 0, nullptr), 0);
  // No GMP_DESTROY is sent by hand here: destroying the address is enough to clear the holder's
  // classData.
  gmpDestroyAddress(CAR_DUMMY_CLASS_ID, 0);
  EXPECT_EQ(holder->classData, nullptr);
}

}  // namespace

// The demo car asks for the deformation lattice: made at its start, giving
// the body's vertices back where they were, gone with the car.
TEST_F(SceneTest, TheDemoCarFollowsItsLatticeWithoutChangingShape) {
  scnINSTANCE* object = makeCar(0);
  ASSERT_NE(object, nullptr);
  carCAR_DATA* car = carOf(object);
  ASSERT_EQ(gmpSend(object->address, GMP_INIT, 0, nullptr), 1);
  EXPECT_EQ(car->latticeMark, 1);
  ASSERT_NE(ffdGetLattice(object), nullptr);
  objINSTANCE* body = object->tree;
  ASSERT_GT(body->vertexCount, 0);
  // A copy, not a pointer: the update writes into the body's own vertex array, and comparing that
  // with itself would prove nothing.
  const std::vector<r3dV> before(body->vertices, body->vertices + body->vertexCount);
  carUpdateLattice(car);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(body->vertices[i].x, before[i].x, 1e-5f) << i;
    EXPECT_NEAR(body->vertices[i].y, before[i].y, 1e-5f) << i;
    EXPECT_NEAR(body->vertices[i].z, before[i].z, 1e-5f) << i;
  }
  gmpSend(object->address, GMP_TERM, 0, nullptr);
  gmpSend(object->address, GMP_DESTROY, 0, nullptr);
  // The lattice is looked up by the object, which outlives GMP_DESTROY in the scene, so the
  // pointer can still be used for this question.
  EXPECT_EQ(ffdGetLattice(object), nullptr);
}
