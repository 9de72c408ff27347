// The race clock and the snapshot ring. Every machine keeps one race clock:
// local races and the network host run it on the frame time, a network
// client plays back the host's clock from a ring of time-stamped snapshots,
// following it within a lag limit (jumping when far behind, holding when
// ahead). The host's clock reaches the clients as the packet server's item
// of 'GSYS', taken only from the session's host.
// Depends on the message framework's idle state and addresses, the game
// mode and the packet server (the network table).
#include "race/race_local.h"

#include "core/framework/vek.h"
#include "core/messages/gmp.h"

#include <cmath>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

// Clock items a second by bandwidth level.
constexpr int32_t kClockRates[GM_NET_BPS_LEVELS] = {1, 2, 4, 10, 10};
constexpr float kFollowRate = 0.1f;  // of dt a step may catch up or fall back
constexpr float kSameTime = 1e-6f;

struct raceCLOCK {
  int32_t started;
  int32_t running;
  float local;  // seconds; the host's and local races' clock
  netSNAPRING ring;
};

raceCLOCK g_clock{};

// ---- internal functions ----------------------------------------------------

float timeAt(const uint8_t* item) {
  float t = 0.0f;
  std::memcpy(&t, item, sizeof t);
  return t;
}

uint8_t* slot(netSNAPRING* ring, int32_t i) { return ring->items + static_cast<size_t>(i) * ring->itemSize; }

}  // namespace

// ---- internal functions shared by the module -------------------------------

const netSNAPRING* _raceClockRing() { return &g_clock.ring; }

// ---- public functions ------------------------------------------------------

int32_t netSnapRingCreate(netSNAPRING* ring, int32_t itemSize, int32_t receivedSize, int32_t depth, float offset) {
  if (!ring || itemSize < NET_SNAP_HEADER) return 0;
  *ring = netSNAPRING{};
  ring->items = static_cast<uint8_t*>(vekCalloc(NET_SNAP_RING_SIZE, static_cast<size_t>(itemSize)));
  if (!ring->items) return 0;
  ring->itemSize = itemSize;
  ring->receivedSize = receivedSize;
  ring->depth = depth >= 0 && depth <= 9 ? depth : 0;
  ring->offset = offset > -1.0f && offset < 1.0f ? offset : 0.0f;
  return 1;
}

void netSnapRingFree(netSNAPRING* ring) {
  if (!ring) return;
  vekFree(ring->items);
  *ring = netSNAPRING{};
}

const uint8_t* netSnapRingItem(const netSNAPRING* ring, int32_t i) {
  if (!ring || !ring->items || i < 0 || i >= ring->count) return nullptr;
  return ring->items + static_cast<size_t>(i) * ring->itemSize;
}

const uint8_t* netSnapRingPayload(const netSNAPRING* ring, int32_t i) {
  const uint8_t* item = netSnapRingItem(ring, i);
  return item ? item + NET_SNAP_HEADER : nullptr;
}

float netSnapRingTime(const netSNAPRING* ring, int32_t i) {
  const uint8_t* item = netSnapRingItem(ring, i);
  return item ? timeAt(item) : 0.0f;
}

