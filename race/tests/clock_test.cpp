// The snapshot ring (push, follow with its lag limits, find, fraction) and
// the race clock of local races, the host and a client: the host's clock
// items, a client's taken only from the host.
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "core/messages/gmp.h"
#include "game/gm.h"
#include "race/race_local.h"
#include "race/race_testface.h"
#include "testing/framework.h"
#include "testing/gnetfake.h"

namespace {

std::vector<uint8_t> item(float time, uint8_t flags = 0, uint8_t payload = 0) {
  std::vector<uint8_t> bytes(NET_SNAP_HEADER + 1, 0);
  std::memcpy(bytes.data(), &time, sizeof time);
  bytes[4] = flags;
  bytes[5] = payload;
  return bytes;
}

class Ring : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(netSnapRingCreate(&ring, NET_SNAP_HEADER + 1, NET_SNAP_HEADER + 1, 0, 0.0f), 1);
  }
  void TearDown() override { netSnapRingFree(&ring); }
  int32_t push(float time, uint8_t flags = 0, uint8_t payload = 0) {
    return netSnapRingPush(&ring, item(time, flags, payload).data());
  }
  netSNAPRING ring{};
};

TEST_F(Ring, StaleAndOutOfOrderSnapshotsAreDropped) {
  EXPECT_EQ(push(1.0f, 0, 1), 1);
  EXPECT_EQ(push(2.0f, 0, 2), 1);
  EXPECT_EQ(push(2.0f, 0, 3), 0);  // not later than the newest
  EXPECT_EQ(push(1.5f, 0, 4), 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(push(nan), 0);
  EXPECT_EQ(push(std::numeric_limits<float>::infinity()), 0);
  ASSERT_EQ(ring.count, 2);
  EXPECT_EQ(netSnapRingPayload(&ring, 1)[0], 2);
  EXPECT_EQ(netSnapRingTime(&ring, 0), 1.0f);
  EXPECT_EQ(netSnapRingItem(&ring, 2), nullptr);
  EXPECT_EQ(netSnapRingItem(&ring, -1), nullptr);
}

TEST_F(Ring, FullRingDropsItsOldestAndAnIdleSnapshotStartsAgain) {
  for (int32_t i = 0; i < NET_SNAP_RING_SIZE + 5; ++i) ASSERT_EQ(push(static_cast<float>(i)), 1);
  EXPECT_EQ(ring.count, NET_SNAP_RING_SIZE);
  EXPECT_EQ(netSnapRingTime(&ring, 0), 5.0f);
  EXPECT_EQ(netSnapRingTime(&ring, NET_SNAP_RING_SIZE - 1), static_cast<float>(NET_SNAP_RING_SIZE + 4));
  EXPECT_EQ(push(0.5f, NET_SNAP_IDLE), 1);  // a resting object: earlier times are fine again
  EXPECT_EQ(ring.count, 1);
  EXPECT_EQ(ring.newestFlags, NET_SNAP_IDLE);
}

TEST_F(Ring, FollowJumpsWhenFarBehindAndHoldsWhenAhead) {
  struct Case {
    float clock;   // playback clock before the step
    float newest;  // time of the newest snapshot
    float step;    // expected step
    float after;   // expected clock after it
  };
  const float dt = 0.1f;
  const Case cases[] = {
      {0.0f, 0.7f, 0.1f, 0.7f},      // 0.6 s behind: jumps to the target
      {1.3f, 0.7f, 0.0f, 1.3f},      // 0.6 s ahead: holds still
      {0.5f, 0.7f, 0.11f, 0.61f},    // a little behind: catches up by at most 10 %
      {0.7f, 0.7f, 0.09f, 0.79f},    // a little ahead: slows by at most 10 %
      {0.595f, 0.7f, 0.105f, 0.7f},  // within 10 %: on target
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clock << " to " << c.newest);
    ring.count = 0;
    push(c.newest - 1.0f);
    push(c.newest);
    ring.clock = c.clock;
    EXPECT_NEAR(netSnapRingFollow(&ring, dt, -1.0f), c.step, 1e-5f);
    EXPECT_NEAR(ring.clock, c.after, 1e-5f);
  }
  // Empty: the clock runs on the frame time; the clock's own limit is wider.
  ring.count = 0;
  ring.clock = 3.0f;
  EXPECT_FLOAT_EQ(netSnapRingFollow(&ring, dt, -1.0f), dt);
  push(10.0f);
  ring.clock = 9.5f;
  EXPECT_NEAR(netSnapRingFollow(&ring, dt, NET_CLOCK_LAG_LIMIT), 0.11f, 1e-5f);
}

