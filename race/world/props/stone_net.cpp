// The stones' replication: the host sends a stone's rigid-body state; a
// client shows it between two snapshots by their mix, after the newest by
// the stone's own free motion from the last snapshot, and fades out the jump
// a new snapshot makes by a correction; the host takes the contacts a
// client's car reports and applies them to its stone, and a car's contact
// the collisions pass up is noted (host) or reported (client).
// Depends on the replication's machinery (race/race_net.h), the stone's
// codec (stone_netcodec.cpp), the stone's body and the cars' impulse limit.
#include "race/world/props/props_local.h"

#include "cars/car.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "math/r3d.h"

#include <cmath>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kLeastStep = 1e-6f;
constexpr size_t kStateBytes = sizeof(float) * STONE_STATE_SIZE;

// ---- internal functions ----------------------------------------------------

bool finiteState(const float s[STONE_STATE_SIZE]) {
  for (int32_t i = 0; i < STONE_STATE_SIZE; ++i)
    if (!std::isfinite(s[i])) return false;
  return true;
}

bool stateAt(const netSNAPRING& ring, int32_t i, float out[STONE_STATE_SIZE]) {
  const uint8_t* p = netSnapRingPayload(&ring, i);
  if (!p || ring.itemSize != NET_SNAP_HEADER + static_cast<int32_t>(kStateBytes)) return false;
  std::memcpy(out, p, kStateBytes);
  return true;
}

// The ring's mix at a time inside one of its intervals.
bool mixAt(const netSNAPRING& ring, float time, float out[STONE_STATE_SIZE]) {
  const int32_t i = netSnapRingFind(&ring, time);
  float a[STONE_STATE_SIZE], b[STONE_STATE_SIZE];
  if (i < 0 || i > ring.count - 2 || !stateAt(ring, i, a) || !stateAt(ring, i + 1, b)) return false;
  netStoneMix(a, b, netSnapRingFraction(&ring, i, time), out);
  return true;
}

// Free motion: the stone's velocities carry it, its momenta stay.
void freeDerivative(stoneRECORD* s, float, float out[STONE_STATE_SIZE]) {
  const RigidBody& b = s->body.rb;
  const r3dQ w{0.0f, b.angularVelocity.x, b.angularVelocity.y, b.angularVelocity.z};
  r3dQ q;
  r3dQMultiply(&w, &b.orientation, &q);
  const float d[STONE_STATE_SIZE] = {b.velocity.x, b.velocity.y, b.velocity.z, 0.5f * q.w, 0.5f * q.x,
                                     0.5f * q.y,   0.5f * q.z,   0.0f,         0.0f,       0.0f,
                                     0.0f,         0.0f,         0.0f};
  std::memcpy(out, d, sizeof d);
}

// Sets a state that is finite; 0 (the stone as it was) otherwise.
bool setState(stoneRECORD* s, const float state[STONE_STATE_SIZE]) {
  if (!finiteState(state)) return false;
  _stoneSetState(s, state);
  return true;
}

void freeStep(stoneRECORD* s, float h) {
  if (!(h > 0.0f)) return;
  float in[STONE_STATE_SIZE], out[STONE_STATE_SIZE];
  _stoneGetState(s, in);
  _stoneMidpointStep(s, in, h, out, freeDerivative);
  if (!setState(s, out)) _stoneSetState(s, in);
}

// The correction faded by the step and put on the stone, which is then
// the shown state of the playback time.
void showCorrected(stoneRECORD* s, netANIMSTATE* state, float step) {
  netStoneDecay(state->correction, step);
  float now[STONE_STATE_SIZE];
  _stoneGetState(s, now);
  netStoneAdd(now, state->correction, 1.0f);
  setState(s, now);
  _stoneGetState(s, state->shown);
  state->lastApplied = state->ring.clock;
  state->shownStored = 1;
}

netANIMSTATE* stateOf(scnINSTANCE* object) {
  stoneRECORD* s = _stoneOf(object);
  return s ? &s->net : nullptr;
}

int32_t encode(scnINSTANCE* object, uint8_t* out, int32_t room) {
  stoneRECORD* s = _stoneOf(object);
  if (!s || !s->initialised || !out || room < NET_STONE_PAYLOAD) return 0;
  float state[STONE_STATE_SIZE];
  _stoneGetState(s, state);
  netStoneEncode(state, out);
  return NET_STONE_PAYLOAD;
}

