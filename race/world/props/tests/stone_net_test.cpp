// The stones in a network race through a recording fake of the network
// table: replicated from bandwidth level 2, the host's snapshots of a
// falling stone and of its rest (once, guaranteed), a client's replica shown
// between snapshots and carried on after the newest with the jump faded out,
// and the host applying a client's contact only from the hitting car's own
// player, clamped.
#include "race/world/props/props_testface.h"
#include "race/world/props/tests/stone_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "game/gm_messages.h"
#include "math/r3dvalue.h"
#include "testing/gnetfake.h"

namespace {

using namespace stonetest;
using namespace r3dval;
using Bytes = std::vector<uint8_t>;

int g_host, g_client, g_other;  // the session's players, by their handles
constexpr float kPosStep = 2.0f * NET_POS_RANGE / 65535.0f;

// The stone's address: the framework's life of an address is the test's,
// every other message goes to the class's handler.
int32_t stoneAddressProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  if (message == GMP_CREATE || message == GMP_DESTROY) return 1;
  return stoneHandlerCB(message, sender, param, userData, self);
}

Bytes snapshot(float clock, uint8_t flags, const float state[STONE_STATE_SIZE]) {
  Bytes b(NET_SNAP_HEADER + NET_STONE_PAYLOAD);
  std::memcpy(b.data(), &clock, sizeof clock);
  b[4] = flags;
  netStoneEncode(state, b.data() + NET_SNAP_HEADER);
  return b;
}

class StoneNet : public StoneTest {
 protected:
  void SetUp() override {
    StoneTest::SetUp();
    net.SeatHostAndTwoPlayers(&g_host, &g_client, &g_other);
    ASSERT_TRUE(net.install());
    _stoneNetInstall();
    _stoneSetStartCounter(STONE_START_DELAY);
    saved = gmpElapsedTime;
    gmpElapsedTime = kStep;
    level();
  }
  void TearDown() override {
    for (scnINSTANCE* o : stones_)
      if (stoneRECORD* s = _stoneOf(o)) netAnimFree(&s->net);
    netAnimClearClass(WORLD_CLASS_STONE);
    gmpElapsedTime = saved;
    net.uninstall();
    StoneTest::TearDown();
  }
  // A stone with its address, set up and bound to the replication as the
  // game does in the mode set before.
  scnINSTANCE* netStone(const r3dV& at, int32_t number) {
    scnINSTANCE* o = stone(at, kind(1));
    if (!o) return nullptr;
    o->number = number;
    o->address = gmpCreateAddress(WORLD_CLASS_STONE, number, GMPA_INSTANCE, stoneAddressProc,
                                  reinterpret_cast<vekPtrInt>(o), 0);
    if (!o->address || stoneHandlerCB(GMP_INIT, nullptr, 0, reinterpret_cast<vekPtrInt>(o), o->address) != 1)
      return nullptr;
    stoneRECORD* s = _stoneOf(o);
    netANIMDESC desc{};
    netAnimGetDesc(o, &desc);
    if (netAnimGetState(o) != &s->net || !netAnimInit(o, &s->net, &desc)) return nullptr;
    netAnimProc(GMP_INIT, 0, o, &s->net);
    return o;
  }
  // One frame of the stone: its handler's step, then the replication's.
  static void frame(scnINSTANCE* o) {
    stoneHandlerCB(GMP_TIMER, nullptr, 0, reinterpret_cast<vekPtrInt>(o), o->address);
    netAnimProc(GMP_TIMER, 0, o, &_stoneOf(o)->net);
  }
  static void receive(scnINSTANCE* o, const Bytes& bytes, const void* from = &g_host) {
    const gmSERVERITEM item{static_cast<int32_t>(bytes.size()), bytes.data(), from};
    netAnimProc(GM_SERVER_PACKET, GM_SERVER_PACKET.param(&item), o, &_stoneOf(o)->net);
  }
  static r3dV position(scnINSTANCE* o) { return _stoneOf(o)->body.rb.position; }

  drovak::testing::GnetFake net;
  float saved = 0.0f;
};

TEST_F(StoneNet, ReplicatedFromBandwidthLevelTwo) {
  gmSetGameMode(GM_MODE_NET_SERVER);
  scnINSTANCE* o = stone({0, 1, 0}, kind(1));
  ASSERT_NE(o, nullptr);
  const int32_t rates[] = {-1, -1, 10, 15, 25};
  for (int32_t level = 0; level < 5; ++level) {
    net.bpsLevel = level;
    EXPECT_EQ(netAnimGetSendRate(o), rates[level]) << level;
    EXPECT_EQ(netAnimIsReplicated(o), level >= 2 ? 1 : 0) << level;
  }
  // Outside a network race a stone is never replicated.
  gmSetGameMode(GM_MODE_SINGLE);
  EXPECT_EQ(netAnimIsReplicated(o), 0);
  EXPECT_EQ(_stoneOf(stone({2, 1, 0}, kind(1)))->replicated, 0);
}

