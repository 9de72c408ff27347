// The stones' codec: the payload and the contact as bytes at the
// quantisers' limits and the ones refused, the correction's fade, the mix;
// through the replication's test rig, the contacts a host takes, the recent
// contacts' slots, the contact a client sends, and a car's contact that the
// collisions hand the stone class.
#include "race/tests/netanim_fixture.h"

#include "cars/car.h"
#include "math/r3d.h"
#include "race/world/props/props_local.h"
#include "services/net/net.h"

using namespace netanim_rig;

namespace {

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

// A car's contact handed up by the collisions (only in a network race, which
// ocol_test checks): a client reports its own car's push once in 0.2 s and
// nothing for another machine's car; the host notes the car among the
// stone's recent contacts and sends nothing.
TEST_F(NetAnim, CarContactFromTheCollisionsNotedOrReported) {
  gmSetGameMode(GM_MODE_NET_CLIENT);
  TestObject& stone = make(4);
  scnINSTANCE mine{}, remote{};
  for (scnINSTANCE* c : {&mine, &remote}) {
    c->magic = SCN_INST_MAGIC;
    c->classId = CAR_CLASS_ID;
  }
  mine.number = 2;
  remote.number = 3;
  const r3dV point{0.25f, 0.0f, 0.0f}, push{1.5f, 0.0f, 0.0f};
  _stoneNetCarContact(&stone.object, &mine, 1, &point, &push);
  ASSERT_EQ(net.sent.size(), 1u);
  EXPECT_EQ(net.sent[0].id, GM_NET_ID_STONE);
  netSTONECONTACT c{};
  ASSERT_EQ(netStoneDecodeContact(net.sent[0].data.data(), static_cast<int32_t>(net.sent[0].data.size()), &c), 1);
  EXPECT_EQ(c.hitter.classId, static_cast<int32_t>(CAR_CLASS_ID));
  EXPECT_EQ(c.hitter.number, 2);
  EXPECT_EQ(c.stoneNumber, 4);
  EXPECT_EQ(c.impulse.x, 1.5f);
  EXPECT_EQ(c.point.x, 0.25f);
  _stoneNetCarContact(&stone.object, &mine, 1, &point, &push);
  EXPECT_EQ(net.sent.size(), 1u);  // the same car within 0.2 s
  _stoneNetCarContact(&stone.object, &remote, 0, &point, &push);
  EXPECT_EQ(net.sent.size(), 1u);
  // On the host the car is noted, nothing sent.
  gmSetGameMode(GM_MODE_NET_SERVER);
  const netANIMCONTACT hitter{static_cast<int32_t>(CAR_CLASS_ID), 3};
  EXPECT_EQ(netStoneIsRecent(&stone.net, &hitter), 0);
  _stoneNetCarContact(&stone.object, &remote, 0, &point, &push);
  EXPECT_EQ(netStoneIsRecent(&stone.net, &hitter), 1);
  EXPECT_EQ(net.sent.size(), 1u);
}

}  // namespace
