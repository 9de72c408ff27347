// The stones' codec for the replication of a network race: their snapshot
// payload, the mix of two snapshots, the correction that fades out a jump
// of the shown stone, and the contacts a client reports when its car hits a
// replicated stone. The host takes a contact only from the hitting car's
// own player, never twice from the same car within a moment, with its
// impulse clamped.
// Depends on the replication's machinery (race/race_net.h), the quantisers
// and quaternions, the lobby's players and the game net messages (the
// network table).
#include "race/world/props/props.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/le.h"
#include "engine/scn/scn.h"
#include "game/gm_messages.h"
#include "game/gm_nettable.h"
#include "game/level/gm_level.h"
#include "math/r3d.h"
#include "services/net/net.h"

#include <cmath>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kContactMarker = -1.0f;
constexpr float kDropSq = NET_STONE_DROP * NET_STONE_DROP;
constexpr float kDecayRate = 2.0f;  // of the correction's size a second
constexpr float kLeastPosRate = 0.1f, kMostPosRate = 2000000.0f;
constexpr float kLeastQuat = 0.01f;
constexpr uint32_t kContactSend = NET_SEND_NOLOOPBACK;  // not guaranteed

// ---- internal functions ----------------------------------------------------

bool finite3(const r3dV& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool sameHitter(const netANIMCONTACT& a, const netANIMCONTACT& b) {
  return a.classId == b.classId && a.number == b.number;
}

// v no longer than limit (>= 0), its direction kept; the length is taken
// on the vector scaled by its largest part, so that none overflows.
r3dV clampLength(const r3dV& v, float limit) {
  const float big = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
  if (big <= 0.0f) return v;
  const r3dV u{v.x / big, v.y / big, v.z / big};
  const float unit = r3dVLength(&u);
  if (unit * big <= limit) return v;
  const float s = limit / unit;
  return {u.x * s, u.y * s, u.z * s};
}

// The race address number of the car the sending player drives, -1 when
// the player is none of the lobby's.
int32_t senderCar(const void* player) {
  if (!player) return -1;
  const int32_t n = gmNet().gmRaceNet_GetNumPlayers();
  for (int32_t i = 0; i < n && i < GM_LOBBY_PLAYERS_MAX; ++i) {
    gmRaceNet_PLAYER p{};
    if (gmNet().gmRaceNet_GetPlayer(i, &p) && p.player == player) return p.addrNum;
  }
  return -1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

void netStoneEncode(const float state[NET_STONE_STATE], uint8_t* out) {
  if (!state || !out) return;
  netSnapPutPlacement(state, state + 3, out);
  for (int32_t i = 0; i < 6; ++i) lePutF32(out + NET_PLACE_BYTES + 4 * i, state[7 + i]);
}

int32_t netStoneDecode(const uint8_t* payload, int32_t size, float out[NET_STONE_STATE]) {
  if (!payload || size != NET_STONE_PAYLOAD || !out) return 0;
  float s[NET_STONE_STATE];
  netSnapGetPlacement(payload, s, s + 3);
  for (int32_t i = 0; i < 6; ++i) {
    s[7 + i] = leGetF32(payload + NET_PLACE_BYTES + 4 * i);
    if (!std::isfinite(s[7 + i])) return 0;
  }
  std::memcpy(out, s, sizeof s);
  return 1;
}

void netStoneMix(const float a[NET_STONE_STATE], const float b[NET_STONE_STATE], float f,
                 float out[NET_STONE_STATE]) {
  if (!a || !b || !out) return;
  float s[NET_STONE_STATE];
  for (int32_t i = 0; i < NET_STONE_STATE; ++i) s[i] = a[i] + f * (b[i] - a[i]);
  const r3dQ qa{a[3], a[4], a[5], a[6]}, qb{b[3], b[4], b[5], b[6]};
  r3dQ q;
  r3dQSlerp(&qa, &qb, f, &q);
  s[3] = q.w;
  s[4] = q.x;
  s[5] = q.y;
  s[6] = q.z;
  std::memcpy(out, s, sizeof s);
}

void netStoneDecay(float c[NET_STONE_STATE], float dt) {
  if (!c) return;
  if (c[0] * c[0] + c[1] * c[1] + c[2] * c[2] > kDropSq) {
    for (int32_t i = 0; i < NET_STONE_STATE; ++i) c[i] = 0.0f;
    return;
  }
  for (int32_t i = 0; i < NET_STONE_STATE; ++i) {
    float rate = kDecayRate * std::fabs(c[i]);
    if (i < 3) rate = rate < kLeastPosRate ? kLeastPosRate : rate > kMostPosRate ? kMostPosRate : rate;
    c[i] = mathApproach(c[i], 0.0f, rate, dt);
  }
}

void netStoneAdd(float state[NET_STONE_STATE], const float c[NET_STONE_STATE], float sign) {
  if (!state || !c) return;
  for (int32_t i = 0; i < NET_STONE_STATE; ++i) state[i] += sign * c[i];
  const r3dQ q{state[3], state[4], state[5], state[6]};
  if (r3dQLength(&q) < kLeastQuat) {
    state[3] = 1.0f;
    state[4] = state[5] = state[6] = 0.0f;
  }
}

void netStoneEncodeContact(const netSTONECONTACT* c, uint8_t* out) {
  if (!c || !out) return;
  lePutI32(out, c->hitter.classId);
  lePutI32(out + 4, c->hitter.number);
  lePutI32(out + 8, c->stoneClass);
  lePutI32(out + 12, c->stoneNumber);
  lePutF32(out + 16, kContactMarker);
  const float v[6] = {c->point.x, c->point.y, c->point.z, c->impulse.x, c->impulse.y, c->impulse.z};
  for (int32_t i = 0; i < 6; ++i) lePutF32(out + 20 + 4 * i, v[i]);
}

int32_t netStoneDecodeContact(const uint8_t* data, int32_t size, netSTONECONTACT* out) {
  if (!data || size != NET_STONE_CONTACT_SIZE || !out) return 0;
  if (leGetF32(data + 16) != kContactMarker) return 0;
  netSTONECONTACT c{};
  c.hitter = {leGetI32(data), leGetI32(data + 4)};
  c.stoneClass = leGetI32(data + 8);
  c.stoneNumber = leGetI32(data + 12);
  c.point = {leGetF32(data + 20), leGetF32(data + 24), leGetF32(data + 28)};
  c.impulse = {leGetF32(data + 32), leGetF32(data + 36), leGetF32(data + 40)};
  if (!finite3(c.point) || !finite3(c.impulse)) return 0;
  *out = c;
  return 1;
}

int32_t netStoneIsRecent(const netANIMSTATE* state, const netANIMCONTACT* hitter) {
  if (!state || !hitter) return 0;
  const netANIMCLOCK& r = state->record;
  for (int32_t i = 0; i < r.contactCount && i < NET_ANIM_CONTACTS; ++i)
    if (sameHitter(r.contacts[i], *hitter) && r.contactTimers[i] < NET_CONTACT_RECENT) return 1;
  return 0;
}

int32_t netStoneRememberContact(netANIMSTATE* state, const netANIMCONTACT* hitter) {
  if (!state || !hitter) return 0;
  netANIMCLOCK& r = state->record;
  const int32_t count = r.contactCount < NET_ANIM_CONTACTS ? r.contactCount : NET_ANIM_CONTACTS;
  int32_t slot = -1;
  for (int32_t i = 0; i < count && slot < 0; ++i)
    if (sameHitter(r.contacts[i], *hitter)) slot = i;
  for (int32_t i = 0; i < count && slot < 0; ++i)
    if (r.contactTimers[i] > NET_CONTACT_STALE) slot = i;
  if (slot < 0 && count < NET_ANIM_CONTACTS) slot = r.contactCount++;
  if (slot < 0) return 0;
  r.contacts[slot] = *hitter;
  r.contactTimers[slot] = 0.0f;
  return 1;
}

int32_t netStoneSendContact(scnINSTANCE* hitter, scnINSTANCE* stone, const r3dV* point, const r3dV* impulse) {
  if (!stone || !point || !impulse || !netAnimIsClient(stone)) return 0;
  netANIMSTATE* state = netAnimGetState(stone);
  if (!state || !state->active) return 0;
  netSTONECONTACT c{};
  c.hitter =
      hitter ? netANIMCONTACT{static_cast<int32_t>(hitter->classId), hitter->number} : netANIMCONTACT{-1, -1};
  if (!finite3(*point) || !finite3(*impulse) || netStoneIsRecent(state, &c.hitter)) return 0;
  netStoneRememberContact(state, &c.hitter);
  c.stoneClass = static_cast<int32_t>(stone->classId);
  c.stoneNumber = stone->number;
  c.point = *point;
  c.impulse = *impulse;
  uint8_t bytes[NET_STONE_CONTACT_SIZE];
  netStoneEncodeContact(&c, bytes);
  return gmNet().gmnSend(-1, GM_NET_ID_STONE, bytes, NET_STONE_CONTACT_SIZE, kContactSend) ? 1 : 0;
}

int32_t netStoneTakeContact(scnINSTANCE* stone, netANIMSTATE* state, const gmnRECV_REC* message, float maxImpulse,
                            netSTONECONTACT* out) {
  if (!stone || !state || !state->active || !message || !out || !netAnimIsServer(stone)) return 0;
  netSTONECONTACT c;
  if (!netStoneDecodeContact(message->payload, message->size, &c)) {
    vekLogPrintf(5, "stone contact dropped: %d bytes that are no contact\n", static_cast<int>(message->size));
    return 0;
  }
  if (c.stoneClass != static_cast<int32_t>(stone->classId) || c.stoneNumber != stone->number) return 0;
  // Only a car's own player reports what that car did.
  const int32_t own = senderCar(message->player);
  if (c.hitter.classId != static_cast<int32_t>(CAR_CLASS_ID) || own < 0 || c.hitter.number != own) {
    vekLogPrintf(5, "stone contact for %s dropped: the hitter is not the sender's car\n", stone->name);
    return 0;
  }
  if (netStoneIsRecent(state, &c.hitter)) return 0;
  c.impulse = clampLength(c.impulse, std::isfinite(maxImpulse) && maxImpulse > 0.0f ? maxImpulse : 0.0f);
  ++state->contactsTaken;
  netStoneRememberContact(state, &c.hitter);
  *out = c;
  return 1;
}
