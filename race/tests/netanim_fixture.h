// The replication's test rig, shared by the machinery's tests and the
// classes' codec tests: a recording fake of the network table with a host
// and two clients, the message framework, byte writers as a reader works
// the bytes out, and a class of the test's own whose objects are set up as
// the game's post-processor does in a network race (namespace netanim_rig).
#pragma once

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/level/gm_level.h"
#include "race/race_net.h"
#include "testing/framework.h"
#include "testing/gnetfake.h"

namespace netanim_rig {

using Bytes = std::vector<uint8_t>;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kTestClass = 'TEST';
constexpr float kDt = 0.1f;

inline int g_host, g_client, g_other;  // the session's players, by their handles

inline Bytes f32(float f) {
  uint32_t v = 0;
  std::memcpy(&v, &f, sizeof v);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
inline Bytes i32(int32_t i) {
  const auto v = static_cast<uint32_t>(i);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// A value's code in 16 bits over -range..range, as a reader works it out.
inline Bytes code16(float value, float range) {
  const auto c = static_cast<uint32_t>(std::lround((value + range) / (2.0f * range) * 65535.0f));
  return {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)};
}

// ---- a class of the test's own ----
// Its payload: a 16-bit value; its kept state: that value as an int32. The
// value 0xFFFF does not fit the object.

struct TestObject {
  scnINSTANCE object{};
  netANIMSTATE net{};
  uint16_t value = 0;
  std::vector<std::pair<int32_t, float>> between;  // (index, step)
  std::vector<float> after;
};
inline std::vector<TestObject*> g_objects;

inline TestObject* testOf(scnINSTANCE* object) {
  for (TestObject* t : g_objects)
    if (&t->object == object) return t;
  return nullptr;
}

inline netANIMSTATE* testState(scnINSTANCE* object) {
  TestObject* t = testOf(object);
  return t ? &t->net : nullptr;
}
inline int32_t testEncode(scnINSTANCE* object, uint8_t* out, int32_t room) {
  TestObject* t = testOf(object);
  if (!t || room < 2) return 0;
  out[0] = static_cast<uint8_t>(t->value);
  out[1] = static_cast<uint8_t>(t->value >> 8);
  return 2;
}
inline int32_t testDecode(scnINSTANCE*, const uint8_t* payload, uint8_t* state) {
  const int32_t v = payload[0] | payload[1] << 8;
  if (v == 0xFFFF) return 0;
  std::memcpy(state, &v, sizeof v);
  return 1;
}
inline void testBetween(scnINSTANCE* object, netANIMSTATE*, int32_t index, float step) {
  if (TestObject* t = testOf(object)) t->between.emplace_back(index, step);
}
inline void testAfter(scnINSTANCE* object, netANIMSTATE*, float step) {
  if (TestObject* t = testOf(object)) t->after.push_back(step);
}

inline const netANIMCODEC kTestCodec = {kTestClass, {-1, 2, 5, 10, 20}, 2,          4,           0,        0.0f,
                                        testState,  testEncode,         testDecode, testBetween, testAfter};
// The same class played back four snapshots behind, as characters are.
constexpr int32_t kDeepDepth = 4;
inline const netANIMCODEC kDeepCodec = {kTestClass, {-1, 2, 5, 10, 20}, 2,          4,           kDeepDepth, 0.0f,
                                        testState,  testEncode,         testDecode, testBetween, testAfter};

inline int32_t objectProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

class NetAnim : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(messages.start({.parts = drovak::testing::Parts::kMessages, .messages = {32, 8, 8, 16, 0}}))
        << messages.failure();
    net.SeatHostAndTwoPlayers(&g_host, &g_client, &g_other);
    ASSERT_TRUE(net.install());
    ASSERT_EQ(netAnimSetClass(&kTestCodec), 1);
    savedStep = gmpElapsedTime;
    gmpElapsedTime = kDt;
    gmSetGameMode(GM_MODE_NET_SERVER);
  }
  void TearDown() override {
    for (TestObject* t : g_objects) netAnimFree(&t->net);
    g_objects.clear();
    objects.clear();
    netAnimClearClass(kTestClass);
    gmpElapsedTime = savedStep;
    net.uninstall();
    messages.stop();
    gmSetGameMode(GM_MODE_DIRECT);
  }
  // An object of the test class with an address, set up as the game's
  // post-processor does in a network race.
  TestObject& make(int32_t number = 0) {
    objects.push_back(std::make_unique<TestObject>());
    TestObject& t = *objects.back();
    t.object.magic = SCN_INST_MAGIC;
    t.object.classId = kTestClass;
    t.object.number = number;
    t.object.address =
        gmpCreateAddress(kTestClass, number, GMPA_INSTANCE, objectProc, reinterpret_cast<vekPtrInt>(&t.object), 0);
    g_objects.push_back(&t);
    netANIMDESC desc{};
    netAnimGetDesc(&t.object, &desc);
    EXPECT_EQ(netAnimGetState(&t.object), &t.net);
    EXPECT_EQ(netAnimInit(&t.object, &t.net, &desc), 1);
    netAnimProc(GMP_INIT, 0, &t.object, &t.net);
    return t;
  }
  static void timer(TestObject& t) { netAnimProc(GMP_TIMER, 0, &t.object, &t.net); }
  static void receive(TestObject& t, const Bytes& bytes, const void* from = &g_host) {
    const gmSERVERITEM item{static_cast<int32_t>(bytes.size()), bytes.data(), from};
    netAnimProc(GM_SERVER_PACKET, GM_SERVER_PACKET.param(&item), &t.object, &t.net);
  }
  static Bytes snapshot(float clock, uint8_t flags, uint16_t value) {
    return cat({f32(clock), {flags, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}});
  }

  drovak::testing::Framework messages;
  drovak::testing::GnetFake net;
  std::vector<std::unique_ptr<TestObject>> objects;
  float savedStep = 0.0f;
};

}  // namespace netanim_rig