TEST_F(StoneNet, HostSendsAFallingStoneAndItsRestOnce) {
  gmSetGameMode(GM_MODE_NET_SERVER);
  scnINSTANCE* o = netStone({0, 0.5f, 0}, 4);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(net.registered.size(), 1u);
  EXPECT_EQ(net.registered[0].rate, 10);
  // The stone hears the clients' contacts.
  ASSERT_EQ(net.netMessages.size(), 1u);
  EXPECT_EQ(net.netMessages[0].id, GM_NET_ID_STONE);
  EXPECT_EQ(net.netMessages[0].message, GM_NET_STONE.number);
  // Set up on the ground; lifted a metre and let go.
  float lifted[STONE_STATE_SIZE];
  ASSERT_EQ(stoneGetState(o, lifted), 1);
  lifted[1] += 1.0f;
  ASSERT_EQ(stoneSetState(o, lifted), 1);
  stoneWake(o);
  frame(o);
  const std::vector<drovak::testing::GnetFake::Item> falling = net.itemsOf(o->address);
  ASSERT_EQ(falling.size(), 1u);
  ASSERT_EQ(falling[0].data.size(), static_cast<size_t>(NET_SNAP_HEADER + NET_STONE_PAYLOAD));
  EXPECT_EQ(falling[0].guaranteed, 0);
  EXPECT_EQ(falling[0].data[4], 0);
  float state[STONE_STATE_SIZE], sent[STONE_STATE_SIZE];
  stoneGetState(o, state);
  ASSERT_EQ(netStoneDecode(falling[0].data.data() + NET_SNAP_HEADER, NET_STONE_PAYLOAD, sent), 1);
  for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(sent[i], state[i], kPosStep) << i;
  for (int32_t i = 7; i < STONE_STATE_SIZE; ++i) EXPECT_EQ(sent[i], state[i]) << i;
  EXPECT_LT(sent[8], 0.0f);  // falling
  // Once it sleeps: one snapshot, guaranteed and marked resting, then none.
  for (int32_t i = 0; i < 400 && !_stoneAsleep(_stoneOf(o)); ++i) frame(o);
  ASSERT_TRUE(_stoneAsleep(_stoneOf(o)));
  const size_t count = net.itemsOf(o->address).size();
  for (int32_t i = 0; i < 10; ++i) frame(o);
  const std::vector<drovak::testing::GnetFake::Item> all = net.itemsOf(o->address);
  EXPECT_EQ(all.size(), count);
  ASSERT_GT(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2].guaranteed, 0);
  EXPECT_EQ(all.back().guaranteed, 1);
  EXPECT_EQ(all.back().data[4], NET_SNAP_IDLE);
}

TEST_F(StoneNet, ClientShowsTheStoneBetweenSnapshots) {
  gmSetGameMode(GM_MODE_NET_CLIENT);
  scnINSTANCE* o = netStone({0, 0.09f, 0}, 1);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(_stoneOf(o)->replica, 1);
  float a[STONE_STATE_SIZE] = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  float b[STONE_STATE_SIZE];
  std::memcpy(b, a, sizeof a);
  b[0] = 0.5f;  // half a metre 0.4 s later
  receive(o, snapshot(1.0f, 0, a));
  receive(o, snapshot(1.4f, 0, b));
  netSNAPRING& ring = _stoneOf(o)->net.ring;
  ASSERT_EQ(ring.count, 2);
  ring.clock = 1.2f - kStep;
  frame(o);
  // The playback clock moved on about a frame; the stone lies on the line
  // between the two at it, not fallen: a replica's body takes no step.
  const float f = (ring.clock - 1.0f) / 0.4f;
  EXPECT_GT(f, 0.45f);
  EXPECT_LT(f, 0.55f);
  EXPECT_NEAR(position(o).x, 0.5f * f, kPosStep);
  EXPECT_NEAR(position(o).y, 1.0f, kPosStep);
}