int32_t decode(scnINSTANCE*, const uint8_t* payload, uint8_t* out) {
  float state[STONE_STATE_SIZE];
  if (!out || !netStoneDecode(payload, NET_STONE_PAYLOAD, state)) return 0;
  std::memcpy(out, state, sizeof state);
  return 1;
}

void between(scnINSTANCE* object, netANIMSTATE* state, int32_t i, float step) {
  stoneRECORD* s = _stoneOf(object);
  if (!s || !s->initialised || !state || step <= kLeastStep) return;
  const netSNAPRING& ring = state->ring;
  float a[STONE_STATE_SIZE], b[STONE_STATE_SIZE], mixed[STONE_STATE_SIZE];
  if (!stateAt(ring, i, a) || !stateAt(ring, i + 1, b)) return;
  netStoneMix(a, b, netSnapRingFraction(&ring, i, ring.clock), mixed);
  if (!setState(s, mixed)) return;
  // What was shown at the last playback time against what the snapshots
  // say of it now: the jump a new snapshot made, faded out.
  float earlier[STONE_STATE_SIZE];
  std::memset(state->correction, 0, sizeof state->correction);
  if (state->shownStored && mixAt(ring, state->lastApplied, earlier))
    for (int32_t k = 0; k < 7; ++k) state->correction[k] = state->shown[k] - earlier[k];
  showCorrected(s, state, step);
}

void after(scnINSTANCE* object, netANIMSTATE* state, float step) {
  stoneRECORD* s = _stoneOf(object);
  if (!s || !s->initialised || !state || step <= kLeastStep) return;
  const netSNAPRING& ring = state->ring;
  const int32_t j = netSnapRingFind(&ring, ring.clock);
  float snapshot[STONE_STATE_SIZE];
  if (ring.newData && j >= 0 && stateAt(ring, j, snapshot)) {
    // Where the stone would have gone, against where the new snapshot
    // carries it by now.
    freeStep(s, step);
    float shown[STONE_STATE_SIZE];
    _stoneGetState(s, shown);
    if (setState(s, snapshot)) {
      freeStep(s, ring.clock - netSnapRingTime(&ring, j));
      float now[STONE_STATE_SIZE];
      _stoneGetState(s, now);
      for (int32_t k = 0; k < STONE_STATE_SIZE; ++k) state->correction[k] = shown[k] - now[k];
    }
  } else {
    float now[STONE_STATE_SIZE];
    _stoneGetState(s, now);
    netStoneAdd(now, state->correction, -1.0f);
    setState(s, now);
    freeStep(s, step);
  }
  showCorrected(s, state, step);
}

// The class's replication: its state, rates, sizes and steps.
const netANIMCODEC kCodec = {WORLD_CLASS_STONE,
                             {-1, -1, 10, 15, 25},
                             NET_STONE_PAYLOAD,
                             static_cast<int32_t>(kStateBytes),
                             0,
                             0.0f,
                             stateOf,
                             encode,
                             decode,
                             between,
                             after};

}  // namespace

// ---- module functions ------------------------------------------------------

void _stoneNetInstall() { netAnimSetClass(&kCodec); }

void _stoneNetContact(stoneRECORD* s, const gmnRECV_REC* message) {
  netSTONECONTACT c;
  const float limit = carGetImpulseParams()->maxImpLinear * s->body.rb.mass;
  if (!netStoneTakeContact(s->object, &s->net, message, limit, &c)) return;
  stoneApplyImpulse(s->object, &c.point, &c.impulse);
}

void _stoneNetCarContact(scnINSTANCE* stone, scnINSTANCE* car, int32_t ownCar, const r3dV* point,
                         const r3dV* push) {
  if (!stone || !car || !point || !push) return;
  const netANIMCONTACT hitter{static_cast<int32_t>(car->classId), car->number};
  if (netAnimIsServer(stone)) netStoneRememberContact(netAnimGetState(stone), &hitter);
  else if (ownCar && netAnimIsClient(stone)) netStoneSendContact(car, stone, point, push);
}