TEST_F(Ring, FollowPlaysBackDepthSnapshotsBehindWithItsOffset) {
  netSnapRingFree(&ring);
  ASSERT_EQ(netSnapRingCreate(&ring, NET_SNAP_HEADER, NET_SNAP_HEADER, 2, 0.25f), 1);
  for (float t : {1.0f, 2.0f, 3.0f, 4.0f}) push(t);
  netSnapRingFollow(&ring, 0.1f, 0.5f);  // target: 2.0 + 0.25
  EXPECT_NEAR(ring.clock, 2.25f, 1e-5f);
  netSnapRingFree(&ring);
  ASSERT_EQ(netSnapRingCreate(&ring, NET_SNAP_HEADER, NET_SNAP_HEADER, 12, 5.0f), 1);
  EXPECT_EQ(ring.depth, 0);  // out of range: none
  EXPECT_EQ(ring.offset, 0.0f);
  netSnapRingFree(&ring);
  EXPECT_EQ(netSnapRingCreate(&ring, 2, 2, 0, 0.0f), 0);
  ASSERT_EQ(netSnapRingCreate(&ring, NET_SNAP_HEADER, NET_SNAP_HEADER, 0, 0.0f), 1);
}

TEST_F(Ring, FindAndFraction) {
  for (float t : {1.0f, 2.0f, 4.0f}) push(t);
  EXPECT_EQ(netSnapRingFind(&ring, 0.5f), -1);
  EXPECT_EQ(netSnapRingFind(&ring, 1.0f), -1);
  EXPECT_EQ(netSnapRingFind(&ring, 1.5f), 0);
  EXPECT_EQ(netSnapRingFind(&ring, 5.0f), 2);
  EXPECT_FLOAT_EQ(netSnapRingFraction(&ring, 1, 3.0f), 0.5f);
  EXPECT_FLOAT_EQ(netSnapRingFraction(&ring, 1, 9.0f), 1.0f);
  EXPECT_FLOAT_EQ(netSnapRingFraction(&ring, 1, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(netSnapRingFraction(&ring, 2, 5.0f), 1.0f);  // no later snapshot
  int32_t index = -5;
  ring.clock = 3.0f;
  EXPECT_EQ(netSnapRingFindInterval(&ring, &index), 1);
  EXPECT_EQ(index, 1);
  ring.clock = 4.5f;
  EXPECT_EQ(netSnapRingFindInterval(&ring, &index), 0);
  EXPECT_EQ(index, 2);
}

int g_hostPlayer, g_otherPlayer;  // the session's players, by their handles

int32_t systemProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

class Clock : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(messages.start({.parts = drovak::testing::Parts::kMessages, .messages = {16, 4, 4, 16, 0}}))
        << messages.failure();
    gmSetGameMode(GM_MODE_SINGLE);
    net.host = &g_hostPlayer;
    ASSERT_TRUE(net.install());
    system = gmpCreateAddress(GM_ADR_SYSTEM, 0, 0, systemProc, 0, 0);
  }
  void TearDown() override {
    netAnimClockStop();
    net.uninstall();
    messages.stop();
    gmSetGameMode(GM_MODE_DIRECT);
  }
  drovak::testing::Framework messages;
  drovak::testing::GnetFake net;
  gmpADDRESS* system = nullptr;
  static void receive(float clock, int32_t size = 4, const void* from = &g_hostPlayer) {
    uint8_t data[8] = {};
    std::memcpy(data, &clock, sizeof clock);
    const gmSERVERITEM item{size, data, from};
    netAnimClockReceive(&item);
  }
};

TEST_F(Clock, LocalRaceRunsOnTheFrameTimeOnceReset) {
  netAnimClockUpdate(1.0f);
  EXPECT_EQ(netAnimClockGet(), 0.0f);
  ASSERT_EQ(netAnimClockStart(), 1);
  netAnimClockUpdate(1.0f);
  EXPECT_EQ(netAnimClockGet(), 0.0f);  // started, not running
  EXPECT_EQ(netAnimClockIsRunning(), 0);
  netAnimClockReset();
  for (int i = 0; i < 10; ++i) netAnimClockUpdate(0.25f);
  EXPECT_FLOAT_EQ(netAnimClockGet(), 2.5f);
  gmpSetGMPIdle();
  netAnimClockUpdate(1.0f);
  gmpClearGMPIdle();
  EXPECT_FLOAT_EQ(netAnimClockGet(), 2.5f);
  netAnimClockReset();
  EXPECT_EQ(netAnimClockGet(), 0.0f);
  netAnimClockStop();
  EXPECT_EQ(netAnimClockIsRunning(), 0);
  netAnimClockUpdate(1.0f);
  EXPECT_EQ(netAnimClockGet(), 0.0f);
}