// After the newest snapshot the stone carries on with its own motion; a
// snapshot that puts it elsewhere makes a correction that fades out instead
// of a jump, and one beyond 0.8 m is taken at once.
TEST_F(StoneNet, ClientCarriesOnAfterTheNewestAndFadesTheJump) {
  gmSetGameMode(GM_MODE_NET_CLIENT);
  scnINSTANCE* o = netStone({0, 0.09f, 0}, 1);
  ASSERT_NE(o, nullptr);
  stoneRECORD* s = _stoneOf(o);
  const float mass = s->body.rb.mass;
  // Moving 1 m/s along x at height 1.
  float a[STONE_STATE_SIZE] = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, mass, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  receive(o, snapshot(1.0f, 0, a));
  netSNAPRING& ring = s->net.ring;
  ring.clock = 1.0f;
  frame(o);                                                 // the new snapshot: from it on by the time since it
  EXPECT_NEAR(position(o).x, ring.clock - 1.0f, kPosStep);  // the snapshot's x within its code
  const float x0 = position(o).x;
  frame(o);  // no new data: the stone's own motion
  EXPECT_GT(position(o).x, x0);
  EXPECT_NEAR(position(o).x, ring.clock - 1.0f, kPosStep);
  // The host says it was 0.3 m further on: the shown stone does not jump
  // there, but comes closer frame by frame.
  float b[STONE_STATE_SIZE];
  std::memcpy(b, a, sizeof a);
  b[0] = ring.clock - 1.0f + 0.3f;
  receive(o, snapshot(ring.clock, 0, b));
  const float before = position(o).x;
  frame(o);
  const float target = b[0] + (ring.clock - netSnapRingTime(&ring, ring.count - 1));
  const float shown = position(o).x;
  EXPECT_GT(shown, before);
  EXPECT_LT(shown, target - 0.2f);  // most of the 0.3 m is still the correction
  float gap = target - shown;
  for (int32_t i = 0; i < 20; ++i) {
    frame(o);
    const float now = (ring.clock - netSnapRingTime(&ring, ring.count - 1)) + b[0] - position(o).x;
    EXPECT_LT(now, gap + 1e-4f) << i;
    gap = now;
  }
  EXPECT_LT(gap, 0.3f * 0.8f);
  // A snapshot 0.9 m off: taken at once.
  float c[STONE_STATE_SIZE];
  std::memcpy(c, a, sizeof a);
  c[0] = position(o).x + 0.9f;
  receive(o, snapshot(ring.clock, 0, c));
  frame(o);
  EXPECT_NEAR(position(o).x, c[0] + (ring.clock - netSnapRingTime(&ring, ring.count - 1)), kPosStep);
}

// A client's contact reaches the host's stone through its network message
// only from the hitting car's own player; the impulse is clamped to the
// cars' maxImpLinear times the stone's mass.
TEST_F(StoneNet, HostAppliesAClientsContactFromItsCarOnly) {
  gmSetGameMode(GM_MODE_NET_SERVER);
  scnINSTANCE* o = netStone({0, 0.09f, 0}, 6);
  ASSERT_NE(o, nullptr);
  stoneRECORD* s = _stoneOf(o);
  stoneSleep(o);
  const float limit = carGetImpulseParams()->maxImpLinear * s->body.rb.mass;
  auto contact = [&](int32_t carNumber, float push) {
    netSTONECONTACT c{};
    c.hitter = {static_cast<int32_t>(CAR_CLASS_ID), carNumber};
    c.stoneClass = static_cast<int32_t>(WORLD_CLASS_STONE);
    c.stoneNumber = 6;
    c.point = s->body.rb.position;
    c.impulse = {push, 0.0f, 0.0f};
    Bytes b(NET_STONE_CONTACT_SIZE);
    netStoneEncodeContact(&c, b.data());
    return b;
  };
  // Rogue: another player's car, a car number nobody drives, nobody.
  EXPECT_EQ(net.deliverMessage(GM_NET_ID_STONE, contact(3, 1.0f), &g_client), 1);
  EXPECT_EQ(net.deliverMessage(GM_NET_ID_STONE, contact(2, 1.0f), &g_other), 1);
  EXPECT_EQ(net.deliverMessage(GM_NET_ID_STONE, contact(2, 1.0f), nullptr), 1);
  EXPECT_EQ(len(s->body.rb.momentum), 0.0f);
  EXPECT_TRUE(_stoneAsleep(s));
  // The client's own car: applied, clamped, the stone woken.
  EXPECT_EQ(net.deliverMessage(GM_NET_ID_STONE, contact(2, 1000.0f), &g_client), 1);
  EXPECT_NEAR(s->body.rb.momentum.x, limit, 1e-4f);
  EXPECT_FALSE(_stoneAsleep(s));
  EXPECT_EQ(s->net.contactsTaken, 1);
  // Ended: the stone no longer hears contacts.
  stoneHandlerCB(GMP_TERM, nullptr, 0, reinterpret_cast<vekPtrInt>(o), o->address);
  EXPECT_TRUE(net.netMessages.empty());
}

}  // namespace
