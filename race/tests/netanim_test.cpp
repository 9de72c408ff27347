// The replication of world objects through a recording fake of the network
// table: a test class's descriptor by bandwidth level, the host's snapshots
// (a resting object's once, guaranteed), a client's ring fed only by the
// host's snapshots of the exact size, played back between and after them
// with the lag limits. The classes' codecs are tested beside them
// (race/world/creatures, race/world/props).
#include "race/tests/netanim_fixture.h"

#include "race/race_local.h"
#include "services/net/net.h"

using namespace netanim_rig;

namespace {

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

}  // namespace