float netSnapRingFraction(const netSNAPRING* ring, int32_t i, float time) {
  if (!netSnapRingItem(ring, i) || !netSnapRingItem(ring, i + 1)) return 1.0f;
  const float t0 = netSnapRingTime(ring, i), t1 = netSnapRingTime(ring, i + 1);
  if (std::fabs(t1 - t0) < kSameTime) return 1.0f;
  const float f = (time - t0) / (t1 - t0);
  return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

// A clock that is not a number would stall the playback for good: such an
// item is dropped with the stale ones.
int32_t netSnapRingPush(netSNAPRING* ring, const uint8_t* item) {
  if (!ring || !ring->items || !item) return 0;
  const float time = timeAt(item);
  const uint32_t flags = item[4];
  if (!std::isfinite(time)) return 0;
  if (flags & NET_SNAP_IDLE) ring->count = 0;
  if (ring->count > 0 && time <= netSnapRingTime(ring, ring->count - 1)) return 0;
  if (ring->count == NET_SNAP_RING_SIZE) {
    std::memmove(ring->items, ring->items + ring->itemSize,
                 static_cast<size_t>(NET_SNAP_RING_SIZE - 1) * ring->itemSize);
    --ring->count;
  }
  std::memcpy(slot(ring, ring->count++), item, static_cast<size_t>(ring->itemSize));
  ring->newestFlags = flags;
  return 1;
}

float netSnapRingFollow(netSNAPRING* ring, float dt, float lagLimit) {
  if (!ring) return dt;
  float step = dt;
  if (ring->count > 0) {
    const int32_t newest = ring->count - 1 - ring->depth;
    const float target = netSnapRingTime(ring, newest > 0 ? newest : 0) + ring->offset;
    float error = target - (ring->clock + dt);
    const float limit = lagLimit < 0.0f ? NET_LAG_LIMIT : lagLimit;
    bool hold = false;
    if (std::fabs(error) > limit) {
      // Ahead: wait for the snapshots; far behind: jump to them.
      if (error < 0.0f) hold = true;
      else {
        ring->clock = target - dt;
        error = 0.0f;
      }
    }
    const float catchUp = kFollowRate * dt;
    step = hold ? 0.0f : dt + (error < -catchUp ? -catchUp : error > catchUp ? catchUp : error);
  }
  ring->clock += step;
  return step;
}

int32_t netSnapRingFind(const netSNAPRING* ring, float time) {
  if (!ring) return -1;
  for (int32_t i = ring->count - 1; i >= 0; --i)
    if (netSnapRingTime(ring, i) < time) return i;
  return -1;
}

int32_t netSnapRingFindInterval(const netSNAPRING* ring, int32_t* index) {
  const int32_t i = netSnapRingFind(ring, ring ? ring->clock : 0.0f);
  if (index) *index = i;
  return ring && i >= 0 && i <= ring->count - 2 ? 1 : 0;
}

int32_t netAnimClockStart() {
  netSnapRingFree(&g_clock.ring);
  g_clock = raceCLOCK{};
  if (!netSnapRingCreate(&g_clock.ring, NET_SNAP_HEADER, NET_SNAP_HEADER, 0, 0.0f)) return 0;
  g_clock.started = 1;
  if (gmIsNetRace()) {
    gmpADDRESS* system = gmpFindAddress(GM_ADR_SYSTEM, 0);
    if (system) gmNet().gmServerRegister(system, netAnimClockRate(gmNet().gmRaceNet_GetBpsLevel()));
  }
  return 1;
}

void netAnimClockStop() {
  g_clock.started = 0;
  g_clock.running = 0;
  netSnapRingFree(&g_clock.ring);
}

void netAnimClockReset() {
  g_clock.running = 1;
  if (gmIsNetClient()) g_clock.ring.clock = 0.0f;
  else g_clock.local = 0.0f;
}

void netAnimClockReceive(const gmSERVERITEM* packet) {
  if (!g_clock.started || !packet || !gmIsNetClient()) return;
  float clock = 0.0f;
  if (!netAnimClockDecode(packet->data, packet->size, gmNet().gmnPlayerIsHost(packet->player), &clock)) {
    vekLogPrintf(5, "race clock item dropped (%d bytes)\n", static_cast<int>(packet->size));
    return;
  }
  uint8_t item[NET_SNAP_HEADER] = {};
  netAnimClockEncode(clock, item);
  netSnapRingPush(&g_clock.ring, item);
}

void netAnimClockUpdate(float dt) {
  if (!g_clock.started || gmpIsGMPIdle() || !g_clock.running) return;
  if (gmIsNetClient()) {
    netSnapRingFollow(&g_clock.ring, dt, NET_CLOCK_LAG_LIMIT);
    return;
  }
  g_clock.local += dt;
  if (!gmIsNetHost()) return;
  uint8_t item[NET_CLOCK_BYTES];
  netAnimClockEncode(g_clock.local, item);
  if (gmpADDRESS* system = gmpFindAddress(GM_ADR_SYSTEM, 0))
    gmNet().gmServerSend(system, NET_CLOCK_BYTES, item, 0);
}

float netAnimClockGet() { return gmIsNetClient() ? g_clock.ring.clock : g_clock.local; }

int32_t netAnimClockIsRunning() { return g_clock.running; }

void netAnimClockEncode(float clock, uint8_t* out) {
  if (!out) return;
  uint32_t bits = 0;
  std::memcpy(&bits, &clock, sizeof bits);
  for (int32_t i = 0; i < NET_CLOCK_BYTES; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t netAnimClockDecode(const uint8_t* data, int32_t size, int32_t fromHost, float* clock) {
  if (!data || size != NET_CLOCK_BYTES || !fromHost || !clock) return 0;
  const uint32_t bits = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                        static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
  float t = 0.0f;
  std::memcpy(&t, &bits, sizeof t);
  if (!std::isfinite(t)) return 0;
  *clock = t;
  return 1;
}

int32_t netAnimClockRate(int32_t bpsLevel) { return kClockRates[gmNetBpsClamp(bpsLevel)]; }