TEST_F(Clock, ClientFollowsTheHostsClock) {
  gmSetGameMode(GM_MODE_NET_CLIENT);
  ASSERT_EQ(netAnimClockStart(), 1);
  netAnimClockReset();
  receive(10.0f);
  receive(9.0f);                      // out of order
  receive(11.0f, 3);                  // too short
  receive(11.0f, 5);                  // too long: the clock is exactly 4 bytes
  receive(11.0f, 4, &g_otherPlayer);  // not the host's
  receive(11.0f, 4, nullptr);
  receive(std::numeric_limits<float>::quiet_NaN());
  receive(std::numeric_limits<float>::infinity());
  ASSERT_EQ(_raceClockRing()->count, 1);
  EXPECT_EQ(netSnapRingTime(_raceClockRing(), 0), 10.0f);
  // 10 s behind but within the clock's 60 s: catches up 10 % a frame.
  netAnimClockUpdate(0.1f);
  EXPECT_NEAR(netAnimClockGet(), 0.11f, 1e-5f);
  // Beyond 60 s behind: jumps.
  receive(100.0f);
  netAnimClockUpdate(0.1f);
  EXPECT_NEAR(netAnimClockGet(), 100.0f, 1e-4f);
  // Ahead of the host: holds still only beyond 60 s.
  netAnimClockUpdate(0.1f);
  EXPECT_NEAR(netAnimClockGet(), 100.09f, 1e-4f);
}

// Outside a network race nothing is registered or sent, and an item is no
// clock of a host's.
TEST_F(Clock, LocalRaceNeitherRegistersNorSends) {
  ASSERT_EQ(netAnimClockStart(), 1);
  netAnimClockReset();
  netAnimClockUpdate(0.5f);
  receive(10.0f);
  EXPECT_TRUE(net.registered.empty());
  EXPECT_TRUE(net.items.empty());
  EXPECT_EQ(_raceClockRing()->count, 0);
  EXPECT_FLOAT_EQ(netAnimClockGet(), 0.5f);
}

// The host registers 'GSYS' at the clock's rate of the session's level and
// sends its clock every frame it runs: 4 bytes, not guaranteed.
TEST_F(Clock, HostSendsItsClockAsTheItemOfTheSystemAddress) {
  const int32_t rates[] = {1, 2, 4, 10, 10};
  for (int32_t level = 0; level < 5; ++level) EXPECT_EQ(netAnimClockRate(level), rates[level]) << level;
  EXPECT_EQ(netAnimClockRate(-1), 1);
  EXPECT_EQ(netAnimClockRate(7), 10);
  gmSetGameMode(GM_MODE_NET_SERVER);
  net.bpsLevel = 2;
  ASSERT_EQ(netAnimClockStart(), 1);
  ASSERT_EQ(net.registered.size(), 1u);
  EXPECT_EQ(net.registered[0].address, system);
  EXPECT_EQ(net.registered[0].rate, 4);
  netAnimClockUpdate(0.5f);  // not running before the start
  EXPECT_TRUE(net.items.empty());
  netAnimClockReset();
  netAnimClockUpdate(0.5f);
  netAnimClockUpdate(0.75f);
  ASSERT_EQ(net.items.size(), 2u);
  // 1.25 s as a little-endian float: 0x3FA00000.
  EXPECT_EQ(net.items[1].data, (std::vector<uint8_t>{0x00, 0x00, 0xA0, 0x3F}));
  EXPECT_EQ(net.items[1].address, system);
  EXPECT_EQ(net.items[1].guaranteed, 0);
  // A client takes the host's item back as the same clock.
  float clock = 0.0f;
  EXPECT_EQ(netAnimClockDecode(net.items[1].data.data(), 4, 1, &clock), 1);
  EXPECT_EQ(clock, 1.25f);
  // The host takes no clock from anyone.
  receive(100.0f);
  EXPECT_EQ(_raceClockRing()->count, 0);
}

// The clock item read alone: exact size, from the host, finite.
TEST_F(Clock, ClockItemsThatAreRefused) {
  uint8_t bytes[4];
  netAnimClockEncode(12.5f, bytes);  // 0x41480000
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x00, 0x00, 0x48, 0x41}));
  const uint8_t nan[4] = {0x00, 0x00, 0xC0, 0x7F};
  const uint8_t inf[4] = {0x00, 0x00, 0x80, 0x7F};
  struct Case {
    const uint8_t* data;
    int32_t size;
    int32_t fromHost;
    int32_t taken;
  };
  const Case cases[] = {{bytes, 4, 1, 1}, {bytes, 4, 0, 0}, {bytes, 3, 1, 0},  {bytes, 0, 1, 0},
                        {nan, 4, 1, 0},   {inf, 4, 1, 0},   {nullptr, 4, 1, 0}};
  for (const Case& c : cases) {
    float clock = -7.0f;
    EXPECT_EQ(netAnimClockDecode(c.data, c.size, c.fromHost, &clock), c.taken) << c.size << " " << c.fromHost;
    EXPECT_EQ(clock, c.taken ? 12.5f : -7.0f);
  }
}

}  // namespace
