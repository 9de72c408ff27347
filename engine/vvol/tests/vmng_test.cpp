// The trigger-volume manager: enter and leave messages as a player's car or
// a camera crosses a volume, kinds bound by prefix, address bindings that end
// with their address, the volume searches and the nearest point.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/messages/scripts/scrp.h"
#include "engine/mod2/mod2.h"
#include "engine/vvol/tests/vvol_fixture.h"
#include "testing/level.h"
#include "testing/maprecord.h"

namespace {

using vvoltest::g_game;
using vvoltest::placeCamera;

constexpr uint32_t kFogClass = 'FOGZ';
constexpr uint32_t kDoorClass = 'DOOR';

struct Received {
  uint32_t classId;
  int32_t number;
  uint32_t message;
  vekPtrInt param;
  gmpADDRESS* sender;
};
std::vector<Received> g_received;

int32_t receiver(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt, gmpADDRESS* self) {
  if (message == GM_FOG_ENTER || message == GM_FOG_LEAVE)
    g_received.push_back({self->classId, static_cast<int32_t>(self->number), message, param, sender});
  return 1;
}

class Triggers : public vvoltest::VolumeTest {
 protected:
  void SetUp() override {
    VolumeTest::SetUp();
    g_received.clear();
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.parts = Parts::kScripts | Parts::kMessages, .messages = {64, 16, 16, 256, 0}}))
        << framework.failure();
    self = gmpCreateAddress(VMNG_CLASS, 0, 0, vmngProc, 0, 0);
    ASSERT_NE(self, nullptr);
    for (uint32_t id : {kFogClass, kDoorClass})
      for (int32_t n : {0, 1}) ASSERT_NE(gmpCreateAddress(id, n, 0, receiver, 0, 0), nullptr);
    g_game.player = drovak::testing::addBall(scene, {-50, 0, 0});
    ASSERT_NE(g_game.player, nullptr);
    g_game.cameraCount = 1;
    placeCamera(0, {-50, 0, 0});
  }
  void TearDown() override {
    gmpSend(self, GMP_TERM_MAP, 0, nullptr);
    framework.stop(drovak::testing::Parts::kMessages | drovak::testing::Parts::kScripts);
    VolumeTest::TearDown();
  }
  // GMP_INIT_MAP as the loader sends it, for a map file whose tree is `root`.
  int32_t initMap() {
    const gmMAPRECORD map = drovak::testing::mapRecord(root, nullptr);
    return gmpSend(self, GMP_INIT_MAP, &map, nullptr);
  }
  void frame() { ASSERT_EQ(gmpSend(self, GMP_TIMER, 0, nullptr), 1); }
  void movePlayer(const r3dV& p) { scnSetPos(g_game.player, p.x, p.y, p.z, R3D_SET); }

  // Two fog boxes (the first with a script) and a door box, side by side on x.
  void threeVolumes() {
    modOBJECT* fog = boxVolume(root, "FogBank", {0, -5, -5}, {10, 5, 5});
    modOBJECT* scri = modCreate(MOD_SCRIPT);
    const char text[] = "Section Keys \"Fog\"\n  Density = 3\nEnd\n";
    reinterpret_cast<modSCRIPT*>(scri)->length = sizeof text - 1;
    reinterpret_cast<modSCRIPT*>(scri)->text = vekStrDup(text);
    modAttach(scri, fog);
    boxVolume(root, "fogLow", {20, -5, -5}, {30, 5, 5});
    boxVolume(root, "DoorWest", {40, -5, -5}, {50, 5, 5});
  }

  gmpADDRESS* self = nullptr;
};

