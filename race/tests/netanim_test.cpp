// The replication of world objects through a recording fake of the network
// table: a test class's descriptor by bandwidth level, the host's snapshots
// (a resting object's once, guaranteed), a client's ring fed only by the
// host's snapshots of the exact size, played back between and after them
// with the lag limits; the characters', stones' and contacts' codecs as
// bytes at the quantisers' limits; the characters' mix and the stones'
// correction; the contacts a client sends and the host takes.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "cars/car.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "math/r3d.h"
#include "race/race_local.h"
#include "services/net/net.h"
#include "testing/framework.h"
#include "testing/gnetfake.h"

namespace {

using Bytes = std::vector<uint8_t>;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kTestClass = 'TEST';
constexpr float kDt = 0.1f;

int g_host, g_client, g_other;  // the session's players, by their handles

Bytes f32(float f) {
  uint32_t v = 0;
  std::memcpy(&v, &f, sizeof v);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
Bytes i32(int32_t i) {
  const auto v = static_cast<uint32_t>(i);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// A value's code in 16 bits over -range..range, as a reader works it out.
Bytes code16(float value, float range) {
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
std::vector<TestObject*> g_objects;

TestObject* testOf(scnINSTANCE* object) {
  for (TestObject* t : g_objects)
    if (&t->object == object) return t;
  return nullptr;
}

netANIMSTATE* testState(scnINSTANCE* object) {
  TestObject* t = testOf(object);
  return t ? &t->net : nullptr;
}
int32_t testEncode(scnINSTANCE* object, uint8_t* out, int32_t room) {
  TestObject* t = testOf(object);
  if (!t || room < 2) return 0;
  out[0] = static_cast<uint8_t>(t->value);
  out[1] = static_cast<uint8_t>(t->value >> 8);
  return 2;
}
int32_t testDecode(scnINSTANCE*, const uint8_t* payload, uint8_t* state) {
  const int32_t v = payload[0] | payload[1] << 8;
  if (v == 0xFFFF) return 0;
  std::memcpy(state, &v, sizeof v);
  return 1;
}
void testBetween(scnINSTANCE* object, netANIMSTATE*, int32_t index, float step) {
  if (TestObject* t = testOf(object)) t->between.emplace_back(index, step);
}
void testAfter(scnINSTANCE* object, netANIMSTATE*, float step) {
  if (TestObject* t = testOf(object)) t->after.push_back(step);
}

const netANIMCODEC kTestCodec = {kTestClass, {-1, 2, 5, 10, 20}, 2,          4,           0,        0.0f,
                                 testState,  testEncode,         testDecode, testBetween, testAfter};
// The same class played back four snapshots behind, as characters are.
const netANIMCODEC kDeepCodec = {kTestClass, {-1, 2, 5, 10, 20}, 2,          4,           NET_CHAR_DEPTH, 0.0f,
                                 testState,  testEncode,         testDecode, testBetween, testAfter};

int32_t objectProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

class NetAnim : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(messages.start({.parts = drovak::testing::Parts::kMessages, .messages = {32, 8, 8, 16, 0}}))
        << messages.failure();
    net.host = &g_host;
    net.bpsLevel = 2;
    gmRaceNet_PLAYER client{};
    client.player = &g_client;
    client.addrNum = 2;
    gmRaceNet_PLAYER other{};
    other.player = &g_other;
    other.addrNum = 3;
    net.players = {client, other};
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

// ---- the classes and their descriptions ----

TEST_F(NetAnim, DescriptionAndStateByBandwidthLevel) {
  TestObject& t = make();
  netANIMDESC desc{};
  netAnimGetDesc(&t.object, &desc);
  EXPECT_EQ(desc.itemSize, NET_SNAP_HEADER + 4);
  EXPECT_EQ(desc.receivedSize, NET_SNAP_HEADER + 2);
  EXPECT_EQ(desc.codec, &kTestCodec);
  const int32_t rates[] = {-1, 2, 5, 10, 20};
  for (int32_t level = 0; level < NET_ANIM_LEVELS; ++level) {
    net.bpsLevel = level;
    EXPECT_EQ(netAnimGetSendRate(&t.object), rates[level]) << level;
    // At level 0 the class is not replicated: no state, neither host nor client.
    EXPECT_EQ(netAnimGetState(&t.object), level == 0 ? nullptr : &t.net) << level;
    EXPECT_EQ(netAnimIsServer(&t.object), level == 0 ? 0 : 1) << level;
    EXPECT_EQ(netAnimIsClient(&t.object), 0);
  }
  net.bpsLevel = 9;  // the nearest level
  EXPECT_EQ(netAnimGetSendRate(&t.object), 20);
  // Another class or no object: nothing.
  scnINSTANCE other{};
  other.magic = SCN_INST_MAGIC;
  other.classId = 'NONE';
  EXPECT_EQ(netAnimGetState(&other), nullptr);
  EXPECT_EQ(netAnimGetSendRate(&other), -1);
  EXPECT_EQ(netAnimGetState(nullptr), nullptr);
  // A description of other sizes than its codec's is refused.
  netANIMSTATE state{};
  netANIMDESC wrong = desc;
  wrong.receivedSize += 1;
  EXPECT_EQ(netAnimInit(&t.object, &state, &wrong), 0);
  EXPECT_EQ(netAnimIsActive(&state), 0);
  // Codecs that cannot be kept.
  netANIMCODEC bad = kTestCodec;
  bad.classId = 'BAD1';
  bad.payloadSize = NET_SNAP_MAX;  // no room for the header
  EXPECT_EQ(netAnimSetClass(&bad), 0);
  bad = kTestCodec;
  bad.classId = 'BAD2';
  bad.decode = nullptr;  // kept as it came, yet of another size
  EXPECT_EQ(netAnimSetClass(&bad), 0);
  bad = kTestCodec;
  bad.classId = 'BAD3';
  bad.between = nullptr;
  EXPECT_EQ(netAnimSetClass(&bad), 0);
  EXPECT_EQ(netAnimGetClass('BAD1'), nullptr);
}

// ---- the host ----

TEST_F(NetAnim, HostSendsSnapshotsAndARestingObjectsOnce) {
  TestObject& t = make();
  ASSERT_EQ(net.registered.size(), 1u);
  EXPECT_EQ(net.registered[0].address, t.object.address);
  EXPECT_EQ(net.registered[0].rate, 5);
  // Set up resting: one guaranteed snapshot, then none while it rests.
  t.value = 0x1234;
  timer(t);
  timer(t);
  ASSERT_EQ(net.items.size(), 1u);
  EXPECT_EQ(net.items[0].guaranteed, 1);
  // The clock 0.1 (0x3DCCCCCD), flags 1, the payload little-endian.
  EXPECT_EQ(net.items[0].data, (Bytes{0xCD, 0xCC, 0xCC, 0x3D, 0x01, 0x34, 0x12}));
  EXPECT_EQ(net.items[0].data, snapshot(0.1f, NET_SNAP_IDLE, 0x1234));
  // Moving: a snapshot each frame, not guaranteed, on the object's clock.
  netAnimSetIdle(&t.net, 0);
  t.value = 7;
  timer(t);
  timer(t);
  ASSERT_EQ(net.items.size(), 3u);
  EXPECT_EQ(net.items[2].guaranteed, 0);
  EXPECT_EQ(net.items[2].data, snapshot(0.1f + kDt + kDt, 0, 7));
  // Resting again: once more, guaranteed.
  netAnimSetIdle(&t.net, 1);
  timer(t);
  timer(t);
  timer(t);
  ASSERT_EQ(net.items.size(), 4u);
  EXPECT_EQ(net.items[3].guaranteed, 1);
  EXPECT_EQ(net.items[3].data[4], NET_SNAP_IDLE);
  // The rate changes only when it is another.
  netAnimSetSendRate(&t.object, &t.net, 5);
  netAnimSetSendRate(&t.object, &t.net, 8);
  netAnimSetSendRate(&t.object, &t.net, 8);
  ASSERT_EQ(net.rateChanges.size(), 1u);
  EXPECT_EQ(net.rateChanges[0].rate, 8);
  // The host takes no snapshot; the framework's idle stops it.
  receive(t, snapshot(5.0f, 0, 1));
  EXPECT_EQ(t.net.ring.count, 0);
  netAnimSetIdle(&t.net, 0);
  gmpSetGMPIdle();
  timer(t);
  gmpClearGMPIdle();
  EXPECT_EQ(net.items.size(), 4u);
  // Ended: inactive, nothing more.
  netAnimProc(GMP_TERM, 0, &t.object, &t.net);
  EXPECT_EQ(netAnimIsActive(&t.net), 0);
  timer(t);
  EXPECT_EQ(net.items.size(), 4u);
}

// ---- a client ----

TEST_F(NetAnim, ClientTakesOnlyTheHostsSnapshotsOfTheExactSize) {
  gmSetGameMode(GM_MODE_NET_CLIENT);
  TestObject& t = make();
  EXPECT_EQ(netAnimIsIdle(&t.net), 1);  // nothing came yet
  receive(t, snapshot(1.0f, 0, 10));
  ASSERT_EQ(t.net.ring.count, 1);
  EXPECT_EQ(t.net.ring.newData, 1);
  int32_t kept = 0;
  std::memcpy(&kept, netSnapRingPayload(&t.net.ring, 0), sizeof kept);
  EXPECT_EQ(kept, 10);
  EXPECT_EQ(netAnimIsIdle(&t.net), 0);
  struct Case {
    const char* what;
    Bytes bytes;
    const void* from;
  };
  const Case cases[] = {
      {"from a client", snapshot(2.0f, 0, 11), &g_client},
      {"from nobody", snapshot(2.0f, 0, 11), nullptr},
      {"a byte short", Bytes(6, 0x01), &g_host},
      {"a byte long", cat({snapshot(2.0f, 0, 11), {0}}), &g_host},
      {"empty", {}, &g_host},
      {"a clock that is no number", snapshot(kNaN, 0, 11), &g_host},
      {"an endless clock", snapshot(kInf, 0, 11), &g_host},
      {"a flag not in use", snapshot(2.0f, 0x02, 11), &g_host},
      {"a state the object does not have", snapshot(2.0f, 0, 0xFFFF), &g_host},
      {"stale", snapshot(0.5f, 0, 11), &g_host},
  };
  for (const Case& c : cases) {
    receive(t, c.bytes, c.from);
    EXPECT_EQ(t.net.ring.count, 1) << c.what;
  }
  receive(t, snapshot(2.0f, 0, 12));
  EXPECT_EQ(t.net.ring.count, 2);
}

TEST_F(NetAnim, ClientPlaysBackBetweenAndAfterTheSnapshots) {
  gmSetGameMode(GM_MODE_NET_CLIENT);
  TestObject& t = make();
  receive(t, snapshot(1.0f, 0, 1));
  receive(t, snapshot(2.0f, 0, 2));
  t.net.ring.clock = 1.45f;
  timer(t);  // within 10 % of dt of the target 2.0: on its way
  ASSERT_EQ(t.between.size(), 1u);
  EXPECT_EQ(t.between[0].first, 0);
  EXPECT_NEAR(t.between[0].second, kDt * 1.1f, 1e-5f);
  EXPECT_EQ(t.net.ring.newData, 0);
  t.net.ring.clock = 2.0f;
  timer(t);  // past the newest
  ASSERT_EQ(t.after.size(), 1u);
  // A resting snapshot empties the ring: the object is out of play and
  // nothing is played back until it moves again.
  receive(t, snapshot(2.5f, NET_SNAP_IDLE, 3));
  EXPECT_EQ(t.net.ring.count, 1);
  EXPECT_EQ(netAnimIsIdle(&t.net), 1);
  timer(t);
  EXPECT_EQ(t.between.size(), 1u);
  EXPECT_EQ(t.after.size(), 1u);
  receive(t, snapshot(2.6f, 0, 4));
  EXPECT_EQ(netAnimIsIdle(&t.net), 0);
  timer(t);
  EXPECT_EQ(t.between.size() + t.after.size(), 3u);
}

// A character's ring is played back four snapshots behind the newest: a
// clock 0.6 s behind that target jumps to it, 0.6 s ahead holds still.
TEST_F(NetAnim, ClientJumpsWhenFarBehindAndHoldsWhenAhead) {
  netAnimClearClass(kTestClass);
  ASSERT_EQ(netAnimSetClass(&kDeepCodec), 1);
  gmSetGameMode(GM_MODE_NET_CLIENT);
  TestObject& t = make();
  for (int32_t i = 0; i <= 8; ++i) receive(t, snapshot(1.0f + 0.5f * static_cast<float>(i), 0, 1));
  const float target = 1.0f + 0.5f * 4.0f;  // the 5th of 9: four behind the newest
  t.net.ring.clock = target - 0.6f - kDt;
  timer(t);
  ASSERT_EQ(t.between.size(), 1u);
  EXPECT_NEAR(t.net.ring.clock, target, 1e-5f);
  EXPECT_NEAR(t.between[0].second, kDt, 1e-6f);
  t.net.ring.clock = target + 0.6f;
  timer(t);
  EXPECT_NEAR(t.net.ring.clock, target + 0.6f, 1e-6f);
  ASSERT_EQ(t.between.size(), 2u);
  EXPECT_EQ(t.between[1].second, 0.0f);
}

// ---- characters ----

TEST(NetCodecs, CharacterPayloadAsBytes) {
  netCHARSTATE s{};
  s.position = {200.0f, -200.0f, 0.0f};
  s.orientation[0] = 1.0f;  // the identity
  s.seq = 3;
  s.seqTime = 5.0f;
  uint8_t out[NET_CHAR_PAYLOAD];
  netCharEncode(&s, out);
  // x +200: 0xFFFF, y -200: 0, z 0: 32767.5 rounded up; the quaternion's
  // vector word (no length; the direction of nothing: yaw 0, code 512 =
  // 0x200, pitch -90, code 0) and w = 1 as (1 + 1.5) / 3 x 65535 = 54612.5
  // -> 0xD555; sequence 3; 5 s: 0xFF.
  const Bytes golden{0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x00, 0x02, 0x00, 0x00, 0x55, 0xD5, 0x03, 0xFF};
  EXPECT_EQ(Bytes(out, out + NET_CHAR_PAYLOAD), golden);
  EXPECT_EQ(Bytes(out + 4, out + 6), code16(0.0f, NET_POS_RANGE));
  netCHARSTATE back{};
  ASSERT_EQ(netCharDecode(out, NET_CHAR_PAYLOAD, 4, &back), 1);
  EXPECT_EQ(back.position.x, 200.0f);
  EXPECT_EQ(back.position.y, -200.0f);
  EXPECT_NEAR(back.position.z, 0.0f, 200.0f / 65535.0f);
  EXPECT_NEAR(back.orientation[0], 1.0f, 1e-6f);
  EXPECT_EQ(back.seq, 3);
  EXPECT_EQ(back.seqTime, 5.0f);
  // The time's 8 bits over 0..5: the ends kept, 2.5 s to 127.5 rounded up.
  const struct {
    float time;
    uint8_t code;
  } times[] = {{0.0f, 0x00}, {5.0f, 0xFF}, {2.5f, 0x80}, {7.0f, 0xFF}, {-1.0f, 0x00}};
  for (const auto& c : times) {
    s.seqTime = c.time;
    netCharEncode(&s, out);
    EXPECT_EQ(out[13], c.code) << c.time;
  }
  // No sequence, or one past what a byte names: 255, read back as none.
  for (int32_t seq : {-1, 255, 300}) {
    s.seq = seq;
    netCharEncode(&s, out);
    EXPECT_EQ(out[12], NET_SEQ_NONE) << seq;
    ASSERT_EQ(netCharDecode(out, NET_CHAR_PAYLOAD, 0, &back), 1);
    EXPECT_EQ(back.seq, -1);
  }
}

TEST(NetCodecs, CharacterPayloadsThatAreRefused) {
  netCHARSTATE s{};
  s.orientation[0] = 1.0f;
  s.seq = 2;
  uint8_t out[NET_CHAR_PAYLOAD + 1] = {};
  netCharEncode(&s, out);
  netCHARSTATE back{};
  back.seq = 77;
  EXPECT_EQ(netCharDecode(out, NET_CHAR_PAYLOAD, 2, &back), 0);  // the object has sequences 0 and 1
  EXPECT_EQ(netCharDecode(out, NET_CHAR_PAYLOAD - 1, 3, &back), 0);
  EXPECT_EQ(netCharDecode(out, NET_CHAR_PAYLOAD + 1, 3, &back), 0);
  EXPECT_EQ(netCharDecode(nullptr, NET_CHAR_PAYLOAD, 3, &back), 0);
  EXPECT_EQ(back.seq, 77);
  EXPECT_EQ(netCharDecode(out, NET_CHAR_PAYLOAD, 3, &back), 1);
  EXPECT_EQ(back.seq, 2);
}

TEST(NetCodecs, CharacterMixSlidesOrJumps) {
  netCHARSTATE a{}, b{};
  a.orientation[0] = b.orientation[0] = 1.0f;
  a.seq = 1;
  a.seqTime = 0.5f;
  b.seq = 2;
  b.seqTime = 1.5f;
  b.position = {0.6f, 0.0f, 0.0f};
  netCHARSTATE m{};
  netCharMix(&a, &b, 0.5f, &m);
  EXPECT_NEAR(m.position.x, 0.3f, 1e-6f);
  EXPECT_EQ(m.seq, 2);  // the sequence is always the newer one's
  EXPECT_EQ(m.seqTime, 1.5f);
  b.position = {0.0f, 0.0f, NET_CHAR_JUMP};  // a metre apart: the newer whole
  netCharMix(&a, &b, 0.5f, &m);
  EXPECT_EQ(m.position.z, NET_CHAR_JUMP);
}

// A character's state shown on its scene object: placement, the sequence
// started when another plays, the animation moved on by the step.
TEST(NetCodecs, CharacterShownOnItsObject) {
  scnSEQUENCE seqs[3] = {};
  for (scnSEQUENCE& q : seqs) {
    q.length = 10.0f;
    q.speed = 1.0f;
    q.mode = 2;  // wrap
    q.winEnd = 10.0f;
  }
  scnINSTANCE object{};
  object.magic = SCN_INST_MAGIC;
  object.seqCount = 3;
  object.seqs = seqs;
  object.seq = 0;
  object.placement = r3dMIdentity;
  netANIMSTATE state{};
  ASSERT_EQ(netSnapRingCreate(&state.ring, NET_SNAP_HEADER + NET_CHAR_STATE, NET_SNAP_HEADER + NET_CHAR_PAYLOAD,
                              NET_CHAR_DEPTH, 0.0f),
            1);
  netCHARSTATE s{};
  s.position = {5.0f, 1.0f, -3.0f};
  const r3dV up{0.0f, 1.0f, 0.0f};
  r3dQ q;
  r3dQFromAxisAngle(90.0f, &up, &q);
  s.orientation[0] = q.w;
  s.orientation[1] = q.x;
  s.orientation[2] = q.y;
  s.orientation[3] = q.z;
  s.seq = 2;
  s.seqTime = 1.0f;
  uint8_t item[NET_SNAP_HEADER + NET_CHAR_STATE] = {};
  const float t = 3.0f;
  std::memcpy(item, &t, sizeof t);
  std::memcpy(item + NET_SNAP_HEADER, &s, sizeof s);
  ASSERT_EQ(netSnapRingPush(&state.ring, item), 1);
  netCharAfter(&object, &state, 0.0f);  // no step: nothing shown
  EXPECT_EQ(object.seq, 0);
  netCharAfter(&object, &state, 0.25f);
  r3dV at;
  r3dMGetPos(&object.placement, &at);
  EXPECT_EQ(at.x, 5.0f);
  EXPECT_EQ(at.z, -3.0f);
  r3dQ shown;
  r3dMToPosQuat(&object.placement, nullptr, &shown);
  EXPECT_NEAR(std::fabs(shown.w * q.w + shown.x * q.x + shown.y * q.y + shown.z * q.z), 1.0f, 1e-5f);
  EXPECT_EQ(object.seq, 2);
  EXPECT_NEAR(object.time, 1.25f, 1e-5f);
  netSnapRingFree(&state.ring);
}

// ---- stones ----

TEST(NetCodecs, StonePayloadAsBytes) {
  const float state[NET_STONE_STATE] = {-200.0f, 200.0f, 0.0f, 1.0f,  0.0f, 0.0f, 0.0f,
                                        1.5f,    -2.0f,  0.0f, 0.25f, 0.0f, -8.0f};
  uint8_t out[NET_STONE_PAYLOAD];
  netStoneEncode(state, out);
  const Bytes golden = cat({{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x80},  // -200, +200, 0
                            {0x00, 0x02, 0x00, 0x00, 0x55, 0xD5},  // the identity, as a character's
                            f32(1.5f),
                            f32(-2.0f),
                            f32(0.0f),  // momentum
                            f32(0.25f),
                            f32(0.0f),
                            f32(-8.0f)});  // angular momentum
  EXPECT_EQ(Bytes(out, out + NET_STONE_PAYLOAD), golden);
  EXPECT_EQ(Bytes(out + 12, out + 16), (Bytes{0x00, 0x00, 0xC0, 0x3F}));  // 1.5 = 0x3FC00000
  float back[NET_STONE_STATE];
  ASSERT_EQ(netStoneDecode(out, NET_STONE_PAYLOAD, back), 1);
  EXPECT_EQ(back[0], -200.0f);
  EXPECT_EQ(back[1], 200.0f);
  EXPECT_NEAR(back[3], 1.0f, 1e-6f);
  for (int32_t i = 7; i < NET_STONE_STATE; ++i) EXPECT_EQ(back[i], state[i]) << i;
  // Momenta that are no numbers, and other sizes, are refused.
  uint8_t bad[NET_STONE_PAYLOAD + 1];
  std::memcpy(bad, out, NET_STONE_PAYLOAD);
  const Bytes nan = f32(kNaN);
  std::memcpy(bad + 32, nan.data(), 4);
  float untouched[NET_STONE_STATE] = {};
  untouched[0] = 9.0f;
  EXPECT_EQ(netStoneDecode(bad, NET_STONE_PAYLOAD, untouched), 0);
  EXPECT_EQ(netStoneDecode(out, NET_STONE_PAYLOAD - 1, untouched), 0);
  EXPECT_EQ(netStoneDecode(out, NET_STONE_PAYLOAD + 1, untouched), 0);
  EXPECT_EQ(untouched[0], 9.0f);
}

// A correction of 0.9 m is dropped at once; a smaller one shrinks each step
// by twice its size times dt, its position part by at least 0.1 x dt.
TEST(NetCodecs, StoneCorrectionFadesOut) {
  float c[NET_STONE_STATE] = {0.9f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 3.0f};
  netStoneDecay(c, 0.01f);
  for (float v : c) EXPECT_EQ(v, 0.0f);
  const float dt = 0.1f;
  float d[NET_STONE_STATE] = {0.3f, -0.4f, 0.01f, 0.2f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, -1.0f};
  netStoneDecay(d, dt);
  EXPECT_NEAR(d[0], 0.3f - 2.0f * 0.3f * dt, 1e-6f);
  EXPECT_NEAR(d[1], -0.4f + 2.0f * 0.4f * dt, 1e-6f);
  EXPECT_EQ(d[2], 0.0f);  // 0.01 is within 0.1 x dt: gone
  EXPECT_NEAR(d[3], 0.2f - 2.0f * 0.2f * dt, 1e-6f);
  EXPECT_NEAR(d[7], 2.0f - 2.0f * 2.0f * dt, 1e-6f);
  EXPECT_NEAR(d[10], -1.0f + 2.0f * 1.0f * dt, 1e-6f);
  float e[NET_STONE_STATE] = {0.02f, 0.0f, 0.0f, 0.02f};
  netStoneDecay(e, dt);  // 0.02 x 2 = 0.04 a second: the position at the least 0.1
  EXPECT_NEAR(e[0], 0.02f - 0.1f * dt, 1e-7f);
  EXPECT_NEAR(e[3], 0.02f - 0.04f * dt, 1e-7f);  // the orientation has no least rate
}

TEST(NetCodecs, StoneCorrectionAddedValueByValue) {
  float s[NET_STONE_STATE] = {1.0f, 2.0f, 3.0f, 1.0f, 0.0f, 0.0f, 0.0f, 4.0f};
  const float c[NET_STONE_STATE] = {0.5f, 0.0f, -1.0f, 0.25f, 0.0f, 0.0f, 0.0f, 1.0f};
  netStoneAdd(s, c, 1.0f);
  EXPECT_EQ(s[0], 1.5f);
  EXPECT_EQ(s[2], 2.0f);
  EXPECT_EQ(s[3], 1.25f);
  EXPECT_EQ(s[7], 5.0f);
  netStoneAdd(s, c, -1.0f);
  EXPECT_EQ(s[0], 1.0f);
  // An orientation that nearly vanishes becomes the identity.
  const float cancel[NET_STONE_STATE] = {0.0f, 0.0f, 0.0f, 0.995f};
  netStoneAdd(s, cancel, -1.0f);
  EXPECT_EQ(s[3], 1.0f);
  EXPECT_EQ(s[4], 0.0f);
}

TEST(NetCodecs, StoneMixIsLinearButTurnsOnTheSphere) {
  const r3dV up{0.0f, 1.0f, 0.0f};
  r3dQ q90;
  r3dQFromAxisAngle(90.0f, &up, &q90);
  const float a[NET_STONE_STATE] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  const float b[NET_STONE_STATE] = {2.0f, 0.0f, 0.0f, q90.w, q90.x, q90.y, q90.z, 4.0f};
  float m[NET_STONE_STATE];
  netStoneMix(a, b, 0.5f, m);
  EXPECT_FLOAT_EQ(m[0], 1.0f);
  EXPECT_FLOAT_EQ(m[7], 2.0f);
  r3dQ q45;
  r3dQFromAxisAngle(45.0f, &up, &q45);
  EXPECT_NEAR(m[3], q45.w, 1e-5f);
  EXPECT_NEAR(m[5], q45.y, 1e-5f);
  EXPECT_NEAR(m[3] * m[3] + m[4] * m[4] + m[5] * m[5] + m[6] * m[6], 1.0f, 1e-5f);
}

// ---- stone contacts ----

TEST(NetCodecs, StoneContactAsBytes) {
  netSTONECONTACT c{};
  c.hitter = {static_cast<int32_t>(CAR_CLASS_ID), 2};
  c.stoneClass = 'STON';
  c.stoneNumber = 7;
  c.point = {1.0f, 0.5f, -2.0f};
  c.impulse = {0.0f, 3.0f, 0.0f};
  uint8_t out[NET_STONE_CONTACT_SIZE];
  netStoneEncodeContact(&c, out);
  // '$CAR' = 0x24434152 and 'STON' = 0x53544F4E little-endian; -1.0 = 0xBF800000.
  const Bytes golden = cat({{0x52, 0x41, 0x43, 0x24},
                            i32(2),
                            {0x4E, 0x4F, 0x54, 0x53},
                            i32(7),
                            {0x00, 0x00, 0x80, 0xBF},
                            f32(1.0f),
                            f32(0.5f),
                            f32(-2.0f),
                            f32(0.0f),
                            f32(3.0f),
                            f32(0.0f)});
  EXPECT_EQ(Bytes(out, out + NET_STONE_CONTACT_SIZE), golden);
  netSTONECONTACT back{};
  ASSERT_EQ(netStoneDecodeContact(out, NET_STONE_CONTACT_SIZE, &back), 1);
  EXPECT_EQ(back.hitter.classId, static_cast<int32_t>(CAR_CLASS_ID));
  EXPECT_EQ(back.stoneNumber, 7);
  EXPECT_EQ(back.point.z, -2.0f);
  EXPECT_EQ(back.impulse.y, 3.0f);
  // None: -1, -1.
  c.hitter = {-1, -1};
  netStoneEncodeContact(&c, out);
  EXPECT_EQ(Bytes(out, out + 8), (Bytes(8, 0xFF)));
  struct Case {
    const char* what;
    size_t at;  // the float overwritten, or the size
    float value;
    int32_t size;
  };
  const Case cases[] = {
      {"a byte short", 0, 0.0f, NET_STONE_CONTACT_SIZE - 1},
      {"a byte long", 0, 0.0f, NET_STONE_CONTACT_SIZE + 1},
      {"no marker", 16, 1.0f, NET_STONE_CONTACT_SIZE},
      {"a point that is no number", 24, kNaN, NET_STONE_CONTACT_SIZE},
      {"an endless impulse", 40, -kInf, NET_STONE_CONTACT_SIZE},
  };
  for (const Case& k : cases) {
    uint8_t bytes[NET_STONE_CONTACT_SIZE + 1] = {};
    netStoneEncodeContact(&c, bytes);
    if (k.at) std::memcpy(bytes + k.at, f32(k.value).data(), 4);
    netSTONECONTACT untouched{};
    untouched.stoneNumber = 99;
    EXPECT_EQ(netStoneDecodeContact(bytes, k.size, &untouched), 0) << k.what;
    EXPECT_EQ(untouched.stoneNumber, 99) << k.what;
  }
}

// The host takes a contact for its stone only from the hitting car's own
// player, not again within 0.2 s, with its impulse clamped.
TEST_F(NetAnim, HostTakesAContactOnlyFromTheHittersPlayer) {
  TestObject& stone = make(7);
  const float limit = 2.0f;
  auto message = [](const netSTONECONTACT& c) {
    Bytes b(NET_STONE_CONTACT_SIZE);
    netStoneEncodeContact(&c, b.data());
    return b;
  };
  auto take = [&](const Bytes& bytes, const void* from, netSTONECONTACT* out) {
    gmnRECV_REC rec{
        GM_NET_ID_STONE, bytes.data(), static_cast<int32_t>(bytes.size()), const_cast<void*>(from), 0, 0};
    return netStoneTakeContact(&stone.object, &stone.net, &rec, limit, out);
  };
  netSTONECONTACT c{};
  c.hitter = {static_cast<int32_t>(CAR_CLASS_ID), 2};  // the car of g_client
  c.stoneClass = static_cast<int32_t>(kTestClass);
  c.stoneNumber = 7;
  c.point = {0.0f, 0.0f, 0.0f};
  c.impulse = {0.0f, 0.0f, 1.0f};
  struct Case {
    const char* what;
    netSTONECONTACT contact;
    const void* from;
  };
  netSTONECONTACT otherCar = c, noCar = c, person = c, otherStone = c, otherClass = c;
  otherCar.hitter.number = 3;
  noCar.hitter = {-1, -1};
  person.hitter.classId = 'PEOP';
  otherStone.stoneNumber = 8;
  otherClass.stoneClass = 'STON';
  const Case rogue[] = {
      {"another player's car", otherCar, &g_client},
      {"the car of another player", c, &g_other},
      {"the host's own name", c, &g_host},
      {"nobody", c, nullptr},
      {"no hitter", noCar, &g_client},
      {"a hitter that is no car", person, &g_client},
      {"another stone", otherStone, &g_client},
      {"another class", otherClass, &g_client},
  };
  for (const Case& k : rogue) {
    netSTONECONTACT out{};
    EXPECT_EQ(take(message(k.contact), k.from, &out), 0) << k.what;
  }
  EXPECT_EQ(stone.net.contactsTaken, 0);
  Bytes shortMessage = message(c);
  shortMessage.pop_back();
  netSTONECONTACT out{};
  EXPECT_EQ(take(shortMessage, &g_client, &out), 0);
  // Taken, clamped to the limit along its direction.
  c.impulse = {0.0f, 30.0f, 40.0f};
  ASSERT_EQ(take(message(c), &g_client, &out), 1);
  EXPECT_NEAR(out.impulse.y, 1.2f, 1e-5f);
  EXPECT_NEAR(out.impulse.z, 1.6f, 1e-5f);
  EXPECT_EQ(stone.net.contactsTaken, 1);
  // The same car again within 0.2 s: not taken; after it, taken.
  EXPECT_EQ(take(message(c), &g_client, &out), 0);
  netAnimSetIdle(&stone.net, 0);
  timer(stone);
  timer(stone);  // the host's frames age the contacts: 0.2 s
  timer(stone);
  EXPECT_EQ(take(message(c), &g_client, &out), 1);
  // Impulses beyond any float's square still come back as long as the limit.
  c.impulse = {3e38f, 3e38f, 0.0f};
  netAnimSetIdle(&stone.net, 0);
  for (int i = 0; i < 3; ++i) timer(stone);
  ASSERT_EQ(take(message(c), &g_client, &out), 1);
  EXPECT_NEAR(out.impulse.x, limit / std::sqrt(2.0f), 1e-5f);
  // A client takes none.
  gmSetGameMode(GM_MODE_NET_CLIENT);
  for (int i = 0; i < 3; ++i) timer(stone);
  EXPECT_EQ(take(message(c), &g_client, &out), 0);
}

TEST_F(NetAnim, RecentContactsKeepTenSlots) {
  TestObject& stone = make();
  for (int32_t i = 0; i < NET_ANIM_CONTACTS; ++i) {
    const netANIMCONTACT h{static_cast<int32_t>(CAR_CLASS_ID), i};
    ASSERT_EQ(netStoneRememberContact(&stone.net, &h), 1);
  }
  const netANIMCONTACT eleventh{static_cast<int32_t>(CAR_CLASS_ID), 10};
  EXPECT_EQ(netStoneRememberContact(&stone.net, &eleventh), 0);  // full, none stale
  EXPECT_EQ(netStoneIsRecent(&stone.net, &eleventh), 0);
  const netANIMCONTACT first{static_cast<int32_t>(CAR_CLASS_ID), 0};
  EXPECT_EQ(netStoneIsRecent(&stone.net, &first), 1);
  // After more than a second every slot is stale: the first is taken again.
  netAnimSetIdle(&stone.net, 0);
  for (int i = 0; i < 11; ++i) timer(stone);
  EXPECT_EQ(netStoneIsRecent(&stone.net, &first), 0);
  ASSERT_EQ(netStoneRememberContact(&stone.net, &eleventh), 1);
  EXPECT_EQ(stone.net.record.contacts[0].number, 10);
  EXPECT_EQ(stone.net.record.contactCount, NET_ANIM_CONTACTS);
}

// A client reports its car's hit on a replicated stone to every machine,
// not guaranteed, but not again within 0.2 s.
TEST_F(NetAnim, ClientSendsItsCarsContact) {
  gmSetGameMode(GM_MODE_NET_CLIENT);
  TestObject& stone = make(4);
  scnINSTANCE car{};
  car.magic = SCN_INST_MAGIC;
  car.classId = CAR_CLASS_ID;
  car.number = 2;
  const r3dV point{1.0f, 2.0f, 3.0f}, push{0.0f, 0.0f, 0.5f};
  ASSERT_EQ(netStoneSendContact(&car, &stone.object, &point, &push), 1);
  ASSERT_EQ(net.sent.size(), 1u);
  EXPECT_EQ(net.sent[0].player, -1);
  EXPECT_EQ(net.sent[0].id, GM_NET_ID_STONE);
  EXPECT_EQ(net.sent[0].flags, NET_SEND_NOLOOPBACK);
  netSTONECONTACT c{};
  ASSERT_EQ(netStoneDecodeContact(net.sent[0].data.data(), static_cast<int32_t>(net.sent[0].data.size()), &c), 1);
  EXPECT_EQ(c.hitter.number, 2);
  EXPECT_EQ(c.stoneClass, static_cast<int32_t>(kTestClass));
  EXPECT_EQ(c.stoneNumber, 4);
  EXPECT_EQ(c.point.y, 2.0f);
  EXPECT_EQ(c.impulse.z, 0.5f);
  EXPECT_EQ(netStoneSendContact(&car, &stone.object, &point, &push), 0);  // within 0.2 s
  for (int i = 0; i < 3; ++i) timer(stone);
  EXPECT_EQ(netStoneSendContact(&car, &stone.object, &point, &push), 1);
  const r3dV nan{kNaN, 0.0f, 0.0f};
  for (int i = 0; i < 3; ++i) timer(stone);
  EXPECT_EQ(netStoneSendContact(&car, &stone.object, &nan, &push), 0);
  // The host sends none: it applies its own.
  gmSetGameMode(GM_MODE_NET_SERVER);
  for (int i = 0; i < 3; ++i) timer(stone);
  EXPECT_EQ(netStoneSendContact(&car, &stone.object, &point, &push), 0);
  EXPECT_EQ(net.sent.size(), 2u);
}

}  // namespace
