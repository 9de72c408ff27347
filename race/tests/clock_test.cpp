// The snapshot ring (push, follow with its lag limits, find, fraction) and
// the race clock of local races, the host and a client.
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "core/messages/gmp.h"
#include "game/gm.h"
#include "race/race_local.h"
#include "race/race_testface.h"
#include "testing/framework.h"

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

class Clock : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(messages.start({.parts = drovak::testing::Parts::kMessages, .messages = {16, 4, 4, 16, 0}}))
        << messages.failure();
    gmSetGameMode(GM_MODE_SINGLE);
  }
  void TearDown() override {
    netAnimClockStop();
    messages.stop();
    gmSetGameMode(GM_MODE_DIRECT);
  }
  drovak::testing::Framework messages;
  static void receive(float clock, int32_t size = 4) {
    uint8_t data[4];
    std::memcpy(data, &clock, sizeof clock);
    const gmSERVERITEM item{size, data};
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
  receive(9.0f);      // out of order
  receive(11.0f, 3);  // too short
  ASSERT_EQ(_raceClockRing()->count, 1);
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

}  // namespace