TEST_F(Triggers, PlayerCrossingAVolumeSendsEnterOnceAndLeaveOnce) {
  threeVolumes();
  ASSERT_EQ(initMap(), 1);
  ASSERT_EQ(vmngGetVolumeCount(), 3);
  ASSERT_NE(vmngGetScript(0), nullptr);
  int32_t density = 0;
  EXPECT_EQ(scrpGetInt(vmngGetScript(0), "Fog", "Density", &density), 1);
  EXPECT_EQ(density, 3);
  ASSERT_EQ(vmngRegisterKind("FOG", kFogClass, 1, VMNG_TARGET_PLAYER), 1);

  struct Step {
    float x;
    std::vector<uint32_t> messages;
  } steps[] = {
      {-50, {}},
      {5, {GM_FOG_ENTER}},
      {6, {}},  // standing inside sends nothing more
      {15, {GM_FOG_LEAVE}},
      {25, {GM_FOG_ENTER}},
      {45, {GM_FOG_LEAVE}},  // the door volume is unbound
  };
  for (const Step& s : steps) {
    g_received.clear();
    movePlayer({s.x, 0, 0});
    frame();
    std::vector<uint32_t> got;
    for (const Received& r : g_received) {
      got.push_back(r.message);
      EXPECT_EQ(r.classId, kFogClass);
      EXPECT_EQ(r.number, 1);
      EXPECT_EQ(r.sender, self);
    }
    EXPECT_EQ(got, s.messages) << s.x;
  }
  // The parameter is the volume's script.
  g_received.clear();
  movePlayer({5, 0, 0});
  frame();
  ASSERT_EQ(g_received.size(), 1u);
  EXPECT_EQ(g_received[0].param, reinterpret_cast<vekPtrInt>(vmngGetScript(0)));
}

TEST_F(Triggers, KindsBindByPrefixAndTheLastRegisteredWins) {
  threeVolumes();
  ASSERT_EQ(vmngRegisterKind("fog", kFogClass, 0, VMNG_TARGET_CAMERA), 1);
  ASSERT_EQ(vmngRegisterKind("FOGB", kFogClass, 1, VMNG_TARGET_CAMERA), 1);
  EXPECT_EQ(vmngRegisterKind("FogB", kDoorClass, 0, VMNG_TARGET_CAMERA), 0);  // registered already
  ASSERT_EQ(initMap(), 1);  // binds with the kinds registered before the map
  for (float x : {5.0f, 25.0f, 45.0f}) {
    placeCamera(0, {x, 0, 0});
    frame();
  }
  // "FogBank" took the later, longer prefix; "fogLow" the short one.
  ASSERT_EQ(g_received.size(), 4u);
  const int32_t numbers[] = {1, 1, 0, 0};
  const uint32_t messages[] = {GM_FOG_ENTER, GM_FOG_LEAVE, GM_FOG_ENTER, GM_FOG_LEAVE};
  for (size_t i = 0; i < 4; i++) {
    EXPECT_EQ(g_received[i].number, numbers[i]) << i;
    EXPECT_EQ(g_received[i].message, messages[i]) << i;
  }
  // Kinds outlive the map; the address's creation empties them.
  ASSERT_EQ(gmpSend(self, GMP_TERM_MAP, 0, nullptr), 1);
  EXPECT_EQ(vmngGetVolumeCount(), 0);
  EXPECT_EQ(vmngRegisterKind("fog", kFogClass, 0, VMNG_TARGET_CAMERA), 0);
  EXPECT_EQ(gmpSend(self, GMP_CREATE, 0, nullptr), 1);
  EXPECT_EQ(vmngRegisterKind("fog", kFogClass, 0, VMNG_TARGET_CAMERA), 1);
  gmpSend(self, GMP_CREATE, 0, nullptr);
  for (int32_t i = 0; i < VMNG_MAX_KINDS; i++)
    ASSERT_EQ(vmngRegisterKind(("k" + std::to_string(i)).c_str(), kFogClass, 0, 20), 1);
  EXPECT_EQ(vmngRegisterKind("one-too-many", kFogClass, 0, 20), 0);
  gmpSend(self, GMP_CREATE, 0, nullptr);
}

