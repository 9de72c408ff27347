// The characters' codec (people, dogs, guards) for the replication of a
// network race: a character's placement and animation sequence in a
// snapshot, mixed between two snapshots (a jump is taken whole) and applied
// after the newest.
// Depends on the replication's snapshot ring (race/race_net.h), the
// quantisers and quaternions, and the scene's placement and animation.
#include "race/world/creatures/creatures.h"

#include "engine/scn/scn.h"
#include "math/r3d.h"

#include <cmath>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t kSeqTimeBits = 8;
constexpr float kLeastStep = 1e-6f;
constexpr float kDefaultFade = -1.0f;  // the engine's cross-fade
constexpr int32_t kWrap = 0;           // scnAnimate: the sequence loops

// ---- internal functions ----------------------------------------------------

// Shows a character's state: its placement, its sequence when another one
// plays, and the animation moved on by the step.
void applyCharacter(scnINSTANCE* object, const netCHARSTATE& s, float step) {
  if (step <= kLeastStep) return;
  const r3dQ q{s.orientation[0], s.orientation[1], s.orientation[2], s.orientation[3]};
  r3dM m;
  r3dQToMatrix(&q, &m);
  m.m[12] = s.position.x;
  m.m[13] = s.position.y;
  m.m[14] = s.position.z;
  scnSetMatrix(object, &m, R3D_SET);
  if (s.seq >= 0 && object->seq != s.seq) scnStartAnim(object, s.seq, s.seqTime, kDefaultFade);
  scnAnimate(object, step, kWrap, nullptr);
}

bool charAt(const netSNAPRING& ring, int32_t i, netCHARSTATE* out) {
  const uint8_t* p = netSnapRingPayload(&ring, i);
  if (!p || ring.itemSize != NET_SNAP_HEADER + NET_CHAR_STATE) return false;
  std::memcpy(out, p, sizeof *out);
  return true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

void netCharEncode(const netCHARSTATE* s, uint8_t* out) {
  if (!s || !out) return;
  const float p[3] = {s->position.x, s->position.y, s->position.z};
  netSnapPutPlacement(p, s->orientation, out);
  out[12] = static_cast<uint8_t>(s->seq >= 0 && s->seq < NET_SEQ_NONE ? s->seq : NET_SEQ_NONE);
  out[13] = static_cast<uint8_t>(r3dQuantize(s->seqTime, kSeqTimeBits, 0.0f, NET_SEQ_TIME));
}

int32_t netCharDecode(const uint8_t* payload, int32_t size, int32_t seqCount, netCHARSTATE* out) {
  if (!payload || size != NET_CHAR_PAYLOAD || !out) return 0;
  const int32_t seq = payload[12] == NET_SEQ_NONE ? -1 : payload[12];
  if (seq >= seqCount) return 0;
  netCHARSTATE s{};
  float p[3];
  netSnapGetPlacement(payload, p, s.orientation);
  s.position = {p[0], p[1], p[2]};
  s.seq = seq;
  s.seqTime = r3dDequantize(payload[13], kSeqTimeBits, 0.0f, NET_SEQ_TIME);
  *out = s;
  return 1;
}

void netCharMix(const netCHARSTATE* a, const netCHARSTATE* b, float f, netCHARSTATE* out) {
  if (!a || !b || !out) return;
  r3dV d;
  r3dVSub(&b->position, &a->position, &d);
  if (r3dVLength(&d) >= NET_CHAR_JUMP) {
    *out = *b;
    return;
  }
  netCHARSTATE s = *b;
  s.position = {a->position.x + f * d.x, a->position.y + f * d.y, a->position.z + f * d.z};
  const r3dQ qa{a->orientation[0], a->orientation[1], a->orientation[2], a->orientation[3]};
  const r3dQ qb{b->orientation[0], b->orientation[1], b->orientation[2], b->orientation[3]};
  r3dQ q;
  r3dQSlerp(&qa, &qb, f, &q);
  s.orientation[0] = q.w;
  s.orientation[1] = q.x;
  s.orientation[2] = q.y;
  s.orientation[3] = q.z;
  *out = s;
}

int32_t netCharEncodeObject(scnINSTANCE* object, uint8_t* out, int32_t room) {
  if (!object || !out || room < NET_CHAR_PAYLOAD) return 0;
  netCHARSTATE s{};
  r3dQ q;
  r3dMToPosQuat(&object->placement, &s.position, &q);
  s.orientation[0] = q.w;
  s.orientation[1] = q.x;
  s.orientation[2] = q.y;
  s.orientation[3] = q.z;
  s.seq = object->seq;
  s.seqTime = object->time;
  netCharEncode(&s, out);
  return NET_CHAR_PAYLOAD;
}

int32_t netCharDecodeObject(scnINSTANCE* object, const uint8_t* payload, uint8_t* state) {
  netCHARSTATE s;
  if (!object || !state || !netCharDecode(payload, NET_CHAR_PAYLOAD, object->seqCount, &s)) return 0;
  std::memcpy(state, &s, sizeof s);
  return 1;
}

void netCharBetween(scnINSTANCE* object, netANIMSTATE* state, int32_t index, float step) {
  netCHARSTATE a, b, mixed;
  if (!object || !state || !charAt(state->ring, index, &a) || !charAt(state->ring, index + 1, &b)) return;
  netCharMix(&a, &b, netSnapRingFraction(&state->ring, index, state->ring.clock), &mixed);
  applyCharacter(object, mixed, step);
}

void netCharAfter(scnINSTANCE* object, netANIMSTATE* state, float step) {
  netCHARSTATE newest;
  if (!object || !state || !charAt(state->ring, state->ring.count - 1, &newest)) return;
  applyCharacter(object, newest, step);
}
