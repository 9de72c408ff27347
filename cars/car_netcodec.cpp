// The cars' network messages as bytes: the state message's quantised
// fields, the impulse's and the best lap's plain words, each read only at
// its exact size and only with finite floats.
// Depends on the math layer's quantisers (r3dQuantize, r3dPackVector,
// r3dPackQuat and their inverses).
#include "cars/car_netcodec.h"
#include "core/le.h"

#include <cmath>
#include <cstring>

#include "math/r3d.h"

// ---- internal functions ----------------------------------------------------

namespace {

// Sixteen bits over a span of 400 give steps of about 0.006, so a coordinate comes back within
// roughly 0.003. posValue must use the same bits and bounds, or every decoded position would be
// scaled or shifted.
uint32_t posCode(float v) { return r3dQuantize(v, CAR_NET_POS_BITS, -CAR_NET_POS_RANGE, CAR_NET_POS_RANGE); }
float posValue(uint32_t c) { return r3dDequantize(c, CAR_NET_POS_BITS, -CAR_NET_POS_RANGE, CAR_NET_POS_RANGE); }

// Direction takes 18 bits and length the other 14 of one 32-bit word; over 0..100 the length moves
// in steps of about 0.006.
uint32_t momentumWord(const float* v) {
  const r3dV m = {v[0], v[1], v[2]};
  return r3dPackVector(&m, CAR_NET_MOMENTUM_DIR_BITS, 0.0f, CAR_NET_MOMENTUM_MAX);
}

// Splits the word with the same direction bits and length range as momentumWord; changing one side
// alone would misread both parts.
void momentumValue(uint32_t word, float* v) {
  r3dV m;
  r3dUnpackVector(word, CAR_NET_MOMENTUM_DIR_BITS, 0.0f, CAR_NET_MOMENTUM_MAX, &m);
  v[0] = m.x;
  v[1] = m.y;
  v[2] = m.z;
}

bool finite3(const r3dV& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---- public functions ------------------------------------------------------

void carNetEncodeState(const carNET_SNAPSHOT* s, uint8_t out[CAR_NET_STATE_SIZE]) {
  const float* v = s->state.v;
  out[CAR_NET_AT_CONTROL] = s->control;
  lePutF32(out + CAR_NET_AT_TIME, s->time);
  // Two bytes a coordinate at offsets 5, 7 and 9, ending just where the quaternion begins at 11.
  for (int i = 0; i < 3; ++i) lePut16(out + CAR_NET_AT_POS + 2 * i, posCode(v[carSV_POS + i]));
  // The state vector holds the quaternion with w first; the decoder stores it back in that order.
  const r3dQ q = {v[carSV_QUAT], v[carSV_QUAT + 1], v[carSV_QUAT + 2], v[carSV_QUAT + 3]};
  r3dPACKEDQUAT packed;
  r3dPackQuat(&q, &packed);
  r3dPackedQuatWrite(&packed, out + CAR_NET_AT_QUAT);
  lePut32(out + CAR_NET_AT_MOMENTUM, momentumWord(v + carSV_MOMENTUM));
  lePut32(out + CAR_NET_AT_ANGMOMENTUM, momentumWord(v + carSV_ANGMOMENTUM));
  // Every wheel slot is written, also for a car with four wheels, so the layout stays fixed: bytes
  // 25 to 30, with steering next at 31.
  for (int i = 0; i < CAR_MAX_WHEELS; ++i)
    out[CAR_NET_AT_SPRINGS + i] =
        static_cast<uint8_t>(r3dQuantize(v[carSV_SPRINGS + i], CAR_NET_SPRING_BITS, 0.0f, CAR_NET_SPRING_MAX));
  // One byte over 100 degrees gives steps of about 0.4 degrees.
  out[CAR_NET_AT_STEER] = static_cast<uint8_t>(
      r3dQuantize(v[carSV_STEER], CAR_NET_STEER_BITS, -CAR_NET_STEER_RANGE, CAR_NET_STEER_RANGE));
  std::memcpy(out + CAR_NET_AT_RACE_INFO, s->raceInfo, CAR_NET_RACE_INFO_SIZE);
}

int32_t carNetDecodeState(const uint8_t* bytes, int32_t size, carNET_SNAPSHOT* out) {
  *out = carNET_SNAPSHOT{};
  // Comes before any read, since the offsets below rely on all 35 bytes being there.
  if (!bytes || size != CAR_NET_STATE_SIZE) return 0;
  const float time = leGetF32(bytes + CAR_NET_AT_TIME);
  // Time is the one raw float in this message; the other numbers are rebuilt from integer codes
  // over fixed ranges. Testing it before the first write keeps a refused output zeroed.
  if (!std::isfinite(time)) return 0;
  float* v = out->state.v;
  out->control = bytes[CAR_NET_AT_CONTROL];
  out->time = time;
  for (int i = 0; i < 3; ++i) v[carSV_POS + i] = posValue(leGet16(bytes + CAR_NET_AT_POS + 2 * i));
  r3dPACKEDQUAT packed;
  r3dPackedQuatRead(bytes + CAR_NET_AT_QUAT, &packed);
  r3dQ q;
  r3dUnpackQuat(&packed, &q);
  v[carSV_QUAT] = q.w;
  v[carSV_QUAT + 1] = q.x;
  v[carSV_QUAT + 2] = q.y;
  v[carSV_QUAT + 3] = q.z;
  momentumValue(leGet32(bytes + CAR_NET_AT_MOMENTUM), v + carSV_MOMENTUM);
  momentumValue(leGet32(bytes + CAR_NET_AT_ANGMOMENTUM), v + carSV_ANGMOMENTUM);
  for (int i = 0; i < CAR_MAX_WHEELS; ++i)
    v[carSV_SPRINGS + i] =
        r3dDequantize(bytes[CAR_NET_AT_SPRINGS + i], CAR_NET_SPRING_BITS, 0.0f, CAR_NET_SPRING_MAX);
  v[carSV_STEER] =
      r3dDequantize(bytes[CAR_NET_AT_STEER], CAR_NET_STEER_BITS, -CAR_NET_STEER_RANGE, CAR_NET_STEER_RANGE);
  std::memcpy(out->raceInfo, bytes + CAR_NET_AT_RACE_INFO, CAR_NET_RACE_INFO_SIZE);
  return 1;
}

void carNetEncodeImpulse(const carNET_IMPULSE* m, uint8_t out[CAR_NET_IMPULSE_SIZE]) {
  lePut32(out, m->otherClass);
  // The cast keeps the bit pattern, so -1 travels as 0xFFFFFFFF and the decoder's cast turns it
  // back into -1.
  lePut32(out + 4, static_cast<uint32_t>(m->otherNumber));
  lePut32(out + 8, m->carClass);
  lePut32(out + 12, static_cast<uint32_t>(m->carNumber));
  lePutF32(out + 16, m->mark);
  const float f[6] = {m->linear.x, m->linear.y, m->linear.z, m->angular.x, m->angular.y, m->angular.z};
  // Six floats from offset 20 end at byte 44, the exact message size.
  for (int i = 0; i < 6; ++i) lePutF32(out + 20 + 4 * i, f[i]);
}

int32_t carNetDecodeImpulse(const uint8_t* bytes, int32_t size, carNET_IMPULSE* out) {
  *out = carNET_IMPULSE{};
  if (!bytes || size != CAR_NET_IMPULSE_SIZE) return 0;
  // Fields are gathered in a local record and copied out only after the float check, so a refusal
  // leaves the output zeroed.
  carNET_IMPULSE m;
  m.otherClass = leGet32(bytes);
  m.otherNumber = static_cast<int32_t>(leGet32(bytes + 4));
  m.carClass = leGet32(bytes + 8);
  m.carNumber = static_cast<int32_t>(leGet32(bytes + 12));
  m.mark = leGetF32(bytes + 16);
  m.linear = {leGetF32(bytes + 20), leGetF32(bytes + 24), leGetF32(bytes + 28)};
  m.angular = {leGetF32(bytes + 32), leGetF32(bytes + 36), leGetF32(bytes + 40)};
  // Only finiteness is tested here: the mark's value, the ids and the size of the impulse pass
  // through as sent.
  if (!std::isfinite(m.mark) || !finite3(m.linear) || !finite3(m.angular)) return 0;
  *out = m;
  return 1;
}

void carNetEncodeBestLap(const carNET_BESTLAP* lap, uint8_t out[CAR_NET_BESTLAP_SIZE]) {
  lePut32(out, static_cast<uint32_t>(lap->carNumber));
  lePutF32(out + 4, lap->time);
}

int32_t carNetDecodeBestLap(const uint8_t* bytes, int32_t size, carNET_BESTLAP* out) {
  *out = carNET_BESTLAP{};
  if (!bytes || size != CAR_NET_BESTLAP_SIZE) return 0;
  // Read ahead of the car number so that a refused time leaves both fields zero; a finite zero or
  // negative time is accepted.
  const float time = leGetF32(bytes + 4);
  if (!std::isfinite(time)) return 0;
  out->carNumber = static_cast<int32_t>(leGet32(bytes));
  out->time = time;
  return 1;
}