TEST_F(Triggers, AnAddressBindingEndsWhenItsAddressGoes) {
  threeVolumes();
  ASSERT_EQ(initMap(), 1);
  gmpADDRESS* door = gmpFindAddress(kDoorClass, 1);
  EXPECT_EQ(vmngBindVolume("nothing", door, VMNG_TARGET_PLAYER), 0);
  ASSERT_EQ(vmngBindVolume("door", door, VMNG_TARGET_PLAYER), 1);
  movePlayer({45, 0, 0});
  frame();
  ASSERT_EQ(g_received.size(), 1u);
  EXPECT_EQ(g_received[0].classId, kDoorClass);
  EXPECT_EQ(g_received[0].message, GM_FOG_ENTER);
  // The address reports that it is gone; the volume sends nothing more.
  ASSERT_EQ(gmpSend(self, GM_INSTANCE_GONE, 0, door), 1);
  movePlayer({-50, 0, 0});
  frame();
  movePlayer({45, 0, 0});
  frame();
  EXPECT_EQ(g_received.size(), 1u);
  // Watched points that do not exist, and the callback target, never fire.
  for (int32_t target : {VMNG_TARGET_CALLBACK, VMNG_TARGET_PLAYER + 1, VMNG_TARGET_CAMERA + 1, 5}) {
    ASSERT_EQ(vmngBindVolume("door", door, target), 1);
    frame();
  }
  EXPECT_EQ(g_received.size(), 1u);
}

TEST_F(Triggers, TheHundredAndFirstVolumeFailsTheMap) {
  for (int32_t i = 0; i <= VMNG_MAX_VOLUMES; i++)
    boxVolume(root, ("v" + std::to_string(i)).c_str(), {0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(initMap(), 0);
  EXPECT_EQ(vmngGetVolumeCount(), VMNG_MAX_VOLUMES);
}

TEST_F(Triggers, SearchesAndTheNearestPoint) {
  threeVolumes();
  modOBJECT* ball = modCreate(MOD_VOLUME);
  modSetName(ball, "FogBall");
  reinterpret_cast<modVOLUME*>(ball)->type = MOD_VOL_SPHERE;
  reinterpret_cast<modVOLUME*>(ball)->sphere = {{0, 100, 0}, 2};
  modAttach(ball, root);
  ASSERT_EQ(initMap(), 1);

  modOBJECT* list[4] = {};
  EXPECT_EQ(vmngFindVolumes("FOG", 4, list), 3);
  EXPECT_STREQ(list[0]->name, "FogBank");
  EXPECT_STREQ(list[2]->name, "FogBall");
  EXPECT_EQ(vmngFindVolumes("fog", 1, list), 1);
  EXPECT_EQ(vmngFindVolumes("FOG", 4, list), 3);

  const r3dV inLow{25, 0, 0};
  EXPECT_EQ(vmngFindPointVolume(&inLow, 3, list), 1);
  const r3dV nowhere{15, 50, 0};
  EXPECT_EQ(vmngFindPointVolume(&nowhere, 3, list), -1);

  struct Case {
    r3dV point;
    r3dV nearest;
  } cases[] = {
      {{25, 0, 0}, {25, 0, 0}},    // inside: the point itself
      {{12, 0, 0}, {10, 0, 0}},    // the bank's face
      {{18, 1, 2}, {20, 1, 2}},    // the low bank's face
      {{0, 110, 0}, {0, 102, 0}},  // the ball's top
  };
  for (const Case& c : cases) {
    r3dV out{1, 1, 1};
    ASSERT_EQ(vmngClosestPoint(&c.point, 3, list, &out), 1);
    EXPECT_NEAR(out.x, c.nearest.x, 1e-4f);
    EXPECT_NEAR(out.y, c.nearest.y, 1e-4f);
    EXPECT_NEAR(out.z, c.nearest.z, 1e-4f);
  }
  // No volume: (0, 0, 0) and 0.
  r3dV out{1, 1, 1};
  EXPECT_EQ(vmngClosestPoint(&inLow, 0, list, &out), 0);
  EXPECT_EQ(out.x, 0.0f);
}

}  // namespace
